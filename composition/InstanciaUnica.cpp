/*
 * Keeps one running copy of the program per user and program path, and lets a later copy bring the
 * first one's window forward. The constructor derives a lock file and a local socket name from the
 * path, in a folder checked for ownership. RestaurarInstanciaAnterior then tries the lock: the
 * winner listens on the socket, the loser sends a request there and returns true. The lock alone
 * decides who is first; the socket only carries the request.
 */
#include "composition/InstanciaUnica.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "foundation/config/ModoValidacaoLocal.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/Hash.h"
#include "foundation/log/DiretoriosAplicativo.h"
#include "foundation/log/RegistroLog.h"

namespace Kestro::PDV::Composicao {

namespace {

// The closing newline is part of the protocol: the receiver waits for a full line and compares it
// newline included.
const QByteArray PedidoRestaurar = QByteArrayLiteral("RESTAURAR\n");
const QByteArray RespostaRestaurada = QByteArrayLiteral("OK\n");
// Milliseconds for each wait, not for the whole exchange: three waits can add up to about nine
// seconds.
constexpr int EsperaResposta = 3000;

// A folder (no link) of this user that nobody else may write.
bool PastaPropria(const QString& pasta) {
    // lstat examines a link itself, which then fails the directory test. Mode 0755 passes; 0775
    // fails on the group's write bit.
    struct stat st {};
    return ::lstat(QFile::encodeName(pasta).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

QString PastaTravaInstancia(const QString& execucao, const QString& reserva) {
    const QString usuario = QString::number(::geteuid());
    // An empty argument means the user's run folder, such as /run/user/1000. It is only checked,
    // never created; if it fails, the second folder is tried.
    const QString primeira = execucao.isEmpty() ? QStringLiteral("/run/user/") + usuario : execucao;
    if (PastaPropria(primeira)) return primeira;
    // Beside the program, as its other folders: no other user shares it, as they share /tmp.
    const QString segunda =
        reserva.isEmpty() ? Infraestrutura::DiretorioAplicativoPDV() + QStringLiteral("TRAVA-") + usuario : reserva;
    // Made owner-only at once; one that was there already must be ours.
    if (::mkdir(QFile::encodeName(segunda).constData(), 0700) != 0 && errno != EEXIST)
        throw EInvalidOpException(QStringLiteral("Nao foi possivel criar a pasta \"%1\" da trava do PDV: %2")
                                      .arg(segunda, QString::fromLocal8Bit(std::strerror(errno))));
    if (!PastaPropria(segunda))
        throw EInvalidOpException(QStringLiteral("A pasta \"%1\" da trava do PDV pertence a outro usuario ou outros "
                                                 "podem altera-la; remova-a e abra o PDV de novo.")
                                      .arg(segunda));
    return segunda;
}

TInstanciaUnicaPDV::TInstanciaUnicaPDV(const QString& caminhoPrograma, const QString& pasta) {
    const QString caminho = Infraestrutura::CaminhoCanonico(caminhoPrograma);
    // The path itself may be long or hold characters a socket name cannot.
    const QString nome = QStringLiteral("kestro-vevuvu-") + Kestro::Sha256Hex(caminho).left(24);
    const QDir dir(pasta.isEmpty() ? PastaTravaInstancia() : pasta);
    FNome = dir.filePath(nome);
    FArquivoTrava = dir.filePath(nome + QStringLiteral(".lock"));
    // A socket's path fits sockaddr_un with its closing zero; a deeper folder
    // is reached through a descriptor of its own, held while the guard lives.
    if (QFile::encodeName(FNome).size() >= qsizetype(sizeof(sockaddr_un::sun_path))) {
        // With a 38-character name and Linux's 108-byte limit, an 80-character folder gives 80 + 1
        // + 38 = 119 bytes and comes here. O_NOFOLLOW refuses a link as the last part, and
        // O_CLOEXEC keeps the descriptor from programs started later.
        FDescritorPasta =
            ::open(QFile::encodeName(dir.absolutePath()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (FDescritorPasta < 0)
            throw EInvalidOpException(QStringLiteral("Nao foi possivel abrir a pasta \"%1\" da trava do PDV: %2")
                                          .arg(dir.absolutePath(), QString::fromLocal8Bit(std::strerror(errno))));
        // For descriptor 7 the path is 54 characters long. Each copy resolves it through its own
        // descriptor, yet both reach the same socket file. The lock file keeps its full path.
        FNome = QStringLiteral("/proc/self/fd/%1/").arg(FDescritorPasta) + nome;
    }
}

TInstanciaUnicaPDV::~TInstanciaUnicaPDV() {
    // The socket goes before the lock: released first, the lock could let a new copy start
    // listening while this one is still removing the socket. The descriptor closes last because
    // FNome may run through it.
    if (FServidor) FServidor->close();
    if (FTrava) FTrava->unlock();
    if (FDescritorPasta >= 0) ::close(FDescritorPasta);
}

bool TInstanciaUnicaPDV::RestaurarInstanciaAnterior() {
    FTrava = std::make_unique<QLockFile>(FArquivoTrava);
    // Held while the process lives; a dead process's lock is taken over at once.
    FTrava->setStaleLockTime(0);
    if (FTrava->tryLock(0)) {
        FServidor = new QLocalServer(this);
        FServidor->setSocketOptions(QLocalServer::UserAccessOption);
        // A crashed copy leaves its socket file behind, which would make listen fail. Deleting it
        // is right only under the lock, when no other copy is serving it.
        QLocalServer::removeServer(FNome);
        // Failure here is logged and the program goes on: later copies are still turned away by
        // the lock but cannot raise this window.
        if (!FServidor->listen(FNome))
            Infraestrutura::RegistrarLogPDV(
                QStringLiteral("Instancia unica: nao foi possivel atender outras copias: ") + FServidor->errorString());
        connect(FServidor, &QLocalServer::newConnection, this, [this] { AtenderPedido(); });
        return false;
    }
    // Only LockFailedError means another copy holds the lock. Anything else, such as a folder
    // without write permission, leaves the question open, so it stops with an error.
    if (FTrava->error() != QLockFile::LockFailedError)
        throw EInvalidOpException(
            QStringLiteral("Nao foi possivel conferir se o PDV ja esta aberto (trava \"%1\").").arg(FArquivoTrava));
    FTrava.reset();

    QLocalSocket socket;
    socket.connectToServer(FNome);
    if (socket.waitForConnected(EsperaResposta)) {
        socket.write(PedidoRestaurar);
        socket.flush();
        socket.waitForBytesWritten(EsperaResposta);
        // Only the arrival of a reply matters; its text is not read. Whether or not the first copy
        // answers, the result is true.
        socket.waitForReadyRead(EsperaResposta);
        socket.disconnectFromServer();
    }
    return true;
}

void TInstanciaUnicaPDV::AtenderPedido() {
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* socket = FServidor->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A request may arrive in pieces: after "RESTAU" this returns, and the next readyRead
            // finds the complete line.
            if (!socket->canReadLine()) return;
            if (socket->readLine() != PedidoRestaurar) {
                socket->disconnectFromServer();
                return;
            }
            ++FPedidos;
            // With no window set, the request is still counted, logged and answered.
            if (FJanela) {
                // show() alone would leave a minimized window minimized.
                if (FJanela->isMinimized()) FJanela->showNormal();
                FJanela->show();
                FJanela->raise();
                FJanela->activateWindow();
            }
            Infraestrutura::RegistrarLogPDV(
                QStringLiteral("Outra copia do PDV foi aberta: janela em uso trazida a frente"));
            socket->write(RespostaRestaurada);
            socket->flush();
        });
    }
}

} // namespace Kestro::PDV::Composicao
