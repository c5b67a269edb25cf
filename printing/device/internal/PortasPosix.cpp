/*
 * Implements the serial, device node, TCP and hook ports on Linux system calls. The first three
 * share a base that owns one non-blocking descriptor: it tries the transfer, waits with poll when
 * the kernel cannot take or give bytes, and turns failures into EKacDevice. Abrir of each kind
 * supplies the descriptor, and a value of -1 means closed. Their timed waits go through Esperar,
 * which lets a yielding port give up early, so DefinirCessao has to be called before the operation
 * that should yield. The hook port has no descriptor and forwards to callbacks.
 */
#include "printing/device/internal/Portas.h"

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <thread>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace Kestro::PDV::Impressao::Interno {

namespace {

// Reads errno, so call it before any other system call can overwrite the cause.
QString ErroSistema() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Waits for the descriptor; false on time-out.
bool Aguardar(int fd, short eventos, int timeoutMs) {
    pollfd p{fd, eventos, 0};
    for (;;) {
        const int r = ::poll(&p, 1, timeoutMs);
        // A signal may interrupt poll without anything being wrong with the port, so the wait
        // starts again.
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            throw EKacDevice(QStringLiteral("Erro ao aguardar a porta: ") + ErroSistema());
        return r > 0;
    }
}

// Writing and reading over a non-blocking descriptor, shared by every kind.
class TPortaDescritor : public IPortaFisica {
public:
    explicit TPortaDescritor(QString nome) : FNome(std::move(nome)) {}
    // The qualified call names the version that runs: during base destruction the derived part is
    // already gone, and virtual dispatch would not reach it.
    ~TPortaDescritor() override { TPortaDescritor::Fechar(); }

    void DefinirCessao(std::function<bool()> ceder) override { FCeder = std::move(ceder); }

    void Fechar() override {
        if (FFd >= 0)
            ::close(FFd);
        // Resetting to -1 makes a second Fechar harmless and lets Abrir open the port again.
        // Without it, a descriptor number reused elsewhere in the process could be closed by
        // mistake.
        FFd = -1;
    }

    void Escrever(const QByteArray& dados, int timeoutMs) override {
        ExigirAberta();
        qsizetype enviado = 0;
        QElapsedTimer relogio;
        relogio.start();
        // A time-out of zero means 5000 ms here, not an immediate failure.
        const int limite = timeoutMs > 0 ? timeoutMs : 5000;
        while (enviado < dados.size()) {
            const ssize_t n = EscreverParte(dados.constData() + enviado, dados.size() - enviado);
            if (n > 0) {
                enviado += n;
                // The clock measures time without progress, not the whole transfer. With a limit
                // of 300 ms, a slow printer that takes some bytes every 200 ms can receive a long
                // receipt without timing out.
                relogio.restart();
                continue;
            }
            // A full output buffer (EAGAIN) or a signal (EINTR) is no failure: the loop waits for
            // room and sends the rest from `enviado` on.
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                throw EKacDevice(QStringLiteral("Erro ao enviar dados para a porta %1: %2").arg(FNome, ErroSistema()));
            const int resto = limite - static_cast<int>(relogio.elapsed());
            if (resto <= 0 || !Esperar(FFd, POLLOUT, resto))
                throw EKacDevice(QStringLiteral("Tempo esgotado enviando dados para a porta %1").arg(FNome));
        }
    }

    QByteArray Ler(int maximo, int timeoutMs) override {
        ExigirAberta();
        QByteArray r;
        // Nothing arriving in time is a normal result here, an empty array. The caller decides
        // whether that is an error.
        if (!Esperar(FFd, POLLIN, timeoutMs))
            return r;
        // A `maximo` of zero or less reads up to 4096 bytes. One call does a single read, so it
        // may return fewer bytes than asked even when more are on their way.
        r.resize(maximo > 0 ? maximo : 4096);
        const ssize_t n = ::read(FFd, r.data(), static_cast<size_t>(r.size()));
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                return {};
            throw EKacDevice(QStringLiteral("Erro ao ler a porta %1: %2").arg(FNome, ErroSistema()));
        }
        // Cuts the buffer to what was really read. At end of stream n is 0 and the result is
        // empty.
        r.resize(n);
        return r;
    }

    void Limpar() override {
        if (FFd < 0)
            return;
        char lixo[512];
        // A zero time-out only takes what has already arrived. It uses Aguardar instead of
        // Esperar, so discarding input is never ended by a request to yield.
        while (Aguardar(FFd, POLLIN, 0)) {
            const ssize_t n = ::read(FFd, lixo, sizeof lixo);
            // At end of stream poll keeps reporting the descriptor as readable, so without this
            // exit the loop would spin forever.
            if (n <= 0)
                break;
        }
    }

protected:
    // The one step that differs between descriptor kinds: sockets replace it with send. It may
    // accept fewer bytes than offered, and Escrever handles the remainder.
    virtual ssize_t EscreverParte(const char* p, qsizetype n) { return ::write(FFd, p, static_cast<size_t>(n)); }
    void ExigirAberta() const {
        if (FFd < 0)
            throw EKacDevice(QStringLiteral("Porta %1 não está aberta").arg(FNome));
    }
    // Aguardar, in slices of a few milliseconds for a port that yields.
    bool Esperar(int fd, short eventos, int timeoutMs) {
        // Without a yield callback there is nothing to check between slices, so one single poll
        // covers the whole time.
        if (!FCeder)
            return Aguardar(fd, eventos, timeoutMs);
        QElapsedTimer relogio;
        relogio.start();
        for (;;) {
            ExigirSemCessao();
            const int resto = timeoutMs - static_cast<int>(relogio.elapsed());
            // The request to yield is checked before each slice. With 5 ms to wait, the slices are
            // about 2, 2 and 1 ms. Once the time is used up, the clamp turns a negative rest into
            // 0, which still polls once, because poll would take a negative value as an endless
            // wait.
            if (Aguardar(fd, eventos, std::clamp(resto, 0, FatiaCessaoMs)))
                return true;
            // This slice covered all that was left, so the time-out is over.
            if (resto <= FatiaCessaoMs)
                return false;
        }
    }
    void ExigirSemCessao() {
        if (FCeder && FCeder())
            throw EKacDevicePortaCedida(QStringLiteral("Porta %1 cedida a outra impressao").arg(FNome));
    }
    static constexpr int FatiaCessaoMs = 2;
    QString FNome;
    int FFd = -1;
    std::function<bool()> FCeder;
};

// Termios takes speed constants, not plain numbers, so a rate missing from this list is refused
// rather than rounded to a near one.
speed_t Velocidade(int baud) {
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: throw EKacDevice(QStringLiteral("Velocidade serial não suportada: %1").arg(baud));
    }
}

