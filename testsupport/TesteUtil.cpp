#include "testsupport/TesteUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <memory>
#include <mutex>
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
