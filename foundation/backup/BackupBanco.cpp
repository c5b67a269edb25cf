/*
 * Makes the day's backup archive and copies it to a second folder. ExecutarBackupBanco drives the
 * closures in a fixed order: look for today's zip, generate the database file, pack it, delete the
 * loose file, then copy. CompactarArquivoZip and CopiarArquivoSemSobrescrever do the work on the
 * real file system, and their signatures fit two of those closures. Both first build the file
 * under a temporary name, because the mere existence of the zip is what marks the day as done.
 */
#include "foundation/backup/BackupBanco.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include "foundation/core/ArquivoAtomico.h"
#include "foundation/log/DiretoriosAplicativo.h"

namespace Kestro::PDV::Configuracao {

namespace {



QString ErroSistema(int erro) { return QString::fromLocal8Bit(std::strerror(erro)); }

QByteArray Nome(const QString& caminho) { return QFile::encodeName(caminho); }

// Copies every byte of one open file into another and flushes it; errno on failure.
int CopiarConteudo(int origem, int destino) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t lidos = ::read(origem, buffer, sizeof buffer);
        if (lidos < 0) {
            // A signal arrived before any byte was read; nothing is lost by asking again.
            if (errno == EINTR) continue;
            return errno;
        }
        if (lidos == 0) break;
        const char* p = buffer;
        ssize_t resta = lidos;
        // write() may accept less than it was given: with 65536 bytes read and 40000 taken, the
        // loop goes round again for the other 25536.
        while (resta > 0) {
            const ssize_t n = ::write(destino, p, size_t(resta));
            if (n < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            p += n;
            resta -= n;
        }
    }
    // Flushing here brings out write errors still held back by the system's cache, before the
    // caller treats the copy as complete.
    return ::fsync(destino) == 0 ? 0 : errno;
}

} // namespace

QString NomeArquivoZipBackup(const QString& cnpj, const QString& terminal, const QDate& data) {
    // The three-argument arg() replaces all the markers in one pass, so a percent sign inside a
    // value is not expanded again.
    return QStringLiteral("DB_%1_%2_%3.zip").arg(cnpj, terminal, data.toString(QStringLiteral("yyyyMMdd")));
}

QString NomeLogBackup(const QDate& data, const QString& pastaLog) {
    const QString pasta = pastaLog.isEmpty() ? Infraestrutura::DiretorioLogPDV() : pastaLog;
    return Infraestrutura::ComBarraFinal(pasta) + QStringLiteral("backup_") + data.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
}

bool ExecutarBackupBanco(const TContextoBackupBanco& c) {
    try {
        const QString pasta = Infraestrutura::ComBarraFinal(c.PastaLocal());
        // The clock is read once, so a run that crosses midnight keeps the name of the day it
        // began.
        const QString nomeZip = NomeArquivoZipBackup(c.CNPJ, c.Terminal, c.Agora().date());
        const QString backup = pasta + QLatin1String(NomeArquivoBackupBanco);
        const QString zip = pasta + nomeZip;
        // One backup per day and terminal, whatever the period that asked for it.
        if (c.ArquivoExiste(zip)) return true;

        // A run that was cut short may have left its database file behind; it goes before a new
        // one is generated.
        c.ExcluirArquivo(backup);
        try {
            c.GerarArquivo(backup);
            c.Compactar(zip, backup, QLatin1String(NomeArquivoBackupBanco));
        } catch (...) {
            // Drops the half-made database file, then rethrows so that the outer handler reports
            // the failure and returns false.
            c.ExcluirArquivo(backup);
            throw;
        }
        c.ExcluirArquivo(backup);

        // From here on the local archive exists, so copy problems reported by the closure are only
        // logged and the result stays true. The next run of the same day returns at the existence
        // check and does not try the copy again.
        const QString copia = c.PastaCopia().trimmed();
        if (!copia.isEmpty()) {
            if (c.DiretorioExiste(copia)) {
                const QString destino = Infraestrutura::ComBarraFinal(copia) + nomeZip;
                QString erro;
                if (c.CopiarSemSobrescrever(zip, destino, erro))
                    c.Registrar(QStringLiteral("Arquivo copiado para \"%1\"").arg(destino));
                else
                    c.RegistrarErro(erro);
            } else {
                c.RegistrarErro(QStringLiteral("Diretório configurado não existe!"));
            }
        }
        return true;
    } catch (const std::exception& e) {
        c.RegistrarErro(QStringLiteral("Erro durante processo de backup: ") + MensagemExcecao(e));
        return false;
    }
}

