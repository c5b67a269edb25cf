/*
 * Builds the XML request that voids a range of document numbers, and reads back a request, an
 * answer or the stored pair of both. TinutDFe holds the request and embeds a TRetInutDFe for the
 * answer; the two share the group suffix and the number tag names given at construction. GerarXML
 * writes the request and derives ID, on which ObterNomeArquivo depends. Reading runs from LerXML,
 * which settles the byte encoding, to LerXMLFromString, which takes the request fields first and
 * then parses the same text again for the answer.
 */
#include "nfce/sefaz/nfe/InutNFe.h"

#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/LeituraXml.h"
#include "nfce/document/TextoXml.h"
#include "nfce/document/reader/CamposLeitura.h"
#include "nfce/sefaz/nfe/MensagensNFe.h"
#include "nfce/xml/KacXmlDocument.h"

#include <QFile>

namespace Kestro::PDV::Fiscal::NFe {

using namespace Leitura;
using Xml::TKacXmlDocument;
using Xml::TKacXmlNode;

namespace {

QString E(const QString& valor) { return valor.toHtmlEscaped(); }

// Only the value is escaped; the tag is written as it stands and must already be a valid element
// name.
QString Elemento(const QString& tag, const QString& valor) {
    return u'<' + tag + u'>' + E(valor) + QStringLiteral("</") + tag + u'>';
}

// The Latin-1 copy is a temporary that lives until the end of the full expression, so the pointer
// stays valid during the call but must not be kept.
TKacXmlNode FilhoNome(const TKacXmlNode& pai, const QString& nome) { return Filho(pai, nome.toLatin1().constData()); }
int InteiroNome(const TKacXmlNode& pai, const QString& nome) { return Inteiro(pai, nome.toLatin1().constData()); }

} // namespace

TRetInutDFe::TRetInutDFe(const QString& tagGrupoMsg, const QString& tagNumIni, const QString& tagNumFin)
    : FtagGrupoMsg(tagGrupoMsg), FtagNumIni(tagNumIni), FtagNumFin(tagNumFin) {}

// Parses XmlRetorno into the fields. They are assigned in document order with no reset, so a
// failure halfway leaves the earlier ones filled: a bad tpAmb, for example, leaves versao and Id
// read and cStat untouched.
bool TRetInutDFe::LerXml() {
    if (XmlRetorno.isEmpty()) return false;
    try {
        TKacXmlDocument doc;
        doc.LoadFromXml(XmlRetorno);
        const TKacXmlNode raiz = doc.Root();
        if (!raiz) return false;
        versao = Atributo(raiz, "versao").trimmed();
        TKacXmlNode inf;
        // In a stored pair the answer is a child of the root, and its own infInut is wanted, not
        // the request's. Otherwise the root is taken as the message itself and infInut is looked
        // for directly under it.
        if (const TKacXmlNode ret = FilhoNome(raiz, QStringLiteral("retInut") + FtagGrupoMsg)) inf = Filho(ret, "infInut");
        else inf = Filho(raiz, "infInut");
        // A root without infInut still counts as read: versao is set and the other fields keep
        // their values.
        if (!inf) return true;
        Id = Atributo(inf, "Id").trimmed();
        tpAmb = StrToTipoAmbiente(Texto(inf, "tpAmb"));
        verAplic = Texto(inf, "verAplic");
        cStat = Inteiro(inf, "cStat");
        xMotivo = Texto(inf, "xMotivo");
        cUF = Inteiro(inf, "cUF");
        ano = Inteiro(inf, "ano");
        CNPJ = ObterCNPJCPF(inf);
        Modelo = Inteiro(inf, "mod");
        Serie = Inteiro(inf, "serie");
        nNumIni = InteiroNome(inf, FtagNumIni);
        nNumFin = InteiroNome(inf, FtagNumFin);
        dhRecbto = DataHora(inf, "dhRecbto");
        nProt = Texto(inf, "nProt");
        xJust = Texto(inf, "xJust");
        return true;
    } catch (...) {
        return false;
    }
}

TinutDFe::TinutDFe(const QString& nameSpace, const QString& tagGrupoMsg, const QString& tagNumIni,
                   const QString& tagNumFin)
    : RetInutDFe(tagGrupoMsg, tagNumIni, tagNumFin),
      FpNameSpace(nameSpace),
      FptagGrupoMsg(tagGrupoMsg),
      FptagNumIni(tagNumIni),
      FptagNumFin(tagNumFin) {}

// Normalises the document number, derives ID, shortens ano and concatenates the request. The
// signature block is added only when signature.URI is filled, so a fresh object yields unsigned
// text.
QString TinutDFe::GerarXML() {
    const QString doc = ApenasLetrasENumeros(CNPJ).toUpper();
    // An 11-character document is treated as a CPF only for cUF 51; with another cUF it goes out
    // in a CNPJ element.
    const bool cpf = cUF == 51 && doc.size() == 11;
    const QString ano4 = PreencherEsquerda(QString::number(ano), 4, u'0', true);
    // With cUF 35, ano 2024, a 14-digit CNPJ, modelo 65, serie 1 and the range 10 to 12, the parts
    // are 35, 24, the CNPJ, 65, 001, 000000010 and 000000012: 41 digits. A CPF gets 000 in front
    // to fill the same 14 places.
    ID = QStringLiteral("ID") + PreencherEsquerda(QString::number(cUF), 2, u'0', true) + ano4.mid(2, 2) +
         (cpf ? QStringLiteral("000") + doc : doc) + PreencherEsquerda(QString::number(modelo), 2, u'0', true) +
         PreencherEsquerda(QString::number(serie), 3, u'0', true) +
         PreencherEsquerda(QString::number(nNumIni), 9, u'0', true) +
         PreencherEsquerda(QString::number(nNumFin), 9, u'0', true);
    // 2024 becomes 24 in the object itself. A second call pads 24 to 0024 and again takes 24, so
    // ID comes out the same.
    if (ano > 2000) ano -= 2000;

    const QString raiz = QStringLiteral("inut") + FptagGrupoMsg;
    QString x = u'<' + raiz + u' ' + FpNameSpace + QStringLiteral(" versao=\"") + E(Versao) + QStringLiteral("\">") +
                QStringLiteral("<infInut Id=\"") + E(ID) + QStringLiteral("\">") +
                Elemento(QStringLiteral("tpAmb"), TipoAmbienteToStr(tpAmb)) +
                Elemento(QStringLiteral("xServ"), QStringLiteral("INUTILIZAR")) +
                Elemento(QStringLiteral("cUF"), QString::number(cUF)) + Elemento(QStringLiteral("ano"), QString::number(ano)) +
                Elemento(cpf ? QStringLiteral("CPF") : QStringLiteral("CNPJ"), doc) +
                Elemento(QStringLiteral("mod"), QString::number(modelo)) +
                Elemento(QStringLiteral("serie"), QString::number(serie)) +
                Elemento(FptagNumIni, QString::number(nNumIni)) + Elemento(FptagNumFin, QString::number(nNumFin)) +
                Elemento(QStringLiteral("xJust"), xJust) + QStringLiteral("</infInut>");
    if (!signature.URI.isEmpty()) x += signature.GerarXML();
    return x + QStringLiteral("</") + raiz + u'>';
}

QString TinutDFe::ObterNomeArquivo() const { return RemoverPrefixoChave(ID) + QStringLiteral("-ped-inu.xml"); }

// Fills the request fields, then the answer in RetInutDFe. Nothing is cleared beforehand, so a
// text without infInut leaves the request fields of an earlier read in place.
bool TinutDFe::LerXMLFromString(const QString& xml) {
    TRetInutDFe ret(FptagGrupoMsg, FptagNumIni, FptagNumFin);
    try {
        TKacXmlDocument doc;
        doc.LoadFromXml(xml);
        TKacXmlNode pedido = doc.Root();
        if (pedido) {
            XML = xml;
            // Both sides are lowered, so ProcInutNFe and procInutNFe are both recognised. From
            // here on pedido is the inner request, which keeps the lookups below away from the
            // answer's infInut and Signature.
            if (pedido.LocalName().toLower() == QStringLiteral("procinut") + FptagGrupoMsg.toLower()) {
                Versao = Atributo(pedido, "versao").trimmed();
                pedido = FilhoNome(pedido, QStringLiteral("inut") + FptagGrupoMsg);
            }
        }
        if (const TKacXmlNode inf = Filho(pedido, "infInut")) {
            ID = Atributo(inf, "Id").trimmed();
            tpAmb = StrToTipoAmbiente(Texto(inf, "tpAmb"));
            cUF = Inteiro(inf, "cUF");
            ano = Inteiro(inf, "ano");
            CNPJ = ObterCNPJCPF(inf);
            modelo = Inteiro(inf, "mod");
            serie = Inteiro(inf, "serie");
            nNumIni = InteiroNome(inf, FptagNumIni);
            nNumFin = InteiroNome(inf, FptagNumFin);
            xJust = Texto(inf, "xJust");
        }
        for (const TKacXmlNode& f : pedido.Childrens())
            if (f.Name() == u"Signature") LerSignature(f, signature);
        ret.XmlRetorno = xml;
        if (ret.LerXml()) {
            // With no ID from the request part, the answer supplies both the Id and the
            // environment.
            if (ID.isEmpty()) {
                ID = ret.Id;
                tpAmb = ret.tpAmb;
            }
            TRetInutDFe& r = RetInutDFe;
            r.Id = ret.Id;
            r.tpAmb = ret.tpAmb;
            r.verAplic = ret.verAplic;
            r.cStat = ret.cStat;
            r.xMotivo = ret.xMotivo;
            r.cUF = ret.cUF;
            // An answer that carries no justification takes over the one read from the request.
            r.xJust = ret.xJust.isEmpty() ? xJust : ret.xJust;
            r.ano = ret.ano;
            r.CNPJ = ret.CNPJ;
            r.Modelo = ret.Modelo;
            r.Serie = ret.Serie;
            r.nNumIni = ret.nNumIni;
            r.nNumFin = ret.nNumFin;
            r.dhRecbto = ret.dhRecbto;
            r.nProt = ret.nProt;
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool TinutDFe::LerXML(const QString& caminhoArquivo) {
    QFile f(caminhoArquivo);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) return LerXMLFromString(QString::fromUtf8(bytes.mid(3)));
    // Without a byte-order mark: UTF-8 when it decodes, else the shops' code page.
    const QString utf8 = QString::fromUtf8(bytes);
    // Decoding as UTF-8 turns invalid bytes into the replacement character, which is what the test
    // looks for. The single byte E3 followed by a plain letter is invalid UTF-8, so such a file is
    // decoded as Windows-1252.
    return LerXMLFromString(utf8.contains(QChar::ReplacementCharacter) ? DeWindows1252(bytes) : utf8);
}

// The references nNFIni and nNFFin of this class are bound to nNumIni and nNumFin, so a write
// through either name changes the same number.
TinutNFe::TinutNFe()
    : TinutDFe(NameSpaceAtributoNFe(), QStringLiteral("NFe"), QStringLiteral("nNFIni"), QStringLiteral("nNFFin")) {}

TRetInutNFe::TRetInutNFe() : TRetInutDFe(QStringLiteral("NFe"), QStringLiteral("nNFIni"), QStringLiteral("nNFFin")) {}

} // namespace Kestro::PDV::Fiscal::NFe
