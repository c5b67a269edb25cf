// Helper process of the interrupted load test: runs one master-data load over
// the given local database (embedded) and back office; the test arms a crash
// point (KESTRO_PONTO_FALHA) where it dies.
//   kestro_backoffice_carga_interrompida <local> <retaguarda> <usuario> <senha>
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "backoffice/import/ModuloImportacao.h"
#include "foundation/database/Conexao.h"

using namespace Kestro::PDV::IntegracaoRetaguarda;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 5) return 2;
    Kestro::BancoDados::TParametrosConexao local, remoto;
    local.Banco = a[1];
    remoto.Banco = a[2];
    remoto.Usuario = a[3];
    remoto.Senha = a[4];
    TAmbienteImportacao ambiente;
    ambiente.ChaveSessao = QStringLiteral("K7pdv1");
    TDtmAutomacaoImportar::ImportarEmSegundoPlano(local, remoto, 1, ambiente);
    std::printf("FIM\n");
    return 0;
}
