/*
 * Groups approved payments by means, then hands out the change in one pass, carrying what is left
 * to the next means.
 */
#include "sale/store/internal/FormasPagamento.h"

#include <QMap>

namespace Kestro::PDV::Vendas::Interno {

TRepartoTroco RepartirTroco(const TDadosVenda& dados, Currency troco) {
    QMap<int, TFormaAprovada> porForma;
    for (const auto& p : dados.Pagamentos) {
        if (p.Estado != TEstadoPagamento::epAprovado) continue;
        TFormaAprovada& f = porForma[p.IDFinalizadora];
        f.Finalizadora = p.IDFinalizadora;
        f.Aprovado += p.Valor;
        if (p.Meio == TMeioPagamentoVenda::mpDinheiro) f.Dinheiro += p.Valor;
    }
    TRepartoTroco r;
    Currency restante = troco;
    for (TFormaAprovada f : porForma) {
        // With 20.00 cash in means 1, 50.00 in means 3 and 30.00 of change, they give 20.00 and
        // 10.00, leaving nothing uncovered.
        f.Troco = restante < f.Dinheiro ? restante : f.Dinheiro;
        restante -= f.Troco;
        r.Formas.append(f);
    }
    r.TrocoSemCobertura = restante;
    return r;
}

} // namespace Kestro::PDV::Vendas::Interno
