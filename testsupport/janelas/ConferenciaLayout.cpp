/*
 * Measures the visible widgets of a window and lists, in Portuguese, what would show cut or out of
 * place. ProblemasDeLayout compares the window with its screen and title, then walks its
 * descendants and passes them to the check for their type. The checks compare the width a text
 * needs with the room the style leaves, and append to one shared list. They use the sizes of the
 * moment, so the window must be shown and laid out before the call.
 */
#include "testsupport/janelas/ConferenciaLayout.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOption>
#include <QTextDocument>
#include <QToolButton>

#include "foundation/forms/TelaBase.h"

namespace Kestro::Mensagens::Teste {

namespace {

// Reads the caption through Qt's properties, without a cast per class: labels and buttons have
// "text", group boxes "title", combo boxes "currentText". The first one that is not empty wins.
QString TextoDe(const QWidget* w) {
    for (const char* p : {"text", "title", "currentText"}) {
        const QVariant v = w->property(p);
        if (v.isValid() && !v.toString().isEmpty()) return v.toString();
    }
    return {};
}

// What a push or tool button needs to show its caption whole: the caption
// and icon as the style frames them (the style's minimum width for a
// captioned button left out, it is no text).
int LarguraBotao(const QAbstractButton* b) {
    QStyleOptionButton opcao;
    opcao.initFrom(b);
    // initFrom fills only the general state, so the icon and the flat look are set by hand. The
    // option's text stays unset, which is what keeps the style's minimum for captioned buttons
    // out.
    opcao.icon = b->icon();
    opcao.iconSize = b->iconSize();
    if (auto* p = qobject_cast<const QPushButton*>(b); p && p->isFlat()) opcao.features |= QStyleOptionButton::Flat;
    // The flag leaves the shortcut's ampersand out of the width: "&Salvar" measures as "Salvar".
    const QSize texto = b->fontMetrics().size(Qt::TextShowMnemonic, b->text());
    int largura = texto.width();
    // A 16-pixel icon adds 20: its own width and a gap of 4.
    if (!b->icon().isNull()) largura += b->iconSize().width() + 4;
    const QStyle::ContentsType tipo =
        qobject_cast<const QToolButton*>(b) ? QStyle::CT_ToolButton : QStyle::CT_PushButton;
    return b->style()->sizeFromContents(tipo, &opcao, QSize(largura, texto.height()), b).width();
}

// The room a line edit gives its text.
int EspacoTexto(const QLineEdit* e) {
    QStyleOptionFrame opcao;
    opcao.initFrom(e);
    // The style takes the frame off the contents by this width, so a field without a frame must
    // pass 0 to get its whole room.
    opcao.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opcao, e) : 0;
    opcao.midLineWidth = 0;
    opcao.state |= QStyle::State_Sunken;
    const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opcao, e);
    const QMargins m = e->textMargins();
    // The line edit keeps two pixels on each side of its text.
    return r.width() - m.left() - m.right() - 4;
}

// Asks the style for the field left beside the arrow, then takes off four pixels as for a line
// edit: a field of 96 leaves 92 for the text.
int EspacoCombo(const QComboBox* c) {
    QStyleOptionComboBox opcao;
    opcao.initFrom(c);
    opcao.editable = c->isEditable();
    opcao.frame = c->hasFrame();
    opcao.currentText = c->currentText();
    opcao.subControls = QStyle::SC_All;
    return c->style()->subControlRect(QStyle::CC_ComboBox, &opcao, QStyle::SC_ComboBoxEditField, c).width() - 4;
}

// The width the label needs without wrapping. Rich text is laid out in a document, because its
// tags are not drawn and must not be counted; in plain text the widest line decides.
int LarguraRotulo(const QLabel* l) {
    if (l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()))) {
        QTextDocument d;
        d.setDefaultFont(l->font());
        d.setDocumentMargin(0);
        d.setHtml(l->text());
        // Rounds up to a whole pixel: 83.2 gives 84, while 83.0 stays 83.
        return int(d.idealWidth() + 0.999);
    }
    int largura = 0;
    for (const QString& linha : l->text().split(QLatin1Char('\n')))
        largura = std::max(largura, l->fontMetrics().horizontalAdvance(linha));
    return largura;
}

