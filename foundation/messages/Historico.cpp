/*
 * Trims from the front of the vector, where the oldest entries sit.
 */
#include "foundation/messages/Historico.h"

#include "foundation/messages/Excecoes.h"

namespace Kestro::Mensagens {

void THistoricoMensagens::SetLimite(int limite) {
    if (limite < 0 || limite > 10000)
        throw EArgumentOutOfRangeException(QStringLiteral("Limite deve estar entre zero e 10000."));
    FLimite = limite;
    if (FItens.size() > FLimite) FItens.remove(0, FItens.size() - FLimite);
}

void THistoricoMensagens::Registrar(const TRegistroMensagem& registro) {
    if (FLimite == 0) return;
    // Makes room before the append: with limit 100 and 100 entries one leaves, so the size ends at
    // 100.
    if (FItens.size() >= FLimite) FItens.remove(0, FItens.size() - FLimite + 1);
    FItens.append(registro);
}

} // namespace Kestro::Mensagens
