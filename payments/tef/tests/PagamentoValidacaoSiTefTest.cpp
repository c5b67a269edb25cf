// The SiTef half of the payment validation mode on a synthetic fixture
// reached through the loopback Firebird server, its scenario and log in an
// isolated validation folder: the checkout's real sale commands and receipt
// store over the simulated authoriser, finaliser and printer.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include "foundation/core/Hash.h"
#include "payments/ValidacaoTransportes.h"
#include "payments/tef/PagamentoValidacaoSiTef.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/database/ServidorFirebird.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::TEF;
using Vendas::TEstadoPagamento;
using Vendas::Teste::M;

namespace {

// Sets an environment variable for the life of the object and puts the value read before it back
// on destruction, so that a validation switch does not reach the tests that run later in the same
// process. Objects on the same variable may be nested, because the inner one is destroyed first
// and gives the outer one its value back.
class TVariavel {
public:
    // FAntes is filled in the initialiser list, before the body overwrites the variable; reading
    // it after qputenv would save the new value instead of the old one.
    TVariavel(const char* nome, const QByteArray& valor) : FNome(nome), FAntes(qgetenv(nome)) { qputenv(nome, valor); }
    ~TVariavel() { qputenv(FNome, FAntes); }

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals passed in
    // these tests do.
    const char* FNome;
    QByteArray FAntes;
};

// Google Test builds a new fixture object for each test, so each one has its own folder, database,
// execution identifier and log, and no scenario position carries over from one test to the next.
class PagamentoValidacaoSiTef : public Vendas::Teste::FixtureVenda {
protected:
    // The folder is created before the database file that goes into it. Cenario relies on this
    // too, as it opens its file in the same folder without creating it.
    Kestro::Teste::TBancoTeste CriarBanco() override {
        QDir().mkpath(FPasta);
        return Kestro::Teste::TBancoTeste::NovoEm(FPasta + QStringLiteral("/validacao.fdb"),
                                                  Kestro::Teste::ModeloEsquema());
    }
    BancoDados::TParametrosConexao ParametrosBanco() const override {
        return Kestro::Teste::ServidorFirebirdTeste().Parametros(FBanco.Caminho());
    }

    // The base comes first because the inserts and the sale commands need the connection and the
    // shop it prepares. The sale is then taken up to its payment phase, so a test can start
    // directly with a payment request.
    void SetUp() override {
        FixtureVenda::SetUp();
        // The identifier stored here is the one Cenario writes as "execucao", which ties the
        // scenario file to this database. A fixture with different values in the two places would
        // not describe one execution.
        Sql(QStringLiteral("insert into TB_PDV_VALIDACAO (REGISTRO, TIPO, ID_EXECUCAO) values (1, 'SINTETICO', :I)"),
            {{"I", FExecucao}});
        // This CNPJ comes back as CNPJEstabelecimento in the prepared route, so the two values
        // must change together.
        Sql(QStringLiteral("update or insert into TB_EMPRESA (ID_EMPRESA, CNPJ, UF) values (1, '11222333000181', "
                           "'MG') matching (ID_EMPRESA)"));
        // Matching on the key lets the row exist already or not. The update after it puts the
        // remaining configurations in 'H' as well, which the route shows as HOMOLOGACAO.
        Sql(QStringLiteral("update or insert into TB_ECF_CONFIGURACAO (ID_CONFIGURACAO, NFE_WS_TIPO_AMBIENTE) values "
                           "(3, 'H') matching (ID_CONFIGURACAO)"));
        Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set NFE_WS_TIPO_AMBIENTE = 'H'"));
        // Finaliser 4 is the one Preparar passes to the request and the route returns as
        // IndiceFinalizadora.
        Sql(QStringLiteral("insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO) values (4, 'CARTAO', 3)"));
        FLoja.Servico->Abrir(Venda, QStringLiteral("AB-V1"), Vendas::Teste::Terminal, Vendas::Teste::Operador, 1);
        FLoja.Servico->AdicionarItem(Venda, QStringLiteral("IT-1"),
                                     Vendas::Teste::ItemFiscal(QStringLiteral("I1"), "10", "10", 10));
        FLoja.Servico->IniciarPagamentos(Venda, QStringLiteral("INI-V1"));
    }