class TPortaSerial final : public TPortaDescritor {
public:
    TPortaSerial(const QString& caminho, const TKacConfigSerial& c) : TPortaDescritor(caminho), FConfig(c) {}

    void Abrir() override {
        if (FFd >= 0)
            return;
        const QByteArray nome = QFile::encodeName(FNome);
        // O_NOCTTY keeps the line from becoming the controlling terminal of the process.
        // O_NONBLOCK keeps open from waiting for a carrier signal and makes later reads and writes
        // return at once, which the base class relies on.
        FFd = ::open(nome.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (FFd < 0)
            throw EKacDevice(QStringLiteral("Erro ao abrir a porta %1: %2").arg(FNome, ErroSistema()));
        try {
            Configurar();
        } catch (...) {
            // Without closing here FFd would stay valid, and the next Abrir would return early
            // with a line that was never configured.
            Fechar();
            throw;
        }
    }

private:
    void Configurar() {
        termios t{};
        if (::tcgetattr(FFd, &t) != 0)
            throw EKacDevice(QStringLiteral("Porta %1 não é uma porta serial: %2").arg(FNome, ErroSistema()));
        ::cfmakeraw(&t);
        // Throws for an unsupported rate before anything is applied, so the line keeps its
        // previous settings.
        const speed_t v = Velocidade(FConfig.Baud);
        ::cfsetispeed(&t, v);
        ::cfsetospeed(&t, v);
        // Clears the bits for size, parity, stop bits and hardware flow first, since the code
        // below only adds bits and would otherwise mix with the settings found on the line.
        t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
        // CLOCAL ignores the modem status lines, and CREAD enables the receiver.
        t.c_cflag |= CLOCAL | CREAD;
        switch (FConfig.DataBits) {
        case 5: t.c_cflag |= CS5; break;
        case 6: t.c_cflag |= CS6; break;
        case 7: t.c_cflag |= CS7; break;
        default: t.c_cflag |= CS8; break;
        }
        if (FConfig.Paridade == spPar)
            t.c_cflag |= PARENB;
        else if (FConfig.Paridade == spImpar)
            t.c_cflag |= PARENB | PARODD;
        // Termios offers only one or two stop bits, so sb15 is sent as two.
        if (FConfig.StopBits != sb1)
            t.c_cflag |= CSTOPB;
        if (FConfig.HardFlow || FConfig.HandShake == hsRTS_CTS)
            t.c_cflag |= CRTSCTS;
        t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
        if (FConfig.SoftFlow || FConfig.HandShake == hsXON_XOFF)
            t.c_iflag |= IXON | IXOFF;
        // With both values at 0 a read returns at once with whatever has arrived. The waiting is
        // done by poll in Esperar.
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        if (::tcsetattr(FFd, TCSANOW, &t) != 0)
            throw EKacDevice(QStringLiteral("Erro ao configurar a porta %1: %2").arg(FNome, ErroSistema()));
    }

    TKacConfigSerial FConfig;
};

class TPortaNo final : public TPortaDescritor {
public:
    TPortaNo(const QString& caminho, bool leitura, bool anexar)
        : TPortaDescritor(caminho), FLeitura(leitura), FAnexar(anexar) {}

