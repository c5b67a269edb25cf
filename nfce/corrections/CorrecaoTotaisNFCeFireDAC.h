#pragma once
// The audited correction of a rejected NFC-e's XML. Under the lease of the
// sale's queue row it first asks the tax authority and goes on only when the
// answer proves that the key does not exist there (a clean 217 of the same
// key); then the corrected XML is prepared by the function handed in,
// recorded with its audit row and the row released so that the normal flow
// sends it. An authorised answer changes nothing.
//
// Thread: the thread that owns the connection; every member blocks on the
// database and on the gateway.
#include <functional>
#include <memory>

#include "foundation/core/Currency.h"
#include "foundation/database/Conexao.h"
#include "nfce/emission/DocumentosFiscais.h"
#include "nfce/emission/GatewayNFCe.h"
#include "nfce/queue/ProcessarEmissaoFila.h"
#include "nfce/corrections/PedidoCorrecaoTotais.h"
#include "sale/ServicoVendas.h"

namespace Kestro::PDV::Fiscal {
class TArmazenamentoFiscalFireDAC;
class TEmissaoVendaFireDAC;
class TKacNFe;
} // namespace Kestro::PDV::Fiscal

namespace Kestro::PDV::Fiscal::Correcoes {

// Builds the corrected XML of the rejected document for the sale's total;
// raises when it cannot.
using TPrepararCorrecaoTotais = std::function<TXMLPreparadoFiscal(const TDocumentoFiscal& documento, Currency total)>;

class TCorrecaoTotaisNFCeFireDAC {
public:
    // EArgumentNilException "Dependencias da correcao obrigatorias" when any is missing.
    TCorrecaoTotaisNFCeFireDAC(std::shared_ptr<BancoDados::TConexao> conexao,
                               std::shared_ptr<Vendas::TServicoVendas> vendas, std::shared_ptr<IGatewayNFCe> gateway,
                               TPrepararCorrecaoTotais preparar);
    ~TCorrecaoTotaisNFCeFireDAC();

    // The connection must have no open transaction. Refusals before the lease
    // change nothing; after it every exception releases the row to
    // intervention and passes on.
    TResultadoCorrecaoTotaisNFCe Executar(const TPedidoCorrecaoTotaisNFCe& pedido);

private:
    void VerificarAdmissivel(const TDocumentoFiscal& documento, const TPedidoCorrecaoTotaisNFCe& pedido) const;
    bool JaRegistrada(const TPedidoCorrecaoTotaisNFCe& pedido, const QString& motivo);

    std::shared_ptr<BancoDados::TConexao> FConexao;
    std::shared_ptr<Vendas::TServicoVendas> FVendas;
    std::shared_ptr<TArmazenamentoFiscalFireDAC> FFiscal;
    std::shared_ptr<IRegistroCorrecaoXMLFiscal> FRegistro;
    std::shared_ptr<IGatewayNFCe> FGateway;
    TPrepararCorrecaoTotais FPreparar;
};

// The queue's automatic step for a normal NFC-e rejected 704: the sale's one
// unreplaced document in that state re-dated to now on the queue's component
// after a proven 217, then emitted by `emissao` (a query only when the
// authority already holds it authorised). Not handled without such a
// document; EDocumentoFiscal "Documento 704 ambiguo" with two. The request's
// identifier is the worker's for an automatic-regularisation worker; without
// an operator the sale's own is recorded.
TResultadoEtapaEmissaoFila RegularizarDataFiscalFila(const std::shared_ptr<BancoDados::TConexao>& conexao,
                                                     TKacNFe& componente,
                                                     const std::shared_ptr<Vendas::TServicoVendas>& vendas,
                                                     const std::shared_ptr<IGatewayNFCe>& gateway,
                                                     TEmissaoVendaFireDAC& emissao, const QString& venda,
                                                     const QString& trabalhador, int operador);
// The queue's automatic totals step: the sale's first rejected, unreplaced
// document without any correction, when its status is a totals rejection,
// recalculated on the queue's component under the sale's operator. Handled
// only when the row is busy or the correction inconclusive; otherwise the
// queue goes on with the sale.
TResultadoEtapaEmissaoFila RecalcularTotaisFila(const std::shared_ptr<BancoDados::TConexao>& conexao,
                                                TKacNFe& componente,
                                                const std::shared_ptr<Vendas::TServicoVendas>& vendas,
                                                const std::shared_ptr<IGatewayNFCe>& gateway, const QString& venda);

} // namespace Kestro::PDV::Fiscal::Correcoes
