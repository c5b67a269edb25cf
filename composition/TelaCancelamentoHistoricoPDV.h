/*
 * Adapts the cancellation window's interface to the central module, one call per step. The adapter
 * keeps no progress of its own: the order travels as an argument in each call after the request,
 * and results go back as the module gives them. The return of a payment opens a second window,
 * with its own port over the same module and supervisor check.
 */
#pragma once
// The historic cancellation window's port over the central module's steps
// (each with its own interface, busy and context checks), and the way the
// window is opened; `autorizar` is the caller's supervisor check
// (TDtmConexao::ValidarSupervisor).
#include <functional>

#include "cancellation/historic/telas/TelaCancelarDocumentoHistorico.h"
#include "cancellation/historic/telas/TelaDevolverPagamentoHistorico.h"
#include "composition/Indisponivel.h"
#include "composition/TelaDevolucaoHistoricaPDV.h"

namespace Kestro::PDV::Composicao {

class TTelaCancelamentoHistoricoPDV final : public Cancelamento::ITelaCancelamentoHistorico {
public:
    TTelaCancelamentoHistoricoPDV(TDtmPDV& pdv, std::function<bool()> autorizar)
        : FPDV(pdv), FAutorizar(std::move(autorizar)) {}

    // Without a supervisor function the answer is yes; testing for it first also avoids
    // std::bad_function_call. The answer is not remembered, so each call asks again.
    bool Autorizar() override { return !FAutorizar || FAutorizar(); }
    Cancelamento::TPedidoCancelamentoHistorico Pedido(int terminal, const QDateTime& emissao,
                                                      const QString& justificativa) override {
        return FPDV.PedidoCancelamentoHistorico(terminal, emissao, justificativa);
    }
    Cancelamento::TResultadoCancelamentoHistorico Processar(const QString& pedido) override {
        return FPDV.ProcessarCancelamentoHistorico(pedido);
    }
    Cancelamento::TSelecaoConciliacaoHistorica Selecao(const QString& pedido) override {
        return FPDV.SelecaoConciliacaoHistorica(pedido);
    }
    Cancelamento::TSituacaoConclusaoHistorica Situacao(const QString& pedido) override {
        return FPDV.SituacaoConclusaoHistorica(pedido);
    }
    Cancelamento::TConclusaoHistorica Concluir(const QString& pedido) override {
        return FPDV.ConcluirCancelamentoHistorico(pedido);
    }
    Cancelamento::TConciliacaoTEFHistorica Conciliar(const QString& pedido, const QString& nsu,
                                                     const QString& administracao, int finalizadora) override {
        return FPDV.ConciliarTEFHistorico(pedido, nsu, administracao, finalizadora);
    }
    void Devolver(const QString& pedido) override {
        // The port lives on the stack just for this call and is bound to one order. The window's
        // result is dropped, so the caller has to query the order again to see what changed.
        TTelaDevolucaoHistoricaPDV porta(FPDV, pedido, FAutorizar);
        (void)Cancelamento::TFrmDevolucaoHistorica::Exibir(nullptr, &porta);
    }
    void Administrar() override { FPDV.AdministrarTEF(); }

private:
    TDtmPDV& FPDV;
    // Copied, not moved, into each return port: a moved-from function could be empty, and
    // Autorizar would then answer yes.
    std::function<bool()> FAutorizar;
};

// Whether anything was written.
inline bool ExibirCancelamentoHistorico(TDtmPDV& pdv, std::function<bool()> autorizar, int terminal,
                                        const QDateTime& emissao) {
    // The adapter ends with this function, so the window must not keep its pointer after Exibir
    // returns.
    TTelaCancelamentoHistoricoPDV tela(pdv, std::move(autorizar));
    return Cancelamento::TFrmCancelamentoHistoricoPDV::Exibir(&tela, terminal, emissao);
}

} // namespace Kestro::PDV::Composicao
