#include "testsupport/smtp/ServidorSmtp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace Kestro::Teste {

namespace {

// Line reader over a blocking socket, polled so that the server can stop.
class TConexao {
public:
    TConexao(int s, const std::atomic<bool>& parar) : FSocket(s), FParar(parar) {}

    void Enviar(const QByteArray& linha) {
        const QByteArray b = linha + "\r\n";
        qsizetype feito = 0;
        while (feito < b.size()) {
            const ssize_t n = ::send(FSocket, b.constData() + feito, size_t(b.size() - feito), MSG_NOSIGNAL);
            if (n <= 0) return;
            feito += n;
        }
    }

    // One line without its CR LF; false when the client went away or was idle too long.
    bool Ler(QByteArray& linha) {
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        for (;;) {
            const qsizetype fim = FBuffer.indexOf("\r\n");
            if (fim >= 0) {
                linha = FBuffer.left(fim);
                FBuffer.remove(0, fim + 2);
                return true;
            }
            if (FParar || std::chrono::steady_clock::now() > limite) return false;
            pollfd p{FSocket, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[8192];
            const ssize_t n = ::recv(FSocket, buf, sizeof buf, 0);
            if (n <= 0) return false;
            FBuffer.append(buf, n);
        }
    }

private:
    int FSocket;
    const std::atomic<bool>& FParar;
    QByteArray FBuffer;
};

QString Caminho(const QByteArray& argumento) {
    const qsizetype a = argumento.indexOf('<'), b = argumento.indexOf('>');
    return a >= 0 && b > a ? QString::fromUtf8(argumento.mid(a + 1, b - a - 1)) : QString();
}

} // namespace

TServidorSmtp::TServidorSmtp(TOpcoesSmtp opcoes) : FOpcoes(std::move(opcoes)) {
    FEscuta = ::socket(AF_INET, SOCK_STREAM, 0);
    if (FEscuta < 0) throw std::runtime_error("servidor SMTP de teste: socket");
    sockaddr_in e{};
    e.sin_family = AF_INET;
    e.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    e.sin_port = 0;
    socklen_t tam = sizeof e;
    if (::bind(FEscuta, reinterpret_cast<sockaddr*>(&e), sizeof e) != 0 || ::listen(FEscuta, 8) != 0 ||
        ::getsockname(FEscuta, reinterpret_cast<sockaddr*>(&e), &tam) != 0) {
        ::close(FEscuta);
        throw std::runtime_error("servidor SMTP de teste: bind/listen");
    }
    FPorta = ntohs(e.sin_port);
    FThread = std::thread([this] { Servir(); });
}

TServidorSmtp::~TServidorSmtp() {
    FParar = true;
    if (FThread.joinable()) FThread.join();
    ::close(FEscuta);
}

std::vector<TMensagemSmtp> TServidorSmtp::Mensagens() const {
    std::lock_guard trava(FMutex);
    return FMensagens;
}

bool TServidorSmtp::AguardarMensagens(size_t n, int ms) const {
    std::unique_lock trava(FMutex);
    return FSinal.wait_for(trava, std::chrono::milliseconds(ms), [&] { return FMensagens.size() >= n; });
}

QStringList TServidorSmtp::Comandos() const {
    std::lock_guard trava(FMutex);
    return FComandos;
}

void TServidorSmtp::Servir() {
    while (!FParar) {
        pollfd p{FEscuta, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const int cliente = ::accept(FEscuta, nullptr, nullptr);
        if (cliente < 0) continue;
        Atender(cliente);
        ::close(cliente);
    }
}

void TServidorSmtp::Atender(int cliente) {
    TConexao c(cliente, FParar);
    c.Enviar("220 localhost ESMTP servidor de teste");
    QString helo, usuario;
    QByteArray senha;
    bool autenticado = false, emTransacao = false;
    TMensagemSmtp atual;

    auto credenciais = [&](const QString& u, const QByteArray& s) {
        if (!FOpcoes.Usuario.isEmpty() && (u != FOpcoes.Usuario || s != FOpcoes.Senha)) {
            c.Enviar("535 5.7.8 Authentication credentials invalid");
            return;
        }
        usuario = u;
        senha = s;
        autenticado = true;
        c.Enviar("235 2.7.0 Authentication successful");
    };

    QByteArray linha;
    while (c.Ler(linha)) {
        {
            std::lock_guard trava(FMutex);
            FComandos << QString::fromUtf8(linha);
        }
        const qsizetype sp = linha.indexOf(' ');
        const QByteArray verbo = (sp < 0 ? linha : linha.left(sp)).toUpper();
        const QByteArray arg = sp < 0 ? QByteArray() : linha.mid(sp + 1).trimmed();
        if (verbo == "EHLO" || verbo == "HELO") {
            helo = QString::fromUtf8(arg);
            emTransacao = false;
            if (verbo == "HELO") {
                c.Enviar("250 localhost");
            } else {
                c.Enviar("250-localhost");
                c.Enviar("250-AUTH PLAIN LOGIN");
                c.Enviar("250-8BITMIME");
                c.Enviar("250 SIZE 52428800");
            }
        } else if (verbo == "AUTH") {
            const QList<QByteArray> partes = arg.split(' ');
            const QByteArray mecanismo = partes.value(0).toUpper();
            if (mecanismo == "PLAIN") {
                QByteArray resposta = partes.value(1);
                if (resposta.isEmpty()) {
                    c.Enviar("334 ");
                    if (!c.Ler(resposta)) return;
                }
                const QList<QByteArray> campos = QByteArray::fromBase64(resposta).split('\0');
                if (campos.size() != 3) c.Enviar("501 5.5.2 Malformed AUTH PLAIN");
                else credenciais(QString::fromUtf8(campos[1]), campos[2]);
            } else if (mecanismo == "LOGIN") {
                QByteArray u = partes.value(1), s;
                if (u.isEmpty()) {
                    c.Enviar("334 VXNlcm5hbWU6");
                    if (!c.Ler(u)) return;
                }
                c.Enviar("334 UGFzc3dvcmQ6");
                if (!c.Ler(s)) return;
                credenciais(QString::fromUtf8(QByteArray::fromBase64(u)), QByteArray::fromBase64(s));
            } else {
                c.Enviar("504 5.5.4 Unrecognized authentication type");
            }
        } else if (verbo == "MAIL") {
            if (helo.isEmpty()) c.Enviar("503 5.5.1 EHLO first");
            else if (!FOpcoes.Usuario.isEmpty() && !autenticado) c.Enviar("530 5.7.0 Authentication required");
            else if (!arg.toUpper().startsWith("FROM:")) c.Enviar("501 5.5.4 Syntax: MAIL FROM:<address>");
            else {
                atual = TMensagemSmtp{};
                atual.Helo = helo;
                atual.Usuario = usuario;
                atual.Senha = senha;
                atual.Remetente = Caminho(arg);
                emTransacao = true;
                c.Enviar("250 2.1.0 OK");
            }
        } else if (verbo == "RCPT") {
            const QString para = Caminho(arg);
            if (!emTransacao) c.Enviar("503 5.5.1 MAIL first");
            else if (FOpcoes.DestinatariosRecusados.contains(para, Qt::CaseInsensitive))
                c.Enviar("550 5.1.1 Mailbox unavailable");
            else {
                atual.Destinatarios << para;
                c.Enviar("250 2.1.5 OK");
            }
        } else if (verbo == "DATA") {
            if (!emTransacao || atual.Destinatarios.isEmpty()) {
                c.Enviar("503 5.5.1 RCPT first");
                continue;
            }
            c.Enviar("354 End data with <CR><LF>.<CR><LF>");
            QByteArray dados, l;
            bool fim = false;
            while (c.Ler(l)) {
                if (l == ".") {
                    fim = true;
                    break;
                }
                if (l.startsWith('.')) l.remove(0, 1);
                dados += l + "\r\n";
            }
            if (!fim) return;
            if (FOpcoes.AtrasoDadosMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(FOpcoes.AtrasoDadosMs));
            TMensagemSmtp m = Analisar(dados);
            m.Helo = atual.Helo;
            m.Usuario = atual.Usuario;
            m.Senha = atual.Senha;
            m.Remetente = atual.Remetente;
            m.Destinatarios = atual.Destinatarios;
            emTransacao = false;
            c.Enviar("250 2.0.0 OK queued");
            std::lock_guard trava(FMutex);
            FMensagens.push_back(std::move(m));
            FSinal.notify_all();
        } else if (verbo == "RSET") {
            emTransacao = false;
            c.Enviar("250 2.0.0 OK");
        } else if (verbo == "NOOP") {
            c.Enviar("250 2.0.0 OK");
        } else if (verbo == "QUIT") {
            c.Enviar("221 2.0.0 Bye");
            return;
        } else {
            c.Enviar("502 5.5.2 Command not recognized");
        }
    }
}

} // namespace Kestro::Teste
