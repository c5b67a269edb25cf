#pragma once
// The back-office database of the tests: a second Firebird database with the
// tables and views the terminal reaches (orders, pre-sales, their customers
// and products), and small fillers.
#include <QString>
#include <gtest/gtest.h>
#include <memory>

#include "foundation/database/Conexao.h"
#include "testsupport/database/BancoTeste.h"

namespace Kestro::Teste {

TModeloBanco ModeloRetaguarda();

// A pre-sale with one item per (product, quantity, unit price) triple; situation 'A' unless given.
void InserirPreVenda(BancoDados::TConexao& retaguarda, int id, int cliente, const QString& situacao = QStringLiteral("A"));
void InserirItemPreVenda(BancoDados::TConexao& retaguarda, int preVenda, int item, int produto, const QString& quantidade,
                         const QString& unitario, const QString& situacao = QStringLiteral("N"));
QString SituacaoPreVenda(BancoDados::TConexao& retaguarda, int id);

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
