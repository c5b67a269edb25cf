#pragma once
// The back-office database of the tests: a second Firebird database with the
// tables and views the terminal reaches (orders, pre-sales, their customers
// and products), and small fillers.
#include <QDateTime>
#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "foundation/core/Currency.h"

#include "foundation/database/Conexao.h"
#include "testsupport/database/BancoTeste.h"

namespace Kestro::Teste {

TModeloBanco ModeloRetaguarda();

// A pre-sale with one item per (product, quantity, unit price) triple; situation 'A' unless given.
void InserirPreVenda(BancoDados::TConexao& retaguarda, int id, int cliente, const QString& situacao = QStringLiteral("A"));
void InserirItemPreVenda(BancoDados::TConexao& retaguarda, int preVenda, int item, int produto, const QString& quantidade,
                         const QString& unitario, const QString& situacao = QStringLiteral("N"));
QString SituacaoPreVenda(BancoDados::TConexao& retaguarda, int id);

// A legacy coupon of the local database as the sale projections leave it,
// with its items, grids, payment forms and instalments.
struct TItemCupomTeste {
    int Produto = 1;
    const char* Quantidade = "1";
    const char* Unitario = "10";
    bool Cancelado = false;
    const char* AliquotaTipo = "T";
    const char* AliquotaValor = "18";
    int64_t Grade = 0; // a grid row of the item's quantity when set
};
struct TFinalizadoraCupomTeste {
    int Finalizadora = 1;
    const char* Liquido = "10";
    const char* Troco = "0";
};
struct TParcelaCupomTeste {
    QDate Vencimento;
    const char* Valor = "10";
};
struct TCupomTeste {
    int Ecf = 1;
    QDateTime Emissao;
    int Coo = 456;
    QString Situacao = QStringLiteral("F");
    bool Cancelado = false;
    int Cliente = 0;
    std::vector<TItemCupomTeste> Itens = {TItemCupomTeste{}};
    std::vector<TFinalizadoraCupomTeste> Finalizadoras = {TFinalizadoraCupomTeste{}};
    std::vector<TParcelaCupomTeste> Parcelas;
    // An authorised NFC-e when Chave is set.
    QString Chave;
    int Status = 100;
    QString Xml = QStringLiteral("<nfeProc/>");
};
// Inserts the coupon (one local transaction); returns its sale identity
// towards the back office.
QString InserirCupomLocal(BancoDados::TConexao& local, const TCupomTeste& cupom);
// Products (and grids) the back office knows.
void InserirProdutoRetaguarda(BancoDados::TConexao& retaguarda, int produto, int64_t grade = 0);
// The first column of the first row of a query (a read of its own).
BancoDados::TValor ValorConsulta(BancoDados::TConexao& c, const QString& sql,
                                 BancoDados::TListaParametros parametros = {});
inline int Contagem(BancoDados::TConexao& c, const QString& sql, BancoDados::TListaParametros parametros = {}) {
    return ValorConsulta(c, sql, parametros).ComoInteiro();
}

// A terminal's migrated local database and a back-office database, each
// with an open connection; the back office embedded, or through the
// loopback server of the test run when RetaguardaRemota says so.
class FixtureRetaguarda : public ::testing::Test {
protected:
    void SetUp() override;
    virtual bool RetaguardaRemota() const { return false; }
    TBancoTeste FLocalBanco, FRetBanco;  // FRetBanco only when embedded
    BancoDados::TParametrosConexao FRetParametros;
    std::unique_ptr<BancoDados::TConexao> FLocal, FRet;
};

} // namespace Kestro::Teste