    void Abrir() override {
        if (FFd >= 0)
            return;
        int modo = (FLeitura ? O_RDWR : O_WRONLY) | O_NOCTTY | O_CLOEXEC;
        // Only an appending port may create its file. For the others a missing path is an error,
        // so a mistyped device name does not leave a regular file behind.
        if (FAnexar)
            modo |= O_CREAT | O_APPEND;
        const QByteArray nome = QFile::encodeName(FNome);
        // The mode 0644 matters only when O_CREAT creates the file.
        FFd = ::open(nome.constData(), modo | O_NONBLOCK, 0644);
        if (FFd < 0)
            throw EKacDevice(QStringLiteral("Erro ao abrir a porta %1: %2").arg(FNome, ErroSistema()));
    }

    QByteArray Ler(int maximo, int timeoutMs) override {
        if (!FLeitura)
            throw EKacDevice(QStringLiteral("A porta %1 não permite leitura").arg(FNome));
        return TPortaDescritor::Ler(maximo, timeoutMs);
    }

private:
    bool FLeitura;
    bool FAnexar;
};

class TPortaTCP final : public TPortaDescritor {
public:
    TPortaTCP(const QString& host, quint16 porta, int timeoutMs)
        : TPortaDescritor(QStringLiteral("%1:%2").arg(host).arg(porta)), FHost(host), FPortaTcp(porta),
          FTimeout(timeoutMs < 1500 ? 1500 : timeoutMs) {}

    void Abrir() override {
        if (FFd >= 0)
            return;
        addrinfo dica{};
        // Accepts IPv4 and IPv6 addresses, and the loop below tries them in the order the resolver
        // returned them.
        dica.ai_family = AF_UNSPEC;
        dica.ai_socktype = SOCK_STREAM;
        addrinfo* lista = nullptr;
        const QByteArray host = FHost.toUtf8();
        const QByteArray servico = QByteArray::number(FPortaTcp);
        if (::getaddrinfo(host.constData(), servico.constData(), &dica, &lista) != 0 || !lista)
            throw EKacDevice(QStringLiteral("Endereço da impressora não encontrado: %1").arg(FHost));
        QString erro;
        // Frees the address list on every way out, including the exceptions thrown while
        // connecting.
        struct TLiberar {
            addrinfo* Lista;
            ~TLiberar() { ::freeaddrinfo(Lista); }
        } liberar{lista};
        for (addrinfo* a = lista; a && FFd < 0; a = a->ai_next) {
            const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
            if (fd < 0)
                continue;
            bool conectou = false;
            // `fd` is not in FFd yet, so the destructor would not close it. It has to be closed
            // here before the exception goes on.
            try {
                // A non-blocking connect normally reports EINPROGRESS, and Conectou then waits for
                // the outcome. Each address gets the full FTimeout.
                conectou = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0 || (errno == EINPROGRESS && Conectou(fd, erro));
            } catch (...) { // the port was yielded while connecting
                ::close(fd);
                throw;
            }
            if (conectou) {
                FFd = fd;
                break;
            }
            // Has to run before close, which may change errno. A text already set by Conectou is
            // kept.
            if (erro.isEmpty())
                erro = ErroSistema();
            ::close(fd);
        }
        if (FFd < 0)
            throw EKacDevice(QStringLiteral("Erro ao conectar a impressora %1: %2").arg(FNome, erro));
        // Turns off the delay TCP uses to gather small writes, so short commands leave at once.
        const int um = 1;
        ::setsockopt(FFd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
    }

    // A job counts as sent only once the printer's network stack has
    // acknowledged every byte within the same time-out and the connection
    // was not reset: bytes still queued here may never reach the paper.
    void Escrever(const QByteArray& dados, int timeoutMs) override {
        // Started before the bytes are sent, so the time spent sending counts against the wait for
        // the acknowledgement.
        QElapsedTimer relogio;
        relogio.start();
        TPortaDescritor::Escrever(dados, timeoutMs);
        const int limite = timeoutMs > 0 ? timeoutMs : 5000;
        int pausa = 1;
        for (;;) {
            ExigirSemCessao();
            ExigirSemInterrupcao();
            int pendentes = 0;
            if (::ioctl(FFd, SIOCOUTQ, &pendentes) != 0)
                throw EKacDevice(QStringLiteral("Erro ao conferir a entrega na impressora %1: %2").arg(FNome, ErroSistema()));
            // A connection lost after the check above could also leave nothing queued, so an empty
            // queue counts as delivery only if the socket is still sound.
            if (pendentes == 0) {
                ExigirSemInterrupcao();
                return;
            }
            const qint64 resto = limite - relogio.elapsed();
            if (resto <= 0)
                throw EKacDevice(QStringLiteral("A impressora %1 nao confirmou o recebimento de %2 bytes do trabalho")
                                     .arg(FNome)
                                     .arg(pendentes));
            // The pauses grow as 1, 2, 4, 8, 16 and then 20 ms: a quick printer is noticed at
            // once, and a slow one does not keep the processor busy. The rest of the time-out caps
            // each pause.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<qint64>(pausa, resto)));
            pausa = std::min(pausa * 2, 20);
        }
    }

protected:
    ssize_t EscreverParte(const char* p, qsizetype n) override {
        // Without MSG_NOSIGNAL, writing to a connection closed by the printer would raise SIGPIPE,
        // which ends the process by default. With it, send fails with EPIPE and becomes an
        // EKacDevice.
        return ::send(FFd, p, static_cast<size_t>(n), MSG_NOSIGNAL);
    }

private:
    // A reset (or any pending socket error) means the printer dropped what
    // it had not taken yet.
    void ExigirSemInterrupcao() const {
        int erro = 0;
        socklen_t tam = sizeof erro;
        if (::getsockopt(FFd, SOL_SOCKET, SO_ERROR, &erro, &tam) == 0 && erro == 0) {
            // Reading SO_ERROR also clears it, so a socket that has already failed may show no
            // error. The poll flags still reveal it, and ECONNRESET then stands in as the cause.
            pollfd p{FFd, POLLOUT, 0};
            if (::poll(&p, 1, 0) < 0 || !(p.revents & (POLLERR | POLLHUP)))
                return;
            erro = ECONNRESET;
        }
        throw EKacDevice(QStringLiteral("Conexao com a impressora %1 interrompida antes da entrega do trabalho: %2")
                             .arg(FNome, QString::fromLocal8Bit(std::strerror(erro))));
    }

    bool Conectou(int fd, QString& erro) {
        if (!Esperar(fd, POLLOUT, FTimeout)) {
            erro = QStringLiteral("tempo esgotado");
            return false;
        }
        // A writable socket only means that the attempt has ended. SO_ERROR tells whether it
        // succeeded (0) or why it failed, for example a refused connection.
        int soErro = 0;
        socklen_t tam = sizeof soErro;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErro, &tam);
        if (soErro != 0) {
            erro = QString::fromLocal8Bit(std::strerror(soErro));
            return false;
        }
        return true;
    }

