/*
 * Puts certificate, hash, signature and HTTP calls behind one facade that delegates to three
 * replaceable back ends (crypt, HTTP, XML signing), each built with a reference to the facade.
 * Clear installs the plain base classes, so the back end pointers are set from construction on,
 * and the SetSSL...Lib setters swap them. The setters of the certificate's source and password
 * drop a loaded certificate, which is then loaded again on demand. Sends take turns on
 * FHttpSendCriticalSection or run in a TDFeSendThread with a deadline, while FMutexEnvioAtual
 * guards the pointer through which Abortar reaches the running thread.
 */
#include "nfce/sefaz/ssl/DFeSSL.h"

#include "foundation/core/Hash.h"
#include "nfce/document/DFeException.h"
#include "nfce/document/ValidadorDocumentos.h"
#include "nfce/sefaz/ssl/DFeHttpCurl.h"
#include "nfce/sefaz/ssl/DFeOpenSSL.h"
#include "nfce/sefaz/ssl/DFeSendThread.h"
#include "nfce/sefaz/ssl/DFeXmlSignLibXml2.h"
#include "nfce/xml/KacXmlDocument.h"

#include <QFile>
#include <QRandomGenerator>

namespace Kestro::PDV::Fiscal {

namespace {

// XOR with a repeating key is its own inverse, so one function both masks and unmasks: 0x41 with
// key byte 0x0F gives 0x4E, and 0x4E with 0x0F gives 0x41 again. With a 32-byte key, byte 32 of
// the value meets key byte 0. The empty test also keeps the modulo from dividing by zero.
QByteArray Mascarar(const QByteArray& valor, const QByteArray& chave) {
    if (valor.isEmpty() || chave.isEmpty()) return valor;
    QByteArray r = valor;
    for (int i = 0; i < r.size(); ++i) r[i] = char(r[i] ^ chave[i % chave.size()]);
    return r;
}

// Zeroes the bytes before letting go of the buffer; clear alone would release it with its content
// still in memory.
void Apagar(QByteArray& b) {
    b.fill('\0');
    b.clear();
}

// The XML declaration when the text is declared UTF-8 ("encoding" before
// "utf-8" within its first 50 characters).
// The caller's UTF-8 declaration, put back on the signed text; a line
// break in it becomes the blank it stands for (the signed text has none).
QByteArray DeclaracaoUtf8(const QByteArray& xml) {
    // The lower-case copy serves the search only; the declaration returned keeps the caller's own
    // spelling. In <?xml version="1.0" encoding="UTF-8"?> "encoding" is found at 20 and "utf-8" at
    // 30, so the text qualifies. A declaration that names no UTF-8 gives an empty result, which
    // AssinarTexto takes as nothing to put back.
    const QByteArray inicio = xml.left(50).toLower();
    const int enc = inicio.indexOf("encoding");
    if (enc < 0 || inicio.indexOf("utf-8", enc) < 0) return {};
    const int a = xml.indexOf("<?");
    const int b = a < 0 ? -1 : xml.indexOf("?>", a);
    if (b < 0) return {};
    QByteArray d = xml.mid(a, b + 2 - a);
    // The pair goes first so that it becomes one blank; the loop below would turn it into two.
    d.replace("\r\n", " ");
    for (char& c : d)
        if (c == '\r' || c == '\n') c = ' ';
    return d;
}

// Reduces a formatted number to what can be compared: "12.345.678/0001-95" becomes
// "12345678000195". Letters are kept, in upper case, so a number containing them keeps its length;
// accented letters and other non-ASCII characters are dropped.
QString SomenteLetrasEDigitos(const QString& s) {
    QString r;
    for (QChar c : s)
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) r += c.toUpper();
    return r;
}

// Being noreturn, it lets the refused cases in the setters below stand without a break. It throws
// before those setters have changed anything, so a refused value leaves the current back end in
// use.
[[noreturn]] void Recusar(const char* ajuste, const char* valor) {
    throw EKacDFeException(QStringLiteral("%1: \"%2\" não suportado nesta versão do sistema")
                               .arg(QString::fromLatin1(ajuste), QString::fromLatin1(valor)));
}

} // namespace

