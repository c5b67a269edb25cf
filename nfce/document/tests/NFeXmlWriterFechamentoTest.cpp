// Payment, transport, additional information and technical-responsible
// groups of the NF-e/NFC-e writer.
#include <gtest/gtest.h>

#include "nfce/document/ValidacoesCampo.h"
#include "testsupport/nfce/DocumentoNFeTeste.h"
#include "testsupport/nfce/EscritaNFeTeste.h"

using namespace Kestro::PDV::Fiscal::NFe;
using namespace Kestro::PDV::Fiscal::NFe::Teste;

namespace {
// gtest compares and prints std::string as readable text, so a failed comparison shows the XML
// itself.
std::string S(const QString& s) { return s.toStdString(); }

// Takes the sample sale with one item, empties its payments and lets the callback fill them, so
// the resulting pag group depends on the callback alone. The document lives only for this call;
// the result comes back by value.
TEscrita EscreverPagamentos(const std::function<void(TpagCollection&)>& preencher) {
    TNFe nfe;
    PreencherVenda(nfe, 1);
    // Must run before the callback: a payment already in the sample sale would add a detPag of its
    // own and break the exact comparisons below.
    nfe.pag.Clear();
    preencher(nfe.pag);
    return Escrever(nfe);
}
} // namespace

// The table compares the whole pag element, so order, decimals and left-out elements are all
// checked. The two cases after it look for fragments and alerts instead.
TEST(NFeXmlWriterFechamento, PagamentosComCartaoETroco) {
    struct Caso {
        const char* nome;
        std::function<void(TpagCollection&)> preencher;
        const char* pag;
    };
    // The first two rows fix the edges: with no payments the group is still written, but empty,
    // and change without any payment gives vTroco alone, with no detPag.
    const Caso casos[] = {
        {"sem pagamentos", [](TpagCollection&) {}, "<pag></pag>"},
        {"so troco", [](TpagCollection& p) { p.vTroco = D("1.5"); }, "<pag><vTroco>1.50</vTroco></pag>"},
        {"dinheiro com troco",
         [](TpagCollection& p) {
             auto& d = p.New();
             d.tPag = fpDinheiro;
             d.indPag = ipVista;
             d.vPag = D("20");
             p.vTroco = D("4.50");
         },
         "<pag><detPag><indPag>0</indPag><tPag>01</tPag><vPag>20.00</vPag></detPag><vTroco>4.50</vTroco></pag>"},
        {"cartao sem credenciadora",
         [](TpagCollection& p) {
             // indPag is not set here, and the expected text has no indPag element. The cash row
             // sets ipVista and gets the value 0, so a zero that was set is not treated as
             // missing.
             auto& c = p.New();
             c.tPag = fpCartaoDebito;
             c.vPag = D("15.5");
             // The integration type is enough to open the card group. Acquirer CNPJ, brand and
             // authorisation stay out of it instead of appearing as empty elements.
             c.tpIntegra = tiPagNaoIntegrado;
         },
         "<pag><detPag><tPag>04</tPag><vPag>15.50</vPag><card><tpIntegra>2</tpIntegra></card></detPag></pag>"},
        {"cartao completo",
         [](TpagCollection& p) {
             auto& c = p.New();
             c.tPag = fpCartaoCredito;
             c.vPag = D("15.5");
             c.tpIntegra = tiPagIntegrado;
             c.CNPJ = QStringLiteral("01027058000191");
             c.tBand = bcMasterCard;
             c.cAut = QStringLiteral("A1B2C3");
             c.idTermPag = QStringLiteral("POS-07");
         },
         "<pag><detPag><tPag>03</tPag><vPag>15.50</vPag><card><tpIntegra>1</tpIntegra><CNPJ>01027058000191</CNPJ>"
         "<tBand>02</tBand><cAut>A1B2C3</cAut><idTermPag>POS-07</idTermPag></card></detPag></pag>"},
    };
    // Both sides become std::string or plain text, and the case name is printed on failure, since
    // the loop shares one assertion line.
    for (const auto& c : casos) {
        const TEscrita r = EscreverPagamentos(c.preencher);
        EXPECT_EQ(S(Fragmento(r.Xml, QStringLiteral("pag"))), c.pag) << c.nome;
    }

    // A state without its transaction CNPJ: empty required element and an alert.
    const TEscrita r = EscreverPagamentos([](TpagCollection& p) {
        // Only the state is given. The writer still has to put CNPJPag before UFPag, because the
        // two elements go as a pair.
        auto& d = p.New();
        d.tPag = fpPagamentoInstantaneo;
        d.vPag = D("3");
        d.UFPag = QStringLiteral("SP");
    });
    EXPECT_TRUE(Fragmento(r.Xml, QStringLiteral("detPag")).contains(QStringLiteral("<CNPJPag></CNPJPag><UFPag>SP</UFPag>")));
    EXPECT_TRUE(AlgumAlertaContem(r.Alertas, QStringLiteral("ID:YA03c/CNPJPag(CNPJ Transacional do Pagamento) - "
                                                            "Nenhum valor informado")))
        << S(r.Alertas.join(u'\n'));

    // More than 100 payments: all written, one count alert.
    const TEscrita muitos = EscreverPagamentos([](TpagCollection& p) {
        // 101 is the smallest count past the limit of 100. Each entry carries just a value, which
        // keeps the loop about the number of entries.
        for (int i = 0; i < 101; ++i)
            p.New().vPag = D("0.01");
    });
    EXPECT_EQ(muitos.Xml.count(QStringLiteral("<detPag>")), 101);
    // Filtering by the alert text leaves out alerts about other fields, so the size counts this
    // message alone: one for the list, not one per extra payment.
    EXPECT_EQ(muitos.Alertas.filter(QStringLiteral("ID:YA01/pag() - Número de ocorrências maior que o máximo "
                                                   "permitido - Máximo 100"))
                  .size(),
              1)
        << S(muitos.Alertas.join(u'\n'));
}

