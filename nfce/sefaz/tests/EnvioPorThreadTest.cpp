/*
 * Sends one status query through TDFeSSL with its per-thread timeout switched on, against a local
 * SEFAZ simulator that can delay its answer or return an error. The main concern is what becomes
 * of a send the caller stops waiting for: it must end quickly, must not block the next send, and
 * must not hold up destruction of the TDFeSSL that started it. Failing sends go through Falha,
 * which turns the exception into a message and a timeout flag. Elapsed times are checked against
 * bounds well under the simulated delay, so a pass means the wait was really cut short.
 */
#include "testsupport/nfce/SslTeste.h"

#include "nfce/document/DFeException.h"
#include "nfce/sefaz/ssl/DFeSendThread.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

#include <QDir>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <thread>

using namespace Kestro::PDV::Fiscal;
using namespace Kestro::PDV::Fiscal::Teste;
using Kestro::Teste::TCertificadoServidor;
using Kestro::Teste::TOpcoesSimulador;
using Kestro::Teste::TSimuladorSefaz;

namespace {

const QByteArray kEnvelope =
    "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
    "<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">"
    "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF>"
    "<xServ>STATUS</xServ></consStatServ></nfeDadosMsg></soap12:Body></soap12:Envelope>";
const QString kAcao = QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF");

// The timeout is in milliseconds. With TimeOutPorThread set, Enviar goes through the send thread,
// which is what puts "Erro na thread de envio" in the messages below.
std::unique_ptr<TDFeSSL> NovoSSLPorThread(int timeOut) {
    auto ssl = NovoSSL();
    ssl->TimeOutPorThread = true;
    ssl->TimeOut = timeOut;
    return ssl;
}

struct TFalha {
    QString Mensagem;
    bool TempoEsgotado = false;
};

// Reports a failed send as data, so a test can check message and timeout flag together. A send
// that succeeds is recorded as a test failure and yields an empty TFalha.
TFalha Falha(TDFeSSL& ssl, const QString& url, bool validar = true) {
    TFalha f;
    try {
        (void)ssl.Enviar(kEnvelope, url, kAcao, {}, {}, validar);
        ADD_FAILURE() << "o envio deveria falhar";
    } catch (const EKacDFeExceptionTimeOut& e) {
        // This handler stays ahead of the general one so that a timeout is not caught as an
        // ordinary failure; only here is the flag set.
        f.Mensagem = e.Mensagem();
        f.TempoEsgotado = true;
    } catch (const EKacDFeException& e) {
        f.Mensagem = e.Mensagem();
    }
    return f;
}

TEST(EnvioPorThread, RespostaComCabecalhoDeAutorizacao) {
    const QString pasta = Kestro::Teste::NovaPastaTemporaria();
    TSimuladorSefaz sefaz(TOpcoesSimulador{TCertificadoServidor::Localhost, {}, pasta, {}});
    auto ssl = NovoSSLPorThread(5000);
    const QByteArray resposta = ssl->Enviar(kEnvelope, sefaz.Url(), kAcao, {}, QStringLiteral("Bearer token-1"));
    EXPECT_TRUE(resposta.contains("<cStat>107</cStat>")) << resposta.constData();
    EXPECT_EQ(ssl->HTTPResultCode(), 200);
    EXPECT_EQ(ssl->InternalErrorCode(), 0);
    const QStringList arquivos = QDir(pasta).entryList(QDir::Files);
    ASSERT_EQ(arquivos.size(), 1);
    // The CRLF on both sides proves that the token travelled as a complete header line of its own.
    EXPECT_TRUE(LerArquivo(QDir(pasta).filePath(arquivos.front())).contains("\r\nAuthorization: Bearer token-1\r\n"));
}

TEST(EnvioPorThread, TempoEsgotadoEhIncertoEOProximoEnvioEspera) {
    TSimuladorSefaz sefaz;
    ASSERT_EQ(sefaz.Comando(QStringLiteral("atraso-ms=4000")), QStringLiteral("OK"));
    auto ssl = NovoSSLPorThread(800); // under a second: the wait is not rounded down to nothing
    QElapsedTimer relogio;
    relogio.start();
    const TFalha f = Falha(*ssl, sefaz.Url());
    // The 800 ms timeout has to be waited out, with 100 ms of slack, yet the wait must end well
    // before the 4000 ms answer.
    EXPECT_GE(relogio.elapsed(), 700);
    EXPECT_LT(relogio.elapsed(), 2500);
    EXPECT_TRUE(f.TempoEsgotado) << f.Mensagem.toStdString();
    // Either the waiting caller or the send itself may notice the timeout first, so both wordings
    // are accepted; the internal code must be 12002 in both cases.
    EXPECT_TRUE(f.Mensagem == QStringLiteral("Timeout - Não foi possível obter a resposta do servidor") ||
                f.Mensagem.startsWith(QStringLiteral("Erro na thread de envio: Erro Interno: 12002")))
        << f.Mensagem.toStdString();
    EXPECT_EQ(ssl->InternalErrorCode(), 12002);

    // The abandoned send was cut: the next one goes through at once.
    ASSERT_EQ(sefaz.Comando(QStringLiteral("normal")), QStringLiteral("OK"));
    relogio.restart();
    EXPECT_TRUE(ssl->Enviar(kEnvelope, sefaz.Url(), kAcao).contains("<cStat>107</cStat>"));
    EXPECT_LT(relogio.elapsed(), 2000);
    EXPECT_EQ(ssl->HTTPResultCode(), 200);
}

TEST(EnvioPorThread, FachadaDestruidaComEnvioAbandonadoEmCurso) {
    TSimuladorSefaz sefaz;
    ASSERT_EQ(sefaz.Comando(QStringLiteral("atraso-ms=5000")), QStringLiteral("OK"));
    QElapsedTimer relogio;
    for (int i = 0; i < 3; ++i) {
        // Each round gives up after 300 ms of a 5000 ms delay, so about 4700 ms are left when the
        // object is destroyed. Waiting for the answer would break the 2000 ms bound.
        auto ssl = NovoSSLPorThread(300);
        EXPECT_TRUE(Falha(*ssl, sefaz.Url()).TempoEsgotado);
        relogio.restart();
        ssl.reset(); // the abandoned thread still waits for the answer
        EXPECT_LT(relogio.elapsed(), 2000) << "the abandoned send must be cut, not waited for";
    }
    // Directly: a thread given up while waiting for the send lock frees itself too.
    auto ssl = NovoSSLPorThread(10000);
    auto* primeiro = new TDFeSendThread(ssl.get(), ssl->SSLHttpClass(), kEnvelope, sefaz.Url(), kAcao, {});
    auto* segundo = new TDFeSendThread(ssl.get(), ssl->SSLHttpClass(), kEnvelope, sefaz.Url(), kAcao, {});
    // Gives the first thread time to take the send lock. The simulator still delays by 5000 ms, so
    // the second thread must still be queued when Done() is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(segundo->Done());
    // The waiting thread is aborted first, while the other still holds the lock. In the opposite
    // order it could get the lock and no longer test the waiting case.
    segundo->Abort();
    primeiro->Abort();
    relogio.restart();
    ssl.reset();
    EXPECT_LT(relogio.elapsed(), 2000);
}

TEST(EnvioPorThread, FalhasDaThread) {
    auto ssl = NovoSSLPorThread(3000);
    try {
        (void)ssl->Enviar(kEnvelope, QString(), kAcao);
        ADD_FAILURE();
    } catch (const EKacDFeException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("TDFeSendThread, parâmetros inválidos"));
    }
    // An empty envelope is rejected by the constructor itself, before there is any send to wait
    // for.
    EXPECT_THROW(TDFeSendThread(ssl.get(), ssl->SSLHttpClass(), {}, QStringLiteral("https://localhost/"), kAcao, {}),
                 EKacDFeException);

