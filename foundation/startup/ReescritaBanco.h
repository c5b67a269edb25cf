#pragma once
// The rebuild of the local database through its own backup and restore. A
// value once stored in clear and since rewritten (a password made one-way, a
// secret encrypted) stays in the file's pages as an old record version or in
// freed space; only a database written afresh from a backup leaves none.
//
// The rebuild is owed from the moment a start-up may convert such values: a
// mark beside the database file records it, so a start killed between the
// conversion and the rebuild rebuilds on the next one. The original file is
// replaced only once the restored file is proven: every table's row count
// equal and every table's contents (the fiscal journals with their hashes
// among them) identical, row for row.
//
// Only for a database file this machine sees (embedded, or a server on this
// machine whose path is local); never while another attachment exists. The
// backup and the restored file beside the database are owner-only while
// they exist, and are removed when the rebuild gives way or fails; the
// rebuilt file takes over the original's permissions.
//
// Thread: the caller's; blocks for the backup, the restore and the proof.
#include <QString>

#include "foundation/database/Conexao.h"

namespace Kestro::PDV::Infraestrutura {

// The mark beside the database file, or empty when the file is not local.
[[nodiscard]] QString MarcaReescritaBanco(const BancoDados::TParametrosConexao& banco);

// Records that a rebuild is owed (the mark is on disk when it returns).
// False when the database file is not local: nothing can be rebuilt here.
bool RegistrarReescritaDevida(const BancoDados::TParametrosConexao& banco);
// The mark is there.
[[nodiscard]] bool ReescritaDevida(const BancoDados::TParametrosConexao& banco);
// Removes the mark (nothing was converted after all).
void DescartarReescrita(const BancoDados::TParametrosConexao& banco);

enum class TResultadoReescrita {
    rrReescrito,  // the file was replaced by its proven rebuild; the mark is gone
    rrAdiado,     // another attachment exists: left for a later start, the mark kept
};

// Rebuilds the database (no connection of the caller may be open on it).
// Raises on a failure of the backup, the restore or the proof; the original
// file then stays as it was and the mark stays.
[[nodiscard]] TResultadoReescrita ReescreverBanco(const BancoDados::TParametrosConexao& banco);

} // namespace Kestro::PDV::Infraestrutura
