#pragma once
// The manual-return window's port for one historic order of this terminal,
// over the central module's steps (each with its own interface, busy and
// context checks); `Autorizar` is the caller's supervisor check.
#include <functional>

#include "cancellation/historic/telas/TelaDevolucaoHistorica.h"
#include "composition/ModuloPDV.h"

namespace Kestro::PDV::Composicao {

class TTelaDevolucaoHistoricaPDV final : public Cancelamento::ITelaDevolucaoHistorica {
public:
    TTelaDevolucaoHistoricaPDV(TDtmPDV& pdv, QString pedido, std::function<bool()> autorizar)
        : FPDV(pdv), FPedido(std::move(pedido)), FAutorizar(std::move(autorizar)) {}

    bool Autorizar() override { return !FAutorizar || FAutorizar(); }
    Cancelamento::TSelecaoDevolucaoHistorica Selecao() override { return FPDV.SelecaoDevolucaoHistorica(FPedido); }
    Cancelamento::TDevolucaoHistorica Solicitar(const QString& id, int finalizadora,
                                                Cancelamento::TMeioDevolucaoHistorica meio) override {
        return FPDV.SolicitarDevolucaoHistorica(id, FPedido, finalizadora, meio);
    }
    Cancelamento::TDevolucaoHistorica Concluir(const QString& id, const QString& comprovante, bool confirmar) override {
        return FPDV.ConcluirDevolucaoHistorica(FPedido, id, comprovante, confirmar);
    }

private:
    TDtmPDV& FPDV;
    QString FPedido;
    std::function<bool()> FAutorizar;
};

} // namespace Kestro::PDV::Composicao
