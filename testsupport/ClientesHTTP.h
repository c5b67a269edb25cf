#pragma once
// HTTP clients of the tests over plain loopback sockets, with nothing of
// their own delaying a request: one kept-alive connection as an integrator's
// client reuses it, and a crowd of slow clients that hold connections
// without finishing a request (idle, dribbling a header, or a whole header
// and never its body), from one loopback address or many, connecting again
// whenever the server ends one.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <atomic>
#include <chrono>
#include <thread>

namespace Kestro::Teste {

struct TRespostaHTTPBruta {
    long Status = 0;                         // 0: no answer (the connection failed or was closed)
    QMap<QByteArray, QByteArray> Cabecalhos; // names in lower case
    QByteArray Corpo;
};

using TCabecalhosHTTP = QList<QPair<QByteArray, QByteArray>>;

// One TCP connection to 127.0.0.1 kept alive across requests, as a client
// that follows "Connection: close": the next request after such an answer
// goes on a new connection (a connection that failed stays closed). Not
// thread-safe; one per thread.
class TConexaoKeepAlive {
public:
    explicit TConexaoKeepAlive(int porta);
    ~TConexaoKeepAlive();
    TConexaoKeepAlive(const TConexaoKeepAlive&) = delete;
    TConexaoKeepAlive& operator=(const TConexaoKeepAlive&) = delete;

    [[nodiscard]] bool Conectada() const { return FSocket >= 0; }
    // A request on this connection and its answer. When the connection fails
    // or the answer says "Connection: close" it is closed here too (then
    // opened again by the next request).
    TRespostaHTTPBruta Enviar(const QByteArray& metodo, const QByteArray& caminho, const QByteArray& corpo = {},
                              const TCabecalhosHTTP& cabecalhos = {}, int tempoLimiteMs = 10000);
    // The next answer on this connection (of a request sent raw).
    TRespostaHTTPBruta LerResposta(int tempoLimiteMs = 10000);
    // GET of `caminho`: the status (0 as above) and the body.
    long Get(const QByteArray& caminho, QByteArray* corpo = nullptr, int tempoLimiteMs = 10000);
    // Bytes written as they are (a slow client); false when the peer closed.
    bool EnviarBruto(const QByteArray& bytes);
    // Whether the peer closed the connection within `ms` (what it sent meanwhile is dropped).
    bool FechadaPeloServidor(int ms);

private:
    void Conectar();
    void Fechar();

    const int FPorta;
    int FSocket = -1;
    bool FFechadaComAviso = false; // by a "Connection: close" answer
    QByteArray FPendente; // bytes read past the last answer
};

enum class TModoClienteLento {
    Ocioso,    // connects and sends nothing
    Gotejando, // sends a request's header a byte at a time and never ends it
    SemCorpo   // sends a POST's whole header at once (Content-Length 1000) and never its body
};

// `quantidade` slow connections to 127.0.0.1:`porta`, served by a thread of
// their own until destroyed; a connection the server ends is opened again
// at once. Gotejando sends one byte per connection every `intervalo`. From
// 127.0.0.1, or with `enderecos` above 1 from that many addresses
// 127.0.0.2 onward in turn (at most 253).
class TClientesLentos {
public:
    TClientesLentos(int porta, int quantidade, TModoClienteLento modo,
                    std::chrono::milliseconds intervalo = std::chrono::milliseconds(100), int enderecos = 1);
    ~TClientesLentos();
    TClientesLentos(const TClientesLentos&) = delete;
    TClientesLentos& operator=(const TClientesLentos&) = delete;

    // Connections established now (accepted by the peer's kernel).
    [[nodiscard]] int Conectadas() const { return FConectadas; }
    // Connections the server ended so far.
    [[nodiscard]] long Encerradas() const { return FEncerradas; }

private:
    void Executar(int porta, int quantidade, TModoClienteLento modo, std::chrono::milliseconds intervalo,
                  int enderecos);

    std::atomic<bool> FParar{false};
    std::atomic<int> FConectadas{0};
    std::atomic<long> FEncerradas{0};
    std::thread FThread;
};

} // namespace Kestro::Teste
