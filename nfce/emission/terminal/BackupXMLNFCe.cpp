/*
 * Turns an infNFe Id and an emission date into the path of a copy, and writes the XML there. The
 * writer takes its path from the path function, so a malformed Id raises before a folder is
 * created or a file is touched.
 */
#include "nfce/emission/terminal/BackupXMLNFCe.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "foundation/core/ArquivoAtomico.h"

namespace Kestro::PDV::Fiscal {

QString CaminhoBackupXMLNFCe(const QString& pastaBackup, const QString& idInfNFe, const QDateTime& emissao) {
    // The Id names a file: only "NFe" and digits may reach the path.
    static const QRegularExpression id(QStringLiteral("^NFe\\d{44}$"));
    if (!id.match(idInfNFe).hasMatch())
        throw EArgumentException(QStringLiteral("Id da NFC-e invalido para o backup do XML"));
    return QDir(pastaBackup).filePath(emissao.toString(QStringLiteral("yyyy_MM")) + u'/' + idInfNFe +
                                      QStringLiteral(".XML"));
}

QString GravarBackupXMLNFCe(const QString& pastaBackup, const QString& idInfNFe, const QDateTime& emissao,
                            const QByteArray& xmlUtf8) {
    const QString caminho = CaminhoBackupXMLNFCe(pastaBackup, idInfNFe, emissao);
    // The month folder must exist before the write. mkpath also succeeds when it is already there,
    // so the second copy of a month passes too.
    if (!QDir().mkpath(QFileInfo(caminho).path()))
        throw EArquivo(QStringLiteral("Nao foi possivel criar a pasta ") + QFileInfo(caminho).path());
    GravarArquivoAtomico(caminho, xmlUtf8 + '\n');
    return caminho;
}

} // namespace Kestro::PDV::Fiscal