void ConferirRotulo(const QLabel* l, QStringList& problemas) {
    if (l->text().isEmpty() || !l->pixmap().isNull()) return;
    // A wrapped label runs out of height instead of width, so the height its lines need at the
    // present width is compared.
    if (l->wordWrap()) {
        const int altura = l->heightForWidth(l->width());
        if (altura > l->height() + 1)
            problemas << QStringLiteral("texto cortado na altura (%1 de %2 px): %3")
                             .arg(l->height())
                             .arg(altura)
                             .arg(NomeWidget(l));
        return;
    }
    // An indent of -1, Qt's default, counts as 0. With contents 100 wide, margin 2 and indent 6
    // the room is 90; a text of 91 still passes, as one pixel is tolerated.
    const int margem = 2 * l->margin() + std::max(0, l->indent());
    const int espaco = l->contentsRect().width() - margem;
    const int largura = LarguraRotulo(l);
    if (largura > espaco + 1)
        problemas << QStringLiteral("texto cortado (%1 de %2 px): %3").arg(espaco).arg(largura).arg(NomeWidget(l));
}

void ConferirBotao(const QAbstractButton* b, QStringList& problemas) {
    if (b->text().isEmpty()) return;
    // A widget that draws a cut caption itself says what it drew.
    if (const QVariant desenhado = b->property("textoDesenhado"); desenhado.isValid()) {
        if (desenhado.toString() != b->text())
            problemas << QStringLiteral("legenda cortada (\"%1\"): %2").arg(desenhado.toString(), NomeWidget(b));
        return;
    }
    int largura = 0;
    // The size hint of these two includes the indicator, which LarguraBotao does not add. Button
    // classes outside the two branches are left unmeasured, unless they have the property above.
    if (qobject_cast<const QCheckBox*>(b) || qobject_cast<const QRadioButton*>(b))
        largura = b->sizeHint().width();
    else if (qobject_cast<const QPushButton*>(b) || qobject_cast<const QToolButton*>(b))
        largura = LarguraBotao(b);
    else
        return;
    if (largura > b->width() + 1)
        problemas << QStringLiteral("legenda cortada (%1 de %2 px): %3").arg(b->width()).arg(largura).arg(NomeWidget(b));
}

void ConferirCabecalho(const QHeaderView* h, QStringList& problemas) {
    if (!h->model() || h->orientation() != Qt::Horizontal) return;
    // The index is the logical one in every call here, so a column the user has moved is still
    // matched with its own caption.
    for (int i = 0; i < h->count(); ++i) {
        if (h->isSectionHidden(i) || h->sectionSize(i) <= 0) continue;
        const int necessario = h->sectionSizeHint(i);
        if (necessario > h->sectionSize(i) + 1)
            problemas << QStringLiteral("titulo de coluna cortado (\"%1\", %2 de %3 px): %4")
                             .arg(h->model()->headerData(i, Qt::Horizontal).toString())
                             .arg(h->sectionSize(i))
                             .arg(necessario)
                             .arg(NomeWidget(h));
    }
}

void ConferirRolagem(const QAbstractScrollArea* a, QStringList& problemas) {
    if (a->horizontalScrollBar()->isVisible()) {
        problemas << QStringLiteral("barra de rolagem horizontal: %1").arg(NomeWidget(a));
        // The visible bar already tells that the content is too wide; the column check would
        // report it twice.
        return;
    }
    // Columns past the right edge with the scroll bar turned off are cut all the same.
    if (auto* v = qobject_cast<const QAbstractItemView*>(a)) {
        // A table has two headers and findChild may return the vertical one, so the loop looks for
        // the horizontal. A view without headers leaves h null and is skipped.
        const QHeaderView* h = v->findChild<QHeaderView*>();
        for (QHeaderView* c : v->findChildren<QHeaderView*>())
            if (c->orientation() == Qt::Horizontal) h = c;
        // length() adds up the sections: columns of 300 and 250 make 550 and are reported in a
        // viewport of 500.
        if (h && h->orientation() == Qt::Horizontal && h->isVisible() && h->length() > v->viewport()->width() + 1)
            problemas << QStringLiteral("colunas alem da largura (%1 de %2 px): %3")
                             .arg(v->viewport()->width())
                             .arg(h->length())
                             .arg(NomeWidget(a));
    }
}

