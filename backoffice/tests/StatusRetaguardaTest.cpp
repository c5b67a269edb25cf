/*
 * Checks the back-office status at three levels: the caption computed from a status held in
 * memory, the refresh helper fed with lambdas, and the reads and writes that go through a test
 * database. The database tests share a fixture whose helpers commit their rows at once, after
 * which the status is read through the same connection. Terminal 3 is the one whose status is
 * read. The pending counts expected there are running totals, so the statements inside such a test
 * depend on their order.
 */
#include <gtest/gtest.h>

#include "backoffice/StatusRetaguarda.h"
#include "foundation/core/Excecao.h"
#include "foundation/database/Transacao.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/database/EsquemaTeste.h"

using namespace Kestro::PDV::IntegracaoRetaguarda;
using namespace Kestro::BancoDados;
using Kestro::Teste::TBancoTeste;

namespace {

// A fixed instant stands in for the clock, so the age of a verification depends only on the
// seconds each case adds to it.
const QDateTime Agora(QDate(2026, 3, 20), QTime(10, 0));

// Text and failure flag are expected separately because they follow different rules: a pending
// count takes over the text, while a failed send or an old verification still raises the flag.
// With one pending and a verification 3660 seconds old, the text is "1 pend." and the flag is
// true.
TEST(StatusRetaguardaLegenda, TextoEFalhaPelaOrdemDasRegras) {
    struct Caso {
        const char* nome;
        int pendentes;
        bool falhaCarga, falhaEnvio;
        qint64 segundos; // verification relative to now; 0: none
        const char* texto;
        bool falha;
    };
    // The limit passed to Legenda is 60 minutes, which the rows at 59 and 61 minutes bracket. The
    // rows in the future do the same for a clock that runs ahead: 30 seconds still reads as up to
    // date, 61 seconds does not.
    const Caso casos[] = {
        {"nada", 0, false, false, 0, "Sem verificacao", false},
        {"pendentes com falha de envio", 2, false, true, -10, "2 pend.", true},
        {"pendentes em dia", 3, false, false, -10, "3 pend.", false},
        {"falha de carga", 0, true, false, -10, "Falha", true},
        {"30 s no futuro", 0, false, false, 30, "Em dia", false},
        {"61 s no futuro", 0, false, false, 61, "Sem verificar", true},
        {"59 min atras", 0, false, false, -59 * 60, "Em dia", false},
        {"61 min atras", 0, false, false, -61 * 60, "Sem verificar", true},
        {"pendentes e atrasada", 1, false, false, -61 * 60, "1 pend.", true},
    };
    for (const auto& c : casos) {
        TStatusRetaguarda s;
        s.Pendentes = c.pendentes;
        s.FalhaCarga = c.falhaCarga;
        s.FalhaEnvio = c.falhaEnvio;
        // Zero leaves Verificacao at its default, which has to read as never verified and not as
        // verified at this very instant.
        if (c.segundos != 0) s.Verificacao = Agora.addSecs(c.segundos);
        // Starting from the opposite of the expected value makes the check fail if Legenda leaves
        // its output argument untouched.
        bool falha = !c.falha;
        EXPECT_EQ(s.Legenda(Agora, 60, falha), QString::fromUtf8(c.texto)) << c.nome;
        EXPECT_EQ(falha, c.falha) << c.nome;
    }
}

TEST(StatusRetaguardaAtualizacao, LeituraQueFalhaViraFalhaDeEnvioSemErro) {
    TStatusRetaguarda estado;
    estado.Pendentes = 9;
    // Both texts start filled, so the inactive call has to clear them for the checks below to
    // pass.
    QString carga = QStringLiteral("x"), envio = QStringLiteral("y");
    // The answer differs by argument, so swapped texts would be noticed: false (08:00) belongs to
    // the load and true (09:00) to the send.
    auto ultima = [](bool e) { return e ? QStringLiteral("20/03/2026 09:00") : QStringLiteral("20/03/2026 08:00"); };

    AtualizarEstadoRetaguarda(
        false, estado, carga, ultima, [] { return TStatusRetaguarda(); }, envio);
    EXPECT_EQ(estado.Pendentes, 9) << "inactive keeps the previous state";
    EXPECT_TRUE(carga.isEmpty());
    EXPECT_TRUE(envio.isEmpty());

    // The state is replaced and not merged: the 9 pending from before must be gone, with only the
    // send failure set. Both times are still filled in although the status read throws.
    AtualizarEstadoRetaguarda(
        true, estado, carga, ultima, []() -> TStatusRetaguarda { throw std::runtime_error("sem banco"); }, envio);
    TStatusRetaguarda esperado;
    esperado.FalhaEnvio = true;
    EXPECT_EQ(estado, esperado);
    EXPECT_EQ(carga, QStringLiteral("20/03/2026 08:00"));
    EXPECT_EQ(envio, QStringLiteral("20/03/2026 09:00"));
}

class StatusRetaguardaBanco : public ::testing::Test {
protected:
    // Runs before each database test, so no test sees rows left by another.
    void SetUp() override {
        FBanco = TBancoTeste::Novo(Kestro::Teste::ModeloEsquema());
        FConexao = std::make_unique<TConexao>(FBanco.Conectar());
    }
    // Commits before returning, so the row is visible to later transactions and none stays open on
    // the connection, a condition RegistrarVerificacaoRetaguarda refuses.
    void Sql(const QString& sql, TListaParametros p = {}) {
        TTransacao tx = FConexao->IniciarTransacao();
        tx.Executar(sql, std::move(p));
        tx.Confirmar();
    }
    // A legacy coupon of terminal 3 issued `minuto` minutes after 08:00.
    QDateTime Cupom(int minuto, const char* situacao, const QString& extra = {}, const QString& valores = {}) {
        // Minute 5 gives 08:05. Together with ECF 3 this instant identifies the coupon, so each
        // coupon in a test needs a minute of its own.
        const QDateTime emissao(QDate(2026, 3, 20), QTime(8, 0).addSecs(minuto * 60));
        // The extra column and its value are spliced in as SQL text, so both must begin with a
        // comma and match in number.
        Sql(QStringLiteral("insert into TB_CUPOM (ECF, DT_EMISSAO, SITUACAO%1) values (3, :E, :S%2)")
                .arg(extra, valores),
            {{"E", emissao}, {"S", QString::fromLatin1(situacao)}});
        return emissao;
    }
    // Ties the sale to a coupon through LEGADO_ECF and LEGADO_EMISSAO, so emissao has to be the
    // value Cupom returned. The identifier also serves as command key, and CONCLUIDA_EM stays null
    // unless the sale is concluded.
    void Venda(const QString& id, const QDateTime& emissao, bool concluida, const QString& historico) {
        Sql(QStringLiteral("insert into TB_PDV_VENDA (ID, CHAVE_COMANDO, TERMINAL, ID_OPERADOR, ESTADO, CRIADA_EM, "
                           "DADOS_HISTORICOS, CONCLUIDA_EM, LEGADO_ECF, LEGADO_EMISSAO) "
                           "values (:ID, :ID, 3, 7, :ESTADO, :E, :H, :C, 3, :E)"),
            {{"ID", id},
             {"ESTADO", concluida ? QStringLiteral("CONCLUIDA") : QStringLiteral("CANCELADA")},
             {"E", emissao},
             {"H", historico},
             {"C", concluida ? TValor(emissao) : TValor()}});
    }
    int Pendentes() { return CarregarStatusRetaguarda(*FConexao, 3).Pendentes; }

