#pragma once
// TMensagemControl: the one way every screen and service talks to the operator
// (dialogs, questions, inputs, toasts, waits, text reports, history, support
// text).
//
// Threads: every operation may be called from any thread. Its work always runs
// on the main thread; a call from another thread blocks until the main thread
// has run it and gets its result (or its exception) back. While the program is
// terminating (DefinirTerminando(true), or the application quitting) a call
// from another thread runs nothing and returns the default: mrNone, false,
// wait id 0. Needs a QApplication. A worker must not call while the main
// thread is waiting for that worker (join, lock): the call would wait forever.
//
// Callbacks: code the framework runs on behalf of a caller (an input's
// ValidarTexto, the hooks below) must not call back into the API; such a call
// raises EInvalidOpException "Callbacks de mensagens nao podem chamar a API de
// mensagens.".
//
// Failures: invalid arguments raise EArgumentException in the caller's thread
// before anything is shown. ShowErro(..., true) and MostrarErroPDV(..., true)
// raise EAbortarOperacao (= Kestro::EAbort, the silent abort) after the window
// closed.
#include <QDate>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

#include "foundation/core/Currency.h"
#include "foundation/messages/Entrada.h"
#include "foundation/messages/Historico.h"
#include "foundation/messages/Modelo.h"
#include "foundation/messages/Tipos.h"

class QWidget;

namespace Kestro::Mensagens {

class TMensagemControl {
public:
    TMensagemControl() = delete;

    // --- Simple dialogs (modal, recorded in the history) ---
    static void ShowAviso(const QString& ATitulo, const QString& AMensagem);
    static void ShowInformacao(const QString& ATitulo, const QString& AMensagem);
    static void ShowSucesso(const QString& Titulo, const QString& Mensagem);
    // Titled "Não foi possível concluir"; with AAbortar raises EAbortarOperacao afterwards.
    static void ShowErro(const QString& AMensagem, bool AAbortar = false);
    // "Confirmação" with "Sim"/"Não": mrYes or mrNo. ABotaoDefault 0x100 makes "Não" the default.
    static TModalResult ShowConfirmacao(const QString& AMensagem, int ABotaoDefault = 0);
    // An empty title behaves as ShowConfirmacao.
    static TModalResult ShowConfirmacaoComTitulo(const QString& Titulo, const QString& Mensagem, int BotaoDefault = 0);
    // "OK"/"Cancelar": mrOk or mrCancel; an empty title becomes "Confirmação".
    static TModalResult ShowOkCancelar(const QString& Titulo, const QString& Mensagem, int BotaoDefault = 0);

    // --- Structured messages (modal) ---
    // The chosen button's result (mrOk without buttons); mrOk at once, with no
    // window, when the operator chose not to see the message's preference key again.
    static TModalResult ShowMensagem(const TMensagem& Mensagem);
    // The button with ResultadoAcao runs Acao and the window stays open.
    static TModalResult ShowMensagemComAcao(const TMensagem& Mensagem, TModalResult ResultadoAcao,
                                            std::function<void()> Acao);
    // mrRetry ("Tentar novamente") or mrCancel.
    static TModalResult ShowTentarNovamente(const QString& Titulo, const QString& Mensagem);
    // True when confirmed (and the word typed, and the justification given when asked).
    static bool ShowConfirmacaoCritica(const TConfirmacaoCritica& Configuracao, QString& Justificativa);
    static void ShowPendencias(const QString& Titulo, const QStringList& Pendencias);
    // Counters must be >= 0 and add up, else EArgumentException.
    static void ShowResultado(const QString& Titulo, int Total, int Sucessos, int Avisos, int Erros,
                              const QString& Ocorrencias);
    // Monospaced text with "Fechar", "Imprimir" (F12) and "Copiar para suporte".
    static void ShowRelatorioTexto(const QString& Titulo, const QString& Texto);
    static void ShowHistorico();

