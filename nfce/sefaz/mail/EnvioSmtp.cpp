/*
 * Sends one finished MIME message over SMTP with a libcurl handle that lives for a single call.
 * EnviarSmtp turns the settings into options and runs the transfer, during which libcurl pulls the
 * message through Ler, with TLeitura holding the position. A failed transfer becomes an EKacMail
 * whose text TextoFalha builds. The handle shares nothing between calls, and just the global
 * set-up of libcurl is done once for the process.
 */
#include "nfce/sefaz/mail/EnvioSmtp.h"

#include "foundation/core/PontoFalha.h"
#include "nfce/sefaz/mail/MensagemMime.h"

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace Kestro::PDV::Fiscal {

namespace {

// Points at the caller's message without owning it, so the message must outlive the transfer.
struct TLeitura {
    const QByteArray* Dados = nullptr;
    qsizetype Posicao = 0;
};

// Read callback of libcurl: copies at most tam * n bytes and advances the position. With 20000
// bytes and a 16384-byte buffer it hands over 16384, then 3616; a return of 0 means the end.
size_t Ler(char* destino, size_t tam, size_t n, void* usuario) {
    auto* l = static_cast<TLeitura*>(usuario);
    const size_t resto = size_t(l->Dados->size() - l->Posicao);
    const size_t qtd = std::min(resto, tam * n);
    std::memcpy(destino, l->Dados->constData() + l->Posicao, qtd);
    l->Posicao += qsizetype(qtd);
    return qtd;
}

// Judges the text alone and resolves no name, so an alias of this machine counts as another host.
bool Loopback(const QString& host) {
    const QString h = host.trimmed().toLower();
    return h == u"localhost" || h == u"::1" || h == u"[::1]" || h.startsWith(QStringLiteral("127."));
}

QString TextoFalha(CURLcode rc, long resposta, const TConfiguracaoSmtp& c, const char* detalhe) {
    const QString servidor = QStringLiteral("%1:%2").arg(c.Servidor).arg(c.Porta);
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST: return QStringLiteral("O nome do servidor SMTP não pode ser resolvido: ") + c.Servidor;
    case CURLE_COULDNT_CONNECT: return QStringLiteral("Não foi possível conectar ao servidor SMTP ") + servidor;
    case CURLE_OPERATION_TIMEDOUT: return QStringLiteral("Tempo esgotado na comunicação com o servidor SMTP ") + servidor;
    case CURLE_LOGIN_DENIED: return QStringLiteral("Usuário ou senha recusados pelo servidor SMTP ") + servidor;
    case CURLE_USE_SSL_FAILED:
        return QStringLiteral("O servidor SMTP %1 não oferece conexão segura (STARTTLS); usuário e senha não são enviados "
                              "sem criptografia")
            .arg(servidor);
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral("O certificado do servidor SMTP %1 não é confiável ou não confere com o nome").arg(servidor);
    default: break;
    }
    QString texto = QStringLiteral("Falha ao enviar e-mail pelo servidor SMTP %1").arg(servidor);
    if (resposta > 0) texto += QStringLiteral(" (resposta %1)").arg(resposta);
    // The error buffer can be empty even on failure; the general text for the code then takes its
    // place.
    const QString d = QString::fromUtf8(detalhe && *detalhe ? detalhe : curl_easy_strerror(rc)).trimmed();
    return texto + QStringLiteral(": ") + d;
}

} // namespace

void EnviarSmtp(const TConfiguracaoSmtp& c, const QString& remetente, const QStringList& destinatarios,
                const QByteArray& mensagem) {
    static std::once_flag uma;
    // Global set-up must be finished before a handle is made. call_once makes simultaneous first
    // callers wait for it.
    std::call_once(uma, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    CURL* h = curl_easy_init();
    if (!h) throw EKacMail(QStringLiteral("Falha ao preparar o envio de e-mail"));
    const QString host = c.Servidor.trimmed().contains(u':') && !c.Servidor.trimmed().startsWith(u'[')
                             ? u'[' + c.Servidor.trimmed() + u']'
                             : c.Servidor.trimmed();
    const QByteArray url = QStringLiteral("%1://%2:%3").arg(c.SSL ? u"smtps" : u"smtp", host).arg(c.Porta).toUtf8();
    const QByteArray de = '<' + remetente.toUtf8() + '>';
    curl_slist* rcpt = nullptr;
    // curl_slist_append copies the text, so the temporary may go at once. The list itself is not
    // copied by the handle and has to last until the transfer is over.
    for (const QString& d : destinatarios) rcpt = curl_slist_append(rcpt, ('<' + d.toUtf8() + '>').constData());
    TLeitura leitura{&mensagem, 0};
    char erro[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Keeps libcurl from using signals for time-outs, which matters because this may run on a
    // worker thread.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Matches every host, so proxies named in the environment are ignored.
    curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, erro);
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, de.constData());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &Ler);
    curl_easy_setopt(h, CURLOPT_READDATA, &leitura);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(mensagem.size()));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_DEFAULT));
    const bool credenciais = !c.Usuario.trimmed().isEmpty();
    if (!c.SSL && (c.TLS || (credenciais && !Loopback(c.Servidor))))
        curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    const QByteArray usuario = c.Usuario.trimmed().toUtf8();
    if (credenciais) {
        curl_easy_setopt(h, CURLOPT_USERNAME, usuario.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, c.Senha.constData());
    }
    // Zero or a negative value sets neither limit and leaves libcurl's defaults in force.
    if (c.TimeOut > 0) {
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(c.TimeOut));
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(c.TimeOut));
    }

    PontoFalha("mail.smtp.enviando");
    const CURLcode rc = curl_easy_perform(h);
    long resposta = 0;
    // The reply code must be read before the clean-up destroys the handle. The error buffer is a
    // local array and stays readable for TextoFalha.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &resposta);
    curl_easy_cleanup(h);
    curl_slist_free_all(rcpt);
    if (rc != CURLE_OK) throw EKacMail(TextoFalha(rc, resposta, c, erro));
    PontoFalha("mail.smtp.aceito");
}

} // namespace Kestro::PDV::Fiscal
