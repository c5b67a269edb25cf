#include "webservice/ConexoesHTTP.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <list>
#include <string>
#include <thread>
#include <vector>

namespace Kestro::PDV::IntegracaoWS {

using Relogio = std::chrono::steady_clock;

// ---- the connection threads ----

class TFilaConexoes final : public httplib::TaskQueue {
public:
    // `aoSaturar`: called (outside the queue's lock) when a task is queued with every thread busy.
    explicit TFilaConexoes(std::size_t limite, std::function<void()> aoSaturar = {})
        : FLimite(std::max<std::size_t>(1, limite)), FAoSaturar(std::move(aoSaturar)) {}
    ~TFilaConexoes() override { shutdown(); }

    void enqueue(std::function<void()> tarefa) override {
        bool saturada = false;
        {
            std::lock_guard<std::mutex> trava(FMutex);
            Colher();
            FTarefas.push_back(std::move(tarefa));
            // FLivres: idle threads (a thread just made counts, it will take a
            // task as soon as it runs) minus tasks nobody has taken yet; a
            // thread slow to start must not pass for a busy one.
            if (--FLivres < 0 && FVivas < FLimite) {
                ++FVivas;
                ++FLivres;
                FThreads.emplace_back([this] { Trabalhar(); });
            }
            saturada = AtualizarSaturacao();
            FSinal.notify_one();
        }
        if (saturada && FAoSaturar) FAoSaturar();
    }

    void shutdown() override {
        std::list<std::thread> threads;
        {
            std::lock_guard<std::mutex> trava(FMutex);
            FEncerrar = true;
            FSinal.notify_all();
            threads.swap(FThreads);
        }
        for (std::thread& t : threads)
            if (t.joinable()) t.join();
    }

    // A task waits with every thread busy (read without the lock).
    [[nodiscard]] bool Saturada() const { return FSaturada.load(std::memory_order_relaxed); }

private:
    void Trabalhar() {
        for (bool primeira = true;; primeira = false) {
            std::function<void()> tarefa;
            {
                std::unique_lock<std::mutex> trava(FMutex);
                if (!primeira) ++FLivres; // a new thread was counted idle when it was made
                AtualizarSaturacao();
                FSinal.wait_for(trava, std::chrono::seconds(30), [this] { return !FTarefas.empty() || FEncerrar; });
                if (FTarefas.empty()) {
                    --FLivres;
                    --FVivas;
                    AtualizarSaturacao();
                    FTerminadas.push_back(std::this_thread::get_id());
                    return;
                }
                tarefa = std::move(FTarefas.front());
                FTarefas.pop_front();
            }
            tarefa();
        }
    }

    // Under FMutex.
    bool AtualizarSaturacao() {
        const bool saturada = FLivres < 0 && FVivas >= FLimite;
        FSaturada.store(saturada, std::memory_order_relaxed);
        return saturada;
    }

    // Joins the threads that ended when idle (under FMutex; they hold it no more).
    void Colher() {
        for (const std::thread::id id : FTerminadas) {
            const auto t =
                std::find_if(FThreads.begin(), FThreads.end(), [id](const std::thread& x) { return x.get_id() == id; });
            if (t == FThreads.end()) continue;
            t->join();
            FThreads.erase(t);
        }
        FTerminadas.clear();
    }

    const std::size_t FLimite;
    const std::function<void()> FAoSaturar;
    std::mutex FMutex;
    std::condition_variable FSinal;
    std::deque<std::function<void()>> FTarefas;
    std::list<std::thread> FThreads;
    std::vector<std::thread::id> FTerminadas;
    std::ptrdiff_t FLivres = 0;
    std::size_t FVivas = 0;
    bool FEncerrar = false;
    std::atomic<bool> FSaturada{false};
};

struct TEstadoConexao {
    std::atomic<TFaseConexao> Fase{TFaseConexao::Cabecalho};
    bool FecharAposResposta = false;                                            // the connection's own thread only
    std::atomic<Relogio::rep> Desde{Relogio::now().time_since_epoch().count()}; // of the current phase

