// Helper process of the REST crash tests: the program of a fiscal terminal
// (made fiscal by the settings centre, its folder prepared by the test: the
// helper inherits the test's view of it) with its local REST service and its
// single-instance guard over an existing database and configuration folder,
// and the DANFE on the port given. Prints "PRONTO" once the service answers. Where it dies is the
// test's choice: a named crash point armed in its environment
// (KESTRO_PONTO_FALHA) kills it there.
//
//   kestro_composition_venda_rest_interrompida <database> <configuration folder> <rest port> <danfe port>
#include <QApplication>
#include <cstdio>

#include "composition/ModuloPDV.h"
#include "composition/ProgramaPDV.h"
#include "composition/ServicosFiscaisPDV.h"
#include "foundation/startup/DtmConexao.h"
#include "printing/ConfiguracaoImpressora.h"
#include "printing/PosPrinter.h"
#include "printing/danfe/ConfiguracaoDANFE.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/database/EsquemaTeste.h"
#include "testsupport/environment/AmbienteTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 5) return 2;
    BancoDados::TParametrosConexao banco;
    banco.Banco = QString::fromLocal8Bit(argv[1]);
    const QString pastaConfig = QString::fromLocal8Bit(argv[2]);
    const int porta = QString::fromLocal8Bit(argv[3]).toInt();
    const QString danfe = QString::fromLocal8Bit(argv[4]);

    // The terminal's own configuration folder: the key its secrets were saved with.
    Teste::TConfiguracaoTeste config(banco, 1, pastaConfig);
    config.Config->Integracao().SetUtilizaIntegracaoWS(true);
    config.Config->Integracao().SetPortaWs(porta);
    config.Config->Integracao().SetTokenIntegracaoWS(QStringLiteral("token-da-loja-para-o-teste"));
    Composicao::TOpcoesProgramaPDV o;
    o.Config = config.Config.get();
    o.Argumentos = [] { return QStringList(); };
    o.Rastrear = [](const QString&) {};
    // The guard the restarted program proves this one dead by.
    o.CaminhoInstanciaUnica = banco.Banco;
    o.PerguntarLojaDemonstracao = [](Composicao::TSenhasDemonstracao&) { return false; };
    o.EditorConfiguracao = [](Composicao::TModulosPDV&) { return false; };
    o.Ambiente.CriarPastas = [] {};
    o.Ambiente.ConfigurarConexaoLocal = [](Configuracao::TConfigFile&, const QString&) { return false; };
    o.Ambiente.MostrarErro = [](const QString& m) { std::fprintf(stderr, "%s\n", qPrintable(m)); };
    o.Ambiente.MostrarAviso = [](const QString&, const QString&) {};
    o.Portas.PastaScripts = Teste::PastaScriptsEsquema();
    o.Portas.PastaLog = config.Pasta + QStringLiteral("/LOG");
    o.Portas.PastaBackup = config.Pasta + QStringLiteral("/BACKUP");
    o.Portas.EncerrarFatal = [](const QString& m) { std::fprintf(stderr, "%s\n", qPrintable(m)); };
    o.ServicosPDV = Composicao::ServicosExternosNFCe(config.Config.get());
    Composicao::TProgramaPDV programa(std::move(o));
    if (!programa.Iniciar() || !programa.Modulos().Webservice || !programa.Modulos().Webservice->Ativo()) return 3;
    Composicao::TModulosPDV& m = programa.Modulos();
    m.Conexao->Operador()->SetCodigo(1);
    m.PDV->PosPrinter()->SetModelo(Impressao::ppEscPosEpson);
    m.PDV->PosPrinter()->SetPorta(danfe);
    Impressao::TConfiguracaoDANFE configuracao;
    configuracao.Impressora = QString::fromUtf8(Impressao::ImpressoraEscPosDireta);
    m.PDV->ConfigurarDANFE(configuracao);
    std::printf("PRONTO\n");
    std::fflush(stdout);
    return app.exec();
}
