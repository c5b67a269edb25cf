#pragma once
// The answer forms of the local web service. Every JSON answer is sent as
// "application/json; charset=utf-8" with the characters below 32 and above
// 127 written as \u escapes, so it is plain ASCII on the wire:
//  - status message {"message": text}: the sale, day and status routes and
//    every refusal of the host (401, 501, 503);
//  - master-data error {"message": "erro: " + text}, status 500;
//  - engine error {"classname": "", "message": text}: a request the host
//    refuses before any route (404 unknown path, 413 body too large);
//  - closing result {"venda", "documento", "estado", "mensagem"} (POST "/api/venda").
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace Kestro::PDV::IntegracaoWS {

inline constexpr char TipoConteudoJson[] = "application/json; charset=utf-8";

// Compact JSON with \uXXXX (upper-case hexadecimal) for every character below
// 32 and above 127 (UTF-16 code units).
[[nodiscard]] QByteArray JsonEscapado(const QJsonDocument& documento);

struct TRespostaHTTP {
    int Status = 200;
    QByteArray TipoConteudo; // empty: no body
    QByteArray Corpo;

    static TRespostaHTTP Json(int status, const QJsonDocument& documento);
    static TRespostaHTTP Json(int status, const QJsonObject& objeto) { return Json(status, QJsonDocument(objeto)); }
    static TRespostaHTTP Mensagem(int status, const QString& texto);
    static TRespostaHTTP ErroCadastro(const QString& texto);
    static TRespostaHTTP ErroMotor(int status, const QString& texto);
    static TRespostaHTTP ResultadoFechamento(int status, const QString& venda, const QString& documento,
                                             const QString& estado, const QString& mensagem);
    static TRespostaHTTP SemCorpo(int status) { return {status, {}, {}}; }
};

} // namespace Kestro::PDV::IntegracaoWS
