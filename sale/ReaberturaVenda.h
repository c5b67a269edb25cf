#pragma once
// The reopening dialogue of the NFC-e maintenance screen: may the sale be
// taken back at this checkout, and the request built from the reason asked.
#include <QString>
#include <functional>

#include "sale/PedidosVenda.h"

namespace Kestro::PDV::Vendas {

// Raises Kestro::Exception with the first reason the sale cannot be resumed here.
void ValidarRetomadaVenda(const QString& idVenda, const QString& vendaSelecionada, int terminalVenda, int terminal,
                          int operador, const std::function<bool()>& cupomAberto);

struct TDialogoReabertura {
    // Asks the reason; false when the operator gave up.
    std::function<bool(QString& motivo)> InformarMotivo;
    // Asks confirmation; false when the operator declined.
    std::function<bool()> Confirmar;
    // A new command key.
    std::function<QString()> NovaChave;
    std::function<void(const TPedidoReaberturaVenda&)> Executar;
};

// A request already kept for the same sale is executed again unchanged, so a
// retried reopening carries the same key and signature. Returns false when
// the operator gave up.
bool SolicitarReaberturaVenda(TPedidoReaberturaVenda& pedido, const QString& idVenda, int operador,
                              const TDialogoReabertura& dialogo);

} // namespace Kestro::PDV::Vendas
