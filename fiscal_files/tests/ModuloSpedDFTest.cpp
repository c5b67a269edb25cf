// The SpeedDF file of a period from a seeded database: its name, block 0 from
// the company and the accountant, block C over the documents (the union of
// C550, the cancelled coupon, the discount), the repairs of bad data, the
// EAD line, and a coupon without its terminal stopping the generation with
// the previous file whole.
#include "fiscal_files/ModuloSpedDF.h"

#include <QDir>
#include <gtest/gtest.h>

#include "fiscal_files/tests/BaseFiscalTeste.h"
#include "fiscal_files/tests/LeitorLFD.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal {
namespace {

using Teste::LerArquivoTeste;
using Teste::LerLinhaLFD;
using Teste::TLinhaLFD;

// This moment gives the file its name, SpeedDF_03072026140509.txt. As it is fixed, a second
// generation in the same test aims at the same file, which the last test needs.
const QDateTime Momento(QDate(2026, 7, 3), QTime(14, 5, 9));
const QDate Inicio(2026, 6, 1), Fim(2026, 6, 30);

class ModuloSpedDFTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The company finds its IBGE code by city name and state, so DESCRICAO and UF must match
        // the CIDADE and UF of the company row below. The company's name holds a "|" and its CEP a
        // hyphen, both of which the generator has to repair.
        B.Sql(QStringLiteral("insert into TB_CIDADE (COD_IBGE, DESCRICAO, UF) values (5300108, 'BRASILIA', 'DF')"));
        B.Sql(QStringLiteral(
            "insert into TB_EMPRESA (ID_EMPRESA, CNPJ, RAZAO_SOCIAL, NOME_FANTASIA, INSCR_ESTADUAL, UF, CIDADE, CEP, "
            "ENDERECO, NUMERO, BAIRRO, FONE, EMAIL, NIRE) values (1, '11222333000181', 'MERCADO | CENTRAL LTDA', "
            "'MERCADO CENTRAL', '0734567800145', 'DF', 'BRASILIA', '70040-010', 'SCS QUADRA 2', '10', 'ASA SUL', "
            "'6133334444', 'loja@example.com', '53200012345')"));
        B.Sql(QStringLiteral("insert into TB_CONTADOR (ID_CONTADOR, NOME, CRC, CPF, CIDADE, CEP, FONE) values "
                             "(1, 'ESCRITORIO CONTABIL', 'DF-012345/O-1', '12345678909', 'BRASILIA', '70000000', "
                             "'6130000000')"));
        // Till 3 is the one registered terminal. Coupons of the tests use it, except in the test
        // that needs an unknown till.
        B.Sql(QStringLiteral("insert into TB_ECF (ECF_ID, TIPO, NUMERO_SERIE) values (3, 'NFCE', 'BE0123456789')"));
    }
    // Runs the generator as the program would, with the two record queries and the signing step
    // passed in as functions, and returns the path of the file. The period can be changed, but the
    // moment can't.
    QString Gerar(const QDate& inicio = Inicio, const QDate& fim = Fim) {
        BancoDados::TConexao c = B.Conectar();
        // Builds a function that runs one query and gives its first record, or nothing. The inner
        // function keeps the pointer to the SQL after this one has returned, so the argument must
        // be a string literal, which lives as long as the program.
        const auto primeira = [this](const char* sql) -> TAbrirConsultaSpedDF {
            return [this, sql]() -> std::optional<BancoDados::TRegistro> {
                BancoDados::TConexao c = B.Conectar();
                // A read transaction on a connection of its own, independent of the one given to
                // the generator. It is declared after the connection, so it ends before the
                // connection closes.
                BancoDados::TTransacao tx = c.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
                return tx.ConsultarRegistro(QString::fromLatin1(sql));
            };
        };
        // The left join keeps the company's record even when its city is not in TB_CIDADE, with a
        // null COD_IBGE. The accountant's join is an inner one, so without a matching city there
        // is no record at all.
        return TDtmSpedDF::GerarArquivoSpedDF(
            inicio, fim, Momento, c, B.Pasta,
            primeira("select E.*, C.COD_IBGE from TB_EMPRESA E left join TB_CIDADE C on C.DESCRICAO = E.CIDADE "
                     "and C.UF = E.UF where E.ID_EMPRESA = 1"),
            primeira("select first 1 T.*, C.COD_IBGE from TB_CONTADOR T join TB_CIDADE C on C.DESCRICAO = T.CIDADE "
                     "order by T.ID_CONTADOR"),
            [this](const QString& a) { (void)B.EAD.AssinarArquivoComEAD(a, false); });
    }
    // Splits every line into fields after the layout check, so each test that reads a file through
    // here also checks its frame and counts.
    QList<TLinhaLFD> Ler(const QString& arquivo) {
        const QStringList linhas = Teste::LinhasArquivoLFD(arquivo);
        EXPECT_EQ(Teste::ConferirArquivoLFD(linhas), QStringList()) << linhas.join(u'\n').toStdString();
        QList<TLinhaLFD> r;
        for (const QString& l : linhas)
            r << LerLinhaLFD(l);
        return r;
    }
    // The lines of one register in file order. The result may be empty, and first() must not be
    // called on an empty list, so callers use it directly just for registers that the empty book
    // already has, such as 0005 or C990.
    static QList<TLinhaLFD> Do(const QList<TLinhaLFD>& linhas, const char* registro) {
        QList<TLinhaLFD> r;
        for (const TLinhaLFD& l : linhas)
            if (l.Registro == QLatin1String(registro)) r << l;
        return r;
    }

    Teste::TBaseFiscalTeste B;
};