// Writes the same document twice: first as the sample sale leaves it, with freight mode 9 and
// nothing else, then with carrier, vehicle, trailers and volumes filled in.
TEST(NFeXmlWriterFechamento, TransporteDaNFCeEComTransportador) {
    TNFe nfe;
    PreencherVenda(nfe, 1);
    EXPECT_EQ(S(Fragmento(Escrever(nfe).Xml, QStringLiteral("transp"))), "<transp><modFrete>9</modFrete></transp>");

    nfe.Transp.modFrete = mfContaEmitente;
    nfe.Transp.Transporta.CNPJCPF = QStringLiteral("11.222.333/0001-81");
    nfe.Transp.Transporta.xNome = QStringLiteral("TRANSPORTES LTDA");
    nfe.Transp.Transporta.IE = QStringLiteral("110.042.490.114");
    // No such state exists. The value is still written as given, and the problem shows up only as
    // the X10 alert checked at the end.
    nfe.Transp.Transporta.UF = QStringLiteral("XX");
    nfe.Transp.veicTransp.placa = QStringLiteral("ABC1D23");
    // Six trailers go past the permitted number. All six must reach the XML, with an alert about
    // the count.
    for (int i = 0; i < 6; ++i)
        nfe.Transp.Reboque.New().placa = QStringLiteral("REB0001");
    auto& vol = nfe.Transp.Vol.New();
    vol.qVol = 2;
    // Weights carry three decimals, so 12.5 is written as 12.500, while the quantity 2 stays a
    // whole number.
    vol.pesoB = D("12.5");
    vol.Lacres.New().nLacre = QStringLiteral("L-1");
    vol.Lacres.New().nLacre = QStringLiteral("L-2");
    const TEscrita r = Escrever(nfe);
    const QString transp = Fragmento(r.Xml, QStringLiteral("transp"));
    // The start and the end of the group are matched exactly, and the repeated trailers between
    // them are covered by the count below.
    EXPECT_TRUE(transp.startsWith(QStringLiteral(
        "<transp><modFrete>0</modFrete><transporta><CNPJ>11222333000181</CNPJ><xNome>TRANSPORTES LTDA</xNome>"
        "<IE>110042490114</IE><UF>XX</UF></transporta><veicTransp><placa>ABC1D23</placa></veicTransp><reboque>")))
        << S(transp);
    EXPECT_TRUE(transp.endsWith(QStringLiteral("<vol><qVol>2</qVol><pesoB>12.500</pesoB><lacres><nLacre>L-1</nLacre>"
                                               "</lacres><lacres><nLacre>L-2</nLacre></lacres></vol></transp>")));
    EXPECT_EQ(transp.count(QStringLiteral("<reboque>")), 6);
    EXPECT_TRUE(AlgumAlertaContem(r.Alertas, QStringLiteral("ID:X10/UF(Sigla da UF) - Conteúdo inválido")));
    EXPECT_TRUE(AlgumAlertaContem(r.Alertas, QStringLiteral("ID:X22/reboque(Reboque) - Número de ocorrências")));
}

