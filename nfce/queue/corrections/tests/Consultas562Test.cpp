// The journal of the divergent key's query over a real database: one query
// at a time, never two within 61 s, stale situations refused, answers kept
// as evidence, and the row's diagnostic with its pause.
#include <gtest/gtest.h>

#include "foundation/core/Excecao.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/fiscal/GatewayRoteiro.h"
#include "nfce/queue/corrections/ConferenciaConflito562.h"
#include "nfce/queue/corrections/ConflitoNumeracao.h"
#include "nfce/queue/corrections/Consultas562FireDAC.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using Correcoes::TConsultas562FireDAC;
using Kestro::Teste::TBancoFiscalTeste;
using Kestro::Teste::TVendaFiscalTeste;

template <typename F>
QString Falha(F&& chamada) { return Kestro::Teste::MensagemDaFalha(std::forward<F>(chamada)); }

// Each test starts from a concluded sale whose document was rejected with 562 and whose pendency
// is stopped in INTERVENCAO. The store under test gets a connection of its own, so what it sees of
// the fixture's data is what was really committed.
class Consultas562 : public ::testing::Test {
protected:
    struct TPreparado {
        TVendaFiscalTeste Venda;
        TDocumentoFiscal Documento;
    };

    void SetUp() override {
        FBanco = Kestro::Teste::TBancoTeste::Novo(Kestro::Teste::ModeloEsquema());
        FDados = std::make_unique<TBancoFiscalTeste>(FBanco.Parametros());
        FConexao = FDados->NovaConexao();
        FArmazenamento = std::make_shared<TArmazenamentoFiscalFireDAC>(FConexao);
        FDados->SemearNumeracao(0);
        // Done before the first reservation, on the same connection the document store uses.
        GarantirTravaComunicacaoFiscal(*FConexao);
        // A prepared document of a concluded sale, then rejected with 562.
        FPreparado.Venda = FDados->VendaConcluida();
        TReservaFiscal reserva;
        ASSERT_TRUE(FArmazenamento->TentarReservar(FPreparado.Venda.Pendencia, "FILA-TESTE", 300, reserva));
        const TDocumentoFiscal d = FArmazenamento->ObterOuCriarDocumento(reserva, Kestro::Teste::NovoDocumentoTeste());
        const TXMLPreparadoFiscal x = FGateway.Preparar(d);
        FArmazenamento->GravarXMLPreparado(reserva, d.ID, x.Chave, x.XML);
        FPreparado.Documento = FArmazenamento->CarregarDocumento(d.ID);
        const QString chave = FPreparado.Documento.Chave;
        // Changes index 35, the first digit of the key's random code, so issuer, series and number
        // stay equal and only the code differs. A 4 there becomes 9, and a 9 becomes 1, so the
        // result can never equal the original key. The check digit at index 43 is left as it was.
        FDivergente = chave.left(35) + (chave.mid(35, 1) == "9" ? "1" : "9") + chave.mid(36);
        // The divergent key travels inside MENSAGEM; the last test changes this text to make the
        // check see another key.
        FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set ESTADO = 'REJEITADO', CSTAT = 562, MENSAGEM = :M "
                                   "where ID = :D"),
                    {{"M", "Rejeicao: Duplicidade de NF-e com diferenca na Chave de Acesso " + FDivergente},
                     {"D", FPreparado.Documento.ID}});
        // Clears the lease taken above, as if the worker had finished with the row; the tests then
        // work on a pendency that nobody holds.
        FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'INTERVENCAO', RESERVADA_POR = null, "
                                   "RESERVADA_ATE = null where ID = :P"),
                    {{"P", FPreparado.Venda.Pendencia}});
        FConsultas = std::make_unique<TConsultas562FireDAC>(FDados->NovaConexao());
    }
    // Read afresh at each call, so a test passes the current version, or adds 1 to it to play a
    // caller whose view is stale.
    int64_t Versao() {
        return FDados->Valor(QStringLiteral("select VERSAO_RESERVA from TB_PDV_FISCAL_PENDENCIA where ID = :P"),
                             {{"P", FPreparado.Venda.Pendencia}})
            .ComoInteiro64();
    }
    // Fixes the document, XML, version and environment to valid values, so a refusal can be traced
    // to the attempt or the key.
    bool Iniciar(const QString& tentativa, const QString& chave) {
        return FConsultas->IniciarConsulta562(FPreparado.Documento.ID, tentativa, chave, FPreparado.Documento.XMLPreparado,
                                              Versao(), Kestro::Teste::AmbienteFiscalTeste);
    }
    // Moves the journal back in time instead of sleeping. It has no where clause, so it ages all
    // rows, and repeated calls add up: 30 and then 31 make the first query 61 s old. Both columns
    // move together to keep the lease consistent with the start.
    void EnvelhecerConsultas(int segundos) {
        FDados->Sql(QStringLiteral("update TB_PDV_FISC_CONS_562 set INICIADA_EM = dateadd(-%1 second to INICIADA_EM), "
                                   "RESERVADA_ATE = dateadd(-%1 second to RESERVADA_ATE)")
                        .arg(segundos));
    }
    // The content depends on cstat alone, so two calls with one cstat give equal answers and a
    // different cstat gives a conflicting one. The tests on repeated answers rely on this.
    TRetornoFiscal Resposta(int cstat) {
        TRetornoFiscal r;
        r.Chave = FDivergente;
        r.CStat = cstat;
        r.XML = QStringLiteral("<retConsSitNFe><cStat>%1</cStat></retConsSitNFe>").arg(cstat);
        r.Mensagem = QStringLiteral("Resposta %1").arg(cstat);
        return r;
    }

    Kestro::Teste::TBancoTeste FBanco;
    std::unique_ptr<TBancoFiscalTeste> FDados;
    std::shared_ptr<BancoDados::TConexao> FConexao;
    std::shared_ptr<TArmazenamentoFiscalFireDAC> FArmazenamento;
    TGatewayRoteiro FGateway;
    TPreparado FPreparado;
    QString FDivergente;
    std::unique_ptr<TConsultas562FireDAC> FConsultas;
};

