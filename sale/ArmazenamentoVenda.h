#pragma once
// The sale storage port. The store applies each command exactly once per key
// inside its own short transaction: a repeated key with the same sale and
// signature is not applied again and returns the sale as stored now; the same
// key with another signature or sale raises EConflitoVenda "Chave de comando
// reutilizada com outro conteudo". Nothing of a refused command is stored.
// A store and its connection belong to one thread at a time; every operation
// blocks on the database and raises on failure after rolling back.
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "sale/DadosVenda.h"
#include "sale/PedidosVenda.h"

namespace Kestro::PDV::Vendas {

class TVenda;

// What the store's last committed write left: the sale, its revision and the
// coupon item rows (ID_ITEM, in the order written) that write wrote.
struct TItensGravadosVenda {
    QString Venda;
    int32_t Revisao = 0;
    QList<int> Itens;
};

// Performs the domain operations of one command on the sale rebuilt from the
// stored data; raises to refuse it. The store writes whatever the sale holds
// when it returns.
using TAlteracaoVenda = std::function<void(TVenda&)>;

class IArmazenamentoVenda {
public:
    virtual ~IArmazenamentoVenda() = default;
    // New sale under Dados.ChaveAbertura; a repeated opening key with the
    // same request returns the stored sale.
    virtual TDadosVenda Criar(const TDadosVenda& dados) = 0;
    // The same for a sale that arrives with items, under the caller's signature.
    virtual TDadosVenda CriarIntegrada(const TDadosVenda& dados, const QString& assinatura) = 0;
    // Reopens a concluded sale whose NFC-e was not sent, or closes a
    // concluded REST sale, checking the fiscal side first.
    virtual TDadosVenda ReabrirAntesEnvio(const TPedidoReaberturaVenda& pedido) = 0;
    // EVenda "Venda nao encontrada" when absent.
    virtual TDadosVenda Carregar(const QString& id) = 0;
    // The terminal's sales in editing or payment, oldest first.
    virtual QList<TDadosVenda> EmAndamento(int terminal) = 0;
    // Applies the action once under the key; returns the stored result.
    virtual TDadosVenda Alterar(const QString& id, const QString& chaveComando, const QString& assinatura,
                                const TAlteracaoVenda& acao) = 0;
    // Prepares ahead what an item command runs, so that the first one does
    // not pay for it; writes nothing.
    virtual void PrepararComandos() {}
    // The last committed write of this store; nothing when unknown.
    [[nodiscard]] virtual std::optional<TItensGravadosVenda> UltimosItensGravados() const { return std::nullopt; }
};

// The cancellation coordinator the store calls for a change that carries a
// fiscal cancellation link works inside the store's transaction, so it is
// declared with the database store (IValidadorCancelamentoTransacional,
// sale/store/ProjecaoVenda.h).

} // namespace Kestro::PDV::Vendas
