#pragma once
// The tax authority's authorisation protocol of one document and the
// builder of the document's authorised form (for the NF-e "nfeProc", which
// wraps the signed "NFe" and its "protNFe").
//
// GerarXML only wraps a protocol that belongs to the document: the
// protocol's key must be the document's key and its digest value the
// digest of the document's signature; otherwise it returns an empty text.
// One object belongs to one thread at a time.
#include <QDateTime>
#include <QString>

#include "nfce/document/ConversaoDFe.h"
#include "nfce/document/FusoHorarioUF.h"

namespace Kestro::PDV::Fiscal::NFe {

class TProcDFe {
public:
    // Four empty construction texts: the form every TNFe holds, used only
    // for the protocol fields.
    TProcDFe() = default;
    // versao: the "versao" attribute of the group and the protocol ("4.00");
    // nameSpace: the whole declaration put into the group's start tag
    // ("xmlns=\"http://www.portalfiscal.inf.br/nfe\""); tagGrupo: "nfeProc";
    // tagDFe: "NFe".
    TProcDFe(const QString& versao, const QString& nameSpace, const QString& tagGrupo, const QString& tagDFe);

    QString PathDFe;            // signed document file (file mode)
    QString PathRetConsReciDFe; // receipt-query return file (file mode)
    QString PathRetConsSitDFe;  // protocol-query return file (file mode)
    QString Id;
    TKacTipoAmbiente tpAmb{};
    QString verAplic;
    QString chDFe;
    QDateTime dhRecbto;
    QString nProt;
    QString digVal;
    int cStat = 0;
    QString xMotivo;
    int cMsg = 0;
    QString xMsg;
    QString XML_DFe;  // the signed document
    QString XML_prot; // the protocol element

    // How the receipt moment's offset is found when the protocol is built
    // from the properties (the NF-e component's web-service setting).
    TTimeZoneConf TimeZoneConf;

    // Copies every property above (not the construction texts nor the
    // time-zone setting).
    void Assign(const TProcDFe& origem);

    // The authorised document: one declaration, the group element with the
    // namespace and version, the document element, the protocol, no line
    // breaks. Empty when either text is missing, when the receipt return
    // holds no protocol for this document's key, or when the protocol's key
    // or digest value is not the document's. Raises Kestro::Exception
    // "Arquivo não encontrado" for a missing file and "Numero da chave da
    // DFe:Nenhum valor informado" for a document file without a key.
    QString GerarXML();

    // Compares the properties.
    bool operator==(const TProcDFe& o) const;

    const QString& Versao() const { return FVersao; }
    const QString& NameSpace() const { return FNameSpace; }
    const QString& TagGrupo() const { return FTagGrupo; }
    const QString& TagDFe() const { return FTagDFe; }

private:
    bool LerArquivos();
    bool LerRetornoRecibo();
    void LerRetornoConsultaSituacao();
    QString ProtocoloDasPropriedades() const;

    QString FVersao;
    QString FNameSpace;
    QString FTagGrupo;
    QString FTagDFe;
};

} // namespace Kestro::PDV::Fiscal::NFe
