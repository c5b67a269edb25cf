#pragma once
// The opening of a cash shift of an operator on a terminal whose day is
// open: request, result and its signature. The store is
// TArmazenamentoAberturaTurnoFireDAC.
#include <QDateTime>
#include <QString>
#include <functional>

#include "foundation/core/Currency.h"

namespace Kestro::PDV::Caixa {

using Kestro::Currency;

struct TPedidoAberturaTurno {
    QString ID;       // GUID text of the new shift opening, at most 36 characters
    QString Chave;    // command key, at most 64; ID when none
    QString Estacao;  // station (computer) name, 1..200
    int Terminal = 0;
    int Operador = 0;
    int Supervisor = 0;
    int FinalizadoraFundo = 0;  // the cash payment form
    Currency Fundo;             // non-negative, two decimals

    [[nodiscard]] static TPedidoAberturaTurno Criar(const QString& ID, const QString& Chave, const QString& Estacao,
                                                    int Terminal, int Operador, int Supervisor, Currency Fundo,
                                                    int FinalizadoraFundo);
    // SHA-256 (lower-case hex) of [Terminal, Operador, Supervisor,
    // FinalizadoraFundo, "Fundo", "Estacao"] as compact JSON.
    [[nodiscard]] QString Assinatura() const;
};

struct TAberturaTurno {
    QString ID;
    QString IDOperacaoFundo;  // empty when none
    int Numero = 0;           // the legacy shift number (TB_CAIXA_TURNO.ID)
    int Terminal = 0;
    int Operador = 0;
    int Supervisor = 0;
    QDateTime AbertaEm;
    Currency Fundo;
    bool Recuperada = false;
    bool Encerrada = false;  // the legacy shift has a closing time

    // EInvalidOpException "Esta abertura de turno ja foi encerrada" when
    // closed; otherwise Retomar(IDOperacaoFundo) when there is one.
    void RetomarFundo(const std::function<void(const QString& ID)>& Retomar) const;
};

// "FUNDO_TURNO:<terminal>:<shift>": the command key of a shift's fund.
[[nodiscard]] QString ChaveFundoTurno(int Terminal, int Turno);

} // namespace Kestro::PDV::Caixa
