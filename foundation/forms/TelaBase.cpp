#include "foundation/forms/TelaBase.h"

#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>
#include <algorithm>
#include <cmath>

#include "foundation/forms/EstiloPDV.h"
#include "foundation/forms/FocoJanela.h"
#include "foundation/forms/FrameEntradaTouch.h"
#include "foundation/forms/TelaBaseDialogo.h"
#include "foundation/messages/EventosPendentes.h"
#include "foundation/messages/PreVisualizacaoTeclas.h"
#include "foundation/messages/Tipos.h"

namespace Kestro::PDV::Apresentacao {

namespace {

// Windows' MulDiv: a * b / c rounded to the nearest.
int MulDiv(qint64 a, qint64 b, qint64 c) {
    if (c == 0) return -1;
    qint64 n = a * b;
    const bool negativo = (n < 0) != (c < 0);
    n = n < 0 ? -n : n;
    const qint64 d = c < 0 ? -c : c;
    const qint64 q = (n + d / 2) / d;
    return int(negativo ? -q : q);
}

void AjustarCabecalho(QHeaderView* cabecalho, int largura, QWidget* lista) {
    QVector<int> larguras;
    for (int i = 0; i < cabecalho->count(); ++i)
        larguras.append(cabecalho->sectionSize(i));
    const int barra = lista->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lista);
    const QVector<int> novas = RepartirColunas(larguras, largura - barra);
    for (int i = 0; i < novas.size(); ++i)
        cabecalho->resizeSection(i, novas[i]);
}

// Whether something in `conteudo` takes the focus by Tab.
bool TemCampoComTab(const QWidget* conteudo) {
    if (!conteudo) return false;
    for (const QWidget* w : conteudo->findChildren<QWidget*>())
        if (w->focusPolicy() & Qt::TabFocus) return true;
    return false;
}

} // namespace

QVector<int> RepartirColunas(const QVector<int>& Larguras, int Disponivel) {
    qint64 total = 0;
    for (int l : Larguras)
        total += l;
    if (total <= 0 || Disponivel <= 0) return Larguras;
    QVector<int> r;
    qint64 acumulado = 0;
    for (int l : Larguras) {
        r.append(MulDiv(acumulado + l, Disponivel, total) - MulDiv(acumulado, Disponivel, total));
        acumulado += l;
    }
    return r;
}

QFont FonteEscalada(QFont Fonte, double Fator) {
    if (Fator == 1.0) return Fonte;
    if (Fonte.pixelSize() > 0)
        Fonte.setPixelSize(std::max(1, int(std::lround(Fonte.pixelSize() * Fator))));
    else if (Fonte.pointSizeF() > 0)
        Fonte.setPointSizeF(Fonte.pointSizeF() * Fator);
    return Fonte;
}

int PPIAlvoBusca(const QSize& Cliente, int PPIAtual) {
    const int alvo = std::min({MulDiv(Cliente.width(), 96, 1280), MulDiv(Cliente.height(), 96, 800), 168});
    return std::max(alvo, PPIAtual);
}

bool TrazerJanelaParaFrente(QWidget* Janela) {
    if (!Janela) return false;
    QWidget* w = Janela->window();
    if (w->isMinimized()) {
        w->showNormal();
        Mensagens::ProcessarEventosSemEntrada();
    }
    if (w->isActiveWindow()) return true;
    w->raise();
    w->activateWindow();
    return w->isActiveWindow();
}

TFrmBasico::TFrmBasico(QWidget* Dono) : QDialog(Dono) {
    PrepararEstiloPDV(this);
    setWindowTitle(LegendaAplicativo());
    InstalarFocoAoAtivar();
    new Mensagens::TPreVisualizacaoTeclas(this, [this](QKeyEvent* e) { return ProcessarTecla(e); });
}

QString TFrmBasico::LegendaAplicativo() { return QStringLiteral("KESTRO FRENTE DE CAIXA v") + CarimboVersaoPDV(); }

void ConfirmarEdicaoGrade(QWidget* Janela) {
    QWidget* foco = QApplication::focusWidget();
    if (!Janela || !foco || foco->window() != Janela->window()) return;
    for (QWidget* w = foco->parentWidget(); w; w = w->parentWidget()) {
        auto* grade = qobject_cast<QAbstractItemView*>(w);
        if (!grade) continue;
        // The cell's editor lives in the grid's viewport; its delegate commits
        // and closes it when the focus goes back to the grid.
        if (grade->viewport()->isAncestorOf(foco)) grade->setFocus(Qt::OtherFocusReason);
        return;
    }
}

