// Sending rounds to the back office of the tests (a second Firebird database
// on the loopback server): coupons with their items, grids, stock, payment
// forms, receivables, cancellation events and card data, and cash
// movements, each sent once and confirmed locally only after the back office
// committed; every refusal keeps the coupon pending with nothing of it in
// the back office.
#include <gtest/gtest.h>

#include <QStringList>

#include "backoffice/EnvioCupom.h"
#include "backoffice/HistoricoCartao.h"
#include "backoffice/ModuloEnvio.h"
#include "backoffice/StatusRetaguarda.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/database/Transacao.h"
#include "payments/PagamentoPOS.h"
#include "payments/tef/AutorizacaoSiTef.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/backoffice/RetaguardaTeste.h"
#include "testsupport/database/EsquemaTeste.h"

using namespace Kestro;
using namespace Kestro::PDV::IntegracaoRetaguarda;
using namespace Kestro::Teste;
using BancoDados::TConexao;
using BancoDados::TParametrosConexao;

namespace {

// The tests find the local coupon by ECF 1 and this exact instant, so an inserted coupon and a
// query must agree to the millisecond. The refusal for a coupon without items prints it month
// first, as 03/10/2026 10:15:30.
const QDateTime Emissao(QDate(2026, 3, 10), QTime(10, 15, 30, 0));
const QString Chave = QStringLiteral("35260312345678000195650010000004561000004561");

// Holds the two databases through FLocal and FRet of the base fixture, collects the log lines in
// FLog and counts the synchronisation notices in FEnvios. A test prepares rows on either side,
// runs Rodada and compares counts on both. SetUp resets neither FLog nor FEnvios, so a test that
// rebuilds the databases inside a loop has to clear the log itself.
class EnvioRetaguarda : public FixtureRetaguarda {
public:
    bool RetaguardaRemota() const override { return true; }
    // The base SetUp goes first because FRet and FLocal are used right after it. Product 1 gets
    // grid 11 and product 2 has none, which lets one coupon cover both item paths. The
    // installation identity is written here since some tests read or delete it before any round
    // has run.
    void SetUp() override {
        FixtureRetaguarda::SetUp();
        InserirProdutoRetaguarda(*FRet, 1, 11);
        InserirProdutoRetaguarda(*FRet, 2);
        // The next generated coupon number is 123, which the tests then look up literally, as in
        // CUF_IDCPFISCAL = 123 and the document CF000123/01.
        Executar(*FRet, QStringLiteral("set generator GEN_TBCUPOMFISCAL_ID to 122"));
        GarantirIdentidadeInstalacao(*FLocal);
    }

    // The closures keep a pointer to the fixture, so the returned value must not outlive the test.
    // Terminal 1 is also the row that FalhaEnvio and CarregarStatusRetaguarda read.
    TAmbienteEnvio Ambiente() {
        TAmbienteEnvio a;
        a.NumeroTerminal = [] { return 1; };
        a.RegistrarLog = [this](const QString& t) { FLog << t; };
        a.RegistrarSincronizacao = [this] { ++FEnvios; };
        return a;
    }
    // Builds the closure a round calls to get its connection parameters: true asks for the back
    // office, false for the local database. Both sets are copied into it, so it stays valid after
    // this call. A test passes its own remoto to aim the round at another server.
    TCapturarParametros Capturar(std::optional<TParametrosConexao> remoto = std::nullopt) {
        const TParametrosConexao local = FLocalBanco.Parametros();
        const TParametrosConexao ret = remoto.value_or(FRetParametros);
        return [local, ret](TParametrosConexao& p, bool r) { p = r ? ret : local; };
    }
    // Runs one whole round in the calling thread. It returns false as soon as one coupon is
    // refused, even when the others of the same round were sent and confirmed.
    bool Rodada() { return TDtmEnviarDadosIntegracao::SincronizarRetaguarda(Capturar(), Ambiente()); }

    int Ret(const QString& sql, BancoDados::TListaParametros p = {}) { return Contagem(*FRet, sql, p); }
    int Local(const QString& sql, BancoDados::TListaParametros p = {}) { return Contagem(*FLocal, sql, p); }
    // The revision of the coupon that the back office has confirmed: 0 while nothing is confirmed,
    // 1 after the first sending, 2 after a later change was sent too.
    int Confirmada(const QDateTime& emissao = Emissao) {
        return Local(QStringLiteral("select REVISAO_RETAGUARDA_OK from TB_CUPOM where ECF = 1 and DT_EMISSAO = :E"),
                     {{"E", emissao}});
    }
    // Reads the failure flag of the status row, 1 after a round with a failure and 0 after a clean
    // one.
    int FalhaEnvio() {
        return Local(QStringLiteral("select FALHA_ENVIO from TB_PDV_RETAGUARDA_STATUS where ID_TERMINAL = 1"));
    }
    // Everything the back office holds of coupons, counted.
    QList<int> Retaguarda() {
        // The position in the list matters: the historic coupon test adds to index 6
        // (TB_PDV_VENDA_ORIGEM) and index 7 (TB_PDV_CUPOM_CHAVE), so a new table belongs at the
        // end. These are row counts only; a value updated in place does not show here and needs
        // its own query.
        QList<int> r;
        for (const char* t : {"TBCUPOMFISCAL", "TBCUPOMFISCALITEM", "TBCUPOMFISCALITEMGRADE",
                              "TBCUPOMFISCALFINALIZADORA", "TBCONTAR", "TBESTOQUE", "TB_PDV_VENDA_ORIGEM",
                              "TB_PDV_CUPOM_CHAVE", "TB_PDV_CUPOM_CANCELAMENTO", "TB_PDV_CUPOM_CARTAO", "TBCAIXAPDV"})
            r << Ret(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(t)));
        return r;
    }
    // Commits in a transaction of its own, so the change is visible to the connections that the
    // round opens from the captured parameters.
    void Local_(const QString& sql, BancoDados::TListaParametros p = {}) {
        BancoDados::TTransacao tx = FLocal->IniciarTransacao();
        tx.Executar(sql, p);
        tx.Confirmar();
    }
    // The same for the back office: rows planted here must be committed before the round looks for
    // them.
    void Ret_(const QString& sql, BancoDados::TListaParametros p = {}) {
        BancoDados::TTransacao tx = FRet->IniciarTransacao();
        tx.Executar(sql, p);
        tx.Confirmar();
    }

    // A coupon that touches each part of a sending. The amounts agree: 2 x 5 plus 1 x 20 is 30,
    // paid as 30 in form 1 and split into three instalments of 10. The first instalment falls due
    // on the day of the sale and the others one and two months later.
    TCupomTeste CupomCompleto() {
        TCupomTeste c;
        c.Emissao = Emissao;
        c.Cliente = 9;
        c.Chave = Chave;
        // Product 1 carries grid 11 and an 18 rate, product 2 no grid and type FF, so the items
        // differ in tax code and in whether a grid row is written.
        c.Itens = {TItemCupomTeste{1, "2", "5", false, "T", "18", 11}, TItemCupomTeste{2, "1", "20", false, "FF", "0"}};
        c.Finalizadoras = {{1, "30", "0"}};
        c.Parcelas = {{Emissao.date(), "10"}, {Emissao.date().addMonths(1), "10"}, {Emissao.date().addMonths(2), "10"}};
        return c;
    }

    QStringList FLog;
    int FEnvios = 0;
};

