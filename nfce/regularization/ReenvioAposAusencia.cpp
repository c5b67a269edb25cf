/*
 * Decides from stored XML answers alone whether one event may go out again.
 * PodeReenviarAposAusencia walks the journal once, tests both answers of each send with
 * RespostaComResultadoEvento and hands the newest attempt's answer to ConsultaProvaAusenciaEvento.
 * Both tests parse through Ler and search the tree by local name, so a namespace prefix makes no
 * difference. A query answer that cannot be parsed proves no absence.
 */
#include "nfce/regularization/ReenvioAposAusencia.h"

#include <optional>

#include "nfce/xml/KacXmlDocument.h"

namespace Kestro::PDV::Fiscal {

using Xml::TKacXmlDocument;
using Xml::TKacXmlNode;

namespace {

// Every element of the subtree (the node included) with the local name.
void Descendentes(const TKacXmlNode& no, const QString& nome, std::vector<TKacXmlNode>& achados) {
    if (no.LocalName() == nome)
        achados.push_back(no);
    for (const TKacXmlNode& filho : no.Childrens())
        Descendentes(filho, nome, achados);
}

// An empty root gives an empty list, so callers need no test of their own.
std::vector<TKacXmlNode> Descendentes(const TKacXmlNode& raiz, const QString& nome) {
    std::vector<TKacXmlNode> achados;
    if (raiz)
        Descendentes(raiz, nome, achados);
    return achados;
}

// Trimmed because the callers compare the text exactly, and blanks around a value in the XML would
// make equal values differ.
QString Filho(const TKacXmlNode& no, const char* nome) {
    return no.FindAnyNs(QString::fromLatin1(nome)).Content().trimmed();
}

// The parsed document, or nothing when the text is not XML.
std::optional<TKacXmlDocument> Ler(const QString& xml) {
    if (xml.trimmed().isEmpty())
        return std::nullopt;
    std::optional<TKacXmlDocument> d(std::in_place);
    try {
        d->LoadFromXml(xml);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return d;
}

} // namespace

bool RespostaComResultadoEvento(const QString& xml) {
    const std::optional<TKacXmlDocument> d = Ler(xml);
    // Unparsable text blocks the resend only if it names the element. An empty answer gives false,
    // so a send that got no answer does not block.
    if (!d)
        return xml.contains(QLatin1String("retEvento"));
    return !Descendentes(d->Root(), QStringLiteral("retEvento")).empty();
}

bool ConsultaProvaAusenciaEvento(const QString& xml, const TEventoProcurado& evento) {
    const std::optional<TKacXmlDocument> d = Ler(xml);
    if (!d || evento.Chave.size() != 44 || evento.TipoEvento <= 0)
        return false;
    const TKacXmlNode raiz = d->Root();
    // Two query results in one text would leave open which one speaks for the key, so exactly one
    // is accepted.
    const std::vector<TKacXmlNode> retornos = Descendentes(raiz, QStringLiteral("retConsSitNFe"));
    if (retornos.size() != 1)
        return false;
    const TKacXmlNode& r = retornos.front();
    const QString cstat = Filho(r, "cStat");
    if (Filho(r, "chNFe") != evento.Chave || Filho(r, "tpAmb") != QString::number(evento.Ambiente) ||
        (cstat != u"100" && cstat != u"150"))
        return false;
    // The authorisation of that key must be there; an event of the type anywhere in the answer proves nothing absent.
    const std::vector<TKacXmlNode> protocolos = Descendentes(r, QStringLiteral("infProt"));
    if (protocolos.size() != 1 || Filho(protocolos.front(), "chNFe") != evento.Chave)
        return false;
    const QString tipo = QString::number(evento.TipoEvento);
    // Searched from the root, not from `r`, so an event placed beside the query result counts too.
    for (const TKacXmlNode& t : Descendentes(raiz, QStringLiteral("tpEvento")))
        if (t.Content().trimmed() == tipo)
            return false;
    return true;
}

bool PodeReenviarAposAusencia(const QList<TTentativaEventoJornal>& tentativas, const TEventoProcurado& evento,
                              int maximoEnvios) {
    int envios = 0;
    QDateTime fimReservas;
    const TTentativaEventoJornal* ultima = nullptr;
    for (const TTentativaEventoJornal& t : tentativas) {
        if (!t.ConcluidaEm.isValid() || !t.IniciadaEm.isValid())
            return false;
        if (t.Envio) {
            if (RespostaComResultadoEvento(t.Retorno) || RespostaComResultadoEvento(t.RetornoTardio) ||
                !t.ReservadaAte.isValid())
                return false;
            ++envios;
            // Keeps the latest end among all sends, whatever the order of the list.
            if (!fimReservas.isValid() || t.ReservadaAte > fimReservas)
                fimReservas = t.ReservadaAte;
        }
        if (!ultima || t.IniciadaEm > ultima->IniciadaEm)
            ultima = &t;
    }
    // With maximoEnvios = 2, one journaled send passes (1 < 2) and two are refused. A query
    // started at the very instant the last reservation ends is refused too.
    return envios >= 1 && envios < maximoEnvios && ultima && !ultima->Envio && ultima->IniciadaEm > fimReservas &&
           ultima->RetornoTardio.isEmpty() && ConsultaProvaAusenciaEvento(ultima->Retorno, evento);
}

} // namespace Kestro::PDV::Fiscal
