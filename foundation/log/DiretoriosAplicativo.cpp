/*
 * Derives the program's working folders from the path of its executable and creates them on
 * demand. DiretoriosAplicativoPDV only builds names, while the Diretorio...PDV function of each
 * folder passes its name through GarantirPasta, which touches the disk. Nothing is cached, so a
 * folder removed while the program runs comes back at the next call.
 */
#include "foundation/log/DiretoriosAplicativo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "foundation/core/ArquivoAtomico.h"

namespace Kestro::PDV::Infraestrutura {

namespace {


} // namespace

TDiretoriosAplicativoPDV TDiretoriosAplicativoPDV::APartirDe(const QString& diretorioAplicacao) {
    const QString base = ComBarraFinal(diretorioAplicacao);
    TDiretoriosAplicativoPDV d;
    d.Arquivos = base + QStringLiteral("ARQUIVOS/");
    d.Temas = base + QStringLiteral("TEMAS/");
    d.Log = base + QStringLiteral("LOG/");
    d.TEF = base + QStringLiteral("TEF");
    d.Backup = base + QStringLiteral("BACKUP");
    return d;
}

QString CaminhoExecutavelPDV() {
    // Qt can give the path only once the application object exists; before that, the kernel's link
    // to the running binary is read.
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
    // Before the application object exists (unit tests, early start-up).
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

QString DiretorioAplicativoPDV() { return ComBarraFinal(QFileInfo(CaminhoExecutavelPDV()).absolutePath()); }

TDiretoriosAplicativoPDV DiretoriosAplicativoPDV() {
    return TDiretoriosAplicativoPDV::APartirDe(DiretorioAplicativoPDV());
}

QString GarantirPasta(const QString& pasta) {
    // mkpath also succeeds when the folder already exists, so repeated calls are harmless.
    if (!QDir().mkpath(pasta))
        throw EArquivo(QStringLiteral("Nao foi possivel criar a pasta \"%1\"").arg(pasta));
    return pasta;
}

QString DiretorioArquivosPDV() { return GarantirPasta(DiretoriosAplicativoPDV().Arquivos); }
QString DiretorioTemasPDV() { return GarantirPasta(DiretoriosAplicativoPDV().Temas); }
QString DiretorioLogPDV() { return GarantirPasta(DiretoriosAplicativoPDV().Log); }
QString DiretorioTEFPDV() { return GarantirPasta(DiretoriosAplicativoPDV().TEF); }
QString DiretorioBackupPDV() { return GarantirPasta(DiretoriosAplicativoPDV().Backup); }

QString VersaoExecutavel(const QString& arquivo) {
    const QFileInfo info(arquivo);
    if (!info.exists()) return {};
    const QDateTime momento = info.lastModified();
    if (!momento.isValid()) return {};
    // The last group is milliseconds, not a time of day: a file saved on 16 December 2026 at
    // 10:20:30.123 gives "2026.12.16.123". Stamps of one day therefore do not sort by time.
    return momento.toString(QStringLiteral("yyyy.MM.dd.zzz"));
}

QString ComBarraFinal(QString pasta) {
    // An empty name becomes "/", the root folder.
    if (!pasta.endsWith(QLatin1Char('/'))) pasta += QLatin1Char('/');
    return pasta;
}

} // namespace Kestro::PDV::Infraestrutura