TEST_F(EnvioRetaguarda, PrimeiroEnvioGravaTudoNumaTransacaoEOSeguinteSoConfirma) {
    const QString venda = InserirCupomLocal(*FLocal, CupomCompleto());
    // The coupon counts as pending from its insertion, before any round has run.
    EXPECT_EQ(CarregarStatusRetaguarda(*FLocal, 1).Pendentes, 1);

    ASSERT_TRUE(Rodada()) << FLog.join(u'\n').toStdString();
    EXPECT_TRUE(FLog.isEmpty()) << FLog.join(u'\n').toStdString();
    EXPECT_EQ(
        Ret("select count(*) from TBCUPOMFISCAL where CUF_IDCPFISCAL = 123 and CUF_ECF = 1 and CUF_COOCUPOM = 456 "
            "and CUF_CANCELADO = 'N' and CUF_IDCLIENTE = 9 and DFE_CHAVE = :K and DFE_XML is not null",
            {{"K", Chave}}),
        1);
    EXPECT_EQ(Ret("select count(*) from TB_PDV_CUPOM_CHAVE where CHAVE = :K and ID_CUPOM = 123", {{"K", Chave}}), 1);
    // The query returns the revision itself, not a count: the origin row ties the local sale to
    // coupon 123 and records that revision 1 was applied. A repeated sending recognises the coupon
    // by it.
    EXPECT_EQ(Ret("select REVISAO from TB_PDV_VENDA_ORIGEM where ID_VENDA = :V and ID_CUPOM = 123", {{"V", venda}}), 1);
    EXPECT_EQ(Ret("select count(*) from TBCUPOMFISCALITEM where CFI_IDCPFISCAL = 123"), 2);
    // The same conversion that SituacaoTributariaItem is tested for below: T at 18 becomes 1800
    // and FF becomes F.
    EXPECT_EQ(Ret("select count(*) from TBCUPOMFISCALITEM where CFI_IDCPFISCAL = 123 and "
                  "((CFI_IDITEM = 1 and CFI_SITTRIBUTARIA = '1800') or (CFI_IDITEM = 2 and CFI_SITTRIBUTARIA = 'F'))"),
              2);
    // One row for two items, since only the item of product 1 has a grid.
    EXPECT_EQ(Ret("select count(*) from TBCUPOMFISCALITEMGRADE where CFI_IDCPFISCAL = 123 and ID_GRADE = 11"), 1);
    // Two units of grid 11 leave the stock: the outgoing quantity becomes 2 and the balance 8,
    // from an initial 10. The cancellation test brings the balance back to 10.
    EXPECT_EQ(Ret("select QT_SAIDAS from TB_PRODUTO_GRADE where ID_GRADE = 11"), 2);
    EXPECT_EQ(Ret("select QT_ESTOQUE from TB_PRODUTO_GRADE where ID_GRADE = 11"), 8);
    // The observation pads the ECF to three digits and the coupon number to six: ECF 1 and coupon
    // 456 give 001 and 000456.
    EXPECT_EQ(Ret("select count(*) from TBESTOQUE where EST_TIPO = 'S' and EST_IDTIPOMOVIMENTO = 3 "
                  "and EST_OBSERVACAO = 'VENDA ITEM ECF 001 CUPOM 000456'"),
              2);
    // A sale leaves both products marked as not synchronised and dates their last sale with the
    // coupon's own instant, not with the time of the round.
    EXPECT_EQ(
        Ret("select count(*) from TBPRODUTO where PROD_SINCRONIZADO = 'N' and PROD_ULTIMAVENDA = :E", {{"E", Emissao}}),
        2);
    EXPECT_EQ(Ret("select count(*) from TBCUPOMFISCALFINALIZADORA where CFF_IDCPFISCAL = 123 and CFF_VALOR = 30"), 1);
    EXPECT_EQ(Ret("select count(*) from TBCONTAR where REC_IDCLIENTE = 9 and REC_IDNATLANCAMENTO = 7 "
                  "and REC_TPJURO = 'V' and REC_VLRJURO = 1.5"),
              3);
    // Document and history number the instalment with two digits. The one due on the day of the
    // sale is expected as L, the third one, due two months later, as A.
    EXPECT_EQ(Ret("select count(*) from TBCONTAR where REC_NUMDOCUMENTO = 'CF000123/01' and REC_SITUACAO = 'L' "
                  "and REC_HISTORICO = 'VENDA ECF 001 CUPOM N.000456 PARCELA 01 DE 03'"),
              1);
    EXPECT_EQ(Ret("select count(*) from TBCONTAR where REC_NUMDOCUMENTO = 'CF000123/03' and REC_SITUACAO = 'A' "
                  "and REC_HISTORICO = 'VENDA ECF 001 CUPOM N.000456 PARCELA 03 DE 03'"),
              1);
    EXPECT_EQ(Confirmada(), 1);
    EXPECT_EQ(Local("select count(*) from TB_CUPOM where ENVIADO = 'S'"), 1);
    EXPECT_EQ(FalhaEnvio(), 0);
    // The notice came once for the coupon, not once for each item or table.
    EXPECT_EQ(FEnvios, 1);
    EXPECT_EQ(CarregarStatusRetaguarda(*FLocal, 1).Pendentes, 0);

    // A confirmation lost after the commit: the next round finds the
    // revision applied, writes nothing, compares receipts and confirms.
    const QList<int> antes = Retaguarda();
    // Puts the local row back to the state before the confirmation while the back office keeps
    // everything, as if the program had died between the two commits.
    Local_(QStringLiteral("update TB_CUPOM set REVISAO_RETAGUARDA_OK = 0, ENVIADO = 'N'"));
    ASSERT_TRUE(Rodada()) << FLog.join(u'\n').toStdString();
    // The same counts prove that the repeated round added no second set of items, stock rows or
    // receivables.
    EXPECT_EQ(Retaguarda(), antes);
    EXPECT_EQ(Confirmada(), 1);
    // With the coupon confirmed again nothing is pending, and a further round still succeeds
    // without writing.
    ASSERT_TRUE(Rodada());
    EXPECT_EQ(Retaguarda(), antes);
    // The recorded calls add up over the test, so 3 is the total for all the rounds above and not
    // for the last one.
    EXPECT_EQ(Ret("select count(*) from TB_TESTE_CHAMADA where PROCEDIMENTO = 'PR_PDV_RESERVA_REVISAO'"), 3);
}

