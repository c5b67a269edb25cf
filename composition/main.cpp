// Entry point of the checkout program.
#include "composition/ProgramaPDV.h"

int main(int argc, char** argv) { return Kestro::PDV::Composicao::ExecutarProgramaPDV(argc, argv); }
