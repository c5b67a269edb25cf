#pragma once
// Product queries of the checkout on the local database: the products a
// typed code matches, the product row by code (PR_PRODUTO_CODIGO_CONS) or by
// ID, the price of a code for the label decoder, the EAN test of the label
// check, the search of the F3 dialog (PR_PRODUTO_CONS), the grid of a product
// and the description suggestions. Read-only; every lookup by code, EAN,
// reference or ID goes through an index.
//
// Thread: a TConsultaProdutoFireDAC and its connection belong to one thread
// (the main one at the checkout); its statements are prepared once. Each
// operation runs in a read-only transaction of its own and raises
// BancoDados::EBancoDados on database failures.
// BuscarSugestoesDescricao opens and frees a connection of its own and may
// run on any thread.
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "foundation/database/Conexao.h"
#include "sale/CriterioBuscaProduto.h"
#include "sale/ProdutoCadastro.h"

namespace Kestro::PDV::Vendas {

// A row of the F3 product search.
struct TLinhaBuscaProduto {
    int32_t IDProduto = 0;
    QString Descricao;
    Currency Estoque;
    QString Unidade;
    Currency ValorUnitario;
    QString AliquotaTipo;
    Currency AliquotaValor;
    QString TipoProducao;
    QString TipoArredondamento;
    QString Ativo;
    QString Referencia;
};

// A size/colour variation of a product.
struct TGradeProduto {
    int64_t IDGrade = 0;
    int32_t IDProduto = 0;
    QString Cor;
    QString Tamanho;
    Currency Estoque;
};

class TConsultaProdutoFireDAC {
public:
    // A null connection raises EArgumentNilException "Conexao"; it must stay open while this lives.
    explicit TConsultaProdutoFireDAC(std::shared_ptr<BancoDados::TConexao> conexao);
    ~TConsultaProdutoFireDAC();

    // (ID, found by EAN) of every match: EAN, additional reference, product
    // reference, product ID (`id`, -1 for none); ordered by origin, then ID.
    [[nodiscard]] QList<TCandidatoCodigoProduto> ConsultarCandidatosCodigo(const QString& codigo, int32_t id);
    [[nodiscard]] std::optional<TProdutoCadastro> AbrirProdutoPorCodigo(const QString& codigo);
    [[nodiscard]] std::optional<TProdutoCadastro> AbrirProdutoPorID(int32_t id);
    // The code resolved over its candidates: one EAN product by code, one
    // other (or the one chosen for an ambiguous code) by ID; nothing when not
    // found or when the choice was cancelled (then `cancelado`).
    [[nodiscard]] std::optional<TProdutoCadastro> AbrirProdutoDigitado(const QString& codigo,
                                                                       const TEscolherProdutoCodigo& escolher,
                                                                       bool& cancelado);
    // Prepares the statements of a typed code's reading ahead of the first one.
    void PrepararLeitura();
    // VL_UNITARIO for the code, 0 without a product.
    [[nodiscard]] Currency PrecoProdutoPorCodigo(const QString& codigo);
    [[nodiscard]] bool EANCadastrado(const QString& ean);
    // Rows of PR_PRODUTO_CONS for the text (a description, or a code after
    // the exact-code prefix); an empty text gives nothing.
    [[nodiscard]] QList<TLinhaBuscaProduto> PesquisarProdutos(const QString& texto);
    // The grid rows of a product, by grid ID.
    [[nodiscard]] QList<TGradeProduto> GradeProduto(int32_t idProduto);

private:
    struct TImpl;
    std::unique_ptr<TImpl> F;
};

// Active products whose upper-cased description starts with the text (taken
// literally: "50%" is not a pattern), ordered by upper-cased description,
// then ID; descriptions trimmed. Opens its own connection with a copy of the
// parameters and frees it on return, also on failure.
// Connection parameters given as "name=value" texts (names in any case):
// Database, Server and Port (a server makes "server/port:database"; 3050 by
// default), User_Name, Password, RoleName, CharacterSet. Unknown names are
// ignored; no Database gives an empty Banco.
[[nodiscard]] BancoDados::TParametrosConexao ParametrosConexaoDeLista(const QStringList& parametros);

[[nodiscard]] QList<TProdutoSugestaoDigitacao> BuscarSugestoesDescricao(const BancoDados::TParametrosConexao& parametros,
                                                                      const QString& texto);

} // namespace Kestro::PDV::Vendas
