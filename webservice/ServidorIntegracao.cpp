/*
 * Runs the local REST service: it binds the port, checks the token, routes requests and shapes the
 * answers. Configurar of the service stores the settings and calls Iniciar, which builds a fresh
 * HTTP server, registers every handler on it and starts a listening thread. Sale routes run inside
 * a scope of the main-thread hand-off, while master-data routes go straight to AtualizarCadastro.
 * Handlers hold a pointer to TImpl, so Parar must release the waiters and join the listening
 * thread before that state goes away.
 */
#include "webservice/ServidorIntegracao.h"

#include <httplib.h>
#include <zlib.h>

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "foundation/config/ConfigFile.h"
#include "foundation/config/ModoValidacaoLocal.h"
#include "foundation/core/Hash.h"
#include "foundation/log/RegistroLog.h"
#include "webservice/ConexoesHTTP.h"
#include "webservice/ControladoresCadastro.h"
#include "webservice/DocumentacaoAPI.h"

namespace Kestro::PDV::IntegracaoWS {

namespace {

const char* const MetodosCORS = "POST,GET,OPTIONS,PUT,DELETE,PATCH";
const char* const CabecalhosCORS =
    "Content-Type, Accept, jwtusername, jwtpassword, authentication, authorization, x-socket-id";
// In bytes, and inclusive: a body of 1024 goes out as it is, one of 1025 is a candidate for gzip.
constexpr size_t LimiteSemCompressao = 1024;
const char* const CaminhoStatusServidor = "/api/server/status";

// Whether the current request's client accepts gzip. The library would
// compress every text answer whatever its size, and compress again one that
// is compressed already: the host takes the header away before routing and
// compresses in the post-routing step itself.
thread_local bool AceitaGzip = false;

// The first acceptable entry decides. "br, gzip;q=0.5" gives true, while "gzip;q=0, deflate" and
// an empty header give false. A q value that is not a number reads as 0 and so counts as a
// refusal.
bool AceitaGzipEm(const std::string& cabecalho) {
    for (const QString& item : QString::fromStdString(cabecalho).split(u',')) {
        const QStringList partes = item.split(u';');
        const QString codificacao = partes.value(0).trimmed().toLower();
        if (codificacao != QLatin1String("gzip") && codificacao != QLatin1String("*")) continue;
        bool recusada = false;
        for (int i = 1; i < partes.size(); ++i) {
            const QString p = partes[i].trimmed().toLower();
            if (p.startsWith(QLatin1String("q=")) && p.mid(2).toDouble() <= 0) recusada = true;
        }
        if (!recusada) return true;
    }
    return false;
}

// Compresses the whole body in one call. An empty result means failure, and the caller then sends
// the body uncompressed.
std::string Gzip(const std::string& dados) {
    z_stream z{};
    // In zlib, 15 selects the largest window and adding 16 asks for a gzip wrapper instead of the
    // zlib one, as "Content-Encoding: gzip" requires.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::string saida;
    // The output must hold the complete result, since deflate is called once with Z_FINISH and
    // anything but Z_STREAM_END is treated as failure.
    saida.resize(deflateBound(&z, uLong(dados.size())) + 32);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
    z.avail_in = uInt(dados.size());
    z.next_out = reinterpret_cast<Bytef*>(saida.data());
    z.avail_out = uInt(saida.size());
    const int r = deflate(&z, Z_FINISH);
    const size_t tamanho = z.total_out;
    deflateEnd(&z);
    if (r != Z_STREAM_END) return {};
    // Cuts the buffer from its worst-case size to the bytes actually produced; without this the
    // answer would carry trailing filler.
    saida.resize(tamanho);
    return saida;
}

// Copies an answer value into the library's response. An empty content type means no body, so
// whatever the response held before is cleared.
void Responder(httplib::Response& res, const TRespostaHTTP& r) {
    res.status = r.Status;
    if (!r.TipoConteudo.isEmpty())
        res.set_content(r.Corpo.toStdString(), r.TipoConteudo.toStdString());
    else
        res.body.clear();
    for (const auto& [nome, valor] : r.Cabecalhos) {
        res.set_header(nome.toStdString(), valor.toStdString());
        if (nome.compare("Connection", Qt::CaseInsensitive) == 0 && valor.compare("close", Qt::CaseInsensitive) == 0)
            FecharConexaoAposResposta();
    }
}

TRequisicaoHTTP Requisicao(const httplib::Request& req) {
    TRequisicaoHTTP r;
    r.Corpo = QByteArray::fromStdString(req.body);
    r.TipoConteudo = QString::fromStdString(req.get_header_value("Content-Type"));
    // Match 0 is the whole path, so the parameters start at 1: "/api/venda/cancelar/12/345" gives
    // "12" and "345".
    for (size_t i = 1; i < req.matches.size(); ++i)
        r.Parametros << QString::fromStdString(req.matches[i].str());
    return r;
}

// The standard phrase of the statuses the library answers by itself.
QString TextoPadraoHTTP(int status) {
    switch (status) {
    case 400: return QStringLiteral("Bad Request");
    case 404: return QStringLiteral("Not Found");
    case 405: return QStringLiteral("Method Not Allowed");
    case 413: return QStringLiteral("Payload Too Large");
    case 414: return QStringLiteral("URI Too Long");
    case 416: return QStringLiteral("Range Not Satisfiable");
    case 500: return QStringLiteral("Internal Server Error");
    default: return QStringLiteral("HTTP %1").arg(status);
    }
}

} // namespace

void MarcarBloqueioComandos(Configuracao::TConfigFile& config) {
    // Read from the settings' cache; the write (a database transaction under
    // the settings' lock, which the checkout's reads wait for) only when it changes.
    if (!config.Integracao().BloqueioComandos()) config.Integracao().SetBloqueioComandos(true);
}

// State of the service, reached from the thread that starts and stops it and from the connection
// threads. Handlers read D and DigestoToken without a lock, so both must be set before the server
// starts listening.
struct TWebserviceIntegracao::TImpl {
    TDependenciasWebservice D;
    std::function<int()> ConsultarPorta;
    bool Habilitado = false;
    // Configurar may be called repeatedly; this keeps the missing-token notice to one log line.
    bool AvisoTokenRegistrado = false;
    // The null target becomes the application object at construction, so QCoreApplication must
    // already exist for work to be moved to its thread.
    TPassagemThreadPrincipal Passagem{LimiteEsperaThreadPrincipal, nullptr,
                                      std::chrono::seconds(EsperaVagaThreadPrincipal), FilaVagaThreadPrincipal};
    // Busy refusals come in bursts: one log line a minute counts them.
    std::mutex MutexRecusas;
    std::chrono::steady_clock::time_point UltimaRecusaRegistrada;
    // Refusals since the last logged one, that one included; 0 only until the first refusal.
    long RecusasSemRegistro = 0;
    std::unique_ptr<TServidorHTTP> Servidor;
    std::thread Escuta;
    // The port really bound, which differs from the configured one when that is 0. It is 0 while
    // no server runs.
    std::atomic<int> PortaAtual{0};
    QByteArray DigestoToken; // SHA-256 of the configured token; the token itself is not kept

