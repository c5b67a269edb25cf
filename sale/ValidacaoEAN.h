#pragma once
// The rule that decides which EAN codes of a product are written to the local
// catalogue, shared by the back-office product import and the master-data
// upload of the local web service.
#include <QString>
#include <cstdint>

namespace Kestro::PDV::Vendas {

struct TDadosEANImportado {
    QString Codigo;  // trimmed
    QString Unidade; // trimmed
    int32_t Produto = 0;
    int32_t Multiplicador = 0;
};

// Fills `dados` (always: trimmed code and unit, product and multiplier) and
// answers whether the row is to be written. In this order: an empty code is
// skipped (false); a code over 14 characters raises EArgumentException "EAN
// excede 14 caracteres."; a product below 1 "EAN sem produto valido."; an
// empty unit is skipped (false); a multiplier below 1 "EAN com multiplicador
// invalido.". Any thread.
[[nodiscard]] bool CriarEANImportado(const QString& codigo, int32_t produto, const QString& unidade,
                                     int32_t multiplicador, TDadosEANImportado& dados);

} // namespace Kestro::PDV::Vendas
