#pragma once
// The approved payments of a sale grouped by payment means (TB_FINALIZADORA
// id), with the sale's change shared over them in ascending means order,
// each means giving at most its cash part. The coupon projection and the
// cash movement of a cancellation both use this one rule.
#include <QList>

#include "sale/DadosVenda.h"

namespace Kestro::PDV::Vendas::Interno {

struct TFormaAprovada {
    int Finalizadora = 0;
    Currency Aprovado; // sum of the approved payments of the means
    Currency Dinheiro; // of which paid in cash (mpDinheiro)
    Currency Troco;    // the part of the sale's change given from it
};

struct TRepartoTroco {
    QList<TFormaAprovada> Formas; // ascending Finalizadora
    Currency TrocoSemCobertura;   // change no cash part could take
};

TRepartoTroco RepartirTroco(const TDadosVenda& dados, Currency troco);

} // namespace Kestro::PDV::Vendas::Interno
