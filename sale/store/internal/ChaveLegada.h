#pragma once
// Reading the legacy coupon key of a sale and small value helpers shared by
// the projections and the store.
#include <QDateTime>
#include <QString>
#include <optional>

#include "foundation/database/Valor.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Vendas::Interno {

struct TChaveLegada {
    bool VendaExiste = false;
    std::optional<int> ECF;
    QDateTime Emissao; // invalid while unset

    [[nodiscard]] bool Definida() const { return Emissao.isValid(); }
};

// LEGADO_ECF / LEGADO_EMISSAO of the sale row, read once per command: the
// unit of work remembers them.
TChaveLegada LerChaveLegada(TUnidadeTrabalho& unidade, const QString& venda);
// Tells the unit of work the key it read or wrote.
void LembrarChaveLegada(TUnidadeTrabalho& unidade, const QString& venda, const TChaveLegada& chave);

// What the legacy coupon holds before this write, when the store knows it
// (null: the projection reads what it needs).
[[nodiscard]] const TVendaProjetada* VendaProjetada(const TUnidadeTrabalho& unidade, const QString& venda);

inline BancoDados::TValor NuloSeZero(int64_t v) { return v == 0 ? BancoDados::TValor() : BancoDados::TValor(v); }
inline BancoDados::TValor NuloSeVazio(const QString& t) {
    return t.isEmpty() ? BancoDados::TValor() : BancoDados::TValor(t);
}

// "dd/mm/yyyy hh:nn:ss".
QString FormatarDataHora(const QDateTime& momento);

} // namespace Kestro::PDV::Vendas::Interno
