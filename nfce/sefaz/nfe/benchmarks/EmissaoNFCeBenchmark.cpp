// The local part of one NFC-e emission (20 items): write, sign, QR code,
// schema validation, rule check; the simulator round trip apart; against
// one bare RSA-2048 signature made in the same run. Not run by CTest.
#include "../tests/NFeComponenteTeste.h"

#include "nfce/document/model/NFe.h"
#include "nfce/sefaz/nfe/WebServicesNFe.h"
#include "nfce/sefaz/ssl/DFeSSL.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <vector>

using namespace Kestro::PDV::Fiscal;
using namespace Kestro::Teste;

namespace {

// Each call of f is timed by itself, from nanoseconds to milliseconds, and the value at index
// size/2 of the sorted times is returned, so a few slow runs do not move the result. With n = 50
// that is index 25, the upper of the two middle values. n must be at least 1.
double Mediana(int n, const std::function<void()>& f) {
    std::vector<double> t;
    for (int i = 0; i < n; ++i) {
        QElapsedTimer c;
        c.start();
        f();
        t.push_back(double(c.nsecsElapsed()) / 1e6);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int n = 50;
    const QString docs = NovaPastaTemporaria();
    TKacNFe comp;
    ConfigurarComponente(comp, docs);
    comp.Configuracoes().Arquivos().Salvar = false;
    NotaFiscal& nota = AdicionarNFCe(comp, {}, 20);
    nota.Assinar(); // warm-up: certificate, schemas parsed once

    const double escrita = Mediana(n, [&] { nota.GerarXML(); });
    // The component's signature and the bare RSA one both work on these bytes, so their times can
    // be compared.
    const QByteArray texto = nota.XMLOriginal().toUtf8();
    const double assinatura = Mediana(n, [&] { (void)comp.SSL().Assinar(texto, QStringLiteral("NFe"), QStringLiteral("infNFe")); });
    const double qrcode = Mediana(n, [&] { (void)comp.GetURLQRCode(nota.NFe()); });
    const double assinar = Mediana(n, [&] { nota.Assinar(); });
    const double validacao = Mediana(n, [&] { nota.Validar(); });
    const double regras = Mediana(n, [&] { (void)nota.ValidarRegrasdeNegocios(); });
    // Timed as one run, because the medians of separate steps do not add up to the median of the
    // whole. Writing, signature and QR code are already inside the time of Assinar.
    const double local = Mediana(n, [&] {
        nota.Assinar();
        nota.Validar();
        (void)nota.ValidarRegrasdeNegocios();
    });

    // One bare RSA-2048 signature (SHA-1, PKCS #1 v1.5) of the same bytes.
    EVP_PKEY* chave = EVP_RSA_gen(2048);
    // The key is made outside the timed part; the digest context is made and freed inside it.
    const double rsa = Mediana(n * 4, [&] {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, chave);
        size_t tam = 0;
        // With a null buffer the call reports the size needed, 256 bytes for a 2048-bit key; the
        // second call signs.
        EVP_DigestSign(ctx, nullptr, &tam, reinterpret_cast<const unsigned char*>(texto.constData()), size_t(texto.size()));
        std::vector<unsigned char> sig(tam);
        EVP_DigestSign(ctx, sig.data(), &tam, reinterpret_cast<const unsigned char*>(texto.constData()), size_t(texto.size()));
        EVP_MD_CTX_free(ctx);
    });
    EVP_PKEY_free(chave);

    // The simulator's round trip, apart.
    TSimuladorSefaz sefaz;
    TKacNFe envio;
    // section drops the last path segment, so an address ending in /ws/X becomes /ws, and the
    // slash is put back to give a base address.
    ConfigurarComponente(envio, docs, sefaz.Url(QStringLiteral("X")).section(u'/', 0, -2) + u'/');
    envio.Configuracoes().Arquivos().Salvar = false;
    int numero = 1000;
    std::vector<double> idas;
    for (int i = 0; i < 10; ++i) {
        envio.NotasFiscais().Clear();
        // Numbers 1001 to 1010, a new one in each pass, so that no pass repeats a note already
        // sent.
        NotaFiscal& x = AdicionarNFCe(envio, Nota(++numero), 20);
        x.Assinar();
        x.Validar();
        QElapsedTimer c;
        // Started after signing and validation, which therefore stay out of the round trip.
        c.start();
        envio.WebServices().Envia(QString::number(numero));
        idas.push_back(double(c.nsecsElapsed()) / 1e6);
    }
    std::sort(idas.begin(), idas.end());

    std::printf("NFC-e de 20 itens, mediana de %d (ms)\n", n);
    std::printf("  escrita (GerarXML)            %8.3f\n", escrita);
    std::printf("  assinatura do texto           %8.3f\n", assinatura);
    std::printf("  QR code                       %8.3f\n", qrcode);
    std::printf("  Assinar (arvore: escrita, assinatura, QR, texto) %8.3f\n", assinar);
    std::printf("  validacao de schema (da arvore) %8.3f\n", validacao);
    std::printf("  regras de rejeicao            %8.3f\n", regras);
    std::printf("  parte local inteira           %8.3f\n", local);
    std::printf("  uma assinatura RSA-2048 nua   %8.3f\n", rsa);
    // A local part of 12 ms against a signature of 4 ms would print 3.00.
    std::printf("  razao local / RSA             %8.2f\n", local / rsa);
    std::printf("  ida e volta ao simulador      %8.3f (mediana de 10)\n", idas[idas.size() / 2]);

    QProcess speed;
    speed.start(QStringLiteral("openssl"), {"speed", "-seconds", "2", "rsa2048"});
    // Waits up to 120 seconds. If openssl cannot be started the output is empty, no line is
    // printed below, and the benchmark still ends normally.
    speed.waitForFinished(120000);
    const QStringList linhas = QString::fromUtf8(speed.readAllStandardOutput()).split(u'\n');
    for (const QString& l : linhas)
        if (l.contains(QStringLiteral("rsa")) && l.contains(QStringLiteral("2048"))) std::printf("  openssl speed: %s\n", qPrintable(l.simplified()));
    return 0;
}
