#pragma once
// A historic cancellation ready to run: a migrated database with legacy NFC-e
// coupons of the test company (authorised by the suite's SEFAZ simulator),
// the historic chain's stores over one connection, the NF-e component of the
// event tests at the simulator, the real gateways and readers, and the ways
// the tests age reservations in the database instead of waiting.
#include <gtest/gtest.h>

#include <QUuid>
#include <memory>

#include "cancellation/historic/ProcessarCancelamentoHistorico.h"
#include "foundation/core/Identificador.h"
#include "nfce/regularization/cancelamento/CancelamentoNFCeKac.h"
#include "nfce/regularization/cancelamento/ConsultaHistoricaKac.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/fiscal/ComponenteEventosTeste.h"
#include "testsupport/fiscal/CupomHistoricoTeste.h"

namespace Kestro::PDV::Cancelamento::Teste {

using namespace Kestro::Teste;
using Fiscal::TGatewayCancelamentoNFCeKac;
using Fiscal::TGatewayConsultaHistoricaKac;
using Fiscal::TLeitorConsultaHistoricaKac;
using Fiscal::TLeitorDocumentoHistoricoKac;
using Fiscal::TLeitorRetornoCancelamentoNFCeKac;
using Fiscal::TValidadorPedidoCancelamentoNFCe;

inline const QString JustificativaTeste = QStringLiteral("Cliente desistiu da compra no caixa");

inline QString NovaIdentidade() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

class FixtureHistorico : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FSefaz = new TSimuladorSefaz(); }
    static void TearDownTestSuite() {
        delete FSefaz;
        FSefaz = nullptr;
    }
    // The database the test and its stores use (the kill tests take the loopback server).
    virtual BancoDados::TParametrosConexao ParametrosBanco() const { return FBanco.Parametros(); }
    // A fresh database; another process's world gives its own (and keeps what its simulator was told).
    virtual TBancoTeste CriarBanco() { return TBancoTeste::Novo(ModeloEsquema()); }
    virtual bool MundoTomado() const { return false; }

    void SetUp() override {
        if (!MundoTomado()) FSefaz->Comando(QStringLiteral("normal"));
        FBanco = CriarBanco();
        FDados = std::make_unique<TBancoFiscalTeste>(ParametrosBanco());
        FConexao = FDados->NovaConexao();
        PrepararTerminal();
        if (!ComponenteDoTerminal(FNFe)) ConfigurarComponenteRegularizacao(FNFe, Base(), 3000);
        FLeitorDocumento = std::make_shared<TLeitorDocumentoHistoricoKac>();
        FLeitorConsulta = std::make_shared<TLeitorConsultaHistoricaKac>();
        FValidador = std::make_shared<TValidadorPedidoCancelamentoNFCe>();
        FLeitorRetorno = std::make_shared<TLeitorRetornoCancelamentoNFCeKac>();
        FGatewayConsulta = std::make_shared<TGatewayConsultaHistoricaKac>(&FNFe);
        FGatewayEvento = std::make_shared<TGatewayCancelamentoNFCeKac>(&FNFe);
        FPedidos = std::make_shared<TCancelamentosHistoricosFireDAC>(FConexao, FLeitorDocumento);
        FConsultas = std::make_shared<TConsultasHistoricasFireDAC>(FConexao, FLeitorDocumento);
        FPreparacoes = std::make_shared<TPreparacoesCancelamentoHistoricoFireDAC>(FConexao, FLeitorDocumento,
                                                                                  FLeitorConsulta, FValidador);
        FEnvios = std::make_shared<TEnviosCancelamentoHistoricoFireDAC>(FConexao, FLeitorDocumento, FLeitorConsulta,
                                                                        FValidador, FLeitorRetorno);
        FOrigens = std::make_shared<TOrigensFinanceirasHistoricasFireDAC>(FConexao, FLeitorDocumento);
    }

    // Before the component: a crash-point world makes the terminal fiscal here (MundoVendaSefaz.h).
    virtual void PrepararTerminal() {}
    // `FNFe` from the terminal's row when a world made it fiscal; false otherwise.
    virtual bool ComponenteDoTerminal(Fiscal::TKacNFe&) { return false; }

    // The simulator's address without its service path.
    static QString Base() { return FSefaz->Url().left(FSefaz->Url().lastIndexOf(u'/') + 1); }
    // Requests of the service the simulator received so far ("evento", "consulta").
    static int Requisicoes(const char* servico) {
        return FSefaz->Comando(QStringLiteral("requisicoes=") + QString::fromLatin1(servico)).mid(3).toInt();
    }

    // A legacy coupon with a number no other test of the suite used.
    TCupomHistorico Cupom(TOpcoesCupomHistorico opcoes = {}) {
        opcoes.Numero = ++FNumero;
        return InserirCupomHistorico(*FDados, opcoes.Autorizar ? FSefaz : nullptr, opcoes);
    }
    Fiscal::TDocumentoHistorico Preservar(const TCupomHistorico& c) {
        return FPedidos->Documentos().Preservar(c.Terminal, c.Emissao, CNPJFiscalTeste, AmbienteFiscalTeste,
                                                OperadorFiscalTeste);
    }
    Fiscal::TSolicitacaoCancelamentoHistorico Solicitacao(const Fiscal::TDocumentoHistorico& d,
                                                          const QString& justificativa = JustificativaTeste) {
        Fiscal::TSolicitacaoCancelamentoHistorico s;
        s.ID = NovaIdentidade();
        s.Documento = d.ID;
        s.Terminal = d.Terminal;
        s.Operador = OperadorFiscalTeste;
        s.Justificativa = justificativa;
        return s;
    }
    // The coupon preserved and its order requested.
    QString Pedido(const TCupomHistorico& c) { return FPedidos->Solicitar(Solicitacao(Preservar(c))).Solicitacao.ID; }

    TProcessarCancelamentoHistorico Orquestrador() {
        return TProcessarCancelamentoHistorico(TerminalFiscalTeste, AmbienteFiscalTeste, CNPJFiscalTeste, FOrigens,
                                               FConsultas, FGatewayConsulta, FLeitorConsulta, FPreparacoes,
                                               FGatewayEvento, FGatewayEvento, FEnvios);
    }
    TResultadoCancelamentoHistorico Processar(const QString& pedido) {
        return Orquestrador().Executar(pedido, NovaIdentidade(), NovaIdentidade());
    }
    // The query proving the authorisation and the event prepared.
    void Preparar(const QString& pedido) {
        const TConsultaHistorica q = TProcessarConsultaHistorica(FConsultas, FGatewayConsulta, FLeitorConsulta)
                                         .Executar(pedido, NovaIdentidade());
        ASSERT_EQ(q.Situacao, Fiscal::chAutorizacaoInformada) << q.Erro.toStdString();
        (void)TPrepararCancelamentoHistorico(FPreparacoes, FGatewayEvento, FGatewayEvento).Executar(pedido);
    }

    // `segundos` passed for every row of the journal (times moved back, by the database clock).
    void Envelhecer(const QString& tabela, int segundos = 121) {
        // The table and the number come from the test itself.
        FDados->Sql(QStringLiteral("update %1 set INICIADA_EM = dateadd(%2 second to INICIADA_EM), RESERVADA_ATE = "
                                   "dateadd(%2 second to RESERVADA_ATE), CONCLUIDA_EM = dateadd(%2 second to "
                                   "CONCLUIDA_EM)")
                        .arg(tabela)
                        .arg(-segundos));
    }
    QString Texto(const QString& sql, BancoDados::TListaParametros parametros = {}) {
        return FDados->Valor(sql, parametros).ComoTexto();
    }

    static inline TSimuladorSefaz* FSefaz = nullptr;
    static inline int FNumero = 0;
    TBancoTeste FBanco;
    std::unique_ptr<TBancoFiscalTeste> FDados;
    std::shared_ptr<BancoDados::TConexao> FConexao;
    Fiscal::TKacNFe FNFe;
    std::shared_ptr<TLeitorDocumentoHistoricoKac> FLeitorDocumento;
    std::shared_ptr<TLeitorConsultaHistoricaKac> FLeitorConsulta;
    std::shared_ptr<TValidadorPedidoCancelamentoNFCe> FValidador;
    std::shared_ptr<TLeitorRetornoCancelamentoNFCeKac> FLeitorRetorno;
    std::shared_ptr<TGatewayConsultaHistoricaKac> FGatewayConsulta;
    std::shared_ptr<TGatewayCancelamentoNFCeKac> FGatewayEvento;
    std::shared_ptr<TCancelamentosHistoricosFireDAC> FPedidos;
    std::shared_ptr<TConsultasHistoricasFireDAC> FConsultas;
    std::shared_ptr<TPreparacoesCancelamentoHistoricoFireDAC> FPreparacoes;
    std::shared_ptr<TEnviosCancelamentoHistoricoFireDAC> FEnvios;
    std::shared_ptr<TOrigensFinanceirasHistoricasFireDAC> FOrigens;
};

} // namespace Kestro::PDV::Cancelamento::Teste
