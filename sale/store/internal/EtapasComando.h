#pragma once
// The steps of one command on a stored sale, by kind of change: the
// cancellation (links, non-fiscal request and conclusion, fiscal
// coordinator, origins given back), the reopening of a concluded sale and
// the conclusion (queue row, origins). The store runs the checks before it
// writes the sale and the rest after, in this order: cancellation checks,
// reopening, conclusion checks, the write, cancellation, conclusion. Every
// step runs inside the command's transaction and raises to refuse it.
#include <optional>

#include "sale/DadosVenda.h"
#include "sale/PedidosVenda.h"
#include "sale/store/ProjecaoVenda.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Vendas::Interno {

// One command's sales: as stored before it and as the action left it.
struct TComandoVenda {
    TUnidadeTrabalho& Unidade;
    const TDadosVenda& Atual;
    const TDadosVenda& Novo;
    // The checked photo of the non-fiscal cancellation linked to Atual.
    const std::optional<TDadosVenda>& Fotografia;

    [[nodiscard]] bool PedidoNaoFiscal() const { return !Atual.IDCancelamentoNaoFiscal.isEmpty(); }
    [[nodiscard]] bool EraConcluida() const { return Atual.Estado == TEstadoVenda::evConcluida; }
    [[nodiscard]] bool Concluindo() const { return !EraConcluida() && Novo.Estado == TEstadoVenda::evConcluida; }
    [[nodiscard]] bool Cancelando() const {
        return Atual.Estado != TEstadoVenda::evCancelada && Novo.Estado == TEstadoVenda::evCancelada;
    }
    // A concluded sale becoming cancelled: the end of a cancellation.
    [[nodiscard]] bool ConcluindoCancelamento() const {
        return EraConcluida() && Novo.Estado == TEstadoVenda::evCancelada;
    }
    // The non-fiscal request closed with no effect: the sale concluded as before it.
    [[nodiscard]] bool EncerrandoPedidoSemEfeito() const {
        return PedidoNaoFiscal() && EraConcluida() && Novo.Estado == TEstadoVenda::evConcluida &&
               Novo.IDCancelamentoNaoFiscal.isEmpty();
    }
};

// Before the write: the cancellation links are immutable (but for a
// non-fiscal request closed with no effect, every payment as its photo holds
// it), a new non-fiscal request is registered, the end of a cancellation is
// checked (and its non-fiscal cash movement written), and a change carrying
// a fiscal link goes through the coordinator (`coordenador` may be null).
void ConferirCancelamento(const TComandoVenda& comando, bool comProjecao,
                          IValidadorCancelamentoTransacional* coordenador);

// Before the write: a concluded sale going back to editing or payment, or a
// REST sale closed, takes the fiscal side of the reopening; only a request
// for this sale may do it.
void ConferirReabertura(const TComandoVenda& comando, const TPedidoReaberturaVenda& pedido);

// Before the write: a non-fiscal conclusion needs the projection and no
// emission queue row.
void ConferirConclusao(const TComandoVenda& comando, bool comProjecao);

// After the write (`gravada` is the sale as written): the end of a
// non-fiscal cancellation marks the coupon for sending and closes the
// request (so does a request closed with no effect, which touches nothing
// else); a sale becoming cancelled gives its pre-sale back.
void ConcluirCancelamento(const TComandoVenda& comando, const TDadosVenda& gravada);

// After the write: a fiscal sale's queue row is inserted or re-armed (and
// suspended when the emission is delegated); every concluded sale records
// its origins.
void RegistrarConclusao(const TComandoVenda& comando, const TDadosVenda& gravada);

} // namespace Kestro::PDV::Vendas::Interno
