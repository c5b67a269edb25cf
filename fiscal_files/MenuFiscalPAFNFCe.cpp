/*
 * Turns a text file into a menuFiscal XML document, optionally signs it and saves it beside the
 * source. CarregarMenuFiscalDeArquivo resets the object, loads the text as Base64 and sets the
 * attributes; GerarXML then builds the document from those fields, and SaveToFile calls it before
 * writing. Loading must therefore come before generating. Signing borrows the SSL settings of the
 * owning component and changes them for the length of one call. The free functions at the end tie
 * the XML's path to that of the text file.
 */
#include "fiscal_files/MenuFiscalPAFNFCe.h"

#include <QFile>
#include <QFileInfo>

#include "foundation/config/CodificacaoTexto.h"
#include "foundation/core/ArquivoAtomico.h"
#include "foundation/core/PontoFalha.h"
#include "nfce/document/Signature.h"
#include "nfce/xml/KacXmlDocument.h"

namespace Kestro::PDV::Fiscal {

namespace {

// The leading space lets calls be chained straight after an element name, and the escaping keeps a
// quote or an ampersand in the value from ending the attribute early.
QString Atributo(const QString& nome, const QString& valor) {
    return QLatin1Char(' ') + nome + QStringLiteral("=\"") + valor.toHtmlEscaped() + QLatin1Char('"');
}

// The values the signer wrote, read back from its text.
NFe::TSignature LerAssinatura(const QByteArray& assinado) {
    Xml::TKacXmlDocument doc;
    doc.LoadFromXml(assinado);
    const Xml::TKacXmlNode assinatura = doc.Root().FindAnyNs(QStringLiteral("Signature"));
    const Xml::TKacXmlNode referencia =
        assinatura.FindAnyNs(QStringLiteral("SignedInfo")).FindAnyNs(QStringLiteral("Reference"));
    const Xml::TKacXmlNode certificado = assinatura.FindAnyNs(QStringLiteral("KeyInfo"))
                                             .FindAnyNs(QStringLiteral("X509Data"))
                                             .FindAnyNs(QStringLiteral("X509Certificate"));
    // The chained lookups above are tested once, here, before any value is copied into the result.
    if (!assinatura || !referencia || !certificado)
        throw EKacPAFNFCeException(QStringLiteral("Assinatura do menuFiscal incompleta"));
    NFe::TSignature r;
    r.URI = referencia.Attribute(QStringLiteral("URI")).Content();
    r.DigestValue = referencia.FindAnyNs(QStringLiteral("DigestValue")).Content();
    r.SignatureValue = assinatura.FindAnyNs(QStringLiteral("SignatureValue")).Content();
    r.X509Certificate = certificado.Content();
    return r;
}

} // namespace

// The numeral does not follow the enumerator's position: tnroArq_ControleDAV has ordinal 6 and
// gives "IV", so the text cannot be computed from the value.
QString TextoNumeroArquivo(TKacPAFNFCe_NumeroArquivo valor) {
    switch (valor) {
    case TKacPAFNFCe_NumeroArquivo::tnroArq_Registros: return QStringLiteral("I");
    case TKacPAFNFCe_NumeroArquivo::tnroArq_SaidasIdentCPFCNPJ: return QStringLiteral("II");
    case TKacPAFNFCe_NumeroArquivo::tnroArq_ReqExternasReg: return QStringLiteral("III");
    case TKacPAFNFCe_NumeroArquivo::tnroArq_ControleDAV: return QStringLiteral("IV");
    default: return {};
    }
}

// There is no default on purpose of the switch: each enumerator has its own case, so a compiler
// that warns about unhandled enumerators can point out a new one. The return below serves
// tarqBD_None.
QString TextoArquiteturaBD(TKacPAFNFCe_ArquiteturaBD valor) {
    switch (valor) {
    case TKacPAFNFCe_ArquiteturaBD::tarqBD_Local: return QStringLiteral("Banco de dados local");
    case TKacPAFNFCe_ArquiteturaBD::tarqBD_Interno: return QStringLiteral("Banco de dados interno");
    case TKacPAFNFCe_ArquiteturaBD::tarqBD_Corporativo: return QStringLiteral("Banco de dados corporativo");
    case TKacPAFNFCe_ArquiteturaBD::tarqBD_Nuvem: return QStringLiteral("Banco de dados na nuvem");
    case TKacPAFNFCe_ArquiteturaBD::tarqBD_None: break;
    }
    return {};
}

QString TextoArquiteturaSistema(TKacPAFNFCe_ArquiteturaSistema valor) {
    switch (valor) {
    case TKacPAFNFCe_ArquiteturaSistema::tarqSist_Local: return QStringLiteral("PAF-NFC-e local");
    case TKacPAFNFCe_ArquiteturaSistema::tarqSist_Interno: return QStringLiteral("PAF-NFC-e interno");
    case TKacPAFNFCe_ArquiteturaSistema::tarqSist_Corporativo: return QStringLiteral("PAF-NFC-e corporativo");
    case TKacPAFNFCe_ArquiteturaSistema::tarqSist_Nuvem: return QStringLiteral("PAF-NFC-e nuvem");
    case TKacPAFNFCe_ArquiteturaSistema::tarqSist_None: break;
    }
    return {};
}

// ---- base ----

void TKacPAFNFCe_BaseFile::GerarXML(bool) {
    // The base methods are not pure virtual, so a derived type may override only some of them;
    // calling one it left out raises at run time.
    throw EKacPAFNFCeException(QStringLiteral("Método não implementado \"GerarXML\""));
}
void TKacPAFNFCe_BaseFile::LoadFromFile(const QString&) {
    throw EKacPAFNFCeException(QStringLiteral("Método não implementado \"LoadFromFile\""));
}
void TKacPAFNFCe_BaseFile::SaveToFile(const QString&, bool) {
    throw EKacPAFNFCeException(QStringLiteral("Método não implementado \"SaveToFile\""));
}

// ---- menuFiscal ----

void TKacPAFNFCe_MenuFiscal::Inicializar() {
    // Resets the inputs of the document only. FXMLOriginal and FXMLAssinado keep the last
    // generated text until GerarXML runs again.
    Arquivo.clear();
    ArquivoBase64.clear();
    NumeroArquivo = TKacPAFNFCe_NumeroArquivo::tnroArq_None;
    ArquiteturaBD = TKacPAFNFCe_ArquiteturaBD::tarqBD_None;
    ArquiteturaSistema = TKacPAFNFCe_ArquiteturaSistema::tarqSist_None;
    DataGeracaoArquivo = HoraGeracaoArquivo = QDateTime();
    Signature.Clear();
}

void TKacPAFNFCe_MenuFiscal::LoadFromFile(const QString& arquivo) {
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw EKacPAFNFCeException(QStringLiteral("Arquivo: ") + arquivo + QStringLiteral(" não encontrado!"));
    QString texto = Infraestrutura::CodificacaoWin1252()->Decodificar(f.readAll());
    // CR LF must be reduced first. If lone CRs were replaced before it, "a\r\nb" would become
    // "a\n\nb" and gain an empty line.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    // Drops one final break, because split would otherwise return an extra empty line.
    // "A\r\nB\r\n" and "A\nB" both end up as "A\r\nB\r\n".
    if (texto.endsWith(u'\n')) texto.chop(1);
    Arquivo.clear();
    // Tests the file's size, not the text: splitting an empty string yields one empty line, so an
    // empty file would gain a CR LF. A file holding just one line break has an empty text here
    // too, but must keep that line.
    if (f.size() > 0)
        for (const QString& linha : texto.split(u'\n'))
            Arquivo += linha + QStringLiteral("\r\n");
    // Encoded from the rebuilt Arquivo, so the embedded content has CR LF line ends even when the
    // file used LF alone.
    ArquivoBase64 = QString::fromLatin1(Infraestrutura::CodificacaoWin1252()->Codificar(Arquivo).toBase64());
}

void TKacPAFNFCe_MenuFiscal::GerarXML(bool assinar) {
    // Called once without and once with the Signature text, so the arquivo element is identical in
    // what is signed and in what is saved. Any change to the signed content between the two calls
    // would make the digest wrong.
    auto documento = [this](const QString& assinatura) {
        QString a;
        if (NumeroArquivo != TKacPAFNFCe_NumeroArquivo::tnroArq_None)
            a += Atributo(QStringLiteral("nroArquivo"), TextoNumeroArquivo(NumeroArquivo));
        // Unlike the number and architecture attributes, data and hora are written even without a
        // value, as empty text. 5 March 2024 at 09:05:07 gives "05032024" and "090507".
        a += Atributo(QStringLiteral("data"), DataGeracaoArquivo.isValid()
                                                  ? DataGeracaoArquivo.toString(QStringLiteral("ddMMyyyy"))
                                                  : QString());
        a += Atributo(QStringLiteral("hora"),
                      HoraGeracaoArquivo.isValid() ? HoraGeracaoArquivo.toString(QStringLiteral("HHmmss")) : QString());
        if (ArquiteturaBD != TKacPAFNFCe_ArquiteturaBD::tarqBD_None)
            a += Atributo(QStringLiteral("arqBD"), TextoArquiteturaBD(ArquiteturaBD));
        if (ArquiteturaSistema != TKacPAFNFCe_ArquiteturaSistema::tarqSist_None)
            a += Atributo(QStringLiteral("arqSist"), TextoArquiteturaSistema(ArquiteturaSistema));
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><menuFiscal xmlns=\"") +
               QString::fromLatin1(NamespaceMenuFiscalPAFNFCe) + QStringLiteral("\"><arquivo") + a + QLatin1Char('>') +
               ArquivoBase64.toHtmlEscaped() + QStringLiteral("</arquivo>") + assinatura +
               QStringLiteral("</menuFiscal>");
    };
    FXMLOriginal = documento({});
    // SaveToFile prefers FXMLAssinado whenever it is filled, so the result of an earlier signed
    // run must not survive an unsigned or failed one.
    FXMLAssinado.clear();
    if (!assinar) return;