// The list of abandoned sends must exist before the object is used, as the destructor waits on it;
// Clear then supplies the defaults and the three base back ends.
TDFeSSL::TDFeSSL() : FEnviosAbandonados(std::make_shared<TEnviosAbandonados>()) { Clear(); }

TDFeSSL::~TDFeSSL() {
    // They hold the send lock and read nothing else of the facade.
    FEnviosAbandonados->AguardarTodos();
    // The certificate is unloaded while the facade's fields still exist, since the back end holds
    // a reference to this object; only then are password, mask and PFX bytes wiped.
    if (FSSLCryptClass) FSSLCryptClass->DescarregarCertificado();
    Apagar(FSenhaMascarada);
    Apagar(FChaveMascara);
    Apagar(FDadosPFX);
}

// Returns the facade to its defaults and to the base back ends, so the libraries have to be chosen
// again afterwards. Fields are assigned directly, not through their setters, as everything is
// reset together. The AntesDeAssinar handler is left in place.
void TDFeSSL::Clear() {
    SSLType = TSSLType::LT_TLSv1_2;
    SSLDgst = TSSLDgst::dgstSHA1;
    SSLC14NMode = TSSLC14NMode::cmC14N_1_0;
    StoreLocation = TSSLStoreLocation::slCurrentUser;
    StoreName = QStringLiteral("My");
    FArquivoPFX.clear();
    Apagar(FDadosPFX);
    FURLPFX.clear();
    FNumeroSerie.clear();
    PastaPFX.clear();
    EmissorCertificado.clear();
    ModuloPKCS11.clear();
    Apagar(FSenhaMascarada);
    Apagar(FChaveMascara);
    ProxyHost.clear();
    ProxyPort.clear();
    ProxyUser.clear();
    Apagar(ProxyPass);
    // Milliseconds. EnviarPorThread takes zero or a negative value as no limit.
    TimeOut = 5000;
    TimeOutPorThread = false;
    ArquivoCA.clear();
    NameSpaceURI.clear();
    UseCertificateHTTP = true;
    // Null only on the first call, from the constructor. Later the old back end must release its
    // certificate before make_unique replaces it below.
    if (FSSLCryptClass) FSSLCryptClass->DescarregarCertificado();
    FSSLCryptLib = TSSLCryptLib::cryNone;
    FSSLHttpLib = TSSLHttpLib::httpNone;
    FSSLXmlSignLib = TSSLXmlSignLib::xsNone;
    FSSLCryptClass = std::make_unique<TDFeSSLCryptClass>(*this);
    FSSLHttpClass = std::make_unique<TDFeSSLHttpClass>(*this);
    FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignClass>(*this);
}

// ------------------------------------------------------------ back ends

void TDFeSSL::SetSSLCryptLib(TSSLCryptLib valor) {
    // Choosing the library already in use keeps the loaded certificate. The comparison is by enum
    // value, so going from cryOpenSSL to cryWinCrypt does build a new object and drops the
    // certificate, although both use the same class.
    if (valor == FSSLCryptLib) return;
    std::unique_ptr<TDFeSSLCryptClass> novo;
    switch (valor) {
    case TSSLCryptLib::cryCapicom: Recusar("SSLCryptLib", "cryCapicom");
    case TSSLCryptLib::cryCNGCrypt: Recusar("SSLCryptLib", "cryCNGCrypt");
    case TSSLCryptLib::cryOpenSSL:
    case TSSLCryptLib::cryWinCrypt: novo = std::make_unique<TDFeOpenSSLCrypt>(*this); break;
    case TSSLCryptLib::cryNone: novo = std::make_unique<TDFeSSLCryptClass>(*this); break;
    }
    // Reached only once the new back end exists: if building it throws, the old one stays with its
    // certificate.
    FSSLCryptClass->DescarregarCertificado();
    FSSLCryptClass = std::move(novo);
    FSSLCryptLib = valor;
}

