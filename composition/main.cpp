// Entry point of the checkout program: configuration, log and messages, then
// the local database (created and migrated on the first start).
#include <QApplication>
#include <QTextStream>

#include "composition/BancoLocalPDVTelas.h"
#include "foundation/config/ConfigFile.h"
#include "foundation/log/DiretoriosAplicativo.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/messages/Control.h"
#include "foundation/messages/MensagensPDV.h"

namespace {

using namespace Kestro::PDV;

// Runs the modules that exist so far; the checkout screens join here.
int Executar() {
    Infraestrutura::RegistrarLogPDV(QStringLiteral("INICIALIZACAO"), QStringLiteral("GERAL"));
    Infraestrutura::TBancoLocalPDV banco = Infraestrutura::IniciarBancoLocalPDVComTelas(Configuracao::ConfigFile());
    if (!banco.Pronto()) {
        Infraestrutura::RegistrarLogPDV(QStringLiteral("INICIALIZACAO_CANCELADA"), QStringLiteral("GERAL"));
        return 1;
    }
    QTextStream saida(stdout);
    saida << "Banco de dados local pronto: " << banco.Conexao->ConexaoDatasets()->Parametros().Banco << "\n"
          << "As telas do caixa ainda nao fazem parte desta versao; o programa termina aqui.\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestro_VevUvu"));
    const QString versao = Infraestrutura::VersaoExecutavel(QCoreApplication::applicationFilePath());
    Infraestrutura::DefinirVersaoLog(versao);
    Apresentacao::IniciarMensagensPDV();
    QTextStream(stdout) << "KESTRO FRENTE DE CAIXA v" << versao << "\n" << Qt::flush;

    int codigo = Executar();

    Kestro::Mensagens::TMensagemControl::DefinirTerminando(true);
    Apresentacao::FinalizarMensagensPDV();
    Configuracao::EncerrarConfigFile();
    Infraestrutura::EncerrarLogPDV();
    return codigo;
}
