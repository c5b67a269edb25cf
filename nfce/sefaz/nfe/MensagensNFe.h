#pragma once
// Request and answer messages of the NF-e services: the status, receipt and
// protocol-query requests (XML text for the SOAP body) and the readers of
// the status, authorisation (asynchronous) and receipt answers.
//
// Writers raise nothing; values are escaped as XML content. Readers take
// XmlRetorno and return from LerXml true when the text was parsed and every
// field read, false otherwise (what was read before the failure stays);
// they raise nothing and judge no status code. Elements are found by local
// name in any namespace; date-times keep the offset written with them.
// One object belongs to one thread at a time.
#include "nfce/document/ConversaoDFe.h"
#include "nfce/document/model/Colecao.h"

#include <QDateTime>
#include <QString>

namespace Kestro::PDV::Fiscal::NFe {

// The namespace attribute of the published NF-e layout, as written into a root.
QString NameSpaceAtributoNFe();

class TConsStatServ {
public:
    TConsStatServ(const QString& versao, const QString& nameSpace, const QString& tagGrupoMsg, bool gerarcUF);
    TKacTipoAmbiente tpAmb = taProducao;
    int cUF = 0;
    QString GerarXML() const;
    QString ObterNomeArquivo() const;

private:
    QString FVersao, FNameSpace, FtagGrupoMsg;
    bool FGerarcUF;
};

class TRetConsStatServ {
public:
    explicit TRetConsStatServ(const QString& tagGrupoMsg = {}) : FtagGrupoMsg(tagGrupoMsg) {}
    QString versao;
    TKacTipoAmbiente tpAmb = taProducao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    QDateTime dhRecbto;
    int tMed = 0;
    QDateTime dhRetorno;
    QString xObs;
    QString XmlRetorno;
    bool LerXml();

private:
    QString FtagGrupoMsg;
};

class TConsReciDFe {
public:
    TConsReciDFe(const QString& versao, const QString& nameSpace, const QString& tagGrupoMsg);
    TKacTipoAmbiente tpAmb = taProducao;
    QString nRec;
    QString GerarXML() const;
    QString ObterNomeArquivo() const;

private:
    QString FVersao, FNameSpace, FtagGrupoMsg;
};

struct TProtDFeCollectionItem {
    QString Id;
    TKacTipoAmbiente tpAmb = taProducao;
    QString verAplic, chDFe;
    QDateTime dhRecbto;
    QString nProt, digVal;
    int cStat = 0;
    QString xMotivo;
    QString XMLprotDFe; // the whole protocol element
    int cMSg = 0;
    QString xMsg;
};
using TProtDFeCollection = TColecao<TProtDFeCollectionItem>;

class TRetConsReciDFe {
public:
    explicit TRetConsReciDFe(const QString& tagGrupoMsg) : FtagGrupoMsg(tagGrupoMsg) {}
    QString versao;
    TKacTipoAmbiente tpAmb = taProducao;
    QString verAplic, nRec;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    int cMsg = 0;
    QString xMsg;
    TProtDFeCollection ProtDFe;
    QString XmlRetorno;
    bool LerXML();

private:
    QString FtagGrupoMsg;
};

struct TInfRec {
    QString nRec;
    QDateTime dhRecbto;
    int tMed = 0;
};

// The asynchronous authorisation answer (root as given).
class TretEnvDFe {
public:
    QString versao;
    TKacTipoAmbiente tpAmb = taProducao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    TInfRec infRec;
    QString XmlRetorno;
    bool LerXml();
};

class TConsSitNFe {
public:
    TKacTipoAmbiente tpAmb = taProducao;
    QString chNFe;
    QString Versao;
    QString GerarXML() const;
    QString ObterNomeArquivo() const;
};

} // namespace Kestro::PDV::Fiscal::NFe
