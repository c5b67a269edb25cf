#pragma once
// TDFeSSL: the one object through which a fiscal-document component reaches
// certificates, digests and signatures, XML signing, schema validation and
// HTTPS. It delegates to three back ends chosen by SSLCryptLib, SSLHttpLib
// and SSLXmlSignLib (OpenSSL, libcurl and libxml2 here).
//
// Threads: one facade serves one thread at a time (its component's caller);
// Abortar may be called from any thread. Sends of one facade are serialised.
// Errors: EKacDFeException (or a descendant) with a Portuguese message.
#include "nfce/sefaz/ssl/DFeSSLClasses.h"

#include <QDateTime>
#include <QIODevice>
#include <functional>
#include <memory>
#include <mutex>

namespace Kestro::PDV::Fiscal {

class TDFeSendThread;
class TEnviosAbandonados;

// Called before each signature with the XML, which it may change; the
// (possibly changed) document is then signed.
using TDFeSSLAntesDeAssinar = std::function<void(QByteArray& conteudoXML, const QString& docElement,
                                                 const QString& infElement, const QString& signatureNode,
                                                 const QString& selectionNamespaces, const QString& idSignature)>;

// A certificate with its chain takes a few kilobytes.
inline constexpr qint64 TamanhoMaximoPFX = 1048576;

class TDFeSSL {
public:
    TDFeSSL();
    // Waits for abandoned send threads (already cut) to end.
    ~TDFeSSL();
    TDFeSSL(const TDFeSSL&) = delete;
    TDFeSSL& operator=(const TDFeSSL&) = delete;

    // Every setting to its default; base-class back ends; no certificate.
    void Clear();

    // --- back ends (writing a refused value throws and changes nothing) ---
    TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
    void SetSSLCryptLib(TSSLCryptLib valor);
    TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
    void SetSSLHttpLib(TSSLHttpLib valor);
    TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
    void SetSSLXmlSignLib(TSSLXmlSignLib valor);

    TSSLType SSLType = TSSLType::LT_TLSv1_2;
    TSSLDgst SSLDgst = TSSLDgst::dgstSHA1;
    TSSLC14NMode SSLC14NMode = TSSLC14NMode::cmC14N_1_0;
    TSSLStoreLocation StoreLocation = TSSLStoreLocation::slCurrentUser;
    QString StoreName = QStringLiteral("My");

    // --- certificate sources ---
    // A PFX file (ArquivoPFX, or one of PastaPFX) is read only when it is a
    // regular file of 1 byte to TamanhoMaximoPFX, never through a link.
    const QString& ArquivoPFX() const { return FArquivoPFX; }
    void SetArquivoPFX(const QString& valor);
    const QByteArray& DadosPFX() const { return FDadosPFX; }
    void SetDadosPFX(const QByteArray& valor);
    // The https address the PKCS #12 is downloaded from (ArquivoPFX is then its
    // cache; see TDFeSSLCryptClass::CarregarCertificadoDaURL).
    const QString& URLPFX() const { return FURLPFX; }
    void SetURLPFX(const QString& valor);
    // Serial number of a certificate kept in PastaPFX (blanks removed, upper case).
    const QString& NumeroSerie() const { return FNumeroSerie; }
    void SetNumeroSerie(const QString& valor);
    // The stand-in of the certificate store: a folder of PFX files, all
    // opened with Senha. EmissorCertificado ("CN=..." issuer text), when
    // set, must match too; without it a serial held by two issuers is refused.
    QString PastaPFX;
    QString EmissorCertificado;
    // The PKCS #11 module of the smart cards and tokens searched by serial
    // number after PastaPFX; empty: p11-kit's proxy (every module the system
    // registers). For an A3 certificate Senha is the card's PIN.
    QString ModuloPKCS11;
    QByteArray Senha() const;
    void SetSenha(const QByteArray& valor);

