#pragma once
// The connections of the local REST service over cpp-httplib:
//  - each connection is served on a thread of its own, up to a bound
//    (LimitesConexaoHTTP::Conexoes); at the bound a new connection takes the
//    place of the one whose request has been arriving longest, else of the
//    one idle longest between requests, so that slow or idle clients never
//    hold out one with a request to make, and a client between its requests
//    keeps its connection while a crowd of unfinished requests comes and
//    goes; one whose header is in but whose body (by its Content-Length or
//    its chunks) has not all arrived counts as still arriving, so clients
//    that send a whole header and never the body hold no thread either; a
//    connection whose request is being served is never displaced (with none
//    to displace the new one waits for a thread); a connection going idle
//    while another waits gives that one the thread of one still arriving,
//    else its own at once;
//  - a request's header must arrive whole within PrazoCabecalho and the
//    whole request (request line, headers and body) within PrazoRequisicao,
//    both from its first byte (for the first one, from the start of the
//    connection's service): the library's own time-out applies to each
//    read, which a client sending a byte now and then never reaches;
//  - an idle kept-alive connection is let go after EsperaKeepAlive;
//  - answers leave at once (TCP_NODELAY): the header and the body are two
//    writes, and without it the second waits for the peer's delayed
//    acknowledgement (some 40 ms per request on a kept-alive connection);
//  - the listening socket takes SO_REUSEADDR and never SO_REUSEPORT (the
//    library's default): a second server on a port in use fails to bind
//    instead of sharing the port's connections, and a restart binds at once
//    while the connections of a killed one still linger;
//  - the queue of connections not yet accepted holds FilaEscuta (the
//    kernel's somaxconn caps it), so a crowd larger than the bound does not
//    drop a newcomer's SYN (retried only a second later).
//
// Internal to the host and its benchmark. Thread: the library's.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>

namespace Kestro::PDV::IntegracaoWS {

struct TLimitesConexaoHTTP {
    std::size_t Conexoes = 512;
    std::chrono::milliseconds PrazoCabecalho{2000};
    std::chrono::milliseconds PrazoRequisicao{5000};
    std::chrono::milliseconds EsperaKeepAlive{1000};
    std::chrono::milliseconds PrazoEscrita{5000};
    std::size_t RequisicoesPorConexao = 1000;
    int FilaEscuta = 4096;
};

// From a route's handler on a connection thread of TServidorHTTP: the
// connection closes once this request's answer is out (the handler sets
// "Connection: close" on the answer itself). Nothing on another thread.
void FecharConexaoAposResposta();

// A thread per task up to `limite` threads at once; a thread left idle for a
// while ends. The caller owns the result (the library's new_task_queue).
[[nodiscard]] httplib::TaskQueue* NovaFilaConexoesHTTP(std::size_t limite);

// What a served connection is doing, for the choice of the one to displace.
// Cabecalho and Corpo: the request still arriving (its header, then its body).
enum class TFaseConexao { Cabecalho, Corpo, Atendendo, Ociosa, Deslocada };
struct TEstadoConexao;
class TFilaConexoes;

class TServidorHTTP final : public httplib::Server {
public:
    explicit TServidorHTTP(TLimitesConexaoHTTP limites = {});
    ~TServidorHTTP() override;

    // After the bind: the queue of connections not yet accepted as long as
    // FilaEscuta (the library listens with a queue of 5, and a burst of
    // clients beyond it waits a second or more for its SYN again).
    void AmpliarFilaEscuta();
    // After stop(): every open connection stops reading (a request being
    // answered still gets its answer), so its thread ends at once.
    void EncerrarConexoes();

    // Connections displaced so far to make room for new ones.
    [[nodiscard]] long Deslocadas() const { return FDeslocadas; }

private:
    bool process_and_close_socket(socket_t sock) override;
    // False when the server is stopping: the connection is closed at once.
    bool Registrar(socket_t sock, TEstadoConexao& estado);
    void Retirar(socket_t sock);
    // At the bound: ends the connection longest still arriving (header or
    // body), else (unless `somenteChegando`) the one idle longest; false when none.
    bool Deslocar(bool somenteChegando);

    const TLimitesConexaoHTTP FLimites;
    // The connection threads; the library's accept loop reaches them through a stand-in it owns.
    std::unique_ptr<TFilaConexoes> FFila;
    mutable std::mutex FMutex;
    std::map<socket_t, TEstadoConexao*> FAbertas; // guarded by FMutex
    bool FEncerrando = false;                     // guarded by FMutex
    std::atomic<long> FDeslocadas{0};
};

} // namespace Kestro::PDV::IntegracaoWS
