#pragma once
// A plain HTTP client for the tests of the local web service (libcurl over
// 127.0.0.1): the status line, the headers and the body as received. The
// kept-alive connection and the slow clients are testsupport's (ClientesHTTP.h).
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include "testsupport/ClientesHTTP.h"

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

// isql-fb on the database file (no connection of this process may be open on
// it): the non-empty lines of the statement's output without headings, in
// UTF-8; a NULL shows as "<null>". Raises Kestro::Exception when isql fails.
QStringList Isql(const QString& banco, const QString& sql);

} // namespace Kestro::Teste