    // --- Input requests (modal; true only when a valid value was confirmed,
    //     and only then are the references changed) ---
    static bool SolicitarEntrada(const TEntradaMensagem& Configuracao, QString& Valor, int& Indice);
    static bool SolicitarTexto(const QString& Titulo, const QString& Instrucao, QString& Valor, bool Obrigatorio = true);
    static bool SolicitarInteiro(const QString& Titulo, const QString& Instrucao, int& Valor, int Minimo, int Maximo);
    static bool SolicitarQuantidade(const QString& Titulo, const QString& Instrucao, double& Valor, double Minimo,
                                    double Maximo);
    static bool SolicitarValor(const QString& Titulo, const QString& Instrucao, Kestro::Currency& Valor,
                               Kestro::Currency Minimo, Kestro::Currency Maximo);
    static bool SolicitarPercentual(const QString& Titulo, const QString& Instrucao, double& Valor);
    static bool SolicitarData(const QString& Titulo, const QString& Instrucao, QDate& Valor);
    static bool SolicitarJustificativa(const QString& Titulo, const QString& Instrucao, QString& Valor,
                                       int TamanhoMinimo);
    static bool SelecionarOpcao(const QString& Titulo, const QString& Instrucao, const QStringList& Opcoes,
                                int& Indice);

    // --- Toasts (not modal) ---
    // DuracaoMs 0 keeps the toast until closed. A toast still on screen with the
    // same non-empty Chave is reused and counts repetitions ("Titulo (2x)").
    // tmConfirmar/tmAguardar raise EArgumentException.
    static void Notificar(TTipoMensagem Tipo, const QString& Titulo, const QString& Mensagem, quint32 DuracaoMs,
                          const QString& Chave = QString());
    static void NotificarSucesso(const QString& Titulo, const QString& Mensagem, quint32 DuracaoMs);
    static void NotificarAviso(const QString& Titulo, const QString& Mensagem, quint32 DuracaoMs);
    static void FecharNotificacoes();

    // --- Waits (not modal). Operation waits stack: the newest open one is shown.
    //     Ids not open are ignored by every update, query and conclusion. ---
    // EInvalidOpException while a legacy wait is shown.
    static TIdEspera IniciarEspera(const QString& Mensagem, int Progresso = 0, int Total = 0, bool Bloquear = true);
    static TIdEspera IniciarEsperaCancelavel(const QString& Mensagem, int Progresso = 0, int Total = 0,
                                             bool Bloquear = true);
    static void AtualizarEspera(TIdEspera Id, const QString& Mensagem, int Progresso, int Total);
    static void AtualizarEtapa(TIdEspera Id, const QString& Etapa, const QString& Mensagem, int Progresso, int Total);
    // Totals below 1 raise EArgumentException in the caller.
    static void AtualizarProgressoEtapa(TIdEspera Id, const QString& Etapa, const QString& Mensagem,
                                        int ProgressoEtapa, int TotalEtapa, int ProgressoGeral, int TotalGeral);
    // Cooperative: only sets the flag the operation polls with CancelamentoSolicitado.
    static void SolicitarCancelamento(TIdEspera Id);
    static bool CancelamentoSolicitado(TIdEspera Id);
    static void ConcluirEspera(TIdEspera Id);
    // Legacy wait without handle; does nothing while an operation wait is open.
    static void ShowAguardar(const QString& AMensagem, int AProgresso = 0, int ATotal = 0);
    static void FecharAguardar();

    // --- History, preferences, support text ---
    // Creates the history when absent and sets its limit (0..10000).
    static void ConfigurarHistorico(int Limite);
    static QVector<TRegistroMensagem> Historico();
    static void LimparHistorico();
    static void LimparPreferencias();
    // Header of CabecalhoDiagnostico, a blank line and the text, then sanitised.
    static QString PrepararDiagnostico(const QString& Texto);
    static void CopiarDiagnostico(const QString& Texto);

    // --- Hooks, installed by the program's start-up (any thread; read on the main thread) ---
    // First part of every window's context line.
    static void DefinirContextoMensagem(std::function<QString()> Funcao);
    // Operator name appended to the context line ("  ·  Operador NOME").
    static void DefinirOperadorMensagem(const QString& Operador);
    // Header above every support text.
    static void DefinirCabecalhoDiagnostico(std::function<QString()> Funcao);
    // Filter of the texts that go to the history and to support texts.
    static void DefinirSanitizarDiagnostico(std::function<QString(const QString&)> Funcao);
    // Screen rectangle over which a dialog is dimmed and centred, for an owner form.
    static void DefinirAreaMensagem(std::function<void(QWidget* Dono, QRect& Area)> Funcao);
    // Runs the area hook (under the callback guard); false when none is set.
    static bool ConsultarAreaMensagem(QWidget* Dono, QRect& Area);

    // The program is ending: windows are no longer shown, workers get defaults.
    static void DefinirTerminando(bool Terminando);
    static bool Terminando();
};

} // namespace Kestro::Mensagens
