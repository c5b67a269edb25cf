#pragma once
// The closing of the terminal's fiscal day: request, the stored closing with
// its hashed report, the finalisation after the commit (reload, print, send;
// each failure a pendency, the day stays closed) and the printing of a stored
// report. The store is TArmazenamentoFechamentoDiaFireDAC.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>

#include "cash/ConferenciaCaixa.h"

namespace Kestro::PDV::Caixa {

struct TPedidoFechamentoDia {
    QString IDAbertura; // the opening to close; empty: the terminal's open day
    int Terminal = 0;
    int Operador = 0;
    int Supervisor = 0;
    int ColunasImpressao = 0; // printer columns of the report; 0 or less: label lines
    bool Automatico = false;
    TConferenciaTurno Conferencia; // empty: no count

    // A manual closing takes operator and supervisor from a count that names
    // a terminal, otherwise from the two closures; no operator becomes the supervisor.
    [[nodiscard]] static TPedidoFechamentoDia Criar(int Terminal, bool Automatico, const TConferenciaTurno& Conferencia,
                                                    const std::function<int()>& ConsultarOperador,
                                                    const std::function<int()>& ConsultarSupervisor);
    [[nodiscard]] bool TemConferencia() const { return !Automatico && Conferencia.Terminal != 0; }
    // "AUTOMATICO" or "MANUAL".
    [[nodiscard]] QString Origem() const;
    // The request's checks in their order (terminal, operator, supervisor,
    // supervisor identification, then the count: its own rules, "Conferencia
    // pertence a outro terminal/operador", "Diferenca de caixa exige
    // autorizacao do supervisor").
    void Validar() const;
    // The stored report: the summary, the opening, the time of the closing,
    // operator, supervisor and shift, the origin and, with a count, the count
    // report (ColunasImpressao, or 42 when that is 0 or less).
    [[nodiscard]] QString MontarRelatorio(const QString& Resumo, const QString& Abertura, const QString& Origem,
                                          const QDateTime& FechadaEm, int Turno) const;
};

struct TFechamentoDia {
    QString IDAbertura; // TB_PDV_DIA.ID closed; empty: nothing to recover
    int Terminal = 0;
    int Operador = 0;
    int Supervisor = 0;
    int Turno = 0; // shift closed with the day; 0 none
    QDate DataMovimento;
    QDateTime FechadaEm;
    QString Origem;
    QString Impressao; // empty until a print was tried; IMPRESSA or FALHOU
    QString ErroImpressao;
    QString Relatorio;
    QString HashRelatorio; // SHA-256 of the UTF-8 report, lower-case hex
    int VersaoRelatorio = 0;
    bool Recuperado = false; // a closing that already existed

    // Report, its hash and version 1.
    void PrepararRelatorio(const QString& Texto);
    // A row without report, hash and version passes; otherwise version 1, a
    // report and its hash: EConvertError "Relatorio de fechamento invalido ou alterado".
    void ValidarRelatorio() const;
    // EArgumentException "Dia pertence a outro terminal"; then Recuperado.
    void RecuperarPorTerminal(int TerminalEsperado);
    // A closing of another movement day becomes empty; then Recuperado.
    void RecuperarPorMovimento(const QDate& Movimento);
    // After the commit: AtualizarMovimento, Imprimir(IDAbertura), Sincronizar,
    // all three always run; each failure goes to RegistrarPendencia("Atualizacao
    // local" / "Relatorio pendente de impressao" / "Sincronizacao pendente",
    // message). EInvalidOpException "Nao ha dia aberto nem fechamento
    // persistido para recuperar" without IDAbertura. Empty closures are skipped.
    void Finalizar(const std::function<void()>& AtualizarMovimento, const std::function<void()>& Sincronizar,
                   const std::function<void(const QString& ID)>& Imprimir,
                   const std::function<void(const QString& Etapa, const QString& Erro)>& RegistrarPendencia) const;
};

// An opening made for a day that only the legacy table holds open: key
// "IMPORTAR_FECHAMENTO:" + ID, signature the SHA-256 of the key, opened at
// midnight of the movement date.
struct TAberturaLegadaParaFechamento {
    QString ID, Chave, Assinatura;
    int Terminal = 0;
    int Operador = 0;
    int Supervisor = 0;
    QDate Movimento;
    QDateTime AbertaEm;

    [[nodiscard]] static TAberturaLegadaParaFechamento Criar(const QString& ID, int Terminal, int Operador,
                                                             int Supervisor, const QDate& Movimento);
};

// Prints a stored closing: EInvalidOpException "Fechamento sem relatorio
// persistido", "Fechamento pertence a outro terminal"; nothing when it was
// printed and this is no reprint. A print failure is marked (a failed
// marking only logged) and raised again; a success is marked.
void ImprimirRelatorioFechamentoDia(
    const QString& ID, const TFechamentoDia& Fechamento, bool Reimprimir,
    const std::function<void(const QString& Texto)>& Imprimir,
    const std::function<void(const QString& ID, bool Sucesso, const QString& Erro)>& MarcarImpressao,
    const std::function<void(const QString& Texto)>& GravarLog, const std::function<int()>& LerTerminal);

// The reprint action of the main window: false without the operator's
// confirmation; EInvalidOpException "Nenhum fechamento disponivel para
// reimpressao" without a closing; otherwise ImprimirFechamento(its opening).
[[nodiscard]] bool ReimprimirFechamentoDiaNaSessao(const std::function<bool()>& Confirmar,
                                                   const std::function<TFechamentoDia()>& UltimoFechamento,
                                                   const std::function<void(const QString& ID)>& ImprimirFechamento);

} // namespace Kestro::PDV::Caixa
