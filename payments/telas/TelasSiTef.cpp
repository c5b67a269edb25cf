/*
 * Builds the dialogs that carry a SiTef payment's prompts: a message, a menu of options and an
 * input field, on a shared frame that covers the checkout window with a tinted picture of itself.
 * The static calls MostrarMenuSitef and LerCampoAPI create a window, configure it, run it modally
 * and return its result code with the answer. Configuration comes before showing, since showEvent
 * picks focus, selection and keyboard from it. Keys pass the form's preview first and then the
 * focused widget; buttons, keys and closing by the window system end in done, where PodeFechar can
 * refuse.
 */
#include "payments/telas/TelasSiTef.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "foundation/forms/FrameEntradaTouch.h"
#include "foundation/messages/PreVisualizacaoTeclas.h"
#include "foundation/messages/Tipos.h"
#include "payments/tef/RegrasCampoSiTef.h"
#include "payments/telas/FrameTecladoSiTef.h"
#include "sale/TextoValores.h"

namespace Kestro::PDV::Pagamentos {

using Mensagens::mrCancel;
using Mensagens::mrOk;
using Mensagens::mrRetry;
using TEF::TKacTEFAPITiposEntrada;

namespace {

const QColor CorTexto(25, 61, 76);
const QColor CorDestaque(22, 119, 96);

QFont Fonte(int pixels, bool negrito = false) {
    QFont f = QApplication::font();
    f.setPixelSize(pixels);
    f.setBold(negrito);
    return f;
}

QLabel* Rotulo(QWidget* pai, const char* nome, const QString& texto, int pixels, bool negrito = false) {
    auto* l = new QLabel(texto, pai);
    l->setObjectName(QString::fromLatin1(nome));
    l->setFont(Fonte(pixels, negrito));
    return l;
}

QPushButton* Botao(QWidget* pai, const char* nome, const QString& texto, const QString& estilo) {
    auto* b = new QPushButton(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    // QDialog would otherwise let Enter press an auto-default button, such as Cancel when it has
    // the focus; here Enter is left to FormKeyDown.
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setFont(Fonte(15, true));
    b->setMinimumSize(150, 40);
    b->setStyleSheet(estilo);
    return b;
}

// Asks isHidden rather than isVisible: a button counts as available unless it was explicitly
// hidden or is disabled, even while its window is not on screen yet.
bool Visivel(const QWidget* w) { return w && !w->isHidden() && w->isEnabled(); }

QRegion Arredondada(const QSize& tamanho, int raio) {
    QPainterPath p;
    p.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(tamanho)), raio, raio);
    return QRegion(p.toFillPolygon().toPolygon());
}

// The covered picture with the overlay's tint: 41/50 of the pixel and 9/50 of RGB(23, 52, 75).
QImage Tingida(QImage imagem) {
    imagem = imagem.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < imagem.height(); ++y) {
        auto* linha = reinterpret_cast<QRgb*>(imagem.scanLine(y));
        for (int x = 0; x < imagem.width(); ++x) {
            const QRgb c = linha[x];
            // The constants are 9 times the tint's channels: 9*23 = 207, 9*52 = 468, 9*75 = 675. A
            // white pixel's red gives (41*255 + 207) / 50 = 213 and a black one's gives 4, so no
            // channel leaves 0 to 255.
            linha[x] = qRgb((41 * qRed(c) + 207) / 50, (41 * qGreen(c) + 468) / 50, (41 * qBlue(c) + 675) / 50);
        }
    }
    return imagem;
}

// The window the screens cover when no other is named: the checkout window (the one with a status bar).
QWidget* JanelaPrincipal(const QWidget* excluir) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != excluir && w->isVisible() && w->findChild<QWidget*>(QStringLiteral("pnlBarraStatus"))) return w;
    return nullptr;
}

// The header's gradient, from the form's start colour to its end colour.
class TCabecalhoSiTef : public QWidget {
public:
    TCabecalhoSiTef(QWidget* pai, const QColor& inicio, const QColor& fim) : QWidget(pai), FInicio(inicio), FFim(fim) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), 0);
        g.setColorAt(0, FInicio);
        g.setColorAt(1, FFim);
        p.fillRect(rect(), g);
    }

private:
    QColor FInicio, FFim;
};

// A card pictogram in place of an icon font.
QPixmap IconeCartao(int lado) {
    QPixmap pm(lado, lado);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF cartao(lado * 0.08, lado * 0.22, lado * 0.84, lado * 0.56);
    p.setPen(QPen(Qt::white, std::max(1.5, lado / 16.0)));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(cartao, lado * 0.08, lado * 0.08);
    p.fillRect(QRectF(cartao.left(), cartao.top() + cartao.height() * 0.22, cartao.width(), cartao.height() * 0.16),
               Qt::white);
    p.fillRect(QRectF(cartao.left() + cartao.width() * 0.1, cartao.bottom() - cartao.height() * 0.3,
                      cartao.width() * 0.3, cartao.height() * 0.1),
               Qt::white);
    return pm;
}

// The 62-pixel circle of the message window's status mark.
class TCirculoEstado : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(224, 240, 234));
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