    // From `de` to `para` unless another thread changed the phase first (a displacement).
    bool Mudar(TFaseConexao de, TFaseConexao para) {
        if (!Fase.compare_exchange_strong(de, para)) return false;
        Desde = Relogio::now().time_since_epoch().count();
        return true;
    }
};

namespace {

// The connection served on this thread (null elsewhere).
thread_local TEstadoConexao* ConexaoDaThread = nullptr;

// What the library's accept loop owns and deletes: the server's own queue stays the server's.
class TFilaRepassada final : public httplib::TaskQueue {
public:
    explicit TFilaRepassada(TFilaConexoes& fila) : FFila(fila) {}
    void enqueue(std::function<void()> tarefa) override { FFila.enqueue(std::move(tarefa)); }
    void shutdown() override { FFila.shutdown(); }

private:
    TFilaConexoes& FFila;
};

// ---- one connection's stream ----

// Waits for `eventos` at most `espera`; an error or hang-up counts as ready
// (the next call sees it). False on time-out or a deadline already passed.
bool Aguardar(int sock, short eventos, std::chrono::milliseconds espera) {
    const Relogio::time_point limite = Relogio::now() + espera;
    for (;;) {
        const auto restante = std::chrono::duration_cast<std::chrono::milliseconds>(limite - Relogio::now());
        if (restante.count() <= 0) return false;
        pollfd p{sock, eventos, 0};
        const int r = ::poll(&p, 1, int(std::min<std::chrono::milliseconds::rep>(restante.count(), 60000)));
        if (r > 0) return true;
        if (r < 0 && errno != EINTR) return true;
    }
}

void Endereco(const sockaddr_storage& a, std::string& ip, int& porta) {
    char texto[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&a);
        ::inet_ntop(AF_INET, &v4->sin_addr, texto, sizeof texto);
        porta = ntohs(v4->sin_port);
    } else if (a.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a);
        ::inet_ntop(AF_INET6, &v6->sin6_addr, texto, sizeof texto);
        porta = ntohs(v6->sin6_port);
    }
    ip = texto;
}

// How much of a request's body is still to come, from its header's framing
// (Transfer-Encoding: chunked, else Content-Length) and the bytes read since.
class TCorpoPendente {
public:
    // The header of a new request (its blank line included); false when it has no body.
    bool Iniciar(const std::string& cabecalho) {
        FModo = TModo::Nenhum;
        FRestante = 0;
        FEstado = TEstadoBloco::Tamanho;
        FLinha = 0;
        FExtensao = false;
        size_t inicio = cabecalho.find('\n');
        while (inicio != std::string::npos && inicio + 1 < cabecalho.size()) {
            const size_t fim = cabecalho.find('\n', inicio + 1);
            const std::string linha =
                cabecalho.substr(inicio + 1, (fim == std::string::npos ? cabecalho.size() : fim) - inicio - 1);
            inicio = fim;
            const size_t doisPontos = linha.find(':');
            if (doisPontos == std::string::npos) continue;
            std::string nome = linha.substr(0, doisPontos), valor = linha.substr(doisPontos + 1);
            std::transform(nome.begin(), nome.end(), nome.begin(), [](unsigned char c) { return std::tolower(c); });
            std::transform(valor.begin(), valor.end(), valor.begin(), [](unsigned char c) { return std::tolower(c); });
            if (nome == "transfer-encoding" && valor.find("chunked") != std::string::npos) {
                FModo = TModo::Blocos;
            } else if (nome == "content-length" && FModo != TModo::Blocos) {
                FRestante = std::strtoull(valor.c_str(), nullptr, 10);
                if (FRestante > 0) FModo = TModo::Tamanho;
            }
        }
        return FModo != TModo::Nenhum;
    }

