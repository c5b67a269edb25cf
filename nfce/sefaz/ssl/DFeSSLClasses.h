#pragma once
// Base classes of the three exchangeable back ends of TDFeSSL: certificate
// and crypto, HTTP, and XML signer. The bases refuse every real operation,
// so a facade is usable only after its three library settings are written.
// Every back end is used by the thread of its facade's caller.
#include "nfce/sefaz/ssl/DadosCertificado.h"
#include "nfce/sefaz/ssl/SSLTipos.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

namespace Kestro::PDV::Fiscal::Xml {
class TKacXmlDocument;
}

namespace Kestro::PDV::Fiscal {

class TDFeSSL;
// The loaded certificate, key and chain as the back ends see them (opaque
// outside this folder; see internal/ContextoCertificado.h).
struct TContextoCertificado;

class TDFeSSLCryptClass {
public:
    explicit TDFeSSLCryptClass(TDFeSSL& dfeSSL);
    virtual ~TDFeSSLCryptClass();
    TDFeSSLCryptClass(const TDFeSSLCryptClass&) = delete;
    TDFeSSLCryptClass& operator=(const TDFeSSLCryptClass&) = delete;

    virtual QString NomeClasse() const { return QStringLiteral("TDFeSSLCryptClass"); }

    // Unloads, then loads from the configured source (URLPFX, DadosPFX,
    // ArquivoPFX, NumeroSerie in that order). Throws EKacDFeException.
    void CarregarCertificado();
    void CarregarSeNecessario();
    // Forgets the certificate; the private key is freed and cleansed.
    virtual void DescarregarCertificado();
    virtual void Clear();
    virtual QString Versao() const { return {}; }

    // Raw digest of the bytes, or the RSA PKCS #1 v1.5 signature of them with
    // the certificate's key (always the key's modulus length).
    virtual QByteArray CalcHash(const QByteArray& dados, TSSLDgst digest, bool assina);
    // Unsigned: the digest equals hash exactly. Signed: hash is a valid
    // signature of the bytes by the loaded certificate.
    virtual bool ValidarHash(const QByteArray& dados, TSSLDgst digest, const QByteArray& hash, bool assinado);
    // Detached CMS (SHA-256 with RSA) of the body, DER in Base64.
    virtual QByteArray GerarCMSDestacado(const QByteArray& corpo);
    virtual QString SelecionarCertificado();
    virtual void LerCertificadosStore();
    // Loads a public certificate (Base64 DER) for a signature check; true
    // when a subject could be read. CertificadoLido stays false.
    virtual bool CarregarCertificadoPublico(const QByteArray& dadosX509Base64);
    // The loaded certificate for the TLS client side; loads when needed.
    virtual const TContextoCertificado* CertContexto();

    bool CertificadoLido() const { return FpCertificadoLido; }
    TDadosCertificado& DadosCertificado() { return FpDadosCertificado; }
    TListaCertificados& ListaCertificados() { return FpListaCertificados; }

protected:
    virtual void CarregarCertificadoDoArquivo();
    // The PKCS #12 of URLPFX (https only, at most TamanhoMaximoPFX) over the
    // facade's HTTP back end, without a client certificate; ArquivoPFX, when
    // set, is its cache (used while more than 15 days of validity remain or
    // when written today; replaced after a download, owner-only). A download
    // of another company's certificate than the cached one is refused.
    virtual void CarregarCertificadoDaURL();
    virtual void CarregarCertificadoDeDadosPFX();
    virtual void CarregarCertificadoDeNumeroSerie();
    virtual void AtualizarDadosCertificado() {}
    [[noreturn]] void NaoSuportado(const char* operacao, const char* forma = " não suportado em: ") const;

    TDFeSSL& FpDFeSSL;
    TDadosCertificado FpDadosCertificado;
    TListaCertificados FpListaCertificados;
    bool FpCertificadoLido = false;
};

class TDFeSSLHttpClass {
public:
    explicit TDFeSSLHttpClass(TDFeSSL& dfeSSL);
    virtual ~TDFeSSLHttpClass();
    TDFeSSLHttpClass(const TDFeSSLHttpClass&) = delete;
    TDFeSSLHttpClass& operator=(const TDFeSSLHttpClass&) = delete;

    virtual QString NomeClasse() const { return QStringLiteral("TDFeSSLHttpClass"); }