TEST_F(ModuloSpedDFTest, PeriodoVazioDa49LinhasComONomeDoMomento) {
    const QString arquivo = Gerar();
    EXPECT_EQ(QFileInfo(arquivo).fileName(), QStringLiteral("SpeedDF_03072026140509.txt"));
    EXPECT_EQ(QFileInfo(arquivo).absolutePath(), QFileInfo(B.Pasta).absoluteFilePath());
    const auto linhas = Ler(arquivo);
    // The file is signed, yet 49 lines are read and 9999 also says 49: the signature is not
    // counted as a line of the book.
    ASSERT_EQ(linhas.size(), 49);
    EXPECT_EQ(linhas.last().Campo(2), QStringLiteral("49"));
    const TLinhaLFD& abertura = linhas.first();
    // An empty model written directly has 001 in this field, so the 2000 is set on the way through
    // the generator.
    EXPECT_EQ(abertura.Campo(3), QStringLiteral("2000"));
    EXPECT_EQ(abertura.Campo(6), QStringLiteral("01062026"));
    EXPECT_EQ(abertura.Campo(7), QStringLiteral("30062026"));
    // A "|" typed into the name is dropped, so no field shifts.
    EXPECT_EQ(abertura.Campo(10), QStringLiteral("MERCADO  CENTRAL LTDA"));
    EXPECT_EQ(abertura.Campo(11), QStringLiteral("11222333000181"));
    EXPECT_EQ(abertura.Campo(14), QStringLiteral("DF"));
    EXPECT_EQ(abertura.Campo(16), QStringLiteral("5300108"));
    // The postal code with its hyphen keeps all eight digits.
    EXPECT_EQ(Do(linhas, "0005").first().Campo(3), QStringLiteral("70040010"));
    EXPECT_EQ(Do(linhas, "0005").first().Campo(2), QStringLiteral("MERCADO CENTRAL"));
    EXPECT_EQ(Do(linhas, "0100").first().Campo(2), QStringLiteral("ESCRITORIO CONTABIL"));
    EXPECT_EQ(Do(linhas, "0100").first().Campo(5), QStringLiteral("DF-012345/O-1"));
    EXPECT_EQ(Do(linhas, "0125").first().Campo(4), QStringLiteral("12345678909"));
    // The generator opens block C as having data even when the period has no documents. A writer
    // with an empty model gives 1 here.
    EXPECT_EQ(Do(linhas, "C001").first().Campo(2), QStringLiteral("0"));
    // OpenSSL checks the signature over the finished file, so any byte changed after signing would
    // fail here.
    EXPECT_EQ(B.VerificarComOpenSSL(arquivo), QByteArray("Verified OK"));
    // Hidden files are included in the search, so a temporary file left under a hidden name is
    // found too.
    EXPECT_EQ(QDir(B.Pasta).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(ModuloSpedDFTest, TextoGravadoComQuebraOuTabulacaoNaoCriaLinhaNemMoveCampo) {
    // The value tries to end its line and start a 9999 line of its own. It is passed as a
    // parameter so that the control characters reach the database unchanged.
    B.Sql(QStringLiteral("update TB_EMPRESA set COMPLEMENTO = :C, RAZAO_SOCIAL = :R"),
          {{QStringLiteral("C"), QStringLiteral("SALA 1\r\n|9999|1|")}, {QStringLiteral("R"), QStringLiteral("MERCADO\tCENTRAL")}});
    const auto linhas = Ler(Gerar());
    ASSERT_EQ(linhas.size(), 49);
    EXPECT_EQ(linhas.last().Campo(2), QStringLiteral("49"));
    EXPECT_EQ(linhas.first().Campo(10), QStringLiteral("MERCADO CENTRAL"));
    // A copy and not a reference: the list returned by Do is gone at the end of this statement.
    const TLinhaLFD complemento = Do(linhas, "0005").first();
    // The carriage return and the line feed each become a blank, and the bars are dropped: "SALA
    // 1", two blanks, then "99991". The next field still holds the district, so nothing moved.
    EXPECT_EQ(complemento.Campo(6), QStringLiteral("SALA 1  99991"));
    EXPECT_EQ(complemento.Campo(7), QStringLiteral("ASA SUL"));
}

TEST_F(ModuloSpedDFTest, CNPJCPFEInscricaoComPontuacaoSaemSoComOsDigitos) {
    // The same numbers as in the seed, now with punctuation: 07.345678.001-45 must give
    // 0734567800145, with its leading zero kept.
    B.Sql(QStringLiteral("update TB_EMPRESA set CNPJ = '11.222.333/0001-81', INSCR_ESTADUAL = '07.345678.001-45'"));
    B.Sql(QStringLiteral("update TB_CONTADOR set CPF = '123.456.789-09'"));
    const auto linhas = Ler(Gerar());
    EXPECT_EQ(linhas.first().Campo(11), QStringLiteral("11222333000181"));
    EXPECT_EQ(linhas.first().Campo(15), QStringLiteral("0734567800145"));
    EXPECT_EQ(Do(linhas, "0100").first().Campo(4), QStringLiteral("12345678909"));
    EXPECT_EQ(Do(linhas, "0125").first().Campo(4), QStringLiteral("12345678909"));
}

// Seeds one document of each kind around the limits of June and checks which lines come out. In
// all there are five document lines: one C020, two C550 and two C600.
TEST_F(ModuloSpedDFTest, DocumentosDoPeriodoNoBlocoC) {
    B.Sql(
        QStringLiteral("insert into TB_NFE (ID_NFE, SERIE, CHAVE, DT_EMISSAO, VL_PRODUTO, VL_TOTAL) values "
                       "(501, '1', '53260611222333000181550010000005011000005010', '2026-06-15 10:00:00', 90, 100.5)"));
    // One day after the period ends, so C020 must have a single line.
    B.Sql(QStringLiteral("insert into TB_NFE (ID_NFE, SERIE, DT_EMISSAO, VL_PRODUTO, VL_TOTAL) values "
                         "(502, '1', '2026-07-01 10:00:00', 1, 1)"));
    // A coupon that was a consumer invoice, also kept in TB_NFCONSUMIDOR with the same values: once.
    B.Sql(QStringLiteral("insert into TB_CUPOM (ECF, DT_EMISSAO, SITUACAO, COO, VL_SUBTOTAL, VL_DESCONTO, VL_TOTAL, "
                         "NFCONSUMIDOR_SERIE, NFCONSUMIDOR_NUMERO, CPF_CNPJ, DFE_MODELO) values (3, "
                         "'2026-06-10 09:00:00', 'F', 10, 20, 0, 20, 'D', 55, '11222333000181', 2)"));
    B.Sql(
        QStringLiteral("insert into TB_CLIENTE (ID_CLIENTE, NOME, CPF_CNPJ) values (8, 'CLIENTE', '11222333000181')"));
    // The same invoice as in the coupon above, but at 11:00 instead of 09:00. The two rows can
    // merge into one only if the hour takes no part in the comparison, just the day.
    B.Sql(QStringLiteral("insert into TB_NFCONSUMIDOR (ID_NFCONSUMIDOR, SERIE, NUMERO_NF, DT_EMISSAO, ID_CLIENTE) "
                         "values (1, 'D', 55, '2026-06-10 11:00:00', 8)"));
    B.Sql(QStringLiteral("insert into TB_NFCONSUMIDOR_ITEM (ID_NFCONSUMIDOR, ID_ITEM, QUANTIDADE, VL_UNITARIO, "
                         "VL_TOTAL, VL_DESCONTO) values (1, 1, 2, 10, 20, 0)"));
    // The last day of the period, late in the afternoon.
    B.Sql(QStringLiteral("insert into TB_NFCONSUMIDOR (ID_NFCONSUMIDOR, SERIE, NUMERO_NF, DT_EMISSAO) "
                         "values (2, 'D', 56, '2026-06-30 18:00:00')"));
    // The quantity and price give 0.999, which is not a whole number of cents, so this item shows
    // the rounding.
    B.Sql(QStringLiteral("insert into TB_NFCONSUMIDOR_ITEM (ID_NFCONSUMIDOR, ID_ITEM, QUANTIDADE, VL_UNITARIO, "
                         "VL_TOTAL, VL_DESCONTO) values (2, 1, 0.333, 3, 0.99, 0.01)"));
    // A cancelled coupon with a discount of 1.50 and a CPF typed with its punctuation.
    B.Sql(
        QStringLiteral("insert into TB_CUPOM (ECF, DT_EMISSAO, SITUACAO, CANCELADO, COO, VL_SUBTOTAL, VL_DESCONTO, "
                       "VL_ACRESCIMO, VL_TOTAL, CPF_CNPJ, DFE_MODELO) values (3, '2026-06-20 12:30:00', 'C', 'S', 11, "
                       "31.5, 1.5, 0, 30, '123.456.789-09', 65)"));

    const auto linhas = Ler(Gerar());
    const auto c020 = Do(linhas, "C020");
    ASSERT_EQ(c020.size(), 1);
    // Campos holds an empty text before the first bar and the register code after it, so mid(2)
    // starts at field 2, the first data field.
    EXPECT_EQ(c020[0].Campos.mid(2),
              (QStringList{"1",        "0",    "",       "55",   "00",   "1",     "501",  "15062026",
                           "15062026", "",     "100,50", "0",    "0,00", "90,00", "2",    "0,00",
                           "0,00",     "0,00", "0,00",   "0,00", "0,00", "0,00",  "0,00", ""}));

    const auto c550 = Do(linhas, "C550");
    ASSERT_EQ(c550.size(), 2);
    // The lines are read by position, so the test also relies on invoice 55 coming before 56.
    EXPECT_EQ(c550[0].Campos.mid(2), (QStringList{"", "11222333000181", "02", "00", "D", "", "55", "10062026", "20,00",
                                                  "0,00", "20,00", "0,00", "0,00", ""}));
    EXPECT_EQ(c550[1].Campo(8), QStringLiteral("56"));
    // A limit compared as the plain date 30/06 would mean midnight and lose this 18:00 invoice.
    EXPECT_EQ(c550[1].Campo(9), QStringLiteral("30062026"));
    EXPECT_EQ(c550[1].Campo(10), QStringLiteral("0,99"));
    // The value before the discount: 0.333 x 3 = 0.999 rounds to 1,00, and 0.99 + 0.01 gives the
    // same.
    EXPECT_EQ(c550[1].Campo(12), QStringLiteral("1,00"));

    const auto c600 = Do(linhas, "C600");
    ASSERT_EQ(c600.size(), 2);
    EXPECT_EQ(c600[0].Campo(5), QStringLiteral("00"));
    // The coupon's single CPF_CNPJ column feeds two fields: 14 digits go to field 3 as a CNPJ,
    // while 11 digits go to field 2 as a CPF and leave field 3 empty, as the cancelled coupon
    // shows.
    EXPECT_EQ(c600[0].Campo(3), QStringLiteral("11222333000181"));
    const TLinhaLFD& cancelado = c600[1];
    EXPECT_EQ(cancelado.Campo(2), QStringLiteral("12345678909"));
    EXPECT_EQ(cancelado.Campo(3), QString());
    EXPECT_EQ(cancelado.Campo(4), QStringLiteral("2D"));
    EXPECT_EQ(cancelado.Campo(5), QStringLiteral("02"));
    EXPECT_EQ(cancelado.Campo(6), QStringLiteral("3"));
    // The serial number comes from TB_ECF through the till number, which is why a coupon needs its
    // terminal registered.
    EXPECT_EQ(cancelado.Campo(7), QStringLiteral("BE0123456789"));
    EXPECT_EQ(cancelado.Campo(10), QStringLiteral("11"));
    EXPECT_EQ(cancelado.Campo(11), QStringLiteral("20062026"));
    EXPECT_EQ(cancelado.Campo(12), QStringLiteral("30,00"));
    EXPECT_EQ(cancelado.Campo(17), QStringLiteral("1,50"));
    // Field 18 is the sum of the two discounts in fields 16 and 17. Here the whole 1,50 is in
    // field 17, so the sum is equal to it.
    EXPECT_EQ(cancelado.Campo(18), QStringLiteral("1,50"));
    for (int campo : {19, 20, 21})
        EXPECT_EQ(cancelado.Campo(campo), QStringLiteral("0,00")) << campo;
    // C001, one C020, two C550, two C600 and C990 itself make seven.
    EXPECT_EQ(Do(linhas, "C990").first().Campo(2), QStringLiteral("7"));
    // The empty book's 49 lines, three new 9900 entries (C020, C550 and C600) and the five
    // document lines.
    EXPECT_EQ(linhas.size(), 49 + 3 + 5);
}

TEST_F(ModuloSpedDFTest, CupomSemTerminalParaAGeracaoEOArquivoAnteriorFica) {
    // A good file is made first and its bytes kept. Both failures below aim at the same name, so a
    // partial write would show as a difference.
    const QString anterior = Gerar();
    const QByteArray conteudo = LerArquivoTeste(anterior);
    // Till 9 has no row in TB_ECF. The date and time are inside the period, or the coupon would
    // not be read, and the message repeats both so the user can find the coupon.
    B.Sql(QStringLiteral("insert into TB_CUPOM (ECF, DT_EMISSAO, SITUACAO, COO, VL_TOTAL) values "
                         "(9, '2026-06-05 08:07:06', 'F', 12, 5)"));
    EXPECT_RECUSA(Gerar(), EArquivoSpedDF,
                  "Cupom do caixa 9 emitido em 05/06/2026 08:07:06 sem o terminal cadastrado em TB_ECF. Registre o "
                  "terminal antes de gerar o arquivo.");
    EXPECT_EQ(LerArquivoTeste(anterior), conteudo);
    EXPECT_EQ(QDir(B.Pasta).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden), QStringList());

    // A failing signature: nothing under the name changes either.
    B.Sql(QStringLiteral("delete from TB_CUPOM"));
    // The coupon had to be deleted first, or its refusal would come before the signature. With an
    // empty private key the text is generated and the signing step throws, which shows that the
    // file takes its final name after it has been signed.
    B.EAD.OnGetChavePrivada = [](QByteArray& chave) { chave.clear(); };
    EXPECT_THROW(Gerar(), EKacEADException);
    EXPECT_EQ(LerArquivoTeste(anterior), conteudo);
    EXPECT_EQ(QDir(B.Pasta).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden), QStringList());
}

} // namespace
} // namespace Kestro::PDV::Fiscal
