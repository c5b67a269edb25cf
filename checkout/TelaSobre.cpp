/*
 * Draws the brand band and builds two windows that carry it: an about dialog with company and
 * installation data, and a start-up splash with a progress bar. The constructors create the
 * widgets, showEvent picks the screen, and Organizar sets fonts, sizes and positions in pixels
 * scaled from a 96 dpi design. The about dialog finds its fields by object name, so its
 * constructor, ExibirDados and Organizar must agree on the names. The splash keeps its step and
 * scale in fields read by paintEvent, and ExibirEtapa and SetStatus repaint at once so that
 * progress shows while start-up work goes on.
 */
#include "checkout/TelaSobre.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPolygon>
#include <QPushButton>
#include <QScreen>

#include "checkout/BotaoVisualPDV.h"
#include "foundation/forms/PainelPDV.h"
#include "foundation/forms/FrameEntradaTouch.h"
#include "foundation/messages/EventosPendentes.h"

namespace Kestro::PDV::Apresentacao {

namespace {

// The semi-bold weight is applied last, so it wins when both flags are set.
QFont Fonte(int pixels, bool negrito = false, bool seminegrito = false) {
    QFont f = FonteTela(pixels, negrito);
    if (seminegrito) f.setWeight(QFont::DemiBold);
    return f;
}

// Labels draw with WindowText and line edits with Text, so both roles are set. Starting from the
// widget's own palette keeps its other colours, such as the white background of the dialogs.
void Tinta(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    w->setPalette(p);
}

const QColor TextoMarca(0x10, 0x34, 0x56);

// The logo of the maker: the brand's name over the band's colours.
QPixmap LogoMarca(int largura, int altura) {
    QPixmap logo(largura, altura);
    logo.fill(Qt::transparent);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x00, 0x48, 0x87));
    // The letters take 60% of the height in whole pixels: 54 gives 32 and 70 gives 42.
    QFont f = Fonte(altura * 6 / 10, true);
    p.setFont(f);
    p.drawText(QRect(0, 0, largura, altura), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("KESTRO"));
    return logo;
}

} // namespace

QString LinhaDireitosPDV() { return QStringLiteral("Kestro Sistemas. Todos os direitos reservados."); }

// All shapes are measured leftwards from the right edge in fractions of W, so the band scales with
// the area and stays clear of the text that ends at limiteEsquerdo.
void DesenharFaixaMarca(QPainter& p, int largura, int altura, int limiteEsquerdo) {
    // W is 38% of the width, cut to the room right of the limit. For a width of 780 and a limit of
    // 300 it is 296; with a limit of 700 it is 80. A limit beyond the width gives 0, and the
    // shapes collapse onto the right edge.
    const int W = std::max(0, std::min(largura * 38 / 100, largura - limiteEsquerdo));
    // The pen and brush changed below are given back to the caller by the restore at the end.
    p.save();
    p.setPen(Qt::NoPen);
    const struct {
        int a, b;
        QColor cor;
    } bandas[] = {{88, 225, QColor(0xE5, 0xF3, 0xFF)},
                  {55, 192, QColor(0xB8, 0xE1, 0xFF)},
                  {32, 169, QColor(0x00, 0x66, 0xAE)},
                  {-28, 108, QColor(0x00, 0x48, 0x87)}};
    // a and b are the distances of the left edge from the right side, at the top and at the
    // bottom, in 240ths of W. With W at 240 the first band starts 88 pixels in at the top and 225
    // at the bottom, so it slants. Each later band is narrower and covers part of the one before,
    // so the order matters. The -28 puts the last band's top corner outside the area, and its edge
    // enters about a fifth of the way down.
    for (const auto& b : bandas) {
        p.setBrush(b.cor);
        p.drawPolygon(QPolygon({QPoint(largura - W * b.a / 240, 0), QPoint(largura, 0), QPoint(largura, altura),
                                QPoint(largura - W * b.b / 240, altura)}));
    }
    // With W at 240 the accent is 20 pixels wide. It starts 132 pixels from the right edge and
    // moves 40 to the left by a third of the height, where it ends.
    const int x0 = largura - W * 55 / 100, f = W / 12;
    p.setBrush(QColor(0xFA, 0x35, 0x3E));
    p.drawPolygon(
        QPolygon({QPoint(x0, 0), QPoint(x0 + f, 0), QPoint(x0 - f, altura / 3), QPoint(x0 - 2 * f, altura / 3)}));
    p.restore();
}

