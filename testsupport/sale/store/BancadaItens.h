#pragma once
// What the item-registration benchmarks share: a large catalogue in the
// database and the table of times per item.
#include <QString>
#include <QStringList>
#include <vector>

#include "foundation/database/Conexao.h"

namespace Kestro::PDV::Vendas::Teste {

struct TOpcoesBancada {
    int Produtos = 50000;
    int Itens = 200;
    bool EscritaSincrona = true;
    // The catalogue loaded through the lookups' own connection after a first
    // lookup on the empty one (a back office's first load).
    bool CargaDepoisDaConsulta = false;
    QString Scripts; // empty: the caller's default
};
// --produtos N, --itens K, --sem-escrita-sincrona, --carga-depois-da-consulta,
// --scripts PASTA; the rest is ignored.
[[nodiscard]] TOpcoesBancada LerOpcoesBancada(const QStringList& argumentos);

// "789" and the product ID in 10 digits.
[[nodiscard]] QString EANCatalogo(int produto);
// Products primeiro .. primeiro+quantidade-1, taxed, in stock, each with one EAN, in one transaction.
void CadastrarCatalogo(BancoDados::TConexao& c, int primeiro, int quantidade);
// Median and p99 of all the times (ms), then of every 20 items in order.
void ImprimirTemposPorItem(const std::vector<double>& tempos);

} // namespace Kestro::PDV::Vendas::Teste
