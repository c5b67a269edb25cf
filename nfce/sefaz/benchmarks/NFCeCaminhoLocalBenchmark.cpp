// The local road of an NFC-e of 1, 20 and 500 items — write, sign, validate
// on one tree and its text made once — next to one bare RSA-2048 signature
// (SHA-1, PKCS #1 v1.5) with the same key in the same run. Prints the median
// microseconds of each stage and its ratio to the bare signature, and the
// text road (write, text, sign the text, validate the text) for comparison.
// Every document of the run must validate: the program fails otherwise.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <openssl/evp.h>
#include <openssl/pkcs12.h>

#include "testsupport/nfce/DocumentoNFeTeste.h"
#include "nfce/document/writer/NFeXmlWriter.h"
#include "nfce/sefaz/ssl/DFeSSL.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/certificates/CertificadosTeste.h"

using namespace Kestro::PDV::Fiscal;
using namespace Kestro::PDV::Fiscal::NFe;

namespace {

// Takes a copy because sorting reorders it. An even count yields the upper of the two middle
// values: {1, 2, 3, 4} gives index 2, the value 3.
double Mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double Us(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1000.0; }

// One RSA signature of a SignedInfo-sized text with the shop's test key.
double AssinaturaIsolada(int repeticoes) {
    const auto& c = Kestro::Teste::CertificadosTeste();
    QFile f(c.EmpresaPfx);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray der = f.readAll();
    // d2i_PKCS12 advances the pointer it is given, so it gets this separate one and der keeps
    // owning the bytes.
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    PKCS12* p12 = d2i_PKCS12(nullptr, &p, der.size());
    EVP_PKEY* chave = nullptr;
    X509* cert = nullptr;
    // On success the key and the certificate belong to this function, which is why both are freed
    // at the end along with the container.
    if (!p12 || !PKCS12_parse(p12, c.Senha.constData(), &chave, &cert, nullptr)) return 0;
    const QByteArray dados(620, 'x');
    // The key size is the largest signature it can make: 256 bytes for RSA-2048.
    std::vector<unsigned char> saida(static_cast<std::size_t>(EVP_PKEY_get_size(chave)));
    std::vector<double> tempos;
    for (int i = 0; i < repeticoes; ++i) {
        QElapsedTimer t;
        // The timed stretch covers creating and freeing the digest context as well as the
        // signature itself.
        t.start();
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        // The length goes in as buffer capacity and comes back as signature size, so it is set
        // afresh in each round.
        std::size_t n = saida.size();
        EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, chave);
        EVP_DigestSign(ctx, saida.data(), &n, reinterpret_cast<const unsigned char*>(dados.constData()),
                       static_cast<std::size_t>(dados.size()));
        EVP_MD_CTX_free(ctx);
        tempos.push_back(Us(t));
    }
    EVP_PKEY_free(chave);
    X509_free(cert);
    PKCS12_free(p12);
    return Mediana(tempos);
}

// Medians in microseconds, apart from Bytes. Inteiro is timed on its own document and is not the
// sum of the four stages before it; PeloTexto is likewise a separate run.
struct TEtapas {
    double Escrever = 0, Assinar = 0, Validar = 0, Texto = 0, Inteiro = 0, PeloTexto = 0;
    qsizetype Bytes = 0;
};

// The document written (the writer keeps its tree).
std::unique_ptr<TNFeXmlWriter> Escrever(TNFe& nfe) {
    auto w = std::make_unique<TNFeXmlWriter>(nfe);
    // A fixed offset keeps the written times independent of the time zone set on the machine.
    w->TimeZoneConf.ModoDeteccao = tzManual;
    w->TimeZoneConf.TimeZoneStr = QStringLiteral("-03:00");
    w->GerarXml();
    return w;
}

// Ends the process with code 1, so figures from an invalid document are never printed.
[[noreturn]] void Falhar(const QString& msg) {
    std::fprintf(stderr, "documento inválido: %s\n", qPrintable(msg));
    std::exit(1);
}

// Each round runs three roads over equally filled sales: stage by stage, tree in one stretch, and
// through text. The medians are taken once all rounds are done.
TEtapas Medir(TDFeSSL& ssl, const QString& schema, int itens, int repeticoes) {
    std::vector<double> escrever, assinar, validar, texto, inteiro, peloTexto;
    TEtapas r;
    const QString nfeTag = QStringLiteral("NFe"), infTag = QStringLiteral("infNFe");
    for (int i = 0; i < repeticoes; ++i) {
        QString msg;
        TNFe porEtapa, inteira, pelaTexto;
        // Each road gets its own sale, so none works on a document another has already written or
        // signed. Filling them happens before the timer starts and is not measured.
        for (TNFe* nfe : {&porEtapa, &inteira, &pelaTexto}) Teste::PreencherVenda(*nfe, itens);

        QElapsedTimer t;
        t.start();
        auto w = Escrever(porEtapa);
        escrever.push_back(Us(t));
        t.restart();
        // Signing comes before validation, so the schema check sees the tree with its signature,
        // and the text made below holds it too.
        ssl.AssinarDocumento(w->Document(), nfeTag, infTag);
        assinar.push_back(Us(t));
        t.restart();
        if (!ssl.ValidarDocumento(w->Document(), schema, msg)) Falhar(msg);
        validar.push_back(Us(t));
        t.restart();
        // Bytes is overwritten in each round, so the size reported is that of the last document,
        // without the XML declaration.
        r.Bytes = w->Document().SaveToBytes({.OmitirDeclaracao = true}).size();
        texto.push_back(Us(t));

        // The whole road in one stretch.
        t.restart();
        auto w2 = Escrever(inteira);
        ssl.AssinarDocumento(w2->Document(), nfeTag, infTag);
        // The result is kept and tested after the clock has been read, so the error handling stays
        // out of the figure.
        const bool valido = ssl.ValidarDocumento(w2->Document(), schema, msg);
        const QByteArray xml = w2->Document().SaveToBytes({.OmitirDeclaracao = true});
        inteiro.push_back(Us(t));
        if (!valido || xml.isEmpty()) Falhar(msg);

        // The text road, as callers of the text operations have it.
        t.restart();
        auto w3 = Escrever(pelaTexto);
        // Here the writer's text is converted to UTF-8 and signing and validation pass bytes
        // between them, where the other roads hand over one tree. That difference is what this
        // column shows.
        const QByteArray assinado = ssl.Assinar(w3->Xml().toUtf8(), nfeTag, infTag);
        const bool textoValido = ssl.Validar(assinado, schema, msg);
        peloTexto.push_back(Us(t));
        if (!textoValido) Falhar(msg);
    }
    r.Escrever = Mediana(escrever);
    r.Assinar = Mediana(assinar);
    r.Validar = Mediana(validar);
    r.Texto = Mediana(texto);
    r.Inteiro = Mediana(inteiro);
    r.PeloTexto = Mediana(peloTexto);
    return r;
}

} // namespace

