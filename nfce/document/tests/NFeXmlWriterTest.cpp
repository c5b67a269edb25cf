// The document frame, the identification, the parties and the product
// group of the NF-e/NFC-e writer.
#include <gtest/gtest.h>

#include "testsupport/nfce/DocumentoNFeTeste.h"
#include "testsupport/nfce/EscritaNFeTeste.h"

using namespace Kestro::PDV::Fiscal::NFe;
using namespace Kestro::PDV::Fiscal::NFe::Teste;

namespace {
// Access key of the sample sale, 44 digits: state 35, year and month 2601, CNPJ 11222333000181,
// model 65, series 001, number 000000123, emission type 1, code 12345678, check digit 7. Tests
// below cut it by these positions.
const QString kChave = QStringLiteral("35260111222333000181650010000001231123456787");
std::string S(const QString& s) { return s.toStdString(); }
} // namespace

// Baseline for the writer: a typical sale gives no alerts, and its identification, issuer and
// recipient groups match in full. Any change to element order or formatting in these groups shows
// up here.
TEST(NFeXmlWriter, VendaTipicaSemAlertasComChaveNoDocumento) {
    TNFe nfe;
    PreencherVendaTipica(nfe);
    const TEscrita r = Escrever(nfe);
    EXPECT_TRUE(r.Alertas.isEmpty()) << S(r.Alertas.join(u'\n'));
    // Writing also changes the document it is given: the key and its check digit are read back
    // from nfe, not from the XML.
    EXPECT_EQ(nfe.infNFe.ID, QStringLiteral("NFe") + kChave);
    EXPECT_EQ(nfe.Ide.cDV, 7);
    EXPECT_EQ(nfe.Ide.cNF, 12345678);
    EXPECT_TRUE(r.Xml.startsWith(QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe") +
                                 kChave + QStringLiteral("\" versao=\"4.00\"><ide>")))
        << S(r.Xml.left(200));
    EXPECT_EQ(S(Fragmento(r.Xml, QStringLiteral("ide"))),
              "<ide><cUF>35</cUF><cNF>12345678</cNF><natOp>VENDA AO CONSUMIDOR</natOp><mod>65</mod><serie>1</serie>"
              "<nNF>123</nNF><dhEmi>2026-01-10T10:30:00-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest>"
              "<cMunFG>3550308</cMunFG><tpImp>4</tpImp><tpEmis>1</tpEmis><cDV>7</cDV><tpAmb>1</tpAmb>"
              "<finNFe>1</finNFe><indFinal>1</indFinal><indPres>1</indPres><indIntermed>0</indIntermed>"
              "<procEmi>0</procEmi><verProc>Kestro PDV 1.0</verProc></ide>");
    EXPECT_EQ(S(Fragmento(r.Xml, QStringLiteral("emit"))),
              "<emit><CNPJ>11222333000181</CNPJ><xNome>EMPRESA TESTE LTDA</xNome><xFant>MERCADO TESTE</xFant>"
              "<enderEmit><xLgr>RUA DAS FLORES</xLgr><nro>100</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun>"
              "<xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01001000</CEP><cPais>1058</cPais><xPais>BRASIL</xPais>"
              "<fone>1133334444</fone></enderEmit><IE>111111111111</IE><CRT>3</CRT></emit>");
    EXPECT_EQ(S(Fragmento(r.Xml, QStringLiteral("dest"))),
              "<dest><CPF>12345678909</CPF><indIEDest>9</indIEDest></dest>");

    // Writing the same document again gives the same text (the code drawn
    // or given stays in the document).
    EXPECT_EQ(Escrever(nfe).Xml, r.Xml);
}