// A menu option as a rounded box; the text after its first ":".
class TDesenhoOpcao : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const bool selecionada = o.state.testFlag(QStyle::State_Selected);
        const QRectF caixa = QRectF(o.rect).adjusted(2.5, 3.5, -2.5, -3.5);
        p->setPen(selecionada ? CorDestaque : QColor(212, 224, 223));
        p->setBrush(selecionada ? QColor(224, 240, 234) : QColor(Qt::white));
        p->drawRoundedRect(caixa, 12, 12);
        // Cuts the text for display alone: "2:Parcelado" is drawn as "Parcelado", while the item
        // keeps its full text. A later colon stays, and text without one is drawn whole.
        QString texto = i.data().toString();
        const qsizetype doisPontos = texto.indexOf(u':');
        if (doisPontos >= 0) texto = texto.mid(doisPontos + 1);
        p->setFont(Fonte(15, selecionada));
        p->setPen(CorTexto);
        p->drawText(caixa.toRect().adjusted(14, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, texto);
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex&) const override { return {o.rect.width(), 48}; }
};

// Turns shown money back into cents: "1.234,56" gives "123456". Compares with 0 to 9 instead of
// using isDigit, so digits of other scripts drop out too.
QString SomenteDigitos(const QString& t) {
    QString r;
    for (const QChar c : t)
        if (c >= u'0' && c <= u'9') r += c;
    return r;
}

const QString EstiloConfirmar = QStringLiteral(
    "QPushButton { background: #167760; color: white; border: none; border-radius: 12px; padding: 0 18px; }"
    "QPushButton:disabled { background: #A9C7BF; }");
const QString EstiloSecundario =
    QStringLiteral("QPushButton { background: white; color: #193D4C; border: 1px solid #C9D7D5; border-radius: 12px; "
                   "padding: 0 18px; }");
const QString EstiloCancelar =
    QStringLiteral("QPushButton { background: white; color: #A23B2C; border: 1px solid #E3C1BB; border-radius: 12px; "
                   "padding: 0 18px; }");

} // namespace

// --- Base -----------------------------------------------------------------------------------

TFrmSiTefBase::TFrmSiTefBase(QWidget* Dono) : QDialog(Dono, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("FrmSiTefBase"));
    setWindowTitle(QStringLiteral("Pagamento com SiTef"));
    resize(819, 518);
    setStyleSheet(QStringLiteral("QDialog { background: #17344B; } QLabel { background: transparent; }"));

    imgFundo = new QLabel(this);
    imgFundo->setObjectName(QStringLiteral("imgFundo"));
    imgFundo->setScaledContents(true);

    pnlCartao = new QWidget(this);
    pnlCartao->setObjectName(QStringLiteral("pnlCartao"));
    pnlCartao->setAttribute(Qt::WA_StyledBackground);
    pnlCartao->setStyleSheet(QStringLiteral("#pnlCartao { background: #F7FAF9; }"));
    auto* cartao = new QVBoxLayout(pnlCartao);
    cartao->setContentsMargins(0, 0, 0, 0);
    cartao->setSpacing(0);

    pnlTop = new QWidget(pnlCartao);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    auto* topo = new QVBoxLayout(pnlTop);
    topo->setContentsMargins(0, 0, 0, 0);
    pbCabecalho = new TCabecalhoSiTef(pnlTop, FCorInicial, FCorFinal);
    pbCabecalho->setObjectName(QStringLiteral("pbCabecalho"));
    topo->addWidget(pbCabecalho);
    auto* cabecalho = new QHBoxLayout(pbCabecalho);
    cabecalho->setContentsMargins(18, 8, 18, 8);
    cabecalho->setSpacing(12);
    lblIcone = new QLabel(pbCabecalho);
    lblIcone->setObjectName(QStringLiteral("lblIcone"));
    lblIcone->setPixmap(IconeCartao(34));
    lblIcone->setFixedSize(34, 34);
    auto* titulos = new QVBoxLayout;
    titulos->setSpacing(0);
    lblDescricaoTela = Rotulo(pbCabecalho, "lblDescricaoTela", QStringLiteral("Pagamento com SiTef"), 18, true);
    lblSubtitulo = Rotulo(pbCabecalho, "lblSubtitulo", QStringLiteral("Siga as orientações da operadora"), 13);
    titulos->addWidget(lblDescricaoTela);
    titulos->addWidget(lblSubtitulo);
    auto* valores = new QVBoxLayout;
    valores->setSpacing(0);
    lblValorTitulo = Rotulo(pbCabecalho, "lblValorTitulo", QStringLiteral("Valor da transação"), 12);
    lblValorTransacao = Rotulo(pbCabecalho, "lblValorTransacao", QString(), 20, true);
    lblValorTitulo->setAlignment(Qt::AlignRight);
    lblValorTransacao->setAlignment(Qt::AlignRight);
    valores->addWidget(lblValorTitulo);
    valores->addWidget(lblValorTransacao);
    cabecalho->addWidget(lblIcone);
    cabecalho->addLayout(titulos, 1);
    cabecalho->addLayout(valores);
    for (QLabel* l : {lblDescricaoTela, lblSubtitulo, lblValorTitulo, lblValorTransacao})
        l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    lblValorTitulo->hide();
    lblValorTransacao->hide();

    pnlCorpo = new QWidget(pnlCartao);
    pnlCorpo->setObjectName(QStringLiteral("pnlCorpo"));

    pnlBotton = new QWidget(pnlCartao);
    pnlBotton->setObjectName(QStringLiteral("pnlBotton"));
    pnlBotton->setAttribute(Qt::WA_StyledBackground);
    pnlBotton->setStyleSheet(QStringLiteral("#pnlBotton { background: white; border-top: 1px solid #E1E9E7; }"));
    auto* botoes = new QHBoxLayout(pnlBotton);
    botoes->setContentsMargins(16, 8, 16, 8);
    botoes->setSpacing(10);
    btnCancelar = Botao(pnlBotton, "btnCancelar", QStringLiteral("Cancelar operação"), EstiloCancelar);
    btnvoltar = Botao(pnlBotton, "btnvoltar", QStringLiteral("Retornar"), EstiloSecundario);
    btnConfirmar = Botao(pnlBotton, "btnConfirmar", QStringLiteral("Confirmar"), EstiloConfirmar);
    botoes->addWidget(btnCancelar);
    botoes->addStretch(1);
    botoes->addWidget(btnvoltar);
    botoes->addWidget(btnConfirmar);

    cartao->addWidget(pnlTop);
    cartao->addWidget(pnlCorpo, 1);
    cartao->addWidget(pnlBotton);

    // The result code tells the caller which way the operator went; mrRetry is what
    // MostrarMenuSitef reports as AVoltar. Confirming goes through Confirmar instead of straight
    // to done, so the menu and field windows can check the answer first.
    connect(btnCancelar, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(btnvoltar, &QPushButton::clicked, this, [this] { done(mrRetry); });
    connect(btnConfirmar, &QPushButton::clicked, this, [this] { Confirmar(); });
    new Mensagens::TPreVisualizacaoTeclas(this, [this](QKeyEvent* e) { return FormKeyDown(e); });
    AjustarLayout();
}

