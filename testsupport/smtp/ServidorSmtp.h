#pragma once
// A small SMTP server (RFC 5321) on a free loopback port for tests: it
// speaks the real dialogue (EHLO/HELO, AUTH PLAIN and LOGIN, MAIL, RCPT,
// DATA with dot-stuffing, RSET, NOOP, QUIT), keeps every message it accepted
// and takes it apart as a mail reader would (RFC 5322 headers with RFC 2047
// words, MIME parts with Base64 or quoted-printable, RFC 2231 file names).
// Plain SMTP only: it offers no STARTTLS. Serves one client at a time on a
// thread of its own; stops with the object.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace Kestro::Teste {

struct TParteRecebida {
    QString TipoConteudo;   // "text/plain", lower case, without parameters
    QString Charset;        // lower case
    QString Disposicao;     // "attachment", "inline" or empty
    QString NomeArquivo;    // decoded file name (filename*, filename or name)
    QByteArray Conteudo;    // decoded content
};

struct TMensagemSmtp {
    QString Helo;                // argument of EHLO/HELO
    QString Usuario;             // accepted AUTH user (empty: none)
    QByteArray Senha;            // accepted AUTH password
    QString Remetente;           // MAIL FROM path
    QStringList Destinatarios;   // RCPT TO paths, in order
    QByteArray Dados;            // DATA as received, dot-stuffing undone
    QList<std::pair<QString, QString>> Cabecalhos; // unfolded, decoded
    QList<TParteRecebida> Partes; // the leaf parts in order

    // Value of the first header of that name (any letter case); empty when none.
    QString Cabecalho(const QString& nome) const;
    bool TemCabecalho(const QString& nome) const;
    // Leaf parts that are attachments.
    QList<TParteRecebida> Anexos() const;
};

struct TOpcoesSmtp {
    QString Usuario;                  // set: MAIL needs AUTH with these (530 / 535)
    QByteArray Senha;
    QStringList DestinatariosRecusados; // RCPT answered 550
    int AtrasoDadosMs = 0;            // wait before answering the end of DATA
};

class TServidorSmtp {
public:
    explicit TServidorSmtp(TOpcoesSmtp opcoes = {}); // throws std::runtime_error
    ~TServidorSmtp();
    TServidorSmtp(const TServidorSmtp&) = delete;
    TServidorSmtp& operator=(const TServidorSmtp&) = delete;

    int Porta() const { return FPorta; }
    std::vector<TMensagemSmtp> Mensagens() const;
    // Waits until n messages were accepted; false when ms passed first.
    bool AguardarMensagens(size_t n, int ms = 5000) const;
    // Every command line received, as received.
    QStringList Comandos() const;

    // The message as a mail reader sees it (also usable on its own).
    static TMensagemSmtp Analisar(const QByteArray& dados);

private:
    void Servir();
    void Atender(int cliente);

    TOpcoesSmtp FOpcoes;
    int FEscuta = -1;
    int FPorta = 0;
    std::atomic<bool> FParar{false};
    mutable std::mutex FMutex;
    mutable std::condition_variable FSinal;
    std::vector<TMensagemSmtp> FMensagens;
    QStringList FComandos;
    std::thread FThread;
};

} // namespace Kestro::Teste