TEST_F(Consultas562, UmaConsultaPorVezEIntervaloDe61Segundos) {
    const QString primeira = NovoIdentificadorFiscal();
    EXPECT_TRUE(Iniciar(primeira, FDivergente));
    EXPECT_FALSE(Iniciar(primeira, FDivergente)); // the same query: journaled once
    EXPECT_FALSE(Iniciar(NovoIdentificadorFiscal(), FDivergente)); // still running
    EXPECT_EQ(FDados->Contar("TB_PDV_FISC_CONS_562"), 1);

    EnvelhecerConsultas(30); // started 30 s ago, concluded: 31 s more to wait
    EXPECT_TRUE(FConsultas->ConcluirConsulta562(primeira, Resposta(217)));
    try {
        (void)Iniciar(NovoIdentificadorFiscal(), FDivergente);
        FAIL() << "consulta aceita antes de 61 s";
    } catch (const EComunicacaoFiscalAdiada& e) {
        EXPECT_EQ(e.Mensagem(), "Aguarde o intervalo da consulta da chave divergente.");
        // Of the 61 s, 30 have passed, which leaves 31; 30 is accepted too because the clock may
        // tick between the two statements.
        EXPECT_GE(e.Segundos(), 30);
        EXPECT_LE(e.Segundos(), 31);
    }
    // 30 + 31 = 61 s since the first query started, the earliest moment at which a new one is
    // taken.
    EnvelhecerConsultas(31);
    EXPECT_TRUE(Iniciar(NovoIdentificadorFiscal(), FDivergente));

    // One started 5 minutes ago and never concluded no longer blocks.
    EnvelhecerConsultas(300);
    EXPECT_TRUE(Iniciar(NovoIdentificadorFiscal(), FDivergente));
    // One row each for the first query, the one after 61 s and the one after the abandoned query;
    // the refused attempts left none.
    EXPECT_EQ(FDados->Contar("TB_PDV_FISC_CONS_562"), 3);
}

