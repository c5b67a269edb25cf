// The product queries of the checkout on a real migrated database: codes
// resolved over EANs, references and IDs, through indexes only; the F3
// search; grids; the description suggestions on their own connection.
#include <gtest/gtest.h>

#include "foundation/database/Transacao.h"
#include "sale/lookup/ConsultaProdutoFireDAC.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/database/BancoTeste.h"
#include "testsupport/database/EsquemaTeste.h"
#include "testsupport/sale/store/BancadaItens.h"

using namespace Kestro;
using namespace Kestro::BancoDados;
using namespace Kestro::PDV::Vendas;

namespace {

// Prices are built from decimal text, so the expected values never pass through a binary
// floating-point number.
Currency Q(const char* t) { return Currency::Parse(QString::fromLatin1(t)); }

// Every test gets a new database with the same small catalogue, in which some codes deliberately
// belong to two products. Tests may add rows without affecting one another.
class ConsultaProdutoTest : public ::testing::Test {
protected:
    void SetUp() override {
        FBanco = Kestro::Teste::TBancoTeste::Novo(Kestro::Teste::ModeloEsquema());
        FConexao = std::make_shared<TConexao>(FBanco.Conectar());
        Produto(10, "ARROZ TIPO 1", "5.49");
        Produto(20, "ARROZ INTEGRAL", "7.90", "REF-20");
        Produto(30, "FEIJAO", "8.10", "REF-30");
        // With LIKE, "50%" would also accept 41, "500 G MACARRAO"; the pair tells a literal prefix
        // from a pattern.
        Produto(40, "50% DESCONTO", "1");
        Produto(41, "500 G MACARRAO", "4");
        Produto(42, "ARROZ_PARBOILIZADO", "6");
        // Inactive and in lower case: the F3 search must still return it, while the suggestions
        // must leave it out.
        Produto(43, "arroz velho", "2", {}, "N");
        Produto(44, "CAMISA", "30");
        Sql("insert into TB_PRODUTO_EAN (ID_PRODUTO, EAN) values (10, '7891000000010')");
        Sql("insert into TB_PRODUTO_EAN (ID_PRODUTO, EAN, MULTIPLICADOR) values (20, '17891000000020', 6)");
        // The same text as the EAN of 10, so this code has one EAN candidate and one reference
        // candidate.
        Sql("insert into TB_PRODUTO_REFERENCIA (ID_PRODUTO, REFERENCIA) values (20, '7891000000010')");
        // REF-20 is already the own reference of 20, which makes the code ambiguous between two
        // products with no EAN to settle it.
        Sql("insert into TB_PRODUTO_REFERENCIA (ID_PRODUTO, REFERENCIA) values (30, 'REF-20')");
        Sql("insert into TB_PRODUTO_GRADE (ID_GRADE, ID_PRODUTO, COR, TAMANHO, QT_ESTOQUE) values (442, 44, 'AZUL', "
            "'G', 3)");
        // The lower grid ID is inserted last, so GradeProduto's order cannot be right by insertion
        // order alone.
        Sql("insert into TB_PRODUTO_GRADE (ID_GRADE, ID_PRODUTO, COR, TAMANHO, QT_ESTOQUE) values (441, 44, 'AZUL', "
            "'M', 5)");
        FConsulta = std::make_unique<TConsultaProdutoFireDAC>(FConexao);
    }

