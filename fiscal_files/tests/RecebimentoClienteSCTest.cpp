// Customer-account receipts as A2 movements: operations registered through
// the real cash store (with their legacy projections), read in the
// collector's snapshot.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "cash/CaixaFireDAC.h"
#include "fiscal_files/RecebimentoClienteSC.h"
#include "foundation/core/Identificador.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/cash/TerminalCaixaTeste.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using Kestro::Teste::MensagemDaFalha;

Currency C(const char* v) { return Currency::Parse(QString::fromLatin1(v)); }
// A moment on Santa Catarina's clock, the file's.
QDateTime EmSC(const QDate& dia, const QTime& hora) {
    // The zone is named instead of taken from the computer, so a given day and time is the same
    // instant wherever the tests run.
    return QDateTime(dia, hora, QTimeZone(QByteArray("America/Sao_Paulo")));
}

// Each test gets its own database and prepared terminal. Receipts enter through Registrar, are
// tampered with through Sql and are read back through Coletar.
class RecebimentoClienteSC : public ::testing::Test {
protected:
    // The database must exist before the terminal is prepared in it, and Registrar later copies
    // terminal, operator and shift from FTerminal.
    void SetUp() override {
        FBanco = Kestro::Teste::TBancoTeste::Novo(Caixa::Teste::ModeloEsquemaCaixa());
        FTerminal = Caixa::Teste::PrepararTerminalCaixa(FBanco.Parametros());
        FConexao = std::make_shared<BancoDados::TConexao>(FBanco.Conectar());
    }
    // A receipt of cash 30.00 and PIX 20.00 (or the lines given) registered at `quando`.
    QString Registrar(const QDateTime& quando, const QString& id = NovoIdentificador(),
                      QList<Caixa::TLinhaOperacaoCaixa> linhas = {}) {
        // An empty list selects the default lines. Cash carries 50 less 20, which gives the line's
        // 30; PIX carries 20 less 0.
        if (linhas.isEmpty())
            linhas = {{1, QStringLiteral("DINHEIRO"), C("30"), {QStringLiteral("01"), {}, C("50"), C("20")}},
                      {8, QStringLiteral("PIX"), C("20"), {QStringLiteral("20"), Intermediador(), C("20"), C("0")}}};
        Caixa::TPedidoOperacaoCaixa p;
        p.ID = id;
        // The key is derived from the id, so receipts with different ids also have different keys.
        p.Chave = QStringLiteral("K-") + id;
        p.Terminal = FTerminal.Terminal;
        p.Operador = FTerminal.Operador;
        p.Turno = FTerminal.Turno;
        p.Tipo = Caixa::TTipoOperacaoCaixa::ocRecebimentoCliente;
        p.Linhas = linhas;
        p.Recebimento = {42, {5}, QStringLiteral("RECEBIMENTO DE TITULOS\r\nCliente 42\r\n")};
        // The store's clock is a lambda that holds its own copy of `quando`, so a receipt can be
        // registered on whatever day a test needs.
        auto conexao = std::make_shared<BancoDados::TConexao>(FBanco.Conectar());
        (void)Caixa::TArmazenamentoCaixaFireDAC(conexao, [quando] { return quando; }).Registrar(p);
        // The id goes back to the caller, which needs it for updates and for the messages that
        // name the receipt.
        return id;
    }
    static Vendas::TIdentidadeIntermediadorPagamento Intermediador() {
        return {QStringLiteral("STONE"), QStringLiteral("Stone Pagamentos"), QStringLiteral("11222333000181"),
                QStringLiteral("EST-1"), 1};
    }
    // The end day is left out: the default period covers 20 March alone.
    QList<TPagamentoArquivoSC> Coletar(QDate inicio = QDate(2026, 3, 20), QDate fim = QDate(2026, 3, 21)) {
        // The collector accepts only a read-only snapshot. A new one is opened on each call, so it
        // sees what Registrar and Sql committed before it.
        BancoDados::TTransacao tx = FConexao->IniciarTransacao({BancoDados::TIsolamento::Instantaneo, true, 0});
        return ColetarRecebimentosClienteSC(FConexao.get(), tx, inicio, fim);
    }
    // Changes rows directly, without the store, to produce states that the collector has to
    // refuse.
    void Sql(const QString& sql) {
        BancoDados::TTransacao tx = FConexao->IniciarTransacao();
        tx.Executar(sql);
        // Without this commit the snapshot opened by the next Coletar would not see the change.
        tx.Confirmar();
    }