    // --- HTTP ---
    QString ProxyHost, ProxyPort, ProxyUser;
    QByteArray ProxyPass;
    // ms; bounds each phase of an exchange (connection, sending, each wait
    // for data), not the whole of it (see DFeHttpCurl.h). 0 or less: the
    // transport's defaults.
    int TimeOut = 5000;
    // Each send runs on a TDFeSendThread and Enviar stops waiting after
    // TimeOut; the abandoned send is cut and ends in the background.
    bool TimeOutPorThread = false;
    // PEM file of further trusted authorities (the SEFAZ servers' chains),
    // added to the system bundle.
    QString ArquivoCA;
    QString NameSpaceURI;
    bool UseCertificateHTTP = true;
    TDFeSSLAntesDeAssinar AntesDeAssinar;

    // --- XML ---
    QByteArray Assinar(const QByteArray& conteudoXML, const QString& docElement, const QString& infElement,
                       const QString& signatureNode = {}, const QString& selectionNamespaces = {},
                       const QString& idSignature = {}, const QString& idAttr = {},
                       const QString& idSignatureValue = {});
    // True when valid against the schema file; msgErro holds the reason otherwise.
    bool Validar(const QByteArray& conteudoXML, const QString& arqSchema, QString& msgErro);
    // Assinar, then Validar of what it gives, with the text read once: the
    // same signed text and the same verdict (valido, msgErro).
    QByteArray AssinarEValidar(const QByteArray& conteudoXML, const QString& docElement, const QString& infElement,
                               const QString& arqSchema, bool& valido, QString& msgErro);
    bool VerificarAssinatura(const QByteArray& conteudoXML, QString& msgErro, const QString& infElement = {},
                             const QString& signatureNode = {}, const QString& selectionNamespaces = {},
                             const QString& idSignature = {}, const QString& idAttr = {});

    // --- XML as a tree: the writer's document signed, checked and validated
    // where it is, its text produced once by the caller at the end ---
    // Signs the document in place as Assinar signs a text (line breaks out of
    // the content, any former signature replaced, the new one the last child
    // of docElement). With AntesDeAssinar set, the handler gets the
    // document's text and a changed text is loaded back before signing.
    void AssinarDocumento(Xml::TKacXmlDocument& documento, const QString& docElement, const QString& infElement,
                          const QString& idSignature = {}, const QString& idAttr = {},
                          const QString& idSignatureValue = {});
    bool ValidarDocumento(const Xml::TKacXmlDocument& documento, const QString& arqSchema, QString& msgErro);
    // True only when the signature covers the element a reader of the
    // document reads: docElement (NFe, evento, inutNFe…) is the root or the
    // root's only child of that name (an authorised form wraps it), holds
    // exactly one infElement, in any namespace, followed by its one
    // Signature; the Reference is "#" + that element's Id and no other
    // element carries the same Id. An empty docElement is taken from
    // infElement for the known document types.
    bool VerificarAssinaturaDocumento(const Xml::TKacXmlDocument& documento, QString& msgErro,
                                      const QString& docElement, const QString& infElement,
                                      const QString& idAttr = {});

    // --- digests and signatures ---
    QByteArray CalcHash(const QByteArray& dados, TSSLDgst digest, TSSLHashOutput modoSaida = TSSLHashOutput::outHexa,
                        bool assina = false);
    QByteArray CalcHash(QIODevice* stream, TSSLDgst digest, TSSLHashOutput modoSaida = TSSLHashOutput::outHexa,
                        bool assina = false);
    QByteArray CalcHashArquivo(const QString& nomeArquivo, TSSLDgst digest,
                               TSSLHashOutput modoSaida = TSSLHashOutput::outHexa, bool assina = false);
    bool ValidarHash(const QByteArray& dados, TSSLDgst digest, const QByteArray& hash, bool assinado = false);
    bool ValidarHash(QIODevice* stream, TSSLDgst digest, const QByteArray& hash, bool assinado = false);
    QByteArray GerarCMSDestacado(const QByteArray& corpo);
    // RFC 2104 HMAC, raw bytes; the block is the digest's own (128 for SHA-512).
    QByteArray CalcHMAC(const QByteArray& dados, const QByteArray& chave, TSSLDgst digest);

