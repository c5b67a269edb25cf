#pragma once
// The legacy offline step of the fiscal cycle: walks the terminal's legacy
// offline queue a few coupons at a time and runs, for each coupon that has
// its XML, the journaled recovery of the legacy journal. Legacy documents are
// never re-assembled or re-signed here. The correction of a coupon without
// XML or rejected for its totals (532) comes with the restoration area: until
// then that path does nothing and is logged once.
//
// Thread: the fiscal scheduler's, with its own connection and the queue's
// NF-e component behind the gateway and the closures.
#include <QString>
#include <functional>
#include <memory>

#include "foundation/core/Currency.h"
#include "foundation/database/Conexao.h"
#include "nfce/emission/GatewayNFCe.h"
#include "nfce/queue/legacy/ComunicacaoLegada.h"
#include "nfce/queue/legacy/ConsultaFiscalNFCe.h"

namespace Kestro::PDV::Fiscal {

struct TDependenciasOfflineLegado {
    std::function<QString()> CNPJEmitente; // the emission context's issuer
    std::function<int()> Ambiente;         // 1 production, 2 homologation
    // Over the queue's component; its assembly-data reader refuses with
    // EPreparacaoNFCe "Acervo legado nao pode remontar nem reassinar XML".
    std::shared_ptr<IGatewayNFCe> Gateway;
    // The authorised answer against the loaded document (protocol digest,
    // one NFC-e of this identity).
    std::function<void(const TDocumentoFiscal&, const TRetornoFiscal&)> ValidarAutorizacao;
    // The loaded document's total and payments against the coupon's total.
    std::function<void(const TDocumentoFiscal&, Currency)> ValidarEnvio;
    std::function<void()> LimparDocumentos; // the component's document list
};

class TExecutorOfflineLegado {
public:
    // EArgumentNilException "Dependencias do envio offline legado" when one is missing.
    explicit TExecutorOfflineLegado(TDependenciasOfflineLegado dependencias);

    // The text of the last outcome worth reporting (empty when none).
    // EReservaFiscal "Fila legada exige conexao sem transacao".
    [[nodiscard]] QString ProcessarLegado(const std::shared_ptr<BancoDados::TConexao>& conexao, int terminal,
                                          const std::function<bool()>& parar);

    // The queue cursor: exact emission text of the last coupon looked at.
    [[nodiscard]] const QString& UltimaEmissaoLegada() const { return FUltimaEmissaoLegada; }

    // The document a queued coupon describes.
    [[nodiscard]] static TDocumentoFiscal DocumentoDoCupom(const TCupomOfflineLegado& cupom, const QString& cnpj,
                                                           int ambiente);

private:
    TDependenciasOfflineLegado F;
    QString FUltimaEmissaoLegada;
};

} // namespace Kestro::PDV::Fiscal
