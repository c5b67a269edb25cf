#pragma once
// Reading a secret kept in a file only its owner may read (a key, a password
// setting): the file must be a regular file of this process's user, not a
// symbolic link, with no access for group or others and no execution
// (0600 or stricter). Its mode is checked on the open file, so the name cannot
// be swapped between the check and the read.
#include <QByteArray>
#include <QString>

namespace Kestro {

enum class TSituacaoArquivoDono {
    Lido,
    Ausente,         // no such file (or folder)
    Recusado,        // a link, not a regular file, another user's, or readable by others
    TamanhoInvalido, // empty, beyond the limit, or shorter than it said
};

struct TLeituraArquivoDono {
    TSituacaoArquivoDono Situacao = TSituacaoArquivoDono::Ausente;
    QByteArray Dados; // only when Lido; the caller zeroes it when done
};

// Reads 1 to `tamanhoMaximo` bytes under the rules above.
[[nodiscard]] TLeituraArquivoDono LerArquivoDoDono(const QString& caminho, qint64 tamanhoMaximo);

// Overwrites the bytes with zeros (a secret that is no longer needed).
void ZerarSegredo(QByteArray& dados);

} // namespace Kestro
