/*
 * Carries out HTTP requests through libcurl and turns the outcome into headers, body, an error
 * code and an exception. Execute works on a snapshot of the settings and calls Trocar once per
 * hop, while SeguirRedirecionamento rewrites the request for the next one. Trocar lends the
 * callbacks a TDadosRequisicao from its own stack; they collect the answer and enforce the size
 * limit, the wait limit and the abort flags. Abortar may come from another thread, and meets the
 * running exchange through the atomic flag and the socket list under its mutex.
 */
#include "nfce/sefaz/ssl/DFeHttpCurl.h"

#include "nfce/document/DFeException.h"
#include "nfce/sefaz/ssl/DFeSSL.h"
#include "nfce/sefaz/ssl/internal/ConfiancaTls.h"
#include "nfce/sefaz/ssl/internal/ContextoCertificado.h"
#include "nfce/sefaz/ssl/internal/LogHttp.h"

#include <QUrl>

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <mutex>
#include <vector>

namespace Kestro::PDV::Fiscal {

// The settings one exchange runs on, copied out of the facade so that a change made there
// meanwhile does not reach a request under way.
struct TDFeHttpCurl::TConfiguracao {
    QString ArquivoCA;
    bool UsarCertificado = true;
    std::unique_ptr<TContextoCertificado> Certificado; // references of its own
    QString ProxyHost, ProxyPort, ProxyUser;
    QByteArray ProxyPass;
    int TimeOut = 0;
    TSSLType SSLType = TSSLType::LT_TLSv1_2;
    QString LogFile;
    qint64 TamanhoMaximoResposta = 0;
    int TempoTotalMaximo = 0;

    // The password is overwritten before its memory is released. This reaches the right bytes only
    // while the buffer is not shared, which Capturar sees to.
    ~TConfiguracao() { ProxyPass.fill('\0'); }

    QString ProxyHostAndPort() const {
        // An empty or non-numeric port reads as 0 and is left out: host "proxy" with "3128" gives
        // "proxy:3128", with "abc" just "proxy".
        const int porta = ProxyPort.trimmed().toInt();
        return ProxyHost.trimmed() + (porta > 0 ? QStringLiteral(":%1").arg(porta) : QString());
    }
};

// The open sockets of the current exchange. The thread in Execute adds and removes them while
// Abortar walks the list from another, so each access takes the mutex.
struct TDFeHttpCurl::TConexoes {
    std::mutex Mutex;
    std::vector<curl_socket_t> Sockets;
};

namespace {

// What of a body goes into a log line.
constexpr qsizetype kTrechoLog = 16 * 1024;

// Redirections followed in one exchange; the answer of the next one is returned.
constexpr int kMaximoRedirecionamentos = 10;

// A copy of the loaded certificate that stays valid whatever the facade does.
std::unique_ptr<TContextoCertificado> CopiarContexto(const TContextoCertificado* c) {
    // Without a certificate there is nothing to copy, and the connection is made without one.
    if (!c || !c->Certificado) return nullptr;
    auto r = std::make_unique<TContextoCertificado>();
    // The OpenSSL objects are shared and not duplicated: the raised count keeps them alive after
    // the facade lets go of its own reference.
    X509_up_ref(c->Certificado);
    r->Certificado = c->Certificado;
    if (c->Chave) {
        EVP_PKEY_up_ref(c->Chave);
        r->Chave = c->Chave;
    }
    // This makes a new stack and raises the count of each certificate in it, so the copy does not
    // depend on the facade's stack.
    if (c->Cadeia) r->Cadeia = X509_chain_up_ref(c->Cadeia);
    return r;
}

std::shared_ptr<TDFeHttpCurl::TConfiguracao> Capturar(TDFeSSL& ssl, const TDFeHttpCurl& http) {
    auto c = std::make_shared<TDFeHttpCurl::TConfiguracao>();
    c->ArquivoCA = ssl.ArquivoCA;
    c->UsarCertificado = ssl.UseCertificateHTTP;
    if (c->UsarCertificado) c->Certificado = CopiarContexto(ssl.CertContexto());
    c->ProxyHost = ssl.ProxyHost;
    c->ProxyPort = ssl.ProxyPort;
    c->ProxyUser = ssl.ProxyUser;
    // Built from pointer and size to force a copy of the bytes. A plain assignment would share the
    // buffer, and the wipe in the destructor would then detach and clear a new one, leaving the
    // password where it was.
    c->ProxyPass = QByteArray(ssl.ProxyPass.constData(), ssl.ProxyPass.size());
    c->TimeOut = ssl.TimeOut;
    c->SSLType = ssl.SSLType;
    c->LogFile = http.LogFile;
    c->TamanhoMaximoResposta = http.TamanhoMaximoResposta;
    c->TempoTotalMaximo = http.TempoTotalMaximo;
    return c;
}

// The state shared by the callbacks of one exchange. It owns none of what its raw pointers refer
// to, and the callbacks use them without checking, so Trocar fills them in before the transfer
// starts. It has to outlive the curl handle, whose clean-up may still call FecharSocket.
struct TDadosRequisicao {
    const TContextoCertificado* Certificado = nullptr;
    std::shared_ptr<Interno::TConfiancaTls> Confianca; // set for HTTPS
    QByteArray Host;
    QByteArray* Resposta = nullptr;
    QStringList* Cabecalhos = nullptr;
    QByteArray CabecalhoBruto;
    const std::atomic<bool>* Abortar = nullptr;
    const std::atomic<bool>* Encerrado = nullptr;
    TDFeHttpCurl::TConexoes* Conexoes = nullptr;
    const TLogHttp* Log = nullptr;
    QStringList LogEnvio;   // "Send" and what follows, written once the request goes out
    bool RecebimentoLogado = false;
    bool FalhaCA = false;
    qint64 Limite = 0;      // headers and body together
    bool Excedeu = false;
    // Once the request goes out, every wait for data (while sending or
    // receiving) is bounded by EsperaMaximaMs.
    bool Enviando = false;
    int EsperaMaximaMs = 0;
    curl_off_t Enviados = 0;
    std::chrono::steady_clock::time_point UltimaAtividade;
    bool Ocioso = false;

