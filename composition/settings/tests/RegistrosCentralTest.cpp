/*
 * Checks three kinds of settings against a database: the restaurant and delivery parameters, the
 * products exempt from the service charge, and the terminal's row with its encrypted secrets.
 * Values are loaded as a baseline, edited in memory and written inside a transaction; the
 * exceptions and the terminal are then confirmed after the commit, which makes the stored state
 * their new baseline. Gravar supplies the committed transaction, while Valor and Ler look at the
 * stored result through separate read transactions. Refusals are compared by their text.
 */
#include <gtest/gtest.h>

#include "composition/settings/ParametrosPedidos.h"
#include "composition/settings/RegistroCentral.h"
#include "composition/settings/tests/CentralTeste.h"
#include "foundation/config/ConfigFile.h"
#include "foundation/database/Transacao.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/database/EsquemaTeste.h"

using namespace Kestro;
using Kestro::Teste::Recusa;
using namespace Kestro::BancoDados;
using namespace Kestro::PDV::Composicao;
using Kestro::PDV::Configuracao::TConfigFile;
using Kestro::PDV::Configuracao::TSegredosBanco;

namespace {

class RegistrosCentral : public Teste::FixtureBanco {
protected:
    Teste::TModeloBanco Modelo() const override { return Teste::ModeloEsquema(); }
    void SetUp() override {
        FixtureBanco::SetUp();
        FConexao = std::make_unique<TConexao>(Conectar());
        Teste::Executar(*FConexao,
                        QStringLiteral("insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO) values (12, 'TAXA GARCOM')"));
        Teste::Executar(*FConexao,
                        QStringLiteral("insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO) values (30, 'AGUA')"));
    }
    // Runs `f` in a transaction committed when it returns.
    template <typename F>
    void Gravar(F&& f) {
        // If `f` throws, Confirmar is not reached and the exception goes on to the caller, which
        // lets a test wrap the whole call in Recusa.
        TTransacao tx = FConexao->IniciarTransacao();
        f(tx);
        tx.Confirmar();
    }
    TValor Valor(const QString& sql) {
        TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Leitura());
        return tx.ConsultarValor(sql);
    }
    TParametrosPedidosTexto Ler() {
        TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Leitura());
        return LerParametrosPedidos(tx);
    }
    std::unique_ptr<TConexao> FConexao;
};

} // namespace

