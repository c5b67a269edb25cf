// kestro_sefaz_simulator: the SEFAZ web services of layout 4.00 over HTTPS
// on loopback, for tests and demonstrations. See REFERENCIA.md for the switches.
#include "SefazSimulada.h"
#include "ServidorTls.h"

#include <QCoreApplication>
#include <QStringList>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

using namespace Kestro::Teste::Simulador;

namespace {

// Goes to standard error because standard output carries the PORTA line and the answers that the
// parent process reads.
void Uso() {
    std::fprintf(stderr,
                 "uso: kestro_sefaz_simulator --certificado PEM --chave PEM --ac-clientes PEM --schemas PASTA\n"
                 "       [--porta N] [--estado ARQUIVO] [--pasta-requisicoes PASTA]\n"
                 "       [--atraso-ms N] [--fechar-apos-receber] [--http500] [--redirecionar URL]\n"
                 "       [--rejeitar SERVICO:CSTAT[:texto]]... [--em-processamento N] [--ambiente 1|2]\n"
                 "       [--relogio INSTANTE] [--cancelamento-tardio UF,UF...] [--csc CNPJ:ID:CSC]...\n"
                 "       [--programar SERVICO:COMPORTAMENTOS]... [--misturar SERVICO:COMP*PESO,...]... [--semente N]\n"
                 "       [--controle SOCKET]\n");
}

// The control lines from another process of the test too (one that takes a
// world over), on a Unix socket: a connection at a time, a line, its answer.
class TControleLocal {
public:
    // Holds the simulator by reference, so it must be destroyed before it. The path must be
    // shorter than sun_path to keep its terminating zero; a longer one throws.
    TControleLocal(const QString& caminho, TSefazSimulada& sefaz) : FSefaz(sefaz) {
        const QByteArray c = caminho.toLocal8Bit();
        sockaddr_un endereco{};
        endereco.sun_family = AF_UNIX;
        if (c.size() >= static_cast<qsizetype>(sizeof(endereco.sun_path)))
            throw std::runtime_error("caminho do controle longo demais");
        std::memcpy(endereco.sun_path, c.constData(), static_cast<size_t>(c.size()));
        // The unlink that follows removes a socket file left by an earlier run; bind fails on a
        // path that already exists.
        FSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::unlink(c.constData());
        if (FSocket < 0 || ::bind(FSocket, reinterpret_cast<const sockaddr*>(&endereco), sizeof(endereco)) != 0 ||
            ::listen(FSocket, 4) != 0)
            throw std::runtime_error(std::string("controle local: ") + std::strerror(errno));
        FCaminho = c;
        // Started last, when the socket already listens and the members the thread uses are set.
        FAceitador = std::thread([this] { Aceitar(); });
    }
    // The order matters: the flag and the shutdown bring the thread out of accept, the join waits
    // for the connection being served, and only then is the descriptor closed, so the thread never
    // works on a number the system has given to something else.
    ~TControleLocal() {
        FParar = true;
        ::shutdown(FSocket, SHUT_RDWR);
        if (FAceitador.joinable()) FAceitador.join();
        ::close(FSocket);
        ::unlink(FCaminho.constData());
    }
    TControleLocal(const TControleLocal&) = delete;
    TControleLocal& operator=(const TControleLocal&) = delete;

private:
    void Aceitar() {
        while (!FParar) {
            const int conexao = ::accept4(FSocket, nullptr, nullptr, SOCK_CLOEXEC);
            if (conexao < 0) {
                // A signal only interrupts the wait. Other errors, the one caused by the
                // destructor's shutdown among them, end the thread.
                if (errno == EINTR) continue;
                return;
            }
            // A peer that goes silent does not hold the simulator's stop.
            const timeval limite{5, 0};
            ::setsockopt(conexao, SOL_SOCKET, SO_RCVTIMEO, &limite, sizeof(limite));
            Atender(conexao);
            ::close(conexao);
        }
    }
    // Serves line after line until the peer closes, stays silent past the receive limit or cannot
    // be written to. Text without a final line break is never run. The word sair has no special
    // meaning here: it goes to Controlar like any other line.
    void Atender(int conexao) {
        QByteArray recebido;
        char bloco[4096];
        for (;;) {
            const ssize_t n = ::read(conexao, bloco, sizeof(bloco));
            if (n <= 0) return;
            recebido.append(bloco, n);
            // One read may bring several lines or part of one: after "relogio", a line break and
            // "situ", the first is answered and "situ" waits for the next read.
            for (qsizetype fim = recebido.indexOf('\n'); fim >= 0; fim = recebido.indexOf('\n')) {
                const QString linha = QString::fromUtf8(recebido.left(fim)).trimmed();
                recebido.remove(0, fim + 1);
                if (linha.isEmpty()) continue;
                // Runs on this class's thread while main may call Controlar for standard input and
                // the server may call Atender, so TSefazSimulada has to cope with concurrent
                // calls.
                const QByteArray resposta = FSefaz.Controlar(linha).toUtf8() + '\n';
                if (::send(conexao, resposta.constData(), static_cast<size_t>(resposta.size()), MSG_NOSIGNAL) !=
                    resposta.size())
                    return;
            }
        }
    }