    void Atividade() { UltimaAtividade = std::chrono::steady_clock::now(); }

    // Whether n more bytes still fit under the limit; marks the cut otherwise.
    bool Cabe(size_t n) {
        // With a limit of 1000, 200 bytes of headers and 700 of body, another 100 still fit and
        // 101 do not. Excedeu then tells Trocar why the transfer was cut, which libcurl's own code
        // would not say.
        if (qint64(CabecalhoBruto.size()) + qint64(Resposta->size()) + qint64(n) <= Limite) return true;
        Excedeu = true;
        return false;
    }

    // Abortar concerns the current exchange and is cleared by the next Execute; Encerrado is not
    // cleared here and also stops later ones.
    bool Cortado() const { return Abortar->load() || Encerrado->load(); }

    void LogRecebimento() {
        // Written once per exchange: at the first block of the body or, when there is no body, by
        // Trocar after the transfer.
        if (RecebimentoLogado || !Log->Ativo()) return;
        RecebimentoLogado = true;
        Log->Escrever(QStringLiteral("Receive"));
        Log->Escrever(QStringLiteral("  ReceiveResponse"));
        Log->Escrever(QStringLiteral("  Response Header: %1 bytes\r\n").arg(CabecalhoBruto.size()) +
                      TDFeSSLHttpClass::TrechoCorpo(CabecalhoBruto, kTrechoLog));
    }
};

void IniciarCurl() {
    static std::once_flag uma;
    // The global initialisation must happen once per process and ahead of any handle, even when
    // several threads create their first instance together.
    std::call_once(uma, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t Escrever(char* dados, size_t tam, size_t n, void* usuario) {
    auto* d = static_cast<TDadosRequisicao*>(usuario);
    const size_t bytes = tam * n;
    // Returning less than was offered makes libcurl end the transfer with a write error. Trocar
    // then finds the reason in the flags.
    if (d->Cortado() || !d->Cabe(bytes))
        return 0;
    d->LogRecebimento();
    d->Atividade();
    d->Resposta->append(dados, qsizetype(bytes));
    if (d->Log->Ativo())
        d->Log->Escrever(QStringLiteral("  BytesRead: %1").arg(bytes));
    return bytes;
}

size_t Cabecalho(char* dados, size_t tam, size_t n, void* usuario) {
    auto* d = static_cast<TDadosRequisicao*>(usuario);
    const size_t bytes = tam * n;
    if (!d->Cabe(bytes))
        return 0;
    d->Atividade();
    // The raw text keeps the lines as they came, for the log and the size limit. The list leaves
    // out the blank line that ends the headers, but does include the status line.
    d->CabecalhoBruto.append(dados, qsizetype(bytes));
    const QString linha = QString::fromLatin1(dados, qsizetype(bytes)).trimmed();
    if (!linha.isEmpty()) d->Cabecalhos->append(linha);
    return bytes;
}

// libcurl calls it often while data moves and about once a second when
// nothing does; that is the resolution of the wait bound.
int Progresso(void* usuario, curl_off_t, curl_off_t, curl_off_t, curl_off_t enviados) {
    auto* d = static_cast<TDadosRequisicao*>(usuario);
    // A value other than zero makes libcurl abandon the transfer.
    if (d->Cortado()) return 1;
    // Until the request goes out, the connection time-out is the one that applies.
    if (!d->Enviando) return 0;
    // Data sent shows up only as a change in this counter; data received is noted by Escrever and
    // Cabecalho.
    if (enviados != d->Enviados) {
        d->Enviados = enviados;
        d->Atividade();
    }
    const auto parado = std::chrono::steady_clock::now() - d->UltimaAtividade;
    if (parado <= std::chrono::milliseconds(d->EsperaMaximaMs)) return 0;
    // libcurl will report an abort by callback, the same as for a real abort. This flag lets
    // Trocar report a time-out instead. With a limit of 30000 ms and a call each second, the cut
    // comes about 30 to 31 seconds after the last activity.
    d->Ocioso = true;
    return 1;
}

// Called once the connection stands and the request is about to go out.
int AntesDoEnvio(void* usuario, char*, char*, int, int) {
    auto* d = static_cast<TDadosRequisicao*>(usuario);
    // The "Send" lines wait until here so that a failed connection leaves no trace of a sending
    // that did not happen. They are cleared once written, in case libcurl calls this again.
    if (d->Log->Ativo() && !d->LogEnvio.isEmpty()) {
        for (const QString& l : d->LogEnvio) d->Log->Escrever(l);
        d->LogEnvio.clear();
    }
    // The wait for data is counted from this moment, so the time spent connecting does not use it
    // up.
    d->Enviando = true;
    d->Atividade();
    return d->Cortado() ? CURL_PREREQFUNC_ABORT : CURL_PREREQFUNC_OK;
}

// The sockets of the exchange are known so that Abortar can shut them down
// while a call is blocked on them.
curl_socket_t AbrirSocket(void* usuario, curlsocktype, curl_sockaddr* endereco) {
    auto* d = static_cast<TDadosRequisicao*>(usuario);
    std::lock_guard trava(d->Conexoes->Mutex);
    // Tested under the mutex. Abortar sets its flag before taking the same mutex, so either this
    // sees the flag and opens nothing, or the new socket is already listed when Abortar goes
    // through them.
    if (d->Cortado()) return CURL_SOCKET_BAD;
    const curl_socket_t s = socket(endereco->family, endereco->socktype, endereco->protocol);
    if (s != CURL_SOCKET_BAD) d->Conexoes->Sockets.push_back(s);
    return s;
}

int FecharSocket(void* usuario, curl_socket_t s) {
    auto* d = static_cast<TDadosRequisicao*>(usuario);
    std::lock_guard trava(d->Conexoes->Mutex);
    auto& v = d->Conexoes->Sockets;
    // Removed from the list and closed under one lock: after close the number may be given to
    // another file or connection, and Abortar would shut that one down.
    v.erase(std::remove(v.begin(), v.end(), s), v.end());
    return close(s);
}

// Called by libcurl after its own TLS settings: the client certificate comes
// from memory (the key is never written anywhere) and the trusted
// authorities (the system bundle and the configured ones) from the store
// this configuration parsed once.
CURLcode ConfigurarTls(CURL*, void* sslctx, void* usuario) {
    auto* ctx = static_cast<SSL_CTX*>(sslctx);
    auto* d = static_cast<TDadosRequisicao*>(usuario);
    if (d->Certificado && d->Certificado->Certificado && d->Certificado->Chave) {
        if (SSL_CTX_use_certificate(ctx, d->Certificado->Certificado) != 1 ||
            SSL_CTX_use_PrivateKey(ctx, d->Certificado->Chave) != 1)
            return CURLE_SSL_CERTPROBLEM;
        // The intermediate certificates go along so that the server can build the path to its
        // trusted root. The add1 form takes a reference of its own.
        for (int i = 0; d->Certificado->Cadeia && i < sk_X509_num(d->Certificado->Cadeia); ++i)
            SSL_CTX_add1_chain_cert(ctx, sk_X509_value(d->Certificado->Cadeia, i));
    }
    // The host name is checked inside the handshake, so a mismatch has its own code.
    X509_VERIFY_PARAM* param = SSL_CTX_get0_param(ctx);
    // The first call succeeds only when Host is an IP address. For a name it fails, the error it
    // left is cleared so that it is not taken for a handshake error, and the text is set as a host
    // name.
    if (!d->Host.isEmpty() && X509_VERIFY_PARAM_set1_ip_asc(param, d->Host.constData()) != 1) {
        ERR_clear_error();
        X509_VERIFY_PARAM_set1_host(param, d->Host.constData(), size_t(d->Host.size()));
    }
    // Without a store the handshake is refused and does not go on with an empty one. FalhaCA marks
    // the case of a configured file that could not be read, for which Trocar has its own message.
    if (!d->Confianca || !d->Confianca->Loja) {
        d->FalhaCA = d->Confianca && d->Confianca->FalhaArquivoCA;
        return CURLE_SSL_CACERT_BADFILE;
    }
    // set1 takes a reference, so the shared store survives when libcurl frees this context.
    SSL_CTX_set1_cert_store(ctx, d->Confianca->Loja);
    return CURLE_OK;
}

// Quotes inside the text are doubled: a"b becomes "a""b".
QString Aspas(const QString& s) { return u'"' + QString(s).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

} // namespace

TDFeHttpCurl::TDFeHttpCurl(TDFeSSL& dfeSSL) : TDFeSSLHttpClass(dfeSSL), FConexoes(std::make_unique<TConexoes>()) {
    IniciarCurl();
}

// Defined here because destroying the unique_ptr needs the complete TConexoes, which exists only
// in this file.
TDFeHttpCurl::~TDFeHttpCurl() = default;

void TDFeHttpCurl::Abortar() {
    // The flag comes first, so that a socket asked for after this loop is refused by AbrirSocket.
    FAbortar = true;
    std::lock_guard trava(FConexoes->Mutex);
    // shutdown wakes a call blocked on the socket but leaves the descriptor open. libcurl still
    // owns it and closes it through FecharSocket.
    for (curl_socket_t s : FConexoes->Sockets) shutdown(s, SHUT_RDWR);
}

// The new instance works for the same facade and takes over the log file and the limits. Captured
// settings, request data and results are not carried over.
std::unique_ptr<TDFeSSLHttpClass> TDFeHttpCurl::NovaInstancia() const {
    auto r = std::make_unique<TDFeHttpCurl>(FpDFeSSL);
    r->LogFile = LogFile;
    r->TamanhoMaximoResposta = TamanhoMaximoResposta;
    r->TempoTotalMaximo = TempoTotalMaximo;
    return r;
}

// From here on Execute uses this snapshot, and later changes to the facade's settings or to this
// object's limits count only after another capture.
void TDFeHttpCurl::CapturarConfiguracao() { FCapturada = Capturar(FpDFeSSL, *this); }

// Zero or less means the default. TimeOut 0 gives 60000 to connect, 30000 per wait and 240000 in
// total; 20000 gives 20000, 20000 and 80000; 1000 gives a total of 60000, the least the derived
// deadline can be.
TDFeHttpCurl::TTemposLimite TDFeHttpCurl::TemposLimite(int timeOut, int tempoTotalMaximo) {
    TTemposLimite t;
    t.Conexao = timeOut > 0 ? timeOut : 60000;
    t.Dados = timeOut > 0 ? timeOut : 30000;
    t.Total = tempoTotalMaximo > 0 ? tempoTotalMaximo : std::max(4 * std::max(t.Conexao, t.Dados), 60000);
    return t;
}

// verificacao, OpenSSL's result for the server's chain, matters only when libcurl reports a failed
// peer verification; it then separates dates, name and untrusted issuer.
int TDFeHttpCurl::CodigoDeErro(int codigoCurl, long verificacao) {
    switch (codigoCurl) {
    case CURLE_OK: return 0;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return 12005;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST: return 12007;
    case CURLE_COULDNT_CONNECT: return CodigoSemConexao;
    case CURLE_OPERATION_TIMEDOUT: return CodigoTempoEsgotado;
    // Progresso also ends idle transfers this way; Trocar checks for that before it uses this
    // code.
    case CURLE_ABORTED_BY_CALLBACK: return 12017;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE: return CodigoConexaoEncerrada;
    case CURLE_SSL_CONNECT_ERROR: return 12157;
    case CURLE_SSL_CERTPROBLEM: return 12185;
    case CURLE_PEER_FAILED_VERIFICATION:
        switch (verificacao) {
        case X509_V_ERR_CERT_HAS_EXPIRED:
        case X509_V_ERR_CERT_NOT_YET_VALID: return 12037;
        case X509_V_OK:
        case X509_V_ERR_UNSPECIFIED: // the chain passed; libcurl's own host check failed
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH: return 12038;
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_CERT_UNTRUSTED: return 12045;
        default: return 12175;
        }
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT: return 12175;
    // Among others, the write error caused by an answer over the limit ends here.
    default: return 12004;
    }
}

QString TDFeHttpCurl::LastErrorDesc() const {
    const QString texto = TextoErro(FpInternalErrorCode);
    // The detail is added only to a code that has a text; code 0 gives an empty string even if a
    // detail is set.
    return FDetalheErro.isEmpty() || texto.isEmpty() ? texto : texto + QStringLiteral(" (") + FDetalheErro + u')';
}

int TDFeHttpCurl::LojasConfiancaCarregadas() { return Interno::LojasConfiancaCarregadas(); }

QString TDFeHttpCurl::TextoErro(int codigo) {
    QString texto;
    switch (codigo) {
    case 0: return {};
    case 12002: texto = QStringLiteral("TimeOut de Requisição"); break;
    case 12004: texto = QStringLiteral("Erro interno na requisição HTTP"); break;
    case 12005: texto = QStringLiteral("O endereço (URL) é inválido"); break;
    case 12007: texto = QStringLiteral("O nome do servidor não pode ser resolvido"); break;
    case 12017: texto = QStringLiteral("Conexão foi abortada"); break;
    case 12029: texto = QStringLiteral("Conexão com o Servidor falhou"); break;
    case 12030:
        texto = QStringLiteral("A conexão com o servidor foi redefinida ou encerrada, ou um protocolo SSL incompatível foi encontrado");
        break;
    case 12031: texto = QStringLiteral("A conexão com o servidor foi redefinida"); break;
    case 12037: texto = QStringLiteral("O certificado do servidor expirou ou ainda não é válido"); break;
    case 12038: texto = QStringLiteral("O nome do servidor no certificado não confere com o endereço solicitado"); break;
    case 12045: texto = QStringLiteral("Certificado raiz não é confiável pelo provedor de confiança"); break;
    case 12057:
        texto = QStringLiteral("Revogação do Certificado não pode ser verificada porque o servidor de revogação está offline");
        break;
    case 12157: texto = QStringLiteral("Erro relacionado ao Canal Seguro"); break;
    case 12175:
        texto = QStringLiteral("Um ou mais erros foram encontrados no certificado Secure Sockets Layer (SSL) enviado pelo servidor");
        break;
    case 12185:
        texto = QStringLiteral("O contexto para o certificado de cliente SSL não tem uma chave privada associada a ele. O "
                               "certificado de cliente pode ter sido importado para o computador sem a chave privada");
        break;
    case 12186: texto = QStringLiteral("Falha ao obter a Chave Privada do Certificado para comunicação segura"); break;
    // An unlisted code still gives its number, followed by an empty description.
    default: break;
    }
    return QStringLiteral("Erro: %1 - %2").arg(codigo).arg(texto);
}

void TDFeHttpCurl::Execute() {
    ConfigurarConexao();
    HeaderResp.clear();
    FDetalheErro.clear();
    // An abort requested before this point belongs to an earlier exchange and is forgotten. A
    // closed instance is tested right after and refuses without touching the network.
    FAbortar = false;
    FpRequisicaoEnviada = false;
    if (FpEncerrado) {
        FpInternalErrorCode = 12017;
        throw EKacDFeException(QStringLiteral("Conexão foi abortada"));
    }
    // The local pointer keeps the snapshot alive for all hops, even if a new capture replaces the
    // member meanwhile.
    const std::shared_ptr<const TConfiguracao> cfg = FCapturada ? FCapturada : Capturar(FpDFeSSL, *this);
    const TLogHttp log(cfg->LogFile);
    // Redirections are followed here, one exchange per hop (see SeguirRedirecionamento).
    for (int redirecoes = 0;; ++redirecoes) {
        Trocar(*cfg, log);
        // The count is tested first: after ten redirections followed, the eleventh answer is
        // returned as it is, even if it is one more 3xx.
        if (redirecoes >= kMaximoRedirecionamentos || !SeguirRedirecionamento(redirecoes + 1, log))
            return;
        // The redirection's own answer is dropped, so the caller finds only the last one.
        DataResp.clear();
        HeaderResp.clear();
        FDetalheErro.clear();
        FpHTTPResultCode = 0;
    }
}

// On true, the request members have been rewritten for the next hop. On false they are as they
// were, and the answer in hand is the final one.
bool TDFeHttpCurl::SeguirRedirecionamento(int numero, const TLogHttp& log) {
    const int status = FpHTTPResultCode;
    if (status != 301 && status != 302 && status != 303 && status != 307)
        return false;
    QString destino;
    for (const QString& linha : HeaderResp)
        if (linha.startsWith(QLatin1String("Location:"), Qt::CaseInsensitive)) {
            destino = linha.mid(9).section(u';', 0, 0).trimmed();
            break;
        }
    if (log.Ativo()) {
        log.Escrever(QStringLiteral("AdjustForRedirection - %1").arg(numero));
        log.Escrever(QStringLiteral("  Location: ") + destino);
    }
    if (destino.isEmpty())
        return false;
    // A target relative to this address (a name alone replaces the last
    // segment); "www." without a scheme is taken as plain http.
    const QUrl atual(UrlSemCredenciais(URL));
    const QUrl alvo = destino.startsWith(QLatin1String("www."), Qt::CaseInsensitive)
                          ? QUrl(QStringLiteral("http://") + destino)
                          : atual.resolved(QUrl(destino));
    // A key container's password, a SOAP envelope or a card's data never
    // leave TLS: a target that is not https is not followed and its 3xx
    // answer is returned. Every hop is verified as the first one was.
    if (!alvo.isValid() || alvo.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 ||
        alvo.host().isEmpty())
        return false;
    // The scheme has to be compared too: an http address without a port also answers 443 to
    // port(443) and would pass for the same origin.
    const bool mesmaOrigem = alvo.host().compare(atual.host(), Qt::CaseInsensitive) == 0 &&
                             alvo.port(443) == atual.port(443) &&
                             atual.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    URL = alvo.toString(QUrl::FullyEncoded);
    if (status == 307) {
        // The same request again: method, body and headers, but no
        // credentials for another server.
        if (!mesmaOrigem)
            HeaderReq.removeIf(
                [](const QString& l) { return l.startsWith(QLatin1String("Authorization:"), Qt::CaseInsensitive); });
        return true;
    }
    // For the other statuses the next request goes without the body and the caller's headers,
    // credentials included.
    DataReq.clear();
    HeaderReq.clear();
    MimeType = QStringLiteral("text/html");
    const QString metodo = Method.toUpper();
    // A POST answered with 301, 302 or 303 continues as GET. Other methods change only on 303: a
    // PUT answered with 302 stays a PUT, now with an empty body.
    if (metodo != u"GET" && (status == 303 || (metodo == u"POST" && (status == 301 || status == 302))))
        Method = QStringLiteral("GET");
    return true;
}

void TDFeHttpCurl::Trocar(const TConfiguracao& configuracao, const TLogHttp& log) {
    const TConfiguracao* cfg = &configuracao;

    // A user and password before the host are dropped: never sent, never logged.
    const QString url = UrlSemCredenciais(URL);
    const QUrl partes(url);
    const bool https = partes.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0;
    const int portaPadrao = https ? 443 : 80;
    const int porta = partes.port(portaPadrao);
    // Path and query are taken apart for the log; libcurl gets the whole address.
    QString uri = partes.path(QUrl::FullyEncoded);
    if (uri.isEmpty()) uri = QStringLiteral("/");
    if (partes.hasQuery()) uri += u'?' + partes.query(QUrl::FullyEncoded);

    TDadosRequisicao dados;
    dados.Resposta = &DataResp;
    dados.Cabecalhos = &HeaderResp;
    dados.Abortar = &FAbortar;
    dados.Encerrado = &FpEncerrado;
    dados.Conexoes = FConexoes.get();
    dados.Log = &log;
    dados.Host = partes.host().toUtf8();
    dados.Certificado = cfg->Certificado.get();
    if (https)
        dados.Confianca = Interno::ConfiancaTls(
            cfg->ArquivoCA.toLocal8Bit(),
            dados.Certificado && dados.Certificado->Chave ? dados.Certificado->Certificado : nullptr);
    // Zero or a negative limit means none, expressed as the largest value so that Cabe needs no
    // special case.
    dados.Limite = cfg->TamanhoMaximoResposta > 0 ? cfg->TamanhoMaximoResposta : std::numeric_limits<qint64>::max();

    const QString proxy = cfg->ProxyHostAndPort();
    const QByteArray metodo = Method.toUpper().toLatin1();
    QStringList linhas;
    // The Host line has to stay first in the list: the loop that hands the headers to libcurl
    // starts at the second. It is kept here for the log.
    if (porta != portaPadrao) linhas << QStringLiteral("Host: %1:%2").arg(partes.host()).arg(porta);
    else linhas << QStringLiteral("Host: ") + partes.host();
    if (!MimeType.isEmpty()) linhas << QStringLiteral("Content-Type: ") + MimeType;
    linhas << QStringLiteral("Accept-Charset: utf-8");
    if (!SoapAction.isEmpty()) linhas << QStringLiteral("SOAPAction: ") + Aspas(SoapAction);
    linhas << HeaderReq;
    if (log.Ativo()) {
        log.Escrever(QStringLiteral("OpenSession, URL: %1, Proxy: %2").arg(url, proxy));
        log.Escrever(QStringLiteral("  CheckProxyParams: ") + proxy);
        log.Escrever(QStringLiteral("  SetConnectionTimeOut %1").arg(cfg->TimeOut));
        log.Escrever(QStringLiteral("  SetConnectionSSL, UseSSL: ") + TLogHttp::SimNao(https));
        log.Escrever(QStringLiteral("OpenConnection, Port: %1, Host: %2").arg(porta).arg(partes.host()));
        log.Escrever(QStringLiteral("OpenRequest, Method: %1, URI: %2, UseSSL: %3")
                         .arg(QString::fromLatin1(metodo), uri, TLogHttp::SimNao(https)));
        log.Escrever(QStringLiteral("  SetConnectionCertificate, UseSSL: ") + TLogHttp::SimNao(https));
        log.Escrever(QStringLiteral("  SetConnectionSecurityFlags, UseSSL: ") + TLogHttp::SimNao(https));
        log.Escrever(QStringLiteral("  SetProxyUser, User: ") + cfg->ProxyUser.trimmed());
        dados.LogEnvio = QStringList{QStringLiteral("Send"),
                                     QStringLiteral("  SetHeaderReq:\r\n") + TLogHttp::TextoCabecalho(linhas),
                                     QStringLiteral("  SendData: %1 bytes\r\n").arg(DataReq.size()) +
                                         TrechoCorpo(DataReq, kTrechoLog)};
    }

    CURL* h = curl_easy_init();
    if (!h) throw EKacDFeException(QStringLiteral("Falha abrindo Sessão HTTP. ") + TextoErro(12004));
    const QByteArray urlBytes = url.toUtf8();
    curl_easy_setopt(h, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https,http");
    // Keeps libcurl from using signals for its time-outs, which would be unsafe in a program with
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Kestro PDV/1.0");
    if (metodo == "POST") {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        // libcurl keeps this pointer and does not copy the body, so DataReq must not change until
        // the transfer ends. The size is given apart, which lets the body contain zero bytes.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, DataReq.constData());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(DataReq.size()));
    } else if (metodo == "GET" || metodo.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, metodo.constData());
    }

    // libcurl writes the Host line itself.
    QList<QByteArray> enviadas;
    for (qsizetype i = 1; i < linhas.size(); ++i) enviadas << linhas[i].toUtf8();
    // A header with no value removes the one libcurl would add. Without this, a larger POST could
    // wait for the server's interim answer before sending its body.
    enviadas << "Expect:";
    curl_slist* cabecalhos = nullptr;
    for (const QByteArray& l : enviadas) cabecalhos = curl_slist_append(cabecalhos, l.constData());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, cabecalhos);

    // TLS 1.2 is the floor whatever the setting asks.
    const long tls = cfg->SSLType == TSSLType::LT_TLSv1_3 ? CURL_SSLVERSION_TLSv1_3 : CURL_SSLVERSION_TLSv1_2;
    curl_easy_setopt(h, CURLOPT_SSLVERSION, tls | CURL_SSLVERSION_MAX_DEFAULT);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate match the host. It stands beside the check
    // ConfigurarTls puts into the handshake.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // libcurl reads no bundle of its own: ConfigurarTls gives it the shared one.
    curl_easy_setopt(h, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, &ConfigurarTls);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &dados);
    if (dados.Confianca && dados.Confianca->Sessoes)
        curl_easy_setopt(h, CURLOPT_SHARE, dados.Confianca->Sessoes);
    // Each phase has TimeOut: the connection (name, TCP and TLS) by libcurl's
    // connect time-out; every wait for data while sending or receiving by the
    // progress callback, with libcurl's low-speed limit (under one byte per
    // second, averaged over a few seconds) behind it. The whole exchange has
    // its own, longer deadline.
    const TTemposLimite tempos = TemposLimite(cfg->TimeOut, cfg->TempoTotalMaximo);
    dados.EsperaMaximaMs = tempos.Dados;
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(tempos.Conexao));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Rounded up to whole seconds: 1500 ms gives 2, and 1 ms gives 1. A result of 0 would switch
    // the limit off.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long((tempos.Dados + 999) / 1000));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(tempos.Total));
    QByteArray proxyBytes, proxyUser;
    curl_easy_setopt(h, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    if (!cfg->ProxyHost.trimmed().isEmpty()) {
        proxyBytes = proxy.toUtf8();
        curl_easy_setopt(h, CURLOPT_PROXY, proxyBytes.constData());
        proxyUser = cfg->ProxyUser.trimmed().toUtf8();
        if (!proxyUser.isEmpty()) {
            curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            // The password goes only with a user name. Trimming serves just to see whether it is
            // blank; it is sent with its spaces.
            if (!cfg->ProxyPass.trimmed().isEmpty()) curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, cfg->ProxyPass.constData());
        }
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Escrever);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &dados);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Cabecalho);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &dados);
    // Progress reports are off by default. Without this line Progresso would not run, and neither
    // the wait limit nor the abort flag would be noticed while nothing arrives.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Progresso);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &dados);
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &AntesDoEnvio);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, &dados);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &AbrirSocket);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &dados);
    curl_easy_setopt(h, CURLOPT_CLOSESOCKETFUNCTION, &FecharSocket);
    curl_easy_setopt(h, CURLOPT_CLOSESOCKETDATA, &dados);

    FpRequisicaoEnviada = false;
    const CURLcode rc = curl_easy_perform(h);
    long status = 0, verificacao = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(h, CURLINFO_SSL_VERIFYRESULT, &verificacao);
    // Whether the whole body reached the connection: what tells a failure
    // before sending from an unknown outcome.
    curl_off_t enviado = 0;
    curl_easy_getinfo(h, CURLINFO_SIZE_UPLOAD_T, &enviado);
    // With a body of 500 bytes, 500 uploaded count as sent and 499 do not. A request without a
    // body uploads 0 in either case, so there an HTTP status is needed as proof that it got
    // through.
    FpRequisicaoEnviada = enviado >= curl_off_t(DataReq.size()) && (enviado > 0 || status > 0);
    // The handle goes before the header list it points to, and while dados still exists for the
    // socket callbacks.
    curl_easy_cleanup(h);
    curl_slist_free_all(cabecalhos);
    if (status > 0) dados.LogRecebimento();
    if (log.Ativo() && !DataResp.isEmpty())
        log.Escrever(QStringLiteral("  Response Data: %1 bytes\r\n").arg(DataResp.size()) +
                     TrechoCorpo(DataResp, kTrechoLog));
    FpHTTPResultCode = int(status);
    // A cut connection fails in whatever step it was in: it was an abort.
    const bool cortado = rc != CURLE_OK && dados.Cortado();
    // The order matters: an abort wins over everything, then an idle wait, and only then libcurl's
    // own code, which for both of those would be misleading.
    FpInternalErrorCode = cortado ? 12017 : dados.Ocioso ? CodigoTempoEsgotado : CodigoDeErro(int(rc), verificacao);
    // A 4xx or 5xx answer also ends here without an exception; the caller has to look at
    // FpHTTPResultCode.
    if (rc == CURLE_OK) return;
    if (cortado) throw EKacDFeException(QStringLiteral("Conexão foi abortada"));
    if (dados.Excedeu) {
        FpInternalErrorCode = 12004;
        FDetalheErro = QStringLiteral("Resposta do servidor excede o limite de %1 bytes").arg(cfg->TamanhoMaximoResposta);
        throw EKacDFeException(QStringLiteral("Falha na Requisição HTTP. ") + LastErrorDesc());
    }
    // The general code says little by itself, so libcurl's description is added to the message.
    if (FpInternalErrorCode == 12004) FDetalheErro = QString::fromUtf8(curl_easy_strerror(rc));
    if (dados.FalhaCA)
        throw EKacDFeException(QStringLiteral("Falha ao ler o arquivo de Autoridades Certificadoras: ") + cfg->ArquivoCA);
    throw EKacDFeException(QStringLiteral("Falha na Requisição HTTP. ") + LastErrorDesc());
}

} // namespace Kestro::PDV::Fiscal
