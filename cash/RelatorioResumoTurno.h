#pragma once
// The shift summary ("Resumo do turno") in 46 columns: a legacy shift's
// sales and withdrawals by payment form, its card totals by network, its
// discounts and final cash total, and the operator's count when the shift was
// closed with one. Shown on screen and printed on the receipt printer.
#include <QList>
#include <QStringList>
#include <functional>

#include "cash/ConferenciaCaixa.h"
#include "cash/DadosTurno.h"

namespace Kestro::PDV::Caixa {

// The questions the report asks (TTurno's, and the facade's stored count).
struct TConsultasRelatorioResumoTurno {
    std::function<QList<TMovimentoResumoTurno>(int Turno, TTipoLancamento Tipo)> ListarVendas;
    std::function<QList<TCartaoResumoTurno>(const TTurnoInfo& Turno, const QString& Tipo)> ListarCartoes;
    std::function<Currency(int Turno, TTipoLancamento Tipo)> TotalTipo;
    std::function<Currency(const TTurnoInfo& Turno, const QString& Tipo)> GetTotalCartoes;
    std::function<int(const TTurnoInfo& Turno, const QString& Tipo)> GetTotalTicketCartoes;
    std::function<Currency(const TTurnoInfo& Turno)> GetTotalDescontosItens;
    std::function<Currency(const TTurnoInfo& Turno)> GetTotalDescontosCupom;
    std::function<TConferenciaTurno(int Turno)> ConsultarConferencia;
};

// Appends the report's lines (without line ends). Names that come from the
// data (forms, networks, station, users) print without "<", ">" and line
// breaks, so the printer never takes them for tags.
void MontarRelatorioResumoTurno(const TTurnoInfo& Turno, const TConsultasRelatorioResumoTurno& Consultas,
                                QStringList& Linhas);

} // namespace Kestro::PDV::Caixa
