/*
 * Runs the terminal's cash work: opening and closing day and shift, cash movements, receipts,
 * reports and the drawer. Methods draw on the functions in FDependencias and ask its factories for
 * persistence and printer when needed. A typical operation checks the terminal number, builds a
 * request, hands it to persistence and only then prints or notifies. Registering and printing are
 * therefore separate steps, and RetomarComprovante picks up a receipt that was left unprinted.
 * Required functions go through Exigir, while optional ones are tested where they are used and
 * have a fallback.
 */
#include "cash/OperacoesPDV.h"

#include "cash/RelatorioRemoto.h"
#include "foundation/core/Identificador.h"
#include "sale/StatusPDV.h"

namespace Kestro::PDV::Caixa {

namespace {

// Returns the same function by reference so it can be called in the same expression. The reference
// is only as long-lived as the argument, which here is a member of FDependencias. An empty
// function raises with its own name, instead of the anonymous bad_function_call of std::function.
template <typename F>
const F& Exigir(const F& f, const char* nome) {
    if (!f) throw EArgumentNilException(QString::fromUtf8(nome));
    return f;
}

} // namespace

// ---- closures ---------------------------------------------------------------

std::shared_ptr<IPersistenciaOperacoesCaixa> TMovimentacoesCaixaPDV::Persistencia() const {
    // The factory runs at every call. A method that needs several steps on one object must keep
    // the returned pointer, as RetomarComprovantesNaPartida does.
    auto p = Exigir(FDependencias.CriarPersistencia, "CriarPersistencia")();
    if (!p) throw EArgumentNilException(QStringLiteral("Persistencia"));
    return p;
}

// The copies and the tag handling are fixed when the printer is created, so each caller picks them
// for its own kind of text.
std::shared_ptr<IImpressoraOperacoesCaixa> TMovimentacoesCaixaPDV::Impressora(int Vias, bool InterpretarTags) const {
    auto i = Exigir(FDependencias.CriarImpressora, "CriarImpressora")(Vias, InterpretarTags);
    if (!i) throw EArgumentNilException(QStringLiteral("Impressora"));
    return i;
}

// 0 stands for no operator. ValidarPedidoOperacaoCaixa refuses a cash request that carries it,
// whereas supervisor 0 is accepted.
int TMovimentacoesCaixaPDV::Operador() const { return FDependencias.Operador ? FDependencias.Operador() : 0; }
int TMovimentacoesCaixaPDV::Supervisor() const { return FDependencias.Supervisor ? FDependencias.Supervisor() : 0; }

int TMovimentacoesCaixaPDV::FinalizadoraDinheiro() const {
    // The payment form is looked up by this exact name. The number is passed on unchecked; a cash
    // request line with a form below 1 is refused by ValidarPedidoOperacaoCaixa.
    return Exigir(FDependencias.Finalizadora, "Finalizadora")(QStringLiteral("Dinheiro"));
}

void TMovimentacoesCaixaPDV::Log(const QString& Texto) const {
    if (FDependencias.GravarLog) FDependencias.GravarLog(Texto);
}

// ---- queries ----------------------------------------------------------------

int TMovimentacoesCaixaPDV::TerminalAtual() const {
    // Asks LerTerminal at every call and keeps nothing. Without that function, 0 goes to the same
    // validation as any other number.
    return IntegracaoComercial::ValidarNumeroCaixa(FDependencias.LerTerminal ? FDependencias.LerTerminal() : 0);
}

TEstadoDia TMovimentacoesCaixaPDV::EstadoDia() const {
    // The terminal is resolved before persistence is created, so if its validation raises,
    // CriarPersistencia is not called. The other queries that use the terminal keep this order.
    const int terminal = TerminalAtual();
    return Persistencia()->EstadoDia(terminal);
}

bool TMovimentacoesCaixaPDV::VendaAberta() const {
    const int terminal = TerminalAtual();
    return Persistencia()->VendaAberta(terminal);
}

QList<TOperacaoCaixa> TMovimentacoesCaixaPDV::RecebimentosPendentes(int Cliente) const {
    const int terminal = TerminalAtual();
    return Persistencia()->RecebimentosPendentes(terminal, Cliente);
}

QList<TSaldoFinalizadoraSangria> TMovimentacoesCaixaPDV::SaldosSangria(const QDate& Referencia) const {
    const int terminal = TerminalAtual();
    return Persistencia()->SaldosSangria(terminal, Operador(), Referencia);
}

QString TMovimentacoesCaixaPDV::EstadoImpressaoDAV(int DAV) const {
    const int terminal = TerminalAtual();
    return Persistencia()->EstadoImpressaoDAV(terminal, DAV);
}

TResumoDia TMovimentacoesCaixaPDV::ResumoDia(const QDate& Movimento) const {
    const int terminal = TerminalAtual();
    return Persistencia()->ResumoDia(terminal, Movimento);
}

TFechamentoDia TMovimentacoesCaixaPDV::UltimoFechamentoDia() const {
    const int terminal = TerminalAtual();
    return Persistencia()->UltimoFechamentoDia(terminal);
}

TConferenciaTurno TMovimentacoesCaixaPDV::ConferenciaTurno(int Turno) const {
    // Needs no terminal, as the shift number alone is passed on; starting a count below takes the
    // terminal as well.
    return Persistencia()->ConferenciaTurno(Turno);
}

TConferenciaTurno TMovimentacoesCaixaPDV::IniciarConferenciaTurno(int Turno, int Operador) const {
    const int terminal = TerminalAtual();
    // Operador here is the parameter, which hides the method of the same name, so the session's
    // operator is not consulted.
    return Persistencia()->IniciarConferenciaTurno(terminal, Turno, Operador);
}

// ---- day and shift ----------------------------------------------------------

void TMovimentacoesCaixaPDV::RetomarComprovante(const QString& ID, bool ExibirAvisos) const {
    // Registration is idempotent by key: replaying the fund's own request
    // prints its receipt only while it is still unprinted.
    const auto armazenamento = Persistencia()->ArmazenamentoCaixa();
    const TMovimentacoesCaixaPDV copia(FDependencias);
    // Loads the operation by its ID and runs its stored request again. The final false matters:
    // true would take the reprint path in Executar, which prints by ID as a deliberate reprint. A
    // customer receipt resumed this way must still pass Executar's check of the current terminal
    // and operator.
    RetomarComprovanteCaixa(
        ID, [&](const QString& id) { return armazenamento->Carregar(id); },
        [&](const TPedidoOperacaoCaixa& pedido) { (void)copia.Executar(pedido, ExibirAvisos, false); });
}

TAberturaDia TMovimentacoesCaixaPDV::AbrirDia(int Operador, Currency Fundo, const QString& Chave,
                                              bool ExibirAvisos) const {
    const int terminal = TerminalAtual();
    const bool controlaTurno = FDependencias.ControlaTurno && FDependencias.ControlaTurno();
    // The cash form is passed as a function, so it is looked up only if Criar calls it.
    const TPedidoAberturaDia pedido =
        TPedidoAberturaDia::Criar(NovoIdentificador(), Chave, terminal, Operador, Supervisor(), Fundo, controlaTurno,
                                  [this] { return FinalizadoraDinheiro(); });
    const TAberturaDia dia = Persistencia()->AbrirDia(pedido);
    // Runs after persistence has returned the opening. An exception from here therefore does not
    // mean that the day stayed closed.
    dia.RetomarFundo([&](const QString& id) { RetomarComprovante(id, ExibirAvisos); });
    return dia;
}

TAberturaDia TMovimentacoesCaixaPDV::AbrirDiaEAtualizarOperador(int Operador, Currency Fundo, const QString& Chave,
                                                                bool ExibirAvisos) const {
    try {
        const TAberturaDia dia = AbrirDia(Operador, Fundo, Chave, ExibirAvisos);
        // Takes the operator from the returned opening, not from the parameter. A missing
        // AtualizarOperador raises only at this point, after AbrirDia has already completed.
        Exigir(FDependencias.AtualizarOperador, "AtualizarOperador")(dia.Operador);
        return dia;
    } catch (const std::exception& e) {
        // Logs and rethrows with a bare throw, which keeps the exception's original type for the
        // caller.
        Log(QStringLiteral("Erro ao abrir o dia: ") + MensagemExcecao(e));
        throw;
    }
}

TAberturaTurno TMovimentacoesCaixaPDV::AbrirTurno(int Supervisor, int Operador, Currency Fundo, const QString& Chave,
                                                  bool ExibirAvisos) const {
    const int terminal = TerminalAtual();
    const QString estacao = Exigir(FDependencias.LerEstacao, "LerEstacao")();
    // Unlike AbrirDia, the cash form is resolved here at once, so a failed lookup stops the
    // opening before persistence is asked for anything. The supervisor is the parameter, not the
    // session's.
    const TPedidoAberturaTurno pedido = TPedidoAberturaTurno::Criar(NovoIdentificador(), Chave, estacao, terminal,
                                                                    Operador, Supervisor, Fundo, FinalizadoraDinheiro());
    const TAberturaTurno turno = Persistencia()->AbrirTurno(pedido);
    turno.RetomarFundo([&](const QString& id) { RetomarComprovante(id, ExibirAvisos); });
    return turno;
}

TFechamentoTurno TMovimentacoesCaixaPDV::FecharTurno(int Turno, bool Automatico) const {
    // Passes an empty count, so both forms of closing go through the same path.
    return FecharTurno(Turno, Automatico, TConferenciaTurno());
}

TFechamentoTurno TMovimentacoesCaixaPDV::FecharTurno(int Turno, bool Automatico,
                                                     const TConferenciaTurno& Conferencia) const {
    const int terminal = TerminalAtual();
    const TPedidoFechamentoTurno pedido =
        TPedidoFechamentoTurno::Criar(terminal, Turno, Operador(), Supervisor(), Automatico, Conferencia);
    return Persistencia()->FecharTurno(pedido);
}

int TMovimentacoesCaixaPDV::RetomarComprovantesNaPartida(bool ExibirAvisos) const {
    const int terminal = TerminalAtual();
    const auto persistencia = Persistencia();
    (void)persistencia->ExpirarReservasRecebimentoInstanciaAnterior(terminal);
    (void)persistencia->ExpirarReservasDAVInstanciaAnterior(terminal);
    // Read only after both expirations above, so the list reflects reservations already released
    // for this terminal.
    const QStringList ids = persistencia->ComprovantesNaoImpressos(terminal);
    // An exception from one receipt ends the loop and leaves the later IDs untouched.
    for (const QString& id : ids) RetomarComprovante(id, ExibirAvisos);
    // Counts the receipts found, not the ones printed: three IDs give 3 even if the printer
    // refused one and Executar merely reported it as pending.
    return int(ids.size());
}

void TMovimentacoesCaixaPDV::MarcarRelatorioTurno(int Turno, bool Sucesso, const QString& Erro) const {
    const int terminal = TerminalAtual();
    Persistencia()->MarcarRelatorioTurno(terminal, Turno, Sucesso, Erro);
}

TFechamentoDia TMovimentacoesCaixaPDV::FecharDia(bool Automatico) const {
    return FecharDia(Automatico, TConferenciaTurno());
}

TFechamentoDia TMovimentacoesCaixaPDV::FecharDia(bool Automatico, const TConferenciaTurno& Conferencia) const {
    const int terminal = TerminalAtual();
    // Operator and supervisor go in as functions, so Criar decides whether to ask the session for
    // them.
    TPedidoFechamentoDia pedido = TPedidoFechamentoDia::Criar(
        terminal, Automatico, Conferencia, [this] { return Operador(); }, [this] { return Supervisor(); });
    // Set after Criar; without a reader the request keeps the column value it was created with.
    if (FDependencias.LerColunasImpressao) pedido.ColunasImpressao = FDependencias.LerColunasImpressao();
    return Persistencia()->FecharDia(pedido);
}

void TMovimentacoesCaixaPDV::FinalizarFechamento(const TFechamentoDia& Fechamento, bool SuprimirMensagens) const {
    // The callbacks below capture this copy and other locals by reference, so they are valid only
    // while Finalizar runs and must not be stored.
    const TMovimentacoesCaixaPDV copia(FDependencias);
    Fechamento.Finalizar(
        FDependencias.RecarregarMovimentos, FDependencias.EnviarDados,
        [&copia](const QString& id) { copia.ImprimirFechamentoDia(id, false); },
        [&](const QString& etapa, const QString& erro) {
            // The closing is already done here, so a failed step is reported instead of raised.
            // The log is written in either case; SuprimirMensagens silences only the warning.
            Log(QStringLiteral("Dia fechado ") + Fechamento.IDAbertura + QStringLiteral("; ") + etapa +
                QStringLiteral(": ") + erro);
            if (!SuprimirMensagens && FDependencias.ExibirAviso)
                FDependencias.ExibirAviso(QStringLiteral("Dia fechado - pendencia"),
                                          etapa + QStringLiteral(": ") + erro);
        });
}

// Both flags are bool and their order matters: SuprimirMensagens first, Automatico second. If
// FecharDia raises, nothing is finalized.
TFechamentoDia TMovimentacoesCaixaPDV::FecharDiaEFinalizar(bool SuprimirMensagens, bool Automatico) const {
    const TFechamentoDia f = FecharDia(Automatico);
    FinalizarFechamento(f, SuprimirMensagens);
    return f;
}

TFechamentoDia TMovimentacoesCaixaPDV::FecharDiaEFinalizar(const TConferenciaTurno& Conferencia,
                                                           bool SuprimirMensagens) const {
    // A closing with a count is passed on as not automatic.
    const TFechamentoDia f = FecharDia(false, Conferencia);
    FinalizarFechamento(f, SuprimirMensagens);
    return f;
}

void TMovimentacoesCaixaPDV::ImprimirFechamentoDia(const QString& ID, bool Reimprimir) const {
    const auto persistencia = Persistencia();
    const TFechamentoDia f = persistencia->CarregarFechamentoDia(ID);
    // One persistence object loads the closing and records the print result. The report goes out
    // as a single copy through ImprimirRelatorio, and the result is stored under the ID given to
    // the callback.
    ImprimirRelatorioFechamentoDia(
        ID, f, Reimprimir, [this](const QString& texto) { ImprimirRelatorio(texto, 1); },
        [&](const QString& id, bool sucesso, const QString& erro) {
            persistencia->MarcarRelatorioDia(id, sucesso, erro);
        },
        FDependencias.GravarLog, [this] { return TerminalAtual(); });
}

bool TMovimentacoesCaixaPDV::ReimprimirFechamentoDia(const std::function<bool()>& Confirmar) const {
    // Hands over three steps: the confirmation, the search for the last closing, and a print with
    // Reimprimir set to true, which marks it as a deliberate second copy.
    return ReimprimirFechamentoDiaNaSessao(
        Confirmar, [this] { return UltimoFechamentoDia(); },
        [this](const QString& id) { ImprimirFechamentoDia(id, true); });
}

// ---- cash operations --------------------------------------------------------

TPedidoOperacaoCaixa TMovimentacoesCaixaPDV::NovoPedido(TTipoOperacaoCaixa Tipo, const QString& Chave) const {
    const int terminal = TerminalAtual();
    const bool controlaTurno = FDependencias.ControlaTurno && FDependencias.ControlaTurno();
    // Every call makes a new ID, but the key comes from the caller. Since registration happens
    // once per key, two requests with the same key stand for the same command even though their
    // IDs differ. TurnoAberto is called only under shift control.
    return TPedidoOperacaoCaixa::Criar(NovoIdentificador(), Chave, Tipo, terminal, Operador(), Supervisor(),
                                       controlaTurno, FDependencias.TurnoAberto);
}

TResultadoOperacaoCaixa TMovimentacoesCaixaPDV::Dinheiro(TTipoOperacaoCaixa Tipo, Currency Valor, const QString& Chave,
                                                         int Operador, bool ExibirAvisos) const {
    // An empty key gets a fresh one, so repeating such a call counts as a new movement. A caller
    // that may retry has to pass the same key both times.
    TPedidoOperacaoCaixa pedido = NovoPedido(Tipo, Chave.isEmpty() ? NovoIdentificador() : Chave);
    // Only a positive operator replaces the session's: 7 overrides it, while 0 keeps it.
    if (Operador > 0) pedido.Operador = Operador;
    pedido.DefinirMovimentoEmDinheiro(FinalizadoraDinheiro(), Valor);
    return Executar(pedido, ExibirAvisos, false);
}

TResultadoOperacaoCaixa TMovimentacoesCaixaPDV::Executar(const TPedidoOperacaoCaixa& Pedido, bool ExibirAvisos,
                                                         bool Reimpressao) const {
    const auto persistencia = Persistencia();
    std::shared_ptr<IImpressoraOperacoesCaixa> impressora;
    if (Pedido.Tipo == TTipoOperacaoCaixa::ocRecebimentoCliente) {
        // Checked before the printer is created and before anything is registered, so a receipt on
        // the wrong terminal stops with no effect.
        Pedido.ValidarRecebimentoNaSessao([this] { return TerminalAtual(); }, [this] { return Operador(); });
        // Customer receipts come in two copies with tags left uninterpreted, so their stored text
        // is not read as formatting. The other movements print one copy with tags enabled.
        impressora = Impressora(2, false);
    } else {
        impressora = Impressora(1, true);
    }
    TProcessarCaixa processar(persistencia->ArmazenamentoCaixa(), impressora);
    const TResultadoOperacaoCaixa resultado =
        Reimpressao ? processar.Reimprimir(Pedido.ID) : processar.Executar(Pedido);
    // By now the operation is recorded, so a printing or sending problem is reported as pending
    // and the result is still returned. Both cases are logged regardless of ExibirAvisos, which
    // controls only the operator's warnings.
    resultado.NotificarPendencias(
        FDependencias.EnviarDados,
        [&](const QString& id, const QString& erro) {
            Log(QStringLiteral("Comprovante de caixa pendente ") + id + QStringLiteral(": ") + erro);
            if (ExibirAvisos && FDependencias.ExibirAviso)
                FDependencias.ExibirAviso(QStringLiteral("Comprovante pendente"),
                                          QStringLiteral("Movimentacao gravada. Operacao: %1\r\n%2").arg(id, erro));
        },
        [&](const QString& id, const QString& erro) {
            Log(QStringLiteral("Caixa confirmado ") + id + QStringLiteral("; sincronizacao pendente: ") + erro);
            if (ExibirAvisos && FDependencias.ExibirAviso)
                FDependencias.ExibirAviso(QStringLiteral("Sincronizacao pendente"),
                                          QStringLiteral("Movimentacao gravada. ") + erro);
        });
    return resultado;
}

// ---- printer and drawer -----------------------------------------------------

void TMovimentacoesCaixaPDV::AbrirGaveta() const { Impressora(1, true)->AbrirGaveta(); }

void TMovimentacoesCaixaPDV::CortarPapel() const {
    // Without the CorteParcial function a full cut is requested.
    const bool parcial = FDependencias.CorteParcial && FDependencias.CorteParcial();
    Impressora(1, true)->CortarPapel(parcial);
}

// The number of copies goes to ImprimirVias; the printer itself is created for one. Tags must be
// enabled for the prefix below to act as formatting.
void TMovimentacoesCaixaPDV::ImprimirRelatorio(const QString& Texto, int Vias) const {
    // Normal font, left alignment: the report starts from a known state.
    Impressora(1, true)->ImprimirVias(QStringLiteral("</fn></ae>") + Texto, Vias);
}

void TMovimentacoesCaixaPDV::ImprimirRelatorioRemoto(const QString& Texto) const {
    const auto impressora = Impressora(1, true);
    const bool cortaSozinha = FDependencias.ImpressoraCortaPapel && FDependencias.ImpressoraCortaPapel();
    // The cut is sent only when the printer does not cut by itself, otherwise the paper would be
    // cut twice. Capturing the shared pointer by value keeps the printer alive as long as the
    // function exists.
    TProcessarRelatorioRemoto relatorio(impressora, [impressora, cortaSozinha] {
        if (!cortaSozinha) impressora->CortarPapel(true);
    });
    relatorio.Executar(Texto);
}

void TMovimentacoesCaixaPDV::AbrirGavetaVenda(const QString& ID) const {
    const Vendas::TDadosVenda venda = Exigir(FDependencias.RecuperarVenda, "RecuperarVenda")(ID);
    std::shared_ptr<IPersistenciaOperacoesCaixa> persistencia;
    AbrirGavetaDaVenda(
        venda, TerminalAtual(),
        [&](int forma) {
            // Created at the first question about a payment form and reused for the following
            // ones. A sale that raises no such question never creates it.
            if (!persistencia) persistencia = Persistencia();
            return persistencia->FinalizadoraAbreGaveta(forma);
        },
        [this] { AbrirGaveta(); });
}

// ---- DAV and pre-sale -------------------------------------------------------

TImpressaoDAV TMovimentacoesCaixaPDV::ImprimirDAV(int DAV, const QString& Texto, bool Copia) const {
    const int terminal = TerminalAtual();
    // Storage and printer are both obtained before Executar runs, so a failure in either factory
    // stops the DAV before any printing starts.
    TProcessarImpressaoDAV processar(Persistencia()->ArmazenamentoDAV(), Impressora(1, true));
    return processar.Executar(terminal, DAV, Operador(), Texto, Copia);
}

void TMovimentacoesCaixaPDV::CancelarPreVenda(int) const {
    (void)TerminalAtual();
    throw EInvalidOpException(QStringLiteral("Cancelamento da pre-venda indisponivel nesta versao"));
}

} // namespace Kestro::PDV::Caixa