TEST_F(Consultas562, SituacaoMudadaERespostasGuardadas) {
    const QString chave = FPreparado.Documento.Chave;
    // Index 25 is the first of the nine number digits: 000000123 becomes 900000123, a key of
    // another document and not a variant of this one.
    const QString outroNumero = chave.left(25) + (chave.mid(25, 1) == "9" ? "1" : "9") + chave.mid(26);
    EXPECT_FALSE(Correcoes::ChaveDivergenteComparavel(chave, outroNumero)); // never reaches the store from the queue
    // The store refuses the key by itself, so a caller that skips ChaveDivergenteComparavel still
    // cannot journal it.
    EXPECT_EQ(Falha([&] { (void)Iniciar(NovoIdentificadorFiscal(), outroNumero); }),
              "Pendencia 562 mudou antes da consulta");
    // Keeps the length at 44, so the letter is the only thing wrong with the key.
    EXPECT_EQ(Falha([&] { (void)Iniciar(NovoIdentificadorFiscal(), FDivergente.left(43) + "X"); }),
              "Chave da consulta 562 invalida");
    // Both refusals must come before anything is written.
    EXPECT_EQ(FDados->Contar("TB_PDV_FISC_CONS_562"), 0);

    const QString t = NovoIdentificadorFiscal();
    EXPECT_TRUE(Iniciar(t, FDivergente));
    // Another worker moved the row on: the answer is kept but not current.
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set VERSAO_RESERVA = VERSAO_RESERVA + 1"));
    EXPECT_FALSE(FConsultas->ConcluirConsulta562(t, Resposta(100)));
    // Repeating the identical answer is harmless: no exception, and still false because the row
    // has moved on.
    EXPECT_FALSE(FConsultas->ConcluirConsulta562(t, Resposta(100)));
    // An answer already kept is evidence, so a different one for the same attempt is refused and
    // the 100 checked below stays.
    EXPECT_EQ(Falha([&] { (void)FConsultas->ConcluirConsulta562(t, Resposta(101)); }),
              "Resposta 562 ja gravada com outro conteudo");
    EXPECT_EQ(FDados->Valor("select CSTAT from TB_PDV_FISC_CONS_562").ComoInteiro(), 100);
    // Same status and XML as the stored answer, so the key is the only possible reason for the
    // refusal.
    TRetornoFiscal outraChave = Resposta(100);
    outraChave.Chave = chave;
    EXPECT_EQ(Falha([&] { (void)FConsultas->ConcluirConsulta562(t, outraChave); }),
              "Retorno da consulta 562 pertence a outra chave");
}

TEST_F(Consultas562, DiagnosticoDaChaveSemComprovacao) {
    const QString diagnostico = QString(Correcoes::MarcadorChave562) +
                                "Chave divergente sem comprovacao; analisar com supervisor.";
    auto conexao = FDados->NovaConexao();
    // Each call commits its own unit of work, so the reads on the other connection see the
    // outcome. The version is the guard that the update depends on.
    const auto registrar = [&](int64_t versao) {
        Vendas::TUnidadeTrabalho u(*conexao, nullptr);
        Correcoes::RegistrarDiagnosticoIntervencao(u, FPreparado.Venda.Pendencia, diagnostico, versao,
                                                   Correcoes::PausaDiagnostico562);
        u.Confirmar();
    };
    registrar(Versao() + 1); // a row that changed is left alone
    EXPECT_NE(FDados->Valor("select coalesce(ULTIMO_ERRO, '') from TB_PDV_FISCAL_PENDENCIA").ComoTexto(), diagnostico);
    registrar(Versao());
    EXPECT_EQ(FDados->Valor("select ULTIMO_ERRO from TB_PDV_FISCAL_PENDENCIA").ComoTexto(), diagnostico);
    // The pause is 300 s; the lower bound of 298 allows for the time the test itself takes.
    const int segundos = FDados->SegundosAteProximaExecucao(FPreparado.Venda.Pendencia);
    EXPECT_GE(segundos, 298);
    EXPECT_LE(segundos, 300);

    // A row already marked [AUTOREG] must keep that prefix while the text after it is replaced.
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ULTIMO_ERRO = '[AUTOREG] bloqueio anterior'"));
    registrar(Versao());
    EXPECT_EQ(FDados->Valor("select ULTIMO_ERRO from TB_PDV_FISCAL_PENDENCIA").ComoTexto(), "[AUTOREG] " + diagnostico);
}

