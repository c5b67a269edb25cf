// Payments by layout version, transport, totals and the other closing groups.
#include <gtest/gtest.h>

#include "foundation/core/Excecao.h"
#include "nfce/document/reader/tests/LeituraTeste.h"

namespace Kestro::PDV::Fiscal::NFe {
namespace {

using namespace Teste;

// Has to match the payment block of the NFCeLeitura() text character for character, because
// ComVersao uses it as the text to search for.
const QString kPag = QStringLiteral("<pag><detPag><tPag>01</tPag><vPag>10.00</vPag></detPag></pag>");

// Two replacements run on the same sample, first the layout version and then the payment block, so
// a test can pair a version with payment markup that belongs to another one. Passing kPag itself
// as pag leaves the payments as they were, which the 2.00 case relies on.
QString ComVersao(const char *versao, const QString &pag) {
    return Trocar(Trocar(NFCeLeitura(), "versao=\"4.00\"", QStringLiteral("versao=\"%1\"").arg(QLatin1String(versao))),
                  kPag, pag);
}

TEST(LeituraPagamentos, ByLayoutVersion) {
    // 4.00: detPag inside pag, with the change.
    const TNFe v400 = Ler(ComVersao(
        "4.00", QStringLiteral(
                    "<pag><detPag><tPag>01</tPag><vPag>10.00</vPag></detPag><detPag><indPag>0</indPag><tPag>03</tPag>"
                    "<vPag>5.00</vPag><card><tpIntegra>2</tpIntegra><CNPJ>11222333000181</CNPJ><tBand>02</tBand>"
                    "<cAut>123</cAut></card></detPag><vTroco>5.00</vTroco></pag>")));
    // ASSERT instead of EXPECT, because the lines below index the list and must not run when an
    // entry is missing.
    ASSERT_EQ(v400.pag.Count(), 2);
    EXPECT_EQ(v400.pag[0].tPag, fpDinheiro);
    // The first detPag has no indPag and gives ipNenhum, while the code 0 in the second gives
    // ipVista. An absent tag and a zero must stay distinct.
    EXPECT_EQ(v400.pag[0].indPag, ipNenhum);
    EXPECT_EQ(v400.pag[1].tPag, fpCartaoCredito);
    EXPECT_EQ(v400.pag[1].indPag, ipVista);
    EXPECT_EQ(v400.pag[1].tpIntegra, tiPagNaoIntegrado);
    EXPECT_EQ(v400.pag[1].tBand, bcMasterCard);
    EXPECT_EQ(v400.pag[1].cAut, QStringLiteral("123"));
    // The change belongs to the payment list as a whole, not to one of its entries: 10.00 in cash
    // and 5.00 by card, with a single vTroco of 5.00 beside them.
    EXPECT_EQ(v400.pag.vTroco, TDecimal::FromInt(5));

    // 4.00 with the payment written directly in pag: no payment, only the change.
    const TNFe direto = Ler(ComVersao("4.00", "<pag><tPag>01</tPag><vPag>10.00</vPag><vTroco>1.00</vTroco></pag>"));
    EXPECT_TRUE(direto.pag.IsEmpty());
    EXPECT_EQ(direto.pag.vTroco, TDecimal::FromInt(1));

    // 3.10: every pag of infNFe is one payment; no change.
    const TNFe v310 = Ler(ComVersao("3.10", "<pag><tPag>01</tPag><vPag>7.00</vPag></pag>"
                                            "<pag><tPag>04</tPag><vPag>3.00</vPag><vTroco>9.00</vTroco></pag>"));
    ASSERT_EQ(v310.pag.Count(), 2);
    EXPECT_EQ(v310.pag[1].tPag, fpCartaoDebito);
    // The second pag does carry a vTroco of 9.00, so a zero here shows that 3.10 skips the tag,
    // not that it was missing.
    EXPECT_TRUE(v310.pag.vTroco.IsZero());

    // 2.00: no payment and the model untouched.
    TNFe v200;
    // A payment is put in the model before the read. Its 99 differs from the 10.00 in the XML, so
    // finding one entry of 99 afterwards proves that the reader neither cleared the list nor added
    // to it. Ler takes only the text, so the reader is driven by hand here.
    v200.pag.New().vPag = TDecimal::FromInt(99);
    TNFeXmlReader leitor(v200);
    // The issue date changes with the version: dhEmi with time and offset becomes dEmi with a
    // plain date, as the 2.00 layout has it.
    leitor.Arquivo =
        Trocar(ComVersao("2.00", kPag), "<dhEmi>2026-01-10T10:15:30-03:00</dhEmi>", "<dEmi>2009-05-04</dEmi>");
    leitor.LerXml();
    ASSERT_EQ(v200.pag.Count(), 1);
    EXPECT_EQ(v200.pag[0].vPag, TDecimal::FromInt(99));
}

TEST(LeituraPagamentos, LenientAndStrictCodes) {
    const TNFe lenient = Ler(ComVersao("4.00", "<pag><detPag><tPag>42</tPag><vPag>1</vPag><card><tBand>77</tBand>"
                                               "</card></detPag><detPag><tPag>03</tPag><card/></detPag></pag>"));
    // tPag and tBand are lenient: the unknown codes 42 and 77 fall back to fpDinheiro and bcVisa
    // without an error. An empty card gives bcNenhum, so a missing brand is not treated like an
    // unknown one.
    EXPECT_EQ(lenient.pag[0].tPag, fpDinheiro);
    EXPECT_EQ(lenient.pag[0].tBand, bcVisa);
    EXPECT_EQ(lenient.pag[1].tBand, bcNenhum);
    EXPECT_EQ(lenient.pag[1].tpIntegra, tiNaoInformado);
    // indPag and tpIntegra are strict: a code outside the table fails the whole read, with a
    // message that names the enum type and the code.
    EXPECT_EQ(ErroDaLeitura(ComVersao("4.00", "<pag><detPag><indPag>7</indPag><tPag>01</tPag></detPag></pag>")),
              QStringLiteral("Valor string inválido para TIndicadorPagamento: 7"));
    EXPECT_EQ(ErroDaLeitura(ComVersao("4.00", "<pag><detPag><tPag>03</tPag><card><tpIntegra>5</tpIntegra></card>"
                                              "</detPag></pag>")),
              QStringLiteral("Valor string inválido para TtpIntegra: 5"));
    EXPECT_THROW(Ler(ComVersao("4.00", "<pag><detPag><tPag>01</tPag><dPag>ontem</dPag></detPag></pag>")),
                 Kestro::EConvertError);
}

TEST(LeituraFechamento, TotalsTransportBillingAndAdditionalInformation) {
    // Number formats are mixed on purpose, and the ampersand of xNome is escaped twice, so that
    // one read covers both the tolerant parsing and the text decoding.
    const QString grupos = QStringLiteral(
        "<total><ICMSTot><vBC>1.234,56</vBC><vProd>12,5</vProd><vNF>abc</vNF></ICMSTot>"
        "<ISSQNtot><vServ>3.00</vServ><dCompet>2026-01-10</dCompet></ISSQNtot><vNFTot>12.50</vNFTot></total>"
        "<transp><modFrete>1</modFrete><transporta><CNPJ>11222333000181</CNPJ><xNome>TRANS &amp;amp; CIA</xNome>"
        "</transporta><vol><qVol>2</qVol><lacres><nLacre>A</nLacre></lacres><lacres><nLacre>B</nLacre></lacres>"
        "<lacres><nLacre>C</nLacre></lacres></vol><vol><esp>CAIXA</esp></vol></transp>"
        "<cobr><fat><nFat>1</nFat><vOrig>10.00</vOrig></fat><dup><nDup>001</nDup><dVenc>2026-02-10</dVenc>"
        "<vDup>10.00</vDup></dup></cobr>"
        "<pag><detPag><tPag>01</tPag><vPag>10.00</vPag></detPag></pag>"
        "<infAdic><infCpl>OBRIGADO</infCpl><obsCont><xTexto>SEM CAMPO</xTexto></obsCont>"
        "<obsCont xCampo=\"Pedido\"><xTexto>42</xTexto></obsCont></infAdic>"
        "<cana><safra>2025/2026</safra><forDia dia=\"3\"><qtde>1.5</qtde></forDia></cana>");
    QString xml = NFCeLeitura();
    // Keeps the sample up to the total tag and closes infNFe and NFe by hand, so the groups above
    // stand in for all that followed, payments included.
    xml = xml.left(xml.indexOf(QStringLiteral("<total>"))) + grupos + QStringLiteral("</infNFe></NFe>");
    const TNFe nfe = Ler(xml);
    // With a comma present the dot separates thousands, so 1.234,56 gives 1234.56; without one the
    // dot is the decimal mark, as in the 12.50 of vNFTot.
    EXPECT_EQ(nfe.Total.ICMSTot.vBC, TDecimal::Parse(u"1234.56"));
    EXPECT_EQ(nfe.Total.ICMSTot.vProd, TDecimal::Parse(u"12.5"));
    // Text that is no number reads as zero, unlike an invalid date such as the dPag above, which
    // raises an error.
    EXPECT_TRUE(nfe.Total.ICMSTot.vNF.IsZero());
    EXPECT_EQ(nfe.Total.ISSQNtot.cRegTrib, RTISSNenhum);
    EXPECT_EQ(nfe.Total.ISSQNtot.dCompet.date(), QDate(2026, 1, 10));
    EXPECT_EQ(nfe.Total.vNFTot, TDecimal::Parse(u"12.5"));
    EXPECT_EQ(nfe.Transp.modFrete, mfContaDestinatario);
    // The XML parser turns the double escape into a single one, and the reader still has to decode
    // that to reach the plain ampersand.
    EXPECT_EQ(nfe.Transp.Transporta.xNome, QStringLiteral("TRANS & CIA"));
    ASSERT_EQ(nfe.Transp.Vol.Count(), 2);
    EXPECT_EQ(nfe.Transp.Vol[0].Lacres.Count(), 3);
    EXPECT_EQ(nfe.Transp.Vol[1].esp, QStringLiteral("CAIXA"));
    EXPECT_EQ(nfe.Cobr.Dup[0].dVenc.date(), QDate(2026, 2, 10));
    ASSERT_EQ(nfe.InfAdic.obsCont.Count(), 2);
    // An obsCont without its xCampo attribute still takes a place in the list, so positions follow
    // the XML and Pedido is at index 1.
    EXPECT_TRUE(nfe.InfAdic.obsCont[0].xCampo.isEmpty());
    EXPECT_EQ(nfe.InfAdic.obsCont[1].xCampo, QStringLiteral("Pedido"));
    EXPECT_EQ(nfe.cana.fordia[0].dia, 3);

    // A cRegTrib outside its table, and a forDia without its day, fail the read.
    EXPECT_EQ(ErroDaLeitura(Trocar(xml, "<vServ>3.00</vServ>", "<vServ>3.00</vServ><cRegTrib>8</cRegTrib>")),
              QStringLiteral("Valor string inválido para TRegTribISSQN: 8"));
    EXPECT_THROW(Ler(Trocar(xml, "<forDia dia=\"3\">", "<forDia>")), Kestro::EConvertError);
}

} // namespace
} // namespace Kestro::PDV::Fiscal::NFe
