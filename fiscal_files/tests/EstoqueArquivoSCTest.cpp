// The stock lines of the Santa Catarina file: the split selection of chosen
// codes and the strict reading of the rows.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>
#include <random>

#include "fiscal_files/EstoqueArquivoSC.h"
#include "fiscal_files/tests/CenarioEstoqueSC.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using Kestro::Teste::MensagemDaFalha;

// Runs the stock selection and the strict row reader against a real test database, with no mocks
// between them. One test builds the split query for 2500 codes and compares its rows with those of
// an unrestricted read. The other feeds hand-written selects to the reader and compares the exact
// refusal text, where an empty text means the rows were accepted. Times come from one fixed day,
// so results don't depend on the computer's clock.
QDateTime Hoje(int h = 12) { return QDateTime(QDate(2026, 3, 20), QTime(h, 0)); }

class EstoqueArquivoSC : public ::testing::Test {
protected:
    void SetUp() override {
        FBanco = Kestro::Teste::TBancoTeste::Novo(Kestro::Teste::ModeloEsquema());
        FDados = std::make_unique<Kestro::Teste::TBancoFiscalTeste>(FBanco.Parametros());
        FConexao = FDados->NovaConexao();
    }
    // The rows are collected into a list before the read transaction goes out of scope, so callers
    // can use them after it ends.
    QList<BancoDados::TRegistro> Linhas(const QString& sql) {
        BancoDados::TTransacao tx = FConexao->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        return AbrirSelecaoEstoqueSC(tx, {sql, {}});
    }
    // The empty code list asks for no particular products, which keeps the selection checks out of
    // the row cases.
    QString Falha(const QString& sql, const QDateTime& posicao = Hoje(), const QDateTime& geracao = Hoje()) {
        return MensagemDaFalha([&] { (void)LerEstoquesArquivoSC(Linhas(sql), {}, posicao, geracao); });
    }

    // Declaration order matters: members are destroyed in reverse, so the connection handle is
    // released before the objects it was obtained from.
    Kestro::Teste::TBancoTeste FBanco;
    std::unique_ptr<Kestro::Teste::TBancoFiscalTeste> FDados;
    std::shared_ptr<BancoDados::TConexao> FConexao;
};

TEST_F(EstoqueArquivoSC, DoisMilEQuinhentosCodigosEmTresListas) {
    // The 100 products beyond the chosen 2500 give the selection something to leave out.
    SemearLojaSC(*FDados, 2600);
    QList<int> codigos;
    for (int i = 1; i <= 2500; ++i)
        codigos << i;
    // Shuffled codes show that the result order doesn't follow the caller's order; the fixed seed
    // keeps a failure repeatable.
    std::shuffle(codigos.begin(), codigos.end(), std::mt19937(7));
    const TSelecaoEstoqueSC s = SelecionarEstoqueSC(codigos);
    // Splitting yields the text before the first list plus one piece per list, so three lists give
    // four pieces.
    const QStringList listas = s.Sql.split(QStringLiteral(" in ("));
    ASSERT_EQ(listas.size(), 4);
    // Each colon marks one bound parameter: 1000 + 1000 + 500 = 2500.
    EXPECT_EQ(listas[1].count(u':'), 1000);
    EXPECT_EQ(listas[2].count(u':'), 1000);
    EXPECT_EQ(listas[3].count(u':'), 500);
    EXPECT_EQ(s.Parametros.size(), 2500);
    // Index 1000 is the first parameter of the second list; its name shows that numbering
    // continues across lists instead of restarting.
    EXPECT_EQ(s.Parametros[1000].first, QStringLiteral("PRODUTO1000"));

    BancoDados::TTransacao tx = FConexao->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    const QList<TEstoqueArquivoSC> escolhidos =
        LerEstoquesArquivoSC(AbrirSelecaoEstoqueSC(tx, s), codigos, Hoje(7), Hoje());
    QList<TEstoqueArquivoSC> todos =
        LerEstoquesArquivoSC(AbrirSelecaoEstoqueSC(tx, SelecionarEstoqueSC({})), {}, Hoje(7), Hoje());
    ASSERT_EQ(todos.size(), 2600);
    // Dropping codes 2501 to 2600 leaves the rows the selection should have returned, still in the
    // order they were read.
    todos.erase(std::remove_if(todos.begin(), todos.end(), [](const auto& e) { return e.Codigo.toInt() > 2500; }),
                todos.end());
    // Must stop the test on a mismatch, because the loop indexes both lists.
    ASSERT_EQ(escolhidos.size(), todos.size());
    for (qsizetype i = 0; i < todos.size(); ++i) {
        EXPECT_EQ(escolhidos[i].Codigo, todos[i].Codigo);
        EXPECT_EQ(escolhidos[i].Quantidade, todos[i].Quantidade);
        EXPECT_EQ(escolhidos[i].Descricao, todos[i].Descricao);
    }
}