void TDFeSSL::SetSSLHttpLib(TSSLHttpLib valor) {
    if (valor == FSSLHttpLib) return;
    std::unique_ptr<TDFeSSLHttpClass> novo;
    switch (valor) {
    case TSSLHttpLib::httpIndy: Recusar("SSLHttpLib", "httpIndy");
    // These three values share the curl back end; the chosen one is still remembered in
    // FSSLHttpLib.
    case TSSLHttpLib::httpWinINet:
    case TSSLHttpLib::httpWinHttp:
    case TSSLHttpLib::httpOpenSSL: novo = std::make_unique<TDFeHttpCurl>(*this); break;
    case TSSLHttpLib::httpNone: novo = std::make_unique<TDFeSSLHttpClass>(*this); break;
    }
    // A send uses the back end under this same lock, so the swap waits for it to end instead of
    // destroying the object in mid-call. Building the new object needs no lock.
    std::lock_guard trava(FHttpSendCriticalSection);
    FSSLHttpClass = std::move(novo);
    FSSLHttpLib = valor;
}

// Follows the same pattern as the other two setters: build first, then replace, so a refused value
// changes nothing. There is no certificate to unload here, as that belongs to the crypt back end.
void TDFeSSL::SetSSLXmlSignLib(TSSLXmlSignLib valor) {
    if (valor == FSSLXmlSignLib) return;
    std::unique_ptr<TDFeSSLXmlSignClass> novo;
    switch (valor) {
    case TSSLXmlSignLib::xsXmlSec: Recusar("SSLXmlSignLib", "xsXmlSec");
    case TSSLXmlSignLib::xsMsXml: Recusar("SSLXmlSignLib", "xsMsXml");
    case TSSLXmlSignLib::xsMsXmlCapicom: Recusar("SSLXmlSignLib", "xsMsXmlCapicom");
    case TSSLXmlSignLib::xsLibXml2: novo = std::make_unique<TDFeSSLXmlSignLibXml2>(*this); break;
    case TSSLXmlSignLib::xsNone: novo = std::make_unique<TDFeSSLXmlSignClass>(*this); break;
    }
    FSSLXmlSignClass = std::move(novo);
    FSSLXmlSignLib = valor;
}

// ------------------------------------------------------------ sources

void TDFeSSL::SetArquivoPFX(const QString& valor) {
    // A new path drops the serial number and the PFX bytes but not the URL, so path and URL can be
    // set together. An empty path only clears this field: the other sources and a loaded
    // certificate stay. The same holds for an empty value in the other source setters.
    if (valor == FArquivoPFX) return;
    FArquivoPFX = valor;
    if (valor.isEmpty()) return;
    FNumeroSerie.clear();
    Apagar(FDadosPFX);
    // The loaded certificate came from the former source; unloading makes the next use load from
    // the new one.
    if (CertificadoLido()) DescarregarCertificado();
}

void TDFeSSL::SetDadosPFX(const QByteArray& valor) {
    if (valor == FDadosPFX) return;
    // The former bytes are wiped first, since a plain assignment would just release them.
    Apagar(FDadosPFX);
    FDadosPFX = valor;
    if (valor.isEmpty()) return;
    FArquivoPFX.clear();
    FURLPFX.clear();
    FNumeroSerie.clear();
    if (CertificadoLido()) DescarregarCertificado();
}

// Mirror of SetArquivoPFX: drops serial number and bytes and leaves the file path as it is.
void TDFeSSL::SetURLPFX(const QString& valor) {
    if (valor == FURLPFX) return;
    FURLPFX = valor;
    if (valor.isEmpty()) return;
    FNumeroSerie.clear();
    Apagar(FDadosPFX);
    if (CertificadoLido()) DescarregarCertificado();
}

void TDFeSSL::SetNumeroSerie(const QString& valor) {
    // Compares the text as given with the normalised one stored: "1a 2b" is stored as "1A2B", and
    // giving "1a 2b" again counts as a change and unloads the certificate.
    if (valor == FNumeroSerie) return;
    QString limpo = valor;
    limpo.remove(u' ');
    FNumeroSerie = limpo.toUpper().trimmed();
    if (FNumeroSerie.isEmpty()) return;
    FArquivoPFX.clear();
    Apagar(FDadosPFX);
    FURLPFX.clear();
    if (CertificadoLido()) DescarregarCertificado();
}

// Unmasks into a new array on each call. The caller holds the plain password and has to wipe it,
// as SetSenha does with its copy.
QByteArray TDFeSSL::Senha() const { return Mascarar(FSenhaMascarada, FChaveMascara); }