    // Writes the answers that the simulated authoriser gives in order, one for each authorisation.
    // Truncating replaces the earlier scenario but leaves the log, which holds the position, so a
    // test that wants a new list read from its start must also remove the log. The assertion
    // leaves only this helper, not the test that called it.
    void Cenario(const QJsonArray& autorizar) {
        QFile f(FPasta + QStringLiteral("/transportes-validacao.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(QJsonObject{{"execucao", FExecucao},
                                          {"caso", QStringLiteral("cartao-1")},
                                          {"pagamento_autorizar", autorizar}})
                    .toJson());
    }
    // Reduces each JSON line of the log to its channel and action, such as "pagamento_autorizar
    // RECUSAR". A log that cannot be opened gives an empty list, and a line that is not a JSON
    // object gives a single space, so it still shows up in a comparison.
    QStringList LinhasLog() const {
        QFile f(FPasta + QStringLiteral("/transportes-validacao.log"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList r;
        for (const QString& l : QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const QJsonObject o = QJsonDocument::fromJson(l.toUtf8()).object();
            r << o.value(QStringLiteral("canal")).toString() + u' ' + o.value(QStringLiteral("acao")).toString();
        }
        return r;
    }

    // Builds and prepares a request of 30 without processing it. The UUID generator gives each
    // call new identifiers, so two calls are two payments and not a repetition of one.
    Pagamentos::TPedidoPagamento Preparar(int operacao = OperacaoSiTefDebito) {
        const TDadosPedidoSiTef novo =
            TDadosPedidoSiTef::IniciarNoCheckout(Venda, Vendas::Teste::Terminal, 4, operacao, M("30"),
                                                 [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); });
        return PrepararPedidoSiTefSimulado(*FLoja.Conexao, FExecutavel, novo, {});
    }
    Pagamentos::TResultadoProcessamentoPagamento Processar(const Pagamentos::TPedidoPagamento& pedido) {
        return ProcessarPagamentoSiTefSimulado(FLoja.Conexao, FLoja.Servico, FExecutavel, pedido,
                                               Vendas::Teste::Operador);
    }

    static inline const QString Venda = QStringLiteral("V1");
    // As members with initialisers, both switches are already on when SetUp runs and stay on until
    // the fixture is destroyed.
    TVariavel FLocal{"PDV_VALIDACAO_LOCAL", "1"};
    TVariavel FTransportes{"PDV_VALIDACAO_TRANSPORTES", "1"};
    // Must stay declared before FExecutavel, which is built from it, since members are initialised
    // in the order of their declaration.
    QString FPasta = Kestro::Teste::NovaPastaTemporaria() + QStringLiteral("/loja/.codex-build/validation");
    QString FExecutavel = FPasta + QStringLiteral("/Kestro_VevUvu");
    QString FExecucao = QUuid::createUuid().toString(QUuid::WithoutBraces);
};

} // namespace

