#pragma once
// The legacy offline step of the fiscal cycle: walks the terminal's legacy
// offline queue a few coupons at a time and runs, for each coupon that has
// its XML, the journaled recovery of the legacy journal. Legacy documents are
// never re-assembled or re-signed here. A coupon without XML gets its
// original back (from the journal, the component's folder or the backup), a
// coupon rejected for its totals (532) an XML recalculated from its items
// after a 217 of the journal, both as automatic audited restorations handed
// to the restoration port; without that port the path does nothing and is
// logged once. A coupon that cannot be handled so leaves the queue for review.
//
// Thread: the fiscal scheduler's, with its own connection and the queue's
// NF-e component behind the gateway and the closures.
#include <QDate>
#include <QString>
#include <functional>
#include <memory>

#include "foundation/core/Currency.h"
#include "foundation/database/Conexao.h"
#include "nfce/emission/GatewayNFCe.h"
#include "nfce/legacy/ComunicacaoLegada.h"
#include "nfce/legacy/ConsultaFiscalNFCe.h"
#include "nfce/legacy/CupomLegado.h"
#include "nfce/legacy/OperacoesNFCeLegada.h"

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

    // The correction of a coupon without XML or rejected 532. Optional: while
    // RestaurarXML is empty the correction is logged once and skipped.
    // The audited restoration on the step's connection (outside a transaction).
    std::function<void(const std::shared_ptr<BancoDados::TConexao>&, const TPedidoRestauracaoXML&)> RestaurarXML{};
    // The legacy taxation correction of a 532 (ICMS total from the items of
    // the signed original, the items checked against the coupon's): the new XML.
    std::function<QString(BancoDados::TConexao&, int terminal, const TDocumentoFiscal&, Currency total)>
        PrepararCorrecao532{};
    // The copy validation over the component with the coupon's items, total and payments.
    std::function<TIdentidadeCopiaXMLLegada(BancoDados::TConexao&, int terminal, const TDocumentoFiscal&,
                                            Currency total, const QString& xml)>
        ValidarCopia{};
    // The component's NF-e folder for the CNPJ, model 65 and emission day; the backup folder.
    std::function<QString(const QString& cnpj, const QDate& dia)> PastaNFe{};
    std::function<QString()> PastaBackupXMLLegado{};
    std::function<QDate()> Hoje{}; // empty: the terminal's date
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
    void CorrigirCupom(const std::shared_ptr<BancoDados::TConexao>& conexao, TComunicacaoLegada& journal, int terminal,
                       const TCupomOfflineLegado& cupom, TDocumentoFiscal documento);
    void Recalcular532(const std::shared_ptr<BancoDados::TConexao>& conexao, TComunicacaoLegada& journal, int terminal,
                       const TCupomOfflineLegado& cupom, TDocumentoFiscal documento);
    void RecuperarOriginal(const std::shared_ptr<BancoDados::TConexao>& conexao, int terminal,
                           const TCupomOfflineLegado& cupom, const TDocumentoFiscal& documento);
    void SolicitarRestauracao(const std::shared_ptr<BancoDados::TConexao>& conexao, int terminal,
                              const TCupomOfflineLegado& cupom, const TDocumentoFiscal& documento,
                              const QString& origem, const QString& motivo, const QString& xml, bool copiaOriginal);

    TDependenciasOfflineLegado F;
    QString FUltimaEmissaoLegada;
};

} // namespace Kestro::PDV::Fiscal
