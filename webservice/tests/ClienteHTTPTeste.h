#pragma once
// A plain HTTP client for the tests of the local web service (libcurl over
// 127.0.0.1): the status line, the headers and the body as received.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

namespace Kestro::Teste {

struct TRespostaCurl {
    long Status = 0;
    QByteArray LinhaStatus;                  // "HTTP/1.1 200 OK"
    QMap<QByteArray, QByteArray> Cabecalhos; // names in lower case
    QByteArray Corpo;                        // as sent (compressed when the server compressed it)
    QString Erro;                            // libcurl's failure, empty when an answer came
};

struct TPedidoCurl {
    QByteArray Metodo = "GET";
    QString Url;
    QByteArray Corpo;
    QList<QPair<QByteArray, QByteArray>> Cabecalhos;
    bool Decodificar = false; // let libcurl undo gzip (Accept-Encoding: gzip)
    long TempoLimiteMs = 20000;
};

TRespostaCurl Requisitar(const TPedidoCurl& pedido);

// "http://127.0.0.1:<porta><caminho>"
QString UrlLocal(int porta, const QString& caminho);

// The bytes of a gzip stream undone (empty when they are not one).
QByteArray Descomprimir(const QByteArray& gzip);

// One TCP connection to 127.0.0.1 kept alive across requests (the way an
// integrator's HTTP client reuses it), over plain sockets: nothing of its own
// delays a request. Not thread-safe; one per thread.
class TConexaoKeepAlive {
public:
    explicit TConexaoKeepAlive(int porta);
    ~TConexaoKeepAlive();
    TConexaoKeepAlive(const TConexaoKeepAlive&) = delete;
    TConexaoKeepAlive& operator=(const TConexaoKeepAlive&) = delete;

    [[nodiscard]] bool Conectada() const { return FSocket >= 0; }
    // GET of `caminho` on this connection: the status (0 when the connection
    // failed or was closed; it is then closed here too) and the body. An
    // answer with "Connection: close" closes it here as well.
    long Get(const QByteArray& caminho, QByteArray* corpo = nullptr, int tempoLimiteMs = 10000);
    // Bytes written as they are (a slow client); false when the peer closed.
    bool EnviarBruto(const QByteArray& bytes);
    // Whether the peer closed the connection within `ms` (what it sent meanwhile is dropped).
    bool FechadaPeloServidor(int ms);

private:
    int FSocket = -1;
    QByteArray FPendente; // bytes read past the last answer
};

// isql-fb on the database file (no connection of this process may be open on
// it): the non-empty lines of the statement's output without headings, in
// UTF-8; a NULL shows as "<null>". Raises Kestro::Exception when isql fails.
QStringList Isql(const QString& banco, const QString& sql);

} // namespace Kestro::Teste
