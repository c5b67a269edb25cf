/*
 * Runs an HTTPS server on the loopback address that answers one request per connection through a
 * handler. Iniciar prepares the TLS context and the listening socket, then starts a thread that
 * accepts connections and gives each its own detached thread. That thread performs the handshake,
 * reads the request, adds the client certificate's identity and sends what the handler returns.
 * Handlers can run at the same time, so state they share needs its own protection. Parar stops
 * accepting and waits briefly for active connections, which share the TLS context.
 */
#include "ServidorTls.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <stdexcept>

namespace Kestro::Teste::Simulador {

namespace {

constexpr int kLimiteCabecalho = 64 * 1024;
constexpr int kLimiteCorpo = 8 * 1024 * 1024;

// The common name is tried first, then the alternative name with the ICP-Brasil identifier for a
// company's CNPJ. The result is empty if neither has one.
QString CnpjDoCertificado(X509* cert) {
    char cn[512] = {};
    X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, cn, sizeof cn);
    const QString nome = QString::fromUtf8(cn);
    const int p = nome.lastIndexOf(u':');
    // In "LOJA:12345678000195" the colon is at 4 and the size is 19, so 19 - 4 - 1 = 14 and the
    // tail is taken. Another length falls through to the alternative names.
    if (p >= 0 && nome.size() - p - 1 == 14) return nome.mid(p + 1);
    auto* nomes = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
    QString r;
    for (int i = 0; nomes && i < sk_GENERAL_NAME_num(nomes); ++i) {
        const GENERAL_NAME* g = sk_GENERAL_NAME_value(nomes, i);
        // The value is a union, so the type must be checked before otherName is read.
        if (g->type != GEN_OTHERNAME) continue;
        char oid[64] = {};
        OBJ_obj2txt(oid, sizeof oid, g->d.otherName->type_id, 1);
        if (qstrcmp(oid, "2.16.76.1.3.3") != 0 || g->d.otherName->value->type != V_ASN1_OCTET_STRING) continue;
        const ASN1_STRING* s = g->d.otherName->value->value.octet_string;
        r = QString::fromLatin1(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)), ASN1_STRING_length(s)).left(14);
    }
    // The list was allocated by X509_get_ext_d2i and belongs to this function; freeing null is
    // allowed.
    GENERAL_NAMES_free(nomes);
    return r;
}

bool LerRequisicao(SSL* ssl, TRequisicao& req) {
    QByteArray dados;
    char buf[16384];
    int fimCabecalho = -1;
    while ((fimCabecalho = dados.indexOf("\r\n\r\n")) < 0) {
        const int n = SSL_read(ssl, buf, sizeof buf);
        // The size is tested before the append, so the buffer can exceed the limit by at most one
        // read of 16 KiB.
        if (n <= 0 || dados.size() > kLimiteCabecalho) return false;
        dados.append(buf, n);
    }
    const QList<QByteArray> linhas = dados.left(fimCabecalho).split('\n');
    const QList<QByteArray> primeira = linhas.value(0).trimmed().split(' ');
    if (primeira.size() < 2) return false;
    req.Metodo = primeira[0];
    req.Caminho = primeira[1];
    for (int i = 1; i < linhas.size(); ++i) {
        const int p = linhas[i].indexOf(':');
        // Names are stored in lower case, so content-length is found however the client wrote it.
        // A repeated header keeps the last value.
        if (p > 0) req.Cabecalhos[linhas[i].left(p).trimmed().toLower()] = linhas[i].mid(p + 1).trimmed();
    }
    const qsizetype tamanho = req.Cabecalhos.count("content-length") ? req.Cabecalhos["content-length"].toLongLong() : 0;
    if (tamanho < 0 || tamanho > kLimiteCorpo) return false;
    // The read that completed the header may already hold the start of the body, so the loop
    // fetches just the rest.
    req.Corpo = dados.mid(fimCabecalho + 4);
    while (req.Corpo.size() < tamanho) {
        const int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0) return false;
        req.Corpo.append(buf, n);
    }
    // Bytes beyond the declared length are dropped, which keeps them out of Bruta as well.
    req.Corpo.truncate(tamanho);
    req.Bruta = dados.left(fimCabecalho + 4) + req.Corpo;
    return true;
}

