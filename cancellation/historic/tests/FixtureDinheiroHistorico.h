#pragma once
// A historic order with its money still to go back: a legacy NFC-e of 150,00
// paid 100,00 in cash (payment form 1) and 50,00 on an integrated card
// (payment form 2, one SiTef transaction in TB_CUPOM_CARTAO), authorised by
// the SEFAZ simulator and cancelled there by the real run; and the SiTef
// administrative reversals as the administrative journal stores them, with
// their hashes, so a test can vary what the reversal's answer says.
#include <QJsonObject>

#include "cancellation/historic/ConclusaoHistoricaFireDAC.h"
#include "cancellation/historic/tests/FixtureHistorico.h"
#include "testsupport/fiscal/CupomCartaoHistoricoTeste.h"

namespace Kestro::PDV::Cancelamento::Teste {

inline const QString RotaSiTefTeste = QStringLiteral("127.0.0.1;00000000;SE000001");
// The operations of the fixture's terminal, operator and route.
inline const TContextoAdministracaoTeste AdministracaoTeste{CNPJFiscalTeste, TerminalFiscalTeste, OperadorFiscalTeste,
                                                            RotaSiTefTeste};

struct TCupomDinheiroTeste {
    TCupomHistorico Cupom;
    QString Pedido;
};

class FixtureDinheiroHistorico : public FixtureHistorico {
protected:
    void SetUp() override {
        FixtureHistorico::SetUp();
        FPagamentos = std::make_shared<TLeitorPagamentosHistoricosKac>();
        FDevolucoes = std::make_shared<TDevolucoesHistoricasFireDAC>(FConexao, FLeitorDocumento, FLeitorConsulta,
                                                                     FValidador, FLeitorRetorno, FPagamentos);
        FConclusoes = std::make_shared<TConclusoesHistoricasFireDAC>(FConexao, FLeitorDocumento, FLeitorConsulta,
                                                                     FValidador, FLeitorRetorno, FPagamentos);
        FDados->Sql(QStringLiteral("update or insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO) values "
                                   "(2, 'CARTAO DE CREDITO TEF', 3) matching (ID_FINALIZADORA)"));
    }

    // The coupon of 100,00 cash + 50,00 on payment form 2 with these card
    // transactions; `antes` runs on the legacy rows before the order is requested.
    TCupomDinheiroTeste CupomMisto(const QList<TCartaoHistoricoTeste>& cartoes = {TCartaoHistoricoTeste{}},
                                   const std::function<void(const TCupomHistorico&)>& antes = {}) {
        TOpcoesCupomHistorico o;
        o.Numero = ++FNumero;
        TCupomDinheiroTeste r;
        r.Cupom = InserirCupomCartaoHistorico(*FDados, FSefaz, o, cartoes);
        if (antes) antes(r.Cupom);
        r.Pedido = Pedido(r.Cupom);
        return r;
    }
    // The order's run to the registered cancellation.
    void CancelarNaSefaz(const QString& pedido) {
        const TResultadoCancelamentoHistorico r = Processar(pedido);
        ASSERT_EQ(r.Estado, fhFiscalConfirmado) << r.Mensagem.toStdString();
    }

    // The answer of a reversal of the card `nsu` of 50,00 on CIELO (credit,
    // function 210, version 2), with `ajuste` applied (a null value removes
    // the member).
    static QJsonObject ConteudoEstorno(const QString& id, const QString& nsu = QStringLiteral("000777"),
                                       const QString& valor = QStringLiteral("50.00")) {
        return ConteudoEstornoSiTefTeste(AdministracaoTeste, id, nsu, valor);
    }
    static TEF::TAdministracaoSiTef Administracao(const QJsonObject& ajuste = {},
                                                  const QString& nsu = QStringLiteral("000777"),
                                                  const QString& valor = QStringLiteral("50.00")) {
        return AdministracaoSiTefTeste(AdministracaoTeste, ajuste, nsu, valor);
    }
    // The operation written to the journal as the administrative registry writes it.
    QString GravarAdministracao(const TEF::TAdministracaoSiTef& a) { return GravarAdministracaoSiTefTeste(*FDados, a); }
    // The card reversal reconciled to payment form 2.
    TConciliacaoTEFHistorica Conciliar(const QString& pedido, const QString& nsu = QStringLiteral("000777"),
                                       const QString& valor = QStringLiteral("50.00")) {
        const QString adm = GravarAdministracao(Administracao({}, nsu, valor));
        return FDevolucoes->Bancos().Conciliar(pedido, nsu, adm, RotaSiTefTeste, 2, OperadorFiscalTeste);
    }
    // The cash handed back and proven.
    void DevolverDinheiro(const QString& pedido) {
        const QString id = NovaIdentidade();
        (void)FDevolucoes->Solicitar(id, pedido, 1, dhDinheiro, OperadorFiscalTeste);
        (void)FDevolucoes->Confirmar(id, QStringLiteral("Recibo 4411 assinado pelo cliente"), OperadorFiscalTeste);
    }

    std::shared_ptr<TLeitorPagamentosHistoricosKac> FPagamentos;
    std::shared_ptr<TDevolucoesHistoricasFireDAC> FDevolucoes;
    std::shared_ptr<TConclusoesHistoricasFireDAC> FConclusoes;
};

} // namespace Kestro::PDV::Cancelamento::Teste
