#pragma once
// TRetConsSitNFe: reader of the protocol-query answer (retConsSitNFe) with
// its authorisation protocol, the old-layout cancellation return and every
// event of the document. The root's name is not checked, so the
// authorisation service reads its synchronous answer with it after
// renaming the root.
//
// LerXml: true when parsed and every field read; false otherwise (what was
// read stays). The protocol is read for cStat 100, 101, 104, 120, 150, 151
// and 155; the cancellation return for 101, 151 and 155. Elements by local
// name in any namespace; date-times keep their offset. One thread at a time.
#include "nfce/document/model/ProcDFe.h"
#include "nfce/sefaz/nfe/RetEnvEvento.h"

#include <QDateTime>
#include <QString>
#include <memory>

namespace Kestro::PDV::Fiscal::NFe {

struct TRetCancNFe {
    QString versao;
    TKacTipoAmbiente tpAmb = taProducao;
    QDateTime dhRecbto;
    int cStat = 0;
    int cUF = 0;
    QString chNFE, verAplic, nProt, xMotivo;
};

class TRetConsSitNFe {
public:
    explicit TRetConsSitNFe(const QString& versao);

    QString versao;
    TKacTipoAmbiente tpAmb = taProducao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    QDateTime dhRecbto;
    QString chNfe;
    TProcDFe protNFe;
    TRetCancNFe retCancNFe;
    QString nRec;
    QString XMLprotNFe; // the protNFe element as written; empty when none was read
    // The document's events; null until a read reaches them.
    std::unique_ptr<TRetEventoNFeCollection> procEventoNFe;
    QString XmlRetorno;

    bool LerXml();
};

} // namespace Kestro::PDV::Fiscal::NFe
