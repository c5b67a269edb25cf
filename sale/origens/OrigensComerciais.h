#pragma once
// DAVs (local views VW_DAV/VW_DAV_ITEM) and pre-sales (back-office tables
// TBPREVENDA/TBPREVENDAITEM) opened through one column shape, and one origin
// read whole, header and items, into the record of the checkout's import.
// The origin kind picks a statement from a fixed list: a kind that is not
// "DAV" or "PREVENDA" never reaches SQL.
//
// Threads: the caller's; every function takes the connection it uses.
#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "foundation/database/Conexao.h"
#include "foundation/database/Resultado.h"
#include "foundation/startup/DadosTerminal.h"
#include "sale/DadosVenda.h"

namespace Kestro::PDV::Vendas {

using Infraestrutura::EDatabaseError;

enum class TDAVSituacao { davAberto, davLiberado, davFechado, davCancelado, davTodos };
enum class TPreVendaSituacao { prvAberto, prvFechado, prvCancelado };
[[nodiscard]] QString TextoSituacao(TDAVSituacao s);     // "A", "L", "F", "C", "" for davTodos
[[nodiscard]] QString TextoSituacao(TPreVendaSituacao s);

struct TDocumentoOrigemComercial {
    QString Tipo;  // "DAV"; anything else is a pre-sale
    int ID = 0;
    int Vendedor = 0;
    TConsumidorVenda Consumidor;
    QList<TItemVenda> Itens;
};

struct TProdutoOrigemCheckout {
    bool VendaPorUnidade = false;
    bool PossuiGrade = false;
    QString AliquotaTipo;
    QString Producao;
    Currency AliquotaValor;
    Currency Estoque;
};

// The origin kinds that have statements; "DAV" or "PREVENDA" (trimmed,
// upper case) or EArgumentException "Tipo de origem desconhecido".
[[nodiscard]] QString TipoOrigemConhecido(const QString& tipo);

// Back-office names of a kind; only "PREVENDA" is known.
struct TTabelasOrigemRetaguarda {
    QString Cabecalho, Itens, PrefixoCabecalho, PrefixoItens, IdCabecalho, IdItem, CondicaoCancelado;
};
[[nodiscard]] TTabelasOrigemRetaguarda TabelasOrigemRetaguarda(const QString& tipo);

// The projections ("SELECT * FROM VW_DAV" for a DAV).
[[nodiscard]] QString SQLCabecalhoOrigem(const QString& tipo);
[[nodiscard]] QString SQLItensOrigem(const QString& tipo);

// Filters of the list openers.
struct TFiltroOrigem {
    std::optional<int> ID;
    std::optional<QString> Situacao;  // SITUACAO = text
    std::optional<QDate> Inicio, Fim;  // DT_CADASTRO between (whole days)
    bool SomenteComProdutos = false;  // VL_PRODUTOS > 0
};
// "SELECT * FROM (<projection>) ORIGEM WHERE ..." read-only, every row.
// Errors raised as EDatabaseError "Ocorreu o seguinte erro durante a abertura
// do DAV: %s" / "... da Pré-Venda: %s".
[[nodiscard]] QList<BancoDados::TRegistro> AbrirCabecalhosOrigem(BancoDados::TConexao& conexao, const QString& tipo,
                                                                 const TFiltroOrigem& filtro);
[[nodiscard]] QList<BancoDados::TRegistro> AbrirItensOrigem(BancoDados::TConexao& conexao, const QString& tipo, int id);

// The DAV list variants (situation only: davTodos lists every DAV, see
// the note in the source).
[[nodiscard]] QList<BancoDados::TRegistro> DAV_Abrir(BancoDados::TConexao& local, int id);
[[nodiscard]] QList<BancoDados::TRegistro> DAV_Abrir(BancoDados::TConexao& local, TDAVSituacao situacao);
[[nodiscard]] QList<BancoDados::TRegistro> DAV_Abrir(BancoDados::TConexao& local, const QDate& inicio,
                                                     const QDate& fim, TDAVSituacao situacao);
[[nodiscard]] QList<BancoDados::TRegistro> PreVenda_Abrir(BancoDados::TConexao& retaguarda, int id);
[[nodiscard]] QList<BancoDados::TRegistro> PreVenda_Abrir(BancoDados::TConexao& retaguarda,
                                                          TPreVendaSituacao situacao);
[[nodiscard]] QList<BancoDados::TRegistro> PreVenda_Abrir(BancoDados::TConexao& retaguarda, const QDate& inicio,
                                                          const QDate& fim,
                                                          std::optional<TPreVendaSituacao> situacao = {});

using TEnriquecerItemLoteOrigem = std::function<void(TItemVenda&)>;

// The checks and the reading of one origin over its header row (none: not
// on a row) and item rows; each refusal an EVenda with the texts of the
// import ("Origem de importacao invalida", "Cabecalho pertence a outra
// origem", "Situacao da origem nao permite importacao", "Itens misturam
// origens diferentes", "Item de origem sem identidade", "Item de origem
// repetido", "Origem possui servico; NFC-e exige mercadorias", "Preparo
// fiscal/grade alterou identidade ou valores da origem", "Origem sem itens
// para importar").
[[nodiscard]] TDocumentoOrigemComercial LerDocumentoOrigemDados(const QString& tipo, int id,
                                                                const std::optional<BancoDados::TRegistro>& cabecalho,
                                                                const QList<BancoDados::TRegistro>& itens,
                                                                const TEnriquecerItemLoteOrigem& enriquecer);

// A DAV on the local connection, a pre-sale on the back-office one (opened
// by the closure only when needed). EVenda "DAV nao encontrado" / "Pre-venda
// nao encontrada".
[[nodiscard]] TDocumentoOrigemComercial LerDocumentoOrigem(
    BancoDados::TConexao& local, const std::function<BancoDados::TConexao&()>& retaguarda, const QString& tipo,
    int id, const TEnriquecerItemLoteOrigem& enriquecer);

// The product of an order from a local product row (PESADO, ALIQUOTA_TIPO,
// ALIQUOTA_VALOR, TIPO_PRODUCAO, QT_ESTOQUE, POSSUI_GRADE). No row, or one
// of another product: EVenda "O produto %d do pedido não está na base local
// do PDV. ...".
[[nodiscard]] TProdutoOrigemCheckout LerProdutoPedido(const std::optional<BancoDados::TRegistro>& produto,
                                                      int idProduto);

// 0 valid; 1 empty start; 2 start not a pt-BR date; 3 empty end; 4 end not
// a date; 5 end before start.
int ValidarPeriodoBusca(const QString& inicio, const QString& fim, QDate& dataInicio, QDate& dataFim);
// Empty customers change nothing; the first one becomes current; another
// one (ignoring case) raises "Os DAV´s selecionados não são do mesmo cliente.".
void ValidarClienteDAVSelecionado(const QString& cliente, QString& clienteAtual);

} // namespace Kestro::PDV::Vendas