    // The body's bytes read now; true once the whole body is in.
    bool Consumir(const char* dados, size_t n) {
        if (FModo == TModo::Tamanho) {
            FRestante -= std::min<uint64_t>(FRestante, n);
            return FRestante == 0;
        }
        for (size_t i = 0; i < n; ++i) {
            const char c = dados[i];
            switch (FEstado) {
            case TEstadoBloco::Tamanho:
                if (c == '\n') {
                    FEstado = FRestante == 0 ? TEstadoBloco::Trailer : TEstadoBloco::Dados;
                    FLinha = 0;
                } else if (c == ';') {
                    FExtensao = true;
                } else if (const int h = Hexadecimal(c); h >= 0 && !FExtensao && FRestante < (uint64_t(1) << 56)) {
                    FRestante = FRestante * 16 + uint64_t(h);
                }
                break;
            case TEstadoBloco::Dados: {
                const uint64_t parte = std::min<uint64_t>(FRestante, n - i);
                FRestante -= parte;
                i += size_t(parte) - 1;
                if (FRestante == 0) FEstado = TEstadoBloco::FimDados;
                break;
            }
            case TEstadoBloco::FimDados:
                if (c == '\n') {
                    FEstado = TEstadoBloco::Tamanho;
                    FExtensao = false;
                }
                break;
            case TEstadoBloco::Trailer:
                // The last chunk's trailers end at an empty line.
                if (c == '\n') {
                    if (FLinha == 0) return true;
                    FLinha = 0;
                } else if (c != '\r') {
                    ++FLinha;
                }
                break;
            }
        }
        return false;
    }

private:
    static int Hexadecimal(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    enum class TModo { Nenhum, Tamanho, Blocos };
    enum class TEstadoBloco { Tamanho, Dados, FimDados, Trailer };
    TModo FModo = TModo::Nenhum;
    uint64_t FRestante = 0; // of the body (Tamanho) or of the chunk being read
    TEstadoBloco FEstado = TEstadoBloco::Tamanho;
    size_t FLinha = 0; // characters of the trailer line
    bool FExtensao = false;
};

// Reads buffered (the library reads a header line byte by byte) and only
// until the request's deadlines (the header's while it arrives, then the
// whole request's); writes with a time-out per write. Marks the connection's
// phase once the request's header is in (its blank line read) and once its
// body is (or the answer begun); a displaced connection reads and writes
// nothing more.
class TFluxoConexao final : public httplib::Stream {
public:
    TFluxoConexao(int sock, const TLimitesConexaoHTTP& limites, TEstadoConexao& estado)
        : FSock(sock), FLimites(limites), FEstado(estado) {}

    // A request that begins at `inicio`: its deadlines run from there.
    void IniciarRequisicao(Relogio::time_point inicio) {
        FPrazo = inicio + FLimites.PrazoRequisicao;
        FPrazoCabecalho = inicio + FLimites.PrazoCabecalho;
        FPrazoEsgotado = false;
        FCauda = 0;
        FCabecalho.clear();
    }
    // A read of the request ran into a deadline (the connection must end).
    [[nodiscard]] bool PrazoEsgotado() const { return FPrazoEsgotado; }
    [[nodiscard]] bool TemDados() const { return FInicio < FFim; }

    // Whether a request begins within `espera` (bytes already read count).
    bool AguardarRequisicao(std::chrono::milliseconds espera) const {
        return TemDados() || Aguardar(FSock, POLLIN, espera);
    }

    bool is_readable() const override { return TemDados() || AguardarLeitura(); }
    bool is_writable() const override { return Aguardar(FSock, POLLOUT, FLimites.PrazoEscrita); }

    ssize_t read(char* destino, size_t tamanho) override {
        ssize_t n = 0;
        if (TemDados()) {
            n = Copiar(destino, tamanho);
        } else {
            if (!AguardarLeitura()) return -1;
            if (tamanho >= sizeof FBuffer) {
                n = Receber(destino, tamanho);
            } else {
                const ssize_t lidos = Receber(FBuffer, sizeof FBuffer);
                if (lidos <= 0) return lidos;
                FInicio = 0;
                FFim = size_t(lidos);
                n = Copiar(destino, tamanho);
            }
        }
        if (n > 0 && !AcompanharRequisicao(destino, size_t(n))) return -1;
        return n;
    }

