#pragma once
// What the closing screens receive and the rules behind their confirmation:
// the closing authorisation over the connection module, the context records
// of the day closing, the shift closing and the shift summary built from the
// cash facade and the shift object, the two confirmation sequences, and the
// main window's sale-cancellation command sequence.
//
// Every difference a closing confirms is authorised through the supervisor
// screen, always (never the terminal's optional supervisor confirmation),
// by a validated supervisor whose code is above 0; the day and shift stores
// refuse a difference without one as well.
//
// Main thread. The contexts keep copies of the facade (a value record) and a
// pointer to the shift object and the connection module, which the main
// window keeps for the life of the screens.
#include <QString>
#include <functional>

#include "cash/ConferenciaCaixa.h"
#include "cash/OperacoesPDV.h"
#include "cash/OperacoesTurno.h"
#include "cash/RelatorioResumoTurno.h"
#include "cash/ResumoDia.h"

namespace Kestro::PDV::Infraestrutura {
class TDtmConexao;
}

namespace Kestro::PDV::Caixa {

struct TAutorizacaoFechamentoCaixa {
    std::function<int()> Operador;   // the connection module's current operator
    std::function<int()> Supervisor; // and current supervisor
    // The terminal's supervisor validation (passes without asking unless
    // ConfirmaSupervisor is "S"); kept for the screens that may use it.
    TAutorizarSupervisorCaixa AutorizarSupervisor;
    // Always the supervisor screen; true only with a validated supervisor above 0.
    TAutorizarSupervisorCaixa ExigirSupervisor;
};

// Over the connection module's supervisor validations and current users.
[[nodiscard]] TAutorizacaoFechamentoCaixa CriarAutorizacaoFechamentoCaixa(Infraestrutura::TDtmConexao& Conexao);

struct TContextoFechamentoDia {
    std::function<TResumoDia()> Resumo;
    std::function<QString()> ResumoFiscal; // may be empty
    std::function<int()> Terminal;
    std::function<int()> Operador;
    TAutorizarSupervisorCaixa Autorizar;
    std::function<void(const TConferenciaTurno&)> Fechar;
    std::function<void(const QString& Texto)> ImprimirResumo;
};

struct TContextoFechamentoTurno {
    std::function<TConferenciaTurno()> IniciarConferencia;
    std::function<QString()> ResumoFiscal; // may be empty
    std::function<int()> CodigoSupervisor;
    TAutorizarSupervisorCaixa AutorizarDiferenca;
    std::function<void(const TConferenciaTurno&)> Fechar;
    std::function<void(int Turno)> Imprimir;
    std::function<void(int Turno, const QString& Erro)> MarcarFalhaImpressao;
};

struct TContextoResumoTurno {
    std::function<int()> TurnoAberto;
    std::function<TTurnoInfo(int Turno)> LerTurno;
    TConsultasRelatorioResumoTurno Relatorio;
    std::function<void(int Turno)> RecuperarFechamento; // the automatic closing of a closed shift
    std::function<void(const QString& Texto)> ImprimirRelatorio;
    std::function<void(int Turno, bool Sucesso, const QString& Erro)> MarcarRelatorio;
};

// Summary of the current day, the facade's closing with the count and its
// pendencies shown, the summary printed in one copy; the supervisor screen.
[[nodiscard]] TContextoFechamentoDia CriarContextoFechamentoDia(const TMovimentacoesCaixaPDV& Caixa,
                                                                const TAutorizacaoFechamentoCaixa& Autorizacao,
                                                                std::function<QString()> ResumoFiscal);
// The open shift's count, its manual closing, the print failure recorded;
// a difference authorised through the supervisor screen.
[[nodiscard]] TContextoFechamentoTurno CriarContextoFechamentoTurno(const TMovimentacoesCaixaPDV& Caixa,
                                                                    const TTurno& Turno,
                                                                    const TAutorizacaoFechamentoCaixa& Autorizacao,
                                                                    std::function<QString()> ResumoFiscal,
                                                                    std::function<void(int Turno)> Imprimir);
[[nodiscard]] TContextoResumoTurno CriarContextoResumoTurno(const TMovimentacoesCaixaPDV& Caixa, const TTurno& Turno);

// The day dialog's confirmation: without a current operator the supervisor
// authorises first and becomes operator and supervisor; then the strict
// reading (Ler), EArgumentException "Confirme que os valores foram contados
// antes de fechar o dia" unless Conferido, the operator's confirmation, and
// for a difference the supervisor (when none yet). False when refused.
[[nodiscard]] bool ConfirmarFechamentoDia(TConferenciaTurno& Conferencia, bool Conferido,
                                          const TAutorizarSupervisorCaixa& Autorizar,
                                          const std::function<bool()>& Confirmar,
                                          const std::function<TConferenciaTurno()>& Ler);
// The shift dialog's: the count's rules, EArgumentException "Confirme que os
// valores foram contados antes de fechar o turno", the confirmation, the
// supervisor for every difference (none without one), then Fechar.
[[nodiscard]] bool ConfirmarFechamentoTurno(TConferenciaTurno& Conferencia, bool Conferido,
                                            const std::function<bool()>& Confirmar,
                                            const std::function<void(const TConferenciaTurno&)>& Fechar,
                                            const TAutorizarSupervisorCaixa& AutorizarDiferenca);

// The main window's "Cancelar cupom" sequence.
struct TPassosCancelarVenda {
    std::function<QString()> VendaSelecionada;
    std::function<void()> VerificarEstado; // terminal not blocked, operator signed in
    std::function<void()> SemVenda;
    std::function<void()> NaoConcluido; // the window warns "Cancelamento não concluído."
    std::function<void()> Concluido;
    std::function<void()> AtualizarTela;
    std::function<void()> AtualizarSelecao;
    std::function<void(const QString& ID)> LimparVenda;
    std::function<bool(const QString& ID)> AbrirCancelamento;
};
void CancelarVendaSelecionada(const TPassosCancelarVenda& Passos);

} // namespace Kestro::PDV::Caixa