// A coupon cancelled after it was sent goes out again as revision 2. The back office keeps its
// items, receives the goods back into stock, loses the receivables and gains the cancellation
// event.
TEST_F(EnvioRetaguarda, CancelamentoDepoisDoEnvioEstornaEstoqueEApagaRecebiveis) {
    InserirCupomLocal(*FLocal, CupomCompleto());
    ASSERT_TRUE(Rodada());
    // The status, reason, protocol, event time and XML are filled together. A coupon with only
    // part of them is refused as an incomplete event, as one of the refusal cases shows.
    Local_(QStringLiteral("update TB_CUPOM set SITUACAO = 'C', CANCELADO = 'S', DFE_CANC_CSTAT = 135, "
                          "DFE_CANC_XMOTIVO = 'Evento registrado', DFE_CANC_NPROT = '135260000000099', "
                          "DFE_CANC_DHREGEVENTO = :E, DFE_CANC_XML = '<procEventoNFe/>'"),
           {{"E", Emissao.addSecs(600)}});
    // The update above does not name the revision; the local database raises it by itself when the
    // coupon changes. That is what makes a confirmed coupon pending again.
    EXPECT_EQ(Local("select REVISAO_RETAGUARDA from TB_CUPOM"), 2);

    ASSERT_TRUE(Rodada()) << FLog.join(u'\n').toStdString();
    EXPECT_EQ(Ret("select count(*) from TBCUPOMFISCAL where CUF_IDCPFISCAL = 123 and CUF_CANCELADO = 'S'"), 1);
    // Still 2: the second revision neither deletes the items nor inserts them once more.
    EXPECT_EQ(Ret("select count(*) from TBCUPOMFISCALITEM"), 2);
    // Each item gets an opposite movement, type E with movement 5. The output rows of the sale are
    // not what is counted here.
    EXPECT_EQ(Ret("select count(*) from TBESTOQUE where EST_TIPO = 'E' and EST_IDTIPOMOVIMENTO = 5 "
                  "and EST_OBSERVACAO = 'CANCELAMENTO ITEM ECF 001 CUPOM 000456'"),
              2);
    // The return is booked as an entry and not by lowering the outputs: 10 + 2 gives 12 entries,
    // and the balance goes from 8 back to 10.
    EXPECT_EQ(Ret("select QT_ENTRADAS from TB_PRODUTO_GRADE where ID_GRADE = 11"), 12);
    EXPECT_EQ(Ret("select QT_ESTOQUE from TB_PRODUTO_GRADE where ID_GRADE = 11"), 10);
    EXPECT_EQ(Ret("select count(*) from TBCONTAR"), 0);
    EXPECT_EQ(Ret("select count(*) from TB_PDV_CUPOM_CANCELAMENTO where ID_CUPOM = 123 "
                  "and PROTOCOLO = '135260000000099' and CSTAT = 135"),
              1);
    // The sale had left both products at N; after the cancellation they stand at S.
    EXPECT_EQ(Ret("select count(*) from TBPRODUTO where PROD_SINCRONIZADO = 'S'"), 2);
    EXPECT_EQ(Confirmada(), 2);
}

// The back office already has this coupon, without an origin row, from an earlier way of sending.
// The round has to adopt row 50: it links the sale and the key to it and writes no second header,
// items, stock or receivables.
TEST_F(EnvioRetaguarda, NFCeHistoricaDaRetaguardaSoGanhaChaveEOrigem) {
    Ret_(QStringLiteral("insert into TBCUPOMFISCAL (CUF_IDCPFISCAL, CUF_ECF, CUF_COOCUPOM, CUF_DTEMISSAO, "
                        "CUF_CANCELADO, DFE_CHAVE) values (50, 1, 456, :E, 'N', :K)"),
         {{"E", Emissao}, {"K", Chave.toLower()}});
    // The historic coupon needs at least one item and one payment row, as without either of them
    // the round refuses it. The payment must also agree with the local receipts, which are
    // compared before the confirmation.
    Ret_(QStringLiteral("insert into TBCUPOMFISCALITEM (CFI_IDCPFISCAL, CFI_IDITEM, CFI_IDPRODUTO) values (50, 1, 1)"));
    Ret_(QStringLiteral(
        "insert into TBCUPOMFISCALFINALIZADORA (CFF_IDCPFISCAL, CFF_IDFINALIZADORA, CFF_VALOR, CFF_TROCO) "
        "values (50, 1, 10, 0)"));
    TCupomTeste c;
    c.Emissao = Emissao;
    c.Chave = Chave;
    const QString venda = InserirCupomLocal(*FLocal, c);
    const QList<int> antes = Retaguarda();

    ASSERT_TRUE(Rodada()) << FLog.join(u'\n').toStdString();
    // Everything stays as planted except the two link tables, which gain one row each.
    QList<int> esperado = antes;
    esperado[6] += 1; // origin
    esperado[7] += 1; // key
    EXPECT_EQ(Retaguarda(), esperado);
    // The sale points to the existing row 50 and not to 123, the number a new coupon would have
    // received.
    EXPECT_EQ(Ret("select count(*) from TB_PDV_VENDA_ORIGEM where ID_VENDA = :V and ID_CUPOM = 50 and REVISAO = 1",
                  {{"V", venda}}),
              1);
    EXPECT_EQ(Confirmada(), 1);
}

// For type T the rate is written without its decimal point and filled to four digits: 7 gives 0700
// and 4.5 gives 0450. Only four digits are kept, so 123.45 gives 1234. The other types ignore the
// rate and give one letter, and an empty type stays empty.
TEST(SituacaoTributariaItem, TabelaDeTipos) {
    struct {
        const char* tipo;
        const char* valor;
        const char* esperado;
    } casos[] = {{"T", "18.00", "1800"}, {"T", "7", "0700"}, {"T", "4.5", "0450"}, {"T", "123.45", "1234"},
                 {"FF", "0", "F"},       {"II", "0", "I"},   {"F", "0", "F"},      {"", "0", ""}};
    for (const auto& c : casos)
        EXPECT_EQ(SituacaoTributariaItem(QString::fromLatin1(c.tipo), Currency::Parse(QString::fromLatin1(c.valor))),
                  QLatin1StringView(c.esperado))
            << c.tipo << " " << c.valor;
    // Stock stands still only when all three arguments have these values together. The next three
    // lines change one argument at a time, and each change alone is enough to make the item move
    // stock.
    EXPECT_FALSE(MovimentaEstoque(true, 65, true));
    EXPECT_TRUE(MovimentaEstoque(true, 65, false));
    EXPECT_TRUE(MovimentaEstoque(false, 65, true));
    EXPECT_TRUE(MovimentaEstoque(true, 59, true));
}

// Two coupons with a cancelled item, one with a fiscal key and one without. The first leaves no
// movement for that item; the second leaves the output and its return.
TEST_F(EnvioRetaguarda, ItemCanceladoMovimentaEstoqueSoSemNFCe) {
    TCupomTeste nfce;
    nfce.Emissao = Emissao;
    nfce.Chave = Chave;
    nfce.Itens = {TItemCupomTeste{1, "1", "10", true}, TItemCupomTeste{2, "1", "10"}};
    InserirCupomLocal(*FLocal, nfce);
    TCupomTeste semXml;
    // One minute later, because a local coupon is identified by its ECF and instant and the two
    // must not collide.
    semXml.Emissao = Emissao.addSecs(60);
    semXml.Coo = 457;
    semXml.Itens = {TItemCupomTeste{2, "3", "10", true}};
    InserirCupomLocal(*FLocal, semXml);

    ASSERT_TRUE(Rodada()) << FLog.join(u'\n').toStdString();
    // The NFC-e's cancelled item: no row, but marked synchronised.
    EXPECT_EQ(Ret("select count(*) from TBESTOQUE where EST_IDPRODUTO = 1"), 0);
    EXPECT_EQ(Ret("select count(*) from TBPRODUTO where PROD_IDPRODUTO = 1 and PROD_SINCRONIZADO = 'S'"), 1);
    // The other item of the same NFC-e was sold normally and has its single output row, so the
    // cancelled item did not hold back the whole coupon.
    EXPECT_EQ(Ret("select count(*) from TBESTOQUE where EST_IDPRODUTO = 2 and EST_OBSERVACAO like '%000456'"), 1);
    // The cancelled item without NFC-e appears twice with quantity 3, once going out and once
    // coming back, so the balance does not change but the history shows both.
    EXPECT_EQ(Ret("select count(*) from TBESTOQUE where EST_IDPRODUTO = 2 and EST_OBSERVACAO like '%000457' "
                  "and EST_QUANTIDADE = 3 and ((EST_TIPO = 'S' and EST_IDTIPOMOVIMENTO = 3) "
                  "or (EST_TIPO = 'E' and EST_IDTIPOMOVIMENTO = 5))"),
              2);
}

