#pragma once
// The state gate every operation of the checkout window passes before it
// runs, and the small checks of closing the program and of the cash
// operations. The facts are read through closures at the moment of checking,
// never from an earlier snapshot. Main thread.
#include <QString>
#include <functional>
#include <initializer_list>

#include "sale/Estados.h"

namespace Kestro::PDV::Caixa {

// Conditions an operation requires, checked in this order (the first unmet
// one is reported).
enum class TEstadoPDV { estCupomFechado, estCupomAberto, estDiaFechado, estPDVBloqueado, estOperadorInformado };

class TEstadosPDV {
public:
    TEstadosPDV() = default;
    TEstadosPDV(std::initializer_list<TEstadoPDV> estados) {
        for (TEstadoPDV e : estados)
            FBits |= Bit(e);
    }
    [[nodiscard]] bool Contem(TEstadoPDV e) const { return (FBits & Bit(e)) != 0; }

private:
    static unsigned Bit(TEstadoPDV e) { return 1u << static_cast<unsigned>(e); }
    unsigned FBits = 0;
};

struct TFatosEstadoPDV {
    std::function<bool()> VendaAberta; // the cash facade: a sale or legacy coupon open on the terminal
    std::function<bool()> CupomAberto; // the selected sale is open (or, without one, a legacy coupon)
    std::function<bool()> DiaFechado;
    // AvaliarViradaMovimento(true, movement date, today's operational date).
    std::function<int()> ViradaMovimento;
    std::function<bool()> Bloqueado;     // the operator locked the terminal
    std::function<int()> CodigoOperador; // 0 or less: no operator
};

// Raises the message of the first unmet condition: EConflitoVenda for the
// coupon conditions, EVenda for the others.
void VerificarEstadosPDV(const TEstadosPDV& verificacoes, const TFatosEstadoPDV& fatos);
// The two rows of estDiaFechado.
void ExigirDiaAberto(const TFatosEstadoPDV& fatos);

// Whether the window may close now: at once when the computer shuts down or
// closing was confirmed; with a sale open the notice runs and the answer is
// no; otherwise the operator's answer, remembered.
[[nodiscard]] bool PodeFecharTela(bool desligarComputador, bool& encerramentoConfirmado,
                                  const std::function<bool()>& temVendaAberta,
                                  const std::function<void()>& avisarVendaAberta,
                                  const std::function<bool()>& confirmarFechamento);

// Before day opening, sangria, suprimento and day closing:
// EInvalidOpException "PDV bloqueado" or "Conclua ou cancele a venda antes da
// operacao de caixa".
void ExigirCaixaLivre(bool bloqueado, const std::function<bool()>& temVendaAberta);

// ExigirSemVendaAberta (shift and day closing) is the cash register's own:
// cash/FechamentoTurno.h.

} // namespace Kestro::PDV::Caixa
