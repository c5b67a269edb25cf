#pragma once
// HTTP back end on libcurl: the byte-exact POST of a SOAP envelope over
// TLS 1.2 or newer, the certificate as TLS client certificate (from memory),
// the server's certificate and host verified against the system bundle plus
// TDFeSSL::ArquivoCA, the facade's proxy and time-out, and no redirect ever
// followed. Failures carry the transport codes the fiscal code classifies
// (12002 time-out, 12007 name not resolved, 12029 cannot connect, 12030
// connection closed or reset, 12017 aborted, 12045 untrusted root, 12037
// expired, 12038 wrong host, 12157 secure channel, 12175 other TLS failure).
// A user and password written into the address are dropped, never sent.
#include "nfce/sefaz/ssl/DFeSSLClasses.h"

#include <atomic>

namespace Kestro::PDV::Fiscal {

class TDFeHttpCurl : public TDFeSSLHttpClass {
public:
    explicit TDFeHttpCurl(TDFeSSL& dfeSSL);
    ~TDFeHttpCurl() override;

    QString NomeClasse() const override { return QStringLiteral("TDFeHttpCurl"); }
    // Cuts the running exchange at once (its connection is shut down); any thread.
    void Abortar() override;
    QString LastErrorDesc() const override { return TextoErro(FpInternalErrorCode); }
    std::unique_ptr<TDFeSSLHttpClass> NovaInstancia() const override;
    void CapturarConfiguracao() override;

    // Every step of each exchange is appended to this file as
    // "hh:mm:ss:zzz - <step>" (empty: no log). Passwords, the client key and
    // the Authorization header's value never go there.
    QString LogFile;

    // The transport code of a libcurl result (and TLS verification result).
    static int CodigoDeErro(int codigoCurl, long resultadoVerificacao);
    // "Erro: <code> - <text>"; empty for 0.
    static QString TextoErro(int codigo);

    struct TConfiguracao; // the facade's settings as one exchange uses them
    struct TConexoes;     // the sockets of the running exchange, for Abortar

protected:
    void Execute() override;

private:
    std::atomic<bool> FAbortar{false};
    std::shared_ptr<const TConfiguracao> FCapturada;
    std::unique_ptr<TConexoes> FConexoes;
};

} // namespace Kestro::PDV::Fiscal
