/*
 * Exercises reading, listing and printing of DAVs against a real test database, and the two
 * helpers that need no database. The fixture stores one released DAV, number 42, with a normal and
 * a cancelled item; each database test then alters those rows to reach the case it wants. The
 * providers of the back office, the paper width, the ECF number and the printer are lambdas, so a
 * test decides what they answer and can count the calls.
 */
#include <QFile>
#include <gtest/gtest.h>

#include "foundation/database/Transacao.h"
#include "sale/origens/ImpressaoDAVGerencial.h"
#include "sale/origens/OrigensComerciais.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/database/EsquemaTeste.h"

using namespace Kestro::PDV::Vendas;
using Kestro::Currency;
using Kestro::Teste::Executar;

namespace {

// Each test gets its own fixture object, whose SetUp connects and inserts these rows. The base
// SetUp has to run before Conectar is used.
class OrigensDAV : public Kestro::Teste::FixtureBanco {
protected:
    Kestro::Teste::TModeloBanco Modelo() const override { return Kestro::Teste::ModeloEsquema(); }
    void SetUp() override {
        FixtureBanco::SetUp();
        FConexao = std::make_unique<Kestro::BancoDados::TConexao>(Conectar());
        auto& c = *FConexao;
        // The upsert works whether or not the schema model already holds company 1.
        Executar(c, "update or insert into TB_EMPRESA (ID_EMPRESA, CNPJ, RAZAO_SOCIAL, ENDERECO, NUMERO, BAIRRO,"
                    " CIDADE, UF) values (1, '11222333000181', 'LOJA TESTE LTDA', 'RUA DAS FLORES', '100', 'CENTRO',"
                    " 'FLORIANOPOLIS', 'SC') matching (ID_EMPRESA)");
        Executar(c, "insert into TB_USUARIO (ID_USUARIO, NOME) values (9, 'VENDEDOR JOSE')");
        // Document, telephone and CEP are stored with punctuation so the reading test can see it
        // removed, and the city is longer than the 30 characters the printed line keeps.
        Executar(c, "insert into TB_CLIENTE (ID_CLIENTE, NOME, CPF_CNPJ, TELEFONE, ENDERECO, BAIRRO, CIDADE, UF, CEP,"
                    " SITUACAO) values (5, 'MARIA CLIENTE', '529.982.247-25', '(48) 3333-4444', 'AV BEIRA MAR 10',"
                    " 'AGRONOMICA', 'SAO JOSE DOS CAMPOS DO VALE DO ITAJAI MIRIM', 'SC', '88025-000', 'L')");
        Executar(c, "insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, UNIDADE) values (101, 'ARROZ TIPO 1 5KG', 'UN')");
        Executar(c, "insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, UNIDADE) values (102, 'FEIJAO PRETO', 'KG')");
        Executar(c, "insert into TB_DAV (ID_DAV, SITUACAO, DT_CADASTRO, ID_VENDEDOR, ID_CLIENTE, COO_CUPOM, VL_TOTAL)"
                    " values (42, 'L', '2026-12-20 14:05:00', 9, 5, 0, 37.00)");
        Executar(c, "insert into TB_DAV_ITEM (ID_DAV, ID_ITEM, ID_PRODUTO, QUANTIDADE, VL_UNITARIO, VL_DESCONTO,"
                    " ALIQUOTA_TIPO, ALIQUOTA_VALOR) values (42, 1, 101, 2, 15.50, 1.00, 'T', 18)");
        // Item 2 is cancelled and has no tax rate columns filled; it must still be read, with its
        // cancelled mark.
        Executar(c, "insert into TB_DAV_ITEM (ID_DAV, ID_ITEM, ID_PRODUTO, QUANTIDADE, VL_UNITARIO, CANCELADO)"
                    " values (42, 2, 102, 1.5, 5.00, 'S')");
    }
    std::unique_ptr<Kestro::BancoDados::TConexao> FConexao;
};

} // namespace

