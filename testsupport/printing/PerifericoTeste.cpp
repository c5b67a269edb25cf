/*
 * Plays the device at the other end of a printer connection, over loopback TCP or a
 * pseudo-terminal. Each peer runs a thread that reads the line; TImpressoraTcpTeste and
 * TPseudoTerminalTeste hand the bytes to Chegou, which records them and picks the programmed
 * answer to send back. The test thread programs answers and waits on the record meanwhile, so
 * FMutex guards both, and the connection counters are atomic. TImpressoraTcpSurdaTeste answers
 * nothing: it stops reading or resets the connection. Destructors raise FParar and join the thread
 * before closing descriptors, which the thread notices because its polls last 20 ms at most.
 */
#include "testsupport/printing/PerifericoTeste.h"

#include <QStringList>

#include <algorithm>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace Kestro::PDV::Impressao::Teste {

// Takes the notation of printer manuals, "1D 49 42"; ParaHex writes bytes back the same way, so an
// expected and a received sequence compare by eye.
QByteArray Hex(const char* texto) { return QByteArray::fromHex(QByteArray(texto).replace(' ', "")); }

QString ParaHex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ').toUpper()); }

void TPerifericoTeste::Responder(const QByteArray& consulta, const QByteArray& resposta) {
    std::lock_guard g(FMutex);
    for (auto& par : FRespostas)
        if (par.first == consulta) {
            // One entry per query: programming it again changes the answer, which lets a test
            // switch a status halfway through.
            par.second = resposta;
            return;
        }
    FRespostas.emplace_back(consulta, resposta);
}

void TPerifericoTeste::LimparRespostas() {
    std::lock_guard g(FMutex);
    // From here on the peer is silent to every query. What was received, and how much of it was
    // already answered, stays.
    FRespostas.clear();
    FRespostasApos.clear();
}

void TPerifericoTeste::ResponderApos(const QByteArray& marca, const QByteArray& consulta, const QByteArray& resposta) {
    std::lock_guard g(FMutex);
    // Added without replacing: when several entries match, Chegou takes the one registered first.
    FRespostasApos.push_back({marca, consulta, resposta});
}

QByteArray TPerifericoTeste::Recebido() const {
    std::lock_guard g(FMutex);
    return FRecebido;
}

void TPerifericoTeste::LimparRecebido() {
    std::lock_guard g(FMutex);
    FRecebido.clear();
    // FConsumido is a position in FRecebido, so the two go back together; left behind, it would
    // point past the end and hide the next queries.
    FConsumido = 0;
}