// Covers free text clean-up, repeated observation fields and the position of the optional groups
// inside the document.
TEST(NFeXmlWriterFechamento, InformacoesAdicionaisIntermediadorECompra) {
    TNFe nfe;
    PreencherVenda(nfe, 1);
    // An empty fragment means the element is absent: with no additional information the group is
    // left out, unlike pag, which is written even when empty.
    EXPECT_TRUE(Fragmento(Escrever(nfe).Xml, QStringLiteral("infAdic")).isEmpty());

    // Three changes are expected in one text: the run of spaces shrinks to one, the line break
    // becomes a semicolon, and the accented letter loses its accent, giving "Obrigado
    // pela;preferencia".
    nfe.InfAdic.infCpl = QStringLiteral("Obrigado   pela\r\npreferência");
    // New() appends an entry, and the next line reaches the same entry by index. Index 0 exists
    // only after this call.
    nfe.InfAdic.obsCont.New().xCampo = QStringLiteral("CAIXA");
    nfe.InfAdic.obsCont[0].xTexto = QStringLiteral("01");
    // Too long for the field, yet it must appear uncut in the XML. The alert quotes the offending
    // text in brackets.
    nfe.InfAdic.obsCont.New().xCampo = QStringLiteral("UM NOME DE CAMPO LONGO DEMAIS");
    nfe.InfAdic.obsCont[1].xTexto = QStringLiteral("X");
    nfe.InfAdic.procRef.New().nProc = QStringLiteral("123");
    nfe.InfAdic.procRef[0].indProc = ipOutros;
    nfe.infIntermed.CNPJ = QStringLiteral("99999999000191");
    nfe.infIntermed.idCadIntTran = QStringLiteral("loja-kestro");
    nfe.compra.xPed = QStringLiteral("PED-9");
    const TEscrita r = Escrever(nfe);
    EXPECT_EQ(S(Fragmento(r.Xml, QStringLiteral("infAdic"))),
              "<infAdic><infCpl>Obrigado pela;preferencia</infCpl>"
              "<obsCont xCampo=\"CAIXA\"><xTexto>01</xTexto></obsCont>"
              "<obsCont xCampo=\"UM NOME DE CAMPO LONGO DEMAIS\"><xTexto>X</xTexto></obsCont>"
              "<procRef><nProc>123</nProc><indProc>9</indProc></procRef></infAdic>");
    EXPECT_TRUE(AlgumAlertaContem(r.Alertas, QStringLiteral("ID:ZO5/xCampo(Identificação do Campo) - Tamanho maior "
                                                            "que o máximo permitido [UM NOME DE CAMPO LONGO DEMAIS]")))
        << S(r.Alertas.join(u'\n'));
    // Places inside infNFe: pag, infIntermed, infAdic, compra, infRespTec.
    const auto pag = r.Xml.indexOf(QStringLiteral("<pag>"));
    const auto intermed = r.Xml.indexOf(QStringLiteral("<infIntermed><CNPJ>99999999000191</CNPJ>"
                                                       "<idCadIntTran>loja-kestro</idCadIntTran></infIntermed>"));
    const auto adic = r.Xml.indexOf(QStringLiteral("<infAdic>"));
    const auto compra = r.Xml.indexOf(QStringLiteral("<compra><xPed>PED-9</xPed></compra>"));
    const auto resp = r.Xml.indexOf(QStringLiteral("<infRespTec>"));
    EXPECT_TRUE(pag > 0 && pag < intermed && intermed < adic && adic < compra && compra < resp)
        << pag << ' ' << intermed << ' ' << adic << ' ' << compra << ' ' << resp;
}

