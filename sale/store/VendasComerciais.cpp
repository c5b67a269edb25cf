/*
 * Builds the sale store, and the service over it, from the dependencies the caller supplies. The
 * checkout and the day-turnover cancellation both take their projections from ProjecaoDecorada, so
 * a change to the chain reaches both.
 */
#include "sale/store/VendasComerciais.h"

#include "sale/store/CancelamentoComercialFireDAC.h"
#include "sale/store/EstoqueVenda.h"

namespace Kestro::PDV::Vendas {

std::shared_ptr<IProjecaoVendaTransacional>
CriarProjecaoComercial(TPodeAdiarFiscal podeAdiar, TPreencherTributosItem preencher, TParcelasCrediario parcelas) {
    return std::make_shared<TProjecaoEstoqueVenda>(
        std::make_shared<TProjecaoTributosCupom>(std::move(podeAdiar), std::move(preencher), std::move(parcelas)));
}

namespace {

std::shared_ptr<IProjecaoVendaTransacional> ProjecaoDecorada(const TDependenciasVendasComerciais& d) {
    auto projecao = CriarProjecaoComercial(d.PodeAdiarTributacao, d.PreencherTributos, d.ParcelasCrediario);
    // The wrapper's result replaces the chain, so it must keep and call the projection it
    // receives, or the stock and coupon writes are skipped.
    return d.DecorarProjecao ? d.DecorarProjecao(std::move(projecao)) : projecao;
}

} // namespace

std::shared_ptr<TServicoVendas> CriarVendasComerciais(const TDependenciasVendasComerciais& d) {
    auto coordenador =
        std::make_shared<TValidadorCancelamentoComercialFireDAC>(d.RegistroCancelamento, d.LeitorCancelamento);
    auto armazenamento = std::make_shared<TArmazenamentoVendaFireDAC>(d.Conexao, d.ValidarNovaVenda, coordenador,
                                                                      ProjecaoDecorada(d), d.Controle);
    return std::make_shared<TServicoVendas>(armazenamento, d.Relogio);
}

QString CancelarVendaDaVirada(const TDependenciasVendasComerciais& d, int terminal, const QDateTime& dataMovimento,
                              const QDateTime& dataAtual) {
    // Lives only for this call; the empty function and the null pointer fill the places of the
    // new-sale check and the coordinator.
    TArmazenamentoVendaFireDAC armazenamento(d.Conexao, {}, nullptr, ProjecaoDecorada(d), d.Controle);
    // The dates go in the reverse of this function's own order; both are QDateTime, so a swap
    // would still compile.
    return armazenamento.CancelarVendaDaVirada(terminal, dataAtual, dataMovimento);
}

} // namespace Kestro::PDV::Vendas