    Kestro::Teste::TBancoTeste FBanco;
    Caixa::Teste::TTerminalCaixaTeste FTerminal;
    // Declared after FBanco, so it is destroyed before the database object it was opened from.
    std::shared_ptr<BancoDados::TConexao> FConexao;
};

TEST_F(RecebimentoClienteSC, DinheiroEPixViramDoisMovimentosDoTipoTres) {
    (void)Registrar(EmSC(QDate(2026, 3, 20), QTime(10, 0)));
    const QList<TPagamentoArquivoSC> m = Coletar();
    ASSERT_EQ(m.size(), 2);
    EXPECT_EQ(m[0].Meio, QStringLiteral("01"));
    EXPECT_TRUE(m[0].Intermediador.isEmpty());
    // The movement takes the line's net 30, not the 50 that came in before the 20 was given back.
    EXPECT_EQ(m[0].Valor, C("30"));
    EXPECT_EQ(m[0].TipoDocumento, 3);
    // The receipt's 10:00 is dropped: a movement is dated at midnight of its day.
    EXPECT_EQ(m[0].Data, QDateTime(QDate(2026, 3, 20), QTime(0, 0)));
    EXPECT_EQ(m[1].Meio, QStringLiteral("20"));
    EXPECT_EQ(m[1].Intermediador, QStringLiteral("STONE"));
    EXPECT_EQ(m[1].TipoDocumento, 3);
    // Another period: nothing.
    EXPECT_TRUE(Coletar(QDate(2026, 3, 21), QDate(2026, 3, 22)).isEmpty());
    // A default transaction is not the snapshot that the collector asks for, so it refuses before
    // returning anything.
    BancoDados::TTransacao escrita = FConexao->IniciarTransacao();
    EXPECT_EQ(MensagemDaFalha([&] {
                  (void)ColetarRecebimentosClienteSC(FConexao.get(), escrita, QDate(2026, 3, 20), QDate(2026, 3, 21));
              }),
              QStringLiteral("Recebimento SC exige snapshot somente leitura do coletor"));
}

TEST_F(RecebimentoClienteSC, ProjetadoDepoisDaMeiaNoitePassaSemContribuir) {
    (void)Registrar(EmSC(QDate(2026, 3, 19), QTime(23, 59, 59)));
    EXPECT_TRUE(Coletar().isEmpty());
    // Shows that the receipt does exist, so the empty result above comes from the period and not
    // from a failed registration.
    EXPECT_EQ(Coletar(QDate(2026, 3, 19), QDate(2026, 3, 20)).size(), 2);
}

