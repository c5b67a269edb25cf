#pragma once
// Certificate and crypto back end on OpenSSL: the certificate comes from
// PKCS #12 content (bytes or file) with its password (A1), or by serial
// number from a folder of PFX files and then from the smart cards and tokens
// of TDFeSSL::ModuloPKCS11 (A3; the store of this platform). An A1 private
// key stays in memory and is released (and cleansed) on unload; an A3 key
// never leaves its token: the password is its PIN, presented once per
// process and serial number (SerialsWithPIN), a wrong or blocked PIN emptying
// the password; unloading logs the token out.
#include "nfce/sefaz/ssl/DFeSSLClasses.h"

#include <memory>

namespace Kestro::PDV::Fiscal {

class TDFeOpenSSLCrypt : public TDFeSSLCryptClass {
public:
    explicit TDFeOpenSSLCrypt(TDFeSSL& dfeSSL);
    ~TDFeOpenSSLCrypt() override;

    QString NomeClasse() const override { return QStringLiteral("TDFeOpenSSLCrypt"); }
    QString Versao() const override;
    void DescarregarCertificado() override;
    QByteArray CalcHash(const QByteArray& dados, TSSLDgst digest, bool assina) override;
    bool ValidarHash(const QByteArray& dados, TSSLDgst digest, const QByteArray& hash, bool assinado) override;
    QByteArray GerarCMSDestacado(const QByteArray& corpo) override;
    QString SelecionarCertificado() override;
    void LerCertificadosStore() override;
    bool CarregarCertificadoPublico(const QByteArray& dadosX509Base64) override;
    const TContextoCertificado* CertContexto() override;
    // The serial numbers whose PIN this process presented, each followed by ",".
    static QString SerialsWithPIN();

protected:
    void CarregarCertificadoDeDadosPFX() override;
    void CarregarCertificadoDeNumeroSerie() override;
    void AtualizarDadosCertificado() override;

private:
    std::unique_ptr<TContextoCertificado> FContexto;
};

} // namespace Kestro::PDV::Fiscal
