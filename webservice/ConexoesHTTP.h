#pragma once
// The connections of the local REST service over cpp-httplib:
//  - each connection is served on a thread of its own, up to a bound
//    (LimitesConexaoHTTP::Conexoes); beyond it a connection waits for a
//    thread to end one, so a slow client holds only its own thread;
//  - a request (request line, headers and body) must arrive whole within
//    PrazoRequisicao of its first byte (of the accept, for the first one):
//    the library's own time-out applies to each read, which a client sending
//    a byte now and then never reaches;
//  - an idle kept-alive connection is let go after EsperaKeepAlive;
//  - answers leave at once (TCP_NODELAY): the header and the body are two
//    writes, and without it the second waits for the peer's delayed
//    acknowledgement (some 40 ms per request on a kept-alive connection).
//
// Internal to the host and its benchmark. Thread: the library's.
#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <mutex>
#include <set>

namespace Kestro::PDV::IntegracaoWS {

struct TLimitesConexaoHTTP {
    std::size_t Conexoes = 512;
    std::chrono::milliseconds PrazoRequisicao{5000};
    std::chrono::milliseconds EsperaKeepAlive{1000};
    std::chrono::milliseconds PrazoEscrita{5000};
    std::size_t RequisicoesPorConexao = 1000;
};

// A thread per task up to `limite` threads at once; a thread left idle for a
// while ends. The caller owns the result (the library's new_task_queue).
[[nodiscard]] httplib::TaskQueue* NovaFilaConexoesHTTP(std::size_t limite);

class TServidorHTTP final : public httplib::Server {
public:
    explicit TServidorHTTP(TLimitesConexaoHTTP limites = {});

    // After the bind: the queue of connections not yet accepted as long as
    // the connection bound (the library listens with a queue of 5, and a
    // burst of clients beyond it waits a second or more for its SYN again).
    void AmpliarFilaEscuta();
    // After stop(): every open connection stops reading (a request being
    // answered still gets its answer), so its thread ends at once.
    void EncerrarConexoes();

private:
    bool process_and_close_socket(socket_t sock) override;
    // False when the server is stopping: the connection is closed at once.
    bool Registrar(socket_t sock);
    void Retirar(socket_t sock);

    const TLimitesConexaoHTTP FLimites;
    std::mutex FMutex;
    std::set<socket_t> FAbertas; // guarded by FMutex
    bool FEncerrando = false;    // guarded by FMutex
};

} // namespace Kestro::PDV::IntegracaoWS