// Zero stands for "no code chosen yet". The writer draws one and stores it, so the code in the
// document and the one inside the key must agree.
TEST(NFeXmlWriter, CodigoNumericoZeroESorteadoEFicaNoDocumento) {
    TNFe nfe;
    PreencherVenda(nfe, 1);
    nfe.Ide.cNF = 0;
    // The returned XML is ignored; what matters is the effect on nfe.
    Escrever(nfe);
    const QString chave = nfe.infNFe.ID.mid(3);
    // Stops the test here if the key has the wrong length, since the positions used below would
    // then mean nothing.
    ASSERT_EQ(chave.size(), 44);
    EXPECT_NE(nfe.Ide.cNF, 0);
    // The code takes 8 digits from position 35 of the key, padded on the left: a drawn 4321 must
    // appear there as 00004321.
    EXPECT_EQ(QStringLiteral("%1").arg(nfe.Ide.cNF, 8, 10, QChar(u'0')), chave.mid(35, 8));
    EXPECT_EQ(QString::number(nfe.Ide.cDV), chave.right(1));

    // A tax-office note puts its own CNPJ in the key.
    TNFe avulsa;
    PreencherVenda(avulsa, 1);
    avulsa.Avulsa.CNPJ = QStringLiteral("44555666000176");
    Escrever(avulsa);
    // Skips 3 characters of "NFe" and 6 digits of state, year and month to reach the 14 digits of
    // the CNPJ.
    EXPECT_EQ(avulsa.infNFe.ID.mid(3 + 6, 14), QStringLiteral("44555666000176"));
}

// Decides when the dest group appears. For model 65 it needs a tax number, a foreign identifier or
// the state "EX"; for model 55 it is written even without a buyer.
TEST(NFeXmlWriter, DestinatarioSoComCompradorNaNFCe) {
    struct Caso {
        const char* nome;
        const char* cnpjCpf;
        const char* idEstrangeiro;
        const char* uf;
        int modelo;
        bool temDest;
    };
    const Caso casos[] = {
        {"NFC-e sem comprador", "", "", "SP", 65, false},
        {"NFC-e com CPF", "12345678909", "", "", 65, true},
        {"NFC-e com estrangeiro", "", "AB123", "", 65, true},
        {"NFC-e para o exterior", "", "", "EX", 65, true},
        {"NF-e sem comprador", "", "", "SP", 55, true},
    };
    for (const auto& c : casos) {
        TNFe nfe;
        PreencherVenda(nfe, 1);
        nfe.Ide.modelo = c.modelo;
        // All three recipient fields are overwritten in each row, so nothing from the sample sale
        // can open the group by itself.
        nfe.Dest.CNPJCPF = QString::fromLatin1(c.cnpjCpf);
        nfe.Dest.idEstrangeiro = QString::fromLatin1(c.idEstrangeiro);
        nfe.Dest.EnderDest.UF = QString::fromLatin1(c.uf);
        const TEscrita r = Escrever(nfe);
        // Presence is all that is compared here; the contents of the group are checked in other
        // tests.
        EXPECT_EQ(!Fragmento(r.Xml, QStringLiteral("dest")).isEmpty(), c.temDest) << c.nome;
    }
}

