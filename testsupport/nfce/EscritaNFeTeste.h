#pragma once
// Writing a test document and looking at fragments of the result.
#include <QString>
#include <QStringList>
#include <functional>

#include "nfce/document/model/NFe.h"
#include "nfce/document/writer/NFeXmlWriter.h"
#include "nfce/xml/KacXmlDocument.h"

namespace Kestro::PDV::Fiscal::NFe::Teste {

struct TEscrita {
    QString Xml;
    QStringList Alertas;
};

// Writes the document with fixed offsets ("-03:00") so results are stable.
inline TEscrita Escrever(TNFe& nfe, const std::function<void(TNFeXmlWriter&)>& ajustar = {}) {
    TNFeXmlWriter w(nfe);
    w.TimeZoneConf.ModoDeteccao = tzManual;
    w.TimeZoneConf.TimeZoneStr = QStringLiteral("-03:00");
    if (ajustar)
        ajustar(w);
    w.GerarXml();
    return {w.Xml(), w.ListaDeAlertas};
}

namespace Detalhe {
inline Xml::TKacXmlNode Procurar(const Xml::TKacXmlNode& no, const QString& nome) {
    for (const auto& filho : no.Childrens()) {
        if (filho.LocalName() == nome)
            return filho;
        if (auto achado = Procurar(filho, nome))
            return achado;
    }
    return {};
}
} // namespace Detalhe

// The first element of that local name (document order, depth first), as
// text without namespace declarations; empty when there is none.
inline QString Fragmento(const QString& xml, const QString& nome) {
    Xml::TKacXmlDocument doc;
    doc.LoadFromXml(xml);
    Xml::TKacXmlNode no = doc.Root().LocalName() == nome ? doc.Root() : Detalhe::Procurar(doc.Root(), nome);
    if (!no)
        return {};
    QString texto = no.OuterXml();
    texto.remove(QStringLiteral(" xmlns=\"http://www.portalfiscal.inf.br/nfe\""));
    return texto;
}

inline bool AlgumAlertaContem(const QStringList& alertas, const QString& trecho) {
    for (const auto& a : alertas)
        if (a.contains(trecho))
            return true;
    return false;
}

} // namespace Kestro::PDV::Fiscal::NFe::Teste
