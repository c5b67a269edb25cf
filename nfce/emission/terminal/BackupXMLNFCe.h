#pragma once
// The copy of every NFC-e kept before it is signed: "<Id>.XML" (the infNFe
// Id, "NFe" and the key) in the month folder "YYYY_MM" of the emission date
// under the application's BACKUP_XML_VENDA folder, UTF-8 with a final line
// break. An existing copy is replaced; the file is written whole or not at all.
//
// Thread: any. Raises EArquivo (or EArgumentException for an empty Id) when
// the copy cannot be written.
#include <QDateTime>
#include <QString>

namespace Kestro::PDV::Fiscal {

inline constexpr char PastaBackupXMLVenda[] = "BACKUP_XML_VENDA";

// The path of the copy: pasta/YYYY_MM/<id>.XML.
[[nodiscard]] QString CaminhoBackupXMLNFCe(const QString& pastaBackup, const QString& idInfNFe,
                                           const QDateTime& emissao);
// Writes the copy and returns its path.
QString GravarBackupXMLNFCe(const QString& pastaBackup, const QString& idInfNFe, const QDateTime& emissao,
                            const QByteArray& xmlUtf8);

} // namespace Kestro::PDV::Fiscal
