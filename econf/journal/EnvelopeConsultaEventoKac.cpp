/*
 * Turns the answer of a situation query into proof that one reserved event was registered.
 * LerRetornoConsultaSituacao hands back a parsed document once its schema, key and environment
 * hold; LocalizarEventoProcessado picks the event out of it, and ReconstruirEventoProcessado wraps
 * that event in an envelope. The steps run in that order and share no state, and a doubt at one of
 * them throws, so the next gets no partial result.
 */
#include "econf/journal/EnvelopeConsultaEventoKac.h"

#include "econf/journal/GatewayEConfKac.h"
#include "foundation/core/Excecao.h"
#include "nfce/emission/GatewayNFCe.h"

namespace Kestro::PDV::Fiscal {

namespace {

const QString kNsNFe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

[[noreturn]] void Recusar(const QString& mensagem) { throw EPreparacaoNFCe(mensagem); }

// Gives empty text for a valid document. A failure that comes without a message becomes
// "invalido", since empty text would read as success to the callers.
QString Validar(TKacNFe& nfe, const QString& xml, const QString& schema) {
    QString erro;
    if (nfe.SSL().Validar(xml.toUtf8(), nfe.Configuracoes().Arquivos().PathSchemas() + schema, erro)) return {};
    return erro.isEmpty() ? QStringLiteral("invalido") : erro;
}

} // namespace

Xml::TKacXmlDocument LerRetornoConsultaSituacao(TKacNFe* componente, const QString& resposta, const QString& chave,
                                                int orgao, int ambiente) {
    if (componente == nullptr) throw EArgumentNilException(QStringLiteral("Componente"));
    const QString maiusculo = resposta.toUpper();
    // Searched in capitals so that letter case does not matter, and refused ahead of the schema
    // check and the parse, which then never meet entities the answer itself declares.
    if (resposta.trimmed().isEmpty() || maiusculo.contains(QStringLiteral("<!DOCTYPE")) ||
        maiusculo.contains(QStringLiteral("<!ENTITY")))
        Recusar(QStringLiteral("Consulta vazia ou com declaracao externa"));
    if (const QString erro = Validar(*componente, resposta, QStringLiteral("retConsSitNFe_v4.00.xsd")); !erro.isEmpty())
        Recusar(QStringLiteral("Schema da consulta: ") + erro);
    Xml::TKacXmlDocument d;
    d.LoadFromXml(resposta.toUtf8());
    const Xml::TKacXmlNode raiz = d.Root();
    const QString cUF = TextoFilhoEConf(raiz, QStringLiteral("cUF"));
    // A missing or non-numeric code converts to 0, which the accepted codes below exclude.
    const int cStat = TextoFilhoEConf(raiz, QStringLiteral("cStat")).toInt();
    // cUF has to equal the first two digits of the key: a key starting with 35 needs 35, though 43
    // passes too when orgao is 92.
    if (!raiz || raiz.LocalName() != u"retConsSitNFe" ||
        TextoFilhoEConf(raiz, QStringLiteral("tpAmb")) != QString::number(ambiente) ||
        TextoFilhoEConf(raiz, QStringLiteral("chNFe")) != chave ||
        (cUF != chave.left(2) && !(orgao == 92 && cUF == u"43")) ||
        (cStat != 100 && cStat != 101 && cStat != 150 && cStat != 151))
        Recusar(QStringLiteral("Consulta nao comprova documento da chave e ambiente esperados"));
    // An answer without protNFe is accepted, but one that is present must agree; a protNFe lacking
    // infProt reads as empty fields and is refused.
    if (const Xml::TKacXmlNode prot = raiz.FindAnyNs(QStringLiteral("protNFe")); prot) {
        const Xml::TKacXmlNode inf = prot.FindAnyNs(QStringLiteral("infProt"));
        if (TextoFilhoEConf(inf, QStringLiteral("chNFe")) != chave ||
            TextoFilhoEConf(inf, QStringLiteral("tpAmb")) != QString::number(ambiente))
            Recusar(QStringLiteral("Protocolo da NFC-e diverge da consulta"));
    }
    return d;
}

Xml::TKacXmlNode LocalizarEventoProcessado(const Xml::TKacXmlDocument& documento, const QString& chave,
                                           const QString& tipoEvento, const QString& tipoCancelamento, int sequencia) {
    Xml::TKacXmlNode achado;
    int contados = 0;
    // The loop goes on after a match, so a later event of another key, a cancellation or a second
    // registration still refuses the answer.
    for (const Xml::TKacXmlNode& proc : documento.Root().FindAllAnyNs(QStringLiteral("procEventoNFe"))) {
        const Xml::TKacXmlNode evento = proc.FindAnyNs(QStringLiteral("evento"));
        if (!evento) Recusar(QStringLiteral("Evento ausente na consulta"));
        const Xml::TKacXmlNode inf = evento.FindAnyNs(QStringLiteral("infEvento"));
        if (TextoFilhoEConf(inf, QStringLiteral("chNFe")) != chave)
            Recusar(QStringLiteral("Evento de outra chave na consulta"));
        const QString tipo = TextoFilhoEConf(inf, QStringLiteral("tpEvento"));
        if (!tipoCancelamento.isEmpty() && tipo == tipoCancelamento)
            Recusar(QStringLiteral("Consulta contem cancelamento EConf; conciliar o cancelamento antes de prosseguir"));
        if (tipo != tipoEvento) continue;
        if (TextoFilhoEConf(inf, QStringLiteral("nSeqEvento")) == QString::number(sequencia)) {
            ++contados;
            achado = proc;
        }
    }
    if (contados != 1) Recusar(QStringLiteral("Consulta nao comprova um unico registro do evento reservado"));
    return achado;
}

QString ReconstruirEventoProcessado(TKacNFe* componente, const Xml::TKacXmlNode& processado, const QString& schema) {
    if (componente == nullptr) throw EArgumentNilException(QStringLiteral("Componente"));
    const Xml::TKacXmlNode evento = processado ? processado.FindAnyNs(QStringLiteral("evento")) : Xml::TKacXmlNode();
    const Xml::TKacXmlNode retorno =
        processado ? processado.FindAnyNs(QStringLiteral("retEvento")) : Xml::TKacXmlNode();
    if (!evento || !retorno) Recusar(QStringLiteral("Evento processado incompleto"));
    const QString textoEvento = evento.OuterXmlAutonomo();
    // The same event text goes into this document, built just for the schema check, and into the
    // envelope returned, so what is returned is what was checked. The retEvento stays out of the
    // envelope.
    const QString proc = QStringLiteral("<procEventoNFe xmlns=\"%1\" versao=\"1.00\">").arg(kNsNFe) + textoEvento +
                         retorno.OuterXmlAutonomo() + QStringLiteral("</procEventoNFe>");
    if (const QString erro = Validar(*componente, proc, schema); !erro.isEmpty())
        Recusar(QStringLiteral("Schema do evento processado: ") + erro);
    return QStringLiteral("<envEvento xmlns=\"%1\" versao=\"1.00\"><idLote>1</idLote>").arg(kNsNFe) + textoEvento +
           QStringLiteral("</envEvento>");
}

} // namespace Kestro::PDV::Fiscal
