#pragma once
// The schema-update module: brings the local database to the one version this
// build is made for by running the "UP*.SQL" files of the SCRIPTS folder,
// refuses to go on with any other version, runs imports through its script
// engine and makes the daily database backups. Created by the program's
// start-up before every other data module; lives until the program ends.
//
// Scripts: the four characters after "UP" in a file name are the version the
// file brings the database to. Versions below 2093 are legacy scripts run as
// they are (a failing statement is logged and the run goes on); from 2093 on
// each file is one guarded step (ExecutarScriptVersao). On a database at
// 2210, every start then creates what the legacy scripts create and the
// database lacks, and runs the object check of UP2210.SQL, in one
// transaction (CompletarEsquema). Everything that happens goes to the dated
// update log "ATUBD_yyyymmdd.LOG" of the LOG folder.
//
// Threads: migrations and imports on the calling thread (the main thread
// during start-up); the backup runs in a thread of its own with its own
// service connection. Nothing here logs the password.
#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "foundation/backup/BackupBanco.h"
#include "foundation/config/SecoesConfigFile.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/database/Conexao.h"
#include "foundation/database/ScriptSql.h"

namespace Kestro::PDV::Composicao {

inline constexpr int VersaoBancoExigida = 2210;
inline constexpr int PrimeiraVersaoProtegida = 2093;

inline constexpr char MensagemVersaoNaoSuportada[] =
    "Versão do Banco de dados atual não suportada pelo aplicativo, informe ao suporte técnico Kestro.";

// Raised when the fatal-exit port returns instead of ending the process, so
// the program never goes on with a database of another version.
class EVersaoBancoNaoSuportada : public Kestro::Exception {
public:
    using Exception::Exception;
};

// What the module needs from the program; empty members take the defaults.
struct TPortasAtualizacaoBanco {
    // Start-up status (text, stage); default: nothing.
    std::function<void(const QString&, int)> InformarStatus;
    // Ends the process with the message; default: general log, stderr, exit(1).
    std::function<void(const QString&)> EncerrarFatal;
    std::function<QDateTime()> Agora;
    // Where the terminal's default database lives (DADOS/KESTRO_PDV.FDB); default: the executable's folder.
    QString PastaAplicacao;
    QString PastaScripts;  // default: SCRIPTS beside the executable
    QString PastaLog;      // default: the LOG folder beside the executable
    QString PastaBackup;   // default: the BACKUP folder beside the executable
    // How long a step waits for another terminal that holds the version row.
    int EsperaOutraAtualizacaoMs = 120000;
};

// pastaLog + "ATUBD_" + yyyymmdd + ".LOG"; without pastaLog the LOG folder beside the executable.
QString NomeLogAtualizacao(const QDate& data = Kestro::Relogio::Hoje(), const QString& pastaLog = {});

class TDtmBancoDadosAtualizacao {
public:
    explicit TDtmBancoDadosAtualizacao(TPortasAtualizacaoBanco portas = {});
    ~TDtmBancoDadosAtualizacao();  // waits for a backup still running
    TDtmBancoDadosAtualizacao(const TDtmBancoDadosAtualizacao&) = delete;
    TDtmBancoDadosAtualizacao& operator=(const TDtmBancoDadosAtualizacao&) = delete;

    // Keeps the local-connection and backup sections (not owned; they must outlive the module).
    void Configurar(Configuracao::TConfigFile_Conexao& conexao, Configuracao::TConfigFile_Backup& backup);

    // Applies every pending script, completes the schema of a database at
    // 2210 (EEsquemaIncompleto when that fails: nothing of it is kept), then
    // requires version 2210 (fatal exit otherwise). Raises the first failure
    // after closing the connection and writing the update log: the steps
    // committed before it stay.
    void VerificarVersaoEAtualizar();
    // Ends the process (fatal-exit port) unless the database is at 2210.
    void VerificarVersaoSuportadaBancoDados();
    // The same scripts on a database just created (not the configured one,
    // which the start-up moves it over once it is complete): raises the first
    // failure, and EVersaoBancoNaoSuportada when the scripts do not bring it
    // to 2210, instead of ending the process. The connection to it is closed
    // at the end whatever happens.
    void AtualizarBancoNovo(const BancoDados::TParametrosConexao& banco);
    // The current version, creating TB_CONTROLE at 0 when missing; the last
    // version read while the connection is closed.
    int GetVersaoAtualBD();

    // Runs an import with the module's script engine on its connection (opened
    // on demand) and appends its output to the update log file; a failure of
    // the import is appended there instead of being raised.
    using TImportacao = std::function<void(BancoDados::TExecutorScript& script, BancoDados::TConexao& conexao)>;
    void ExecutarImportacao(const TImportacao& importar);

    // Console of the script engine: echo, error and command lines go to the update log.
    void ScriptConsolePut(BancoDados::TTipoSaidaScript tipo, const QString& mensagem);
    const QStringList& LogAtualizacao() const { return FLogAtualizacao; }

    // Backups. IniciarThreadBackup keeps the CNPJ and the terminal ("%.3d")
    // and runs the schedule in a background thread; returns at once.
    void IniciarThreadBackup(const QString& cnpj, int numeroTerminal);
    // Waits for the background backup (shutdown, tests).
    void AguardarBackup();
    // One backup run with the module's context; true when today's archive exists.
    bool BackupDatabase();
    // The context of one run (the real file system, the services API backup, ZIP).
    Configuracao::TContextoBackupBanco ContextoBackup();

private:
    void AbrirConexao();
    void FecharConexao();
    BancoDados::TParametrosConexao Parametros() const;
    QDateTime Agora() const;
    void RegistrarAtualizacao(const QString& texto);
    void GravarLogAtualizacao();
    void AplicarScript(const QString& arquivo, int versao);
    // Every pending script; closes the connection and writes the update log,
    // then raises the first failure.
    void AplicarScriptsPendentes();
    void CompletarEsquemaExigido(const QFileInfoList& arquivos);
    // Runs `passo`, waiting while another terminal holds the version row.
    void AguardandoOutraAtualizacao(const std::function<void()>& passo);
    void RegistrarBackup(const QString& texto, bool erro);

    TPortasAtualizacaoBanco FPortas;
    Configuracao::TConfigFile_Conexao* FConfigConexao = nullptr;
    Configuracao::TConfigFile_Backup* FConfigBackup = nullptr;
    std::unique_ptr<BancoDados::TConexao> FConexao;
    std::optional<BancoDados::TParametrosConexao> FBancoNovo; // while AtualizarBancoNovo runs
    QStringList FLogAtualizacao;
    QStringList FLogBackup;
    std::mutex FMutexBackup;
    QString FCNPJEstabelecimento;
    QString FNumeroPDV;
    int FVersaoAtualBD = 0;
    std::thread FThreadBackup;
};

} // namespace Kestro::PDV::Composicao
