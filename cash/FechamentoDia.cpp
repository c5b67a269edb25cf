/*
 * Carries the closing of a cash day from the request to the printed report. A request is created,
 * validated and turned into report text; the closing record then keeps that text with a hash that
 * reveals later changes. Once the closing is stored, Finalizar runs the follow-up steps, whose
 * failures are noted as pending and do not undo it. Database, printer and user prompts are reached
 * only through functions passed in by the caller.
 */
#include "cash/FechamentoDia.h"
#include "foundation/core/PontoFalha.h"

#include "cash/ComprovanteCaixa.h"
#include "cash/FechamentoTurno.h"
#include "foundation/core/Hash.h"

namespace Kestro::PDV::Caixa {

TPedidoFechamentoDia TPedidoFechamentoDia::Criar(int Terminal, bool Automatico, const TConferenciaTurno& Conferencia,
                                                 const std::function<int()>& ConsultarOperador,
                                                 const std::function<int()>& ConsultarSupervisor) {
    TPedidoFechamentoDia p;
    p.Terminal = Terminal;
    p.Automatico = Automatico;
    p.Conferencia = Conferencia;
    // An automatic closing asks nobody: it returns before either function is consulted, and
    // Validar accepts it with operator 0.
    if (Automatico) return p;
    // A terminal other than 0 marks a count that was really taken. Its people are used instead of
    // asking again, because Validar demands that the request and the count name the same operator.
    if (Conferencia.Terminal != 0) {
        p.Operador = Conferencia.Operador;
        p.Supervisor = Conferencia.Supervisor;
    } else {
        p.Operador = ConsultarOperador ? ConsultarOperador() : 0;
        p.Supervisor = ConsultarSupervisor ? ConsultarSupervisor() : 0;
    }
    // The supervisor stands in for a missing operator: operator 0 with supervisor 7 gives 7 for
    // both. If both are 0, Validar refuses a manual closing.
    if (p.Operador == 0) p.Operador = p.Supervisor;
    return p;
}

QString TPedidoFechamentoDia::Origem() const {
    return QString::fromUtf16(Automatico ? OrigemAutomatico : OrigemManual);
}

// The request's own numbers are checked first, then the count by its own rules, and last whether
// the two belong together. Supervisor 0 is accepted as long as the count shows no significant
// difference.
void TPedidoFechamentoDia::Validar() const {
    if (Terminal < 1 || Terminal > 32767)
        throw EArgumentException(
            QStringLiteral("Terminal invalido para o fechamento. Abra /CONFIG e confira o numero do terminal."));
    if (Operador < 0)
        throw EArgumentException(
            QStringLiteral("Operador invalido para o fechamento. Entre novamente no operador e tente de novo."));
    if (Supervisor < 0)
        throw EArgumentException(QStringLiteral(
            "Supervisor invalido para o fechamento. Confirme a identificacao do supervisor e tente de novo."));
    if (Operador == 0 && !Automatico)
        throw EInvalidOpException(QStringLiteral("Identificacao do supervisor ausente. Selecione o supervisor e "
                                                 "informe a senha para confirmar o fechamento."));
    if (!TemConferencia()) return;
    Conferencia.Validar();
    if (Conferencia.Terminal != Terminal)
        throw EArgumentException(QStringLiteral("Conferencia pertence a outro terminal"));
    if (Conferencia.Operador != Operador)
        throw EArgumentException(QStringLiteral("Conferencia pertence a outro operador"));
    // Looks at the supervisor of the request, not the one in the count. A net difference of 0.0050
    // is already enough to require one.
    if (Conferencia.PossuiDiferenca() && Supervisor <= 0) throw EInvalidOpException(MensagemDiferencaExigeSupervisor);
}

// The parameter Origem hides the method of the same name, so the text printed is the one the
// caller passes. The result has no line break of its own after the origin unless a count follows.
QString TPedidoFechamentoDia::MontarRelatorio(const QString& Resumo, const QString& Abertura, const QString& Origem,
                                              const QDateTime& FechadaEm, int Turno) const {
    const QString fim = QStringLiteral("\r\n");
    QString t = Resumo + fim + QStringLiteral("Fechamento: ") + Abertura + fim + QStringLiteral("Confirmado em: ") +
                DataHoraComprovante(FechadaEm) + fim +
                QStringLiteral("Operador: %1 Supervisor: %2 Turno: %3").arg(Operador).arg(Supervisor).arg(Turno) + fim +
                QStringLiteral("Origem: ") + Origem;
    // A column width of zero or less falls back to 42.
    if (TemConferencia())
        t += fim + MontarRelatorioConferencia(Conferencia, ColunasImpressao > 0 ? ColunasImpressao : 42);
    return t;
}

// Text, hash and version are set together because ValidarRelatorio accepts them only as a matching
// set. Assigning Relatorio directly would make the record fail that check.
void TFechamentoDia::PrepararRelatorio(const QString& Texto) {
    Relatorio = Texto;
    HashRelatorio = Sha256Hex(Texto.toUtf8());
    VersaoRelatorio = 1;
}

void TFechamentoDia::ValidarRelatorio() const {
    // A closing with no report at all is valid; having only some of the three fields is not.
    if (Relatorio.isEmpty() && HashRelatorio.isEmpty() && VersaoRelatorio == 0) return;
    // The hash covers the UTF-8 bytes, so even a changed line ending counts as an alteration.
    if (VersaoRelatorio != 1 || Relatorio.isEmpty() || HashRelatorio != Sha256Hex(Relatorio.toUtf8()))
        throw EConvertError(QStringLiteral("Relatorio de fechamento invalido ou alterado"));
}

void TFechamentoDia::RecuperarPorTerminal(int TerminalEsperado) {
    if (Terminal != TerminalEsperado) throw EArgumentException(QStringLiteral("Dia pertence a outro terminal"));
    Recuperado = true;
}

void TFechamentoDia::RecuperarPorMovimento(const QDate& Movimento) {
    // A record of another date is cleared down to its terminal, so none of that day's data passes
    // for the requested one. Recuperado is set in both cases, so it does not prove that the dates
    // matched.
    if (DataMovimento != Movimento) {
        const int terminal = Terminal;
        *this = TFechamentoDia();
        Terminal = terminal;
    }
    Recuperado = true;
}

void TFechamentoDia::Finalizar(const std::function<void()>& AtualizarMovimento,
                               const std::function<void()>& Sincronizar,
                               const std::function<void(const QString&)>& Imprimir,
                               const std::function<void(const QString&, const QString&)>& RegistrarPendencia) const {
    // Without an opening ID there is no closing to follow up, so none of the steps runs.
    if (IDAbertura.isEmpty())
        throw EInvalidOpException(QStringLiteral("Nao ha dia aberto nem fechamento persistido para recuperar"));
    // Runs one step and turns its failure into a pending note, so a printer error does not stop
    // the synchronisation. Empty steps are skipped. An exception from RegistrarPendencia itself is
    // not caught and ends the sequence.
    const auto etapa = [&](const char* nome, const std::function<void()>& passo) {
        if (!passo) return;
        try {
            passo();
        } catch (const std::exception& e) {
            if (RegistrarPendencia) RegistrarPendencia(QString::fromLatin1(nome), MensagemExcecao(e));
        }
    };
    etapa("Atualizacao local", AtualizarMovimento);
    // An empty Imprimir is passed on as an empty function; wrapped in the lambda it would look
    // callable and fail when invoked.
    etapa("Relatorio pendente de impressao",
          Imprimir ? std::function<void()>([&] { Imprimir(IDAbertura); }) : std::function<void()>());
    etapa("Sincronizacao pendente", Sincronizar);
}

TAberturaLegadaParaFechamento TAberturaLegadaParaFechamento::Criar(const QString& ID, int Terminal, int Operador,
                                                                   int Supervisor, const QDate& Movimento) {
    TAberturaLegadaParaFechamento a;
    a.ID = ID;
    // Key and signature depend on the ID alone, so importing the same opening again produces the
    // same pair.
    a.Chave = QStringLiteral("IMPORTAR_FECHAMENTO:") + ID;
    a.Assinatura = Sha256Hex(a.Chave.toUtf8());
    a.Terminal = Terminal;
    a.Operador = Operador;
    a.Supervisor = Supervisor;
    a.Movimento = Movimento;
    // Only the date is given, so the opening time is set to midnight of that day.
    a.AbertaEm = QDateTime(Movimento, QTime(0, 0));
    return a;
}

void ImprimirRelatorioFechamentoDia(const QString& ID, const TFechamentoDia& Fechamento, bool Reimprimir,
                                    const std::function<void(const QString&)>& Imprimir,
                                    const std::function<void(const QString&, bool, const QString&)>& MarcarImpressao,
                                    const std::function<void(const QString&)>& GravarLog,
                                    const std::function<int()>& LerTerminal) {
    if (Fechamento.IDAbertura.isEmpty() || Fechamento.Relatorio.isEmpty())
        throw EInvalidOpException(QStringLiteral("Fechamento sem relatorio persistido"));
    // Comes before the test for an already printed report, so another terminal gets an error, not
    // a silent return.
    if (LerTerminal() != Fechamento.Terminal)
        throw EInvalidOpException(QStringLiteral("Fechamento pertence a outro terminal"));
    if (Fechamento.Impressao == ImpressaoImpressa && !Reimprimir) return;
    try {
        Imprimir(Fechamento.Relatorio);
    } catch (const std::exception& e) {
        // A failure to record the print error is at most logged, so that it cannot replace the
        // original error.
        try {
            MarcarImpressao(ID, false, MensagemExcecao(e));
        } catch (const std::exception& m) {
            if (GravarLog)
                GravarLog(QStringLiteral("Falha ao registrar impressao do fechamento ") + ID + QStringLiteral(": ") +
                          MensagemExcecao(m));
        }
        // The inner handler has ended by now, so this rethrows the printing error.
        throw;
    }
    PontoFalha("caixa.dia.relatorio_impresso");
    // Stands outside the try: if marking fails, the error reaches the caller and is not recorded
    // as a printing failure, although the report has been printed.
    MarcarImpressao(ID, true, QString());
}

bool ReimprimirFechamentoDiaNaSessao(const std::function<bool()>& Confirmar,
                                     const std::function<TFechamentoDia()>& UltimoFechamento,
                                     const std::function<void(const QString&)>& ImprimirFechamento) {
    // Asked first, so a refusal returns false without loading the last closing.
    if (!Confirmar()) return false;
    const TFechamentoDia f = UltimoFechamento();
    if (f.IDAbertura.isEmpty())
        throw EInvalidOpException(QStringLiteral("Nenhum fechamento disponivel para reimpressao"));
    ImprimirFechamento(f.IDAbertura);
    return true;
}

} // namespace Kestro::PDV::Caixa