    TSimuladorSefaz sefaz(TOpcoesSimulador{TCertificadoServidor::Localhost, {QStringLiteral("--http500")}, {}, {}});
    const TFalha f = Falha(*ssl, sefaz.Url());
    // The server did answer, so this is a definite failure and not a timeout: the internal code in
    // the message is 0 and the HTTP status carries the cause.
    EXPECT_FALSE(f.TempoEsgotado);
    EXPECT_TRUE(f.Mensagem.startsWith(QStringLiteral("Erro na thread de envio: Erro Interno: 0\r\nErro HTTP: 500\r\n")))
        << f.Mensagem.toStdString();
    EXPECT_EQ(ssl->HTTPResultCode(), 500);
    // Without validation the body of the 500 answer comes back, as on the direct path.
    EXPECT_TRUE(ssl->Enviar(kEnvelope, sefaz.Url(), kAcao, {}, {}, false).contains("Erro interno simulado"));
}

TEST(EnvioPorThread, AbortarDeOutraThread) {
    TSimuladorSefaz sefaz;
    sefaz.Comando(QStringLiteral("atraso-ms=4000"));
    auto ssl = NovoSSLPorThread(10000);
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ssl->Abortar();
    });
    QElapsedTimer relogio;
    relogio.start();
    const TFalha f = Falha(*ssl, sefaz.Url());
    // The thread uses ssl by reference, so it has to be joined before ssl goes out of scope.
    t.join();
    EXPECT_LT(relogio.elapsed(), 2000);
    EXPECT_FALSE(f.TempoEsgotado);
    EXPECT_TRUE(f.Mensagem.startsWith(QStringLiteral("Erro na thread de envio: Erro Interno: 12017"))) << f.Mensagem.toStdString();
    // An abort has its own code, 12017, and does not raise the timeout exception, so a caller can
    // tell it from the 12002 of an expired wait.
    EXPECT_EQ(ssl->InternalErrorCode(), 12017);
}

} // namespace
