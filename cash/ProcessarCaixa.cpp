/*
 * Registers a cash operation before printing its receipt, then records the print result and
 * returns the operation reloaded from the store. Standard exceptions from the printer become text
 * in ErroImpressao, while store exceptions propagate. Customer receipts go through a persisted
 * reservation with a token; the other kinds print directly. The free functions at the end replay a
 * stored request and decide whether a sale opens the drawer.
 */
#include "cash/ProcessarCaixa.h"
#include "foundation/core/PontoFalha.h"

#include "cash/ComprovanteCaixa.h"

namespace Kestro::PDV::Caixa {

const QString MensagemRecebimentoPendente =
    QStringLiteral("Confira o papel; impressao pendente ou incerta exige retomada explicita");

void TResultadoOperacaoCaixa::NotificarPendencias(
    const std::function<void()>& Sincronizar,
    const std::function<void(const QString&, const QString&)>& AvisarImpressao,
    const std::function<void(const QString&, const QString&)>& AvisarSincronizacao) const {
    // The print notice goes first, so a synchronization failure cannot keep it from being shown.
    if (!ErroImpressao.isEmpty() && AvisarImpressao) AvisarImpressao(Operacao.Pedido.ID, ErroImpressao);
    if (!Sincronizar) return;
    try {
        Sincronizar();
    } catch (const std::exception& e) {
        if (AvisarSincronizacao) AvisarSincronizacao(Operacao.Pedido.ID, MensagemExcecao(e));
    }
}

TProcessarCaixa::TProcessarCaixa(std::shared_ptr<IArmazenamentoCaixa> Armazenamento,
                                 std::shared_ptr<IImpressoraCaixa> Impressora)
    : FArmazenamento(std::move(Armazenamento)), FImpressora(std::move(Impressora)) {
    if (!FArmazenamento || !FImpressora) throw EArgumentNilException(QStringLiteral("Armazenamento/Impressora"));
}

TResultadoOperacaoCaixa TProcessarCaixa::Executar(const TPedidoOperacaoCaixa& Pedido) {
    const TOperacaoCaixa operacao = FArmazenamento->Registrar(Pedido);
    if (operacao.Pedido.Tipo == TTipoOperacaoCaixa::ocRecebimentoCliente)
        return ImpressaoRecebimento(operacao, false);
    // A repeated request can come back already printed, and returning here avoids a second copy.
    // In another state it goes on to print, so a call repeated after a printer failure tries the
    // paper again.
    if (operacao.Impressao == ImpressaoImpressa) return {operacao, {}};
    return ImpressaoSimples(operacao);
}

// Leaves out the ImpressaoImpressa test of Executar, so a sangria already printed prints again.
// For a customer receipt the reservation decides, told by true that this is a reprint.
TResultadoOperacaoCaixa TProcessarCaixa::Reimprimir(const QString& ID) {
    const TOperacaoCaixa operacao = FArmazenamento->Carregar(ID);
    if (operacao.Pedido.Tipo == TTipoOperacaoCaixa::ocRecebimentoCliente) return ImpressaoRecebimento(operacao, true);
    return ImpressaoSimples(operacao);
}

TResultadoOperacaoCaixa TProcessarCaixa::ImpressaoSimples(const TOperacaoCaixa& operacao) {
    TResultadoOperacaoCaixa r{operacao, {}};
    try {
        // The text is built inside the try, so a formatting failure is also recorded as a print
        // failure.
        FImpressora->Imprimir(TextoComprovanteCaixa(operacao));
    } catch (const std::exception& e) {
        r.ErroImpressao = MensagemExcecao(e);
        // Empty text means success in the lines below and in NotificarPendencias, so an exception
        // without a message needs a default one.
        if (r.ErroImpressao.isEmpty()) r.ErroImpressao = QStringLiteral("Falha na impressao do comprovante");
    }
    PontoFalha("caixa.comprovante.impresso");
    const QString& id = operacao.Pedido.ID;
    FArmazenamento->RegistrarImpressao(id, r.ErroImpressao.isEmpty(), r.ErroImpressao);
    r.Operacao = FArmazenamento->Carregar(id);
    return r;
}

TResultadoOperacaoCaixa TProcessarCaixa::ImpressaoRecebimento(const TOperacaoCaixa& operacao, bool reimpressao) {
    TResultadoOperacaoCaixa r{operacao, {}};
    // Built before the reservation, so a formatting failure leaves none pending.
    const QString texto = TextoComprovanteCaixa(operacao);
    auto reserva = std::dynamic_pointer_cast<IReservaImpressaoRecebimento>(FArmazenamento);
    if (!reserva) throw EInvalidOpException(QStringLiteral("Recebimento exige reserva persistida de impressao"));
    const QString& id = operacao.Pedido.ID;
    QString token;
    if (reserva->ReservarImpressaoRecebimento(id, reimpressao, token)) {
        try {
            FImpressora->Imprimir(texto);
        } catch (const std::exception& e) {
            r.ErroImpressao = MensagemExcecao(e);
            if (r.ErroImpressao.isEmpty()) r.ErroImpressao = QStringLiteral("Falha na impressao do comprovante");
        }
        PontoFalha("caixa.recebimento.impresso");
        // The token filled in by the reservation goes back with the result. If the program stops
        // after the paper and before this call, the reservation remains unconcluded.
        reserva->ConcluirImpressaoRecebimento(id, token, r.ErroImpressao.isEmpty(), r.ErroImpressao);
        r.Operacao = FArmazenamento->Carregar(id);
        return r;
    }
    // Without a reservation nothing prints here. The reloaded state decides: already printed
    // returns without error, and otherwise the operator is asked to check the paper.
    r.Operacao = FArmazenamento->Carregar(id);
    if (r.Operacao.Impressao != ImpressaoImpressa) r.ErroImpressao = MensagemRecebimentoPendente;
    return r;
}

// Passes on the stored request itself, so the replay keeps the ID and key it was registered with.
void RetomarComprovanteCaixa(const QString& ID, const std::function<TOperacaoCaixa(const QString&)>& Carregar,
                             const std::function<void(const TPedidoOperacaoCaixa&)>& Executar) {
    Executar(Carregar(ID).Pedido);
}

bool VendaAbreGaveta(const Vendas::TDadosVenda& Venda, const TFinalizadoraAbreGaveta& FinalizadoraAbreGaveta) {
    // Comes before the closure check, so an unconcluded sale gives false even with an empty
    // closure.
    if (Venda.Estado != Vendas::TEstadoVenda::evConcluida) return false;
    if (!FinalizadoraAbreGaveta) throw EArgumentNilException(QStringLiteral("Finalizadora"));
    // One qualifying payment is enough. With 10.00 approved in a form that keeps the drawer shut
    // and 5.00 approved in one that opens it, the second gives true; a zero or unapproved payment
    // is skipped without querying its form.
    for (const Vendas::TPagamentoVenda& p : Venda.Pagamentos)
        if (p.Estado == Vendas::TEstadoPagamento::epAprovado && p.Valor.Raw() > 0 &&
            FinalizadoraAbreGaveta(p.IDFinalizadora))
            return true;
    return false;
}

void AbrirGavetaDaVenda(const Vendas::TDadosVenda& Venda, int TerminalAtual,
                        const TFinalizadoraAbreGaveta& FinalizadoraAbreGaveta, const std::function<void()>& AbrirGaveta) {
    // Checked first, so a sale of another terminal raises even when its payments would not open
    // the drawer.
    if (Venda.Terminal != TerminalAtual)
        throw EInvalidOpException(QStringLiteral("Gaveta de venda de outro terminal"));
    if (VendaAbreGaveta(Venda, FinalizadoraAbreGaveta) && AbrirGaveta) AbrirGaveta();
}

} // namespace Kestro::PDV::Caixa
