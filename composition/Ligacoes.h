#pragma once
// The records of closures the composition hands its modules. Each closure a
// module cannot do without is named here, so a composition that leaves one
// empty stops the start-up before the module is created, with its name,
// instead of failing later where the closure is called.
#include <QString>
#include <QStringList>
#include <vector>

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Composicao {

KESTRO_DECLARAR_EXCECAO(EComposicaoIncompleta, Exception);

// One required closure: "Record.Member" and whether it is filled.
struct TLigacao {
    QString Nome;
    bool Preenchida = false;
};

// The names of the empty ones, in the order given.
QStringList LigacoesVazias(const std::vector<TLigacao>& ligacoes);
// Raises EComposicaoIncompleta "Composição do programa incompleta: falta <nomes>." when any is empty.
void ExigirLigacoes(const std::vector<TLigacao>& ligacoes);

} // namespace Kestro::PDV::Composicao