// First writes the group without a token, then with identifier and token set on the writer, and
// last with the token alone.
TEST(NFeXmlWriterFechamento, ResponsavelTecnicoComHashDoCSRT) {
    TNFe nfe;
    PreencherVenda(nfe, 1);
    const QString semToken = Fragmento(Escrever(nfe).Xml, QStringLiteral("infRespTec"));
    EXPECT_EQ(S(semToken), "<infRespTec><CNPJ>11222333000181</CNPJ><xContato>SUPORTE KESTRO</xContato>"
                           "<email>suporte@kestro.com.br</email><fone>1133334444</fone></infRespTec>");

    // The document's own idCSRT/hashCSRT never count; only the settings do.
    nfe.infRespTec.idCSRT = 9;
    nfe.infRespTec.hashCSRT = QStringLiteral("nao-usar");
    const QString token = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
    // The callback sets the writer's own properties. The identifier 1 is written with two digits,
    // as 01.
    const TEscrita r = Escrever(nfe, [&](TNFeXmlWriter& w) {
        w.IdCSRT = 1;
        w.CSRT = token;
    });
    const QString grupo = Fragmento(r.Xml, QStringLiteral("infRespTec"));
    // Taken after writing, when the ID holds the final key; mid(3) drops the "NFe" prefix. The
    // same helper gives the expected hash, so this checks which inputs the writer uses and where
    // the result goes, not the algorithm.
    const QString hash = CalcularHashCSRT(token, nfe.infNFe.ID.mid(3));
    // A 20-byte digest in Base64 takes 28 characters and ends in a single "=": 18 bytes give 24
    // characters, and the last 2 give 3 plus the padding.
    ASSERT_EQ(hash.size(), 28);
    EXPECT_TRUE(hash.endsWith(u'='));
    EXPECT_TRUE(grupo.endsWith(QStringLiteral("<idCSRT>01</idCSRT><hashCSRT>") + hash +
                               QStringLiteral("</hashCSRT></infRespTec>")))
        << S(grupo);
    // The token only feeds the hash and must not travel in the document.
    EXPECT_FALSE(r.Xml.contains(token));
    EXPECT_FALSE(r.Xml.contains(QStringLiteral("nao-usar")));
    // With a token but no identifier on the writer, the group ends at fone again, even though the
    // document still holds its own idCSRT and hashCSRT.
    EXPECT_TRUE(Escrever(nfe, [&](TNFeXmlWriter& w) { w.CSRT = token; }).Xml.contains(QStringLiteral("<fone>1133334444</fone></infRespTec>")));
}

// Runs the same document on both sides of the limit: 31 daily entries pass without the alert, and
// 32 raise it.
TEST(NFeXmlWriterFechamento, CanaComLimiteDeDias) {
    for (int dias : {31, 32}) {
        TNFe nfe;
        PreencherVenda(nfe, 1);
        nfe.cana.safra = QStringLiteral("2025/2026");
        nfe.cana.ref = QStringLiteral("01/2026");
        for (int d = 1; d <= dias; ++d) {
            auto& f = nfe.cana.fordia.New();
            f.dia = d;
            f.qtde = D("1.5");
        }
        // 31 days of 1.5 make 46.5. With 32 entries the sum would be 48, yet 46.5 is still
        // expected, so the total is written as given and not added up again.
        nfe.cana.qTotMes = D("46.5");
        const TEscrita r = Escrever(nfe);
        const QString cana = Fragmento(r.Xml, QStringLiteral("cana"));
        EXPECT_TRUE(cana.contains(QStringLiteral("<forDia dia=\"1\"><qtde>1.5000000000</qtde></forDia>"))) << S(cana);
        EXPECT_TRUE(cana.contains(QStringLiteral("<qTotMes>46.5000000000</qTotMes>")));
        // The trailing space makes the text match opening tags with their attribute. All entries
        // are written, the 32nd included.
        EXPECT_EQ(cana.count(QStringLiteral("<forDia ")), dias);
        // Comparing two booleans checks both directions at once: the alert must be there for 32
        // and must be missing for 31.
        EXPECT_EQ(AlgumAlertaContem(r.Alertas, QStringLiteral("ID:ZC04/forDia")), dias == 32) << dias;
    }
}
