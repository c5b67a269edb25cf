#pragma once
// The one way to read a file someone names (a certificate, a signing key, an
// XML an operator or support hands in): never through a symbolic link, never
// held up by a FIFO or a device (opened with O_NOFOLLOW | O_NONBLOCK and
// checked with fstat: a regular file only), its size checked before a byte
// is read and again while it is read, so a huge or growing file is refused
// without being loaded.
//
// Thread: any. Blocks on the file system. Nothing is logged.
#include <QByteArray>
#include <QString>
#include <functional>

#include "foundation/core/ArquivoAtomico.h"

namespace Kestro {

// An NF-e or NFC-e handed in as a file (an authorised copy, a corrected or
// restored document, an archive's XML): at most 5 MB.
inline constexpr qint64 TamanhoMaximoXMLEntregue = 5242880;

enum class TMotivoRecusaArquivo {
    Ausente,      // nothing has that name (or a folder of the path is missing)
    Link,         // a symbolic link
    NaoRegular,   // a FIFO, a device, a folder, a socket
    ForaDoLimite, // fewer or more bytes than allowed
    Ilegivel,     // exists but cannot be opened or read
    Inseguro,     // another local user could have planted or changed it (LerArquivoConfiavel)
};

// Why a named file was not read; the message names the file, in Portuguese.
// Callers with texts of their own choose them by Motivo().
class ERecusaArquivo : public EArquivo {
public:
    ERecusaArquivo(TMotivoRecusaArquivo motivo, const QString& mensagem, qint64 tamanho = -1);
    TMotivoRecusaArquivo Motivo() const noexcept { return FMotivo; }
    // The file's size when it was known (-1 otherwise).
    qint64 Tamanho() const noexcept { return FTamanho; }

private:
    TMotivoRecusaArquivo FMotivo;
    qint64 FTamanho;
};

// What fstat said of the open file, for a caller's own check.
struct TInfoArquivo {
    qint64 Tamanho = 0;
    quint32 Dono = 0;       // owner's user id
    quint32 Permissoes = 0; // the mode's permission bits (07777)
};

// The whole file, of `minimo` to `maximo` bytes. `conferir`, when given, sees
// the open file before anything is read and may raise (its exception passes
// unchanged). Raises ERecusaArquivo otherwise.
[[nodiscard]] QByteArray LerArquivoRegular(const QString& caminho, qint64 maximo, qint64 minimo = 0,
                                           const std::function<void(const TInfoArquivo&)>& conferir = {});

// The rule for every file the program runs or trusts (a schema script, a
// trusted root, a library it loads): owned by the program's user or by root
// and writable by nobody else (no write for group or others), and so is the
// folder that holds it; otherwise another local user could have planted or
// changed it.

// LerArquivoRegular under that rule, the file opened inside the folder that
// was checked. ERecusaArquivo (Inseguro) names the file, and the folder when
// it is the folder that breaks the rule.
[[nodiscard]] QByteArray LerArquivoConfiavel(const QString& caminho, qint64 maximo, qint64 minimo = 0);

// For a file that is not read here (a library the loader opens): the first
// of the file's folder, the file, and after a symbolic link its target and
// the target's folder, that breaks the rule; empty when none does or when
// there is no such file (the caller's own open then fails).
[[nodiscard]] QString ForaDaRegraConfiavel(const QString& caminho);
// The same for a folder alone (its files are then read with LerArquivoConfiavel).
[[nodiscard]] bool PastaConfiavel(const QString& pasta);

} // namespace Kestro
