// libFuzzer entry of the document reader (see the reader's CMakeLists).
#include <cstddef>
#include <cstdint>

#include "nfce/document/reader/tests/fuzz/EntradaLeitura.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
    // Documents beyond a few hundred kilobytes add nothing but time.
    if (tamanho > 512 * 1024)
        return -1;
    Kestro::PDV::Fiscal::NFe::Teste::LerEntrada(
        QByteArray(reinterpret_cast<const char *>(dados), static_cast<qsizetype>(tamanho)));
    return 0;
}
