#pragma once
// The answer forms of the local web service. Every JSON answer is sent as
// "application/json; charset=utf-8" with the characters below 32 and above
// 127 written as \u escapes, so it is plain ASCII on the wire:
//  - status message {"message": text}: the sale, day and status routes and
//    every refusal of the host (401, 501, 503);
//  - master-data error {"message": "erro: " + text}, status 500;
//  - engine error {"classname": "", "message": text}: a request the host
//    refuses before any route (404 unknown path, 413 body too large);
//  - closing result {"venda", "documento", "estado", "mensagem"} (POST "/api/venda");
//  - busy refusal: a status message with status 503, "Retry-After" and
//    "Connection: close" (the connection ends with the answer, so a client
//    that waits as told sends again on a new one, never on one the host has
//    let go meanwhile).
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

namespace Kestro::PDV::IntegracaoWS {

inline constexpr char TipoConteudoJson[] = "application/json; charset=utf-8";
// The "Retry-After" of a busy refusal, in seconds.
inline constexpr int SegundosNovaTentativa = 1;

// Compact JSON with \uXXXX (upper-case hexadecimal) for every character below
// 32 and above 127 (UTF-16 code units).
[[nodiscard]] QByteArray JsonEscapado(const QJsonDocument& documento);

struct TRespostaHTTP {
    int Status = 200;
    QByteArray TipoConteudo; // empty: no body
    QByteArray Corpo;
    // Headers of this answer beyond the host's own; "Connection: close" also ends the connection.
    QList<QPair<QByteArray, QByteArray>> Cabecalhos;

    static TRespostaHTTP Json(int status, const QJsonDocument& documento);
    static TRespostaHTTP Json(int status, const QJsonObject& objeto) { return Json(status, QJsonDocument(objeto)); }
    static TRespostaHTTP Mensagem(int status, const QString& texto);
    static TRespostaHTTP ErroCadastro(const QString& texto);
    static TRespostaHTTP ErroMotor(int status, const QString& texto);
    static TRespostaHTTP ResultadoFechamento(int status, const QString& venda, const QString& documento,
                                             const QString& estado, const QString& mensagem);
    static TRespostaHTTP SemCorpo(int status) { return {status, {}, {}, {}}; }
    // The busy refusal with `texto`, retried after SegundosNovaTentativa.
    static TRespostaHTTP Ocupado(const QString& texto);
};

} // namespace Kestro::PDV::IntegracaoWS
