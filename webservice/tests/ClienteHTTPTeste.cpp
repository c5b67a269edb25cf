/*
 * Sends HTTP requests through libcurl and gathers each answer as it arrives: the two callbacks run
 * inside curl_easy_perform and fill the same TRespostaCurl, one its body, the other its status
 * line and headers. Every Requisitar call has its own handle, so no connection carries over to the
 * next. The remaining functions stand apart: they build the loopback address, undo gzip, and run
 * SQL through Firebird's isql as a separate process.
 */
#include "webservice/tests/ClienteHTTPTeste.h"

#include <curl/curl.h>
#include <zlib.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include "foundation/core/Excecao.h"

namespace Kestro::Teste {

namespace {

// libcurl may call this several times for one body, so the bytes are appended; a return other than
// the count received would abort the transfer.
size_t Escrever(char* dados, size_t tamanho, size_t n, void* destino) {
    static_cast<QByteArray*>(destino)->append(dados, qsizetype(tamanho * n));
    return tamanho * n;
}

size_t Cabecalho(char* dados, size_t tamanho, size_t n, void* destino) {
    auto* r = static_cast<TRespostaCurl*>(destino);
    const QByteArray linha = QByteArray(dados, qsizetype(tamanho * n)).trimmed();
    if (linha.startsWith("HTTP/")) {
        r->LinhaStatus = linha;
        // A status line starts a new set, so after an interim answer such as 100 Continue only the
        // final one's headers remain.
        r->Cabecalhos.clear();
    } else if (const int p = linha.indexOf(':'); p > 0) {
        // Split at the first colon, so "X: a:b" gives "x" and "a:b". A repeated name keeps its
        // last value.
        r->Cabecalhos.insert(linha.left(p).trimmed().toLower(), linha.mid(p + 1).trimmed());
    }
    return tamanho * n;
}

} // namespace

QString UrlLocal(int porta, const QString& caminho) {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(porta).arg(caminho);
}

TRespostaCurl Requisitar(const TPedidoCurl& pedido) {
    TRespostaCurl r;
    CURL* c = curl_easy_init();
    const QByteArray url = pedido.Url.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, pedido.TempoLimiteMs);
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, pedido.Metodo.constData());
    if (pedido.Metodo == "POST" || !pedido.Corpo.isEmpty()) {
        // POSTFIELDS alone would make the verb POST; CUSTOMREQUEST above keeps a PUT with a body a
        // PUT. The bytes are not copied, so pedido must outlive the transfer, and the explicit
        // size lets a body hold zero bytes.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, pedido.Corpo.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(pedido.Corpo.size()));
    }
    // A HEAD answer may announce a length with no body after it; without NOBODY libcurl would wait
    // for those bytes until the time limit.
    if (pedido.Metodo == "HEAD") curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    if (pedido.Decodificar) curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "gzip");
    curl_slist* cabecalhos = nullptr;
    // A POST without Content-Type is sent without one (libcurl would add a form type).
    cabecalhos = curl_slist_append(cabecalhos, "Content-Type:");
    cabecalhos = curl_slist_append(cabecalhos, "Expect:");
    for (const auto& [nome, valor] : pedido.Cabecalhos)
        cabecalhos = curl_slist_append(cabecalhos, (nome + ": " + valor).constData());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Escrever);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &r.Corpo);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, Cabecalho);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &r);
    const CURLcode res = curl_easy_perform(c);
    if (res != CURLE_OK) r.Erro = QString::fromUtf8(curl_easy_strerror(res));
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.Status);
    curl_slist_free_all(cabecalhos);
    curl_easy_cleanup(c);
    return r;
}

QByteArray Descomprimir(const QByteArray& gzip) {
    z_stream z{};
    // 15 is the largest window; the 16 added makes zlib accept only a gzip wrapper.
    if (inflateInit2(&z, 15 + 16) != Z_OK) return {};
    QByteArray saida;
    char buffer[16384];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.constData()));
    z.avail_in = uInt(gzip.size());
    int r = Z_OK;
    while (r == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof(buffer);
        r = inflate(&z, Z_NO_FLUSH);
        saida.append(buffer, qsizetype(sizeof(buffer) - z.avail_out));
    }
    inflateEnd(&z);
    // Input that ends early makes inflate return Z_BUF_ERROR, which leaves the loop too; a cut
    // stream thus gives an empty array, not partial text.
    return r == Z_STREAM_END ? saida : QByteArray();
}

QStringList Isql(const QString& banco, const QString& sql) {
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (isql.isEmpty()) throw Kestro::Exception(QStringLiteral("isql-fb nao instalado"));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // With -b isql stops at the first error with a non-zero exit code, which the check below turns
    // into an exception quoting the merged output.
    p.start(isql, {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                   QStringLiteral("-user"), QStringLiteral("SYSDBA"), banco});
    p.write(("set heading off;\n" + sql + "\nquit;\n").toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        throw Kestro::Exception(QStringLiteral("isql falhou: ") + QString::fromUtf8(p.readAll()));
    QStringList linhas;
    for (const QString& l : QString::fromUtf8(p.readAll()).split(u'\n')) {
        const QString t = l.trimmed();
        if (!t.isEmpty()) linhas << t;
    }
    return linhas;
}

} // namespace Kestro::Teste
