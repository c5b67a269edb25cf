#include "webservice/ConexoesHTTP.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <list>
#include <thread>
#include <vector>

namespace Kestro::PDV::IntegracaoWS {

namespace {

using Relogio = std::chrono::steady_clock;

// ---- the connection threads ----

class TFilaConexoes final : public httplib::TaskQueue {
public:
    explicit TFilaConexoes(std::size_t limite) : FLimite(std::max<std::size_t>(1, limite)) {}
    ~TFilaConexoes() override { shutdown(); }

    void enqueue(std::function<void()> tarefa) override {
        std::lock_guard<std::mutex> trava(FMutex);
        Colher();
        FTarefas.push_back(std::move(tarefa));
        // FLivres: idle threads minus tasks nobody has taken yet.
        if (--FLivres < 0 && FVivas < FLimite) {
            ++FVivas;
            FThreads.emplace_back([this] { Trabalhar(); });
        }
        FSinal.notify_one();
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

private:
    void Trabalhar() {
        for (;;) {
            std::function<void()> tarefa;
            {
                std::unique_lock<std::mutex> trava(FMutex);
                ++FLivres;
                FSinal.wait_for(trava, std::chrono::seconds(30), [this] { return !FTarefas.empty() || FEncerrar; });
                if (FTarefas.empty()) {
                    --FLivres;
                    --FVivas;
                    FTerminadas.push_back(std::this_thread::get_id());
                    return;
                }
                tarefa = std::move(FTarefas.front());
                FTarefas.pop_front();
            }
            tarefa();
        }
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
    std::mutex FMutex;
    std::condition_variable FSinal;
    std::deque<std::function<void()>> FTarefas;
    std::list<std::thread> FThreads;
    std::vector<std::thread::id> FTerminadas;
    std::ptrdiff_t FLivres = 0;
    std::size_t FVivas = 0;
    bool FEncerrar = false;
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

// Reads buffered (the library reads a header line byte by byte) and only
// until the request's deadline; writes with a time-out per write.
class TFluxoConexao final : public httplib::Stream {
public:
    TFluxoConexao(int sock, std::chrono::milliseconds prazoEscrita) : FSock(sock), FPrazoEscrita(prazoEscrita) {}

    void DefinirPrazo(Relogio::time_point limite) {
        FPrazo = limite;
        FPrazoEsgotado = false;
    }
    // A read of the request ran into its deadline (the connection must end).
    [[nodiscard]] bool PrazoEsgotado() const { return FPrazoEsgotado; }

    // Whether a request begins within `espera` (bytes already read count).
    bool AguardarRequisicao(std::chrono::milliseconds espera) const {
        return FInicio < FFim || Aguardar(FSock, POLLIN, espera);
    }

    bool is_readable() const override { return FInicio < FFim || AguardarLeitura(); }
    bool is_writable() const override { return Aguardar(FSock, POLLOUT, FPrazoEscrita); }

    ssize_t read(char* destino, size_t tamanho) override {
        if (FInicio < FFim) return Copiar(destino, tamanho);
        if (!AguardarLeitura()) return -1;
        if (tamanho >= sizeof FBuffer) return Receber(destino, tamanho);
        const ssize_t n = Receber(FBuffer, sizeof FBuffer);
        if (n <= 0) return n;
        FInicio = 0;
        FFim = size_t(n);
        return Copiar(destino, tamanho);
    }

    ssize_t write(const char* origem, size_t tamanho) override {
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
        const auto restante = std::chrono::duration_cast<std::chrono::milliseconds>(FPrazo - Relogio::now());
        if (Aguardar(FSock, POLLIN, restante)) return true;
        FPrazoEsgotado = true;
        return false;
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
    const std::chrono::milliseconds FPrazoEscrita;
    Relogio::time_point FPrazo = Relogio::now();
    mutable bool FPrazoEsgotado = false;
    char FBuffer[4096];
    size_t FInicio = 0, FFim = 0;
};

} // namespace

httplib::TaskQueue* NovaFilaConexoesHTTP(std::size_t limite) { return new TFilaConexoes(limite); }

TServidorHTTP::TServidorHTTP(TLimitesConexaoHTTP limites) : FLimites(limites) {
    const std::size_t conexoes = FLimites.Conexoes;
    new_task_queue = [conexoes] { return NovaFilaConexoesHTTP(conexoes); };
    set_tcp_nodelay(true);
}

bool TServidorHTTP::Registrar(socket_t sock) {
    std::lock_guard<std::mutex> trava(FMutex);
    if (FEncerrando) return false;
    FAbertas.insert(sock);
    return true;
}

void TServidorHTTP::Retirar(socket_t sock) {
    std::lock_guard<std::mutex> trava(FMutex);
    FAbertas.erase(sock);
}

void TServidorHTTP::AmpliarFilaEscuta() {
    const socket_t s = svr_sock_;
    if (s != INVALID_SOCKET) ::listen(s, int(std::min<std::size_t>(FLimites.Conexoes, SOMAXCONN)));
}

void TServidorHTTP::EncerrarConexoes() {
    std::lock_guard<std::mutex> trava(FMutex);
    FEncerrando = true;
    for (const socket_t s : FAbertas)
        ::shutdown(s, SHUT_RD);
}

bool TServidorHTTP::process_and_close_socket(socket_t sock) {
    int ligado = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &ligado, sizeof ligado);
    bool ok = false;
    if (Registrar(sock)) {
        TFluxoConexao fluxo(sock, FLimites.PrazoEscrita);
        const Relogio::time_point aceita = Relogio::now();
        for (std::size_t n = 0; n < FLimites.RequisicoesPorConexao && svr_sock_ != INVALID_SOCKET; ++n) {
            // The first request counts from the accept; the next from its first byte.
            if (!fluxo.AguardarRequisicao(n == 0 ? FLimites.PrazoRequisicao : FLimites.EsperaKeepAlive)) break;
            fluxo.DefinirPrazo((n == 0 ? aceita : Relogio::now()) + FLimites.PrazoRequisicao);
            bool fechada = false;
            ok = process_request(fluxo, n + 1 == FLimites.RequisicoesPorConexao, fechada, nullptr);
            // A request that did not arrive whole in time ends the connection,
            // whatever the library answered it.
            if (!ok || fechada || fluxo.PrazoEsgotado()) break;
        }
        Retirar(sock);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

} // namespace Kestro::PDV::IntegracaoWS