void TDFeSSL::SetSenha(const QByteArray& valor) {
    QByteArray atual = Senha();
    // The key test tells "never set" from "set to empty": without a key Senha() is empty too, and
    // a first empty password would look unchanged. Once set, an empty password has a key and a
    // repeat is recognised.
    const bool igual = !FChaveMascara.isEmpty() && IguaisTempoConstante(atual, valor);
    Apagar(atual);
    if (igual) return;
    Apagar(FSenhaMascarada);
    Apagar(FChaveMascara);
    // Each new password gets its own 32 random bytes from the system generator, so the field never
    // holds the plain text. The mask must be complete before Mascarar runs, because an empty key
    // would return the value unmasked.
    FChaveMascara.resize(32);
    for (int i = 0; i < FChaveMascara.size(); ++i) FChaveMascara[i] = char(QRandomGenerator::system()->generate() & 0xFF);
    FSenhaMascarada = Mascarar(valor, FChaveMascara);
    if (CertificadoLido()) DescarregarCertificado();
}

// ------------------------------------------------------------ XML

namespace {
// Called before any signing or validating starts, so a blank or missing schema path ends in an
// exception and not in a validation result.
void ExigirSchema(const QString& arqSchema) {
    if (arqSchema.trimmed().isEmpty())
        throw EKacDFeException(QStringLiteral("Arquivo de Schema não especificado"));
    if (!QFile::exists(arqSchema))
        throw EKacDFeException(QStringLiteral("Arquivo \r\n%1\r\nNão encontrado").arg(arqSchema));
}
} // namespace

QByteArray TDFeSSL::Assinar(const QByteArray& conteudoXML, const QString& docElement, const QString& infElement,
                            const QString& signatureNode, const QString& selectionNamespaces,
                            const QString& idSignature, const QString& idAttr, const QString& idSignatureValue) {
    return AssinarTexto(conteudoXML, docElement, infElement, signatureNode, selectionNamespaces, idSignature,
                        [&](const QByteArray& xml) {
                            // Signs the xml passed in, not conteudoXML, because the handler may
                            // have changed it. Capturing by reference is fine here: AssinarTexto
                            // calls the lambda before it returns.
                            return FSSLXmlSignClass->Assinar(xml, docElement, infElement, signatureNode,
                                                             selectionNamespaces, idSignature, idAttr,
                                                             idSignatureValue);
                        });
}

QByteArray TDFeSSL::AssinarEValidar(const QByteArray& conteudoXML, const QString& docElement, const QString& infElement,
                                    const QString& arqSchema, bool& valido, QString& msgErro) {
    msgErro.clear();
    // Set before the schema check, so the caller finds false even when an exception leaves this
    // method. The return value is the signed text; validity is reported only through valido and
    // msgErro.
    valido = false;
    ExigirSchema(arqSchema);
    return AssinarTexto(conteudoXML, docElement, infElement, {}, {}, {}, [&](const QByteArray& xml) {
        return FSSLXmlSignClass->AssinarEValidar(xml, docElement, infElement, arqSchema, valido, msgErro);
    });
}

QByteArray TDFeSSL::AssinarTexto(const QByteArray& conteudoXML, const QString& docElement, const QString& infElement,
                                 const QString& signatureNode, const QString& selectionNamespaces,
                                 const QString& idSignature,
                                 const std::function<QByteArray(const QByteArray&)>& assinar) {
    // Taken from the caller's text before the handler runs, so the declaration survives whatever
    // the handler or the back end does to it.
    const QByteArray declaracao = DeclaracaoUtf8(conteudoXML);
    QByteArray xml = conteudoXML;
    // A handler may change the document; the changed one is what gets signed.
    if (AntesDeAssinar) AntesDeAssinar(xml, docElement, infElement, signatureNode, selectionNamespaces, idSignature);
    QByteArray assinado = assinar(xml);
    // Three outcomes: signed text without a declaration gets the caller's in front, one with a
    // different declaration has it replaced up to and including "?>", and an equal one stays.
    // Canonical XML leaves the declaration out, so this does not disturb the signature. If the
    // caller had no UTF-8 declaration, the back end's text is returned as it is.
    if (!declaracao.isEmpty()) {
        if (!assinado.startsWith("<?")) {
            assinado.prepend(declaracao);
        } else {
            const int fim = assinado.indexOf("?>");
            if (fim >= 0 && assinado.left(fim + 2) != declaracao) assinado.replace(0, fim + 2, declaracao);
        }
    }
    return assinado;
}

