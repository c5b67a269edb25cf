/*
 * Reduces a date to one number per backup period and calls the backup closure for each enabled
 * period whose number differs from the stored one. The closures hold all the state, so a run
 * depends only on what they return.
 */
#include "foundation/backup/AgendamentoBackup.h"

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Configuracao {

int MarcadorPeriodoBackup(TPeriodicidadeBackup periodo, const QDate& data) {
    switch (periodo) {
    case TPeriodicidadeBackup::pbDiario: return data.day();
    case TPeriodicidadeBackup::pbSemanal: return data.weekNumber();
    case TPeriodicidadeBackup::pbMensal: return data.month();
    }
    // Reached only by a value cast from outside the enum, since each named period returns above.
    throw Kestro::EArgumentException(QStringLiteral("Periodicidade de backup invalida"));
}

void ExecutarAgendamentoBackup(const TAgendamentoBackup& agenda) {
    for (const auto periodo : {TPeriodicidadeBackup::pbDiario, TPeriodicidadeBackup::pbSemanal,
                               TPeriodicidadeBackup::pbMensal}) {
        if (!agenda.Habilitado(periodo)) continue;
        const int marcador = MarcadorPeriodoBackup(periodo, agenda.Hoje());
        if (marcador == agenda.LerMarcador(periodo)) continue;
        if (agenda.Executar()) agenda.GravarMarcador(periodo, marcador);
    }
}

} // namespace Kestro::PDV::Configuracao
