// The integrating system drives the terminal's day and its sales over the
// local REST service of the real program: real HTTP on 127.0.0.1 with the
// integration token, the program's own modules and sale store.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QMap>
#include <QUuid>

#include "cash/OperacoesTurno.h"
#include "composition/ModuloPDV.h"
#include "composition/tests/CaixaProgramaTeste.h"
#include "composition/tests/ProgramaRESTTeste.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/startup/DtmConexao.h"
#include "sale/store/CabecalhoCupom.h"
#include "testsupport/fiscal/VendaNFCeTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::Teste;

namespace {

// Asks the running program over HTTP rather than the database, so it sees what an integrating
// system sees. Qt's JSON conversions give false for a missing `dia` or `aberto`, so false means
// "not reported open", whatever the reason.
bool DiaAberto(TProgramaREST& p) {
    return p.Chamar(QStringLiteral("GET"), QStringLiteral("/api/pdv/status"))
        .Json()
        .value(QStringLiteral("dia"))
        .toObject()
        .value(QStringLiteral("aberto"))
        .toBool();
}

} // namespace

// Runs in three steps on one program: bodies that must be refused while the day stays closed, an
// opening sent twice with the same key, then the closing. Each step relies on the day state the
// previous one left.
TEST(VendaRESTComposicao, AbreEFechaODiaPelaAPIComAsRecusasDoCorpo) {
    TProgramaREST p;
    ASSERT_TRUE(p.Iniciar());
    // Identifies operator 1 at the terminal. The accepted opening below sends no `operador`, so
    // the 1 that the status route later reports comes from here.
    p.Modulos().Conexao->Operador()->SetCodigo(1);
    EXPECT_FALSE(DiaAberto(p));

    struct TCaso {
        const char* Corpo;
        const char* Mensagem;
    };
    // The key has 61 characters, one above the accepted 60. It needs a named string because the
    // table keeps just the pointer from `c_str()`; a temporary would be gone before the loop reads
    // it.
    const std::string chave61 = R"({"valor":100,"chave":")" + std::string(61, 'k') + R"("})";
    // Each body breaks a single rule. 100.505 has three decimals, "100" is a string although its
    // text is numeric, and `[]` is valid JSON but not an object. An `operador` of 0 or 999 is
    // refused even though operator 1 is identified, so a value sent in the body is not quietly
    // replaced by the terminal's operator.
    const TCaso recusas[] = {
        {R"({"valor":100.505})", "Fundo deve ter no maximo duas casas decimais"},
        {R"({"valor":-1})", "Fundo deve ser positivo ou zero, em centavos"},
        {R"({"valor":"100"})", "Valor do fundo deve ser numero JSON"},
        {R"({"valor":0,"operador":0})", "Informe operador real ou identifique o operador no PDV"},
        {R"({"valor":0,"operador":999})", "Operador da abertura nao cadastrado"},
        {chave61.c_str(), "Chave da abertura deve ter de 1 a 60 caracteres"},
        {"[]", "Informe o objeto da abertura do dia"},
    };
    for (const TCaso& c : recusas) {
        const TRespostaREST r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/pdv/abrirdia"), c.Corpo);
        EXPECT_EQ(r.Status, 500) << c.Corpo;
        EXPECT_EQ(r.Mensagem(), QString::fromUtf8(c.Mensagem)) << c.Corpo;
    }
    // Checked after the whole table: had any of the refused bodies opened the day, this would be
    // true.
    EXPECT_FALSE(DiaAberto(p));

    TRespostaREST r =
        p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/pdv/abrirdia"), R"({"valor":100,"chave":"abertura-1"})");
    EXPECT_EQ(r.Status, 200) << r.Corpo.constData();
    EXPECT_EQ(r.Mensagem(), QStringLiteral("Abertura do dia confirmada"));
    const QJsonObject status = p.Chamar(QStringLiteral("GET"), QStringLiteral("/api/pdv/status")).Json();
    EXPECT_TRUE(status.value(QStringLiteral("dia")).toObject().value(QStringLiteral("aberto")).toBool());
    EXPECT_EQ(status.value(QStringLiteral("operador")).toInt(), 1);
    // The key is stored with an `API:` prefix, so "abertura-1" from the body becomes
    // "API:abertura-1". The null `FECHADA_EM` limits the count to an opening that is still open.
    EXPECT_EQ(p.Valor(QStringLiteral("select count(*) from TB_PDV_DIA where CHAVE_COMANDO = 'API:abertura-1' "
                                     "and FECHADA_EM is null")),
              QStringLiteral("1"));
    // The same key again is the same opening.
    r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/pdv/abrirdia"), R"({"valor":100,"chave":"abertura-1"})");
    EXPECT_EQ(r.Status, 200) << r.Corpo.constData();

    r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/pdv/fechardia"));
    EXPECT_EQ(r.Status, 200) << r.Corpo.constData();
    EXPECT_EQ(r.Mensagem(), QStringLiteral("Fechamento financeiro do dia confirmado"));
    EXPECT_FALSE(DiaAberto(p));
}

