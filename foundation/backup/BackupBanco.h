#pragma once
// One backup run of the terminal's database: the database backup file
// "BACKUP_BD.fbk" packed into "DB_{CNPJ}_{terminal}_{yyyymmdd}.zip" in the
// local backup folder, then copied, never over an existing file, to the
// configured folder (meant to be another disk or machine). The run works
// through the closures of its context, so it does not depend on the file
// system or the database directly.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>

namespace Kestro::PDV::Configuracao {

// Copies origem to destino without overwriting; false with the system's error
// text (also when destino exists).
using TCopiarBackup = std::function<bool(const QString& origem, const QString& destino, QString& erro)>;

struct TContextoBackupBanco {
    QString CNPJ;
    QString Terminal;  // three digits
    std::function<QDateTime()> Agora;
    std::function<QString()> PastaLocal;
    std::function<QString()> PastaCopia;  // empty: no copy
    std::function<bool(const QString&)> ArquivoExiste;
    std::function<bool(const QString&)> DiretorioExiste;
    std::function<void(const QString&)> ExcluirArquivo;  // failures ignored
    std::function<void(const QString& arquivo)> GerarArquivo;  // the database backup
    // Creates the archive holding the file under the given name.
    std::function<void(const QString& arquivoZip, const QString& arquivo, const QString& nomeInterno)> Compactar;
    TCopiarBackup CopiarSemSobrescrever;
    // A line of the detailed backup log (written only when detailed logging is on).
    std::function<void(const QString&)> Registrar;
    // A failure: always written.
    std::function<void(const QString&)> RegistrarErro;
};

inline constexpr char NomeArquivoBackupBanco[] = "BACKUP_BD.fbk";

// "DB_" + CNPJ + "_" + terminal + "_" + yyyymmdd + ".zip"
QString NomeArquivoZipBackup(const QString& cnpj, const QString& terminal, const QDate& data);

// Makes today's archive unless it exists; copies a new archive to the copy
// folder. Nothing escapes: a failure goes to RegistrarErro as
// "Erro durante processo de backup: " + message. True when today's archive
// exists at the end (made now or before), false after a failure.
bool ExecutarBackupBanco(const TContextoBackupBanco& contexto);

// pastaLog + "backup_" + yyyymmdd + ".log"; without pastaLog the LOG folder beside the executable.
QString NomeLogBackup(const QDate& data, const QString& pastaLog = {});

// A new ZIP archive with one deflated file. It is written under a temporary
// name beside the target and renamed only once complete, so a failed run never
// leaves an archive that looks finished. Raises Kestro::EArquivo.
void CompactarArquivoZip(const QString& arquivoZip, const QString& arquivo, const QString& nomeInterno);

// Copies without ever replacing destino: the copy goes to a temporary beside it
// and is linked to its name only when complete. False with the system's
// message (EEXIST's when destino exists).
bool CopiarArquivoSemSobrescrever(const QString& origem, const QString& destino, QString& erro);

} // namespace Kestro::PDV::Configuracao
