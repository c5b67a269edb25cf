/*
 * Drives sales through the service and the store against a test database, then reads the tables
 * back with Valor, Contar and Estoque to see what the commands left behind. The first tests follow
 * a sale to its conclusion and check journal, legacy coupon, stock and fiscal queue together. The
 * middle ones replay keys, race openings between connections and provoke refusals that must leave
 * the rows as they were. The last fixture covers sales still open when the business day turns.
 * Time comes from FAgora, which a test may move.
 */
#include <gtest/gtest.h>

#include "foundation/core/Excecao.h"
#include "foundation/database/ErroBanco.h"
#include "sale/Venda.h"
#include "sale/VendaJSON.h"
#include "sale/store/VendasComerciais.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

namespace Kestro::PDV::Vendas::Teste {
namespace {

using namespace BancoDados;

class ArmazenamentoVendaTest : public FixtureVenda {};

// The numbers trace as 2 x 10 + 1 x 7.5 + 1.5 x 5 = 35, paid with 50, so 15 of change.
// VendaConcluida reports in comandos how many commands it issued, which is the expected size of
// the journal.
TEST_F(ArmazenamentoVendaTest, VendaFiscalConcluidaGravaVendaDiarioCupomEstoqueEFila) {
    int comandos = 0;
    const TDadosVenda d = VendaConcluida(
        *FLoja.Servico, QStringLiteral("V1"),
        {ItemFiscal("I1", "2", "10", 10), ItemFiscal("I2", "1", "7.5", 20), ItemFiscal("I3", "1.5", "5", 30)}, "50",
        true, &comandos);
    EXPECT_EQ(d.Estado, TEstadoVenda::evConcluida);
    // The opening is revision 0 and every later command adds one.
    EXPECT_EQ(d.Revisao, comandos - 1);
    EXPECT_EQ(Valor("select ESTADO from TB_PDV_VENDA where ID = 'V1'").ComoTexto(), "CONCLUIDA");
    EXPECT_EQ(Valor("select REVISAO from TB_PDV_VENDA where ID = 'V1'").ComoInteiro(), comandos - 1);
    EXPECT_EQ(Valor("select TOTAL from TB_PDV_VENDA where ID = 'V1'").ComoMoeda(), M("35"));
    EXPECT_EQ(Valor("select TROCO from TB_PDV_VENDA where ID = 'V1'").ComoMoeda(), M("15"));
    EXPECT_FALSE(Valor("select CONCLUIDA_EM from TB_PDV_VENDA where ID = 'V1'").Nulo());
    EXPECT_EQ(Contar("TB_PDV_COMANDO", "ID_VENDA = 'V1'"), comandos);
    // As many distinct revisions as commands: no two commands of the sale share one.
    EXPECT_EQ(Contar("(select distinct REVISAO from TB_PDV_COMANDO where ID_VENDA = 'V1')"), comandos);
    EXPECT_EQ(Valor("select REVISAO from TB_PDV_COMANDO where CHAVE = 'AB-V1'").ComoInteiro(), 0);
    // The payment row keeps the 50 handed over, not the 35 due.
    EXPECT_EQ(Valor("select ESTADO || '/' || VALOR from TB_PDV_PAGAMENTO where ID_VENDA = 'V1'").ComoTexto(),
              "APROVADO/50.00");

    // Legacy coupon, keyed as the sale remembers it.
    EXPECT_EQ(Contar("TB_CUPOM C join TB_PDV_VENDA V on V.LEGADO_ECF = C.ECF and V.LEGADO_EMISSAO = C.DT_EMISSAO",
                     "V.ID = 'V1' and C.SITUACAO = 'F' and C.CANCELADO = 'N' and C.VL_TOTAL = 35 and C.VL_PAGO = 50 "
                     "and C.VL_TROCO = 15 and C.DT_MOVIMENTO = '2026-03-20' and C.ID_OPERADOR = 7"),
              1);
    EXPECT_EQ(Contar("TB_CUPOM_ITEM", "ECF = 3 and CANCELADO = 'N'"), 3);
    EXPECT_EQ(Valor("select VL_TOTAL from TB_CUPOM_ITEM where ECF = 3 and ID_ITEM = 3").ComoMoeda(), M("7.5"));
    // 50 received less 15 of change leaves 35 net.
    EXPECT_EQ(Valor("select VL_TROCO || '/' || VL_LIQUIDO from TB_CUPOM_FINALIZADORA where ECF = 3 and "
                    "ID_FINALIZADORA = 1")
                  .ComoTexto(),
              "15.00/35.00");
    // Taxes were deferred while open and projected at the conclusion.
    EXPECT_EQ(Valor("select CFOP || '/' || ICMS_CST || '/' || ICMS_VIMPOSTO || '/' || ICMS_PBC from TB_CUPOM_ITEM "
                    "where ECF = 3 and ID_ITEM = 1")
                  .ComoTexto(),
              "5102/00/3.6000/100.0000");
    // Each product falls by the quantity sold: 100 - 2, 100 - 1 and 100 - 1.5.
    EXPECT_EQ(Estoque(10), M("98"));
    EXPECT_EQ(Estoque(20), M("99"));
    EXPECT_EQ(Estoque(30), M("98.5"));

    // One emission queue row, due now, for the fiscal queue.
    EXPECT_EQ(Contar("TB_PDV_FISCAL_PENDENCIA",
                     "ID_VENDA = 'V1' and ESTADO = 'PENDENTE' and VERSAO_RESERVA = 0 "
                     "and TENTATIVAS = 0 and PROXIMA_EXECUCAO <= CURRENT_TIMESTAMP"),
              1);
}

// Two sales on the same terminal take COO 1 and 2. Model 99 with number 0 is what the coupon
// carries while it has no fiscal document of its own.
TEST_F(ArmazenamentoVendaTest, VendaNaoFiscalRecebeCooSemFilaFiscal) {
    VendaConcluida(*FLoja.Servico, "V1", {Item("I1", "1", "10")}, "10", false);
    VendaConcluida(*FLoja.Servico, "V2", {Item("I1", "1", "10")}, "10", false);
    EXPECT_EQ(Contar("TB_PDV_FISCAL_PENDENCIA"), 0);
    EXPECT_EQ(Valor("select list(COO || ':' || DFE_MODELO || ':' || DFE_NUMERO, ',') from "
                    "(select COO, DFE_MODELO, DFE_NUMERO from TB_CUPOM order by DT_EMISSAO)")
                  .ComoTexto(),
              "1:99:0,2:99:0");
    // The taxes of a non-fiscal sale are never projected.
    EXPECT_EQ(Contar("TB_CUPOM_ITEM", "CFOP is not null"), 0);
}

// C1 leaves revision 1 and C2 revision 2. Sending C1 again must therefore return revision 2 with
// both items, which differs from what C1 returned the first time, while journal and stock stay
// put.
TEST_F(ArmazenamentoVendaTest, ComandoRepetidoNaoGravaERetornaAVendaAtual) {
    TServicoVendas& s = *FLoja.Servico;
    s.Abrir("V1", "AB-V1", Terminal, Operador, 1);
    const TDadosVenda primeira = s.AdicionarItem("V1", "C1", ItemFiscal("I1", "1", "10"));
    s.AdicionarItem("V1", "C2", ItemFiscal("I2", "2", "10", 20));
    const int comandos = Contar("TB_PDV_COMANDO");
    const Currency estoque = Estoque(10);

    // The journal keeps no result: the replay answers with the sale as stored now.
    const TDadosVenda repetida = s.AdicionarItem("V1", "C1", ItemFiscal("I1", "1", "10"));
    EXPECT_EQ(repetida.Revisao, 2);
    EXPECT_EQ(repetida.Itens.size(), 2);
    EXPECT_NE(repetida, primeira);
    EXPECT_EQ(repetida, s.Recuperar("V1"));
    // Repeating the opening key also answers with the current sale, not with the empty one it
    // created.
    EXPECT_EQ(s.Abrir("V1", "AB-V1", Terminal, Operador, 1), repetida);
    EXPECT_EQ(Contar("TB_PDV_COMANDO"), comandos);
    EXPECT_EQ(Estoque(10), estoque);

    // Same key and item ID, but quantity 3 instead of 1.
    EXPECT_RECUSA(s.AdicionarItem("V1", "C1", ItemFiscal("I1", "3", "10")), EConflitoVenda,
                  "Chave de comando reutilizada com outro conteudo");
    s.Abrir("V2", "AB-V2", Terminal, Operador, 1);
    // A command key is unique across sales, so C1 is refused on V2 even with the content it had on
    // V1.
    EXPECT_RECUSA(s.AdicionarItem("V2", "C1", ItemFiscal("I1", "1", "10")), EConflitoVenda,
                  "Chave de comando reutilizada com outro conteudo");
    EXPECT_RECUSA(s.Abrir("V3", "AB-V1", Terminal, Operador + 1, 1), EConflitoVenda,
                  "Chave de abertura reutilizada com outros dados");
    // Terminal, operator and regime match the first opening here, so the refusal comes from the
    // customer's name. The random sale ID does not count: a repeated key answers with the existing
    // sale whatever ID is asked for.
    TPedidoAberturaVenda comCliente = TPedidoAberturaVenda::Iniciar(QUuid::createUuid(), Terminal, Operador, 1);
    comCliente.Chave = "AB-V1";
    comCliente.Consumidor.Nome = "Maria";
    EXPECT_RECUSA(s.Abrir(comCliente), EConflitoVenda, "Chave de abertura reutilizada com outro contexto comercial");
    // The one extra row is the opening of V2; the refused attempts were not journaled.
    EXPECT_EQ(Contar("TB_PDV_COMANDO"), comandos + 1);
    EXPECT_EQ(Contar("TB_PDV_VENDA"), 2);
    EXPECT_EQ(Valor("select REVISAO from TB_PDV_VENDA where ID = 'V2'").ComoInteiro(), 0);
}

TEST_F(ArmazenamentoVendaTest, AberturasConcorrentesComAMesmaChaveDaoUmaVenda) {
    // The other connection commits the same opening between our lookup and our insert.
    TLoja outra = NovaLoja();
    TOpcoesLoja opcoes;
    // The hook opens and commits the rival sale. The late store asks for V2 under the same key and
    // must get V1, with one sale and one coupon in the tables.
    opcoes.ValidarNovaVenda = [&] { outra.Servico->Abrir("V1", "CHAVE", Terminal, Operador, 1); };
    TLoja atrasada = NovaLoja(opcoes);
    const TDadosVenda d = atrasada.Servico->Abrir("V2", "CHAVE", Terminal, Operador, 1);
    EXPECT_EQ(d.ID, "V1");
    EXPECT_EQ(Contar("TB_PDV_VENDA"), 1);
    EXPECT_EQ(Contar("TB_CUPOM"), 1);

    // The other connection is still inside its own opening: ours fails at once,
    // leaves nothing, and a retry after that commit gets that sale.
    struct TProjecaoComOutra : IProjecaoVendaTransacional {
        std::shared_ptr<IProjecaoVendaTransacional> Interna;
        std::function<void()> Durante;
        // The real projection writes first, then the hook runs with those writes still
        // uncommitted. std::exchange empties Durante before calling it, so the hook fires once and
        // not again on a later save.
        void Salvar(TUnidadeTrabalho& u, const TDadosVenda& dados) override {
            Interna->Salvar(u, dados);
            if (Durante) std::exchange(Durante, {})();
        }
    };
    // Shared between the store and the test, because Durante can be set only once segunda exists,
    // after primeira was built around this object.
    auto gancho = std::make_shared<TProjecaoComOutra>();
    TOpcoesLoja comGancho;
    comGancho.Envolver = [&](std::shared_ptr<IProjecaoVendaTransacional> p) {
        gancho->Interna = p;
        return gancho;
    };
    TLoja primeira = NovaLoja(comGancho);
    TLoja segunda = NovaLoja();
    bool segundaFalhou = false;
    gancho->Durante = [&] {
        try {
            segunda.Servico->Abrir("V4", "OUTRA", Terminal, Operador, 1);
        } catch (const EBancoDados& e) {
            // Either error is accepted: a lock held by the open transaction and a duplicate of the
            // key both mean that this opening lost the race. Any other database error leaves the
            // flag false and fails the test.
            segundaFalhou = e.ConflitoBloqueio() || e.ViolacaoChaveUnica();
        }
    };
    primeira.Servico->Abrir("V3", "OUTRA", Terminal, Operador, 1);
    EXPECT_TRUE(segundaFalhou);
    // V3 is committed by now, so the same request finds the key and returns V3 without creating
    // V4.
    EXPECT_EQ(segunda.Servico->Abrir("V4", "OUTRA", Terminal, Operador, 1).ID, "V3");
    // V1 and V3, with one opening each in the journal.
    EXPECT_EQ(Contar("TB_PDV_VENDA"), 2);
    EXPECT_EQ(Contar("TB_PDV_COMANDO"), 2);
}

// The sale is stored at revision 1, but the write claims to start from 0, as a holder of an old
// copy would. The added item I2 must reach neither the snapshot nor the coupon.
TEST_F(ArmazenamentoVendaTest, RevisaoDesatualizadaNaoGravaNada) {
    FLoja.Servico->Abrir("V1", "AB-V1", Terminal, Operador, 1);
    const TDadosVenda d = FLoja.Servico->AdicionarItem("V1", "C1", Item("I1", "1", "10"));
    TVenda venda(d);
    venda.AdicionarItem(Item("I2", "1", "10", 20));
    {
        // The braces end the unit of work before the sale is read again.
        TUnidadeTrabalho u(*FLoja.Conexao, nullptr);
        EXPECT_RECUSA(FLoja.Armazenamento->GravarVenda(u, venda, d.Revisao - 1), EConflitoVenda,
                      "Venda alterada por outra operacao");
    }
    EXPECT_EQ(FLoja.Servico->Recuperar("V1"), d);
    EXPECT_EQ(Contar("TB_CUPOM_ITEM"), 1);
}

TEST_F(ArmazenamentoVendaTest, LinhaDaVendaTravadaFalhaNaHoraSemGravar) {
    FLoja.Servico->Abrir("V1", "AB-V1", Terminal, Operador, 1);
    TConexao outra = FBanco.Conectar();
    TTransacao trava = outra.IniciarTransacao();
    // Setting REVISAO to itself changes no value but makes the open transaction hold the row.
    trava.Executar("update TB_PDV_VENDA set REVISAO = REVISAO where ID = 'V1'");
    try {
        FLoja.Servico->AdicionarItem("V1", "C1", Item("I1", "1", "10"));
        ADD_FAILURE() << "a venda travada foi alterada";
    } catch (const EBancoDados& e) {
        EXPECT_TRUE(e.ConflitoBloqueio()) << e.Mensagem().toStdString();
    }
    trava.Desfazer();
    EXPECT_EQ(Contar("TB_PDV_COMANDO"), 1);
    // The failed attempt did not use up key C1, so once the lock is gone the same command goes
    // through as revision 1.
    EXPECT_EQ(FLoja.Servico->AdicionarItem("V1", "C1", Item("I1", "1", "10")).Revisao, 1);
}

// A command key is accepted at 64 characters and refused at 65 or when it is only blanks; the
// content hash is refused at 63.
TEST_F(ArmazenamentoVendaTest, RecusaEntradaInvalidaAntesDeGravar) {
    TServicoVendas& s = *FLoja.Servico;
    s.Abrir("V1", "AB-V1", Terminal, Operador, 1);
    const QString longa(65, u'K');
    EXPECT_RECUSA(s.AdicionarItem("V1", longa, Item("I1", "1", "10")), EArgumentException,
                  "Identificacao do comando invalida");
    EXPECT_RECUSA(s.AdicionarItem("V1", "   ", Item("I1", "1", "10")), EArgumentException,
                  "Identificacao do comando invalida");
    EXPECT_RECUSA(s.Abrir("V2", longa, Terminal, Operador, 1), EArgumentException, "Identificacao do comando invalida");
    // The service takes no hash argument, so a short one can be passed only to the store itself.
    EXPECT_RECUSA(FLoja.Armazenamento->Alterar("V1", "C1", QString(63, u'a'), [](TVenda&) {}), EArgumentException,
                  "Identificacao do comando invalida");
    EXPECT_EQ(s.AdicionarItem("V1", QString(64, u'K'), Item("I1", "1", "10")).Revisao, 1);
    EXPECT_RECUSA(s.AdicionarItem("NADA", "C9", Item("I9", "1", "10")), EVenda, "Venda nao encontrada");
    {
        // A command needs a transaction of its own. With one already active on the connection it
        // is refused, so its commit cannot depend on other work.
        TTransacao aberta = FLoja.Conexao->IniciarTransacao();
        EXPECT_RECUSA(s.AdicionarItem("V1", "C2", Item("I2", "1", "10")), EConflitoVenda,
                      "Comando exige transacao propria e curta");
    }
    // The opening and the command with the 64-character key.
    EXPECT_EQ(Contar("TB_PDV_COMANDO"), 2);
}

// Only the JSON is changed: it says revision 5 while the REVISAO column stays at 1. A plain read
// and a command must both notice, and the command must add nothing to the journal.
TEST_F(ArmazenamentoVendaTest, SnapshotEditadoAMaoNaoCarrega) {
    FLoja.Servico->Abrir("V1", "AB-V1", Terminal, Operador, 1);
    const TDadosVenda d = FLoja.Servico->AdicionarItem("V1", "C1", Item("I1", "1", "10"));
    TDadosVenda editada = d;
    editada.Revisao = 5;
    Sql("update TB_PDV_VENDA set DADOS_HISTORICOS = :J where ID = 'V1'", {{"J", VendaParaJSON(editada)}});
    EXPECT_RECUSA((void)FLoja.Servico->Recuperar("V1"), EVenda, "Snapshot e cabecalho da venda divergentes");
    EXPECT_RECUSA(FLoja.Servico->AdicionarItem("V1", "C2", Item("I2", "1", "10")), EVenda,
                  "Snapshot e cabecalho da venda divergentes");
    EXPECT_EQ(Contar("TB_PDV_COMANDO"), 2);
}

// With the day closed neither a sale nor a journal row is left, so the key AB-V1 stays unused.
TEST_F(ArmazenamentoVendaTest, DiaFechadoRecusaAbertura) {
    Sql("update TB_ECF_MOVIMENTO set DIA_ABERTO = 'N'");
    EXPECT_RECUSA(FLoja.Servico->Abrir("V1", "AB-V1", Terminal, Operador, 1), EVenda,
                  "Abra o dia antes de iniciar uma venda");
    EXPECT_EQ(Contar("TB_PDV_VENDA"), 0);
    EXPECT_EQ(Contar("TB_PDV_COMANDO"), 0);
}

// Regime 0 is accepted at the opening, and items and payment go through; it is the fiscal
// conclusion that needs a known regime. The refusal must undo everything, leaving the sale in
// PAGAMENTO with no queue row.
TEST_F(ArmazenamentoVendaTest, RegimeDesconhecidoEditaMasNaoConcluiFiscal) {
    TServicoVendas& s = *FLoja.Servico;
    s.Abrir("V1", "AB-V1", Terminal, Operador, 0);
    s.AdicionarItem("V1", "C1", ItemFiscal("I1", "1", "10"));
    s.IniciarPagamentos("V1", "C2");
    PagarDinheiro(s, "V1", "P1", "10");
    EXPECT_RECUSA(s.Concluir("V1", "FIM", false), EVenda, "Projecao fiscal exige regime tributario historico");
    EXPECT_EQ(Valor("select ESTADO from TB_PDV_VENDA where ID = 'V1'").ComoTexto(), "PAGAMENTO");
    EXPECT_EQ(Contar("TB_PDV_FISCAL_PENDENCIA"), 0);
    // It is not stuck: the sale can still go back to its items.
    EXPECT_EQ(s.RetornarEdicao("V1", "VOLTA").Estado, TEstadoVenda::evEmEdicao);
}

// Cancelling an open sale needs neither a known regime nor tax data on the item. The two units
// taken from stock come back: 100 - 2 + 2.
TEST_F(ArmazenamentoVendaTest, VendaFiscalCanceladaAbertaSemDadosFiscais) {
    TServicoVendas& s = *FLoja.Servico;
    s.Abrir("V1", "AB-V1", Terminal, Operador, 0);
    s.AdicionarItem("V1", "C1", Item("I1", "2", "10"));
    const TDadosVenda d = s.Cancelar("V1", "CANC", Operador, "Cliente desistiu");
    EXPECT_EQ(d.Estado, TEstadoVenda::evCancelada);
    EXPECT_EQ(Valor("select SITUACAO || CANCELADO from TB_CUPOM").ComoTexto(), "CS");
    EXPECT_EQ(Estoque(10), M("100"));
}

// With true as its last argument Concluir still creates the queue row, but as SUSPENSA instead of
// PENDENTE, and the coupon is left without a fiscal number.
TEST_F(ArmazenamentoVendaTest, EmissaoDelegadaDeixaFilaSuspensa) {
    TServicoVendas& s = *FLoja.Servico;
    s.Abrir("V1", "AB-V1", Terminal, Operador, 1);
    s.AdicionarItem("V1", "C1", ItemFiscal("I1", "1", "10"));
    s.IniciarPagamentos("V1", "C2");
    PagarDinheiro(s, "V1", "P1", "10");
    s.Concluir("V1", "FIM", true);
    EXPECT_EQ(Valor("select ESTADO || ': ' || ULTIMO_ERRO from TB_PDV_FISCAL_PENDENCIA").ComoTexto(),
              "SUSPENSA: Emissao fiscal delegada a retaguarda. Vincule a nota emitida a esta venda.");
    EXPECT_EQ(Valor("select DFE_MODELO || '/' || DFE_NUMERO || '/' || DFE_SERIE from TB_CUPOM").ComoTexto(), "99/0/0");
}

// Pre-sale 55 has a control row with a cancellation asked for, which blocks the opening. Pre-sale
// 56 has no row, and the opening itself creates one as LIVRE.
TEST_F(ArmazenamentoVendaTest, PreVendaComCancelamentoSolicitadoRecusaAbertura) {
    Sql("insert into TB_PDV_PREVENDA_CONTROLE (ID_PREVENDA, ESTADO) values (55, 'PENDENTE')");
    TPedidoAberturaVenda p = TPedidoAberturaVenda::Iniciar(QUuid::createUuid(), Terminal, Operador, 1);
    p.Vinculos.PreVenda = 55;
    try {
        FLoja.Servico->Abrir(p);
        ADD_FAILURE() << "abriu venda de pre-venda em cancelamento";
    } catch (const EInvalidOpException& e) {
        EXPECT_EQ(e.Mensagem(), "Pre-venda possui cancelamento solicitado; nao pode receber venda");
    }
    EXPECT_EQ(Contar("TB_PDV_VENDA"), 0);
    // The refused request is sent again with only the pre-sale changed, so the refusal must not
    // have left anything that blocks it.
    p.Vinculos.PreVenda = 56;
    FLoja.Servico->Abrir(p);
    EXPECT_EQ(Valor("select ESTADO from TB_PDV_PREVENDA_CONTROLE where ID_PREVENDA = 56").ComoTexto(), "LIVRE");
}

// B is opened first, then the clock goes back a minute for A. A must still head the list, so the
// result does not follow the order of insertion.
TEST_F(ArmazenamentoVendaTest, VendasEmAndamentoDoTerminal) {
    TServicoVendas& s = *FLoja.Servico;
    EXPECT_RECUSA((void)s.EmAndamento(0), EVenda, "Terminal invalido");
    TDadosVenda nenhuma;
    // No open sale is a normal answer, false; two are an error, because the choice between them
    // belongs to the operator.
    EXPECT_FALSE(s.RetomarTerminal(Terminal, nenhuma));
    s.Abrir("B", "AB-B", Terminal, Operador, 1);
    FAgora = FAgora.addSecs(-60);
    s.Abrir("A", "AB-A", Terminal, Operador, 1);
    const QList<TDadosVenda> abertas = s.EmAndamento(Terminal);
    ASSERT_EQ(abertas.size(), 2);
    EXPECT_EQ(abertas[0].ID, "A");
    EXPECT_RECUSA((void)s.RetomarTerminal(Terminal, nenhuma), EConflitoVenda,
                  "Mais de uma venda em andamento no terminal; selecionar a venda para retomar");
}

class VendaDaViradaTest : public FixtureVenda {
protected:
    // 08:00 on the given day of March 2026; the sales of these tests belong to the movement of the
    // 20th.
    QDateTime Dia(int dia) { return QDateTime(QDate(2026, 3, dia), QTime(8, 0)); }
};

// The store takes the new movement first and the previous one second, the free function the other
// way round, so Dia(20), Dia(21) there is the same turn as Dia(21), Dia(20) here. The result is
// the ID of the cancelled sale, empty when nothing was done.
TEST_F(VendaDaViradaTest, CancelaAVendaDoMovimentoAnterior) {
    TServicoVendas& s = *FLoja.Servico;
    s.Abrir("V1", "AB-V1", Terminal, Operador, 1);
    s.AdicionarItem("V1", "C1", ItemFiscal("I1", "3", "10"));
    TArmazenamentoVendaFireDAC& loja = *FLoja.Armazenamento;
    // Neither call is a turn: the movements are equal, or the previous one is null. Stock stays at
    // 100 - 3 = 97.
    EXPECT_EQ(loja.CancelarVendaDaVirada(Terminal, Dia(20), Dia(20)), "");
    EXPECT_EQ(loja.CancelarVendaDaVirada(Terminal, Dia(21), QDateTime()), "");
    EXPECT_EQ(Estoque(10), M("97"));

    // Through the short-lived store the start-up builds.
    TDependenciasVendasComerciais dependencias;
    dependencias.Conexao = FLoja.Conexao;
    dependencias.PodeAdiarTributacao = [] { return true; };
    dependencias.PreencherTributos = PreencherTributosTeste;
    EXPECT_EQ(CancelarVendaDaVirada(dependencias, Terminal, Dia(20), Dia(21)), "V1");
    const TDadosVenda d = s.Recuperar("V1");
    EXPECT_EQ(d.Estado, TEstadoVenda::evCancelada);
    EXPECT_EQ(d.MotivoCancelamento, "Cancelamento automatico pelo sistema na virada do movimento de 20/03/2026");
    EXPECT_EQ(Valor("select SITUACAO from TB_CUPOM").ComoTexto(), "C");
    EXPECT_EQ(Estoque(10), M("100"));
    EXPECT_EQ(Contar("TB_PDV_COMANDO"), 2); // the automatic cancellation is not journaled
    // Asking for the same turn again finds no open sale and reports nothing done.
    EXPECT_EQ(loja.CancelarVendaDaVirada(Terminal, Dia(21), Dia(20)), "");
}

// Three refusals: money already on the sale, a previous movement (the 19th) that is not the sale's
// (the 20th), and two open sales on one terminal. V1 must keep its payment state through all
// three.
TEST_F(VendaDaViradaTest, RecusaQuandoHaPagamentoOuOutraVenda) {
    TServicoVendas& s = *FLoja.Servico;
    s.Abrir("V1", "AB-V1", Terminal, Operador, 1);
    s.AdicionarItem("V1", "C1", ItemFiscal("I1", "3", "10"));
    s.IniciarPagamentos("V1", "C2");
    PagarDinheiro(s, "V1", "P1", "10");
    EXPECT_RECUSA(FLoja.Armazenamento->CancelarVendaDaVirada(Terminal, Dia(21), Dia(20)), EConflitoVenda,
                  "Reconciliar o valor pago no cupom antes de cancelar a venda");
    EXPECT_RECUSA(FLoja.Armazenamento->CancelarVendaDaVirada(Terminal, Dia(21), Dia(19)), EConflitoVenda,
                  "O movimento mudou durante a recuperacao da venda");
    FAgora = FAgora.addSecs(5);
    s.Abrir("V2", "AB-V2", Terminal, Operador, 1);
    EXPECT_RECUSA(FLoja.Armazenamento->CancelarVendaDaVirada(Terminal, Dia(21), Dia(20)), EConflitoVenda,
                  "Mais de uma venda pendente no terminal");
    EXPECT_EQ(s.Recuperar("V1").Estado, TEstadoVenda::evEmPagamento);
}

} // namespace
} // namespace Kestro::PDV::Vendas::Teste
