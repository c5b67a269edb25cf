#pragma once
// How a fiscal file reaches its name: its lines go to a temporary file beside
// the target, the file is signed there and only then moved over the target
// (flushed to disk first), so that no half-written or unsigned file ever
// carries the final name.
//
// Thread: the caller's. Blocks on the file system.
#include <QString>
#include <functional>

namespace Kestro::PDV::Fiscal {

using TEtapaArquivoFiscal = std::function<void(const QString& temporario)>;

// `escrever` fills the temporary (the writers' NomeArquivo), `assinar` signs
// it (e.g. AssinarArquivoComEAD). An exception of either, or of the move,
// removes the temporary and passes unchanged; the target is left as it was.
void GravarArquivoFiscal(const QString& destino, const TEtapaArquivoFiscal& escrever,
                         const TEtapaArquivoFiscal& assinar);

} // namespace Kestro::PDV::Fiscal