// Follows one foreign buyer through the test environment, then checks how the IE is written for
// issuer and recipient.
TEST(NFeXmlWriter, DestinatarioEstrangeiroHomologacaoEInscricao) {
    TNFe nfe;
    PreencherVenda(nfe, 1);
    // In this environment the buyer's name is replaced by a fixed warning text, so "JOHN DOE" must
    // not reach the XML.
    nfe.Ide.tpAmb = taHomologacao;
    nfe.Dest.xNome = QStringLiteral("JOHN DOE");
    // A foreign address gets a fixed city: no city is set here, and 9999999 with EXTERIOR is
    // expected. With neither tax number nor foreign identifier, an empty idEstrangeiro still opens
    // the group.
    nfe.Dest.EnderDest.cPais = 5860;
    nfe.Dest.EnderDest.UF = QStringLiteral("EX"); // an NFC-e writes dest for "EX"
    nfe.Dest.EnderDest.xPais = QStringLiteral("MEXICO");
    nfe.Dest.EnderDest.xLgr = QStringLiteral("CALLE UNO");
    nfe.Dest.EnderDest.nro = QStringLiteral("7");
    nfe.Dest.EnderDest.xBairro = QStringLiteral("CENTRO");
    // An exempt buyer is written as indIEDest 2, and the IE given on the next line is left out.
    nfe.Dest.indIEDest = inIsento;
    nfe.Dest.IE = QStringLiteral("123");
    // This option pads the house number to three digits, so "7" becomes "007".
    const TEscrita r = Escrever(nfe, [](TNFeXmlWriter& w) { w.Opcoes().AjustarTagNro = true; });
    EXPECT_EQ(S(Fragmento(r.Xml, QStringLiteral("dest"))),
              "<dest><idEstrangeiro></idEstrangeiro>"
              "<xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xNome>"
              "<enderDest><xLgr>CALLE UNO</xLgr><nro>007</nro><xBairro>CENTRO</xBairro><cMun>9999999</cMun>"
              "<xMun>EXTERIOR</xMun><UF>EX</UF><cPais>5860</cPais><xPais>MEXICO</xPais></enderDest>"
              "<indIEDest>2</indIEDest></dest>");
    // The homologation description goes to the item numbered 1 only.
    EXPECT_EQ(nfe.Det[0].Prod.xProd, QStringLiteral("NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"));

    // IE rules: "ISENTO" unchanged, digits only otherwise; an empty issuer IE is left out.
    struct Caso { const char* ie; const char* esperado; };
    for (const auto& c : {Caso{"ISENTO", "<IE>ISENTO</IE>"}, Caso{"110.042.490.114", "<IE>110042490114</IE>"}}) {
        TNFe doc;
        PreencherVenda(doc, 1);
        doc.Emit.IE = QString::fromLatin1(c.ie);
        // The recipient needs a tax number for its group to appear, and must be a contributor for
        // its IE to be written. The same value then tests both parties.
        doc.Dest.CNPJCPF = QStringLiteral("11222333000181");
        doc.Dest.indIEDest = inContribuinte;
        doc.Dest.IE = QString::fromLatin1(c.ie);
        const TEscrita e = Escrever(doc);
        EXPECT_TRUE(Fragmento(e.Xml, QStringLiteral("emit")).contains(QString::fromLatin1(c.esperado))) << c.ie;
        EXPECT_TRUE(Fragmento(e.Xml, QStringLiteral("dest")).contains(QString::fromLatin1(c.esperado))) << c.ie;
    }
    TNFe semIE;
    PreencherVenda(semIE, 1);
    semIE.Emit.IE.clear();
    EXPECT_FALSE(Fragmento(Escrever(semIE).Xml, QStringLiteral("emit")).contains(QStringLiteral("<IE>")));
}

TEST(NFeXmlWriter, SemGTINAPartirDeDezembroDe2018) {
    struct Caso { QDate emissao; const char* cEAN; };
    // Two neighbouring days fix the boundary: an issue date of 2 December 2018 fills a missing
    // barcode with "SEM GTIN", while 1 December leaves the element empty.
    for (const auto& c : {Caso{QDate(2018, 12, 2), "SEM GTIN"}, Caso{QDate(2018, 12, 1), ""}}) {
        TNFe nfe;
        PreencherVenda(nfe, 2); // the second item (bread) has no barcode
        // Noon keeps the calendar day the same even if an offset of a few hours is applied.
        nfe.Ide.dEmi = QDateTime(c.emissao, QTime(12, 0), Qt::UTC);
        const TEscrita r = Escrever(nfe);
        // Both items have a prod group, so the search starts at the second det and stops at the
        // first closing tag after it. Without that starting point, the first item's closing tag
        // would be found.
        const auto ini = r.Xml.indexOf(QStringLiteral("<det nItem=\"2\""));
        const QString prod = r.Xml.mid(ini, r.Xml.indexOf(QStringLiteral("</prod>"), ini) - ini);
        const QString esperado = QString::fromLatin1(c.cEAN);
        EXPECT_TRUE(prod.contains(QStringLiteral("<cEAN>") + esperado + QStringLiteral("</cEAN>"))) << S(prod);
        EXPECT_TRUE(prod.contains(QStringLiteral("<cEANTrib>") + esperado + QStringLiteral("</cEANTrib>")));
        // The replacement text is kept in the document as well, as happens with the key and the
        // drawn code.
        EXPECT_EQ(nfe.Det[1].Prod.cEAN, esperado);
    }
    // A wrong check digit is an alert, never a refusal.
    TNFe nfe;
    PreencherVenda(nfe, 1);
    // The right check digit is 7: with weights 1 and 3 the first twelve digits sum to 73, and 7
    // more reach 80. The final 8 is therefore wrong, but is written unchanged.
    nfe.Det[0].Prod.cEAN = QStringLiteral("7891000315508");
    const TEscrita r = Escrever(nfe);
    EXPECT_TRUE(AlgumAlertaContem(r.Alertas, QStringLiteral("ID:I03/cEAN"))) << S(r.Alertas.join(u'\n'));
    EXPECT_TRUE(r.Xml.contains(QStringLiteral("<cEAN>7891000315508</cEAN>")));
}

