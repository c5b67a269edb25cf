#pragma once
// When the database backups are due: once a day and, when enabled, once an
// ISO week and once a month. Each period remembers the marker (day of the
// month, week number, month) of its last successful backup.
#include <QDate>
#include <functional>

namespace Kestro::PDV::Configuracao {

enum class TPeriodicidadeBackup { pbDiario, pbSemanal, pbMensal };

struct TAgendamentoBackup {
    std::function<QDate()> Hoje;
    std::function<bool(TPeriodicidadeBackup)> Habilitado;
    std::function<int(TPeriodicidadeBackup)> LerMarcador;
    std::function<void(TPeriodicidadeBackup, int)> GravarMarcador;
    // Runs one backup; true when it succeeded (or today's archive already existed).
    std::function<bool()> Executar;
};

// Daily: day of the month; weekly: ISO week (1..53); monthly: month (1..12).
// EArgumentException "Periodicidade de backup invalida" for anything else.
int MarcadorPeriodoBackup(TPeriodicidadeBackup periodo, const QDate& data);

// For daily, weekly, monthly in this order: when enabled and today's marker
// differs from the stored one, runs the backup and stores today's marker only
// when the backup succeeded, so a failed period is tried again at the next start.
// Runs on the caller's thread; raises what the closures raise.
void ExecutarAgendamentoBackup(const TAgendamentoBackup& agenda);

} // namespace Kestro::PDV::Configuracao