bool TDFeSSL::Validar(const QByteArray& conteudoXML, const QString& arqSchema, QString& msgErro) {
    msgErro.clear();
    ExigirSchema(arqSchema);
    return FSSLXmlSignClass->Validar(conteudoXML, arqSchema, msgErro);
}

void TDFeSSL::AssinarDocumento(Xml::TKacXmlDocument& documento, const QString& docElement, const QString& infElement,
                               const QString& idSignature, const QString& idAttr, const QString& idSignatureValue) {
    // The document is turned into text only when a handler is set, as the handler works on bytes;
    // otherwise the tree goes straight to the back end.
    if (AntesDeAssinar) {
        const QByteArray original = documento.SaveToBytes();
        QByteArray xml = original;
        AntesDeAssinar(xml, docElement, infElement, {}, {}, idSignature);
        // Parsing again is needed only if the handler really changed the text. A parse failure is
        // rethrown as EKacDFeException, so callers deal with one exception type.
        if (xml != original) {
            try {
                documento.LoadFromXml(xml);
            } catch (const std::exception& e) {
                throw EKacDFeException(QStringLiteral("Erro: Falha ao interpretar o XML \"xmlParseDoc\" --> ") +
                                       QString::fromUtf8(e.what()));
            }
        }
    }
    FSSLXmlSignClass->AssinarDocumento(documento, docElement, infElement, idSignature, idAttr, idSignatureValue);
}

bool TDFeSSL::ValidarDocumento(const Xml::TKacXmlDocument& documento, const QString& arqSchema, QString& msgErro) {
    msgErro.clear();
    ExigirSchema(arqSchema);
    return FSSLXmlSignClass->ValidarDocumento(documento, arqSchema, msgErro);
}

// Unlike validation, checking a signature needs no schema. The message is cleared first so that
// text from an earlier call cannot be taken for this result.
bool TDFeSSL::VerificarAssinaturaDocumento(const Xml::TKacXmlDocument& documento, QString& msgErro,
                                           const QString& docElement, const QString& infElement,
                                           const QString& idAttr) {
    msgErro.clear();
    return FSSLXmlSignClass->VerificarAssinaturaDocumento(documento, msgErro, docElement, infElement, idAttr);
}

bool TDFeSSL::VerificarAssinatura(const QByteArray& conteudoXML, QString& msgErro, const QString& infElement,
                                  const QString& signatureNode, const QString& selectionNamespaces,
                                  const QString& idSignature, const QString& idAttr) {
    msgErro.clear();
    return FSSLXmlSignClass->VerificarAssinatura(conteudoXML, msgErro, infElement, signatureNode, selectionNamespaces,
                                                 idSignature, idAttr);
}

// ------------------------------------------------------------ hashes

QByteArray TDFeSSL::CalcHash(const QByteArray& dados, TSSLDgst digest, TSSLHashOutput modoSaida, bool assina) {
    // Empty input is an error, not the digest of nothing; the stream and file overloads end here
    // too and inherit the rule.
    if (dados.isEmpty()) throw EKacDFeException(QStringLiteral("Stream vazio"));
    const QByteArray bruto = FSSLCryptClass->CalcHash(dados, digest, assina);
    // The back end delivers raw bytes and only their form changes here: a 20-byte SHA-1 digest
    // gives 40 upper-case hex digits or 28 Base64 characters, while outBinary returns the bytes
    // untouched.
    switch (modoSaida) {
    case TSSLHashOutput::outHexa: return bruto.toHex().toUpper();
    case TSSLHashOutput::outBase64: return bruto.toBase64().trimmed();
    case TSSLHashOutput::outBinary: break;
    }
    return bruto;
}

