/*
 * Checks whether a sale may be resumed at this checkout and leads the operator through a
 * reopening: reason, confirmation, new key, execution. The request is kept by the caller between
 * attempts, and it decides whether the questions are asked again.
 */
#include "sale/ReaberturaVenda.h"

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Vendas {

void ValidarRetomadaVenda(const QString& idVenda, const QString& vendaSelecionada, int terminalVenda, int terminal,
                          int operador, const std::function<bool()>& cupomAberto) {
    if (terminalVenda != terminal) throw Kestro::Exception(QStringLiteral("Retome a venda no terminal de origem"));
    if (operador <= 0) throw Kestro::Exception(QStringLiteral("Entre com o operador antes de retomar a venda"));
    if (!vendaSelecionada.isEmpty() && vendaSelecionada != idVenda)
        throw Kestro::Exception(QStringLiteral("Conclua ou retome a venda ja selecionada antes de reabrir outra"));
    // The open coupon is asked about only when this sale is not the selected one, and an empty
    // function skips the check.
    if (vendaSelecionada != idVenda && cupomAberto && cupomAberto())
        throw Kestro::Exception(QStringLiteral("Existe cupom aberto no checkout"));
}

bool SolicitarReaberturaVenda(TPedidoReaberturaVenda& pedido, const QString& idVenda, int operador,
                              const TDialogoReabertura& dialogo) {
    if (!dialogo.InformarMotivo || !dialogo.Confirmar || !dialogo.NovaChave || !dialogo.Executar)
        throw EArgumentNilException(QStringLiteral("Dialogo da reabertura"));
    // The empty test keeps a fresh request from matching an empty sale ID.
    if (!pedido.IDVenda.isEmpty() && pedido.IDVenda == idVenda) {
        dialogo.Executar(pedido);
        return true;
    }
    QString motivo;
    if (!dialogo.InformarMotivo(motivo)) return false;
    // A blank reason is an error, whereas giving up merely returns false.
    if (motivo.trimmed().isEmpty()) throw Kestro::Exception(QStringLiteral("Informe o motivo da reabertura"));
    if (!dialogo.Confirmar()) return false;
    // Stored before the execution, so if that raises, the next call repeats this same request.
    pedido = TPedidoReaberturaVenda::ParaEditarItens(idVenda, dialogo.NovaChave(), motivo, operador);
    dialogo.Executar(pedido);
    return true;
}

} // namespace Kestro::PDV::Vendas
