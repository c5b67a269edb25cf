// Layout, keys and closing rule of the message dialog.
#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <algorithm>

#include "foundation/messages/Aparencia.h"
#include "foundation/messages/Dialogo.h"

namespace Kestro::Mensagens {

namespace {

// Stands for a close that no button asked for. reject() passes it to done(), which swaps it for a
// real result or refuses to close.
constexpr int FechamentoSistema = -1;
constexpr int AlturaFaixa = 5;
constexpr int AlturaCabecalho = 86;

// isHidden() tells whether the widget itself was hidden. isVisible() would be false for every
// child until the dialog is shown, and a layout made before that would drop them all.
bool Oculto(const QWidget* w) { return w->isHidden(); }

QString Elidir(const QLabel* r, const QString& texto, int largura) {
    return r->fontMetrics().elidedText(texto, Qt::ElideRight, std::max(0, largura));
}

} // namespace

// The rectangle is so tall that only the width limits the wrapped text. Empty text gives 0, so its
// block takes no height of its own; other text gets 3 extra pixels.
int TfrmMensagemVCL::AlturaTexto(const QLabel* rotulo, int largura) const {
    if (rotulo->text().isEmpty()) return 0;
    const QRect r = rotulo->fontMetrics().boundingRect(QRect(0, 0, std::max(1, largura), 1000000),
                                                        Qt::TextWordWrap, rotulo->text());
    return r.height() + 3;
}

// Hook for a dialog with an input field: it places the field at topo and returns where the next
// block starts. Here there is no field, so the position comes back unchanged.
int TfrmMensagemVCL::PosicionarEntrada(int topo, int) { return topo; }

// Places the footer controls and returns the footer height in rodape. AjustarLayout needs that
// height before it can size the dialog and the scrolling body.
void TfrmMensagemVCL::DisporRodape(int cw, int& rodape) {
    rodape = 70;
    if (FTipo == tmAguardar && !FEstruturada) {
        const bool cancelar = !Oculto(btnCancelarEspera);
        btnCancelarEspera->setGeometry(22, 13, 138, 44);
        int esquerda = cancelar ? 170 : 22;
        int topo = 23;
        // The waiting text sits beside the cancel button while at least 120 pixels remain. With cw
        // 548 there are 548 - 170 - 22 = 356, so it stays there; with cw 300 only 108 remain, so
        // it moves below the button, to y 67, and the footer grows with it.
        if (cancelar && cw - esquerda - 22 < 120) {
            esquerda = 22;
            topo = 13 + 44 + 10;
        }
        const int largura = std::max(1, cw - esquerda - 22);
        const int altura = std::max(25, AlturaTexto(lblAguarde, largura));
        lblAguarde->setGeometry(esquerda, topo, largura, altura);
        rodape = std::max(70, topo + altura + 13);
    } else if (FEstruturada) {
        QList<TBotaoRodape*> visiveis;
        for (TBotaoRodape* b : {btnPrimario, btnSecundario, btnTerciario})
            if (!Oculto(b)) visiveis.append(b);
        // At least 1, so the division below is valid even when no button is visible.
        const int n = std::max<int>(1, visiveis.size());
        const int w = cw - 44;
        // Buttons run from right to left. With cw 548, w is 504 and three buttons get (504 - 20) /
        // 3 = 161 pixels each, at x 365, 194 and 23. With cw 400, w is 356, so two buttons of 173
        // share the first row and the third fills a second row at y 70.
        const bool duasLinhas = n == 3 && w < 410;
        const int porLinha = duasLinhas ? 2 : n;
        int largura = (w - 10 * (porLinha - 1)) / porLinha;
        if (n == 1) largura = std::min(largura, 180);
        for (int i = 0; i < visiveis.size(); ++i) {
            TBotaoRodape* b = visiveis[i];
            if (i < porLinha)
                b->setGeometry(cw - 22 - largura - (largura + 10) * i, 13, largura, 44);
            else
                b->setGeometry(22, 70, w, 44);
            b->setToolTip(b->text());
        }
        rodape = duasLinhas ? 128 : 70;
    } else {
        // Counts only visible buttons, so a hidden one leaves no gap. The step of 148 is the
        // button width plus 10.
        int i = 0;
        for (TBotaoRodape* b : {btnPrimario, btnSecundario}) {
            if (Oculto(b)) continue;
            b->setGeometry(cw - 22 - 138 - 148 * i, 13, 138, 44);
            ++i;
        }
    }
    // Must run after the buttons are placed, because it reads their positions. Only buttons in the
    // first row (y 13) limit the space; if the countdown text does not fit to their left, it gets
    // a line of its own and the footer grows by 30.
    if (!Oculto(lblContagem)) {
        int esquerdaBotoes = cw - 22;
        for (TBotaoRodape* b : {btnPrimario, btnSecundario, btnTerciario})
            if (!Oculto(b) && b->y() == 13) esquerdaBotoes = std::min(esquerdaBotoes, b->x());
        const int espaco = esquerdaBotoes - 34;
        if (lblContagem->fontMetrics().horizontalAdvance(lblContagem->text()) > espaco) {
            lblContagem->setGeometry(22, rodape, cw - 44, 24);
            rodape += 30;
        } else {
            lblContagem->setGeometry(22, 26, std::max(0, espaco), 24);
        }
    }
}

// Stacks the blocks from top to bottom with y as the running position. A hidden block does not
// advance y, so the next one moves up. The result is the full height of the body, which may be
// more than the screen area can show.
int TfrmMensagemVCL::DisporCorpo(int w) {
    const int alturaDescricao = AlturaTexto(lblDescricao, w);
    lblDescricao->setGeometry(22, 2, w, alturaDescricao);
    int y = PosicionarEntrada(2 + 13 + alturaDescricao, w);
    if (!Oculto(pnlOrientacao)) {
        const int hTitulo = AlturaTexto(lblOrientacaoTitulo, w - 26);
        const int hTexto = AlturaTexto(lblOrientacaoTexto, w - 26);
        // The 23 is 10 above the title, 3 between title and text, and 10 below.
        const int altura = 23 + hTitulo + hTexto;
        pnlOrientacao->setGeometry(22, y, w, altura);
        lblOrientacaoTitulo->setGeometry(14, 10, w - 28, hTitulo);
        lblOrientacaoTexto->setGeometry(14, 13 + hTitulo, w - 28, hTexto);
        y += altura + 11;
    }
    if (!Oculto(btnDetalhes)) {
        btnDetalhes->setGeometry(22, y, 155, 28);
        y += 33;
    }
    if (!Oculto(memoDetalhes)) {
        memoDetalhes->setGeometry(22, y, w, 136);
        y += 148;
    }
    if (!Oculto(pnlProgresso)) {
        // Without the step bar the panel is only 48 high, which cuts off the step controls placed
        // from y 56 down.
        const bool etapa = !Oculto(barraEtapa);
        const int altura = etapa ? 100 : 48;
        pnlProgresso->setGeometry(22, y, w, altura);
        barraProgresso->setGeometry(0, 4, std::max(0, w - 56), 16);
        lblPercentual->setGeometry(std::max(0, w - 50), 0, 50, 24);
        lblProgresso->setGeometry(0, 24, w, 20);
        barraEtapa->setGeometry(0, 56, std::max(0, w - 56), 16);
        lblEtapa->setGeometry(0, 76, w, 20);
        y += altura + 7;
    }
    if (!Oculto(ckNaoMostrar)) {
        ckNaoMostrar->setGeometry(22, y, w, 28);
        y += 34;
    }
    if (!Oculto(btnCopiar)) {
        btnCopiar->setGeometry(22, y, 180, 28);
        y += 34;
    }
    return y + 8;
}

// Recomputes the whole geometry from the current texts and visibility, so call it after either
// changes. FLayout stops a nested call while a layout is running, and an empty FArea means there
// is nothing to fit into yet.
void TfrmMensagemVCL::AjustarLayout() {
    if (FLayout || FArea.isEmpty()) return;
    FLayout = true;
    // At least 548 wide, more for a wide input field, but always 24 less than the area: an area of
    // 400 gives 376.
    const int cw = std::min(std::max(548, LarguraEntrada() + 44), FArea.width() - 24);
    int rodape = 70;
    DisporRodape(cw, rodape);
    for (QLabel* r : {lblContexto, lblTitulo}) {
        // Elided from the stored full text and not from the label, so a wider dialog can show
        // again what an earlier layout cut off.
        const QString completo = r == lblTitulo ? FTituloCompleto : FContextoCompleto;
        const int largura = cw - 74 - 22;
        r->setGeometry(74, r == lblTitulo ? 37 : 17, largura, r == lblTitulo ? 30 : 16);
        r->setText(Elidir(r, completo, largura));
        r->setToolTip(completo);
    }
    const int corpo = DisporCorpo(cw - 44);
    pnlCorpo->resize(cw, corpo);
    // A body of 60 with a footer of 70 gives 85 + 86 + 5 + 70 = 246. When the area caps the
    // height, pnlCorpo keeps its full size and only sbCorpo shrinks.
    const int ch = std::min(FArea.height() - 24, std::max(85, corpo) + AlturaCabecalho + AlturaFaixa + rodape);
    resize(cw, ch);
    pnlCabecalho->setGeometry(0, AlturaFaixa, cw, AlturaCabecalho);
    sbCorpo->setGeometry(0, AlturaFaixa + AlturaCabecalho, cw, std::max(0, ch - AlturaFaixa - AlturaCabecalho - rodape));
    pnlRodape->setGeometry(0, ch - rodape, cw, rodape);
    // Comes after resize(), since the centring uses the dialog's new size.
    CentralizarNaArea();
    FLayout = false;
    // The flag is set by ProcessarTecla and used up once, after the field has its geometry, so
    // later layouts do not take the focus again.
    if (FDetalhesAbertos && FDetalhesPeloTeclado) {
        memoDetalhes->setFocus();
        memoDetalhes->moveCursor(QTextCursor::Start);
        FDetalhesPeloTeclado = false;
    }
}

void TfrmMensagemVCL::CentralizarNaArea() {
    move(FArea.left() + (FArea.width() - width()) / 2, FArea.top() + (FArea.height() - height()) / 2);
}

// One field serves two texts: the details and the full title. Asking for the text already shown
// closes it; asking for the other one swaps the content and keeps it open.
void TfrmMensagemVCL::AlternarDetalhes(bool titulo) {
    if (FDetalhesAbertos && FTituloNosDetalhes == titulo) {
        // Read before hide(), because hiding a focused widget moves the focus away. The focus then
        // goes to the default button and not to whatever Qt picks.
        const bool tinhaFoco = memoDetalhes->hasFocus() || focusWidget() == memoDetalhes;
        FDetalhesAbertos = false;
        memoDetalhes->hide();
        if (tinhaFoco) {
            if (!Oculto(btnSecundario) && btnSecundario->Padrao)
                btnSecundario->setFocus();
            else
                btnPrimario->setFocus();
        }
    } else {
        FTituloNosDetalhes = titulo;
        FDetalhesAbertos = true;
        memoDetalhes->setPlainText(titulo ? windowTitle() : FTextoDetalhes);
        memoDetalhes->show();
    }
    btnDetalhes->setText(FDetalhesAbertos ? QStringLiteral("v  Ocultar detalhes") : QStringLiteral(">  Ver detalhes"));
    AjustarLayout();
}

// Returns the first visible match in primary, secondary, tertiary order, or null when no visible
// button has that result.
TBotaoRodape* TfrmMensagemVCL::BotaoPorResultado(TModalResult resultado) const {
    for (TBotaoRodape* b : {btnPrimario, btnSecundario, btnTerciario})
        if (!Oculto(b) && b->Resultado == resultado) return b;
    return nullptr;
}

// Returns true when the key was used and false when it is left to others. The branches follow the
// kind of message, and the waiting one comes first, so none of the shortcuts below work there.
bool TfrmMensagemVCL::ProcessarTecla(QKeyEvent* e) {
    const int tecla = e->key();
    // Other modifier bits, such as the keypad one, are dropped so that the comparisons with
    // NoModifier hold for keypad keys too.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier |
                                                         Qt::MetaModifier);
    const bool memoComFoco = focusWidget() == memoDetalhes && !Oculto(memoDetalhes);
    if (FTipo == tmAguardar && !FEstruturada) return tecla == Qt::Key_Escape || tecla == Qt::Key_F12;
    if (mods == Qt::AltModifier && tecla == Qt::Key_D && !Oculto(btnDetalhes)) {
        // Foretells whether AlternarDetalhes will open or swap the text, the opposite of its
        // closing test, so the focus moves to the field only when it stays open.
        FDetalhesPeloTeclado = !FDetalhesAbertos || FTituloNosDetalhes;
        AlternarDetalhes(false);
        return true;
    }
    if (mods == Qt::AltModifier && tecla == Qt::Key_T) {
        FDetalhesPeloTeclado = !FDetalhesAbertos || !FTituloNosDetalhes;
        AlternarDetalhes(true);
        return true;
    }
    if (FEstruturada) {
        // With a selection in the focused details field, Ctrl+C is left to that field and copies
        // only the selection.
        if (mods == Qt::ControlModifier && tecla == Qt::Key_C && !Oculto(btnCopiar) &&
            !(memoComFoco && memoDetalhes->textCursor().hasSelection())) {
            btnCopiar->click();
            return true;
        }
        for (TBotaoRodape* b : {btnPrimario, btnSecundario, btnTerciario}) {
            if (Oculto(b) || !b->isEnabled()) continue;
            // Esc matches with any modifier, while Atalho needs none and is ignored when the
            // details field has the focus. An Atalho of 0 means no shortcut.
            bool casa = tecla == Qt::Key_Escape && b->Cancelar;
            if (!casa && mods == Qt::NoModifier && b->Atalho != 0) casa = tecla == b->Atalho && !memoComFoco;
            if (casa) {
                ClicarBotao(b);
                return true;
            }
        }
        return false;
    }
    if (FTipo == tmConfirmar) {
        // Shift is tolerated so that a capital S or N still answers. Both letters count only when
        // FOkCancelar is off.
        if ((mods & ~Qt::ShiftModifier) != Qt::NoModifier) return false;
        if (tecla == Qt::Key_Escape || (tecla == Qt::Key_N && !FOkCancelar && !memoComFoco)) {
            ClicarBotao(btnSecundario);
            return true;
        }
        if (tecla == Qt::Key_S && !FOkCancelar && !memoComFoco) {
            ClicarBotao(btnPrimario);
            return true;
        }
        // F12 is swallowed in a question, so it cannot confirm by habit; in the simple messages
        // below it clicks the primary button.
        return tecla == Qt::Key_F12;
    }
    if (tecla == Qt::Key_F12) {
        ClicarBotao(btnPrimario);
        return true;
    }
    return false;
}

