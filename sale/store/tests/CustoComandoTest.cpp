// What a command costs and writes: the same at the fortieth item as at the
// fifth, the legacy coupon exactly as a projection from scratch writes it,
// nothing rewritten that did not change, and no trust in what the store
// remembers once another writer changed the sale.
#include <gtest/gtest.h>

#include "foundation/database/Transacao.h"
#include "sale/Venda.h"
#include "sale/VendaJSON.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

namespace Kestro::PDV::Vendas::Teste {
namespace {

using namespace BancoDados;

// Fixture and tests that run commands through one or more stores and then compare what reached the
// database. Medir brackets a command with counter readings, while Projecao, Estoques and the
// lambdas inside the tests turn rows into plain text that two sales can be compared by. The cost
// test depends on the attachment id kept in FAnexo, which belongs to one connection and must be
// cleared before another store is measured. The remaining tests set stores with different memories
// of the same sale side by side, or watch record versions to see whether a row was written.
class CustoComandoTest : public FixtureVenda {
protected:
    // Statements run and pages fetched by the store's connection for one command.
    struct TCusto {
        // Difference between two readings of the store's running statement counter.
        int64_t Comandos = 0;
        // Difference between two readings of a total that the server keeps per attachment, so it
        // covers everything the connection did in between, not one statement.
        int64_t Paginas = 0;
    };

    // Returns the running total of page fetches of the store's attachment. Firebird freezes the
    // monitoring tables at their first reading in a transaction, so the two readings of one
    // measurement must come from separate transactions.
    int64_t PaginasLidas(TLoja& loja) {
        // Zero means not looked up yet. Once set, the id is used whatever store is passed in,
        // which is why a test that changes stores has to clear it.
        if (FAnexo == 0) {
            // CURRENT_CONNECTION names the connection that runs the query, so this must go through
            // the store's own connection.
            TTransacao t = loja.Conexao->IniciarTransacao(TOpcoesTransacao::Leitura());
            FAnexo = t.ConsultarValor("select CURRENT_CONNECTION from RDB$DATABASE").ComoInteiro64();
            t.Confirmar();
        }
        // MON$ATTACHMENTS leads to the counters through MON$STAT_ID; the filter keeps the work of
        // other connections out of the figure.
        return Valor("select S.MON$PAGE_FETCHES from MON$ATTACHMENTS A join MON$IO_STATS S "
                     "on S.MON$STAT_ID = A.MON$STAT_ID where A.MON$ATTACHMENT_ID = :A",
                     {{"A", FAnexo}})
            .ComoInteiro64();
    }

    // Runs the command once between two pairs of readings and returns the differences. The
    // attachment lookup, when needed, happens inside the first reading of pages, before the
    // baseline is taken.
    template <typename F>
    TCusto Medir(TLoja& loja, F&& comando) {
        const int64_t comandos = loja.Armazenamento->ComandosExecutados();
        const int64_t paginas = PaginasLidas(loja);
        comando();
        // A braced list is evaluated left to right, so the statement counter is read before the
        // monitoring query runs.
        return {loja.Armazenamento->ComandosExecutados() - comandos, PaginasLidas(loja) - paginas};
    }

