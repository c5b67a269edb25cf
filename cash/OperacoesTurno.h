#pragma once
// TTurno: the shift facade the main window holds. It opens a shift through
// the cash-register facade (and makes the shift's operator the signed-in
// one) and answers every shift question through IConsultasTurno.
#include <QString>
#include <functional>
#include <memory>

#include "cash/AberturaTurno.h"
#include "cash/DadosTurno.h"

namespace Kestro::PDV::Caixa {

using TAbrirTurnoPDV = std::function<TAberturaTurno(int Supervisor, int Operador, Currency Fundo,
                                                    const QString& Chave, bool ExibirAvisos)>;

// Filled by the composition.
struct TDependenciasOperacoesTurno {
    std::shared_ptr<IConsultasTurno> Consultas;      // CriarConsultasTurno
    std::function<bool()> DiaAberto;                 // the facade's EstadoDia().Aberto
    TAbrirTurnoPDV AbrirTurno;                       // the facade's AbrirTurno
    std::function<void(int Operador)> AtualizarOperador;  // the window's signed-in operator
};

class TTurno {
public:
    // EArgumentNilException "Consultas" without the port.
    explicit TTurno(TDependenciasOperacoesTurno Dependencias);

    bool DiaAberto() const;
    // Opens (or replays) the shift, then makes its operator the current one;
    // failures of the opening propagate unchanged.
    TAberturaTurno AbrirTurno(int IDSupervisor, int IDOperador, Currency ValorFundo, const QString& Chave,
                              bool ExibirAvisos);

    TTurnoInfo LerTurno(int TurnoID) const { return FDependencias.Consultas->LerTurno(TurnoID); }
    int TurnoAberto() const { return FDependencias.Consultas->TurnoAberto(); }
    bool GetControlaTurno() const { return FDependencias.Consultas->GetControlaTurno(); }
    QList<TMovimentoResumoTurno> MovimentosResumo(int TurnoID, TTipoLancamento Tipo) const {
        return FDependencias.Consultas->MovimentosResumo(TurnoID, Tipo);
    }
    Currency TotalTipo(int TurnoID, TTipoLancamento Tipo) const {
        return FDependencias.Consultas->TotalTipo(TurnoID, Tipo);
    }
    QList<TCartaoResumoTurno> CartoesResumo(const TTurnoInfo& Turno, const QString& Tipo) const {
        return FDependencias.Consultas->CartoesResumo(Turno, Tipo);
    }
    Currency GetTotalCartoes(const TTurnoInfo& Turno, const QString& Tipo) const {
        return FDependencias.Consultas->GetTotalCartoes(Turno, Tipo);
    }
    int GetTotalTicketCartoes(const TTurnoInfo& Turno, const QString& Tipo) const {
        return FDependencias.Consultas->GetTotalTicketCartoes(Turno, Tipo);
    }
    Currency GetTotalDescontosItens(const TTurnoInfo& Turno) const {
        return FDependencias.Consultas->GetTotalDescontosItens(Turno);
    }
    Currency GetTotalDescontosCupom(const TTurnoInfo& Turno) const {
        return FDependencias.Consultas->GetTotalDescontosCupom(Turno);
    }

private:
    TDependenciasOperacoesTurno FDependencias;
};

} // namespace Kestro::PDV::Caixa
