/*
 * Writes formatted lines to a numbered set of files and shifts the numbers when the current one is
 * full. Registrar formats the line first, then takes the object's mutex and an flock on a lock
 * file, checks that its descriptor still refers to file 00, rotates if needed, and writes.
 * Descriptors stay open between calls in TEstado, which the mutex guards. A line that cannot be
 * written is dropped, with one notice on stderr for the life of the object.
 */
#include "foundation/log/LogRotativo.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "foundation/core/RelogioPrograma.h"

namespace Kestro::PDV::Infraestrutura {

namespace {

QByteArray Caminho(const QString& s) { return QFile::encodeName(s); }

// Holds an flock for its lifetime; a failed lock still lets the line out.
class TTravaArquivo {
public:
    // A negative descriptor makes both constructor and destructor do nothing. A wait broken by a
    // signal is started again.
    explicit TTravaArquivo(int fd) : FDescritor(fd) {
        if (FDescritor >= 0)
            while (::flock(FDescritor, LOCK_EX) != 0 && errno == EINTR) {}
    }
    ~TTravaArquivo() {
        if (FDescritor >= 0) ::flock(FDescritor, LOCK_UN);
    }
    TTravaArquivo(const TTravaArquivo&) = delete;
    TTravaArquivo& operator=(const TTravaArquivo&) = delete;

private:
    int FDescritor;
};

bool GravarTudo(int fd, const QByteArray& dados) {
    const char* p = dados.constData();
    qsizetype resta = dados.size();
    while (resta > 0) {
        // write may accept only part of the data, so the loop goes on from the first byte not yet
        // taken.
        const ssize_t n = ::write(fd, p, size_t(resta));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        resta -= n;
    }
    return true;
}

} // namespace

struct TLogRotativo::TEstado {
    std::mutex Mutex;
    int Arquivo = -1;
    // The lock has its own file because the log is renamed during rotation: an flock would follow
    // the renamed file, and a process opening the new 00 would not meet it.
    int Trava = -1;
    bool FalhaAvisada = false;
};

TLogRotativo::TLogRotativo(TConfiguracaoLogRotativo configuracao)
    : FConfiguracao(std::move(configuracao)), FEstado(std::make_unique<TEstado>()) {
    if (FConfiguracao.QuantidadeArquivos < 1) FConfiguracao.QuantidadeArquivos = 1;
    // With at most 100 files the numbers run from 00 to 99 and fit the two digits of the file
    // name.
    if (FConfiguracao.QuantidadeArquivos > 100) FConfiguracao.QuantidadeArquivos = 100;
    if (FConfiguracao.Modulo.isEmpty()) FConfiguracao.Modulo = QStringLiteral("kestro");
    QDir().mkpath(FConfiguracao.Pasta);
}

// Takes no lock, so no Registrar call may still be running on the object.
TLogRotativo::~TLogRotativo() {
    if (FEstado->Arquivo >= 0) ::close(FEstado->Arquivo);
    if (FEstado->Trava >= 0) ::close(FEstado->Trava);
}

QString TLogRotativo::NomeArquivo(int numero) const {
    return QDir(FConfiguracao.Pasta)
        .filePath(QStringLiteral("%1.%2.%3.log")
                      .arg(FConfiguracao.Modulo)
                      .arg(numero, 2, 10, QLatin1Char('0'))
                      .arg(FConfiguracao.Tag));
}

void TLogRotativo::Registrar(const QString& texto) noexcept {
    try {
        // The text goes in with the last arg call, together with the tag, so a "%1" or "%5" inside
        // a message is kept as written.
        const QString linha = QStringLiteral("%1 [TID %2][%3] %4 [%5]\n")
                                  .arg(Kestro::Relogio::Agora().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz")))
                                  .arg(qint64(::syscall(SYS_gettid)), -8)
                                  .arg(QStringLiteral("INFO"), -8)
                                  .arg(texto, FConfiguracao.Tag);
        const QByteArray dados = linha.toUtf8();

        // The flock alone would not separate threads here: they share one descriptor, and locking
        // again through it succeeds at once.
        std::lock_guard lock(FEstado->Mutex);
        TEstado& e = *FEstado;
        if (e.Trava < 0) {
            QDir().mkpath(FConfiguracao.Pasta);
            const QString nomeTrava = QDir(FConfiguracao.Pasta)
                                          .filePath(QStringLiteral(".%1.%2.lock").arg(FConfiguracao.Modulo, FConfiguracao.Tag));
            // On failure Trava stays -1, so this line goes out without the flock and the next call
            // tries to open the file again.
            e.Trava = ::open(Caminho(nomeTrava).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        }
        TTravaArquivo trava(e.Trava);

        const QByteArray atual = Caminho(NomeArquivo(0));
        const auto abrir = [&] {
            e.Arquivo = ::open(atual.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        };
        // Another process may have rotated the file under our descriptor.
        if (e.Arquivo >= 0) {
            // Inode and device identify the file: if 00 now names another one, or is gone, the
            // descriptor is closed and 00 opened anew. Without this, lines would go on into a file
            // already renamed to 01.
            struct stat noDisco{}, aberto{};
            if (::stat(atual.constData(), &noDisco) != 0 || ::fstat(e.Arquivo, &aberto) != 0 ||
                noDisco.st_ino != aberto.st_ino || noDisco.st_dev != aberto.st_dev) {
                ::close(e.Arquivo);
                e.Arquivo = -1;
            }
        }
        if (e.Arquivo < 0) abrir();
        struct stat st{};
        // A line longer than the limit still goes out, alone in a fresh file.
        if (e.Arquivo >= 0 && ::fstat(e.Arquivo, &st) == 0 && st.st_size > 0 &&
            st.st_size + dados.size() > FConfiguracao.TamanhoMaximo) {
            ::close(e.Arquivo);
            e.Arquivo = -1;
            ::unlink(Caminho(NomeArquivo(FConfiguracao.QuantidadeArquivos - 1)).constData());
            // Highest number first, so no rename lands on a file still to be moved. With 3 files,
            // 02 is deleted, 01 becomes 02 and 00 becomes 01. With 1 file, 00 itself is deleted
            // and the loop does not run.
            for (int n = FConfiguracao.QuantidadeArquivos - 2; n >= 0; --n)
                ::rename(Caminho(NomeArquivo(n)).constData(), Caminho(NomeArquivo(n + 1)).constData());
            abrir();
        }
        if (e.Arquivo < 0 || !GravarTudo(e.Arquivo, dados)) {
            if (!e.FalhaAvisada) {
                e.FalhaAvisada = true;
                std::fprintf(stderr, "Falha ao gravar o log em %s\n", atual.constData());
            }
        }
    } catch (...) {
        // Logging never takes the caller down.
    }
}

} // namespace Kestro::PDV::Infraestrutura