// The coupons are issued at 11:00:00.100 and 11:00:00.500. An item lookup that compared whole
// seconds would give each coupon the items of both, three instead of one and two.
TEST_F(EnvioRetaguarda, DoisCuponsDoMesmoSegundoLevamCadaUmSeusItens) {
    const QDateTime primeiro(QDate(2026, 3, 10), QTime(11, 0, 0, 100));
    TCupomTeste a;
    a.Emissao = primeiro;
    a.Coo = 500;
    a.Itens = {TItemCupomTeste{1, "1", "10"}};
    TCupomTeste b;
    b.Emissao = primeiro.addMSecs(400);
    b.Coo = 501;
    // The same product twice in one coupon: both lines have to arrive, so items cannot be merged
    // or matched by product alone.
    b.Itens = {TItemCupomTeste{2, "1", "4"}, TItemCupomTeste{2, "1", "6"}};
    InserirCupomLocal(*FLocal, a);
    InserirCupomLocal(*FLocal, b);

    ASSERT_TRUE(Rodada()) << FLog.join(u'\n').toStdString();
    EXPECT_EQ(
        Ret("select count(*) from TBCUPOMFISCALITEM i join TBCUPOMFISCAL c on c.CUF_IDCPFISCAL = i.CFI_IDCPFISCAL "
            "where c.CUF_COOCUPOM = 500 and i.CFI_IDPRODUTO = 1"),
        1);
    // Without the product filter the count is still 1, so none of the other coupon's items slipped
    // in.
    EXPECT_EQ(
        Ret("select count(*) from TBCUPOMFISCALITEM i join TBCUPOMFISCAL c on c.CUF_IDCPFISCAL = i.CFI_IDCPFISCAL "
            "where c.CUF_COOCUPOM = 500"),
        1);
    EXPECT_EQ(
        Ret("select count(*) from TBCUPOMFISCALITEM i join TBCUPOMFISCAL c on c.CUF_IDCPFISCAL = i.CFI_IDCPFISCAL "
            "where c.CUF_COOCUPOM = 501 and i.CFI_IDPRODUTO = 2"),
        2);
    EXPECT_EQ(Local("select count(*) from TB_CUPOM where REVISAO_RETAGUARDA_OK = 1"), 2);
}

// Each refusal commits nothing of the coupon and keeps it pending.
TEST_F(EnvioRetaguarda, RecusasMantemOCupomPendenteSemNadaNaRetaguarda) {
    // Refusals raised while the coupon header is matched carry this prefix. Those about receipts,
    // the cancellation event, the items or a product come without it.
    const QString cabecalho = QStringLiteral("Erro ao atualizar ou inserir dados do cupom (cabeçalho): ");
    // One row of the table. An empty function skips its step; preparar may change the coupon
    // before it is inserted, and depois sees it already stored. The message is compared whole,
    // after the text that names the sale.
    struct TCaso {
        const char* nome;
        std::function<void(EnvioRetaguarda&, TCupomTeste&)> preparar; // before the coupon exists
        std::function<void(EnvioRetaguarda&)> depois;                 // after it was inserted (and maybe sent)
        bool enviarAntes;
        QString mensagem;
    };
    // Plants a coupon straight in the back office, in the same ECF and instant as the local one
    // and without origin or key rows, as a historic coupon looks. By default it also has the local
    // coupon's number, 456. Leaving out the items or the payment produces the two incomplete
    // cases.
    const auto historico = [](EnvioRetaguarda& t, const QString& chave, bool itens, bool finalizadoras, int id = 50,
                              int coo = 456) {
        t.Ret_(QStringLiteral("insert into TBCUPOMFISCAL (CUF_IDCPFISCAL, CUF_ECF, CUF_COOCUPOM, CUF_DTEMISSAO, "
                              "CUF_CANCELADO, DFE_CHAVE) values (:ID, 1, :COO, :E, 'N', :K)"),
               {{"ID", id}, {"COO", coo}, {"E", Emissao}, {"K", chave}});
        if (itens)
            t.Ret_(QStringLiteral("insert into TBCUPOMFISCALITEM (CFI_IDCPFISCAL, CFI_IDITEM, CFI_IDPRODUTO) "
                                  "values (:ID, 1, 1)"),
                   {{"ID", id}});
        if (finalizadoras)
            t.Ret_(
                QStringLiteral("insert into TBCUPOMFISCALFINALIZADORA (CFF_IDCPFISCAL, CFF_IDFINALIZADORA, CFF_VALOR, "
                               "CFF_TROCO) values (:ID, 1, 10, 0)"),
                {{"ID", id}});
    };
    const QString outraChave = QStringLiteral("35260312345678000195650010000009991000009991");
    const std::vector<TCaso> casos = {
        {"chave diferente",
         [&](EnvioRetaguarda& t, TCupomTeste&) { historico(t, outraChave, true, true); },
         {},
         false,
         cabecalho + "Cupom historico com chave fiscal diferente na retaguarda."},
        {"ambiguo",
         [&](EnvioRetaguarda& t, TCupomTeste&) {
             // Two candidates by different routes: row 50 fits by number and has no key, row 51
             // fits by key under number 999. The round may not pick one of them.
             historico(t, QString(), true, true);
             historico(t, Chave, true, true, 51, 999);
         },
         {},
         false,
         cabecalho + "Cupom ambiguo na retaguarda."},
        {"historico sem itens",
         [&](EnvioRetaguarda& t, TCupomTeste&) { historico(t, Chave, false, true); },
         {},
         false,
         cabecalho + "Cupom historico sem itens na retaguarda."},
        {"historico sem finalizadoras",
         [&](EnvioRetaguarda& t, TCupomTeste&) { historico(t, Chave, true, false); },
         {},
         false,
         cabecalho + "Cupom historico sem finalizadoras na retaguarda."},
        {"enviado sem correspondencia",
         {},
         [](EnvioRetaguarda& t) { t.Local_(QStringLiteral("update TB_CUPOM set ENVIADO = 'S', VL_DESCONTO = 1")); },
         false,
         cabecalho + "Cupom ja enviado sem correspondencia na retaguarda."},
        {"chave de outro cupom",
         {},
         [&](EnvioRetaguarda& t) {
             // The coupon was already sent as 123 and then a second row, 60 with number 777, turns
             // up with the same key. The key now leads to a coupon other than the one the origin
             // points to.
             historico(t, Chave, true, true, 60, 777);
             // Changing the discount raises the revision, which makes the coupon pending again so
             // that the round looks at it.
             t.Local_(QStringLiteral("update TB_CUPOM set VL_DESCONTO = 1"));
         },
         true,
         cabecalho + "Chave fiscal vinculada a outro cupom na retaguarda."},
        {"troco divergente",
         {},
         [](EnvioRetaguarda& t) {
             // The sending had stored a change of 0. Now the two sides disagree, and the coupon
             // set back to unconfirmed must not be confirmed on top of that.
             t.Ret_(QStringLiteral("update TBCUPOMFISCALFINALIZADORA set CFF_TROCO = 1"));
             t.Local_(QStringLiteral("update TB_CUPOM set REVISAO_RETAGUARDA_OK = 0, ENVIADO = 'N'"));
         },
         true,
         "Recebimentos divergentes na retaguarda; envio mantido pendente."},
        {"recebimento extra",
         {},
         [](EnvioRetaguarda& t) {
             // Payment form 5 exists only in the back office. The comparison therefore has to work
             // in both directions and not just look for the local receipts.
             t.Ret_(
                 QStringLiteral("insert into TBCUPOMFISCALFINALIZADORA (CFF_IDCPFISCAL, CFF_IDFINALIZADORA, CFF_VALOR, "
                                "CFF_TROCO) values (123, 5, 1, 0)"));
             t.Local_(QStringLiteral("update TB_CUPOM set REVISAO_RETAGUARDA_OK = 0, ENVIADO = 'N'"));
         },
         true,
         "Recebimentos extras na retaguarda; envio mantido pendente."},
        {"evento incompleto",
         {},
         [](EnvioRetaguarda& t) {
             // XML and status are there, but the protocol, reason and event time are missing.
             t.Local_(QStringLiteral("update TB_CUPOM set DFE_CANC_XML = '<procEventoNFe/>', DFE_CANC_CSTAT = 135"));
         },
         false,
         "Evento de cancelamento incompleto."},
        {"sem itens",
         [](EnvioRetaguarda&, TCupomTeste& c) { c.Itens.clear(); },
         {},
         false,
         "Nenhum item encontrado para o cupom ECF: 1 Emissão: '03/10/2026 10:15:30'"},
        {"produto ausente",
         [](EnvioRetaguarda&, TCupomTeste& c) { c.Itens = {TItemCupomTeste{77}}; },
         {},
         false,
         "O produto 77 não foi localizado no cadastro da retaguarda. O envio deste cupom permanece pendente. Confira "
         "o cadastro na retaguarda e retome o envio pelo PDV."},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Each case starts from new databases, since they all use the same ECF, instant and key
        // and would otherwise meet the rows of the case before.
        TearDown();
        SetUp();
        FLog.clear();
        TCupomTeste cupom;
        cupom.Emissao = Emissao;
        cupom.Chave = Chave;
        if (caso.preparar) caso.preparar(*this, cupom);
        const QString venda = InserirCupomLocal(*FLocal, cupom);
        // Cases about an already sent coupon need one good round first, so that the back office
        // holds it and the origin row exists.
        if (caso.enviarAntes) {
            ASSERT_TRUE(Rodada()) << FLog.join(u'\n').toStdString();
        }
        if (caso.depois) caso.depois(*this);
        // The counts are taken after depois has run, so the rows it planted belong to the starting
        // state and only what the refused round writes could differ.
        const QList<int> antes = Retaguarda();
        const int confirmada = Confirmada();
        const int reservas = Ret("select count(*) from TB_PDV_VENDA_ORIGEM where ID_VENDA = :V", {{"V", venda}});

        EXPECT_FALSE(Rodada());
        // The whole log is compared: the refusal gives exactly one line, with the sale's
        // identifier and the reason.
        EXPECT_EQ(FLog, QStringList({QStringLiteral("Falha no envio da venda ") + venda + QStringLiteral(": ") +
                                     caso.mensagem}));
        // The round may have got as far as the header or some items before the refusal; equal
        // counts show that the transaction left none of it.
        EXPECT_EQ(Retaguarda(), antes);
        EXPECT_EQ(Ret("select count(*) from TB_PDV_VENDA_ORIGEM where ID_VENDA = :V", {{"V", venda}}), reservas);
        // The confirmed revision does not move in either direction. For the coupon whose key
        // belongs to another one it stays at 1 although revision 2 is waiting.
        EXPECT_EQ(Confirmada(), confirmada);
        EXPECT_EQ(FalhaEnvio(), 1);
        EXPECT_EQ(CarregarStatusRetaguarda(*FLocal, 1).Pendentes, 1);
    }
}