// Runs the whole check with a scripted query and counts the calls, since whether SEFAZ was asked
// matters as much as the text left on the row.
TEST_F(Consultas562, ConferenciaDoConflitoNaFila) {
    int consultas = 0;
    TRetornoFiscal resposta = Resposta(108); // service paralysed
    Correcoes::TOperacoesConflito562 op;
    // Captures resposta by reference, so assigning to it later changes what the next query
    // returns.
    op.ConsultarProtocolo = [&](const QString&) {
        ++consultas;
        return resposta;
    };
    const auto ultimoErro = [&] { return FDados->Valor("select ULTIMO_ERRO from TB_PDV_FISCAL_PENDENCIA").ComoTexto(); };
    // Operator 0 is used where the outcome is expected on the row, and 7 where the text must come
    // back as an exception.
    const auto conferir = [&](int operador) {
        return Correcoes::ConferirConflito562(FDados->NovaConexao(), FPreparado.Venda.Venda,
                                              Kestro::Teste::AmbienteFiscalTeste, operador, false, op);
    };

    // An unavailable answer is recorded without the marker: the queue tries again.
    EXPECT_TRUE(conferir(0));
    EXPECT_EQ(consultas, 1);
    EXPECT_EQ(ultimoErro(), "Consulta da chave divergente indisponivel. O PDV tentara novamente.");
    EXPECT_EQ(FDados->Valor("select CSTAT from TB_PDV_FISC_CONS_562").ComoInteiro(), 108);

    // Within 61 s of that query the check waits and says so, without querying.
    EXPECT_TRUE(conferir(0));
    EXPECT_EQ(consultas, 1);
    EXPECT_EQ(ultimoErro(), "Aguarde o intervalo da consulta da chave divergente.");

    // Authorised, but no proven local XML: the supervisor gets the text alone.
    EnvelhecerConsultas(61);
    resposta = Resposta(100);
    resposta.Protocolo = "135260000000009";
    EXPECT_EQ(Falha([&] { (void)conferir(7); }),
              "Chave divergente autorizada na SEFAZ. Confira o XML autorizado antes de vincular ou reemitir.");
    EXPECT_EQ(consultas, 2);

    // A divergent key with another number is never queried.
    const QString chave = FPreparado.Documento.Chave;
    const QString outroNumero = chave.left(25) + (chave.mid(25, 1) == "9" ? "1" : "9") + chave.mid(26);
    FDados->Sql("update TB_PDV_FISCAL_DOCUMENTO set MENSAGEM = :M", {{"M", "Rejeicao 562 " + outroNumero}});
    // Ages the journal again so that the 61 s interval cannot be the reason why the count stays at
    // 2.
    EnvelhecerConsultas(61);
    EXPECT_TRUE(conferir(0));
    EXPECT_EQ(consultas, 2);
    EXPECT_EQ(ultimoErro(), "[CHAVE562] Chave divergente sem comprovacao; analisar com supervisor.");
    const int segundos = FDados->SegundosAteProximaExecucao(FPreparado.Venda.Pendencia);
    EXPECT_GE(segundos, 298);
    EXPECT_LE(segundos, 300);
    // A sale the database does not know has no conflict to check, so the result is false and not
    // an error.
    EXPECT_FALSE(Correcoes::ConferirConflito562(FDados->NovaConexao(), "OUTRA", Kestro::Teste::AmbienteFiscalTeste, 0,
                                                false, op));
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
