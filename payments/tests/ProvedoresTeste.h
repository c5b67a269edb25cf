#pragma once
// Providers for the tests of the payment step: a counter around a real
// provider, one that raises, one that answers a fixed result; and the sale
// fixture extended with a sale in payment and readers of the payment row.
#include <functional>

#include "payments/PedidoPagamento.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

namespace Kestro::PDV::Pagamentos::Teste {

using namespace Kestro::PDV::Vendas::Teste;

// Counts the calls and passes them to the inner provider (or runs Resposta).
class TProvedorTeste final : public IGatewayPagamento, public IConsultaPagamento {
public:
    using TResposta = std::function<TResultadoGatewayPagamento(const TPedidoPagamento&)>;
    explicit TProvedorTeste(TResposta resposta) : FResposta(std::move(resposta)) {}
    // Counting wrapper over a provider object implementing both ports.
    template <typename T>
    static std::shared_ptr<TProvedorTeste> Sobre(std::shared_ptr<T> interno) {
        return std::make_shared<TProvedorTeste>([interno](const TPedidoPagamento& p) { return interno->Executar(p); });
    }
    // A provider that raises `excecao` each time.
    template <typename E>
    static std::shared_ptr<TProvedorTeste> Falhando(const QString& mensagem) {
        return std::make_shared<TProvedorTeste>(
            [mensagem](const TPedidoPagamento&) -> TResultadoGatewayPagamento { throw E(mensagem); });
    }

    TResultadoGatewayPagamento Executar(const TPedidoPagamento& Pedido) override;
    TResultadoGatewayPagamento Consultar(const TPedidoPagamento& Persistido) override;

    int Execucoes = 0;
    int Consultas = 0;
    QList<TPedidoPagamento> Pedidos;

private:
    TResposta FResposta;
};

// The sale fixture with sale "V1" of 100,00 (item of 10 x 10) in payment.
class FixturePagamento : public FixtureVenda {
protected:
    void SetUp() override;
    std::shared_ptr<Vendas::TServicoVendas> Servico() const { return FLoja.Servico; }
    // The stored ESTADO text and DADOS_RECUPERACAO of a payment row.
    QString EstadoGravado(const QString& pagamento);
    QString RecuperacaoGravada(const QString& pagamento);
    // A deterministic GUID source: 00000000-0000-0000-0000-00000000000N.
    TGerarIdentidade Sequencia();

    static inline const QString Venda = QStringLiteral("V1");
    int FSequencia = 0;
};

} // namespace Kestro::PDV::Pagamentos::Teste