// Card data of the payments of a sale of the current design.
TEST_F(EnvioRetaguarda, CartoesPOSSaoGravadosEProjetadosOsDemaisMeiosNao) {
    TCupomTeste c;
    c.Emissao = Emissao;
    InserirCupomLocal(*FLocal, c);
    PDV::Pagamentos::TDadosPagamentoPOS pos;
    pos.Tipo = QStringLiteral("C");
    pos.NSU = QStringLiteral("123456");
    pos.Autorizacao = QStringLiteral("AUT01");
    pos.Bandeira = QStringLiteral("VISA");
    pos.Adquirente = QStringLiteral("REDE");
    pos.BandeiraFiscal = QStringLiteral("01");
    pos.CNPJAdquirente = QStringLiteral("01425787000104");
    pos.IDBandeira = 1;
    pos.IDAdquirente = 1;
    pos.Valor = Currency::Parse(u"6");
    pos.DataHora = Emissao;
    // The sale is tied to the coupon by LEGADO_ECF and LEGADO_EMISSAO, which equal the coupon's
    // ECF and instant. The payments are reached through this link.
    Local_(QStringLiteral("insert into TB_PDV_VENDA (ID, CHAVE_COMANDO, TERMINAL, ID_OPERADOR, ESTADO, CRIADA_EM, "
                          "DADOS_HISTORICOS, CONCLUIDA_EM, LEGADO_ECF, LEGADO_EMISSAO) "
                          "values ('V-1', 'K-1', 1, 1, 'CONCLUIDA', :E, '{}', :E, 1, :E)"),
           {{"E", Emissao}});
    // Only the two POS captures are card data. Cash has no recovery data and the Pix payment names
    // another origin, so neither may produce a card row.
    struct {
        const char* id;
        const char* estado;
        QString recuperacao;
    } pagamentos[] = {{"PG-POS", "APROVADO", pos.ParaJSON()},
                      {"PG-POS-C", "CANCELADO", pos.ParaJSON()},
                      {"PG-DIN", "APROVADO", QString()},
                      {"PG-PIX", "APROVADO", QStringLiteral("{\"origem\":\"PIX\",\"versao\":1}")}};
    // Missing recovery data is stored as null and not as an empty text.
    for (const auto& p : pagamentos)
        Local_(QStringLiteral("insert into TB_PDV_PAGAMENTO (ID, ID_VENDA, ID_FINALIZADORA, ESTADO, VALOR, "
                              "DADOS_RECUPERACAO) values (:ID, 'V-1', 1, :S, 6, :R)"),
               {{"ID", p.id}, {"S", p.estado}, {"R", p.recuperacao.isEmpty() ? BancoDados::TValor() : p.recuperacao}});

    ASSERT_TRUE(Rodada()) << FLog.join(u'\n').toStdString();
    EXPECT_EQ(Ret("select count(*) from TB_PDV_CUPOM_CARTAO"), 2);
    EXPECT_EQ(Ret("select count(*) from TB_PDV_CUPOM_CARTAO where ID_PAGAMENTO = 'PG-POS' and MEIO = 'POS' "
                  "and NSU = '123456' and AUTORIZACAO = 'AUT01' and REDE = 'REDE' and BANDEIRA = 'VISA' "
                  "and CNPJ_ADQUIRENTE = '01425787000104' and CANCELADO = 'N' and APROVADO_EM = :E",
                  {{"E", Emissao}}),
              1);
    // The cancelled one was never projected: its row, no call.
    EXPECT_EQ(Ret("select count(*) from TB_PDV_CUPOM_CARTAO where ID_PAGAMENTO = 'PG-POS-C' and CANCELADO = 'S'"), 1);
    // The financial procedure ran for the approved payment alone.
    EXPECT_EQ(Ret("select count(*) from TB_TESTE_CHAMADA where PROCEDIMENTO = 'PR_PDV_CARTAO_FINANCEIRO'"), 1);
    // A POS capture has no instalment plan, so it is passed as instalment 1 of 1 and the NSU,
    // value and due date stay null.
    EXPECT_EQ(Ret("select count(*) from TB_TESTE_CHAMADA where PROCEDIMENTO = 'PR_PDV_CARTAO_FINANCEIRO' "
                  "and TEXTO = 'PG-POS' and PARCELA = 1 and QUANTIDADE = 1 and NSU is null and VALOR is null "
                  "and VENCIMENTO is null"),
              1);
}

