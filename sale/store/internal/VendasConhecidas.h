#pragma once
// The sales a store read or wrote lately on its connection, each with the
// revision and snapshot text it had then. A command that finds the same
// revision and text takes the reading from here instead of parsing the
// snapshot again, and, when this store's projection wrote that revision, it
// also learns what the legacy coupon holds, so the projections write only
// what changed. Every write of a sale raises its revision, so a sale changed
// by anyone else is simply not found; the row version (the transaction that
// last wrote the row) tells the same without reading the snapshot.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

#include "sale/DadosVenda.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Vendas::Interno {

struct TVendaConhecida {
    int Revisao = -1;
    QByteArray Texto;  // DADOS_HISTORICOS as stored (ASCII)
    TDadosVenda Dados; // its reading
    std::optional<TVendaProjetada> Projetada;
    // The transaction that wrote the row's version (RDB$RECORD_VERSION);
    // 0 when unknown. Any other write of the row, a hand edit included,
    // changes it.
    int64_t Versao = 0;
    // ItemParaBytes of each item of Dados, when known.
    QList<QByteArray> ItensJson;
};

class TVendasConhecidas {
public:
    // The sale when it is known at this revision with this stored text.
    [[nodiscard]] const TVendaConhecida* Achar(const QString& id, int revisao, const QString& texto) const;
    // The sale when known, whatever its revision.
    [[nodiscard]] const TVendaConhecida* Achar(const QString& id) const;
    void Lembrar(TVendaConhecida venda);
    void Esquecer(const QString& id) { FVendas.remove(id); }
    void Limpar() { FVendas.clear(); }

    // The data as the snapshot reader gives them back (moments in local time
    // to the millisecond), so a remembered reading equals a fresh one.
    [[nodiscard]] static TDadosVenda ComoLida(TDadosVenda dados);
    // A snapshot text read from the row as the bytes the writer would have
    // stored, when it is ASCII; nothing otherwise (a hand edit), so it is
    // not remembered.
    [[nodiscard]] static std::optional<QByteArray> BytesGravados(const QString& texto);

private:
    static constexpr int Limite = 8; // a checkout works on one or two sales at a time
    QHash<QString, TVendaConhecida> FVendas;
};

} // namespace Kestro::PDV::Vendas::Interno