// Scales a length given for 96 DPI and rounds down: at 120 DPI Px(660) is 825. Below 96 DPI the
// factor stays 1, so lengths aren't made smaller there.
int TFrmSiTefBase::Px(int Valor) const { return Valor * std::max(96, logicalDpiY()) / 96; }

// Enter and Escape count as handled even when their button is hidden or disabled. Otherwise they
// would go on to QDialog, where Escape rejects the dialog; the message window, whose Cancel is
// hidden, would then close on it.
bool TFrmSiTefBase::FormKeyDown(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (Visivel(btnConfirmar)) btnConfirmar->click();
        return true;
    case Qt::Key_Escape:
        if (Visivel(btnCancelar)) btnCancelar->click();
        return true;
    default: return false;
    }
}

void TFrmSiTefBase::Confirmar() { done(mrOk); }

// Common exit for the buttons and for reject: PodeFechar, when set, can refuse, and the window
// stays open. QDialog's own Rejected, sent by reject, is turned into mrCancel, so callers have one
// code for cancelling. The code passed on is also what exec returns.
void TFrmSiTefBase::done(int Resultado) {
    if (PodeFechar && !PodeFechar()) return;
    FModalResultado = Resultado == QDialog::Rejected ? mrCancel : Resultado;
    QDialog::done(FModalResultado);
}

