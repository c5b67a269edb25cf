// Helper process of the interruption tests: runs one sending round over the
// given local database (embedded) and back office, and stops to be killed
// at the named point of the round.
//   kestro_backoffice_rodada_interrompida <local> <retaguarda> <usuario> <senha> <passo>
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <cstring>

#include "backoffice/ModuloEnvio.h"
#include "foundation/database/Conexao.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro::PDV::IntegracaoRetaguarda;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 6) return 2;
    const QByteArray passo = a[5].toUtf8();
    TAmbienteEnvio ambiente;
    ambiente.NumeroTerminal = [] { return 1; };
    ambiente.RegistrarLog = [](const QString& t) {
        std::printf("LOG %s\n", t.toUtf8().constData());
        std::fflush(stdout);
    };
    ambiente.AoPasso = [&](const char* p) {
        if (passo == p) Kestro::Teste::AnunciarEAguardar("MARCO");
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
