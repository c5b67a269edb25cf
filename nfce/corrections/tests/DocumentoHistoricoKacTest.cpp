// The identity read of a stored NFC-e XML: the key against ide and emit, the
// emission type against key position 35, the protocol group against the key
// and environment; and the resend and authorisation checks built on it.
#include <gtest/gtest.h>

#include <functional>

#include "foundation/core/Excecao.h"
#include "nfce/corrections/DocumentoHistoricoKac.h"
#include "nfce/corrections/IdentidadeRestauracaoNFCe.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/sefaz_simulator/PedidosSefaz.h"

namespace Kestro::PDV::Fiscal {
namespace {

using Kestro::Teste::MensagemDaFalha;
using Kestro::Teste::TNFCeSimulada;

const QString Cnpj = QString::fromLatin1(Kestro::Teste::kCnpjTeste);

// Builds a signed note, optionally with one text swapped through the AjustarXml hook.
// QByteArray::replace changes every occurrence and does nothing when the text is absent, so
// callers pass the element with its tags and its exact current value; a mistyped value would leave
// the note consistent and the case would test nothing.
QString Assinada(const TNFCeSimulada& n, const QByteArray& de = {}, const QByteArray& para = {}) {
    TNFCeSimulada nota = n;
    if (!de.isEmpty())
        nota.AjustarXml = [de, para](QByteArray& xml) { xml.replace(de, para); };
    // An XML declaration is valid only at the start of a document, and ComProtocolo places this
    // text inside nfeProc.
    return QString::fromUtf8(Kestro::Teste::SemDeclaracao(Kestro::Teste::NFCeAssinada(nota).Xml));
}

// The signed NFe with an authorisation group of the key.
QString ComProtocolo(const QString& nfe, const QString& chave, const QString& nProt, int cstat = 100, int tpAmb = 2) {
    // The arg calls bind to the last literal alone, so a percent sign inside the note is never
    // taken for a marker. Each call fills the lowest markers left: tpAmb takes %1, the key and
    // nProt take %2 and %3, cstat takes %4.
    return QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">") + nfe +
           QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>%1</tpAmb><verAplic>SP</verAplic><chNFe>%2</chNFe>"
                          "<dhRecbto>2026-12-21T10:00:00-03:00</dhRecbto><nProt>%3</nProt><digVal>x</digVal><cStat>%4"
                          "</cStat><xMotivo>Autorizado</xMotivo></infProt></protNFe></nfeProc>")
               .arg(tpAmb)
               .arg(chave, nProt)
               .arg(cstat);
}

