// The reconciliation events as signed envelopes over the NF-e component of
// the event tests (SP, homologation, the shop's test certificate, the
// published schemas): both events validate (checked again with xmllint),
// the route over a fixture service table, and every tampering of a signed
// envelope refused, the component's events left empty each time.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "econf/EConfJSON.h"
#include "econf/EConfXMLKac.h"
#include "econf/tests/PedidoEConfTeste.h"
#include "foundation/core/Excecao.h"
#include "nfce/emission/GatewayNFCe.h"
#include "nfce/sefaz/nfe/EnvEventoNFe.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/ComponenteEventosTeste.h"
#include "testsupport/nfce/AssinaturaNFeTeste.h"

namespace Kestro::PDV::Fiscal {
namespace {

using Teste::CancelamentoEConfTeste;
using Teste::PedidoEConfTeste;

// Gives Qt text as UTF-8 std::string, which gtest compares with plain literals and prints readably
// when a check fails.
std::string S(const QString& t) { return t.toStdString(); }

// gtest builds a new fixture for each test, so a service table or event set on FNFe in one test
// cannot reach the next. Within a test the same component serves every call, which is why the
// helpers look at what each call leaves in it.
class EConfXML : public ::testing::Test {
protected:
    void SetUp() override {
        Kestro::Teste::ConfigurarComponenteRegularizacao(FNFe, QStringLiteral("https://localhost:1/ws/"));
    }
    // Looks at both places where an event can stay behind, the list and the envelope text. These
    // are EXPECT checks, so a leftover is reported under the name in caso and the test goes on.
    void ExigirComponenteLimpo(const char* caso) {
        EXPECT_EQ(FNFe.EventoNFe().Evento.Count(), 0) << caso;
        EXPECT_TRUE(FNFe.EventoNFe().XmlEnvio.isEmpty()) << caso;
    }
    // Puts the given INI lines in place of the whole service table. Params has to be assigned
    // before LerParamsIni, which is the call that makes the component take up the new lines.
    void Tabela(const QStringList& linhas) {
        FNFe.Configuracoes().WebServices().Params = linhas;
        FNFe.LerParamsIni(false);
    }
    // Returns the message of a preparation refusal, or a fixed marker when nothing was thrown, so
    // that an unexpected acceptance shows as a different text in an equality check. An exception
    // of another type is not caught here and fails the test.
    QString Recusa(const std::function<void()>& f) {
        try {
            f();
        } catch (const EPreparacaoNFCe& e) {
            return e.Mensagem();
        }
        return QStringLiteral("(aceito)");
    }
    TKacNFe FNFe;
};

// Both events of a request whose time the database gave in the computer's
// local time: São Paulo's clock in dhEvento, the same signed text in
// whatever zone the computer runs.
TEST_F(EConfXML, DataDoEventoNoRelogioDaUFEmQualquerFusoDoComputador) {
    // One fixed instant: 13:20:30 UTC is 10:20:30 at -03:00, the hour expected in dhEvento.
    // toLocalTime turns it into each zone's own clock, so the requests carry different local times
    // for the same moment.
    const QDateTime instante(QDate(2026, 12, 1), QTime(13, 20, 30), Qt::UTC);
    QStringList eventos, cancelamentos;
    for (const char* zona : Kestro::Teste::ZonasDoComputador) {
        // Declared ahead of the requests because the toLocalTime conversions and the signing below
        // must both run under this zone; the object lasts for one turn of the loop.
        const Kestro::Teste::TFusoDoProcesso fuso(zona);
        TPedidoEConf p = PedidoEConfTeste();
        p.DataEvento = SerialDeDataHora(instante.toLocalTime());
        eventos << MontarXMLAssinadoEConf(&FNFe, p);
        TPedidoCancelamentoEConf c = CancelamentoEConfTeste();
        // A minute after the event, so the cancellation must show 10:21:30.
        c.DataEvento = SerialDeDataHora(instante.addSecs(60).toLocalTime());
        cancelamentos << MontarXMLAssinadoCancelamentoEConf(&FNFe, c);
        EXPECT_TRUE(eventos.last().contains(QStringLiteral("<dhEvento>2026-12-01T10:20:30-03:00</dhEvento>"))) << zona;
        EXPECT_TRUE(cancelamentos.last().contains(QStringLiteral("<dhEvento>2026-12-01T10:21:30-03:00</dhEvento>")))
            << zona;
    }
    // The whole envelopes are compared, signature included. value(i) gives empty text past the end
    // of the list, so fewer than three zones would fail here instead of reading out of bounds.
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(S(eventos.value(i)), S(eventos.value(0)));
        EXPECT_EQ(S(cancelamentos.value(i)), S(cancelamentos.value(0)));
    }
}

TEST_F(EConfXML, EventosAssinadosValidamNosSchemas) {
    TPedidoEConf p = PedidoEConfTeste();
    // This second payment fills the optional fields that the fixture's own payment leaves out, so
    // one envelope covers both shapes of detPag.
    TPagamentoEConf cartao;
    cartao.IDPagamento = QStringLiteral("P2");
    cartao.Indicador = QStringLiteral("1");
    cartao.Meio = QStringLiteral("03");
    cartao.Valor = Currency::Parse(u"7.25");
    // Dates are day serials: 46000 is 2025-12-09, the first payment's dPag, so 46001 must come out
    // as 2025-12-10.
    cartao.DataPagamento = 46001;
    cartao.CNPJTransacional = QStringLiteral("11444777000161");
    cartao.UFTransacional = QStringLiteral("SP");
    cartao.CNPJInstituicao = QStringLiteral("11444777000161");
    cartao.Bandeira = QStringLiteral("02");
    cartao.Autorizacao = QStringLiteral("AUT123");
    cartao.CNPJRecebedor = QStringLiteral("11444777000161");
    cartao.UFRecebedor = QStringLiteral("RJ");
    p.Pagamentos.append(cartao);
    const QString xml = MontarXMLAssinadoEConf(&FNFe, p);
    ExigirComponenteLimpo("depois de assinar");
    const QString canc = MontarXMLAssinadoCancelamentoEConf(&FNFe, CancelamentoEConfTeste());
    // Validation works through the same component as the signing, so it too must leave the event
    // list and the envelope empty afterwards.
    EXPECT_NO_THROW(TValidadorXMLEConfKac(&FNFe).Validar(p, xml));
    ExigirComponenteLimpo("validador");
    EXPECT_NO_THROW(TValidadorXMLCancelamentoEConfKac(&FNFe).Validar(CancelamentoEConfTeste(), canc));
    ExigirComponenteLimpo("validador do cancelamento");

    // A second opinion from outside the component: the result is looked up by file name, and empty
    // text means xmllint had nothing to report against the schema.
    const auto r1 =
        NFe::Teste::ValidarComXmllint({{QStringLiteral("econf.xml"), xml.toUtf8()}}, "envEventoEConf_v1.00.xsd");
    EXPECT_EQ(S(r1.at(QStringLiteral("econf.xml"))), "");
    const auto r2 =
        NFe::Teste::ValidarComXmllint({{QStringLiteral("canc.xml"), canc.toUtf8()}}, "envEventoCancEConf_v1.00.xsd");
    EXPECT_EQ(S(r2.at(QStringLiteral("canc.xml"))), "");

    EXPECT_TRUE(xml.contains(QStringLiteral("<descEvento>ECONF</descEvento>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<tpEvento>110750</tpEvento>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<cOrgao>35</cOrgao>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<idLote>1</idLote>")));
    // The Id joins the letters ID, the six digits of the event type, the 44 digits of the key and
    // the sequence in two digits: 2 + 6 + 44 + 2 = 54 characters. Sequence 1 is therefore written
    // 01.
    EXPECT_TRUE(xml.contains(QStringLiteral("Id=\"ID110750") + p.Chave + QStringLiteral("01\"")));
    // A payment without transactional or receiving data: tPag, vPag and dPag only.
    EXPECT_TRUE(
        xml.contains(QStringLiteral("<detPag><tPag>01</tPag><vPag>10.50</vPag><dPag>2025-12-09</dPag></detPag>")))
        << S(xml);
    // The comparison is literal, so it also fixes the order of the elements. indPag comes before
    // tPag when it was given, and is missing altogether from the first payment.
    EXPECT_TRUE(xml.contains(QStringLiteral("<detPag><indPag>1</indPag><tPag>03</tPag><vPag>7.25</vPag><dPag>2025-12-10"
                                            "</dPag><CNPJPag>11444777000161</CNPJPag><UFPag>SP</UFPag><CNPJIF>"
                                            "11444777000161</CNPJIF><tBand>02</tBand><cAut>AUT123</cAut><CNPJReceb>"
                                            "11444777000161</CNPJReceb><UFReceb>RJ</UFReceb></detPag>")))
        << S(xml);
    EXPECT_TRUE(canc.contains(QStringLiteral("<tpEvento>110751</tpEvento>")));
    EXPECT_TRUE(canc.contains(QStringLiteral("<nProtEvento>135260000000001</nProtEvento>")));
    EXPECT_TRUE(
        canc.contains(QStringLiteral("<descEvento>Cancelamento Concilia\u00e7\u00e3o Financeira</descEvento>")));

    // Signed twice, the same identity.
    Xml::TKacXmlDocument a, b;
    a.LoadFromXml(xml);
    b.LoadFromXml(MontarXMLAssinadoEConf(&FNFe, p));
    // Only infEvento is compared, found by local name under evento. The Signature element and the
    // rest of the envelope stay out of this check.
    EXPECT_EQ(
        S(AssinaturaEstruturalXML(a.Root().FindAnyNs(QStringLiteral("evento")).FindAnyNs(QStringLiteral("infEvento")))),
        S(AssinaturaEstruturalXML(
            b.Root().FindAnyNs(QStringLiteral("evento")).FindAnyNs(QStringLiteral("infEvento")))));
    ExigirComponenteLimpo("segunda assinatura");

    // An invalid request never reaches the component.
    TPedidoEConf invalido = p;
    invalido.Sequencia = 0;
    EXPECT_EQ(S(Recusa([&] { (void)MontarXMLAssinadoEConf(&FNFe, invalido); })),
              "Identidade do pedido EConf incompleta");
    ExigirComponenteLimpo("pedido invalido");
    // p itself was never altered, only its copy, so the null component is the one thing wrong in
    // this call.
    EXPECT_RECUSA((void)MontarXMLAssinadoEConf(nullptr, p), EArgumentNilException, "Componente");
    EXPECT_RECUSA(TValidadorXMLEConfKac(nullptr), EArgumentNilException, "Componente");
}

TEST_F(EConfXML, EnvelopeAdulteradoRecusado) {
    const TPedidoEConf p = PedidoEConfTeste();
    const QString xml = MontarXMLAssinadoEConf(&FNFe, p);
    const qsizetype inicio = xml.indexOf(QStringLiteral("<evento "));
    // The closing tag has nine characters, so fim is the position just past it. It ends the copied
    // element and is also where the duplicate goes in for the first case.
    const qsizetype fim = xml.indexOf(QStringLiteral("</evento>")) + 9;
    const QString evento = xml.mid(inicio, fim - inicio);
    struct TCaso {
        const char* nome;
        QString xml;
        const char* mensagem; // a prefix
    };
    QString outraRef = xml;
    // The reference now names sequence 02 while the signed infEvento keeps the Id ending in 01.
    // Both are well formed, so only a comparison of the two can refuse it.
    outraRef.replace(QRegularExpression(QStringLiteral("URI=\"#ID[0-9]+\"")),
                     QStringLiteral("URI=\"#ID110750") + p.Chave + QStringLiteral("02\""));
    QString objeto = xml;
    // An Object inside Signature lies outside what the digest and the signature value cover, so
    // the refusal has to come from a rule on the shape of Signature.
    objeto.replace(QStringLiteral("</Signature>"), QStringLiteral("<Object>x</Object></Signature>"));
    QString vPag = xml;
    // One cent more inside the signed infEvento, which breaks its digest. The table expects only
    // the start of the message here, since the rest comes from the signature check.
    vPag.replace(QStringLiteral("<vPag>10.50</vPag>"), QStringLiteral("<vPag>10.51</vPag>"));
    QString lote = xml;
    // idLote stands outside infEvento, so the signature still holds and the lot needs a check of
    // its own.
    lote.replace(QStringLiteral("<idLote>1</idLote>"), QStringLiteral("<idLote>2</idLote>"));
    // The two declarations are written in lower and mixed case, so the refusal must not hang on
    // the usual capitals. They share one message with blank text, which is refused at the same
    // step.
    const std::vector<TCaso> casos = {
        {"dois eventos", QString(xml).insert(fim, evento),
         "XML do evento deve conter um unico evento e detalhe de identidade"},
        {"doctype", QStringLiteral("<!doctype envEvento>") + xml,
         "XML do evento vazio ou com declaracao externa nao permitida"},
        {"entidade", QStringLiteral("<!Entity x \"y\">") + xml,
         "XML do evento vazio ou com declaracao externa nao permitida"},
        {"vazio", QStringLiteral("  "), "XML do evento vazio ou com declaracao externa nao permitida"},
        {"outra raiz", QStringLiteral("<nfeProc/>"), "Envelope do evento obrigatorio"},
        {"lote 2", lote, "Lote do XML do evento diverge do envelope reservado"},
        {"outra referencia", outraRef, "Assinatura do evento referencia outra identidade"},
        {"Object", objeto, "Assinatura do evento deve identificar somente o evento reservado"},
        {"vPag alterado", vPag, "Assinatura do evento: "},
    };
    // One validator takes all the cases in turn, so a refusal that left something behind would
    // disturb the next case.
    TValidadorXMLEConfKac validador(&FNFe);
    for (const TCaso& c : casos) {
        const QString m = Recusa([&] { validador.Validar(p, c.xml); });
        EXPECT_TRUE(m.startsWith(QString::fromUtf8(c.mensagem))) << c.nome << ": " << S(m);
        ExigirComponenteLimpo(c.nome);
    }
    TPedidoEConf mudado = p;
    // The reverse of the tampering above: the envelope is intact and its signature valid, but the
    // reserved request now says 10.60 against the signed 10.50. Only the comparison with the
    // request can catch it.
    mudado.Pagamentos[0].Valor = Currency::Parse(u"10.60");
    EXPECT_EQ(S(Recusa([&] { validador.Validar(mudado, xml); })), "XML do evento diverge do pedido reservado");
    ExigirComponenteLimpo("pedido mudado");
    // The cancellation's envelope is not a reconciliation's.
    const QString canc = MontarXMLAssinadoCancelamentoEConf(&FNFe, CancelamentoEConfTeste());
    EXPECT_FALSE(S(Recusa([&] { validador.Validar(p, canc); })).empty());
    // After all the refusals the same validator must still accept the untouched envelope.
    EXPECT_NO_THROW(validador.Validar(p, xml));
}

TEST_F(EConfXML, RoteamentoPelaTabelaDeServicos) {
    const TPedidoEConf p = PedidoEConfTeste();
    // The state's section holds no address, only Usar, which names the section to read instead.
    // Orgao remains 35, the state's own code, although the address comes from the other section.
    Tabela({QStringLiteral("[NFCe_SP_H]"), QStringLiteral("Usar=NFCe_AN_H"), QStringLiteral("[NFCe_AN_H]"),
            QStringLiteral("RecepcaoEvento_4.00=https://an.exemplo/ws/evento")});
    TRotaEConf r = ResolverRotaEConf(&FNFe, p);
    EXPECT_EQ(r.Orgao, 35);
    EXPECT_EQ(S(r.URL), "https://an.exemplo/ws/evento");
    EXPECT_EQ(r.Versao, 4.00);

    Tabela({QStringLiteral("[NFCe_SP_H]"), QStringLiteral("Usar=NFCe_SVRS_H"), QStringLiteral("[NFCe_SVRS_H]"),
            QStringLiteral("RecepcaoEvento_4.00=https://svrs.exemplo/ws")});
    // Redirected to the SVRS section, the same request gets Orgao 92 instead of 35, and the
    // generated XML must carry the number that the route resolved.
    EXPECT_EQ(ResolverRotaEConf(&FNFe, p).Orgao, 92);
    EXPECT_TRUE(GerarXMLEventoEConf(&FNFe, p).contains(QStringLiteral("<cOrgao>92</cOrgao>")));

    // Nine redirections still resolve; ten do not.
    auto cadeia = [](int n) {
        QStringList l = {QStringLiteral("[NFCe_SP_H]"), QStringLiteral("Usar=R1")};
        for (int i = 1; i <= n; ++i)
            l << QStringLiteral("[R%1]").arg(i)
              << (i < n ? QStringLiteral("Usar=R%1").arg(i + 1) : QStringLiteral("RecepcaoEvento_4.00=https://r/ws"));
        return l;
    };
    Tabela(cadeia(9));
    EXPECT_EQ(S(ResolverRotaEConf(&FNFe, p).URL), "https://r/ws");
    // These ten sections contain no loop, yet they get the message about circular inheritance: the
    // limit counts hops and does not look for a repeated section.
    Tabela(cadeia(10));
    EXPECT_EQ(S(Recusa([&] { (void)ResolverRotaEConf(&FNFe, p); })),
              "Roteamento EConf possui heranca circular de parametros");

    // An address without https counts as no service at all. Generating the XML resolves the route
    // too, so it stops with the same message.
    Tabela({QStringLiteral("[NFCe_SP_H]"), QStringLiteral("RecepcaoEvento_4.00=http://sp.exemplo/ws")});
    EXPECT_EQ(S(Recusa([&] { (void)ResolverRotaEConf(&FNFe, p); })),
              "Servico de eventos NFC-e nao configurado para EConf");
    EXPECT_EQ(S(Recusa([&] { (void)GerarXMLEventoEConf(&FNFe, p); })),
              "Servico de eventos NFC-e nao configurado para EConf");
    ExigirComponenteLimpo("sem https");

    // A usable route is put back first, so the refusals below can come only from the context. Each
    // call gets one thing wrong: a state other than the component's (with a matching key),
    // environment 1 instead of 2, a key cut to 43 digits.
    Tabela({QStringLiteral("[NFCe_SP_H]"), QStringLiteral("RecepcaoEvento_4.00=https://sp.exemplo/ws")});
    const QString chavePR = Teste::ChaveEConfTeste(65, QString::fromLatin1(Teste::CNPJEConfTeste), 41);
    EXPECT_EQ(S(Recusa([&] { (void)ResolverRotaEvento(&FNFe, QStringLiteral("PR"), chavePR, 2); })),
              "Contexto NFC-e diverge do roteamento EConf");
    EXPECT_EQ(S(Recusa([&] { (void)ResolverRotaEvento(&FNFe, QStringLiteral("SP"), p.Chave, 1); })),
              "Contexto NFC-e diverge do roteamento EConf");
    EXPECT_EQ(S(Recusa([&] { (void)ResolverRotaEvento(&FNFe, QStringLiteral("SP"), p.Chave.left(43), 2); })),
              "Contexto NFC-e diverge do roteamento EConf");
    EXPECT_RECUSA((void)ResolverRotaEvento(nullptr, QStringLiteral("SP"), p.Chave, 2), EArgumentNilException,
                  "Componente");
}

// The structural text is what lets two differently written XMLs count as the same event, so this
// test fixes both what it ignores and what it must keep.
TEST(AssinaturaEstruturalXML, PrefixosEIndentacaoNaoContam) {
    auto impressao = [](const char* xml) {
        Xml::TKacXmlDocument d;
        d.LoadFromXml(QString::fromUtf8(xml));
        return AssinaturaEstruturalXML(d.Root()).toStdString();
    };
    const std::string base = impressao("<a xmlns=\"urn:x\" Id=\"1\" v=\"2\"><b>t</b><c/></a>");
    // E, A and T open an element, an attribute and a text, each with its length; e closes an
    // element. A4 counts I, d, the separator and 1. The literal is split after each \x01 because a
    // hex escape would otherwise swallow the digits and letters that follow.
    EXPECT_EQ(base, "E1:aA4:Id\x01"
                    "1A3:v\x01"
                    "2E1:bT1:teE1:cee");
    // Attributes are given in reverse order, yet the result is the same, so they are put in a
    // fixed order. The prefix, the whitespace between elements and the long form of an empty
    // element leave no trace either.
    EXPECT_EQ(impressao("<n:a xmlns:n=\"urn:x\" v=\"2\" Id=\"1\">\n  <n:b>t</n:b>\n  <n:c></n:c>\n</n:a>"), base);
    // No namespace at all and CDATA in place of plain text still give the same result.
    EXPECT_EQ(impressao("<a Id=\"1\" v=\"2\"><b><![CDATA[t]]></b><c/></a>"), base);
    // Space inside a text does count: this one has length 2, not 1. So do an attribute's value and
    // the order of sibling elements, checked next.
    EXPECT_NE(impressao("<a Id=\"1\" v=\"2\"><b>t </b><c/></a>"), base);
    EXPECT_NE(impressao("<a Id=\"1\" v=\"3\"><b>t</b><c/></a>"), base);
    EXPECT_NE(impressao("<a Id=\"1\" v=\"2\"><c/><b>t</b></a>"), base);
}

} // namespace
} // namespace Kestro::PDV::Fiscal
