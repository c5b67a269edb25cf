// Helper process of the historic cancellation crash test: runs one run of
// the orchestrator over the database and the SEFAZ simulator, or with
// "comercial" the commercial conclusion of the order; the test kills it at an
// armed crash point or by what the simulator received.
//
//   kestro_cancelamento_historico_interrompido <database> <simulator url> <order> <execucao|comercial>
// The database password comes in KESTRO_TESTE_SENHA_BANCO.
#include <QCoreApplication>
#include <QUuid>
#include <cstdio>

#include "cancellation/historic/ConclusaoHistoricaFireDAC.h"
#include "cancellation/historic/ProcessarCancelamentoHistorico.h"
#include "nfce/regularization/cancelamento/CancelamentoNFCeKac.h"
#include "nfce/regularization/cancelamento/ConsultaHistoricaKac.h"
#include "testsupport/database/ServidorFirebird.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/fiscal/ComponenteEventosTeste.h"
#include "testsupport/fiscal/TerminalFiscalTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Cancelamento;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 5) return 2;
    auto conexao = Teste::ConexaoDoAjudante(argv[1]);
    Fiscal::TKacNFe nfe;
    // The fiscal terminal's row the test saved, else the simulator's address.
    if (!Teste::ConfigurarComponenteDoAjudante(nfe, argv[1], Teste::TerminalFiscalTeste))
        Teste::ConfigurarComponenteRegularizacao(nfe, QString::fromLocal8Bit(argv[2]), 60000);

    auto documento = std::make_shared<Fiscal::TLeitorDocumentoHistoricoKac>();
    auto leitorConsulta = std::make_shared<Fiscal::TLeitorConsultaHistoricaKac>();
    auto validador = std::make_shared<Fiscal::TValidadorPedidoCancelamentoNFCe>();
    auto leitorRetorno = std::make_shared<Fiscal::TLeitorRetornoCancelamentoNFCeKac>();
    if (QByteArray(argv[4]) == "comercial") {
        TConclusoesHistoricasFireDAC conclusoes(conexao, documento, leitorConsulta, validador, leitorRetorno,
                                                std::make_shared<TLeitorPagamentosHistoricosKac>());
        std::printf("INICIO\n");
        std::fflush(stdout);
        (void)conclusoes.Concluir(QString::fromLocal8Bit(argv[3]), Teste::OperadorFiscalTeste);
        std::printf("FIM\n");
        return 0;
    }
    auto consultas = std::make_shared<TConsultasHistoricasFireDAC>(conexao, documento);
    auto preparacoes =
        std::make_shared<TPreparacoesCancelamentoHistoricoFireDAC>(conexao, documento, leitorConsulta, validador);
    auto envios = std::make_shared<TEnviosCancelamentoHistoricoFireDAC>(conexao, documento, leitorConsulta, validador,
                                                                        leitorRetorno);
    auto gateway = std::make_shared<Fiscal::TGatewayCancelamentoNFCeKac>(&nfe);
    TProcessarCancelamentoHistorico processar(
        Teste::TerminalFiscalTeste, Teste::AmbienteFiscalTeste, Teste::CNPJFiscalTeste,
        std::make_shared<TOrigensFinanceirasHistoricasFireDAC>(conexao, documento), consultas,
        std::make_shared<Fiscal::TGatewayConsultaHistoricaKac>(&nfe), leitorConsulta, preparacoes, gateway, gateway,
        envios);
    std::printf("INICIO\n");
    std::fflush(stdout);
    const TResultadoCancelamentoHistorico r =
        processar.Executar(QString::fromLocal8Bit(argv[3]), QUuid::createUuid().toString(QUuid::WithoutBraces),
                           QUuid::createUuid().toString(QUuid::WithoutBraces));
    std::printf("FIM %d %s\n", int(r.Estado), r.Mensagem.toUtf8().constData());
    return 0;
}