TEST(DocumentoHistoricoKac, IdentidadeDoXML) {
    TNFCeSimulada normal;
    normal.Numero = 901;
    TNFCeSimulada offline = normal;
    offline.Numero = 902;
    offline.TpEmis = 9;
    const QString xmlNormal = Assinada(normal);
    const QString chave = TLeitorDocumentoHistoricoKac().Ler(xmlNormal).Chave;
    const QString inconsistente = QStringLiteral("Identidade do XML historico inconsistente");
    const QString unica = QStringLiteral("XML historico deve conter uma unica NFC-e");
    const QString protocolo = QStringLiteral("Protocolo historico diverge da NFC-e");
    // An empty Erro means the read must succeed. The edits touch ide only, so the key keeps the
    // old value: note 901 with nNF 911 still has 901 in its key and is refused. The key carries no
    // environment, which is why tpAmb 1 alone passes, while a protocol of environment 1 around a
    // note of environment 2 does not. Among the protocol statuses, 150 is accepted and 110
    // refused.
    const struct {
        const char* Caso;
        QString XML;
        QString Erro;
    } casos[] = {
        {"normal", xmlNormal, {}},
        {"contingencia 9 com tpEmis 9", Assinada(offline), {}},
        {"9 com tpEmis 1", Assinada(offline, "<tpEmis>9</tpEmis>", "<tpEmis>1</tpEmis>"), inconsistente},
        {"1 com tpEmis 9", Assinada(normal, "<tpEmis>1</tpEmis>", "<tpEmis>9</tpEmis>"), inconsistente},
        {"tpEmis 4", Assinada(offline, "<tpEmis>9</tpEmis>", "<tpEmis>4</tpEmis>"), inconsistente},
        {"serie", Assinada(normal, "<serie>1</serie>", "<serie>2</serie>"), inconsistente},
        {"numero", Assinada(normal, "<nNF>901</nNF>", "<nNF>911</nNF>"), inconsistente},
        {"codigo", Assinada(normal, "<cNF>10000901</cNF>", "<cNF>10000911</cNF>"), inconsistente},
        {"ambiente de producao", Assinada(normal, "<tpAmb>2</tpAmb>", "<tpAmb>1</tpAmb>"), {}},
        {"duas notas", xmlNormal + xmlNormal, unica},
        {"nao e NFC-e", QStringLiteral("<NFe/>"), unica},
        {"vazio", QStringLiteral("  "), QStringLiteral("Documento historico sem XML original")},
        {"150", ComProtocolo(xmlNormal, chave, QStringLiteral("135260000000901"), 150), {}},
        {"denegada", ComProtocolo(xmlNormal, chave, QStringLiteral("135260000000901"), 110), protocolo},
        {"protocolo de outro ambiente", ComProtocolo(xmlNormal, chave, QStringLiteral("135260000000901"), 100, 1),
         protocolo},
        {"protocolo de outra chave", ComProtocolo(xmlNormal, QString(44, u'3'), QStringLiteral("135260000000901")),
         protocolo},
    };
    for (const auto& c : casos) {
        // The loop goes on after a mismatch, so the trace is what tells which case failed.
        SCOPED_TRACE(c.Caso);
        EXPECT_EQ(MensagemDaFalha([&] { (void)TLeitorDocumentoHistoricoKac().Ler(c.XML); }), c.Erro);
    }
    const TIdentificacaoDocumentoHistorico id = TLeitorDocumentoHistoricoKac().Ler(xmlNormal);
    EXPECT_EQ(id.CNPJ, Cnpj);
    EXPECT_EQ(id.UF, QStringLiteral("SP"));
    EXPECT_EQ(id.Ambiente, 2);
    EXPECT_EQ(id.Modelo, 65);
    EXPECT_TRUE(id.Protocolo.isEmpty());
    // Index 34 is key position 35, the emission type, counted from zero.
    EXPECT_EQ(TLeitorDocumentoHistoricoKac().Ler(Assinada(offline)).Chave.at(34), u'9');
}

TEST(DocumentoHistoricoKac, ReenvioEAutorizacaoSobreALeitura) {
    TNFCeSimulada n;
    n.Numero = 903;
    const QString xml = Assinada(n);
    const QString chave = TLeitorDocumentoHistoricoKac().Ler(xml).Chave;
    using namespace Correcoes;
    // Number, series and key 0/empty compare only CNPJ and environment.
    EXPECT_EQ(MensagemDaFalha([&] { ValidarIdentidadeReenvioNFCe(xml, Cnpj, 2, 0, 0, {}); }), QString());
    // Zero switches the number comparison off, but a negative number is refused as an invalid
    // context before any difference with the note is reported.
    EXPECT_EQ(MensagemDaFalha([&] { ValidarIdentidadeReenvioNFCe(xml, Cnpj, 2, -1, 0, {}); }),
              QStringLiteral("Contexto do reenvio NFC-e invalido"));
    // The note is 903, so asking for 904 is a divergence even though series and key are left out
    // of the comparison.
    EXPECT_EQ(MensagemDaFalha([&] { ValidarIdentidadeReenvioNFCe(xml, Cnpj, 2, 904, 0, {}); }),
              QStringLiteral("Identidade da NFC-e diverge do registro ou do contexto de reenvio; requer analise"));
    // A signed XML without protocol is no authorised form.
    EXPECT_EQ(MensagemDaFalha([&] { ValidarAutorizacaoReenvioNFCe(xml, Cnpj, 2, 903, 1, chave); }),
              QStringLiteral("NFC-e sem protocolo de autorizacao completo"));
    EXPECT_EQ(MensagemDaFalha([&] {
                  // This protocol number has 16 digits and counts as incomplete, although status,
                  // key and environment all match.
                  ValidarAutorizacaoReenvioNFCe(ComProtocolo(xml, chave, QStringLiteral("1352600000009031")), Cnpj, 2,
                                                903, 1, chave);
              }),
              QStringLiteral("NFC-e sem protocolo de autorizacao completo"));
    // With 17 digits the protocol is complete, and status 150 authorises here as it does in the
    // reader.
    EXPECT_EQ(MensagemDaFalha([&] {
                  ValidarAutorizacaoReenvioNFCe(ComProtocolo(xml, chave, QStringLiteral("13526000000090312"), 150),
                                                Cnpj, 2, 903, 1, chave);
              }),
              QString());
}

} // namespace
} // namespace Kestro::PDV::Fiscal
