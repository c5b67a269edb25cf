// Helper process of the interrupted load test: runs one master-data load over
// the given local database (embedded) and back office, and stops to be
// killed at the named step.
//   kestro_backoffice_carga_interrompida <local> <retaguarda> <usuario> <senha> <passo>
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "backoffice/import/ModuloImportacao.h"
#include "foundation/database/Conexao.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro::PDV::IntegracaoRetaguarda;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 6) return 2;
    const QByteArray passo = a[5].toUtf8();
    Kestro::BancoDados::TParametrosConexao local, remoto;
    local.Banco = a[1];
    remoto.Banco = a[2];
    remoto.Usuario = a[3];
    remoto.Senha = a[4];
    TAmbienteImportacao ambiente;
    ambiente.ChaveSessao = QStringLiteral("K7pdv1");
    ambiente.AoPasso = [&](const char* p) {
        if (passo == p) Kestro::Teste::AnunciarEAguardar("MARCO");
    };
    TDtmAutomacaoImportar::ImportarEmSegundoPlano(local, remoto, 1, ambiente);
    std::printf("FIM\n");
    return 0;
}