// Fills the less common product fields of a single item and checks their order, their formatting
// and the limit on medicine entries.
TEST(NFeXmlWriter, ProdutoComValoresExatosEDetalhes) {
    TNFe nfe;
    PreencherVenda(nfe, 1);
    TProd& p = nfe.Det[0].Prod;
    p.vUnCom = D("3.1234567891");
    // Dots are removed, so 17.049.00 becomes 1704900. The element sits between NCM and indEscala.
    p.CEST = QStringLiteral("17.049.00");
    p.indEscala = ieRelevante;
    p.rastro.New().nLote = QStringLiteral("L1");
    // The batch quantity has three decimals, 2.5 becoming 2.500, and the two dates are written
    // without their time part.
    p.rastro[0].qLote = D("2.5");
    p.rastro[0].dFab = QDateTime(QDate(2025, 12, 1), QTime(0, 0));
    p.rastro[0].dVal = QDateTime(QDate(2026, 6, 1), QTime(0, 0));
    // Two medicine entries where one is allowed: both are written, and the excess is reported by
    // an alert.
    p.med.New().cProdANVISA = QStringLiteral("1234567");
    p.med.New().cProdANVISA = QStringLiteral("7654321");
    nfe.Det[0].infAdProd = QStringLiteral("LOTE ESPECIAL");
    const TEscrita r = Escrever(nfe);
    const QString prod = Fragmento(r.Xml, QStringLiteral("prod"));
    // Ten decimals, exactly as given: no binary double on the way.
    EXPECT_TRUE(prod.contains(QStringLiteral("<vUnCom>3.1234567891</vUnCom>"))) << S(prod);
    EXPECT_TRUE(prod.contains(QStringLiteral("<NCM>09012100</NCM><CEST>1704900</CEST><indEscala>S</indEscala>")));
    EXPECT_TRUE(prod.contains(QStringLiteral("<rastro><nLote>L1</nLote><qLote>2.500</qLote><dFab>2025-12-01</dFab>"
                                             "<dVal>2026-06-01</dVal></rastro>")));
    EXPECT_EQ(prod.count(QStringLiteral("<med>")), 2);
    EXPECT_TRUE(AlgumAlertaContem(r.Alertas, QStringLiteral(
                                                 "Número de ocorrências maior que o máximo permitido - Máximo 1")));
    // The item's additional text comes after the taxes and closes the det element, outside prod.
    EXPECT_TRUE(r.Xml.contains(QStringLiteral("</imposto><infAdProd>LOTE ESPECIAL</infAdProd></det>")));
}