TEST_F(RegistrosCentral, ParametrosDeRestauranteValidadosEGravadosSoNoQueMudou) {
    // Stands in for the product table: just 12 exists, and the validation runs without touching
    // the database.
    const auto existe = [](int p) { return p == 12; };
    const auto T = TParametrosPedidosTexto::Criar;
    // The baseline for the table. A case that differs from it in one text puts that text to the
    // test.
    const TParametrosPedidosTexto carregado = T(QStringLiteral("12"), QStringLiteral("10,00"), QStringLiteral("5,00"));
    struct TCaso {
        TParametrosPedidosTexto Atual;
        QString Resultado;
    };
    // The upper bound is inclusive: 100 passes and 100,01 does not, while 10,125 fails for its
    // third decimal. An empty product is refused as long as the percentage stays at 10,00, and
    // accepted when both are empty.
    const TCaso casos[] = {
        {T(QStringLiteral(" 12 "), QStringLiteral("10,00"), QStringLiteral("5,00")), QStringLiteral("<aceito>")},
        {T(QStringLiteral("12"), QStringLiteral("10,125"), QStringLiteral("5,00")),
         QStringLiteral("Informe um percentual de 0 a 100 com ate duas casas decimais.")},
        {T(QStringLiteral("12"), QStringLiteral("100"), QStringLiteral("5,00")), QStringLiteral("<aceito>")},
        {T(QStringLiteral("12"), QStringLiteral("100,01"), QStringLiteral("5,00")),
         QStringLiteral("Informe um percentual de 0 a 100 com ate duas casas decimais.")},
        {T(QStringLiteral("doze"), QStringLiteral("10,00"), QStringLiteral("5,00")),
         QStringLiteral("Informe um codigo de produto valido.")},
        {T(QStringLiteral("99"), QStringLiteral("10,00"), QStringLiteral("5,00")),
         QStringLiteral("Selecione o produto usado para cobrar o servico.")},
        {T(QStringLiteral(""), QStringLiteral("10,00"), QStringLiteral("5,00")),
         QStringLiteral("Selecione o produto usado para cobrar o servico.")},
        {T(QStringLiteral(""), QStringLiteral(""), QStringLiteral("5,00")), QStringLiteral("<aceito>")},
        {T(QStringLiteral("12"), QStringLiteral("10,00"), QStringLiteral("-1")),
         QStringLiteral("Informe uma taxa de entrega valida com ate duas casas decimais.")},
        {T(QStringLiteral("12"), QStringLiteral("10,00"), QStringLiteral("99999999,99")), QStringLiteral("<aceito>")},
    };
    for (const TCaso& c : casos)
        EXPECT_EQ(Recusa([&] { (void)ValidarParametrosPedidos(c.Atual, carregado, existe); }), c.Resultado)
            << c.Atual.Produto.toStdString() << " " << c.Atual.Percentual.toStdString();
    // Only the fee changed: the product is not looked at, even one that does not exist.
    const auto soTaxa =
        ValidarParametrosPedidos(T(QStringLiteral("99"), QStringLiteral("10,00"), QStringLiteral("7")),
                                 T(QStringLiteral("99"), QStringLiteral("10,00"), QStringLiteral("5,00")),
                                 [](int) -> bool { throw Kestro::Exception(QStringLiteral("consultado")); });
    // The lookup passed above throws, so arriving here shows it was not called. 7 against 5,00
    // marks the fee, and the other two texts are equal.
    EXPECT_TRUE(soTaxa.AlterouTaxa);
    EXPECT_FALSE(soTaxa.AlterouProduto || soTaxa.AlterouPercentual);

    // Stored: product and percentage, then both cleared; the fee is kept each time.
    Gravar([](TTransacao& tx) {
        GravarParametrosPedidosBanco(
            tx, TParametrosPedidosTexto::Criar(QStringLiteral("12"), QStringLiteral("12,5"), QStringLiteral("4.5")),
            {});
    });
    // Stored numbers come back with a comma and two decimals, whichever separator was typed: 12,5
    // gives 12,50 and 4.5 gives 4,50.
    EXPECT_EQ(Ler().Produto, QStringLiteral("12"));
    EXPECT_EQ(Ler().Percentual, QStringLiteral("12,50"));
    EXPECT_EQ(Ler().Taxa, QStringLiteral("4,50"));
    const TParametrosPedidosTexto lido = Ler();
    // The fee is passed exactly as read, so it equals the one in `lido` and the write concerns the
    // two cleared values.
    Gravar([&](TTransacao& tx) { GravarParametrosPedidosBanco(tx, T(QString(), QString(), lido.Taxa), lido); });
    // A cleared product is stored as null, not as 0 or an empty code, whereas the cleared
    // percentage reads back as 0,00.
    EXPECT_TRUE(
        Valor(QStringLiteral("select REST_COD_SERV_GARCOM from TB_ECF_PARAMETRO where ID_PARAMETRO = 1")).Nulo());
    EXPECT_EQ(Ler().Percentual, QStringLiteral("0,00"));
    EXPECT_EQ(Ler().Taxa, QStringLiteral("4,50"));

    // The parameters live in a row that has to be there already: with the table empty the write is
    // refused instead of inserting one.
    Teste::Executar(*FConexao, QStringLiteral("delete from TB_ECF_PARAMETRO"));
    EXPECT_EQ(Recusa([&] {
                  Gravar([&](TTransacao& tx) {
                      GravarParametrosPedidosBanco(tx, T(QString(), QString(), QStringLiteral("1")), {});
                  });
              }),
              QStringLiteral("Parametros de restaurante e delivery nao encontrados."));
}