    void Registrar(const QString& texto) const {
        if (D.Registrar)
            D.Registrar(texto);
        else
            Infraestrutura::RegistrarLogPDV(texto, QStringLiteral("WEBSERVICE"));
    }

    // The injected action takes precedence over the settings; with neither present nothing is
    // marked.
    void Bloquear() const {
        if (D.BloquearComandos)
            D.BloquearComandos();
        else if (D.Config)
            MarcarBloqueioComandos(*D.Config);
    }

    QString Token() const { return D.Config ? D.Config->Integracao().TokenIntegracaoWS() : QString(); }

    // Expects "Bearer <token>", with the scheme in any case. A header without a space, or with
    // nothing before it, is refused. An empty digest refuses every request, so a service with no
    // configured token cannot be entered with an empty one.
    bool Autorizado(const httplib::Request& req) const {
        const QString valor = QString::fromStdString(req.get_header_value("Authorization")).trimmed();
        const int espaco = valor.indexOf(u' ');
        if (espaco <= 0 || valor.left(espaco).compare(QLatin1String("Bearer"), Qt::CaseInsensitive) != 0) return false;
        const QByteArray recebido = valor.mid(espaco + 1).trimmed().toUtf8();
        // Digests of equal length: the comparison time tells nothing of the token.
        return !DigestoToken.isEmpty() && IguaisTempoConstante(Sha256(recebido), DigestoToken);
    }