void TfrmMensagemVCL::reject() {
    // An Esc nobody took, or the window's close button.
    if (!FEstruturada && FTipo != tmAguardar) {
        for (TBotaoRodape* b : {btnPrimario, btnSecundario})
            if (!Oculto(b) && b->isEnabled() && b->Cancelar) {
                ClicarBotao(b);
                return;
            }
    }
    done(FechamentoSistema);
}

// Closing passes through here, and the result is made valid for the kind of message first. A plain
// return refuses the close and leaves the dialog open.
void TfrmMensagemVCL::done(int resultado) {
    if (FEstruturada) {
        if (resultado == FechamentoSistema) {
            TBotaoRodape* cancelar = nullptr;
            for (TBotaoRodape* b : {btnPrimario, btnSecundario, btnTerciario})
                if (!Oculto(b) && b->Cancelar) {
                    cancelar = b;
                    break;
                }
            // FBotaoAcao answers with FResultadoAcao instead of its own result. If buttons were
            // configured but no visible one cancels, the close is refused; with none configured it
            // counts as mrOk.
            if (cancelar)
                resultado = cancelar == FBotaoAcao ? FResultadoAcao : cancelar->Resultado;
            else if (!FConfiguracao.Botoes.isEmpty())
                return;
            else
                resultado = mrOk;
        }
        if (resultado == mrOk && !Oculto(ckNaoMostrar) && FAoPreferencia) FAoPreferencia(ckNaoMostrar->isChecked());
    } else if (FTipo == tmAguardar) {
        // A waiting dialog cannot be ended by a result; hideEvent allows for this by not asking
        // for one.
        return;
    } else if (FTipo == tmConfirmar) {
        const int sim = FOkCancelar ? mrOk : mrYes;
        const int nao = FOkCancelar ? mrCancel : mrNo;
        // Anything but the exact acceptance is a refusal: mrOk in a Yes/No question becomes mrNo.
        if (resultado != sim && resultado != nao) resultado = nao;
    } else if (resultado == FechamentoSistema) {
        resultado = mrCancel;
    }
    // Stopped only once the close is certain, so a refused close leaves the countdown running.
    timerContagem->stop();
    QDialog::done(resultado);
}

