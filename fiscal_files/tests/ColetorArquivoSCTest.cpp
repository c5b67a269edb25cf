// The collector of the Santa Catarina file over a real database: the period
// from the data, the refusals for what is still unproven, the product rows
// and the stock from the preserved position, and the generator's own checks.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "fiscal_files/ColetorArquivoSC.h"
#include "fiscal_files/PosicaoEstoqueSC.h"
#include "fiscal_files/tests/BaseFiscalTeste.h"
#include "fiscal_files/tests/LeitorArquivoSC.h"
#include "foundation/startup/DadosTerminal.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

// Midnight of the day most tests export. The end of a period is exclusive, so this day alone is
// Dia5 to Dia5.addDays(1).
const QDateTime Dia5(QDate(2026, 3, 5), QTime(0, 0));
const QString Chave = QStringLiteral("42260311222333000181650010000000011000000010");

// Holds what the caller must supply: the developer, the program name and its version. The
// collector adds the establishment and the lists.
TDadosArquivoSC2026 Base() {
    TDadosArquivoSC2026 d;
    d.Desenvolvedor = {QStringLiteral("33444555000106"), QString(), QStringLiteral("12345"),
                       QStringLiteral("Kestro Sistemas")};
    d.Aplicativo = QStringLiteral("Kestro PDV");
    d.Versao = QStringLiteral("1.0.0");
    return d;
}

// The test framework builds a new fixture for each test, so every test starts with its own
// database and has to create the shop and products it needs.
class ColetorArquivoSCTest : public ::testing::Test {
protected:
    void LojaSC() {
        B.Empresa(QStringLiteral("SC"));
        // Replaces the punctuated CNPJ and the São Paulo registration that Empresa stores. The
        // file accepts digits only, so without this the tests would stop at that refusal.
        B.Sql(QStringLiteral("update TB_EMPRESA set INSCR_ESTADUAL = '255123456', CNPJ = '11222333000181'"));
    }
    // A product with every fiscal field the file needs.
    void ProdutoCompleto(int id, const QString& cst = QStringLiteral("000"), const QString& cest = {}) {
        B.Produto(id, QStringLiteral("PRODUTO %1").arg(id), QStringLiteral("UN"), "4.5", "3");
        // An empty cest is stored as NULL and not as an empty text. Product 7 below shows that it
        // is collected as an empty CEST.
        B.Sql(QStringLiteral("update TB_PRODUTO set TIPO_PRODUCAO = 'T', TIPO_ARREDONDAMENTO = 'A', CST = :CST, "
                             "CEST = :CEST, NCM = '19052090', CCLASSTRIB = '000001', ALIQ_IBSUF = 0.1, ALIQ_IBSMUN = "
                             "0.05 where ID_PRODUTO = :ID"),
              {{"CST", cst}, {"CEST", cest.isEmpty() ? BancoDados::TValor() : BancoDados::TValor(cest)}, {"ID", id}});
    }
    // The default generation time is worked out at each call, one minute ahead, so it lies after
    // the rows a test has just written.
    TDadosArquivoSC2026 Coletar(const QDateTime& inicio = {}, const QDateTime& fim = {},
                                const QDateTime& geracao = QDateTime::currentDateTime().addSecs(60)) {
        // Each collection gets a new connection, because the collector refuses one that already
        // has a transaction open.
        BancoDados::TConexao c = B.Conectar();
        return ColetarArquivoSC2026(&c, Base(), {}, inicio, fim, geracao, true);
    }
    TBaseFiscalTeste B;
};