    static void Recusar(httplib::Response& res, const Exception& e) {
        Responder(res, TRespostaHTTP::Ocupado(e.Mensagem()));
    }
    // Whether this busy refusal gets its log line (the first of a minute, with the ones before it counted).
    bool RegistrarRecusa(long& anteriores) {
        std::lock_guard<std::mutex> trava(MutexRecusas);
        const auto agora = std::chrono::steady_clock::now();
        if (RecusasSemRegistro > 0 && agora - UltimaRecusaRegistrada < std::chrono::minutes(1)) {
            ++RecusasSemRegistro;
            return false;
        }
        anteriores = std::max(0L, RecusasSemRegistro - 1);
        RecusasSemRegistro = 1;
        UltimaRecusaRegistrada = agora;
        return true;
    }

    void Configurar(httplib::Server& s);
    // `principal`: the route's work reaches the main thread (its place is taken first).
    void RotaVenda(httplib::Server& s, const char* metodo, const char* padrao, const char* nome,
                   const TAcaoHTTP TRotasVendaHTTP::*acao, bool principal);
};

// Registers one route whose handler works in a fixed order: token, action present, place on the
// main thread, terminal marked, action run. Refusals by the first three therefore leave the
// terminal unmarked.
void TWebserviceIntegracao::TImpl::RotaVenda(httplib::Server& s, const char* metodo, const char* padrao,
                                             const char* nome, const TAcaoHTTP TRotasVendaHTTP::*acao,
                                             bool principal) {
    const QString rota = QString::fromUtf8(nome);
    httplib::Server::Handler h = [this, rota, acao, principal](const httplib::Request& req, httplib::Response& res) {
        if (!Autorizado(req))
            return Responder(res,
                             TRespostaHTTP::Mensagem(401, QStringLiteral("Token de integracao ausente ou invalido")));
        // The member pointer is resolved against D.Venda at each request, so registration needs
        // only the name of the slot, even when it is empty.
        const TAcaoHTTP& executar = D.Venda.*acao;
        if (!executar)
            return Responder(res, TRespostaHTTP::Mensagem(501, rota + QStringLiteral(" indisponivel nesta versao")));
        try {
            // The scope spans the whole action, so all its hand-offs share one place. It ends
            // before a catch block runs, which means the place is already free while the error
            // answer is built.
            TPassagemThreadPrincipal::TEscopo escopo(Passagem);
            // A refusal for want of a place comes before anything is written.
            if (principal) escopo.Admitir();
            Bloquear();
            Responder(res, executar(Requisicao(req), Passagem));
        } catch (const EPassagemOcupada& e) {
            Recusar(res, e);
        } catch (const EPassagemEncerrada& e) {
            Recusar(res, e);
        } catch (const std::exception& e) {
            Responder(res, TRespostaHTTP::Mensagem(500, MensagemExcecao(e)));
        }
    };
    // Any method other than "GET" is registered as POST.
    if (qstrcmp(metodo, "GET") == 0)
        s.Get(padrao, h);
    else
        s.Post(padrao, h);
}

// Installs limits, hooks and routes on a new server. It must finish before listening starts,
// because the connection threads read these tables without a lock.
void TWebserviceIntegracao::TImpl::Configurar(httplib::Server& s) {
    s.set_payload_max_length(LimiteCorpoIntegracao);
    s.set_default_headers({{"Server", "Kestro PDV"}, {"X-Powered-By", "Kestro PDV - servico de integracao local"}});

    const QString www = QDir(D.PastaAplicacao).filePath(QStringLiteral("www"));
    // Checked once per start: a www folder created while the service runs is served only after the
    // next Iniciar.
    if (QDir(www).exists()) {
        // The library refuses paths that climb out of the folder.
        s.set_mount_point("/static", www.toStdString());
        s.set_mount_point("/doc", www.toStdString());
    }

    s.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
        // The hooks of one request run on the same thread, so the thread-local value carries the
        // client's preference to the post-routing step even though the header is erased.
        AceitaGzip = AceitaGzipEm(req.get_header_value("Accept-Encoding"));
        // The request object is the library's own, not a constant.
        const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
        return httplib::Server::HandlerResponse::Unhandled;
    });
    s.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        // A route that wrote its own message, such as a 401 or a 503, keeps it. Only an error
        // answer without a body receives the engine form.
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        Responder(res, TRespostaHTTP::ErroMotor(res.status, TextoPadraoHTTP(res.status)));
        return httplib::Server::HandlerResponse::Handled;
    }));
    // Last resort for what leaves a handler. The sale routes catch std::exception themselves, so
    // from them only other types arrive here, with the generic text; the master-data routes have
    // no catch of their own.
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        QString texto = QStringLiteral("Erro interno");
        try {
            if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            texto = MensagemExcecao(e);
        } catch (...) {}
        Responder(res, TRespostaHTTP::ErroMotor(500, texto));
    });
    // Runs on the finished answer, just before it is written, so the headers and the compression
    // apply to routes, files and errors alike.
    s.set_post_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        res.set_header("Access-Control-Allow-Origin", "*");
        res.set_header("Access-Control-Allow-Credentials", "true");
        if (req.method == "OPTIONS") {
            res.set_header("Access-Control-Allow-Methods", MetodosCORS);
            res.set_header("Access-Control-Allow-Headers", CabecalhosCORS);
            res.set_header("Access-Control-Max-Age", "60");
        }
        const bool aceita = AceitaGzip;
        AceitaGzip = false; // a request refused before routing has no pre-routing step
        // A 206 answer carries a byte range of the uncompressed content, and compressing it would
        // make its Content-Range wrong.
        if (!aceita || res.body.size() <= LimiteSemCompressao || res.has_header("Content-Encoding") ||
            res.status == 206)
            return;
        std::string comprimido = Gzip(res.body);
        if (comprimido.empty()) return;
        res.body.swap(comprimido);
        res.set_header("Content-Encoding", "gzip");
        res.set_header("Vary", "Accept-Encoding");
        // set_header adds to a multimap and does not replace, so the length of the uncompressed
        // body must be removed first or two Content-Length values would be sent.
        res.headers.erase("Content-Length");
        res.set_header("Content-Length", std::to_string(res.body.size()));
    });
    s.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        // The server probe answers a constant and integrators poll it: a line per
        // poll would only push the shop's history out of the rolling log.
        if (res.status == 200 && req.method == "GET" && req.path == CaminhoStatusServidor) return;
        // Method, path and status only: headers (the token) and bodies never reach the log.
        QString linha = QStringLiteral("REST %1 %2 %3")
                            .arg(QString::fromStdString(req.method), QString::fromStdString(req.path))
                            .arg(res.status);
        if (res.status == 503) {
            long anteriores = 0;
            // A refusal that is not logged has still been counted, and shows up in the total of a
            // later line.
            if (!RegistrarRecusa(anteriores)) return;
            if (anteriores > 0)
                linha += QStringLiteral(" (e %1 outras recusas por ocupacao desde a linha anterior)").arg(anteriores);
        }
        Registrar(linha);
    });

    // Browser preflight requests carry no credentials, so this answers without a token check; the
    // post-routing step adds the allowed methods and headers.
    s.Options(".*", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
    s.Get(CaminhoStatusServidor, [](const httplib::Request&, httplib::Response& res) {
        // Members in the order integrators read them (a Qt object would sort them).
        res.set_content(R"({"statuscode":200,"message":"servidor on-line"})", TipoConteudoJson);
    });
    s.Get("/api/swagger.json", [](const httplib::Request&, httplib::Response& res) {
        Responder(res, TRespostaHTTP::Json(200, DocumentoSwagger()));
    });

    for (const TDescricaoRotaCadastro& r : RotasCadastro()) {
        // Copied so that the handler, which lives as long as the server, does not refer to the
        // loop variable.
        const TRotaCadastro rota = r.Rota;
        s.Post(std::string("/api") + r.Caminho, [this, rota](const httplib::Request& req, httplib::Response& res) {
            if (!Autorizado(req))
                return Responder(
                    res, TRespostaHTTP::Mensagem(401, QStringLiteral("Token de integracao ausente ou invalido")));
            // No scope or hand-off is involved here. The marking of the terminal goes in as a
            // callback, which leaves the moment of calling it to AtualizarCadastro.
            Responder(res, AtualizarCadastro(rota, Requisicao(req), {D.Gravacao, [this] { Bloquear(); }}));
        });
    }

    using R = TRotasVendaHTTP;
    // Each "([^/]+)" takes exactly one path segment, so the number of segments separates similar
    // routes: "cancelar/12/345" reaches CancelarVenda and "cancelar/12" reaches CancelarVendaId.
    RotaVenda(s, "POST", "/api/venda", "Venda integrada", &R::RegistrarVenda, true);
    RotaVenda(s, "POST", "/api/venda/cancelar/([^/]+)/([^/]+)", "Cancelamento de venda integrada", &R::CancelarVenda,
              true);
    RotaVenda(s, "POST", "/api/venda/cancelar/([^/]+)", "Cancelamento de venda integrada", &R::CancelarVendaId, true);
    // The queries read on the connection thread.
    RotaVenda(s, "GET", "/api/venda/([^/]+)/([^/]+)", "Consulta de vendas integradas", &R::GetVendaPorPeriodo, false);
    RotaVenda(s, "GET", "/api/venda/([^/]+)", "Consulta de venda integrada", &R::GetVendaPorID, false);
    RotaVenda(s, "GET", "/api/xml/([^/]+)", "Consulta de XML fiscal", &R::GetXMLCFe, false);
    RotaVenda(s, "POST", "/api/pdv/abrirdia", "Abertura do dia pelo servico de integracao", &R::PDVDiaAbrir, true);
    RotaVenda(s, "POST", "/api/pdv/fechardia", "Fechamento do dia pelo servico de integracao", &R::PDVDiaFechar, true);
    // Unlike the server probe above, this one needs the token and a place on the main thread, so
    // it can answer 503 when the checkout is busy.
    RotaVenda(s, "GET", "/api/pdv/status", "Status do PDV", &R::GetStatusPDV, true);
}