    // The legacy rows of a sale as one comparable text; products are shown
    // less `deslocamento`, so that two sales over mirrored products compare.
    QString Projecao(const QString& venda, int deslocamento) {
        // Two parameter lists, because only the queries that shift product or grid ids contain :K.
        const TListaParametros v = {{"V", venda}};
        const TListaParametros p = {{"V", venda}, {"K", deslocamento}};
        // The legacy tables are reached by the register and issue time recorded in the sale row.
        // If either is null the comparison is unknown and no legacy row matches.
        const QString chave = QStringLiteral("ECF = (select LEGADO_ECF from TB_PDV_VENDA where ID = :V) and "
                                             "DT_EMISSAO = (select LEGADO_EMISSAO from TB_PDV_VENDA where ID = :V)");
        // One null operand makes a whole SQL concatenation null, hence the coalesce around columns
        // such as the customer and COO; without it one empty column would hide all the others.
        const QString cabecalho =
            Valor("select SITUACAO || CANCELADO || '/' || VL_SUBTOTAL || '/' || VL_DESCONTO || '/' || VL_ACRESCIMO || "
                  "'/' || VL_TOTAL || '/' || VL_PAGO || '/' || VL_TROCO || '/' || coalesce(ID_CLIENTE, 0) || '/' || "
                  "coalesce(NOME, '') || '/' || coalesce(COO, 0) || '/' || coalesce(DFE_MODELO, 0) || '/' || "
                  "REVISAO_RETAGUARDA from TB_CUPOM where " + chave,
                  v)
                .ComoTexto();
        // The offset brings mirrored products back to the original numbers: product 110 with K =
        // 100 is shown as 10. A line that became null would be skipped by list(), so the tax
        // columns are coalesced to keep each item visible.
        const QString itens =
            Valor("select list(L, ' ') from (select ID_ITEM || ':' || (ID_PRODUTO - cast(:K as integer)) || ':' || "
                  "QUANTIDADE || ':' || VL_UNITARIO || ':' || VL_DESCONTO || ':' || VL_ACRESCIMO || ':' || VL_TOTAL "
                  "|| ':' || CANCELADO || ':' || coalesce(CFOP, 0) || ':' || coalesce(ICMS_CST, '') || ':' || "
                  "coalesce(ICMS_VBC, 0) || ':' || coalesce(ICMS_VIMPOSTO, 0) || ':' || coalesce(ICMS_PBC, 0) as L "
                  "from TB_CUPOM_ITEM where " + chave + " order by ID_ITEM)",
                  p)
                .ComoTexto();
        // Grid ids are mirrored ten times as far as products: grid 1401 with K = 100 becomes 1401
        // - 1000 = 401.
        const QString grades =
            Valor("select list(L, ' ') from (select ID_ITEM || ':' || (ID_GRADE - cast(:K as integer) * 10) || ':' || "
                  "QUANTIDADE as L from TB_CUPOM_ITEM_GRADE where " + chave + " order by ID_ITEM, ID_GRADE)",
                  p)
                .ComoTexto();
        // One entry per payment form with paid, change and net amounts, ordered so that the text
        // does not depend on the order of insertion.
        const QString formas = Valor("select list(L, ' ') from (select ID_FINALIZADORA || ':' || VL_PAGO || ':' || "
                                     "VL_TROCO || ':' || VL_LIQUIDO as L from TB_CUPOM_FINALIZADORA where " + chave +
                                         " order by ID_FINALIZADORA)",
                                     v)
                                   .ComoTexto();
        // Due dates are part of the text, so a wrong instalment date fails the comparison even
        // when the amounts agree.
        const QString parcelas =
            Valor("select list(L, ' ') from (select NUMERO || ':' || DT_VENCIMENTO || ':' || VL_PARCELA as L "
                  "from TB_CUPOM_PARCELA where " + chave + " order by NUMERO)",
                  v)
                .ComoTexto();
        // The fixed order and separator show in a failure message which of the five tables
        // differs.
        return QStringList{cabecalho, itens, grades, formas, parcelas}.join(QStringLiteral(" | "));
    }

    // Stocks in the order of the given list, separated by one space, so the result can be compared
    // with a literal such as "98 99 99".
    QString Estoques(const QList<int>& produtos) {
        QStringList r;
        for (const int p : produtos) r.append(Estoque(p).TextoInvariante());
        return r.join(u' ');
    }