// ---------------------------------------------------------------- about

TFrmSobrePDV::TFrmSobrePDV(QWidget* dono) : QDialog(dono) {
    setObjectName(QStringLiteral("FrmSobrePDV"));
    setWindowTitle(QStringLiteral("Sobre o sistema"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    Tinta(this, TextoMarca);
    // Only a starting size. The resize event is held back until the dialog is shown, so Organizar
    // does not run before the panels below exist.
    resize(780, 500);

    auto* cabecalho = new TPainelPDV(Qt::white, this);
    cabecalho->setObjectName(QStringLiteral("pnlCabecalho"));
    FCabecalho = cabecalho;
    auto* marca = new QLabel(FCabecalho);
    marca->setObjectName(QStringLiteral("imgMarca"));
    marca->setPixmap(LogoMarca(190, 54));
    marca->setGeometry(28, 12, 190, 54);
    FTitulo = new QLabel(QStringLiteral("Frente de Caixa"), FCabecalho);
    FTitulo->setObjectName(QStringLiteral("lblTitulo"));
    Tinta(FTitulo, TextoMarca);
    // Runs at each paint of the header and reads the title's current position and font, so the
    // band keeps 24 scaled units away from the title after a new layout.
    cabecalho->SetPintura([this](QPainter& pintor) {
        DesenharFaixaMarca(pintor, FCabecalho->width(), FCabecalho->height(),
                           FTitulo->x() + FTitulo->fontMetrics().horizontalAdvance(FTitulo->text()) + S(24));
    });

    FRodape = new TPainelPDV(QColor(0xF6, 0xF9, 0xFC), this);
    FRodape->setObjectName(QStringLiteral("pnlRodape"));
    FDireitos = new QLabel(LinhaDireitosPDV(), FRodape);
    FDireitos->setObjectName(QStringLiteral("lblDireitos"));
    FDireitos->setWordWrap(true);
    FFechar = new QPushButton(QStringLiteral("Fechar"), FRodape);
    FFechar->setObjectName(QStringLiteral("btnFechar"));
    FFechar->setDefault(true);
    FFechar->setStyleSheet(
        QStringLiteral("QPushButton { background: #166AB8; color: white; border: none; border-radius: 4px; }"));
    connect(FFechar, &QPushButton::clicked, this, &QDialog::reject);

    FConteudo = new QWidget(this);
    FConteudo->setObjectName(QStringLiteral("scbConteudo"));
    // Builds one panel. Each field gets a read-only edit named after it and a caption named
    // "Rotulo_" plus that name, which is how Organizar pairs them. The order of the list becomes
    // the order on screen.
    auto painel = [this](const char* nome, const QString& titulo,
                         const QList<std::pair<const char*, QString>>& campos) {
        auto* w = new TPainelPDV(QColor(0xF6, 0xF9, 0xFC), FConteudo);
        w->setObjectName(QString::fromLatin1(nome));
        auto* t = new QLabel(titulo, w);
        t->setObjectName(QStringLiteral("Titulo"));
        Tinta(t, TextoMarca);
        int i = 0;
        for (const auto& [campo, rotulo] : campos) {
            auto* r = new QLabel(rotulo, w);
            r->setObjectName(QStringLiteral("Rotulo_") + QString::fromLatin1(campo));
            Tinta(r, TextoMarca);
            auto* e = new QLineEdit(w);
            e->setObjectName(QString::fromLatin1(campo));
            e->setReadOnly(true);
            e->setFrame(false);
            e->setProperty("Ordem", i++);
        }
        return w;
    };
    FEstabelecimento = painel("pnlEstabelecimento", QStringLiteral("Estabelecimento"),
                              {{"edRazaoSocial", QStringLiteral("Razão social")},
                               {"edNomeFantasia", QStringLiteral("Nome fantasia")},
                               {"edCNPJ", QStringLiteral("CNPJ")}});
    FInstalacao = painel("pnlInstalacao", QStringLiteral("Instalação"),
                         {{"edAplicativo", QStringLiteral("Aplicativo")},
                          {"edVersaoPDV", QStringLiteral("Versão do PDV")},
                          {"edVersaoBanco", QStringLiteral("Banco local")},
                          {"edCaixa", QStringLiteral("Terminal / caixa")},
                          {"edComputador", QStringLiteral("Computador")}});
    // A fixed text, set here because ExibirDados does not fill this field.
    findChild<QLineEdit*>(QStringLiteral("edAplicativo"))->setText(QStringLiteral("PDV NFC-e"));
}

// Scales a 96 dpi measure to the screen: 24 at 120 dpi gives 30, with fractions dropped. The
// parent's screen is used because the dialog may not have been placed on it yet. Without a screen
// the measure stays as it is.
int TFrmSobrePDV::S(int v) const {
    const QScreen* tela = parentWidget() ? parentWidget()->screen() : screen();
    const int ppi = tela ? int(tela->logicalDotsPerInch()) : 96;
    return v * ppi / 96;
}

// Each name in the table must be one created by the constructor, since the widget found is used
// directly.
void TFrmSobrePDV::ExibirDados(const TDadosSobrePDV& d) {
    const std::pair<const char*, QString> valores[] = {
        {"edRazaoSocial", d.RazaoSocial}, {"edNomeFantasia", d.NomeFantasia}, {"edCNPJ", d.CNPJ},
        {"edVersaoPDV", d.VersaoPDV},     {"edVersaoBanco", d.VersaoBanco},   {"edCaixa", d.Caixa},
        {"edComputador", d.Computador}};
    for (const auto& [campo, valor] : valores) {
        auto* e = findChild<QLineEdit*>(QString::fromLatin1(campo));
        e->setText(valor.trimmed().isEmpty() ? QStringLiteral("Indisponível") : valor);
        e->setToolTip(e->text());
        // Shows the start of a value that is too long for the field; the tooltip has all of it.
        e->setCursorPosition(0);
    }
}

// Gives the text on display, so a blank value reads back as "Indisponível". An unknown field name
// gives an empty string.
QString TFrmSobrePDV::Valor(const QString& campo) const {
    auto* e = findChild<QLineEdit*>(campo);
    return e ? e->text() : QString();
}

void TFrmSobrePDV::showEvent(QShowEvent* e) {
    QWidget* referencia = parentWidget() ? parentWidget() : this;
    QScreen* tela = referencia->screen() ? referencia->screen() : QGuiApplication::primaryScreen();
    if (tela) {
        const QRect area = tela->availableGeometry();
        // Keeps at least 24 scaled units of the work area free in each direction. At 96 dpi an
        // area 1920 by 1040 gives 796 by 540 at offset 562, 250, while an area 800 wide gives 776.
        const int w = std::min(S(796), area.width() - S(24)), h = std::min(S(540), area.height() - S(24));
        setGeometry(area.x() + (area.width() - w) / 2, area.y() + (area.height() - h) / 2, w, h);
    }
    // Called directly because a show that leaves the size unchanged brings no new resize event.
    Organizar();
    QDialog::showEvent(e);
}

void TFrmSobrePDV::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    Organizar();
}

// Lays out the dialog from its current size: a header of 124, a footer of 78 and the content
// between them, all scaled. It can be repeated freely.
void TFrmSobrePDV::Organizar() {
    setFont(Fonte(S(13)));
    FCabecalho->setGeometry(0, 0, width(), S(124));
    // The font goes first, because the next line measures the title with it.
    FTitulo->setFont(Fonte(S(24)));
    FTitulo->setGeometry(S(32), S(76), FTitulo->fontMetrics().horizontalAdvance(FTitulo->text()) + S(4), S(36));
    FRodape->setGeometry(0, height() - S(78), width(), S(78));
    FFechar->setGeometry(width() - S(24) - S(122), (S(78) - S(38)) / 2, S(122), S(38));
    FDireitos->setGeometry(S(24), 0, std::max(S(120), FFechar->x() - S(40)), S(78));
    FConteudo->setGeometry(0, S(124), width(), height() - S(124) - S(78));
    const int m = S(24);
    // Sets aside 18 at the right and a margin of 24 on both sides. At 96 dpi a dialog 796 wide
    // leaves 730, so the panels sit side by side at 353 each. A width of 740 leaves 674, below
    // 680, and they are stacked.
    const int w = FConteudo->width() - S(18) - 2 * m;
    FEmpilhados = w < S(680);
    const int alto = S(280);
    if (FEmpilhados) {
        FEstabelecimento->setGeometry(m, S(16), w, alto);
        FInstalacao->setGeometry(m, S(16) + alto + S(12), w, alto);
        FConteudo->setMinimumHeight(S(16) + 2 * alto + S(24));
    } else {
        const int metade = (w - m) / 2;
        FEstabelecimento->setGeometry(m, S(16), metade, alto);
        FInstalacao->setGeometry(m + metade + m, S(16), metade, alto);
    }
    for (QWidget* painel : {FEstabelecimento, FInstalacao}) {
        auto* titulo = painel->findChild<QLabel*>(QStringLiteral("Titulo"));
        titulo->setFont(Fonte(S(15), true));
        titulo->setGeometry(S(16), S(12), painel->width() - S(32), S(24));
        int y = S(44);
        // Children come back in the order of their creation, which is the order given in the
        // constructor. Each row takes 46: caption 18, field 24 and a gap of 4. Five rows from 44
        // end at 270, inside the panel's 280.
        for (QLineEdit* e : painel->findChildren<QLineEdit*>()) {
            auto* r = painel->findChild<QLabel*>(QStringLiteral("Rotulo_") + e->objectName());
            r->setGeometry(S(16), y, painel->width() - S(32), S(18));
            e->setGeometry(S(16), y + S(18), painel->width() - S(32), S(24));
            y += S(46);
        }
    }
    // The band depends on the title's width, so the header is repainted even when its own size has
    // not changed.
    FCabecalho->update();
}

// ---------------------------------------------------------------- splash

TFrmSplash::TFrmSplash(QWidget* dono) : QDialog(dono) {
    setObjectName(QStringLiteral("FrmSplash"));
    setWindowTitle(QStringLiteral("Inicialização do PDV"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    Tinta(this, TextoMarca);
    FMarca = new QLabel(this);
    FMarca->setObjectName(QStringLiteral("imgMarca"));
    // The logo is drawn at its final size for each layout, so the label must not stretch it.
    FMarca->setScaledContents(false);
    FNomeAplicacao = new QLabel(QStringLiteral("Frente de Caixa"), this);
    FNomeAplicacao->setObjectName(QStringLiteral("lblNomeAplicacao"));
    FStatusRotulo = new QLabel(QStringLiteral("Preparando o PDV…"), this);
    FStatusRotulo->setObjectName(QStringLiteral("lblStatus"));
    FStatusRotulo->setWordWrap(true);
    FDireitos = new QLabel(LinhaDireitosPDV(), this);
    FDireitos->setObjectName(QStringLiteral("lblDireitos"));
    FVersao = new QLabel(QStringLiteral("Versão ") + CarimboVersaoPDV(), this);
    FVersao->setObjectName(QStringLiteral("lblVersao"));
    for (QLabel* l : {FNomeAplicacao, FStatusRotulo, FDireitos, FVersao})
        Tinta(l, TextoMarca);
    resize(640, 322);
}

// Uses the scale stored by the last Organizar, and 96 before the first one. Unlike the about
// dialog, it does not ask the screen.
int TFrmSplash::S(int v) const { return v * FPPI / 96; }

// Steps are compared by their position in the enum, so a late call with an earlier step changes
// nothing but still repaints. repaint draws at once, without waiting for the event loop.
void TFrmSplash::ExibirEtapa(TEtapaInicializacao etapa) {
    if (int(etapa) > int(FEtapa)) FEtapa = etapa;
    repaint();
}

void TFrmSplash::SetStatus(const QString& status) {
    FStatus = status;
    FStatusRotulo->setText(status);
    repaint();
    Mensagens::ProcessarEventosSemEntrada();
}

// Opens on the monitor under the mouse, or on the primary one when the pointer is on none. With no
// screen at all the constructor's size stays.
void TFrmSplash::showEvent(QShowEvent* e) {
    QScreen* tela = QGuiApplication::screenAt(QCursor::pos());
    if (!tela) tela = QGuiApplication::primaryScreen();
    if (tela) Organizar(tela->availableGeometry(), int(tela->logicalDotsPerInch()));
    QDialog::showEvent(e);
    repaint();
}

void TFrmSplash::Organizar(const QRect& area, int ppi) {
    // Must come first, because S depends on it. The lower limit avoids a scale of zero or less.
    FPPI = std::max(1, ppi);
    const int m = S(32);
    const int w = std::min(S(640), area.width() - S(32));
    // 354 is the normal height of 322 plus 32 of free space. At 96 dpi an area 580 wide gives a
    // splash of 548, which is compact and 280 high.
    FCompacto = w < S(560) || area.height() < S(354);
    int h = FCompacto ? S(280) : S(322);
    FNomeAplicacao->setFont(Fonte(S(28), false, true));
    FStatusRotulo->setFont(Fonte(S(15)));
    FDireitos->setFont(Fonte(S(11)));
    FVersao->setFont(Fonte(S(11)));
    const int larguraMarca = std::min(S(244), w - 2 * m);
    // A very narrow area could give a width of zero or less, and a pixmap of that size cannot be
    // painted on.
    FMarca->setPixmap(LogoMarca(std::max(1, larguraMarca), S(70)));
    FMarca->setGeometry(m - S(4), S(24), larguraMarca, S(70));
    FNomeAplicacao->setGeometry(m, S(114), w - 2 * m, S(36));
    // The status and legal lines hang from the bottom edge, so the compact height only closes the
    // gap above them: the name ends at 150 and the status starts at 168.
    FStatusRotulo->setGeometry(m, h - S(112), w - 2 * m, S(42));
    FDireitos->resize(FDireitos->fontMetrics().horizontalAdvance(FDireitos->text()) + 2,
                      FDireitos->sizeHint().height());
    FVersao->resize(FVersao->fontMetrics().horizontalAdvance(FVersao->text()) + 2, FVersao->sizeHint().height());
    FDireitos->move(m, h - S(36));
    FVersao->move(w - m - FVersao->width(), FDireitos->y());
    // right() is the last pixel inside, hence the + 1. At 96 dpi and 640 wide, a legal line ending
    // at 462 needs the version to start at 478 or later. A version 100 wide starts at 508 and
    // fits; one 140 wide starts at 468 and moves down. The height then goes from 322 to 344, which
    // leaves the version 36 above the bottom, where the legal line would have been.
    if (FVersao->x() < FDireitos->geometry().right() + 1 + S(16)) {
        // The version moves under the legal line and the splash grows.
        FVersao->move(m, FDireitos->y() + S(22));
        h += S(22);
    }
    // Centres the splash last, because the height may have grown just above.
    setGeometry(area.x() + (area.width() - w) / 2, area.y() + (area.height() - h) / 2, w, h);
    ArredondarCartao(this, S(24) * 2);
}

// Paints the band, the footer and the progress bar from the positions Organizar gave to the
// labels, so a new layout needs no change here.
void TFrmSplash::paintEvent(QPaintEvent* e) {
    QDialog::paintEvent(e);
    QPainter p(this);
    const int limite =
        FNomeAplicacao->x() + FNomeAplicacao->fontMetrics().horizontalAdvance(FNomeAplicacao->text()) + S(24);
    DesenharFaixaMarca(p, width(), FNomeAplicacao->geometry().bottom() + 1 + S(12), limite);
    const int topoRodape = FDireitos->y() - S(18);
    p.fillRect(QRect(0, topoRodape, width(), height() - topoRodape), QColor(0xF7, 0xFA, 0xFD));
    p.fillRect(QRect(0, topoRodape, width(), S(4)), QColor(0xDF, 0xED, 0xFA));
    // The step counts from 0 and the 6 is the number of steps in the enum, so a new step must
    // change it too. At 640 wide, eiBanco fills 106 pixels, eiCaixa 320 and eiPronto the whole
    // width.
    p.fillRect(QRect(0, topoRodape, width() * (int(FEtapa) + 1) / 6, S(4)), QColor(0x00, 0x86, 0xCE));
}

} // namespace Kestro::PDV::Apresentacao
