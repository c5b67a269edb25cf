/*
 * Shows the support chat page in an embedded browser, with a label below that opens the same
 * address in the user's own browser. The constructor reads the address or the error once and
 * builds the widgets; loading waits for the first show. The page class then decides which
 * navigations go ahead: https ones pass to the base class, and the program's own error text is let
 * through once by a flag.
 */
#include "tools/support_chat/FrmPrincipal.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "tools/support_chat/ConfiguracaoChat.h"

namespace Kestro::Ferramentas::ChatSuporte {

void TPaginaChat::javaScriptAlert(const QUrl&, const QString&) {}

// Script dialogs open no window; the page gets the answer of a user who cancelled.
bool TPaginaChat::javaScriptConfirm(const QUrl&, const QString&) { return false; }

bool TPaginaChat::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) { return false; }

void TPaginaChat::MostrarTexto(const QString& html) {
    // Set before setHtml, which loads the text as a data: address; without the flag
    // acceptNavigationRequest would refuse it.
    FTextoProprio = true;
    setHtml(html);
}

bool TPaginaChat::acceptNavigationRequest(const QUrl& url, NavigationType tipo, bool quadroPrincipal) {
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        return QWebEnginePage::acceptNavigationRequest(url, tipo, quadroPrincipal);
    // The one load of the program's own text, never one the page asks for.
    if (FTextoProprio && quadroPrincipal && url.scheme() == QLatin1String("data")) {
        // Cleared on first use, so a later data: navigation is refused.
        FTextoProprio = false;
        return true;
    }
    return false;
}

TFrmPrincipal::TFrmPrincipal(const QString& executavel, QWidget* parent) : QWidget(parent) {
    const TEnderecoChat endereco = LerEnderecoChat(ArquivoConfiguracaoChat(executavel));
    FEndereco = endereco.Endereco;
    FErro = endereco.Erro;

    setObjectName(QStringLiteral("FrmPrincipal"));
    setWindowTitle(QStringLiteral("Suporte via Chat"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(530, 600);
    // Needs the size set just above. With 530 by 600, rect().center() is (264, 299), and
    // subtracting it from the screen's centre gives the top left corner.
    if (const QScreen* tela = QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());

    WebBrowser1 = new QWebEngineView(this);
    Pagina = new TPaginaChat(WebBrowser1);
    WebBrowser1->setPage(Pagina);
    Label1 =
        new QLabel(QStringLiteral("Caso o chat não abra na tela acima, clique aqui para abrir o chat diretamente no "
                                  "seu navegador."),
                   this);
    Label1->setFixedHeight(26);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    Label1->setCursor(Qt::PointingHandCursor);
    Label1->setStyleSheet(QStringLiteral("color: green;"));
    Label1->setFont(QFont(QStringLiteral("Tahoma"), 8));
    Label1->installEventFilter(this);

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    auto* margem = new QVBoxLayout;
    margem->setContentsMargins(4, 4, 4, 4);
    margem->addWidget(WebBrowser1);
    raiz->addLayout(margem, 1);
    raiz->addWidget(Label1);
}

void TFrmPrincipal::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    // Show events come again when a hidden window reappears; loading again would restart the
    // conversation page.
    if (FMostrada) return;
    FMostrada = true;
    FormShow();
}

bool TFrmPrincipal::eventFilter(QObject* objeto, QEvent* evento) {
    // The position is relative to the label, so a press that is dragged off and released outside
    // does not count as a click.
    if (objeto == Label1 && evento->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(evento)->button() == Qt::LeftButton &&
        Label1->rect().contains(static_cast<QMouseEvent*>(evento)->position().toPoint())) {
        Label1Click();
        return true;
    }
    return QWidget::eventFilter(objeto, evento);
}

void TFrmPrincipal::FormShow() {
    // When the address was refused FEndereco is a default QUrl, which is not valid, and FErro
    // holds the reason. That text can quote the settings file, hence the escaping before it goes
    // into the HTML.
    if (FEndereco.isValid()) {
        WebBrowser1->load(FEndereco);
        return;
    }
    // Nothing to open: say why where the chat would be.
    Pagina->MostrarTexto(
        QStringLiteral("<html><body style=\"font-family: sans-serif; padding: 1em\"><p>%1</p></body></html>")
            .arg(FErro.toHtmlEscaped()));
}

void TFrmPrincipal::Label1Click() {
    // With no usable address a click does nothing.
    if (FEndereco.isValid()) QDesktopServices::openUrl(FEndereco);
}

} // namespace Kestro::Ferramentas::ChatSuporte