TEST_F(EstoqueArquivoSC, RecusasDaSelecaoEDasLinhas) {
    // Zero, a repeat that isn't adjacent, and a negative code.
    for (const QList<int>& c : {QList<int>{1, 0}, QList<int>{3, 4, 3}, QList<int>{-1}})
        EXPECT_EQ(MensagemDaFalha([&] { (void)SelecionarEstoqueSC(c); }),
                  QStringLiteral("Selecao de estoque exige codigos positivos e distintos"));
    const QString base = QStringLiteral("select 1 as ID_PRODUTO, 'Cafe' as DESCRICAO, 'UN' as UNIDADE, ");
    // Type and scale decide, not just the value: a double holding 2 is refused, and so is 1.5
    // declared with five places. At the lower limit -999999999.999 passes and -999999999.9991
    // doesn't. Negative stock is accepted.
    const struct {
        QString Quantidade;
        const char* Mensagem;
    } casos[] = {
        {QStringLiteral("cast(2 as double precision)"), "Estoque 1: quantidade exige origem numerica exata"},
        {QStringLiteral("'2'"), "Estoque 1: quantidade exige origem numerica exata"},
        {QStringLiteral("cast(1.5 as numeric(18,5))"), "Estoque 1: quantidade excede quatro casas decimais"},
        {QStringLiteral("cast(-999999999.9991 as numeric(18,4))"), "Estoque 1: quantidade excede o campo do arquivo"},
        {QStringLiteral("cast(null as integer)"), "Estoque 1: preencha QT_ESTOQUE na posicao de estoque"},
        {QStringLiteral("cast(-999999999.999 as numeric(18,4))"), ""},
        {QStringLiteral("cast(-2.5 as numeric(18,4))"), ""},
        {QStringLiteral("cast(3 as smallint)"), ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Quantidade.toStdString());
        EXPECT_EQ(Falha(base + c.Quantidade + QStringLiteral(" as QT_ESTOQUE from RDB$DATABASE")),
                  QString::fromLatin1(c.Mensagem));
    }
    // The code arrives as text here, and the message names no product because none was validly
    // read.
    EXPECT_EQ(Falha(QStringLiteral("select ' 0' as ID_PRODUTO, 'A' as DESCRICAO, 'UN' as UNIDADE, 1 as QT_ESTOQUE "
                                   "from RDB$DATABASE")),
              QStringLiteral("Estoque: codigo do produto deve ser inteiro positivo"));
    EXPECT_EQ(Falha(QStringLiteral("select 7 as ID_PRODUTO, ' ' as DESCRICAO, 'UN' as UNIDADE, 1 as QT_ESTOQUE from "
                                   "RDB$DATABASE")),
              QStringLiteral("Estoque 7: preencha DESCRICAO na posicao de estoque"));
    // The two rows differ in description and quantity, so the code alone makes them duplicates.
    EXPECT_EQ(Falha(QStringLiteral("select 7 as ID_PRODUTO, 'A' as DESCRICAO, 'UN' as UNIDADE, 1 as QT_ESTOQUE from "
                                   "RDB$DATABASE union all select 7, 'B', 'UN', 2 from RDB$DATABASE")),
              QStringLiteral("Estoque 7 duplicado na posicao"));
    const QString uma =
        QStringLiteral("select 7 as ID_PRODUTO, 'A' as DESCRICAO, 'UN' as UNIDADE, 1 as QT_ESTOQUE from RDB$DATABASE");
    // The position may be of 23:59 of the generation day, never of the next day.
    EXPECT_EQ(Falha(uma, QDateTime(QDate(2026, 3, 20), QTime(23, 59)), Hoje(8)), QString());
    EXPECT_EQ(Falha(uma, Hoje().addDays(1), Hoje()),
              QStringLiteral("Estoque 7: informe datas validas de geracao e posicao do estoque"));
    // Product 7 was returned but not requested; the next check is the reverse, with 9 requested
    // but not returned.
    EXPECT_EQ(MensagemDaFalha([&] { (void)LerEstoquesArquivoSC(Linhas(uma), {8}, Hoje(), Hoje()); }),
              QStringLiteral("Estoque 7 fora da selecao solicitada"));
    EXPECT_EQ(MensagemDaFalha([&] {
                  (void)LerEstoquesArquivoSC(Linhas(uma), {7, 9}, Hoje(), Hoje());
              }),
              QStringLiteral("Produto 9 nao encontrado na posicao do estoque"));
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
