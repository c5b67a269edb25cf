#pragma once
// The cash count (conferencia): per payment form what the drawer should hold
// and what the operator counted, with the reason for a difference. One record
// serves the shift closing (stored with the shift) and the day closing (in its
// report). Also the input rules both closing screens share: reading the typed
// values and showing them. Everything here works in memory and raises at once.
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "foundation/core/Currency.h"
#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Caixa {

using Kestro::Currency;

struct TConferenciaFormaTurno {
    QString Codigo;    // key of the form
    QString Descricao; // what the screen and the report show
    Currency Esperado;
    Currency Conferido;

    // Conferido - Esperado: positive is a surplus, negative a shortage.
    [[nodiscard]] Currency Diferenca() const { return Conferido - Esperado; }
    bool operator==(const TConferenciaFormaTurno&) const = default;
};

struct TConferenciaTurno {
    int Turno = 0; // legacy shift number; 0 for a day count
    int Terminal = 0;
    int Operador = 0;   // whose drawer is counted
    int Supervisor = 0; // who authorised a difference; 0 none
    QString Motivo;
    QList<TConferenciaFormaTurno> Formas; // in display order

    [[nodiscard]] Currency Diferenca() const;
    // The absolute total difference is 0.005 or more.
    [[nodiscard]] bool PossuiDiferenca() const;
    // EArgumentException, in this order: "Identificacao da conferencia
    // invalida", "Forma de pagamento invalida na conferencia", "Informe o
    // motivo da diferenca do caixa (minimo de 5 caracteres)", "Motivo da
    // diferenca deve ter no maximo 500 caracteres".
    void Validar() const;
    bool operator==(const TConferenciaTurno&) const = default;
};

// 0.005 or more in absolute value: a difference that needs a reason.
[[nodiscard]] bool DiferencaSignificativa(Currency Diferenca);

// Asks for a supervisor's consent; true with the supervisor's code when given.
using TAutorizarSupervisorCaixa = std::function<bool(int& Supervisor)>;

// "Diferenca de caixa exige autorizacao do supervisor" (EInvalidOpException of
// every closing whose count has a difference and no supervisor above 0).
extern const QString MensagemDiferencaExigeSupervisor;

// A typed amount in the Brazilian form: digits with an optional decimal
// comma and at most four decimals, no thousands separator; nothing otherwise.
[[nodiscard]] std::optional<Currency> LerValorConferido(const QString& Texto);
// ",#0.00" in the Brazilian form: 1.234,50; -0,01.
[[nodiscard]] QString ValorComMilhar(Currency Valor);
// The trimmed text as the grid shows it: a valid amount with ",#0.00",
// anything else unchanged.
[[nodiscard]] QString FormatarValorConferido(const QString& Texto);

// The count from the values typed per form (LerValor(i) for Formas[i]) on a
// copy of Base, with the trimmed reason. With Exigir an empty or invalid
// value raises EArgumentException "Informe o valor conferido para <form>" /
// "Valor conferido invalido para <form>"; without it such a form keeps
// Base's counted value (the live differences while typing).
[[nodiscard]] TConferenciaTurno LerConferenciaInformada(const TConferenciaTurno& Base,
                                                        const std::function<QString(int Indice)>& LerValor,
                                                        const QString& Motivo, bool Exigir);

} // namespace Kestro::PDV::Caixa
