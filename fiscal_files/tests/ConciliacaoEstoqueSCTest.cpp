// The scheduler's consolidation of the opening stock: batches of ten days,
// waiting days retried after 60 s (aged in the database), failed days kept
// with their class name while the others go on.
#include <gtest/gtest.h>

#include "fiscal_files/ConciliacaoEstoqueSC.h"
#include "fiscal_files/tests/CenarioEstoqueSC.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

class ConciliacaoEstoqueSC : public ::testing::Test {
protected:
    void SetUp() override {
        FBanco = Kestro::Teste::TBancoTeste::Novo(Kestro::Teste::ModeloEsquema());
        FCenario = std::make_unique<TCenarioEstoqueSC>(FBanco.Parametros());
        FConexao = FCenario->Dados.NovaConexao();
    }
    TResultadoConciliacaoEstoqueSC Conciliar(const std::function<bool()>& parar = {}) {
        return ConciliarEstoqueSC(FConexao.get(), QStringLiteral("sc"), Kestro::Teste::TerminalFiscalTeste, parar);
    }
    // The day's row is due again (instead of waiting 60 s).
    void Vencer() {
        FCenario->Dados.Sql(QStringLiteral(
            "update TB_PDV_ESTOQUE_CONC set PROXIMA_EXECUCAO = dateadd(-1 second to current_timestamp)"));
    }
    QString Erro(const QDate& dia = QDate::currentDate()) {
        return FCenario->Dados
            .Valor(QStringLiteral("select ULTIMO_ERRO from TB_PDV_ESTOQUE_CONC where DIA = :D"), {{"D", dia}})
            .ComoTexto();
    }

    Kestro::Teste::TBancoTeste FBanco;
    std::unique_ptr<TCenarioEstoqueSC> FCenario;
    std::shared_ptr<BancoDados::TConexao> FConexao;
};

TEST_F(ConciliacaoEstoqueSC, DiaAguardaAProvaEDepoisConsolida) {
    auto envio = FCenario->Enviar();
    TResultadoConciliacaoEstoqueSC r = Conciliar();
    EXPECT_EQ(r.Processadas, 1);
    EXPECT_EQ(r.Pendentes, 1);
    EXPECT_EQ(r.Erros, 0);
    const QString aguarda = QStringLiteral("Abertura aguarda prova fiscal ou de impressao de tentativa anterior");
    EXPECT_EQ(r.UltimoErro, aguarda);
    EXPECT_EQ(Erro(), aguarda);
    // Not again within 60 s.
    EXPECT_EQ(Conciliar().Processadas, 0);

    FCenario->Responder(envio, Autorizada());
    EXPECT_EQ(Conciliar().Processadas, 0);
    Vencer();
    r = Conciliar();
    EXPECT_EQ(r.Processadas, 1);
    EXPECT_EQ(r.Pendentes, 0);
    EXPECT_TRUE(r.UltimoErro.isEmpty());
    EXPECT_EQ(FCenario->Dados.Contar(QStringLiteral("TB_PDV_ESTOQUE_POSICAO")), 1);
    EXPECT_TRUE(FCenario->Dados.Valor(QStringLiteral("select ULTIMO_ERRO from TB_PDV_ESTOQUE_CONC")).Nulo() ||
                Erro().isEmpty());
    Vencer();
    EXPECT_EQ(Conciliar().Processadas, 0); // the day has its position
}