    // Each statement is confirmed in its own transaction, so the lookups' later transactions can
    // see its rows.
    void Sql(const char* sql, TListaParametros p = {}) {
        TTransacao tx = FConexao->IniciarTransacao();
        tx.Executar(QString::fromUtf8(sql), p);
        tx.Confirmar();
    }
    // A null `referencia` is stored as SQL NULL, not as an empty text that a search could match.
    void Produto(int id, const char* descricao, const char* preco, const char* referencia = nullptr,
                 const char* ativo = "S") {
        Sql("insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, UNIDADE, VL_UNITARIO, QT_ESTOQUE, ALIQUOTA_TIPO, "
            "ALIQUOTA_VALOR, TIPO_PRODUCAO, REFERENCIA, ATIVO) values (:I, :D, 'UN', :P, 10, 'T ', 18, 'T', :R, :A)",
            {{"I", id},
             {"D", QString::fromUtf8(descricao)},
             {"P", Q(preco)},
             {"R", referencia ? TValor(QString::fromLatin1(referencia)) : TValor()},
             {"A", QString::fromLatin1(ativo)}});
    }
    // Records read without an index by this connection since its last call, per table.
    QMap<QString, int64_t> LeiturasSequenciais() {
        // Firebird freezes the monitoring tables at their first reading in a transaction, so each
        // call needs a new one to see current counters.
        TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Leitura());
        TResultado r = tx.Consultar(QStringLiteral(
            "select trim(T.MON$TABLE_NAME), R.MON$RECORD_SEQ_READS from MON$TABLE_STATS T "
            "join MON$RECORD_STATS R on R.MON$STAT_ID = T.MON$RECORD_STAT_ID "
            "join MON$ATTACHMENTS A on A.MON$STAT_ID = T.MON$STAT_ID "
            "where A.MON$ATTACHMENT_ID = current_connection "
            "and T.MON$TABLE_NAME starting with 'TB_PRODUTO'"));
        QMap<QString, int64_t> atual;
        while (r.Proximo()) atual[r.Texto(0)] = r.Inteiro64(1);
        tx.Confirmar();
        // Tables whose counter did not move are left out, so an empty map means no sequential read
        // at all. A counter going from 5 to 2005 gives 2000.
        QMap<QString, int64_t> delta;
        for (auto it = atual.begin(); it != atual.end(); ++it)
            if (it.value() != FSequenciais.value(it.key())) delta[it.key()] = it.value() - FSequenciais.value(it.key());
        // The new totals become the baseline, so each call reports only what happened since the
        // one before.
        FSequenciais = atual;
        return delta;
    }

    // Declared first and so destroyed last: the query object and the connection are gone before
    // the database is.
    Kestro::Teste::TBancoTeste FBanco;
    std::shared_ptr<TConexao> FConexao;
    std::unique_ptr<TConsultaProdutoFireDAC> FConsulta;
    QMap<QString, int64_t> FSequenciais;
};

TEST_F(ConsultaProdutoTest, CodigoDigitadoPorEANReferenciaOuID) {
    // Starts as true, so the first EXPECT_FALSE proves that the call resets it.
    bool cancelado = true;
    int perguntas = 0;
    // Refuses every choice and counts the questions, so the test can tell a cancelled choice from
    // a code resolved without asking.
    const TEscolherProdutoCodigo cancelar = [&](const QString&, QString&) {
        ++perguntas;
        return false;
    };
    // EAN of 10 and additional reference of 20: found by EAN, through the procedure.
    EXPECT_EQ(FConsulta->ConsultarCandidatosCodigo("7891000000010", -1).size(), 2);
    // The EAN of 10 wins over the reference of 20 without a question.
    auto p = FConsulta->AbrirProdutoDigitado("7891000000010", cancelar, cancelado);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->IDProduto, 10);
    EXPECT_FALSE(cancelado);
    // A package EAN carries its multiplier.
    p = FConsulta->AbrirProdutoDigitado("17891000000020", cancelar, cancelado);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->IDProduto, 20);
    EXPECT_EQ(p->Multiplicador, 6);
    // A product ID opens the row by ID, with the procedure's columns.
    p = FConsulta->AbrirProdutoDigitado("44", cancelar, cancelado);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Descricao, "CAMISA");
    EXPECT_EQ(p->Multiplicador, 1);
    // Product 44 has grid rows 441 and 442, so the `exists` in SqlPorID gives 1.
    EXPECT_EQ(p->PossuiGrade, 1);
    // The insert sets no PIS_CST; "07" is the fallback of the coalesce in SqlPorID.
    EXPECT_EQ(p->PISCST, "07");
    // Inserted as 'T ' with a trailing blank, yet the record must hold it without one.
    EXPECT_EQ(p->AliquotaTipo, "T");
    // None of the three codes so far was ambiguous, so the operator was not asked.
    EXPECT_EQ(perguntas, 0);
    // REF-20 is the reference of 20 and an additional reference of 30: the operator chooses.
    p = FConsulta->AbrirProdutoDigitado("REF-20", cancelar, cancelado);
    EXPECT_FALSE(p);
    EXPECT_TRUE(cancelado);
    EXPECT_EQ(perguntas, 1);
    p = FConsulta->AbrirProdutoDigitado("REF-20",
                                       [](const QString& codigo, QString& escolhido) {
                                           EXPECT_EQ(codigo, "REF-20");
                                           // The choice is given back as the product ID in text
                                           // form, and the row is then read by that ID.
                                           escolhido = "30";
                                           return true;
                                       },
                                       cancelado);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->IDProduto, 30);
    // A code longer than any code column is simply not found.
    EXPECT_FALSE(FConsulta->AbrirProdutoDigitado(QString(70, u'9'), cancelar, cancelado));
    EXPECT_FALSE(FConsulta->AbrirProdutoDigitado("999", cancelar, cancelado));
    // Not found must stay distinct from cancelled, though both return no product.
    EXPECT_FALSE(cancelado);

    EXPECT_EQ(FConsulta->PrecoProdutoPorCodigo("7891000000010"), Q("5.49"));
    EXPECT_EQ(FConsulta->PrecoProdutoPorCodigo("0030"), Q("8.10"));  // a label's code with its zeros
    EXPECT_EQ(FConsulta->PrecoProdutoPorCodigo("999"), Q("0"));
    EXPECT_TRUE(FConsulta->EANCadastrado("7891000000010"));
    // REF-20 exists only as a reference, and the EAN test looks at TB_PRODUTO_EAN alone.
    EXPECT_FALSE(FConsulta->EANCadastrado("REF-20"));
}

