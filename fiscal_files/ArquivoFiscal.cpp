#include "fiscal_files/ArquivoFiscal.h"

#include <QFile>
#include <QUuid>

#include "foundation/core/ArquivoAtomico.h"
#include "foundation/core/PontoFalha.h"

namespace Kestro::PDV::Fiscal {

QString NomeTemporarioArquivoFiscal(const QString& destino) {
    return destino + u'.' + QUuid::createUuid().toString(QUuid::WithBraces) + QStringLiteral(".tmp");
}

void GravarArquivoFiscal(const QString& destino, const TEtapaArquivoFiscal& escrever,
                         const TEtapaArquivoFiscal& assinar) {
    const QString temporario = NomeTemporarioArquivoFiscal(destino);
    struct TRemover {
        const QString& Arquivo;
        ~TRemover() {
            if (QFile::exists(Arquivo)) QFile::remove(Arquivo);
        }
    } remover{temporario};
    if (escrever) escrever(temporario);
    if (!QFile::exists(temporario)) throw EArquivo(QStringLiteral("Arquivo fiscal nao gravado: %1").arg(destino));
    PontoFalha("arquivo_fiscal.escrito");
    if (assinar) assinar(temporario);
    PontoFalha("arquivo_fiscal.assinado");
    SubstituirArquivoDuravel(temporario, destino);
}

} // namespace Kestro::PDV::Fiscal