    // Attachment id of the store being measured, or 0 before the first lookup.
    int64_t FAnexo = 0;
};

TEST_F(CustoComandoTest, ItemCustaOMesmoNoComecoENoFimDaVenda) {
    // Keeps the stock far above the 80 units that the two passes of 40 items sell.
    Sql("update TB_PRODUTO set QT_ESTOQUE = 10000");
    struct TCaso {
        const char* Nome;
        bool AdiarFiscal;
    };
    // Both tax modes run against the same database, one after the other.
    for (const TCaso caso : {TCaso{"tributos adiados", true}, TCaso{"tributos a cada comando", false}}) {
        SCOPED_TRACE(caso.Nome);
        TOpcoesLoja opcoes;
        opcoes.AdiarFiscal = caso.AdiarFiscal;
        TLoja loja = NovaLoja(opcoes);
        // The new store has a connection of its own; keeping the previous id would measure the
        // wrong attachment.
        FAnexo = 0;
        // Separate sale ids let both sales stay in the database, and they also prefix the command
        // keys, which therefore differ between passes.
        const QString id = caso.AdiarFiscal ? QStringLiteral("A") : QStringLiteral("B");
        loja.Servico->Abrir(id, "AB-" + id, Terminal, Operador, 1);
        QMap<int, TCusto> custos;
        for (int i = 1; i <= 40; ++i) {
            // The product rotates through 20, 30 and 10 for i = 1, 2 and 3, so the sale does not
            // repeat a single product.
            const TItemVenda item = ItemFiscal(QStringLiteral("I%1").arg(i), "1", "2", 10 + 10 * (i % 3));
            const TCusto c = Medir(loja, [&] { loja.Servico->AdicionarItem(id, id + item.ID, item); });
            // The first commands are left out: the very first also includes the attachment lookup.
            if (i == 5 || i == 40) custos[i] = c;
        }
        // Nothing the command does is repeated per item already sold: the
        // statements are the same, and the pages fetched grow only with the
        // snapshot written (the stored one is not read back).
        EXPECT_EQ(custos[40].Comandos, custos[5].Comandos);
        // The difference is bounded rather than required to be zero, since a larger snapshot takes
        // more pages. Both figures are printed on failure.
        EXPECT_LT(custos[40].Paginas - custos[5].Paginas, 12) << custos[5].Paginas << " -> " << custos[40].Paginas;
        // The count covers the whole table, so the second pass finds its own 40 rows plus the 40
        // of the first.
        EXPECT_EQ(Contar("TB_CUPOM_ITEM"), caso.AdiarFiscal ? 40 : 80);
    }
}

TEST_F(CustoComandoTest, CupomIgualAoDeUmaProjecaoDoZero) {
    // V1 goes through one long-lived store, which knows its coupon and
    // snapshot after each command; V2, the same sale over mirrored products,
    // through a new store per command, which reads everything from the
    // database. After every command both leave the same legacy rows, stock,
    // sale row and payments, and each snapshot is the whole sale as written
    // from scratch.
    for (const int p : {10, 20, 30, 40})
        Sql("insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, UNIDADE, VL_UNITARIO, QT_ESTOQUE) "
            "select ID_PRODUTO + 100, DESCRICAO, UNIDADE, VL_UNITARIO, QT_ESTOQUE from TB_PRODUTO "
            "where ID_PRODUTO = :P",
            {{"P", p}});
    // Grids of the mirrored product 140; their ids are 401 and 402 plus 10 * 100, the shift that
    // Projecao undoes.
    Sql("insert into TB_PRODUTO_GRADE (ID_GRADE, ID_PRODUTO, COR, TAMANHO) values (1401, 140, 'AZUL', 'M')");
    Sql("insert into TB_PRODUTO_GRADE (ID_GRADE, ID_PRODUTO, COR, TAMANHO) values (1402, 140, 'AZUL', 'G')");
    TOpcoesLoja opcoes;
    // With taxes worked out at each command, the tax columns can be compared after every step and
    // not only at the end.
    opcoes.AdiarFiscal = false;
    // This store lives through the whole test, while avulsa is replaced before each step; that
    // contrast is what the test compares.
    TLoja continua = NovaLoja(opcoes);
    TLoja avulsa;

    using TPasso = std::function<TDadosVenda(TServicoVendas&, const QString&, int)>;
    // The sale id prefixes the item id, giving V1I1 and V2I1, so the two sales never share an item
    // id.
    const auto item = [](const QString& id, const char* nome, const char* quantidade, const char* unitario,
                         int produto) { return ItemFiscal(id + nome, quantidade, unitario, produto); };
    // Credit payment whose two instalments of 10 add up to its value of 20. It is built anew when
    // the payment is approved, so both steps carry the same instalments.
    const auto credito = [](const QString& id) {
        TPagamentoVenda c = Pagamento(id + "PC", TMeioPagamentoVenda::mpCrediario, "20", 5);
        c.DadosRecuperacao =
            R"({"parcelas":[{"vencimento":"2026-04-20","valor":"10"},{"vencimento":"2026-05-20","valor":"10"}]})";
        return c;
    };
    // The steps build on each other and must stay in this order. Each takes the sale id and the
    // product offset, 0 or 100. The uncancelled items come to 20 + 15 + 6 + 9.99 = 50.99 before
    // adjustments, and the payments of 20 and 50 cover them with change left over. The last step
    // repeats the key of Concluir, so both stores must also treat a repeated command alike.
    const QList<std::pair<const char*, TPasso>> passos = {
        {"Abrir",
         [](TServicoVendas& s, const QString& id, int) { return s.Abrir(id, "AB-" + id, Terminal, Operador, 1); }},
        {"AdicionarItem", [&](TServicoVendas& s, const QString& id,
                              int k) { return s.AdicionarItem(id, id + "C1", item(id, "I1", "2", "10", 10 + k)); }},
        {"AdicionarItem", [&](TServicoVendas& s, const QString& id,
                              int k) { return s.AdicionarItem(id, id + "C2", item(id, "I2", "1", "7.5", 20 + k)); }},
        {"AdicionarItem com grade",
         [&](TServicoVendas& s, const QString& id, int k) {
             TItemVenda comGrade = item(id, "I3", "3", "5", 40 + k);
             // The grid quantities 1 + 2 add up to the item's quantity of 3. With k = 100 the ids
             // become 1401 and 1402.
             comGrade.Grade = {{401 + 10 * k, M("1")}, {402 + 10 * k, M("2")}};
             return s.AdicionarItem(id, id + "C3", comGrade);
         }},
        {"AdicionarItem", [&](TServicoVendas& s, const QString& id,
                              int k) { return s.AdicionarItem(id, id + "C4", item(id, "I4", "1.5", "4", 30 + k)); }},
        {"DefinirAjusteItem",
         [](TServicoVendas& s, const QString& id, int) {
             // The revision is read from the sale just before the call, so the step does not
             // depend on how many commands came earlier.
             return s.DefinirAjusteItem(id, id + "C5", id + "I4", s.Recuperar(id).Revisao, M("0.5"), M("0"));
         }},
        {"CancelarItem",
         [](TServicoVendas& s, const QString& id, int) { return s.CancelarItem(id, id + "C6", id + "I2"); }},
        {"DefinirAjusteGlobal", [](TServicoVendas& s, const QString& id,
                                   int) { return s.DefinirAjusteGlobal(id, id + "C7", M("3"), M("1")); }},
        {"AdicionarItem", [&](TServicoVendas& s, const QString& id,
                              int k) { return s.AdicionarItem(id, id + "C8", item(id, "I5", "1", "9.99", 10 + k)); }},
        {"IdentificarConsumidor",
         [](TServicoVendas& s, const QString& id, int) {
             TConsumidorVenda consumidor;
             consumidor.Nome = "Maria";
             return s.IdentificarConsumidor(id, id + "C9", consumidor, -1);
         }},
        {"IniciarPagamentos",
         [](TServicoVendas& s, const QString& id, int) { return s.IniciarPagamentos(id, id + "C10"); }},
        {"RetornarEdicao", [](TServicoVendas& s, const QString& id, int) { return s.RetornarEdicao(id, id + "C11"); }},
        {"DefinirAjusteGlobal", [](TServicoVendas& s, const QString& id,
                                   int) { return s.DefinirAjusteGlobal(id, id + "C12", M("0"), M("0")); }},
        {"IniciarPagamentos",
         [](TServicoVendas& s, const QString& id, int) { return s.IniciarPagamentos(id, id + "C13"); }},
        {"CriarPagamento",
         [&](TServicoVendas& s, const QString& id, int) { return s.CriarPagamento(id, id + "C14", credito(id)); }},
        {"IniciarProcessamentoPagamento",
         [](TServicoVendas& s, const QString& id, int) {
             return s.IniciarProcessamentoPagamento(id, id + "C15", id + "PC");
         }},
        {"AtualizarPagamento",
         [&](TServicoVendas& s, const QString& id, int) {
             return s.AtualizarPagamento(id, id + "C16", id + "PC", TEstadoPagamento::epAprovado, "CR-1",
                                         credito(id).DadosRecuperacao);
         }},
        {"CriarPagamento",
         [](TServicoVendas& s, const QString& id, int) {
             return s.CriarPagamento(id, id + "C17", Pagamento(id + "PD", TMeioPagamentoVenda::mpDinheiro, "50"));
         }},
        {"IniciarProcessamentoPagamento",
         [](TServicoVendas& s, const QString& id, int) {
             return s.IniciarProcessamentoPagamento(id, id + "C18", id + "PD");
         }},
        {"AtualizarPagamento",
         [](TServicoVendas& s, const QString& id, int) {
             return s.AtualizarPagamento(id, id + "C19", id + "PD", TEstadoPagamento::epAprovado, QString(), QString());
         }},
        {"Concluir", [](TServicoVendas& s, const QString& id, int) { return s.Concluir(id, id + "FIM", false); }},
        {"repeticao de Concluir",
         [](TServicoVendas& s, const QString& id, int) { return s.Concluir(id, id + "FIM", false); }},
    };

    // Text of the sale row, its payments and the number of recorded commands. The completion time
    // differs between the two sales, so only whether it is set is shown; payments are ordered by
    // command key, which follows the same pattern in both.
    const auto venda = [&](const QString& id) {
        return Valor("select ESTADO || '/' || REVISAO || '/' || TOTAL || '/' || TROCO || '/' || "
                     "iif(CONCLUIDA_EM is null, 'aberta', 'concluida') from TB_PDV_VENDA where ID = :V",
                     {{"V", id}})
                   .ComoTexto() +
               u' ' +
               Valor("select list(L, ' ') from (select ESTADO || ':' || VALOR || ':' || ID_FINALIZADORA || ':' || "
                     "coalesce(IDENTIFICACAO_EXTERNA, '') as L from TB_PDV_PAGAMENTO where ID_VENDA = :V "
                     "order by CHAVE_COMANDO)",
                     {{"V", id}})
                   .ComoTexto() +
               u' ' + Valor("select count(*) from TB_PDV_COMANDO where ID_VENDA = :V", {{"V", id}}).ComoTexto();
    };
    // The stored JSON as it stands in the database, without going through a store.
    const auto snapshot = [&](const QString& id) {
        return Valor("select DADOS_HISTORICOS from TB_PDV_VENDA where ID = :V", {{"V", id}}).ComoTexto();
    };
    for (const auto& [nome, passo] : passos) {
        SCOPED_TRACE(nome);
        const TDadosVenda v1 = passo(*continua.Servico, "V1", 0);
        // Replacing the store before the step discards whatever the previous one remembered about
        // V2.
        avulsa = NovaLoja(opcoes);
        const TDadosVenda v2 = passo(*avulsa.Servico, "V2", 100);
        EXPECT_EQ(Projecao("V1", 0), Projecao("V2", 100));
        // Checked after every step, so stock taken twice or returned wrongly is reported at the
        // command that did it.
        EXPECT_EQ(Estoques({10, 20, 30, 40}), Estoques({110, 120, 130, 140}));
        // Any sale id inside the text is brought to the same name before comparing.
        EXPECT_EQ(venda("V1").replace("V1", "V2"), venda("V2"));
        // The answer of the command, serialized whole, must equal the stored text, so a snapshot
        // that was updated piece by piece may not differ even in format.
        EXPECT_EQ(snapshot("V1"), VendaParaJSON(v1));
        EXPECT_EQ(snapshot("V2"), VendaParaJSON(v2));
        // Reading the snapshot and writing it again must give the same text, so nothing is lost or
        // reordered on the way.
        EXPECT_EQ(VendaParaJSON(VendaDeJSON(snapshot("V1"))), snapshot("V1"));
        // The store's answers are what a fresh reading of the stored sale gives.
        EXPECT_EQ(v1, NovaLoja().Servico->Recuperar("V1"));
    }
    // Two empty projections would also be equal; this makes sure that a finished, uncancelled
    // coupon was really compared. F and N are SITUACAO and CANCELADO, joined without a separator.
    EXPECT_TRUE(Projecao("V1", 0).startsWith(QStringLiteral("FN/"))) << Projecao("V1", 0).toStdString();
}

TEST_F(CustoComandoTest, OutroArmazenamentoMudaAVendaEAProjecaoReleOCupom) {
    // The payment receipts, the fiscal queue and the web service write the
    // sale through stores of their own without projection.
    TOpcoesLoja semProjecao;
    // Commands through this store change the sale but leave the coupon behind, so the next command
    // of the projecting store has to bring it up to date.
    semProjecao.Projecao = false;
    TLoja outra = NovaLoja(semProjecao);
    TServicoVendas& s = *FLoja.Servico;
    s.Abrir("V1", "AB-V1", Terminal, Operador, 1);
    s.AdicionarItem("V1", "C1", ItemFiscal("I1", "2", "10", 10));
    outra.Servico->AdicionarItem("V1", "C2", ItemFiscal("I2", "1", "10", 20));
    // The last coupon this store wrote had only I1. It must now write I2 as well as its own I3,
    // which it can know only by noticing that the sale changed.
    s.AdicionarItem("V1", "C3", ItemFiscal("I3", "1", "10", 30));
    EXPECT_EQ(Contar("TB_CUPOM_ITEM"), 3);
    // 2 * 10 + 1 * 10 + 1 * 10 = 40.
    EXPECT_EQ(Valor("select VL_TOTAL from TB_CUPOM").ComoMoeda(), M("40"));
    // From 100 each, the sale takes 2, 1 and 1; the item added by the other store is deducted
    // exactly once.
    EXPECT_EQ(Estoques({10, 20, 30}), "98 99 99");

    s.IniciarPagamentos("V1", "C4");
    // The payment is again unknown to the first store, this time right before it concludes the
    // sale.
    PagarDinheiro(*outra.Servico, "V1", "P1", "50");
    s.Concluir("V1", "FIM", false);
    // 50 paid for a total of 40 leaves 10 of change.
    EXPECT_EQ(Valor("select VL_PAGO || '/' || VL_TROCO from TB_CUPOM").ComoTexto(), "50.00/10.00");
    // The net amount of the payment form is what stays after the change: 50 - 10 = 40.
    EXPECT_EQ(Valor("select ID_FINALIZADORA || ':' || VL_LIQUIDO from TB_CUPOM_FINALIZADORA").ComoTexto(), "1:40.00");
    // Concluding must not deduct the stock a second time.
    EXPECT_EQ(Estoques({10, 20, 30}), "98 99 99");
}

TEST_F(CustoComandoTest, LinhaQueNaoMudaNaoEReescrita) {
    // RDB$RECORD_VERSION is the transaction that wrote the row's current version.
    const auto versao = [&](const char* tabela) {
        return Valor(QStringLiteral("select RDB$RECORD_VERSION from ") + tabela).ComoInteiro64();
    };
    TPedidoAberturaVenda p = TPedidoAberturaVenda::Iniciar(QUuid::createUuid(), Terminal, Operador, 1);
    p.ID = "V1";
    // The integration reference makes this an order sale, whose lock row in TB_PDV_PEDIDO_TRAVA is
    // watched below.
    p.Vinculos.Integracao = "PED-9";
    TServicoVendas& s = *FLoja.Servico;
    s.AbrirIntegrada(p, {Item("I1", "1", "10")}, Currency(), Currency());
    // Both baselines are taken after the opening, which already includes the item, so later
    // differences come from payment commands alone.
    const int64_t trava = versao("TB_PDV_PEDIDO_TRAVA");
    const int64_t cupom = versao("TB_CUPOM");
    s.IniciarPagamentos("V1", "C1");
    EXPECT_EQ(versao("TB_CUPOM"), cupom);
    // A payment that is created but not approved changes nothing in the coupon, so its row must
    // stay as it was.
    s.CriarPagamento("V1", "C2", Pagamento("P1", TMeioPagamentoVenda::mpDinheiro, "10"));
    EXPECT_EQ(versao("TB_CUPOM"), cupom);
    s.IniciarProcessamentoPagamento("V1", "C3", "P1");
    EXPECT_EQ(versao("TB_CUPOM"), cupom);
    // One check after three commands is enough: a write by any of them would have left a different
    // version.
    EXPECT_EQ(versao("TB_PDV_PEDIDO_TRAVA"), trava);
    s.AtualizarPagamento("V1", "C4", "P1", TEstadoPagamento::epAprovado, QString(), QString());
    EXPECT_NE(versao("TB_CUPOM"), cupom); // VL_PAGO changed
    // The approval rewrites the coupon, yet the order lock still has nothing new to record.
    EXPECT_EQ(versao("TB_PDV_PEDIDO_TRAVA"), trava);
    // The coupon keeps the order reference from the opening through the later update, next to the
    // new paid amount.
    EXPECT_EQ(Valor("select CEGID_TICKET || '/' || VL_PAGO from TB_CUPOM").ComoTexto(), "PED-9/10.00");
}

} // namespace
} // namespace Kestro::PDV::Vendas::Teste
