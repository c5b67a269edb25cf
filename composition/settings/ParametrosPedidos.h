#pragma once
// The restaurant and delivery values of the terminal-independent parameter row
// (TB_ECF_PARAMETRO, ID_PARAMETRO 1): the product that charges the waiter's
// service, the service percentage and the default delivery fee; and the
// products exempt from the service charge (TB_SERVICO_GARCOM_EXCECAO).
// Numbers are typed as in Brazil (comma or point before the decimals, no
// thousands separator). Validation failures are EArgumentException.
// Main thread; the writes run in the caller's transaction.
#include <QString>
#include <functional>
#include <vector>

#include "foundation/core/Currency.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Composicao {

struct TParametrosPedidosTexto {
    QString Produto, Percentual, Taxa;
    static TParametrosPedidosTexto Criar(const QString& produto, const QString& percentual, const QString& taxa) {
        return {produto, percentual, taxa};
    }
};

struct TParametrosPedidosValidados {
    bool AlterouProduto = false, AlterouPercentual = false, AlterouTaxa = false;
    int Produto = 0;
    Currency Percentual, Taxa;
    bool Alterado() const { return AlterouProduto || AlterouPercentual || AlterouTaxa; }
};

// The three columns as texts ("" for nulls; numbers with a comma and two decimals).
TParametrosPedidosTexto LerParametrosPedidos(BancoDados::TTransacao& transacao);
// Only what changed is parsed; the product must exist when service is charged.
TParametrosPedidosValidados ValidarParametrosPedidos(const TParametrosPedidosTexto& atuais,
                                                     const TParametrosPedidosTexto& carregados,
                                                     const std::function<bool(int produto)>& produtoExiste);
// Validates and updates the changed columns of row 1 (a zero product stores
// null); nothing is written when nothing changed. Kestro::Exception
// "Parametros de restaurante e delivery nao encontrados." without the row.
void GravarParametrosPedidosBanco(BancoDados::TTransacao& transacao, const TParametrosPedidosTexto& atuais,
                                  const TParametrosPedidosTexto& carregados);

struct TProdutoIsento {
    int Produto = 0;
    QString Descricao;
};

// The exempt-product list as the centre edits it: changes wait in memory until
// Aplicar runs in the save transaction.
class TExcecoesServico {
public:
    void Carregar(BancoDados::TTransacao& transacao);
    const std::vector<TProdutoIsento>& Itens() const { return FItens; }
    bool Contem(int produto) const;
    // False (and nothing changes) when the product is already listed.
    bool Adicionar(const TProdutoIsento& produto);
    void Remover(int produto);
    bool Alterada() const;
    // Inserts and deletes the pending changes; Kestro::Exception "Falha ao
    // gravar as excecoes de servico." with the database's reason.
    void Aplicar(BancoDados::TTransacao& transacao);
    void Confirmar(); // after the commit
    void Descartar();

private:
    std::vector<TProdutoIsento> FItens, FCarregados;
};

} // namespace Kestro::PDV::Composicao
