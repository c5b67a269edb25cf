#pragma once
// Only one copy of the checkout program runs per installation. Copies
// started from the same executable path share a lock file and a local socket
// named after that path; a second copy finds the lock held, asks the running
// copy over the socket to bring its window to the front and ends quietly. A
// copy that dies leaves no stale lock behind (the lock names its process).
// Copies installed elsewhere do not meet. The lock and the socket live in a
// folder of the user's own, found without the environment (PastaTravaInstancia:
// neither HOME, TMPDIR nor XDG_RUNTIME_DIR), so a copy started with another
// HOME or TMPDIR still meets the first and another user can neither hide the
// lock nor plant it. Main thread; the guard lives as long as the process runs
// the program.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

class QLocalServer;
class QLockFile;
class QWidget;

namespace Kestro::PDV::Composicao {

// The folder of the guard's lock and socket: `execucao` (by default the
// user's runtime folder /run/user/<uid> the system makes) when it is sound,
// else `reserva` (by default "TRAVA-<uid>" beside the executable, where its
// other folders are), made owner-only when missing. Sound: a folder, not a
// link, owned by the program's user, that nobody else may write.
// EInvalidOpException naming the fallback when it exists and is not sound.
[[nodiscard]] QString PastaTravaInstancia(const QString& execucao = {}, const QString& reserva = {});

class TInstanciaUnicaPDV final : public QObject {
public:
    // `caminhoPrograma`: the executable's path (canonical form used for the
    // name); `pasta`: where the lock and socket go (PastaTravaInstancia() when empty).
    explicit TInstanciaUnicaPDV(const QString& caminhoPrograma, const QString& pasta = {});
    ~TInstanciaUnicaPDV() override;

    // True when another copy runs: it was asked to come to the front and this
    // copy must end. False when this copy may go on (it now holds the lock and
    // answers later copies). Raises EInvalidOpException when the lock cannot
    // be taken or tested for another reason (a folder without access).
    bool RestaurarInstanciaAnterior();

    // The window brought to the front when a later copy asks (restored when minimised).
    void DefinirJanela(QWidget* janela) { FJanela = janela; }

    // The socket's full path: in the guard's folder, or, when that path would
    // not fit a socket address, "/proc/self/fd/<n>/<name>" over a descriptor
    // of the folder.
    const QString& NomeServidor() const { return FNome; }
    const QString& ArquivoTrava() const { return FArquivoTrava; }
    // How many later copies asked for the window so far.
    int PedidosRecebidos() const { return FPedidos; }

private:
    void AtenderPedido();

    QString FNome;
    QString FArquivoTrava;
    std::unique_ptr<QLockFile> FTrava;
    QLocalServer* FServidor = nullptr;
    QPointer<QWidget> FJanela;
    int FPedidos = 0;
    int FDescritorPasta = -1;
};

} // namespace Kestro::PDV::Composicao