QByteArray TDFeSSL::CalcHash(QIODevice* stream, TSSLDgst digest, TSSLHashOutput modoSaida, bool assina) {
    if (!stream) throw EKacDFeException(QStringLiteral("Stream inválido"));
    // Rewinds so that the whole content is hashed wherever the caller had left the position;
    // afterwards the stream stands at its end.
    stream->seek(0);
    return CalcHash(stream->readAll(), digest, modoSaida, assina);
}

QByteArray TDFeSSL::CalcHashArquivo(const QString& nomeArquivo, TSSLDgst digest, TSSLHashOutput modoSaida, bool assina) {
    QFile f(nomeArquivo);
    if (!f.open(QIODevice::ReadOnly)) throw EKacDFeException(QStringLiteral("Arquivo: %1 não encontrado").arg(nomeArquivo));
    return CalcHash(&f, digest, modoSaida, assina);
}

// The hash goes to the back end exactly as given: nothing here decodes hex or Base64, so text from
// CalcHash in those forms is not converted back.
bool TDFeSSL::ValidarHash(const QByteArray& dados, TSSLDgst digest, const QByteArray& hash, bool assinado) {
    if (dados.isEmpty()) throw EKacDFeException(QStringLiteral("Stream vazio"));
    if (hash.isEmpty()) throw EKacDFeException(QStringLiteral("Hash vazio"));
    return FSSLCryptClass->ValidarHash(dados, digest, hash, assinado);
}

bool TDFeSSL::ValidarHash(QIODevice* stream, TSSLDgst digest, const QByteArray& hash, bool assinado) {
    if (!stream) throw EKacDFeException(QStringLiteral("Stream inválido"));
    stream->seek(0);
    return ValidarHash(stream->readAll(), digest, hash, assinado);
}

QByteArray TDFeSSL::GerarCMSDestacado(const QByteArray& corpo) { return FSSLCryptClass->GerarCMSDestacado(corpo); }

QByteArray TDFeSSL::CalcHMAC(const QByteArray& dados, const QByteArray& chave, TSSLDgst digest) {
    // The key is padded to the digest's block size, 128 bytes for SHA-512 and 64 otherwise.
    const int bloco = digest == TSSLDgst::dgstSHA512 ? 128 : 64;
    // Only a key longer than the block is hashed first: with SHA-256 a 100-byte key shrinks to 32
    // bytes, while one of 64 is used as it is. This keeps the loop below within both pads.
    QByteArray k = chave.size() > bloco ? FSSLCryptClass->CalcHash(chave, digest, false) : chave;
    QByteArray ipad(bloco, char(0x36)), opad(bloco, char(0x5C));
    // Bytes past the end of the key keep the pad value, which equals padding the key with zeros: a
    // 20-byte key changes the first 20 bytes and leaves the other 44 of a 64-byte block.
    for (int i = 0; i < k.size(); ++i) {
        ipad[i] = char(ipad[i] ^ k[i]);
        opad[i] = char(opad[i] ^ k[i]);
    }
    // Calls the back end directly, so empty data is accepted here; the pad makes the hashed input
    // non-empty anyway. The result is raw bytes.
    const QByteArray interno = FSSLCryptClass->CalcHash(ipad + dados, digest, false);
    const QByteArray r = FSSLCryptClass->CalcHash(opad + interno, digest, false);
    // k may share its buffer with chave, but Qt detaches before writing, so the caller's key stays
    // intact.
    Apagar(k);
    Apagar(ipad);
    Apagar(opad);
    return r;
}

// ------------------------------------------------------------ certificate

void TDFeSSL::CarregarCertificado() { FSSLCryptClass->CarregarCertificado(); }
void TDFeSSL::CarregarCertificadoSeNecessario() { FSSLCryptClass->CarregarSeNecessario(); }
void TDFeSSL::DescarregarCertificado() { FSSLCryptClass->DescarregarCertificado(); }
void TDFeSSL::LerCertificadosStore() { FSSLCryptClass->LerCertificadosStore(); }

QString TDFeSSL::SelecionarCertificado() {
    const QString serie = FSSLCryptClass->SelecionarCertificado();
    if (!serie.isEmpty()) {
        // Must come before the load: it makes the serial number the only source and unloads the
        // former certificate. An empty choice changes nothing here.
        SetNumeroSerie(serie);
        CarregarCertificado();
    }
    return serie;
}

