/*
 * Routes a cancellation, keyed by terminal and emission, down one of two paths and reduces the
 * outcome to a single result. The entry checks its arguments and looks the sale up; an empty sale
 * ID sends the request to the historic path, and otherwise the sale's state picks the branch. Both
 * order paths obtain an order first, process it by its ID alone and then read how far it got. No
 * state is kept here between calls, so a pending result carries the order's ID and the caller
 * simply asks again.
 */
#include "cancellation/historic/FluxoCancelamentoDocumento.h"

#include <QDate>
#include <QTime>

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Cancelamento {

namespace {

// Being noreturn, it can close a function that must return a value, as at the end of Nativo.
// Messages are read as Latin-1, so they are kept to plain ASCII.
[[noreturn]] void Recusar(const char* mensagem) { throw EInvalidOpException(QString::fromLatin1(mensagem)); }

TResultadoCancelamentoDocumento Resultado(const QString& pedido, TSituacaoCancelamentoDocumento situacao,
                                          const QString& mensagem) {
    TResultadoCancelamentoDocumento r;
    r.Pedido = pedido;
    r.Situacao = situacao;
    r.Mensagem = mensagem;
    return r;
}

// A cancelled sale that has a fiscal cancellation ID is not answered at once: it goes on to its
// order, so a repeated call still reports refunds that are pending.
TResultadoCancelamentoDocumento Nativo(IFluxoCancelamentoDocumento& fluxo, const Vendas::TDadosVenda& venda,
                                       int terminal, const QString& motivo) {
    using Vendas::TEstadoVenda;
    if (venda.Estado == TEstadoVenda::evEmEdicao || venda.Estado == TEstadoVenda::evEmPagamento) {
        const Vendas::TDadosVenda depois = fluxo.CancelarEdicao(venda, motivo);
        if (depois.ID != venda.ID || depois.Estado != TEstadoVenda::evCancelada) Recusar("Venda nao foi cancelada");
        return Resultado({}, dcConcluido, QStringLiteral("Venda em edicao cancelada."));
    }
    if (venda.Estado == TEstadoVenda::evCancelada && venda.IDCancelamentoFiscal.isEmpty())
        return Resultado({}, dcConcluido, QStringLiteral("Venda ja cancelada antes da emissao."));
    if (venda.Estado != TEstadoVenda::evConcluida && venda.Estado != TEstadoVenda::evCancelada)
        Recusar("Estado comercial nao permite cancelamento");
    const TPedidoFiscal pedido = fluxo.PedidoNativo(venda.ID, motivo);
    // Checked before processing, because ProcessarNativo receives nothing but the order's ID and
    // could not notice another sale or terminal.
    if (pedido.ID.isEmpty() || pedido.IDVenda != venda.ID || pedido.Terminal != terminal)
        Recusar("Pedido fiscal diverge da venda");
    const TResultadoCancelamentoVenda r = fluxo.ProcessarNativo(pedido.ID);
    if (r.Fiscal.ID != pedido.ID || r.Venda.ID != venda.ID) Recusar("Resultado de outro cancelamento");
    switch (r.Situacao) {
    case cvFiscalPendente:
        return Resultado(pedido.ID, dcFiscalPendente, QStringLiteral("Retome a consulta fiscal do pedido persistido."));
    case cvPagamentosPendentes:
        return Resultado(pedido.ID, dcDevolucoesPendentes, QStringLiteral("Concilie as devolucoes no PDV."));
    case cvConcluido:
        if (r.Venda.Estado != TEstadoVenda::evCancelada) Recusar("Conclusao sem venda cancelada");
        return Resultado(pedido.ID, dcConcluido, QStringLiteral("Cancelamento comercial concluido."));
    }
    // Reached only when Situacao holds none of the three values above.
    Recusar("Resultado de outro cancelamento");
}

TResultadoCancelamentoDocumento Historico(IFluxoCancelamentoDocumento& fluxo, int terminal, const QDateTime& emissao,
                                          const QString& motivo) {
    const TPedidoCancelamentoHistorico pedido = fluxo.PedidoHistorico(terminal, emissao, motivo);
    if (pedido.Solicitacao.ID.isEmpty() || pedido.Solicitacao.Terminal != terminal ||
        pedido.Origem.EmissaoOriginal != emissao)
        Recusar("Pedido historico diverge do documento");
    const QString id = pedido.Solicitacao.ID;
    const TResultadoCancelamentoHistorico fiscal = fluxo.ProcessarHistorico(id);
    // Every state but the confirmed one is reported as pending, and the proof is read only after
    // this test.
    if (fiscal.Estado != fhFiscalConfirmado) return Resultado(id, dcFiscalPendente, fiscal.Mensagem);
    if (fiscal.Prova.Pedido.ID != id) Recusar("Prova fiscal de outro pedido historico");
    const TSituacaoConclusaoHistorica situacao = fluxo.SituacaoHistorica(id);
    if (situacao.Pedido != id) Recusar("Situacao historica de outro pedido");
    // An earlier call may already have concluded the order; this answers without concluding it a
    // second time.
    if (situacao.Conclusao.Pedido == id) return Resultado(id, dcConcluido, situacao.Mensagem);
    // Both flags are needed. If either is false, the result falls through to pending refunds with
    // the situation's own message.
    if (situacao.FiscalConfirmado && situacao.PodeConcluir) {
        if (fluxo.ConcluirHistorico(id).Pedido != id) Recusar("Conclusao de outro pedido historico");
        return Resultado(id, dcConcluido, QStringLiteral("Cancelamento comercial historico concluido."));
    }
    return Resultado(id, dcDevolucoesPendentes, situacao.Mensagem);
}

} // namespace

void TResultadoCancelamentoDocumento::ExigirConcluido() const {
    if (Situacao != dcConcluido)
        throw EInvalidOpException(QStringLiteral("Cancelamento pendente (") + Pedido + QStringLiteral("): ") +
                                  Mensagem);
}

TResultadoCancelamentoDocumento ProcessarCancelamentoDocumento(IFluxoCancelamentoDocumento* fluxo, int terminal,
                                                               const QString& motivo, const QDateTime& emissao) {
    if (fluxo == nullptr) throw EArgumentNilException(QStringLiteral("Fluxo"));
    // The legacy tables' zero: an emission must come after it.
    static const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    // The length counts after trimming: 14 letters and 5 spaces make 19 characters as typed but 14
    // here, so they are refused.
    const QString razao = motivo.trimmed();
    if (terminal < 1 || terminal > 32767 || !emissao.isValid() || emissao <= zero || razao.size() < 15 ||
        razao.size() > 255)
        throw EArgumentException(QStringLiteral("Informe documento exato e motivo do cancelamento"));
    const Vendas::TDadosVenda venda = fluxo->Venda(terminal, emissao);
    if (venda.ID.isEmpty()) return Historico(*fluxo, terminal, emissao, razao);
    if (venda.Terminal != terminal) Recusar("Venda pertence a outro terminal");
    return Nativo(*fluxo, venda, terminal, razao);
}

} // namespace Kestro::PDV::Cancelamento
