#pragma once
// The number-voiding request (inutNFe) and its answer (retInutNFe).
// TinutDFe/TRetInutDFe take the group suffix, the namespace attribute and
// the names of the two number elements as arguments; TinutNFe/TRetInutNFe
// have the NF-e ones fixed (suffix "NFe", nNFIni and nNFFin).
//
// GerarXML writes every value escaped as XML content (callers pass the
// justification as typed, "&" included) and checks nothing: the schema and
// the authority judge the values. Readers find elements by local name in
// any namespace and return false on any failure (an environment other than
// 1 or 2 included), keeping what was read. One object, one thread.
#include "nfce/document/ConversaoDFe.h"
#include "nfce/document/Signature.h"

#include <QDateTime>
#include <QString>

namespace Kestro::PDV::Fiscal::NFe {

class TRetInutDFe {
public:
    TRetInutDFe(const QString& tagGrupoMsg, const QString& tagNumIni, const QString& tagNumFin);
    virtual ~TRetInutDFe() = default;

    QString versao, Id;
    TKacTipoAmbiente tpAmb = taProducao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo, xJust;
    int cUF = 0, ano = 0;
    QString CNPJ;
    int Modelo = 0, Serie = 0, nNumIni = 0, nNumFin = 0;
    QDateTime dhRecbto;
    QString nProt;
    QString XmlRetorno;

    bool LerXml();

private:
    QString FtagGrupoMsg, FtagNumIni, FtagNumFin;
};

class TinutDFe {
public:
    TinutDFe(const QString& nameSpace, const QString& tagGrupoMsg, const QString& tagNumIni, const QString& tagNumFin);
    virtual ~TinutDFe() = default;
    TinutDFe(const TinutDFe&) = delete;
    TinutDFe& operator=(const TinutDFe&) = delete;

    TKacTipoAmbiente tpAmb = taProducao;
    int cUF = 0;
    int ano = 0; // four digits or the last two; GerarXML keeps the last two
    QString CNPJ; // or a CPF
    int modelo = 0, serie = 0, nNumIni = 0, nNumFin = 0;
    QString xJust;
    QString ID; // "ID" + 41 digits (with a CNPJ), built by GerarXML or read
    QString Versao;
    TRetInutDFe RetInutDFe;
    TSignature signature;
    QString XML; // the text last read

    // The request; sets ID and reduces ano.
    QString GerarXML();
    // The Id's digits + "-ped-inu.xml".
    QString ObterNomeArquivo() const;
    // A request, or a stored procInutNFe (the request and its answer).
    bool LerXMLFromString(const QString& xml);
    bool LerXML(const QString& caminhoArquivo);

private:
    QString FpNameSpace, FptagGrupoMsg, FptagNumIni, FptagNumFin;
};

class TinutNFe : public TinutDFe {
public:
    TinutNFe();
    int& nNFIni = nNumIni;
    int& nNFFin = nNumFin;
    TRetInutDFe& RetInutNFe = RetInutDFe;
};

class TRetInutNFe : public TRetInutDFe {
public:
    TRetInutNFe();
    TRetInutNFe(const TRetInutNFe&) = delete;
    TRetInutNFe& operator=(const TRetInutNFe&) = delete;
    int& nNFIni = nNumIni;
    int& nNFFin = nNumFin;
};

} // namespace Kestro::PDV::Fiscal::NFe