TEST_F(ConciliacaoEstoqueSC, DiaRecusadoFicaRegistradoEOsOutrosSeguem) {
    // Yesterday: a candidate whose document does not exist any more.
    FCenario->Dados.Sql(
        QStringLiteral(
            "insert into TB_PDV_ESTOQUE_CANDIDATO (ID, ID_DOCUMENTO, ID_TENT_ENVIO, CNPJ, DIA, CAPTURADA_EM, TERMINAL, "
            "HASH_XML, QT_ITENS, HASH_ITENS) values ('C-ONTEM', 'SEM-DOCUMENTO', 'T-ONTEM', :C, current_date - 1, "
            "current_timestamp, :T, :H, 0, :H)"),
        {{"C", Kestro::Teste::CNPJFiscalTeste}, {"T", Kestro::Teste::TerminalFiscalTeste}, {"H", QString(64, u'0')}});
    auto envio = FCenario->Enviar();
    FCenario->Responder(envio, Autorizada());
    const TResultadoConciliacaoEstoqueSC r = Conciliar();
    EXPECT_EQ(r.Processadas, 2);
    EXPECT_EQ(r.Erros, 1);
    EXPECT_EQ(r.Pendentes, 0);
    const QString recusa = QStringLiteral("EPosicaoEstoqueSC: Documento da consolidacao nao encontrado");
    EXPECT_EQ(r.UltimoErro, recusa);
    EXPECT_EQ(Erro(QDate::currentDate().addDays(-1)), recusa);
    EXPECT_EQ(FCenario->Dados.Contar(QStringLiteral("TB_PDV_ESTOQUE_POSICAO")), 1);
    // Tried again every 60 s.
    EXPECT_EQ(Conciliar().Processadas, 0);
    Vencer();
    EXPECT_EQ(Conciliar().Erros, 1);
}

TEST_F(ConciliacaoEstoqueSC, LotesDeDezDiasEmOrdem) {
    for (int i = 1; i <= 11; ++i)
        FCenario->Dados.Sql(
            QStringLiteral("insert into TB_PDV_ESTOQUE_CANDIDATO (ID, ID_DOCUMENTO, ID_TENT_ENVIO, CNPJ, DIA, "
                           "CAPTURADA_EM, TERMINAL, "
                           "HASH_XML, QT_ITENS, HASH_ITENS) values (:ID, :DOC, :TENT, :C, current_date - "
                           "cast(:I as integer), current_timestamp, :T, :H, 0, :H)"),
            {{"ID", QStringLiteral("C%1").arg(i)},
             {"DOC", QStringLiteral("D%1").arg(i)},
             {"TENT", QStringLiteral("T%1").arg(i)},
             {"I", i},
             {"C", Kestro::Teste::CNPJFiscalTeste},
             {"T", Kestro::Teste::TerminalFiscalTeste},
             {"H", QString(64, u'0')}});
    // Another terminal's candidate is not this terminal's to reconcile.
    FCenario->Dados.Sql(QStringLiteral("update TB_PDV_ESTOQUE_CANDIDATO set TERMINAL = 99 where ID = 'C11'"));
    TResultadoConciliacaoEstoqueSC r = Conciliar();
    EXPECT_EQ(r.Processadas, 10);
    EXPECT_EQ(r.Erros, 10);
    EXPECT_EQ(FCenario->Dados.Contar(QStringLiteral("TB_PDV_ESTOQUE_CONC")), 10);
    FCenario->Dados.Sql(QStringLiteral("update TB_PDV_ESTOQUE_CANDIDATO set TERMINAL = :T"),
                        {{"T", Kestro::Teste::TerminalFiscalTeste}});
    r = Conciliar();
    EXPECT_EQ(r.Processadas, 1);
}

TEST_F(ConciliacaoEstoqueSC, ParadaOutroEstadoETransacaoDoChamador) {
    (void)FCenario->Enviar();
    const TResultadoConciliacaoEstoqueSC parado = Conciliar([] { return true; });
    EXPECT_EQ(parado.Processadas, 0);
    EXPECT_EQ(FCenario->Dados.Contar(QStringLiteral("TB_PDV_ESTOQUE_CONC")), 0);
    // Another state: nothing, not even the arguments are looked at.
    EXPECT_EQ(ConciliarEstoqueSC(nullptr, QStringLiteral("SP"), 0).Processadas, 0);
    EXPECT_EQ(Kestro::Teste::MensagemDaFalha([] { (void)ConciliarEstoqueSC(nullptr, QStringLiteral("SC"), 1); }),
              QStringLiteral("Conexao e terminal obrigatorios"));
    BancoDados::TTransacao tx = FConexao->IniciarTransacao();
    EXPECT_EQ(Kestro::Teste::MensagemDaFalha([&] { (void)Conciliar(); }),
              QStringLiteral("Conciliacao de estoque exige transacao propria"));
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
