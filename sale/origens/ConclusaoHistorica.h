#pragma once
// The stored conclusion of a historic cancellation: what the pre-sale
// cancellation re-proves before it may cancel a finalised pre-sale.
#include <QDateTime>
#include <QString>

namespace Kestro::PDV::Vendas {

struct TConclusaoHistorica {
    QString Pedido;           // 36
    QString PedidoHash;       // 64
    QString ComercialHash;    // 64
    QString ResolucaoHash;    // 64
    QString FiscalTentativa;  // 36
    QString FiscalHash;       // 64
    int Operador = 0;         // > 0
    int Turno = 0;            // 0 without shift control
    int PreVenda = 0;         // 0 when none
    QDateTime ConcluidaEm;    // database time, naive

    // Compact ASCII JSON v1 in the fixed key order; EArgumentException
    // "Conclusao historica incompleta" when a rule of the record fails.
    [[nodiscard]] QString ParaJSON() const;
    // EConvertError "Conclusao historica ilegivel" / "Versao de conclusao
    // historica desconhecida"; then the checks of ParaJSON.
    static TConclusaoHistorica DeJSON(const QString& texto);

    bool operator==(const TConclusaoHistorica&) const = default;
};

// SHA-256 of the UTF-8 bytes, lower-case hexadecimal (the row hash).
[[nodiscard]] QString HashConclusaoHistorica(const QString& dados);

} // namespace Kestro::PDV::Vendas
