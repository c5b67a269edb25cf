// Helper process of the interruption tests: runs one sending round over the
// given local database (embedded) and back office; the test arms a crash
// point (KESTRO_PONTO_FALHA) where it dies.
//   kestro_backoffice_rodada_interrompida <local> <retaguarda> <usuario> <senha>
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <cstring>

#include "backoffice/ModuloEnvio.h"
#include "foundation/database/Conexao.h"

using namespace Kestro::PDV::IntegracaoRetaguarda;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 5) return 2;
    TAmbienteEnvio ambiente;
    ambiente.NumeroTerminal = [] { return 1; };
    ambiente.RegistrarLog = [](const QString& t) {
        std::printf("LOG %s\n", t.toUtf8().constData());
        std::fflush(stdout);
    };
    const bool ok = TDtmEnviarDadosIntegracao::SincronizarRetaguarda(
        [&](Kestro::BancoDados::TParametrosConexao& p, bool remoto) {
            if (!remoto) {
                p.Banco = a[1];
                return;
            }
            p.Banco = a[2];
            p.Usuario = a[3];
            p.Senha = a[4];
        },
        ambiente);
    std::printf("FIM %d\n", ok ? 1 : 0);
    return 0;
}