void TFrmSiTefBase::closeEvent(QCloseEvent* e) {
    // A refused close must be ignored here, or Qt would hide the window. When allowed,
    // QDialog::closeEvent calls reject and so done, which asks PodeFechar again; the callback has
    // to tolerate two calls for one close.
    if (PodeFechar && !PodeFechar()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TFrmSiTefBase::showEvent(QShowEvent* e) {
    if (!FPreparado) PrepararVisual(Currency(), nullptr);
    QDialog::showEvent(e);
}

// Picks the window to cover in this order: the one holding Referencia, the active window, the
// checkout window found by JanelaPrincipal. The dialog takes the place and picture of that window,
// so call this while the window is visible and laid out; a hidden one leads to the plain form that
// fills the screen.
void TFrmSiTefBase::PrepararVisual(Currency Valor, QWidget* Referencia) {
    QWidget* referencia = Referencia ? Referencia->window() : QApplication::activeWindow();
    if (!referencia || referencia == this) referencia = JanelaPrincipal(this);
    if (referencia && referencia != this && referencia->isVisible()) {
        // setParent resets the window flags unless they are given; passing them keeps this a
        // separate frameless dialog rather than a child inside the checkout window.
        if (parentWidget() != referencia) setParent(referencia, windowFlags());
        QRect area(referencia->mapToGlobal(QPoint(0, 0)), referencia->size());
        if (auto* geral = referencia->findChild<QWidget*>(QStringLiteral("pnlGeral")); geral && geral->isVisible())
            area.setTop(geral->mapToGlobal(QPoint(0, 0)).y());
        // QRect's bottom is the last row inside it, hence the -1: with the status bar at y 700 the
        // dialog ends at 699 and the bar stays visible.
        if (auto* status = referencia->findChild<QWidget*>(QStringLiteral("pnlBarraStatus"));
            status && status->isVisible())
            area.setBottom(status->mapToGlobal(QPoint(0, 0)).y() - 1);
        setGeometry(area);
        const QRect local(referencia->mapFromGlobal(area.topLeft()), area.size());
        imgFundo->setPixmap(QPixmap::fromImage(Tingida(referencia->grab(local).toImage())));
    } else {
        QScreen* tela = screen() ? screen() : QGuiApplication::primaryScreen();
        if (tela) setGeometry(tela->availableGeometry());
        imgFundo->clear();
    }
    const bool comValor = Valor > Currency();
    lblValorTitulo->setVisible(comValor);
    lblValorTransacao->setVisible(comValor);
    lblValorTransacao->setText(Vendas::FormatarMoeda(Valor, QLocale()));
    FPreparado = true;
    AjustarLayout();
}

void TFrmSiTefBase::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    AjustarLayout();
}

// Centres the card at 660 by 470 at most (at 96 DPI), leaving 8 pixels on each side of a smaller
// window. For the initial 819 by 518 the card is 660 by 470 at (79, 24). Runs from the
// constructor, PrepararVisual and each resize, because masks don't follow their widget's size by
// themselves.
void TFrmSiTefBase::AjustarLayout() {
    imgFundo->setGeometry(rect());
    const int largura = std::max(0, std::min(Px(660), width() - Px(16)));
    const int altura = std::max(0, std::min(Px(470), height() - Px(16)));
    pnlCartao->setGeometry(std::max(0, (width() - largura) / 2), std::max(0, (height() - altura) / 2), largura, altura);
    pnlTop->setFixedHeight(Px(64));
    pnlBotton->setFixedHeight(Px(56));
    if (largura > 0 && altura > 0) pnlCartao->setMask(Arredondada(pnlCartao->size(), Px(20)));
    for (QPushButton* b : {btnCancelar, btnvoltar, btnConfirmar})
        if (b->width() > 0 && b->height() > 0) b->setMask(Arredondada(b->size(), Px(12)));
}

// --- Message ---------------------------------------------------------------------------------

TFrmSitefMensagem::TFrmSitefMensagem(QWidget* Dono) : TFrmSiTefBase(Dono) {
    setObjectName(QStringLiteral("FrmSitefMensagem"));
    btnvoltar->hide();
    btnCancelar->hide();
    auto* corpo = new QVBoxLayout(pnlCorpo);
    corpo->setContentsMargins(24, 18, 24, 12);
    corpo->setSpacing(10);
    shpEstado = new TCirculoEstado(pnlCorpo);
    shpEstado->setObjectName(QStringLiteral("shpEstado"));
    shpEstado->setFixedSize(62, 62);
    auto* estado = new QVBoxLayout(shpEstado);
    estado->setContentsMargins(0, 0, 0, 0);
    lblEstado = Rotulo(shpEstado, "lblEstado", QStringLiteral("↔"), 31, true);
    lblEstado->setAlignment(Qt::AlignCenter);
    lblEstado->setStyleSheet(QStringLiteral("color: #167760; background: transparent;"));
    estado->addWidget(lblEstado);
    memMensagem = new QTextEdit(pnlCorpo);
    memMensagem->setObjectName(QStringLiteral("memMensagem"));
    memMensagem->setReadOnly(true);
    memMensagem->setFrameShape(QFrame::NoFrame);
    memMensagem->setFont(Fonte(23, true));
    memMensagem->setFixedSize(612, 98);
    memMensagem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memMensagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memMensagem->setFocusPolicy(Qt::NoFocus);
    memMensagem->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; color: #193D4C; }"));
    lblOrientacao = Rotulo(pnlCorpo, "lblOrientacao",
                           QStringLiteral("Siga as orientações do SiTef. Aguarde a conclusão da operação."), 14);
    lblOrientacao->setAlignment(Qt::AlignCenter);
    lblOrientacao->setWordWrap(true);
    lblOrientacao->setStyleSheet(QStringLiteral("color: #4F6B73;"));
    corpo->addStretch(1);
    corpo->addWidget(shpEstado, 0, Qt::AlignHCenter);
    corpo->addWidget(memMensagem, 0, Qt::AlignHCenter);
    corpo->addWidget(lblOrientacao);
    corpo->addStretch(1);
    tmrMensagem = new QTimer(this);
    tmrMensagem->setObjectName(QStringLiteral("tmrMensagem"));
}

void TFrmSitefMensagem::SetMensagem(const QString& Texto) {
    if (memMensagem->toPlainText() == Texto) return;
    memMensagem->setPlainText(Texto);
    QTextOption opcao = memMensagem->document()->defaultTextOption();
    opcao.setAlignment(Qt::AlignHCenter);
    memMensagem->document()->setDefaultTextOption(opcao);
    memMensagem->setPlainText(Texto);
    AjustarRolagem();
}

void TFrmSitefMensagem::resizeEvent(QResizeEvent* e) {
    TFrmSiTefBase::resizeEvent(e);
    AjustarRolagem();
}

// Measures the wrapped text in an unlimited height and turns the scroll bar on when it is taller
// than the 98-pixel box. The width used is 612 - 16 = 596 pixels; the lower bound of 1 keeps the
// rectangle valid for a very narrow widget.
void TFrmSitefMensagem::AjustarRolagem() {
    const QFontMetrics m(memMensagem->font());
    const int altura = m.boundingRect(QRect(0, 0, std::max(1, memMensagem->width() - 16), INT_MAX), Qt::TextWordWrap,
                                      memMensagem->toPlainText())
                           .height();
    memMensagem->setVerticalScrollBarPolicy(altura > memMensagem->height() ? Qt::ScrollBarAsNeeded
                                                                           : Qt::ScrollBarAlwaysOff);
}

// --- Menu ------------------------------------------------------------------------------------

TFrmSitefMenu::TFrmSitefMenu(QWidget* Dono) : TFrmSiTefBase(Dono) {
    setObjectName(QStringLiteral("FrmSitefMenu"));
    btnNao = Botao(pnlBotton, "btnNao", QStringLiteral("Não"), EstiloSecundario);
    // The row holds Cancel, the stretch, Return and Confirm at 0 to 3; index 2 puts btnNao right
    // after the stretch, on the right-hand side.
    static_cast<QHBoxLayout*>(pnlBotton->layout())->insertWidget(2, btnNao);
    btnNao->hide();
    auto* corpo = new QVBoxLayout(pnlCorpo);
    corpo->setContentsMargins(20, 14, 20, 8);
    corpo->setSpacing(8);
    lblMensagem = Rotulo(pnlCorpo, "lblMensagem", QStringLiteral("Selecione o tipo de crédito"), 21, true);
    lblMensagem->setWordWrap(true);
    lblMensagem->setStyleSheet(QStringLiteral("color: #193D4C;"));
    Menu = new QListWidget(pnlCorpo);
    Menu->setObjectName(QStringLiteral("Menu"));
    Menu->setItemDelegate(new TDesenhoOpcao(Menu));
    Menu->setUniformItemSizes(true);
    Menu->setFrameShape(QFrame::NoFrame);
    Menu->setSelectionMode(QAbstractItemView::SingleSelection);
    Menu->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
    lblAjuda = Rotulo(pnlCorpo, "lblAjuda", QStringLiteral("Use as setas e Enter, ou toque na opção desejada."), 13);
    lblAjuda->setStyleSheet(QStringLiteral("color: #4F6B73;"));
    corpo->addWidget(lblMensagem);
    corpo->addWidget(Menu, 1);
    corpo->addWidget(lblAjuda);
    // No is the second option. Goes straight to done, because Confirmar would move the Yes/No menu
    // to row 0 and report Yes.
    connect(btnNao, &QPushButton::clicked, this, [this] {
        Menu->setCurrentRow(1);
        done(mrOk);
    });
    connect(Menu, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { Menu->setCurrentItem(item); });
    connect(Menu, &QListWidget::itemActivated, this, [this] { Confirmar(); });
}

void TFrmSitefMenu::SetTitulo(const QString& Titulo) {
    const QString t = Titulo.trimmed();
    lblMensagem->setText(t.isEmpty() ? QStringLiteral("Selecione uma opção") : t);
}

namespace {

// Equal ignoring the case of A to Z only.
bool IgualAZ(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        QChar x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z') x = QChar(x.unicode() - 32);
        if (y >= u'a' && y <= u'z') y = QChar(y.unicode() - 32);
        if (x != y) return false;
    }
    return true;
}

} // namespace

