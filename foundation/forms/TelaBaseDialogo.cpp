/*
 * Provides the titled dialog with a content card and a confirm and cancel footer, plus the helpers
 * that scale a window and fit it to its screen. Keys come in through FormKeyDown and end in button
 * clicks, so keyboard and mouse run the same handlers, which close through FecharCom. The F2
 * action is shared by all these dialogs and is kept behind a mutex.
 */
#include "foundation/forms/TelaBaseDialogo.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <mutex>

#include "foundation/forms/EstiloPDV.h"
#include "foundation/forms/PainelPDV.h"
#include "foundation/messages/Tipos.h"

namespace Kestro::PDV::Apresentacao {

namespace {

std::mutex gMutexMenu;
std::function<void()> gAcaoMenuFiscal;

// Returns a copy, so the caller runs the action after the lock is released. An action that itself
// calls ConfigurarAcaoMenuFiscal would otherwise deadlock on this non-recursive mutex.
std::function<void()> AcaoMenuFiscal() {
    std::lock_guard lock(gMutexMenu);
    return gAcaoMenuFiscal;
}

} // namespace

void ConfigurarAcaoMenuFiscal(std::function<void()> Acao) {
    std::lock_guard lock(gMutexMenu);
    gAcaoMenuFiscal = std::move(Acao);
}

// Scales a length given at 96 DPI to the form's PPI, rounding halves away from zero: at 120 PPI,
// 10 is 12.5 and gives 13, and -10 gives -13. A null form, or one that is no TFrmBasico, counts as
// 96 and keeps the length unchanged.
int EscalarPorDPI(QWidget* Form, int Comprimento) {
    const auto* basico = qobject_cast<const TFrmBasico*>(Form);
    const qint64 ppi = basico ? basico->PPI() : 96;
    const qint64 n = qint64(Comprimento) * ppi;
    return int(n >= 0 ? (n + 48) / 96 : -((-n + 48) / 96));
}

// Largura and Altura are real pixels, already scaled. Only the size is changed, not the position.
void LimitarJanelaAreaTrabalho(QWidget* Form, int Largura, int Altura) {
    if (!Form) return;
    // A minimum size larger than the work area would hold the resize back, so it is dropped first.
    Form->setMinimumSize(0, 0);
    QScreen* tela = Form->screen() ? Form->screen() : QGuiApplication::primaryScreen();
    if (!tela) return;
    const QRect trabalho = tela->availableGeometry();
    // The frame counts as zero while the window has no decoration yet. With a work area 1280 wide,
    // a frame of 2 and a margin of 12, the width is held to 1266.
    const int molduraLargura = std::max(0, Form->frameGeometry().width() - Form->width());
    const int molduraAltura = std::max(0, Form->frameGeometry().height() - Form->height());
    const int margem = EscalarPorDPI(Form, 12);
    Form->resize(std::min(Largura, trabalho.width() - molduraLargura - margem),
                 std::min(Altura, trabalho.height() - molduraAltura - margem));
}

void AjustarJanelaAreaTrabalho(QWidget* Form) {
    if (Form) LimitarJanelaAreaTrabalho(Form, Form->width(), Form->height());
}

void DimensionarJanelaEscalada(QWidget* Form, int Largura, int Altura) {
    LimitarJanelaAreaTrabalho(Form, EscalarPorDPI(Form, Largura), EscalarPorDPI(Form, Altura));
}

TFrmBasicoDialogo::TFrmBasicoDialogo(QWidget* Dono, const QString& LegendaProjeto, const QString& Nome)
    : TFrmBasico(Dono) {
    // The name has to be set before the title test below, which compares against it.
    if (!Nome.isEmpty()) setObjectName(Nome);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // A title that is empty or merely repeats the object name is ignored, leaving the application
    // caption set by TFrmBasico.
    if (!LegendaProjeto.isEmpty() && LegendaProjeto != objectName()) setWindowTitle(LegendaProjeto);

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    const TFaixaTitulo faixa = MontarFaixaTitulo(this, QStringLiteral("pnlTop"), QStringLiteral("lblSubtituloVenda"));
    pnlTop = faixa.Faixa;
    imgFundoTitulo = faixa.Fundo;
    imgLogo = faixa.Logo;
    lblDescricaoTela = faixa.Titulo;
    lblSubtituloVenda = faixa.Subtitulo;
    raiz->addWidget(pnlTop);

    pnlConteudo = CriarCartao(this);
    pnlConteudo->setObjectName(QStringLiteral("pnlConteudo"));
    auto* cartao = new QVBoxLayout;
    cartao->setContentsMargins(12, 12, 12, 12);
    cartao->addWidget(pnlConteudo);
    raiz->addLayout(cartao, 1);

    pnlBotton = CriarRodape(this);
    pnlBotton->setObjectName(QStringLiteral("pnlBotton"));
    auto* botoes = new QHBoxLayout(pnlBotton);
    botoes->setContentsMargins(12, 10, 12, 10);
    botoes->setSpacing(8);
    botoes->addStretch(1);
    btnConfirmar = new QPushButton(QStringLiteral("Confirmar"), pnlBotton);
    btnConfirmar->setObjectName(QStringLiteral("btnConfirmar"));
    btnConfirmar->setAutoDefault(false);
    DefinirPapelBotao(btnConfirmar, TPapelBotao::bpConfirmar);
    // F12 clicks it (FormKeyDown).
    MarcarAtalho(btnConfirmar, QStringLiteral("F12"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), pnlBotton);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar->setAutoDefault(false);
    DefinirPapelBotao(btnCancelar, TPapelBotao::bpVoltar);
    botoes->addWidget(btnConfirmar);
    botoes->addWidget(btnCancelar);
    raiz->addWidget(pnlBotton);

    FBotaoCancelar = btnCancelar;
    connect(btnConfirmar, &QPushButton::clicked, this, [this] {
        // Needed for mouse clicks too: the base ends a grid edit on function keys only.
        ConfirmarEdicaoGrade(this);
        btnConfirmarClick();
    });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { btnCancelarClick(); });
}

