/*
 * Binds the payment receipts' engine to the reversal answer instead of the authorization.
 * LerComprovacao supplies the hash and texts that stored copies are compared with, and Evidencia
 * chains Preparar with EvidenciaImpressao. Both of these open their own transactions, so Evidencia
 * must be called outside one.
 */
#include "payments/tef/ComprovantesEstornoSiTef.h"

#include "foundation/core/Hash.h"

namespace Kestro::PDV::TEF {

using Vendas::TEstadoPagamento;

void TComprovantesEstornoSiTefFireDAC::LerComprovacao(const Vendas::TDadosVenda& venda,
                                                      const Pagamentos::TPedidoPagamento& pedido, int terminal,
                                                      QString& hash, QString& viaCliente, QString& viaLoja,
                                                      bool& podeCriar) {
    // DadosRecuperacao must already hold the cancellation request, which carries the original
    // authorization inside it.
    const TSolicitacaoCancelamentoSiTef s = TSolicitacaoCancelamentoSiTef::DeJSON(pedido.Pagamento.DadosRecuperacao);
    s.Autorizacao.Pedido.Conferir(pedido);
    const TEstadoPagamento estado = pedido.Pagamento.Estado;
    if (s.Autorizacao.Pedido.Terminal != terminal || pedido.Pagamento.IdentificacaoExterna != s.Autorizacao.NSU ||
        (estado != TEstadoPagamento::epCancelamentoPendente && estado != TEstadoPagamento::epCancelado) ||
        s.RespostaEstorno.isEmpty())
        throw EComprovanteSiTef(QStringLiteral("Estorno diverge do pagamento ou terminal"));
    const TRespostaEstornoSiTef r = TRespostaEstornoSiTef::DeJSON(s.RespostaEstorno);
    r.Conferir(s);
    // The hash covers the whole answer as JSON, so an answer that changes later no longer matches
    // its copies.
    hash = Sha256Hex(r.ParaJSON());
    viaCliente = r.ComprovanteCliente;
    viaLoja = r.ComprovanteLoja;
    // A completed sale is accepted too, unlike for the authorization's copies.
    podeCriar =
        (venda.Estado == Vendas::TEstadoVenda::evEmPagamento || venda.Estado == Vendas::TEstadoVenda::evConcluida) &&
        estado == TEstadoPagamento::epCancelamentoPendente && s.NaFase(FaseEstornoEmExecucao);
}

QString TComprovantesEstornoSiTefFireDAC::Evidencia(const TRespostaEstornoSiTef& resposta) {
    resposta.Validar();
    const QString hash = Sha256Hex(resposta.ParaJSON());
    const TDadosPedidoSiTef& p = resposta.Solicitacao.Autorizacao.Pedido;
    // Copies created by this call have no confirmed attempt yet, so the last step still refuses
    // them.
    const std::vector<TComprovanteSiTef> vias = Preparar(p.Venda, p.Pagamento, p.Terminal, hash);
    bool conferem = vias.size() == 2;
    for (const TComprovanteSiTef& v : vias)
        conferem = conferem && v.HashAutorizacao == hash;
    if (!conferem) throw EComprovanteSiTef(QStringLiteral("Vias do estorno divergem da resposta"));
    return EvidenciaImpressao(p.Venda, p.Pagamento, p.Terminal);
}

} // namespace Kestro::PDV::TEF
