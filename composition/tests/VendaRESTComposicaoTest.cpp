// The integrating system drives the terminal's day and its sales over the
// local REST service of the real program: real HTTP on 127.0.0.1 with the
// integration token, the program's own modules and sale store.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QUuid>

#include "cash/OperacoesTurno.h"
#include "composition/ModuloPDV.h"
#include "composition/tests/CaixaProgramaTeste.h"
#include "composition/tests/ProgramaRESTTeste.h"
#include "foundation/startup/DtmConexao.h"
#include "testsupport/fiscal/VendaNFCeTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::Teste;

namespace {

bool DiaAberto(TProgramaREST& p) {
    return p.Chamar(QStringLiteral("GET"), QStringLiteral("/api/pdv/status"))
        .Json()
        .value(QStringLiteral("dia"))
        .toObject()
        .value(QStringLiteral("aberto"))
        .toBool();
}

} // namespace

TEST(VendaRESTComposicao, AbreEFechaODiaPelaAPIComAsRecusasDoCorpo) {
    TProgramaREST p;
    ASSERT_TRUE(p.Iniciar());
    p.Modulos().Conexao->Operador()->SetCodigo(1);
    EXPECT_FALSE(DiaAberto(p));

    struct TCaso {
        const char* Corpo;
        const char* Mensagem;
    };
    const std::string chave61 = R"({"valor":100,"chave":")" + std::string(61, 'k') + R"("})";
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
    EXPECT_FALSE(DiaAberto(p));

    TRespostaREST r =
        p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/pdv/abrirdia"), R"({"valor":100,"chave":"abertura-1"})");
    EXPECT_EQ(r.Status, 200) << r.Corpo.constData();
    EXPECT_EQ(r.Mensagem(), QStringLiteral("Abertura do dia confirmada"));
    const QJsonObject status = p.Chamar(QStringLiteral("GET"), QStringLiteral("/api/pdv/status")).Json();
    EXPECT_TRUE(status.value(QStringLiteral("dia")).toObject().value(QStringLiteral("aberto")).toBool());
    EXPECT_EQ(status.value(QStringLiteral("operador")).toInt(), 1);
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
    for (auto i = extra.begin(); i != extra.end(); ++i)
        venda.insert(i.key(), i.value());
    return QJsonDocument(venda).toJson(QJsonDocument::Compact);
}

QJsonObject Pagamento(int finalizadora, double valor, const QString& descricao = {}) {
    return {{QStringLiteral("id_finalizadora"), finalizadora},
            {QStringLiteral("descricao"), descricao},
            {QStringLiteral("valorpago"), valor}};
}

} // namespace

TEST(VendaRESTComposicao, RecusasEFalhaFiscalDaVendaIntegradaNaoDeixamVendaEmAndamento) {
    TProgramaREST p;
    ASSERT_TRUE(p.Iniciar());
    p.Modulos().Conexao->Operador()->SetCodigo(1);

    // The day closed first.
    TRespostaREST r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"),
                               CorpoVenda(QStringLiteral("PED-1"), {Pagamento(1, 42.30)}));
    EXPECT_EQ(r.Status, 500);
    EXPECT_EQ(r.Mensagem(), QStringLiteral("Abra o dia no PDV antes de iniciar a venda integrada"));
    ASSERT_EQ(p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/pdv/abrirdia"), R"({"valor":0})").Status, 200);

    r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"), QByteArray());
    EXPECT_EQ(r.Status, 400);
    EXPECT_EQ(r.Json().value(QStringLiteral("message")).toString(),
              QStringLiteral("Body is not a valid JSON (the body is empty)"));

    struct TCaso {
        QByteArray Corpo;
        const char* Mensagem;
    };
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
    EXPECT_EQ(r.Status, 409) << r.Corpo.constData();
    EXPECT_EQ(r.Json().value(QStringLiteral("estado")).toString(), QStringLiteral("CANCELADA"));
    EXPECT_EQ(r.Json().value(QStringLiteral("mensagem")).toString(), QStringLiteral("Pedido ja cancelado"));
    r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"),
                 CorpoVenda(QStringLiteral("PED-OK"), {Pagamento(1, 50.00)}));
    // Paid and concluded, then the signing fails (this shop has no certificate): the sale is ended before
    // anything was sent, 409 "CANCELADA" with the failure, and the order answers so from then on.
    EXPECT_EQ(r.Status, 409) << r.Corpo.constData();
    EXPECT_EQ(r.Json().value(QStringLiteral("estado")).toString(), QStringLiteral("CANCELADA"));
    EXPECT_TRUE(r.Json().value(QStringLiteral("mensagem")).toString().startsWith(QStringLiteral("Assinatura da NFC-e")))
        << r.Corpo.constData();
    const QString venda = r.Json().value(QStringLiteral("venda")).toString();
    EXPECT_EQ(p.Valor(QStringLiteral("select ESTADO from TB_PDV_VENDA where ID = '%1'").arg(venda)),
              QStringLiteral("CANCELADA"));
    r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"),
                 CorpoVenda(QStringLiteral("PED-OK"), {Pagamento(1, 50.00)}));
    EXPECT_EQ(r.Status, 409);
    EXPECT_EQ(r.Json().value(QStringLiteral("mensagem")).toString(), QStringLiteral("Pedido ja cancelado"));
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
    r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"),
                 CorpoVenda(QStringLiteral("PED-10"), {Pagamento(1, 42.30)}));
    EXPECT_EQ(r.Status, 500);
    EXPECT_EQ(r.Mensagem(), QStringLiteral("Existe venda em andamento: ") + abertura.ID +
                                QStringLiteral("; retome os itens ou pagamentos no PDV antes de iniciar outra"));
}

TEST(VendaRESTComposicao, NaPartidaAVendaRESTInterrompidaEEncerrada) {
    TProgramaREST p;
    ASSERT_TRUE(p.Iniciar());
    p.Modulos().Conexao->Operador()->SetCodigo(1);
    ASSERT_EQ(p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/pdv/abrirdia"), R"({"valor":0})").Status, 200);
    // A REST sale left in editing, as a killed registration leaves it.
    Vendas::TPedidoAberturaVenda abertura = Vendas::TPedidoAberturaVenda::Iniciar(QUuid::createUuid(), 1, 1, 1);
    abertura.Vinculos.Integracao = QStringLiteral("PED-INTERROMPIDO");
    (void)p.Modulos().PDV->VendasComerciais().AbrirIntegrada(
        abertura, {Kestro::Teste::ItemVendaNFCe(QStringLiteral("INTEGRACAO:1"), "1", "5.00")}, {}, {});

    EXPECT_EQ(p.Valor(QStringLiteral("select ESTADO from TB_PDV_VENDA where ID = '%1'").arg(abertura.ID)),
              QStringLiteral("EDICAO"));

    // The program starts again: its checkout's recovery ends the REST sale under its fixed key.
    p.Programa.reset();
    ASSERT_TRUE(p.Iniciar());
    EXPECT_EQ(p.Valor(QStringLiteral("select ESTADO from TB_PDV_VENDA where ID = '%1'").arg(abertura.ID)),
              QStringLiteral("CANCELADA"));
    EXPECT_TRUE(p.Modulos().Selecao.ID().isEmpty());
}
