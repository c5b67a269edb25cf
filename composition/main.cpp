// Entry point of the checkout program.
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream saida(stdout);
    saida << "KESTRO FRENTE DE CAIXA v" << KESTRO_BUILD_STAMP << "\n"
          << "Esta versao ainda nao traz as telas do caixa; veja README.md.\n";
    return 0;
}
