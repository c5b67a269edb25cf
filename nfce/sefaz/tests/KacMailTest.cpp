/*
 * Sends messages through TKacMail to an SMTP server run by the test and checks what that server
 * received: envelope, headers, decoded parts, login and commands. Each test builds a component
 * with NovoMail, fills in recipients and content, calls Enviar and then reads the server's record.
 * Failures are checked from both ends, by the exception text and by what did or did not reach the
 * server. The last test drives the same component through TKacDFe, which clears and refills it for
 * each e-mail.
 */
#include "testsupport/nfce/SslTeste.h"

#include "nfce/document/DFeException.h"
#include "nfce/sefaz/KacDFe.h"
#include "nfce/sefaz/mail/KacMail.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/smtp/ServidorSmtp.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <atomic>

using namespace Kestro::PDV::Fiscal;
using Kestro::Teste::TMensagemSmtp;
using Kestro::Teste::TOpcoesSmtp;
using Kestro::Teste::TServidorSmtp;

namespace {

// Points a component at the test server, with no login and no TLS; tests that need these switch
// them on afterwards. The accented sender name makes the From header need encoding.
std::shared_ptr<TKacMail> NovoMail(const TServidorSmtp& servidor) {
    auto m = std::make_shared<TKacMail>();
    m->Servidor = QStringLiteral("127.0.0.1");
    m->Porta = servidor.Porta();
    m->Remetente = QStringLiteral("loja@padaria.com.br");
    m->NomeRemetente = QStringLiteral("Padaria São João");
    m->TimeOut = 5000;
    return m;
}

QString Texto(const Kestro::Teste::TParteRecebida& p) { return QString::fromUtf8(p.Conteudo); }

TEST(KacMail, MensagemCompletaChegaComoFoiMontada) {
    TServidorSmtp servidor;
    auto mail = NovoMail(servidor);
    const QString pasta = Kestro::Teste::NovaPastaTemporaria();
    const QString pdf = QDir(pasta).filePath(QStringLiteral("relatório ç.pdf"));
    static const char binario[] = "%PDF-1.4\n\x00\x01\xff binario";
    // The size comes from the array because the content has a zero byte: strlen would stop after 9
    // bytes, while sizeof less the terminator gives all 20.
    const QByteArray conteudoPdf(binario, sizeof binario - 1);
    Teste::GravarArquivo(pdf, conteudoPdf);
    QByteArray xml = "<?xml version=\"1.0\"?><NFe><infNFe Id=\"NFe1\"/></NFe>";
    // QBuffer works on xml itself and does not copy it, so xml must outlive the send. It is also
    // the expected value when the attachment is compared.
    QBuffer stream(&xml);

    mail->AdicionarDestinatario(QStringLiteral("cliente@exemplo.com"), QStringLiteral("José da Silva"));
    mail->AdicionarCC(QStringLiteral("contador@exemplo.com"));
    mail->AdicionarCCO(QStringLiteral("oculto@exemplo.com"));
    mail->AdicionarResponderPara(QStringLiteral("sac@padaria.com.br"));
    mail->Assunto = QStringLiteral("NFC-e nº 123 — emissão");
    // A line holding a single dot ends the message in SMTP. Unless the sender escapes it, the text
    // would be cut before the closing line, so this body checks the escaping as well as the
    // accents.
    mail->Corpo = QStringLiteral("Olá,\r\nsegue a nota.\r\n.\r\nAté logo");
    mail->AdicionarAnexo(&stream, QStringLiteral("35260311222333000181650010000001231000001234-nfe.xml"));
    mail->AdicionarAnexo(pdf);
    mail->Enviar();

    // The server records messages on its own side, so the test waits for one before reading the
    // list; front() on an empty list would be undefined.
    ASSERT_TRUE(servidor.AguardarMensagens(1));
    const TMensagemSmtp m = servidor.Mensagens().front();
    EXPECT_EQ(m.Remetente, QStringLiteral("loja@padaria.com.br"));
    // The envelope lists To, Cc and blind copy in that order; the headers below show only the
    // first two.
    EXPECT_EQ(m.Destinatarios, (QStringList{QStringLiteral("cliente@exemplo.com"), QStringLiteral("contador@exemplo.com"),
                                            QStringLiteral("oculto@exemplo.com")}));
    EXPECT_EQ(m.Cabecalho(QStringLiteral("From")), QStringLiteral("Padaria São João <loja@padaria.com.br>"));
    EXPECT_EQ(m.Cabecalho(QStringLiteral("To")), QStringLiteral("José da Silva <cliente@exemplo.com>"));
    EXPECT_EQ(m.Cabecalho(QStringLiteral("Cc")), QStringLiteral("contador@exemplo.com"));
    EXPECT_EQ(m.Cabecalho(QStringLiteral("Reply-To")), QStringLiteral("sac@padaria.com.br"));
    EXPECT_EQ(m.Cabecalho(QStringLiteral("Subject")), QStringLiteral("NFC-e nº 123 — emissão"));
    EXPECT_EQ(m.Cabecalho(QStringLiteral("MIME-Version")), QStringLiteral("1.0"));
    // Checks the shape of the date and not its value, as in "Tue, 03 Mar 2026 10:15:00 -0300".
    // Lower-case or longer day and month names, as another language might give, would not match.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z][a-z]{2}, \\d{2} [A-Z][a-z]{2} \\d{4} \\d{2}:\\d{2}:\\d{2} [+-]\\d{4}$"))
                    .match(m.Cabecalho(QStringLiteral("Date")))
                    .hasMatch())
        << m.Cabecalho(QStringLiteral("Date")).toStdString();
    // The blind copy is in the envelope only.
    EXPECT_FALSE(m.TemCabecalho(QStringLiteral("Bcc")));
    // Searches the raw message, so the hidden address would be found under any header and not just
    // under Bcc.
    EXPECT_FALSE(m.Dados.contains("oculto@"));