    TSefazSimulada& FSefaz;
    int FSocket = -1;
    QByteArray FCaminho;
    std::atomic<bool> FParar{false};
    std::thread FAceitador;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Writing to a connection or pipe the other side has closed then returns an error instead of
    // ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    const QStringList a = app.arguments();
    QString certificado, chave, ac, schemas, estado, pastaRequisicoes;
    int porta = 0;
    TConfiguracao config;
    QString relogio, semente, controle;
    QStringList programar, misturar, cscs;
    for (int i = 1; i < a.size(); ++i) {
        const QString& o = a[i];
        // Takes the next argument and moves i past it, even when it looks like a switch. At the
        // end of the list it gives an empty string, which toInt turns into 0.
        auto valor = [&]() -> QString { return i + 1 < a.size() ? a[++i] : QString(); };
        if (o == u"--certificado") certificado = valor();
        else if (o == u"--chave") chave = valor();
        else if (o == u"--ac-clientes") ac = valor();
        else if (o == u"--schemas") schemas = valor();
        else if (o == u"--porta") porta = valor().toInt();
        else if (o == u"--estado") estado = valor();
        else if (o == u"--pasta-requisicoes") pastaRequisicoes = valor();
        else if (o == u"--atraso-ms") config.AtrasoMs = valor().toInt();
        else if (o == u"--fechar-apos-receber") config.FecharAposReceber = true;
        else if (o == u"--http500") config.Http500 = true;
        else if (o == u"--redirecionar") config.Redirecionar = valor().toUtf8();
        else if (o == u"--em-processamento") config.EmProcessamento = valor().toInt();
        else if (o == u"--ambiente") config.Ambiente = valor().toInt() == 1 ? 1 : 2;
        else if (o == u"--cancelamento-tardio") config.CancelamentoTardio = valor().toUpper().split(u',', Qt::SkipEmptyParts);
        else if (o == u"--relogio") relogio = valor();
        else if (o == u"--programar") programar << valor();
        else if (o == u"--misturar") misturar << valor();
        else if (o == u"--semente") semente = valor();
        else if (o == u"--controle")
            controle = valor();
        else if (o == u"--csc")
            cscs << valor();
        else if (o == u"--rejeitar") {
            // The text may contain colons, so the pieces after the second are joined again:
            // "S:999:a:b" stores code 999 and text "a:b" under S. A later switch for the same
            // service replaces the earlier one.
            const QStringList p = valor().split(u':');
            config.Rejeicoes[p.value(0)] = {p.value(1).toInt(), p.size() > 2 ? p.mid(2).join(u':') : QString()};
        } else {
            Uso();
            return 2;
        }
    }
    // The CA is required here although TServidorTls accepts none, so this program always asks for
    // a client certificate.
    if (certificado.isEmpty() || chave.isEmpty() || ac.isEmpty() || schemas.isEmpty()) {
        Uso();
        return 2;
    }
    try {
        // Declared before the server and the control socket, which both refer to it; destruction
        // in reverse order keeps it alive until they are gone, also when an exception leaves the
        // block.
        TSefazSimulada sefaz(schemas, ac, estado, pastaRequisicoes, config);
        // The scripted switches go through the control lines, so both ways share one parser.
        QStringList linhas;
        if (!relogio.isEmpty()) linhas << QStringLiteral("relogio=") + relogio;
        if (!semente.isEmpty()) linhas << QStringLiteral("semente=") + semente;
        for (const QString& p : programar) linhas << QStringLiteral("programar=") + p;
        for (const QString& m : misturar) linhas << QStringLiteral("misturar=") + m;
        for (const QString& c : cscs)
            linhas << QStringLiteral("csc=") + c;
        // Done before the server binds, so a refused line ends the program with 2 and no PORTA
        // line is printed.
        for (const QString& l : linhas) {
            const QString r = sefaz.Controlar(l);
            if (!r.startsWith(u"OK")) {
                std::fprintf(stderr, "kestro_sefaz_simulator: %s: %s\n", qPrintable(l), qPrintable(r));
                return 2;
            }
        }
        TServidorTls servidor(certificado, chave, ac, [&](const TRequisicao& r) { return sefaz.Atender(r); });
        const int escolhida = servidor.Iniciar(porta);
        std::unique_ptr<TControleLocal> controleLocal;
        if (!controle.isEmpty()) controleLocal = std::make_unique<TControleLocal>(controle, sefaz);
        // Printed once both the HTTPS port and the control socket accept connections, because the
        // parent takes it as the sign to begin. The flush of endl is needed: output to a pipe is
        // buffered and the parent would wait in vain.
        std::cout << "PORTA " << escolhida << std::endl;
        // Control lines on standard input; end of input stops the simulator.
        std::string linha;
        while (std::getline(std::cin, linha)) {
            const QString l = QString::fromStdString(linha).trimmed();
            if (l.isEmpty()) continue;
            if (l == u"sair") break;
            // One flushed line for each non-blank line read, which is what
            // TSimuladorSefaz::Comando waits for.
            std::cout << sefaz.Controlar(l).toStdString() << std::endl;
        }
        // Joins the control thread first, so no control line is handled while the server stops.
        controleLocal.reset();
        servidor.Parar();
    } catch (const std::exception& e) {
        // Failures at run time, such as a port or socket that cannot be bound, end with 1; bad
        // switches end with 2.
        std::fprintf(stderr, "kestro_sefaz_simulator: %s\n", e.what());
        return 1;
    }
    return 0;
}
