// The commercial and financial origins of a historic order: the legacy rows
// frozen once as canonical JSON (each column type in its fixed form, pure
// ASCII), refused when they do not show an active concluded sale, and never
// accepted again once a preserved column changed.
#include <gtest/gtest.h>

#include "cancellation/historic/tests/FixtureHistorico.h"
#include "foundation/core/Hash.h"

namespace Kestro::PDV::Cancelamento::Teste {
namespace {

using OrigensHistoricas = FixtureHistorico;

// Milliseconds always take three digits, so a whole second ends in ".000". Used to write the
// receipt's DT_EMISSAO into the expected JSON.
const QString FormatoMomento = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz");

// Compares both texts whole, because their hashes depend on each character: a change in member
// order, spacing or number format would break origins already stored.
TEST_F(OrigensHistoricas, TextoCanonicoPorTipoDeColuna) {
    const TCupomHistorico c = Cupom();
    const QString pedido = Pedido(c);
    const TPedidoCancelamentoHistorico p = FPedidos->Carregar(pedido);
    const BancoDados::TListaParametros cupom{{"T", c.Terminal}, {"D", p.Origem.ID}};
    // Finds the receipt by its key, terminal plus emission, and reads the emission from the
    // preserved document inside the database, so no timestamp has to be passed as a parameter.
    const QString doCupom =
        QStringLiteral("ECF = :T and DT_EMISSAO = (select EMISSAO_ORIGINAL from TB_PDV_DOCUMENTO_HIST where ID = :D)");
    // A cancelled item of a fractional quantity beside the active one.
    FDados->Sql(QStringLiteral("insert into TB_CUPOM_ITEM (ECF, DT_EMISSAO, ID_ITEM, ID_PRODUTO, QUANTIDADE, "
                               "CANCELADO) select ECF, DT_EMISSAO, 2, 1002, 2.5, 'S' from TB_CUPOM where ") +
                    doCupom,
                cupom);
    // Values chosen for what a conversion could lose: the leading zeros of '000123', the 125 ms,
    // the accented letters and the fraction in 12.5. CUPOM_VINCULADO holds the receipt's COO,
    // which ties the card to the sale.
    FDados->Sql(QStringLiteral("insert into TB_CUPOM_CARTAO (ECF, NSU_TRANSACAO, DT_TRANSACAO, TIPO, CONFIRMADA, REDE, "
                               "ADMINISTRADORA, AUTORIZACAO, CUPOM_VINCULADO, VL_PAGO) values (:T, '000123', "
                               "'2026-01-10 10:00:30.125', 'C', 'S', 'CIELO', 'CRÉDITO FÁCIL', 'A1', :C, 12.5)"),
                {{"T", c.Terminal}, {"C", c.COO}});
    // The POS row points to the receipt through ID_CUPOM, which holds DT_EMISSAO. Its time has no
    // fraction and must come out as "10:01:00.000".
    FDados->Sql(QStringLiteral("insert into TB_CUPOM_CARTAO_POS (ECF, ID_CUPOM, DTHR_TRANSACAO, TIPO, VL_PAGO, "
                               "AUTORIZACAO, NSU_TRANSACAO, REDE, ADMINISTRADORA) select ECF, DT_EMISSAO, "
                               "'2026-01-10 10:01:00', 'D', 3, 'P9', '77', 'STONE', 'DÉBITO' from TB_CUPOM where ") +
                    doCupom,
                cupom);

    // Called twice on purpose: with the source unchanged, the second call must accept what is
    // stored and add nothing. The count of one row further down confirms it.
    FOrigens->PrepararOrigens(pedido);
    FOrigens->PrepararOrigens(pedido);
    const TOrigemComercialHistorica com = FOrigens->Comercial().Carregar(pedido);
    const QString coo = QString::number(c.COO);
    // Decimals are written as strings without trailing zeros ("10", "2.5"), an absent value as
    // null rather than an empty string, and the cancelled item is kept beside the active one. The
    // order's hash is part of the text, which ties the origin to that order.
    EXPECT_EQ(
        com.Dados,
        QStringLiteral("{\"versao\":\"1\",\"pedido\":\"%1\",\"pedidoHash\":\"%2\",\"cabecalho\":{\"ECF\":\"3\","
                       "\"DT_EMISSAO\":\"%3\",\"COO\":\"%4\",\"ID_PREVENDA\":null,\"SITUACAO\":\"F\","
                       "\"CANCELADO\":\"N\",\"VL_TOTAL\":\"10\",\"VL_PAGO\":\"10\",\"VL_TROCO\":\"0\"},\"itens\":[{"
                       "\"ID_ITEM\":\"1\",\"ID_PRODUTO\":\"1001\",\"QUANTIDADE\":\"1\",\"CANCELADO\":\"N\"},{"
                       "\"ID_ITEM\":\"2\",\"ID_PRODUTO\":\"1002\",\"QUANTIDADE\":\"2.5\",\"CANCELADO\":\"S\"}],"
                       "\"finalizadoras\":[{\"ID_FINALIZADORA\":\"1\",\"VL_PAGO\":\"10\",\"VL_TROCO\":\"0\"}]}")
            .arg(pedido, p.Hash, c.Emissao.toString(FormatoMomento), coo));
    EXPECT_EQ(com.DadosHash, Sha256Hex(com.Dados));
    const TOrigemFinanceiraHistorica fin = FOrigens->Carregar(pedido);
    EXPECT_EQ(
        fin.Dados,
        QStringLiteral(
            "{\"versao\":\"1\",\"pedido\":\"%1\",\"pedidoHash\":\"%2\",\"comercialHash\":\"%3\",\"numero\":\"%4\","
            "\"correspondencias\":1,\"cartoes\":[{\"NSU_TRANSACAO\":\"000123\",\"TIPO\":\"C\",\"CONFIRMADA\":"
            "\"S\",\"REDE\":\"CIELO\",\"ADMINISTRADORA\":\"CR\\u00C9DITO F\\u00C1CIL\",\"GERENCIADOR\":null,"
            "\"AUTORIZACAO\":\"A1\",\"CUPOM_VINCULADO\":\"%4\",\"DT_TRANSACAO\":\"2026-01-10T10:00:30.125\","
            "\"VL_PAGO\":\"12.5\",\"VL_TEFSAQUE\":\"0\",\"VL_TEFDESCONTO\":\"0\",\"VL_TEFTAXASERVICO\":\"0\","
            "\"NSU_CANCELAMENTO\":null,\"DT_CANCELAMENTO\":null}],\"pos\":[{\"DTHR_TRANSACAO\":"
            "\"2026-01-10T10:01:00.000\",\"TIPO\":\"D\",\"VL_PAGO\":\"3\",\"AUTORIZACAO\":\"P9\","
            "\"NSU_TRANSACAO\":\"77\",\"REDE\":\"STONE\",\"ADMINISTRADORA\":\"D\\u00C9BITO\"}]}")
            .arg(pedido, p.Hash, com.DadosHash, coo));
    EXPECT_EQ(fin.Cartoes, 1);
    EXPECT_EQ(fin.POS, 1);
    EXPECT_TRUE(fin.CorrespondenciaUnica);
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_CANCEL_HIST_COM")), 1);

    // A preserved legacy column edited afterwards is never accepted again.
    FDados->Sql(QStringLiteral("update TB_CUPOM_ITEM set QUANTIDADE = 3 where ID_ITEM = 2 and ") + doCupom, cupom);
    // The quantity went from 2.5 to 3 on the cancelled item, which adds nothing to the sale, and
    // that is still enough: the comparison covers the preserved rows as a whole.
    EXPECT_EQ(MensagemDaFalha([&] { FOrigens->PrepararOrigens(pedido); }),
              QStringLiteral("Origem comercial mudou apos preservacao"));
    EXPECT_EQ(MensagemDaFalha([&] { (void)FOrigens->Preservar(pedido); }),
              QStringLiteral("Origem comercial mudou apos preservacao"));
    // The preserved text edited.
    FDados->Sql(QStringLiteral("update TB_PDV_CANCEL_HIST_COM set DADOS_ORIGINAIS = DADOS_ORIGINAIS || ' '"));
    // One appended space leaves the JSON meaning the same but no longer matches DadosHash. The
    // message differs from the one above because here the stored copy changed, not the legacy
    // rows.
    EXPECT_EQ(MensagemDaFalha([&] { (void)FOrigens->Comercial().Carregar(pedido); }),
              QStringLiteral("Origem comercial historica perdeu integridade"));
}

TEST_F(OrigensHistoricas, LegadoQueNaoRepresentaVendaAtiva) {
    // One update per row, found by the document key. The receipt starts with total 10, paid 10 and
    // change 0. Setting the change to 1 breaks the header itself, while 50, 60 and 10 agree with
    // each other (60 - 10 = 50) but not with the payment row, which still says 10.
    const struct {
        const char* Caso;
        const char* Sql;
        const char* Erro;
    } casos[] = {
        {"aberta", "update TB_CUPOM set SITUACAO = 'A' where DFE_CHAVE = :K",
         "Origem comercial nao representa venda concluida ativa"},
        {"cancelada", "update TB_CUPOM set CANCELADO = 'S' where DFE_CHAVE = :K",
         "Origem comercial nao representa venda concluida ativa"},
        {"itens cancelados",
         "update TB_CUPOM_ITEM I set CANCELADO = 'S' where exists (select 1 from TB_CUPOM C where C.ECF = I.ECF and "
         "C.DT_EMISSAO = I.DT_EMISSAO and C.DFE_CHAVE = :K)",
         "Venda historica sem itens ativos"},
        {"troco", "update TB_CUPOM set VL_TROCO = 1 where DFE_CHAVE = :K", "Total e pagamentos originais divergentes"},
        {"finalizadoras", "update TB_CUPOM set VL_TOTAL = 50, VL_PAGO = 60, VL_TROCO = 10 where DFE_CHAVE = :K",
         "Finalizadoras divergem dos totais originais"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Caso);
        // A new receipt and order for each case, so one case's damage does not reach the next.
        const TCupomHistorico cupom = Cupom();
        // The order is requested while the receipt is still intact; the refusal therefore comes
        // from PrepararOrigens and not from the request.
        const QString pedido = Pedido(cupom);
        FDados->Sql(QString::fromLatin1(c.Sql), {{"K", cupom.Chave}});
        EXPECT_EQ(MensagemDaFalha([&] { FOrigens->PrepararOrigens(pedido); }), QString::fromLatin1(c.Erro));
        // A refused origin must leave no row behind, otherwise a later run could take it for a
        // preserved one.
        EXPECT_EQ(
            FDados->Contar(QStringLiteral("TB_PDV_CANCEL_HIST_COM"), QStringLiteral("ID_PEDIDO = :P"), {{"P", pedido}}),
            0);
    }
}

TEST_F(OrigensHistoricas, DoisCuponsComOMesmoNumero) {
    const TCupomHistorico c = Cupom();
    const QString pedido = Pedido(c);
    // Same terminal and same COO with another emission, so the number alone no longer identifies
    // one receipt.
    FDados->Sql(QStringLiteral("insert into TB_CUPOM (ECF, DT_EMISSAO, COO, SITUACAO) values (:T, "
                               "'2026-01-01 08:00:00', :C, 'F')"),
                {{"T", c.Terminal}, {"C", c.COO}});
    FOrigens->PrepararOrigens(pedido);
    const TOrigemFinanceiraHistorica fin = FOrigens->Carregar(pedido);
    // The ambiguity is recorded rather than refused: PrepararOrigens succeeds, and whoever reads
    // the origin has to look at CorrespondenciaUnica before relying on its payments.
    EXPECT_FALSE(fin.CorrespondenciaUnica);
    EXPECT_EQ(fin.Cartoes, 0);
    // The count of 2 goes into the preserved text itself, so it is covered by the hash like the
    // rest.
    EXPECT_TRUE(fin.Dados.contains(QStringLiteral("\"correspondencias\":2,\"cartoes\":[],\"pos\":[]")));
}

} // namespace
} // namespace Kestro::PDV::Cancelamento::Teste
