#pragma once
// The data module's return of a commercial sale to item editing and its
// reopening before sending, as units over the module's services: the SiTef
// reversals run only on the interface thread, the supervisor is asked at
// most once per call and only when a reversal is needed, and each step is a
// command of its own under a key derived from the caller's.
#include <QString>
#include <functional>

#include "sale/DadosVenda.h"
#include "sale/PedidosVenda.h"

namespace Kestro::PDV::Fiscal::Correcoes {

struct TServicosRetornoVenda {
    std::function<Vendas::TDadosVenda(const QString& venda)> Recuperar;
    std::function<bool()> ValidarSupervisor;
    // Reverses one SiTef payment and gives it back as it is now.
    std::function<Vendas::TPagamentoVenda(const QString& venda, const QString& pagamento, const QString& motivo)>
        EstornarSiTef;
    // The RETORNAR_EDICAO command under the key.
    std::function<Vendas::TDadosVenda(const QString& venda, const QString& chave)> RetornarEdicao;
    std::function<Vendas::TDadosVenda(const Vendas::TPedidoReaberturaVenda& pedido)> ReabrirAntesEnvio;
    // Selects the sale at the checkout so that the reversal guards accept it.
    std::function<void(const QString& venda)> SelecionarVenda;
};

// EVenda with the reason on every refusal; nothing changes before it.
Vendas::TDadosVenda RetornarItensComercial(const TServicosRetornoVenda& servicos, const QString& venda,
                                           const QString& comando, const QString& motivo, bool exigirSupervisor);
Vendas::TDadosVenda ReabrirAntesEnvioComercial(const TServicosRetornoVenda& servicos,
                                               const Vendas::TPedidoReaberturaVenda& pedido, bool exigirSupervisor);

// SHA-256 (lower-case hex) of "REABRIR_PAGAMENTO:" + the request's key.
[[nodiscard]] QString ChaveReaberturaPagamento(const QString& chave);

} // namespace Kestro::PDV::Fiscal::Correcoes
