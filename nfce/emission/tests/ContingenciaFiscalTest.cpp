// Offline contingency periods on real Firebird, timed by the database clock.
#include <gtest/gtest.h>

#include "foundation/database/ErroBanco.h"
#include "nfce/emission/ContingenciaFiscalFireDAC.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"

namespace Kestro::PDV::Fiscal {
namespace {

using Kestro::Teste::CNPJFiscalTeste;

// Long enough to pass the reason check, so it serves as the default of Ativar and stays valid in
// the Recusas rows where another field must be the one refused.
const QString Motivo = QStringLiteral("Problemas tecnicos de comunicacao com a SEFAZ: tempo esgotado");

// Each test gets a new database from the schema template. FContingencia works on FConexao, while
// FDados seeds and inspects the tables through SQL and hands out further connections when a test
// needs a rival.
class ContingenciaFiscal : public ::testing::Test {
protected:
    void SetUp() override {
        FBanco = Kestro::Teste::TBancoTeste::Novo(Kestro::Teste::ModeloEsquema());
        FDados = std::make_unique<Kestro::Teste::TBancoFiscalTeste>(FBanco.Parametros());
        FConexao = FDados->NovaConexao();
        FContingencia = std::make_unique<TContingenciaFiscalFireDAC>(FConexao);
        // The counter row has to exist before a period can be opened or even asked for. Recusas
        // deletes it and both calls are refused.
        FDados->SemearNumeracao(10);
    }
    // Environment 2, series 1 and terminal 3 are fixed here. The state goes in as lower-case "sc"
    // on purpose: the first test reads "SC" back from the table.
    TPeriodoContingencia Ativar(const QString& motivo = Motivo) {
        return FContingencia->Ativar(CNPJFiscalTeste, 2, 1, 3, "sc", motivo);
    }
    // Asks for the same CNPJ, environment and series that Ativar opens. The result says whether to
    // emit offline now, and p receives the open period, or an empty ID when there is none.
    bool UsarOffline(TPeriodoContingencia& p) { return FContingencia->UsarOffline(CNPJFiscalTeste, 2, 1, p); }
    // The 30 s window ran out by the database clock.
    void PassarJanela() {
        // Moving the deadline to 1 ms before the database's own time ends the window without a
        // sleep. There is no where clause, so every period row is moved.
        FDados->Sql(QStringLiteral("update TB_PDV_CONTINGENCIA set PROXIMA_VERIFICACAO = dateadd(-1 millisecond to "
                                   "current_timestamp)"));
    }
    // Gives the text of the exception, or an empty string when f returns normally. A call that is
    // wrongly accepted therefore fails the comparison with the expected message.
    static QString Mensagem(const std::function<void()>& f) {
        try {
            f();
        } catch (const Exception& e) {
            return e.Mensagem();
        }
        return {};
    }

