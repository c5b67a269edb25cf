/*
 * Joins a signed fiscal document and its authorisation protocol into one XML text. GerarXML is the
 * entry: it uses XML_DFe and XML_prot if either is filled, and otherwise has LerArquivos fill them
 * from the files named by the paths. LerArquivos takes the key from the document first, because
 * the protocol is then built from the properties, picked out of a receipt return by that key, or
 * rebuilt from a status-query return. GerarXML compares key and digest before it wraps the two.
 * The signed document is handled as plain text throughout, so no XML library writes it anew.
 */
#include "nfce/document/model/ProcDFe.h"

#include <QFile>
#include <QRegularExpression>

#include "foundation/core/Excecao.h"
#include "nfce/document/CodigosUF.h"
#include "nfce/document/TextoXml.h"
#include "nfce/xml/KacXmlDocument.h"

namespace Kestro::PDV::Fiscal::NFe {

namespace {

const QString kArquivoNaoEncontrado = QStringLiteral("Arquivo não encontrado");

// An empty path, a missing file and a file that cannot be opened all raise the same exception, so
// callers never take a failed open for an empty document.
QString LerArquivoTexto(const QString& caminho) {
    QFile f(caminho);
    if (caminho.isEmpty() || !f.exists() || !f.open(QIODevice::ReadOnly))
        throw Kestro::Exception(kArquivoNaoEncontrado);
    return QString::fromUtf8(f.readAll());
}

// Text between the first `inicio` and the next `fim`; empty when absent.
QString Entre(const QString& texto, const QString& inicio, const QString& fim, int de = 0) {
    const auto i = texto.indexOf(inicio, de);
    if (i < 0)
        return {};
    // With texto "x[ab]y", inicio "[" and fim "]", i is 1, a is 2 and f is 4, so mid(2, 2) gives
    // "ab". The end is sought only after the opening text.
    const auto a = i + inicio.size();
    const auto f = texto.indexOf(fim, a);
    return f < 0 ? QString() : texto.mid(a, f - a);
}

// XML allows a declaration only at the very start; left in place, it would end up inside the group
// element and break the result. A text without a declaration, or with one that is never closed,
// comes back unchanged.
QString RemoverPrimeiraDeclaracao(const QString& xml) {
    const auto i = xml.indexOf(QLatin1String("<?xml"));
    if (i < 0)
        return xml;
    const auto f = xml.indexOf(QLatin1String("?>"), i);
    if (f < 0)
        return xml;
    return xml.left(i) + xml.mid(f + 2);
}

// Goes once over the source characters, so the ampersand of an inserted entity is not escaped
// again.
QString Escapar(const QString& s) {
    QString r;
    r.reserve(s.size());
    for (QChar c : s) {
        switch (c.unicode()) {
        case '&': r += QLatin1String("&amp;"); break;
        case '<': r += QLatin1String("&lt;"); break;
        case '>': r += QLatin1String("&gt;"); break;
        default: r += c;
        }
    }
    return r;
}

QString Elemento(const QString& tag, const QString& conteudo) {
    return u'<' + tag + u'>' + conteudo + QLatin1String("</") + tag + u'>';
}

// Content of the first element `local` (any prefix); empty when absent.
QString ConteudoElemento(const QString& xml, const QString& local) {
    // The name must be followed by white space or the closing bracket, so a search for chNFe does
    // not match a longer name that starts the same way. The capture stops at the next opening
    // bracket and so holds no text of child elements.
    const QRegularExpression re(QStringLiteral("<(?:[A-Za-z_][\\w.-]*:)?%1(?:\\s[^>]*)?>([^<]*)<").arg(local));
    const auto m = re.match(xml);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// The access key in the document's Id attribute ("NFe" + 44 digits).
QString ChaveDoDocumento(const QString& xml, const QString& tagDFe) {
    // The prefix belongs to the search text and is left out of the result: with tagDFe "NFe", an
    // Id of "NFe3525" gives "3525".
    return Entre(xml, QStringLiteral("Id=\"") + tagDFe, QStringLiteral("\"")).trimmed();
}

} // namespace

TProcDFe::TProcDFe(const QString& versao, const QString& nameSpace, const QString& tagGrupo, const QString& tagDFe)
    : FVersao(versao), FNameSpace(nameSpace), FTagGrupo(tagGrupo), FTagDFe(tagDFe) {}

// A property added to the class has to be added here and in operator== too, as both list the
// members by hand.
void TProcDFe::Assign(const TProcDFe& o) {
    if (this == &o)
        return;
    PathDFe = o.PathDFe;
    PathRetConsReciDFe = o.PathRetConsReciDFe;
    PathRetConsSitDFe = o.PathRetConsSitDFe;
    Id = o.Id;
    tpAmb = o.tpAmb;
    verAplic = o.verAplic;
    chDFe = o.chDFe;
    dhRecbto = o.dhRecbto;
    nProt = o.nProt;
    digVal = o.digVal;
    cStat = o.cStat;
    xMotivo = o.xMotivo;
    cMsg = o.cMsg;
    xMsg = o.xMsg;
    XML_DFe = o.XML_DFe;
    XML_prot = o.XML_prot;
}

// dhRecbto compares as a moment: QDateTime treats 10:00 at -03:00 and 13:00 UTC as equal.
// TimeZoneConf and the construction texts take no part.
bool TProcDFe::operator==(const TProcDFe& o) const {
    return PathDFe == o.PathDFe && PathRetConsReciDFe == o.PathRetConsReciDFe &&
           PathRetConsSitDFe == o.PathRetConsSitDFe && Id == o.Id && tpAmb == o.tpAmb && verAplic == o.verAplic &&
           chDFe == o.chDFe && dhRecbto == o.dhRecbto && nProt == o.nProt && digVal == o.digVal &&
           cStat == o.cStat && xMotivo == o.xMotivo && cMsg == o.cMsg && xMsg == o.xMsg && XML_DFe == o.XML_DFe &&
           XML_prot == o.XML_prot;
}

QString TProcDFe::ProtocoloDasPropriedades() const {
    const QString tagProt = QStringLiteral("prot") + FTagDFe;
    QString dh;
    // Without a valid receipt moment dh stays empty, and the dhRecbto element is still written,
    // with no content.
    if (dhRecbto.isValid()) {
        // The receipt's state: the one of the authority's application, or
        // of the key for the contingency services ("SV...").
        QString uf = verAplic.left(2).toUpper();
        // A key starting with 35 hands 35 to CUFtoUF, so chDFe must be filled before this runs.
        if (uf == QLatin1String("SV"))
            uf = CUFtoUF(chDFe.left(2).toInt());
        dh = DataHoraComFusoUF(TimeZoneConf, uf, dhRecbto);
    }
    QString r;
    r += u'<' + tagProt + QStringLiteral(" versao=\"") + FVersao + QStringLiteral("\">");
    r += QStringLiteral("<infProt Id=\"ID") + Escapar(nProt) + QStringLiteral("\">");
    r += Elemento(QStringLiteral("tpAmb"), TipoAmbienteToStr(tpAmb));
    r += Elemento(QStringLiteral("verAplic"), Escapar(verAplic));
    r += Elemento(QStringLiteral("ch") + FTagDFe, Escapar(chDFe));
    r += Elemento(QStringLiteral("dhRecbto"), dh);
    r += Elemento(QStringLiteral("nProt"), Escapar(nProt));
    r += Elemento(QStringLiteral("digVal"), Escapar(digVal));
    r += Elemento(QStringLiteral("cStat"), QString::number(cStat));
    r += Elemento(QStringLiteral("xMotivo"), Escapar(xMotivo));
    r += Elemento(QStringLiteral("cMsg"), QString::number(cMsg));
    r += Elemento(QStringLiteral("xMsg"), Escapar(xMsg));
    r += QStringLiteral("</infProt></") + tagProt + u'>';
    return r;
}

// Returns true only when a protocol with a number was found for chDFe. XML_prot is emptied first
// and stays empty on a false return, while nProt is replaced as soon as the key matches. A missing
// file raises, because the file is read outside the try block.
bool TProcDFe::LerRetornoRecibo() {
    const QString texto = LerArquivoTexto(PathRetConsReciDFe);
    XML_prot.clear();
    try {
        Xml::TKacXmlDocument doc;
        doc.LoadFromXml(texto);
        const QString tagProt = QStringLiteral("prot") + FTagDFe;
        const QString tagCh = QStringLiteral("ch") + FTagDFe;
        // A batch answer may hold the protocols of several documents: take
        // the one of this document's key, never simply the first.
        for (const auto& prot : doc.Root().FindAllAnyNs(tagProt)) {
            Xml::TKacXmlNode info = prot.FindAnyNs(QStringLiteral("infProt"));
            Xml::TKacXmlNode ch = info ? info.FindAnyNs(tagCh) : prot.FindAnyNs(tagCh);
            if (Aparar(ch.Content()) != chDFe)
                continue;
            const Xml::TKacXmlNode numero = info ? info.FindAnyNs(QStringLiteral("nProt"))
                                                 : prot.FindAnyNs(QStringLiteral("nProt"));
            nProt = Aparar(numero.Content());
            if (nProt.isEmpty())
                return false;
            QString xml = prot.OuterXml();
            // An Id is added only when infProt has none: nProt 135 gives the Id "ID135".
            if (!xml.contains(QLatin1String("infProt Id")))
                xml.replace(QLatin1String("<infProt>"), QStringLiteral("<infProt Id=\"ID") + nProt + QStringLiteral("\">"));
            XML_prot = xml;
            return true;
        }
    } catch (const Kestro::Exception&) {
        // An unreadable return gives no protocol.
    }
    return false;
}

void TProcDFe::LerRetornoConsultaSituacao() {
    const QString texto = LerArquivoTexto(PathRetConsSitDFe);
    const QString cStatTexto = Entre(texto, QStringLiteral("<cStat>"), QStringLiteral("</cStat>")).trimmed();
    // The first cStat in the return decides where nProt and dhRecbto come from: infCanc for 101,
    // 151 or 155, infProt for any other value.
    const bool cancelado = cStatTexto == QLatin1String("101") || cStatTexto == QLatin1String("151") ||
                           cStatTexto == QLatin1String("155");
    const QString secao = cancelado ? Entre(texto, QStringLiteral("<infCanc"), QStringLiteral("</infCanc>"))
                                    : Entre(texto, QStringLiteral("<infProt"), QStringLiteral("</infProt>"));
    nProt = Entre(secao, QStringLiteral("<nProt>"), QStringLiteral("</nProt>"));

    // Copies the text without Escapar, because it comes from XML and is already escaped; a second
    // escaping would turn its entities into literal text. A tag that is not found gives an empty
    // element.
    auto doTexto = [](const QString& origem, const QString& tag) {
        return Elemento(tag, Entre(origem, u'<' + tag + u'>', QLatin1String("</") + tag + u'>'));
    };
    const QString tagProt = QStringLiteral("prot") + FTagDFe;
    QString r = u'<' + tagProt + QStringLiteral(" versao=\"") + FVersao + QStringLiteral("\">");
    r += QStringLiteral("<infProt Id=\"ID") + nProt + QStringLiteral("\">");
    r += doTexto(texto, QStringLiteral("tpAmb"));
    r += doTexto(texto, QStringLiteral("verAplic"));
    r += doTexto(texto, QStringLiteral("ch") + FTagDFe);
    r += doTexto(secao, QStringLiteral("dhRecbto"));
    r += doTexto(secao, QStringLiteral("nProt"));
    for (const char* tag : {"digVal", "cStat", "xMotivo", "cMsg", "xMsg"})
        r += doTexto(texto, QString::fromLatin1(tag));
    r += QStringLiteral("</infProt></") + tagProt + u'>';
    XML_prot = r;
}

// chDFe is taken from the document before any protocol is made, because the receipt search
// compares with it and the protocol built from the properties writes it.
bool TProcDFe::LerArquivos() {
    nProt = ApenasNumeros(nProt);
    const QString textoDFe = LerArquivoTexto(PathDFe);
    chDFe = ChaveDoDocumento(textoDFe, FTagDFe);
    if (chDFe.isEmpty())
        throw Kestro::Exception(QStringLiteral("Numero da chave da DFe:Nenhum valor informado"));

    // With no return file the protocol is built from the properties; with exactly one, that file
    // is read. With both paths set no branch runs and XML_prot stays as it was.
    const bool recibo = !PathRetConsReciDFe.isEmpty();
    const bool situacao = !PathRetConsSitDFe.isEmpty();
    if (!recibo && !situacao)
        XML_prot = ProtocoloDasPropriedades();
    else if (recibo && !situacao)
        LerRetornoRecibo();
    else if (situacao && !recibo)
        LerRetornoConsultaSituacao();
    // Set last, so that when a return file is missing, the exception leaves XML_DFe as it was and
    // a later GerarXML call can read the files again.
    XML_DFe = textoDFe;
    return !XML_prot.isEmpty();
}

QString TProcDFe::GerarXML() {
    // Files are read only when both texts are empty; a caller who sets just one of them gets an
    // empty result, not a mix with file content.
    if (XML_DFe.isEmpty() && XML_prot.isEmpty())
        LerArquivos();
    if (XML_DFe.isEmpty() || XML_prot.isEmpty())
        return {};

    // The protocol must be this document's: same key and, when the
    // authority gave one, the digest of this very signed text.
    const QString chaveDoc = ChaveDoDocumento(XML_DFe, FTagDFe);
    const QString chaveProt = ConteudoElemento(XML_prot, QStringLiteral("ch") + FTagDFe);
    if (!chaveProt.isEmpty() && chaveProt != chaveDoc)
        return {};
    const QString digestProt = ConteudoElemento(XML_prot, QStringLiteral("digVal"));
    if (!digestProt.isEmpty() && digestProt != ConteudoElemento(XML_DFe, QStringLiteral("DigestValue")))
        return {};

    const QString dfe = RemoverPrimeiraDeclaracao(XML_DFe);
    const QString prot = RemoverPrimeiraDeclaracao(XML_prot);
    // The protocol goes in as text: it must be one well-formed protocol
    // element, or the authorised form would be broken.
    try {
        Xml::TKacXmlDocument doc;
        doc.LoadFromXml(prot);
        // The local name is compared, so a prefix is accepted, but a whole return message given as
        // XML_prot is refused.
        if (doc.Root().LocalName() != QStringLiteral("prot") + FTagDFe)
            return {};
    } catch (const Kestro::Exception&) {
        return {};
    }
    // The element is found only if xmlns is its first attribute, one space after the name.
    // Whatever stands outside the element, such as an enclosing group, is dropped. Both marks are
    // put back around parte below, so the element comes out character for character as it stood in
    // XML_DFe.
    const QString inicio = u'<' + FTagDFe + QStringLiteral(" xmlns");
    const QString fim = QStringLiteral("</") + FTagDFe + u'>';
    const auto i = dfe.indexOf(inicio);
    QString parte;
    if (i >= 0) {
        const auto a = i + inicio.size();
        const auto f = dfe.indexOf(fim, a);
        if (f >= 0)
            parte = dfe.mid(a, f - a);
    }
    // Without the document element there is nothing to wrap.
    if (parte.isEmpty())
        return {};

    QString r = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    r += u'<' + FTagGrupo + u' ' + FNameSpace + QStringLiteral(" versao=\"") + FVersao + QStringLiteral("\">");
    r += inicio + parte + fim;
    r += prot;
    r += QStringLiteral("</") + FTagGrupo + u'>';
    return r;
}

} // namespace Kestro::PDV::Fiscal::NFe
