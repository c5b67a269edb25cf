// The TEF reconciliation of a historic cancellation: an administrative SiTef
// reversal is bound to the coupon's card transaction only when its stored
// answer proves it cancelled exactly that transaction; each binding is
// written once and proven again on every load.
#include <gtest/gtest.h>

#include "cancellation/historic/tests/FixtureDinheiroHistorico.h"
#include "foundation/core/Hash.h"

namespace Kestro::PDV::Cancelamento::Teste {
namespace {

using ConciliacaoTEFHistorica = FixtureDinheiroHistorico;

// The rule is called directly on values in memory, so no reconciliation is written here. A row
// names only what it changes: an empty Ajuste keeps the answer as Administracao() builds it, and
// an empty Cartao keeps the preserved origin.
TEST_F(ConciliacaoTEFHistorica, ProvaDoEstorno) {
    const TCupomDinheiroTeste c = CupomMisto();
    CancelarNaSefaz(c.Pedido);
    const TPedidoCancelamentoHistorico pedido = FPedidos->Carregar(c.Pedido);
    // Shared by the cases and never edited. The route check after the loop still needs it as it
    // was loaded.
    const TOrigemFinanceiraHistorica original = FOrigens->Carregar(c.Pedido);
    // Holds the key as well as the value, because the loop takes from this text the key it has to
    // look for in the origin.
    const QString debito = QStringLiteral("\"TIPO\":\"D\"");
    // Function, card type and modality have to agree. Function 211 passes when both the answer and
    // the card say debit, and fails when only the card does. Functions 110 and 200 pass with
    // version 3 and modality 0200; without that modality they are refused, each with its own
    // message.
    const struct {
        const char* Caso;
        QJsonObject Ajuste;
        QString Cartao; // replaces "TIPO":"C" / "VL_TEFSAQUE":"0" in the preserved origin
        QString Erro;   // empty: proven
    } casos[] = {
        {"211 em debito", {{"funcao", "211"}, {"credito", false}, {"debito", true}}, debito, {}},
        {"211 com credito",
         {{"funcao", "211"}},
         debito,
         QStringLiteral("Funcao/modalidade administrativa nao corresponde ao estorno")},
        {"210 em credito", {}, {}, {}},
        {"110 versao 2",
         {{"funcao", "110"}},
         {},
         QStringLiteral("Menu administrativo sem modalidade de cancelamento correspondente")},
        {"110 versao 3", {{"funcao", "110"}, {"versao", "3"}, {"modalidade_cancelamento", "0200"}}, {}, {}},
        {"200 sem modalidade na versao 2",
         {{"funcao", "200"}, {"credito", false}},
         {},
         QStringLiteral("Funcao/modalidade administrativa nao corresponde ao estorno")},
        {"200 sem modalidade na versao 3",
         {{"funcao", "200"}, {"credito", false}, {"versao", "3"}},
         {},
         QStringLiteral("Funcao/modalidade administrativa nao corresponde ao estorno")},
        {"200 versao 3 com modalidade",
         {{"funcao", "200"}, {"credito", false}, {"versao", "3"}, {"modalidade_cancelamento", "0200"}},
         {},
         {}},
        {"0100 em credito",
         {{"modalidade_cancelamento", "0100"}},
         {},
         QStringLiteral("Modalidade de cancelamento diverge da transacao original")},
        {"saque",
         {},
         QStringLiteral("\"VL_TEFSAQUE\":\"5\""),
         QStringLiteral("Transacao original com valores adicionais exige conciliacao")},
        {"tres casas", {{"valor_total", "10.005"}}, {}, QStringLiteral("Valor bancario com precisao inesperada")},
        {"virgula", {{"valor_total", "10,00"}}, {}, QStringLiteral("Valor bancario invalido")},
        {"valor diverge",
         {{"valor_total", "49.99"}},
         {},
         QStringLiteral("Rede ou valores do estorno divergem do original")},
        {"outra transacao",
         {{"nsu_cancelado", "000778"}},
         {},
         QStringLiteral("Resposta nao comprova o cancelamento da transacao original")},
        {"producao",
         {{"ambiente_sitef", "PRODUCAO"}},
         {},
         QStringLiteral("Ambiente ou identidade da sessao bancaria divergente")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Caso);
        // A fresh copy for each case, so a card edited for one row does not leak into the next.
        TOrigemFinanceiraHistorica financeiro = original;
        if (!caso.Cartao.isEmpty()) {
            // The part before the first colon, with the colon put back: "TIPO":"D" gives "TIPO":
            // as the text to search for.
            const QString chave = caso.Cartao.section(u':', 0, 0) + u':';
            const qsizetype i = financeiro.Dados.indexOf(chave);
            // With the key absent the index would be -1 and the replacement below would not hit
            // the card's field, so the test stops here.
            ASSERT_GE(i, 0);
            // The inner search finds the quote that opens the value and the outer one the quote
            // that closes it, so the value must be a quoted string. For "TIPO":"C" at position 0
            // the key takes 7 characters, the quotes are at 7 and 9, and 10 characters are
            // replaced.
            const qsizetype fim = financeiro.Dados.indexOf(u'"', financeiro.Dados.indexOf(u'"', i + chave.size()) + 1);
            financeiro.Dados.replace(i, fim + 1 - i, caso.Cartao);
            // The hash has to follow the edited text; otherwise the origin would contradict itself
            // and the case would no longer turn on the card's data.
            financeiro.DadosHash = Sha256Hex(financeiro.Dados);
        }
        const TEF::TAdministracaoSiTef adm = Administracao(caso.Ajuste);
        const QString erro = MensagemDaFalha([&] {
            (void)ProvarEstornoTEFHistorico(pedido, financeiro, adm, RotaSiTefTeste, QStringLiteral("000777"));
        });
        // The whole message is compared, so a refusal for another reason fails the case. A row
        // with no Erro holds a null QString, which Qt compares equal to an empty one.
        EXPECT_EQ(erro, caso.Erro);
    }
    // The route of another SiTef session proves nothing.
    EXPECT_EQ(MensagemDaFalha([&] {
                  (void)ProvarEstornoTEFHistorico(pedido, original, Administracao(), QStringLiteral("outra"),
                                                  QStringLiteral("000777"));
              }),
              QStringLiteral("Estorno administrativo sem conclusao ou de outro contexto"));
}

// The steps build on each other: refused before the cancellation, bound once, repeated, refused
// for a conflicting binding, then loaded with altered evidence.
TEST_F(ConciliacaoTEFHistorica, GravadaUmaVezEProvadaAoCarregar) {
    const TCupomDinheiroTeste c = CupomMisto();
    // Before the authority registered the cancellation nothing is reconciled.
    const QString adm = GravarAdministracao(Administracao());
    EXPECT_FALSE(MensagemDaFalha([&] {
                     (void)FDevolucoes->Bancos().Conciliar(c.Pedido, QStringLiteral("000777"), adm, RotaSiTefTeste, 2,
                                                           OperadorFiscalTeste);
                 }).isEmpty());
    // The refused attempt must leave no row behind, or the counts below would be wrong.
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_HIST_TEF_CONC")), 0);
    CancelarNaSefaz(c.Pedido);

    const TSelecaoConciliacaoHistorica antes = FDevolucoes->Bancos().Selecao(c.Pedido, RotaSiTefTeste);
    EXPECT_TRUE(antes.FiscalConfirmado);
    // Fatal, unlike the checks around it, because the next line indexes the list.
    ASSERT_EQ(antes.Transacoes.size(), 1);
    EXPECT_TRUE(antes.Transacoes[0].Conciliacao.isEmpty());
    ASSERT_EQ(antes.Administracoes.size(), 1);
    EXPECT_EQ(antes.Administracoes[0].Administracao, adm);
    ASSERT_EQ(antes.Formas.size(), 2);
    EXPECT_EQ(antes.Formas[1].Descricao, QStringLiteral("CARTAO DE CREDITO TEF"));

    const TConciliacaoTEFHistorica r = FDevolucoes->Bancos().Conciliar(c.Pedido, QStringLiteral("000777"), adm,
                                                                       RotaSiTefTeste, 2, OperadorFiscalTeste);
    // Repeating the call with the same arguments is not an error: it gives back the binding
    // already written, with the same ID and still one row.
    const TConciliacaoTEFHistorica again = FDevolucoes->Bancos().Conciliar(c.Pedido, QStringLiteral("000777"), adm,
                                                                           RotaSiTefTeste, 2, OperadorFiscalTeste);
    EXPECT_EQ(again.ID, r.ID);
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_HIST_TEF_CONC")), 1);
    EXPECT_EQ(r.Prova.Valor, Currency::Parse(u"50"));
    // The reversal's own number, distinct from 000777, the number of the transaction it cancelled.
    EXPECT_EQ(r.Prova.NSUEstorno, QStringLiteral("9000777"));
    // The same reversal on another payment form, or a second reversal of the same transaction.
    EXPECT_EQ(MensagemDaFalha([&] {
                  (void)FDevolucoes->Bancos().Conciliar(c.Pedido, QStringLiteral("000777"), adm, RotaSiTefTeste, 1,
                                                        OperadorFiscalTeste);
              }),
              QStringLiteral("Estorno ja vinculado a outra conciliacao"));
    EXPECT_EQ(MensagemDaFalha([&] { (void)Conciliar(c.Pedido); }),
              QStringLiteral("Estorno ja vinculado a outra conciliacao"));
    // Once bound, the transaction carries the reconciliation's ID and the administrative answer is
    // no longer offered for another choice.
    const TSelecaoConciliacaoHistorica depois = FDevolucoes->Bancos().Selecao(c.Pedido, RotaSiTefTeste);
    EXPECT_EQ(depois.Transacoes[0].Conciliacao, r.ID);
    EXPECT_TRUE(depois.Administracoes.isEmpty());

    // An edited proof, an edited journal answer.
    FDados->Sql(QStringLiteral("update TB_PDV_HIST_TEF_CONC set PROVA = replace(PROVA, '\"valor\":\"50\"', "
                               "'\"valor\":\"5\"')"));
    EXPECT_EQ(MensagemDaFalha([&] { (void)FDevolucoes->Bancos().Carregar(r.ID); }),
              QStringLiteral("Evidencia bancaria da conciliacao diverge dos arquivos preservados"));
    // Puts the original proof back, so that the next refusal can come only from the journal. The
    // load in between must succeed with the same hash.
    FDados->Sql(QStringLiteral("update TB_PDV_HIST_TEF_CONC set PROVA = :P"), {{"P", r.Prova.ParaJSON()}});
    EXPECT_EQ(FDevolucoes->Bancos().Carregar(r.ID).Hash, r.Hash);
    // There is no where clause, so the bound answer is certainly among the rows changed. The
    // reconciliation's own row stays intact, and its load must still fail.
    FDados->Sql(QStringLiteral("update TB_PDV_TEF_ADMIN set REDE = 'REDE'"));
    EXPECT_EQ(MensagemDaFalha([&] { (void)FDevolucoes->Bancos().Carregar(r.ID); }),
              QStringLiteral("Integridade da resposta administrativa invalida"));
}

// The limit is on the sum per payment form. Each reversal matches its own card of 30.00, but the
// second would bring the total to 60.00, above the form's original value.
TEST_F(ConciliacaoTEFHistorica, EstornosNaoPassamDoLiquidoDaFinalizadora) {
    TCartaoHistoricoTeste a, b;
    a.Valor = b.Valor = QStringLiteral("30.00");
    // The second card needs its own number, since Conciliar picks the transaction by it.
    b.NSU = QStringLiteral("000778");
    const TCupomDinheiroTeste c = CupomMisto({a, b});
    CancelarNaSefaz(c.Pedido);
    (void)Conciliar(c.Pedido, a.NSU, QStringLiteral("30.00"));
    EXPECT_EQ(MensagemDaFalha([&] { (void)Conciliar(c.Pedido, b.NSU, QStringLiteral("30.00")); }),
              QStringLiteral("Estornos excedem o valor original da finalizadora"));
    // The first reversal stays bound; the refused one adds nothing.
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_HIST_TEF_CONC")), 1);
}

TEST_F(ConciliacaoTEFHistorica, OrigemComNumeroRepetido) {
    const TCupomDinheiroTeste c = CupomMisto({TCartaoHistoricoTeste{}}, [&](const TCupomHistorico& cupom) {
        // A second coupon with the same terminal and COO, so that these two numbers no longer
        // point to a single origin.
        FDados->Sql(QStringLiteral("insert into TB_CUPOM (ECF, DT_EMISSAO, COO, SITUACAO) values (:T, "
                                   "'2026-01-01 08:00:00', :C, 'F')"),
                    {{"T", cupom.Terminal}, {"C", cupom.COO}});
    });
    CancelarNaSefaz(c.Pedido);
    // The reconciliation refuses an ambiguous origin instead of picking one of the two coupons.
    EXPECT_EQ(MensagemDaFalha([&] { (void)Conciliar(c.Pedido); }),
              QStringLiteral("Origem financeira ausente, ambigua ou divergente"));
}

} // namespace
} // namespace Kestro::PDV::Cancelamento::Teste
