// The manual returns of a historic cancellation: only after every card
// transaction is reconciled, bounded by the payment form and the means of the
// NFC-e, each reserved in full, then proven or given up once.
#include <gtest/gtest.h>

#include "cancellation/historic/tests/FixtureDinheiroHistorico.h"

namespace Kestro::PDV::Cancelamento::Teste {
namespace {

using DevolucaoHistorica = FixtureDinheiroHistorico;

// Follows one cash return of 100 through its states: blocked by the card, offered, reserved, given
// up, offered again, reserved under a new identity and proven.
TEST_F(DevolucaoHistorica, DinheiroDepoisDoCartao) {
    const TCupomDinheiroTeste c = CupomMisto();
    CancelarNaSefaz(c.Pedido);
    // Reading the options and asking for a return are both closed until the card is reconciled, so
    // the second check does not depend on the first having been made.
    EXPECT_EQ(MensagemDaFalha([&] { (void)FDevolucoes->Selecao(c.Pedido); }),
              QStringLiteral("Concilie todos os estornos TEF antes da devolucao manual"));
    EXPECT_EQ(MensagemDaFalha([&] {
                  (void)FDevolucoes->Solicitar(NovaIdentidade(), c.Pedido, 1, dhDinheiro, OperadorFiscalTeste);
              }),
              QStringLiteral("Concilie todos os estornos TEF antes da devolucao manual"));
    (void)Conciliar(c.Pedido);

    TSelecaoDevolucaoHistorica s = FDevolucoes->Selecao(c.Pedido);
    // The card's payment form is not offered: the bank reversal has already covered it.
    ASSERT_EQ(s.Opcoes.size(), 1);
    EXPECT_EQ(s.Opcoes[0].Finalizadora, 1);
    EXPECT_EQ(s.Opcoes[0].Meio, dhDinheiro);
    EXPECT_EQ(s.Opcoes[0].Disponivel, Currency::Parse(u"100"));
    EXPECT_EQ(MensagemDaFalha([&] { (void)FDevolucoes->ExigirResolvidas(c.Pedido); }),
              QStringLiteral("Devolucoes ainda nao cobrem o liquido integral da venda"));

    const QString primeira = NovaIdentidade();
    // The request names form and means but no amount; the whole 100 available is reserved.
    const TDevolucaoHistorica r = FDevolucoes->Solicitar(primeira, c.Pedido, 1, dhDinheiro, OperadorFiscalTeste);
    EXPECT_EQ(r.Valor, Currency::Parse(u"100"));
    EXPECT_EQ(r.Fase, QStringLiteral("SOLICITADA"));
    // The same identity again is the same reservation; in another context it is refused.
    EXPECT_EQ(FDevolucoes->Solicitar(primeira.toLower(), c.Pedido, 1, dhDinheiro, OperadorFiscalTeste).ID, r.ID);
    // Only the means differs from the first request, and that is enough to make it another
    // context.
    EXPECT_EQ(
        MensagemDaFalha([&] { (void)FDevolucoes->Solicitar(primeira, c.Pedido, 1, dhPixManual, OperadorFiscalTeste); }),
        QStringLiteral("Identidade da devolucao ja utilizada em outro contexto"));
    // A new identity does not get round the pending return: there is one at a time for the same
    // form and means.
    EXPECT_EQ(MensagemDaFalha([&] {
                  (void)FDevolucoes->Solicitar(NovaIdentidade(), c.Pedido, 1, dhDinheiro, OperadorFiscalTeste);
              }),
              QStringLiteral("Ja existe devolucao pendente para este meio e finalizadora"));
    // The money is reserved but not yet proven, hence another message than before the request.
    EXPECT_EQ(MensagemDaFalha([&] { (void)FDevolucoes->ExigirResolvidas(c.Pedido); }),
              QStringLiteral("Confirme ou desista das devolucoes pendentes antes de concluir"));
    // The text is measured after trimming, so the second one counts as two characters. 256 is one
    // above the limit; the 255 used further down is not refused for its length.
    for (const QString& curto : {QStringLiteral("ok"), QStringLiteral("  ab  "), QString(256, u'x')})
        EXPECT_EQ(MensagemDaFalha([&] { (void)FDevolucoes->Confirmar(primeira, curto, OperadorFiscalTeste); }),
                  QStringLiteral("Conclusao da devolucao sem comprovacao ou motivo"));
    // Refused proofs leave the return open, and it can still be confirmed or given up.
    EXPECT_EQ(FDevolucoes->Carregar(primeira).Fase, QStringLiteral("SOLICITADA"));

    // Given up, the whole amount is offered again.
    const TDevolucaoHistorica desistida =
        FDevolucoes->Desistir(primeira, QStringLiteral("Cliente prefere credito na loja"), OperadorFiscalTeste);
    EXPECT_EQ(desistida.Fase, QStringLiteral("DESISTIDA"));
    // Giving up is final: the proof has a valid length, but the return already has its conclusion.
    EXPECT_EQ(MensagemDaFalha([&] { (void)FDevolucoes->Confirmar(primeira, QString(255, u'y'), OperadorFiscalTeste); }),
              QStringLiteral("Devolucao ja possui outra conclusao"));
    s = FDevolucoes->Selecao(c.Pedido);
    ASSERT_EQ(s.Opcoes.size(), 1);
    EXPECT_EQ(s.Opcoes[0].Disponivel, Currency::Parse(u"100"));

    // The first identity is spent with the return given up, so the second request needs its own.
    const QString segunda = NovaIdentidade();
    (void)FDevolucoes->Solicitar(segunda, c.Pedido, 1, dhDinheiro, OperadorFiscalTeste);
    const TDevolucaoHistorica confirmada =
        FDevolucoes->Confirmar(segunda, QStringLiteral(" Recibo 4411 "), OperadorFiscalTeste);
    // Stored without the spaces around it.
    EXPECT_EQ(confirmada.Comprovante, QStringLiteral("Recibo 4411"));
    EXPECT_TRUE(FDevolucoes->Selecao(c.Pedido).Opcoes.isEmpty());
    // A text of 64 characters that stays the same as long as the returns do, as the second call
    // shows.
    const QString resolucao = FDevolucoes->ExigirResolvidas(c.Pedido);
    EXPECT_EQ(resolucao.size(), 64);
    EXPECT_EQ(FDevolucoes->ExigirResolvidas(c.Pedido), resolucao);
    // The return given up stays on record beside the confirmed one.
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_HIST_DEV_MANUAL")), 2);

    // A stored return edited by hand is never read again.
    FDados->Sql(QStringLiteral("update TB_PDV_HIST_DEV_MANUAL set DADOS = replace(DADOS, 'Recibo 4411', 'Recibo 4412') "
                               "where ID = :I"),
                {{"I", segunda}});
    // The edit changes one digit and keeps the length, and is still noticed.
    EXPECT_EQ(MensagemDaFalha([&] { (void)FDevolucoes->Carregar(segunda); }),
              QStringLiteral("Registro da devolucao historica perdeu integridade"));
}

// Works on values in memory only. Two limits meet here: the means declared in the NFC-e and the
// amount of each payment form.
TEST_F(DevolucaoHistorica, Saldos) {
    TPagamentosHistoricos nota;
    nota.Total = Currency::Parse(u"150");
    nota.Dinheiro = Currency::Parse(u"100");
    nota.Integrado = Currency::Parse(u"50");
    // Form 1 took the 100 in cash, form 2 the 50 on the card; together they make the total of 150.
    const QList<TFormaConciliacaoHistorica> formas{{1, {}, Currency::Parse(u"100")}, {2, {}, Currency::Parse(u"50")}};
    TConciliacaoTEFHistorica cartao;
    cartao.Finalizadora = 2;
    // Identifies the original card transaction; it is the same in both entries when the list below
    // holds the reversal twice.
    cartao.Prova.OriginalHash = QString(64, u'a');
    cartao.Prova.Valor = Currency::Parse(u"50");

    const TSaldosDevolucaoHistorica s = TSaldosDevolucaoHistorica::Calcular(nota, formas, {cartao}, {});
    EXPECT_EQ(s.Disponivel(1, dhDinheiro), Currency::Parse(u"100"));
    // Form 1 has 100 left, but the NFC-e declares no manual Pix, so nothing can go back that way.
    EXPECT_EQ(s.Disponivel(1, dhPixManual), Currency());
    // The bank reversal has used up the 50 of form 2.
    EXPECT_EQ(s.Disponivel(2, dhDinheiro), Currency());

    TPagamentosHistoricos inconsistente = nota;
    // 90 + 50 = 140, which no longer adds up to 150.
    inconsistente.Dinheiro = Currency::Parse(u"90");
    EXPECT_EQ(MensagemDaFalha([&] { (void)TSaldosDevolucaoHistorica::Calcular(inconsistente, formas, {cartao}, {}); }),
              QStringLiteral("Limites fiscais inconsistentes"));
    // Without the reversal, the 50 of integrated card are not accounted for.
    EXPECT_EQ(MensagemDaFalha([&] { (void)TSaldosDevolucaoHistorica::Calcular(nota, formas, {}, {}); }),
              QStringLiteral("Pagamentos integrados exigem conciliacao bancaria integral"));
    EXPECT_EQ(MensagemDaFalha([&] {
                  (void)TSaldosDevolucaoHistorica::Calcular(nota, formas, {cartao, cartao}, {});
              }),
              QStringLiteral("Estorno bancario duplicado"));
    // Only form 1 is passed: 100 against a document of 150.
    EXPECT_EQ(MensagemDaFalha([&] { (void)TSaldosDevolucaoHistorica::Calcular(nota, {formas[0]}, {cartao}, {}); }),
              QStringLiteral("Liquido comercial diverge do documento fiscal"));
}

} // namespace
} // namespace Kestro::PDV::Cancelamento::Teste