    // Members are destroyed in reverse order, so the period object and its connection go before
    // FDados, and the database goes last. Keep this order when adding members.
    Kestro::Teste::TBancoTeste FBanco;
    std::unique_ptr<Kestro::Teste::TBancoFiscalTeste> FDados;
    std::shared_ptr<BancoDados::TConexao> FConexao;
    std::unique_ptr<TContingenciaFiscalFireDAC> FContingencia;
};

TEST_F(ContingenciaFiscal, PeriodoComJanelaDeTrintaSegundosDoRelogioDoBanco) {
    TPeriodoContingencia p;
    EXPECT_FALSE(UsarOffline(p));
    EXPECT_TRUE(p.ID.isEmpty());
    const TPeriodoContingencia aberto = Ativar();
    EXPECT_EQ(aberto.Motivo, Motivo);
    EXPECT_TRUE(aberto.Inicio.isValid());
    EXPECT_EQ(Ativar(QStringLiteral("Outro motivo qualquer de contingencia")).ID, aberto.ID); // the first reason stays
    EXPECT_EQ(FDados->Valor(QStringLiteral("select UF from TB_PDV_CONTINGENCIA")).ComoTexto(), QStringLiteral("SC"));
    EXPECT_TRUE(UsarOffline(p));
    EXPECT_EQ(p.ID, aberto.ID);
    // Asking twice inside the window gives the same answer; a call does not use the window up.
    EXPECT_TRUE(UsarOffline(p));
    PassarJanela();
    EXPECT_FALSE(UsarOffline(p)); // one normal try ...
    EXPECT_EQ(p.ID, aberto.ID);   // ... still linked to the period
    // The UsarOffline call that returned false also set the next deadline. The remainder is
    // measured by the database clock: if 40 ms pass before this query, it reads 29960, inside the
    // accepted range of 29000 to 30000.
    const int janela = FDados
                           ->Valor(QStringLiteral("select datediff(millisecond from current_timestamp to "
                                                  "PROXIMA_VERIFICACAO) from TB_PDV_CONTINGENCIA"))
                           .ComoInteiro();
    EXPECT_GT(janela, 29000);
    EXPECT_LE(janela, 30000);
    EXPECT_TRUE(UsarOffline(p)); // ... and the next window is offline again
    FContingencia->Encerrar(aberto.ID);
    // p still holds the old ID from the call before, so the empty ID below shows that UsarOffline
    // resets its output when no period is open.
    EXPECT_FALSE(UsarOffline(p));
    EXPECT_TRUE(p.ID.isEmpty());
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_CONTINGENCIA"), QStringLiteral("ENCERRADA_EM is not null")), 1);
    FContingencia->Encerrar(aberto.ID); // closed already: nothing changes
    // An empty ID is accepted silently, whereas an ID that matches no row raises an error.
    FContingencia->Encerrar(QString());
    EXPECT_EQ(Mensagem([&] { FContingencia->Encerrar(QStringLiteral("NAO-EXISTE")); }),
              QStringLiteral("Periodo de contingencia nao encontrado"));
    // After closing, Ativar opens a new period and does not revive the old one. While a period was
    // open, it returned the existing one.
    EXPECT_NE(Ativar().ID, aberto.ID);
}

TEST_F(ContingenciaFiscal, Recusas) {
    // Each row breaks one value and keeps the other two valid: the state, the terminal, or a
    // reason of only 14 characters. All three share one message.
    const struct {
        const char* UF;
        int Terminal;
        QString Motivo;
    } casos[] = {{"RJ", 3, Motivo}, {"SC", 0, Motivo}, {"SC", 3, QString(14, u'x')}};
    for (const auto& c : casos)
        EXPECT_EQ(Mensagem([&] { (void)FContingencia->Ativar(CNPJFiscalTeste, 2, 1, c.Terminal, c.UF, c.Motivo); }),
                  QStringLiteral("UF, terminal ou motivo de contingencia invalidos"));
    FDados->Sql(QStringLiteral("delete from TB_PDV_FISCAL_NUMERACAO"));
    TPeriodoContingencia p;
    EXPECT_EQ(Mensagem([&] { (void)UsarOffline(p); }), QStringLiteral("Inicialize a numeracao antes da contingencia"));
    EXPECT_EQ(Mensagem([&] { (void)Ativar(); }), QStringLiteral("Inicialize a numeracao antes da contingencia"));
    // The transaction is opened on the connection that FContingencia uses. The counter row is
    // still missing, so getting this message and not the numbering one shows that the transaction
    // is checked first.
    BancoDados::TTransacao aberta = FConexao->IniciarTransacao();
    EXPECT_EQ(Mensagem([&] { (void)UsarOffline(p); }), QStringLiteral("Contingencia exige transacao propria"));
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_CONTINGENCIA")), 0);
}

// A second connection holds the counter row while Ativar needs it. The same thread releases the
// lock only after the catch, so an Ativar that waited without limit would hang the test.
TEST_F(ContingenciaFiscal, ContadorTravadoFalhaNaHora) {
    auto outra = FDados->NovaConexao();
    BancoDados::TTransacao trava = outra->IniciarTransacao();
    (void)trava.ConsultarRegistro(QStringLiteral("select ULTIMO_NUMERO from TB_PDV_FISCAL_NUMERACAO with lock"));
    try {
        (void)Ativar();
        ADD_FAILURE();
    } catch (const BancoDados::EBancoDados& e) {
        // The error must be recognisable as a lock conflict, so that a caller can tell it from
        // other database errors.
        EXPECT_TRUE(e.ConflitoBloqueio());
    }
    trava.Desfazer();
    // With the lock rolled back, the same connection opens the period, so the failed attempt left
    // nothing behind that blocks a retry.
    EXPECT_FALSE(Ativar().ID.isEmpty());
}

TEST_F(ContingenciaFiscal, ModoOfflineManualDoOperador) {
    FDados->Sql(QStringLiteral("delete from TB_PDV_FISCAL_NUMERACAO"));
    // With no counter row, the number has to come from the receipts already issued. Series 1
    // reached 130; the 900 below belongs to series 2 and is a day older.
    FDados->Sql(QStringLiteral("insert into TB_CUPOM (ECF, DT_EMISSAO, DFE_MODELO, DFE_SERIE, DFE_NUMERO) values "
                               "(3, current_timestamp, 65, 1, 130)"));
    FDados->Sql(QStringLiteral("insert into TB_CUPOM (ECF, DT_EMISSAO, DFE_MODELO, DFE_SERIE, DFE_NUMERO) values "
                               "(3, dateadd(-1 day to current_timestamp), 65, 2, 900)"));
    TArmazenamentoFiscalFireDAC armazenamento(FConexao);
    // The context brings 120 for series 1, but the receipt with 130 is higher, so the counter
    // starts at 130. Starting at 120 would hand out numbers already used.
    const TNumeracaoTerminalNFCe contexto{CNPJFiscalTeste, QStringLiteral("PR"), 2, 1, 120};
    // The flag true opens a manual period. The two callbacks supply operator 7 and terminal 3,
    // which end up in the stored reason and terminal column.
    InicializarNumeracaoNFCe(
        FConexao, armazenamento, contexto, true, [] { return 7; }, [] { return 3; });
    EXPECT_EQ(FDados->Valor(QStringLiteral("select ULTIMO_NUMERO from TB_PDV_FISCAL_NUMERACAO")).ComoInteiro(), 130);
    EXPECT_EQ(FDados
                  ->Valor(QStringLiteral("select MOTIVO || '/' || UF || '/' || TERMINAL from TB_PDV_CONTINGENCIA where "
                                         "ENCERRADA_EM is null"))
                  .ComoTexto(),
              QStringLiteral("Entrada manual em contingencia NFC-e pelo operador 7/PR/3"));
    // The same call with false closes the period: nothing stays active, but the row remains as
    // history with its closing time.
    InicializarNumeracaoNFCe(
        FConexao, armazenamento, contexto, false, [] { return 7; }, [] { return 3; });
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_CONTINGENCIA_ATIVA")), 0);
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_CONTINGENCIA"), QStringLiteral("ENCERRADA_EM is not null")), 1);
}

TEST_F(ContingenciaFiscal, DocumentoOfflineConfereOPeriodo) {
    const TPeriodoContingencia periodo = Ativar();
    const Kestro::Teste::TVendaFiscalTeste v = FDados->VendaConcluida();
    TArmazenamentoFiscalFireDAC armazenamento(FConexao);
    TReservaFiscal r;
    ASSERT_TRUE(armazenamento.TentarReservar(v.Pendencia, QStringLiteral("W"), 300, r));
    TNovoDocumentoFiscal novo = Kestro::Teste::NovoDocumentoTeste(1, 9);
    // ID and start agree with the stored period, so the justification alone causes the refusal
    // below.
    novo.IDPeriodoContingencia = periodo.ID;
    novo.InicioContingencia = periodo.Inicio;
    novo.Justificativa = QStringLiteral("Outra justificativa de contingencia");
    EXPECT_EQ(Mensagem([&] { (void)armazenamento.ObterOuCriarDocumento(r, novo); }),
              QStringLiteral("Inicio ou justificativa divergem do periodo persistido"));
    novo.Justificativa = periodo.Motivo;
    // The same reservation works once the justification is corrected, so the refusal did not
    // consume it.
    const TDocumentoFiscal d = armazenamento.ObterOuCriarDocumento(r, novo);
    EXPECT_EQ(d.IDPeriodoContingencia, periodo.ID);
    EXPECT_EQ(d.TipoEmissao, 9);
    // Only the series differs from the accepted document. Series 2 gets its own counter row, so
    // the refusal comes from the period, which was opened for series 1.
    TNovoDocumentoFiscal outroPeriodo = novo;
    outroPeriodo.Serie = 2;
    FDados->Sql(QStringLiteral("insert into TB_PDV_FISCAL_NUMERACAO (CNPJ, AMBIENTE, SERIE) values (:C, 2, 2)"),
                {{"C", CNPJFiscalTeste}});
    EXPECT_EQ(Mensagem([&] { (void)armazenamento.ObterOuCriarDocumento(r, outroPeriodo); }),
              QStringLiteral("Periodo de contingencia pertence a outra identidade fiscal"));
}

} // namespace
} // namespace Kestro::PDV::Fiscal