    // One SOAP exchange: POST of the bytes as they are (GET when empty).
    // With validarRetorno, a status outside 200-202 is an error. Every error
    // is an EKacDFeException "Erro Interno: %d\r\nErro HTTP: %d\r\nURL: %s\r\n"
    // + LastErrorDesc + "\r\n" + the answer received so far (TrechoCorpo).
    QByteArray Enviar(const QByteArray& conteudo, const QString& url, const QString& soapAction,
                      const QString& mimeType, const QString& authorizationHeader, bool validarRetorno);
    void HTTPMethod(const QString& metodo, const QString& url);
    void Clear();
    // Cuts the running exchange; may be called from another thread.
    virtual void Abortar() {}
    // Cuts the running exchange and refuses every later one (a send thread
    // that was given up). Any thread.
    void Encerrar();
    bool Encerrado() const { return FpEncerrado; }
    virtual QString LastErrorDesc() const { return {}; }

    // The address without a user and password before its host.
    static QString UrlSemCredenciais(const QString& url);
    // The body as text, at most `limite` bytes of it: what of an answer may go
    // into a message, an exception or a log line. A longer body is cut and
    // ends with " [... N bytes no total]".
    static QString TrechoCorpo(const QByteArray& corpo, qsizetype limite = 2048);

    // A new back end of the same class bound to the same facade (the send
    // thread's own).
    virtual std::unique_ptr<TDFeSSLHttpClass> NovaInstancia() const;
    // Takes the facade's settings and certificate now, on the facade's
    // thread, so that the exchanges can then run on another thread without
    // touching the facade. Loads the certificate when needed.
    virtual void CapturarConfiguracao() {}

    int HTTPResultCode() const { return FpHTTPResultCode; }
    int InternalErrorCode() const { return FpInternalErrorCode; }
    // True when the last exchange sent its whole request body before it
    // failed or ended (an answer that did not come is then an unknown outcome).
    bool RequisicaoEnviada() const { return FpRequisicaoEnviada; }

    QByteArray DataReq;
    QByteArray DataResp;
    QStringList HeaderReq;  // "Name: value" lines
    QStringList HeaderResp;
    QString URL;
    QString Method;
    QString SoapAction;
    QString MimeType;

protected:
    friend class TDFeSSL; // keeps the codes of a threaded send
    virtual void ConfigurarConexao();
    virtual void Execute();

    TDFeSSL& FpDFeSSL;
    int FpHTTPResultCode = 0;
    int FpInternalErrorCode = 0;
    bool FpRequisicaoEnviada = false;
    std::atomic<bool> FpEncerrado{false};
};

class TDFeSSLXmlSignClass {
public:
    explicit TDFeSSLXmlSignClass(TDFeSSL& dfeSSL) : FpDFeSSL(dfeSSL) {}
    virtual ~TDFeSSLXmlSignClass() = default;
    TDFeSSLXmlSignClass(const TDFeSSLXmlSignClass&) = delete;
    TDFeSSLXmlSignClass& operator=(const TDFeSSLXmlSignClass&) = delete;

    virtual QString NomeClasse() const { return QStringLiteral("TDFeSSLXmlSignClass"); }
    virtual QByteArray Assinar(const QByteArray& conteudoXML, const QString& docElement, const QString& infElement,
                               const QString& signatureNode, const QString& selectionNamespaces,
                               const QString& idSignature, const QString& idAttr, const QString& idSignatureValue);
    virtual bool Validar(const QByteArray& conteudoXML, const QString& arqSchema, QString& msgErro);
    // Assinar, then Validar of its result (a signer may do both on one reading).
    virtual QByteArray AssinarEValidar(const QByteArray& conteudoXML, const QString& docElement,
                                       const QString& infElement, const QString& arqSchema, bool& valido,
                                       QString& msgErro);
    virtual bool VerificarAssinatura(const QByteArray& conteudoXML, QString& msgErro, const QString& infElement,
                                     const QString& signatureNode, const QString& selectionNamespaces,
                                     const QString& idSignature, const QString& idAttr);

    // The same over a document tree, which is signed in place (see TDFeSSL).
    virtual void AssinarDocumento(Xml::TKacXmlDocument& documento, const QString& docElement,
                                  const QString& infElement, const QString& idSignature, const QString& idAttr,
                                  const QString& idSignatureValue);
    virtual bool ValidarDocumento(const Xml::TKacXmlDocument& documento, const QString& arqSchema, QString& msgErro);
    virtual bool VerificarAssinaturaDocumento(const Xml::TKacXmlDocument& documento, QString& msgErro,
                                              const QString& docElement, const QString& infElement,
                                              const QString& idAttr);

    // The digest named by the SignatureMethod of a signature's text.
    static TSSLDgst ObterDigestAssinatura(const QByteArray& assinatura);

protected:
    TDFeSSL& FpDFeSSL;
};

} // namespace Kestro::PDV::Fiscal
