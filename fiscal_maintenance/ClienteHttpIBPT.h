#pragma once
// The HTTPS client of the IBPT table's update service: a GET over the
// project's libcurl back end, the server verified against the system's
// authorities (and ArquivoCA), no client certificate, https redirections
// followed as the back end follows them.
// Main thread or any, one call at a time per configuration; blocks.
#include <QByteArray>
#include <QString>

namespace Kestro::PDV::Fiscal {

struct TConfiguracaoHttpIBPT {
    QString ArquivoCA; // further trusted authorities (PEM); empty: the system's alone
    QString ProxyHost, ProxyPorta, ProxyUsuario;
    QByteArray ProxySenha;
    int TempoLimiteMs = 30000; // each phase: connection, every wait for data
    int TempoTotalMs = 300000; // the whole exchange
    qint64 TamanhoMaximo = 64 * 1024 * 1024;
};

struct TRespostaHttpIBPT {
    int Status = 0;
    QByteArray Corpo;
    QString TipoConteudo; // the Content-Type header's value
    // The declared charset is UTF-8.
    [[nodiscard]] bool Utf8() const;
    // A status of 200 to 202.
    [[nodiscard]] bool Aceita() const { return Status >= 200 && Status <= 202; }
};

// Whatever status the server answered; raises EKacDFeException with the
// transport's message when no answer came (connection, TLS, time-out, size).
TRespostaHttpIBPT BaixarHttpsIBPT(const TConfiguracaoHttpIBPT& configuracao, const QString& url);

} // namespace Kestro::PDV::Fiscal