TEST_F(OrigensDAV, LeDAVInteiroComConsumidorEmDigitos) {
    auto& c = *FConexao;
    // Reading a DAV has to work from the local connection alone: if the back office were asked
    // for, this exception would break the test.
    const auto retaguarda = [&]() -> Kestro::BancoDados::TConexao& { throw Kestro::Exception("sem retaguarda"); };
    int chamadas = 0;
    const TDocumentoOrigemComercial d = LerDocumentoOrigem(c, retaguarda, QStringLiteral("dav"), 42, [&](TItemVenda& i) {
        ++chamadas;
        i.DadosFiscais = QStringLiteral("{}");
    });
    // The preparation callback runs for both items, the cancelled one included.
    EXPECT_EQ(chamadas, 2);
    // The type was passed as "dav" and comes back in capitals.
    EXPECT_EQ(d.Tipo, QStringLiteral("DAV"));
    EXPECT_EQ(d.Vendedor, 9);
    EXPECT_EQ(d.Consumidor.IDCliente, 5);
    EXPECT_EQ(d.Consumidor.Documento, QStringLiteral("52998224725"));
    EXPECT_EQ(d.Consumidor.Telefone, QStringLiteral("4833334444"));
    EXPECT_EQ(d.Consumidor.CEP, QStringLiteral("88025000"));
    ASSERT_EQ(d.Itens.size(), 2);
    // The item identity joins type, document and item number, which keeps it unique across
    // imported documents.
    EXPECT_EQ(d.Itens[0].ID, QStringLiteral("DAV:42:1"));
    EXPECT_EQ(d.Itens[0].Quantidade, Currency::FromInt(2));
    EXPECT_EQ(d.Itens[0].Unitario, Currency::Parse(u"15.5"));
    EXPECT_EQ(d.Itens[0].AliquotaTipo.trimmed(), QStringLiteral("T"));
    EXPECT_TRUE(d.Itens[1].Cancelado);
    EXPECT_EQ(d.Itens[0].Arredondamento, QStringLiteral("A"));
}

// The steps share one DAV and build on each other, so their order matters: a later case still has
// the changes made by the earlier ones.
TEST_F(OrigensDAV, RecusasDaLeitura) {
    auto& c = *FConexao;
    const auto retaguarda = [&]() -> Kestro::BancoDados::TConexao& { return c; };
    EXPECT_RECUSA((void)LerDocumentoOrigem(c, retaguarda, QStringLiteral("DAV"), 43, {}), EVenda, "DAV nao encontrado");
    // The type is matched against the known names, so a text carrying SQL is refused like an
    // unknown type.
    EXPECT_RECUSA((void)LerDocumentoOrigem(c, retaguarda, QStringLiteral("X'; drop table TB_DAV; --"), 42, {}), EVenda,
                  "Origem de importacao invalida");
    // The callback may fill in fiscal data but not touch amounts; changing the quantity from 2 to
    // 9 is noticed when the item comes back.
    EXPECT_RECUSA((void)LerDocumentoOrigem(c, retaguarda, QStringLiteral("DAV"), 42,
                                     [](TItemVenda& i) { i.Quantidade = Currency::FromInt(9); }),
                  EVenda, "Preparo fiscal/grade alterou identidade ou valores da origem");
    // The rate type is stored with a leading space and in lower case, and on the cancelled item,
    // yet the document is still refused as containing a service.
    Executar(c, "update TB_DAV_ITEM set ALIQUOTA_TIPO = ' s' where ID_ITEM = 2");
    EXPECT_RECUSA((void)LerDocumentoOrigem(c, retaguarda, QStringLiteral("DAV"), 42, {}), EVenda,
                  "Origem possui servico; NFC-e exige mercadorias");
    Executar(c, "update TB_DAV set SITUACAO = 'F'");
    // Still listed by the situation filter, refused at reading.
    EXPECT_EQ(DAV_Abrir(c, TDAVSituacao::davFechado).size(), 1);
    EXPECT_EQ(DAV_Abrir(c, TDAVSituacao::davTodos).size(), 1);
    // Item 2 is still a service here, so getting the situation message shows that the situation is
    // checked before the items.
    EXPECT_RECUSA((void)LerDocumentoOrigem(c, retaguarda, QStringLiteral("DAV"), 42, {}), EVenda,
                  "Situacao da origem nao permite importacao");
    // An importable situation has to be restored first, otherwise the previous refusal would hide
    // the one about missing items.
    Executar(c, "update TB_DAV set SITUACAO = 'A'");
    Executar(c, "delete from TB_DAV_ITEM");
    EXPECT_RECUSA((void)LerDocumentoOrigem(c, retaguarda, QStringLiteral("DAV"), 42, {}), EVenda,
                  "Origem sem itens para importar");
    EXPECT_THROW((void)TipoOrigemConhecido(QStringLiteral("CUPOM")), Kestro::EArgumentException);
}

TEST_F(OrigensDAV, ListaPorPeriodoSoComProdutos) {
    auto& c = *FConexao;
    // DAV 43 has no items. The first period covers both documents and lists only 42; the second
    // covers only 43 and lists nothing.
    Executar(c, "insert into TB_DAV (ID_DAV, SITUACAO, DT_CADASTRO) values (43, 'L', '2026-12-21 09:00:00')");
    EXPECT_EQ(DAV_Abrir(c, QDate(2026, 12, 20), QDate(2026, 12, 21), TDAVSituacao::davTodos).size(), 1);
    EXPECT_EQ(DAV_Abrir(c, QDate(2026, 12, 21), QDate(2026, 12, 22), TDAVSituacao::davLiberado).size(), 0);
}