namespace {

// A sale of the integrating system: one item of 42.30 paid with `pagamentos`.
QByteArray CorpoVenda(const QString& idvenda, const QJsonArray& pagamentos, const QJsonObject& extra = {}) {
    // One unit at 42.30 makes the sale total 42.30, and the payments in the tests are chosen
    // around that figure. The taxation is sent wrong on purpose: the refusals test expects `cst`
    // 060 to be stored as 000 and `origem` -1 as 0, while the NCM stays as sent. No product id is
    // sent, so the product is identified by its reference.
    QJsonObject item{{QStringLiteral("referencia"), QStringLiteral("REF-INT-1")},
                     {QStringLiteral("descricao"), QStringLiteral("PRODUTO INTEGRADO")},
                     {QStringLiteral("unidade"), QStringLiteral("UN")},
                     {QStringLiteral("vl_unitario"), 42.30},
                     {QStringLiteral("vendaquantidade"), 1},
                     {QStringLiteral("ncm"), QStringLiteral("22021000")},
                     {QStringLiteral("aliquota_tipo"), QStringLiteral("f")},
                     {QStringLiteral("origem"), -1},
                     {QStringLiteral("cst"), QStringLiteral("060")},
                     {QStringLiteral("cclasstrib"), QString()}};
    QJsonObject venda{{QStringLiteral("idvenda"), idvenda},
                      {QStringLiteral("itens"), QJsonArray{item}},
                      {QStringLiteral("pagamentos"), pagamentos}};
    // Runs after the standard fields are in place. `insert` replaces an existing key, so a test
    // can override a field through `extra` as well as add one such as `cnpjempresa` or `cliente`.
    for (auto i = extra.begin(); i != extra.end(); ++i)
        venda.insert(i.key(), i.value());
    return QJsonDocument(venda).toJson(QJsonDocument::Compact);
}

// The amount goes out as a JSON number, so a test can send more than two decimals, such as 10.005,
// and see it refused.
QJsonObject Pagamento(int finalizadora, double valor, const QString& descricao = {}) {
    return {{QStringLiteral("id_finalizadora"), finalizadora},
            {QStringLiteral("descricao"), descricao},
            {QStringLiteral("valorpago"), valor}};
}

} // namespace