void ConferirCampo(const QLineEdit* e, QStringList& problemas) {
    // Other echo modes do not draw the text itself, so its width says nothing.
    if (e->echoMode() != QLineEdit::Normal) return;
    // A field for free typing may scroll its text. Only those that present a value are measured:
    // read-only, masked, or the editor inside a spin box, which the message then names by the spin
    // box.
    const bool mostraValor = e->isReadOnly() || !e->inputMask().isEmpty() ||
                             qobject_cast<const QAbstractSpinBox*>(e->parentWidget());
    if (!mostraValor || e->displayText().isEmpty()) return;
    // displayText includes a mask's separators and blanks, so a masked field is measured in its
    // full form even before it is filled.
    const int largura = e->fontMetrics().horizontalAdvance(e->displayText());
    const int espaco = EspacoTexto(e);
    if (largura > espaco + 1)
        problemas << QStringLiteral("campo estreito para \"%1\" (%2 de %3 px): %4")
                         .arg(e->displayText())
                         .arg(espaco)
                         .arg(largura)
                         .arg(NomeWidget(e->parentWidget() && qobject_cast<QAbstractSpinBox*>(e->parentWidget())
                                             ? e->parentWidget()
                                             : e));
}

void ConferirCombo(const QComboBox* c, QStringList& problemas) {
    // The line edit inside an editable box is a widget of its own and reaches ConferirCampo in the
    // walk.
    if (c->isEditable() || c->currentText().isEmpty()) return;
    int largura = c->fontMetrics().horizontalAdvance(c->currentText());
    if (!c->itemIcon(c->currentIndex()).isNull()) largura += c->iconSize().width() + 4;
    const int espaco = EspacoCombo(c);
    if (largura > espaco + 1)
        problemas << QStringLiteral("escolha cortada (\"%1\", %2 de %3 px): %4")
                         .arg(c->currentText())
                         .arg(espaco)
                         .arg(largura)
                         .arg(NomeWidget(c));
}

void ConferirGrupo(const QGroupBox* g, QStringList& problemas) {
    if (g->title().isEmpty()) return;
    QFontMetrics fm(g->font());
    // Two average characters stand for the space around the title. With a title of 100, an average
    // of 7 and a 16-pixel indicator, a checkable group needs 100 + 14 + 16 + 4 = 134.
    int largura = fm.horizontalAdvance(g->title()) + 2 * fm.averageCharWidth();
    if (g->isCheckable()) largura += g->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 4;
    if (largura > g->width() + 1)
        problemas << QStringLiteral("titulo de grupo cortado (%1 de %2 px): %3").arg(g->width()).arg(largura).arg(NomeWidget(g));
}

// A control that reaches past its panel's edge shows only in part.
void ConferirDentroDoPai(const QWidget* w, QStringList& problemas) {
    const QWidget* pai = w->parentWidget();
    if (!pai || w->isWindow() || w->width() <= 0 || w->height() <= 0) return;
    // Content directly inside a scroll area's viewport may be larger than it, since the user can
    // scroll to the rest.
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(pai->parentWidget()); area && area->viewport() == pai)
        return;
    // The direct children of a scroll area, such as its viewport and headers, are placed by the
    // area itself.
    if (qobject_cast<const QAbstractScrollArea*>(pai)) return;
    // One pixel past each edge is allowed. In a panel 200 wide, a button at x 150 with width 60
    // ends at 210 and is reported; one entirely outside is not, because no part of it shows.
    const QRect dentro = pai->rect().adjusted(-1, -1, 1, 1);
    if (!dentro.contains(w->geometry()) && dentro.intersects(w->geometry()))
        problemas << QStringLiteral("fora do painel (%1 em %2x%3): %4")
                         .arg(QStringLiteral("%1,%2 %3x%4")
                                  .arg(w->x())
                                  .arg(w->y())
                                  .arg(w->width())
                                  .arg(w->height()),
                              QString::number(pai->width()), QString::number(pai->height()), NomeWidget(w));
}

} // namespace

