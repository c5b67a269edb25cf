#pragma once
// The program's one rolling log. Any thread may log; lines carry a category
// (padded to 15) and the build stamp set at start-up.
//
//   RegistrarLogPDV("Venda concluida", "VENDAS");
//   -> "... [INFO    ] [VENDAS          2026.12.16.123 ] Venda concluida [kestro_pdv]"
#include <QString>
#include <memory>

#include "foundation/log/LogRotativo.h"

namespace Kestro::PDV::Infraestrutura {

// "[" + category (trimmed, "GERAL" when empty, cut and padded to 15) +
// (" " + versao + " " when versao is not blank) + "] " + texto.
QString FormatarLinhaLog(const QString& texto, const QString& categoria, const QString& versao);

// Build stamp written into every later line (start-up sets it first).
void DefinirVersaoLog(const QString& versao);
QString VersaoLog();

// The shared writer: on first use, LOG folder beside the executable, module =
// the executable's name, tag "kestro_pdv", 1024 KB x 100 files.
TLogRotativo& LoggerPDV();
// Replaces the shared writer (start-up with another folder, tests).
void IniciarLoggerPDV(const TConfiguracaoLogRotativo& configuracao);
// Releases the writer and clears the build stamp (end of the program).
void EncerrarLogPDV();

void RegistrarLogPDV(const QString& texto, const QString& categoria = {});
void RegistrarLogDTX(const QString& texto);   // sending to the back office
void RegistrarLogDRX(const QString& texto);   // import from the back office
void RegistrarLogNFCe(const QString& texto);  // events of the fiscal component

} // namespace Kestro::PDV::Infraestrutura
