#include "foundation/forms/EstiloPDV.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "foundation/forms/PainelPDV.h"
#include "foundation/messages/Aparencia.h"

namespace Kestro::PDV::Apresentacao {

namespace {

const char* const PropriedadeEstilo = "estiloPDV";
const char* const PropriedadePapel = "papel";
const char* const PropriedadeAtalho = "atalho";

QString Cor(QRgb c) { return QColor(c).name(); }

// Every rule twice: for the widgets a form holds directly (marked) and for
// everything under them. Nothing unmarked matches, so a message window or a
// form shown over this one keeps its own look.
class TFolha {
public:
    void Regra(const char* tipo, const char* resto, const QString& corpo) {
        const QString t = QLatin1String(tipo), r = QLatin1String(resto);
        FTexto += QStringLiteral("%1[estiloPDV=\"true\"]%2, *[estiloPDV=\"true\"] %1%2 { %3 }\n").arg(t, r, corpo);
    }
    QString FTexto;
};

QString MontarFolha() {
    using namespace CoresPDV;
    TFolha f;
    const QString tinta = Cor(Tinta), linha = Cor(Linha), foco = Cor(Foco);
    const QString desabilitado =
        QStringLiteral("background: %1; color: %2; border-color: %1;").arg(Cor(DesabilitadoFundo), Cor(DesabilitadoTexto));

    // Buttons: a rounded body with a 2-px frame that turns the entry's blue on focus.
    f.Regra("QPushButton", "",
            QStringLiteral("background: %1; color: %2; border: 2px solid #BBD3F2; border-radius: 6px; "
                           "padding: 6px 14px; font-weight: bold;")
                .arg(Cor(Botao), Cor(TintaBotao)));
    f.Regra("QPushButton", ":hover", QStringLiteral("background: #CCE1FC;"));
    f.Regra("QPushButton", ":pressed", QStringLiteral("background: #B7D3F7;"));
    f.Regra("QPushButton", ":focus", QStringLiteral("border-color: %1;").arg(foco));
    f.Regra("QPushButton", ":disabled", desabilitado);
    f.Regra("QPushButton", "[papel=\"confirmar\"]",
            QStringLiteral("background: %1; color: white; border-color: %1;").arg(Cor(Confirmar)));
    f.Regra("QPushButton", "[papel=\"confirmar\"]:hover", QStringLiteral("background: #0A8A63; border-color: #0A8A63;"));
    f.Regra("QPushButton", "[papel=\"confirmar\"]:pressed", QStringLiteral("background: #065F45;"));
    f.Regra("QPushButton", "[papel=\"confirmar\"]:focus", QStringLiteral("border-color: %1;").arg(tinta));
    f.Regra("QPushButton", "[papel=\"confirmar\"]:disabled", desabilitado);
    f.Regra("QPushButton", "[papel=\"voltar\"]",
            QStringLiteral("background: white; color: #32534E; border-color: #C9D6D1;"));
    f.Regra("QPushButton", "[papel=\"voltar\"]:hover", QStringLiteral("background: #F1F5F3;"));
    f.Regra("QPushButton", "[papel=\"voltar\"]:focus", QStringLiteral("border-color: %1;").arg(foco));
    f.Regra("QPushButton", "[papel=\"voltar\"]:disabled", desabilitado);
    f.Regra("QPushButton", ":flat",
            QStringLiteral("background: transparent; border: none; color: #45667B; padding: 4px 6px;"));

    // Fields keep the style's own frames (combos and spin boxes draw their
    // arrows only that way), in the palette's colours: the focus frame is
    // the checkout entry's blue.

    // Tool bars of the register windows: their actions as the buttons.
    f.Regra("QToolBar", "", QStringLiteral("background: transparent; border: none; spacing: 6px; padding: 0px 0px 6px 0px;"));
    f.Regra("QToolBar QToolButton", "",
            QStringLiteral("background: %1; color: %2; border: 2px solid #BBD3F2; border-radius: 6px; "
                           "padding: 4px 10px; font-weight: bold;")
                .arg(Cor(Botao), Cor(TintaBotao)));
    f.Regra("QToolBar QToolButton", ":hover", QStringLiteral("background: #CCE1FC;"));
    f.Regra("QToolBar QToolButton", ":focus", QStringLiteral("border-color: %1;").arg(foco));
    f.Regra("QToolBar QToolButton", ":disabled", desabilitado);
    f.Regra("QMenuBar", "", QStringLiteral("background: white; color: %1; border-bottom: 1px solid %2;").arg(tinta, linha));

    // Grids and lists: the checkout's blue titles, alternating warm rows, its selection.
    f.Regra("QAbstractItemView", "",
            QStringLiteral("background: white; alternate-background-color: %1; color: %2; border: 1px solid %3; "
                           "gridline-color: %3; selection-background-color: %4; selection-color: %2;")
                .arg(Cor(LinhaAlternada), tinta, linha, Cor(Selecao)));
    f.Regra("QHeaderView", "", QStringLiteral("background: %1; border: none;").arg(Cor(Azul)));
    f.Regra("QHeaderView", "::section",
            QStringLiteral("background: %1; color: white; font-weight: bold; padding: 5px 6px; border: none; "
                           "border-right: 1px solid #1B5A98;")
                .arg(Cor(Azul)));
    // Row numbers stay quiet beside the rows.
    f.Regra("QHeaderView", "::section:vertical",
            QStringLiteral("background: %1; color: %2; font-weight: normal; border: none; border-bottom: 1px solid %3; "
                           "padding: 2px 6px;")
                .arg(Cor(LinhaAlternada), Cor(TintaSecundaria), linha));
    f.Regra("QHeaderView", ":vertical", QStringLiteral("background: %1;").arg(Cor(LinhaAlternada)));
    f.Regra("QTableCornerButton", "::section", QStringLiteral("background: %1; border: none;").arg(Cor(Azul)));

    // A list that chooses the page beside it (the settings centre's sections, the fiscal menu).
    f.Regra("QListWidget", "[navegacao=\"true\"]", QStringLiteral("background: white; color: %1; border: none;").arg(tinta));
    f.Regra("QListWidget", "[navegacao=\"true\"]::item", QStringLiteral("padding: 8px 6px;"));
    f.Regra("QListWidget", "[navegacao=\"true\"]::item:selected",
            QStringLiteral("background: #ECF4E8; color: #0A6F51;"));

    // Group boxes and tabs: white cards with the checkout's edges.
    f.Regra("QGroupBox", "",
            QStringLiteral("background: white; border: 1px solid %1; border-radius: 8px; margin-top: 14px; "
                           "padding: 12px 8px 8px 8px;")
                .arg(linha));
    f.Regra("QGroupBox", "::title",
            QStringLiteral("subcontrol-origin: margin; subcontrol-position: top left; left: 10px; padding: 0px 4px; "
                           "color: %1;")
                .arg(Cor(Azul)));
    f.Regra("QTabWidget", "::pane",
            QStringLiteral("background: white; border: 1px solid %1; border-radius: 10px;").arg(linha));
    f.Regra("QTabBar", "::tab",
            QStringLiteral("background: #E7EEF4; color: %1; border: 1px solid %2; border-bottom: none; "
                           "border-top-left-radius: 6px; border-top-right-radius: 6px; padding: 6px 14px; "
                           "margin-right: 2px;")
                .arg(Cor(TintaSecundaria), linha));
    f.Regra("QTabBar", "::tab:selected", QStringLiteral("background: white; color: %1;").arg(Cor(Azul)));
    f.Regra("QProgressBar", "",
            QStringLiteral("background: #E7EEF4; border: 1px solid %1; border-radius: 4px; color: %2; "
                           "text-align: center;")
                .arg(linha, tinta));
    f.Regra("QProgressBar", "::chunk", QStringLiteral("background: #0086CE; border-radius: 3px;"));
    return f.FTexto;
}

// The badge inside a button's right end, in the button's ink.
class TEmblemaAtalho : public QLabel {
public:
    TEmblemaAtalho(QAbstractButton* botao, const QString& tecla) : QLabel(tecla, botao), FBotao(botao) {
        setObjectName(QStringLiteral("emblemaAtalho"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAlignment(Qt::AlignCenter);
        setFont(Mensagens::FontePDV(11));
        botao->installEventFilter(this);
        Atualizar();
    }

    void Atualizar() {
        const QString papel = FBotao->property(PropriedadePapel).toString();
        const QColor tinta = !FBotao->isEnabled()              ? QColor(CoresPDV::DesabilitadoTexto)
                             : papel == QLatin1String("confirmar") ? QColor(Qt::white)
                             : papel == QLatin1String("voltar")    ? QColor(0x32, 0x53, 0x4E)
                                                                   : QColor(CoresPDV::TintaBotao);
        setStyleSheet(QStringLiteral("color: %1; background: transparent; border: 1px solid %1; border-radius: 3px; "
                                     "padding: 0px 4px;")
                          .arg(tinta.name()));
        adjustSize();
        const int folga = width() + 12;
        if (FFolga != folga) {
            FFolga = folga;
            // The caption keeps clear of the badge: the button grows by it.
            FBotao->setStyleSheet(QStringLiteral("padding-right: %1px;").arg(folga + 4));
        }
        move(FBotao->width() - width() - 10, (FBotao->height() - height()) / 2);
    }

protected:
    bool eventFilter(QObject* alvo, QEvent* e) override {
        if (alvo == FBotao && (e->type() == QEvent::Resize || e->type() == QEvent::EnabledChange ||
                               e->type() == QEvent::DynamicPropertyChange || e->type() == QEvent::StyleChange))
            Atualizar();
        return false;
    }

private:
    QAbstractButton* FBotao;
    int FFolga = -1;
};

// Whether the caption already names the key ("F1 - DINHEIRO", "Imprimir [F11]", "Receber · F12").
bool LegendaNomeiaTecla(const QString& legenda, const QString& tecla) {
    const QRegularExpression palavra(QStringLiteral("(^|[^A-Za-z0-9+])") + QRegularExpression::escape(tecla) +
                                         QStringLiteral("($|[^A-Za-z0-9+])"),
                                     QRegularExpression::CaseInsensitiveOption);
    return palavra.match(legenda).hasMatch();
}

} // namespace

void DefinirPapelBotao(QAbstractButton* Botao, TPapelBotao Papel) {
    if (!Botao) return;
    const char* papel = Papel == TPapelBotao::bpConfirmar ? "confirmar"
                        : Papel == TPapelBotao::bpVoltar  ? "voltar"
                                                          : "";
    Botao->setProperty(PropriedadePapel, QString::fromLatin1(papel));
    if (Botao->isVisible()) {
        Botao->style()->unpolish(Botao);
        Botao->style()->polish(Botao);
    }
}

void MarcarAtalho(QAbstractButton* Botao, const QString& Tecla) {
    if (!Botao || Tecla.isEmpty()) return;
    Botao->setProperty(PropriedadeAtalho, Tecla);
    if (LegendaNomeiaTecla(Botao->text(), Tecla)) return;
    if (auto* emblema = Botao->findChild<TEmblemaAtalho*>(QStringLiteral("emblemaAtalho"),
                                                          Qt::FindDirectChildrenOnly)) {
        emblema->setText(Tecla);
        emblema->Atualizar();
        return;
    }
    (new TEmblemaAtalho(Botao, Tecla))->show();
}

QString AtalhoMarcado(const QAbstractButton* Botao) {
    const auto* emblema =
        Botao ? Botao->findChild<QLabel*>(QStringLiteral("emblemaAtalho"), Qt::FindDirectChildrenOnly) : nullptr;
    return emblema ? emblema->text() : QString();
}

void AjustarColunasALargura(QHeaderView* Cabecalho, int Elastica) {
    if (!Cabecalho) return;
    Cabecalho->setStretchLastSection(false);
    for (int i = 0; i < Cabecalho->count(); ++i)
        Cabecalho->setSectionResizeMode(i, i == Elastica ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
}

void AjustarColunasPelaAmostra(QTreeWidget* Lista, int Elastica) {
    if (!Lista) return;
    QHeaderView* h = Lista->header();
    h->setStretchLastSection(false);
    const int linhas = Lista->topLevelItemCount();
    std::vector<int> amostra;
    const auto tomar = [&](int i) {
        if (i >= 0 && i < linhas) amostra.push_back(i);
    };
    constexpr int Pontas = 64, Meio = 128;
    for (int i = 0; i < std::min(linhas, Pontas); ++i)
        tomar(i);
    for (int i = std::max(Pontas, linhas - Pontas); i < linhas; ++i)
        tomar(i);
    if (linhas > 2 * Pontas)
        for (int k = 1; k <= Meio; ++k)
            tomar(Pontas + int(qint64(linhas - 2 * Pontas) * k / (Meio + 1)));
    // And each column's longest text, wherever its row is: a rare long one
    // (one request in thousands in another state) is never cut.
    std::vector<int> maiores(size_t(h->count()), 0), onde(size_t(h->count()), -1);
    for (int i = 0; i < linhas; ++i) {
        const QTreeWidgetItem* item = Lista->topLevelItem(i);
        for (int c = 0; c < h->count(); ++c)
            if (const int n = int(item->text(c).size()); n > maiores[size_t(c)]) {
                maiores[size_t(c)] = n;
                onde[size_t(c)] = i;
            }
    }
    for (const int i : onde)
        tomar(i);
    QStyleOptionViewItem opcao;
    opcao.initFrom(Lista);
    opcao.widget = Lista;
    opcao.font = Lista->font();
    opcao.fontMetrics = Lista->fontMetrics();
    const QAbstractItemModel* modelo = Lista->model();
    for (int c = 0; c < h->count(); ++c) {
        if (c == Elastica) {
            h->setSectionResizeMode(c, QHeaderView::Stretch);
            continue;
        }
        h->setSectionResizeMode(c, QHeaderView::Interactive);
        // The tree's column also holds the top-level rows' indentation.
        const int recuo = c == Lista->treePosition() && Lista->rootIsDecorated() ? Lista->indentation() : 0;
        int linha = 0;
        for (const int i : amostra) {
            const QModelIndex indice = modelo->index(i, c);
            linha = std::max(linha, Lista->itemDelegateForIndex(indice)->sizeHint(opcao, indice).width());
        }
        const int largura = std::max(h->sectionSizeHint(c), linha + recuo);
        h->resizeSection(c, largura);
    }
}

void MarcarNavegacao(QListWidget* Lista) {
    if (Lista) Lista->setProperty("navegacao", true);
}

QString FolhaEstiloPDV() {
    static const QString folha = MontarFolha();
    return folha;
}

void PrepararEstiloPDV(QWidget* Janela) {
    if (!Janela) return;
    QPalette p = Janela->palette();
    p.setColor(QPalette::Window, QColor(CoresPDV::Fundo));
    p.setColor(QPalette::WindowText, QColor(CoresPDV::Tinta));
    p.setColor(QPalette::Text, QColor(CoresPDV::Tinta));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(CoresPDV::LinhaAlternada));
    p.setColor(QPalette::Highlight, QColor(CoresPDV::Foco));
    p.setColor(QPalette::HighlightedText, Qt::white);
    // Combos and spin buttons take the button colours.
    p.setColor(QPalette::Button, QColor(0xFA, 0xF8, 0xF6));
    p.setColor(QPalette::ButtonText, QColor(CoresPDV::Tinta));
    Janela->setPalette(p);
    Janela->setFont(Mensagens::FontePDV(13));
    Janela->setStyleSheet(FolhaEstiloPDV());
}

void MarcarEstiloPDV(QWidget* Widget) {
    if (Widget && !Widget->isWindow()) Widget->setProperty(PropriedadeEstilo, true);
}

void ConcluirEstiloPDV(QWidget* Janela, QAbstractButton* Esc) {
    if (!Janela) return;
    // The titles are measured in the style's bold font.
    Janela->ensurePolished();
    for (QAbstractItemView* v : Janela->findChildren<QAbstractItemView*>())
        if (v->window() == Janela && (qobject_cast<QTableView*>(v) || qobject_cast<QTreeView*>(v)))
            v->setAlternatingRowColors(true);
    for (QHeaderView* h : Janela->findChildren<QHeaderView*>()) {
        if (h->window() != Janela || h->orientation() != Qt::Horizontal || !h->model()) continue;
        for (int i = 0; i < h->count(); ++i)
            if (!h->isSectionHidden(i) && h->sectionResizeMode(i) == QHeaderView::Interactive &&
                h->sectionSize(i) < h->sectionSizeHint(i))
                h->resizeSection(i, h->sectionSizeHint(i));
    }
    // A scroll area that fits its content to its width never needs to scroll
    // sideways: it is as wide as its content at least.
    for (QScrollArea* r : Janela->findChildren<QScrollArea*>()) {
        if (r->window() != Janela || !r->widgetResizable() || !r->widget() ||
            r->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            continue;
        const int barra = r->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, r);
        r->setMinimumWidth(std::max(r->minimumWidth(), r->widget()->minimumSizeHint().width() + 2 * r->frameWidth() + barra));
    }
    if (Esc && Esc->window() == Janela && Esc->property(PropriedadeAtalho).isNull()) MarcarAtalho(Esc, QStringLiteral("Esc"));
    for (QAbstractButton* b : Janela->findChildren<QAbstractButton*>()) {
        if (b->window() != Janela || !(qobject_cast<QPushButton*>(b) || qobject_cast<QToolButton*>(b))) continue;
        if (const QString marcado = b->property(PropriedadeAtalho).toString(); !marcado.isEmpty()) {
            MarcarAtalho(b, marcado);
            continue;
        }
        // A mnemonic is shown by its underline.
        const QKeySequence atalho = b->shortcut();
        if (!atalho.isEmpty() && atalho != QKeySequence::mnemonic(b->text()))
            MarcarAtalho(b, atalho.toString(QKeySequence::NativeText));
    }
}

TFaixaTitulo MontarFaixaTitulo(QWidget* Pai, const QString& NomeFaixa, const QString& NomeSubtitulo) {
    auto* faixa = new TPainelPDV(QColor(CoresPDV::AzulFim), Pai);
    faixa->SetGradiente(QColor(CoresPDV::AzulInicio), QColor(CoresPDV::AzulFim));
    faixa->setMinimumHeight(56);
    faixa->setObjectName(NomeFaixa);
    TFaixaTitulo f{faixa, new QLabel(faixa), new QLabel(faixa), new QLabel(QStringLiteral("Descrição"), faixa),
                   new QLabel(faixa)};
    f.Fundo->setObjectName(QStringLiteral("imgFundoTitulo"));
    f.Fundo->setScaledContents(true);
    f.Fundo->hide();
    f.Logo->setObjectName(QStringLiteral("imgLogo"));
    f.Titulo->setObjectName(QStringLiteral("lblDescricaoTela"));
    f.Titulo->setFont(Mensagens::FontePDV(19, true));
    QPalette p = f.Titulo->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    f.Titulo->setPalette(p);
    f.Subtitulo->setObjectName(NomeSubtitulo);
    f.Subtitulo->setFont(Mensagens::FontePDV(13));
    p = f.Subtitulo->palette();
    p.setColor(QPalette::WindowText, QColor(0xDC, 0xEB, 0xFF));
    f.Subtitulo->setPalette(p);
    f.Subtitulo->hide();
    auto* topo = new QHBoxLayout(faixa);
    topo->setContentsMargins(20, 10, 20, 10);
    auto* titulos = new QVBoxLayout;
    titulos->setSpacing(2);
    titulos->addWidget(f.Titulo);
    titulos->addWidget(f.Subtitulo);
    topo->addWidget(f.Logo);
    topo->addLayout(titulos, 1);
    return f;
}

QWidget* CriarCartao(QWidget* Pai) {
    auto* cartao = new TPainelPDV(QColor(CoresPDV::Cartao), Pai);
    cartao->SetCanto(12);
    return cartao;
}

QWidget* CriarRodape(QWidget* Pai) {
    auto* rodape = new TPainelPDV(Qt::white, Pai);
    rodape->setAutoFillBackground(true);
    QPalette p = rodape->palette();
    p.setColor(QPalette::Window, Qt::white);
    rodape->setPalette(p);
    rodape->SetPintura([rodape](QPainter& pintor) {
        pintor.setPen(QColor(0xE8, 0xEC, 0xE9));
        pintor.drawLine(0, 0, rodape->width(), 0);
    });
    return rodape;
}

void RemoverEstiloPDV(QWidget* Janela) {
    if (!Janela) return;
    Janela->setStyleSheet(QString());
    Janela->setPalette(QPalette());
    Janela->setFont(QFont());
    for (QWidget* w : Janela->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        w->setProperty(PropriedadeEstilo, QVariant());
}

} // namespace Kestro::PDV::Apresentacao
