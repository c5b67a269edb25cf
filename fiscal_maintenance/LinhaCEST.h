#pragma once
// The CEST codes of NCM rows, from the text file "TAB_CEST.txt" the back
// office drops into the terminal's RECEBER folder: one line per NCM, three
// fields separated by "|" (NCM, exception, CEST; a field may be quoted). The
// file is applied once, at the main window's first show, and deleted after a
// run without errors; with errors it stays for the next start.
#include <QString>

#include "foundation/database/Conexao.h"
#include "foundation/database/ScriptSql.h"

namespace Kestro::PDV::Fiscal {

// The real file holds some thousands of lines of about 30 bytes; a file of
// more than this is refused unread.
inline constexpr qint64 TamanhoMaximoTabelaCEST = 4 * 1024 * 1024;

struct TLinhaCEST {
    QString NCM;     // key form (FormatarCodigoNCM)
    QString Excecao; // as written
    QString CEST;    // the third field's digits
};

// True, with the line's values, when it has exactly three fields.
bool LerLinhaCEST(const QString& linha, TLinhaCEST& resultado);

// "TAB_CEST.txt" in the folder RECEBER of the application folder.
QString ArquivoTabelaCEST(const QString& pastaAplicacao);

// Sets CEST of the TB_IBPT row (table 0, the NCM, the exception) of every
// line LerLinhaCEST accepts, as one script "TAB_CEST.txt" of the runner on the
// connection (the values bound, never written into the text). Nothing when
// the file or the runner is missing, the file is empty or no line is
// accepted. The file is read with LerArquivoRegular (no link, no FIFO, at
// most TamanhoMaximoTabelaCEST): EKacIBPTax with its text otherwise. The file
// is deleted only when the run reports no error; the run's output and errors
// go where the runner writes them.
void ImportarTabelaCEST(BancoDados::TExecutorScript* script, BancoDados::TConexao& conexao, const QString& arquivo);

} // namespace Kestro::PDV::Fiscal