    // The body and two attachments, in the order they were added. Anexos() leaves the body out,
    // which is why its indexes start at the XML.
    ASSERT_EQ(m.Partes.size(), 3);
    EXPECT_EQ(m.Partes[0].TipoConteudo, QStringLiteral("text/plain"));
    EXPECT_EQ(m.Partes[0].Charset, QStringLiteral("utf-8"));
    EXPECT_EQ(Texto(m.Partes[0]), QStringLiteral("Olá,\r\nsegue a nota.\r\n.\r\nAté logo"));
    const auto anexos = m.Anexos();
    ASSERT_EQ(anexos.size(), 2);
    EXPECT_EQ(anexos[0].NomeArquivo, QStringLiteral("35260311222333000181650010000001231000001234-nfe.xml"));
    EXPECT_EQ(anexos[0].TipoConteudo, QStringLiteral("application/xml"));
    EXPECT_EQ(anexos[0].Conteudo, xml);
    EXPECT_EQ(anexos[1].NomeArquivo, QStringLiteral("relatório ç.pdf"));
    EXPECT_EQ(anexos[1].TipoConteudo, QStringLiteral("application/pdf"));
    EXPECT_EQ(anexos[1].Conteudo, conteudoPdf);
}

TEST(KacMail, CorpoHtmlVaiComSuaFormaDeTexto) {
    TServidorSmtp servidor;
    auto mail = NovoMail(servidor);
    mail->HTML = true;
    mail->AdicionarDestinatario(QStringLiteral("cliente@exemplo.com"));
    mail->Corpo = QStringLiteral("<p>Sua <b>nota</b></p>");
    mail->CorpoAlternativo = QStringLiteral("Sua nota");
    mail->Enviar();
    ASSERT_TRUE(servidor.AguardarMensagens(1));
    const TMensagemSmtp m = servidor.Mensagens().front();
    EXPECT_TRUE(m.Cabecalho(QStringLiteral("Content-Type")).startsWith(QStringLiteral("multipart/alternative")));
    ASSERT_EQ(m.Partes.size(), 2);
    // The plain form has to come first: in multipart/alternative the last part is the preferred
    // one, so the reverse order would make readers show the plain text.
    EXPECT_EQ(m.Partes[0].TipoConteudo, QStringLiteral("text/plain"));
    EXPECT_EQ(Texto(m.Partes[0]), QStringLiteral("Sua nota"));
    EXPECT_EQ(m.Partes[1].TipoConteudo, QStringLiteral("text/html"));
    EXPECT_EQ(Texto(m.Partes[1]), QStringLiteral("<p>Sua <b>nota</b></p>"));
}

TEST(KacMail, AutenticacaoSemExporASenha) {
    // The options are, in order, the login user, the password, the refused recipients and a delay
    // in milliseconds.
    TServidorSmtp servidor(TOpcoesSmtp{QStringLiteral("loja"), "s3nh@-smtp", {}, 0});
    auto mail = NovoMail(servidor);
    mail->Usuario = QStringLiteral("loja");
    mail->SetSenha("s3nh@-smtp");
    mail->AdicionarDestinatario(QStringLiteral("cliente@exemplo.com"));
    mail->Enviar();
    ASSERT_TRUE(servidor.AguardarMensagens(1));
    EXPECT_EQ(servidor.Mensagens().front().Usuario, QStringLiteral("loja"));
    EXPECT_EQ(servidor.Mensagens().front().Senha, QByteArray("s3nh@-smtp"));

    // Only the password changes; the recipient stays on the component, so the second Enviar fails
    // at the login and not for lack of a recipient.
    mail->SetSenha("senha-errada-123");
    try {
        mail->Enviar();
        ADD_FAILURE();
    } catch (const EKacMail& e) {
        EXPECT_TRUE(e.Mensagem().startsWith(QStringLiteral("Usuário ou senha recusados pelo servidor SMTP"))) << e.what();
        EXPECT_FALSE(e.Mensagem().contains(QStringLiteral("senha-errada-123")));
    }
    // Still the one message from the first send: a refused login delivers nothing.
    EXPECT_EQ(servidor.Mensagens().size(), 1u);
}

