#pragma once
// The point-of-sale program's layer over the message framework: start-up and
// shutdown of the framework's hooks, the single PDV wait, the success toast,
// the structured error and the input requests in the program's own window.
//
// Threads: AtualizarEsperaPDV, NotificarSucessoPDV and MostrarErroPDV go
// through TMensagemControl (any thread). The input routines (ExecutarEntradaPDV
// and the three built on it) show their window on the calling thread and are
// for the main thread only.
#include <QRect>
#include <QString>
#include <QStringList>

#include "foundation/messages/Entrada.h"
#include "foundation/messages/MascaraDiagnostico.h"
#include "foundation/messages/Modelo.h"
#include "foundation/messages/Tipos.h"

class QWidget;

namespace Kestro::PDV::Apresentacao {

// Start of the program, before any window: history of 100, the checkout's
// message area and the sanitiser as hooks.
void IniciarMensagensPDV();
// End of the program: toasts closed, history emptied (limit 0), every hook cleared.
void FinalizarMensagensPDV();

// One blocking wait kept in Id: opened when Id is 0, updated otherwise, closed
// (Id back to 0) with Concluir. A failure clears Id and reaches the caller.
void AtualizarEsperaPDV(Mensagens::TIdEspera& Id, const QString& Mensagem, bool Concluir);
// Success toast for 4000 ms under the key "PDV-" + Codigo.
void NotificarSucessoPDV(const QString& Titulo, const QString& Mensagem, const QString& Codigo);
// Error message (tmErro, copy allowed) with those texts.
Mensagens::TMensagem CriarMensagemErroPDV(const QString& Titulo, const QString& Descricao, const QString& Orientacao,
                                          const QString& Detalhes, const QString& Codigo);
// Shows it; with Abortar raises EAbortarOperacao after the window closed.
void MostrarErroPDV(const QString& Titulo, const QString& Descricao, const QString& Orientacao,
                    const QString& Detalhes, const QString& Codigo, bool Abortar);

// Input requests in TFrmMensagemEntradaPDV; true only when a valid value was
// confirmed, and only then are Valor / Indice changed. A bad configuration
// raises before anything is shown.
bool ExecutarEntradaPDV(const Mensagens::TEntradaMensagem& Configuracao, QString& Valor, int& Indice);
// Required when TamanhoMinimo > 0.
bool SolicitarTextoPDV(const QString& Titulo, const QString& Instrucao, QString& Valor, int TamanhoMinimo,
                       int TamanhoMaximo);
bool SolicitarJustificativaPDV(const QString& Titulo, const QString& Instrucao, QString& Valor, int TamanhoMinimo,
                               int TamanhoMaximo);
bool SelecionarOpcaoPDV(const QString& Titulo, const QString& Instrucao, const QStringList& Opcoes, int& Indice);

// Message area of a form: its client area between a visible "FCabecalho" and a
// visible "pnlBarraStatus", within the work area of its monitor.
void AreaMensagensPDV(QWidget* Form, QRect& Area);

} // namespace Kestro::PDV::Apresentacao
