/*
 * Shows a toast that never takes the focus and closes itself. The window is reusable: Apresentar
 * reloads text, colour, position and time on each call, and Encerrar only hides it. While a
 * duration is set, a timer calls TimerVida, which charges the elapsed time against FRestante and
 * repaints the shrinking bar, pausing while the pointer is over the toast. FRelogio runs from
 * construction and is read only for differences.
 */
#include "foundation/messages/Notificacao.h"

#include <QCursor>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "foundation/messages/Aparencia.h"

namespace Kestro::Mensagens {

namespace {

// Close button drawn as an X over the window colour.
class TBotaoFechar : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), window()->palette().color(QPalette::Window));
        p.setPen(QPen(window()->palette().color(QPalette::WindowText), 2));
        // The inset of 10 pixels leaves an 8 by 8 cross in the 28 by 28 button.
        const QRectF r = QRectF(rect()).adjusted(10, 10, -10, -10);
        p.drawLine(r.topLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomLeft());
    }
};

} // namespace

TfrmNotificacaoVCL::TfrmNotificacaoVCL()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmNotificacao"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    resize(416, 160);
    QFont f = font();
    DefinirFamiliaPDV(f);
    f.setPixelSize(14);
    setFont(f);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);

    lblTitulo = new QLabel(this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    // Plain text keeps markup in a title or message from being interpreted; it is shown as typed.
    lblTitulo->setTextFormat(Qt::PlainText);
    lblTitulo->setGeometry(76, 25, 278, 29);
    QFont ft = lblTitulo->font();
    ft.setPixelSize(18);
    ft.setBold(true);
    lblTitulo->setFont(ft);
    lblTexto = new QLabel(this);
    lblTexto->setObjectName(QStringLiteral("lblTexto"));
    lblTexto->setTextFormat(Qt::PlainText);
    lblTexto->setWordWrap(true);
    lblTexto->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblTexto->setGeometry(22, 78, 372, 60);
    btnFechar = new TBotaoFechar(QStringLiteral("Fechar"), this);
    btnFechar->setObjectName(QStringLiteral("btnFechar"));
    btnFechar->setGeometry(366, 26, 28, 28);
    btnFechar->setToolTip(QStringLiteral("Fechar notificacao"));
    btnFechar->setFocusPolicy(Qt::NoFocus);
    timerVida = new QTimer(this);
    // The interval sets how smoothly the bar moves, not how long the toast lives, since TimerVida
    // measures the real time passed.
    timerVida->setInterval(50);
    connect(timerVida, &QTimer::timeout, this, [this] { TimerVida(); });
    connect(btnFechar, &QPushButton::clicked, this, [this] { Encerrar(); });
    FRelogio.start();
}

void TfrmNotificacaoVCL::AplicarTema(const TTemaMensagem& tema) {
    FAltoContraste = AltoContrasteSistema();
    // System high contrast wins over the theme: its colours and font are then not applied.
    if (FAltoContraste || !tema.Ativo) return;
    QPalette p = palette();
    p.setColor(QPalette::Window, tema.Fundo);
    p.setColor(QPalette::WindowText, tema.Texto);
    setPalette(p);
    for (QLabel* r : {lblTitulo, lblTexto}) {
        QPalette pr = r->palette();
        pr.setColor(QPalette::WindowText, tema.Texto);
        r->setPalette(pr);
    }
    if (!tema.Fonte.isEmpty()) {
        QFont f = font();
        DefinirFamiliaPDV(f, tema.Fonte);
        setFont(f);
    }
}

void TfrmNotificacaoVCL::Apresentar(TTipoMensagem tipo, const QString& chave, const QString& titulo,
                                    const QString& texto, quint32 duracaoMs, const QRect& area, int posicao,
                                    bool repetir) {
    // Stopped first, so no tick left from the previous showing acts on the new values.
    timerVida->stop();
    // A repeat raises the count, and the third showing of a title reads "title (3x)". Any other
    // call starts again at 1.
    FRepeticoes = repetir ? FRepeticoes + 1 : 1;
    FTipo = tipo;
    FAltoContraste = AltoContrasteSistema();
    FCorTipo = FAltoContraste ? palette().color(QPalette::WindowText) : CorNotificacao(tipo);
    FChave = chave;
    FAtiva = true;
    FDuracao = duracaoMs;
    FRestante = duracaoMs;
    FUltimoTick = FRelogio.elapsed();
    // FTitulo keeps the title without the repeat suffix.
    FTitulo = titulo;
    const QString rotulo = FRepeticoes > 1 ? QStringLiteral("%1 (%2x)").arg(titulo).arg(FRepeticoes) : titulo;
    // A title too wide for its label is cut with an ellipsis; the tooltip keeps it whole.
    lblTitulo->setText(lblTitulo->fontMetrics().elidedText(rotulo, Qt::ElideRight, lblTitulo->width()));
    lblTitulo->setToolTip(rotulo);
    lblTexto->setText(texto);
    lblTexto->setToolTip(texto);
    const int m = 12;
    // Stacks upwards from the bottom right corner. In a 1920 by 1040 area at the origin, a 416 by
    // 160 toast goes to x 1492, with y 868 for posicao 0 and 696 for posicao 1. The max calls hold
    // it at the left and top edges when the area is too small.
    move(std::max(area.left(), area.right() + 1 - width() - m),
         std::max(area.top(), area.bottom() + 1 - (posicao + 1) * (m + height())));
    FPercentual = 1000;
    show();
    update();
    // Duration 0 starts no timer: the toast stays until something calls Encerrar, and paintEvent
    // draws no bar.
    if (duracaoMs != 0) timerVida->start();
}

void TfrmNotificacaoVCL::Encerrar() {
    timerVida->stop();
    FAtiva = false;
    hide();
}

bool TfrmNotificacaoVCL::MouseSobreNotificacao() const { return frameGeometry().contains(QCursor::pos()); }

void TfrmNotificacaoVCL::TimerVida() {
    const qint64 agora = FRelogio.elapsed();
    const qint64 passou = agora - FUltimoTick;
    // Updated before the pointer check, so time spent under the pointer is never charged later.
    FUltimoTick = agora;
    if (MouseSobreNotificacao()) return;
    // Tested before subtracting, so FRestante stays above zero while the toast is alive.
    if (passou >= FRestante) {
        Encerrar();
        return;
    }
    FRestante -= passou;
    // Remaining share in thousandths. FDuracao cannot be zero here, because the timer starts only
    // for a non-zero duration.
    FPercentual = DividirArredondandoPar(FRestante, 1000, FDuracao);
    update();
}

void TfrmNotificacaoVCL::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor fundo = palette().color(QPalette::Window);
    p.fillRect(rect(), fundo);
    p.fillRect(QRect(0, 0, width(), 5), FCorTipo);
    // At FPercentual 250 a width of 416 gives a bar of 104 pixels, anchored on the left.
    if (FDuracao != 0) p.fillRect(QRect(0, height() - 4, width() * FPercentual / 1000, 4), FCorTipo);
    p.translate(22, 26);
    // In high contrast the type colour is the window's text colour, so the icon's second colour is
    // the background instead of white.
    DesenharIconeNotificacao(p, FTipo, FCorTipo, FAltoContraste ? fundo : QColor(Qt::white));
}

} // namespace Kestro::Mensagens
