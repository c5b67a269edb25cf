/*
 * Holds the decisions taken while a sale is being closed, kept apart from the screen: actions come
 * in as callbacks, and results go out as states, messages or small action numbers. A sale is first
 * classed as fiscal or not, then concluded, and the outcome of the issue is mapped to a state that
 * the screen applies. When the issue fails in a way that allows it, control passes to a callback
 * that tries to take the sale back to its items. The last functions turn the current state into
 * what keys, buttons, closing and the timer should do.
 */
#include "checkout/fechamento/ConclusaoVendaCheckout.h"

#include "foundation/core/Excecao.h"
#include "nfce/printing/ImprimirNFCe.h"

namespace Kestro::PDV::Vendas {

namespace {
const QString PendenteEmissao = QStringLiteral("Venda concluida. NFC-e pendente de emissao.");
QString Mensagem(const std::exception& e) { return Kestro::MensagemExcecao(e); }
} // namespace

// Outside NFC-e mode nothing is asked or checked. Otherwise the result is either a purpose or an
// EVenda listing what is pending, and a check whose callback is absent counts as having nothing
// pending.
TFinalidadeVenda DecidirFinalidadeVenda(bool modoNFCe, bool perguntar, const std::function<bool()>& perguntarNaoFiscal,
                                        const std::function<QString()>& pendenciasFiscais,
                                        const std::function<QString()>& pendenciasConfiguracao) {
    if (!modoNFCe)
        return TFinalidadeVenda::fvNaoFiscal;
    // A yes to the question ends here, so a non-fiscal sale is never held back by the two checks
    // below.
    if (perguntar && perguntarNaoFiscal && perguntarNaoFiscal())
        return TFinalidadeVenda::fvNaoFiscal;
    // Configuration is tested before the sale's fiscal data, so when both have problems only the
    // configuration text is reported.
    if (const QString t = pendenciasConfiguracao ? pendenciasConfiguracao() : QString(); !t.isEmpty())
        throw EVenda(t);
    if (const QString t = pendenciasFiscais ? pendenciasFiscais() : QString(); !t.isEmpty())
        throw EVenda(QStringLiteral("Corrija os dados fiscais antes de emitir:\r\n") + t);
    return TFinalidadeVenda::fvNFCe;
}

void ConcluirEAbrirGaveta(bool& concluindo, const std::function<void()>& concluir,
                          const std::function<void()>& abrirGaveta,
                          const std::function<void(const QString&)>& registrar) {
    // An exception here goes to the caller with concluindo unchanged and the drawer not opened.
    // Once this returns, the sale counts as concluded, and a drawer failure is only recorded.
    concluir();
    concluindo = true;
    try {
        if (abrirGaveta)
            abrirGaveta();
    } catch (const std::exception& e) {
        registrar(QStringLiteral("Venda concluida; falha ao abrir gaveta: ") + Mensagem(e));
    }
}

void ExecutarFiscalNaTela(const QString& venda, bool naoFiscal, bool& operacaoAtiva,
                          const std::function<void(const QString&)>& mostrarErro, const std::function<void()>& encerrar,
                          const std::function<void(TEstadoFiscalCheckout, const QString&)>& aplicar,
                          const TExecutarFiscalCheckout& executarFiscal) {
    // With no fiscal step supplied the closing simply ends, and no fiscal state is applied.
    if (!executarFiscal) {
        encerrar();
        return;
    }
    aplicar(fcEnviando, QStringLiteral("Aguardando resposta da SEFAZ."));
    TResultadoFiscalCheckout r;
    // While this is true, AcaoFecharFechamento returns 0 unless the continuation was already
    // accepted. It is cleared on both paths before the result is applied or an error shown, so
    // those callbacks find the operation finished.
    operacaoAtiva = true;
    try {
        r = executarFiscal(venda, naoFiscal);
        operacaoAtiva = false;
    } catch (const std::exception& e) {
        operacaoAtiva = false;
        // The state is applied before the message, so the screen already shows the intervention
        // when the error appears.
        aplicar(fcIntervencao, Mensagem(e));
        mostrarErro(Mensagem(e));
        return;
    }
    aplicar(r.Estado, r.Mensagem);
}

// Unlike ExecutarFiscalNaTela, this lets a failure reach the caller after clearing the flag. A
// result that is still fcPendente is dropped unless sempreAplicar is set, which leaves the text on
// screen alone.
void ConsultarEAplicarFiscal(bool& operacaoAtiva, bool sempreAplicar,
                             const std::function<TResultadoFiscalCheckout()>& consultar,
                             const std::function<void(TEstadoFiscalCheckout, const QString&)>& aplicar) {
    TResultadoFiscalCheckout r;
    operacaoAtiva = true;
    try {
        r = consultar();
    } catch (...) {
        operacaoAtiva = false;
        throw;
    }
    operacaoAtiva = false;
    if (sempreAplicar || r.Estado != fcPendente)
        aplicar(r.Estado, r.Mensagem);
}

// Returns true only when the user agrees and the check then passes. The check is not run after a
// refusal, and its failure is shown and keeps the user where they are.
bool ConfirmarSaidaComPendencia(const std::function<bool()>& confirmar, const std::function<void()>& conferir,
                                const std::function<void(const QString&)>& mostrarErro) {
    if (!confirmar())
        return false;
    try {
        conferir();
    } catch (const std::exception& e) {
        mostrarErro(QStringLiteral("Nao foi possivel continuar: ") + Mensagem(e));
        return false;
    }
    return true;
}

TResultadoFiscalCheckout ExecutarEmissaoCheckout(const std::function<TResultadoFiscalCheckout()>& emitir,
                                                 const std::function<int()>& numeroDocumento) {
    TResultadoFiscalCheckout r = emitir();
    // The number is asked for only when the result is released and brought no text. It is padded
    // to six digits: 123 becomes 000123, and a longer number is not cut.
    if (r.Estado == fcLiberado && r.Mensagem.isEmpty())
        r.Mensagem = QStringLiteral("NFC-e autorizada · Nº %1").arg(numeroDocumento(), 6, 10, QLatin1Char('0'));
    return r;
}

// Turns the outcome of the issue into a treatment and shows nothing itself: Erro is text for the
// caller to display, while TentarReabrir with Falha asks the caller to try returning to the items.
TTratamentoFiscalCheckout MapearEmissaoFiscal(const Fiscal::TResultadoProcessamentoNFCe& resposta,
                                              const std::function<void()>& imprimir,
                                              const std::function<void()>& acompanhar,
                                              const std::function<QString(bool& finalizado)>& consultarAviso) {
    TTratamentoFiscalCheckout t;
    // Clears the flag before asking, so a missing callback reads as not finalized with no text.
    auto aviso = [&](bool& finalizado) {
        finalizado = false;
        return consultarAviso ? consultarAviso(finalizado) : QString();
    };
    switch (resposta.Situacao) {
    case Fiscal::pnAutorizada:
        try {
            imprimir();
        } catch (const std::exception& e) {
            // The document is already authorized, so a printing failure leads to intervention and
            // does not ask for the sale to be reopened.
            t.Resultado = {fcIntervencao, QStringLiteral("NFC-e autorizada. Impressao pendente.")};
            t.Erro = QStringLiteral("A NFC-e foi autorizada. Falha na impressao: ") + Mensagem(e);
            return t;
        }
        {
            bool finalizado = false;
            const QString m = aviso(finalizado);
            // The text is kept only for a finalized issue. Otherwise it stays empty, the case in
            // which ExecutarEmissaoCheckout puts the document number in.
            t.Resultado = {fcLiberado, finalizado ? m : QString()};
        }
        return t;
    case Fiscal::pnContingenciaPreparada:
        // Starts as pending and becomes released only once printing has returned, keeping the same
        // message.
        t.Resultado = {fcPendente, QStringLiteral("NFC-e em contingência. Envio automático.")};
        try {
            imprimir();
            t.Resultado.Estado = fcLiberado;
        } catch (const Fiscal::EPreparoImpressaoNFCe& e) {
            // A failure while preparing the print asks for reopening. Any other printing error
            // falls to the next handler, which treats the print as uncertain and requests no
            // reopening. The specific handler has to stay first or the general one would take
            // both.
            t.TentarReabrir = true;
            t.Falha = Mensagem(e);
        } catch (const std::exception& e) {
            t.Resultado = {fcIntervencao, QStringLiteral("Contingencia preparada. Impressao pendente ou incerta.")};
            t.Erro = t.Resultado.Mensagem + QStringLiteral("\r\n") + Mensagem(e);
        }
        return t;
    case Fiscal::pnAguardandoConsulta:
        acompanhar();
        t.Resultado = {fcPendente, QStringLiteral("Venda concluida. Consultando a situacao da NFC-e na SEFAZ. DANFE "
                                                  "ainda nao impresso.")};
        return t;
    case Fiscal::pnIntervencao:
        // Only this routing asks for a return to the items; other interventions stay on the fiscal
        // step with an error to show.
        if (resposta.Encaminhamento == Fiscal::efRetornarItens) {
            t.Resultado = {fcPendente, PendenteEmissao};
            t.TentarReabrir = true;
            t.Falha = resposta.Mensagem;
            return t;
        }
        {
            bool finalizado = false;
            const QString m = aviso(finalizado);
            t.Resultado = {fcIntervencao, finalizado && !m.isEmpty() ? m : PendenteEmissao};
            t.Erro = t.Resultado.Mensagem;
            // The response's own text is added only if the message does not already contain it, so
            // the user does not read it twice.
            if (!resposta.Mensagem.isEmpty() && !t.Erro.contains(resposta.Mensagem))
                t.Erro += QStringLiteral("\r\n") + resposta.Mensagem;
        }
        return t;
    case Fiscal::pnOcupada:
        t.Resultado = {fcPendente, PendenteEmissao};
        return t;
    }
    // Each case above returns, so this is reached only when Situacao matches none of them, and the
    // treatment is then the default one.
    return t;
}

// An error to show is displayed before anything else is decided. A standard exception and a
// treatment with TentarReabrir then end the same way, in reabrirAntesEnvio, whose result becomes
// the result of the issue.
TResultadoFiscalCheckout TratarEmissaoFiscalCheckout(
    const std::function<Fiscal::TResultadoProcessamentoNFCe()>& emitir, const std::function<void()>& imprimir,
    const std::function<void()>& acompanhar,
    const std::function<TResultadoFiscalCheckout(const QString& falha)>& reabrirAntesEnvio,
    const std::function<void(const QString&)>& mostrarErro,
    const std::function<QString(bool& finalizado)>& consultarAviso) {
    QString falha;
    try {
        const TTratamentoFiscalCheckout t = MapearEmissaoFiscal(emitir(), imprimir, acompanhar, consultarAviso);
        if (!t.Erro.isEmpty())
            mostrarErro(t.Erro);
        if (!t.TentarReabrir)
            return t.Resultado;
        falha = t.Falha;
    } catch (const std::exception& e) {
        falha = Mensagem(e);
    }
    // Guarantees that the reopening callback receives a reason, even when the exception or the
    // response had no text.
    if (falha.isEmpty())
        falha = QStringLiteral("Falha preparando a emissao fiscal");
    return reabrirAntesEnvio(falha);
}

// The view is refreshed whether or not the reopening works, but only after it was tried. On
// failure Log carries the reopening error, while Aviso also carries the original reason for the
// user.
TRetornoItensAposFalhaFiscal RetornarItensAposFalhaFiscal(const QString& falha, const std::function<void()>& reabrir,
                                                          const std::function<void()>& atualizar) {
    TRetornoItensAposFalhaFiscal r;
    try {
        reabrir();
    } catch (const std::exception& e) {
        atualizar();
        const QString texto =
            QStringLiteral("Retorno aos itens nao concluido. Verifique os pagamentos e a pendencia fiscal.");
        r.Resultado = {fcIntervencao, texto};
        r.Log = texto + QLatin1Char(' ') + Mensagem(e);
        r.Aviso = texto + QStringLiteral("\r\n") + falha + QStringLiteral("\r\n") + Mensagem(e);
        return r;
    }
    atualizar();
    r.Resultado = {fcReaberto, QStringLiteral("Venda retomada. Inclua itens ou continue o pagamento.")};
    r.Aviso = QStringLiteral("A NFC-e nao foi enviada. A venda voltou aos itens. Confira o saldo antes de "
                             "continuar.\r\n\r\n") +
              falha;
    return r;
}

// A sale back in editing or cancelled is answered from its own state, without consulting the
// issue.
TResultadoFiscalCheckout ConsultarSituacaoFiscalVenda(const QString& venda, TEstadoVenda estado,
                                                      const TConsultarEmissaoCheckout& consultar) {
    if (estado == TEstadoVenda::evEmEdicao)
        return {fcReaberto, QStringLiteral("Venda reaberta. Confira os itens e o saldo.")};
    if (estado == TEstadoVenda::evCancelada)
        return {fcCancelado, QStringLiteral("A venda foi cancelada durante o tratamento fiscal.")};
    bool finalizado = false, liberado = false;
    const QString m = consultar(venda, finalizado, liberado);
    // Until the issue is finalized the answer is pending, whatever liberado says. Once finalized,
    // liberado chooses between released and intervention.
    return {!finalizado ? fcPendente : (liberado ? fcLiberado : fcIntervencao), m};
}

bool PendenciaFiscalEmConclusao(bool concluindo, TEstadoFiscalCheckout estado) {
    return concluindo && (estado == fcPendente || estado == fcIntervencao);
}

// The tests run from the most general to the most specific, so the page decides before the fiscal
// state is looked at. On the last page while concluding, fcLiberado gives 4, fcIntervencao gives 5
// only with a treatment present, and fcPendente gives 0.
int AcaoAvancarFechamento(const TEstadoTelaFechamento& e) {
    if (!e.PaginasHabilitadas) return 0;
    if (e.Pagina == TPaginaFechamento::pfInicio) return 1;
    if (e.Pagina == TPaginaFechamento::pfPagamento) return 2;
    if (!e.Concluindo) return 3;
    if (e.Estado == fcLiberado || e.Estado == fcReaberto || e.Estado == fcCancelado) return 4;
    if (e.Estado == fcIntervencao && e.TratamentoFiscalPresente) return 5;
    return 0;
}

int AcaoTeclaFechamento(TTeclaFechamento tecla, bool concluindo, TEstadoFiscalCheckout estado) {
    using enum TTeclaFechamento;
    // Has to come first, because Esc appears in three tests. It gives 2 with a pending fiscal
    // state while concluding, 5 before concluding, and 1 in the remaining cases, such as
    // concluding with fcLiberado.
    if ((tecla == tfEsc || tecla == tfAltF4) && PendenciaFiscalEmConclusao(concluindo, estado)) return 2;
    if (tecla == tfEnter && concluindo && estado == fcLiberado) return 3;
    if (tecla == tfF12 && !concluindo) return 4;
    if (tecla == tfEsc && !concluindo) return 5;
    if (tecla == tfFuncao || tecla == tfEsc || tecla == tfAltF4 || tecla == tfF12) return 1;
    return 0;
}

// An accepted continuation wins even over a running operation. After that, a confirmation or
// fiscal operation in progress gives 0 before any pending state is considered.
int AcaoFecharFechamento(bool continuacaoAceita, bool confirmando, bool operacaoFiscalAtiva, bool concluindo,
                         TEstadoFiscalCheckout estado) {
    if (continuacaoAceita) return 1;
    if (confirmando || operacaoFiscalAtiva) return 0;
    if (PendenciaFiscalEmConclusao(concluindo, estado)) return 2;
    return 3;
}

// The flags are set independently, so states can overlap: fcIntervencao offers both going back and
// advancing, while fcPendente offers going back and keeps the timer running but does not enable
// advancing.
TAparenciaResultadoFiscal AparenciaResultadoFiscal(TEstadoFiscalCheckout e) {
    TAparenciaResultadoFiscal a;
    a.VoltarVisivel = e == fcPendente || e == fcIntervencao;
    a.GradienteVisivel = e == fcEnviando || e == fcLiberado || e == fcPendente;
    a.AvancarHabilitado = e == fcLiberado || e == fcIntervencao || e == fcReaberto || e == fcCancelado;
    a.AvancarPadrao = e == fcLiberado;
    a.ContagemVisivel = e == fcLiberado;
    a.TrocoVisivel = e != fcCancelado;
    a.TemporizadorAtivo = e == fcLiberado || e == fcPendente;
    return a;
}

// A zero or negative balance qualifies, so an overpaid sale also finishes by itself. An attempt
// still pending prevents it.
bool DeveFinalizarAutomaticamente(bool paginaFinal, bool concluindo, bool temResultadoModal, bool tentativaPendente,
                                  Currency saldo) {
    return paginaFinal && !concluindo && !temResultadoModal && !tentativaPendente && saldo <= Currency();
}

// Any activity in progress gives 0. A pending state never counts down: it gives 1 when a query
// exists and is due, otherwise 0. In the other states, time left gives 2 and exactly zero already
// gives 3.
int AcaoTemporizadorResumo(bool continuacao, bool confirmando, bool operacaoFiscal, TEstadoFiscalCheckout estado,
                           bool consultaPresente, bool horaConsulta, qint64 restanteMs) {
    if (continuacao || confirmando || operacaoFiscal) return 0;
    if (estado == fcPendente) return consultaPresente && horaConsulta ? 1 : 0;
    return restanteMs > 0 ? 2 : 3;
}

// The limits apply before the conversion to milliseconds: 0 gives 1000 and 90 gives 60000.
int DuracaoResumoFinal(int segundos) { return std::clamp(segundos, 1, 60) * 1000; }

// Rounds up to whole seconds, so 1001 ms shows 2 and 1 ms still shows 1. Zero appears only when
// the time has run out, and negative values are treated as zero.
QString TextoContagemResumo(qint64 restanteMs) {
    return QStringLiteral("Próxima venda em %1 s").arg((std::max<qint64>(restanteMs, 0) + 999) / 1000);
}

} // namespace Kestro::PDV::Vendas
