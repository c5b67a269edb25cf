#pragma once
// Certificate and crypto back end on OpenSSL: the certificate comes from
// PKCS #12 content (bytes or file) with its password, or from a folder of
// PFX files by serial number (the stand-in of a certificate store). The
// private key stays in memory and is released (and cleansed) on unload.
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

protected:
    void CarregarCertificadoDeDadosPFX() override;
    void CarregarCertificadoDeNumeroSerie() override;
    void AtualizarDadosCertificado() override;

private:
    std::unique_ptr<TContextoCertificado> FContexto;
};

} // namespace Kestro::PDV::Fiscal