TEST(KacMail, TlsExigidoNaoCaiParaTextoAberto) {
    TServidorSmtp servidor; // offers no STARTTLS
    auto mail = NovoMail(servidor);
    // With TLS required, a server that cannot offer it must make the send fail. Carrying on in
    // plain text would expose the login set just below.
    mail->TLS = true;
    mail->Usuario = QStringLiteral("loja");
    mail->SetSenha("segredo");
    mail->AdicionarDestinatario(QStringLiteral("cliente@exemplo.com"));
    try {
        mail->Enviar();
        ADD_FAILURE();
    } catch (const EKacMail& e) {
        EXPECT_TRUE(e.Mensagem().contains(QStringLiteral("não oferece conexão segura (STARTTLS)"))) << e.what();
    }
    // The exception alone does not show when the send stopped. The command list does: neither the
    // login nor the start of a message was sent over the open connection.
    for (const QString& c : servidor.Comandos()) {
        EXPECT_FALSE(c.startsWith(QStringLiteral("AUTH"), Qt::CaseInsensitive)) << c.toStdString();
        EXPECT_FALSE(c.startsWith(QStringLiteral("MAIL"), Qt::CaseInsensitive)) << c.toStdString();
    }
}

TEST(KacMail, RecusasAntesEDuranteOEnvio) {
    TServidorSmtp servidor(TOpcoesSmtp{{}, {}, {QStringLiteral("inexistente@exemplo.com")}, 0});
    auto mail = NovoMail(servidor);
    // An address that would smuggle a header line in.
    EXPECT_THROW(mail->AdicionarDestinatario(QStringLiteral("a@b.com\r\nBcc: x@y.com")), EKacMail);
    EXPECT_THROW(mail->AdicionarCC(QStringLiteral("sem-arroba")), EKacMail);
    EXPECT_THROW(mail->AdicionarAnexo(QStringLiteral("/nao/existe.pdf")), EKacMail);
    // Returns the error text of a send, or an empty string if it went through, so an unexpected
    // success also fails the comparisons below.
    const auto falha = [&] {
        try {
            mail->Enviar();
        } catch (const EKacMail& e) {
            return e.Mensagem();
        }
        return QString();
    };
    // This message also shows that the rejected addresses above left nothing behind on the
    // component.
    EXPECT_EQ(falha(), QStringLiteral("Nenhum destinatário informado para o e-mail"));
    mail->AdicionarDestinatario(QStringLiteral("cliente@exemplo.com"));
    mail->Porta = 0;
    EXPECT_EQ(falha(), QStringLiteral("Porta SMTP: informe um inteiro entre 1 e 65535."));
    // Each setting is put back before the next is broken, so every message can be tied to a single
    // cause. The recipient added above stays through the failed sends.
    mail->Porta = servidor.Porta();
    mail->Remetente = QStringLiteral("loja");
    EXPECT_EQ(falha(), QStringLiteral("E-mail do remetente inválido: loja"));
    mail->Remetente = QStringLiteral("loja@padaria.com.br");
    // One recipient refused: nothing is delivered.
    mail->AdicionarCC(QStringLiteral("inexistente@exemplo.com"));
    // 550 is the SMTP reply for a refused mailbox. The valid recipient gets nothing either, since
    // the send is all or nothing.
    EXPECT_TRUE(falha().contains(QStringLiteral("550"))) << falha().toStdString();
    EXPECT_TRUE(servidor.Mensagens().empty());
}