bool TPerifericoTeste::AguardarBytes(qsizetype n, int ms) const {
    const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < fim) {
        {
            std::lock_guard g(FMutex);
            if (FRecebido.size() >= n)
                return true;
        }
        // Slept with the mutex released, or the reading thread could not add the bytes being
        // waited for.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

bool TPerifericoTeste::AguardarFim(const QByteArray& fim, int ms) const {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < limite) {
        {
            std::lock_guard g(FMutex);
            // Looks only at the current end of the record, so it suits the last bytes of a job:
            // anything arriving after them between two looks hides them.
            if (FRecebido.endsWith(fim))
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

QByteArray TPerifericoTeste::Chegou(const QByteArray& bytes) {
    std::lock_guard g(FMutex);
    FRecebido += bytes;
    // Only what arrived after the last answer can be a new query.
    // The longest query that matches ("1D 05" before "05").
    const QByteArray pendente = FRecebido.mid(FConsumido);
    // Conditional answers go before the plain ones. The mark is sought in everything received,
    // answered bytes included, but not in the query itself. With mark "1B 40" and query "10 04
    // 01", the entry applies only once "1B 40" has arrived at some earlier point.
    for (const TRespostaApos& r : FRespostasApos)
        if (pendente.endsWith(r.Consulta) && FRecebido.left(FRecebido.size() - r.Consulta.size()).contains(r.Marca)) {
            FConsumido = FRecebido.size();
            return r.Resposta;
        }
    // Points into FRespostas, which is valid only while the mutex is held; the answer is returned
    // as a copy.
    const std::pair<QByteArray, QByteArray>* melhor = nullptr;
    // The query has to end the pending bytes, but may have come in pieces: "1D" in one read and
    // "05" in the next still match "1D 05". A query followed by other bytes in the same read gets
    // no answer.
    for (const auto& par : FRespostas)
        if (pendente.endsWith(par.first) && (!melhor || par.first.size() > melhor->first.size()))
            melhor = &par;
    if (!melhor)
        return {};
    // Without this step the same query would still be pending and could match again when more
    // bytes arrive.
    FConsumido = FRecebido.size();
    return melhor->second;
}

namespace {
qint64 AgoraMs() {
    // Milliseconds of the steady clock as a plain integer, which fits the atomic the serving
    // thread and the waiting test share.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

// --- TCP -----------------------------------------------------------------------

namespace {
// A listener on a free loopback port; `bufferRecepcao` > 0 sizes the receive
// buffer the accepted connections inherit (set before listen, so the small
// window is the one announced).
int AbrirEscuta(quint16& porta, int bufferRecepcao = 0) {
    const int servidor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int um = 1;
    ::setsockopt(servidor, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
    if (bufferRecepcao > 0)
        ::setsockopt(servidor, SOL_SOCKET, SO_RCVBUF, &bufferRecepcao, sizeof bufferRecepcao);
    // The port stays 0, so the system picks a free one and tests running side by side do not
    // collide; getsockname below tells which.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(servidor, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(servidor, 8) != 0)
        throw std::runtime_error("listener de teste");
    socklen_t tam = sizeof a;
    ::getsockname(servidor, reinterpret_cast<sockaddr*>(&a), &tam);
    porta = ntohs(a.sin_port);
    return servidor;
}
} // namespace

TImpressoraTcpTeste::TImpressoraTcpTeste() {
    // Already listening when the constructor returns: a client can connect at once and waits in
    // the queue until the thread accepts it.
    FServidor = AbrirEscuta(FPorta);
    FUltimoMovimento = AgoraMs();
    FThread = std::thread([this] { Servir(); });
}

TImpressoraTcpTeste::~TImpressoraTcpTeste() {
    FParar = true;
    // The thread still polls FServidor until it ends, so the descriptor is closed only after the
    // join.
    FThread.join();
    ::close(FServidor);
}

bool TImpressoraTcpTeste::AguardarConexoesFechadas(int total, int ms) const {
    const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < fim) {
        // A running total since construction, so a test that waits twice has to count the earlier
        // closings in.
        if (FFechadas.load() >= total)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

bool TImpressoraTcpTeste::AguardarSilencio(int quietoMs, int ms) const {
    // Since the quiet is counted from the call at the earliest, ms has to be larger than quietoMs
    // for this to succeed.
    const qint64 inicio = AgoraMs();
    const qint64 limite = inicio + ms;
    while (AgoraMs() < limite) {
        // Quiet since the call too: a connection the client already closed may
        // still wait in the accept queue for the serving thread's next poll.
        if (FAbertas.load() == 0 && AgoraMs() - std::max(FUltimoMovimento.load(), inicio) >= quietoMs)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

void TImpressoraTcpTeste::Servir() {
    std::vector<pollfd> fds;
    // Entry 0 is the listener; the accepted connections follow from 1.
    fds.push_back({FServidor, POLLIN, 0});
    while (!FParar) {
        for (auto& f : fds)
            f.revents = 0;
        if (::poll(fds.data(), fds.size(), 20) <= 0)
            continue;
        FUltimoMovimento = AgoraMs();
        if (fds[0].revents & POLLIN) {
            const int c = ::accept4(FServidor, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) {
                // Enters with no events set, so the loop below passes over it and its first bytes
                // are read after the next poll.
                fds.push_back({c, POLLIN, 0});
                ++FConexoes;
                const int abertas = ++FAbertas;
                int atual = FMaximo.load();
                // Raises the highest number of connections open at once. A failed exchange reloads
                // atual, and the loop ends when the stored maximum is already as large.
                while (abertas > atual && !FMaximo.compare_exchange_weak(atual, abertas)) {
                }
            }
        }
        for (size_t i = 1; i < fds.size();) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                ++i;
                continue;
            }
            char buffer[8192];
            const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                ::close(fds[i].fd);
                // The next connection moves into place i, so the index is not advanced.
                fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
                --FAbertas;
                // Counted after FAbertas goes down, so a test that saw the closing in FFechadas
                // does not find the connection still open.
                ++FFechadas;
                continue;
            }
            const QByteArray resposta = Chegou(QByteArray(buffer, n));
            // The client may have closed before the answer goes out; MSG_NOSIGNAL makes that a
            // failed send instead of a SIGPIPE that would end the test process.
            if (!resposta.isEmpty())
                ::send(fds[i].fd, resposta.constData(), static_cast<size_t>(resposta.size()), MSG_NOSIGNAL);
            ++i;
        }
    }
    for (size_t i = 1; i < fds.size(); ++i)
        ::close(fds[i].fd);
}

// --- TCP peer that stops taking bytes -------------------------------------------------

TImpressoraTcpSurdaTeste::TImpressoraTcpSurdaTeste(int bufferRecepcao, qsizetype lerAntesDeResetar)
    : FLerAntesDeResetar(lerAntesDeResetar) {
    FServidor = AbrirEscuta(FPorta, bufferRecepcao);
    // The kernel does not take the requested size literally (Linux doubles it), so the size in
    // force is read back for tests that need to overfill it.
    int efetivo = 0;
    socklen_t tam = sizeof efetivo;
    ::getsockopt(FServidor, SOL_SOCKET, SO_RCVBUF, &efetivo, &tam);
    FBufferEfetivo = efetivo;
    FThread = std::thread([this] { Servir(); });
}

TImpressoraTcpSurdaTeste::~TImpressoraTcpSurdaTeste() {
    FParar = true;
    FThread.join();
    ::close(FServidor);
}

void TImpressoraTcpSurdaTeste::Servir() {
    std::vector<int> abertas;
    while (!FParar) {
        pollfd p{FServidor, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const int c = ::accept4(FServidor, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0)
            continue;
        ++FConexoes;
        // A negative limit accepts and never reads: the client's bytes fill the receive buffer,
        // then its own send buffer, and its writes stall. The connection is kept in the list so
        // that it stays open until the end.
        if (FLerAntesDeResetar < 0) {
            abertas.push_back(c);
            continue;
        }
        qsizetype lidos = 0;
        char buffer[512];
        // Reads up to the limit and not a byte more, the recv size being capped at what remains;
        // with a limit of 0 the reset follows the accept. One connection is handled at a time
        // here, and others wait in the queue.
        while (lidos < FLerAntesDeResetar && !FParar) {
            pollfd q{c, POLLIN, 0};
            if (::poll(&q, 1, 20) <= 0)
                continue;
            const ssize_t n = ::recv(c, buffer, std::min<size_t>(sizeof buffer, size_t(FLerAntesDeResetar - lidos)), 0);
            if (n <= 0)
                break;
            lidos += n;
            FLidos += n;
        }
        // Closing with unread bytes and no linger sends a reset.
        const linger semEspera{1, 0};
        ::setsockopt(c, SOL_SOCKET, SO_LINGER, &semEspera, sizeof semEspera);
        ::close(c);
    }
    for (const int c : abertas)
        ::close(c);
}

void ResponderEpsonPronta(TPerifericoTeste& p, int s1) {
    // Takes s1 as an int so that a test can give a status byte above 7F without a cast; the other
    // answers are fixed.
    p.Responder(Hex("10 04 01"), QByteArray(1, static_cast<char>(s1)));
    p.Responder(Hex("10 04 02"), QByteArray(1, '\x12'));
    p.Responder(Hex("10 04 04"), QByteArray(1, '\x12'));
    // The length is one more than the visible text, so the literal's closing zero byte is sent
    // too: these replies run from "_" to NUL.
    p.Responder(Hex("1D 49 42"), QByteArray("_EPSON", 7));
    p.Responder(Hex("1D 49 41"), QByteArray("_1.05", 6));
    p.Responder(Hex("1D 49 43"), QByteArray("_TM-T20X", 9));
    p.Responder(Hex("1D 49 44"), QByteArray("_X4K1234", 9));
    p.Responder(Hex("1D 49 32"), QByteArray(1, '\x02'));
}

QByteArray SemConsultasEpson(QByteArray bytes) {
    // The same eight queries that ResponderEpsonPronta answers, so the lists have to change
    // together. What is left is the printed job, comparable whether or not the driver asked for
    // status in between. The sequences are removed wherever they occur, image data included.
    for (const char* consulta :
         {"10 04 01", "10 04 02", "10 04 04", "1D 49 42", "1D 49 41", "1D 49 43", "1D 49 44", "1D 49 32"})
        bytes.replace(Hex(consulta), QByteArray());
    return bytes;
}

// --- Pseudo-terminal ----------------------------------------------------------------

TPseudoTerminalTeste::TPseudoTerminalTeste() {
    int escravo = -1;
    char nome[256] = {};
    if (::openpty(&FMestre, &escravo, nome, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty");
    FNomeEscravo = QString::fromLocal8Bit(nome);
    // Raw from the start; the printer sets raw mode again when it opens the line.
    termios t{};
    ::tcgetattr(escravo, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(escravo, TCSANOW, &t);
    // Kept open so the master never sees a hang-up between the printer's opens.
    FEscravoExtra = escravo;
    ::fcntl(FMestre, F_SETFL, ::fcntl(FMestre, F_GETFL) | O_NONBLOCK);
    // Started once the line is raw: in the default mode the terminal would echo the answers back
    // to the master as if the printer driver had sent them, and would translate control bytes.
    FThread = std::thread([this] { Ler(); });
}

TPseudoTerminalTeste::~TPseudoTerminalTeste() {
    FParar = true;
    FThread.join();
    ::close(FEscravoExtra);
    ::close(FMestre);
}

// Sends bytes nobody asked for, from the test's own thread; they do not enter the record, which
// holds only what the peer received.
void TPseudoTerminalTeste::Enviar(const QByteArray& bytes) {
    (void)!::write(FMestre, bytes.constData(), static_cast<size_t>(bytes.size()));
}

void TPseudoTerminalTeste::Ler() {
    pollfd p{FMestre, POLLIN, 0};
    while (!FParar) {
        p.revents = 0;
        if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
            continue;
        char buffer[8192];
        const ssize_t n = ::read(FMestre, buffer, sizeof buffer);
        // The master does not block, so a read may find nothing. Unlike the TCP peer, this one
        // keeps the line open and polls again.
        if (n <= 0)
            continue;
        const QByteArray resposta = Chegou(QByteArray(buffer, n));
        if (!resposta.isEmpty())
            (void)!::write(FMestre, resposta.constData(), static_cast<size_t>(resposta.size()));
    }
}

} // namespace Kestro::PDV::Impressao::Teste