// Builds a path by which the widget can be found, such as TelaVenda/painelTotais/QLabel#total
// "10,00". The class loses its namespace and the caption is cut at 60 characters.
QString NomeWidget(const QWidget* w) {
    if (!w) return QStringLiteral("(nenhum)");
    QString nome = QString::fromLatin1(w->metaObject()->className()).section(QStringLiteral("::"), -1);
    if (!w->objectName().isEmpty()) nome += u'#' + w->objectName();
    if (const QString t = TextoDe(w); !t.isEmpty()) nome += QStringLiteral(" \"%1\"").arg(t.left(60));
    QStringList cadeia;
    // Climbs up to the window, its name included, and skips Qt's internal "qt_" names and widgets
    // without one. A window gets no path, even when it has a parent.
    for (const QWidget* p = w->parentWidget(); p && !w->isWindow(); p = p->parentWidget()) {
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(QLatin1String("qt_"))) cadeia.prepend(p->objectName());
        if (p->isWindow()) break;
    }
    return cadeia.isEmpty() ? nome : cadeia.join(u'/') + u'/' + nome;
}

QStringList ProblemasDeLayout(QWidget* janela) {
    QStringList problemas;
    // A null window counts as a problem, so a test that expects an empty list fails instead of
    // passing unmeasured.
    if (!janela) return {QStringLiteral("nenhuma janela")};
    if (const QScreen* tela = janela->screen()) {
        // The available area leaves out the system's panels, and the frame geometry includes the
        // title bar and borders.
        const QRect area = tela->availableGeometry();
        if (!area.contains(janela->frameGeometry()))
            problemas << QStringLiteral("fora da tela (%1,%2 %3x%4 em %5x%6)")
                             .arg(janela->frameGeometry().x())
                             .arg(janela->frameGeometry().y())
                             .arg(janela->frameGeometry().width())
                             .arg(janela->frameGeometry().height())
                             .arg(area.width())
                             .arg(area.height());
    }
    // Without a frame or a title there is no caption to cut. Unlike the widget checks, this one
    // tolerates no extra pixel.
    if (!(janela->windowFlags() & Qt::FramelessWindowHint) && !janela->windowTitle().isEmpty()) {
        const int largura = PDV::Apresentacao::LarguraParaOTitulo(janela);
        if (largura > janela->frameGeometry().width())
            problemas << QStringLiteral("titulo da janela cortado (%1 de %2 px): %3")
                             .arg(janela->frameGeometry().width())
                             .arg(largura)
                             .arg(janela->windowTitle());
    }
    for (QWidget* w : janela->findChildren<QWidget*>()) {
        // findChildren also descends into dialogs owned by this window, which are windows
        // themselves and need a call of their own. Hidden widgets are passed over, so a tab page
        // is checked only while it is the one shown.
        if (w->window() != janela || !w->isVisible()) continue;
        ConferirDentroDoPai(w, problemas);
        if (auto* l = qobject_cast<QLabel*>(w))
            ConferirRotulo(l, problemas);
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            ConferirBotao(b, problemas);
        else if (auto* h = qobject_cast<QHeaderView*>(w))
            ConferirCabecalho(h, problemas);
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            ConferirCampo(e, problemas);
        else if (auto* c = qobject_cast<QComboBox*>(w))
            ConferirCombo(c, problemas);
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            ConferirGrupo(g, problemas);
        // Kept outside the chain because it looks at how content fits, not at a caption. A header
        // view is a scroll area too, by inheritance, and has had its own check above.
        if (auto* a = qobject_cast<QAbstractScrollArea*>(w); a && !qobject_cast<QHeaderView*>(w))
            ConferirRolagem(a, problemas);
    }
    return problemas;
}

} // namespace Kestro::Mensagens::Teste