TEST_F(ColetorArquivoSCTest, PeriodoVemDosDadosQuandoNaoInformado) {
    LojaSC();
    // A non-fiscal coupon is data of the day, not a document of the file.
    B.Cupom(1, QDateTime(QDate(2026, 3, 5), QTime(10, 0)), 99, QString(), QStringLiteral("N"), "10");
    BancoDados::TConexao c = B.Conectar();
    {
        // The period must be read in a read-only snapshot. The ordinary transaction opened further
        // down on the same connection is refused.
        BancoDados::TTransacao tx = c.IniciarTransacao({BancoDados::TIsolamento::Instantaneo, true, 0});
        const auto [primeiro, ultimo] = PeriodoDadosSC(tx, QDateTime(QDate(2026, 4, 1), QTime(9, 0)));
        EXPECT_EQ(primeiro, QDate(2026, 3, 5));
        // The last day is that of the only coupon, although the generation time passed is 1 April.
        // Days without data do not stretch the period.
        EXPECT_EQ(ultimo, QDate(2026, 3, 5));
        BancoDados::TTransacao escrita = c.IniciarTransacao();
        EXPECT_RECUSA((void)PeriodoDadosSC(escrita, QDateTime::currentDateTime()), EArquivoSC2026,
                      "Periodo exige snapshot somente leitura");
    }
    // With no dates given, the collector finds the period itself. The coupon of model 99 sets the
    // day but adds no document.
    const TDadosArquivoSC2026 d = Coletar();
    EXPECT_EQ(d.Estabelecimento.CNPJ, QStringLiteral("11222333000181"));
    EXPECT_EQ(d.Estabelecimento.RazaoSocial, QStringLiteral("LOJA DE TESTE LTDA"));
    EXPECT_TRUE(d.Pagamentos.isEmpty() && d.Produtos.isEmpty() && d.Estoques.isEmpty() && d.Documentos.isEmpty());
    // The connection is left as it was found.
    EXPECT_FALSE(c.EmTransacao());
}

// Each step removes the cause of the refusal before it, so that the next check is the one that
// answers.
TEST_F(ColetorArquivoSCTest, RecusasAntesDeColetar) {
    EXPECT_RECUSA((void)Coletar(), EArquivoSC2026, "Cadastre o estabelecimento antes de exportar");
    LojaSC();
    // 36000 seconds make the start 10:00, which is not a whole day.
    EXPECT_RECUSA((void)Coletar(Dia5.addSecs(36000), Dia5.addDays(1)), EArquivoSC2026,
                  "Informe periodo com dias completos e fim exclusivo");
    // With an exclusive end, equal dates are an empty period and get the same refusal.
    EXPECT_RECUSA((void)Coletar(Dia5, Dia5), EArquivoSC2026, "Informe periodo com dias completos e fim exclusivo");
    {
        BancoDados::TConexao c = B.Conectar();
        // The period passed below is valid, so the open transaction is the only thing left to
        // refuse.
        BancoDados::TTransacao aberta = c.IniciarTransacao();
        EXPECT_RECUSA(
            (void)ColetarArquivoSC2026(&c, Base(), {}, Dia5, Dia5.addDays(1), QDateTime::currentDateTime(), true),
            EArquivoSC2026, "Coletor exige conexao sem transacao");
    }

    // A model-65 coupon of the period, authorised, bound to no sale.
    B.Cupom(1, Dia5.addSecs(36000), 65, Chave, QStringLiteral("N"), "10");
    B.Sql(QStringLiteral("update TB_CUPOM set DFE_STATUS = 100"));
    // The message names the key, so the shop can find the document to reconcile.
    EXPECT_RECUSA((void)Coletar(Dia5, Dia5.addDays(1)), EArquivoSC2026,
                  ("Documento legado " + Chave +
                   " sem vinculo financeiro/fiscal comprovado: concilie antes de "
                   "exportar")
                      .toStdString());
    // Outside the period it does not matter.
    EXPECT_NO_THROW((void)Coletar(Dia5.addDays(1), Dia5.addDays(2)));

    // The time zone is stated, so the moment does not depend on the machine's own zone. It falls
    // on 6 March, the period that was accepted just above, which makes this row the sole reason
    // for the new refusal.
    B.Sql(QStringLiteral("insert into TB_PDV_DOCUMENTO_HIST (ID, TERMINAL, EMISSAO_ORIGINAL) values ('H1', 1, :E)"),
          {{"E", QDateTime(QDate(2026, 3, 6), QTime(1, 0), QTimeZone(QByteArray("America/Sao_Paulo")))}});
    EXPECT_RECUSA((void)Coletar(Dia5.addDays(1), Dia5.addDays(2)), EArquivoSC2026,
                  "Documento historico arquivado exige conciliacao financeira antes de exportar");
}