QByteArray TextoStatus(int status) {
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

TServidorTls::TServidorTls(QString certificado, QString chave, QString acClientes, TTratador tratador)
    : FCertificado(std::move(certificado)), FChave(std::move(chave)), FAcClientes(std::move(acClientes)),
      FTratador(std::move(tratador)) {}

TServidorTls::~TServidorTls() { Parar(); }

// Returns the port actually bound. With porta 0 the system chooses a free one, and getsockname
// reads it back.
int TServidorTls::Iniciar(int porta) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    FContexto = ctx;
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    if (SSL_CTX_use_certificate_chain_file(ctx, FCertificado.toLocal8Bit().constData()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, FChave.toLocal8Bit().constData(), SSL_FILETYPE_PEM) != 1 ||
        (!FAcClientes.isEmpty() &&
         SSL_CTX_load_verify_locations(ctx, FAcClientes.toLocal8Bit().constData(), nullptr) != 1))
        throw std::runtime_error("certificado do servidor ou AC de clientes não carregados");
    // Without a client authority no certificate is requested, so CnpjCliente stays empty. With
    // one, the handshake fails for a client that sends none.
    if (!FAcClientes.isEmpty()) {
        SSL_CTX_set_client_CA_list(ctx, SSL_load_client_CA_file(FAcClientes.toLocal8Bit().constData()));
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    }
    // Sessions are resumed as by the authorities' servers; the context names
    // the client certificates this server verified.
    static const unsigned char contexto[] = "kestro-sefaz-simulada";
    SSL_CTX_set_session_id_context(ctx, contexto, sizeof contexto - 1);

    FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    int um = 1;
    setsockopt(FSocket, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
    sockaddr_in end{};
    end.sin_family = AF_INET;
    end.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    end.sin_port = htons(uint16_t(porta));
    if (::bind(FSocket, reinterpret_cast<sockaddr*>(&end), sizeof end) != 0 || ::listen(FSocket, 64) != 0)
        throw std::runtime_error("porta não disponível");
    socklen_t tam = sizeof end;
    getsockname(FSocket, reinterpret_cast<sockaddr*>(&end), &tam);
    // The thread starts last, once the socket is listening and the context is complete.
    FAceitador = std::thread([this] { Aceitar(); });
    return ntohs(end.sin_port);
}

void TServidorTls::Parar() {
    // The exchange lets one caller through, so the destructor may run after an explicit stop.
    if (FParar.exchange(true)) return;
    if (FSocket >= 0) {
        ::shutdown(FSocket, SHUT_RDWR);
        ::close(FSocket);
    }
    if (FAceitador.joinable()) FAceitador.join();
    // Connections still sleeping in a slow answer are left to the process end.
    for (int i = 0; i < 50 && FAtivas.load() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A connection still active may be using the context, so it is then left allocated.
    if (FAtivas.load() == 0) SSL_CTX_free(static_cast<SSL_CTX*>(FContexto));
}

void TServidorTls::Aceitar() {
    while (!FParar) {
        const int cliente = ::accept(FSocket, nullptr, nullptr);
        if (cliente < 0) {
            if (FParar) return;
            continue;
        }
        // The count rises before the thread starts; otherwise Parar could see zero and free the
        // context while a connection is about to use it.
        ++FAtivas;
        std::thread([this, cliente] {
            Atender(cliente);
            --FAtivas;
        }).detach();
    }
}

void TServidorTls::Atender(int socket) {
    // A client that stays silent for 30 seconds makes the read fail, so it can't hold its thread
    // forever.
    timeval limite{30, 0};
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limite, sizeof limite);
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(FContexto));
    SSL_set_fd(ssl, socket);
    TRequisicao req;
    bool fechar = false;
    if (SSL_accept(ssl) == 1 && LerRequisicao(ssl, req)) {
        // This call returns a reference of its own, which X509_free gives back.
        if (X509* cert = SSL_get1_peer_certificate(ssl)) {
            char nome[512] = {};
            X509_NAME_oneline(X509_get_subject_name(cert), nome, sizeof nome);
            req.CertificadoCliente = QString::fromUtf8(nome);
            req.CnpjCliente = CnpjDoCertificado(cert);
            X509_free(cert);
        }
        TResposta r = FTratador(req);
        if (r.AtrasoMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(r.AtrasoMs));
        if (r.FecharSemResponder) {
            fechar = true;
        } else {
            QByteArray saida = "HTTP/1.1 " + QByteArray::number(r.Status) + ' ' + TextoStatus(r.Status) + "\r\n";
            if (!r.TipoConteudo.isEmpty()) saida += "Content-Type: " + r.TipoConteudo + "\r\n";
            for (const auto& [nome, valor] : r.Cabecalhos) saida += nome + ": " + valor + "\r\n";
            saida += "Content-Length: " + QByteArray::number(r.Corpo.size()) + "\r\nConnection: close\r\n\r\n" + r.Corpo;
            SSL_write(ssl, saida.constData(), int(saida.size()));
            SSL_shutdown(ssl);
        }
    }
    ERR_clear_error();
    SSL_free(ssl);
    if (fechar) {
        // An abrupt close: the client sees the connection reset, no answer.
        linger l{1, 0};
        // Lingering with a zero timeout makes close drop pending data and send a reset instead of
        // an orderly end.
        setsockopt(socket, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    ::close(socket);
}

} // namespace Kestro::Teste::Simulador