TEST_F(RegistrosCentral, ProdutosIsentosEsperamAGravacaoESoEntramUmaVez) {
    TExcecoesServico excecoes;
    Gravar([&](TTransacao& tx) { excecoes.Carregar(tx); });
    // The return value tells whether the product was added; a second 12 is turned away by the list
    // in memory, before anything reaches the table.
    EXPECT_TRUE(excecoes.Adicionar({12, QStringLiteral("TAXA GARCOM")}));
    EXPECT_FALSE(excecoes.Adicionar({12, QStringLiteral("TAXA GARCOM")}));
    EXPECT_TRUE(excecoes.Adicionar({30, QStringLiteral("AGUA")}));
    EXPECT_EQ(Valor(QStringLiteral("select count(*) from TB_SERVICO_GARCOM_EXCECAO")).ComoInteiro(), 0);
    Gravar([&](TTransacao& tx) { excecoes.Aplicar(tx); });
    // Confirmar comes after the commit. Called earlier, a failed write would leave the list
    // believing its changes were stored.
    excecoes.Confirmar();
    EXPECT_FALSE(excecoes.Alterada());
    excecoes.Remover(12);
    EXPECT_TRUE(excecoes.Alterada());
    Gravar([&](TTransacao& tx) { excecoes.Aplicar(tx); });
    // Firebird's list joins the ids into one text, so 30 alone proves both that 12 was deleted and
    // that 30 was not inserted twice.
    EXPECT_EQ(Valor(QStringLiteral("select list(ID_PRODUTO) from TB_SERVICO_GARCOM_EXCECAO")).ComoTexto(),
              QStringLiteral("30"));

    // A product already stored by someone else: the database refuses, named.
    Teste::Executar(*FConexao, QStringLiteral("insert into TB_SERVICO_GARCOM_EXCECAO (ID_PRODUTO) values (12)"));
    // Settles the removal applied above. The list now holds 30 alone, so 12 counts as new when
    // added, and its insert meets the row put in from outside.
    excecoes.Confirmar();
    excecoes.Adicionar({12, QStringLiteral("TAXA GARCOM")});
    EXPECT_TRUE(Recusa([&] {
                    Gravar([&](TTransacao& tx) { excecoes.Aplicar(tx); });
                }).startsWith(QStringLiteral("Falha ao gravar as excecoes de servico.")));
}

TEST_F(RegistrosCentral, SegredosDoTerminalGravadosCifradosEReprotegidos) {
    const QString pasta = Teste::NovaPastaTemporaria();
    TConfigFile config(pasta + QStringLiteral("/config.ini"), pasta);
    TSegredosBanco segredos(config.Credenciais());
    // A row written before the protection: a clear password.
    Teste::Executar(*FConexao, QStringLiteral("insert into TB_ECF_CONFIGURACAO (ID_CONFIGURACAO, APP_TIPO, SMTP_SENHA) "
                                              "values (7, 'NFCE', 'smtp-antiga')"));
    TRegistroCentral terminal = TRegistroCentral::Terminal(7);
    Gravar([&](TTransacao& tx) { terminal.Carregar(tx, &segredos); });
    // A password stored in clear is taken as it is, and meeting one does not mark the record as
    // altered.
    EXPECT_EQ(terminal.Valor(QStringLiteral("SMTP_SENHA")), QStringLiteral("smtp-antiga"));
    EXPECT_FALSE(terminal.Alterado());
    terminal.DefinirValor(QStringLiteral("NFE_TOKEN_NUMERO"), QStringLiteral("CSC-0123456789"));
    terminal.DefinirValor(QStringLiteral("NFE_CERTIFICADO_SENHA"), QStringLiteral("pfx-1234"));
    EXPECT_EQ(terminal.ColunasAlteradas(),
              (QStringList{QStringLiteral("NFE_TOKEN_NUMERO"), QStringLiteral("NFE_CERTIFICADO_SENHA")}));
    Gravar([&](TTransacao& tx) { terminal.Gravar(tx, segredos); });
    terminal.Confirmar();

    // In the database nothing readable; the untouched clear one was protected too.
    for (const char* coluna : {"NFE_TOKEN_NUMERO", "NFE_CERTIFICADO_SENHA", "SMTP_SENHA"}) {
        // A column name cannot be a bound parameter, so it is put into the text; the names come
        // from the literal list above.
        const QString gravado = Valor(QStringLiteral("select %1 from TB_ECF_CONFIGURACAO where ID_CONFIGURACAO = 7")
                                          .arg(QString::fromLatin1(coluna)))
                                    .ComoTexto();
        EXPECT_TRUE(gravado.startsWith(QStringLiteral("KS1:"))) << coluna;
        EXPECT_FALSE(gravado.contains(QStringLiteral("CSC")) || gravado.contains(QStringLiteral("1234")) ||
                     gravado.contains(QStringLiteral("antiga")));
    }
    TRegistroCentral relido = TRegistroCentral::Terminal(7);
    Gravar([&](TTransacao& tx) { relido.Carregar(tx, &segredos); });
    EXPECT_EQ(relido.Valor(QStringLiteral("NFE_TOKEN_NUMERO")), QStringLiteral("CSC-0123456789"));
    EXPECT_EQ(relido.Valor(QStringLiteral("SMTP_SENHA")), QStringLiteral("smtp-antiga"));

    // Another installation cannot open them: they read empty, and an untouched
    // one is left as it is while a new one is stored with this installation's key.
    const QString outraPasta = Teste::NovaPastaTemporaria();
    TConfigFile outra(outraPasta + QStringLiteral("/config.ini"), outraPasta);
    TSegredosBanco outrosSegredos(outra.Credenciais());
    const QString antes =
        Valor(QStringLiteral("select SMTP_SENHA from TB_ECF_CONFIGURACAO where ID_CONFIGURACAO = 7")).ComoTexto();
    TRegistroCentral copiado = TRegistroCentral::Terminal(7);
    Gravar([&](TTransacao& tx) { copiado.Carregar(tx, &outrosSegredos); });
    // SegredoIlegivel is what separates a secret that could not be opened from one that is really
    // empty, since Valor gives an empty text here.
    EXPECT_TRUE(copiado.SegredoIlegivel(QStringLiteral("SMTP_SENHA")));
    EXPECT_EQ(copiado.Valor(QStringLiteral("SMTP_SENHA")), QString());
    // One secret is replaced and SMTP_SENHA is not touched. Writing its empty reading back would
    // destroy the text that the first installation can still open.
    copiado.DefinirValor(QStringLiteral("NFE_CERTIFICADO_SENHA"), QStringLiteral("nova"));
    Gravar([&](TTransacao& tx) { copiado.Gravar(tx, outrosSegredos); });
    EXPECT_EQ(Valor(QStringLiteral("select SMTP_SENHA from TB_ECF_CONFIGURACAO where ID_CONFIGURACAO = 7")).ComoTexto(),
              antes);
    EXPECT_EQ(outrosSegredos.Abrir(QStringLiteral("NFE_CERTIFICADO_SENHA"),
                                   Valor(QStringLiteral("select NFE_CERTIFICADO_SENHA from TB_ECF_CONFIGURACAO "
                                                        "where ID_CONFIGURACAO = 7"))
                                       .ComoTexto()),
              QStringLiteral("nova"));
}

