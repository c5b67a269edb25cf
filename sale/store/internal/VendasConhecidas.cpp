/*
 * Keeps a small hash of sale readings by ID and hands them out as pointers into it, which must not
 * be kept across a later Lembrar, Esquecer or Limpar.
 */
#include "sale/store/internal/VendasConhecidas.h"

#include "sale/DataHora.h"

namespace Kestro::PDV::Vendas::Interno {

const TVendaConhecida* TVendasConhecidas::Achar(const QString& id, int revisao, const QString& texto) const {
    const auto it = FVendas.constFind(id);
    if (it == FVendas.constEnd() || it->Revisao != revisao || texto != QLatin1StringView(it->Texto)) return nullptr;
    return &*it;
}

const TVendaConhecida* TVendasConhecidas::Achar(const QString& id) const {
    const auto it = FVendas.constFind(id);
    return it == FVendas.constEnd() ? nullptr : &*it;
}

void TVendasConhecidas::Lembrar(TVendaConhecida venda) {
    // A ninth sale empties the whole hash instead of evicting one entry; replacing a known ID does
    // not.
    if (FVendas.size() >= Limite && !FVendas.contains(venda.Dados.ID)) FVendas.clear();
    // Copied first, because venda is moved from in the insert.
    const QString id = venda.Dados.ID;
    FVendas.insert(id, std::move(venda));
}

TDadosVenda TVendasConhecidas::ComoLida(TDadosVenda dados) {
    dados.CriadaEm = MsParaDataHora(DataHoraParaMs(dados.CriadaEm));
    dados.CanceladaEm = MsParaDataHora(DataHoraParaMs(dados.CanceladaEm));
    return dados;
}

std::optional<QByteArray> TVendasConhecidas::BytesGravados(const QString& texto) {
    for (const QChar c : texto)
        if (c.unicode() >= 128) return std::nullopt;
    return texto.toLatin1();
}

} // namespace Kestro::PDV::Vendas::Interno