// A receipt at 23:40 of 31 December in SC counts for that day whatever zone
// the computer runs in (each a child process with its own database).
TEST_F(RecebimentoClienteSC, DiaDeSantaCatarinaEmQualquerFusoDoComputador) {
    // True means the child processes have done the work, so this process leaves the body to them.
    if (Kestro::Teste::RodarEmCadaFusoDoComputador()) return;
    (void)Registrar(EmSC(QDate(2026, 12, 31), QTime(23, 40)));
    const QList<TPagamentoArquivoSC> m = Coletar(QDate(2026, 12, 31), QDate(2027, 1, 1));
    ASSERT_EQ(m.size(), 2);
    // At 23:40 in Santa Catarina it is already 02:40 of 1 January in UTC, so a day taken from a
    // UTC clock would be wrong by one day and one year.
    for (const TPagamentoArquivoSC& p : m)
        EXPECT_EQ(p.Data, QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
    // The neighbouring periods must both be empty, otherwise the receipt would count twice or on
    // the wrong day.
    EXPECT_TRUE(Coletar(QDate(2027, 1, 1), QDate(2027, 1, 2)).isEmpty());
    EXPECT_TRUE(Coletar(QDate(2026, 12, 30), QDate(2026, 12, 31)).isEmpty());
}

// The steps share one database and build on each other, so their order matters: each refusal
// starts from the state the previous step left.
TEST_F(RecebimentoClienteSC, RecusasDaColeta) {
    const QString a = Registrar(EmSC(QDate(2026, 3, 20), QTime(10, 0)), QStringLiteral("A-RECEBIMENTO"));
    const QString b = Registrar(EmSC(QDate(2026, 3, 20), QTime(11, 0)), QStringLiteral("B-RECEBIMENTO"));
    // The same second as A: its legacy rows can no longer be told apart.
    Sql(QStringLiteral("update TB_PDV_CAIXA set CRIADA_EM = (select CRIADA_EM from TB_PDV_CAIXA where ID = '") + a +
        QStringLiteral("') where ID = '") + b + u'\'');
    EXPECT_EQ(MensagemDaFalha([&] { (void)Coletar(); }), QStringLiteral("Recebimentos com projecao ambigua: ") + b);
    // Shifts only B's time in TB_PDV_CAIXA. Its legacy rows stay where they were, which is how the
    // two drift apart.
    const auto mover = [&](int horas) {
        Sql(QStringLiteral("update TB_PDV_CAIXA set CRIADA_EM = dateadd(%1 hour to CRIADA_EM) where ID = '")
                .arg(horas) +
            b + u'\'');
    };
    mover(1); // back at 11:00
    mover(1); // 12:00: B's legacy rows no longer sit where B projects them
    EXPECT_EQ(MensagemDaFalha([&] { (void)Coletar(); }),
              QStringLiteral("Recebimento ") + b +
                  QStringLiteral(": projecao do caixa ausente, duplicada ou divergente"));
    // B is at 11:00 again, in line with its legacy rows, and the collection works once more.
    mover(-1);
    const QList<TPagamentoArquivoSC> totais = Coletar();
    // Two receipts of two lines give two movements, not four: amounts are summed per means of
    // payment, 30 + 30 = 60 in cash and 20 + 20 = 40 in PIX.
    ASSERT_EQ(totais.size(), 2);
    EXPECT_EQ(totais[0].Valor, C("60"));
    EXPECT_EQ(totais[1].Valor, C("40"));
    // A legacy receipt nobody projected.
    Sql(QStringLiteral("insert into TB_CAIXA (ECF, DTHR_IMPRESSAO, ID_OPERADOR, TIPO, COO, GNF, ID_FINALIZADORA, "
                       "VALOR) values (3, null, 7, 'NF', 0, 0, 1, 5)"));
    // One unlinked row stops the whole collection, although A and B are still in order and the row
    // has no date.
    EXPECT_EQ(MensagemDaFalha([&] { (void)Coletar(); }),
              QStringLiteral("Recebimento de cliente antigo sem vinculo comprovado exige conciliacao antes de "
                             "exportar"));
}

// The amounts agree and the intermediary is present, so it is the means of payment itself that
// stops the collection, with the receipt named in the message.
TEST_F(RecebimentoClienteSC, CartaoDigitadoExigeConferencia) {
    const QString id =
        Registrar(EmSC(QDate(2026, 3, 20), QTime(10, 0)), NovoIdentificador(),
                  {{3, QStringLiteral("CARTAO"), C("30"), {QStringLiteral("03"), Intermediador(), C("30"), C("0")}}});
    EXPECT_EQ(MensagemDaFalha([&] { (void)Coletar(); }),
              QStringLiteral("Recebimento ") + id +
                  QStringLiteral(": meio exige conferencia especifica antes de integrar Outros/A2"));
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