    // The element is rebuilt from what the signer wrote, so the signer must
    // use the algorithms it names; the component's own settings come back after.
    TDFeSSL& ssl = FDono.SSL();
    const TSSLDgst digest = ssl.SSLDgst;
    const TSSLC14NMode c14n = ssl.SSLC14NMode;
    ssl.SSLDgst = TSSLDgst::dgstSHA1;
    ssl.SSLC14NMode = TSSLC14NMode::cmC14N_1_0;
    QByteArray assinado;
    // Both ways out restore the two settings: the catch when the signer raises, the lines after it
    // on success. Other users of the same component would otherwise inherit SHA-1.
    try {
        assinado = ssl.Assinar(FXMLOriginal.toUtf8(), QStringLiteral("menuFiscal"), QStringLiteral("arquivo"));
    } catch (...) {
        ssl.SSLDgst = digest;
        ssl.SSLC14NMode = c14n;
        throw;
    }
    ssl.SSLDgst = digest;
    ssl.SSLC14NMode = c14n;
    // Runs after the settings are back, so an incomplete signature raising here cannot leave them
    // changed.
    Signature = LerAssinatura(assinado);
    // After signing, both members hold the signed text; the unsigned one is no longer available.
    FXMLOriginal = FXMLAssinado = documento(Signature.GerarXML());
}

