// Simple dialogs and structured messages of the message API.
#include "foundation/messages/Control.h"

#include <QDateTime>

#include "foundation/messages/ControlInterno.h"
#include "foundation/messages/Dialogo.h"
#include "foundation/messages/Excecoes.h"
#include "foundation/messages/Relatorio.h"

namespace Kestro::Mensagens {

using namespace Interno;

namespace {

const QString TituloErro = QStringLiteral("Não foi possível concluir");
const QString TituloConfirmacao = QStringLiteral("Confirmação");

// Common path of the simple dialogs: it fills a TExibicao and shows it through NaPrincipal. The
// result stays mrNone unless Exibir supplies another.
TModalResult Simples(TTipoMensagem tipo, const QString& titulo, const QString& texto, bool okCancelar = false,
                     int botaoDefault = 0) {
    TModalResult r = mrNone;
    // The lambda writes r and reads the arguments by reference, so the code relies on NaPrincipal
    // finishing the call before it returns.
    NaPrincipal([&] {
        TExibicao e;
        e.Tipo = tipo;
        e.Titulo = titulo;
        e.Texto = texto;
        e.OkCancelar = okCancelar;
        e.BotaoDefault = botaoDefault;
        r = Exibir(e);
    });
    return r;
}

// The structured-message core, on the main thread.
TModalResult ExibirConfigurada(const TMensagem& m, std::function<TfrmMensagemVCL*(QWidget*)> criar,
                               std::function<void(TfrmMensagemVCL&)> extra) {
    // The guard is checked first, even when a stored preference would answer without a window.
    VerificarGuarda();
    // During shutdown no window is opened. Callers get mrNone, which is neither a confirmation nor
    // a cancellation.
    if (TMensagemControl::Terminando()) return mrNone;
    auto& estado = Estado();
    // A stored true answers mrOk at once and skips Exibir. An empty key means that this message
    // has no preference to look up.
    if (!m.ChavePreferencia.isEmpty() && estado.Preferencias.value(m.ChavePreferencia, false)) return mrOk;
    TExibicao e;
    e.Tipo = m.Tipo;
    e.Titulo = m.Titulo;
    e.Texto = m.Descricao;
    e.Criar = std::move(criar);
    e.Registrar = m.RegistrarNoHistorico;
    e.TextoHistorico = m.TextoDiagnostico();
    // The message and extra are copied into the closure, so it does not depend on this function's
    // arguments still existing when it is called.
    e.Configurar = [m, extra](TfrmMensagemVCL& janela) {
        janela.ConfigurarMensagem(m);
        const QString diagnostico = m.TextoDiagnostico();
        // The text is captured by value because the copy action can run after this configuring
        // lambda has returned.
        janela.DefinirAcaoCopiar([diagnostico] { TMensagemControl::CopiarDiagnostico(diagnostico); });
        const QString chave = m.ChavePreferencia;
        janela.DefinirAcaoPreferencia([chave](bool marcado) {
            if (chave.isEmpty()) return;
            TGuardaCallback guarda;
            // The unmarked state is stored as well, so a false replaces an earlier true and the
            // message is shown again. The guard object lives to the end of the lambda and so
            // covers the insertion.
            Estado().Preferencias.insert(chave, marcado);
        });
        // Runs last, so the caller's additions work on a window that already has its message and
        // standard actions.
        if (extra) extra(janela);
    };
    return Exibir(e);
}

TModalResult Estruturada(const TMensagem& m, std::function<TfrmMensagemVCL*(QWidget*)> criar = {},
                         std::function<void(TfrmMensagemVCL&)> extra = {}) {
    // Validation happens on the calling thread, before the switch to the main one.
    m.Validar();
    TModalResult r = mrNone;
    NaPrincipal([&] { r = ExibirConfigurada(m, criar, extra); });
    return r;
}

} // namespace

void TMensagemControl::ShowAviso(const QString& ATitulo, const QString& AMensagem) {
    Simples(tmAviso, ATitulo, AMensagem);
}

void TMensagemControl::ShowInformacao(const QString& ATitulo, const QString& AMensagem) {
    Simples(tmInformacao, ATitulo, AMensagem);
}

void TMensagemControl::ShowSucesso(const QString& Titulo, const QString& Mensagem) {
    Simples(tmSucesso, Titulo, Mensagem);
}

void TMensagemControl::ShowErro(const QString& AMensagem, bool AAbortar) {
    Simples(tmErro, TituloErro, AMensagem);
    // The abort is requested only after the dialog has returned, so the user has had the error on
    // screen first.
    if (AAbortar) AbortarOperacao();
}

TModalResult TMensagemControl::ShowConfirmacao(const QString& AMensagem, int ABotaoDefault) {
    return Simples(tmConfirmar, TituloConfirmacao, AMensagem, false, ABotaoDefault);
}

TModalResult TMensagemControl::ShowConfirmacaoComTitulo(const QString& Titulo, const QString& Mensagem,
                                                        int BotaoDefault) {
    // An empty title falls back to the standard one that ShowConfirmacao uses.
    if (Titulo.isEmpty()) return ShowConfirmacao(Mensagem, BotaoDefault);
    return Simples(tmConfirmar, Titulo, Mensagem, false, BotaoDefault);
}

TModalResult TMensagemControl::ShowOkCancelar(const QString& Titulo, const QString& Mensagem, int BotaoDefault) {
    return Simples(tmConfirmar, Titulo.isEmpty() ? TituloConfirmacao : Titulo, Mensagem, true, BotaoDefault);
}

TModalResult TMensagemControl::ShowMensagem(const TMensagem& Mensagem) { return Estruturada(Mensagem); }

TModalResult TMensagemControl::ShowMensagemComAcao(const TMensagem& Mensagem, TModalResult ResultadoAcao,
                                                   std::function<void()> Acao) {
    if (!Acao) throw EArgumentNilException(QStringLiteral("Acao"));
    Mensagem.Validar();
    bool valido = false;
    // The action needs a button that can trigger it: one with the same result, enabled and not the
    // cancel button. This is checked before any window opens, so a wrong setup raises an exception
    // instead of showing a dialog whose action could not run.
    for (const auto& b : Mensagem.Botoes)
        if (b.Resultado == ResultadoAcao && b.Habilitado && !b.Cancelar) valido = true;
    if (!valido)
        throw EArgumentException(
            QStringLiteral("A ação deve corresponder a um botão habilitado que não seja de cancelamento."));
    return Estruturada(Mensagem, {}, [ResultadoAcao, Acao](TfrmMensagemVCL& j) { j.ConfigurarAcao(ResultadoAcao, Acao); });
}

TModalResult TMensagemControl::ShowTentarNovamente(const QString& Titulo, const QString& Mensagem) {
    TMensagem m = TMensagem::Criar(tmAviso, Titulo, Mensagem);
    m.AdicionarBotao(TBotaoMensagem::Criar(QStringLiteral("Tentar novamente"), mrRetry, true, false));
    m.AdicionarBotao(TBotaoMensagem::Criar(QStringLiteral("Cancelar"), mrCancel, false, true));
    return ShowMensagem(m);
}

// Asks in up to three stages: the warning, the exact word and the justification. The last two
// appear only if configured, and a refusal at any stage returns false without asking further.
// Justificativa is written only after its own stage, the last one, has been accepted.
bool TMensagemControl::ShowConfirmacaoCritica(const TConfirmacaoCritica& Configuracao, QString& Justificativa) {
    if (Configuracao.Acao.trimmed().isEmpty()) throw EArgumentException(QStringLiteral("Informe a acao critica."));
    TMensagem m = TMensagem::Criar(tmAviso, Configuracao.Titulo, Configuracao.Descricao);
    m.Orientacao = QStringLiteral("Confira os dados antes de confirmar esta acao.");
    TBotaoMensagem acao = TBotaoMensagem::Criar(Configuracao.Acao, mrYes);
    acao.Destrutivo = true;
    m.AdicionarBotao(acao);
    m.AdicionarBotao(TBotaoMensagem::Criar(QStringLiteral("Voltar"), mrCancel, true, true));
    // Anything but mrYes counts as a refusal, including the mrNone returned during shutdown.
    if (ShowMensagem(m) != mrYes) return false;
    if (!Configuracao.PalavraConfirmacao.isEmpty()) {
        TEntradaMensagem e = TEntradaMensagem::Criar(teTexto, Configuracao.Titulo,
                                                     QStringLiteral("Digite exatamente ") +
                                                         Configuracao.PalavraConfirmacao +
                                                         QStringLiteral(" para confirmar."));
        const QString palavra = Configuracao.PalavraConfirmacao;
        // An empty return means that the text is accepted. The comparison is exact: if the word is
        // "APAGAR", a typed "apagar" gets the error text.
        e.ValidarTexto = [palavra](const QString& t) {
            return t == palavra ? QString() : QStringLiteral("O texto nao corresponde a confirmacao solicitada.");
        };
        // Needed by the call but not read afterwards, since the validator has already compared the
        // text.
        QString digitado;
        int indice = -1;
        if (!SolicitarEntrada(e, digitado, indice)) return false;
    }
    if (Configuracao.ExigirJustificativa) {
        // The caller's text goes in as the starting value but is edited in a copy, so a refusal
        // leaves Justificativa unchanged.
        QString texto = Justificativa;
        if (!SolicitarJustificativa(Configuracao.Titulo, QStringLiteral("Informe a justificativa."), texto, 10))
            return false;
        Justificativa = texto;
    }
    return true;
}

void TMensagemControl::ShowPendencias(const QString& Titulo, const QStringList& Pendencias) {
    TMensagem m = TMensagem::Criar(tmAviso, Titulo, QStringLiteral("%1 pendencias encontradas.").arg(Pendencias.size()));
    // Each item takes a line of its own in the guidance text. An empty list still shows the
    // message, with a count of 0 and no guidance.
    for (const QString& p : Pendencias) m.Orientacao += QStringLiteral("- ") + p + QStringLiteral("\r\n");
    ShowMensagem(m);
}

void TMensagemControl::ShowResultado(const QString& Titulo, int Total, int Sucessos, int Avisos, int Erros,
                                     const QString& Ocorrencias) {
    // Adding in 64 bits keeps three large counts from overflowing int before the comparison. Zero
    // is accepted: a total of 0 with three zeros passes and is shown as a success.
    if (Total < 0 || Sucessos < 0 || Avisos < 0 || Erros < 0 || qint64(Sucessos) + Avisos + Erros != Total)
        throw EArgumentException(QStringLiteral("As contagens devem ser positivas e somar o total."));
    // Errors outweigh warnings. For a total of 5, counts of 3, 1 and 1 give tmErro, 4, 1 and 0
    // give tmAviso, and 5, 0 and 0 give tmSucesso.
    const TTipoMensagem tipo = Erros > 0 ? tmErro : (Avisos == 0 ? tmSucesso : tmAviso);
    TMensagem m = TMensagem::Criar(tipo, Titulo,
                                   QStringLiteral("Total: %1\r\nSucessos: %2\r\nAvisos: %3\r\nErros: %4")
                                       .arg(Total)
                                       .arg(Sucessos)
                                       .arg(Avisos)
                                       .arg(Erros));
    m.Detalhes = Ocorrencias;
    ShowMensagem(m);
}

void TMensagemControl::ShowRelatorioTexto(const QString& Titulo, const QString& Texto) {
    TMensagem m = TMensagem::Criar(tmInformacao, Titulo, QString());
    m.Detalhes = Texto;
    m.AdicionarBotao(TBotaoMensagem::Criar(QStringLiteral("Fechar"), mrOk, true, true));
    // mrRetry serves here as the key that ties this button to the print action set below; the two
    // must stay equal.
    TBotaoMensagem imprimir = TBotaoMensagem::Criar(QStringLiteral("Imprimir"), mrRetry);
    imprimir.Atalho = Qt::Key_F12;
    m.AdicionarBotao(imprimir);
    m.AdicionarBotao(TBotaoMensagem::Criar(QStringLiteral("Copiar para suporte"), mrIgnore));
    // The first lambda creates the report window and the second configures it. They belong
    // together, because the second casts to the type that the first creates.
    Estruturada(
        m, [](QWidget* dono) -> TfrmMensagemVCL* { return new TfrmRelatorioMensagemVCL(dono); },
        [Texto](TfrmMensagemVCL& j) {
            // The cast is not checked at run time; it is valid only because the factory above
            // returns this very class.
            auto& relatorio = static_cast<TfrmRelatorioMensagemVCL&>(j);
            relatorio.ConfigurarRelatorio(Texto);
            // The window is captured by reference in an action that is handed to that same window.
            relatorio.ConfigurarAcao(mrRetry, [&relatorio] { relatorio.ImprimirRelatorio(); });
        });
}

void TMensagemControl::ShowHistorico() {
    QString relatorio;
    // The history is read inside NaPrincipal and turned into text there, so the message below is
    // built from a finished copy and not from the live list.
    NaPrincipal([&] {
        const auto& h = Estado().Historico;
        // Without a history object the report stays empty, and the fixed text below is shown, just
        // as for a history with no items.
        if (!h) return;
        for (const auto& r : h->Itens()) {
            // arg applies only to the last literal, since a member call binds tighter than +. A
            // "%1" inside a logged text is therefore left alone.
            relatorio += r.DataHora.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + QStringLiteral("\r\n") + r.Texto +
                         QStringLiteral("\r\nResposta %1 - duracao %2 ms\r\n\r\n").arg(r.Resposta).arg(r.DuracaoMs);
        }
    });
    if (relatorio.isEmpty()) relatorio = QStringLiteral("Nenhuma mensagem registrada.");
    TMensagem m = TMensagem::Criar(tmInformacao, QStringLiteral("Historico de mensagens"), relatorio);
    // Without this, each viewing would be recorded itself, and the next report would contain the
    // whole of the previous one.
    m.RegistrarNoHistorico = false;
    ShowMensagem(m);
}

} // namespace Kestro::Mensagens