TEST_F(ConsultaProdutoTest, BuscaPorCodigoNuncaLeATabelaInteira) {
    // Enough rows that a scan would show in the counters.
    {
        TTransacao tx = FConexao->IniciarTransacao();
        TComando c = tx.Preparar(QStringLiteral(
            "insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, UNIDADE, VL_UNITARIO, REFERENCIA) values (:I, 'P', 'UN', "
            "1, :R)"));
        TComando e = tx.Preparar(QStringLiteral("insert into TB_PRODUTO_EAN (ID_PRODUTO, EAN) values (:I, :E)"));
        // Adds 2000 products, each with its own reference and EAN: 2500 gets R2500 and "789"
        // followed by 0000002500, that is 7890000002500.
        for (int i = 1000; i < 3000; ++i) {
            c.Definir("I", i);
            c.Definir("R", QStringLiteral("R%1").arg(i));
            c.Executar();
            e.Definir("I", i);
            e.Definir("E", QStringLiteral("789%1").arg(i, 10, 10, QChar(u'0')));
            e.Executar();
        }
        tx.Confirmar();
    }
    // The calls below prepare the statements, and the counter reading after them discards whatever
    // that cost, so the loop measures lookups alone.
    bool cancelado = false;
    (void)FConsulta->AbrirProdutoDigitado("1", {}, cancelado);  // prepares the statements
    (void)FConsulta->EANCadastrado("1");
    (void)LeiturasSequenciais();
    // In order: an EAN, a reference, a product ID, a reference shared by two products, and a code
    // that matches nothing.
    for (const char* codigo : {"7890000002500", "R2600", "2700", "REF-20", "nada"}) {
        (void)FConsulta->AbrirProdutoDigitado(QString::fromLatin1(codigo), [](const QString&, QString&) { return false; },
                                             cancelado);
        (void)FConsulta->EANCadastrado(QString::fromLatin1(codigo));
        (void)FConsulta->PrecoProdutoPorCodigo(QString::fromLatin1(codigo));
        // Any table in the map was read without an index by one of the three lookups above.
        EXPECT_EQ(LeiturasSequenciais(), (QMap<QString, int64_t>{})) << codigo;
    }
    // The counters do see a scan: the F3 search for a part of a description reads every product.
    (void)FConsulta->PesquisarProdutos("ARROZ");
    // The 2000 added products plus the 8 of SetUp make 2008, so a full read passes this limit.
    // Without this check, the empty maps above could just mean that the counters never move.
    EXPECT_GE(LeiturasSequenciais().value("TB_PRODUTO"), 2000);
}

TEST_F(ConsultaProdutoTest, PesquisaDaTelaEGrade) {
    QList<TLinhaBuscaProduto> l = FConsulta->PesquisarProdutos("arroz");
    QList<int> ids;
    for (const auto& x : l) ids << x.IDProduto;
    // The three names with a space after ARROZ come before 42, whose underscore sorts after the
    // space.
    EXPECT_EQ(ids, (QList<int>{20, 10, 43, 42}));  // by upper-cased description; the dialog filters the inactive
    // Exact-code mode matches codes only, never descriptions.
    l = FConsulta->PesquisarProdutos(MarcarCodigoExato("REF-20", true));
    ids.clear();
    for (const auto& x : l) ids << x.IDProduto;
    // 20 matches by its own reference and 30 by its additional one.
    EXPECT_EQ(ids, (QList<int>{20, 30}));
    EXPECT_TRUE(FConsulta->PesquisarProdutos(MarcarCodigoExato("ARROZ", true)).isEmpty());
    EXPECT_TRUE(FConsulta->PesquisarProdutos("  ").isEmpty());

    const QList<TGradeProduto> g = FConsulta->GradeProduto(44);
    ASSERT_EQ(g.size(), 2);
    EXPECT_EQ(g[0].IDGrade, 441);
    EXPECT_EQ(g[0].Tamanho, "M");
    EXPECT_EQ(g[1].Estoque, Q("3"));
}

