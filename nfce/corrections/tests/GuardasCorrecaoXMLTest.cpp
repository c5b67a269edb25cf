// The guards over a corrected NFC-e XML: what each rejection lets change,
// the strict structure around infNFe and the date window of rejection 704.
#include <gtest/gtest.h>

#include <QDateTime>
#include <functional>

#include "foundation/core/Excecao.h"
#include "testsupport/TesteUtil.h"
#include "nfce/corrections/GuardasCorrecaoXML.h"

namespace Kestro::PDV::Fiscal::Correcoes {
namespace {

using Kestro::Teste::MensagemDaFalha;

// Builds small NFC-e texts in memory, changes part of a copy and checks what a correction guard
// answers. A default TNota is the original; a test alters the fields of another one, and Xml()
// writes both in the same layout, so the two texts differ where a field differs. MensagemDaFalha
// turns a guard call into its failure text, and an empty text stands for acceptance, which lets
// the tables hold both outcomes in one column. The date test passes its own clock to the guard, so
// its results do not depend on the machine's time.
struct TNota {
    QString TpEmis = QStringLiteral("9");
    QString DhEmi = QStringLiteral("2026-12-15T10:00:00-03:00");
    QString VProd = QStringLiteral("30.00");
    QString VNF = QStringLiteral("30.00");
    QString NCM1 = QStringLiteral("22021000");
    QString NCM2 = QStringLiteral("19059090");
    QString XProd1 = QStringLiteral("REFRIGERANTE");
    QString AtributosInf = QStringLiteral("Id=\"NFe35261200000000000191650010000000011000000010\" versao=\"4.00\"");
    // Lands right after </infNFe> and before infNFeSupl, which is where the table tries an XML
    // comment (accepted) and an extra element (refused).
    QString EntreInfEAssinatura;
    // Goes in front of the root element, where a DOCTYPE has to stand; with Protocolo set it
    // precedes nfeProc.
    QString Prologo;
    bool Protocolo = false;

