// Preservation of a legacy NFC-e's XML (once, hashed, proven on every load,
// serialised by the coupon's row lock) and the payments read from that XML.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "cancellation/historic/tests/FixtureHistorico.h"
#include "foundation/database/ErroBanco.h"

namespace Kestro::PDV::Cancelamento::Teste {
namespace {

using DocumentosHistoricos = FixtureHistorico;

// Starts with an unchanged coupon and then edits the coupon and the preserved row in turn, because
// each has its own check: Preservar compares with the coupon, Carregar proves the row.
TEST_F(DocumentosHistoricos, PreservadoUmaVezEProvadoACadaCarga) {
    const TCupomHistorico c = Cupom();
    const Fiscal::TDocumentoHistorico d = Preservar(c);
    EXPECT_EQ(d.ID.size(), 36);
    EXPECT_EQ(d.Chave, c.Chave);
    EXPECT_EQ(d.Protocolo, c.Protocolo);
    EXPECT_EQ(d.UF, QStringLiteral("SP"));
    EXPECT_EQ(d.XML, c.XML);
    // The legacy key's last fraction is kept, so the coupon is found again exactly.
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_DOCUMENTO_HIST H join TB_CUPOM C on C.ECF = H.TERMINAL and "
                                            "C.DT_EMISSAO = H.EMISSAO_ORIGINAL")),
              1);
    // Preserving again gives back the same row and makes no second one.
    EXPECT_EQ(Preservar(c).ID, d.ID);
    EXPECT_EQ(FPedidos->Documentos().PorCupom(c.Terminal, c.Emissao)->ID, d.ID);
    // The emission time must match exactly; one second later there is no document, and the result
    // is empty, not an error.
    EXPECT_FALSE(FPedidos->Documentos().PorCupom(c.Terminal, c.Emissao.addSecs(1)).has_value());

    // The coupon's XML edited after preservation.
    FDados->Sql(QStringLiteral("update TB_CUPOM set DFE_XML = DFE_XML || ' ' where DFE_CHAVE = :K"), {{"K", c.Chave}});
    // A single space at the end is enough to count as a change.
    EXPECT_EQ(MensagemDaFalha([&] { (void)Preservar(c); }),
              QStringLiteral("Origem mudou depois de preservada; confira o documento original"));
    // The preserved row edited.
    for (const char* edicao : {"XML_ORIGINAL = XML_ORIGINAL || ' '", "XML_HASH = upper(XML_HASH)"}) {
        // The first edit changes the XML under its hash, the second only the case of the hash's
        // letters: the hash is compared as text, so that is refused too.
        SCOPED_TRACE(edicao);
        FDados->Sql(QStringLiteral("update TB_PDV_DOCUMENTO_HIST set ") + QString::fromLatin1(edicao));
        EXPECT_EQ(MensagemDaFalha([&] { (void)FPedidos->Documentos().Carregar(d.ID); }),
                  QStringLiteral("Documento historico perdeu integridade"));
        // Puts the row back after each edit, so the next one is tried alone and the last load must
        // succeed.
        FDados->Sql(QStringLiteral("update TB_PDV_DOCUMENTO_HIST set XML_ORIGINAL = :X, XML_HASH = :H"),
                    {{"X", d.XML}, {"H", d.XMLHash}});
    }
    EXPECT_EQ(FPedidos->Documentos().Carregar(d.ID).ID, d.ID);
}

