#pragma once
// What the composition gives to build the checkout's sale service over the
// commercial store (and the short-lived store of the day-turnover
// cancellation): the dedicated connection and the closures and ports of the
// neighbouring subsystems.
#include <functional>
#include <memory>

#include "foundation/database/Conexao.h"
#include "sale/ServicoVendas.h"
#include "sale/store/ArmazenamentoVendaFireDAC.h"
#include "sale/store/CancelamentoNFCe.h"
#include "sale/store/FinalizadorasCupom.h"
#include "sale/store/TributosCupom.h"

namespace Kestro::PDV::Vendas {

struct TDependenciasVendasComerciais {
    // Dedicated commercial connection, open; the service's store uses it alone.
    std::shared_ptr<BancoDados::TConexao> Conexao;
    // The new-sale check (the certificate warning of the central module); may be empty.
    TValidarNovaVenda ValidarNovaVenda;
    // Whether the taxes of an open sale may wait for its conclusion.
    TPodeAdiarFiscal PodeAdiarTributacao;
    // The NFC-e item assembly behind the tax columns.
    TPreencherTributosItem PreencherTributos;
    // The instalments of an approved store-credit payment.
    TParcelasCrediario ParcelasCrediario;
    // The NFC-e cancellation register and its reply reader (emission subsystem).
    std::shared_ptr<IRegistroCancelamentoNFCe> RegistroCancelamento;
    std::shared_ptr<ILeitorRetornoCancelamentoNFCe> LeitorCancelamento;
    // The terminal clock; empty: system time.
    TRelogioVenda Relogio;
    // Wraps the projection chain with the projections of subsystems above the
    // sale (the cash register's shift movement); empty: the chain as it is.
    std::function<std::shared_ptr<IProjecaoVendaTransacional>(std::shared_ptr<IProjecaoVendaTransacional>)>
        DecorarProjecao;
    // The program's row-count control of the fiscal tables; empty: not kept.
    std::shared_ptr<const Fiscal::TControleInEx> Controle;
};

// Stock over taxes over payments over items and grids over the header.
std::shared_ptr<IProjecaoVendaTransacional>
CriarProjecaoComercial(TPodeAdiarFiscal podeAdiar, TPreencherTributosItem preencher, TParcelasCrediario parcelas = {});

// The checkout's one sale service: store with the projection chain, the
// fiscal cancellation coordinator and the new-sale check. Raises what the
// constructors raise (a null connection, filler, register or reader).
std::shared_ptr<TServicoVendas> CriarVendasComerciais(const TDependenciasVendasComerciais& dependencias);

// Cancels the sale left open in the terminal's earlier movement day through a
// short-lived store with the same projection chain, no coordinator and no
// new-sale check; returns the cancelled sale's ID or empty.
QString CancelarVendaDaVirada(const TDependenciasVendasComerciais& dependencias, int terminal,
                              const QDateTime& dataMovimento, const QDateTime& dataAtual);

} // namespace Kestro::PDV::Vendas
