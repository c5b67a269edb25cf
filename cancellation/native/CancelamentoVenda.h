#pragma once
// The cancellation of a concluded NFC-e sale as one coordinated operation
// over the NFC-e cancellation request (event 110111) and the sale service:
// nothing fiscal is prepared or sent while a SiTef payment of the sale is not
// final; the confirmed cancellation is linked to the sale ("CANC_FISC_VINC:"
// + request), and the sale is cancelled ("CANC_FISC_CONCL:" + request, with
// the request's operator and justification) only once every payment is
// final. Each call re-reads the request and the sale and resumes where the
// last one stopped; the command keys make the sale steps replay.
//
// Also the decisions the sale cancellation screen drives an order with
// (SiTef reversals first, then the fiscal step, then the manual refunds) and
// which of its actions are available; they touch no database.
//
// Errors: EArgumentNilException / EArgumentException at construction,
// EInvalidOpException for a request or sale of another context; the
// register's, processor's and sale service's refusals pass through.
// Thread: the main thread (the NF-e component's and the sale service's).
#include <QString>
#include <functional>
#include <memory>

#include "foundation/core/Currency.h"
#include "nfce/regularization/cancelamento/CancelamentoNFCe.h"
#include "sale/DadosVenda.h"
#include "sale/ServicoVendas.h"

namespace Kestro::PDV::Cancelamento {

using TPedidoFiscal = Fiscal::TPedidoCancelamentoNFCe;

// The terminal and issuer every request handled here must belong to.
struct TContextoCancelamentoVenda {
    int Terminal = 0;
    int Ambiente = 0; // 1 production, 2 homologation
    QString CNPJ;
    QString UF;
};

enum class TSituacaoCancelamentoVenda {
    cvFiscalPendente,      // the fiscal cancellation is not confirmed
    cvPagamentosPendentes, // payments still block the next step
    cvConcluido,           // the sale is cancelled
};
using enum TSituacaoCancelamentoVenda;

struct TResultadoCancelamentoVenda {
    TSituacaoCancelamentoVenda Situacao = cvFiscalPendente;
    TPedidoFiscal Fiscal;      // the request as it ends
    Vendas::TDadosVenda Venda; // the sale as it ends
    QString ErroImpressao;     // the message of a failed cancellation receipt
};

// Prints the receipt of a confirmed cancellation.
using TEmitirComprovanteCancelamento =
    std::function<void(const TPedidoFiscal& pedido, const Fiscal::TConfirmacaoCancelamentoNFCe& confirmacao)>;

class TCoordenadorCancelamentoVenda {
public:
    // `vendas` is not owned. EArgumentNilException "Dependencias do
    // cancelamento"; EArgumentException "Contexto de cancelamento invalido".
    TCoordenadorCancelamentoVenda(Vendas::TServicoVendas* vendas,
                                  std::shared_ptr<Fiscal::IRegistroCancelamentoNFCe> registro,
                                  std::shared_ptr<Fiscal::IPrepararCancelamentoNFCe> preparador,
                                  std::shared_ptr<Fiscal::IGatewayCancelamentoNFCe> gateway,
                                  std::shared_ptr<Fiscal::ILeitorRetornoCancelamentoNFCe> leitor,
                                  TContextoCancelamentoVenda contexto);

    // One step of the request `id`; `tentativa` identifies the attempt it may open.
    TResultadoCancelamentoVenda Processar(const QString& id, const QString& tentativa);
    // The same with a new attempt identity from `gerarTentativa`; when the
    // request became confirmed in this call and `emitir` is given, the
    // receipt is printed, a failure only noted in ErroImpressao.
    TResultadoCancelamentoVenda ProcessarComComprovante(const QString& id,
                                                        const std::function<QString()>& gerarTentativa,
                                                        const TEmitirComprovanteCancelamento& emitir);

private:
    void ConferirContexto(const TPedidoFiscal& pedido, const Vendas::TDadosVenda& venda) const;

