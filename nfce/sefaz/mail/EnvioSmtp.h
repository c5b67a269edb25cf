#pragma once
// One SMTP submission over libcurl: implicit TLS (SMTPS) or STARTTLS, the
// server's certificate and host verified, authentication when a user is
// given. A user and password never travel over an unencrypted connection to
// another machine: without SSL or TLS, STARTTLS is then required. Blocks the
// calling thread until the server accepted the message or the time-out;
// throws EKacMail with a Portuguese text (never holding the password).
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Kestro::PDV::Fiscal {

struct TConfiguracaoSmtp {
    QString Servidor;
    int Porta = 25;
    QString Usuario;
    QByteArray Senha;
    bool SSL = false; // implicit TLS from the first byte
    bool TLS = false; // STARTTLS, required
    int TimeOut = 30000; // ms, the whole submission
};

void EnviarSmtp(const TConfiguracaoSmtp& config, const QString& remetente, const QStringList& destinatarios,
                const QByteArray& mensagem);

} // namespace Kestro::PDV::Fiscal
