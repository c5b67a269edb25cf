#pragma once
// TMovimentacoesCaixaPDV: the single entry point through which the rest of
// the program drives the terminal's cash register: the day and shift
// openings, counts and closings with their reports, the day summary,
// sangria, suprimento and customer receipts, the drawer, paper cuts, text
// reports and DAV printing. It holds nothing but the record of
// closures the composition hands it (TDependenciasOperacoesCaixa); every
// operation takes a fresh persistence port (IPersistenciaOperacoesCaixa) and,
// when it prints, a fresh cash printer, and lets both go at the end.
//
// Threads: the main thread (the local web service hands its day operations
// over to it). Blocks on the database and the printer. Every terminal-bound
// operation first checks the terminal number ("Configure o numero do caixa
// antes de operar."). Store and sale-service failures propagate unchanged; a
// failed receipt print or back-office sending after a registration does not:
// it is logged and, with ExibirAvisos, shown as a pendency.
#include <QDate>
#include <QList>
#include <QStringList>
#include <QString>
#include <functional>
#include <memory>

#include "cash/AberturaDia.h"
#include "cash/AberturaTurno.h"
#include "cash/ConferenciaCaixa.h"
#include "cash/FechamentoDia.h"
#include "cash/FechamentoTurno.h"
#include "cash/ImpressaoDAV.h"
#include "cash/ImpressoraCaixa.h"
#include "cash/Movimentos.h"
#include "cash/ProcessarCaixa.h"
#include "cash/ResumoDia.h"
#include "sale/DadosVenda.h"
#include "sale/EstadoDia.h"

namespace Kestro::PDV::Caixa {

// What one facade call uses of the database. A port lives for one call and
// owns its local connection; each operation uses one store over it. Blocks;
// raises the stores' exceptions.
class IPersistenciaOperacoesCaixa {
public:
    virtual ~IPersistenciaOperacoesCaixa() = default;
    // TB_ECF_MOVIMENTO of the terminal: EInvalidOpException "Situacao do dia
    // invalida no terminal" for a flag other than S/N, "Dia aberto sem data
    // de movimento" for an open day without date.
    virtual TEstadoDia EstadoDia(int Terminal) = 0;
    // The terminal's highest legacy COO and CCF.
    virtual TContadoresDocumentos Contadores(int Terminal) = 0;
    virtual TAberturaDia AbrirDia(const TPedidoAberturaDia& Pedido) = 0;
    virtual TAberturaTurno AbrirTurno(const TPedidoAberturaTurno& Pedido) = 0;
    virtual TFechamentoTurno FecharTurno(const TPedidoFechamentoTurno& Pedido) = 0;
    // The count to fill in for the shift, and the count stored with it.
    virtual TConferenciaTurno IniciarConferenciaTurno(int Terminal, int Turno, int Operador) = 0;
    virtual TConferenciaTurno ConferenciaTurno(int Turno) = 0;
    virtual TFechamentoDia FecharDia(const TPedidoFechamentoDia& Pedido) = 0;
    virtual TFechamentoDia UltimoFechamentoDia(int Terminal) = 0;
    // EConvertError "Relatorio de fechamento invalido ou alterado" for a tampered report.
    virtual TFechamentoDia CarregarFechamentoDia(const QString& ID) = 0;
    virtual void MarcarRelatorioDia(const QString& ID, bool Sucesso, const QString& Erro) = 0;
    virtual void MarcarRelatorioTurno(int Terminal, int Turno, bool Sucesso, const QString& Erro) = 0;
    // The day summary in a snapshot; an invalid Movimento is the current movement day.
    virtual TResumoDia ResumoDia(int Terminal, const QDate& Movimento) = 0;
    // A sale in editing or payment, or an open legacy coupon, on the terminal.
    virtual bool VendaAberta(int Terminal) = 0;
    virtual bool FinalizadoraAbreGaveta(int Forma) = 0;
    // A store on the port's connection (it keeps the connection alive).
    virtual std::shared_ptr<IArmazenamentoCaixa> ArmazenamentoCaixa() = 0;
    virtual QList<TOperacaoCaixa> RecebimentosPendentes(int Terminal, int Cliente) = 0;
    // TArmazenamentoCaixaFireDAC::ComprovantesNaoImpressos and ::ExpirarReservasRecebimentoInstanciaAnterior.
    virtual QStringList ComprovantesNaoImpressos(int Terminal) = 0;
    virtual int ExpirarReservasRecebimentoInstanciaAnterior(int Terminal) = 0;
    // Per payment form of the operator's day: what a sangria may take.
    virtual QList<TSaldoFinalizadoraSangria> SaldosSangria(int Terminal, int Operador, const QDate& Referencia) = 0;
    virtual QString EstadoImpressaoDAV(int Terminal, int DAV) = 0;
    // TImpressaoDAVFireDAC::ExpirarReservasInstanciaAnterior.
    virtual int ExpirarReservasDAVInstanciaAnterior(int Terminal) = 0;
    virtual std::shared_ptr<IArmazenamentoImpressaoDAV> ArmazenamentoDAV() = 0;
};

// The closures the composition fills (see each line for what it supplies).
struct TDependenciasOperacoesCaixa {
    std::function<int()> LerTerminal;          // terminal number of the configuration
    std::function<int()> Operador;             // current operator, 0 = none
    std::function<int()> Supervisor;           // current supervisor, 0 = none
    std::function<int()> TurnoAberto;          // TTurno::TurnoAberto
    std::function<int()> LerColunasImpressao;  // printer columns (day-closing report); may be empty
    std::function<bool()> ControlaTurno;       // TTurno::GetControlaTurno
    std::function<bool()> CorteParcial;        // partial (true) or full cut in CortarPapel
    std::function<bool()> ImpressoraCortaPapel;  // the printer cuts at the end of every text
    std::function<int(const QString& Nome)> Finalizadora;  // payment form id by name ("Dinheiro")
    std::function<void(int Operador)> AtualizarOperador;   // reload the cash movement, set the operator
    std::function<void()> RecarregarMovimentos;            // TDtmConexao::RecarregarMovimentoCaixa
    std::function<void()> EnviarDados;                     // starts the back-office sending; may be empty
    std::function<Vendas::TDadosVenda(const QString& ID)> RecuperarVenda;  // TServicoVendas::Recuperar
    std::function<std::shared_ptr<IImpressoraOperacoesCaixa>(int Vias, bool InterpretarTags)> CriarImpressora;
    std::function<std::shared_ptr<IPersistenciaOperacoesCaixa>()> CriarPersistencia;
    std::function<QString()> LerEstacao;                   // computer name, written with a new shift
    std::function<void(const QString& Texto)> GravarLog;   // RegistrarLogPDV without category
    std::function<void(const QString& Titulo, const QString& Texto)> ExibirAviso;  // TMensagemControl::ShowAviso
};

class TMovimentacoesCaixaPDV {
public:
    TMovimentacoesCaixaPDV() = default;
    explicit TMovimentacoesCaixaPDV(TDependenciasOperacoesCaixa Dependencias) : FDependencias(std::move(Dependencias)) {}