bool TFrmBasico::ProcessarTecla(QKeyEvent* e) {
    if (e->key() >= Qt::Key_F1 && e->key() <= Qt::Key_F35) ConfirmarEdicaoGrade(this);
    if (e->key() == Qt::Key_Escape && FTecladoTouch && FTecladoTouch->Aberto()) {
        FTecladoTouch->Fechar();
        return true;
    }
    if (FormKeyDown(e)) return true;
    if (e->key() == Qt::Key_Escape && FBotaoCancelar && !FBotaoCancelar->isHidden() && FBotaoCancelar->isEnabled()) {
        FBotaoCancelar->click();
        return true;
    }
    return false;
}

bool TFrmBasico::FormKeyDown(QKeyEvent* e) {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && FEnterToTab) {
        // Enter on a button the operator tabbed to presses it; elsewhere it moves on.
        if (auto* botao = qobject_cast<QPushButton*>(focusWidget()); botao && botao->isEnabled()) {
            botao->click();
            return true;
        }
        focusNextChild();
        return true;
    }
    return false;
}

void TFrmBasico::CancelarNoEncerramento() {
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    if (!ProcessarTecla(&esc) && isVisible()) FecharNoEncerramento();
}

void TFrmBasico::FecharNoEncerramento() { FecharCom(Mensagens::mrCancel); }

void TFrmBasico::FecharCom(int Resultado) {
    FFechamentoPermitido = true;
    done(Resultado);
}

void TFrmBasico::done(int Resultado) {
    if (!FormCloseQuery()) return;
    FModalResultado = Resultado;
    QDialog::done(Resultado);
    // The window it stood over takes the keyboard back, whatever the window manager does.
    if (QWidget* dono = parentWidget(); dono && dono->isVisible()) dono->window()->activateWindow();
}

void TFrmBasico::closeEvent(QCloseEvent* e) {
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    e->accept();
    if (isVisible()) done(FModalResultado != 0 ? FModalResultado : Mensagens::mrCancel);
}

void TFrmBasico::childEvent(QChildEvent* e) {
    QDialog::childEvent(e);
    // Sent while the child is being made, its window flags already set: a
    // window of its own (a message, another form) keeps its own look.
    if (FEstiloPDV && e->added() && e->child()->isWidgetType()) MarcarEstiloPDV(static_cast<QWidget*>(e->child()));
}

void TFrmBasico::DispensarEstiloPDV() {
    FEstiloPDV = false;
    RemoverEstiloPDV(this);
}

void TFrmBasico::changeEvent(QEvent* e) {
    QDialog::changeEvent(e);
    // A title that grows while shown ("... [Alterando]") widens the window too.
    if (e->type() == QEvent::WindowTitleChange && isVisible()) LargarParaOTitulo();
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && FBuscaTelaInteira) MarcarTelaInteira();
}

