// Helper process of the interruption tests: writes a register file into the
// folder given, signed by a stand-in that appends its line, then its
// complementary XML signed with the test company's certificate, as the
// fiscal menu does; the test arms a crash point (KESTRO_PONTO_FALHA) where it
// dies.
//   kestro_fiscal_files_gravacao_interrompida <folder> <file>
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "fiscal_files/tests/GravacaoEstrada.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) return 2;
    if (!Kestro::PDV::Fiscal::Teste::ExportarArquivoEstrada(args.at(1), args.at(2))) return 3;
    std::printf("TERMINOU\n");
    return 0;
}