// A SiTef approval of 100,00 whose answer carries `resposta` (brand, acquirer, instalments).
QString AutorizacaoSiTef(const QString& pagamento, const QString& resposta) {
    // Builds the recovery text a stored SiTef payment holds: the request with its approval around
    // it. The payment form is 4 in both of its fields, which the calling test also uses for the
    // coupon and the payment row.
    PDV::TEF::TDadosPedidoSiTef p;
    p.Venda = QStringLiteral("V-1");
    p.Pagamento = pagamento;
    p.Chave = QStringLiteral("CHAVE-") + pagamento;
    p.Documento = QStringLiteral("100000000001");
    p.CodigoLoja = QStringLiteral("00000001");
    p.TerminalSiTef = QStringLiteral("SE000003");
    p.IndiceFinalizadora = QStringLiteral("4");
    p.Terminal = 1;
    p.Finalizadora = 4;
    p.Operacao = PDV::TEF::OperacaoSiTefCredito;
    p.DataFiscal = Emissao;
    p.Valor = Currency::Parse(u"100");
    PDV::TEF::TDadosAutorizacaoSiTef a;
    a.Pedido = p;
    a.NSU = QStringLiteral("000123");
    a.Rede = QStringLiteral("REDE");
    a.CodigoAutorizacao = QStringLiteral("AUT999");
    a.Tipo = QStringLiteral("C");
    // The answer goes in as text within the outer JSON; the instalments, brand and acquirer are
    // read from it later.
    a.RespostaOriginal = resposta;
    a.ComprovanteCliente = QStringLiteral("VIA CLIENTE\nAPROVADO");
    a.ComprovanteLoja = QStringLiteral("VIA LOJA\nAPROVADO");
    a.CodigoFinalizacao = QStringLiteral("0200");
    a.IndicePagamento = 1;
    // The host time is 30 seconds after the sale while the payment row says 31. The card row is
    // expected to carry 31, so the test tells the two sources apart.
    a.DataHost = Emissao.addSecs(30);
    a.Valor = p.Valor;
    return a.ParaJSON();
}

// The card's instalments are projected one by one, and the coupon depends on them: when the plan
// cannot be read or does not add up, the coupon itself is not sent either.
TEST_F(EnvioRetaguarda, CartaoSiTefProjetaCadaParcelaOuMantemOCupomPendente) {
    // The cent left over is in the last instalment: 33.33 + 33.33 + 33.34 = 100, the exact value
    // of the payment.
    const QString tresParcelas = QStringLiteral(
        R"({"origem":"KAC_SITEF","versao":1,"bandeira_fiscal":"02","cnpj_credenciadora":"01425787000104",)"
        R"("quantidade_parcelas":3,"parcelas":[{"valor":"33.33","vencimento":"20260410","nsu":"A1"},)"
        R"({"valor":"33.33","vencimento":"20260510","nsu":"A2"},{"valor":"33.34","vencimento":"20260610","nsu":"A3"}]})");
    // The second case turns 33.34 into 33.33, so the plan adds up to 99.99 and one cent is enough
    // for a refusal. The third announces three instalments but lists none.
    struct {
        const char* nome;
        QString resposta;
        const char* falha;
    } casos[] = {
        {"tres parcelas", tresParcelas, nullptr},
        {"soma divergente", QString(tresParcelas).replace(QStringLiteral("33.34"), QStringLiteral("33.33")),
         "Soma das parcelas SiTef diverge do pagamento."},
        {"sem detalhes", QStringLiteral(R"({"origem":"KAC_SITEF","versao":1,"quantidade_parcelas":3})"),
         "Resposta SiTef sem os detalhes das parcelas."},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TearDown();
        SetUp();
        FLog.clear();
        TCupomTeste c;
        c.Emissao = Emissao;
        c.Finalizadoras = {{4, "100", "0"}};
        const QString venda = InserirCupomLocal(*FLocal, c);
        Local_(QStringLiteral("insert into TB_PDV_VENDA (ID, CHAVE_COMANDO, TERMINAL, ID_OPERADOR, ESTADO, CRIADA_EM, "
                              "DADOS_HISTORICOS, CONCLUIDA_EM, LEGADO_ECF, LEGADO_EMISSAO) "
                              "values ('V-1', 'K-1', 1, 1, 'CONCLUIDA', :E, '{}', :E, 1, :E)"),
               {{"E", Emissao}});
        Local_(QStringLiteral("insert into TB_PDV_PAGAMENTO (ID, ID_VENDA, ID_FINALIZADORA, ESTADO, VALOR, "
                              "DADOS_RECUPERACAO, APROVADO_EM) values ('PG-SITEF', 'V-1', 4, 'APROVADO', 100, :R, :A)"),
               {{"R", AutorizacaoSiTef(QStringLiteral("PG-SITEF"), caso.resposta)}, {"A", Emissao.addSecs(31)}});
        const bool ok = Rodada();
        if (caso.falha) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(FLog, QStringList({QStringLiteral("Falha no envio da venda ") + venda + QStringLiteral(": ") +
                                         QString::fromUtf8(caso.falha)}));
            // The header is gone as well: the card data belongs to the same back-office
            // transaction as the coupon, so a bad plan undoes everything.
            EXPECT_EQ(Ret("select count(*) from TBCUPOMFISCAL"), 0);
            EXPECT_EQ(Ret("select count(*) from TB_PDV_CUPOM_CARTAO"), 0);
            EXPECT_EQ(Confirmada(), 0);
            continue;
        }
        ASSERT_TRUE(ok) << FLog.join(u'\n').toStdString();
        // The brand is the fiscal code from the answer, and the NSU is that of the whole
        // authorisation; A1 to A3 belong to the instalments.
        EXPECT_EQ(Ret("select count(*) from TB_PDV_CUPOM_CARTAO where ID_PAGAMENTO = 'PG-SITEF' and MEIO = 'SITEF' "
                      "and TIPO = 'C' and NSU = '000123' and AUTORIZACAO = 'AUT999' and REDE = 'REDE' "
                      "and BANDEIRA = '02' and CNPJ_ADQUIRENTE = '01425787000104' and VALOR = 100 "
                      "and APROVADO_EM = :A and CANCELADO = 'N'",
                      {{"A", Emissao.addSecs(31)}}),
                  1);
        // Three calls, each told the total of 3. The next check follows the last one through: its
        // own NSU, the 33.34 and the date read from 20260610.
        EXPECT_EQ(Ret("select count(*) from TB_TESTE_CHAMADA where PROCEDIMENTO = 'PR_PDV_CARTAO_FINANCEIRO' "
                      "and QUANTIDADE = 3"),
                  3);
        EXPECT_EQ(Ret("select count(*) from TB_TESTE_CHAMADA where PROCEDIMENTO = 'PR_PDV_CARTAO_FINANCEIRO' "
                      "and PARCELA = 3 and NSU = 'A3' and VALOR = 33.34 and VENCIMENTO = '2026-06-10'"),
                  1);
        EXPECT_EQ(Confirmada(), 1);
    }
}

