/*
 * Connects the closing screens to the connection module, the cash facade and the shift object
 * through records of callbacks, and runs the checks between a confirmation and the closing itself.
 * CriarAutorizacaoFechamentoCaixa comes first, because the day and shift contexts copy callbacks
 * out of its result. The facade is captured by value, whereas the connection module and the shift
 * are captured as pointers and must outlive the callbacks. In the confirmation sequences a refusal
 * returns false, and an unticked count throws.
 */
#include "cash/telas/FechamentoCaixa.h"

#include "foundation/startup/DtmConexao.h"

namespace Kestro::PDV::Caixa {

namespace {

// No current user becomes 0, the value ConfirmarFechamentoDia takes as "no operator".
int CodigoDe(const std::shared_ptr<Comercial::IOperadorComercial>& u) { return u ? u->Codigo() : 0; }

} // namespace

TAutorizacaoFechamentoCaixa CriarAutorizacaoFechamentoCaixa(Infraestrutura::TDtmConexao& Conexao) {
    Infraestrutura::TDtmConexao* c = &Conexao;
    TAutorizacaoFechamentoCaixa a;
    // The callbacks ask the module on each call, so a user change after this record was built is
    // seen.
    a.Operador = [c] { return CodigoDe(c->Operador()); };
    a.Supervisor = [c] { return CodigoDe(c->Supervisor()); };
    // Can succeed with code 0 when validation passes and no supervisor is current;
    // ExigirSupervisor refuses that case.
    a.AutorizarSupervisor = [c](int& Supervisor) {
        if (!c->ValidarSupervisor()) return false;
        Supervisor = CodigoDe(c->Supervisor());
        return true;
    };
    a.ExigirSupervisor = [c](int& Supervisor) {
        if (!c->ValidarSupervisorObrigatorio()) return false;
        // The code goes into a local first, so a refusal leaves the caller's Supervisor unchanged.
        const int codigo = CodigoDe(c->Supervisor());
        if (codigo <= 0) return false;
        Supervisor = codigo;
        return true;
    };
    return a;
}

TContextoFechamentoDia CriarContextoFechamentoDia(const TMovimentacoesCaixaPDV& Caixa,
                                                  const TAutorizacaoFechamentoCaixa& Autorizacao,
                                                  std::function<QString()> ResumoFiscal) {
    TContextoFechamentoDia c;
    c.Resumo = [Caixa] { return Caixa.ResumoDia(); };
    c.ResumoFiscal = std::move(ResumoFiscal);
    c.Terminal = [Caixa] { return Caixa.TerminalAtual(); };
    c.Operador = Autorizacao.Operador;
    c.Autorizar = Autorizacao.ExigirSupervisor;
    // The callback returns nothing, so a failed closing can reach the screen only as an exception.
    c.Fechar = [Caixa](const TConferenciaTurno& conferencia) { (void)Caixa.FecharDiaEFinalizar(conferencia, false); };
    c.ImprimirResumo = [Caixa](const QString& texto) { Caixa.ImprimirRelatorio(texto, 1); };
    return c;
}

TContextoFechamentoTurno CriarContextoFechamentoTurno(const TMovimentacoesCaixaPDV& Caixa, const TTurno& Turno,
                                                      const TAutorizacaoFechamentoCaixa& Autorizacao,
                                                      std::function<QString()> ResumoFiscal,
                                                      std::function<void(int)> Imprimir) {
    // A pointer, not a copy: the callbacks must see the shift as it stands when they run.
    const TTurno* turno = &Turno;
    TContextoFechamentoTurno c;
    const auto operador = Autorizacao.Operador;
    c.IniciarConferencia = [Caixa, turno, operador] {
        // Shift number and operator are looked up when the count starts, not when the context is
        // built; an empty operator callback counts as 0.
        return Caixa.IniciarConferenciaTurno(turno->TurnoAberto(), operador ? operador() : 0);
    };
    c.ResumoFiscal = std::move(ResumoFiscal);
    c.CodigoSupervisor = Autorizacao.Supervisor;
    // The terminal's optional confirmation would pass a difference with
    // whatever supervisor is current (even none): the screen is always asked.
    c.AutorizarDiferenca = Autorizacao.ExigirSupervisor;
    c.Fechar = [Caixa](const TConferenciaTurno& conferencia) {
        (void)Caixa.FecharTurno(conferencia.Turno, false, conferencia);
    };
    c.Imprimir = std::move(Imprimir);
    c.MarcarFalhaImpressao = [Caixa](int numero, const QString& erro) {
        // The false is the success flag, as this callback records failures only.
        Caixa.MarcarRelatorioTurno(numero, false, erro);
    };
    return c;
}

// Reading the shift and its totals goes to the shift object; the stored count, the closing,
// printing and marking go to the facade.
TContextoResumoTurno CriarContextoResumoTurno(const TMovimentacoesCaixaPDV& Caixa, const TTurno& Turno) {
    const TTurno* t = &Turno;
    TContextoResumoTurno c;
    c.TurnoAberto = [t] { return t->TurnoAberto(); };
    c.LerTurno = [t](int n) { return t->LerTurno(n); };
    TConsultasRelatorioResumoTurno& r = c.Relatorio;
    r.ListarVendas = [t](int n, TTipoLancamento tipo) { return t->MovimentosResumo(n, tipo); };
    r.ListarCartoes = [t](const TTurnoInfo& i, const QString& tipo) { return t->CartoesResumo(i, tipo); };
    r.TotalTipo = [t](int n, TTipoLancamento tipo) { return t->TotalTipo(n, tipo); };
    r.GetTotalCartoes = [t](const TTurnoInfo& i, const QString& tipo) { return t->GetTotalCartoes(i, tipo); };
    r.GetTotalTicketCartoes = [t](const TTurnoInfo& i, const QString& tipo) {
        return t->GetTotalTicketCartoes(i, tipo);
    };
    r.GetTotalDescontosItens = [t](const TTurnoInfo& i) { return t->GetTotalDescontosItens(i); };
    r.GetTotalDescontosCupom = [t](const TTurnoInfo& i) { return t->GetTotalDescontosCupom(i); };
    r.ConsultarConferencia = [Caixa](int n) { return Caixa.ConferenciaTurno(n); };
    // Here true selects the automatic closing; the manual one in CriarContextoFechamentoTurno
    // passes false.
    c.RecuperarFechamento = [Caixa](int n) { (void)Caixa.FecharTurno(n, true); };
    c.ImprimirRelatorio = [Caixa](const QString& texto) { Caixa.ImprimirRelatorio(texto, 1); };
    c.MarcarRelatorio = [Caixa](int n, bool sucesso, const QString& erro) {
        Caixa.MarcarRelatorioTurno(n, sucesso, erro);
    };
    return c;
}

namespace {

// A supervisor's consent with a code above 0.
bool Autorizado(const TAutorizarSupervisorCaixa& Autorizar, int& Supervisor) {
    int codigo = 0;
    // An empty callback is a refusal, as is consent with code 0 or below. Supervisor is written
    // only after all three tests pass.
    if (!Autorizar || !Autorizar(codigo) || codigo <= 0) return false;
    Supervisor = codigo;
    return true;
}

} // namespace

// Only decides and fills in Conferencia; the closing is left to the caller after true. Example:
// with Operador 0 and supervisor 9 consenting, both fields become 9. If Ler carries them over, a
// difference then needs no second request, and without a difference Supervisor goes back to 0
// while Operador stays 9.
bool ConfirmarFechamentoDia(TConferenciaTurno& Conferencia, bool Conferido, const TAutorizarSupervisorCaixa& Autorizar,
                            const std::function<bool()>& Confirmar, const std::function<TConferenciaTurno()>& Ler) {
    if (Conferencia.Operador == 0) {
        int supervisor = 0;
        if (!Autorizado(Autorizar, supervisor)) return false;
        Conferencia.Operador = supervisor;
        Conferencia.Supervisor = supervisor;
    }
    // This replaces the whole record. The operator and supervisor set above last only if Ler
    // builds its result from the same Conferencia, which is why they are stored before the call.
    Conferencia = Ler();
    if (!Conferido)
        throw EArgumentException(QStringLiteral("Confirme que os valores foram contados antes de fechar o dia"));
    if (!Confirmar()) return false;
    // A supervisor is recorded only for a difference, so one who merely stood in as operator is
    // cleared here.
    if (!Conferencia.PossuiDiferenca())
        Conferencia.Supervisor = 0;
    else if (Conferencia.Supervisor <= 0 && !Autorizado(Autorizar, Conferencia.Supervisor))
        return false;
    return true;
}

// Unlike the day's sequence, this one calls Fechar itself, so true means the closing ran without
// throwing.
bool ConfirmarFechamentoTurno(TConferenciaTurno& Conferencia, bool Conferido, const std::function<bool()>& Confirmar,
                              const std::function<void(const TConferenciaTurno&)>& Fechar,
                              const TAutorizarSupervisorCaixa& AutorizarDiferenca) {
    // Comes first so that an invalid count throws before the operator is asked anything.
    Conferencia.Validar();
    if (!Conferido)
        throw EArgumentException(QStringLiteral("Confirme que os valores foram contados antes de fechar o turno"));
    if (!Confirmar()) return false;
    if (Conferencia.PossuiDiferenca()) {
        // Asked on every difference: a supervisor left current by an earlier
        // validation never authorises this one.
        int supervisor = 0;
        if (!Autorizado(AutorizarDiferenca, supervisor)) return false;
        Conferencia.Supervisor = supervisor;
    } else {
        Conferencia.Supervisor = 0;
    }
    // Runs last, once Supervisor holds either the code that authorised this difference or 0.
    Fechar(Conferencia);
    return true;
}

// Each path refreshes the window before its final message, except that with no sale selected the
// message comes first.
void CancelarVendaSelecionada(const TPassosCancelarVenda& p) {
    const QString id = p.VendaSelecionada();
    // Returns nothing, so it can stop the sequence only by throwing, which happens before any step
    // that changes the screen.
    p.VerificarEstado();
    if (id.isEmpty()) {
        p.SemVenda();
        p.AtualizarTela();
        return;
    }
    // The selection is read again after the state check, and this one value goes to both the
    // cancellation and the clearing, so they act on the same sale.
    const QString selecionada = p.VendaSelecionada();
    if (p.AbrirCancelamento(selecionada)) {
        p.LimparVenda(selecionada);
        p.AtualizarTela();
        p.Concluido();
    } else {
        // The sale was not cancelled, so it stays in place and only the selection is refreshed.
        p.AtualizarSelecao();
        p.AtualizarTela();
        p.NaoConcluido();
    }
}

} // namespace Kestro::PDV::Caixa
