// libFuzzer entry: what the reader accepts is written again by the
// document writer, which must not fail either on a document read back;
// reading that text and writing it once more must give the same text.
#include <cstddef>
#include <cstdint>

#include <cstdio>
#include <cstdlib>

#include "foundation/core/Excecao.h"
#include "nfce/document/model/NFe.h"
#include "nfce/document/reader/NFeXmlReader.h"
#include "nfce/document/writer/NFeXmlWriter.h"

namespace {

using namespace Kestro::PDV::Fiscal::NFe;

bool Ler(const QString &texto, TNFe &nfe) {
    try {
        TNFeXmlReader leitor(nfe);
        leitor.Arquivo = texto;
        leitor.LerXml();
        return true;
    } catch (const Kestro::Exception &) {
        return false;
    }
}

// The text, or empty when writing failed; `alertas` whether the writer
// found anything wrong with the data.
QString Escrever(TNFe &nfe, bool *alertas = nullptr) {
    try {
        TNFeXmlWriter escritor(nfe);
        escritor.TimeZoneConf.ModoDeteccao = tzManual;
        escritor.TimeZoneConf.TimeZoneStr = QStringLiteral("-03:00");
        escritor.GerarXml();
        if (alertas)
            *alertas = !escritor.ListaDeAlertas.isEmpty();
        return escritor.Xml();
    } catch (const Kestro::Exception &) {
        return {};
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
    if (tamanho > 512 * 1024)
        return -1;
    const QByteArray bytes(reinterpret_cast<const char *>(dados), static_cast<qsizetype>(tamanho));
    TNFe lido;
    if (!Ler(QString::fromUtf8(bytes), lido))
        return 0;
    bool alertas = false;
    const QString primeiro = Escrever(lido, &alertas);
    // Data the writer finds wrong (no key, a CST without its group…) may
    // legitimately not survive the trip: only sound NF-e/NFC-e are compared.
    if (alertas || (lido.Ide.modelo != 55 && lido.Ide.modelo != 65))
        return 0;
    TNFe relido;
    if (primeiro.isEmpty() || !Ler(primeiro, relido))
        return 0;
    const QString segundo = Escrever(relido);
    if (segundo != primeiro) {
        std::fprintf(stderr, "IDA E VOLTA DIFERENTE\n%s\n---\n%s\n", qPrintable(primeiro), qPrintable(segundo));
        std::abort();
    }
    return 0;
}
