// A second program for the tests: migrates the database of a configuration
// file, as a terminal's start-up does, and prints the version reached.
//   kestro_processo_migracao <config.ini> <SCRIPTS> <LOG>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

#include "foundation/config/ConfigFile.h"
#include "foundation/migrations/AtualizacaoBanco.h"

using namespace Kestro::PDV;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 4) return 64;
    try {
        Configuracao::TConfigFile config(a[1], QFileInfo(a[1]).absolutePath());
        Composicao::TPortasAtualizacaoBanco portas;
        portas.PastaScripts = a[2];
        portas.PastaLog = a[3];
        portas.EncerrarFatal = [](const QString& m) {
            std::fprintf(stdout, "FATAL %s\n", m.toUtf8().constData());
            std::exit(3);
        };
        Composicao::TDtmBancoDadosAtualizacao modulo(portas);
        modulo.Configurar(config.ConexaoLocal(), config.Backup());
        modulo.VerificarVersaoEAtualizar();
        std::fprintf(stdout, "%d\n", modulo.GetVersaoAtualBD());
        return 0;
    } catch (const Kestro::Exception& e) {
        std::fprintf(stdout, "ERRO %s\n", e.Mensagem().toUtf8().constData());
    } catch (const std::exception& e) {
        std::fprintf(stdout, "ERRO %s\n", e.what());
    }
    return 2;
}