void TFrmBasico::setVisible(bool Visivel) {
    // Tab leaves a text box for the next control, as in every other field.
    if (Visivel && !isVisible()) {
        for (QPlainTextEdit* t : findChildren<QPlainTextEdit*>())
            t->setTabChangesFocus(true);
        for (QTextEdit* t : findChildren<QTextEdit*>())
            t->setTabChangesFocus(true);
        // A scroll area that holds fields is no Tab stop of its own (it shows no
        // focus): Tab goes from field to field and the area follows the focus.
        for (QScrollArea* r : findChildren<QScrollArea*>())
            if (TemCampoComTab(r->widget())) r->setFocusPolicy(Qt::NoFocus);
    }
    if (Visivel && !isVisible() && FJanelaBusca && !FAjustandoBusca) {
        FAjustandoBusca = true;
        AjustarJanelaBusca();
        FAjustandoBusca = false;
    }
    if (Visivel && !isVisible() && FEstiloPDV && !FEstiloConcluido) {
        FEstiloConcluido = true;
        ConcluirEstiloPDV(this, FBotaoCancelar);
    }
    if (Visivel && !isVisible()) LargarParaOTitulo();
    // A wrapped text is given the height it needs at the window's width (Qt
    // sizes a window by its widest hint, leaving the lines it wraps cut).
    if (Visivel && !isVisible() && layout() && layout()->hasHeightForWidth() &&
        !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        if (!testAttribute(Qt::WA_Resized)) adjustSize();
        if (const int altura = layout()->totalHeightForWidth(width()); altura > height()) resize(width(), altura);
    }
    // A window laid out larger than its screen is brought inside the work area.
    if (Visivel && !isVisible() && !FJanelaBusca && !(windowFlags() & Qt::FramelessWindowHint) &&
        !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        if (const QScreen* tela = screen();
            tela && (width() > tela->availableGeometry().width() || height() > tela->availableGeometry().height()))
            AjustarJanelaAreaTrabalho(this);
    QDialog::setVisible(Visivel);
    if (Visivel) TrazerJanelaParaFrente(this);
}

int LarguraParaOTitulo(const QWidget* Janela) {
    if (!Janela) return 0;
    // The window manager cuts a title wider than its bar in the middle
    // ("Suprime… DE CAIXA"); the bar also holds the icon and three buttons.
    QString titulo = Janela->windowTitle();
    if (const QString aplicativo = QGuiApplication::applicationDisplayName();
        !aplicativo.isEmpty() && !titulo.contains(aplicativo))
        titulo += QStringLiteral(" — ") + aplicativo;
    QFont negrito = Janela->font();
    negrito.setBold(true);
    return QFontMetrics(negrito).horizontalAdvance(titulo) + 140;
}

void TFrmBasico::LargarParaOTitulo() {
    if (windowFlags() & Qt::FramelessWindowHint) return;
    const int largura = LarguraParaOTitulo(this);
    const QScreen* tela = screen() ? screen() : QGuiApplication::primaryScreen();
    const int limite = tela ? tela->availableGeometry().width() - 24 : largura;
    // A window no one sized takes its contents' size when shown: that is the
    // width to compare, not the default one it has until then.
    if (!testAttribute(Qt::WA_Resized)) adjustSize();
    if (width() < largura) resize(std::min(largura, limite), height());
}

void TFrmBasico::ConfigurarJanelaBusca() { FJanelaBusca = true; }

void TFrmBasico::VincularTecladoTouch(TFraEntradaTouchPDV* Teclado, QWidget* BotaoTeclado, QWidget* Rodape) {
    FTecladoTouch = Teclado;
    if (Teclado) Teclado->SetRodape(Rodape);
    if (BotaoTeclado) BotaoTeclado->setVisible(TecladoTouchDisponivel());
}

void TFrmBasico::TecladoTouchClick() {
    if (FTecladoTouch) FTecladoTouch->Alternar();
}

void TFrmBasico::AjustarColunasLista(QTreeView* Lista) {
    if (Lista) AjustarCabecalho(Lista->header(), Lista->contentsRect().width(), Lista);
}

void TFrmBasico::AjustarColunasLista(QTableView* Lista) {
    if (Lista) AjustarCabecalho(Lista->horizontalHeader(), Lista->contentsRect().width(), Lista);
}

void TFrmBasico::AjustarJanelaBusca() {
    QWidget* referencia = parentWidget() ? parentWidget()->window() : nullptr;
    if (!referencia) referencia = this;
    QScreen* tela = referencia->screen() ? referencia->screen() : QGuiApplication::primaryScreen();
    if (!tela) return;
    QRect alvo = tela->availableGeometry();
    FBuscaTelaInteira = false;
    for (QWidget* w = referencia; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
        if (w != this && (w->windowFlags() & Qt::FramelessWindowHint) && w->frameGeometry() == tela->geometry()) {
            FBuscaTelaInteira = true;
            alvo = tela->geometry();
            break;
        }
    }
    setMinimumSize(0, 0);
    const Qt::WindowFlags bandeiras = FBuscaTelaInteira ? (Qt::Dialog | Qt::FramelessWindowHint)
                                                        : (Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                           Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    if (windowFlags() != bandeiras) setWindowFlags(bandeiras);
    setGeometry(alvo);
    if (FBuscaTelaInteira)
        MarcarTelaInteira();
    else
        setWindowState(windowState() | Qt::WindowMaximized);
    AplicarEscalaBusca();
}

void TFrmBasico::MarcarTelaInteira() { setWindowState((windowState() & ~Qt::WindowMaximized) | Qt::WindowFullScreen); }

void TFrmBasico::AplicarEscalaBusca() {
    if (FEscalaBuscaAplicada) return;
    FEscalaBuscaAplicada = true;
    const int alvo = PPIAlvoBusca(size(), FPPI);
    if (alvo == FPPI) return;
    for (QWidget* filho : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (auto* teclado = qobject_cast<TFraEntradaTouchPDV*>(filho)) {
            teclado->SetPPITexto(alvo);
            continue;
        }
        filho->setFont(FonteEscalada(filho->font(), double(alvo) / FPPI));
    }
    FPPI = alvo;
}

} // namespace Kestro::PDV::Apresentacao
