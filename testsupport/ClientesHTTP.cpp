#include "testsupport/ClientesHTTP.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <algorithm>
#include <cerrno>
#include <vector>

namespace Kestro::Teste {

namespace {

sockaddr_in EnderecoLocal(int porta) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(porta));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

} // namespace

TConexaoKeepAlive::TConexaoKeepAlive(int porta) : FPorta(porta) { Conectar(); }

void TConexaoKeepAlive::Conectar() {
    FFechadaComAviso = false;
    FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (FSocket < 0) return;
    const sockaddr_in a = EnderecoLocal(FPorta);
    if (::connect(FSocket, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        Fechar();
        return;
    }
    // The request leaves in one write: the client's own Nagle wait never applies.
    int ligado = 1;
    ::setsockopt(FSocket, IPPROTO_TCP, TCP_NODELAY, &ligado, sizeof ligado);
}

TConexaoKeepAlive::~TConexaoKeepAlive() { Fechar(); }

void TConexaoKeepAlive::Fechar() {
    if (FSocket >= 0) ::close(FSocket);
    FSocket = -1;
}

bool TConexaoKeepAlive::EnviarBruto(const QByteArray& bytes) {
    if (FSocket < 0) return false;
    qsizetype enviados = 0;
    while (enviados < bytes.size()) {
        const ssize_t n = ::send(FSocket, bytes.constData() + enviados, size_t(bytes.size() - enviados), MSG_NOSIGNAL);
        if (n <= 0) return false;
        enviados += n;
    }
    return true;
}

bool TConexaoKeepAlive::FechadaPeloServidor(int ms) {
    if (FSocket < 0) return true;
    QElapsedTimer t;
    t.start();
    char buffer[4096];
    while (t.elapsed() < ms) {
        pollfd p{FSocket, POLLIN, 0};
        if (::poll(&p, 1, int(std::max<qint64>(1, ms - t.elapsed()))) <= 0) continue;
        const ssize_t n = ::recv(FSocket, buffer, sizeof buffer, 0);
        if (n <= 0) return true;
    }
    return false;
}

TRespostaHTTPBruta TConexaoKeepAlive::Enviar(const QByteArray& metodo, const QByteArray& caminho,
                                             const QByteArray& corpo, const TCabecalhosHTTP& cabecalhos,
                                             int tempoLimiteMs) {
    TRespostaHTTPBruta r;
    if (FFechadaComAviso) Conectar();
    QByteArray pedido = metodo + ' ' + caminho + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (const auto& [nome, valor] : cabecalhos)
        pedido += nome + ": " + valor + "\r\n";
    if (!corpo.isEmpty() || metodo == "POST") pedido += "Content-Length: " + QByteArray::number(corpo.size()) + "\r\n";
    pedido += "\r\n" + corpo;
    if (!EnviarBruto(pedido)) {
        Fechar();
        return r;
    }
    return LerResposta(tempoLimiteMs);
}

TRespostaHTTPBruta TConexaoKeepAlive::LerResposta(int tempoLimiteMs) {
    TRespostaHTTPBruta r;
    if (FSocket < 0) return r;
    QElapsedTimer t;
    t.start();
    QByteArray dados = FPendente;
    FPendente.clear();
    for (;;) {
        const qsizetype fimCabecalho = dados.indexOf("\r\n\r\n");
        if (fimCabecalho >= 0) {
            qsizetype tamanho = 0;
            const QList<QByteArray> linhas = dados.left(fimCabecalho).split('\n');
            for (qsizetype i = 1; i < linhas.size(); ++i) {
                const QByteArray l = linhas[i].trimmed();
                const qsizetype p = l.indexOf(':');
                if (p > 0) r.Cabecalhos.insert(l.left(p).trimmed().toLower(), l.mid(p + 1).trimmed());
            }
            tamanho = r.Cabecalhos.value("content-length").toLongLong();
            if (dados.size() >= fimCabecalho + 4 + tamanho) {
                r.Corpo = dados.mid(fimCabecalho + 4, tamanho);
                FPendente = dados.mid(fimCabecalho + 4 + tamanho);
                const QList<QByteArray> status = linhas.value(0).trimmed().split(' ');
                r.Status = status.size() > 1 ? status[1].toLong() : 0;
                // The server ends the connection after this answer: so does the client.
                if (r.Cabecalhos.value("connection").toLower() == "close") {
                    Fechar();
                    FFechadaComAviso = true;
                }
                return r;
            }
            r.Cabecalhos.clear();
        }
        const qint64 restante = tempoLimiteMs - t.elapsed();
        pollfd p{FSocket, POLLIN, 0};
        char buffer[16384];
        const ssize_t n = restante > 0 && ::poll(&p, 1, int(restante)) > 0 ? ::recv(FSocket, buffer, sizeof buffer, 0) : -1;
        if (n <= 0) {
            Fechar();
            return TRespostaHTTPBruta{};
        }
        dados.append(buffer, qsizetype(n));
    }
}

long TConexaoKeepAlive::Get(const QByteArray& caminho, QByteArray* corpo, int tempoLimiteMs) {
    const TRespostaHTTPBruta r = Enviar("GET", caminho, {}, {}, tempoLimiteMs);
    if (corpo) *corpo = r.Corpo;
    return r.Status;
}

// ---- the slow crowd ----

TClientesLentos::TClientesLentos(int porta, int quantidade, TModoClienteLento modo, std::chrono::milliseconds intervalo,
                                 int enderecos)
    : FThread([=, this] { Executar(porta, quantidade, modo, intervalo, enderecos); }) {}

TClientesLentos::~TClientesLentos() {
    FParar = true;
    FThread.join();
}

void TClientesLentos::Executar(int porta, int quantidade, TModoClienteLento modo, std::chrono::milliseconds intervalo,
                               int enderecos) {
    struct TLento {
        int Socket = -1;
        bool Conectado = false;
        qsizetype Enviados = 0;
    };
    // A header that never ends: its last line grows a byte at a time.
    const QByteArray cabecalho = "GET /api/server/status HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Lento: ";
    // A body announced and never sent.
    const QByteArray semCorpo = "POST /api/venda HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                "Content-Length: 1000\r\n\r\n";
    enderecos = std::clamp(enderecos, 1, 253);
    const sockaddr_in endereco = EnderecoLocal(porta);
    std::vector<TLento> lentos(static_cast<size_t>(std::max(0, quantidade)));
    // Connected: what the mode sends at once.
    const auto conectado = [&](TLento& l) {
        l.Conectado = true;
        ++FConectadas;
        if (modo == TModoClienteLento::SemCorpo)
            (void)::send(l.Socket, semCorpo.constData(), size_t(semCorpo.size()), MSG_NOSIGNAL);
    };
    const auto fechar = [this](TLento& l, bool pelaOutraPonta) {
        if (l.Socket >= 0) ::close(l.Socket);
        if (l.Conectado) --FConectadas;
        if (pelaOutraPonta) ++FEncerradas;
        l = TLento{};
    };
    using Relogio = std::chrono::steady_clock;
    Relogio::time_point proximoByte = Relogio::now() + intervalo;
    std::vector<pollfd> espera;
    while (!FParar) {
        for (size_t k = 0; k < lentos.size(); ++k) {
            TLento& l = lentos[k];
            if (l.Socket >= 0) continue;
            l.Socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            if (l.Socket < 0) continue;
            if (enderecos > 1) {
                // The port is chosen at connect: the addresses share no port range.
                int ligado = 1;
                ::setsockopt(l.Socket, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &ligado, sizeof ligado);
                sockaddr_in origem{};
                origem.sin_family = AF_INET;
                origem.sin_addr.s_addr = htonl((127u << 24) | (2u + quint32(k % size_t(enderecos))));
                if (::bind(l.Socket, reinterpret_cast<const sockaddr*>(&origem), sizeof origem) != 0) {
                    fechar(l, false);
                    continue;
                }
            }
            if (::connect(l.Socket, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco) == 0) {
                conectado(l);
            } else if (errno != EINPROGRESS) {
                fechar(l, false);
            }
        }
        espera.clear();
        for (const TLento& l : lentos)
            espera.push_back({l.Socket, short(l.Conectado ? POLLIN : POLLOUT), 0});
        const auto falta = std::chrono::duration_cast<std::chrono::milliseconds>(proximoByte - Relogio::now());
        ::poll(espera.data(), espera.size(), int(std::clamp<qint64>(falta.count(), 1, 50)));
        for (size_t i = 0; i < lentos.size(); ++i) {
            TLento& l = lentos[i];
            const short r = espera[i].revents;
            if (l.Socket < 0 || r == 0) continue;
            if (!l.Conectado) {
                int erro = 0;
                socklen_t n = sizeof erro;
                ::getsockopt(l.Socket, SOL_SOCKET, SO_ERROR, &erro, &n);
                if (erro != 0) {
                    fechar(l, false);
                    continue;
                }
                conectado(l);
                continue;
            }
            char lixo[4096];
            if (::recv(l.Socket, lixo, sizeof lixo, 0) <= 0) fechar(l, true);
        }
        if (modo == TModoClienteLento::Gotejando && Relogio::now() >= proximoByte) {
            proximoByte = Relogio::now() + intervalo;
            for (TLento& l : lentos) {
                if (!l.Conectado) continue;
                const char byte = l.Enviados < cabecalho.size() ? cabecalho[l.Enviados] : 'a';
                if (::send(l.Socket, &byte, 1, MSG_NOSIGNAL) == 1)
                    ++l.Enviados;
                else if (errno != EAGAIN)
                    fechar(l, true);
            }
        }
    }
    for (TLento& l : lentos)
        fechar(l, false);
}

} // namespace Kestro::Teste
