/*
 * Turns the text in XmlRetorno into the fields of a protocol-query answer. The header fields come
 * first, and the cStat among them decides whether the protocol and the cancellation return are
 * looked for. Events are read for every status, each handed as its own XML text to a TRetEventoNFe
 * that parses it again. An exception anywhere ends the read with false and leaves the fields
 * filled so far.
 */
#include "nfce/sefaz/nfe/RetConsSitNFe.h"

#include "nfce/document/reader/CamposLeitura.h"
#include "nfce/sefaz/nfe/MensagensNFe.h"
#include "nfce/xml/KacXmlDocument.h"

namespace Kestro::PDV::Fiscal::NFe {

using namespace Leitura;
using Xml::TKacXmlDocument;
using Xml::TKacXmlNode;

TRetConsSitNFe::TRetConsSitNFe(const QString& v)
    : protNFe(v, NameSpaceAtributoNFe(), QStringLiteral("nfeProc"), QStringLiteral("NFe")) {}

// The caller sets XmlRetorno first; an empty text returns false before any field is touched.
bool TRetConsSitNFe::LerXml() {
    if (XmlRetorno.isEmpty()) return false;
    try {
        TKacXmlDocument doc;
        doc.LoadFromXml(XmlRetorno);
        const TKacXmlNode r = doc.Root();
        if (!r) return false;
        versao = Atributo(r, "versao").trimmed();
        verAplic = Texto(r, "verAplic");
        tpAmb = StrToTipoAmbiente(Texto(r, "tpAmb"));
        cUF = Inteiro(r, "cUF");
        nRec = Texto(r, "nRec");
        cStat = Inteiro(r, "cStat");
        xMotivo = Texto(r, "xMotivo");
        dhRecbto = DataHora(r, "dhRecbto");
        chNfe = Texto(r, "chNFe");

        static const QList<int> comProtocolo{100, 101, 104, 120, 150, 151, 155};
        if (comProtocolo.contains(cStat)) {
            if (const TKacXmlNode p = Filho(r, "protNFe")) {
                // The element's text is kept even when it has no infProt, in which case the fields
                // of protNFe stay as they were.
                XMLprotNFe = p.OuterXmlAutonomo();
                if (const TKacXmlNode inf = Filho(p, "infProt")) {
                    protNFe.tpAmb = StrToTipoAmbiente(Texto(inf, "tpAmb"));
                    protNFe.verAplic = Texto(inf, "verAplic");
                    protNFe.chDFe = Texto(inf, "chNFe");
                    protNFe.dhRecbto = DataHora(inf, "dhRecbto");
                    protNFe.nProt = Texto(inf, "nProt");
                    protNFe.digVal = Texto(inf, "digVal");
                    protNFe.cStat = Inteiro(inf, "cStat");
                    protNFe.xMotivo = Texto(inf, "xMotivo");
                    protNFe.cMsg = Inteiro(inf, "cMsg");
                    protNFe.xMsg = Texto(inf, "xMsg");
                }
            }
        }
        // Reset before the test, so 0 afterwards means no infCanc was read, also when the object
        // has read another answer before.
        retCancNFe.cStat = 0;
        if (cStat == 101 || cStat == 151 || cStat == 155) {
            const TKacXmlNode rc = Filho(r, "retCancNFe");
            if (const TKacXmlNode inf = rc ? Filho(rc, "infCanc") : TKacXmlNode()) {
                retCancNFe.tpAmb = StrToTipoAmbiente(Texto(inf, "tpAmb"));
                retCancNFe.verAplic = Texto(inf, "verAplic");
                retCancNFe.cStat = Inteiro(inf, "cStat");
                retCancNFe.xMotivo = Texto(inf, "xMotivo");
                retCancNFe.cUF = Inteiro(inf, "cUF");
                retCancNFe.chNFE = Texto(inf, "chNFe");
                retCancNFe.dhRecbto = DataHora(inf, "dhRecbto");
                retCancNFe.nProt = Texto(inf, "nProt");
            }
        }
        // A fresh collection on each read keeps events of an earlier answer from piling up. An
        // answer without events leaves it empty, not null.
        procEventoNFe = std::make_unique<TRetEventoNFeCollection>();
        for (const TKacXmlNode& e : Filhos(r, "procEventoNFe")) {
            TRetEventoNFe& ev = procEventoNFe->New();
            ev.XmlRetorno = e.OuterXmlAutonomo();
            ev.XML = ev.XmlRetorno.toUtf8();
            // An event that cannot be read stays partly filled.
            (void)ev.LerXml();
        }
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace Kestro::PDV::Fiscal::NFe
