// The backup side of the schema-update module.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "foundation/backup/AgendamentoBackup.h"
#include "foundation/database/Backup.h"
#include "foundation/log/ArquivoLog.h"
#include "foundation/log/DiretoriosAplicativo.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/migrations/AtualizacaoBanco.h"

namespace Kestro::PDV::Composicao {

using Configuracao::TPeriodicidadeBackup;

// Only adds a time-stamped line to FLogBackup; BackupDatabase writes the lines to disk once the
// run is over. Without a backup configuration only errors are kept.
void TDtmBancoDadosAtualizacao::RegistrarBackup(const QString& texto, bool erro) {
    // Failures are always written; the rest only with detailed logging on.
    if (!erro && !(FConfigBackup && FConfigBackup->LogDetalhado())) return;
    std::lock_guard lock(FMutexBackup);
    FLogBackup << Agora().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(" -  ") + texto;
}

// Gathers what the backup routine needs as values and callbacks. The callbacks capture this, so
// the context must not outlive the object, while the CNPJ and terminal are taken as they stand at
// the call and must be set before it.
Configuracao::TContextoBackupBanco TDtmBancoDadosAtualizacao::ContextoBackup() {
    Configuracao::TContextoBackupBanco c;
    c.CNPJ = FCNPJEstabelecimento;
    c.Terminal = FNumeroPDV;
    c.Agora = [this] { return Agora(); };
    c.PastaLocal = [this] {
        return FPortas.PastaBackup.isEmpty() ? Infraestrutura::DiretorioBackupPDV()
                                             : Infraestrutura::GarantirPasta(FPortas.PastaBackup);
    };
    c.PastaCopia = [this] {
        // An empty path stands for "no copy folder" in both cases, but only the folder that could
        // not be obtained leaves an error in the log.
        if (!FConfigBackup) return QString();
        try {
            return FConfigBackup->DiretorioBackup();
        } catch (const Kestro::EArquivo&) {
            // A folder that cannot even be created (a missing drive) is reported as missing.
            RegistrarBackup(QStringLiteral("Diretório configurado não existe!"), true);
            return QString();
        }
    };
    c.ArquivoExiste = [](const QString& a) { return QFileInfo(a).isFile(); };
    c.DiretorioExiste = [](const QString& d) { return QFileInfo(d).isDir(); };
    c.ExcluirArquivo = [](const QString& a) { QFile::remove(a); };
    c.GerarArquivo = [this](const QString& arquivo) {
        RegistrarBackup(QStringLiteral("INICIANDO BACKUP..."), false);
        BancoDados::TOpcoesBackup opcoes;
        opcoes.IgnorarLimbo = true;
        opcoes.SemColetaLixo = true;
        opcoes.Verboso = true;
        // Each line of the verbose output goes through RegistrarBackup as a non-error, so it is
        // kept only with detailed logging on. If the backup throws, the closing "FINALIZADO." line
        // is not added.
        BancoDados::FazerBackup(Parametros(), arquivo, opcoes, [this](const QString& linha) { RegistrarBackup(linha, false); });
        RegistrarBackup(QStringLiteral("FINALIZADO."), false);
    };
    c.Compactar = Configuracao::CompactarArquivoZip;
    c.CopiarSemSobrescrever = Configuracao::CopiarArquivoSemSobrescrever;
    c.Registrar = [this](const QString& t) { RegistrarBackup(t, false); };
    c.RegistrarErro = [this](const QString& t) { RegistrarBackup(t, true); };
    return c;
}

// Returns the result of the backup alone: a log that cannot be written is noted in the general log
// and does not turn a good backup into a failed one.
bool TDtmBancoDadosAtualizacao::BackupDatabase() {
    {
        // The lock ends with this block, before the backup starts, because RegistrarBackup takes
        // the same mutex for every line it adds.
        std::lock_guard lock(FMutexBackup);
        FLogBackup.clear();
    }
    const bool ok = Configuracao::ExecutarBackupBanco(ContextoBackup());
    QStringList linhas;
    {
        // Copies the lines so that the file is written without holding the mutex.
        std::lock_guard lock(FMutexBackup);
        linhas = FLogBackup;
    }
    if (!linhas.isEmpty()) {
        try {
            Infraestrutura::GravarArquivoLog(Configuracao::NomeLogBackup(Agora().date(), FPortas.PastaLog),
                                             linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        } catch (const std::exception& e) {
            Infraestrutura::RegistrarLogPDV(QStringLiteral("Falha ao gravar o log de backup: ") + MensagemExcecao(e));
        }
    }
    return ok;
}

void TDtmBancoDadosAtualizacao::IniciarThreadBackup(const QString& cnpj, int numeroTerminal) {
    // An earlier run must end first: its thread reads the two fields set below, and assigning to a
    // std::thread that is still joinable terminates the process.
    AguardarBackup();
    FCNPJEstabelecimento = cnpj;
    // Pads to three digits: terminal 7 becomes "007", while 1234 stays "1234".
    FNumeroPDV = QStringLiteral("%1").arg(numeroTerminal, 3, 10, QLatin1Char('0'));
    FThreadBackup = std::thread([this] {
        // An exception that leaves a thread's function ends the process, so failures are logged
        // here instead. The caller of IniciarThreadBackup does not hear of them.
        try {
            Configuracao::TAgendamentoBackup agenda;
            agenda.Hoje = [this] { return Agora().date(); };
            agenda.Habilitado = [this](TPeriodicidadeBackup p) {
                switch (p) {
                case TPeriodicidadeBackup::pbDiario: return FConfigBackup->BackupDiario();
                case TPeriodicidadeBackup::pbSemanal: return FConfigBackup->BackupSemanal();
                case TPeriodicidadeBackup::pbMensal: return FConfigBackup->BackupMensal();
                }
                return false;
            };
            // A marker holds the day, week or month value kept in the configuration for that
            // period; the schedule reads it here and stores it through GravarMarcador.
            agenda.LerMarcador = [this](TPeriodicidadeBackup p) {
                switch (p) {
                case TPeriodicidadeBackup::pbDiario: return FConfigBackup->DiaAtual();
                case TPeriodicidadeBackup::pbSemanal: return FConfigBackup->SemanaAtual();
                case TPeriodicidadeBackup::pbMensal: return FConfigBackup->MesAtual();
                }
                return -1;
            };
            agenda.GravarMarcador = [this](TPeriodicidadeBackup p, int m) {
                switch (p) {
                case TPeriodicidadeBackup::pbDiario: FConfigBackup->SetDiaAtual(m); break;
                case TPeriodicidadeBackup::pbSemanal: FConfigBackup->SetSemanaAtual(m); break;
                case TPeriodicidadeBackup::pbMensal: FConfigBackup->SetMesAtual(m); break;
                }
            };
            // Runs on this thread, and its result goes back to the schedule.
            agenda.Executar = [this] { return BackupDatabase(); };
            // Has to come before the schedule runs, since the callbacks above use FConfigBackup
            // without checking it. The exception is caught just below and logged.
            if (!FConfigBackup) throw Kestro::EInvalidOpException(QStringLiteral("Atualizacao do banco nao configurada"));
            Configuracao::ExecutarAgendamentoBackup(agenda);
        } catch (const std::exception& e) {
            Infraestrutura::RegistrarLogPDV(QStringLiteral("Falha no agendamento do backup: ") + MensagemExcecao(e));
        }
    });
}

// Blocks until the running backup ends. It can be called at any time and repeatedly from the
// owning thread: a thread that never started or was already joined is not joinable.
void TDtmBancoDadosAtualizacao::AguardarBackup() {
    if (FThreadBackup.joinable()) FThreadBackup.join();
}

} // namespace Kestro::PDV::Composicao
