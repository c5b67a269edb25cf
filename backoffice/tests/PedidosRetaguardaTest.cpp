/*
 * Checks how back-office orders in TB_PEDIDO become rows of TB_DAV and TB_DAV_ITEM on the
 * terminal, and how imported tax codes are mapped. The PedidosDAV tests start from the same seeded
 * orders, run the import from FRet to FLocal, then read both databases to see what was copied and
 * which orders carry SINCRONIZADO = 'S'. The copy and that mark live in separate databases, so
 * repeated imports must neither duplicate a DAV nor leave its order unmarked.
 */
#include <gtest/gtest.h>

#include "backoffice/PedidosRetaguarda.h"
#include "foundation/database/Transacao.h"
#include "foundation/startup/DadosTerminal.h"
#include "foundation/tablecontrol/ControleInclusaoExclusao.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/backoffice/RetaguardaTeste.h"
#include "testsupport/database/EsquemaTeste.h"

using namespace Kestro::PDV::Retaguarda;
using Kestro::BancoDados::TConexao;
using Kestro::Teste::Executar;

namespace {

// Opens a new read transaction on each call, so a count taken after an import reflects what that
// import committed.
int Contar(TConexao& c, const QString& sql) {
    Kestro::BancoDados::TTransacao tx = c.IniciarTransacao(Kestro::BancoDados::TOpcoesTransacao::Leitura());
    return tx.ConsultarValor(sql).ComoInteiro();
}

// The back office on the loopback server, as a terminal reaches it.
class PedidosDAV : public Kestro::Teste::FixtureRetaguarda {
protected:
    bool RetaguardaRemota() const override { return true; }
    void SetUp() override {
        // The base set-up has to run first, since the inserts below already go through FRet.
        FixtureRetaguarda::SetUp();
        // 10 eligible; 11 issued a fiscal coupon; 12 not closed; 13 already synchronised.
        Executar(*FRet, "insert into TB_PEDIDO values (10, 'F', 'N', null, '2026-12-20 10:00:00', 5, 9, 63.00,"
                        " 'Entregar pela manha')");
        Executar(*FRet, "insert into TB_PEDIDO values (11, 'F', 'N', 5, '2026-12-20 10:00:00', 5, 9, 1, '')");
        Executar(*FRet, "insert into TB_PEDIDO values (12, 'A', 'N', 0, '2026-12-20 10:00:00', 5, 9, 1, '')");
        Executar(*FRet, "insert into TB_PEDIDO values (13, 'F', 'S', 0, '2026-12-20 10:00:00', 5, 9, 1, '')");
        // The spaces around F and the rate of 7 are deliberate: the import has to trim the code
        // and drop the rate.
        Executar(*FRet, "insert into TB_PEDIDOITEM values (1, 10, 101, 2, 'UN', 18.00, 0, ' F ', 7, 'N')");
        // The two lines add up to the order's total: 2 x 18.00 + 3 x 9.00 = 63.00.
        Executar(*FRet, "insert into TB_PEDIDOITEM values (2, 10, 102, 3, 'KG', 9.00, 0, 'T', 18, 'N')");
        // Order 11 has an item as well, so an import that ignored its coupon number would show up
        // in the item counts.
        Executar(*FRet, "insert into TB_PEDIDOITEM values (3, 11, 101, 1, 'UN', 1, 0, 'T', 18, 'N')");
    }
};

} // namespace