    ssize_t write(const char* origem, size_t tamanho) override {
        // An answer to a request the reading did not see end (malformed, too
        // large): served from now on. The interim "100 Continue" asks for the body.
        const TFaseConexao fase = FEstado.Fase.load();
        const bool provisoria =
            fase == TFaseConexao::Corpo && tamanho >= 12 && std::memcmp(origem, "HTTP/1.1 100", 12) == 0;
        if ((fase == TFaseConexao::Cabecalho || fase == TFaseConexao::Corpo) && !provisoria &&
            !FEstado.Mudar(fase, TFaseConexao::Atendendo))
            return -1;
        if (!is_writable()) return -1;
        for (;;) {
            const ssize_t n = ::send(FSock, origem, tamanho, MSG_NOSIGNAL);
            if (n >= 0 || errno != EINTR) return n;
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& porta) const override {
        sockaddr_storage a{};
        socklen_t n = sizeof a;
        if (::getpeername(FSock, reinterpret_cast<sockaddr*>(&a), &n) == 0) Endereco(a, ip, porta);
    }
    void get_local_ip_and_port(std::string& ip, int& porta) const override {
        sockaddr_storage a{};
        socklen_t n = sizeof a;
        if (::getsockname(FSock, reinterpret_cast<sockaddr*>(&a), &n) == 0) Endereco(a, ip, porta);
    }
    socket_t socket() const override { return FSock; }

private:
    bool AguardarLeitura() const {
        const Relogio::time_point limite = FEstado.Fase.load() == TFaseConexao::Cabecalho
                                               ? std::min(FPrazo, FPrazoCabecalho)
                                               : FPrazo;
        const auto restante = std::chrono::duration_cast<std::chrono::milliseconds>(limite - Relogio::now());
        if (Aguardar(FSock, POLLIN, restante)) return true;
        FPrazoEsgotado = true;
        return false;
    }
    // The phase after these bytes given to the library: the header's blank
    // line (CR LF CR LF, or LF LF) ends the header, the body's last byte the
    // request. False when a displacement took the connection meanwhile.
    bool AcompanharRequisicao(const char* dados, size_t n) {
        size_t i = 0;
        if (FEstado.Fase.load() == TFaseConexao::Cabecalho) {
            bool fim = false;
            for (; i < n && !fim; ++i) {
                FCauda = (FCauda << 8) | static_cast<unsigned char>(dados[i]);
                fim = FCauda == 0x0D0A0D0Au || (FCauda & 0xFFFFu) == 0x0A0Au;
            }
            // The header is kept only for its framing lines; the library bounds its size.
            if (FCabecalho.size() < LimiteCabecalhoLido) FCabecalho.append(dados, i);
            if (!fim) return true;
            const bool comCorpo = FCorpo.Iniciar(FCabecalho);
            FCabecalho.clear();
            if (!FEstado.Mudar(TFaseConexao::Cabecalho, comCorpo ? TFaseConexao::Corpo : TFaseConexao::Atendendo))
                return false;
            if (!comCorpo) return true;
        }
        if (FEstado.Fase.load() != TFaseConexao::Corpo) return true;
        if (!FCorpo.Consumir(dados + i, n - i)) return true;
        return FEstado.Mudar(TFaseConexao::Corpo, TFaseConexao::Atendendo);
    }
    ssize_t Copiar(char* destino, size_t tamanho) {
        const size_t n = std::min(tamanho, FFim - FInicio);
        std::memcpy(destino, FBuffer + FInicio, n);
        FInicio += n;
        return ssize_t(n);
    }
    ssize_t Receber(char* destino, size_t tamanho) const {
        for (;;) {
            const ssize_t n = ::recv(FSock, destino, tamanho, 0);
            if (n >= 0 || errno != EINTR) return n;
        }
    }

    const int FSock;
    const TLimitesConexaoHTTP& FLimites;
    TEstadoConexao& FEstado;
    Relogio::time_point FPrazo = Relogio::now(), FPrazoCabecalho = Relogio::now();
    mutable bool FPrazoEsgotado = false;
    static constexpr size_t LimiteCabecalhoLido = 65536;
    uint32_t FCauda = 0; // the last four bytes of the header read
    std::string FCabecalho; // the header read so far
    TCorpoPendente FCorpo;
    char FBuffer[4096];
    size_t FInicio = 0, FFim = 0;
};

} // namespace

httplib::TaskQueue* NovaFilaConexoesHTTP(std::size_t limite) { return new TFilaConexoes(limite); }

void FecharConexaoAposResposta() {
    if (ConexaoDaThread) ConexaoDaThread->FecharAposResposta = true;
}

TServidorHTTP::TServidorHTTP(TLimitesConexaoHTTP limites)
    : FLimites(limites), FFila(std::make_unique<TFilaConexoes>(limites.Conexoes, [this] { (void)Deslocar(false); })) {
    new_task_queue = [this] { return new TFilaRepassada(*FFila); };
    set_tcp_nodelay(true);
    // What the answers' "Keep-Alive" header announces: this class's own limits.
    set_keep_alive_timeout(
        std::max<time_t>(1, std::chrono::duration_cast<std::chrono::seconds>(limites.EsperaKeepAlive).count()));
    set_keep_alive_max_count(limites.RequisicoesPorConexao);
    // The library's default adds SO_REUSEPORT: two servers would then share the port.
    set_socket_options([](socket_t sock) {
        int ligado = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &ligado, sizeof ligado);
    });
}

// The accept loop has joined every connection thread before the server goes.
TServidorHTTP::~TServidorHTTP() = default;

