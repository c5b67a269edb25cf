#pragma once
// How a fiscal file reaches its name: its lines go to a temporary file beside
// the target (the target's name + "." + a braced GUID + ".tmp"), the file is
// signed there, flushed to disk and only then moved over the target, so that
// no half-written or unsigned file ever carries the final name. The writers
// may create, delete and recreate the temporary as they go.
//
// Thread: the caller's. Blocks on the file system.
#include <QString>
#include <functional>

namespace Kestro::PDV::Fiscal {

using TEtapaArquivoFiscal = std::function<void(const QString& temporario)>;

// The temporary beside `destino` for one write.
[[nodiscard]] QString NomeTemporarioArquivoFiscal(const QString& destino);

// `escrever` fills the temporary (the writers' NomeArquivo), `assinar` signs
// it (e.g. AssinarArquivoComEAD). An exception of either, or of the move,
// removes the temporary and passes unchanged; the target is left as it was.
void GravarArquivoFiscal(const QString& destino, const TEtapaArquivoFiscal& escrever,
                         const TEtapaArquivoFiscal& assinar);

} // namespace Kestro::PDV::Fiscal
