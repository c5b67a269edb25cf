/*
 * Appends text to a log file by rewriting the whole file under a lock between processes.
 * GravarArquivoLog resolves the path, takes the lock, decodes the present content, and writes old
 * and new text to a temporary that then takes the file's place. The lock is an flock on a separate
 * file in a folder of the user, named from a hash of the resolved path. Failures reach the caller
 * as exceptions, and both lock and temporary are released on the way out.
 */
#include "foundation/log/ArquivoLog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QThread>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/core/Excecao.h"
#include "foundation/core/Hash.h"

namespace Kestro::PDV::Infraestrutura {

namespace {

QString CaminhoCompleto(const QString& arquivo) {
    if (arquivo.trimmed().isEmpty()) throw Kestro::EArgumentException(QStringLiteral("Arquivo de log nao informado"));
    // Relative and dotted forms come out alike, so "a/../b.log" and "b.log" get one lock name.
    // Symbolic links are not resolved.
    return QDir::cleanPath(QFileInfo(arquivo).absoluteFilePath());
}

// Lock files live in a folder of the user (as a name of the log-on session would).
QString PastaTravas() {
    const QString pasta = QDir::tempPath() + QStringLiteral("/kestro-travas-") + QString::number(::getuid());
    const QByteArray nome = QFile::encodeName(pasta);
    // EEXIST is the usual case after the first run; the check below decides whether the folder
    // found there is accepted.
    if (::mkdir(nome.constData(), 0700) != 0 && errno != EEXIST)
        throw Kestro::EArquivo(QStringLiteral("Nao foi possivel criar a pasta \"%1\"").arg(pasta));
    // A folder planted by someone else could hold our locks forever.
    struct stat info {};
    // lstat does not follow links, so a symbolic link under this name fails the directory test
    // even when it points to a folder.
    if (::lstat(nome.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        throw Kestro::EArquivo(QStringLiteral("Pasta de travas \"%1\" nao pertence a este usuario").arg(pasta));
    return pasta;
}

// Windows-1252 characters 0x80..0x9F; the rest of the page is Latin-1.
constexpr char16_t Win1252Alto[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString DeWin1252(const QByteArray& bytes) {
    QString texto;
    texto.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Byte 0x80 takes entry 0, U+20AC (the euro sign), while 0xE7 is outside the table's range
        // and becomes U+00E7 directly.
        texto += (b >= 0x80 && b < 0xA0) ? QChar(Win1252Alto[b - 0x80]) : QChar(b);
    }
    return texto;
}

// Byte-order marks are tested first and dropped from the result, as GravarArquivoLog puts its own
// back. Without a mark, strict UTF-8 is tried before Windows-1252, because the latter accepts any
// byte and would never report a mismatch.
QString DecodificarLog(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringDecoder::Utf16LE);
        return d(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringDecoder::Utf16BE);
        return d(bytes.mid(2));
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString texto = utf8(bytes);
    if (!utf8.hasError()) return texto;
    return DeWin1252(bytes);
}

} // namespace

QString NomeTravaArquivoLog(const QString& arquivo) {
    // Upper-casing makes paths that differ only in case share a lock; where these are two files,
    // their writers merely wait for each other.
    return QStringLiteral("Kestro.PDV.ArquivoLog.") + Kestro::Sha256Hex(CaminhoCompleto(arquivo).toUpper());
}

TTravaArquivoLog::TTravaArquivoLog(const QString& arquivo, int esperaMs) {
    const QString caminho = PastaTravas() + QLatin1Char('/') + NomeTravaArquivoLog(arquivo);
    FDescritor = ::open(QFile::encodeName(caminho).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (FDescritor < 0)
        throw Kestro::EArquivo(QStringLiteral("Nao foi possivel abrir a trava \"%1\": %2")
                                   .arg(caminho, QString::fromLocal8Bit(std::strerror(errno))));
    // Each holder has its own open file, so the lock also serialises threads of one process.
    QElapsedTimer relogio;
    relogio.start();
    // The lock is polled without blocking so that the wait can end at esperaMs. The first try
    // comes before the clock is checked, so a wait of 0 still gets a free lock.
    while (::flock(FDescritor, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || relogio.elapsed() >= esperaMs) {
            ::close(FDescritor);
            // A constructor that throws gets no destructor call, so the descriptor is closed by
            // hand here.
            FDescritor = -1;
            throw Kestro::EArquivo(QStringLiteral("Arquivo de log ocupado por outra gravacao."));
        }
        QThread::msleep(5);
    }
}

TTravaArquivoLog::~TTravaArquivoLog() {
    if (FDescritor >= 0) {
        ::flock(FDescritor, LOCK_UN);
        ::close(FDescritor);
    }
}

void GravarArquivoLog(const QString& arquivo, const QString& texto, int esperaMs) {
    const QString caminho = CaminhoCompleto(arquivo);
    // Taken before the read and held until after the replacement. Otherwise two writers could read
    // the same old text, and the later one would drop the line of the earlier.
    TTravaArquivoLog trava(caminho, esperaMs);

    const QFileInfo info(caminho);
    if (!QDir().mkpath(info.absolutePath()))
        throw Kestro::EArquivo(QStringLiteral("Nao foi possivel criar a pasta \"%1\"").arg(info.absolutePath()));

    QString atual;
    QFile existente(caminho);
    if (existente.exists()) {
        if (!existente.open(QIODevice::ReadOnly))
            throw Kestro::EArquivo(QStringLiteral("Nao foi possivel ler \"%1\": %2").arg(caminho, existente.errorString()));
        atual = DecodificarLog(existente.readAll());
        existente.close();
    }

    // The temporary is removed by the writer's destructor whenever the rename did not happen.
    Kestro::TGravacaoAtomica gravacao(
        caminho, info.fileName() + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".tmp"));
    // The old mark was removed on decoding, so repeated appends do not pile up marks. The whole
    // text is encoded again, so the cost of an append grows with the file.
    gravacao.Escrever(QByteArray("\xEF\xBB\xBF") + (atual + texto).toUtf8());
    gravacao.Confirmar();
}

} // namespace Kestro::PDV::Infraestrutura
