#pragma once
// The terminal's commercial situation for the local web service's status
// route: terminal, operator signed in, the fiscal day and the sale selected at
// the checkout, checked to belong together, and its JSON (version 1).
#include <QString>
#include <functional>

#include "sale/DadosVenda.h"
#include "sale/EstadoDia.h"

namespace Kestro::PDV::IntegracaoComercial {

using Vendas::TDadosVenda;
using Vendas::TEstadoVenda;

// Returns the terminal when > 0, else EArgumentException "Configure o numero
// do caixa antes de operar."
int ValidarNumeroCaixa(int terminal);

struct TStatusVendaPDV {
    QString ID;
    TEstadoVenda Estado = TEstadoVenda::evEmEdicao;
    int Operador = 0;
    int Revisao = 0;
    int PagamentosAConciliar = 0;
};

struct TStatusPDV {
    Caixa::TEstadoDia Dia;
    int Operador = 0;      // 0: nobody signed in
    TStatusVendaPDV Venda; // empty ID: no sale selected

    // EArgumentException "Contexto do status comercial inconsistente",
    // "Venda selecionada pertence a outro contexto", "Estado comercial desconhecido".
    static TStatusPDV Projetar(const Caixa::TEstadoDia& dia, int operador, const TDadosVenda& venda = {});
    // Loads the selected sale with `recuperar` when one is selected.
    static TStatusPDV Consultar(const Caixa::TEstadoDia& dia, int operador, const QString& vendaSelecionada,
                                const std::function<TDadosVenda(const QString&)>& recuperar);
};

// Compact JSON: "versao", "terminal", "operador" (null when nobody), "dia"
// {"existe", "aberto", "movimento" ("yyyy-mm-dd" or null)}, "venda" (null or
// {"id", "estado", "operador", "revisao", "pagamentosAConciliar"}).
QString StatusPDVParaJSON(const TStatusPDV& status);

// Runs `consultar` on the main thread (the calling thread waits when it is
// another one) and returns the status JSON; exceptions reach the caller.
// EInvalidOpException "Consulta de status do PDV nao configurada" without it.
QString ConsultarStatusPDVHTTP(const std::function<TStatusPDV()>& consultar);

} // namespace Kestro::PDV::IntegracaoComercial
