#pragma once
// The shared writer of dated log files ("ATUBD_20261226.LOG",
// "backup_20261226.log"): several threads and processes may append to the same
// file. Writers of one file are serialised by an exclusive lock on a lock file
// named after the file's full path, so every form of the path meets the same
// lock; the lock dies with its process, so a crashed writer never blocks the
// next one. Each append replaces the whole file (temporary, flush, rename):
// a reader never sees half a write.
#include <QString>

#include "foundation/core/ArquivoAtomico.h"  // EArquivo

namespace Kestro::PDV::Infraestrutura {

// How long a writer waits for the lock of a file.
inline constexpr int EsperaArquivoLogMs = 5000;

// "Kestro.PDV.ArquivoLog." + SHA-256 (lower-case hex) of the UTF-8 bytes of
// the upper-cased full path. EArgumentException for an empty path.
QString NomeTravaArquivoLog(const QString& arquivo);

// Holds the lock of one log file while it lives. Raises EArquivo
// "Arquivo de log ocupado por outra gravacao." when it cannot be had within
// esperaMs (any thread; blocks up to esperaMs).
class TTravaArquivoLog {
public:
    explicit TTravaArquivoLog(const QString& arquivo, int esperaMs = EsperaArquivoLogMs);
    ~TTravaArquivoLog();
    TTravaArquivoLog(const TTravaArquivoLog&) = delete;
    TTravaArquivoLog& operator=(const TTravaArquivoLog&) = delete;

private:
    int FDescritor = -1;
};

// Appends texto (no separator is added; callers end it with CR LF) to the file,
// creating its folder when missing. The file is rewritten in UTF-8 with a
// byte-order mark; an existing file without one is read as UTF-8 when valid,
// else as Windows-1252. Any thread; blocks up to esperaMs for the lock.
// Raises EArquivo (busy, or the system's error) and EArgumentException.
void GravarArquivoLog(const QString& arquivo, const QString& texto, int esperaMs = EsperaArquivoLogMs);

} // namespace Kestro::PDV::Infraestrutura