TEST_F(OrigensDAV, ImpressaoGerencialIgualAoTextoDeReferenciaEMarcaUmaVez) {
    auto& c = *FConexao;
    QString impresso;
    int impressoes = 0;
    const auto imprimir = [&](int dav, const QString& texto, bool copia) {
        EXPECT_EQ(dav, 42);
        EXPECT_FALSE(copia);
        impresso = texto;
        ++impressoes;
        return QStringLiteral("IMPRESSA");
    };
    DAV_ImprimirGerencial(c, 42, false, [] { return 48; }, [] { return 7; }, imprimir);
    const QString golden = Kestro::Teste::PastaFontes() + QStringLiteral("/sale/origens/tests/golden/dav-gerencial.txt");
    // With the variable set to 1 the reference file is rewritten from the current output, so the
    // comparison below then passes by construction. The inner QFile closes at the end of this
    // block, before the file is opened again for reading.
    if (qEnvironmentVariableIntValue("KESTRO_ATUALIZAR_GOLDEN") == 1) {
        QFile f(golden);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(impresso.toUtf8() + '\n');
    }
    QFile f(golden);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << golden.toStdString();
    EXPECT_EQ(impresso + u'\n', QString::fromUtf8(f.readAll()));
    // The CEP line keeps 30 characters of the city.
    EXPECT_TRUE(impresso.contains(QStringLiteral("88025-000 - SAO JOSE DOS CAMPOS DO VALE DO - SC")));
    // The first call marked the DAV as printed, so repeating it without asking for a copy must not
    // reach the printer.
    DAV_ImprimirGerencial(c, 42, false, [] { return 48; }, [] { return 7; }, imprimir);
    EXPECT_EQ(impressoes, 1);
    Kestro::BancoDados::TTransacao tx = c.IniciarTransacao();
    EXPECT_EQ(tx.ConsultarValor("select ID_ECF from TB_DAV where ID_DAV = 42").ComoInteiro(), 7);
}

// An uncertain print result must raise an error and leave IMPRESSO at 'N', so the DAV is not taken
// for printed.
TEST_F(OrigensDAV, ImpressaoIncertaNaoMarca) {
    auto& c = *FConexao;
    EXPECT_RECUSA(DAV_ImprimirGerencial(c, 42, false, [] { return 48; }, [] { return 7; },
                                        [](int, const QString&, bool) { return QStringLiteral("INCERTA"); }),
                  Kestro::EInvalidOpException,
                  "Impressao do DAV pendente ou incerta; confira o papel e use copia explicita");
    EXPECT_EQ(DAV_Abrir(c, 42).first().Texto("IMPRESSO"), QStringLiteral("N"));
    // The print function is empty because an unknown DAV has to be refused before anything is
    // printed.
    EXPECT_RECUSA(DAV_ImprimirGerencial(c, 7, false, [] { return 48; }, [] { return 7; }, {}), EDatabaseError,
                  "Numero do DAV \"0000000000007\" não encontrado no Banco de Dados");
}

TEST(OrigensComerciais, PeriodoDeBusca) {
    struct Caso {
        const char *inicio, *fim;
        int esperado;
    };
    // Codes 1 and 2 are an empty and an impossible start date, 3 and 4 a blank and a wrongly
    // formatted end date, 5 an end before the start, and 0 a good period.
    for (const Caso& k : {Caso{"", "01/12/2026", 1}, Caso{"31/02/2026", "01/12/2026", 2}, Caso{"01/12/2026", " ", 3},
                          Caso{"01/12/2026", "2026-12-31", 4}, Caso{"31/12/2026", "01/12/2026", 5},
                          Caso{"01/12/2026", "31/12/2026", 0}}) {
        QDate a, b;
        EXPECT_EQ(ValidarPeriodoBusca(QString::fromUtf8(k.inicio), QString::fromUtf8(k.fim), a, b), k.esperado)
            << k.inicio << " " << k.fim;
        // The start date is handed back only for a good period, even in cases 3 to 5 where it
        // could be parsed.
        EXPECT_EQ(a.isValid(), k.esperado == 0);
    }
}

// The first filled customer fixes the one all later DAVs must match. A blank customer neither sets
// nor clears it, so 00005 is still required after the empty call.
TEST(OrigensComerciais, ClienteDosDAVsSelecionados) {
    QString atual;
    ValidarClienteDAVSelecionado(QStringLiteral(" "), atual);
    EXPECT_TRUE(atual.isEmpty());
    ValidarClienteDAVSelecionado(QStringLiteral("00005"), atual);
    ValidarClienteDAVSelecionado(QString(), atual);
    ValidarClienteDAVSelecionado(QStringLiteral("00005"), atual);
    EXPECT_RECUSA(ValidarClienteDAVSelecionado(QStringLiteral("00006"), atual), Kestro::Exception,
                  "Os DAV´s selecionados não são do mesmo cliente.");
}
