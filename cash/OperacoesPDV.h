#pragma once
// TMovimentacoesCaixaPDV: the single entry point through which the rest of
// the program drives the terminal's cash register: the day and shift
// openings, sangria, suprimento and customer receipts, the drawer, paper
// cuts, text reports and DAV printing. It holds nothing but the record of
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
#include <QString>
#include <functional>
#include <memory>

#include "cash/AberturaDia.h"
#include "cash/AberturaTurno.h"
#include "cash/ImpressaoDAV.h"
#include "cash/ImpressoraCaixa.h"
#include "cash/Movimentos.h"
#include "cash/ProcessarCaixa.h"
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
    virtual TAberturaDia AbrirDia(const TPedidoAberturaDia& Pedido) = 0;
    virtual TAberturaTurno AbrirTurno(const TPedidoAberturaTurno& Pedido) = 0;
    // A sale in editing or payment, or an open legacy coupon, on the terminal.
    virtual bool VendaAberta(int Terminal) = 0;
    virtual bool FinalizadoraAbreGaveta(int Forma) = 0;
    // A store on the port's connection (it keeps the connection alive).
    virtual std::shared_ptr<IArmazenamentoCaixa> ArmazenamentoCaixa() = 0;
    virtual QList<TOperacaoCaixa> RecebimentosPendentes(int Terminal, int Cliente) = 0;
    // Per payment form of the operator's day: what a sangria may take.
    virtual QList<TSaldoFinalizadoraSangria> SaldosSangria(int Terminal, int Operador, const QDate& Referencia) = 0;
    virtual QString EstadoImpressaoDAV(int Terminal, int DAV) = 0;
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
    void Log(const QString& Texto) const;

    TDependenciasOperacoesCaixa FDependencias;
};

} // namespace Kestro::PDV::Caixa
