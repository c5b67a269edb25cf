#pragma once
// IBPT tables of the tests: the header of the first half of 2026 over the
// items given, or a whole table of 500 NCM codes with every rate `aliquota`.
#include "fiscal_maintenance/DadosIBPT.h"

namespace Kestro::Teste {

using PDV::Fiscal::TDadosTabelaIBPT;
using PDV::Fiscal::TItemTabelaIBPT;

inline TDadosTabelaIBPT TabelaIBPT(std::vector<TItemTabelaIBPT> itens, const char* versao) {
    TDadosTabelaIBPT t;
    t.Itens = std::move(itens);
    t.VigenciaInicio = QDate(2026, 1, 1);
    t.VigenciaFim = QDate(2026, 6, 30);
    t.Chave = QStringLiteral("A1B2C3");
    t.Versao = QString::fromLatin1(versao);
    t.Fonte = QStringLiteral("IBPT");
    return t;
}

inline TDadosTabelaIBPT TabelaIBPTInteira(const char* versao, double aliquota) {
    std::vector<TItemTabelaIBPT> itens;
    for (int i = 0; i < 500; ++i) {
        TItemTabelaIBPT item;
        item.Codigo = QString::number(22021000 + i);
        item.FederalNacional = item.FederalImportado = item.Estadual = item.Municipal = aliquota;
        itens.push_back(item);
    }
    return TabelaIBPT(std::move(itens), versao);
}

} // namespace Kestro::Teste