void CompactarArquivoZip(const QString& arquivoZip, const QString& arquivo, const QString& nomeInterno) {
    // The temporary sits beside the target so that the final rename stays within one file system.
    // A leftover from an earlier run is removed first.
    const QString temporario = arquivoZip + QStringLiteral(".parcial");
    ::unlink(Nome(temporario).constData());
    int erro = 0;
    zip_t* z = zip_open(Nome(temporario).constData(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
    if (!z) {
        zip_error_t e;
        zip_error_init_with_code(&e, erro);
        const QString texto = QString::fromUtf8(zip_error_strerror(&e));
        zip_error_fini(&e);
        throw Kestro::EArquivo(QStringLiteral("Nao foi possivel criar \"%1\": %2").arg(arquivoZip, texto));
    }
    // Common exit for libzip failures once the archive is open. The message is copied before
    // zip_discard because its text belongs to the archive handle. It always throws, so the callers
    // below need no return after it.
    const auto falhar = [&](const QString& acao) {
        const QString texto = QString::fromUtf8(zip_strerror(z));
        zip_discard(z);
        ::unlink(Nome(temporario).constData());
        throw Kestro::EArquivo(QStringLiteral("%1 \"%2\": %3").arg(acao, arquivoZip, texto));
    };
    // Start 0 and length -1 select the whole file.
    zip_source_t* fonte = zip_source_file(z, Nome(arquivo).constData(), 0, -1);
    if (!fonte) falhar(QStringLiteral("Nao foi possivel ler o backup para"));
    const zip_int64_t indice = zip_file_add(z, nomeInterno.toUtf8().constData(), fonte, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (indice < 0) {
        // The archive takes ownership of the source only when zip_file_add succeeds; after a
        // failure it must be freed here.
        zip_source_free(fonte);
        falhar(QStringLiteral("Nao foi possivel incluir o backup em"));
    }
    if (zip_set_file_compression(z, zip_uint64_t(indice), ZIP_CM_DEFLATE, 0) != 0)
        falhar(QStringLiteral("Nao foi possivel compactar"));
    // libzip reads and compresses the input only now, so the file must still exist at this point.
    // A failed close leaves the handle open, which is why falhar can still read its error and
    // discard it.
    if (zip_close(z) != 0) falhar(QStringLiteral("Nao foi possivel gravar"));

    // libzip has closed its own descriptor, so the file is opened again just to flush it. The
    // flush comes before the rename so that the final name does not appear ahead of the data.
    const int fd = ::open(Nome(temporario).constData(), O_RDONLY | O_CLOEXEC);
    const bool gravado = fd >= 0 && ::fsync(fd) == 0;
    // Saved at once, because close() may change errno.
    const int erroGravacao = errno;
    if (fd >= 0) ::close(fd);
    if (!gravado || ::rename(Nome(temporario).constData(), Nome(arquivoZip).constData()) != 0) {
        // If the flush succeeded, the failure came from rename and errno is still its own;
        // otherwise the saved value applies.
        const int e = gravado ? errno : erroGravacao;
        ::unlink(Nome(temporario).constData());
        throw Kestro::EArquivo(QStringLiteral("Nao foi possivel gravar \"%1\": %2").arg(arquivoZip, ErroSistema(e)));
    }
}

bool CopiarArquivoSemSobrescrever(const QString& origem, const QString& destino, QString& erro) {
    // Early answer that spares a useless copy; link() or O_EXCL below settles the case where the
    // name appears after this check.
    if (QFileInfo::exists(destino)) {
        erro = ErroSistema(EEXIST);
        return false;
    }
    const int fdOrigem = ::open(Nome(origem).constData(), O_RDONLY | O_CLOEXEC);
    if (fdOrigem < 0) {
        erro = ErroSistema(errno);
        return false;
    }
    // Same folder as the target, because a hard link cannot cross file systems. The random part
    // keeps simultaneous copies apart.
    const QString temporario = QFileInfo(destino).absolutePath() + QStringLiteral("/.") + QFileInfo(destino).fileName() +
                               QLatin1Char('.') + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp");
    int resultado = 0;
    const int fdTemp = ::open(Nome(temporario).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool direto = false;
    if (fdTemp < 0) {
        resultado = errno;
    } else {
        resultado = CopiarConteudo(fdOrigem, fdTemp);
        ::close(fdTemp);
        // link() never replaces an existing name, so a copy racing another one cannot overwrite it.
        if (resultado == 0 && ::link(Nome(temporario).constData(), Nome(destino).constData()) != 0) {
            resultado = errno;
            // Only these errors mean that links are not supported here. Others, such as EEXIST,
            // stay failures and do not lead to the direct copy.
            direto = resultado == EPERM || resultado == EOPNOTSUPP || resultado == ENOSYS;
        }
        ::unlink(Nome(temporario).constData());
    }
    if (direto) {
        // Folders without hard links (some network shares): create the name exclusively.
        ::lseek(fdOrigem, 0, SEEK_SET);
        // O_EXCL makes the open fail if the name exists, so this path does not overwrite either.
        // The rewind above is needed because the first copy left the source at its end.
        const int fdDestino = ::open(Nome(destino).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fdDestino < 0) {
            resultado = errno;
        } else {
            resultado = CopiarConteudo(fdOrigem, fdDestino);
            ::close(fdDestino);
            // The name was created by this call, so removing the incomplete file cannot hit
            // somebody else's.
            if (resultado != 0) ::unlink(Nome(destino).constData());
        }
    }
    ::close(fdOrigem);
    if (resultado != 0) {
        erro = ErroSistema(resultado);
        return false;
    }
    return true;
}

} // namespace Kestro::PDV::Configuracao
