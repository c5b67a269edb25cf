// The key conflict over the NF-e component and the SEFAZ simulator: a sale
// authorised there under one numeric code is found again, under another,
// rejected 562 on this terminal; the supervisor's link holds only when the
// authorised XML in the document folder is proven by the query's protocol,
// its digest and its signature, and when it is the sale's own document.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "nfce/document/ChaveAcesso.h"
#include "nfce/corrections/ConflitoNumeracaoKac.h"
#include "nfce/corrections/tests/FixtureConflito562.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Fiscal;

namespace {

using Conflito562Componente = Kestro::PDV::Fiscal::Teste::FixtureConflito562;

TEST_F(Conflito562Componente, VinculoSoComXMLAutorizadoComprovado) {
    PrepararConflito();
    ASSERT_FALSE(FVenda.isEmpty());
    const QString soAutorizada =
        QStringLiteral("Chave divergente autorizada na SEFAZ. Confira o XML autorizado antes de vincular ou reemitir.");
    EXPECT_EQ(Confirmar(0), "Operador obrigatorio");

    // No file in the document folder: the authorised text alone.
    EXPECT_EQ(Confirmar(), soAutorizada);
    EXPECT_EQ(FComponente.NotasFiscais().Count(), 0);

    // A file whose content was changed after signing does not prove anything.
    QString adulterado = FXMLAutorizado;
    adulterado.replace(QStringLiteral("<vProd>10.00</vProd>"), QStringLiteral("<vProd>10.01</vProd>"));
    ASSERT_NE(adulterado, FXMLAutorizado);
    GravarArquivo(adulterado);
    EnvelhecerConsultas();
    EXPECT_EQ(Confirmar(), soAutorizada);

    // Proven, but the sale's own XML says something else.
    GravarArquivo(FXMLAutorizado);
    QString outraVenda = FXMLRejeitado;
    outraVenda.replace(QStringLiteral("<vProd>10.00</vProd>"), QStringLiteral("<vProd>10.01</vProd>"));
    Sql(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set XML_PREPARADO = :X"), {{"X", outraVenda}});
    EnvelhecerConsultas();
    EXPECT_EQ(Confirmar(),
              QStringLiteral("XML autorizado diverge da venda; supervisor deve conferir antes de reemitir. "
                             "Protocolo %1.")
                  .arg(FProtocolo));
    EXPECT_EQ(Contar("TB_PDV_VINCULO_562"), 0);

    // The same document apart from cNF and cDV: linked.
    Sql(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set XML_PREPARADO = :X"), {{"X", FXMLRejeitado}});
    EnvelhecerConsultas();
    EXPECT_EQ(Confirmar(), QString());
    EXPECT_EQ(Doc("ESTADO"), "AUTORIZADO");
    EXPECT_EQ(Doc("CHAVE"), FAutorizada);
    EXPECT_EQ(Doc("PROTOCOLO"), FProtocolo);
    EXPECT_TRUE(Doc("XML_AUTORIZADO").contains(QStringLiteral("<nProt>") + FProtocolo));
    EXPECT_EQ(Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_PENDENCIA")).ComoTexto(), "CONCLUIDA");
    EXPECT_EQ(Valor(QStringLiteral("select CHAVE_REJEITADA from TB_PDV_VINCULO_562")).ComoTexto(), FRejeitada);
    EXPECT_EQ(Valor(QStringLiteral("select DFE_CHAVE from TB_CUPOM")).ComoTexto(), FAutorizada);
    EXPECT_EQ(Contar("TB_PDV_FISCAL_IMPRESSAO"), 1);
    EXPECT_EQ(Contar("TB_PDV_FISC_CONS_562"), 4);
    EXPECT_EQ(FComponente.NotasFiscais().Count(), 0);

    // Nothing left to link.
    EXPECT_EQ(Confirmar(), "Venda sem conflito de chave pendente");
}

} // namespace