    QString FHost;
    quint16 FPortaTcp;
    int FTimeout;
};

class TPortaHook final : public IPortaFisica {
public:
    explicit TPortaHook(TEventosHook e) : FEventos(std::move(e)) {}
    void Abrir() override {
        // Open and close callbacks are optional and skipped when absent, while writing or reading
        // without its callback raises an error, since bytes would be lost unnoticed.
        if (FEventos.Abrir)
            FEventos.Abrir();
    }
    void Fechar() override {
        if (FEventos.Fechar)
            FEventos.Fechar();
    }
    void Escrever(const QByteArray& dados, int) override {
        if (!FEventos.Escrever)
            throw EKacDevice(QStringLiteral("Porta DLL sem biblioteca associada"));
        FEventos.Escrever(dados);
    }
    QByteArray Ler(int maximo, int timeoutMs) override {
        if (!FEventos.Ler)
            throw EKacDevice(QStringLiteral("Porta DLL sem biblioteca associada"));
        return FEventos.Ler(maximo, timeoutMs);
    }
    void Limpar() override {}

private:
    TEventosHook FEventos;
};

} // namespace

std::unique_ptr<IPortaFisica> CriarPortaSerial(const QString& caminho, const TKacConfigSerial& config) {
    return std::make_unique<TPortaSerial>(caminho, config);
}

std::unique_ptr<IPortaFisica> CriarPortaTCP(const QString& host, quint16 porta, int timeoutConexaoMs) {
    return std::make_unique<TPortaTCP>(host, porta, timeoutConexaoMs);
}

std::unique_ptr<IPortaFisica> CriarPortaNo(const QString& caminho, bool leitura, bool anexar) {
    return std::make_unique<TPortaNo>(caminho, leitura, anexar);
}

std::unique_ptr<IPortaFisica> CriarPortaHook(TEventosHook eventos) {
    return std::make_unique<TPortaHook>(std::move(eventos));
}

} // namespace Kestro::PDV::Impressao::Interno