TEST_F(ConsultaProdutoTest, SugestoesPorPrefixoLiteral) {
    // Every call opens a new connection, so it sees only what SetUp has confirmed.
    const auto ids = [this](const char* texto) {
        QList<int> r;
        for (const auto& s : BuscarSugestoesDescricao(FBanco.Parametros(), QString::fromUtf8(texto)))
            r << s.IDProduto;
        return r;
    };
    EXPECT_EQ(ids("arr"), (QList<int>{20, 10, 42}));  // inactive 43 left out
    EXPECT_EQ(ids("50%"), (QList<int>{40}));          // not "50" followed by anything
    EXPECT_EQ(ids("ARROZ_"), (QList<int>{42}));       // "_" is no wildcard
    EXPECT_EQ(ids("rroz"), (QList<int>{}));           // a prefix, not a substring
    const QList<TProdutoSugestaoDigitacao> s = BuscarSugestoesDescricao(FBanco.Parametros(), "feij");
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s[0], (TProdutoSugestaoDigitacao{30, "FEIJAO", Q("8.10")}));
    // The altered path names no database, so opening must fail; the failure has to be raised and
    // not turned into an empty list.
    TParametrosConexao errado = FBanco.Parametros();
    errado.Banco += QStringLiteral(".nao-existe");
    EXPECT_THROW((void)BuscarSugestoesDescricao(errado, "arr"), EBancoDados);
}

// Text the database's WIN1252 cannot hold (an emoji, CJK text) is in no
// product: every search answers "nothing", none fails.
TEST_F(ConsultaProdutoTest, TextoForaDoConjuntoNaoEncontraNada) {
    for (const QString& texto : {QStringLiteral("arroz 😀"), QStringLiteral("漢字"), QStringLiteral("☕")}) {
        SCOPED_TRACE(texto.toStdString());
        EXPECT_TRUE(FConsulta->PesquisarProdutos(texto).isEmpty());
        EXPECT_TRUE(FConsulta->PesquisarProdutos(MarcarCodigoExato(texto, true)).isEmpty());
        EXPECT_TRUE(FConsulta->ConsultarCandidatosCodigo(texto, -1).isEmpty());
        EXPECT_FALSE(FConsulta->AbrirProdutoPorCodigo(texto).has_value());
        // Starts as true again, to show that the flag is cleared even when the text cannot be
        // converted.
        bool cancelado = true;
        // No chooser is given: an empty candidate list is not ambiguous, so there is nothing to
        // ask.
        EXPECT_FALSE(FConsulta->AbrirProdutoDigitado(texto, {}, cancelado).has_value());
        EXPECT_FALSE(cancelado);
        EXPECT_EQ(FConsulta->PrecoProdutoPorCodigo(texto), Currency());
        EXPECT_FALSE(FConsulta->EANCadastrado(texto));
        EXPECT_TRUE(BuscarSugestoesDescricao(FBanco.Parametros(), texto).isEmpty());
    }
    // The statements stay usable afterwards.
    EXPECT_EQ(FConsulta->PesquisarProdutos("arroz").size(), 4);
}

// Records this connection read from the product tables (through an index or
// not) since the counters' last reading.
int64_t LeiturasProduto(TConexao& c, int64_t& anterior) {
    // A new transaction gives a new snapshot of the monitoring counters; in a reused one they
    // would stand still.
    TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
    const int64_t atual =
        tx.ConsultarValor(
              QStringLiteral("select coalesce(sum(R.MON$RECORD_IDX_READS + R.MON$RECORD_SEQ_READS), 0) "
                             "from MON$TABLE_STATS T join MON$RECORD_STATS R on R.MON$STAT_ID = T.MON$RECORD_STAT_ID "
                             "join MON$ATTACHMENTS A on A.MON$STAT_ID = T.MON$STAT_ID "
                             "where A.MON$ATTACHMENT_ID = current_connection "
                             "and T.MON$TABLE_NAME starting with 'TB_PRODUTO'"))
            .ComoInteiro64();
    tx.Confirmar();
    // The caller keeps the baseline in `anterior` and must pass the same variable each time.
    // Starting from 0, the first call returns the running total, which is only good for setting
    // the baseline.
    const int64_t delta = atual - anterior;
    anterior = atual;
    return delta;
}

