#pragma once
// The support chat window, "Suporte via Chat": the maker's chat page in an
// embedded browser, and under it a label that opens the same page in the
// desktop's browser when it does not work here. The embedded browser raises
// no dialog of its own (JavaScript alerts, confirmations and prompts are
// dropped), never leaves https and never accepts a certificate it does not
// trust: the label is the way out.
#include <QString>
#include <QUrl>
#include <QWebEnginePage>
#include <QWidget>

class QLabel;
class QWebEngineView;

namespace Kestro::Ferramentas::ChatSuporte {

// The page of the embedded browser: silent, and it goes nowhere but https
// (a link, a redirect or a script leading to http: or any other scheme is
// refused), apart from the program's own text shown by MostrarTexto.
class TPaginaChat : public QWebEnginePage {
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;

    void MostrarTexto(const QString& html);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType tipo, bool quadroPrincipal) override;
    void javaScriptAlert(const QUrl& origem, const QString& mensagem) override;
    bool javaScriptConfirm(const QUrl& origem, const QString& mensagem) override;
    bool javaScriptPrompt(const QUrl& origem, const QString& mensagem, const QString& padrao,
                          QString* resultado) override;

private:
    bool FTextoProprio = false;
};

class TFrmPrincipal : public QWidget {
    Q_OBJECT
public:
    // `executavel`: the program's path; its settings file sits beside it.
    explicit TFrmPrincipal(const QString& executavel, QWidget* parent = nullptr);

    // The handlers, public for the tests that drive the window.
    void FormShow();
    void Label1Click();

    // Empty when the setting is missing or refused (see ConfiguracaoChat.h).
    const QUrl& EnderecoChat() const { return FEndereco; }

    QWebEngineView* WebBrowser1 = nullptr;
    TPaginaChat* Pagina = nullptr;
    QLabel* Label1 = nullptr;

protected:
    void showEvent(QShowEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    QUrl FEndereco;
    QString FErro;
    bool FMostrada = false;
};

} // namespace Kestro::Ferramentas::ChatSuporte