bool TServidorHTTP::Registrar(socket_t sock, TEstadoConexao& estado) {
    std::lock_guard<std::mutex> trava(FMutex);
    if (FEncerrando) return false;
    FAbertas[sock] = &estado;
    return true;
}

void TServidorHTTP::Retirar(socket_t sock) {
    std::lock_guard<std::mutex> trava(FMutex);
    FAbertas.erase(sock);
}

bool TServidorHTTP::Deslocar(bool somenteChegando) {
    std::lock_guard<std::mutex> trava(FMutex);
    // A phase may change under the scan: the one chosen is taken only if it is still what it was.
    for (int tentativa = 0; tentativa < 4; ++tentativa) {
        socket_t alvo = INVALID_SOCKET;
        TEstadoConexao* escolhida = nullptr;
        TFaseConexao fase = TFaseConexao::Atendendo;
        Relogio::rep desde = 0;
        for (const auto& [sock, estado] : FAbertas) {
            const TFaseConexao f = estado->Fase.load();
            const bool ociosa = f == TFaseConexao::Ociosa;
            if (f != TFaseConexao::Cabecalho && f != TFaseConexao::Corpo && (!ociosa || somenteChegando)) continue;
            const Relogio::rep d = estado->Desde.load();
            // Those whose request is still arriving before idle ones (a client
            // between its requests keeps its connection); the oldest of its kind.
            const bool escolhidaOciosa = fase == TFaseConexao::Ociosa;
            const bool melhor = !escolhida || (!ociosa && escolhidaOciosa) || (ociosa == escolhidaOciosa && d < desde);
            if (!melhor) continue;
            alvo = sock;
            escolhida = estado;
            fase = f;
            desde = d;
        }
        if (!escolhida) return false;
        if (!escolhida->Mudar(fase, TFaseConexao::Deslocada)) continue;
        // Its thread sees the end at once and takes the waiting connection.
        ::shutdown(alvo, SHUT_RDWR);
        ++FDeslocadas;
        return true;
    }
    return false;
}

void TServidorHTTP::AmpliarFilaEscuta() {
    const socket_t s = svr_sock_;
    if (s != INVALID_SOCKET) ::listen(s, std::max(FLimites.FilaEscuta, int(FLimites.Conexoes)));
}

void TServidorHTTP::EncerrarConexoes() {
    std::lock_guard<std::mutex> trava(FMutex);
    FEncerrando = true;
    for (const auto& [sock, estado] : FAbertas)
        ::shutdown(sock, SHUT_RD);
}

bool TServidorHTTP::process_and_close_socket(socket_t sock) {
    int ligado = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &ligado, sizeof ligado);
    bool ok = false;
    TEstadoConexao estado;
    if (Registrar(sock, estado)) {
        ConexaoDaThread = &estado;
        TFluxoConexao fluxo(sock, FLimites, estado);
        const Relogio::time_point inicio = Relogio::now();
        for (std::size_t n = 0; n < FLimites.RequisicoesPorConexao && svr_sock_ != INVALID_SOCKET; ++n) {
            if (n == 0) {
                // The first request counts from the start of the service.
                if (!fluxo.AguardarRequisicao(FLimites.PrazoCabecalho)) break;
                fluxo.IniciarRequisicao(inicio);
            } else {
                // Idle while a connection waits for a thread: one still arriving
                // gives it its thread, else this one does at once.
                if (!estado.Mudar(TFaseConexao::Atendendo, TFaseConexao::Ociosa)) break;
                if (!fluxo.TemDados() && FFila->Saturada() && !Deslocar(true)) break;
                if (!fluxo.AguardarRequisicao(FLimites.EsperaKeepAlive)) break;
                // The next one counts from its first byte.
                if (!estado.Mudar(TFaseConexao::Ociosa, TFaseConexao::Cabecalho)) break;
                fluxo.IniciarRequisicao(Relogio::now());
            }
            bool fechada = false;
            ok = process_request(fluxo, n + 1 == FLimites.RequisicoesPorConexao, fechada, nullptr);
            // A request that did not arrive whole in time ends the connection,
            // whatever the library answered it.
            if (!ok || fechada || fluxo.PrazoEsgotado() || estado.FecharAposResposta) break;
        }
        ConexaoDaThread = nullptr;
        Retirar(sock);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

} // namespace Kestro::PDV::IntegracaoWS
