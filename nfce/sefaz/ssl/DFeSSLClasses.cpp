/*
 * Holds the control flow common to the three back ends and leaves the library work to virtual
 * methods, which here mostly refuse by throwing. A certificate load picks one source, turns it
 * into PKCS #12 bytes handed over through the facade's DadosPFX, and raises the read flag last.
 * Loading from an address goes back through the facade's own HTTP back end, so the crypto and HTTP
 * sides meet there. An HTTP send fills the request fields, runs Execute, then reads the result
 * fields and turns a failure into one of three exception classes. Those fields are plain shared
 * state, so one object runs one exchange at a time.
 */
#include "nfce/sefaz/ssl/DFeSSLClasses.h"

#include "foundation/core/ArquivoAtomico.h"
#include "foundation/core/LeituraArquivo.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/core/RelogioPrograma.h"
#include "nfce/document/DFeException.h"
#include "nfce/sefaz/ssl/DFeSSL.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <openssl/crypto.h>

namespace Kestro::PDV::Fiscal {

const char* NomeDigest(TSSLDgst d) {
    switch (d) {
    case TSSLDgst::dgstMD2: return "dgstMD2";
    case TSSLDgst::dgstMD4: return "dgstMD4";
    case TSSLDgst::dgstMD5: return "dgstMD5";
    case TSSLDgst::dgstRMD160: return "dgstRMD160";
    case TSSLDgst::dgstSHA: return "dgstSHA";
    case TSSLDgst::dgstSHA1: return "dgstSHA1";
    case TSSLDgst::dgstSHA256: return "dgstSHA256";
    case TSSLDgst::dgstSHA512: return "dgstSHA512";
    }
    // Reached by a value that has no case above, so the caller gets a printable text and not a
    // null pointer.
    return "?";
}

// ---------------------------------------------------------------- crypto

TDFeSSLCryptClass::TDFeSSLCryptClass(TDFeSSL& dfeSSL) : FpDFeSSL(dfeSSL) {}
TDFeSSLCryptClass::~TDFeSSLCryptClass() = default;

// NomeClasse() is virtual, so the message names the descendant that lacks the operation, as in
// "CalcHash" não suportado em: TDFeSSLCryptClass. The form is read as UTF-8 because it carries
// accents.
void TDFeSSLCryptClass::NaoSuportado(const char* operacao, const char* forma) const {
    throw EKacDFeException(QStringLiteral("\"%1\"%2%3").arg(QString::fromLatin1(operacao), QString::fromUtf8(forma), NomeClasse()));
}

// Leaves FpCertificadoLido alone; lowering the flag belongs to DescarregarCertificado.
void TDFeSSLCryptClass::Clear() {
    FpDadosCertificado.Clear();
    FpListaCertificados.Clear();
}

void TDFeSSLCryptClass::DescarregarCertificado() {
    Clear();
    FpCertificadoLido = false;
}

// The first source that is not empty wins and the others are not tried if it fails. The former
// certificate is dropped before anything is read, so a failed load leaves none marked as read.
void TDFeSSLCryptClass::CarregarCertificado() {
    DescarregarCertificado();
    Clear();
    if (!FpDFeSSL.URLPFX().isEmpty())
        CarregarCertificadoDaURL();
    else if (!FpDFeSSL.DadosPFX().isEmpty())
        CarregarCertificadoDeDadosPFX();
    else if (!FpDFeSSL.ArquivoPFX().isEmpty())
        CarregarCertificadoDoArquivo();
    else if (!FpDFeSSL.NumeroSerie().isEmpty())
        CarregarCertificadoDeNumeroSerie();
    else
        throw EKacDFeException(QStringLiteral("DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !"));
    // The load methods bring in the certificate; this hook is where a descendant fills
    // FpDadosCertificado from it. The flag rises only afterwards, so a throw at either step makes
    // CarregarSeNecessario try the whole load again next time.
    AtualizarDadosCertificado();
    FpCertificadoLido = true;
}

void TDFeSSLCryptClass::CarregarSeNecessario() {
    if (!FpCertificadoLido) CarregarCertificado();
}

void TDFeSSLCryptClass::CarregarCertificadoDoArquivo() {
    const QString nome = FpDFeSSL.ArquivoPFX();
    QByteArray dados;
    try {
        // The last argument is the minimum size: an empty file is refused here and does not reach
        // the PKCS #12 reader.
        dados = LerArquivoRegular(nome, TamanhoMaximoPFX, 1);
    } catch (const ERecusaArquivo& e) {
        // A missing file gets its own message; every other refusal keeps the reader's reason in
        // the text.
        if (e.Motivo() == TMotivoRecusaArquivo::Ausente)
            throw EKacDFeException(QStringLiteral("Arquivo: %1 não encontrado").arg(nome));
        throw EKacDFeException(QStringLiteral("Arquivo: %1 não pode ser lido. %2").arg(nome, e.Mensagem()));
    }
    // CarregarCertificadoDeDadosPFX takes no argument, so the facade's DadosPFX is the way the
    // bytes get to it. The setter must come first.
    FpDFeSSL.SetDadosPFX(dados);
    CarregarCertificadoDeDadosPFX();
}

// Tries the cache, then downloads, checks status and size, opens the container, compares the CNPJ,
// and only then replaces the cache. A download that fails a check therefore never overwrites the
// file.
void TDFeSSLCryptClass::CarregarCertificadoDaURL() {
    const QString arquivo = FpDFeSSL.ArquivoPFX();
    const QString url = FpDFeSSL.URLPFX();
    const QString invalido = QStringLiteral("Certificado obtido de %1 é inválido").arg(url);
    // A key container travels only over TLS.
    if (QUrl(url).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        throw EKacDFeException(QStringLiteral("Certificado de %1 só pode ser obtido por https").arg(url));

    // The file is the download's cache: good while more than 15 days of
    // validity remain, or when it was written today.
    QString cnpjAtual;
    if (!arquivo.isEmpty() && QFileInfo::exists(arquivo)) {
        CarregarCertificadoDoArquivo();
        // Needed before the next lines: the expiry date and the CNPJ are read from
        // FpDadosCertificado, which the caller would refresh only after this method returns.
        AtualizarDadosCertificado();
        const qint64 dias = Kestro::Relogio::Hoje().daysTo(FpDadosCertificado.DataVenc.date());
        cnpjAtual = FpDadosCertificado.CNPJ;
        // With today at 10 March, an expiry on 26 March gives 16 days and the cache serves; 25
        // March gives 15 and leads to a download, unless the file was written today. That second
        // test limits renewal attempts to one successful download a day while the address still
        // serves an expiring certificate.
        if (dias > 15 || QFileInfo(arquivo).lastModified().date() >= Kestro::Relogio::Hoje())
            return;
    }

    QByteArray dados;
    {
        const bool usarCertificado = FpDFeSSL.UseCertificateHTTP;
        // No certificate is marked as read at this point, so an exchange that asked for a client
        // certificate could lead back into this load. The caller's setting is put back on all
        // three ways out: success, EKacDFeException and any other exception.
        FpDFeSSL.UseCertificateHTTP = false;
        try {
            PontoFalha("sefaz.certificado_download");
            dados = FpDFeSSL.HTTPGet(url);
            PontoFalha("sefaz.certificado_baixado");
        } catch (const EKacDFeException&) {
            FpDFeSSL.UseCertificateHTTP = usarCertificado;
            // An answer cut at the size limit is no certificate either.
            if (FpDFeSSL.InternalErrorCode() == 12004)
                throw EKacDFeException(invalido);
            // Rethrown as it is, so a time-out keeps its class for the caller.
            throw;
        } catch (...) {
            FpDFeSSL.UseCertificateHTTP = usarCertificado;
            throw;
        }
        FpDFeSSL.UseCertificateHTTP = usarCertificado;
    }
    const int status = FpDFeSSL.HTTPResultCode();
    if (status < 200 || status > 202) {
        // The body is wiped on each refusal below as well, since it may hold a private key.
        OPENSSL_cleanse(dados.data(), size_t(dados.size()));
        throw EKacDFeException(QStringLiteral("Http erro %1, baixando Certificado de %2").arg(status).arg(url));
    }
    // Exactly 1048576 bytes still pass; one more is refused.
    if (dados.isEmpty() || dados.size() > TamanhoMaximoPFX) {
        OPENSSL_cleanse(dados.data(), size_t(dados.size()));
        throw EKacDFeException(invalido);
    }
    try {
        FpDFeSSL.SetDadosPFX(dados);
        // Drops what the cached certificate left in FpDadosCertificado, so the CNPJ compared below
        // can only come from the download.
        DescarregarCertificado();
        CarregarCertificadoDeDadosPFX();
        AtualizarDadosCertificado();
    } catch (const std::exception&) {
        OPENSSL_cleanse(dados.data(), size_t(dados.size()));
        // Whatever the reason, a wrong password included, the caller sees the one "inválido"
        // message.
        throw EKacDFeException(invalido);
    }
    // Skipped when there was no cache or the cached certificate gave no CNPJ. On a mismatch the
    // throw comes before the read flag rises and before the cache is touched.
    if (!cnpjAtual.isEmpty() && FpDadosCertificado.CNPJ != cnpjAtual) {
        OPENSSL_cleanse(dados.data(), size_t(dados.size()));
        throw EKacDFeException(QStringLiteral("CNPJ do Certificado obtido de %1 é diferente do CNPJ atual").arg(url));
    }
    if (!arquivo.isEmpty()) {
        // Readable by the owner only (the content is a key container); a
        // replacement cut half-way leaves the former cache as it was.
        QDir().mkpath(QFileInfo(arquivo).absolutePath());
        TGravacaoAtomica cache(arquivo, {}, 0600);
        cache.Escrever(dados);
        PontoFalha("sefaz.certificado_cache");
        cache.Confirmar();
    }
    // data() detaches from any shared copy first, so wiping here does not blank bytes the facade
    // may still hold.
    OPENSSL_cleanse(dados.data(), size_t(dados.size()));
}

// NaoSuportado is [[noreturn]], which is why the refusals below need no return value.
void TDFeSSLCryptClass::CarregarCertificadoDeDadosPFX() { NaoSuportado("CarregarCertificadoDeDadosPFX", " não implementado em: "); }
void TDFeSSLCryptClass::CarregarCertificadoDeNumeroSerie() { NaoSuportado("CarregarCertificadoDeNumeroSerie"); }
QByteArray TDFeSSLCryptClass::CalcHash(const QByteArray&, TSSLDgst, bool) { NaoSuportado("CalcHash"); }
bool TDFeSSLCryptClass::ValidarHash(const QByteArray&, TSSLDgst, const QByteArray&, bool) { NaoSuportado("ValidarHash"); }
QByteArray TDFeSSLCryptClass::GerarCMSDestacado(const QByteArray&) { NaoSuportado("GerarCMSDestacado"); }
QString TDFeSSLCryptClass::SelecionarCertificado() { NaoSuportado("SelecionarCertificado"); }
void TDFeSSLCryptClass::LerCertificadosStore() { NaoSuportado("LerCertificadosStore"); }
bool TDFeSSLCryptClass::CarregarCertificadoPublico(const QByteArray&) { NaoSuportado("CarregarCertificadoPublico"); }
// Unlike its neighbours this one does not throw, so a caller must be ready for null.
const TContextoCertificado* TDFeSSLCryptClass::CertContexto() { return nullptr; }

// ---------------------------------------------------------------- HTTP

TDFeSSLHttpClass::TDFeSSLHttpClass(TDFeSSL& dfeSSL) : FpDFeSSL(dfeSSL) { Clear(); }
TDFeSSLHttpClass::~TDFeSSLHttpClass() = default;

// FpEncerrado is not reset: a back end that was shut by Encerrar stays shut.
void TDFeSSLHttpClass::Clear() {
    DataReq.clear();
    DataResp.clear();
    HeaderReq.clear();
    HeaderResp.clear();
    FpHTTPResultCode = 0;
    FpInternalErrorCode = 0;
    FpRequisicaoEnviada = false;
    URL.clear();
    Method.clear();
    SoapAction.clear();
    MimeType.clear();
}

QString TDFeSSLHttpClass::UrlSemCredenciais(const QString& url) {
    QUrl u(url);
    if (!u.isValid() || u.userInfo().isEmpty()) return url;
    // Emptying the user info removes user, password and the separator together. An address without
    // them was returned above, character for character, without being encoded again.
    u.setUserInfo(QString());
    return u.toString(QUrl::FullyEncoded);
}

// With the default limit, a body of 3000 bytes gives its first 2048 and then " [... 3000 bytes no
// total]"; one of exactly 2048 comes back whole. The limit counts bytes, not characters, and
// excludes the suffix.
QString TDFeSSLHttpClass::TrechoCorpo(const QByteArray& corpo, qsizetype limite) {
    if (corpo.size() <= limite) return QString::fromUtf8(corpo);
    QString trecho = QString::fromUtf8(corpo.left(limite));
    // A character cut in half is left out.
    while (trecho.endsWith(QChar::ReplacementCharacter)) trecho.chop(1);
    return trecho + QStringLiteral(" [... %1 bytes no total]").arg(corpo.size());
}

void TDFeSSLHttpClass::Encerrar() {
    // Raised before the cut: in the other order an exchange could start between the two steps and
    // escape both. The base only stores the flag, so a descendant has to test it before it starts
    // an exchange.
    FpEncerrado = true;
    Abortar();
}

std::unique_ptr<TDFeSSLHttpClass> TDFeSSLHttpClass::NovaInstancia() const {
    // A descendant has to override this, or its send thread would get the base, which performs no
    // exchange.
    return std::make_unique<TDFeSSLHttpClass>(FpDFeSSL);
}

// Resets results only. The request fields were filled before Execute and must survive this call.
void TDFeSSLHttpClass::ConfigurarConexao() {
    DataResp.clear();
    FpHTTPResultCode = 0;
    FpInternalErrorCode = 0;
    FpRequisicaoEnviada = false;
}

// Contacts no server and leaves the status at 0, so Enviar with validarRetorno ends in an
// exception on the base class.
void TDFeSSLHttpClass::Execute() { ConfigurarConexao(); }

// Execute takes no arguments and works from the fields. DataReq and HeaderReq are left as they
// are, so a direct caller sets or empties them first.
void TDFeSSLHttpClass::HTTPMethod(const QString& metodo, const QString& url) {
    Method = metodo;
    URL = url;
    Execute();
}

QByteArray TDFeSSLHttpClass::Enviar(const QByteArray& conteudo, const QString& url, const QString& soapAction,
                                    const QString& mimeType, const QString& authorizationHeader, bool validarRetorno) {
    DataReq.clear();
    QString metodo = QStringLiteral("GET");
    if (!conteudo.isEmpty()) {
        metodo = QStringLiteral("POST");
        DataReq = conteudo;
    }
    // Without this, the Authorization line of an earlier send would go out again with this one.
    HeaderReq.clear();
    if (!authorizationHeader.isEmpty()) HeaderReq << QStringLiteral("Authorization: ") + authorizationHeader;
    SoapAction = soapAction;
    MimeType = mimeType;
    QByteArray resposta;
    try {
        HTTPMethod(metodo, url);
        resposta = DataResp;
        // This text does not reach the caller: the handler below replaces it with the full
        // message, as it does for a transport failure.
        if (validarRetorno && (FpHTTPResultCode < 200 || FpHTTPResultCode > 202))
            throw EKacDFeException(QStringLiteral("Retorno diferente de 200-202"));
    } catch (const std::exception&) {
        // The last three texts go in with one arg call, so a percent sequence inside the address
        // or the answer is not taken for a placeholder.
        const QString msg = QStringLiteral("Erro Interno: %1\r\nErro HTTP: %2\r\nURL: %3\r\n%4\r\n%5")
                                .arg(FpInternalErrorCode)
                                .arg(FpHTTPResultCode)
                                .arg(UrlSemCredenciais(url), LastErrorDesc(), TrechoCorpo(DataResp));
        // A request that went out whole without an answer coming back may
        // have been processed: its own classes. Before that: not sent.
        const bool semResposta = FpRequisicaoEnviada && FpInternalErrorCode != 0 && FpInternalErrorCode != 12017;
        // Code 12002 after the whole body went out gives the time-out class; the same code before
        // that gives the plain one. A status of 500 with internal code 0 is also plain, because an
        // answer did come.
        if (semResposta && FpInternalErrorCode == 12002) throw EKacDFeExceptionTimeOut(msg);
        if (semResposta) throw EKacDFeExceptionSemResposta(msg);
        throw EKacDFeException(msg);
    }
    return resposta;
}

// ---------------------------------------------------------------- signer

QByteArray TDFeSSLXmlSignClass::Assinar(const QByteArray&, const QString&, const QString&, const QString&,
                                        const QString&, const QString&, const QString&, const QString&) {
    throw EKacDFeException(NomeClasse() + QStringLiteral(".Assinar, não implementado"));
}

bool TDFeSSLXmlSignClass::Validar(const QByteArray&, const QString&, QString&) {
    // Throwing, where false could be returned, keeps an unsupported check from being read as an
    // invalid document.
    throw EKacDFeException(QStringLiteral("\"Validar\" não suportado em: ") + NomeClasse());
}

QByteArray TDFeSSLXmlSignClass::AssinarEValidar(const QByteArray& conteudoXML, const QString& docElement,
                                                const QString& infElement, const QString& arqSchema, bool& valido,
                                                QString& msgErro) {
    // Both calls are virtual and reach the descendant's versions. If signing throws, valido and
    // msgErro stay as the caller passed them; a failed validation still returns the signed text.
    const QByteArray assinado = Assinar(conteudoXML, docElement, infElement, {}, {}, {}, {}, {});
    valido = Validar(assinado, arqSchema, msgErro);
    return assinado;
}

bool TDFeSSLXmlSignClass::VerificarAssinatura(const QByteArray&, QString&, const QString&, const QString&,
                                              const QString&, const QString&, const QString&) {
    throw EKacDFeException(QStringLiteral("\"ValidarAssinatura\" não suportado em: ") + NomeClasse());
}

void TDFeSSLXmlSignClass::AssinarDocumento(Xml::TKacXmlDocument&, const QString&, const QString&, const QString&,
                                           const QString&, const QString&) {
    throw EKacDFeException(NomeClasse() + QStringLiteral(".AssinarDocumento, não implementado"));
}

bool TDFeSSLXmlSignClass::ValidarDocumento(const Xml::TKacXmlDocument&, const QString&, QString&) {
    throw EKacDFeException(QStringLiteral("\"ValidarDocumento\" não suportado em: ") + NomeClasse());
}

bool TDFeSSLXmlSignClass::VerificarAssinaturaDocumento(const Xml::TKacXmlDocument&, QString&, const QString&,
                                                       const QString&, const QString&) {
    throw EKacDFeException(QStringLiteral("\"ValidarAssinatura\" não suportado em: ") + NomeClasse());
}

// Takes the first SignatureMethod whose Algorithm attribute follows directly in double quotes and
// keeps what stands after the "#", in lower case. RSA-SHA256 thus becomes rsa-sha256 and gives
// dgstSHA256.
TSSLDgst TDFeSSLXmlSignClass::ObterDigestAssinatura(const QByteArray& assinatura) {
    static const QRegularExpression re(QStringLiteral(
        "SignatureMethod\\s+Algorithm\\s*=\\s*\"http://www\\.w3\\.org/(?:2000/09/xmldsig|2001/04/xmldsig-more)#([^\"]*)\""));
    const auto m = re.match(QString::fromUtf8(assinatura));
    const QString valor = m.hasMatch() ? m.captured(1).toLower() : QString();
    // Covers both no match and a match with nothing after the "#".
    if (valor.isEmpty())
        throw EKacDFeException(QStringLiteral("Não foi possivel recuperar o \"Digest Algorithm\" do XML"));
    if (valor == u"rsa-sha1") return TSSLDgst::dgstSHA1;
    if (valor == u"rsa-sha256") return TSSLDgst::dgstSHA256;
    if (valor == u"rsa-sha512") return TSSLDgst::dgstSHA512;
    // Other algorithms of the same namespaces, such as rsa-sha384, match the pattern but end here,
    // with their name in the message.
    throw EKacDFeException(QStringLiteral("Digest Algorithm, \"%1\" não suportado").arg(valor));
}

} // namespace Kestro::PDV::Fiscal
