/*
 * Drives and inspects live Qt windows for tests. The helpers that answer a window only arm a timer
 * and return, so a test calls them before the code that opens the window; the tick then runs
 * inside that window's own event loop. The pixel helpers share ComoDesenhado, which renders the
 * widget's part of its window. The fixture resets the static state of TMensagemControl around each
 * test, since the tests of one process share it.
 */
#include "testsupport/janelas/JanelasTeste.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include "foundation/messages/Dialogo.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::Mensagens::Teste {

QString TextoMensagem(QWidget* janela) {
    QString t = janela->windowTitle() + u'|';
    if (auto* l = janela->findChild<QLabel*>(QStringLiteral("lblDescricao"))) t += l->text() + u'|';
    return t;
}

void Clicar(QWidget* janela, const char* botao) {
    auto* b = janela->findChild<QPushButton*>(QString::fromLatin1(botao));
    ASSERT_NE(b, nullptr) << botao;
    b->click();
}

void ResponderMensagem(const QString& trecho, QString* texto) {
    // The filter compares the same title and description that the caller receives. The text is
    // written when the timer fires, so the string behind the pointer must still exist then.
    AoAbrir<TfrmMensagemVCL>(
        [texto](TfrmMensagemVCL* m) {
            if (texto) *texto = TextoMensagem(m);
            Clicar(m, "btnPrimario");
        },
        [trecho](TfrmMensagemVCL* m) { return TextoMensagem(m).contains(trecho); });
}

void Tecla(QWidget* janela, int tecla, Qt::KeyboardModifiers mods) {
    QWidget* alvo = janela->focusWidget() ? janela->focusWidget() : janela;
    QTest::keyClick(alvo, Qt::Key(tecla), mods);
}

TGuardaDialogos::TGuardaDialogos(int limiteMs) : FTimer(new QTimer) {
    auto vistos = std::make_shared<QHash<QDialog*, qint64>>();
    auto relogio = std::make_shared<QElapsedTimer>();
    relogio->start();
    FTimer->setInterval(100);
    QObject::connect(FTimer, &QTimer::timeout, [vistos, relogio, limiteMs] {
        QHash<QDialog*, qint64> abertos;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<QDialog*>(w);
            if (!d || !d->isVisible()) continue;
            // A dialog not seen on the last tick counts from now. With a limit of 2000, one first
            // seen at 300 ms is rejected on the first tick after 2300 ms.
            const qint64 desde = vistos->value(d, relogio->elapsed());
            if (relogio->elapsed() - desde > limiteMs) {
                ADD_FAILURE() << "dialogo inesperado: " << d->windowTitle().toStdString() << " - "
                              << d->property("text").toString().toStdString();
                d->reject();
                continue;
            }
            // Only dialogs still open are carried over, so one found closed on a tick starts a new
            // count if it shows again, and its old pointer leaves the map.
            abertos.insert(d, desde);
        }
        *vistos = abertos;
    });
    FTimer->start();
}

TGuardaDialogos::~TGuardaDialogos() { delete FTimer; }

TUrlsAbertas::TUrlsAbertas(QString esquema) : FEsquema(std::move(esquema)) {
    // Qt calls the handler by this name, so Abrir has to remain a slot that takes a QUrl.
    QDesktopServices::setUrlHandler(FEsquema, this, "Abrir");
}

TUrlsAbertas::~TUrlsAbertas() { QDesktopServices::unsetUrlHandler(FEsquema); }

void TUrlsAbertas::Abrir(const QUrl& url) { Urls << url; }

void UsarRegionalBrasil() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

void TesteComJanelas::SetUp() {
    UsarRegionalBrasil();
    LimparGanchos();
    TMensagemControl::DefinirTerminando(false);
    TMensagemControl::ConfigurarHistorico(100);
    TMensagemControl::LimparHistorico();
    TMensagemControl::LimparPreferencias();
}

void TesteComJanelas::TearDown() {
    // Hooks installed by a test may refer to its locals, so they go before the notifications are
    // closed and pending events run.
    LimparGanchos();
    TMensagemControl::DefinirTerminando(false);
    TMensagemControl::FecharNotificacoes();
    QCoreApplication::processEvents();
}

void TesteComJanelas::LimparGanchos() {
    TMensagemControl::DefinirContextoMensagem(nullptr);
    TMensagemControl::DefinirOperadorMensagem(QString());
    TMensagemControl::DefinirCabecalhoDiagnostico(nullptr);
    TMensagemControl::DefinirSanitizarDiagnostico(nullptr);
    TMensagemControl::DefinirAreaMensagem(nullptr);
}

namespace {

QImage ComoDesenhado(QWidget* widget, const QRect& area) {
    QApplication::processEvents();
    // Grabbing the window and not the widget keeps what is painted behind and over the widget, as
    // on the screen.
    QWidget* janela = widget->window();
    // An area reaching past the widget is clipped: x from 90 with width 20, on a widget 100 wide,
    // leaves 10 columns.
    const QRect parte = area.isValid() ? area.intersected(widget->rect()) : widget->rect();
    return janela->grab(QRect(widget->mapTo(janela, parte.topLeft()), parte.size())).toImage();
}

} // namespace

QColor CorPredominante(QWidget* widget, const QRect& area) {
    const QImage imagem = ComoDesenhado(widget, area);
    // Alpha is forced to opaque below, so pixels that differ only in alpha count as one colour. On
    // a tie the hash order decides.
    QHash<QRgb, int> contagem;
    for (int y = 0; y < imagem.height(); ++y)
        for (int x = 0; x < imagem.width(); ++x)
            ++contagem[imagem.pixel(x, y) | 0xFF000000u];
    QRgb cor = 0;
    int maior = 0;
    for (auto it = contagem.cbegin(); it != contagem.cend(); ++it)
        if (it.value() > maior) {
            maior = it.value();
            cor = it.key();
        }
    return QColor(cor);
}

int PixelsDaCor(QWidget* widget, const QColor& cor, const QRect& area) {
    const QImage imagem = ComoDesenhado(widget, area);
    int n = 0;
    for (int y = 0; y < imagem.height(); ++y)
        for (int x = 0; x < imagem.width(); ++x)
            if ((imagem.pixel(x, y) & 0xFFFFFFu) == (cor.rgb() & 0xFFFFFFu)) ++n;
    return n;
}

QString PastaCapturas() {
    const QString pasta = Kestro::Teste::PastaBuild() + QStringLiteral("/screenshots");
    QDir().mkpath(pasta);
    return pasta;
}

void SalvarCaptura(QWidget& janela, const QString& nome) {
    QApplication::processEvents();
    const QImage imagem = janela.grab().toImage();
    ASSERT_FALSE(imagem.isNull());
    EXPECT_TRUE(imagem.save(PastaCapturas() + QLatin1Char('/') + nome)) << nome.toStdString();
}

void Quando(std::function<bool()> pronto, std::function<void()> acao) {
    auto* timer = new QTimer;
    auto relogio = std::make_shared<QElapsedTimer>();
    relogio->start();
    QObject::connect(timer, &QTimer::timeout, [=] {
        if (pronto() || relogio->elapsed() > 5000) {
            // Stopped before acao runs, since acao may spin an event loop of its own and must run
            // just once.
            timer->stop();
            timer->deleteLater();
            acao();
        }
    });
    timer->start(10);
}

} // namespace Kestro::Mensagens::Teste
