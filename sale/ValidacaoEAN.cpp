/*
 * Trims and screens one product code row, telling a row to skip (false) from a bad one
 * (exception).
 */
#include "sale/ValidacaoEAN.h"

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Vendas {

bool CriarEANImportado(const QString& codigo, int32_t produto, const QString& unidade, int32_t multiplicador,
                       TDadosEANImportado& dados) {
    // Filled before the checks, so the caller has the trimmed values even when the row is skipped
    // or refused.
    dados = {codigo.trimmed(), unidade.trimmed(), produto, multiplicador};
    if (dados.Codigo.isEmpty()) return false;
    if (dados.Codigo.size() > 14) throw EArgumentException(QStringLiteral("EAN excede 14 caracteres."));
    if (produto < 1) throw EArgumentException(QStringLiteral("EAN sem produto valido."));
    if (dados.Unidade.isEmpty()) return false;
    if (multiplicador < 1) throw EArgumentException(QStringLiteral("EAN com multiplicador invalido."));
    return true;
}

} // namespace Kestro::PDV::Vendas