// On the first showing, moves the focus into the content. The footer buttons are created here,
// before a descendant's fields, so by default they come earlier in the tab order and would get the
// focus first. Later showings leave the focus where it was.
void TFrmBasicoDialogo::showEvent(QShowEvent* e) {
    TFrmBasico::showEvent(e);
    if (!FPrimeiraExibicao) return;
    FPrimeiraExibicao = false;
    QWidget* foco = focusWidget();
    // A field of the content that already holds the focus, such as one a descendant chose, is
    // kept.
    if (foco && pnlConteudo->isAncestorOf(foco)) return;
    // The first field of the content in the tab order.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        // isVisibleTo asks whether the field would show once the dialog does, so fields on hidden
        // pages are passed over.
        if (pnlConteudo->isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void TFrmBasicoDialogo::btnConfirmarClick() { FecharCom(Mensagens::mrOk); }

void TFrmBasicoDialogo::btnCancelarClick() { FecharCom(Mensagens::mrCancel); }

bool TFrmBasicoDialogo::FormKeyDown(QKeyEvent* e) {
    // The base goes first and takes Enter while EnterToTab is on. Esc is not handled here:
    // returning false lets ProcessarTecla click the cancel button.
    if (TFrmBasico::FormKeyDown(e)) return true;
    if (e->key() == Qt::Key_F2) {
        if (FMostrarMenuFiscal)
            if (const auto acao = AcaoMenuFiscal()) acao();
        // F2 is consumed even when the menu is off or no action is set, so it never goes on to the
        // focused field.
        return true;
    }
    if (e->key() == Qt::Key_F12) {
        // Clicking the button, rather than calling the handler, also ends a grid edit. While the
        // button is disabled or hidden, F12 does nothing but is still consumed.
        if (btnConfirmar->isEnabled() && !btnConfirmar->isHidden()) btnConfirmar->click();
        return true;
    }
    return false;
}

} // namespace Kestro::PDV::Apresentacao