// Fills the list and decides its form. Two options that read "0:SIM" and "1:NÃO", after trimming
// and with A to Z in either case, become a Yes/No question: the list and Return are hidden but the
// rows stay filled, as the answer is still reported as row 0 or 1. Other options are shown as a
// list; an empty one disables Confirm.
void TFrmSitefMenu::SetMenu(const QStringList& Opcoes) {
    Menu->clear();
    Menu->addItems(Opcoes);
    btnConfirmar->setEnabled(!Opcoes.isEmpty());
    FSimNao = Opcoes.size() == 2 && IgualAZ(Opcoes[0].trimmed(), QStringLiteral("0:SIM")) &&
              IgualAZ(Opcoes[1].trimmed(), QStringLiteral("1:NÃO"));
    Menu->setVisible(!FSimNao);
    btnvoltar->setVisible(!FSimNao);
    btnNao->setVisible(FSimNao);
    btnConfirmar->setText(FSimNao ? QStringLiteral("Sim") : QStringLiteral("Confirmar"));
    lblAjuda->setText(FSimNao ? QStringLiteral("Confirme a resposta solicitada pela operadora.")
                              : QStringLiteral("Use as setas e Enter, ou toque na opção desejada."));
}

// Zero-based position in the options given to SetMenu, not the number printed before the colon; -1
// without a current row.
int TFrmSitefMenu::ItemSelecionado() const { return Menu->currentRow(); }

// Starts on the first option at each show, after the base has prepared the window, so Enter alone
// confirms row 0. A hidden list can't take the focus, so the Yes/No form puts it on Yes.
void TFrmSitefMenu::showEvent(QShowEvent* e) {
    TFrmSiTefBase::showEvent(e);
    if (Menu->count() > 0) Menu->setCurrentRow(0);
    if (FSimNao)
        btnConfirmar->setFocus();
    else
        Menu->setFocus();
}

bool TFrmSitefMenu::FormKeyDown(QKeyEvent* e) {
    if (e->key() == Qt::Key_Backspace) {
        if (Visivel(btnvoltar)) btnvoltar->click();
        return true;
    }
    // Digits pick by position, not by the option's own number: key 3 selects row 2, whatever its
    // text starts with. They move the selection without confirming, and a digit past the end is
    // swallowed: 9 in a list of four changes nothing.
    if (e->key() >= Qt::Key_1 && e->key() <= Qt::Key_9 && focusWidget() == Menu) {
        const int n = e->key() - Qt::Key_1;
        if (n < Menu->count()) Menu->setCurrentRow(n);
        return true;
    }
    return TFrmSiTefBase::FormKeyDown(e);
}

// Reached from the button and from item activation, which ignores the button's state, hence the
// isEnabled check. In the Yes/No form Confirm means Yes, so row 0 is set first; a list with no
// current row keeps the window open.
void TFrmSitefMenu::Confirmar() {
    if (!btnConfirmar->isEnabled()) return;
    if (FSimNao) Menu->setCurrentRow(0);
    if (Menu->currentRow() >= 0) done(mrOk);
}

// Runs one menu and returns the dialog's code. AItemSelecionado holds the row for mrOk and -1
// otherwise; AVoltar is true for mrRetry alone, so callers can tell going back from cancelling.
int TFrmSitefMenu::MostrarMenuSitef(const QString& ATitulo, const QStringList& AOpcoes, Currency AValor,
                                    int& AItemSelecionado, bool& AVoltar) {
    // exec runs an event loop in which the window could be destroyed; QPointer then turns null, so
    // the check after exec skips it and the guard deletes nothing.
    QPointer<TFrmSitefMenu> tela = new TFrmSitefMenu;
    const auto liberar = qScopeGuard([&] { delete tela.data(); });
    tela->SetTitulo(ATitulo);
    tela->SetMenu(AOpcoes);
    tela->SetValorTransacao(AValor);
    tela->PrepararVisual(AValor);
    const int resultado = tela->exec();
    AItemSelecionado = resultado == mrOk && tela ? tela->ItemSelecionado() : -1;
    AVoltar = resultado == mrRetry;
    return resultado;
}

