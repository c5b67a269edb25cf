#pragma once
// An operator at the keyboard, for tests of the real program: a list of
// steps, each waiting until the window it names is the active one and then
// typing into whatever has the focus there, as a keyboard would. The steps
// run from a timer, so they go on inside the modal windows the program
// opens. A step that waits too long fails the test with its name, saves the
// active window as "<name>-falha.png" and hides the modal windows, so the
// program's loops end instead of hanging the test.
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>

namespace Kestro::Mensagens::Teste {

class TRoteiroTeclado {
public:
    // The name used for the screenshots of a failure.
    explicit TRoteiroTeclado(QString nome, int esperaMaximaMs = 15000);
    ~TRoteiroTeclado();

    // Waits for an active window that holds a visible text `texto` (its
    // title, a label, a button) and runs `acao` on it.
    TRoteiroTeclado& Em(const QString& texto, std::function<void(QWidget* janela)> acao);
    // Waits for an active window whose title is exactly `titulo`.
    TRoteiroTeclado& EmTitulo(const QString& titulo, std::function<void(QWidget* janela)> acao);
    // Waits for the condition, then runs `acao` on the active window (null when none).
    TRoteiroTeclado& Quando(const QString& descricao, std::function<bool()> pronto,
                            std::function<void(QWidget* janela)> acao);

    // Runs the steps until all have run; false after a failure or `ms` (a
    // nested modal loop keeps running the steps as well).
    bool Executar(int ms = 60000);
    // Starts the steps on the running event loop (the program's own); a
    // failure also ends that loop (QCoreApplication::exit(1)).
    void Iniciar();
    [[nodiscard]] bool Concluido() const { return FPassos.empty() && !FFalhou; }
    [[nodiscard]] bool Falhou() const { return FFalhou; }
    // The steps that ran, in order (their descriptions).
    [[nodiscard]] const QStringList& Executados() const { return FExecutados; }

private:
    struct TPasso {
        QString Descricao;
        std::function<bool()> Pronto;
        std::function<void(QWidget*)> Acao;
    };
    void Tique();
    void Falhar(const QString& motivo);

    QString FNome;
    int FEsperaMaxima;
    std::deque<TPasso> FPassos;
    QStringList FExecutados;
    QTimer FTimer;
    QElapsedTimer FRelogio;
    bool FNoLacoDoPrograma = false;
    bool FFalhou = false;
};

// The widget a key typed now reaches: the focus widget, else the active window.
QWidget* AlvoTeclado();
// Types the text, character by character, where the focus is.
void Digitar(const QString& texto);
// Presses one key where the focus is.
void Pressionar(int tecla, Qt::KeyboardModifiers mods = Qt::NoModifier);
// The controls Tab reaches from `inicio`, in order, until the focus comes
// back to it (`inicio` first; at most `maximo` keys).
[[nodiscard]] QList<QWidget*> ParadasDeTab(QWidget* inicio, int maximo = 200);
// Whether a visible widget of the window shows exactly or contains the text.
[[nodiscard]] bool JanelaMostra(QWidget* janela, const QString& texto);

} // namespace Kestro::Mensagens::Teste