// The order of the steps matters. The day starts closed for the first refusal and is then opened
// for the rest, and the checkout sale is opened at the very end because it blocks any integrated
// sale after it.
TEST(VendaRESTComposicao, RecusasEFalhaFiscalDaVendaIntegradaNaoDeixamVendaEmAndamento) {
    TProgramaREST p;
    ASSERT_TRUE(p.Iniciar());
    p.Modulos().Conexao->Operador()->SetCodigo(1);

    // The day closed first.
    TRespostaREST r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"),
                               CorpoVenda(QStringLiteral("PED-1"), {Pagamento(1, 42.30)}));
    // PED-1 pays exactly its total of 42.30, so nothing but the closed day can explain the
    // refusal.
    EXPECT_EQ(r.Status, 500);
    EXPECT_EQ(r.Mensagem(), QStringLiteral("Abra o dia no PDV antes de iniciar a venda integrada"));
    ASSERT_EQ(p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/pdv/abrirdia"), R"({"valor":0})").Status, 200);

    // An empty body is turned down before it is read as a sale: status 400 with the text under
    // `message`, where the business refusals below answer 500.
    r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"), QByteArray());
    EXPECT_EQ(r.Status, 400);
    EXPECT_EQ(r.Json().value(QStringLiteral("message")).toString(),
              QStringLiteral("Body is not a valid JSON (the body is empty)"));

    // The body is a `QByteArray` that owns its bytes, since these bodies are built at run time;
    // the messages are literals and can stay plain pointers.
    struct TCaso {
        QByteArray Corpo;
        const char* Mensagem;
    };
    // Against the total of 42.30: PED-5 pays 50.00 with method 2, which would need 7.70 in change;
    // PED-6 pays 20.00 and leaves 22.30 open; PED-8 is already covered by 20.00 + 30.00, so its
    // third payment of 1.00 finds no balance. The first identifier has 51 characters, one over the
    // limit, and PED-2 starts with a blank.
    const TCaso casos[] = {
        {CorpoVenda(QString(51, u'P'), {Pagamento(1, 42.30)}),
         "Pedido externo deve ter de 1 a 50 caracteres sem espacos nas extremidades"},
        {CorpoVenda(QStringLiteral(" PED-2"), {Pagamento(1, 42.30)}),
         "Pedido externo deve ter de 1 a 50 caracteres sem espacos nas extremidades"},
        {CorpoVenda(QStringLiteral("PED-3"), {Pagamento(1, 42.30)},
                    {{QStringLiteral("cnpjempresa"), QStringLiteral("11.222.333/0001-81")}}),
         "CNPJ informado para venda diferente do cadastrado no sistema, não é possível continuar."},
        {CorpoVenda(QStringLiteral("PED-4"), {Pagamento(9, 42.30)}),
         "Finalizadora inexistente ou ambigua; informe o cadastro correto"},
        {CorpoVenda(QStringLiteral("PED-5"), {Pagamento(2, 50.00)}),
         "Troco nao permitido ou acima do limite da finalizadora"},
        {CorpoVenda(QStringLiteral("PED-6"), {Pagamento(1, 20.00)}),
         "Pagamentos informados nao cobrem o total da venda"},
        {CorpoVenda(QStringLiteral("PED-7"), {Pagamento(1, 10.005)}),
         "Valor deve ser positivo ou zero com duas casas decimais"},
        {CorpoVenda(QStringLiteral("PED-8"), {Pagamento(1, 20.00), Pagamento(1, 30.00), Pagamento(1, 1.00)}),
         "Pagamento excedente, sem saldo ou com valor invalido"},
        {CorpoVenda(QStringLiteral("PED-9"), {}), "Nenhuma forma de pagamento informada para a venda."},
    };
    // The cases share one program, so each also checks the one before it: a sale left open would
    // make the next order fail with the "venda em andamento" message instead of its own.
    for (const TCaso& c : casos) {
        r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"), c.Corpo);
        EXPECT_EQ(r.Status, 500) << c.Corpo.constData();
        EXPECT_EQ(r.Mensagem(), QString::fromUtf8(c.Mensagem)) << c.Corpo.constData();
    }
    // A failure after the opening ended its sale: nothing is left in progress.
    EXPECT_EQ(p.Valor(QStringLiteral("select count(*) from TB_PDV_VENDA where ESTADO in ('EDICAO', 'PAGAMENTO')")),
              QStringLiteral("0"));

    // An order ended after its opening answers from its stored state.
    r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"),
                 CorpoVenda(QStringLiteral("PED-5"), {Pagamento(1, 42.30)}));
    // This body is payable, unlike the first PED-5, and is still refused. Once an order's sale was
    // opened and cancelled its identifier is used up, so correcting the payment under the same
    // `idvenda` does not reopen it.
    EXPECT_EQ(r.Status, 409) << r.Corpo.constData();
    EXPECT_EQ(r.Json().value(QStringLiteral("estado")).toString(), QStringLiteral("CANCELADA"));
    EXPECT_EQ(r.Json().value(QStringLiteral("mensagem")).toString(), QStringLiteral("Pedido ja cancelado"));
    r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"),
                 CorpoVenda(QStringLiteral("PED-OK"), {Pagamento(1, 50.00)}));
    // Paid and concluded, then the signing fails (this shop has no certificate): the sale is ended before
    // anything was sent, 409 "CANCELADA" with the failure, and the order answers so from then on.
    EXPECT_EQ(r.Status, 409) << r.Corpo.constData();
    EXPECT_EQ(r.Json().value(QStringLiteral("estado")).toString(), QStringLiteral("CANCELADA"));
    // Just the start of the message is compared, because what follows is the detail of the signing
    // failure.
    EXPECT_TRUE(r.Json().value(QStringLiteral("mensagem")).toString().startsWith(QStringLiteral("Assinatura da NFC-e")))
        << r.Corpo.constData();
    const QString venda = r.Json().value(QStringLiteral("venda")).toString();
    EXPECT_EQ(p.Valor(QStringLiteral("select ESTADO from TB_PDV_VENDA where ID = '%1'").arg(venda)),
              QStringLiteral("CANCELADA"));
    r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"),
                 CorpoVenda(QStringLiteral("PED-OK"), {Pagamento(1, 50.00)}));
    EXPECT_EQ(r.Status, 409);
    EXPECT_EQ(r.Json().value(QStringLiteral("mensagem")).toString(), QStringLiteral("Pedido ja cancelado"));
    // PED-OK was posted twice. A single coupon under its `CEGID_TICKET` shows that the repeat was
    // answered from the stored sale and did not register another.
    EXPECT_EQ(p.Valor(QStringLiteral("select count(*) from TB_CUPOM where CEGID_TICKET = 'PED-OK'")),
              QStringLiteral("1"));

    // The item's product was registered once by its reference, with its taxation corrected.
    EXPECT_EQ(
        p.Valor(QStringLiteral("select count(*) || ':' || min(CST) || ':' || min(ORIGEM) || ':' || min(CCLASSTRIB) "
                               "|| ':' || min(ALIQ_CBS) || ':' || min(NCM) || ':' || "
                               "iif(min(ID_PRODUTO) > 0, 'ID', 'SEM ID') from TB_PRODUTO "
                               "where REFERENCIA = 'REF-INT-1'")),
        QStringLiteral("1:000:0:000001:0.9000:22021000:ID"));

    // A sale open at the checkout holds the integration off.
    Vendas::TPedidoAberturaVenda abertura = Vendas::TPedidoAberturaVenda::Iniciar(QUuid::createUuid(), 1, 1, 1);
    (void)p.Modulos().PDV->VendasComerciais().Abrir(abertura);
    // PED-10 would be payable, so the refusal comes from the sale opened just above through the
    // module, without REST. The expected text carries that sale's ID, which proves that it is the
    // one holding the order off.
    r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"),
                 CorpoVenda(QStringLiteral("PED-10"), {Pagamento(1, 42.30)}));
    EXPECT_EQ(r.Status, 500);
    EXPECT_EQ(r.Mensagem(), QStringLiteral("Existe venda em andamento: ") + abertura.ID +
                                QStringLiteral("; retome os itens ou pagamentos no PDV antes de iniciar outra"));
}

