/*
 * Builds the answers of the web service as plain values, with no socket involved. The named forms
 * go through Json, which sets the content type and has JsonEscapado turn the document into ASCII
 * bytes; Ocupado then adds its headers to a finished status message.
 */
#include "webservice/RespostasIntegracao.h"

namespace Kestro::PDV::IntegracaoWS {

QByteArray JsonEscapado(const QJsonDocument& documento) {
    // Outside strings the compact form has only ASCII, and Qt already escapes
    // the control characters inside them: what is left is above 127.
    const QString texto = QString::fromUtf8(documento.toJson(QJsonDocument::Compact));
    QByteArray saida;
    saida.reserve(texto.size() + 16);
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        if (u < 32 || u > 127)
            saida += "\\u" + QByteArray::number(u, 16).rightJustified(4, '0').toUpper();
        else
            saida += char(u);
    }
    return saida;
}

TRespostaHTTP TRespostaHTTP::Json(int status, const QJsonDocument& documento) {
    return {status, QByteArray(TipoConteudoJson), JsonEscapado(documento), {}};
}

TRespostaHTTP TRespostaHTTP::Mensagem(int status, const QString& texto) {
    return Json(status, QJsonObject{{QStringLiteral("message"), texto}});
}

TRespostaHTTP TRespostaHTTP::Ocupado(const QString& texto) {
    TRespostaHTTP r = Mensagem(503, texto);
    r.Cabecalhos = {{QByteArrayLiteral("Retry-After"), QByteArray::number(SegundosNovaTentativa)},
                    {QByteArrayLiteral("Connection"), QByteArrayLiteral("close")}};
    return r;
}

TRespostaHTTP TRespostaHTTP::ErroCadastro(const QString& texto) {
    return Mensagem(500, QStringLiteral("erro: ") + texto);
}

TRespostaHTTP TRespostaHTTP::ErroMotor(int status, const QString& texto) {
    return Json(status, QJsonObject{{QStringLiteral("classname"), QString()}, {QStringLiteral("message"), texto}});
}

TRespostaHTTP TRespostaHTTP::ResultadoFechamento(int status, const QString& venda, const QString& documento,
                                                 const QString& estado, const QString& mensagem) {
    // QJsonObject keeps its keys sorted, so the members go out as documento, estado, mensagem,
    // venda, whatever the order written here.
    return Json(status, QJsonObject{{QStringLiteral("venda"), venda},
                                    {QStringLiteral("documento"), documento},
                                    {QStringLiteral("estado"), estado},
                                    {QStringLiteral("mensagem"), mensagem}});
}

} // namespace Kestro::PDV::IntegracaoWS
