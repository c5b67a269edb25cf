// Values keep every digit and every accent on their way in and out, embedded
// and over TCP.
#include <gtest/gtest.h>

#include "foundation/database/BancoDados.h"
#include "foundation/database/tests/ConexoesTeste.h"

using namespace Kestro;
using namespace Kestro::BancoDados;
using namespace Kestro::BancoDados::Teste;

namespace {

// Writes values to columns through named parameters and reads them back through the typed getters,
// once embedded and once through the server. A value must come back as it went in; one that the
// column, the connection's character set or the requested C++ type cannot hold must raise
// EBancoDados rather than be rounded, cut or replaced. Each test builds its own database and table
// T. Where several rows are written from an array, they are numbered by ID and read in that order,
// so a second loop can check them against it.
class ValoresTest : public ::testing::TestWithParam<TModoConexao> {};

TEST_P(ValoresTest, MoedaMantemTodosOsDigitos) {
    TConexao c = Aberta(NovoBanco(GetParam()));
    Ddl(c, "create table T (ID integer not null primary key, V4 numeric(18,4), V2 numeric(18,2), D6 decimal(18,6))");
    struct Caso {
        Currency V4, V2;
    };
    // Currency counts ten-thousandths in 64 bits, so FromRaw(INT64_MAX) is 922337203685477.5807,
    // the largest amount it can hold. The value for the two-decimal column ends in .58, the last
    // whole cent within that range.
    const Caso casos[] = {
        {Currency::FromRaw(INT64_MAX), Currency::Parse(u"922337203685477.58")},
        {Currency::Parse(u"0.0001"), Currency::Parse(u"0.01")},
        {Currency::FromRaw(INT64_MIN), Currency::Parse(u"-922337203685477.58")},
        {Currency::Parse(u"1234.5678"), Currency::Parse(u"19.99")},
        {Currency(), Currency()},
    };
    TTransacao tx = c.IniciarTransacao();
    TComando ins = tx.Preparar("insert into T (ID, V4, V2, D6) values (:ID, :V4, :V2, :D6)");
    int id = 0;
    for (const Caso& k : casos) {
        ins.Definir("ID", ++id);
        ins.Definir("V4", k.V4);
        ins.Definir("V2", k.V2);
        // TDecimal is an unscaled integer with its number of decimals: -123456789012345678 with 6
        // is -123456789012.345678.
        ins.Definir("D6", TDecimal{-123456789012345678, 6});
        EXPECT_EQ(ins.Executar(), 1);
    }
    tx.Confirmar();

    TTransacao leitura = c.IniciarTransacao(TOpcoesTransacao::Leitura());
    TResultado r = leitura.Consultar("select V4, V2, D6, V4 * 1 as TEXTO from T order by ID");
    for (const Caso& k : casos) {
        ASSERT_TRUE(r.Proximo());
        EXPECT_EQ(r.Moeda("V4"), k.V4) << r.Texto("V4").toStdString();
        EXPECT_EQ(r.Moeda("v2"), k.V2) << r.Texto("V2").toStdString();
        EXPECT_EQ(r.Decimal("D6"), (TDecimal{-123456789012345678, 6}));
        EXPECT_EQ(r.Texto("D6"), "-123456789012.345678");
        EXPECT_THROW(r.Moeda("D6"), EBancoDados);  // six decimals do not fit money
    }
    EXPECT_FALSE(r.Proximo());
    EXPECT_EQ(leitura.ConsultarValor("select V4 from T where ID = 1").ComoTexto(), "922337203685477.5807");
    EXPECT_EQ(leitura.ConsultarValor("select V4 from T where ID = 2").ComoTexto(), "0.0001");

    // NUMERIC(18,2) holds more than money can: read exactly as a decimal, refused as money.
    TTransacao escrita = c.IniciarTransacao();
    // INT64_MAX with two decimals is 92233720368547758.07, about a hundred times Currency's
    // largest amount, yet it fits the 64 bits behind a NUMERIC(18,2).
    escrita.Executar("insert into T (ID, V2) values (99, :V)", {{"V", TDecimal{INT64_MAX, 2}}});
    auto maior = escrita.ConsultarRegistro("select V2 from T where ID = 99");
    ASSERT_TRUE(maior);
    EXPECT_EQ(maior->Decimal("V2"), (TDecimal{INT64_MAX, 2}));
    EXPECT_EQ(maior->Texto("V2"), "92233720368547758.07");
    EXPECT_THROW(maior->Moeda("V2"), EBancoDados);
}

TEST_P(ValoresTest, MoedaComMaisCasasQueAColunaERecusada) {
    TConexao c = Aberta(NovoBanco(GetParam()));
    Ddl(c, "create table T (V2 numeric(18,2), I integer)");
    TTransacao tx = c.IniciarTransacao();
    // 10.005 and 0.001 (1 with three decimals) would need rounding to fit two decimals. Both are
    // refused as misuse, and the transaction stays usable for the inserts below.
    for (const TValor& v : {TValor(Currency::Parse(u"10.005")), TValor(TDecimal{1, 3})}) {
        try {
            tx.Executar("insert into T (V2) values (:V)", {{"V", v}});
            FAIL() << "valor aceito com arredondamento";
        } catch (const EBancoDados& e) {
            EXPECT_EQ(e.Tipo(), TTipoErroBanco::UsoIndevido);
        }
    }
    // Zeros at the end do not count as decimals: 10.5000 loses nothing in two places, and a money
    // value of 7 has no fraction, so it enters an integer column.
    tx.Executar("insert into T (V2, I) values (:V, :I)", {{"V", Currency::Parse(u"10.5000")}, {"I", Currency::FromInt(7)}});
    EXPECT_EQ(tx.ConsultarValor("select V2 from T").ComoMoeda(), Currency::Parse(u"10.5"));
    EXPECT_EQ(tx.ConsultarValor("select I from T").ComoInteiro(), 7);
    EXPECT_THROW(tx.Executar("insert into T (I) values (:V)", {{"V", Currency::Parse(u"1.5")}}), EBancoDados);
}

TEST_P(ValoresTest, AcentosIdaEVoltaEmWin1252EIso8859) {
    for (const QString& conjuntoBanco : {QStringLiteral("WIN1252"), QStringLiteral("ISO8859_1")}) {
        SCOPED_TRACE(conjuntoBanco.toStdString());
        TParametrosConexao p = NovoBanco(GetParam(), Kestro::Teste::ModeloVazio(conjuntoBanco));
        {
            TConexao c = Aberta(p);
            Ddl(c, "create table T (ID integer, W varchar(60) character set WIN1252, "
                   "L varchar(60) character set ISO8859_1, C char(10), B blob sub_type text, N varchar(10) character set NONE)");
        }
        // Each of these characters exists in both WIN1252 and ISO8859_1, so one text serves for
        // each pairing of database, column and connection set.
        const QString texto = QStringLiteral("ÁÉÍÓÚ áéíóú ÂÊÔ âêô ÃÕ ãõ Çç Üü ªº °");
        int id = 0;
        for (const QString& conexao : {QStringLiteral("WIN1252"), QStringLiteral("ISO8859_1"), QStringLiteral("UTF8")}) {
            SCOPED_TRACE(conexao.toStdString());
            p.ConjuntoCaracteres = conexao;
            TConexao c = Aberta(p);
            TTransacao tx = c.IniciarTransacao();
            tx.Executar("insert into T (ID, W, L, C, B, N) values (:ID, :T, :T, :C, :T, :C)",
                        {{"ID", ++id}, {"T", texto}, {"C", QStringLiteral("ção")}});
            auto r = tx.ConsultarRegistro("select W, L, C, B, N, upper(W) as U, char_length(L) as TAM from T where ID = :ID",
                                          {{"ID", id}});
            ASSERT_TRUE(r);
            EXPECT_EQ(r->Texto("W"), texto);
            EXPECT_EQ(r->Texto("L"), texto);
            // C is char(10), which the engine pads with blanks; the text comes back without them.
            EXPECT_EQ(r->Texto("C"), QStringLiteral("ção"));
            EXPECT_EQ(r->Texto("B"), texto);
            EXPECT_EQ(r->Texto("U"), texto.toUpper());
            // The engine counts characters and QString counts UTF-16 units. The two agree because
            // none of these characters needs a surrogate pair.
            EXPECT_EQ(r->Inteiro("TAM"), texto.size());
            EXPECT_EQ(r->Texto("N"), QStringLiteral("ção"));
            // A literal in the SQL text travels in the connection's character set.
            EXPECT_EQ(tx.ConsultarValor("select cast('ação' as varchar(10) character set WIN1252) from rdb$database").ComoTexto(),
                      QStringLiteral("ação"));
            tx.Confirmar();
        }
        // Rows written through each connection character set read the same through another.
        p.ConjuntoCaracteres = QStringLiteral("WIN1252");
        TConexao c = Aberta(p);
        TTransacao tx = c.IniciarTransacao();
        TResultado todas = tx.Consultar("select W, L, B, N from T order by ID");
        int lidas = 0;
        while (todas.Proximo()) {
            ++lidas;
            EXPECT_EQ(todas.Texto("W"), texto);
            EXPECT_EQ(todas.Texto("L"), texto);
            EXPECT_EQ(todas.Texto("B"), texto);
        }
        EXPECT_EQ(lidas, 3);
        // A character the column cannot hold is an error, not a silent "?".
        EXPECT_THROW(tx.Executar("insert into T (ID, L) values (99, :T)", {{"T", QStringLiteral("€ fora do Latin-1")}}),
                     EBancoDados);
        // WIN1252 has the euro sign and ISO8859_1 has not, so W accepts what column L refused. The
        // ő further down is in neither set, and W refuses it as well.
        tx.Executar("insert into T (ID, W) values (98, :T)", {{"T", QStringLiteral("€ no WIN1252")}});
        EXPECT_EQ(tx.ConsultarValor("select W from T where ID = 98").ComoTexto(), QStringLiteral("€ no WIN1252"));
        EXPECT_THROW(tx.Executar("insert into T (ID, W) values (97, :T)", {{"T", QStringLiteral("ő")}}), EBancoDados);
    }
}

TEST_P(ValoresTest, TextoForaDoConjuntoNomeiaOCampoAntesDoMotor) {
    TParametrosConexao p = NovoBanco(GetParam(), Kestro::Teste::ModeloVazio(QStringLiteral("WIN1252")));
    {
        TConexao c = Aberta(p);
        Ddl(c, "create table T (ID integer, W varchar(60), U varchar(60) character set UTF8)");
    }
    // The program's connection (WIN1252): refused by this layer, naming the parameter.
    TConexao c = Aberta(p);
    TTransacao tx = c.IniciarTransacao();
    // Fora lists what the error must report: the characters outside the set, in order of
    // appearance and once each. Of "Café ☕ e 😀😀" the é passes and "☕😀" is left.
    const struct {
        const char* Sql;
        const char* Campo;
        QString Texto, Fora;
    } casos[] = {
        {"insert into T (ID, W) values (1, :DESCRICAO)", "DESCRICAO", QStringLiteral("Café ☕ e 😀😀"),
         QStringLiteral("☕😀")},
        {"insert into T (ID, W) values (1, :NOME)", "NOME", QStringLiteral("漢字 Ltda"), QStringLiteral("漢字")},
        // The connection's set carries the text, whatever the column's.
        {"insert into T (ID, U) values (1, :OBS)", "OBS", QStringLiteral("ok 😀"), QStringLiteral("😀")},
        // A search meets the same refusal, so its caller can answer "nothing found".
        {"select count(*) from T where W starting with cast(:TERMO as varchar(60))", "TERMO", QStringLiteral("😀"),
         QStringLiteral("😀")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Sql);
        try {
            tx.Executar(QString::fromLatin1(caso.Sql), {{QString::fromLatin1(caso.Campo), caso.Texto}});
            ADD_FAILURE() << "aceito";
        } catch (const EBancoDados& e) {
            EXPECT_TRUE(e.TextoForaDoConjunto());
            // The field named is the parameter as written in the SQL, not the column: the first
            // case writes to W and reports DESCRICAO.
            EXPECT_EQ(e.Mensagem(),
                      QStringLiteral("Texto com caractere que o banco de dados nao guarda: o campo %1 tem \"%2\", fora "
                                     "do conjunto WIN1252; retire emojis e simbolos especiais")
                          .arg(QLatin1String(caso.Campo), caso.Fora));
        }
    }
    tx.Executar("insert into T (ID, W) values (2, :W)", {{"W", QStringLiteral("Açaí € ©")}});
    EXPECT_EQ(tx.ConsultarValor("select W from T where ID = 2").ComoTexto(), QStringLiteral("Açaí € ©"));
    // The refused inserts all carried ID 1, so a count of zero shows that none left a row. The
    // same transaction then goes on to commit row 2.
    EXPECT_EQ(tx.ConsultarValor("select count(*) from T where ID = 1").ComoInteiro(), 0);
    tx.Confirmar();

    // Through a UTF8 connection the engine's own refusal is classified the same way.
    p.ConjuntoCaracteres = QStringLiteral("UTF8");
    TConexao u = Aberta(p);
    TTransacao tu = u.IniciarTransacao();
    try {
        // UTF8 can carry the emoji, so the text reaches the engine, which cannot convert it for
        // the WIN1252 column W. Column U is UTF8 and takes such text in the same transaction.
        tu.Executar("insert into T (ID, W) values (3, :W)", {{"W", QStringLiteral("😀")}});
        ADD_FAILURE() << "aceito";
    } catch (const EBancoDados& e) {
        EXPECT_TRUE(e.TextoForaDoConjunto()) << e.Mensagem().toStdString();
    }
    tu.Executar("insert into T (ID, U) values (4, :U)", {{"U", QStringLiteral("漢字 😀")}});
    EXPECT_EQ(tu.ConsultarValor("select U from T where ID = 4").ComoTexto(), QStringLiteral("漢字 😀"));
    tu.Desfazer();
}

TEST_P(ValoresTest, TiposIdaEVolta) {
    TConexao c = Aberta(NovoBanco(GetParam()));
    Ddl(c, "create table T (ID integer, S smallint, I integer, G bigint, F double precision, D date, H time, "
           "DH timestamp, L boolean, BT blob sub_type text, BB blob sub_type binary, O char(4) character set octets, "
           "V varchar(20))");
    // A blob segment holds at most 65535 bytes, so 200000 bytes need several of them.
    QByteArray binario(200000, '\0');
    // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, but byte 256
    // is 1 (1792 + 1, modulo 256). A piece lost or out of place therefore shows in the comparison.
    for (int i = 0; i < binario.size(); ++i) binario[i] = char(i * 7 + i / 251);
    const QString longo = QString(70000, u'ç') + QStringLiteral("fim");
    const QDateTime dh(QDate(2024, 2, 29), QTime(23, 59, 58, 123));
    TTransacao tx = c.IniciarTransacao();
    tx.Executar("insert into T (ID, S, I, G, F, D, H, DH, L, BT, BB, O, V) "
                "values (1, :S, :I, :G, :F, :D, :H, :DH, :L, :BT, :BB, :O, :V)",
                {{"S", -32768},
                 {"I", INT32_MIN},
                 {"G", INT64_MAX},
                 {"F", 0.1},
                 {"D", QDate(1900, 1, 1)},
                 {"H", QTime(0, 0, 0, 1)},
                 {"DH", dh},
                 {"L", true},
                 {"BT", longo},
                 {"BB", binario},
                 {"O", QByteArray("\x00\x01\xfe\xff", 4)},
                 {"V", ""}});
    tx.Executar("insert into T (ID) values (2)");
    TResultado r = tx.Consultar("select * from T order by ID");
    ASSERT_TRUE(r.Proximo());
    EXPECT_EQ(r.Inteiro("S"), -32768);
    EXPECT_EQ(r.Inteiro("I"), INT32_MIN);
    EXPECT_EQ(r.Inteiro64("G"), INT64_MAX);
    // The getter checks the range: a bigint beyond 32 bits raises an error instead of losing its
    // high part.
    EXPECT_THROW(r.Inteiro("G"), EBancoDados);
    EXPECT_DOUBLE_EQ(r.Real("F"), 0.1);
    EXPECT_EQ(r.Data("D"), QDate(1900, 1, 1));
    EXPECT_EQ(r.Hora("H"), QTime(0, 0, 0, 1));
    EXPECT_EQ(r.DataHora("DH"), dh);
    EXPECT_TRUE(r.Logico("L"));
    EXPECT_EQ(r.Texto("BT"), longo);
    EXPECT_EQ(r.Binario("BB"), binario);
    EXPECT_EQ(r.Binario("O"), QByteArray("\x00\x01\xfe\xff", 4));
    // An empty string is a value of its own in Firebird, not a null.
    EXPECT_FALSE(r.Nulo("V"));
    EXPECT_EQ(r.Texto("V"), "");
    ASSERT_TRUE(r.Proximo());
    for (const char* coluna : {"S", "I", "G", "F", "D", "H", "DH", "L", "BT", "BB", "O", "V"}) {
        EXPECT_TRUE(r.Nulo(coluna)) << coluna;
    }
    // On a null the getters return an empty value of their type: 0, an empty text, an invalid
    // date. Code that must tell a null from a stored zero has to ask Nulo.
    EXPECT_EQ(r.Inteiro("I"), 0);
    EXPECT_EQ(r.Texto("V"), "");
    EXPECT_FALSE(r.Data("D").isValid());
    EXPECT_FALSE(r.Proximo());

    // Null parameters of every kind of column.
    tx.Executar("update T set S = :S, D = :D, BT = :BT, L = :L where ID = 1",
                {{"S", TValor()}, {"D", TValor()}, {"BT", TValor()}, {"L", std::optional<bool>()}});
    auto linha = tx.ConsultarRegistro("select S, D, BT, L from T where ID = 1");
    ASSERT_TRUE(linha);
    // Nulo also takes a column position, counted from zero. L got its null from an empty optional,
    // the other three from an empty TValor.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(linha->Nulo(i)) << i;
}

// A cursor's rows repeat a moment (a coupon's items share its emission) and
// change it; each row reads its own, a null in between included.
TEST_P(ValoresTest, DataHoraRepetidaEntreLinhasDoCursor) {
    TConexao c = Aberta(NovoBanco(GetParam()));
    Ddl(c, "create table T (ID integer, A timestamp, B timestamp)");
    // x and y are one millisecond apart, so a comparison by whole seconds would take one for the
    // other; z changes the date and falls on midnight.
    const QDateTime x(QDate(2026, 12, 27), QTime(10, 15, 30, 250)), y(QDate(2026, 12, 27), QTime(10, 15, 30, 251)),
        z(QDate(2027, 1, 1), QTime(0, 0));
    // The rows cover a repeat within one row (x, x), a repeat from one row to the next (y in B,
    // rows 2 and 3) and a return to x in A after the null of row 3.
    const struct { QDateTime A, B; } linhas[] = {{x, x}, {x, y}, {QDateTime(), y}, {x, z}, {y, z}, {y, x}};
    TTransacao tx = c.IniciarTransacao();
    int id = 0;
    for (const auto& l : linhas)
        tx.Executar("insert into T (ID, A, B) values (:ID, :A, :B)",
                    {{"ID", ++id}, {"A", l.A.isValid() ? TValor(l.A) : TValor()}, {"B", l.B}});
    TResultado r = tx.Consultar("select A, B from T order by ID");
    for (const auto& l : linhas) {
        ASSERT_TRUE(r.Proximo());
        EXPECT_EQ(r.Nulo("A"), !l.A.isValid());
        if (l.A.isValid()) {
            EXPECT_EQ(r.DataHora("A"), l.A);
        }
        EXPECT_EQ(r.DataHora("B"), l.B);
    }
    EXPECT_FALSE(r.Proximo());
}

// The printed mode ends each test's name, so a failure tells which kind of connection it came
// from.
INSTANTIATE_TEST_SUITE_P(Conexoes, ValoresTest, ::testing::Values(TModoConexao::Embarcado, TModoConexao::Servidor),
                         ::testing::PrintToStringParamName());

} // namespace