// --- Field -----------------------------------------------------------------------------------

// The editor hands typed keys to the window first (after the form's key preview).
class TFrmSitefObtemCampo::TEditor : public QLineEdit {
public:
    TEditor(TFrmSitefObtemCampo* janela, QWidget* pai) : QLineEdit(pai), FJanela(janela) {}

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // True means the window has dealt with the key or refused it; passing it on as well would
        // let QLineEdit insert the character on top of that.
        if (FJanela->TeclaDigitada(e)) {
            e->accept();
            return;
        }
        QLineEdit::keyPressEvent(e);
    }

private:
    TFrmSitefObtemCampo* FJanela;
};

// No layout is set on pnlCorpo here: LayoutTeclado places the children by hand, since the room
// left for the input depends on the keyboard's state.
TFrmSitefObtemCampo::TFrmSitefObtemCampo(QWidget* Dono) : TFrmSiTefBase(Dono) {
    setObjectName(QStringLiteral("FrmSitefObtemCampo"));
    lblMensagem = Rotulo(pnlCorpo, "lblMensagem", QStringLiteral("Informe a informação solicitada"), 21, true);
    lblMensagem->setWordWrap(true);
    lblMensagem->setStyleSheet(QStringLiteral("color: #193D4C;"));
    pnlEntrada = new QWidget(pnlCorpo);
    pnlEntrada->setObjectName(QStringLiteral("pnlEntrada"));
    lblCampo = Rotulo(pnlEntrada, "lblCampo", QStringLiteral("Informação solicitada pelo SiTef"), 13, true);
    lblCampo->setStyleSheet(QStringLiteral("color: #4F6B73;"));
    edtValorTexto = new TEditor(this, pnlEntrada);
    edtValorTexto->setObjectName(QStringLiteral("edtValorTexto"));
    edtValorTexto->setFont(Fonte(24, true));
    edtValorTexto->setStyleSheet(
        QStringLiteral("QLineEdit { background: white; color: #193D4C; border: 1px solid #C9D7D5; border-radius: 8px; "
                       "padding: 0 10px; } QLineEdit:focus { border: 2px solid #167760; }"));
    lblAjuda = Rotulo(pnlEntrada, "lblAjuda", QStringLiteral("Digite a informação solicitada."), 13);
    lblAjuda->setStyleSheet(QStringLiteral("color: #4F6B73;"));
    lblAjuda->setWordWrap(true);
    lblErro = Rotulo(pnlEntrada, "lblErro", QString(), 13, true);
    lblErro->setStyleSheet(QStringLiteral("color: #A23B2C;"));
    lblErro->setWordWrap(true);
    lblErro->hide();
    btnTeclado = Botao(pnlEntrada, "btnTeclado", QStringLiteral("Teclado"), EstiloSecundario);
    btnTeclado->hide();
    Teclado = new TFraSiTefTeclado(pnlCorpo);
    Teclado->hide();
    // Catches text that doesn't come through keyPressEvent, such as a paste from the context menu.
    connect(edtValorTexto, &QLineEdit::textChanged, this, [this] { TextoAlterado(); });
    connect(btnTeclado, &QPushButton::clicked, this, [this] {
        edtValorTexto->setFocus();
        Teclado->Alternar();
    });
}

// Sets up the window for one definition; call it before showing, since showEvent reads the entry
// type, the money flag and the label text set here. A blank title keeps the text already in
// lblMensagem.
void TFrmSitefObtemCampo::Configurar(const TEF::TKacTEFAPIDefinicaoCampo& Definicao, Currency Valor) {
    FDefinicaoAPI = Definicao;
    FMonetario = TEF::CampoMonetarioSiTef(Definicao);
    if (!Definicao.TituloPergunta.trimmed().isEmpty()) lblMensagem->setText(Definicao.TituloPergunta);
    lblCampo->setText(QStringLiteral("Informação solicitada pelo SiTef"));
    edtValorTexto->setReadOnly(Definicao.TipoDeEntrada == TKacTEFAPITiposEntrada::tedApenasLeitura);
    edtValorTexto->setMaxLength(32767);
    edtValorTexto->setEchoMode(Definicao.OcultarDadosDigitados ? QLineEdit::Password : QLineEdit::Normal);
    // Keeps TextoAlterado from treating the initial text as input while it is being set.
    FFormatando = true;
    if (FMonetario) {
        std::optional<Currency> inicial;
        // An initial value with a comma isn't parsed; like one that can't be read, it makes the
        // field start from Currency().
        if (!Definicao.ValorInicial.contains(u',')) inicial = Currency::FromString(Definicao.ValorInicial);
        edtValorTexto->setText(Vendas::FormatarNumero(inicial.value_or(Currency()), 2, 2, true, QLocale()));
        edtValorTexto->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lblCampo->setText(QStringLiteral("Valor solicitado · R$"));
        lblAjuda->setText(QStringLiteral("Centavos automáticos: digite 2499 para R$ 24,99."));
    } else {
        edtValorTexto->setText(Definicao.ValorInicial);
        switch (Definicao.TipoDeEntrada) {
        case TKacTEFAPITiposEntrada::tedApenasLeitura:
            lblAjuda->setText(QStringLiteral("Somente leitura. Confira a informação recebida."));
            break;
        case TKacTEFAPITiposEntrada::tedNumerico:
            lblAjuda->setText(QStringLiteral("Somente números. Zeros à esquerda são preservados."));
            break;
        case TKacTEFAPITiposEntrada::tedAlfabetico:
            lblAjuda->setText(QStringLiteral("Somente letras e espaços."));
            break;
        case TKacTEFAPITiposEntrada::tedAlfaNum: lblAjuda->setText(QStringLiteral("Letras, números e espaços.")); break;
        case TKacTEFAPITiposEntrada::tedTodos:
            lblAjuda->setText(QStringLiteral("Digite a informação exatamente como solicitado."));
            break;
        }
    }
    if (Definicao.OcultarDadosDigitados)
        lblAjuda->setText(QStringLiteral("Conteúdo protegido. A senha do cartão permanece no pinpad."));
    FFormatando = false;
    PrepararVisual(Valor);
}

