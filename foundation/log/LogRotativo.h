#pragma once
// Rolling text log: files "{module}.{number}.{tag}.log" in one folder, the
// current one numbered 00; when it would pass the size limit the numbers move
// up by one and the oldest beyond the file count is deleted.
//
// Any thread may call Registrar; each line goes out in one write under a
// process-wide mutex and an flock on a lock file in the folder, so lines of
// several threads or processes sharing the log never interleave and rotation
// happens once.
#include <QString>
#include <cstdint>
#include <memory>

namespace Kestro::PDV::Infraestrutura {

struct TConfiguracaoLogRotativo {
    QString Pasta;       // created when missing
    QString Modulo;      // usually the executable's name
    QString Tag = QStringLiteral("kestro_pdv");
    int64_t TamanhoMaximo = 1024 * 1024;  // bytes per file
    int QuantidadeArquivos = 100;         // files kept, current included (1..100)
};

class TLogRotativo {
public:
    explicit TLogRotativo(TConfiguracaoLogRotativo configuracao);
    ~TLogRotativo();
    TLogRotativo(const TLogRotativo&) = delete;
    TLogRotativo& operator=(const TLogRotativo&) = delete;

    // Writes one information line (time, thread, level, text, tag). Never throws:
    // a failing disk must not stop the operation being logged.
    void Registrar(const QString& texto) noexcept;

    // Name of the file with the given rotation number (0 = current).
    QString NomeArquivo(int numero) const;
    const TConfiguracaoLogRotativo& Configuracao() const { return FConfiguracao; }

private:
    struct TEstado;
    TConfiguracaoLogRotativo FConfiguracao;
    std::unique_ptr<TEstado> FEstado;
};

} // namespace Kestro::PDV::Infraestrutura