TEST_F(PedidosDAV, ImportaCadaPedidoElegivelUmaVez) {
    CarregarPedidosRetaguarda(FLocal.get(), FRet.get());
    // The second pass finds order 10 already copied and marked, and must add nothing.
    CarregarPedidosRetaguarda(FLocal.get(), FRet.get());
    EXPECT_EQ(Contar(*FLocal, "select count(*) from TB_DAV"), 1);
    EXPECT_EQ(Contar(*FLocal, "select count(*) from TB_DAV_ITEM where ID_DAV = 10"), 2);
    // Two marked orders: 13, seeded that way, and 10, marked by the import.
    EXPECT_EQ(Contar(*FRet, "select count(*) from TB_PEDIDO where SINCRONIZADO = 'S'"), 2);
    Kestro::BancoDados::TTransacao tx = FLocal->IniciarTransacao();
    const auto dav = tx.ConsultarRegistro("select * from TB_DAV where ID_DAV = 10");
    EXPECT_EQ(dav->Texto("SITUACAO"), QStringLiteral("L"));
    EXPECT_EQ(dav->Inteiro("ID_VENDEDOR"), 9);
    EXPECT_EQ(dav->Texto("OBSERVACOES"), QStringLiteral("Entregar pela manha"));
    const auto f = tx.ConsultarRegistro("select ALIQUOTA_TIPO, ALIQUOTA_VALOR from TB_DAV_ITEM where ID_ITEM = 1");
    // ' F ' is trimmed and doubled to FF, and its rate of 7 becomes zero, while item 2 keeps T
    // with 18.
    EXPECT_EQ(f->Texto(0), QStringLiteral("FF"));
    EXPECT_EQ(f->Moeda(1), Kestro::Currency());
    const auto t = tx.ConsultarRegistro("select ALIQUOTA_TIPO, ALIQUOTA_VALOR from TB_DAV_ITEM where ID_ITEM = 2");
    EXPECT_EQ(t->Texto(0).trimmed(), QStringLiteral("T"));
    EXPECT_EQ(t->Moeda(1), Kestro::Currency::FromInt(18));
}

TEST_F(PedidosDAV, DAVCopiadoEntraNoControleDasTabelasFiscais) {
    const Kestro::PDV::Fiscal::TControleInEx controle(QStringLiteral("salDaLoja1"));
    EXPECT_TRUE(controle.VerificarTabela(*FLocal, QStringLiteral("TB_DAV")));
    EXPECT_TRUE(controle.VerificarTabela(*FLocal, QStringLiteral("TB_DAV_ITEM")));
    CarregarPedidosRetaguarda(FLocal.get(), FRet.get(), &controle);
    // Stops the test if nothing was copied; otherwise the two checks below would pass on unchanged
    // tables.
    ASSERT_EQ(Contar(*FLocal, "select count(*) from TB_DAV_ITEM"), 2);
    // The tables have gained rows since the first check and still verify, because the import was
    // given the control and kept it up to date.
    EXPECT_TRUE(controle.VerificarTabela(*FLocal, QStringLiteral("TB_DAV")));
    EXPECT_TRUE(controle.VerificarTabela(*FLocal, QStringLiteral("TB_DAV_ITEM")));
    // A copy without the control (another program) is seen.
    Executar(*FRet, "insert into TB_PEDIDO values (14, 'F', 'N', 0, '2026-12-20 10:00:00', 5, 9, 1, '')");
    Executar(*FRet, "insert into TB_PEDIDOITEM values (4, 14, 101, 1, 'UN', 1, 0, 'T', 18, 'N')");
    CarregarPedidosRetaguarda(FLocal.get(), FRet.get());
    EXPECT_FALSE(controle.VerificarTabela(*FLocal, QStringLiteral("TB_DAV")));
}

TEST_F(PedidosDAV, RunInterrompidaAntesDaMarcacaoECompletadaSemCopiarDeNovo) {
    CarregarPedidosRetaguarda(FLocal.get(), FRet.get());
    // As if the back-office commit had been lost after the local one.
    Executar(*FRet, "update TB_PEDIDO set SINCRONIZADO = 'N' where ID_PEDIDO = 10");
    // DAV 10 already exists locally, so this run only has to set the mark again; its items stay at
    // two.
    CarregarPedidosRetaguarda(FLocal.get(), FRet.get());
    EXPECT_EQ(Contar(*FLocal, "select count(*) from TB_DAV_ITEM"), 2);
    EXPECT_EQ(Contar(*FRet, "select count(*) from TB_PEDIDO where ID_PEDIDO = 10 and SINCRONIZADO = 'S'"), 1);
}