void TfrmMensagemVCL::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // Platforms without window shapes (offscreen, minimal) keep the rectangle.
    static const bool semForma = QGuiApplication::platformName() == QLatin1String("offscreen") ||
                                 QGuiApplication::platformName() == QLatin1String("minimal");
    if (semForma) return;
    // The mask follows the size, so it is rebuilt at each resize.
    QPainterPath forma;
    forma.addRoundedRect(QRectF(rect()), 10, 10);
    setMask(QRegion(forma.toFillPolygon().toPolygon()));
}

// Hands activation back to the owner window, but only if this dialog is the active one, so the
// focus is not taken from another window. The owner is enabled first because a disabled window
// cannot take input.
void TfrmMensagemVCL::hideEvent(QHideEvent* e) {
    const bool comResultado = FTipo == tmAguardar || result() != 0;
    if (comResultado && isActiveWindow() && FDonoPopup && FDonoPopup->isVisible() && !FDonoPopup->isMinimized()) {
        FDonoPopup->window()->setEnabled(true);
        FDonoPopup->window()->activateWindow();
    }
    QDialog::hideEvent(e);
}

void TfrmMensagemVCL::paintEvent(QPaintEvent* e) {
    QDialog::paintEvent(e);
    QPainter p(this);
    // The strip colour is the top left pixel of the kind's image, with success borrowing the
    // information one. The header starts at AlturaFaixa, so it does not cover the strip.
    const QColor faixa = FAltoContraste ? palette().color(QPalette::WindowText)
                                        : QColor(FaixaTipo(FTipo == tmSucesso ? tmInformacao : FTipo).pixel(0, 0));
    p.fillRect(QRect(0, 0, width(), AlturaFaixa), faixa);
}

} // namespace Kestro::Mensagens
