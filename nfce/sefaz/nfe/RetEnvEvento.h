#pragma once
// TRetEventoNFe: reader of an NF-e event document into objects. Roots
// accepted, by local name: retEnvEvento (the event service's answer),
// procEventoNFe (an authorised event), envEvento (a batch read back),
// evento (one signed event) and NFeDFe (the query's combined file). It
// fills the return header, one TRetInfEvento per retEvento, the event
// (InfEvento) and the event's signature.
//
// LerXml: true when parsed and every field read; false otherwise (what was
// read stays). Raises nothing, judges no status. Every element, repeated
// ones included, is found by its local name in any namespace, so an
// answer with prefixes is read like one without; date-times keep their
// offset. One object reads one document; one thread at a time.
#include "nfce/document/Signature.h"
#include "nfce/sefaz/nfe/EventoNFe.h"

#include <QByteArray>
#include <QString>

namespace Kestro::PDV::Fiscal::NFe {

class TRetEventoNFe {
public:
    qint64 idLote = 0;
    QString versao;
    TKacTipoAmbiente tpAmb = taProducao;
    QString verAplic;
    int cStat = 0;
    int cOrgao = 0;
    QString xMotivo;
    TColecao<TRetInfEvento> retEvento;
    TInfEvento InfEvento;
    TSignature signature;
    QByteArray XML; // holders keep the document's own text here
    QString XmlRetorno;

    bool LerXml();
};

using TRetEventoNFeCollection = TColecao<TRetEventoNFe>;

} // namespace Kestro::PDV::Fiscal::NFe