    // Members are destroyed in reverse order of declaration, so the connection goes before the
    // database object it came from.
    TBancoTeste FBanco;
    std::unique_ptr<TConexao> FConexao;
};

TEST_F(StatusRetaguardaBanco, PendentesSeguemARegraDoEnvio) {
    EXPECT_EQ(CarregarStatusRetaguarda(*FConexao, 3), TStatusRetaguarda()) << "no row, nothing pending";

    Cupom(1, "F");                                                            // counted
    Cupom(2, "A");                                                            // open: not counted
    Cupom(3, "C");                                                            // cancelled, nothing fiscal
    Cupom(4, "C", QStringLiteral(", DFE_CHAVE"), QStringLiteral(", '4326'")); // cancelled with a key: counted
    const QDateTime comPagamento = Cupom(5, "C");
    Sql(QStringLiteral("insert into TB_CUPOM_FINALIZADORA (ECF, DT_EMISSAO, ID_FINALIZADORA) values (3, :E, 1)"),
        {{"E", comPagamento}});                                                  // counted
    Venda(QStringLiteral("V6"), Cupom(6, "C"), true, QStringLiteral("{}"));      // concluded sale: counted
    // In situation F this coupon would count like the first one; the ticket alone excludes it,
    // here with spaces around its value.
    Cupom(7, "F", QStringLiteral(", CEGID_TICKET"), QStringLiteral(", ' T1 '")); // ticket: never
    Venda(QStringLiteral("V8"), Cupom(8, "F"), true,
          QStringLiteral("{\"versao\":2,\"INTEGRACAO\":{\"id\":\"x\"}}")); // integration record: never
    // The four are the coupons of minutes 1, 4, 5 and 6.
    EXPECT_EQ(Pendentes(), 4);

    // Sent and confirmed: no longer pending; revised after that: pending again.
    const QDateTime enviado = QDateTime(QDate(2026, 3, 20), QTime(8, 1));
    Sql(QStringLiteral(
            "update TB_CUPOM set ENVIADO = 'S', REVISAO_RETAGUARDA_OK = 1 where ECF = 3 and DT_EMISSAO = :E"),
        {{"E", enviado}});
    EXPECT_EQ(Pendentes(), 3);
    // This statement touches neither ENVIADO nor the confirmed revision, yet the change of total
    // must make the coupon of 08:01 pending again.
    Sql(QStringLiteral("update TB_CUPOM set VL_TOTAL = 12.5 where ECF = 3 and DT_EMISSAO = :E"), {{"E", enviado}});
    EXPECT_EQ(Pendentes(), 4);

    // Cash: withdrawals and supplies not synchronised, of this terminal only.
    Sql(QStringLiteral("insert into TB_CAIXA (ECF, DTHR_IMPRESSAO, TIPO, VALOR) values (3, :D, 'SG', 10)"),
        {{"D", QDateTime(QDate(2026, 3, 20), QTime(9, 0))}});
    Sql(QStringLiteral("insert into TB_CAIXA (ECF, DTHR_IMPRESSAO, TIPO, VALOR) values (3, :D, 'SP', 10)"),
        {{"D", QDateTime(QDate(2026, 3, 20), QTime(9, 1))}});
    Sql(QStringLiteral(
            "insert into TB_CAIXA (ECF, DTHR_IMPRESSAO, TIPO, VALOR, SINCRONIZADO) values (3, :D, 'SG', 1, 'S')"),
        {{"D", QDateTime(QDate(2026, 3, 20), QTime(9, 2))}});
    Sql(QStringLiteral("insert into TB_CAIXA (ECF, DTHR_IMPRESSAO, TIPO, VALOR) values (3, :D, 'AB', 10)"),
        {{"D", QDateTime(QDate(2026, 3, 20), QTime(9, 3))}});
    Sql(QStringLiteral("insert into TB_CAIXA (ECF, DTHR_IMPRESSAO, TIPO, VALOR) values (4, :D, 'SG', 10)"),
        {{"D", QDateTime(QDate(2026, 3, 20), QTime(9, 4))}});
    // Four coupons plus the SG and SP rows of terminal 3. The synchronised row, the AB row and the
    // one of terminal 4 add nothing.
    EXPECT_EQ(Pendentes(), 6);
}

TEST_F(StatusRetaguardaBanco, CargaQueFalhaDepoisDeUmEnvioMantemAHoraDoEnvio) {
    // The third argument selects the send (true) or the load (false), and the fourth tells whether
    // it succeeded.
    RegistrarVerificacaoRetaguarda(*FConexao, 3, true, true);
    const TStatusRetaguarda aposEnvio = CarregarStatusRetaguarda(*FConexao, 3);
    ASSERT_TRUE(aposEnvio.Verificacao.isValid());
    EXPECT_FALSE(aposEnvio.FalhaEnvio);

    RegistrarVerificacaoRetaguarda(*FConexao, 3, false, false);
    const TStatusRetaguarda s = CarregarStatusRetaguarda(*FConexao, 3);
    EXPECT_TRUE(s.FalhaCarga);
    EXPECT_FALSE(s.FalhaEnvio);
    EXPECT_EQ(s.Verificacao, aposEnvio.Verificacao);
    bool falha = false;
    // Passing the verification itself as the current time gives it an age of zero, so the caption
    // can only come from the load flag.
    EXPECT_EQ(s.Legenda(s.Verificacao, 60, falha), QStringLiteral("Falha"));
    EXPECT_TRUE(falha);

    // A successful load clears only its own flag.
    RegistrarVerificacaoRetaguarda(*FConexao, 3, false, true);
    EXPECT_FALSE(CarregarStatusRetaguarda(*FConexao, 3).FalhaCarga);
}

TEST_F(StatusRetaguardaBanco, RegistroRecusaTerminalOuConexaoComTransacao) {
    EXPECT_RECUSA(RegistrarVerificacaoRetaguarda(*FConexao, 0, true, true), Kestro::EInvalidOpException,
                  "Verificacao exige terminal e conexao local sem transacao");
    TTransacao aberta = FConexao->IniciarTransacao();
    EXPECT_RECUSA(RegistrarVerificacaoRetaguarda(*FConexao, 3, true, true), Kestro::EInvalidOpException,
                  "Verificacao exige terminal e conexao local sem transacao");
    aberta.Desfazer();
    EXPECT_EQ(CarregarStatusRetaguarda(*FConexao, 3), TStatusRetaguarda()) << "nothing written";
}

} // namespace