bool TDFeSSL::CarregarCertificadoPublico(const QByteArray& dadosX509Base64) {
    // Unloads even when the input is empty, so a false result for empty data also means that the
    // former certificate is gone.
    FSSLCryptClass->DescarregarCertificado();
    if (dadosX509Base64.isEmpty()) return false;
    return FSSLCryptClass->CarregarCertificadoPublico(dadosX509Base64);
}

bool TDFeSSL::CertificadoLido() const { return FSSLCryptClass && FSSLCryptClass->CertificadoLido(); }

const TContextoCertificado* TDFeSSL::CertContexto() { return FSSLCryptClass->CertContexto(); }

void TDFeSSL::CarregarSeNaoHaDados() {
    // Loads only if there is neither certificate data nor a loaded certificate. Data already read
    // is enough, and a loaded certificate with an empty serial number is not loaded over and over.
    if (FSSLCryptClass->DadosCertificado().NumeroSerie.isEmpty() && !CertificadoLido()) CarregarCertificado();
}

// This getter and those below it, down to CertTipo, may load the certificate on first use, so they
// can throw whatever loading throws.
QString TDFeSSL::CertNumeroSerie() { CarregarSeNaoHaDados(); return DadosCertificado().NumeroSerie; }
QDateTime TDFeSSL::CertDataVenc() { CarregarSeNaoHaDados(); return DadosCertificado().DataVenc; }
QString TDFeSSL::CertCertificadora() { CarregarSeNaoHaDados(); return DadosCertificado().Certificadora; }
QString TDFeSSL::CertIssuerName() { CarregarSeNaoHaDados(); return DadosCertificado().IssuerName(); }
QString TDFeSSL::CertSubjectName() { CarregarSeNaoHaDados(); return DadosCertificado().SubjectName(); }
QString TDFeSSL::CertRazaoSocial() { CarregarSeNaoHaDados(); return DadosCertificado().RazaoSocial; }
QString TDFeSSL::CertCNPJ() { CarregarSeNaoHaDados(); return DadosCertificado().CNPJ; }
TSSLTipoCertificado TDFeSSL::CertTipo() { CarregarSeNaoHaDados(); return DadosCertificado().Tipo; }

void TDFeSSL::ValidarCNPJCertificado(const QString& cnpjDocumento) {
    const QString doc = SomenteLetrasEDigitos(cnpjDocumento);
    // Runs before the document's number is examined, so the certificate may be loaded even when
    // there turns out to be nothing to compare.
    const QString cert = SomenteLetrasEDigitos(CertCNPJ());
    if (doc.size() == 11) {
        if (!NFe::ValidarCPF(doc)) throw EKacDFeException(QStringLiteral("Erro CNPJ Documento: CPF inválido: ") + doc);
        if (cert != doc)
            throw EKacDFeException(QStringLiteral("O CNPJ do Documento é diferente do CNPJ do Certificado Digital"));
        return;
    }
    // No CNPJ in the document (empty, or not 14 characters): nothing to compare.
    if (doc.size() != 14) return;
    if (!NFe::ValidarCNPJ(doc))
        throw EKacDFeException(QStringLiteral("Erro CNPJ Documento: CNPJ inválido: ") + cnpjDocumento.trimmed());
    // Only the first eight characters, the company's root, have to agree: a document of
    // 12.345.678/0002-76 passes with a certificate of 12.345.678/0001-95. The length test keeps an
    // 11-digit CPF from matching by its first eight digits. A CPF document, above, must match in
    // full.
    if (cert.size() != 14 || cert.left(8) != doc.left(8))
        throw EKacDFeException(QStringLiteral("O CNPJ do Documento é diferente do CNPJ do Certificado Digital"));
}

// ------------------------------------------------------------ HTTP

QByteArray TDFeSSL::Enviar(const QByteArray& conteudoXML, const QString& url, const QString& soapAction,
                           const QString& mimeType, const QString& authorizationHeader, bool validarRetorno) {
    // Done here, before the lock and before any thread starts, so a failure to load reaches the
    // caller as its own exception.
    if (UseCertificateHTTP) CarregarCertificadoSeNecessario();
    const QString tipo = mimeType.isEmpty() ? QStringLiteral("application/soap+xml; charset=utf-8") : mimeType;
    if (TimeOutPorThread) return EnviarPorThread(conteudoXML, url, soapAction, tipo, authorizationHeader, validarRetorno);
    std::lock_guard trava(FHttpSendCriticalSection);
    return FSSLHttpClass->Enviar(conteudoXML, url, soapAction, tipo, authorizationHeader, validarRetorno);
}