// The back office's first load comes through a connection whose lookups were
// prepared while the catalogue was empty: a code typed afterwards still reads
// a handful of records, and a code held by several products still gives the
// lowest product ID, every time.
TEST(ConsultaProdutoCarga, CatalogoCarregadoDepoisDaPrimeiraConsulta) {
    Kestro::Teste::TBancoTeste banco = Kestro::Teste::TBancoTeste::Novo(Kestro::Teste::ModeloEsquema());
    auto conexao = std::make_shared<TConexao>(banco.Conectar());
    // The lookups and the load share this connection, so the statement prepared by the misses
    // below is the one used again after the load.
    TConsultaProdutoFireDAC consulta(conexao);
    using PDV::Vendas::Teste::EANCatalogo;
    for (const QString& codigo : {EANCatalogo(15000), QStringLiteral("DUP"), QStringLiteral("DUPA")})
        EXPECT_FALSE(consulta.AbrirProdutoPorCodigo(codigo)) << codigo.toStdString();

    PDV::Vendas::Teste::CadastrarCatalogo(*conexao, 1, 20000);
    {
        TTransacao tx = conexao->IniciarTransacao();
        // 15000's EAN also on 19000 and, as a package of 3, on 12000.
        tx.Executar(QStringLiteral("insert into TB_PRODUTO_EAN (ID_PRODUTO, EAN, MULTIPLICADOR) values (19000, :E, 2)"),
                    {{"E", EANCatalogo(15000)}});
        // 12000 is inserted last but is the lowest of the three IDs, so taking the first row
        // inserted would give the wrong product and multiplier.
        tx.Executar(QStringLiteral("insert into TB_PRODUTO_EAN (ID_PRODUTO, EAN, MULTIPLICADOR) values (12000, :E, 3)"),
                    {{"E", EANCatalogo(15000)}});
        tx.Executar(QStringLiteral("update TB_PRODUTO set REFERENCIA = 'DUP' where ID_PRODUTO in (16000, 13000)"));
        tx.Executar(
            QStringLiteral("insert into TB_PRODUTO_REFERENCIA (ID_PRODUTO, REFERENCIA) values (17000, 'DUPA')"));
        // Inserted after 17000 for the same reason: the lower ID must win regardless of insertion
        // order.
        tx.Executar(
            QStringLiteral("insert into TB_PRODUTO_REFERENCIA (ID_PRODUTO, REFERENCIA) values (14000, 'DUPA')"));
        tx.Confirmar();
    }

    int64_t leituras = 0;
    (void)LeiturasProduto(*conexao, leituras);
    // Each code with the product and multiplier it must give. The first, third and fourth are
    // shared codes; the others are an EAN, a reference and a product ID held by one product.
    const struct {
        QString Codigo;
        int Produto;
        int Multiplicador;
    } casos[] = {
        {EANCatalogo(15000), 12000, 3},     {EANCatalogo(19999), 19999, 1},       {QStringLiteral("DUP"), 13000, 1},
        {QStringLiteral("DUPA"), 14000, 1}, {QStringLiteral("R18000"), 18000, 1}, {QStringLiteral("20000"), 20000, 1},
    };
    // The second pass repeats the codes on statements already used, so an answer that changes
    // between runs would show.
    for (int vez = 0; vez < 2; ++vez)
        for (const auto& c : casos) {
            const auto p = consulta.AbrirProdutoPorCodigo(c.Codigo);
            ASSERT_TRUE(p) << c.Codigo.toStdString();
            EXPECT_EQ(p->IDProduto, c.Produto) << c.Codigo.toStdString();
            EXPECT_EQ(p->Multiplicador, c.Multiplicador) << c.Codigo.toStdString();
            // For product 12000 this is 100 + 2000 = 2100 at two decimals, or 21.00; its
            // multiplier of 3 does not raise the price.
            EXPECT_EQ(consulta.PrecoProdutoPorCodigo(c.Codigo), Currency::FromScaled(100 + c.Produto % 5000, 2))
                << c.Codigo.toStdString();
            EXPECT_FALSE(consulta.ConsultarCandidatosCodigo(c.Codigo, NumeroSeInteiro(c.Codigo)).isEmpty());
            (void)consulta.EANCadastrado(c.Codigo);
            // The 20 records cover the four lookups made for this code together, against a
            // catalogue of thousands of products.
            EXPECT_LE(LeiturasProduto(*conexao, leituras), 20) << c.Codigo.toStdString();
        }
    EXPECT_FALSE(consulta.AbrirProdutoPorCodigo(QStringLiteral("7899999999999")));
    // A miss must be as cheap as a hit; a fallback to a full read would show only here.
    EXPECT_LE(LeiturasProduto(*conexao, leituras), 20);
}

} // namespace