    const TDependenciasOperacoesCaixa& Dependencias() const { return FDependencias; }

    // ---- queries ----
    // EArgumentException "Configure o numero do caixa antes de operar." for 0 or less.
    int TerminalAtual() const;
    TEstadoDia EstadoDia() const;
    bool VendaAberta() const;
    QList<TOperacaoCaixa> RecebimentosPendentes(int Cliente) const;
    // The signed-in operator's balances on that day (the sangria screen).
    QList<TSaldoFinalizadoraSangria> SaldosSangria(const QDate& Referencia) const;
    QString EstadoImpressaoDAV(int DAV) const;
    // The day summary; an invalid Movimento is the terminal's current movement day.
    TResumoDia ResumoDia(const QDate& Movimento = {}) const;
    TFechamentoDia UltimoFechamentoDia() const;
    // The stored count of a shift (no terminal check).
    TConferenciaTurno ConferenciaTurno(int Turno) const;
    // The count to fill in for the shift (its opening operator when Operador is 0).
    TConferenciaTurno IniciarConferenciaTurno(int Turno, int Operador) const;

    // ---- day and shift ----
    // Opens (or replays under Chave) the day, then prints the fund receipt
    // still unprinted. EInvalidOpException "Esta abertura ja foi encerrada"
    // for a replay of a day since closed.
    TAberturaDia AbrirDia(int Operador, Currency Fundo, const QString& Chave, bool ExibirAvisos) const;
    // AbrirDia, then the day's operator becomes the current one; a failure is
    // logged as "Erro ao abrir o dia: <message>" and raised again.
    TAberturaDia AbrirDiaEAtualizarOperador(int Operador, Currency Fundo, const QString& Chave,
                                            bool ExibirAvisos) const;
    TAberturaTurno AbrirTurno(int Supervisor, int Operador, Currency Fundo, const QString& Chave,
                              bool ExibirAvisos) const;
    // Closes the shift with the current operator and supervisor (a manual
    // count brings its own); without a count, or with an empty one.
    TFechamentoTurno FecharTurno(int Turno, bool Automatico) const;
    TFechamentoTurno FecharTurno(int Turno, bool Automatico, const TConferenciaTurno& Conferencia) const;
    void MarcarRelatorioTurno(int Turno, bool Sucesso, const QString& Erro) const;
    // At the program's start, once the single-instance guard proved the
    // earlier copy gone: the customer receipts it was printing become
    // uncertain at once (the customer-account screen offers their reprint),
    // so do the DAVs it was printing (the supervisor's explicit copy allowed
    // at once), and the receipts of the movement day's sangrias and suprimentos (the
    // openings' funds among them) it registered and never printed print now.
    // A failed print is a pendency as in Executar. Returns how many printed.
    int RetomarComprovantesNaPartida(bool ExibirAvisos) const;
    // Closes the terminal's day (and its open shift) in one transaction. The
    // connection module's day turnover calls FecharDia(true) and reloads
    // the movement itself; nothing is printed or sent.
    TFechamentoDia FecharDia(bool Automatico) const;
    TFechamentoDia FecharDia(bool Automatico, const TConferenciaTurno& Conferencia) const;
    // FecharDia, then after the commit: reload the cash movement, print the
    // stored report (once), start the back-office sending. A failure of
    // these steps is a pendency: logged as "Dia fechado <ID>; <etapa>:
    // <erro>" and, unless SuprimirMensagens, shown titled "Dia fechado -
    // pendencia"; the day stays closed. The count form is always manual.
    TFechamentoDia FecharDiaEFinalizar(bool SuprimirMensagens, bool Automatico) const;
    TFechamentoDia FecharDiaEFinalizar(const TConferenciaTurno& Conferencia, bool SuprimirMensagens) const;
    // Prints the stored report of the closing (checked against its hash),
    // once unless Reimprimir, and records the result.
    void ImprimirFechamentoDia(const QString& ID, bool Reimprimir) const;
    // The main window's "Reimprimir fechamento do dia": false without the
    // operator's confirmation; EInvalidOpException "Nenhum fechamento
    // disponivel para reimpressao".
    bool ReimprimirFechamentoDia(const std::function<bool()>& Confirmar) const;