// Builds one document up in stages: QR code, signature values, then protocol. Each stage keeps
// what the earlier ones set, so the order of the blocks matters.
TEST(NFeXmlWriter, RaizAutorizadaQrCodeEAssinatura) {
    TNFe nfe;
    PreencherVenda(nfe, 1);
    nfe.infNFeSupl.qrCode = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=") + kChave +
                            QStringLiteral("|2|2|1|ABCDEF0123456789ABCDEF0123456789ABCDEF01");
    nfe.infNFeSupl.urlChave = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/consulta");
    TEscrita r = Escrever(nfe);
    EXPECT_TRUE(r.Xml.startsWith(QStringLiteral("<NFe ")));
    EXPECT_TRUE(r.Xml.contains(QStringLiteral("<qrCode>https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=")));
    EXPECT_FALSE(r.Xml.contains(QStringLiteral("<Signature"))); // not signed yet

    // An older QR text (without "?p=") travels as CDATA.
    nfe.infNFeSupl.qrCode = QStringLiteral("https://www.nfce.fazenda.sp.gov.br/qrcode?chNFe=") + kChave +
                            QStringLiteral("&nVersao=100&tpAmb=2&cHashQRCode=ABCDEF");
    r = Escrever(nfe);
    EXPECT_TRUE(r.Xml.contains(QStringLiteral("<qrCode><![CDATA[https://www.nfce.fazenda.sp.gov.br/qrcode?chNFe=")));

    // With the three signature values the signature follows infNFeSupl.
    nfe.signature.DigestValue = QStringLiteral("ZGlnZXN0");
    nfe.signature.SignatureValue = QStringLiteral("c2lnbmF0dXJl");
    nfe.signature.X509Certificate = QStringLiteral("Y2VydA==");
    r = Escrever(nfe);
    // The writer fills the URI from the document's ID, with "#" in front, so the signature refers
    // to this infNFe.
    EXPECT_EQ(nfe.signature.URI, QStringLiteral("#NFe") + kChave);
    EXPECT_TRUE(r.Xml.contains(QStringLiteral("</infNFeSupl><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">")));
    // Ending the match with the closing quote proves that nothing follows the key in the
    // attribute.
    EXPECT_TRUE(r.Xml.contains(QStringLiteral("<Reference URI=\"#NFe") + kChave + u'"'));
    // This setting wins over the data: the three values are still present, yet no signature is
    // written.
    EXPECT_FALSE(Escrever(nfe, [](TNFeXmlWriter& w) { w.Opcoes().GerarTagAssinatura = taNunca; })
                     .Xml.contains(QStringLiteral("<Signature")));

    // With a protocol number the root is the authorised form.
    nfe.procNFe.nProt = QStringLiteral("135260000000123");
    nfe.procNFe.chDFe = kChave;
    nfe.procNFe.cStat = 100;
    nfe.procNFe.xMotivo = QStringLiteral("Autorizado o uso da NF-e");
    // Given as 10:30:05 UTC and expected as 10:30:05-03:00: the clock reading is kept and the
    // offset is added, with no conversion between zones.
    nfe.procNFe.dhRecbto = QDateTime(QDate(2026, 1, 10), QTime(10, 30, 5), Qt::UTC);
    nfe.procNFe.digVal = QStringLiteral("ZGlnZXN0");
    nfe.procNFe.verAplic = QStringLiteral("SP_NFCE_PL_009_V400");
    r = Escrever(nfe);
    // The namespace moves to the outer root, so the inner NFe opens without one here.
    EXPECT_TRUE(r.Xml.startsWith(QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                                                "<NFe><infNFe ")))
        << S(r.Xml.left(150));
    EXPECT_TRUE(r.Xml.endsWith(
        QStringLiteral("</NFe><protNFe versao=\"4.00\"><infProt><tpAmb>1</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic>"
                       "<chNFe>") +
        kChave +
        QStringLiteral("</chNFe><dhRecbto>2026-01-10T10:30:05-03:00</dhRecbto><nProt>135260000000123</nProt>"
                       "<digVal>ZGlnZXN0</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
                       "</infProt></protNFe></nfeProc>")))
        << S(r.Xml.right(400));
}

// First covers offline emission, which needs a moment and a reason, then two lists that go past
// their limits.
TEST(NFeXmlWriter, ContingenciaReferenciasEOcorrencias) {
    TNFe nfe;
    PreencherVenda(nfe, 1);
    nfe.Ide.tpEmis = teOffLine;
    nfe.Ide.xJust = QStringLiteral("SEM COMUNICACAO COM A SEFAZ");
    TEscrita r = Escrever(nfe);
    // A justification without a moment still writes both, with an alert.
    EXPECT_TRUE(r.Xml.contains(QStringLiteral("<dhCont></dhCont><xJust>SEM COMUNICACAO COM A SEFAZ</xJust></ide>")));
    EXPECT_TRUE(AlgumAlertaContem(r.Alertas, QStringLiteral("ID:B28/dhCont")));
    nfe.Ide.dhCont = QDateTime(QDate(2026, 1, 10), QTime(10, 0), Qt::UTC);
    r = Escrever(nfe);
    EXPECT_TRUE(r.Xml.contains(QStringLiteral("<dhCont>2026-01-10T10:00:00-03:00</dhCont>")));
    // Position 34 of the key, after the "NFe" prefix, holds the emission type. Offline emission
    // puts 9 there, where the normal sale has 1.
    EXPECT_EQ(nfe.infNFe.ID.mid(3 + 34, 1), QStringLiteral("9"));

    // 1000 referenced documents: all written, one count alert.
    TNFe refs;
    PreencherVenda(refs, 1);
    // One more than the limit of 999. The references carry the "NFe" prefix, and the expected
    // element holds the bare 44 digits.
    for (int i = 0; i < 1000; ++i)
        refs.Ide.NFref.New().refNFe = QStringLiteral("NFe") + kChave;
    r = Escrever(refs);
    EXPECT_EQ(r.Xml.count(QStringLiteral("<NFref><refNFe>") + kChave + QStringLiteral("</refNFe></NFref>")), 1000);
    EXPECT_EQ(r.Alertas.filter(QStringLiteral("Máximo 999")).size(), 1);

    // Eleven parties allowed to the XML: eleven elements and one alert.
    TNFe aut;
    PreencherVenda(aut, 1);
    for (int i = 0; i < 11; ++i)
        aut.autXML.New().CNPJCPF = QStringLiteral("12345678909");
    r = Escrever(aut);
    EXPECT_EQ(r.Xml.count(QStringLiteral("<autXML><CPF>12345678909</CPF></autXML>")), 11);
    EXPECT_EQ(r.Alertas.filter(QStringLiteral("ID:G50/autXML")).size(), 1);
}

// The alert concerns a writer option, not a field of the document, and must come before any other.
TEST(NFeXmlWriter, OpcaoObsoletaDoIBSCBSAbreAsAlertas) {
    TNFe nfe;
    PreencherVenda(nfe, 1);
    const TEscrita r = Escrever(nfe, [](TNFeXmlWriter& w) { w.Opcoes().GerargIBSCBSEgTribSN = fggSempre; });
    // first() needs a non-empty list, so the test stops here if no alert was given.
    ASSERT_FALSE(r.Alertas.isEmpty());
    EXPECT_EQ(r.Alertas.first(), QStringLiteral("GerargIBSCBSEgTribSN: os valores fggNunca e fggSempre estão "
                                                "obsoletos. Use fggPelasRegrasNT ou fggSomentegIBSCBS"));
}

TEST(NFeXmlWriter, NomeDoArquivo) {
    TNFe nfe;
    PreencherVenda(nfe, 1);
    TNFeXmlWriter w(nfe);
    // Writing comes first because the file name uses the key, which is settled during writing. The
    // name has the key without its "NFe" prefix.
    w.GerarXml();
    EXPECT_EQ(w.ObterNomeArquivo(), kChave + QStringLiteral("-nfe.xml"));
}

// Missing data must be reported through alerts, so that a caller gets both the text and the list
// of problems instead of an exception.
TEST(NFeXmlWriter, DocumentoVazioDaAlertasENuncaExcecao) {
    TNFe nfe;
    nfe.infNFe.Versao = 4.00;
    // One blank item and one blank payment make the writer go through those groups with default
    // values; with empty lists that code would not be reached.
    nfe.Det.New();
    nfe.pag.New();
    // Declared outside the macro because the checks after it need the result; a variable declared
    // inside would end with the macro's own block.
    TEscrita r;
    EXPECT_NO_THROW(r = Escrever(nfe));
    EXPECT_TRUE(r.Xml.startsWith(QStringLiteral("<NFe ")));
    EXPECT_TRUE(AlgumAlertaContem(r.Alertas, QStringLiteral("ID:C03/xNome(Razão social ou Nome) - Nenhum valor informado")))
        << S(r.Alertas.join(u'\n'));
    EXPECT_TRUE(AlgumAlertaContem(r.Alertas, QStringLiteral("ID:B02/cUF(Código IBGE da UF) - Conteúdo inválido")));
    // Even a version never set still writes (the older layout's shape).
    TNFe semVersao;
    EXPECT_NO_THROW(Escrever(semVersao));
}
