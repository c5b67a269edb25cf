/*
 * Wraps the message framework in short calls for the checkout. IniciarMensagensPDV installs the
 * hooks and FinalizarMensagensPDV clears them. Toasts, errors and waits go to TMensagemControl,
 * while the three specific input requests only fill a TEntradaMensagem and pass it to
 * ExecutarEntradaPDV, which validates it, runs the window and copies the answer back. What lasts
 * between calls belongs to the caller: the wait's Id and the Valor and Indice references.
 */
#include "foundation/messages/MensagensPDV.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>

#include "foundation/messages/Control.h"
#include "foundation/messages/Dialogo.h"
#include "foundation/messages/Excecoes.h"
#include "foundation/messages/Fundo.h"
#include "foundation/messages/TelaMensagemEntrada.h"

namespace Kestro::PDV::Apresentacao {

using namespace Kestro::Mensagens;

void IniciarMensagensPDV() {
    TMensagemControl::DefinirAreaMensagem(AreaMensagensPDV);
    TMensagemControl::ConfigurarHistorico(100);
    TMensagemControl::DefinirSanitizarDiagnostico(MascararDadosDiagnostico);
}

void FinalizarMensagensPDV() {
    TMensagemControl::FecharNotificacoes();
    TMensagemControl::ConfigurarHistorico(0);
    // The diagnostic header and the context are cleared too, although IniciarMensagensPDV does not
    // set them.
    TMensagemControl::DefinirCabecalhoDiagnostico(nullptr);
    TMensagemControl::DefinirSanitizarDiagnostico(nullptr);
    TMensagemControl::DefinirAreaMensagem(nullptr);
    TMensagemControl::DefinirContextoMensagem(nullptr);
}

void AtualizarEsperaPDV(TIdEspera& Id, const QString& Mensagem, bool Concluir) {
    if (Concluir) {
        const TIdEspera anterior = Id;
        // Cleared before the wait is closed, so if ConcluirEspera raises, the caller is not left
        // with an old Id and the next call opens a new wait.
        Id = 0;
        TMensagemControl::ConcluirEspera(anterior);
        return;
    }
    try {
        if (Id != 0)
            TMensagemControl::AtualizarEspera(Id, Mensagem, 0, 0);
        else
            Id = TMensagemControl::IniciarEspera(Mensagem, 0, 0, true);
    } catch (...) {
        Id = 0;
        throw;
    }
}

void NotificarSucessoPDV(const QString& Titulo, const QString& Mensagem, const QString& Codigo) {
    TMensagemControl::Notificar(tmSucesso, Titulo, Mensagem, 4000, QStringLiteral("PDV-") + Codigo);
}

TMensagem CriarMensagemErroPDV(const QString& Titulo, const QString& Descricao, const QString& Orientacao,
                               const QString& Detalhes, const QString& Codigo) {
    TMensagem m = TMensagem::Criar(tmErro, Titulo, Descricao);
    m.Orientacao = Orientacao;
    m.Detalhes = Detalhes;
    m.Codigo = Codigo;
    m.PermitirCopiar = true;
    return m;
}

void MostrarErroPDV(const QString& Titulo, const QString& Descricao, const QString& Orientacao,
                    const QString& Detalhes, const QString& Codigo, bool Abortar) {
    TMensagemControl::ShowMensagem(CriarMensagemErroPDV(Titulo, Descricao, Orientacao, Detalhes, Codigo));
    // Reached once ShowMensagem has returned; with Abortar set, no statement after the caller's
    // call runs.
    if (Abortar) AbortarOperacao();
}

namespace {

// Starts at the active window, or the active modal one, and climbs from message dialogs and dimmed
// backgrounds to their popup owners. It stops at the first window of another kind, or returns null
// when the chain ends.
QWidget* DonoEntradaPDV() {
    QWidget* w = QApplication::activeWindow();
    if (!w) w = QApplication::activeModalWidget();
    while (w) {
        QWidget* popup = nullptr;
        if (auto* m = qobject_cast<TfrmMensagemVCL*>(w)) popup = m->DonoPopup();
        else if (auto* f = qobject_cast<TfrmMensagemFundoVCL*>(w)) popup = f->DonoPopup();
        else break;
        w = popup;
    }
    return w;
}

} // namespace

bool ExecutarEntradaPDV(const TEntradaMensagem& Configuracao, QString& Valor, int& Indice) {
    Configuracao.ValidarConfiguracao();
    // A QPointer, because exec runs a nested event loop in which the window may be destroyed; it
    // then reads null, the result is not taken and the deletes do nothing.
    QPointer<TFrmMensagemEntradaPDV> janela = new TFrmMensagemEntradaPDV(DonoEntradaPDV());
    TEntradaMensagem c = Configuracao;
    // Valor is both input and output: it replaces any ValorInicial in the caller's configuration.
    c.ValorInicial = Valor;
    bool confirmado = false;
    try {
        janela->Configurar(c);
        janela->AjustarArea();
        if (janela->exec() == mrOk && janela) {
            Valor = janela->TextoDigitado();
            Indice = janela->IndiceSelecionado();
            confirmado = true;
        }
    } catch (...) {
        delete janela.data();
        throw;
    }
    delete janela.data();
    return confirmado;
}

bool SolicitarTextoPDV(const QString& Titulo, const QString& Instrucao, QString& Valor, int TamanhoMinimo,
                       int TamanhoMaximo) {
    TEntradaMensagem c = TEntradaMensagem::Criar(teTexto, Titulo, Instrucao);
    c.TamanhoMinimo = TamanhoMinimo;
    c.TamanhoMaximo = TamanhoMaximo;
    // A minimum of 0 makes the field optional; 1 or more makes it required.
    c.Obrigatorio = TamanhoMinimo > 0;
    int indice = -1;
    return ExecutarEntradaPDV(c, Valor, indice);
}

bool SolicitarJustificativaPDV(const QString& Titulo, const QString& Instrucao, QString& Valor, int TamanhoMinimo,
                               int TamanhoMaximo) {
    TEntradaMensagem c = TEntradaMensagem::Criar(teJustificativa, Titulo, Instrucao);
    c.TamanhoMinimo = TamanhoMinimo;
    c.TamanhoMaximo = TamanhoMaximo;
    int indice = -1;
    return ExecutarEntradaPDV(c, Valor, indice);
}

bool SelecionarOpcaoPDV(const QString& Titulo, const QString& Instrucao, const QStringList& Opcoes, int& Indice) {
    TEntradaMensagem c = TEntradaMensagem::Criar(teSelecao, Titulo, Instrucao);
    c.Opcoes = Opcoes;
    // Indice gives the initial choice and receives the new one; it keeps its value if the operator
    // cancels.
    c.IndiceInicial = Indice;
    // ExecutarEntradaPDV needs a text reference, but here its result is dropped.
    QString valor;
    return ExecutarEntradaPDV(c, valor, Indice);
}

void AreaMensagensPDV(QWidget* Form, QRect& Area) {
    if (!Form) {
        QScreen* tela = QGuiApplication::primaryScreen();
        // Without any screen, Area keeps what the caller passed in.
        Area = tela ? tela->availableGeometry() : Area;
        return;
    }
    QWidget* janela = Form->window();
    QRect r(janela->mapToGlobal(QPoint(0, 0)), janela->size());
    // Both bars are looked up by object name, so renaming either widget makes its adjustment
    // silently stop. A hidden bar takes no space from the area.
    if (auto* cabecalho = janela->findChild<QWidget*>(QStringLiteral("FCabecalho")); cabecalho && cabecalho->isVisible())
        r.setTop(cabecalho->mapToGlobal(QPoint(0, cabecalho->height())).y());
    // QRect's bottom is inclusive, hence the minus one: a status bar starting at y 700 leaves 699
    // as the last usable row.
    if (auto* status = janela->findChild<QWidget*>(QStringLiteral("pnlBarraStatus")); status && status->isVisible())
        r.setBottom(status->mapToGlobal(QPoint(0, 0)).y() - 1);
    QScreen* tela = janela->screen() ? janela->screen() : QGuiApplication::primaryScreen();
    const QRect trabalho = tela ? tela->availableGeometry() : r;
    const QRect comum = r & trabalho;
    // A window lying wholly outside the work area has no overlap with it, so the entire work area
    // is used and messages still appear on screen.
    Area = comum.isEmpty() ? trabalho : comum;
}

} // namespace Kestro::PDV::Apresentacao