TEST_F(DocumentosHistoricos, RecusasDaPreservacao) {
    const TCupomHistorico c = Cupom();
    TDocumentosHistoricosFireDAC& docs = FPedidos->Documentos();
    // Each call below departs from valid arguments in one point, so the message can be put down to
    // that argument.
    const auto falha = [&](int terminal, const QDateTime& emissao, const QString& cnpj, int ambiente, int operador) {
        return MensagemDaFalha([&] { (void)docs.Preservar(terminal, emissao, cnpj, ambiente, operador); });
    };
    const QString contexto = QStringLiteral("Contexto de preservacao historica invalido");
    // Zero terminal, missing time, CNPJ of 13 digits, environment 3 and zero operator are all
    // refused with the same message.
    EXPECT_EQ(falha(0, c.Emissao, CNPJFiscalTeste, 2, 1), contexto);
    EXPECT_EQ(falha(c.Terminal, {}, CNPJFiscalTeste, 2, 1), contexto);
    EXPECT_EQ(falha(c.Terminal, c.Emissao, CNPJFiscalTeste.left(13), 2, 1), contexto);
    EXPECT_EQ(falha(c.Terminal, c.Emissao, CNPJFiscalTeste, 3, 1), contexto);
    EXPECT_EQ(falha(c.Terminal, c.Emissao, CNPJFiscalTeste, 2, 0), contexto);
    // Well-formed arguments, but no coupon was issued at that second.
    EXPECT_EQ(falha(c.Terminal, c.Emissao.addSecs(1), CNPJFiscalTeste, 2, 1),
              QStringLiteral("Origem historica nao representa NFC-e"));
    // This CNPJ has the full length and passes the first check; it fails on comparison with the
    // coupon's document.
    EXPECT_EQ(falha(c.Terminal, c.Emissao, QStringLiteral("99888777000161"), 2, 1),
              QStringLiteral("Origem historica diverge do estabelecimento ou ambiente"));
    EXPECT_EQ(falha(c.Terminal, c.Emissao, CNPJFiscalTeste, 1, 1),
              QStringLiteral("Origem historica diverge do estabelecimento ou ambiente"));

    // The coupon a native sale projected is cancelled by the native flow.
    const TVendaFiscalTeste venda = FDados->VendaConcluida();
    // The emission is copied inside the database, so the link keeps the fraction of a second that
    // the coupon's key has.
    FDados->Sql(QStringLiteral("update TB_PDV_VENDA set LEGADO_ECF = :T, LEGADO_EMISSAO = (select DT_EMISSAO from "
                               "TB_CUPOM where DFE_CHAVE = :K) where ID = :V"),
                {{"T", c.Terminal}, {"K", c.Chave}, {"V", venda.Venda}});
    EXPECT_EQ(falha(c.Terminal, c.Emissao, CNPJFiscalTeste, 2, 1),
              QStringLiteral("Documento pertence ao fluxo de venda persistida"));
    // Covers all the refusals above: none of them left a row.
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_DOCUMENTO_HIST")), 0);
}

TEST_F(DocumentosHistoricos, OutraConexaoNoMesmoCupomFalhaSemEsperar) {
    const TCupomHistorico c = Cupom();
    // The lock belongs to a transaction of another connection; on the same connection there would
    // be no conflict to see.
    auto outra = FDados->NovaConexao();
    BancoDados::TTransacao tx = outra->IniciarTransacao();
    (void)tx.ConsultarRegistro(QStringLiteral("select ECF from TB_CUPOM where DFE_CHAVE = :K with lock"),
                               {{"K", c.Chave}});
    try {
        (void)Preservar(c);
        // Without this the test would pass even if the locked coupon had been preserved.
        ADD_FAILURE() << "preservou com o cupom bloqueado";
    } catch (const BancoDados::EBancoDados& e) {
        // Tells a lock conflict from any other database error, so the caller can recognise it.
        EXPECT_TRUE(e.ConflitoBloqueio()) << e.Mensagem().toStdString();
    }
    // Ends the transaction and with it the row lock; the last Preservar could not succeed before
    // this.
    tx.Desfazer();
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_DOCUMENTO_HIST")), 0);
    // The failed attempt has closed its own transaction, so the connection can be used again.
    EXPECT_FALSE(FConexao->EmTransacao());
    EXPECT_EQ(Preservar(c).Chave, c.Chave);
}

// An NFC-e whose pag group is replaced before signing.
QString ComPagamentos(const QString& preco, const QString& pag) {
    TNFCeSimulada n;
    n.Numero = 7001;
    n.Preco = preco;
    // With value and rate of ICMS at zero, the price can vary from case to case without a tax
    // amount to adjust.
    n.ValorICMS = QStringLiteral("0.00");
    n.AliquotaICMS = QStringLiteral("0.00");
    n.AjustarXml = [pag](QByteArray& xml) {
        // Finds the whole pag group as generated and puts the given one in its place, leaving the
        // rest of the document as it was.
        xml.replace(
            QRegularExpression(QStringLiteral("<pag>.*</pag>")).match(QString::fromUtf8(xml)).captured().toUtf8(),
            pag.toUtf8());
    };
    return QString::fromUtf8(NFCeAssinada(n).Xml);
}

