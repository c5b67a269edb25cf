/*
 * Builds both operations out of the callbacks in TServicosRetornoVenda. A reopening that edits
 * items first runs the payment step, then goes through the item return, which wires loading,
 * reversal and return to editing into ExecutarRetornoItens. Refusals leave as exceptions, so a
 * failed step stops the ones after it.
 */
#include "nfce/corrections/RetornoVendaComercial.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>

#include "foundation/core/Hash.h"
#include "sale/RetornoItens.h"

namespace Kestro::PDV::Fiscal::Correcoes {
namespace {

using namespace Vendas;

// False as well when no QCoreApplication exists, so a process without one is refused the reversal.
bool NaThreadDaInterface() {
    const auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

QString ChaveReaberturaPagamento(const QString& chave) { return Sha256Hex(QStringLiteral("REABRIR_PAGAMENTO:") + chave); }

TDadosVenda RetornarItensComercial(const TServicosRetornoVenda& s, const QString& venda, const QString& comando,
                                   const QString& motivo, bool exigirSupervisor) {
    bool autorizado = !exigirSupervisor;
    // The lambdas capture this call's parameters and autorizado by reference, so op must not be
    // kept after the function returns.
    TOperacoesRetornoItens op;
    op.Carregar = [&] { return s.Recuperar(venda); };
    op.Estornar = [&](const QString& pagamento) {
        if (!NaThreadDaInterface()) throw EVenda(QStringLiteral("Retome no PDV para estornar SiTef antes de editar itens"));
        if (!autorizado) {
            if (!s.ValidarSupervisor())
                throw EVenda(QStringLiteral("Retorno aos itens nao autorizado; pagamentos preservados"));
            // Set only after approval: with three payments to reverse, the second and third skip
            // the question.
            autorizado = true;
        }
        if (s.EstornarSiTef(venda, pagamento, motivo.left(200)).Estado != TEstadoPagamento::epCancelado)
            throw EVenda(QStringLiteral("Estorno SiTef pendente; concilie antes de editar itens"));
    };
    op.Retornar = [&] { return s.RetornarEdicao(venda, ChaveRetornoItens(comando)); };
    return ExecutarRetornoItens(op);
}

TDadosVenda ReabrirAntesEnvioComercial(const TServicosRetornoVenda& s, const TPedidoReaberturaVenda& pedido,
                                       bool exigirSupervisor) {
    if (!pedido.EditarItens) return s.ReabrirAntesEnvio(pedido);
    TPedidoReaberturaVenda pagamento = pedido;
    pagamento.EditarItens = false;
    // The item return below derives its key from the unchanged pedido.Chave, so the two commands
    // do not share one.
    pagamento.Chave = ChaveReaberturaPagamento(pedido.Chave);
    const TDadosVenda reaberta = s.ReabrirAntesEnvio(pagamento);
    const bool comSiTef = std::any_of(reaberta.Pagamentos.begin(), reaberta.Pagamentos.end(),
                                      [](const TPagamentoVenda& p) { return SiTefAtivo(p); });
    // A sale already in editing, or without an active SiTef payment, skips the selection and may
    // go on from another thread.
    if (reaberta.Estado != TEstadoVenda::evEmEdicao && comSiTef) {
        if (!NaThreadDaInterface())
            throw EVenda(QStringLiteral("Retome no PDV para resolver o estorno antes de editar itens"));
        s.SelecionarVenda(pedido.IDVenda);
    }
    return RetornarItensComercial(s, pedido.IDVenda, pedido.Chave, pedido.Motivo, exigirSupervisor);
}

} // namespace Kestro::PDV::Fiscal::Correcoes
