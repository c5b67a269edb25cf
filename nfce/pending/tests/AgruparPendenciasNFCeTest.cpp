// Cause labels of pending NFC-e and their grouping.
#include <gtest/gtest.h>

#include "nfce/pending/AgruparPendenciasNFCe.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal {
namespace {

// With code 0 the cause comes from the message: three digits at its start or after cStat. Four
// digits, as in 1234 or 2045, do not count as a code.
TEST(AgruparPendenciasNFCe, CausaPorCodigoOuMensagem) {
    struct TCaso {
        int Codigo;
        const char* Mensagem;
        const char* Causa;
    };
    // The row with 778 and "cStat=806" shows that a given code wins over the message. Code -1
    // gives no cause, while -5 is kept as a code. The rows 279, 280, 296 and 297 mark both edges
    // of the certificate range.
    const TCaso casos[] = {
        {0, "539 Rejeicao: duplicidade de NF-e com diferenca na chave", "539 - Retorno fiscal"},
        {0, "  204 duplicidade", "204 - Retorno fiscal"},
        {0, "Falha no envio: cStat= 204 (duplicidade)", "204 - Retorno fiscal"},
        {0, "retorno com cstat:204", "204 - Retorno fiscal"},
        {0, "1234 nao e codigo", "Aguardando ou sem causa identificada"},
        {0, "cStat 2045 longo demais", "Aguardando ou sem causa identificada"},
        {-5, "sem codigo", "-5 - Retorno fiscal"},
        {-1, "sem codigo", "Aguardando ou sem causa identificada"},
        {778, "cStat=806 no texto", "778 - NCM"},
        {0, "806 CEST", "806 - CEST"},
        {150, "", "Aguardando ou sem causa identificada"},
        {108, "", "Indisponibilidade SEFAZ"},
        {109, "", "Indisponibilidade SEFAZ"},
        {180, "", "180 - Regime tributario"},
        {279, "", "279 - Retorno fiscal"},
        {280, "", "Certificado digital"},
        {296, "", "Certificado digital"},
        {297, "", "297 - Retorno fiscal"},
        {392, "", "392 - Dados do cartao"},
        {0, "656 Consumo indevido", "656 - Consumo indevido"},
    };
    // The code and the message are printed on failure, since all cases share one assertion.
    for (const TCaso& c : casos)
        EXPECT_EQ(CausaPendenciaNFCe(c.Codigo, QString::fromUtf8(c.Mensagem)), QString::fromUtf8(c.Causa))
            << c.Codigo << " " << c.Mensagem;
}

TEST(AgruparPendenciasNFCe, GruposNaOrdemDeAparicaoComAMaisAntiga) {
    EXPECT_TRUE(AgruparPendenciasNFCe({}).isEmpty());
    const QDateTime t0 = QDateTime(QDate(2026, 3, 10), QTime(10, 0));
    // The code comes first, the number second and the emission fifth. Notes 12 and 13 share t0, 60
    // seconds before note 10, so 12 represents the group of three.
    const QList<TNotaPendenteNFCe> notas = {
        {778, 10, 1, 1, t0.addSecs(60), {}},
        {108, 11, 1, 1, t0, {}},
        {778, 12, 1, 1, t0, {}},
        {778, 13, 1, 1, t0, {}}, // same emission: the earlier one stays
    };
    const QList<TGrupoPendenciaNFCe> g = AgruparPendenciasNFCe(notas);
    ASSERT_EQ(g.size(), 2);
    // The group of 778 stays first because its code appeared first, although its first note is
    // later than the one with 108.
    EXPECT_EQ(g[0].Causa, u"778 - NCM");
    EXPECT_EQ(g[0].Quantidade, 3);
    EXPECT_EQ(g[0].MaisAntiga.Numero, 12);
    EXPECT_EQ(g[1].Causa, u"Indisponibilidade SEFAZ");
    EXPECT_EQ(g[1].Quantidade, 1);
    // A note without emission counts as the oldest.
    const QList<TGrupoPendenciaNFCe> s = AgruparPendenciasNFCe({{778, 1, 1, 1, t0, {}}, {778, 2, 1, 1, {}, {}}});
    // Note 2 replaces note 1 although it comes later in the list.
    EXPECT_EQ(s[0].MaisAntiga.Numero, 2);
}

// Names are compared with case, so "X" and "x" are separate groups, and the groups follow the
// order of first appearance.
TEST(AgruparPendenciasNFCe, ProdutosRepetidos) {
    const QList<TGrupoProdutoNFCe> g = AgruparProdutosNFCe({QStringLiteral("X"), QStringLiteral("Y"),
                                                            QStringLiteral("X"), QStringLiteral("x")});
    ASSERT_EQ(g.size(), 3);
    EXPECT_EQ(g[0].Produto, u"X");
    EXPECT_EQ(g[0].Quantidade, 2);
    EXPECT_EQ(g[1].Produto, u"Y");
    EXPECT_EQ(g[1].Quantidade, 1);
    EXPECT_EQ(g[2].Produto, u"x");
    EXPECT_EQ(g[2].Quantidade, 1);
}

} // namespace
} // namespace Kestro::PDV::Fiscal
