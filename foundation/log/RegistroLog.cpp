/*
 * Keeps the process-wide log writer and build stamp, and passes formatted lines to the writer.
 * RegistrarLogPDV fetches the writer, creating a default one on first use, adds category and
 * stamp, and calls Registrar on it. One mutex guards both shared values but is not held during the
 * write, so a slow disk does not block those who only read or set them.
 */
#include "foundation/log/RegistroLog.h"

#include <QFileInfo>
#include <mutex>

#include "foundation/log/DiretoriosAplicativo.h"

namespace Kestro::PDV::Infraestrutura {

namespace {

constexpr int LarguraCategoria = 15;

struct TEstadoLog {
    std::mutex Mutex;
    std::shared_ptr<TLogRotativo> Escritor;
    QString Versao;
};

TEstadoLog& Estado() {
    // Built on the first call, which the language makes safe between threads, so logging works
    // even during static initialisation.
    static TEstadoLog estado;
    return estado;
}

TConfiguracaoLogRotativo ConfiguracaoPadrao() {
    TConfiguracaoLogRotativo c;
    c.Pasta = DiretoriosAplicativoPDV().Log;
    c.Modulo = QFileInfo(CaminhoExecutavelPDV()).completeBaseName();
    return c;
}

std::shared_ptr<TLogRotativo> Escritor() {
    TEstadoLog& e = Estado();
    std::lock_guard lock(e.Mutex);
    if (!e.Escritor) e.Escritor = std::make_shared<TLogRotativo>(ConfiguracaoPadrao());
    return e.Escritor;
}

} // namespace

QString FormatarLinhaLog(const QString& texto, const QString& categoria, const QString& versao) {
    QString cat = categoria.trimmed();
    if (cat.isEmpty()) cat = QStringLiteral("GERAL");
    // Cut first, then padded, so the field is 15 wide in either case: "VENDAS" gets nine spaces.
    cat = cat.left(LarguraCategoria).leftJustified(LarguraCategoria, QLatin1Char(' '));
    const QString parteVersao = versao.trimmed().isEmpty() ? QString() : QStringLiteral(" ") + versao + QStringLiteral(" ");
    return QStringLiteral("[") + cat + parteVersao + QStringLiteral("] ") + texto;
}

void DefinirVersaoLog(const QString& versao) {
    std::lock_guard lock(Estado().Mutex);
    Estado().Versao = versao;
}

QString VersaoLog() {
    std::lock_guard lock(Estado().Mutex);
    return Estado().Versao;
}

TLogRotativo& LoggerPDV() {
    // The writer stays alive until EncerrarLogPDV; callers keep no reference past it.
    return *Escritor();
}

void IniciarLoggerPDV(const TConfiguracaoLogRotativo& configuracao) {
    // Built before the lock is taken, because the constructor creates the folder on disk.
    auto novo = std::make_shared<TLogRotativo>(configuracao);
    std::lock_guard lock(Estado().Mutex);
    Estado().Escritor = std::move(novo);
}

void EncerrarLogPDV() {
    std::lock_guard lock(Estado().Mutex);
    // A write in progress keeps its own reference and finishes. A later log call creates a writer
    // again, with the default settings and no build stamp.
    Estado().Escritor.reset();
    Estado().Versao.clear();
}

void RegistrarLogPDV(const QString& texto, const QString& categoria) {
    const auto escritor = Escritor();  // held for the write even if replaced meanwhile
    // Escritor and VersaoLog each lock and release the mutex. It is not recursive, so neither may
    // be called while holding it.
    escritor->Registrar(FormatarLinhaLog(texto, categoria, VersaoLog()));
}

void RegistrarLogDTX(const QString& texto) { RegistrarLogPDV(texto, QStringLiteral("DTX")); }
void RegistrarLogDRX(const QString& texto) { RegistrarLogPDV(texto, QStringLiteral("DRX")); }
void RegistrarLogNFCe(const QString& texto) { RegistrarLogPDV(texto, QStringLiteral("NFCe")); }

} // namespace Kestro::PDV::Infraestrutura
