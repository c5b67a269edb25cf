/*
 * Sends one fixed status envelope through the TDFeSSL facade to a simulated SEFAZ and checks both
 * ends of the exchange: what the server received, and the answer, codes and messages the client
 * reports. Most cases start a simulator, steer it by constructor options or text commands, send,
 * then read the HTTP and internal codes off the facade. Sends meant to fail go through one helper
 * that turns the exception into a plain record. The simulator's request counter shows whether a
 * refused or redirected exchange was served. The last case needs no server and checks the error
 * mapping alone.
 */
#include "testsupport/nfce/SslTeste.h"

#include "nfce/document/DFeException.h"
#include "nfce/sefaz/ssl/DFeHttpCurl.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

#include <QDir>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <curl/curl.h>
#include <openssl/x509_vfy.h>
#include <thread>

using namespace Kestro::PDV::Fiscal;
using namespace Kestro::PDV::Fiscal::Teste;
using Kestro::Teste::TCertificadoServidor;
using Kestro::Teste::TOpcoesSimulador;
using Kestro::Teste::TSimuladorSefaz;

namespace {

// The pieces join without line breaks or extra spaces. Cases compare the received body with this
// value byte by byte, so it must stay exactly what is sent.
const QByteArray kEnvelopeStatus =
    "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
    "<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">"
    "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF>"
    "<xServ>STATUS</xServ></consStatServ></nfeDadosMsg></soap12:Body></soap12:Envelope>";
const QString kAcao = QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF");

// Snapshot of one failed exchange. A transport failure leaves a non-zero Codigo, and Http stays 0
// when no status line came back; an answer refused for its status has Codigo 0 and its status in
// Http.
struct TFalha {
    QString Mensagem;
    int Codigo = 0;
    int Http = 0;
    bool TempoEsgotado = false;
};

// Runs one send and returns what the facade and the exception say about its failure. With validar
// false an HTTP error status alone does not raise, so callers expecting a 3xx or 500 to fail keep
// the default. Exceptions of other types pass through and fail the test.
TFalha EnviarEsperandoFalha(TDFeSSL& ssl, const QString& url, bool validar = true) {
    TFalha f;
    try {
        (void)ssl.Enviar(kEnvelopeStatus, url, kAcao, {}, {}, validar);
        // Reached only when the send returned. The failure is non-fatal, so the codes below are
        // still collected and the caller's checks still run.
        ADD_FAILURE() << "o envio deveria falhar";
    } catch (const EKacDFeExceptionTimeOut& e) {
        // Handlers are tried in order: the time-out type has to come before the general one for
        // the flag to be set.
        f.Mensagem = e.Mensagem();
        f.TempoEsgotado = true;
    } catch (const EKacDFeException& e) {
        f.Mensagem = e.Mensagem();
    }
    // Read after the handlers, from the facade rather than the exception, so both kinds of failure
    // fill them the same way. They must be read before the facade sends again.
    f.Codigo = ssl.InternalErrorCode();
    f.Http = ssl.HTTPResultCode();
    return f;
}

// The simulator saves each request into the folder given here, which lets the test inspect the raw
// bytes afterwards.
TEST(Transporte, StatusIdaEVoltaComRequisicaoExata) {
    const QString pasta = Kestro::Teste::NovaPastaTemporaria();
    TOpcoesSimulador o;
    o.PastaRequisicoes = pasta;
    TSimuladorSefaz sefaz(o);
    auto ssl = NovoSSL();
    const QByteArray resposta = ssl->Enviar(kEnvelopeStatus, sefaz.Url(), kAcao);
    EXPECT_EQ(ssl->HTTPResultCode(), 200);
    EXPECT_EQ(ssl->InternalErrorCode(), 0);
    EXPECT_TRUE(resposta.contains("<cStat>107</cStat>")) << resposta.constData();

    // The answer's result element is in the published layout.
    const int ini = resposta.indexOf("<retConsStatServ"), fim = resposta.indexOf("</retConsStatServ>") + 18;
    QString msg;
    // The closing tag is 18 characters long, so fim lies just past it and the slice is the whole
    // result element without its SOAP wrapping.
    EXPECT_TRUE(ssl->Validar(resposta.mid(ini, fim - ini),
                             QDir(Kestro::Teste::PastaSchemas()).filePath(QStringLiteral("retConsStatServ_v4.00.xsd")), msg))
        << msg.toStdString();

    // What reached the server: the envelope byte for byte, one charset, the action.
    const QStringList arquivos = QDir(pasta).entryList(QDir::Files);
    // Fatal on purpose: front() below needs a non-empty list, and a second file would mean the
    // envelope was sent twice.
    ASSERT_EQ(arquivos.size(), 1);
    const QByteArray bruta = LerArquivo(QDir(pasta).filePath(arquivos.front()));
    // Skips the four bytes of the blank line, so corpo is the first byte of the body and the
    // header slice keeps its final line break.
    const int corpo = bruta.indexOf("\r\n\r\n") + 4;
    EXPECT_EQ(bruta.mid(corpo), kEnvelopeStatus);
    const QByteArray cabecalho = bruta.left(corpo);
    EXPECT_TRUE(cabecalho.startsWith("POST /ws/NFeStatusServico4.asmx HTTP/1.1\r\n"));
    EXPECT_TRUE(cabecalho.contains("\r\nContent-Type: application/soap+xml; charset=utf-8\r\n")) << cabecalho.constData();
    // The search is case-sensitive: "Accept-Charset" does not count, only the parameter of
    // Content-Type does.
    EXPECT_EQ(cabecalho.count("charset"), 1);
    EXPECT_TRUE(cabecalho.contains("\r\nAccept-Charset: utf-8\r\n")) << cabecalho.constData();
    EXPECT_TRUE(cabecalho.contains("\r\nSOAPAction: \"" + kAcao.toUtf8() + "\"\r\n"));
    // libcurl can add "Expect: 100-continue" to a POST by itself and then hold the body back while
    // it waits for an interim answer.
    EXPECT_FALSE(cabecalho.contains("Expect:"));
}

TEST(Transporte, TempoEsgotadoEhResultadoIncerto) {
    TSimuladorSefaz sefaz;
    ASSERT_EQ(sefaz.Comando(QStringLiteral("atraso-ms=3000")), QStringLiteral("OK"));
    auto ssl = NovoSSL();
    ssl->TimeOut = 600;
    QElapsedTimer relogio;
    relogio.start();
    const TFalha f = EnviarEsperandoFalha(*ssl, sefaz.Url());
    // The bound lies between the 600 ms time-out and the 3000 ms delay of the server, so passing
    // it shows the client gave up and did not wait for the answer.
    EXPECT_LT(relogio.elapsed(), 2500);
    EXPECT_TRUE(f.TempoEsgotado) << f.Mensagem.toStdString();
    EXPECT_EQ(f.Codigo, 12002);
    EXPECT_TRUE(f.Mensagem.contains(QStringLiteral("Erro: 12002 - TimeOut de Requisição"))) << f.Mensagem.toStdString();
}

// The server takes the request and closes without a word. That is a connection error, not a
// time-out, and the HTTP result stays 0 because no status arrived.
TEST(Transporte, ConexaoEncerradaDepoisDeReceber) {
    TSimuladorSefaz sefaz(TOpcoesSimulador{TCertificadoServidor::Localhost, {QStringLiteral("--fechar-apos-receber")}, {}, {}});
    auto ssl = NovoSSL();
    const TFalha f = EnviarEsperandoFalha(*ssl, sefaz.Url());
    EXPECT_EQ(f.Codigo, 12030) << f.Mensagem.toStdString();
    EXPECT_FALSE(f.TempoEsgotado);
    EXPECT_TRUE(f.Mensagem.startsWith(QStringLiteral("Erro Interno: 12030\r\nErro HTTP: 0\r\nURL: "))) << f.Mensagem.toStdString();
}

TEST(Transporte, CertificadoDoServidorRecusado) {
    const std::pair<TCertificadoServidor, int> casos[] = {
        {TCertificadoServidor::NaoConfiavel, 12045},
        {TCertificadoServidor::Expirado, 12037},
        {TCertificadoServidor::OutroHost, 12038},
        {TCertificadoServidor::UsoIndevido, 12175},
    };
    // Each certificate gets a new simulator and a new facade, so no connection or session of one
    // case can influence the next.
    for (const auto& [certificado, codigo] : casos) {
        TSimuladorSefaz sefaz(TOpcoesSimulador{certificado, {}, {}, {}});
        auto ssl = NovoSSL();
        const TFalha f = EnviarEsperandoFalha(*ssl, sefaz.Url());
        EXPECT_EQ(f.Codigo, codigo) << f.Mensagem.toStdString();
        EXPECT_TRUE(f.Mensagem.contains(TDFeHttpCurl::TextoErro(codigo))) << f.Mensagem.toStdString();
        // A zero count shows the refusal happened during the handshake, before the envelope was
        // written.
        EXPECT_EQ(sefaz.Comando(QStringLiteral("requisicoes")), QStringLiteral("OK 0")) << "nothing may be sent";
    }
}

// Tries no client certificate, then one from an authority the server does not know. In TLS 1.3 the
// server's refusal can reach the client after its own side of the handshake is done, so the
// failure may surface at different steps and only a non-zero code is required.
TEST(Transporte, SemCertificadoDeClienteAceitoNadaEhAtendido) {
    TSimuladorSefaz sefaz;
    for (bool comCertificado : {false, true}) {
        auto ssl = NovoSSL(comCertificado ? Kestro::Teste::CertificadosTeste().EstranhoPfx : QString());
        ssl->UseCertificateHTTP = comCertificado;
        const TFalha f = EnviarEsperandoFalha(*ssl, sefaz.Url());
        EXPECT_NE(f.Codigo, 0) << f.Mensagem.toStdString();
    }
    // One simulator serves both rounds, so this zero covers both.
    EXPECT_EQ(sefaz.Comando(QStringLiteral("requisicoes")), QStringLiteral("OK 0"));
}

// The last request a simulator saved, as it reached it.
QByteArray UltimaRequisicao(const QString& pasta) {
    // Sorted by name, so the last entry is the latest request as long as the saved names sort in
    // order of arrival. An empty folder gives an empty array, which fails the callers' comparisons
    // instead of reading past the list.
    const QStringList arquivos = QDir(pasta).entryList(QDir::Files, QDir::Name);
    return arquivos.isEmpty() ? QByteArray() : LerArquivo(QDir(pasta).filePath(arquivos.back()));
}

// Each redirection code followed to its target: 307 repeats the POST with its
// body and headers; 301, 302 and 303 ask the target with a GET without body
// (which the target refuses with HTTP 500, a SOAP service taking only POST).
TEST(Transporte, RedirecionamentoSeguidoPorCodigo) {
    const QString pasta = Kestro::Teste::NovaPastaTemporaria();
    TOpcoesSimulador o;
    o.PastaRequisicoes = pasta;
    TSimuladorSefaz destino(o);
    TSimuladorSefaz sefaz;
    const QString alvo = destino.Url(QStringLiteral("NFeStatusServico4"));
    // Set once for all four rounds; only the status code changes inside the loop.
    ASSERT_EQ(sefaz.Comando(QStringLiteral("redirecionar=") + alvo), QStringLiteral("OK"));
    for (const int codigo : {301, 302, 303, 307}) {
        SCOPED_TRACE(codigo);
        ASSERT_EQ(sefaz.Comando(QStringLiteral("redirecionar-codigo=%1").arg(codigo)), QStringLiteral("OK"));
        auto ssl = NovoSSL();
        // A new folder per round keeps the log to this exchange alone, which the check that no
        // second redirection was logged depends on.
        const QString log = QDir(Kestro::Teste::NovaPastaTemporaria()).filePath(QStringLiteral("http.log"));
        static_cast<TDFeHttpCurl&>(ssl->SSLHttpClass()).LogFile = log;
        // Validation is off because three of the four codes end in HTTP 500, which would otherwise
        // raise before the request could be inspected.
        const QByteArray resposta = ssl->Enviar(kEnvelopeStatus, sefaz.Url(), kAcao, {}, {}, false);
        const QByteArray bruta = UltimaRequisicao(pasta);
        const QByteArray registro = LerArquivo(log);
        EXPECT_TRUE(registro.contains("AdjustForRedirection - 1")) << registro.constData();
        EXPECT_TRUE(registro.contains("  Location: " + alvo.toUtf8())) << registro.constData();
        EXPECT_FALSE(registro.contains("AdjustForRedirection - 2"));
        if (codigo == 307) {
            EXPECT_EQ(ssl->HTTPResultCode(), 200);
            EXPECT_TRUE(resposta.contains("<cStat>107</cStat>")) << resposta.constData();
            EXPECT_TRUE(bruta.startsWith("POST /ws/NFeStatusServico4.asmx HTTP/1.1\r\n")) << bruta.constData();
            EXPECT_TRUE(bruta.endsWith(kEnvelopeStatus));
            EXPECT_TRUE(bruta.contains("\r\nSOAPAction: \"" + kAcao.toUtf8() + "\"\r\n"));
        } else {
            EXPECT_EQ(ssl->HTTPResultCode(), 500);
            EXPECT_TRUE(bruta.startsWith("GET /ws/NFeStatusServico4.asmx HTTP/1.1\r\n")) << bruta.constData();
            EXPECT_TRUE(bruta.endsWith("\r\n\r\n")) << "no body";
            EXPECT_FALSE(bruta.contains("application/soap+xml"));
        }
    }
    // One request per code: 301, 302, 303 and 307.
    EXPECT_EQ(destino.Comando(QStringLiteral("requisicoes")), QStringLiteral("OK 4"));
}

// Ten redirections are followed; the answer of an eleventh is returned. A
// name alone replaces the last segment of the address.
TEST(Transporte, DezRedirecionamentosNoMaximoComEnderecoRelativo) {
    const QString pasta = Kestro::Teste::NovaPastaTemporaria();
    TOpcoesSimulador o;
    o.PastaRequisicoes = pasta;
    TSimuladorSefaz sefaz(o);
    ASSERT_EQ(sefaz.Comando(QStringLiteral("redirecionar=NFeStatusServico4")), QStringLiteral("OK"));
    ASSERT_EQ(sefaz.Comando(QStringLiteral("redirecionar-codigo=307")), QStringLiteral("OK"));
    // The simulator redirects ten times to itself and answers the next request normally.
    ASSERT_EQ(sefaz.Comando(QStringLiteral("redirecionar-vezes=10")), QStringLiteral("OK"));
    auto ssl = NovoSSL();
    const QByteArray resposta = ssl->Enviar(kEnvelopeStatus, sefaz.Url(), kAcao);
    EXPECT_TRUE(resposta.contains("<cStat>107</cStat>")) << resposta.constData();
    // The first POST plus ten followed redirections make 11.
    EXPECT_EQ(sefaz.Comando(QStringLiteral("requisicoes")), QStringLiteral("OK 11"));
    // The path has lost ".asmx": the relative name took the place of the whole last segment
    // "NFeStatusServico4.asmx".
    EXPECT_TRUE(UltimaRequisicao(pasta).startsWith("POST /ws/NFeStatusServico4 HTTP/1.1\r\n"));

    // Arms the redirection again; the code 307 set above still applies.
    ASSERT_EQ(sefaz.Comando(QStringLiteral("redirecionar=NFeStatusServico4")), QStringLiteral("OK"));
    ASSERT_EQ(sefaz.Comando(QStringLiteral("redirecionar-vezes=11")), QStringLiteral("OK"));
    const TFalha f = EnviarEsperandoFalha(*ssl, sefaz.Url());
    EXPECT_EQ(f.Http, 307);
    EXPECT_TRUE(f.Mensagem.startsWith(QStringLiteral("Erro Interno: 0\r\nErro HTTP: 307\r\n")))
        << f.Mensagem.toStdString();
    // Another 11 requests on top of the first 11: the first POST and ten followed. The eleventh
    // redirection is the answer handed back, so no twelfth request is made.
    EXPECT_EQ(sefaz.Comando(QStringLiteral("requisicoes")), QStringLiteral("OK 22"));
}

// A redirection to plain http is not followed: its 3xx answer is returned.
TEST(Transporte, RedirecionamentoParaHttpNaoEhSeguido) {
    TSimuladorSefaz destino;
    TSimuladorSefaz sefaz;
    QString http = destino.Url();
    // Replaces the five letters of "https" and keeps host, port and path, so the scheme is the
    // only reason left to refuse the target.
    http.replace(0, 5, QStringLiteral("http"));
    ASSERT_EQ(sefaz.Comando(QStringLiteral("redirecionar=") + http), QStringLiteral("OK"));
    auto ssl = NovoSSL();
    const TFalha f = EnviarEsperandoFalha(*ssl, sefaz.Url());
    // No code was set here, so 302 is what the simulator uses by default.
    EXPECT_EQ(f.Http, 302);
    EXPECT_TRUE(f.Mensagem.startsWith(QStringLiteral("Erro Interno: 0\r\nErro HTTP: 302\r\n"))) << f.Mensagem.toStdString();
    EXPECT_EQ(destino.Comando(QStringLiteral("requisicoes")), QStringLiteral("OK 0"));
}

TEST(Transporte, Http500ComESemValidacaoDoRetorno) {
    TSimuladorSefaz sefaz(TOpcoesSimulador{TCertificadoServidor::Localhost, {QStringLiteral("--http500")}, {}, {}});
    auto ssl = NovoSSL();
    // The same answer is asked for twice: without validation the body is returned to the caller,
    // with it the send raises and the message ends in that same body.
    const QByteArray corpo = ssl->Enviar(kEnvelopeStatus, sefaz.Url(), kAcao, {}, {}, false);
    EXPECT_EQ(ssl->HTTPResultCode(), 500);
    EXPECT_TRUE(corpo.contains("Erro interno simulado"));
    const TFalha f = EnviarEsperandoFalha(*ssl, sefaz.Url());
    EXPECT_TRUE(f.Mensagem.endsWith(QString::fromUtf8(corpo))) << f.Mensagem.toStdString();
    EXPECT_TRUE(f.Mensagem.contains(QStringLiteral("Erro HTTP: 500")));
}

TEST(Transporte, FalhasDeConexao) {
    auto ssl = NovoSSL();
    ssl->TimeOut = 3000;
    // Three ways to fail before any exchange: a loopback port where no listener is expected, a
    // name under the reserved ".invalid" domain, which never resolves, and a scheme the transport
    // does not accept.
    EXPECT_EQ(EnviarEsperandoFalha(*ssl, QStringLiteral("https://127.0.0.1:1/ws/x.asmx")).Codigo, 12029);
    EXPECT_EQ(EnviarEsperandoFalha(*ssl, QStringLiteral("https://nao-existe.invalid/ws/x.asmx")).Codigo, 12007);
    EXPECT_EQ(EnviarEsperandoFalha(*ssl, QStringLiteral("file:///etc/passwd")).Codigo, 12005);
}

TEST(Transporte, AbortarDeOutraThread) {
    TSimuladorSefaz sefaz;
    sefaz.Comando(QStringLiteral("atraso-ms=4000"));
    auto ssl = NovoSSL();
    ssl->TimeOut = 10000;
    std::thread t([&] {
        // Gives the send time to get under way, so the abort meets an exchange in progress.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ssl->Abortar();
    });
    QElapsedTimer relogio;
    relogio.start();
    const TFalha f = EnviarEsperandoFalha(*ssl, sefaz.Url());
    // Joined before the checks: the thread uses ssl by reference, and destroying a thread that is
    // still joinable ends the process.
    t.join();
    // Below both the server's 4000 ms delay and the 10000 ms time-out, so only the abort can have
    // ended the send this early.
    EXPECT_LT(relogio.elapsed(), 3000);
    EXPECT_EQ(f.Codigo, 12017);
    EXPECT_TRUE(f.Mensagem.contains(QStringLiteral("Conexão foi abortada"))) << f.Mensagem.toStdString();
}

// The authorities of a configuration are parsed once for all its exchanges
// and facades, a file replaced in place is read again at the next exchange,
// and a session kept for one client certificate never serves another.
TEST(Transporte, ConfiancaLidaUmaVezPorConfiguracao) {
    TSimuladorSefaz sefaz;
    // A private copy of the authority file, because the test overwrites it several times.
    const QString ca = QDir(Kestro::Teste::NovaPastaTemporaria()).filePath(QStringLiteral("ac.pem"));
    GravarArquivo(ca, LerArquivo(Kestro::Teste::CertificadosTeste().AcPem));
    // The counter is static and other cases in the same process may have raised it, so only the
    // difference is compared.
    const int antes = TDFeHttpCurl::LojasConfiancaCarregadas();
    for (int fachada = 0; fachada < 2; ++fachada) {
        auto ssl = NovoSSL();
        ssl->ArquivoCA = ca;
        for (int i = 0; i < 3; ++i) {
            (void)ssl->Enviar(kEnvelopeStatus, sefaz.Url(), kAcao);
            EXPECT_EQ(ssl->InternalErrorCode(), 0);
        }
    }
    EXPECT_EQ(TDFeHttpCurl::LojasConfiancaCarregadas() - antes, 1);
    // Two facades with three sends each.
    EXPECT_EQ(sefaz.Comando(QStringLiteral("requisicoes")), QStringLiteral("OK 6"));

    // The file now trusts only the unrelated authority: the next exchange refuses the server.
    GravarArquivo(ca, LerArquivo(Kestro::Teste::CertificadosTeste().OutraAcPem));
    auto ssl = NovoSSL();
    ssl->ArquivoCA = ca;
    EXPECT_EQ(EnviarEsperandoFalha(*ssl, sefaz.Url()).Codigo, 12045);
    GravarArquivo(ca, QByteArray("isto nao e um certificado"));
    // A file that holds no certificate gives a different code from a valid file with the wrong
    // authority (12045).
    EXPECT_EQ(EnviarEsperandoFalha(*ssl, sefaz.Url()).Codigo, 12175);
    GravarArquivo(ca, LerArquivo(Kestro::Teste::CertificadosTeste().AcPem));
    (void)ssl->Enviar(kEnvelopeStatus, sefaz.Url(), kAcao);
    // The same facade works again once the file is restored, so neither failed load was kept.
    EXPECT_EQ(ssl->InternalErrorCode(), 0);

    // Same server and authorities, a client certificate the server does not accept.
    auto estranho = NovoSSL(Kestro::Teste::CertificadosTeste().EstranhoPfx);
    estranho->ArquivoCA = ca;
    EXPECT_NE(EnviarEsperandoFalha(*estranho, sefaz.Url()).Codigo, 0);
    // The six sends of the loop plus the one after the file was restored. The refused exchanges
    // add nothing, and an eighth would mean the unknown certificate had been served through a kept
    // session.
    EXPECT_EQ(sefaz.Comando(QStringLiteral("requisicoes")), QStringLiteral("OK 7"));
}

// The verification result matters for a failed peer check: there it separates an unknown
// authority, an expired certificate and a wrong purpose. X509_V_OK with that same curl error means
// the chain was accepted but the host name did not match, hence 12038.
TEST(Transporte, CodigosDeErroDoLibcurl) {
    const struct {
        int Curl;
        long Verificacao;
        int Codigo;
    } casos[] = {
        {CURLE_OPERATION_TIMEDOUT, 0, 12002},  {CURLE_COULDNT_RESOLVE_HOST, 0, 12007}, {CURLE_COULDNT_CONNECT, 0, 12029},
        {CURLE_GOT_NOTHING, 0, 12030},         {CURLE_RECV_ERROR, 0, 12030},           {CURLE_SSL_CONNECT_ERROR, 0, 12157},
        {CURLE_PEER_FAILED_VERIFICATION, X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN, 12045},
        {CURLE_PEER_FAILED_VERIFICATION, X509_V_ERR_CERT_HAS_EXPIRED, 12037},
        {CURLE_PEER_FAILED_VERIFICATION, X509_V_OK, 12038},
        {CURLE_PEER_FAILED_VERIFICATION, X509_V_ERR_INVALID_PURPOSE, 12175},
        {CURLE_SSL_CERTPROBLEM, 0, 12185},     {CURLE_OK, 0, 0},
    };
    for (const auto& c : casos) EXPECT_EQ(TDFeHttpCurl::CodigoDeErro(c.Curl, c.Verificacao), c.Codigo) << c.Curl;
    EXPECT_EQ(TDFeHttpCurl::TextoErro(12002), QStringLiteral("Erro: 12002 - TimeOut de Requisição"));
    // Code 0 means no error and has no text.
    EXPECT_TRUE(TDFeHttpCurl::TextoErro(0).isEmpty());
}

} // namespace