void TKacPAFNFCe_MenuFiscal::SaveToFile(const QString& arquivoXML, bool assinar) {
    // An exception here leaves the target file untouched, since writing starts only afterwards.
    GerarXML(assinar);
    const QString& xml = FXMLAssinado.isEmpty() ? FXMLOriginal : FXMLAssinado;
    QByteArray bytes;
    Infraestrutura::CodificarTextoSemPerda(xml + QStringLiteral("\r\n"), Infraestrutura::CodificacaoWin1252().get(),
                                           bytes);
    GravarArquivoAtomico(arquivoXML, bytes);
}

// ---- component ----

TKacPAFNFCe::TKacPAFNFCe() : FMenuFiscal(std::make_unique<TKacPAFNFCe_MenuFiscal>(*this)) {}

TKacPAFNFCe::~TKacPAFNFCe() = default;

bool CarregarMenuFiscalDeArquivo(TKacPAFNFCe_MenuFiscal& menuFiscal, const QString& arquivo, const QDateTime& momento) {
    // Returns before Inicializar, so on false the object keeps its former content. A directory
    // also gives false. A file that exists but cannot be opened raises in LoadFromFile instead.
    if (arquivo.trimmed().isEmpty() || !QFileInfo(arquivo).isFile()) return false;
    menuFiscal.Inicializar();
    menuFiscal.LoadFromFile(arquivo);
    menuFiscal.NumeroArquivo = TKacPAFNFCe_NumeroArquivo::tnroArq_Registros;
    // The same moment goes into both fields; GerarXML takes the day from one and the time from the
    // other.
    menuFiscal.DataGeracaoArquivo = momento;
    menuFiscal.HoraGeracaoArquivo = momento;
    menuFiscal.ArquiteturaBD = TKacPAFNFCe_ArquiteturaBD::tarqBD_Interno;
    menuFiscal.ArquiteturaSistema = TKacPAFNFCe_ArquiteturaSistema::tarqSist_Interno;
    return true;
}

// The suffix is appended, not exchanged: "reg.txt" becomes "reg.txt.xml". Removal and writing both
// take the path from here, so they act on the same file.
QString CaminhoXMLComplementarPAF(const QString& arquivo) { return arquivo + QStringLiteral(".xml"); }

void RemoverXMLComplementarPAF(const QString& arquivo) {
    const QString xml = CaminhoXMLComplementarPAF(arquivo);
    // Having nothing to remove is a normal outcome, and the point named below is then not reached.
    if (!QFileInfo::exists(xml)) return;
    RemoverArquivoDuravel(xml);
    PontoFalha("arquivo_fiscal.xml_anterior_removido");
}

bool GravarXMLComplementarPAF(TKacPAFNFCe& componente, bool modoNFCe, const QString& arquivo,
                              const QDateTime& momento) {
    // Outside NFC-e mode the short circuit skips even the look at the file, and the component's
    // MenuFiscal stays as it was.
    if (!modoNFCe || !CarregarMenuFiscalDeArquivo(componente.MenuFiscal(), arquivo, momento)) return false;
    componente.MenuFiscal().SaveToFile(CaminhoXMLComplementarPAF(arquivo), true);
    return true;
}

} // namespace Kestro::PDV::Fiscal
