/*
 * Builds the XML text of three requests and reads three kinds of answer into plain fields. On the
 * request side the caller sets the public fields, GerarXML joins the text and ObterNomeArquivo
 * gives a file name for it. On the answer side the caller fills XmlRetorno first; Ler then parses
 * it and hands the root to a lambda. The parsed document is local to Ler, so the lambdas copy out
 * texts, numbers and dates and keep no node.
 */
#include "nfce/sefaz/nfe/MensagensNFe.h"

#include "foundation/core/RelogioPrograma.h"
#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/TextoXml.h"
#include "nfce/document/reader/CamposLeitura.h"
#include "nfce/document/writer/NFeXmlWriter.h"
#include "nfce/xml/KacXmlDocument.h"

namespace Kestro::PDV::Fiscal::NFe {

using namespace Leitura;
using Xml::TKacXmlDocument;
using Xml::TKacXmlNode;

namespace {

QString E(const QString& valor) { return valor.toHtmlEscaped(); }

// nameSpace goes in unescaped because it is a complete attribute, quotes included, as
// NameSpaceAtributoNFe returns it; escaping would spoil those quotes. versao is a bare value and
// is escaped.
QString Raiz(const QString& nome, const QString& nameSpace, const QString& versao) {
    return u'<' + nome + u' ' + nameSpace + QStringLiteral(" versao=\"") + E(versao) + QStringLiteral("\">");
}

// Parses the answer; a strict environment code; false on any failure.
template <typename F>
bool Ler(const QString& xml, F&& lerRaiz) {
    if (xml.isEmpty()) return false;
    try {
        TKacXmlDocument doc;
        doc.LoadFromXml(xml);
        const TKacXmlNode raiz = doc.Root();
        if (!raiz) return false;
        lerRaiz(raiz);
        return true;
    } catch (...) {
        return false;
    }
}

TKacTipoAmbiente Ambiente(const TKacXmlNode& no) { return StrToTipoAmbiente(Texto(no, "tpAmb")); }

} // namespace

QString NameSpaceAtributoNFe() { return QStringLiteral("xmlns=\"%1\"").arg(QString::fromLatin1(NamespaceNFe)); }

TConsStatServ::TConsStatServ(const QString& versao, const QString& nameSpace, const QString& tagGrupoMsg, bool gerarcUF)
    : FVersao(versao), FNameSpace(nameSpace), FtagGrupoMsg(tagGrupoMsg), FGerarcUF(gerarcUF) {}

QString TConsStatServ::GerarXML() const {
    const QString raiz = QStringLiteral("consStatServ") + FtagGrupoMsg;
    QString x = Raiz(raiz, FNameSpace, FVersao) + QStringLiteral("<tpAmb>") + TipoAmbienteToStr(tpAmb) + QStringLiteral("</tpAmb>");
    // The layout is an ordered sequence, so cUF has to stand between tpAmb and xServ. It is left
    // out when the constructor received gerarcUF false.
    if (FGerarcUF) x += QStringLiteral("<cUF>%1</cUF>").arg(cUF);
    return x + QStringLiteral("<xServ>STATUS</xServ></") + raiz + u'>';
}

QString TConsStatServ::ObterNomeArquivo() const {
    return Kestro::Relogio::Agora().toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral("-ped-sta.xml");
}

bool TRetConsStatServ::LerXml() {
    return Ler(XmlRetorno, [this](const TKacXmlNode& r) {
        versao = Atributo(r, "versao").trimmed();
        tpAmb = Ambiente(r);
        verAplic = Texto(r, "verAplic");
        cStat = Inteiro(r, "cStat");
        xMotivo = Texto(r, "xMotivo");
        cUF = Inteiro(r, "cUF");
        dhRecbto = DataHora(r, "dhRecbto");
        tMed = Inteiro(r, "tMed");
        dhRetorno = DataHora(r, "dhRetorno");
        xObs = Texto(r, "xObs");
    });
}

TConsReciDFe::TConsReciDFe(const QString& versao, const QString& nameSpace, const QString& tagGrupoMsg)
    : FVersao(versao), FNameSpace(nameSpace), FtagGrupoMsg(tagGrupoMsg) {}

QString TConsReciDFe::GerarXML() const {
    const QString raiz = QStringLiteral("consReci") + FtagGrupoMsg;
    return Raiz(raiz, FNameSpace, FVersao) + QStringLiteral("<tpAmb>") + TipoAmbienteToStr(tpAmb) +
           QStringLiteral("</tpAmb><nRec>") + E(nRec) + QStringLiteral("</nRec></") + raiz + u'>';
}

QString TConsReciDFe::ObterNomeArquivo() const { return ApenasNumeros(nRec) + QStringLiteral("-ped-rec.xml"); }

bool TRetConsReciDFe::LerXML() {
    return Ler(XmlRetorno, [this](const TKacXmlNode& r) {
        versao = Atributo(r, "versao").trimmed();
        tpAmb = Ambiente(r);
        verAplic = Texto(r, "verAplic");
        nRec = Texto(r, "nRec");
        cStat = Inteiro(r, "cStat");
        xMotivo = Texto(r, "xMotivo");
        cUF = Inteiro(r, "cUF");
        cMsg = Inteiro(r, "cMsg");
        xMsg = Texto(r, "xMsg");
        // Emptied first because New adds to the collection: a second reading on the same object
        // would otherwise keep the protocols of the first.
        ProtDFe.Clear();
        // The suffix given to the constructor picks the names: with NFe this looks for protNFe,
        // and the key below is read from chNFe.
        for (const TKacXmlNode& p : r.FindAllAnyNs(QStringLiteral("prot") + FtagGrupoMsg)) {
            TProtDFeCollectionItem& item = ProtDFe.New();
            // Stored before infProt is looked for, so a protocol without that group still yields
            // an item, with its XML and cStat 0.
            item.XMLprotDFe = p.OuterXmlAutonomo();
            const TKacXmlNode inf = p.FindAnyNs(QStringLiteral("infProt"));
            if (!inf) continue;
            item.Id = Atributo(inf, "Id").trimmed();
            item.tpAmb = Ambiente(inf);
            item.verAplic = Texto(inf, "verAplic");
            // The Latin-1 temporary lives until the end of this statement, so the pointer is valid
            // during the call. Kept in a pointer variable for a later statement, it would dangle.
            item.chDFe = Texto(inf, ("ch" + FtagGrupoMsg.toLatin1()).constData());
            item.dhRecbto = DataHora(inf, "dhRecbto");
            item.nProt = Texto(inf, "nProt");
            item.digVal = Texto(inf, "digVal");
            item.cStat = Inteiro(inf, "cStat");
            item.xMotivo = Texto(inf, "xMotivo");
            item.cMSg = Inteiro(inf, "cMsg");
            item.xMsg = Texto(inf, "xMsg");
        }
    });
}

bool TretEnvDFe::LerXml() {
    return Ler(XmlRetorno, [this](const TKacXmlNode& r) {
        versao = Atributo(r, "versao").trimmed();
        tpAmb = Ambiente(r);
        cUF = Inteiro(r, "cUF");
        verAplic = Texto(r, "verAplic");
        cStat = Inteiro(r, "cStat");
        xMotivo = Texto(r, "xMotivo");
        // Without infRec the group is left as it was: on a fresh object, an empty nRec and tMed 0.
        if (const TKacXmlNode rec = r.FindAnyNs(QStringLiteral("infRec"))) {
            infRec.nRec = Texto(rec, "nRec");
            infRec.dhRecbto = DataHora(rec, "dhRecbto");
            infRec.tMed = Inteiro(rec, "tMed");
        }
    });
}

QString TConsSitNFe::GerarXML() const {
    // The four values go through one arg call, which replaces the markers in a single pass. With
    // chained calls, a marker such as %2 inside a value would be replaced as well.
    return QStringLiteral("<consSitNFe xmlns=\"%1\" versao=\"%2\"><tpAmb>%3</tpAmb><xServ>CONSULTAR</xServ><chNFe>%4</chNFe></consSitNFe>")
        .arg(QString::fromLatin1(NamespaceNFe), E(Versao), TipoAmbienteToStr(tpAmb), E(chNFe));
}

QString TConsSitNFe::ObterNomeArquivo() const { return RemoverPrefixoChave(chNFe) + QStringLiteral("-ped-sit.xml"); }

} // namespace Kestro::PDV::Fiscal::NFe
