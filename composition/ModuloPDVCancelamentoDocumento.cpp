// The central module's cancellation of a document of this terminal by its
// legacy coupon key, over the entry's flow.
#include "cancellation/native/CancelamentoDocumento.h"
#include "composition/ModuloPDV.h"
#include "foundation/core/Excecao.h"
#include "sale/store/CancelamentoComercialFireDAC.h"

namespace Kestro::PDV::Composicao {

// The flow of the document cancellation over the module; it holds only the module.
class TFluxoCancelamentoDocumentoPDV final : public Cancelamento::IFluxoCancelamentoDocumento {
public:
    explicit TFluxoCancelamentoDocumentoPDV(TDtmPDV* pdv) : FPDV(pdv) {}

    // The search reads the commercial connection directly, while each sale it finds is loaded by
    // ID through the sales service. The service is obtained first because FConexaoComercial is
    // dereferenced in the very next statement.
    Vendas::TDadosVenda Venda(int terminal, const QDateTime& emissao) override {
        Vendas::TServicoVendas& vendas = FPDV->VendasComerciais();
        return Vendas::LocalizarVendaDoDocumento(*FPDV->FConexaoComercial, terminal, emissao,
                                                 [&vendas](const QString& id) { return vendas.Recuperar(id); });
    }

    Vendas::TDadosVenda CancelarEdicao(const Vendas::TDadosVenda& venda, const QString& motivo) override {
        // The command key is built from the sale's ID, so repeating the cancellation of one sale
        // repeats the key: sale "A1" gives "CANCEL_DOC_EDICAO:A1".
        Vendas::TDadosVenda depois = FPDV->VendasComerciais().Cancelar(
            venda.ID, QStringLiteral("CANCEL_DOC_EDICAO:") + venda.ID, FPDV->OperadorAtual(), motivo);
        const TSessaoComercialPDV& sessao = FPDV->FSessaoComercial;
        // The checkout is cleared only if it is showing this same sale; another selected sale
        // stays on screen. Both callbacks are optional, and an exception from Cancelar leaves the
        // selection as it was.
        if (sessao.VendaSelecionada && sessao.LimparVenda && sessao.VendaSelecionada() == venda.ID)
            sessao.LimparVenda();
        return depois;
    }

    Cancelamento::TPedidoFiscal PedidoNativo(const QString& venda, const QString& motivo) override {
        // An order already recorded for the sale is taken up again, and a new one is requested
        // only when the lookup returns an empty ID. The reason therefore counts only for a new
        // order.
        Cancelamento::TPedidoFiscal p = FPDV->LocalizarCancelamentoComercial(venda);
        return p.ID.isEmpty() ? FPDV->SolicitarCancelamentoComercial(venda, motivo) : p;
    }

    Cancelamento::TResultadoCancelamentoVenda ProcessarNativo(const QString& pedido) override {
        return FPDV->ProcessarCancelamentoComercial(pedido, true);
    }

    Cancelamento::TPedidoCancelamentoHistorico PedidoHistorico(int terminal, const QDateTime& emissao,
                                                               const QString& motivo) override {
        // The first call passes an empty reason and serves as the lookup. Only when it brings back
        // no request ID is the call repeated with the operator's reason.
        Cancelamento::TPedidoCancelamentoHistorico p = FPDV->PedidoCancelamentoHistorico(terminal, emissao, QString());
        return p.Solicitacao.ID.isEmpty() ? FPDV->PedidoCancelamentoHistorico(terminal, emissao, motivo) : p;
    }

    Cancelamento::TResultadoCancelamentoHistorico ProcessarHistorico(const QString& pedido) override {
        return FPDV->ProcessarCancelamentoHistorico(pedido);
    }

    Cancelamento::TSituacaoConclusaoHistorica SituacaoHistorica(const QString& pedido) override {
        return FPDV->SituacaoConclusaoHistorica(pedido);
    }

    Cancelamento::TConclusaoHistorica ConcluirHistorico(const QString& pedido) override {
        return FPDV->ConcluirCancelamentoHistorico(pedido);
    }

private:
    TDtmPDV* FPDV;
};

Cancelamento::TResultadoCancelamentoDocumento TDtmPDV::CancelarDocumento(int terminal, const QDateTime& emissao,
                                                                         const QString& motivo) {
    // These checks come before the connection is opened, so a refused call touches no sale. The
    // busy state covers NFC-e emission, offline sending and a SiTef payment in progress.
    Cancelamento::ValidarCancelamentoNaInterface(NaThreadPrincipal(), OcupadoFiscalOuBancario(),
                                                 QStringLiteral("Aguarde o processamento em andamento"));
    if (terminal != NumeroTerminal() || !IsNFCE())
        throw EInvalidOpException(QStringLiteral("Selecione documento deste terminal NFC-e"));
    // OperadorAtual gives 0 when the session has no operator callback, so that case is refused
    // here too.
    if (OperadorAtual() < 1) throw EInvalidOpException(QStringLiteral("Identifique o operador"));
    (void)VendasComerciais(); // opens the commercial connection
    TFluxoCancelamentoDocumentoPDV fluxo(this);
    return Cancelamento::ProcessarCancelamentoDocumento(&fluxo, terminal, motivo, emissao);
}

} // namespace Kestro::PDV::Composicao
