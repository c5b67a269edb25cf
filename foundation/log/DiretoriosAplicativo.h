#pragma once
// Working folders of the program, all beside the executable, and the build
// stamp taken from a file's modification time.
#include <QString>

#include "foundation/core/ArquivoAtomico.h"  // EArquivo

namespace Kestro::PDV::Infraestrutura {

struct TDiretoriosAplicativoPDV {
    QString Arquivos;  // with trailing '/'
    QString Temas;     // with trailing '/'
    QString Log;       // with trailing '/'
    QString TEF;       // no trailing '/'
    QString Backup;    // no trailing '/'

    // Builds the folder names under `diretorioAplicacao` (a trailing '/' is added when missing).
    static TDiretoriosAplicativoPDV APartirDe(const QString& diretorioAplicacao);
};

// Full path of the running executable (any thread).
QString CaminhoExecutavelPDV();
// Folder of the running executable, with a trailing '/'.
QString DiretorioAplicativoPDV();
TDiretoriosAplicativoPDV DiretoriosAplicativoPDV();

// Each returns the matching folder and creates it (with its parents) when missing.
// Throws Kestro::EArquivo when the folder cannot be created.
QString DiretorioArquivosPDV();
QString DiretorioTemasPDV();
QString DiretorioLogPDV();
QString DiretorioTEFPDV();
QString DiretorioBackupPDV();

// Creates `pasta` with its parents when missing and returns it unchanged.
QString GarantirPasta(const QString& pasta);

// Last-modification time of the file as "YYYY.MM.DD.zzz"; empty when it cannot be read.
QString VersaoExecutavel(const QString& arquivo);

// The folder with a trailing "/".
QString ComBarraFinal(QString pasta);

} // namespace Kestro::PDV::Infraestrutura