// With --gravar <folder>: the documents of both roads written there (1, 20
// and 500 items), so two builds can be compared byte for byte.
int Gravar(TDFeSSL& ssl, const QString& schema, const QString& pasta) {
    for (const int itens : {1, 20, 500}) {
        // Two sales filled alike, one for each road, so the files of both can be set side by side.
        TNFe porArvore, porTexto;
        Teste::PreencherVenda(porArvore, itens);
        Teste::PreencherVenda(porTexto, itens);
        QString msg;
        auto w = Escrever(porArvore);
        ssl.AssinarDocumento(w->Document(), QStringLiteral("NFe"), QStringLiteral("infNFe"));
        if (!ssl.ValidarDocumento(w->Document(), schema, msg))
            Falhar(msg);
        auto w2 = Escrever(porTexto);
        const QByteArray texto = w2->Xml().toUtf8();
        const QByteArray assinado = ssl.Assinar(texto, QStringLiteral("NFe"), QStringLiteral("infNFe"));
        if (!ssl.Validar(assinado, schema, msg))
            Falhar(msg);
        // Four files for each size, named like "20-arvore.xml": the signed tree without and with
        // its declaration, the text before signing, and that text signed. A file that cannot be
        // opened or is written short ends the run with 1.
        const std::pair<const char*, QByteArray> arquivos[] = {
            {"arvore", w->Document().SaveToBytes({.OmitirDeclaracao = true})},
            {"arvore-declarada", w->Document().SaveToBytes()},
            {"escrito", texto},
            {"texto-assinado", assinado}};
        for (const auto& [nome, bytes] : arquivos) {
            QFile f(QStringLiteral("%1/%2-%3.xml").arg(pasta).arg(itens).arg(QString::fromLatin1(nome)));
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
                return 1;
        }
    }
    return 0;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    ssl.SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
    ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    ssl.SetArquivoPFX(Kestro::Teste::CertificadosTeste().EmpresaPfx);
    ssl.SetSenha(Kestro::Teste::CertificadosTeste().Senha);
    const QString schema = Kestro::Teste::PastaSchemas() + QStringLiteral("/nfe_v4.00.xsd");
    const QStringList args = app.arguments();
    // Position 0 is the program itself, hence i > 0. When no folder follows the option, the
    // program goes on to the measurements.
    if (const auto i = args.indexOf(QStringLiteral("--gravar")); i > 0 && i + 1 < args.size())
        return Gravar(ssl, schema, args.at(i + 1));

    Medir(ssl, schema, 20, 30); // warm-up: schema parsed, certificate loaded
    const double rsa = AssinaturaIsolada(2000);
    std::printf("assinatura RSA-2048 isolada (SHA-1, mesma chave): %.1f us\n\n", rsa);
    std::printf("%5s %10s %10s %10s %8s %10s %8s | %22s | %10s %8s\n", "itens", "escrever", "assinar", "validar",
                "texto", "inteiro", "bytes", "razões (esc/ass/val)", "inteiro/RSA", "texto*");
    // Pairs of item count and rounds. With 12 rounds the median is the seventh smallest time; with
    // 400 it is the 201st.
    for (const auto& [itens, repeticoes] : {std::pair{1, 400}, std::pair{20, 200}, std::pair{500, 12}}) {
        const TEtapas m = Medir(ssl, schema, itens, repeticoes);
        // Ratios divide by the bare signature: 600 us of signing against 500 us bare prints 1.20.
        // The last column is the text road as such a ratio, not a time.
        std::printf("%5d %10.1f %10.1f %10.1f %8.1f %10.1f %8lld | %6.2f %6.2f %6.2f   | %10.2f %8.2f\n", itens,
                    m.Escrever, m.Assinar, m.Validar, m.Texto, m.Inteiro, static_cast<long long>(m.Bytes),
                    m.Escrever / rsa, m.Assinar / rsa, m.Validar / rsa, m.Inteiro / rsa, m.PeloTexto / rsa);
    }
    std::printf("\n(us: mediana; razões: pela assinatura isolada; texto*: o caminho do texto inteiro, pela mesma)\n");
    return 0;
}