    // ---- cash operations ----
    // A request of the kind with a new ID, the key, the terminal, the current
    // operator and supervisor, and the open shift under shift control.
    TPedidoOperacaoCaixa NovoPedido(TTipoOperacaoCaixa Tipo, const QString& Chave) const;
    // One cash line in the form "Dinheiro". An empty key takes a new one
    // (so the call is not repeatable); Operador > 0 replaces the current one.
    TResultadoOperacaoCaixa Dinheiro(TTipoOperacaoCaixa Tipo, Currency Valor, const QString& Chave, int Operador,
                                     bool ExibirAvisos) const;
    // Registers once per key and prints: sangria and suprimento in one copy
    // with tags, a customer receipt in two copies literally (after checking
    // it belongs to this terminal and an operator is signed in).
    TResultadoOperacaoCaixa Executar(const TPedidoOperacaoCaixa& Pedido, bool ExibirAvisos, bool Reimpressao) const;

    // ---- printer and drawer ----
    void AbrirGaveta() const;
    void CortarPapel() const;
    void ImprimirRelatorio(const QString& Texto, int Vias) const;
    // Split at "/CORTE" lines; between copies a partial cut unless the printer cuts by itself.
    void ImprimirRelatorioRemoto(const QString& Texto) const;
    // Opens the drawer for a concluded sale paid in a form that opens it;
    // EInvalidOpException "Gaveta de venda de outro terminal".
    void AbrirGavetaVenda(const QString& ID) const;

    // ---- DAV and pre-sale ----
    TImpressaoDAV ImprimirDAV(int DAV, const QString& Texto, bool Copia) const;
    // EInvalidOpException "Cancelamento da pre-venda indisponivel nesta versao".
    void CancelarPreVenda(int PreVenda) const;

private:
    std::shared_ptr<IPersistenciaOperacoesCaixa> Persistencia() const;
    std::shared_ptr<IImpressoraOperacoesCaixa> Impressora(int Vias, bool InterpretarTags) const;
    int Operador() const;
    int Supervisor() const;
    int FinalizadoraDinheiro() const;
    void RetomarComprovante(const QString& ID, bool ExibirAvisos) const;
    void FinalizarFechamento(const TFechamentoDia& Fechamento, bool SuprimirMensagens) const;
    void Log(const QString& Texto) const;

    TDependenciasOperacoesCaixa FDependencias;
};

} // namespace Kestro::PDV::Caixa