TEST(PagamentosHistoricos, PorMeioLiquidoDoTroco) {
    TLeitorPagamentosHistoricosKac leitor;
    // Passes the key read from the same XML, so the ownership check is met and the case depends on
    // the payments alone.
    const auto ler = [&](const QString& preco, const QString& pag) {
        const QString xml = ComPagamentos(preco, pag);
        return leitor.Ler(xml, TLeitorDocumentoHistoricoKac().Ler(xml).Chave);
    };
    // 100 paid in cash less 10 of change leaves 90, the price of the sale.
    const TPagamentosHistoricos p = ler(
        QStringLiteral("90.00"), QStringLiteral("<pag><detPag><tPag>01</tPag><vPag>100.00</vPag></detPag><vTroco>10.00"
                                                "</vTroco></pag>"));
    EXPECT_EQ(p.Total.TextoInvariante(), QStringLiteral("90"));
    EXPECT_EQ(p.Dinheiro.TextoInvariante(), QStringLiteral("90"));
    // One payment for each means, 20 + 15 + 25 = 60. For cards, tpIntegra decides: 1 counts as
    // integrated, 2 as external.
    const TPagamentosHistoricos m = ler(
        QStringLiteral("60.00"),
        QStringLiteral("<pag><detPag><tPag>03</tPag><vPag>20.00</vPag><card><tpIntegra>1</tpIntegra></card></detPag>"
                       "<detPag><tPag>04</tPag><vPag>15.00</vPag><card><tpIntegra>2</tpIntegra></card></detPag>"
                       "<detPag><tPag>20</tPag><vPag>25.00</vPag></detPag></pag>"));
    EXPECT_EQ(m.Integrado.TextoInvariante(), QStringLiteral("20"));
    EXPECT_EQ(m.CartaoExterno.TextoInvariante(), QStringLiteral("15"));
    EXPECT_EQ(m.PixManual.TextoInvariante(), QStringLiteral("25"));
    // Means that do not appear in the document stay at zero.
    EXPECT_TRUE(m.Dinheiro.IsZero());

    // In order: a value with three decimals, a means the reader does not take, 5 paid with 10 of
    // change against a total of 10, and a card without its card group.
    const struct {
        const char* Preco;
        const char* Pag;
        const char* Erro;
    } recusas[] = {
        {"10.00", "<pag><detPag><tPag>01</tPag><vPag>10.005</vPag></detPag></pag>",
         "Valor historico exige duas casas decimais"},
        {"10.00", "<pag><detPag><tPag>15</tPag><vPag>10.00</vPag></detPag></pag>",
         "Meio de pagamento historico exige analise"},
        {"10.00", "<pag><detPag><tPag>01</tPag><vPag>5.00</vPag></detPag><vTroco>10.00</vTroco></pag>",
         "Pagamentos ou troco divergem do total historico"},
        {"10.00", "<pag><detPag><tPag>03</tPag><vPag>10.00</vPag></detPag></pag>",
         "Cartao historico sem modalidade de integracao"},
    };
    for (const auto& r : recusas) {
        SCOPED_TRACE(r.Pag);
        EXPECT_EQ(MensagemDaFalha([&] { (void)ler(QString::fromLatin1(r.Preco), QString::fromLatin1(r.Pag)); }),
                  QString::fromLatin1(r.Erro));
    }
    const QString xml = ComPagamentos(QStringLiteral("10.00"),
                                      QStringLiteral("<pag><detPag><tPag>01</tPag><vPag>10.00</vPag></detPag></pag>"));
    // The payments are valid this time; only the key asked for is another document's.
    EXPECT_EQ(MensagemDaFalha([&] { (void)leitor.Ler(xml, QString(44, u'1')); }),
              QStringLiteral("Pagamentos pertencem a outro documento"));
}

} // namespace
} // namespace Kestro::PDV::Cancelamento::Teste