TEST(HistoricoCartao, BandeiraEParcelasDaRespostaSiTef) {
    // A history entry of a SiTef payment with just the answer text filled in, which is what the
    // two functions under test read.
    const auto sitef = [](const QString& resposta) {
        THistoricoCartaoRetaguarda h;
        h.Meio = QStringLiteral("SITEF");
        h.RespostaSiTef = resposta;
        return h;
    };
    // CNPJ: the second key only when the first is empty; 14 characters or nothing.
    struct {
        const char* resposta;
        const char* bandeira;
        const char* cnpj;
    } bandeiras[] = {
        {R"({"bandeira_fiscal":"02","cnpj_credenciadora":"01425787000104"})", "02", "01425787000104"},
        {R"({"cnpj_credenciadora":"0142578700010","campo_950":"01425787000104"})", "", ""},
        {R"({"cnpj_credenciadora":" ","campo_950":"01425787000104"})", "", "01425787000104"},
        {"nao e json", "", ""},
    };
    for (const auto& b : bandeiras) {
        THistoricoCartaoRetaguarda h = sitef(QString::fromLatin1(b.resposta));
        // The old brand shows that the function overwrites and does not merely fill gaps: for an
        // answer without a brand, or one that is not JSON, the result is empty and not the earlier
        // text.
        h.Bandeira = QStringLiteral("antiga");
        CompletarBandeiraSiTef(h);
        EXPECT_EQ(h.Bandeira, QLatin1StringView(b.bandeira)) << b.resposta;
        EXPECT_EQ(h.CNPJ, QLatin1StringView(b.cnpj)) << b.resposta;
    }
    const Currency cem = Currency::Parse(u"100");
    // A plan is optional for a single payment but, once announced or listed, must be complete. One
    // instalment without a list is accepted and gives no rows; a list without a quantity is
    // accepted too. Two rows against an announced three fail even though 50 + 50 is 100, and so do
    // a date with hyphens and an instalment without NSU.
    struct {
        const char* resposta;
        const char* erro; // nullptr: accepted
        int parcelas;
    } planos[] = {
        {R"({"quantidade_parcelas":3})", "Resposta SiTef sem os detalhes das parcelas.", 0},
        {R"({"quantidade_parcelas":3,"parcelas":[{"valor":"50","vencimento":"20260410","nsu":"1"},)"
         R"({"valor":"50","vencimento":"20260510","nsu":"2"}]})",
         "Quantidade de parcelas SiTef divergente.", 0},
        {R"({"quantidade_parcelas":1})", nullptr, 0},
        {R"({"parcelas":[{"valor":"33.33","vencimento":"20260410","nsu":"1"},{"valor":"33.33","vencimento":"20260510",)"
         R"("nsu":"2"},{"valor":"33.34","vencimento":"20260610","nsu":"3"}]})",
         nullptr, 3},
        {R"({"parcelas":[{"valor":"33.33","vencimento":"20260410","nsu":"1"},{"valor":"33.33","vencimento":"20260510",)"
         R"("nsu":"2"},{"valor":"33.33","vencimento":"20260610","nsu":"3"}]})",
         "Soma das parcelas SiTef diverge do pagamento.", 0},
        {R"({"parcelas":[{"valor":"100","vencimento":"2026-04-10","nsu":"1"}]})",
         "Valor ou vencimento de parcela SiTef invalido.", 0},
        {R"({"parcelas":[{"valor":"100","vencimento":"20260410"}]})", "Valor ou vencimento de parcela SiTef invalido.",
         0},
    };
    for (const auto& p : planos) {
        SCOPED_TRACE(p.resposta);
        if (p.erro) {
            EXPECT_RECUSA((void)LerParcelasCartao(sitef(QString::fromLatin1(p.resposta)), cem), EConvertError, p.erro);
            continue;
        }
        const auto parcelas = LerParcelasCartao(sitef(QString::fromLatin1(p.resposta)), cem);
        ASSERT_EQ(int(parcelas.size()), p.parcelas);
        if (p.parcelas == 3) {
            // The due date comes as year, month and day without separators: 20260410 is 10 April
            // 2026.
            EXPECT_EQ(parcelas[0].Vencimento, QDate(2026, 4, 10));
            EXPECT_EQ(parcelas[2].Valor, Currency::Parse(u"33.34"));
            EXPECT_EQ(parcelas[1].NSU, QStringLiteral("2"));
        }
    }
    // Neither a POS capture nor a SiTef authorisation: no card here.
    for (const char* recuperacao : {"", "{\"origem\":\"PIX\"}", "dinheiro"})
        EXPECT_TRUE(LerHistoricoCartao(QString::fromLatin1(recuperacao), false).Meio.isEmpty()) << recuperacao;
    // The same answer that a SiTef payment is refused for. Under POS it is not examined, so the
    // result is an empty list and no exception.
    THistoricoCartaoRetaguarda pos;
    pos.Meio = QStringLiteral("POS");
    pos.RespostaSiTef = QString::fromLatin1(planos[0].resposta);
    EXPECT_TRUE(LerParcelasCartao(pos, cem).empty());
}

TEST_F(EnvioRetaguarda, RetaguardaParadaFalhaAVerificacaoSemTocarNosCupons) {
    InserirCupomLocal(*FLocal, CupomCompleto());
    // Records a successful check first, so there is a known time that the failed round could
    // wrongly replace.
    RegistrarVerificacaoRetaguarda(*FLocal, 1, true, true);
    const QDateTime verificada = CarregarStatusRetaguarda(*FLocal, 1).Verificacao;
    TParametrosConexao parada = FRetParametros;
    // A loopback port on which nothing listens makes the connection fail without depending on a
    // real server; the limit of 2 keeps the test from waiting long.
    parada.Banco = QStringLiteral("127.0.0.1/%1:/tmp/nenhum.fdb").arg(PortaLivreLoopback());
    parada.TempoLimiteConexao = 2;

    EXPECT_FALSE(TDtmEnviarDadosIntegracao::SincronizarRetaguarda(Capturar(parada), Ambiente()));
    ASSERT_EQ(FLog.size(), 1);
    EXPECT_TRUE(FLog[0].startsWith(QStringLiteral("Verificacao da retaguarda falhou: "))) << FLog[0].toStdString();
    // At least a few characters must follow the prefix: the log has to carry the cause of the
    // failure and not just announce it.
    EXPECT_GT(FLog[0].size(), QStringLiteral("Verificacao da retaguarda falhou: ").size() + 5);
    EXPECT_EQ(FalhaEnvio(), 1);
    // The last good check keeps its time while the failure flag goes up, so the status still tells
    // when the back office was last reached.
    EXPECT_EQ(CarregarStatusRetaguarda(*FLocal, 1).Verificacao, verificada);
    EXPECT_EQ(Confirmada(), 0);
}

TEST_F(EnvioRetaguarda, LocalInacessivelSoRegistraNoLog) {
    TParametrosConexao local = FLocalBanco.Parametros();
    // A path in a newly made empty folder: the database file does not exist, so the local
    // connection fails before anything else can happen.
    local.Banco = NovaPastaTemporaria(QStringLiteral("kestro_sem_banco")) + QStringLiteral("/nenhum.fdb");
    const TParametrosConexao ret = FRetParametros;
    EXPECT_FALSE(TDtmEnviarDadosIntegracao::SincronizarRetaguarda(
        [&](TParametrosConexao& p, bool remoto) { p = remoto ? ret : local; }, Ambiente()));
    ASSERT_EQ(FLog.size(), 1);
    EXPECT_TRUE(FLog[0].startsWith(QStringLiteral("Verificacao da retaguarda falhou: "))) << FLog[0].toStdString();
    // The status row lives in the local database, which the round could not open. The log is then
    // the only trace, and the fixture's real database remains without a status row.
    EXPECT_EQ(Local("select count(*) from TB_PDV_RETAGUARDA_STATUS"), 0);
}

