// The commercial conclusion of a historic cancellation: in one transaction
// the coupon cancelled with the event's data, the stock back, one shift
// movement per payment form, the pre-sale queued and the conclusion written;
// all of it or nothing, once.
#include <gtest/gtest.h>

#include "cancellation/historic/tests/FixtureDinheiroHistorico.h"
#include "sale/store/TravasComerciais.h"
#include "testsupport/cash/TerminalCaixaTeste.h"

namespace Kestro::PDV::Cancelamento::Teste {
namespace {

// Each test settles a cancellation order as far as its case needs, then reads the coupon's flags
// and both stocks back as short joined texts, so one comparison shows whether anything was
// written.
class ConclusaoHistorica : public FixtureDinheiroHistorico {
protected:
    // The coupon with items of 2 and 1,5 units (and a cancelled one of 4),
    // fiscally cancelled, its card reconciled and its cash returned.
    TCupomDinheiroTeste Resolvido(const std::function<void(const TCupomHistorico&)>& antes = {}) {
        // Both products are set back to 10 on each call, so a test that settles several coupons
        // starts each one from the same stock, even after an earlier conclusion has returned
        // units.
        FDados->Sql(QStringLiteral("update or insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, QT_ESTOQUE) values (1001, "
                                   "'ARROZ', 10) matching (ID_PRODUTO)"));
        FDados->Sql(QStringLiteral("update or insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, QT_ESTOQUE) values (1002, "
                                   "'FEIJAO', 10) matching (ID_PRODUTO)"));
        // An NSU of its own: the same NSU of the same day and network is the same transaction.
        TCartaoHistoricoTeste cartao;
        // Pads the number to six digits with zeros: FNumero 7 gives 000008.
        cartao.NSU = QStringLiteral("%1").arg(FNumero + 1, 6, 10, QLatin1Char('0'));
        // The coupon is edited inside the callback, so its items are in place before CupomMisto
        // returns and the fiscal cancellation starts.
        const TCupomDinheiroTeste c = CupomMisto({cartao}, [&](const TCupomHistorico& cupom) {
            const BancoDados::TListaParametros k{{"K", cupom.Chave}};
            // Must run before the inserts below: it sets every item the coupon has at that moment,
            // and would otherwise overwrite the 1.5 and the 4 as well.
            FDados->Sql(
                QStringLiteral("update TB_CUPOM_ITEM I set QUANTIDADE = 2 where exists (select 1 from TB_CUPOM C "
                               "where C.ECF = I.ECF and C.DT_EMISSAO = I.DT_EMISSAO and C.DFE_CHAVE = :K)"),
                k);
            // Each text fills ID_ITEM, ID_PRODUTO, QUANTIDADE and CANCELADO, while the select
            // copies ECF and DT_EMISSAO from the coupon, so the new items share its key exactly.
            for (const char* item : {"2, 1002, 1.5, 'N'", "3, 1002, 4, 'S'"})
                FDados->Sql(QStringLiteral("insert into TB_CUPOM_ITEM (ECF, DT_EMISSAO, ID_ITEM, ID_PRODUTO, "
                                           "QUANTIDADE, CANCELADO) select ECF, DT_EMISSAO, %1 from TB_CUPOM where "
                                           "DFE_CHAVE = :K")
                                .arg(QLatin1String(item)),
                            k);
            // Runs last, when the coupon already has its items. The check is needed because
            // calling an empty std::function throws.
            if (antes) antes(cupom);
        });
        // The order of the three steps is fixed: a manual cash return is refused until the card
        // transactions are reconciled.
        CancelarNaSefaz(c.Pedido);
        (void)Conciliar(c.Pedido, cartao.NSU);
        DevolverDinheiro(c.Pedido);
        return c;
    }
    // The two flags are separate so that a terminal can control shifts and yet have none open, the
    // state in which a conclusion is refused.
    Caixa::Teste::TTerminalCaixaTeste Terminal(bool controlaTurno = true, bool abrirTurno = true) {
        Caixa::Teste::TOpcoesTerminalCaixa o;
        o.ControlaTurno = controlaTurno;
        o.AbrirTurno = abrirTurno;
        return Caixa::Teste::PrepararTerminalCaixa(FDados->Parametros(), o);
    }
    // Joins two flags into one text: FN is the coupon still untouched, CS the concluded one.
    QString Situacao(const TCupomHistorico& c) {
        return Texto(QStringLiteral("select SITUACAO || CANCELADO from TB_CUPOM where DFE_CHAVE = :K"),
                     {{"K", c.Chave}});
    }
    // The inner select orders by product, so the text starts with 1001 and then gives 1002, each
    // with four decimals.
    QString Estoque() {
        return Texto(QStringLiteral("select list(cast(QT_ESTOQUE as varchar(20)), ';') from (select QT_ESTOQUE from "
                                    "TB_PRODUTO where ID_PRODUTO in (1001, 1002) order by ID_PRODUTO)"));
    }
};

// The steps build on each other: closing blocked, conclusion, closing free, repetition without
// effect, and last a coupon that no longer agrees with its conclusion.
TEST_F(ConclusaoHistorica, TodosOsEfeitosUmaVez) {
    const Caixa::Teste::TTerminalCaixaTeste t = Terminal();
    // The pre-sale is linked while the coupon is being built, so the conclusion finds the 900 on
    // the coupon itself.
    const TCupomDinheiroTeste c = Resolvido([&](const TCupomHistorico& cupom) {
        FDados->Sql(QStringLiteral("update TB_CUPOM set ID_PREVENDA = 900 where DFE_CHAVE = :K"), {{"K", cupom.Chave}});
    });
    const TSituacaoConclusaoHistorica antes = FConclusoes->Situacao(c.Pedido);
    EXPECT_TRUE(antes.PodeConcluir) << antes.Mensagem.toStdString();
    // The closings of the terminal wait for the preserved order.
    const auto fechamento = [&] {
        // Opens a new unit of work on each call, so the same check can be asked before and after
        // the conclusion. An empty text means the closing is allowed.
        return MensagemDaFalha([&] {
            Vendas::TUnidadeTrabalho u(*FConexao, nullptr);
            Vendas::ExigirCancelamentosConcluidos(u, c.Cupom.Terminal);
        });
    };
    EXPECT_EQ(fechamento(),
              QStringLiteral("Conclua o cancelamento historico pendente antes do fechamento: ") + c.Pedido);

    const TConclusaoHistorica r = FConclusoes->Concluir(c.Pedido, OperadorFiscalTeste);
    EXPECT_EQ(r.Pedido, c.Pedido);
    // The movements belong to the shift Terminal opened, and the conclusion records which one it
    // was.
    EXPECT_EQ(r.Turno, t.Turno);
    EXPECT_EQ(Situacao(c.Cupom), QStringLiteral("CS"));
    // Reads as ENVIADO N, SINCRONIZADO N and event status 135.
    EXPECT_EQ(Texto(QStringLiteral("select ENVIADO || SINCRONIZADO || DFE_CANC_CSTAT from TB_CUPOM where DFE_CHAVE = "
                                   ":K"),
                    {{"K", c.Cupom.Chave}}),
              QStringLiteral("NN135"));
    EXPECT_FALSE(
        Texto(QStringLiteral("select DFE_CANC_NPROT from TB_CUPOM where DFE_CHAVE = :K"), {{"K", c.Cupom.Chave}})
            .isEmpty());
    // 10 + 2 = 12 for 1001 and 10 + 1.5 = 11.5 for 1002. The cancelled item of 4 stays out;
    // counting it would give 15.5.
    EXPECT_EQ(Estoque(), QStringLiteral("12.0000;11.5000"));
    // One movement for each form, the larger value first. OBS carries the order, and arg puts the
    // same order in both places marked %1.
    EXPECT_EQ(Texto(QStringLiteral("select list(FINALIZADORA || '=' || cast(VALOR as varchar(20)) || '/' || OBS, ';') "
                                   "from (select FINALIZADORA, VALOR, OBS from TB_CAIXA_TURNO_MOVIMENTO where TIPO = "
                                   "'C' order by VALOR desc)")),
              QStringLiteral("DINHEIRO=100.00/CANCELAMENTO %1;CARTAO DE CREDI=50.00/CANCELAMENTO %1").arg(c.Pedido));

    // The same check that failed above now passes, so the pending order was what held the closing
    // back.
    EXPECT_EQ(fechamento(), QString());
    EXPECT_EQ(r.PreVenda, 900);
    // The queue row names the order that asked for it, which is what tells this request from
    // somebody else's in the 901 case further down.
    EXPECT_EQ(Texto(QStringLiteral("select ESTADO || '/' || ID_CANCELAMENTO from TB_PDV_PREVENDA_CONTROLE where "
                                   "ID_PREVENDA = 900")),
              QStringLiteral("PENDENTE/") + c.Pedido);
    // From the moment it is queued, the pre-sale cannot be sold again.
    EXPECT_EQ(MensagemDaFalha([&] {
                  Vendas::TUnidadeTrabalho u(*FConexao, nullptr);
                  Vendas::ExigirPreVendaLivre(u, 900);
              }),
              QStringLiteral("Pre-venda possui cancelamento solicitado; nao pode receber venda"));
    EXPECT_EQ(FConclusoes->Situacao(c.Pedido).EstadoPreVenda, QStringLiteral("PENDENTE"));

    // Again: the same conclusion, nothing written.
    EXPECT_EQ(FConclusoes->Concluir(c.Pedido, OperadorFiscalTeste), r);
    // Still one for cash and one for the card; a second run of the effects would leave four.
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_CAIXA_TURNO_MOVIMENTO"), QStringLiteral("TIPO = 'C'")), 2);
    // Returning the units twice would show 14 and 13.
    EXPECT_EQ(Estoque(), QStringLiteral("12.0000;11.5000"));
    EXPECT_EQ(FConclusoes->Carregar(c.Pedido), r);
    EXPECT_FALSE(FConclusoes->Situacao(c.Pedido).PodeConcluir);

    // The coupon put back by hand no longer matches what was concluded.
    FDados->Sql(QStringLiteral("update TB_CUPOM set SITUACAO = 'F' where DFE_CHAVE = :K"), {{"K", c.Cupom.Chave}});
    EXPECT_EQ(MensagemDaFalha([&] { (void)FConclusoes->Carregar(c.Pedido); }),
              QStringLiteral("Projecao comercial diverge da conclusao preservada"));
}

// The cases share one database and run in sequence. What one leaves behind, such as the shift
// setting or a conclusion row, is counted on by those after it.
TEST_F(ConclusaoHistorica, TurnoEPreCondicoes) {
    {
        SCOPED_TRACE("sem turno aberto");
        (void)Terminal(true, false);
        const TCupomDinheiroTeste c = Resolvido();
        // The order is fully settled here, so the missing shift is the only thing that stands in
        // the way.
        EXPECT_EQ(MensagemDaFalha([&] { (void)FConclusoes->Concluir(c.Pedido, OperadorFiscalTeste); }),
                  QStringLiteral("Abra o turno para concluir o cancelamento"));
        EXPECT_EQ(Situacao(c.Cupom), QStringLiteral("FN"));
        EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_HIST_CONCLUSAO")), 0);
    }
    {
        SCOPED_TRACE("cancelamento anterior do cupom no turno");
        const Caixa::Teste::TTerminalCaixaTeste t = Terminal();
        const TCupomDinheiroTeste c = Resolvido();
        // A cancellation movement of this coupon made outside the conclusion (the legacy program's own).
        FDados->Sql(
            QStringLiteral("insert into TB_CAIXA_TURNO_MOVIMENTO (ID_TURNO, TIPO, DTHR_EMISSAO, FINALIZADORA, "
                           "VALOR, OBS, ECF, COO) select :TU, 'C', DT_EMISSAO, 'DINHEIRO', 100, 'CANCELAMENTO', "
                           "ECF, COO from TB_CUPOM where DFE_CHAVE = :K"),
            {{"TU", t.Turno}, {"K", c.Cupom.Chave}});
        // The movement has the coupon's ECF and COO but an OBS without the order, unlike the ones
        // a conclusion writes.
        EXPECT_EQ(MensagemDaFalha([&] { (void)FConclusoes->Concluir(c.Pedido, OperadorFiscalTeste); }),
                  QStringLiteral("Cancelamento anterior no turno exige conciliacao"));
        EXPECT_EQ(Situacao(c.Cupom), QStringLiteral("FN"));
        // The one left is the movement inserted by hand; the refused conclusion added none.
        EXPECT_EQ(FDados->Contar(QStringLiteral("TB_CAIXA_TURNO_MOVIMENTO"), QStringLiteral("TIPO = 'C'")), 1);
        EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_HIST_CONCLUSAO")), 0);
        FDados->Sql(QStringLiteral("delete from TB_CAIXA_TURNO_MOVIMENTO where TIPO = 'C'")); // the next cases count
    }
    {
        SCOPED_TRACE("sem controle de turno");
        // Has no where clause and is not undone, so the remaining cases also run without shift
        // control.
        FDados->Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set CONTROLAR_TURNO = 'N'"));
        const TCupomDinheiroTeste c = Resolvido();
        const TConclusaoHistorica r = FConclusoes->Concluir(c.Pedido, OperadorFiscalTeste);
        // Zero stands for a conclusion that belongs to no shift.
        EXPECT_EQ(r.Turno, 0);
        // Cash and card were both returned, yet without shift control there is no movement to
        // write, and the coupon is cancelled all the same.
        EXPECT_EQ(FDados->Contar(QStringLiteral("TB_CAIXA_TURNO_MOVIMENTO"), QStringLiteral("TIPO = 'C'")), 0);
        EXPECT_EQ(Situacao(c.Cupom), QStringLiteral("CS"));
    }
    {
        SCOPED_TRACE("pre-venda com outra solicitacao");
        const TCupomDinheiroTeste c = Resolvido([&](const TCupomHistorico& cupom) {
            FDados->Sql(QStringLiteral("update TB_CUPOM set ID_PREVENDA = 901 where DFE_CHAVE = :K"),
                        {{"K", cupom.Chave}});
        });
        // This pending row names no order, so it cannot be taken for a request by the order being
        // concluded.
        FDados->Sql(QStringLiteral("update or insert into TB_PDV_PREVENDA_CONTROLE (ID_PREVENDA, ESTADO) values (901, "
                                   "'PENDENTE') matching (ID_PREVENDA)"));
        EXPECT_EQ(MensagemDaFalha([&] { (void)FConclusoes->Concluir(c.Pedido, OperadorFiscalTeste); }),
                  QStringLiteral("Pre-venda possui outra solicitacao de cancelamento"));
        EXPECT_EQ(Situacao(c.Cupom), QStringLiteral("FN"));
    }
    {
        SCOPED_TRACE("cupom ja cancelado por fora");
        const TCupomDinheiroTeste c = Resolvido();
        FDados->Sql(QStringLiteral("update TB_CUPOM set CANCELADO = 'S' where DFE_CHAVE = :K"), {{"K", c.Cupom.Chave}});
        // Only the refusal is required here, not its wording.
        EXPECT_FALSE(MensagemDaFalha([&] { (void)FConclusoes->Concluir(c.Pedido, OperadorFiscalTeste); }).isEmpty());
        // Counted by order, because the case without shift control has left a conclusion of its
        // own in the table.
        EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_HIST_CONCLUSAO"), QStringLiteral("ID_PEDIDO = :P"),
                                 {{"P", c.Pedido}}),
                  0);
    }
    {
        SCOPED_TRACE("produto apagado");
        const TCupomDinheiroTeste c = Resolvido();
        // Read before the delete, while the text still holds both products.
        const QString estoque = Estoque();
        FDados->Sql(QStringLiteral("delete from TB_PRODUTO where ID_PRODUTO = 1002"));
        EXPECT_EQ(MensagemDaFalha([&] { (void)FConclusoes->Concluir(c.Pedido, OperadorFiscalTeste); }),
                  QStringLiteral("Produto original nao encontrado para estorno"));
        EXPECT_EQ(Situacao(c.Cupom), QStringLiteral("FN"));
        // The part before the first semicolon is the stock of 1001. It must be unchanged: the
        // failure on 1002 takes back the whole transaction, so no 2 units remain added.
        EXPECT_EQ(Texto(QStringLiteral("select QT_ESTOQUE from TB_PRODUTO where ID_PRODUTO = 1001")),
                  estoque.section(u';', 0, 0));
        // The single row is from the case without shift control; the three refusals after it wrote
        // none.
        EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_HIST_CONCLUSAO")), 1);
    }
}

// Uses CupomMisto directly, as Resolvido would already have settled the card and the cash.
TEST_F(ConclusaoHistorica, DevolucoesPendentes) {
    (void)Terminal();
    const TCupomDinheiroTeste c = CupomMisto();
    CancelarNaSefaz(c.Pedido);
    // The fiscal cancellation alone is not enough to conclude.
    EXPECT_FALSE(FConclusoes->Situacao(c.Pedido).PodeConcluir);
    EXPECT_EQ(MensagemDaFalha([&] { (void)FConclusoes->Concluir(c.Pedido, OperadorFiscalTeste); }),
              QStringLiteral("Concilie todos os estornos TEF antes da devolucao manual"));
    (void)Conciliar(c.Pedido);
    // With the card reconciled the reason moves on to the cash part, which nobody has returned
    // yet.
    EXPECT_EQ(FConclusoes->Situacao(c.Pedido).Mensagem,
              QStringLiteral("Devolucoes ainda nao cobrem o liquido integral da venda"));
    EXPECT_EQ(Situacao(c.Cupom), QStringLiteral("FN"));
}

} // namespace
} // namespace Kestro::PDV::Cancelamento::Teste