TEST_F(RegistrosCentral, LinhaNovaDoTerminalSoEntraComAPrimeiraAlteracao) {
    const QString pasta = Teste::NovaPastaTemporaria();
    TConfigFile config(pasta + QStringLiteral("/config.ini"), pasta);
    TSegredosBanco segredos(config.Credenciais());
    TRegistroCentral terminal = TRegistroCentral::Terminal(9);
    // There is no row for terminal 9: loading does not fail, and the record answers with defaults
    // such as balNenhum.
    Gravar([&](TTransacao& tx) { terminal.Carregar(tx, &segredos); });
    EXPECT_FALSE(terminal.Existe());
    EXPECT_EQ(terminal.Valor(QStringLiteral("BAL_MODELO")), QStringLiteral("balNenhum"));
    // With nothing altered, Gravar inserts no row, so loading and saving a new terminal unchanged
    // leaves the table as it was.
    Gravar([&](TTransacao& tx) { terminal.Gravar(tx, segredos); });
    EXPECT_EQ(Valor(QStringLiteral("select count(*) from TB_ECF_CONFIGURACAO where ID_CONFIGURACAO = 9")).ComoInteiro(),
              0);
    terminal.DefinirValor(QStringLiteral("IMP_MARGEM_TOPO"), QStringLiteral("2.5"));
    terminal.DefinirValor(QStringLiteral("IMP_VELOCIDADE"), QStringLiteral("115200"));
    Gravar([&](TTransacao& tx) { terminal.Gravar(tx, segredos); });
    // The first alteration inserts the row with two columns as set, 2.5 kept as 2.50, and three
    // from the defaults. Joining with || gives null if one part is null, so the comparison also
    // proves that all five are filled.
    EXPECT_EQ(
        Valor(QStringLiteral("select BAL_STOP_BITS || '|' || IMP_PAGINA_CODIGO || '|' || IMP_VELOCIDADE || '|' || "
                             "IMP_MARGEM_TOPO || '|' || APP_TIPO from TB_ECF_CONFIGURACAO where ID_CONFIGURACAO = 9"))
            .ComoTexto(),
        QStringLiteral("s2|pc1252|115200|2.50|NFCE"));
    // The refusal comes from DefinirValor itself, so an unregistered column is caught before a
    // write is attempted.
    EXPECT_EQ(Recusa([&] { terminal.DefinirValor(QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("x")); }),
              QStringLiteral("Coluna fora do cadastro de TB_ECF_CONFIGURACAO: RAZAO_SOCIAL"));
}
