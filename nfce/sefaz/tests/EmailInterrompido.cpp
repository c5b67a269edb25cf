// Helper process of the NF-e e-mail crash-point road: the fiscal document
// component sends a sale's XML to the customer through the mail component,
// over SMTP to the test's peer; the test kills it at an armed crash point.
//
//   kestro_nfce_email_interrompido <SMTP port>
#include <QBuffer>
#include <QCoreApplication>
#include <cstdio>

#include "nfce/sefaz/KacDFe.h"
#include "nfce/sefaz/mail/KacMail.h"
#include "nfce/sefaz/tests/EmailEstradaTeste.h"

using namespace Kestro::PDV::Fiscal;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) return 2;
    auto mail = std::make_shared<TKacMail>();
    mail->Servidor = QStringLiteral("127.0.0.1");
    mail->Porta = QByteArray(argv[1]).toInt();
    mail->Remetente = QStringLiteral("loja@padaria.com.br");
    mail->TimeOut = 5000;
    TKacDFe componente;
    componente.SetMAIL(mail);
    QByteArray xml = Teste::XMLEmailEstrada;
    QBuffer stream(&xml);
    std::printf("INICIO\n");
    std::fflush(stdout);
    componente.EnviarEmail(QStringLiteral("cliente@exemplo.com"), QStringLiteral("Sua NFC-e"),
                           QStringLiteral("Obrigado pela compra"), {}, {}, &stream, Teste::NomeXMLEmailEstrada);
    std::printf("TERMINOU\n");
    return 0;
}