TEST_F(PagamentoValidacaoSiTef, RecusaAprovaEVoltaARecusarQuandoOLogSai) {
    Cenario(QJsonArray{QStringLiteral("RECUSAR"), QStringLiteral("APROVAR")});

    // The simulated route, never the terminal's.
    const Pagamentos::TPedidoPagamento recusado = Preparar();
    // The route travels as JSON in the recovery data of the payment, so it is read back from
    // there, as a later recovery would have to do.
    const TDadosPedidoSiTef rota = TDadosPedidoSiTef::DeJSON(recusado.Pagamento.DadosRecuperacao);
    EXPECT_EQ(rota.CodigoLoja, QStringLiteral("00000001"));
    EXPECT_EQ(rota.TerminalSiTef, QStringLiteral("LAB00001"));
    EXPECT_EQ(rota.IndiceFinalizadora, QStringLiteral("4"));
    EXPECT_EQ(rota.CNPJEstabelecimento, QStringLiteral("11222333000181"));
    EXPECT_EQ(rota.Servidor, QStringLiteral("SIMULADO_LOCAL"));
    EXPECT_EQ(rota.AmbienteSiTef, QStringLiteral("HOMOLOGACAO"));
    // The signature is the hash of the validation folder with its final slash, so a request
    // prepared in another folder carries another signature.
    EXPECT_EQ(rota.AssinaturaRota, Sha256Hex(FPasta + u'/'));
    EXPECT_TRUE(rota.DataFiscal.isValid());

    EXPECT_EQ(Processar(recusado).Pagamento.Estado, TEstadoPagamento::epRecusado);
    // A refused payment is not processed again: the second attempt is a new request with its own
    // identifiers, and it takes the second answer of the list.
    const Pagamentos::TPedidoPagamento aprovado = Preparar();
    const QString documento = TDadosPedidoSiTef::DeJSON(aprovado.Pagamento.DadosRecuperacao).Documento;
    const Pagamentos::TResultadoProcessamentoPagamento r = Processar(aprovado);
    ASSERT_EQ(r.Pagamento.Estado, TEstadoPagamento::epAprovado) << r.Pagamento.DadosRecuperacao.toStdString();
    EXPECT_EQ(r.Pagamento.IdentificacaoExterna, QStringLiteral("SIM") + documento);
    EXPECT_EQ(documento.size(), 12);
    const TDadosAutorizacaoSiTef a = TDadosAutorizacaoSiTef::DeJSON(r.Pagamento.DadosRecuperacao);
    EXPECT_EQ(a.Tipo, QStringLiteral("D"));
    EXPECT_EQ(a.Rede, QStringLiteral("SIMULADA"));
    EXPECT_EQ(QJsonDocument::fromJson(a.RespostaOriginal.toUtf8()).object().value("simulacao").toBool(), true);
    // The copies and the confirmation only logged: no library, no printer.
    EXPECT_EQ(LinhasLog(),
              (QStringList{QStringLiteral("pagamento_autorizar RECUSAR"), QStringLiteral("pagamento_autorizar APROVAR"),
                           QStringLiteral("pagamento_comprovante REGISTRAR_SEM_IMPRESSORA"),
                           QStringLiteral("pagamento_comprovante REGISTRAR_SEM_IMPRESSORA"),
                           QStringLiteral("pagamento_confirmar CONFIRMAR")}));
    // The two confirmed attempts are the two copies of the approved payment.
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_TEF_IMP_TENTATIVA"), QStringLiteral("RESULTADO = 'CONFIRMADA'")), 2);

    // The log carries the position: later payments of the case are approved; without it the case starts over.
    EXPECT_EQ(Processar(Preparar(OperacaoSiTefCredito)).Pagamento.Estado, TEstadoPagamento::epAprovado);
    ASSERT_TRUE(QFile::remove(FPasta + QStringLiteral("/transportes-validacao.log")));
    EXPECT_EQ(Processar(Preparar()).Pagamento.Estado, TEstadoPagamento::epRecusado);
}

TEST_F(PagamentoValidacaoSiTef, PortasRecusamOQueSaiDoContextoSintetico) {
    TPortasValidacao portas(*FLoja.Conexao, FExecutavel);
    EXPECT_RECUSA(portas.Validar(QStringLiteral("VIA CLIENTE")), EInvalidOpException, "Via fora do contexto sintetico");
    EXPECT_NO_THROW(portas.Validar(QStringLiteral("SIMULACAO SEM VALOR - LOJA")));

    // A request of production is refused before the scenario is asked.
    Cenario(QJsonArray{QStringLiteral("CANCELAR")});
    // Starts from a request that was prepared correctly and changes only the environment, so
    // nothing else can explain the refusal.
    TDadosPedidoSiTef producao = TDadosPedidoSiTef::DeJSON(Preparar().Pagamento.DadosRecuperacao);
    producao.AmbienteSiTef = QStringLiteral("PRODUCAO");
    EXPECT_RECUSA((void)portas.Autorizar(producao.CriarPedido()), EInvalidOpException,
                  "Pagamento simulado proibido em producao");
    EXPECT_TRUE(LinhasLog().isEmpty());
    // The same scenario is used again: CANCELAR was not read by the production request, and now
    // that it is read it is refused as an answer the authoriser may not give.
    EXPECT_RECUSA((void)portas.Autorizar(Preparar()), EInvalidOpException, "Resposta de pagamento nao permitida");

    // No answer: the payment is left for the recovery with its outcome open.
    Cenario(QJsonArray{QStringLiteral("SEM_RESPOSTA")});
    // The new scenario has a single answer, so the position must return to the start for it to be
    // read.
    ASSERT_TRUE(QFile::remove(FPasta + QStringLiteral("/transportes-validacao.log")));
    EXPECT_EQ(Processar(Preparar()).Pagamento.Estado, TEstadoPagamento::epResultadoDesconhecido);

    // Off the fixture nothing is simulated.
    const TVariavel local("PDV_VALIDACAO_LOCAL", "0");
    EXPECT_RECUSA((void)Preparar(), EInvalidOpException, "Transporte simulado exige validacao local explicita");
}
