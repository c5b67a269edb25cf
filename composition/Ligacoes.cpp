/*
 * Reduces a list of required closures to the names left unfilled and raises one exception naming
 * them together, so a single failed start shows all the gaps.
 */
#include "composition/Ligacoes.h"

namespace Kestro::PDV::Composicao {

QStringList LigacoesVazias(const std::vector<TLigacao>& ligacoes) {
    QStringList vazias;
    for (const TLigacao& l : ligacoes)
        if (!l.Preenchida) vazias << l.Nome;
    return vazias;
}

void ExigirLigacoes(const std::vector<TLigacao>& ligacoes) {
    const QStringList vazias = LigacoesVazias(ligacoes);
    if (!vazias.isEmpty())
        throw EComposicaoIncompleta(
            QStringLiteral("Composição do programa incompleta: falta %1.").arg(vazias.join(QStringLiteral(", "))));
}

} // namespace Kestro::PDV::Composicao
