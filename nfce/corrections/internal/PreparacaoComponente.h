#pragma once
// What the tax preparations share over the caller's NF-e component: the
// component left as it was found, the one-document load and the checks of a
// re-signed XML (schema, local rejection rules, signature).
#include <QString>
#include <QStringList>
#include <functional>

#include "nfce/document/ConversaoDFe.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"

namespace Kestro::PDV::Fiscal::Correcoes::Interno {

// Restores on leaving, also on failure: the emission form, the model, the
// file saving and the documents the component held (loaded again from their
// texts); the documents are cleared meanwhile.
class TEstadoComponente {
public:
    explicit TEstadoComponente(TKacNFe& componente);
    ~TEstadoComponente();
    TEstadoComponente(const TEstadoComponente&) = delete;
    TEstadoComponente& operator=(const TEstadoComponente&) = delete;

private:
    TKacNFe& FComponente;
    NFe::TKacTipoEmissao FForma;
    NFe::TModeloDF FModelo;
    bool FSalvar;
    QStringList FDocumentos;
};

// The text loaded as the component's only document (documents cleared first).
[[nodiscard]] bool CarregarUmaNota(TKacNFe& componente, const QString& xml);

// Schema, then the local rules (a non-blank text raised as it is unless
// `tolerar` accepts it), then the signature ("<prefixo>" and the errors).
// Every failure raises `falhar`'s exception.
void ConferirNotaAssinada(NotaFiscal& nota, const QString& prefixoAssinatura,
                          const std::function<void(const QString&)>& falhar,
                          const std::function<bool(const QString&)>& tolerar = {});

} // namespace Kestro::PDV::Fiscal::Correcoes::Interno
