/*
 * Drives the sale service against a test database and reads back with SQL what each command
 * projected into the coupon, item, grid, payment, instalment and stock tables. Projections are
 * written in the sale's own transaction, so a refused command must leave no item, journal row or
 * stock change behind. The clock stands still unless a test moves FAgora, which is why emission
 * seconds and messages can be compared exactly. Some tests bypass the service and call the
 * projection chain or the table control directly.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QUuid>
#include <thread>

#include "foundation/core/Excecao.h"
#include "foundation/database/ErroBanco.h"
#include "foundation/tablecontrol/ControleInclusaoExclusao.h"
#include "sale/store/CabecalhoCupom.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

namespace Kestro::PDV::Vendas::Teste {
namespace {

using namespace BancoDados;
using E = TEstadoPagamento;
using Meio = TMeioPagamentoVenda;

class ProjecoesCupomTest : public FixtureVenda {
protected:
    // The opening command's key is derived from the sale's id, so two sales opened in one test do
    // not share a key.
    void Abrir(const QString& id) { FLoja.Servico->Abrir(id, "AB-" + id, Terminal, Operador, 1); }
};

TEST_F(ProjecoesCupomTest, EmissaoPulaOsSegundosJaOcupadosDoTerminal) {
    // Both sales are created at 10:15:30. Seconds 30 and 31 are taken on terminal 3, while 32 is
    // taken on terminal 4 and does not count, so V1 gets 32. V2 then finds 30 to 32 taken and gets
    // 33.
    Sql("insert into TB_CUPOM (ECF, DT_EMISSAO) values (3, '2026-03-20 10:15:30')");
    Sql("insert into TB_CUPOM (ECF, DT_EMISSAO) values (3, '2026-03-20 10:15:31')");
    Sql("insert into TB_ECF (ECF_ID, TIPO) values (4, 'NFCE')");
    Sql("insert into TB_CUPOM (ECF, DT_EMISSAO) values (4, '2026-03-20 10:15:32')");
    Abrir("V1");
    EXPECT_EQ(Valor("select LEGADO_EMISSAO from TB_PDV_VENDA where ID = 'V1'").ComoDataHora(),
              QDateTime(DiaMovimento(), QTime(10, 15, 32)));
    Abrir("V2");
    EXPECT_EQ(Valor("select LEGADO_EMISSAO from TB_PDV_VENDA where ID = 'V2'").ComoDataHora(),
              QDateTime(DiaMovimento(), QTime(10, 15, 33)));
}

// The coupon's key keeps whole seconds: an integrated sale whose next free second lies more than 5 s after the
// sale's creation, or on the next day, is refused before anything is written (its caller comes back); a keyboard
// sale takes whatever second is free.
TEST_F(ProjecoesCupomTest, VendaIntegradaSemSegundoProximoNadaGrava) {
    const auto integrada = [this](const char* pedido) {
        // A new UUID on each call makes every attempt a sale of its own, not a repetition of the
        // one refused before.
        TPedidoAberturaVenda p = TPedidoAberturaVenda::Iniciar(QUuid::createUuid(), Terminal, Operador, 1);
        p.Vinculos.Integracao = QString::fromLatin1(pedido);
        return FLoja.Servico->AbrirIntegrada(p, {Item("I1", "1", "10")}, Currency(), Currency());
    };
    // Takes `segundos` consecutive seconds starting at `de`: 10:15:30 with 6 fills 30 to 35. QTime
    // carries no date, so a run past midnight would wrap to the start of the same day.
    const auto ocupar = [this](const QTime& de, int segundos) {
        for (int i = 0; i < segundos; ++i)
            Sql("insert into TB_CUPOM (ECF, DT_EMISSAO) values (3, :D)",
                {{"D", QDateTime(DiaMovimento(), de.addSecs(i))}});
    };
    const auto emissao = [this](const QString& venda) {
        return Valor("select LEGADO_EMISSAO from TB_PDV_VENDA where ID = :V", {{"V", venda}}).ComoDataHora();
    };
    // Created at 10:15:30.250 with 30..35 taken: 36 is 5.75 s later.
    ocupar(QTime(10, 15, 30), 6);
    EXPECT_RECUSA(integrada("PED-1"), ESegundoCupomIndisponivel, SegundoCupomIndisponivel);
    // The refusal leaves no sale and no journal row; the six coupons are the ones inserted by
    // hand, and product 10 keeps its stock of 100.
    EXPECT_EQ(Contar("TB_PDV_VENDA"), 0);
    EXPECT_EQ(Contar("TB_PDV_COMANDO"), 0);
    EXPECT_EQ(Contar("TB_CUPOM"), 6);
    EXPECT_EQ(Estoque(10), M("100"));
    // 35 free again: 4.75 s later, taken.
    Sql("delete from TB_CUPOM where DT_EMISSAO = :D", {{"D", QDateTime(DiaMovimento(), QTime(10, 15, 35))}});
    EXPECT_EQ(emissao(integrada("PED-2").ID), QDateTime(DiaMovimento(), QTime(10, 15, 35)));
    // The keyboard sale takes 36, however far.
    Abrir("V1");
    EXPECT_EQ(emissao("V1"), QDateTime(DiaMovimento(), QTime(10, 15, 36)));

    // At 23:59:58.250 with 58 and 59 taken the next free second is the next day's first.
    FAgora = QDateTime(DiaMovimento(), QTime(23, 59, 58, 250));
    ocupar(QTime(23, 59, 58), 2);
    // Midnight is just 1.75 s after the creation, well inside the 5 s limit, so it is the change
    // of day that refuses this order.
    EXPECT_RECUSA(integrada("PED-3"), ESegundoCupomIndisponivel, SegundoCupomIndisponivel);
    // The two sales are PED-2 and V1; neither refused order left one.
    EXPECT_EQ(Contar("TB_PDV_VENDA"), 2);
}

TEST_F(ProjecoesCupomTest, EstoqueSegueItensCanceladosEVendaCancelada) {
    Abrir("V1");
    TServicoVendas& s = *FLoja.Servico;
    s.AdicionarItem("V1", "C1", Item("I1", "3", "10", 10));
    s.AdicionarItem("V1", "C2", Item("I2", "2", "10", 20));
    s.AdicionarItem("V1", "C3", Item("I3", "1", "10", 10));
    // Product 10 is sold on two items: 100 - 3 - 1 = 96. Cancelling I1 gives its 3 back, making
    // 99.
    EXPECT_EQ(Estoque(10), M("96"));
    s.CancelarItem("V1", "C4", "I1");
    EXPECT_EQ(Estoque(10), M("99"));
    EXPECT_EQ(Valor("select CANCELADO from TB_CUPOM_ITEM where ID_ITEM = 1").ComoTexto(), "S");
    // Cancelling the sale returns what is still sold: 1 of product 10 and 2 of product 20. The 3
    // units of I1 came back earlier; counting them again would give 103.
    s.Cancelar("V1", "C5", Operador, "Cliente desistiu");
    EXPECT_EQ(Estoque(10), M("100"));
    EXPECT_EQ(Estoque(20), M("100"));
    // A later write of the cancelled coupon gives nothing back twice.
    EXPECT_EQ(Contar("TB_CUPOM_ITEM"), 3);
}

TEST_F(ProjecoesCupomTest, ModoBloqueioRecusaEstoqueInsuficienteSemGravar) {
    // Lower case on purpose: the flag must block in this form as well.
    Sql("update TB_ECF_PARAMETRO set VENDA_QTDE_ZERO = 'n' where ID_PARAMETRO = 1");
    Sql("update TB_PRODUTO set QT_ESTOQUE = 2.5 where ID_PRODUTO = 10");
    Abrir("V1");
    EXPECT_RECUSA(FLoja.Servico->AdicionarItem("V1", "C1", Item("I1", "3", "10", 10)), EVenda,
                  "Estoque insuficiente para 10 - Produto 10. Quantidade necessária 3, disponível 2,5. A venda não "
                  "foi concluída. Confira o estoque antes de retomar a mesma venda.");
    EXPECT_EQ(Contar("TB_CUPOM_ITEM"), 0);
    // The one journal row is the opening. The refused C1 was not recorded, so the same key can be
    // used again below with different items.
    EXPECT_EQ(Contar("TB_PDV_COMANDO"), 1);
    EXPECT_EQ(Estoque(10), M("2.5"));
    // A product without a stock row gets its own message, different from the one for too little
    // stock.
    EXPECT_RECUSA(FLoja.Servico->AdicionarItem("V1", "C1", Item("I1", "1", "10", 99)), EVenda,
                  "O produto 99 não foi localizado na base do PDV para atualizar o estoque. A venda não foi "
                  "concluída. Peça ao supervisor para conferir o cadastro e a carga do PDV.");
    // Without blocking the stock may go below zero.
    Sql("update TB_ECF_PARAMETRO set VENDA_QTDE_ZERO = 'S' where ID_PARAMETRO = 1");
    FLoja.Servico->AdicionarItem("V1", "C1", Item("I1", "3", "10", 10));
    // 2.5 - 3 = -0.5, the same sale of 3 units that was refused while blocking was on.
    EXPECT_EQ(Estoque(10), M("-0.5"));
}

TEST_F(ProjecoesCupomTest, EstoqueTravadoEsperaBrevementeEDepoisDesiste) {
    Abrir("V1");
    TConexao outra = FBanco.Conectar();
    {
        TTransacao trava = outra.IniciarTransacao();
        // An update that changes nothing still locks the product's row until this transaction
        // ends, so the sale's stock write has to wait for it.
        trava.Executar("update TB_PRODUTO set QT_ESTOQUE = QT_ESTOQUE where ID_PRODUTO = 10");
        std::thread liberar([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            trava.Confirmar();
        });
        QElapsedTimer relogio;
        relogio.start();
        FLoja.Servico->AdicionarItem("V1", "C1", Item("I1", "1", "10", 10));
        // The thread uses `trava` by reference, so it must finish before the block destroys the
        // transaction.
        liberar.join();
        // The lock is held for about 300 ms. The watch starts after the thread does, so the
        // measured wait may be a little shorter, and 250 leaves room for that.
        EXPECT_GE(relogio.elapsed(), 250);
        EXPECT_EQ(Estoque(10), M("99"));
    }
    TTransacao trava = outra.IniciarTransacao();
    trava.Executar("update TB_PRODUTO set QT_ESTOQUE = QT_ESTOQUE where ID_PRODUTO = 10");
    QElapsedTimer relogio;
    relogio.start();
    try {
        FLoja.Servico->AdicionarItem("V1", "C2", Item("I2", "1", "10", 10));
        ADD_FAILURE() << "gravou com o estoque travado";
    } catch (const EBancoDados& e) {
        // When the attempts run out, the database's own lock conflict reaches the caller, not a
        // sale refusal such as EVenda.
        EXPECT_TRUE(e.ConflitoBloqueio());
    }
    const qint64 decorrido = relogio.elapsed();
    // N attempts have N - 1 pauses between them, so giving up sooner would mean that some attempt
    // or pause was skipped. The upper limit keeps the operator from facing an endless wait.
    EXPECT_GE(decorrido, (TProjecaoEstoqueVenda::TentativasBloqueio - 1) * TProjecaoEstoqueVenda::IntervaloBloqueioMs);
    EXPECT_LT(decorrido, 6000);
    trava.Desfazer();
    // The item that gave up left nothing: one item and a stock of 99 remain from C1.
    EXPECT_EQ(Contar("TB_CUPOM_ITEM"), 1);
    EXPECT_EQ(Estoque(10), M("99"));
}

TEST_F(ProjecoesCupomTest, TrocoVaiParaODinheiroDasFinalizadorasEmOrdem) {
    Abrir("V1");
    TServicoVendas& s = *FLoja.Servico;
    s.AdicionarItem("V1", "C1", Item("I1", "1", "25"));
    s.IniciarPagamentos("V1", "C2");
    // Finalizer 3 is paid first on purpose. The sale is 25 and receives 5 + 30 = 35, so the change
    // is 10. It comes wholly out of finalizer 1, leaving 30 - 10 = 20, while 3 keeps its 5: the
    // order is by finalizer, not by payment.
    PagarDinheiro(s, "V1", "P3", "5", 3);
    PagarDinheiro(s, "V1", "P1", "30", 1);
    s.ConcluirNaoFiscal("V1", "FIM");
    EXPECT_EQ(Valor("select list(ID_FINALIZADORA || ':' || VL_PAGO || ':' || VL_TROCO || ':' || VL_LIQUIDO, ' ') "
                    "from (select * from TB_CUPOM_FINALIZADORA order by ID_FINALIZADORA)")
                  .ComoTexto(),
              "1:30.00:10.00:20.00 3:5.00:0.00:5.00");
}

TEST_F(ProjecoesCupomTest, ParcelasDoCrediarioNumeradasPeloCoo) {
    // The highest COO on the terminal is 41, so this sale gets 42. Instalment numbers join the
    // terminal, the COO and the position: 3, 42 and 1 give 003.000042/001.
    Sql("insert into TB_CUPOM (ECF, DT_EMISSAO, COO) values (3, '2026-03-19 09:00:00', 41)");
    Abrir("V1");
    TServicoVendas& s = *FLoja.Servico;
    s.AdicionarItem("V1", "C1", Item("I1", "1", "100"));
    s.IniciarPagamentos("V1", "C2");
    TPagamentoVenda p = Pagamento("P1", Meio::mpCrediario, "100", 5);
    s.CriarPagamento("V1", "C3", p);
    s.IniciarProcessamentoPagamento("V1", "C4", "P1");
    // The instalments must add up to the payment: 33.34 + 33.33 + 33.33 = 100, with the odd cent
    // in the first.
    s.AtualizarPagamento(
        "V1", "C5", "P1", E::epAprovado, "CRED-1",
        R"({"parcelas":[{"vencimento":"2026-04-20","valor":"33.34"},)"
        R"({"vencimento":"2026-05-20","valor":"33.33"},{"vencimento":"2026-06-20","valor":"33.33"}]})");
    s.ConcluirNaoFiscal("V1", "FIM");
    EXPECT_EQ(Valor("select list(NUMERO || '=' || VL_PARCELA || '@' || DT_VENCIMENTO, ' ') from "
                    "(select * from TB_CUPOM_PARCELA order by NUMERO)")
                  .ComoTexto(),
              "003.000042/001=33.34@2026-04-20 003.000042/002=33.33@2026-05-20 003.000042/003=33.33@2026-06-20");
}

TEST_F(ProjecoesCupomTest, ParcelasQueNaoSomamOPagamentoSaoRecusadas) {
    Abrir("V1");
    TServicoVendas& s = *FLoja.Servico;
    s.AdicionarItem("V1", "C1", Item("I1", "1", "100"));
    s.IniciarPagamentos("V1", "C2");
    s.CriarPagamento("V1", "C3", Pagamento("P1", Meio::mpCrediario, "100", 5));
    s.IniciarProcessamentoPagamento("V1", "C4", "P1");
    // A single instalment of 50 does not cover the payment of 100.
    EXPECT_RECUSA(s.AtualizarPagamento("V1", "C5", "P1", E::epAprovado, "CRED-1",
                                       R"({"parcelas":[{"vencimento":"2026-04-20","valor":"50"}]})"),
                  EVenda, "Parcelas do crediario invalidas");
    // The whole command is undone: the payment is still being processed and has not become
    // approved without its instalments.
    EXPECT_EQ(Valor("select ESTADO from TB_PDV_PAGAMENTO").ComoTexto(), "PROCESSANDO");
}

TEST_F(ProjecoesCupomTest, CooNaoFiscalEhMantidoNaNovaConclusao) {
    VendaConcluida(*FLoja.Servico, "V1", {Item("I1", "1", "10")}, "10", false);
    TDadosVenda d = FLoja.Servico->Recuperar("V1");
    auto cadeia = CadeiaProjecao(true);
    // Saves the concluded sale straight through the projections, first back in payment and then
    // concluded again, each in a transaction of its own. The second conclusion must find the COO
    // already given and keep it.
    for (TEstadoVenda estado : {TEstadoVenda::evEmPagamento, TEstadoVenda::evConcluida}) {
        d.Estado = estado;
        TUnidadeTrabalho u(*FLoja.Conexao, nullptr);
        cadeia->Salvar(u, d);
        u.Confirmar();
    }
    VendaConcluida(*FLoja.Servico, "V2", {Item("I1", "1", "10")}, "10", false);
    // The sale reaches its coupon through the emission second, which is part of the coupon's key.
    // Had the new conclusion drawn another number, V1 would show 2 and V2 would have taken 3.
    EXPECT_EQ(Valor("select COO from TB_CUPOM C join TB_PDV_VENDA V on V.LEGADO_EMISSAO = C.DT_EMISSAO "
                    "where V.ID = 'V1'")
                  .ComoInteiro(),
              1);
    EXPECT_EQ(Valor("select max(COO) from TB_CUPOM").ComoInteiro(), 2);
}

TEST_F(ProjecoesCupomTest, GradeProjetadaUmaVezEConferidaDepois) {
    Abrir("V1");
    TItemVenda item = Item("I1", "3", "10", 40);
    // The grid quantities match the item's: 1 + 2 = 3.
    item.Grade = {{401, M("1")}, {402, M("2")}};
    FLoja.Servico->AdicionarItem("V1", "C1", item);
    EXPECT_EQ(Valor("select list(ID_GRADE || ':' || QUANTIDADE, ' ') from (select * from TB_CUPOM_ITEM_GRADE "
                    "order by ID_GRADE)")
                  .ComoTexto(),
              "401:1.0000 402:2.0000");
    // Writing the sale again with another item passes while the stored grid rows still agree with
    // the sale.
    FLoja.Servico->AdicionarItem("V1", "C2", Item("I2", "1", "10", 10));

    TItemVenda alheia = Item("I3", "1", "10", 10);
    // Grid 401 was accepted above for product 40; here the item sells product 10.
    alheia.Grade = {{401, M("1")}};
    EXPECT_RECUSA(FLoja.Servico->AdicionarItem("V1", "C3", alheia), EVenda, "Grade nao pertence ao produto do item");

    // The new item has no grid at all, yet it is refused: the stored 1.5 no longer matches the 2
    // recorded in the sale for I1, and earlier items are compared on each write.
    Sql("update TB_CUPOM_ITEM_GRADE set QUANTIDADE = 1.5 where ID_GRADE = 402");
    EXPECT_RECUSA(FLoja.Servico->AdicionarItem("V1", "C3", Item("I3", "1", "10", 20)), EVenda,
                  "Grade projetada diverge do historico comercial");
    EXPECT_EQ(Contar("TB_CUPOM_ITEM"), 2);
}

TEST_F(ProjecoesCupomTest, CamposLegadosCurtosRecusamItem) {
    Abrir("V1");
    TItemVenda item = Item("I1", "1", "10");
    // Fifteen characters do not fit the legacy field. The item is refused instead of having its
    // code cut, and the stock stays at 100.
    item.Codigo = "789012345678901";
    EXPECT_RECUSA(FLoja.Servico->AdicionarItem("V1", "C1", item), EVenda,
                  "Item excede tamanho dos campos de compatibilidade");
    EXPECT_EQ(Estoque(10), M("100"));
}

TEST_F(ProjecoesCupomTest, PedidoExternoSoPodeEstarEmUmCupom) {
    TPedidoAberturaVenda p = TPedidoAberturaVenda::Iniciar(QUuid::createUuid(), Terminal, Operador, 1);
    p.Vinculos.Integracao = "PED-77";
    // Opens the sale with its items in one step, so the coupon total, the sale total and the stock
    // are already right: 2 x 10 = 20 and 100 - 2 = 98.
    const TDadosVenda primeira = FLoja.Servico->AbrirIntegrada(p, {Item("I1", "2", "10")}, Currency(), Currency());
    EXPECT_EQ(Valor("select CEGID_TICKET || '/' || VL_TOTAL from TB_CUPOM").ComoTexto(), "PED-77/20.00");
    EXPECT_EQ(Valor("select TOTAL from TB_PDV_VENDA").ComoMoeda(), M("20"));
    EXPECT_EQ(Estoque(10), M("98"));

    TPedidoAberturaVenda outro = TPedidoAberturaVenda::Iniciar(QUuid::createUuid(), Terminal, Operador, 1);
    outro.Vinculos.Integracao = "PED-77";
    // A different sale with the same external order is a conflict, and the message points to the
    // coupon that holds it by terminal and emission time.
    EXPECT_RECUSA(FLoja.Servico->AbrirIntegrada(outro, {Item("I1", "1", "10")}, Currency(), Currency()), EConflitoVenda,
                  "Pedido externo ja registrado no terminal 3 em 20/03/2026 10:15:30");

    // Once the sale is cancelled and its order freed, the order can be sold again.
    FLoja.Servico->Cancelar(primeira.ID, "CANC", Operador, "Pedido cancelado");
    {
        TUnidadeTrabalho u(*FLoja.Conexao, nullptr);
        // The coupon to free is found by terminal, order and emission second, so the time must be
        // the one V1's coupon was given; here it is the creation second, as no other coupon had
        // taken it.
        LiberarTicketPedidoIntegrado(u, Terminal, "PED-77", QDateTime(DiaMovimento(), QTime(10, 15, 30)));
        u.Confirmar();
    }
    FLoja.Servico->AbrirIntegrada(outro, {Item("I1", "1", "10")}, Currency(), Currency());
    // One coupon carries the order: the new one. The cancelled coupon gave it up when it was
    // freed.
    EXPECT_EQ(Contar("TB_CUPOM", "CEGID_TICKET = 'PED-77'"), 1);
}

TEST_F(ProjecoesCupomTest, ProjecoesExigemATransacaoDaVenda) {
    EXPECT_RECUSA(TProjecaoEstoqueVenda(nullptr), EArgumentNilException, "Comercial");
    EXPECT_RECUSA(TProjecaoTributosCupom({}, {}), EArgumentNilException, "PreencherTributos");
    Abrir("V1");
    TUnidadeTrabalho u(*FLoja.Conexao, nullptr);
    // Ending the transaction first leaves a unit of work that can no longer write atomically with
    // the sale; both the chain and the header projection must refuse it.
    u.Desfazer();
    EXPECT_RECUSA(CadeiaProjecao(true)->Salvar(u, FLoja.Servico->Recuperar("V1")), EVenda,
                  "Estoque exige a transacao da venda");
    EXPECT_RECUSA(TProjecaoCabecalhoCupom().Salvar(u, FLoja.Servico->Recuperar("V1")), EVenda,
                  "Projecao exige a transacao da venda");
}

// The fiscal files mark the register file when the coupon tables hold rows
// the program did not write; its own sales keep the control in step in each
// command's transaction.
TEST_F(ProjecoesCupomTest, VendasEntreDuasExportacoesMantemOControleDasTabelasFiscais) {
    // One control object is shared by the export and by both stores below, so they all account for
    // rows in the same way.
    const auto controle = std::make_shared<const Fiscal::TControleInEx>(QStringLiteral("salDaLoja1"));
    auto exportar = [&] {
        return std::pair{controle->VerificarTabela(*FLeitura, QStringLiteral("TB_CUPOM")),
                         controle->VerificarTabela(*FLeitura, QStringLiteral("TB_CUPOM_ITEM"))};
    };
    EXPECT_EQ(exportar(), std::pair(true, true)); // the first export records the tables

    TOpcoesLoja opcoes;
    opcoes.Controle = controle;
    TLoja loja = NovaLoja(opcoes);
    VendaConcluida(*loja.Servico, "V1", {Item("I1", "1", "10"), Item("I2", "2", "5", 20)}, "20", false);
    TServicoVendas& s = *loja.Servico;
    s.Abrir("V2", "AB-V2", Terminal, Operador, 1);
    // The adjustment below needs the sale's current revision, so the result of this command is
    // kept.
    const TDadosVenda v2 = s.AdicionarItem("V2", "C1", Item("I1", "1", "10"));
    s.DefinirAjusteItem("V2", "C2", "I1", v2.Revisao, M("1"), Currency()); // a changed row is no new row
    s.CancelarItem("V2", "C3", "I1");
    // Another store, which knows nothing of the sale, adds to it.
    TLoja outra = NovaLoja(opcoes);
    outra.Servico->AdicionarItem("V2", "C4", Item("I2", "1", "10"));
    EXPECT_EQ(Contar("TB_CUPOM"), 2);
    // Two items of V1 and two of V2; the cancelled I1 keeps its row and still counts.
    EXPECT_EQ(Contar("TB_CUPOM_ITEM"), 4);
    EXPECT_EQ(exportar(), std::pair(true, true));

    // A row written outside the program, then more sales: still unaccounted for.
    Sql("insert into TB_CUPOM (ECF, DT_EMISSAO) values (3, '2026-03-20 08:00:00')");
    VendaConcluida(*loja.Servico, "V3", {Item("I1", "1", "10")}, "10", false);
    // The sale of V3 does not absorb the foreign coupon into the control, so the coupon table
    // stays marked. The item table is judged separately and still agrees.
    EXPECT_EQ(exportar(), std::pair(false, true));
}

} // namespace
} // namespace Kestro::PDV::Vendas::Teste