// Products come from the register and quantities from the captured position, and the two must
// agree on which products exist.
TEST_F(ColetorArquivoSCTest, ProdutosEEstoqueDaPosicaoPreservada) {
    LojaSC();
    ProdutoCompleto(7);
    ProdutoCompleto(8, QStringLiteral("060"), QStringLiteral("1700100"));
    {
        BancoDados::TConexao c = B.Conectar();
        // No position for the shop: never today's balances.
        EXPECT_THROW((void)ColetarArquivoSC2026(&c, Base(), {}, Dia5, Dia5.addDays(1),
                                                QDateTime::currentDateTime().addSecs(60), true),
                     EPosicaoEstoqueSC);
        (void)TPosicaoEstoqueSCFireDAC(&c).Capturar(QStringLiteral("11222333000181"), 1);
    }
    const TDadosArquivoSC2026 d = Coletar(Dia5, Dia5.addDays(1));
    ASSERT_EQ(d.Produtos.size(), 2);
    EXPECT_EQ(d.Produtos[0].Codigo, QStringLiteral("7"));
    EXPECT_EQ(d.Produtos[0].CEST, QString());
    // The stored CST is one origin digit followed by two digits of the code, and only those two
    // are taken: 000 gives 00, and 060 gives 60.
    EXPECT_EQ(d.Produtos[0].CSTICMS, QStringLiteral("00"));
    EXPECT_EQ(d.Produtos[1].CSTICMS, QStringLiteral("60"));
    // Product 8 has CST 060, so this 000 does not come from that column. It matches the first
    // three digits of the stored CCLASSTRIB, 000001.
    EXPECT_EQ(d.Produtos[1].CSTIBSCBS, QStringLiteral("000"));
    EXPECT_EQ(d.Produtos[1].ValorUnitario, Currency::Parse(QStringLiteral("4.5")));
    EXPECT_EQ(d.Produtos[1].AliquotaIBSMunicipio, Currency::Parse(QStringLiteral("0.05")));
    ASSERT_EQ(d.Estoques.size(), 2);
    EXPECT_EQ(d.Estoques[1].Quantidade, Currency::Parse(QStringLiteral("3")));

    // A product committed while the export runs is not half in the file:
    // neither its P2 nor its stock line is there.
    {
        BancoDados::TConexao c = B.Conectar();
        // The last argument is called during the collection and commits product 9 from another
        // connection. Both counts must stay at 2.
        const TDadosArquivoSC2026 durante =
            ColetarArquivoSC2026(&c, Base(), {}, Dia5, Dia5.addDays(1), QDateTime::currentDateTime().addSecs(60), true,
                                 [&] { ProdutoCompleto(9); });
        EXPECT_EQ(durante.Produtos.size(), 2);
        EXPECT_EQ(durante.Estoques.size(), 2);
        // Removes product 9 again, so the next refusal can only be about product 8.
        B.Sql(QStringLiteral("delete from TB_PRODUTO where ID_PRODUTO = 9"));
    }

    // A stock line whose product left the register.
    B.Sql(QStringLiteral("delete from TB_PRODUTO where ID_PRODUTO = 8"));
    // Product 8 is still in the captured position. Its stock line is refused, not silently left
    // out, because it would refer to a product the file does not describe.
    EXPECT_RECUSA((void)Coletar(Dia5, Dia5.addDays(1)), EArquivoSC2026, "Estoque 8 sem produto correspondente para P2");
}

