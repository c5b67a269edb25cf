/*
 * Fills a temporary file through one callback, signs it through another and moves it over the
 * target; a separate sweep clears temporaries that earlier runs left behind. Both share one
 * process-wide counter, which stays raised for as long as a write lasts and makes the sweep stand
 * back. The sweep's first pattern has to keep matching the names built here.
 */
#include "fiscal_files/ArquivoFiscal.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUuid>
#include <atomic>

#include "foundation/core/ArquivoAtomico.h"
#include "foundation/core/PontoFalha.h"

namespace Kestro::PDV::Fiscal {

namespace {
// Fiscal files being written in this process: their temporaries are alive.
std::atomic<int> GGravacoes{0};
} // namespace

TGravacaoFiscalViva::TGravacaoFiscalViva() { ++GGravacoes; }
TGravacaoFiscalViva::~TGravacaoFiscalViva() { --GGravacoes; }

QString NomeTemporarioArquivoFiscal(const QString& destino) {
    return destino + u'.' + QUuid::createUuid().toString(QUuid::WithBraces) + QStringLiteral(".tmp");
}

void GravarArquivoFiscal(const QString& destino, const TEtapaArquivoFiscal& escrever,
                         const TEtapaArquivoFiscal& assinar) {
    const QString temporario = NomeTemporarioArquivoFiscal(destino);
    // Declared before the remover and so destroyed after it: the count drops only once the
    // temporary is gone.
    const TGravacaoFiscalViva viva;
    struct TRemover {
        const QString& Arquivo;
        ~TRemover() {
            // After a successful move the name is free and nothing happens; on an exception this
            // clears what the callbacks left.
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

int RemoverTemporariosArquivosFiscais(const QString& pasta) {
    // The 36 characters are a GUID without its braces, as in "x.txt.{...}.tmp"; a plain "x.tmp"
    // does not match and stays.
    static const QRegularExpression arquivo(QStringLiteral("^.+\\.\\{[0-9A-Fa-f-]{36}\\}\\.tmp$"));
    static const QRegularExpression xml(QStringLiteral("^\\..+\\.xml\\.[0-9A-Fa-f]{32}\\.tmp$"));
    static const QRegularExpression xmlSC(QStringLiteral(
        "^.+\\.xml\\.[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\.tmp$"));
    if (GGravacoes.load() > 0) return 0;
    const QDir dir(pasta);
    int removidos = 0;
    for (const QString& nome : dir.entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden))
        if ((arquivo.match(nome).hasMatch() || xml.match(nome).hasMatch() || xmlSC.match(nome).hasMatch()) &&
            QFile::remove(dir.filePath(nome)))
            ++removidos;
    return removidos;
}

} // namespace Kestro::PDV::Fiscal