TWebserviceIntegracao::TWebserviceIntegracao(TDependenciasWebservice dependencias) : FImpl(std::make_unique<TImpl>()) {
    FImpl->D = std::move(dependencias);
}

// Must stop the server while FImpl still exists, because the handlers and the listening thread use
// it.
TWebserviceIntegracao::~TWebserviceIntegracao() { Parar(); }

// Returns without touching the current state in local validation mode, when disabled, or when
// there is no token. Habilitado is set only past these checks, and Iniciar does nothing until
// then.
void TWebserviceIntegracao::Configurar(bool habilitado, const std::function<int()>& consultarPorta) {
    if (Infraestrutura::ModoValidacaoLocal() || !habilitado) return;
    if (FImpl->Token().isEmpty()) {
        if (!FImpl->AvisoTokenRegistrado)
            FImpl->Registrar(QStringLiteral("Servico de integracao local (REST) nao iniciado: configure o token de "
                                            "integracao (TokenIntegracaoWS da secao INTEGRACAO nas credenciais)"));
        FImpl->AvisoTokenRegistrado = true;
        return;
    }
    FImpl->Habilitado = true;
    FImpl->ConsultarPorta = consultarPorta;
    Iniciar();
}

// Also serves as a restart: the running server is stopped, then token, port and address are read
// again, so changed settings take effect here. If binding fails it logs and throws, leaving no
// server and the hand-off closed.
void TWebserviceIntegracao::Iniciar() {
    if (!FImpl->Habilitado) return;
    Parar();
    TImpl& i = *FImpl;
    const QString token = i.Token();
    if (token.isEmpty()) {
        i.Registrar(QStringLiteral("Servico de integracao local (REST) nao iniciado: token de integracao ausente"));
        return;
    }
    i.DigestoToken = Sha256(token.toUtf8());
    // Without a query function the port is 8080. A result of 0 lets the system choose a free port.
    const int porta = i.ConsultarPorta ? i.ConsultarPorta() : 8080;
    QString endereco = i.D.Config ? i.D.Config->Integracao().EnderecoWS().trimmed() : QString();
    if (endereco.isEmpty()) endereco = QString::fromLatin1(EnderecoPadraoIntegracao);

    TLimitesConexaoHTTP limites;
    limites.Conexoes = LimiteConexoesIntegracao;
    limites.PrazoCabecalho = std::chrono::seconds(PrazoCabecalhoIntegracao);
    limites.PrazoRequisicao = std::chrono::seconds(PrazoRequisicaoIntegracao);
    limites.EsperaKeepAlive = std::chrono::seconds(EsperaKeepAliveIntegracao);
    auto servidor = std::make_unique<TServidorHTTP>(limites);
    i.Configurar(*servidor);
    int escutando = porta;
    // bind_to_any_port returns the chosen port, or a negative number on failure, so the comparison
    // with 0 both stores the port and tests for success.
    const bool ligado = porta == 0 ? (escutando = servidor->bind_to_any_port(endereco.toStdString())) > 0
                                   : servidor->bind_to_port(endereco.toStdString(), porta);
    if (!ligado) {
        const QString texto =
            QStringLiteral("Nao foi possivel abrir o servico de integracao em %1:%2 (porta em uso ou endereco "
                           "invalido)")
                .arg(endereco)
                .arg(porta);
        i.Registrar(texto);
        throw EServidorIntegracao(texto);
    }
    servidor->AmpliarFilaEscuta();
    // Parar closed the hand-off above. It must be open again before the first connection is
    // accepted, or early requests would be refused with a 503.
    i.Passagem.Reabrir();
    // Ownership moves to i.Servidor on the next line, so the thread gets a plain pointer. It stays
    // valid because Parar joins the thread before destroying the server.
    httplib::Server* s = servidor.get();
    i.Servidor = std::move(servidor);
    i.Escuta = std::thread([s] { s->listen_after_bind(); });
    // Parar before the accept loop runs would leave it waiting for a connection.
    QElapsedTimer relogio;
    relogio.start();
    // The wait is bounded at 5 seconds so that a listener that never comes up cannot hold the
    // caller for good.
    while (!s->is_running() && relogio.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    i.PortaAtual = escutando;
    i.Registrar(QStringLiteral("Servico de integracao local (REST) em %1:%2").arg(endereco).arg(escutando));
}

// May be called repeatedly and without a server; the hand-off is closed in either case and stays
// so until Iniciar reopens it.
void TWebserviceIntegracao::Parar() {
    TImpl& i = *FImpl;
    // First the waiters on the main thread (this thread): the connection
    // threads can then end, and the pool be joined.
    i.Passagem.Encerrar();
    if (!i.Servidor) return;
    i.Servidor->stop();
    i.Servidor->EncerrarConexoes();
    // The listening thread still uses the server object inside listen_after_bind, so the join has
    // to come before the reset.
    if (i.Escuta.joinable()) i.Escuta.join();
    i.Servidor.reset();
    i.PortaAtual = 0;
}

// Reads a plain pointer that Iniciar and Parar change, so it belongs on the thread that calls
// those. Porta reads an atomic and has no such limit.
bool TWebserviceIntegracao::Ativo() const { return FImpl->Servidor != nullptr; }

int TWebserviceIntegracao::Porta() const { return FImpl->PortaAtual; }

// The reference is to a member of FImpl and is valid only while this service object lives;
// restarts keep the same instance.
TPassagemThreadPrincipal& TWebserviceIntegracao::Passagem() { return FImpl->Passagem; }

} // namespace Kestro::PDV::IntegracaoWS
