#pragma once
// The opening of the terminal's fiscal day (the movement day): request,
// result and its signature. The store is TArmazenamentoAberturaDiaFireDAC.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

#include "foundation/core/Currency.h"
#include "sale/EstadoDia.h"

namespace Kestro::PDV::Caixa {

using Kestro::Currency;

struct TPedidoAberturaDia {
    QString ID;     // GUID text of the new opening, at most 36 characters
    QString Chave;  // the caller's command key, at most 64; ID when none
    int Terminal = 0;
    int Operador = 0;
    int Supervisor = 0;
    int FinalizadoraFundo = 0;  // the cash payment form
    Currency Fundo;             // non-negative, two decimals

    // With shift control the fund belongs to the shift opening and the day's
    // fund stays 0; FinalizadoraFundo is always ConsultarFinalizadora's answer.
    [[nodiscard]] static TPedidoAberturaDia Criar(const QString& ID, const QString& Chave, int Terminal, int Operador,
                                                  int Supervisor, Currency Fundo, bool ControlaTurno,
                                                  const std::function<int()>& ConsultarFinalizadora);
    // SHA-256 (lower-case hex) of [Terminal, Operador, Supervisor,
    // FinalizadoraFundo, "Fundo"] as compact JSON; ID and key stay out.
    [[nodiscard]] QString Assinatura() const;
};

// The signature of an opening: SHA-256 (lower-case hex) of the compact JSON
// array [Terminal, Operador, Supervisor, FinalizadoraFundo, "Fundo", textos...].
[[nodiscard]] QString AssinaturaAbertura(int Terminal, int Operador, int Supervisor, int FinalizadoraFundo,
                                         Currency Fundo, const QStringList& Textos = {});

struct TAberturaDia {
    QString ID;
    QString IDOperacaoFundo;  // the fund's cash operation; empty when none
    int Terminal = 0;
    int Operador = 0;
    int Supervisor = 0;
    QDate DataMovimento;
    QDateTime AbertaEm;
    Currency Fundo;
    bool Recuperada = false;  // the opening already existed or a legacy open day was adopted
    bool Encerrada = false;   // the opening is closed

    // EInvalidOpException "Esta abertura ja foi encerrada" when closed;
    // otherwise Retomar(IDOperacaoFundo) when there is a fund operation.
    void RetomarFundo(const std::function<void(const QString& ID)>& Retomar) const;
};

} // namespace Kestro::PDV::Caixa
