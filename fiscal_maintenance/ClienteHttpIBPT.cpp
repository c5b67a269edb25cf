/*
 * Runs one blocking GET and copies the outcome into a plain struct. The configuration goes first
 * onto a TDFeSSL made for this call, then onto the HTTP back end obtained from it, and the answer
 * is read back once the request returns.
 */
#include "fiscal_maintenance/ClienteHttpIBPT.h"

#include <QRegularExpression>

#include "nfce/sefaz/ssl/DFeHttpCurl.h"
#include "nfce/sefaz/ssl/DFeSSL.h"

namespace Kestro::PDV::Fiscal {

bool TRespostaHttpIBPT::Utf8() const {
    // Static, so the pattern is built once. It accepts charset=utf-8, charset=UTF8 and charset =
    // "utf-8" alike.
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*\"?utf-?8\"?"),
                                            QRegularExpression::CaseInsensitiveOption);
    return charset.match(TipoConteudo).hasMatch();
}

TRespostaHttpIBPT BaixarHttpsIBPT(const TConfiguracaoHttpIBPT& configuracao, const QString& url) {
    TDFeSSL ssl;
    ssl.SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
    ssl.UseCertificateHTTP = false;
    ssl.ArquivoCA = configuracao.ArquivoCA;
    ssl.ProxyHost = configuracao.ProxyHost;
    ssl.ProxyPort = configuracao.ProxyPorta;
    ssl.ProxyUser = configuracao.ProxyUsuario;
    ssl.ProxyPass = configuracao.ProxySenha;
    ssl.TimeOut = configuracao.TempoLimiteMs;
    // The cast is unchecked: it relies on the library chosen above being served by TDFeHttpCurl.
    auto& http = static_cast<TDFeHttpCurl&>(ssl.SSLHttpClass());
    http.TamanhoMaximoResposta = configuracao.TamanhoMaximo;
    http.TempoTotalMaximo = configuracao.TempoTotalMs;

    TRespostaHttpIBPT r;
    // No body: a GET; no content type of a request body either.
    r.Corpo = http.Enviar({}, url, {}, {}, {}, false);
    r.Status = http.HTTPResultCode();
    // When several content-type lines are present, the last one wins.
    for (const QString& linha : http.HeaderResp)
        if (linha.startsWith(QStringLiteral("content-type:"), Qt::CaseInsensitive))
            r.TipoConteudo = linha.mid(linha.indexOf(u':') + 1).trimmed();
    return r;
}

} // namespace Kestro::PDV::Fiscal
