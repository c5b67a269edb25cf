#include "testsupport/TesteUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <cstdio>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace Kestro::Teste {

namespace {

std::mutex gMutex;
std::vector<std::unique_ptr<QTemporaryDir>>& Pastas() {
    static std::vector<std::unique_ptr<QTemporaryDir>> pastas;
    return pastas;
}

QString Ambiente(const char* nome, const char* padrao) {
    const QByteArray v = qgetenv(nome);
    return v.isEmpty() ? QString::fromUtf8(padrao) : QString::fromLocal8Bit(v);
}

} // namespace

QString PastaFontes() { return Ambiente("KESTRO_SOURCE_DIR", KESTRO_SOURCE_DIR_PADRAO); }
QString PastaBuild() { return Ambiente("KESTRO_BINARY_DIR", KESTRO_BINARY_DIR_PADRAO); }

QString PastaSchemas(const QString& versao) {
    const QByteArray v = qgetenv("KESTRO_SCHEMAS_DIR");
    const QString raiz = v.isEmpty() ? QDir(PastaFontes()).absoluteFilePath(QStringLiteral("nfce/schemas"))
                                     : QString::fromLocal8Bit(v);
    return QDir::cleanPath(QDir(raiz).absoluteFilePath(versao));
}

int PortaLivreLoopback() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t n = sizeof(a);
    int porta = 0;
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        porta = ntohs(a.sin_port);
    if (s >= 0) ::close(s);
    if (porta == 0) throw Kestro::Exception(QStringLiteral("Nenhuma porta livre em 127.0.0.1"));
    return porta;
}

QString NovaPastaTemporaria(const QString& prefixo) {
    auto pasta = std::make_unique<QTemporaryDir>(QDir::temp().filePath(prefixo + QStringLiteral("-XXXXXX")));
    pasta->setAutoRemove(qEnvironmentVariableIsEmpty("KESTRO_TESTE_MANTER"));
    const QString caminho = pasta->path();
    std::lock_guard lock(gMutex);
    Pastas().push_back(std::move(pasta));
    return caminho;
}

QByteArray MatarAposMarco(const QString& programa, const QStringList& argumentos, const QByteArray& marco) {
    return MatarQuando(programa, argumentos, [&](const QByteArray& saida) { return saida.contains(marco); });
}

void AnunciarEAguardar(const char* marco) {
    std::printf("%s\n", marco);
    std::fflush(stdout);
    for (;;)
        QThread::sleep(60);
}

QByteArray MatarQuando(const QString& programa, const QStringList& argumentos,
                       const std::function<bool(const QByteArray& saida)>& pronto, bool* morto) {
    if (morto) *morto = false;
    QProcess filho;
    filho.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    filho.start(QCoreApplication::applicationDirPath() + u'/' + programa, argumentos);
    if (!filho.waitForStarted(10000)) return {};
    QByteArray saida;
    while (!pronto(saida) && filho.state() == QProcess::Running) {
        filho.waitForReadyRead(50);
        saida += filho.readAllStandardOutput();
    }
    if (morto) *morto = filho.state() == QProcess::Running;
    filho.kill();
    filho.waitForFinished(10000);
    return saida;
}

} // namespace Kestro::Teste
