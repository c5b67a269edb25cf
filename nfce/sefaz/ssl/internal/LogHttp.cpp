/*
 * Appends timestamped lines to a log file when a path is set, and prepares header lines for
 * logging without their credentials.
 */
#include "nfce/sefaz/ssl/internal/LogHttp.h"

#include <QFile>
#include <QTime>

#include "foundation/core/RelogioPrograma.h"

namespace Kestro::PDV::Fiscal {

void TLogHttp::Escrever(const QString& texto) const {
    if (!Ativo()) return;
    // Opened for each line and closed on return, so no handle is held between steps.
    QFile f(FArquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    f.write((Kestro::Relogio::Agora().time().toString(QStringLiteral("HH:mm:ss:zzz")) + QStringLiteral(" - ") + texto +
             QStringLiteral("\r\n"))
                .toUtf8());
}

QString TLogHttp::TextoCabecalho(const QStringList& linhas) {
    QString r;
    for (const QString& l : linhas) {
        const bool autorizacao = l.startsWith(QStringLiteral("authorization:"), Qt::CaseInsensitive) ||
                                 l.startsWith(QStringLiteral("proxy-authorization:"), Qt::CaseInsensitive);
        // Only the text before the first colon is kept: "Authorization: Basic abc" becomes
        // "Authorization: [omitido]".
        r += (autorizacao ? l.section(u':', 0, 0) + QStringLiteral(": [omitido]") : l) + QStringLiteral("\r\n");
    }
    return r;
}

} // namespace Kestro::PDV::Fiscal
