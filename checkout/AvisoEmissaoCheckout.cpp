/*
 * Picks the waiting sale when none is selected, asks for its emission message and shows or clears
 * the line; fase and vendaEmEspera live with the caller and carry the state between calls.
 */
#include "checkout/AvisoEmissaoCheckout.h"

namespace Kestro::PDV::Vendas {

void AtualizarAvisoEmissao(const QString& vendaSelecionada, QString& vendaEmEspera, int& fase,
                           const std::function<void(const QString&)>& mostrar, const std::function<void()>& limpar,
                           const TConsultarEmissaoVenda& consultar, const std::function<QString()>& primeiraPendencia) {
    if (!vendaSelecionada.isEmpty()) return;
    if (vendaEmEspera.isEmpty() && primeiraPendencia) vendaEmEspera = primeiraPendencia();
    if (vendaEmEspera.isEmpty() || !consultar) return;
    bool finalizado = false, liberado = false;
    const QString mensagem = consultar(vendaEmEspera, finalizado, liberado);
    if (mensagem.isEmpty()) {
        limpar();
    } else if (finalizado) {
        mostrar(mensagem);
    } else {
        // Brings any fase, negative too, into 0..3: 5 gives 1 and "[**  ]", -1 gives 3 and
        // "[****]".
        const int f = ((fase % 4) + 4) % 4;
        mostrar(QStringLiteral("[") + QString(f + 1, QLatin1Char('*')) + QString(3 - f, QLatin1Char(' ')) +
                QStringLiteral("] ") + mensagem);
        fase = (f + 1) % 4;
    }
    // Until both flags are set the sale is kept and consulted again next call.
    if (finalizado && liberado) vendaEmEspera.clear();
}

} // namespace Kestro::PDV::Vendas
