#include "composition/InstanciaUnica.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QWidget>

#include "foundation/config/ModoValidacaoLocal.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/Hash.h"
#include "foundation/log/RegistroLog.h"

namespace Kestro::PDV::Composicao {

namespace {

const QByteArray PedidoRestaurar = QByteArrayLiteral("RESTAURAR\n");
const QByteArray RespostaRestaurada = QByteArrayLiteral("OK\n");
constexpr int EsperaResposta = 3000;

} // namespace

TInstanciaUnicaPDV::TInstanciaUnicaPDV(const QString& caminhoPrograma) {
    const QString caminho = Infraestrutura::CaminhoCanonico(caminhoPrograma);
    // The path itself may be long or hold characters a socket name cannot.
    FNome = QStringLiteral("kestro-vevuvu-") + Kestro::Sha256Hex(caminho).left(24);
    FArquivoTrava = QDir(QDir::tempPath()).filePath(FNome + QStringLiteral(".lock"));
}

TInstanciaUnicaPDV::~TInstanciaUnicaPDV() {
    if (FServidor) FServidor->close();
    if (FTrava) FTrava->unlock();
}

bool TInstanciaUnicaPDV::RestaurarInstanciaAnterior() {
    FTrava = std::make_unique<QLockFile>(FArquivoTrava);
    // Held while the process lives; a dead process's lock is taken over at once.
    FTrava->setStaleLockTime(0);
    if (FTrava->tryLock(0)) {
        FServidor = new QLocalServer(this);
        FServidor->setSocketOptions(QLocalServer::UserAccessOption);
        QLocalServer::removeServer(FNome);
        if (!FServidor->listen(FNome))
            Infraestrutura::RegistrarLogPDV(
                QStringLiteral("Instancia unica: nao foi possivel atender outras copias: ") + FServidor->errorString());
        connect(FServidor, &QLocalServer::newConnection, this, [this] { AtenderPedido(); });
        return false;
    }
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
        socket.waitForReadyRead(EsperaResposta);
        socket.disconnectFromServer();
    }
    return true;
}

void TInstanciaUnicaPDV::AtenderPedido() {
    while (QLocalSocket* socket = FServidor->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) return;
            if (socket->readLine() != PedidoRestaurar) {
                socket->disconnectFromServer();
                return;
            }
            ++FPedidos;
            if (FJanela) {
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