QByteArray TDFeSSL::EnviarPorThread(const QByteArray& conteudoXML, const QString& url, const QString& soapAction,
                                    const QString& mimeType, const QString& authorizationHeader, bool validarRetorno) {
    // Milliseconds: a time-out under one second must still leave time to answer.
    const auto limite = TimeOut > 0 ? std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeOut)
                                    : std::chrono::steady_clock::time_point::max();
    // The deadline was fixed before the thread object was created, so creating it counts against
    // the time allowed.
    auto* envio = new TDFeSendThread(this, *FSSLHttpClass, conteudoXML, url, soapAction, mimeType, authorizationHeader,
                                     validarRetorno);
    {
        std::lock_guard trava(FMutexEnvioAtual);
        FEnvioAtual = envio;
    }
    const bool concluido = envio->AguardarAte(limite);
    {
        // The pointer is withdrawn before the object can be deleted below; otherwise Abortar could
        // call into a destroyed send.
        std::lock_guard trava(FMutexEnvioAtual);
        FEnvioAtual = nullptr;
    }
    // Everything needed is copied out now, because envio must not be used after the delete or
    // Abort below.
    const QByteArray resultado = envio->Response();
    const QString erro = envio->ExceptMessage();
    const bool tempoEsgotado = !concluido || envio->TempoEsgotado();
    // The facade's codes tell the caller what became of this send.
    FSSLHttpClass->FpHTTPResultCode = concluido ? envio->HTTPResultCode() : 0;
    // An unfinished send reports HTTP code 0 and internal code 12002 in place of the thread's own
    // values.
    FSSLHttpClass->FpInternalErrorCode = concluido ? envio->InternalErrorCode() : 12002;
    if (concluido) delete envio;
    else envio->Abort();
    // An error text from the thread takes precedence over any response. Time-outs have their own
    // exception type, so callers can tell them from other failures.
    if (!erro.isEmpty()) {
        const QString msg = QStringLiteral("Erro na thread de envio: ") + erro;
        if (tempoEsgotado) throw EKacDFeExceptionTimeOut(msg);
        throw EKacDFeException(msg);
    }
    // An empty answer without an error text counts as a failure too, so a normal return carries a
    // non-empty response.
    if (resultado.isEmpty()) {
        const QString msg = QStringLiteral("Timeout - Não foi possível obter a resposta do servidor");
        if (tempoEsgotado) throw EKacDFeExceptionTimeOut(msg);
        throw EKacDFeException(msg);
    }
    return resultado;
}

void TDFeSSL::HTTPMethod(const QString& metodo, const QString& url) { FSSLHttpClass->HTTPMethod(metodo, url); }

QByteArray TDFeSSL::HTTPGet(const QString& url) {
    // The order matters: Clear resets the back end before the request is set up, and the answer is
    // read from DataResp after the call. HTTPPost fills DataReq between the two.
    FSSLHttpClass->Clear();
    FSSLHttpClass->HTTPMethod(QStringLiteral("GET"), url);
    return FSSLHttpClass->DataResp;
}

QByteArray TDFeSSL::HTTPPost(const QByteArray& dados, const QString& url) {
    FSSLHttpClass->Clear();
    FSSLHttpClass->DataReq = dados;
    FSSLHttpClass->HTTPMethod(QStringLiteral("POST"), url);
    return FSSLHttpClass->DataResp;
}

void TDFeSSL::Abortar() {
    {
        // Holding this mutex during Cortar keeps EnviarPorThread from withdrawing and deleting the
        // send meanwhile. The send lock is not taken here: a running send holds it, and waiting
        // for it would delay the abort until there was nothing left to stop.
        std::lock_guard trava(FMutexEnvioAtual);
        if (FEnvioAtual) FEnvioAtual->Cortar();
    }
    FSSLHttpClass->Abortar();
}

} // namespace Kestro::PDV::Fiscal
