#pragma once
// The port through which the validation gateway reaches the synthetic
// validation fixture and its scripted answers. The payments area implements
// it over the fixture database, the scenario file and the log beside the
// executable (payments/ValidacaoTransportes.h).
//
// Thread: the caller's; every member re-reads the database and the files.
#include <QByteArray>
#include <QString>

namespace Kestro::PDV::Fiscal {

class IFixtureValidacaoFiscal {
public:
    virtual ~IFixtureValidacaoFiscal() = default;
    // Raises (EInvalidOpException) unless the connection is the synthetic
    // fixture: local validation mode, loopback server, marker row, synthetic
    // issuer, every terminal in homologation.
    virtual void ValidarFixtureSimulada() = 0;
    // The next scripted answer of the channel for the document, logged.
    [[nodiscard]] virtual QString RespostaSimulada(const QString& canal, const QString& documento) = 0;
    // The synthetic issuer every simulated document must carry.
    [[nodiscard]] virtual QString CNPJEmitenteSintetico() const = 0;
    // The executable's folder with its trailing separator (the synthetic
    // certificate "certificado-validacao.pfx" lies there).
    [[nodiscard]] virtual QString PastaExecutavel() const = 0;
    // The synthetic certificate's password (a setting of the validation mode).
    [[nodiscard]] virtual QByteArray SenhaCertificadoValidacao() const = 0;
};

} // namespace Kestro::PDV::Fiscal