void TFrmSitefObtemCampo::showEvent(QShowEvent* e) {
    TFrmSiTefBase::showEvent(e);
    const bool editavel = !edtValorTexto->isReadOnly();
    // Linking happens once, at the first show: the keyboard type and title come from Configurar,
    // and a second connect would run LayoutTeclado twice per change.
    if (!FVinculado) {
        FVinculado = true;
        const bool numerico = FMonetario || FDefinicaoAPI.TipoDeEntrada == TKacTEFAPITiposEntrada::tedNumerico;
        Teclado->Vincular(edtValorTexto, lblCampo->text(),
                          numerico ? Apresentacao::mtDocumento : Apresentacao::mtTexto);
        connect(Teclado, &TFraSiTefTeclado::OnLayout, this, [this] { LayoutTeclado(); });
        Teclado->SetAoConcluir([this] { btnConfirmar->click(); });
    }
    btnTeclado->setVisible(Apresentacao::TecladoTouchDisponivel() && editavel);
    edtValorTexto->setFocus();
    // With the whole value selected, the first digit typed starts a new amount or text instead of
    // adding to the initial one.
    edtValorTexto->selectAll();
    if (!btnTeclado->isHidden()) Teclado->Alternar();
    LayoutTeclado();
}

void TFrmSitefObtemCampo::resizeEvent(QResizeEvent* e) {
    TFrmSiTefBase::resizeEvent(e);
    LayoutTeclado();
}

// Places the question on top, then splits what is left between the keyboard and the input. A text
// keyboard takes up to 168 pixels at the bottom; the other kind takes up to 263 at the right plus
// an 8-pixel gap. With 620 pixels of width the input panel then gets 620 - 263 - 8 = 349 and its
// fields 337.
void TFrmSitefObtemCampo::LayoutTeclado() {
    const QRect corpo = pnlCorpo->rect().adjusted(20, 12, -20, -8);
    const int alturaPergunta = lblMensagem->heightForWidth(corpo.width());
    lblMensagem->setGeometry(corpo.left(), corpo.top(), corpo.width(), std::max(28, alturaPergunta));
    QRect resto(corpo.left(), lblMensagem->geometry().bottom() + 8, corpo.width(),
                std::max(0, corpo.bottom() - lblMensagem->geometry().bottom() - 8));
    const bool aberto = Teclado->Aberto();
    if (aberto && Teclado->ModoTexto()) {
        const int altura = std::min(168, resto.height());
        Teclado->setGeometry(resto.left(), resto.bottom() - altura + 1, resto.width(), altura);
        resto.setHeight(resto.height() - altura);
    } else if (aberto) {
        const int largura = std::min(263, resto.width());
        Teclado->setGeometry(resto.right() - largura + 1, resto.top(), largura, resto.height());
        resto.setWidth(resto.width() - largura - 8);
    }
    pnlEntrada->setGeometry(resto);
    const int w = std::max(0, resto.width() - 12);
    lblCampo->setGeometry(0, 0, w, 20);
    edtValorTexto->setGeometry(0, 24, w, 48);
    lblAjuda->setGeometry(0, 78, w, 36);
    lblErro->setGeometry(lblAjuda->geometry());
    btnTeclado->setGeometry(0, 118, 150, 40);
    btnTeclado->setVisible(!aberto && Apresentacao::TecladoTouchDisponivel() && !edtValorTexto->isReadOnly());
}

// Takes a string of digits as cents: "2499" shows 24,99, "7" shows 0,07 and an empty one 0,00.
// Callers pass at most 11 digits, which toLongLong can hold. FFormatando stops the textChanged
// raised by setText from coming back through TextoAlterado, and the cursor is put at the end.
void TFrmSitefObtemCampo::MostrarCentavos(const QString& Digitos) {
    const Currency valor = Currency::FromScaled(Digitos.isEmpty() ? 0 : Digitos.toLongLong(), 2);
    FFormatando = true;
    edtValorTexto->setText(Vendas::FormatarNumero(valor, 2, 2, true, QLocale()));
    edtValorTexto->setCursorPosition(int(edtValorTexto->text().size()));
    FFormatando = false;
}

void TFrmSitefObtemCampo::MostrarErro(const QString& Mensagem) {
    lblErro->setText(Mensagem);
    lblErro->show();
    lblAjuda->hide();
}

void TFrmSitefObtemCampo::EsconderErro() {
    lblErro->hide();
    lblAjuda->show();
}

