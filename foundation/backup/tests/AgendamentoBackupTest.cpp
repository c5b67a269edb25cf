/*
 * Checks the marker numbers and the decision to run, without any real backup. TAgendaTeste stands
 * in for the settings and the clock: its closures read and change its own fields, so markers
 * survive from one ExecutarAgendamentoBackup call to the next, as they would between program
 * starts.
 */
#include <gtest/gtest.h>

#include <map>

#include "foundation/backup/AgendamentoBackup.h"
#include "foundation/core/Excecao.h"

using namespace Kestro::PDV::Configuracao;

TEST(AgendamentoBackup, MarcadoresDoDiaDaSemanaIsoEDoMes) {
    struct TCaso {
        QDate data;
        int dia, semana, mes;
    };
    // The dates sit around year ends, where the ISO week and the calendar year disagree:
    // 2024-12-30 is a Monday and already belongs to week 1 of 2025.
    const TCaso casos[] = {
        {QDate(2026, 12, 5), 5, 49, 12},
        {QDate(2027, 1, 1), 1, 53, 1},  // ISO: 2027-01-01 still belongs to week 53 of 2026
        {QDate(2026, 1, 1), 1, 1, 1},
        {QDate(2024, 12, 30), 30, 1, 12},
    };
    for (const TCaso& c : casos) {
        EXPECT_EQ(MarcadorPeriodoBackup(TPeriodicidadeBackup::pbDiario, c.data), c.dia) << c.data.toString().toStdString();
        EXPECT_EQ(MarcadorPeriodoBackup(TPeriodicidadeBackup::pbSemanal, c.data), c.semana) << c.data.toString().toStdString();
        EXPECT_EQ(MarcadorPeriodoBackup(TPeriodicidadeBackup::pbMensal, c.data), c.mes) << c.data.toString().toStdString();
    }
    // The cast makes a value that no case handles, so the throw after the switch is exercised.
    EXPECT_THROW(MarcadorPeriodoBackup(static_cast<TPeriodicidadeBackup>(7), QDate(2026, 1, 1)), Kestro::EArgumentException);
}

namespace {

// Stored markers start at -1, which matches no day, week or month, so each enabled period is due
// on the first run.
struct TAgendaTeste {
    std::map<TPeriodicidadeBackup, int> Marcadores{
        {TPeriodicidadeBackup::pbDiario, -1}, {TPeriodicidadeBackup::pbSemanal, -1}, {TPeriodicidadeBackup::pbMensal, -1}};
    bool Semanal = true, Mensal = false, Sucesso = true;
    int Execucoes = 0;
    QDate Hoje = QDate(2026, 12, 5);

    // The closures capture this, so the returned schedule must not outlive the object.
    TAgendamentoBackup Agenda() {
        TAgendamentoBackup a;
        a.Hoje = [this] { return Hoje; };
        a.Habilitado = [this](TPeriodicidadeBackup p) {
            return p == TPeriodicidadeBackup::pbDiario || (p == TPeriodicidadeBackup::pbSemanal && Semanal) ||
                   (p == TPeriodicidadeBackup::pbMensal && Mensal);
        };
        a.LerMarcador = [this](TPeriodicidadeBackup p) { return Marcadores[p]; };
        a.GravarMarcador = [this](TPeriodicidadeBackup p, int m) { Marcadores[p] = m; };
        a.Executar = [this] {
            ++Execucoes;
            return Sucesso;
        };
        return a;
    }
};

} // namespace

TEST(AgendamentoBackup, PrimeiraPartidaFazDiarioESemanalESegundaNada) {
    TAgendaTeste t;
    ExecutarAgendamentoBackup(t.Agenda());
    // One run for the day and one for the week; the monthly period is off by default.
    EXPECT_EQ(t.Execucoes, 2);
    EXPECT_EQ(t.Marcadores[TPeriodicidadeBackup::pbDiario], 5);
    EXPECT_EQ(t.Marcadores[TPeriodicidadeBackup::pbSemanal], 49);
    EXPECT_EQ(t.Marcadores[TPeriodicidadeBackup::pbMensal], -1);  // disabled: untouched

    ExecutarAgendamentoBackup(t.Agenda());
    EXPECT_EQ(t.Execucoes, 2);

    // Markers compare only the number: the 5th of the next month counts as done.
    t.Hoje = QDate(2027, 1, 5);
    // The day is 5 again and is skipped, while the week went from 49 to 1, which gives the third
    // run.
    ExecutarAgendamentoBackup(t.Agenda());
    EXPECT_EQ(t.Execucoes, 3);  // only the week changed
}

TEST(AgendamentoBackup, FalhaNaoGravaMarcadorEOPeriodoVoltaNaProximaPartida) {
    TAgendaTeste t;
    t.Sucesso = false;
    ExecutarAgendamentoBackup(t.Agenda());
    EXPECT_EQ(t.Marcadores[TPeriodicidadeBackup::pbDiario], -1);
    EXPECT_EQ(t.Marcadores[TPeriodicidadeBackup::pbSemanal], -1);

    t.Sucesso = true;
    ExecutarAgendamentoBackup(t.Agenda());
    // Two failed runs plus two repeated ones: the failures left both markers at -1, so both
    // periods were due again.
    EXPECT_EQ(t.Execucoes, 4);
    EXPECT_EQ(t.Marcadores[TPeriodicidadeBackup::pbDiario], 5);
}
