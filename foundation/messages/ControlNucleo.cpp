// Core of the message API: state, hand-off to the main thread, callback
// guard, owner and area of a window, history and support text.
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QMetaObject>
#include <QScreen>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "foundation/core/RelogioPrograma.h"
#include "foundation/messages/Control.h"
#include "foundation/messages/ControlInterno.h"
#include "foundation/messages/Dialogo.h"
#include "foundation/messages/Excecoes.h"
#include "foundation/messages/Fundo.h"

namespace Kestro::Mensagens {

namespace {

// Atomic because worker threads read it through Terminando while the main thread may be setting
// it.
std::atomic<bool> gTerminando{false};

struct THooks {
    std::function<QString()> Contexto;
    QString Operador;
    std::function<QString()> Cabecalho;
    std::function<QString(const QString&)> Sanitizar;
    std::function<void(QWidget*, QRect&)> Area;
};

std::mutex gMutexHooks;
THooks gHooks;

// Returns a copy so that the hooks run with the mutex released. The mutex is not recursive: a hook
// that called one of the Definir methods while it was held would lock itself out.
THooks Hooks() {
    std::lock_guard lock(gMutexHooks);
    return gHooks;
}

bool ThreadPrincipal() {
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void LigarTermino() {
    static std::once_flag uma;
    std::call_once(uma, [] {
        if (auto* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { gTerminando = true; });
    });
}

// One hand-off: the worker waits on it; the main thread runs it unless the
// worker gave up first because the program is ending.
struct TTarefa {
    std::mutex Mutex;
    std::condition_variable Sinal;
    // Moves from Pendente to Executando to Concluida, or from Pendente to Desistida. Mutex guards
    // each change, so the two threads cannot both win the pending task.
    enum { Pendente, Executando, Concluida, Desistida } Situacao = Pendente;
};

} // namespace

namespace Interno {

// Built at first use and without a lock of its own, so code that changes it has to be on the main
// thread, normally inside NaPrincipal.
TEstado& Estado() {
    static TEstado estado;
    return estado;
}

// Runs f on the main thread and returns only when it has finished, so f may capture the caller's
// locals by reference. True means that f ran, false that it did not. An exception from f reaches
// the caller in either thread.
bool NaPrincipal(const std::function<void()>& f) {
    LigarTermino();
    if (ThreadPrincipal()) {
        f();
        return true;
    }
    // Also covers the case of no application object, which would leave invokeMethod below without
    // a target.
    if (TMensagemControl::Terminando()) return false;
    // Shared with the queued call, which can outlive this function when the worker gives up. In
    // that case f and erro are dangling references, and the Desistida test is what keeps the late
    // call from touching them.
    auto tarefa = std::make_shared<TTarefa>();
    std::exception_ptr erro;
    const bool postado = QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [tarefa, &f, &erro] {
            {
                std::lock_guard lock(tarefa->Mutex);
                if (tarefa->Situacao == TTarefa::Desistida) return;
                tarefa->Situacao = TTarefa::Executando;
            }
            try {
                // Runs outside the lock so that the worker can still wake every 100 ms and read
                // the state.
                f();
            } catch (...) {
                // Kept for the worker to rethrow, since an exception must not travel through the
                // Qt event loop. It is stored before Concluida is set under the mutex, so the
                // worker sees it once the wait ends.
                erro = std::current_exception();
            }
            std::lock_guard lock(tarefa->Mutex);
            tarefa->Situacao = TTarefa::Concluida;
            tarefa->Sinal.notify_all();
        },
        Qt::QueuedConnection);
    if (!postado) return false;
    std::unique_lock lock(tarefa->Mutex);
    while (tarefa->Situacao != TTarefa::Concluida) {
        tarefa->Sinal.wait_for(lock, std::chrono::milliseconds(100));
        // A main thread that stopped serving would hold this worker forever.
        if (tarefa->Situacao == TTarefa::Pendente && TMensagemControl::Terminando()) {
            // Giving up is possible only while the task is pending. Once f is running the worker
            // waits to the end, even if the program is closing, because f uses this stack.
            tarefa->Situacao = TTarefa::Desistida;
            return false;
        }
    }
    lock.unlock();
    if (erro) std::rethrow_exception(erro);
    return true;
}

void VerificarGuarda() {
    if (Estado().Callback)
        throw EInvalidOpException(QStringLiteral("Callbacks de mensagens nao podem chamar a API de mensagens."));
}

// The earlier value is saved rather than assumed false, so a guard nested in another restores true
// and the outer callback stays guarded.
TGuardaCallback::TGuardaCallback() : FAnterior(Estado().Callback) { Estado().Callback = true; }
TGuardaCallback::~TGuardaCallback() { Estado().Callback = FAnterior; }

// A context hook that throws costs only its own part of the line; the operator is still added.
// With the context "Loja 3" and the operator "7" the result is "Loja 3  ·  Operador 7".
QString LinhaContexto() {
    const THooks h = Hooks();
    QString linha;
    if (h.Contexto) {
        try {
            TGuardaCallback guarda;
            linha = h.Contexto();
        } catch (...) {
            linha.clear();
        }
    }
    if (!h.Operador.isEmpty()) {
        if (!linha.isEmpty()) linha += QStringLiteral("  ·  ");
        linha += QStringLiteral("Operador ") + h.Operador;
    }
    return linha;
}

// Unlike LinhaContexto, lets an exception from the hook through: Registrar then drops the entry,
// and PrepararDiagnostico passes it to its caller.
QString Sanitizar(const QString& texto) {
    const THooks h = Hooks();
    if (!h.Sanitizar) return texto;
    TGuardaCallback guarda;
    return h.Sanitizar(texto);
}

namespace {

QWidget* DonoPopupDe(QWidget* w) {
    if (auto* m = qobject_cast<TfrmMensagemVCL*>(w)) return m->DonoPopup();
    if (auto* f = qobject_cast<TfrmMensagemFundoVCL*>(w)) return f->DonoPopup();
    return nullptr;
}

bool JanelaDoFramework(QWidget* w) {
    return qobject_cast<TfrmMensagemVCL*>(w) || qobject_cast<TfrmMensagemFundoVCL*>(w);
}

} // namespace

// Climbs from a message window or its backdrop to the form beneath, so that a message opened over
// another belongs to that form. The climb stops after 16 steps in case the owners form a loop, and
// a framework window still in hand then counts as no owner.
QWidget* DonoAtual() {
    QWidget* w = QApplication::activeWindow();
    if (!w) w = QApplication::activeModalWidget();
    int voltas = 0;
    while (w && JanelaDoFramework(w) && voltas++ < 16) w = DonoPopupDe(w);
    if (w && JanelaDoFramework(w)) w = nullptr;
    return w;
}

QRect AreaTrabalho(QWidget* dono) {
    QScreen* tela = dono ? dono->screen() : nullptr;
    if (!tela) tela = QGuiApplication::primaryScreen();
    return tela ? tela->availableGeometry() : QRect(0, 0, 1024, 768);
}

// The hook, when set and not ignored, starts from the work area and may change it; otherwise a
// visible owner's own rectangle is used, in screen coordinates.
QRect AreaMensagem(QWidget* dono, bool ignorarHook) {
    const QRect trabalho = AreaTrabalho(dono);
    QRect area = trabalho;
    const THooks h = Hooks();
    if (h.Area && !ignorarHook) {
        TGuardaCallback guarda;
        h.Area(dono, area);
    } else if (dono && dono->isVisible()) {
        area = QRect(dono->mapToGlobal(QPoint(0, 0)), dono->size());
    }
    // Only the part on the screen counts, and it must be at least 344 by 224. A window of 800 by
    // 600 with just 300 pixels of its width on screen falls back to the whole work area.
    const QRect comum = area & trabalho;
    return comum.width() >= 344 && comum.height() >= 224 ? comum : trabalho;
}

// Does nothing until ConfigurarHistorico has created the history. The text is sanitised before it
// is stored.
void Registrar(TTipoMensagem tipo, const QString& texto, TModalResult resposta, quint64 duracaoMs) {
    auto& e = Estado();
    if (!e.Historico) return;
    try {
        TRegistroMensagem r;
        r.DataHora = Kestro::Relogio::Agora();
        r.Tipo = tipo;
        r.Texto = Sanitizar(texto);
        r.Resposta = resposta;
        r.DuracaoMs = duracaoMs;
        e.Historico->Registrar(r);
    } catch (...) {
        // the history never fails what was shown
    }
}

// Shows one modal message and returns its answer, or mrNone without showing it when the program is
// ending. Must run on the main thread, as it creates windows and uses the shared state directly.
TModalResult Exibir(const TExibicao& p) {
    VerificarGuarda();
    if (TMensagemControl::Terminando()) return mrNone;
    auto& e = Estado();
    QElapsedTimer relogio;
    relogio.start();
    ++e.ProfundidadeModal;
    DestruirJanelaEspera();
    TModalResult resultado = mrNone;
    // QPointer turns null if a window is destroyed while exec runs its event loop, so the deletes
    // in liberar cannot free it twice.
    QPointer<TfrmMensagemFundoVCL> fundo;
    QPointer<TfrmMensagemVCL> janela;
    QPointer<QWidget> donoAtivo;
    // Shared by the normal and the failing exit. The dialog is deleted before its backdrop, and
    // the depth is lowered before MostrarEsperaTopo is called on either path.
    auto liberar = [&] {
        delete janela.data();
        delete fundo.data();
        --e.ProfundidadeModal;
        // The window the message stood over takes the keyboard back.
        if (donoAtivo && donoAtivo->isVisible()) donoAtivo->window()->activateWindow();
    };
    try {
        QWidget* dono = DonoAtual();
        donoAtivo = dono;
        const QRect area = AreaMensagem(dono, false);
        fundo = new TfrmMensagemFundoVCL;
        fundo->setGeometry(area);
        if (dono) {
            fundo->DefinirDonoPopup(dono);
            fundo->ExibirSemAtivar();
        }
        janela = p.Criar ? p.Criar(dono) : new TfrmMensagemVCL(dono);
        janela->Configurar(p.Tipo, p.Titulo, p.Texto, LinhaContexto(), area, p.BotaoDefault);
        // Has to follow Configurar, which sets the buttons to Sim and Não and would undo these
        // captions and results.
        if (p.OkCancelar) janela->ConfigurarOkCancelar();
        if (p.Configurar) p.Configurar(*janela);
        resultado = janela->exec();
    } catch (...) {
        liberar();
        MostrarEsperaTopo();
        throw;
    }
    liberar();
    if (p.Registrar)
        Registrar(p.Tipo, p.TextoHistorico.isEmpty() ? p.Titulo + QStringLiteral("\r\n") + p.Texto : p.TextoHistorico,
                  resultado, quint64(relogio.elapsed()));
    MostrarEsperaTopo();
    return resultado;
}

} // namespace Interno

using namespace Interno;

// The first call creates the history; later calls keep the same object and change its limit.
void TMensagemControl::ConfigurarHistorico(int Limite) {
    NaPrincipal([&] {
        auto& e = Estado();
        if (!e.Historico) e.Historico = std::make_unique<THistoricoMensagens>();
        e.Historico->SetLimite(Limite);
    });
}

QVector<TRegistroMensagem> TMensagemControl::Historico() {
    QVector<TRegistroMensagem> itens;
    NaPrincipal([&] {
        if (Estado().Historico) itens = Estado().Historico->Itens();
    });
    return itens;
}

void TMensagemControl::LimparHistorico() {
    NaPrincipal([] {
        VerificarGuarda();
        if (Estado().Historico) Estado().Historico->Limpar();
    });
}

void TMensagemControl::LimparPreferencias() {
    NaPrincipal([] {
        VerificarGuarda();
        Estado().Preferencias.clear();
    });
}

QString TMensagemControl::PrepararDiagnostico(const QString& Texto) {
    QString resultado = Texto;
    NaPrincipal([&] {
        const THooks h = Hooks();
        if (h.Cabecalho) {
            TGuardaCallback guarda;
            // The header is joined before Sanitizar runs, so it is sanitised together with the
            // text.
            resultado = h.Cabecalho() + QStringLiteral("\r\n\r\n") + Texto;
        }
        resultado = Sanitizar(resultado);
    });
    return resultado;
}

void TMensagemControl::CopiarDiagnostico(const QString& Texto) {
    const QString texto = PrepararDiagnostico(Texto);
    NaPrincipal([&] {
        VerificarGuarda();
        if (Terminando()) return;
        QGuiApplication::clipboard()->setText(texto);
    });
}

// May be called from any thread, and an empty function removes the hook. A call already under way
// finishes with the copy it took.
void TMensagemControl::DefinirContextoMensagem(std::function<QString()> Funcao) {
    std::lock_guard lock(gMutexHooks);
    gHooks.Contexto = std::move(Funcao);
}

void TMensagemControl::DefinirOperadorMensagem(const QString& Operador) {
    std::lock_guard lock(gMutexHooks);
    gHooks.Operador = Operador;
}

void TMensagemControl::DefinirCabecalhoDiagnostico(std::function<QString()> Funcao) {
    std::lock_guard lock(gMutexHooks);
    gHooks.Cabecalho = std::move(Funcao);
}

void TMensagemControl::DefinirSanitizarDiagnostico(std::function<QString(const QString&)> Funcao) {
    std::lock_guard lock(gMutexHooks);
    gHooks.Sanitizar = std::move(Funcao);
}

void TMensagemControl::DefinirAreaMensagem(std::function<void(QWidget*, QRect&)> Funcao) {
    std::lock_guard lock(gMutexHooks);
    gHooks.Area = std::move(Funcao);
}

// Runs the hook in the calling thread. Without a hook Area is left untouched and the answer is
// false.
bool TMensagemControl::ConsultarAreaMensagem(QWidget* Dono, QRect& Area) {
    const THooks h = Hooks();
    if (!h.Area) return false;
    TGuardaCallback guarda;
    h.Area(Dono, Area);
    return true;
}

void TMensagemControl::DefinirTerminando(bool Valor) { gTerminando = Valor; }

// Also true before the application object exists, so nothing is shown that early.
bool TMensagemControl::Terminando() {
    return gTerminando.load() || !QCoreApplication::instance() || QCoreApplication::closingDown();
}

} // namespace Kestro::Mensagens