// Filters a typed key before the editor gets it; true means handled or refused, false lets
// QLineEdit process it. A read-only field swallows what arrives.
bool TFrmSitefObtemCampo::TeclaDigitada(QKeyEvent* e) {
    if (FDefinicaoAPI.TipoDeEntrada == TKacTEFAPITiposEntrada::tedApenasLeitura) return true;
    EsconderErro();
    const QString t = e->text();
    const bool apagar = e->key() == Qt::Key_Backspace;
    const bool imprimivel = t.size() == 1 && t[0].isPrint();
    if (FMonetario) {
        // Digits enter from the right, wherever the cursor is: on 24,99 a 5 makes "24995", shown
        // as 249,95, and Backspace makes "249", shown as 2,49. With the whole text selected the
        // old digits are dropped first, so a 5 gives 0,05 and Backspace gives 0,00.
        const bool digito = imprimivel && t[0] >= u'0' && t[0] <= u'9';
        if (apagar || digito) {
            const bool tudoSelecionado =
                edtValorTexto->hasSelectedText() && edtValorTexto->selectedText() == edtValorTexto->text();
            QString digitos = tudoSelecionado ? QString() : SomenteDigitos(edtValorTexto->text());
            if (apagar)
                digitos.chop(1);
            else
                digitos += t;
            // Shown as a whole number, so leading zeros never count.
            while (digitos.size() > 1 && digitos.startsWith(u'0'))
                digitos.remove(0, 1);
            // A twelfth digit is ignored and the value stays, so the largest amount that can be
            // typed is 999.999.999,99.
            if (digitos.size() <= 11) MostrarCentavos(digitos);
        }
        // Printable characters that aren't digits are swallowed without effect; keys without text,
        // such as the arrows, go on to the editor.
        return apagar || imprimivel;
    }
    if (!imprimivel) return false;
    const QChar c = t[0];
    // The tests are negated because true refuses the key. Numeric takes 0 to 9 alone, while
    // isLetter also accepts accented letters, so "ç" passes in alphabetic and alphanumeric fields.
    switch (FDefinicaoAPI.TipoDeEntrada) {
    case TKacTEFAPITiposEntrada::tedNumerico: return !(c >= u'0' && c <= u'9');
    case TKacTEFAPITiposEntrada::tedAlfabetico: return !(c.isLetter() || c == u' ');
    case TKacTEFAPITiposEntrada::tedAlfaNum: return !(c.isLetter() || c.isDigit() || c == u' ');
    default: return false;
    }
}

// Handles text that changed by other means than the window's own formatting. For money the digits
// are read as cents again: a pasted "1.234,56" stays 1.234,56, but a pasted "12" becomes 0,12. A
// foreign character or more than 11 digits leaves the text in place with an error.
void TFrmSitefObtemCampo::TextoAlterado() {
    if (FFormatando) return;
    EsconderErro();
    if (!FMonetario) return;
    const QString t = edtValorTexto->text();
    for (const QChar c : t)
        if (!(c >= u'0' && c <= u'9') && c != u',' && c != u'.') {
            MostrarErro(QStringLiteral("Informe somente os dígitos do valor."));
            return;
        }
    const QString digitos = SomenteDigitos(t);
    if (digitos.size() < 12)
        MostrarCentavos(digitos);
    else
        MostrarErro(QStringLiteral("Valor excede o tamanho permitido."));
}

// Checks the answer and closes with mrOk if it holds. A bad value, reported by EArgumentException,
// keeps the window open with the message shown and the focus back in the editor. Other exceptions
// are stored and close the window, since exceptions must not pass through Qt's event loop;
// LerCampoAPI raises them again.
void TFrmSitefObtemCampo::Confirmar() {
    try {
        QString texto = edtValorTexto->text();
        if (FMonetario) {
            const QLocale formato;
            QString numero = texto;
            // Brings the shown number to one form: the group separator goes first, then the
            // decimal point becomes a comma. "1.234,56" in a locale with dots for groups and
            // "1,234.56" in the opposite one both end as "1234,56". In the reverse order the
            // second would lose its decimal comma as well.
            numero.remove(formato.groupSeparator());
            numero.replace(formato.decimalPoint(), QStringLiteral(","));
            std::optional<Currency> valor;
            // A dot left over belongs to neither separator; such a number isn't parsed and counts
            // as invalid.
            if (!numero.contains(u'.')) valor = Currency::FromString(numero);
            if (!valor) throw EArgumentException(QStringLiteral("Confira o valor informado."));
            texto = valor->TextoInvariante();
        }
        FResposta = TEF::ValidarRespostaCampoTEF(FDefinicaoAPI, texto);
        done(mrOk);
    } catch (const EArgumentException& e) {
        MostrarErro(e.Mensagem());
        edtValorTexto->setFocus();
    } catch (...) {
        FFalha = std::current_exception();
        done(mrCancel);
    }
}

// Runs one input field to its end. Texto changes for mrOk alone; after a cancel or a return it
// keeps the caller's value.
int TFrmSitefObtemCampo::LerCampoAPI(const TEF::TKacTEFAPIDefinicaoCampo& Definicao, Currency ValorTransacao,
                                     QString& Texto) {
    QPointer<TFrmSitefObtemCampo> tela = new TFrmSitefObtemCampo;
    const auto liberar = qScopeGuard([&] { delete tela.data(); });
    tela->Configurar(Definicao, ValorTransacao);
    const int resultado = tela->exec();
    // Checked before the result, as a stored failure closes with mrCancel and would otherwise look
    // like the operator's own cancel.
    if (tela && tela->FFalha) std::rethrow_exception(tela->FFalha);
    if (resultado == mrOk && tela) Texto = tela->FResposta;
    return resultado;
}

} // namespace Kestro::PDV::Pagamentos
