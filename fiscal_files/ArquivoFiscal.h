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

// While it lives a fiscal file is being written in this process, and its
// temporary is alive: RemoverTemporariosArquivosFiscais removes nothing.
class TGravacaoFiscalViva {
public:
    TGravacaoFiscalViva();
    ~TGravacaoFiscalViva();
    TGravacaoFiscalViva(const TGravacaoFiscalViva&) = delete;
    TGravacaoFiscalViva& operator=(const TGravacaoFiscalViva&) = delete;
};

// Removes from `pasta` the temporaries a run killed while writing left there
// (a fiscal file's "<name>.{GUID}.tmp", a complementary XML's hidden
// ".<name>.xml.<id>.tmp" and the signed SC XML's "<name>.xml.<uuid>.tmp"):
// unsigned copies of fiscal data no run will ever finish. Nothing while a fiscal file is being written in this process
// (one program per folder); a missing folder has none. Returns how many went.
int RemoverTemporariosArquivosFiscais(const QString& pasta);

} // namespace Kestro::PDV::Fiscal