    Vendas::TServicoVendas* FVendas;
    std::shared_ptr<Fiscal::IRegistroCancelamentoNFCe> FRegistro;
    std::shared_ptr<Fiscal::IPrepararCancelamentoNFCe> FPreparador;
    std::shared_ptr<Fiscal::IGatewayCancelamentoNFCe> FGateway;
    std::shared_ptr<Fiscal::ILeitorRetornoCancelamentoNFCe> FLeitor;
    TContextoCancelamentoVenda FContexto;
};

// ---- the screen's decisions ----

struct TSituacaoPagamentoCancelamento {
    bool EncerradoNaOrigem = false; // not approved when the sale was preserved, cancelled now
    bool Devolvivel = false;        // a manual payment approved at the origin, to be or already refunded
    Currency ValorDevolver;
};

struct TAcoesCancelamentoVenda {
    bool Vinculado = false;
    bool EditarProva = false;
    bool ConfirmarManual = false;
    bool EstornarSiTef = false;
    bool ReimprimirSiTef = false;
    bool ExibirContinuar = false;
    bool Continuar = false;
    bool Iniciar = false;
};

using TAcaoPagamento = std::function<void(const Vendas::TPagamentoVenda& pagamento)>;

// EInvalidOpException "Dados de outra venda no cancelamento".
void ConferirDadosCancelamento(const QString& venda, const Vendas::TDadosVenda& dados, const TPedidoFiscal& pedido);
// Requests the refund while the payment is still approved, then confirms it.
void DevolverPagamentoManual(const Vendas::TPagamentoVenda& pagamento, const TAcaoPagamento& solicitar,
                             const TAcaoPagamento& confirmar);
// Each SiTef payment approved or with its reversal pending, in order.
void EstornarPagamentosSiTef(const Vendas::TDadosVenda& venda, const TAcaoPagamento& estornar);
// EInvalidOpException "A venda mudou; atualize os dados do cancelamento"
// unless the sale is `venda`, concluded and linked to `pedido`.
void EstornarSiTefVendaVinculada(const Vendas::TDadosVenda& dados, const QString& venda, const QString& pedido,
                                 const TAcaoPagamento& estornar);
// The screen's whole processing of a request: the SiTef reversals while it
// is SOLICITADO or PREPARADO, the processing, the manual refunds once it is
// confirmed and payments block, the processing again; the first
// processing's receipt failure is kept.
TResultadoCancelamentoVenda ProcessarPedidoCancelamento(const QString& estadoPedido,
                                                        const std::function<Vendas::TDadosVenda()>& carregarVenda,
                                                        const TAcaoPagamento& estornar,
                                                        const std::function<TResultadoCancelamentoVenda()>& processar,
                                                        const TAcaoPagamento& solicitar,
                                                        const TAcaoPagamento& confirmar);
[[nodiscard]] TSituacaoPagamentoCancelamento SituacaoPagamentoOrigem(const Vendas::TDadosVenda& origem,
                                                                     const Vendas::TPagamentoVenda& pagamento);
[[nodiscard]] bool CancelamentoFiscalVinculado(const Vendas::TDadosVenda& venda, const TPedidoFiscal& pedido,
                                               bool valido, bool pedidoExiste);
[[nodiscard]] bool PodeReimprimirEstornoSiTef(const Vendas::TPagamentoVenda& pagamento, bool livre);
[[nodiscard]] TAcoesCancelamentoVenda AcoesCancelamentoVenda(const Vendas::TDadosVenda& venda,
                                                             const TPedidoFiscal& pedido,
                                                             const Vendas::TPagamentoVenda& selecionado, bool valido,
                                                             bool processando);

// Every means but SiTef is refunded by hand.
[[nodiscard]] bool MeioManual(Vendas::TMeioPagamentoVenda meio);

} // namespace Kestro::PDV::Cancelamento