    QString Xml() const {
        // The nine values go into a single arg() call, so a marker-like text inside a value is not
        // expanded again. Their order must follow %1 to %9: XProd1 is %4, NCM1 %5, NCM2 %6, and
        // the totals come only at %7 and %8.
        const QString nfe = QStringLiteral(
            "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe %1>"
            "<ide><mod>65</mod><tpEmis>%2</tpEmis><dhEmi>%3</dhEmi><verProc>1.0</verProc></ide>"
            "<det nItem=\"1\"><prod><xProd>%4</xProd><NCM>%5</NCM><CFOP>5102</CFOP></prod></det>"
            "<det nItem=\"2\"><prod><xProd>BISCOITO</xProd><NCM>%6</NCM><CFOP>5405</CFOP></prod></det>"
            "<total><ICMSTot><vProd>%7</vProd><vNF>%8</vNF></ICMSTot></total>"
            "</infNFe>%9<infNFeSupl><qrCode>x</qrCode></infNFeSupl>"
            "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignatureValue>abc</SignatureValue></Signature></NFe>")
                                .arg(AtributosInf, TpEmis, DhEmi, XProd1, NCM1, NCM2, VProd, VNF, EntreInfEAssinatura);
        // Wraps the same NFe in nfeProc with an empty protNFe; the presence of the protocol
        // envelope is enough for the offline guard to refuse it.
        const QString corpo = Protocolo ? QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">") +
                                              nfe + QStringLiteral("<protNFe/></nfeProc>")
                                        : nfe;
        return Prologo + corpo;
    }
};

const QString Offline = QStringLiteral("Correcao offline nao pode alterar identidade, datas, participantes, itens, impostos ou pagamentos");
const QString Tributaria = QStringLiteral("Correcao tributaria alterou informacoes fora da rejeicao tratada");

TEST(GuardasCorrecaoXML, TabelaDeCorrecoes) {
    // A row without Erro must be accepted. The offline and 392 guards take just the two texts and
    // fit Guarda directly; the tax guard also needs the rejection code and the item number, so
    // lambdas bind them, for example 778 with item 2, or 0 where no item was chosen.
    const struct {
        const char* Caso;
        std::function<void(TNota&)> Alterar;
        std::function<void(const QString&, const QString&)> Guarda;
        QString Erro;
    } casos[] = {
        {"offline altera vProd e descricao", [](TNota& n) { n.VProd = "31.00"; n.XProd1 = "REFRI LATA"; },
         ValidarCorrecaoOffline, {}},
        {"offline altera vNF", [](TNota& n) { n.VProd = "31.00"; n.VNF = "31.00"; }, ValidarCorrecaoOffline, Offline},
        {"offline altera NCM", [](TNota& n) { n.NCM1 = "22029900"; }, ValidarCorrecaoOffline, Offline},
        {"atributos reordenados", [](TNota& n) { n.AtributosInf = "versao=\"4.00\" Id=\"NFe35261200000000000191650010000000011000000010\""; },
         ValidarCorrecaoOffline, {}},
        {"valor de atributo alterado", [](TNota& n) { n.AtributosInf = "Id=\"NFe35261200000000000191650010000000021000000010\" versao=\"4.00\""; },
         ValidarCorrecaoOffline, Offline},
        {"comentario entre infNFe e assinatura", [](TNota& n) { n.EntreInfEAssinatura = "<!-- revisado -->"; },
         ValidarCorrecaoOffline, {}},
        {"elemento a mais na NFe", [](TNota& n) { n.EntreInfEAssinatura = "<extra/>"; }, ValidarCorrecaoOffline,
         "Conteudo inesperado na NFC-e de correcao"},
        {"autorizada em nfeProc", [](TNota& n) { n.Protocolo = true; }, ValidarCorrecaoOffline,
         "Correcao exige uma NFC-e sem protocolo"},
        {"DOCTYPE minusculo", [](TNota& n) { n.Prologo = "<!doctype NFe>"; }, ValidarCorrecaoOffline,
         "Correcao nao admite DTD ou entidades externas"},
        {"ENTITY", [](TNota& n) { n.Prologo = "<!DOCTYPE NFe [<!ENTITY x \"y\">]>"; }, ValidarCorrecaoOffline,
         "Correcao nao admite DTD ou entidades externas"},
        {"offline exige tpEmis 9", [](TNota& n) { n.TpEmis = "1"; }, ValidarCorrecaoOffline,
         "Comparacao exige NFC-e normal ou offline conforme o fluxo"},
        {"778 no item escolhido", [](TNota& n) { n.NCM2 = "19053100"; },
         [](const QString& a, const QString& b) { ValidarCorrecaoTributaria(a, b, 778, 2); }, {}},
        {"778 em outro item", [](TNota& n) { n.NCM1 = "22029900"; },
         [](const QString& a, const QString& b) { ValidarCorrecaoTributaria(a, b, 778, 2); }, Tributaria},
        {"778 sem item escolhido", [](TNota& n) { n.NCM2 = "19053100"; },
         [](const QString& a, const QString& b) { ValidarCorrecaoTributaria(a, b, 778, 0); },
         "Rejeicao sem correcao tributaria especifica"},
        {"532 nao admite vNF", [](TNota& n) { n.VNF = "29.00"; },
         [](const QString& a, const QString& b) { ValidarCorrecaoTributaria(a, b, 532, 0); }, Tributaria},
        {"392 exige emissao normal", [](TNota&) {}, ValidarCorrecao392,
         "Correcao 392 permite apenas credenciadora e autorizacao na NFC-e normal."},
    };
    // The original has tpEmis 9. That suits the offline rows, and it is why the 392 row is refused
    // without any change: that guard wants a normal emission.
    const QString original = TNota().Xml();
    for (const auto& c : casos) {
        TNota n;
        c.Alterar(n);
        const QString corrigido = n.Xml();
        EXPECT_EQ(MensagemDaFalha([&] { c.Guarda(original, corrigido); }), c.Erro) << c.Caso;
    }
    // Here vNF moves to 31.00 while vProd stays at 30.00, unlike the table row that moves both, so
    // the refusal cannot come from vProd. The exception type is checked instead of the text.
    TNota vnf;
    vnf.VNF = "31.00";
    EXPECT_THROW(ValidarCorrecaoOffline(original, vnf.Xml()), EInvalidOpException);
}

TEST(GuardasCorrecaoXML, ListaDeCFOPDaProposta) {
    // The default note has items with CFOP 5102 and 5405, in that order. A list that is too short,
    // {5102}, is reported as a changed CFOP, while one with a third entry is reported as changed
    // items.
    const QString xml = TNota().Xml();
    EXPECT_NO_THROW(ConferirCFOPDaProposta(xml, {5102, 5405}));
    EXPECT_EQ(MensagemDaFalha([&] { ConferirCFOPDaProposta(xml, {5102, 5102}); }), "CFOP do item mudou desde a proposta de correcao");
    EXPECT_EQ(MensagemDaFalha([&] { ConferirCFOPDaProposta(xml, {5102}); }), "CFOP do item mudou desde a proposta de correcao");
    EXPECT_EQ(MensagemDaFalha([&] { ConferirCFOPDaProposta(xml, {5102, 5405, 5102}); }),
              "Itens do cupom mudaram desde a proposta de correcao");
}

TEST(GuardasCorrecaoXML, JanelaDaRegularizacaoDeData) {
    const QString limite =
        "Data fiscal exige horario atual no mesmo mes da chave; mudanca de mes requer tratamento especifico";
    // The date guard works on normal emission, so the default tpEmis 9 has to be replaced before
    // the original text is taken.
    TNota base;
    base.TpEmis = "1";
    base.DhEmi = "2026-12-31T23:50:00-03:00";
    const QString original = base.Xml();
    // With this clock, 23:58:59 is 59 s ahead and passes, 23:59:01 is 61 s ahead and fails, and
    // 23:53:59 is 241 s behind and fails.
    const QDateTime agora = QDateTime::fromString("2026-12-31T23:58:00-03:00", Qt::ISODate);
    // Agora varies so that one rule can fail alone. The 23:40:00 row runs at 23:41:00, only 60 s
    // apart, so the original's 23:50:00 is what refuses it; the January row matches its clock to
    // the second and fails for the month.
    const struct {
        const char* DhEmi;
        QDateTime Agora;
        QString Erro;
    } casos[] = {
        {"2026-12-31T23:58:59-03:00", agora, {}},
        {"2026-12-31T23:59:01-03:00", agora, limite},
        {"2026-12-31T23:53:59-03:00", agora, limite}, // more than 240 s behind
        {"2026-12-31T23:40:00-03:00", agora.addSecs(-17 * 60), limite}, // earlier than the original
        {"2027-01-01T00:00:30-03:00", agora.addSecs(150), limite},      // next month, inside the window
        {"31/12/2026 23:58", agora, "Data fiscal invalida"},
    };
    for (const auto& c : casos) {
        TNota n = base;
        n.DhEmi = c.DhEmi;
        QDateTime nova;
        EXPECT_EQ(MensagemDaFalha([&] { nova = ConferirRegularizacaoData(original, n.Xml(), c.Agora); }), c.Erro) << c.DhEmi;
        // On success the guard returns the new emission time, which must be the instant written in
        // the corrected XML. A refusal leaves nova unset, so there is nothing to compare.
        if (c.Erro.isEmpty()) {
            EXPECT_EQ(nova, QDateTime::fromString(c.DhEmi, Qt::ISODate));
        }
    }
    // The date equals the clock and would pass, which leaves the changed vNF as the reason for the
    // refusal.
    TNota outroItem = base;
    outroItem.DhEmi = "2026-12-31T23:58:00-03:00";
    outroItem.VNF = "31.00";
    EXPECT_EQ(MensagemDaFalha([&] { ConferirRegularizacaoData(original, outroItem.Xml(), agora); }),
              "Regularizacao nao pode alterar chave, itens, impostos, totais ou pagamentos");
    // Both arguments are the same text, so no difference can be blamed. Its 23:50:00 is also 480 s
    // behind the clock, yet the expected message is about the emission mode.
    TNota offline = base;
    offline.TpEmis = "9";
    EXPECT_EQ(MensagemDaFalha([&] { ConferirRegularizacaoData(offline.Xml(), offline.Xml(), agora); }),
              "Regularizacao 704 exige emissao normal");
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Correcoes
