#include "fiscal_files/ArquivoFiscal.h"

#include "foundation/core/ArquivoAtomico.h"

namespace Kestro::PDV::Fiscal {

void GravarArquivoFiscal(const QString& destino, const TEtapaArquivoFiscal& escrever,
                         const TEtapaArquivoFiscal& assinar) {
    TGravacaoAtomica gravacao(destino);
    if (escrever) escrever(gravacao.CaminhoTemporario());
    if (assinar) assinar(gravacao.CaminhoTemporario());
    gravacao.Confirmar();
}

} // namespace Kestro::PDV::Fiscal