TEST_F(PedidosDAV, PedidoSemItensNaoDeixaNada) {
    Executar(*FRet, "insert into TB_PEDIDO values (9, 'F', 'N', 0, '2026-12-20 10:00:00', 5, 9, 1, '')");
    // An eligible order without items raises an error instead of producing an empty DAV. Order 10
    // is eligible too, yet TB_DAV stays empty and only order 13 is marked, so the failure ends the
    // whole call.
    EXPECT_RECUSA(CarregarPedidosRetaguarda(FLocal.get(), FRet.get()), Kestro::PDV::Infraestrutura::EDatabaseError,
                  "O pedido 9 esta sem itens para carregar no DAV.");
    EXPECT_EQ(Contar(*FLocal, "select count(*) from TB_DAV"), 0);
    EXPECT_EQ(Contar(*FRet, "select count(*) from TB_PEDIDO where SINCRONIZADO = 'S'"), 1);
    // Passing one connection for both roles is refused with a different exception type,
    // EArgumentException.
    EXPECT_RECUSA(CarregarPedidosRetaguarda(FLocal.get(), FLocal.get()), Kestro::EArgumentException,
                  "A carga de DAV exige conexoes local e retaguarda independentes.");
}

TEST(AliquotasImportadas, CodigosEValores) {
    struct Caso {
        const char* codigo;
        const char* tipo;
        double valor;
    };
    for (const Caso& k : {Caso{"", "", 0}, Caso{" F ", "FF", 0}, Caso{"I1", "II", 0}, Caso{"N", "NN", 0},
                          Caso{"T", "T", 18}, Caso{" S", "S", 18}, Caso{"X", "X", 0}}) {
        const auto a = CriarAliquotaProdutoImportada(QString::fromUtf8(k.codigo), [] { return 18.0; });
        EXPECT_EQ(a.Tipo, QString::fromUtf8(k.tipo)) << k.codigo;
        EXPECT_EQ(a.Valor, k.valor) << k.codigo;
    }
    EXPECT_TRUE(PedidoElegivelDAV("F", "N", 0));
    EXPECT_FALSE(PedidoElegivelDAV("F", "N", 5));
    TRTCCadastroProdutoImportado rtc;
    // A record left at its defaults comes back with classification 000001 and an IBSUF of 0.1.
    EXPECT_EQ(NormalizarCadastroRTCImportado(rtc).Classificacao, QStringLiteral("000001"));
    EXPECT_EQ(NormalizarCadastroRTCImportado(rtc).IBSUF, 0.1);
    rtc.Classificacao = QStringLiteral("000002");
    rtc.CBS = 0.5;
    // With another classification set, the CBS given by the caller is kept.
    EXPECT_EQ(NormalizarCadastroRTCImportado(rtc).CBS, 0.5);
}

TEST_F(PedidosDAV, ListaDeDAVsLiberadosImportaAntesDeListar) {
    // Releases the fixture's connections; AbrirDAVsLiberados works from connection parameters
    // instead.
    FLocal.reset();
    FRet.reset();
    const QDate dia(2026, 12, 20);
    // With false no import runs, so the list is empty although order 10 is waiting in the back
    // office.
    EXPECT_TRUE(AbrirDAVsLiberados(false, FLocalBanco.Parametros(), FRetParametros, dia, dia).isEmpty());
    // Both ends of the period are the same day, and the DAV from 10:00 that day is still listed,
    // so the range covers the whole final day.
    const auto lista = AbrirDAVsLiberados(true, FLocalBanco.Parametros(), FRetParametros, dia, dia);
    ASSERT_EQ(lista.size(), 1);
    EXPECT_EQ(lista.first().Inteiro("ID_DAV"), 10);
    Kestro::BancoDados::TParametrosConexao fora = FRetParametros;
    fora.Banco += QStringLiteral(".fora");  // no such database on the server
    try {
        (void)AbrirDAVsLiberados(true, FLocalBanco.Parametros(), fora, dia, dia);
        ADD_FAILURE() << "sem erro";
    } catch (const Kestro::PDV::Infraestrutura::EDatabaseError& e) {
        // Only the fixed prefix is compared; the text after it depends on the underlying error.
        EXPECT_TRUE(e.Mensagem().startsWith(QStringLiteral("Ocorreu o seguinte erro durante a abertura do DAV: ")));
    }
}