// The confirmation must apply to the revision that was sent. If it simply marked the coupon, a
// change made in the meantime would never reach the back office.
TEST_F(EnvioRetaguarda, CupomAlteradoDuranteOEnvioFicaPendenteComANovaRevisao) {
    InserirCupomLocal(*FLocal, CupomCompleto());
    TAmbienteEnvio a = Ambiente();
    // The checkout changes the coupon between the back-office commit and the local confirmation.
    const TAcaoPontoFalha alterar(PassoRetaguardaConfirmada,
                                  [this] { Local_(QStringLiteral("update TB_CUPOM set VL_DESCONTO = 2")); });
    ASSERT_TRUE(TDtmEnviarDadosIntegracao::SincronizarRetaguarda(Capturar(), a)) << FLog.join(u'\n').toStdString();
    // The round itself succeeds, yet the coupon stays at 0: the local revision is already 2, so
    // the confirmation of 1 no longer fits.
    EXPECT_EQ(Confirmada(), 0);
    EXPECT_EQ(CarregarStatusRetaguarda(*FLocal, 1).Pendentes, 1);
    const int itens = Ret("select count(*) from TBCUPOMFISCALITEM");

    ASSERT_TRUE(Rodada()) << FLog.join(u'\n').toStdString();
    EXPECT_EQ(Confirmada(), 2);
    // The second sending updates the existing header with the new discount. Items and the three
    // receivables keep their number, so it is no second sale.
    EXPECT_EQ(Ret("select count(*) from TBCUPOMFISCAL where CUF_VLRDESCONTO = 2"), 1);
    EXPECT_EQ(Ret("select count(*) from TBCUPOMFISCALITEM"), itens);
    EXPECT_EQ(Ret("select count(*) from TBCONTAR"), 3);
}

// The middle coupon asks for product 77, which the back office does not know. Each coupon has its
// own transaction, so the first and the third are sent and confirmed, and the round still reports
// a failure.
TEST_F(EnvioRetaguarda, UmDeTresCuponsFalhaEOsOutrosDoisSeguem) {
    for (int i = 0; i < 3; ++i) {
        TCupomTeste c;
        c.Emissao = Emissao.addSecs(i * 60);
        c.Coo = 600 + i;
        c.Itens = {TItemCupomTeste{i == 1 ? 77 : 1}};
        InserirCupomLocal(*FLocal, c);
    }
    EXPECT_FALSE(Rodada());
    EXPECT_EQ(FLog.size(), 1);
    EXPECT_EQ(Local("select count(*) from TB_CUPOM where REVISAO_RETAGUARDA_OK = 1"), 2);
    EXPECT_EQ(Confirmada(Emissao.addSecs(60)), 0);
    EXPECT_EQ(Ret("select count(*) from TBCUPOMFISCAL"), 2);
    EXPECT_EQ(FalhaEnvio(), 1);
    // One notice for each coupon that went through, none for the refused one.
    EXPECT_EQ(FEnvios, 2);
}

TEST_F(EnvioRetaguarda, SemIdentidadeDaInstalacaoARodadaFalha) {
    InserirCupomLocal(*FLocal, CupomCompleto());
    Local_(QStringLiteral("delete from TB_PDV_INSTALACAO_RETAGUARDA"));
    TAmbienteEnvio a = Ambiente();
    // Stops the round from creating the missing identity, which it would otherwise do before
    // sending.
    a.GarantirIdentidade = false;
    EXPECT_FALSE(TDtmEnviarDadosIntegracao::SincronizarRetaguarda(Capturar(), a));
    // Two lines for one cause: the coupon step logs it under its own name, then the round logs it
    // as a failed check.
    EXPECT_EQ(FLog, QStringList({"ERRO \"EnviarCuponsFiscais\": Identidade da instalacao nao encontrada.",
                                 "Verificacao da retaguarda falhou: Identidade da instalacao nao encontrada."}));
    EXPECT_EQ(FalhaEnvio(), 1);
    EXPECT_EQ(Ret("select count(*) from TBCUPOMFISCAL"), 0);

    // The round of the program writes the identity once and keeps it.
    ASSERT_TRUE(Rodada()) << FLog.join(u'\n').toStdString();
    // An identity has 36 characters. Calling the function that guarantees it again must return the
    // same one, because origin rows and cash receipts are looked up by it; a new identity would
    // make sent sales look unsent.
    const QString id = LerIdentidadeInstalacao(*FLocal);
    EXPECT_EQ(id.size(), 36);
    GarantirIdentidadeInstalacao(*FLocal);
    EXPECT_EQ(LerIdentidadeInstalacao(*FLocal), id);
    EXPECT_EQ(Ret("select count(*) from TB_PDV_VENDA_ORIGEM where ID_INSTALACAO = :I", {{"I", id}}), 1);
}

// Each withdrawal or reinforcement goes out once, recognised by a receipt of installation,
// terminal and exact instant. The opening entry is not sent at all.
TEST_F(EnvioRetaguarda, MovimentosDeCaixaVaoUmaVezComSeuRecibo) {
    // The 250 milliseconds have to survive the trip, since the receipt is looked up below by this
    // exact instant.
    const QDateTime sangria(QDate(2026, 3, 10), QTime(18, 30, 15, 250));
    const QDateTime suprimento(QDate(2026, 3, 10), QTime(8, 0, 0));
    for (const auto& [tipo, quando] :
         {std::pair{"SG", sangria}, std::pair{"SP", suprimento}, std::pair{"AB", suprimento.addSecs(1)}})
        Local_(QStringLiteral("insert into TB_CAIXA (ECF, DTHR_IMPRESSAO, TIPO, ID_FINALIZADORA, VALOR) "
                              "values (1, :Q, :T, 1, 50)"),
               {{"Q", quando}, {"T", tipo}});
    // The reinforcement reached the back office before; its marking was lost.
    const QString instalacao = LerIdentidadeInstalacao(*FLocal);
    // Only the receipt is planted, without a cash row 900. If the round ignored the receipt, it
    // would insert the reinforcement and the count below would be 2.
    Ret_(QStringLiteral("insert into TB_PDV_CAIXA_RECIBO (ID_INSTALACAO, TERMINAL, OCORRIDA_EM, ID_CAIXAPDV) "
                        "values (:I, 1, :Q, 900)"),
         {{"I", instalacao}, {"Q", suprimento}});

    ASSERT_TRUE(Rodada()) << FLog.join(u'\n').toStdString();
    EXPECT_EQ(Ret("select count(*) from TBCAIXAPDV"), 1);
    // The withdrawal SG arrives as type S with its own text, and its date is stored without the
    // time of day.
    EXPECT_EQ(Ret("select count(*) from TBCAIXAPDV where CXP_TIPO = 'S' and CXP_OBSERVACAO = 'Sangria do PDV' "
                  "and CXP_DATA = :D and CXP_ECF = 1 and CXP_VALOR = 50",
                  {{"D", sangria.date()}}),
              1);
    EXPECT_EQ(Ret("select count(*) from TB_PDV_CAIXA_RECIBO r join TBCAIXAPDV c on c.CXP_IDCAIXAPDV = r.ID_CAIXAPDV "
                  "where r.OCORRIDA_EM = :Q",
                  {{"Q", sangria}}),
              1);
    // Both are marked: the withdrawal because it was sent and the reinforcement because its
    // receipt was found.
    EXPECT_EQ(Local("select count(*) from TB_CAIXA where SINCRONIZADO = 'S'"), 2);
    // The opening keeps its N and does not count as a failure, so an unsent row of this type is
    // normal.
    EXPECT_EQ(Local("select count(*) from TB_CAIXA where SINCRONIZADO = 'N' and TIPO = 'AB'"), 1);
    // The reinforcement found by its receipt also gives a notice, although nothing was written for
    // it.
    EXPECT_EQ(FEnvios, 2);
    EXPECT_EQ(FalhaEnvio(), 0);
    ASSERT_TRUE(Rodada());
    EXPECT_EQ(Ret("select count(*) from TBCAIXAPDV"), 1);
}

} // namespace
