/*
 * Checks the step-by-step log that TDFeHttpCurl writes when LogFile is set, using one complete
 * exchange with a SEFAZ simulator and one connection that fails. Passos strips the times so that
 * steps can be compared as fixed text and in order. The successful exchange is loaded with
 * passwords in several places, and both the log and the raw request kept by the simulator are
 * searched for them. The failing case shows where the log stops when there is no connection.
 */
#include "testsupport/nfce/SslTeste.h"

#include "nfce/document/DFeException.h"
#include "nfce/sefaz/ssl/DFeHttpCurl.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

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

// The lines of the log, each step without its time; a step's further
// lines (headers, bodies) as they are.
QStringList Passos(const QString& arquivo) {
    // Matches the time at the start of a step, so "10:15:30:123 - Send" becomes "Send". The indent
    // of a sub-step comes after the dash and is kept.
    static const QRegularExpression hora(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d - "));
    QStringList r;
    for (const QString& l : QString::fromUtf8(LerArquivo(arquivo)).split(QStringLiteral("\r\n"))) {
        const auto m = hora.match(l);
        if (m.hasMatch()) r << l.mid(m.capturedLength());
        else if (!l.isEmpty()) r << l;
    }
    return r;
}

// The cast is to a reference, so if the SSL object used another HTTP class it would throw
// std::bad_cast and fail the test at once.
TDFeHttpCurl& Http(TDFeSSL& ssl) { return dynamic_cast<TDFeHttpCurl&>(ssl.SSLHttpClass()); }

TEST(LogHttp, CadaPassoDaTrocaSemSegredos) {
    // The requests get a folder apart from the log, so that the count of one file further down
    // sees only what the simulator saved.
    const QString requisicoes = Kestro::Teste::NovaPastaTemporaria();
    TSimuladorSefaz sefaz(TOpcoesSimulador{TCertificadoServidor::Localhost, {}, requisicoes, {}});
    const QString log = QDir(Kestro::Teste::NovaPastaTemporaria()).filePath(QStringLiteral("http.log"));
    auto ssl = NovoSSL();
    Http(*ssl).LogFile = log;
    // Loopback never goes through the proxy; its settings still show in the log.
    ssl->ProxyHost = QStringLiteral("proxy.invalid");
    ssl->ProxyPort = QStringLiteral("3128");
    ssl->ProxyUser = QStringLiteral("caixa01");
    ssl->ProxyPass = "SENHA-DO-PROXY";
    QString url = sefaz.Url();
    // Puts a user and password into the address. The expected log line uses the plain sefaz.Url(),
    // so they must be gone from the log.
    url.replace(QStringLiteral("https://"), QStringLiteral("https://joao:SENHA-NA-URL@"));
    const QByteArray resposta = ssl->Enviar(kEnvelope, url, kAcao, {}, QStringLiteral("Basic U0VHUkVETw=="));
    ASSERT_TRUE(resposta.contains("<cStat>107</cStat>"));

    const QStringList p = Passos(log);
    const QString porta = QString::number(sefaz.Porta());
    const QStringList inicio{
        QStringLiteral("OpenSession, URL: %1, Proxy: proxy.invalid:3128").arg(sefaz.Url()),
        QStringLiteral("  CheckProxyParams: proxy.invalid:3128"),
        QStringLiteral("  SetConnectionTimeOut 5000"),
        QStringLiteral("  SetConnectionSSL, UseSSL: True"),
        QStringLiteral("OpenConnection, Port: %1, Host: localhost").arg(porta),
        QStringLiteral("OpenRequest, Method: POST, URI: /ws/NFeStatusServico4.asmx, UseSSL: True"),
        QStringLiteral("  SetConnectionCertificate, UseSSL: True"),
        QStringLiteral("  SetConnectionSecurityFlags, UseSSL: True"),
        QStringLiteral("  SetProxyUser, User: caixa01"),
        QStringLiteral("Send"),
    };
    // The ten opening steps plus at least six more lines. Stopping here keeps the fixed indexes 10
    // and 11 below within the list.
    ASSERT_GE(p.size(), inicio.size() + 6) << p.join(u'\n').toStdString();
    EXPECT_EQ(p.mid(0, inicio.size()), inicio);
    EXPECT_EQ(p[10], QStringLiteral("  SetHeaderReq:"));
    EXPECT_EQ(p[11], QStringLiteral("Host: localhost:") + porta);
    EXPECT_TRUE(p.contains(QStringLiteral("Authorization: [omitido]")));
    EXPECT_TRUE(p.contains(QStringLiteral("  SendData: %1 bytes").arg(kEnvelope.size())));
    EXPECT_TRUE(p.contains(QString::fromUtf8(kEnvelope)));
    const qsizetype receive = p.indexOf(QStringLiteral("Receive"));
    // indexOf gives -1 when the step is missing, which would make the lookups after it read the
    // wrong lines.
    ASSERT_GT(receive, 0);
    EXPECT_EQ(p[receive + 1], QStringLiteral("  ReceiveResponse"));
    EXPECT_TRUE(p[receive + 2].startsWith(QStringLiteral("  Response Header: "))) << p[receive + 2].toStdString();
    // The body may arrive in several reads, each logged with its own count, so the counts are
    // added up and must equal the size of the answer. The prefix is 13 characters long: "
    // BytesRead: 512" adds 512.
    qsizetype lidos = 0;
    for (const QString& l : p)
        if (l.startsWith(QStringLiteral("  BytesRead: "))) lidos += l.mid(13).toLongLong();
    EXPECT_EQ(lidos, resposta.size());
    EXPECT_TRUE(p.contains(QStringLiteral("  Response Data: %1 bytes").arg(resposta.size())));

    const QByteArray texto = LerArquivo(log);
    // The list also covers the client certificate's password and any private key text, which a
    // verbose log could pick up while the certificate is being set.
    for (const QByteArray& segredo : {QByteArray("SENHA-DO-PROXY"), QByteArray("SENHA-NA-URL"), QByteArray("U0VHUkVETw=="),
                                      Kestro::Teste::CertificadosTeste().Senha, QByteArray("PRIVATE KEY")})
        EXPECT_FALSE(texto.contains(segredo)) << segredo.constData();
    // The user and password of the address are not sent either.
    const QStringList arquivos = QDir(requisicoes).entryList(QDir::Files);
    ASSERT_EQ(arquivos.size(), 1);
    const QByteArray bruta = LerArquivo(QDir(requisicoes).filePath(arquivos.front()));
    EXPECT_FALSE(bruta.contains("SENHA-NA-URL"));
    // Basic authentication would carry the pair in Base64, where a search for the plain password
    // finds nothing, so the encoded form is searched for as well.
    EXPECT_FALSE(bruta.contains(QByteArray("joao:SENHA-NA-URL").toBase64()));

    // No file: nothing is logged.
    Http(*ssl).LogFile.clear();
    // The size is taken after LogFile is cleared and compared after another full send; a single
    // extra step would change it.
    const qint64 tamanho = QFile(log).size();
    (void)ssl->Enviar(kEnvelope, sefaz.Url(), kAcao);
    EXPECT_EQ(QFile(log).size(), tamanho);
}

TEST(LogHttp, FalhaDeConexaoParaAntesDoEnvio) {
    const QString log = QDir(Kestro::Teste::NovaPastaTemporaria()).filePath(QStringLiteral("http.log"));
    auto ssl = NovoSSL();
    Http(*ssl).LogFile = log;
    // The test relies on nothing listening on port 1 of the loopback address, so the connection is
    // refused at once and no simulator is needed.
    EXPECT_THROW((void)ssl->Enviar(kEnvelope, QStringLiteral("https://127.0.0.1:1/ws/x.asmx"), kAcao), EKacDFeException);
    const QStringList p = Passos(log);
    ASSERT_FALSE(p.isEmpty());
    EXPECT_EQ(p.front(), QStringLiteral("OpenSession, URL: https://127.0.0.1:1/ws/x.asmx, Proxy: "));
    // This is the last step before Send in a successful exchange. The preparation steps are
    // therefore logged even though the connection fails, and the log ends before anything is sent.
    EXPECT_EQ(p.back(), QStringLiteral("  SetProxyUser, User: "));
    EXPECT_FALSE(p.contains(QStringLiteral("Send")));
}

} // namespace
