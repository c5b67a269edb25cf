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

// LEGADO_ECF / LEGADO_EMISSAO of the sale row.
TChaveLegada LerChaveLegada(TUnidadeTrabalho& unidade, const QString& venda);

inline BancoDados::TValor NuloSeZero(int64_t v) { return v == 0 ? BancoDados::TValor() : BancoDados::TValor(v); }
inline BancoDados::TValor NuloSeVazio(const QString& t) {
    return t.isEmpty() ? BancoDados::TValor() : BancoDados::TValor(t);
}

// "dd/mm/yyyy hh:nn:ss".
QString FormatarDataHora(const QDateTime& momento);

} // namespace Kestro::PDV::Vendas::Interno
