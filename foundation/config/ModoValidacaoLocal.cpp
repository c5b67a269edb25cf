/*
 * Decides whether the process runs in local validation mode and, when it does, confines the
 * executable and database to an isolated folder. Each path is resolved to canonical form before it
 * is compared with a folder, and a failed check throws instead of returning false. The short
 * overloads gather the environment variable, the executable and its folder, then call the explicit
 * ones, which hold the logic. The pinned date and the trace file depend on that same decision and
 * live beside the executable.
 */
#include "foundation/config/ModoValidacaoLocal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "foundation/core/ArquivoAtomico.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/log/DiretoriosAplicativo.h"

namespace Kestro::PDV::Infraestrutura {

namespace {

// Must stay in lower case, because it is searched for in a lowercased path. The slashes at both
// ends make it match whole folder names.
const QString PastaValidacao = QStringLiteral("/.codex-build/validation/");

QString MensagemExecutavel() {
    return QStringLiteral("Validacao local exige executavel sob .codex-build/validation");
}

} // namespace

namespace {

// Walks the path one component at a time and keeps `atual` resolved after every existing step.
// Resolving links before a following ".." matters: with /a/l linked to /x/y, "/a/l/.." is /x,
// whereas plain text clean-up would give /a.
QString Canonico(const QString& caminho, int profundidade) {
    const QString absoluto = QFileInfo(caminho).absoluteFilePath();
    const QStringList partes = absoluto.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString atual = QStringLiteral("/");
    bool existe = true;
    for (const QString& parte : partes) {
        if (parte == QLatin1String(".")) continue;
        if (parte == QLatin1String("..")) {
            // `atual` is already free of links, so its parent is the real parent.
            atual = QFileInfo(atual).path();
            continue;
        }
        // At the root `atual` already ends in a slash; adding another would produce "//name".
        const QString proximo = atual.endsWith(QLatin1Char('/')) ? atual + parte : atual + QLatin1Char('/') + parte;
        if (existe && QFileInfo::exists(proximo)) {
            // canonicalFilePath returns empty when the entry disappears after the exists test; the
            // unresolved name is then kept so the walk can go on.
            const QString resolvido = QFileInfo(proximo).canonicalFilePath();
            atual = resolvido.isEmpty() ? proximo : resolvido;
        } else {
            // A dangling link counts as existing: refuse to guess where it leads.
            if (existe && QFileInfo(proximo).isSymLink() && profundidade < 40) {
                // The target is resolved from the root with the depth raised by one. The limit of
                // 40 ends the recursion for links that point at each other.
                atual = Canonico(QFileInfo(proximo).symLinkTarget(), profundidade + 1);
                continue;
            }
            existe = false;
            atual = proximo;
        }
    }
    return atual;
}

} // namespace

QString CaminhoCanonico(const QString& caminho) { return Canonico(caminho, 0); }

void ValidarExecutavelValidacao(const QString& caminho) {
    // A network path ("//host/...") or a relative one is never the isolated copy.
    if (!caminho.startsWith(QLatin1Char('/')) || caminho.startsWith(QStringLiteral("//")))
        throw EInvalidOpException(MensagemExecutavel());
    const QString canonico = CaminhoCanonico(caminho);
    // "/home/u/.codex-build/validation/t1/pdv" passes; "/home/u/.codex-build/validation" does not,
    // since nothing follows the folder and its closing slash is absent.
    if (!canonico.toLower().contains(PastaValidacao) || QFileInfo(canonico).fileName().isEmpty())
        throw EInvalidOpException(MensagemExecutavel());
}

bool ModoValidacaoLocal(const QByteArray& valorVariavel, const QString& executavel) {
    if (valorVariavel.isEmpty() || valorVariavel == "0") return false;
    if (valorVariavel != "1") throw EArgumentException(QStringLiteral("PDV_VALIDACAO_LOCAL deve ser 0 ou 1"));
    // With the value "1" and an executable elsewhere this throws, so a misplaced copy stops
    // instead of continuing in normal mode.
    ValidarExecutavelValidacao(executavel);
    return true;
}

bool ModoValidacaoLocal() { return ModoValidacaoLocal(qgetenv(VariavelValidacaoLocal), CaminhoExecutavelPDV()); }

void ValidarBancoValidacaoLocal(const QString& executavel, const QString& banco) {
    ValidarExecutavelValidacao(executavel);
    const auto recusar = [] {
        throw EInvalidOpException(QStringLiteral("Validacao local exige banco dentro da pasta do executavel isolado"));
    };
    if (!banco.startsWith(QLatin1Char('/')) || banco.startsWith(QStringLiteral("//"))) recusar();
    // The closing slash is part of the test: for an executable in /v/t1, a database at
    // /v/t10/x.fdb would otherwise share the prefix "/v/t1" and pass.
    const QString pasta = QFileInfo(CaminhoCanonico(executavel)).path() + QLatin1Char('/');
    const QString alvo = CaminhoCanonico(banco);
    if (!alvo.startsWith(pasta) || !alvo.endsWith(QStringLiteral(".fdb"), Qt::CaseInsensitive)) recusar();
}

void ValidarCaminhoBancoValidacao(const QString& banco) {
    if (ModoValidacaoLocal()) ValidarBancoValidacaoLocal(CaminhoExecutavelPDV(), banco);
}

QDate DataRelogioPDV(const QDateTime& momento, bool modoValidacao, const QString& pastaExecutavel) {
    if (!modoValidacao) return momento.date();
    QFile arquivo(QDir(pastaExecutavel).filePath(QString::fromLatin1(ArquivoDataRelogioValidacao)));
    if (!arquivo.exists()) return momento.date();
    if (!arquivo.open(QIODevice::ReadOnly))
        throw EArquivo(QStringLiteral("Nao foi possivel ler \"%1\"").arg(arquivo.fileName()));
    QByteArray bytes = arquivo.readAll();
    // Read as Latin-1, a UTF-8 byte order mark would become three visible characters that
    // trimmed() keeps, and the date would not parse.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    const QString texto = QString::fromLatin1(bytes).trimmed();
    // A plain date is taken as written; a moment with a zone gives its local date.
    if (const QDate d = QDate::fromString(texto, Qt::ISODate); d.isValid() && texto.size() == 10) return d;
    // Longer text gets here because the plain form needs exactly ten characters.
    // "2024-05-01T01:00:00Z" on a machine at UTC-3 gives 30 April.
    if (const QDateTime dt = QDateTime::fromString(texto, Qt::ISODateWithMs); dt.isValid())
        return dt.timeSpec() == Qt::LocalTime ? dt.date() : dt.toLocalTime().date();
    throw EConvertError(QStringLiteral("Data invalida em %1: \"%2\"").arg(QString::fromLatin1(ArquivoDataRelogioValidacao), texto));
}

QDate DataRelogioPDV(const QDateTime& momento) {
    return DataRelogioPDV(momento, ModoValidacaoLocal(), DiretorioAplicativoPDV());
}

void RegistrarLogValidacao(const QString& texto, bool modoValidacao, const QString& pastaExecutavel) {
    if (!modoValidacao) return;
    const QString nome = QDir(pastaExecutavel).filePath(QString::fromLatin1(ArquivoLogValidacao));
    const QByteArray linha = (Kestro::Relogio::Agora().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) +
                              QLatin1Char(' ') + texto + QLatin1Char('\n'))
                                 .toUtf8();
    // O_APPEND places each write at the current end of the file, also when several processes share
    // it; O_CLOEXEC keeps the descriptor out of programs started later.
    const int fd = ::open(QFile::encodeName(nome).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) throw EArquivo(QStringLiteral("Nao foi possivel abrir \"%1\": %2").arg(nome, QString::fromLocal8Bit(std::strerror(errno))));
    // One write per line: lines of concurrent callers do not mix.
    const ssize_t n = ::write(fd, linha.constData(), size_t(linha.size()));
    // Saved before close, which may overwrite errno.
    const int erro = errno;
    ::close(fd);
    if (n != linha.size())
        throw EArquivo(QStringLiteral("Falha ao gravar \"%1\": %2").arg(nome, QString::fromLocal8Bit(std::strerror(erro))));
}

void RegistrarLogValidacao(const QString& texto) {
    RegistrarLogValidacao(texto, ModoValidacaoLocal(), DiretorioAplicativoPDV());
}

} // namespace Kestro::PDV::Infraestrutura