TEST(KacMail, EnvioEmThreadNaoPrendeOChamador) {
    TServidorSmtp servidor(TOpcoesSmtp{{}, {}, {}, 700});
    // Atomic because the result callback may run on the sending thread. They are declared outside
    // the block so that they outlive the component whose callback refers to them.
    std::atomic<int> enviados{0}, falhas{0};
    {
        auto mail = NovoMail(servidor);
        mail->EnviarEmThread = true;
        // The conditional yields the counter itself, so a single increment serves both outcomes.
        mail->OnResultadoEnvio = [&](bool ok, const QString&) { ++(ok ? enviados : falhas); };
        mail->AdicionarDestinatario(QStringLiteral("cliente@exemplo.com"));
        QElapsedTimer relogio;
        relogio.start();
        mail->Enviar();
        // Changed straight after the first Enviar, while that message may still be in progress.
        // The recipient is not added again: a send leaves the list in place.
        mail->Assunto = QStringLiteral("segunda");
        mail->Enviar();
        EXPECT_LT(relogio.elapsed(), 500); // each submission takes the server 700 ms
        EXPECT_THROW(mail->AdicionarCCO(QStringLiteral("x")), EKacMail); // checks stay on the caller
    } // the component waits for what it accepted
    // No wait on the server is needed here, because leaving the block has already waited for both
    // sends.
    EXPECT_EQ(enviados.load(), 2);
    EXPECT_EQ(falhas.load(), 0);
    ASSERT_EQ(servidor.Mensagens().size(), 2u);
    // The second message accepted is the second one submitted, so queued sends keep their order.
    EXPECT_EQ(servidor.Mensagens()[1].Cabecalho(QStringLiteral("Subject")), QStringLiteral("segunda"));
}

// The fiscal-document component's e-mail, through its linked mail component.
TEST(KacMail, EnviarEmailDoComponente) {
    TServidorSmtp servidor;
    TKacDFe comp;
    try {
        // No mail component is linked yet, so the call must fail with a clear message and not use
        // a null pointer.
        comp.EnviarEmail(QStringLiteral("cliente@exemplo.com"), QStringLiteral("NFC-e"), QStringLiteral("texto"));
        ADD_FAILURE();
    } catch (const EKacDFeException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Componente KacMail não associado"));
    }

    auto mail = NovoMail(servidor);
    // Set on the mail component and not passed to EnviarEmail; it has to survive the clearing of
    // the previous message for the HTML part to appear below.
    mail->HTML = true;
    comp.SetMAIL(mail);
    mail->AdicionarDestinatario(QStringLiteral("sobra@exemplo.com")); // a previous message is cleared
    const QString pasta = Kestro::Teste::NovaPastaTemporaria();
    const QString danfe = QDir(pasta).filePath(QStringLiteral("danfe.pdf"));
    Teste::GravarArquivo(danfe, "%PDF-1.4 danfe");
    QByteArray xml = "<nfeProc/>";
    QBuffer stream(&xml);
    // After the body come the Cc list, the files, the stream with its attachment name, the
    // Reply-To list and the blind copies.
    comp.EnviarEmail(QStringLiteral("cliente@exemplo.com"), QStringLiteral("Sua NFC-e"),
                     QStringLiteral("<p>Obrigado pela <b>compra</b></p>"), {QStringLiteral("cc@exemplo.com")}, {danfe},
                     &stream, QStringLiteral("123-nfe.xml"), {QStringLiteral("sac@padaria.com.br")},
                     {QStringLiteral("arquivo@padaria.com.br")});
    ASSERT_TRUE(servidor.AguardarMensagens(1));
    const TMensagemSmtp m = servidor.Mensagens().front();
    // The leftover "sobra" address is gone, and the blind copy appears here because this is the
    // envelope.
    EXPECT_EQ(m.Destinatarios, (QStringList{QStringLiteral("cliente@exemplo.com"), QStringLiteral("cc@exemplo.com"),
                                            QStringLiteral("arquivo@padaria.com.br")}));
    EXPECT_EQ(m.Cabecalho(QStringLiteral("Subject")), QStringLiteral("Sua NFC-e"));
    EXPECT_EQ(m.Cabecalho(QStringLiteral("Reply-To")), QStringLiteral("sac@padaria.com.br"));
    // Text form, HTML form, XML and PDF.
    ASSERT_EQ(m.Partes.size(), 4);
    // No alternative text was given, so this one is derived from the HTML by dropping its tags.
    EXPECT_EQ(Texto(m.Partes[0]), QStringLiteral("Obrigado pela compra"));
    EXPECT_EQ(Texto(m.Partes[1]), QStringLiteral("<p>Obrigado pela <b>compra</b></p>"));
    EXPECT_EQ(m.Partes[2].NomeArquivo, QStringLiteral("123-nfe.xml")); // the stream first, then the files
    EXPECT_EQ(m.Partes[2].Conteudo, xml);
    EXPECT_EQ(m.Partes[3].NomeArquivo, QStringLiteral("danfe.pdf"));

    // The link does not keep the mail component alive.
    mail.reset();
    // The test held the last owning reference, so the link now reads as empty and EnviarEmail
    // fails as it does when nothing was ever linked.
    EXPECT_FALSE(comp.MAIL());
    EXPECT_THROW(comp.EnviarEmail(QStringLiteral("cliente@exemplo.com"), {}, {}), EKacDFeException);
}

} // namespace