    // --- certificate ---
    void CarregarCertificado();
    void CarregarCertificadoSeNecessario();
    void DescarregarCertificado();
    void LerCertificadosStore();
    QString SelecionarCertificado();
    bool CarregarCertificadoPublico(const QByteArray& dadosX509Base64);
    // Refuses a document whose issuer is not the certificate's holder: same
    // CNPJ root (14 characters), or the same CPF. A certificate without the
    // matching tax number does not pass. A document number of neither length
    // (none at all, or 13 characters) has nothing to compare and passes.
    void ValidarCNPJCertificado(const QString& cnpjDocumento);

    bool CertificadoLido() const;
    const TContextoCertificado* CertContexto();
    QString CertNumeroSerie();
    QDateTime CertDataVenc();
    QString CertCertificadora();
    QString CertIssuerName();
    QString CertSubjectName();
    QString CertRazaoSocial();
    QString CertCNPJ();
    TSSLTipoCertificado CertTipo();
    TDadosCertificado& DadosCertificado() { return FSSLCryptClass->DadosCertificado(); }
    TListaCertificados& ListaCertificados() { return FSSLCryptClass->ListaCertificados(); }

    // --- HTTP ---
    // The SOAP send: the answer body. An empty mime type becomes
    // "application/soap+xml; charset=utf-8". With TimeOutPorThread, a send
    // without an answer by TimeOut throws EKacDFeExceptionTimeOut "Timeout -
    // Não foi possível obter a resposta do servidor" (codes 0 and 12002), and
    // a failed one "Erro na thread de envio: " + its message (a time-out
    // keeps its class).
    QByteArray Enviar(const QByteArray& conteudoXML, const QString& url, const QString& soapAction,
                      const QString& mimeType = {}, const QString& authorizationHeader = {},
                      bool validarRetorno = true);
    void HTTPMethod(const QString& metodo, const QString& url);
    QByteArray HTTPGet(const QString& url);
    QByteArray HTTPPost(const QByteArray& dados, const QString& url);
    // Cuts the send in progress, threaded or not (any thread).
    void Abortar();
    // Of the last request of the facade's own HTTP back end (0: none).
    int HTTPResultCode() const { return FSSLHttpClass->HTTPResultCode(); }
    int InternalErrorCode() const { return FSSLHttpClass->InternalErrorCode(); }

    TDFeSSLCryptClass& SSLCryptClass() { return *FSSLCryptClass; }
    TDFeSSLHttpClass& SSLHttpClass() { return *FSSLHttpClass; }
    TDFeSSLXmlSignClass& SSLXmlSignClass() { return *FSSLXmlSignClass; }

private:
    // The signing of a text around the signer's own call: the handler's
    // changes, then the text's UTF-8 declaration kept as it was.
    QByteArray AssinarTexto(const QByteArray& conteudoXML, const QString& docElement, const QString& infElement,
                            const QString& signatureNode, const QString& selectionNamespaces,
                            const QString& idSignature, const std::function<QByteArray(const QByteArray&)>& assinar);
    friend class TDFeSendThread;
    void CarregarSeNaoHaDados();
    QByteArray EnviarPorThread(const QByteArray& conteudoXML, const QString& url, const QString& soapAction,
                               const QString& mimeType, const QString& authorizationHeader, bool validarRetorno);

    TSSLCryptLib FSSLCryptLib = TSSLCryptLib::cryNone;
    TSSLHttpLib FSSLHttpLib = TSSLHttpLib::httpNone;
    TSSLXmlSignLib FSSLXmlSignLib = TSSLXmlSignLib::xsNone;
    QString FArquivoPFX, FURLPFX, FNumeroSerie;
    QByteArray FDadosPFX;
    QByteArray FSenhaMascarada, FChaveMascara;
    std::unique_ptr<TDFeSSLCryptClass> FSSLCryptClass;
    std::unique_ptr<TDFeSSLHttpClass> FSSLHttpClass;
    std::unique_ptr<TDFeSSLXmlSignClass> FSSLXmlSignClass;
    std::mutex FHttpSendCriticalSection;
    std::shared_ptr<TEnviosAbandonados> FEnviosAbandonados;
    std::mutex FMutexEnvioAtual;
    TDFeSendThread* FEnvioAtual = nullptr;
};

} // namespace Kestro::PDV::Fiscal