// A burst that left no coupon second near now: the sale is answered 503 with Retry-After before anything is
// written (no product, no sale, no coupon), as the service answers when it is busy.
TEST(VendaRESTComposicao, RajadaSemSegundoLivreRespondeOcupadoSemGravarNada) {
    TProgramaREST p;
    ASSERT_TRUE(p.Iniciar());
    p.Modulos().Conexao->Operador()->SetCodigo(1);
    ASSERT_EQ(p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/pdv/abrirdia"), R"({"valor":0})").Status, 200);
    // The terminal's next two minutes of coupon seconds taken.
    QDateTime inicio = Relogio::Agora();
    // Drops the milliseconds so that the occupied range starts on the current whole second. With a
    // clock at 10:00:05.730 the rows run from 10:00:05 to 10:02:04.
    inicio.setTime(QTime(inicio.time().hour(), inicio.time().minute(), inicio.time().second()));
    // A Firebird block runs the loop on the server, with `i` from 0 to 119, which gives 120 rows
    // for terminal 1. Terminal and emission second together identify a coupon, so each row takes
    // one second away from the sale posted next.
    p.Sql(QStringLiteral("execute block as declare i integer = 0; begin while (i < 120) do begin "
                         "insert into TB_CUPOM (ECF, DT_EMISSAO) values (1, dateadd(:i second to timestamp '%1')); "
                         "i = i + 1; end end")
              .arg(inicio.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    // curl is called directly because the test needs the response headers. `-D -` writes them to
    // standard output ahead of the body, so one byte array holds the status line, the headers and
    // the message.
    const QByteArray saida = CurlComEventos(
        {QStringLiteral("-sS"), QStringLiteral("-D"), QStringLiteral("-"), QStringLiteral("-X"), QStringLiteral("POST"),
         QStringLiteral("-H"), QStringLiteral("Authorization: Bearer ") + TProgramaREST::Token, QStringLiteral("-H"),
         QStringLiteral("Content-Type: application/json"), QStringLiteral("--data-binary"),
         QString::fromUtf8(CorpoVenda(QStringLiteral("PED-RAJADA"), {Pagamento(1, 42.30)})),
         QStringLiteral("http://127.0.0.1:%1/api/venda").arg(p.Porta)});
    EXPECT_TRUE(saida.startsWith("HTTP/1.1 503")) << saida.constData();
    // The line breaks on both sides match the whole header line, so a value such as 10 would not
    // pass for 1.
    EXPECT_TRUE(saida.contains("\r\nRetry-After: 1\r\n")) << saida.constData();
    EXPECT_TRUE(saida.contains(Vendas::SegundoCupomIndisponivel)) << saida.constData();
    // The product is counted along with the sale because an integrated sale also registers its
    // product. The 120 coupons are exactly the rows inserted above, so the refused order added
    // none.
    EXPECT_EQ(p.Valor(QStringLiteral("select count(*) from TB_PDV_VENDA")), QStringLiteral("0"));
    EXPECT_EQ(p.Valor(QStringLiteral("select count(*) from TB_PRODUTO where REFERENCIA = 'REF-INT-1'")),
              QStringLiteral("0"));
    EXPECT_EQ(p.Valor(QStringLiteral("select count(*) from TB_CUPOM")), QStringLiteral("120"));
}

// The sale is created through the sale store because a REST call would run on to payment and
// signing instead of stopping in editing. `p` outlives the program it runs, so the second start
// finds the same database and the sale left there.
TEST(VendaRESTComposicao, NaPartidaAVendaRESTInterrompidaEEncerrada) {
    TProgramaREST p;
    ASSERT_TRUE(p.Iniciar());
    p.Modulos().Conexao->Operador()->SetCodigo(1);
    ASSERT_EQ(p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/pdv/abrirdia"), R"({"valor":0})").Status, 200);
    // A REST sale left in editing, as a killed registration leaves it.
    Vendas::TPedidoAberturaVenda abertura = Vendas::TPedidoAberturaVenda::Iniciar(QUuid::createUuid(), 1, 1, 1);
    // This order link, together with `AbrirIntegrada`, is what sets the sale apart from the plain
    // checkout opening used in the refusals test.
    abertura.Vinculos.Integracao = QStringLiteral("PED-INTERROMPIDO");
    (void)p.Modulos().PDV->VendasComerciais().AbrirIntegrada(
        abertura, {Kestro::Teste::ItemVendaNFCe(QStringLiteral("INTEGRACAO:1"), "1", "5.00")}, {}, {});

    // Fixes the state before the restart; without it, a sale already cancelled earlier would also
    // satisfy the check after it.
    EXPECT_EQ(p.Valor(QStringLiteral("select ESTADO from TB_PDV_VENDA where ID = '%1'").arg(abertura.ID)),
              QStringLiteral("EDICAO"));

    // The program starts again: its checkout's recovery ends the REST sale under its fixed key.
    p.Programa.reset();
    // The state is read straight after this call with no waiting, so the recovery must be finished
    // by the time `Iniciar` returns.
    ASSERT_TRUE(p.Iniciar());
    EXPECT_EQ(p.Valor(QStringLiteral("select ESTADO from TB_PDV_VENDA where ID = '%1'").arg(abertura.ID)),
              QStringLiteral("CANCELADA"));
    EXPECT_TRUE(p.Modulos().Selecao.ID().isEmpty());
}

// A corrected legacy NFC-e whose DANFE a killed copy was printing: a start
// that does not prove that copy gone leaves the reservation alone; the one
// whose single-instance guard proves it makes the print uncertain at once.
TEST(VendaRESTComposicao, NaPartidaAImpressaoLegadaDaCopiaMortaFicaIncerta) {
    // The rows are written before the first `Iniciar`, so both starts meet a print already in
    // progress.
    TProgramaREST p;
    p.Sql(QStringLiteral("insert into TB_PDV_LEG_DOC_CORR (ID, TERMINAL, EMISSAO_ORIGINAL, CHAVE, ESTADO) values "
                         "('CORR-1', 1, current_timestamp, '%1', 'AUTORIZADO')")
              .arg(QString(44, u'4')));
    // The reservation still has 300 seconds to run and so has not lapsed at either start. The move
    // to uncertain on the second one therefore comes from the single-instance proof, not from an
    // expired reservation.
    p.Sql(QStringLiteral("insert into TB_PDV_LEG_IMPRESSAO (ID_DOCUMENTO, ESTADO, VERSAO, ID_TENTATIVA, RESERVADA_ATE) "
                         "values ('CORR-1', 'IMPRIMINDO', 1, 'T-1', dateadd(300 second to current_timestamp))"));
    // Joins state and error into one text. In SQL a null operand makes the whole concatenation
    // null, so `coalesce` is needed for a row without an error to read as "IMPRIMINDO/".
    const QString impressao = QStringLiteral("select ESTADO || '/' || coalesce(ULTIMO_ERRO, '') from "
                                             "TB_PDV_LEG_IMPRESSAO");
    ASSERT_TRUE(p.Iniciar());
    EXPECT_EQ(p.Valor(impressao), QStringLiteral("IMPRIMINDO/"));
    p.Programa.reset();
    // Set between the two starts, this flag is the one difference between them, so it alone
    // accounts for the changed outcome.
    p.InstanciaUnica = true;
    ASSERT_TRUE(p.Iniciar());
    EXPECT_EQ(p.Valor(impressao),
              QStringLiteral("INCERTA/Aplicativo interrompido durante impressao; verificar o papel"));
}

TEST(VendaRESTComposicao, ConsultasPorPedidoPorPeriodoEXMLArmazenado) {
    TProgramaREST p;
    ASSERT_TRUE(p.Iniciar());
    p.Modulos().Conexao->Operador()->SetCodigo(1);
    ASSERT_EQ(p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/pdv/abrirdia"), R"({"valor":0})").Status, 200);

    // Coupons of two terminals around a month's turn, one outside the period,
    // and a checkout sale left without its NFC-e number on another day.
    const QByteArray xml = "<NFe>" + QByteArray(300, 'x') + "</NFe>";
    // Belongs to the January coupon and is used again below to fetch its XML by key.
    const QString chave = QStringLiteral("42260112345678000199650010000000111000000110");
    {
        BancoDados::TConexao c = p.T.Banco.Conectar();
        BancoDados::TTransacao tx = c.IniciarTransacao();
        const QString insert = QStringLiteral(
            "insert into TB_CUPOM (ECF, DT_EMISSAO, ID_OPERADOR, SITUACAO, CANCELADO, VL_SUBTOTAL, VL_TOTAL, "
            "VL_PAGO, CEGID_TICKET, DFE_MODELO, DFE_NUMERO, DFE_SERIE, DFE_CHAVE, DFE_NFCE_OFFLINE, DFE_STATUS, "
            "DFE_XML, DFE_ERRO_COUNT) values (:E, :D, 1, 'F', 'N', 10, 10, 10, :P, 65, :N, 1, :C, 'N', :S, :X, 0)");
        // The order, number and key are `TValor` so that a row can leave them out with `{}`, as
        // the last row does for all three.
        struct TCupom {
            int Ecf;
            QDateTime Emissao;
            BancoDados::TValor Pedido, Numero, Chave;
            int Status;
        };
        // The first two rows sit 20 minutes apart across midnight, at 23:50 on 31 January and
        // 00:10 on 1 February. The third, on 2 February, falls just outside the period queried.
        // The March row has no number and is kept for a query of its own. Status 100 or 204
        // decides whether the XML is handed out.
        const TCupom cupons[] = {
            {7, QDateTime(QDate(2026, 1, 31), QTime(23, 50)), {}, 11, chave, 100},
            {8, QDateTime(QDate(2026, 2, 1), QTime(0, 10)), QStringLiteral("PED-B"), 12,
             QStringLiteral("42260212345678000199650010000000121000000120"), 204},
            {7,
             QDateTime(QDate(2026, 2, 2), QTime(8, 0)),
             {},
             13,
             QStringLiteral("42260212345678000199650010000000131000000130"),
             100},
            {7, QDateTime(QDate(2026, 3, 15), QTime(8, 0)), {}, {}, {}, 0},
        };
        // The same XML is stored in each row, the one with status 204 included, so its absence
        // from that coupon's answer shows that the route held it back.
        for (const TCupom& c : cupons)
            tx.Executar(insert, {{QStringLiteral("E"), c.Ecf},
                                 {QStringLiteral("D"), c.Emissao},
                                 {QStringLiteral("P"), c.Pedido},
                                 {QStringLiteral("N"), c.Numero},
                                 {QStringLiteral("C"), c.Chave},
                                 {QStringLiteral("S"), c.Status},
                                 {QStringLiteral("X"), QString::fromUtf8(xml)}});
        // The program reads through its own connection and would not see these rows without the
        // commit. The enclosing block then releases this connection before the first request.
        tx.Confirmar();
    }

    // Dates are given as ddmmyyyy and both ends count as whole days: the coupon at 23:50 on the
    // first day and the one at 00:10 on the last are both returned, two of the four rows.
    TRespostaREST r = p.Chamar(QStringLiteral("GET"), QStringLiteral("/api/venda/31012026/01022026"));
    ASSERT_EQ(r.Status, 200) << r.Corpo.constData();
    const QJsonArray periodo = QJsonDocument::fromJson(r.Corpo).array();
    ASSERT_EQ(periodo.size(), 2) << r.Corpo.constData();
    // Indexing by terminal keeps the checks independent of the order of the answer. The keys are
    // asserted before use because `operator[]` on a `QMap` would insert an empty object for a
    // missing terminal and hide the cause.
    QMap<int, QJsonObject> porTerminal;
    for (const QJsonValue& v : periodo)
        porTerminal.insert(
            v.toObject().value(QStringLiteral("ecf")).toObject().value(QStringLiteral("sequencial")).toInt(),
            v.toObject());
    ASSERT_EQ(porTerminal.keys(), (QList<int>{7, 8}));
    // The authorised XML in one line; a REST sale's unauthorised XML not at all.
    const QString base64 =
        porTerminal[7].value(QStringLiteral("nfce")).toObject().value(QStringLiteral("xml")).toString();
    // The XML has 311 bytes, which makes 416 Base64 characters, long enough for wrapping at 76
    // characters to show up here.
    EXPECT_FALSE(base64.contains(u'\n'));
    EXPECT_EQ(QByteArray::fromBase64(base64.toLatin1()), xml);
    EXPECT_EQ(porTerminal[8].value(QStringLiteral("idvenda")).toString(), QStringLiteral("PED-B"));
    EXPECT_TRUE(
        porTerminal[8].value(QStringLiteral("nfce")).toObject().value(QStringLiteral("xml")).toString().isEmpty());

    // Seven digits instead of eight: the date is refused with the text as it was sent, not
    // completed or guessed.
    r = p.Chamar(QStringLiteral("GET"), QStringLiteral("/api/venda/3101202/01022026"));
    EXPECT_EQ(r.Status, 500);
    EXPECT_EQ(r.Mensagem(), QStringLiteral("data informada \"3101202\" invalida (formato valido ddmmyyyy)"));
    // Applies just when the terminal issues NFC-e. The one coupon of 15 March has no number, and
    // that makes the whole query answer an error, which is why it is dated away from the first
    // period.
    if (p.Modulos().PDV->IsNFCE()) {
        r = p.Chamar(QStringLiteral("GET"), QStringLiteral("/api/venda/15032026/15032026"));
        EXPECT_EQ(r.Status, 500);
        EXPECT_EQ(r.Mensagem(), QStringLiteral("Ocorreram erros durante a emissão da NFC-e"));
    }

    r = p.Chamar(QStringLiteral("GET"), QStringLiteral("/api/xml/") + chave);
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(r.TipoConteudo, QByteArray("application/xml"));
    EXPECT_EQ(r.Corpo, xml);
    // These are the first four digits of a stored key, so the 404 shows that the key must match in
    // full.
    r = p.Chamar(QStringLiteral("GET"), QStringLiteral("/api/xml/4226"));
    EXPECT_EQ(r.Status, 404);
    EXPECT_EQ(r.Mensagem(), QStringLiteral("XML para a chave \"4226\" não encontrado na base de dados."));

    // An order's sale with its items and payments from the sale store.
    r = p.Chamar(QStringLiteral("GET"), QStringLiteral("/api/venda/NAO-EXISTE"));
    EXPECT_EQ(r.Status, 404);
    EXPECT_EQ(r.Mensagem(), QStringLiteral("Venda não encontrada"));
    // Path values longer than their columns are stored nowhere: each route says so in its own words.
    const QString longo(300, u'P'), chaveLonga(5000, u'4');
    r = p.Chamar(QStringLiteral("GET"), QStringLiteral("/api/venda/") + longo);
    EXPECT_EQ(r.Status, 404) << r.Corpo.constData();
    EXPECT_EQ(r.Mensagem(), QStringLiteral("Venda não encontrada"));
    r = p.Chamar(QStringLiteral("GET"), QStringLiteral("/api/xml/") + chaveLonga);
    EXPECT_EQ(r.Status, 404);
    EXPECT_EQ(r.Mensagem(), QStringLiteral("XML para a chave \"%1\" não encontrado na base de dados.").arg(chaveLonga));
    // The cancellation route reports an unknown order with 500 and its own text, where the query
    // routes above answer 404.
    r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda/cancelar/") + longo);
    EXPECT_EQ(r.Status, 500);
    EXPECT_EQ(r.Mensagem(), QStringLiteral("Venda de integracao nao encontrada neste terminal"));
    r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"),
                 CorpoVenda(QStringLiteral("PED-Q"), {Pagamento(1, 50.00)}));
    ASSERT_EQ(r.Status, 409) << r.Corpo.constData(); // no certificate here: ended before sending
    r = p.Chamar(QStringLiteral("GET"), QStringLiteral("/api/venda/PED-Q"));
    ASSERT_EQ(r.Status, 200) << r.Corpo.constData();
    const QJsonArray pedido = QJsonDocument::fromJson(r.Corpo).array();
    ASSERT_EQ(pedido.size(), 1);
    const QJsonObject venda = pedido.at(0).toObject();
    EXPECT_EQ(venda.value(QStringLiteral("idvenda")).toString(), QStringLiteral("PED-Q"));
    const QJsonArray itens = venda.value(QStringLiteral("itens")).toArray();
    ASSERT_EQ(itens.size(), 1) << r.Corpo.constData();
    // The order sent no product id, so a positive one shows that the item was tied to the product
    // registered under its reference.
    EXPECT_GT(itens.at(0).toObject().value(QStringLiteral("id_produto")).toInt(), 0);
    EXPECT_EQ(itens.at(0).toObject().value(QStringLiteral("descricao")).toString(),
              QStringLiteral("PRODUTO INTEGRADO"));
    EXPECT_DOUBLE_EQ(itens.at(0).toObject().value(QStringLiteral("vl_unitario")).toDouble(), 42.30);
    // The ended sale's payment was cancelled: still listed.
    const QJsonArray pagamentos = venda.value(QStringLiteral("pagamentos")).toArray();
    ASSERT_EQ(pagamentos.size(), 1) << r.Corpo.constData();
    EXPECT_EQ(pagamentos.at(0).toObject().value(QStringLiteral("id_finalizadora")).toInt(), 1);
    // The amount listed is the 50.00 handed over, not the 42.30 total, so the change of 7.70 is
    // not deducted from it.
    EXPECT_DOUBLE_EQ(pagamentos.at(0).toObject().value(QStringLiteral("valorpago")).toDouble(), 50.00);
}

// The buyer's document of an order is stored as the digits its field reads,
// however it was sent: blanks and a CR LF never reach the sale nor its coupon.
TEST(VendaRESTComposicao, DocumentoDoCompradorGuardadoSoComDigitos) {
    TProgramaREST p;
    ASSERT_TRUE(p.Iniciar());
    p.Modulos().Conexao->Operador()->SetCodigo(1);
    ASSERT_EQ(p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/pdv/abrirdia"), R"({"valor":0})").Status, 200);
    // Both documents hold the same eleven digits, once with blanks around and between them and
    // once followed by CR LF, so a single expected value serves both.
    const struct {
        const char* Pedido;
        const char* Documento;
    } casos[] = {{"PED-CPF-BRANCOS", " 123 456 789 09 "}, {"PED-CPF-CRLF", "12345678909\r\n"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Pedido);
        const QJsonObject cliente{{QStringLiteral("id_cliente"), 0},
                                  {QStringLiteral("nome"), QStringLiteral("ANA")},
                                  {QStringLiteral("cpf_cnpj"), QString::fromLatin1(c.Documento)}};
        const TRespostaREST r =
            p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"),
                     CorpoVenda(QString::fromLatin1(c.Pedido), {Pagamento(1, 50.00)}, {{QStringLiteral("cliente"), cliente}}));
        // Whether the note is issued does not matter here. Either answer leaves the order's coupon
        // stored, and that is what the checks below read.
        ASSERT_TRUE(r.Status == 200 || r.Status == 409) << r.Corpo.constData();
        // On a mismatch the query returns the stored value in brackets, so a stray blank or line
        // break at its ends is visible in the failure.
        EXPECT_EQ(p.Valor(QStringLiteral("select iif(CPF_CNPJ = '12345678909', 'digitos', '[' || CPF_CNPJ || ']') "
                                         "from TB_CUPOM where CEGID_TICKET = '%1'")
                              .arg(QLatin1String(c.Pedido))),
                  QStringLiteral("digitos"));
        // A sale and its coupon are linked by terminal and emission time, so the order's snapshot
        // is reached through the coupon that carries its identifier.
        const QString snapshot = p.Valor(QStringLiteral("select v.DADOS_HISTORICOS from TB_PDV_VENDA v join TB_CUPOM c "
                                                        "on c.ECF = v.LEGADO_ECF and c.DT_EMISSAO = v.LEGADO_EMISSAO "
                                                        "where c.CEGID_TICKET = '%1'")
                                         .arg(QLatin1String(c.Pedido)));
        // The quotes are part of the search: the digits must be a complete JSON string, so
        // "12345678909 " with a trailing blank would not match.
        EXPECT_TRUE(snapshot.contains(QStringLiteral("\"12345678909\""))) << snapshot.toStdString();
        // Catches the document as it was sent surviving in another field of the snapshot, which
        // the check above would not notice.
        EXPECT_FALSE(snapshot.contains(QStringLiteral("123 456"))) << snapshot.toStdString();
    }
}