TEST_F(ColetorArquivoSCTest, CadastroIncompletoERegistrosComPontuacao) {
    LojaSC();
    // Two digits lack the origin. No position is captured in this test, so the refusal also shows
    // that products are checked before the stock is needed.
    ProdutoCompleto(7, QStringLiteral("00"));
    EXPECT_RECUSA((void)Coletar(Dia5, Dia5.addDays(1)), EArquivoSC2026,
                  "Produto 7: CST deve conter origem e dois digitos");
    // Three characters pass the length check, so the letter is what gets refused.
    B.Sql(QStringLiteral("update TB_PRODUTO set CST = '0A0'"));
    EXPECT_RECUSA((void)Coletar(Dia5, Dia5.addDays(1)), EArquivoSC2026, "Produto 7: CST deve conter somente digitos");
    // An NCM of blanks counts as not filled in. This refusal is an EDatabaseError, unlike the two
    // for the CST.
    B.Sql(QStringLiteral("update TB_PRODUTO set CST = '000', NCM = '  '"));
    EXPECT_RECUSA((void)Coletar(Dia5, Dia5.addDays(1)), Infraestrutura::EDatabaseError,
                  "Produto 7: preencha NCM no cadastro");
    // Without products the collection gets as far as the registrations, and no stock position is
    // needed.
    B.Sql(QStringLiteral("delete from TB_PRODUTO"));

    // The registrations are copied as stored; the generator refuses them.
    for (const char* ie : {"255.123.456", " 255123456 ", "ISENTO"}) {
        // Surrounding blanks are not trimmed away, and the word ISENTO is refused like any other
        // text that is not digits.
        B.Sql(QStringLiteral("update TB_EMPRESA set INSCR_ESTADUAL = :IE"), {{"IE", QString::fromLatin1(ie)}});
        EXPECT_RECUSA((void)Coletar(Dia5, Dia5.addDays(1)), EArquivoSC2026, "IE: informe somente digitos");
    }
    // The state registration is made valid again, so the municipal one is what fails.
    B.Sql(QStringLiteral("update TB_EMPRESA set INSCR_ESTADUAL = '255123456', INSCR_MUNICIPAL = '12.345'"));
    EXPECT_RECUSA((void)Coletar(Dia5, Dia5.addDays(1)), EArquivoSC2026, "IM: informe somente digitos");
}

// A description stored with a line break (before the REST road blanked it,
// or imported) is written with a blank; what the file still refuses names
// the product.
TEST_F(ColetorArquivoSCTest, DescricaoComQuebraDeLinhaEProdutoNomeadoNaRecusa) {
    LojaSC();
    ProdutoCompleto(18);
    B.Sql(QStringLiteral("update TB_PRODUTO set DESCRICAO = :D where ID_PRODUTO = 18"),
          {{"D", QStringLiteral("PAO DE QUEIJO\r\nCONGELADO")}});
    {
        // The position is captured while the description still has its line break, so the E2 line
        // is tested with it as well as the P2 line.
        BancoDados::TConexao c = B.Conectar();
        (void)TPosicaoEstoqueSCFireDAC(&c).Capturar(QStringLiteral("11222333000181"), 1);
    }
    const QList<TRegistroSC> linhas = LerArquivoSC(GerarTextoArquivoSC2026(Coletar(Dia5, Dia5.addDays(1))).toLatin1());
    QStringList descricoes;
    for (const TRegistroSC& l : linhas)
        if (l.Tipo == u"P2" || l.Tipo == u"E2") descricoes << l.Tipo + u':' + l.Campos["Descricao"].trimmed();
    // CR and LF together become one blank, not two, and the product and stock lines carry the same
    // text.
    EXPECT_EQ(descricoes, (QStringList{"P2:PAO DE QUEIJO CONGELADO", "E2:PAO DE QUEIJO CONGELADO"}));

    // A tab is not replaced the way a line break is. It is refused, and the message names both the
    // product and the field.
    B.Sql(QStringLiteral("update TB_PRODUTO set DESCRICAO = :D where ID_PRODUTO = 18"),
          {{"D", QStringLiteral("PAO\tDE QUEIJO")}});
    EXPECT_RECUSA((void)Coletar(Dia5, Dia5.addDays(1)), EArquivoSC2026,
                  "Produto 18: Descricao: caractere nao representavel no arquivo ASCII");
}

// An empty row is what a search without a result leaves. Reading it must raise an error instead of
// returning a product with blank fields.
TEST(LerProdutoArquivoSC, LinhaVaziaOuSemCampo) {
    EXPECT_RECUSA((void)LerProdutoArquivoSC(BancoDados::TRegistro()), Infraestrutura::EDatabaseError,
                  "Produto nao encontrado para o arquivo de SC");
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
