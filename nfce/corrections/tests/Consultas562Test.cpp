// The journal of the divergent key's query over a real database: one query
// at a time, never two within 61 s, stale situations refused, answers kept
// as evidence, and the row's diagnostic with its pause.
#include <gtest/gtest.h>

#include "foundation/core/Excecao.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/fiscal/GatewayRoteiro.h"
#include "nfce/corrections/ConferenciaConflito562.h"
#include "nfce/corrections/ConflitoNumeracao.h"
#include "nfce/corrections/Consultas562FireDAC.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using Correcoes::TConsultas562FireDAC;
using Kestro::Teste::TBancoFiscalTeste;
using Kestro::Teste::TVendaFiscalTeste;

// Gives the message of the exception the call raises, so that refusals are told apart by their
// exact text and not only by their type.
template <typename F>
QString Falha(F&& chamada) { return Kestro::Teste::MensagemDaFalha(std::forward<F>(chamada)); }

// Each test starts from one sale that went through the real fiscal store up to a prepared document
// and was then set by SQL to rejected 562, waiting for intervention. The query journal works on a
// connection of its own, while the store shares FConexao with the tests that open a unit of work
// on it.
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
        GarantirTravaComunicacaoFiscal(*FConexao);
        // A prepared document of a concluded sale, then rejected with 562.
        Kestro::Teste::TOpcoesVendaFiscal comCupom;
        comCupom.Cupom = true;
        FPreparado.Venda = FDados->VendaConcluida(comCupom);
        TReservaFiscal reserva;
        // The order is bound by what each call needs: the reservation opens the document, the
        // document gives the gateway the data for its key, and the key and XML are stored under
        // the same reservation. The document is read again afterwards because d was returned
        // before it had a key.
        ASSERT_TRUE(FArmazenamento->TentarReservar(FPreparado.Venda.Pendencia, "FILA-TESTE", 300, reserva));
        const TDocumentoFiscal d = FArmazenamento->ObterOuCriarDocumento(reserva, Kestro::Teste::NovoDocumentoTeste());
        const TXMLPreparadoFiscal x = FGateway.Preparar(d);
        FArmazenamento->GravarXMLPreparado(reserva, d.ID, x.Chave, x.XML);
        FPreparado.Documento = FArmazenamento->CarregarDocumento(d.ID);
        const QString chave = FPreparado.Documento.Chave;
        // Index 35 is the first of the eight cNF digits. A 9 there becomes 1 and any other digit
        // becomes 9, so the result always differs from the document's key: cNF 12345678 turns into
        // 92345678. The 35 digits before it stay equal, which makes the key comparable; the check
        // digit is copied, not recalculated.
        FDivergente = chave.left(35) + (chave.mid(35, 1) == "9" ? "1" : "9") + chave.mid(36);
        // The divergent key is stored only inside this message; the document keeps its own key and
        // XML.
        FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set ESTADO = 'REJEITADO', CSTAT = 562, MENSAGEM = :M "
                                   "where ID = :D"),
                    {{"M", "Rejeicao: Duplicidade de NF-e com diferenca na Chave de Acesso " + FDivergente},
                     {"D", FPreparado.Documento.ID}});
        // The reservation columns are emptied with the change to INTERVENCAO, so the row is held
        // by no worker; VERSAO_RESERVA stays, and the tests use it as the version a caller has
        // read.
        FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'INTERVENCAO', RESERVADA_POR = null, "
                                   "RESERVADA_ATE = null where ID = :P"),
                    {{"P", FPreparado.Venda.Pendencia}});
        FConsultas = std::make_unique<TConsultas562FireDAC>(FDados->NovaConexao());
    }
    // Read from the row at every call, since linking and resolving raise it by one. A test that
    // needs an outdated caller passes this value plus one or keeps an earlier one.
    int64_t Versao() {
        return FDados->Valor(QStringLiteral("select VERSAO_RESERVA from TB_PDV_FISCAL_PENDENCIA where ID = :P"),
                             {{"P", FPreparado.Venda.Pendencia}})
            .ComoInteiro64();
    }
    // The attempt id and the key are the only things that vary; document, XML and version are the
    // current ones, so a refusal comes from these two or from the journal's rows. True means the
    // query was journaled and may go out, false that it was already there or another is running.
    bool Iniciar(const QString& tentativa, const QString& chave) {
        return FConsultas->IniciarConsulta562(FPreparado.Documento.ID, tentativa, chave, FPreparado.Documento.XMLPreparado,
                                              Versao(), Kestro::Teste::AmbienteFiscalTeste);
    }
    // Moves the start and the reservation limit of every row into the past by the same amount
    // instead of waiting. Calls add up: 30 and then 31 make a query 61 seconds old.
    void EnvelhecerConsultas(int segundos) {
        FDados->Sql(QStringLiteral("update TB_PDV_FISC_CONS_562 set INICIADA_EM = dateadd(-%1 second to INICIADA_EM), "
                                   "RESERVADA_ATE = dateadd(-%1 second to RESERVADA_ATE)")
                        .arg(segundos));
    }
    // Tipo and Protocolo are not filled in, so an answer 100 from here has no protocol until a
    // test adds one.
    TRetornoFiscal Resposta(int cstat) {
        TRetornoFiscal r;
        r.Chave = FDivergente;
        r.CStat = cstat;
        r.XML = QStringLiteral("<retConsSitNFe><cStat>%1</cStat></retConsSitNFe>").arg(cstat);
        r.Mensagem = QStringLiteral("Resposta %1").arg(cstat);
        return r;
    }

    // Declared first and so destroyed last: the connections of the members below are gone before
    // the database object.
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
        // The wait is 61 less the 30 seconds already aged, 31; one second may pass while the test
        // runs, hence 30 is accepted too.
        EXPECT_GE(e.Segundos(), 30);
        EXPECT_LE(e.Segundos(), 31);
    }
    EnvelhecerConsultas(31);
    EXPECT_TRUE(Iniciar(NovoIdentificadorFiscal(), FDivergente));

    // One started 5 minutes ago and never concluded no longer blocks.
    EnvelhecerConsultas(300);
    EXPECT_TRUE(Iniciar(NovoIdentificadorFiscal(), FDivergente));
    // One row for each start that returned true; the repeated, the simultaneous and the early one
    // left nothing behind.
    EXPECT_EQ(FDados->Contar("TB_PDV_FISC_CONS_562"), 3);
}

TEST_F(Consultas562, SituacaoMudadaERespostasGuardadas) {
    const QString chave = FPreparado.Documento.Chave;
    // Index 25 is the first of the nine digits of the number, so this key names another document,
    // where FDivergente only has another cNF.
    const QString outroNumero = chave.left(25) + (chave.mid(25, 1) == "9" ? "1" : "9") + chave.mid(26);
    EXPECT_FALSE(Correcoes::ChaveDivergenteComparavel(chave, outroNumero)); // never reaches the store from the queue
    EXPECT_EQ(Falha([&] { (void)Iniciar(NovoIdentificadorFiscal(), outroNumero); }),
              "Pendencia 562 mudou antes da consulta");
    // Still 44 characters, but the last is not a digit: the form of the key is refused with its
    // own message.
    EXPECT_EQ(Falha([&] { (void)Iniciar(NovoIdentificadorFiscal(), FDivergente.left(43) + "X"); }),
              "Chave da consulta 562 invalida");
    EXPECT_EQ(FDados->Contar("TB_PDV_FISC_CONS_562"), 0);

    const QString t = NovoIdentificadorFiscal();
    EXPECT_TRUE(Iniciar(t, FDivergente));
    // Another worker moved the row on: the answer is kept but not current.
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set VERSAO_RESERVA = VERSAO_RESERVA + 1"));
    // False here does not mean that the answer was lost: it is stored, but the version has moved,
    // so the caller must not act on it. Repeating the same answer changes nothing and gives false
    // again, while another status for the same attempt raises and the stored 100 stays.
    EXPECT_FALSE(FConsultas->ConcluirConsulta562(t, Resposta(100)));
    EXPECT_FALSE(FConsultas->ConcluirConsulta562(t, Resposta(100)));
    EXPECT_EQ(Falha([&] { (void)FConsultas->ConcluirConsulta562(t, Resposta(101)); }),
              "Resposta 562 ja gravada com outro conteudo");
    EXPECT_EQ(FDados->Valor("select CSTAT from TB_PDV_FISC_CONS_562").ComoInteiro(), 100);
    TRetornoFiscal outraChave = Resposta(100);
    outraChave.Chave = chave;
    EXPECT_EQ(Falha([&] { (void)FConsultas->ConcluirConsulta562(t, outraChave); }),
              "Retorno da consulta 562 pertence a outra chave");
}

TEST_F(Consultas562, DiagnosticoDaChaveSemComprovacao) {
    const QString diagnostico = QString(Correcoes::MarcadorChave562) +
                                "Chave divergente sem comprovacao; analisar com supervisor.";
    auto conexao = FDados->NovaConexao();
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
    const int segundos = FDados->SegundosAteProximaExecucao(FPreparado.Venda.Pendencia);
    EXPECT_GE(segundos, 298);
    EXPECT_LE(segundos, 300);

    // The [AUTOREG] mark of an earlier text survives and only what follows it is replaced:
    // "[AUTOREG] bloqueio anterior" becomes "[AUTOREG] [CHAVE562] Chave divergente" and the rest
    // of the diagnostic.
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ULTIMO_ERRO = '[AUTOREG] bloqueio anterior'"));
    registrar(Versao());
    EXPECT_EQ(FDados->Valor("select ULTIMO_ERRO from TB_PDV_FISCAL_PENDENCIA").ComoTexto(), "[AUTOREG] " + diagnostico);
}

TEST_F(Consultas562, ConferenciaDoConflitoNaFila) {
    int consultas = 0;
    TRetornoFiscal resposta = Resposta(108); // service paralysed
    Correcoes::TOperacoesConflito562 op;
    // Counts the calls and returns whatever resposta holds at that moment, as it is captured by
    // reference; the test changes the authority's answer by assigning to it. No other operation is
    // filled in, so nothing can supply a proven XML or re-issue the sale.
    op.ConsultarProtocolo = [&](const QString&) {
        ++consultas;
        return resposta;
    };
    const auto ultimoErro = [&] { return FDados->Valor("select ULTIMO_ERRO from TB_PDV_FISCAL_PENDENCIA").ComoTexto(); };
    // Operator 0 stands for the queue, whose outcome is read from ULTIMO_ERRO; with an operator,
    // 7, the refusal is raised to the person instead. The result is true while the conflict stays
    // on the sale.
    const auto conferir = [&](int operador) {
        return Correcoes::ConferirConflito562(FDados->NovaConexao(), FPreparado.Venda.Venda,
                                              Kestro::Teste::AmbienteFiscalTeste, operador, false, op);
    };

    // An unavailable answer is recorded without the marker: the queue tries again.
    EXPECT_TRUE(conferir(0));
    EXPECT_EQ(consultas, 1);
    EXPECT_EQ(ultimoErro(), "Consulta da chave divergente indisponivel. O PDV tentara novamente.");
    // The answer is journaled even though it settles nothing, and this query starts the 61
    // seconds.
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
    // The new message carries a key with another number. The queries are aged as well, so that the
    // interval cannot be what keeps the count at 2; it is the key that is refused, and the marker
    // and the pause are written.
    FDados->Sql("update TB_PDV_FISCAL_DOCUMENTO set MENSAGEM = :M", {{"M", "Rejeicao 562 " + outroNumero}});
    EnvelhecerConsultas(61);
    EXPECT_TRUE(conferir(0));
    EXPECT_EQ(consultas, 2);
    EXPECT_EQ(ultimoErro(), "[CHAVE562] Chave divergente sem comprovacao; analisar com supervisor.");
    const int segundos = FDados->SegundosAteProximaExecucao(FPreparado.Venda.Pendencia);
    EXPECT_GE(segundos, 298);
    EXPECT_LE(segundos, 300);
    EXPECT_FALSE(Correcoes::ConferirConflito562(FDados->NovaConexao(), "OUTRA", Kestro::Teste::AmbienteFiscalTeste, 0,
                                                false, op));
}

// The answer of a query that found the divergent key authorised.
TRetornoFiscal Autorizada(const QString& chave) {
    TRetornoFiscal r;
    // Has the type, key and protocol that the refusals below spoil one at a time. The XML is a
    // shell with the key in its Id, enough for the store, which keeps it as given.
    r.Tipo = rfAutorizado;
    r.CStat = 100;
    r.Chave = chave;
    r.XML = QStringLiteral("<nfeProc><NFe><infNFe Id=\"NFe%1\"/></NFe></nfeProc>").arg(chave);
    r.Protocolo = QStringLiteral("135260000000042");
    r.Mensagem = QStringLiteral("Autorizado o uso da NF-e");
    r.RecebidoEm = QDateTime::currentDateTime();
    return r;
}

TEST_F(Consultas562, VinculoDoSupervisorAChaveAutorizada) {
    const TDocumentoFiscal& d = FPreparado.Documento;
    const QString motivo = QStringLiteral("  XML autorizado conferido com a venda  ");
    const auto vincular = [&](int64_t versao, int operador, const QString& m, const TRetornoFiscal& r) {
        // Passes what the supervisor's screen had read: the rejected key, the XML and the version,
        // which tells the store whether the row changed meanwhile.
        FConsultas->VincularChave562(FPreparado.Venda.Venda, d.ID, d.Chave, d.XMLPreparado, m, versao,
                                     Kestro::Teste::TerminalFiscalTeste, operador, r);
    };
    const TRetornoFiscal ok = Autorizada(FDivergente);
    TRetornoFiscal semProtocolo = ok, naoAutorizada = ok, mesmaChave = ok, outroNumero = ok;
    semProtocolo.Protocolo.clear();
    naoAutorizada.Tipo = rfDesconhecido;
    mesmaChave.Chave = d.Chave;
    outroNumero.Chave = d.Chave.left(25) + (d.Chave.mid(25, 1) == "9" ? "1" : "9") + d.Chave.mid(26);
    struct Caso {
        int Operador;
        QString Motivo;
        TRetornoFiscal Retorno;
    };
    // Six cases with one defect each: no operator, a short reason, no protocol, an answer not
    // authorised, the document's own key, a key of another number. The version is current in all
    // of them, so the refusal is the evidence's.
    for (const Caso& c : {Caso{0, motivo, ok}, Caso{7, "curto demais", ok}, Caso{7, motivo, semProtocolo},
                          Caso{7, motivo, naoAutorizada}, Caso{7, motivo, mesmaChave}, Caso{7, motivo, outroNumero}})
        EXPECT_EQ(Falha([&] { vincular(Versao(), c.Operador, c.Motivo, c.Retorno); }),
                  "Evidencia fiscal incompleta para confirmar vinculo");

    // Another worker raised the version after the supervisor's screen read it.
    EXPECT_EQ(Falha([&] { vincular(Versao() + 1, 7, motivo, ok); }),
              "Pendencia mudou durante a consulta; atualize a tela");
    // The authorised key already on another terminal's coupon.
    FDados->Sql(QStringLiteral("insert into TB_CUPOM (ECF, DT_EMISSAO, SITUACAO, DFE_CHAVE) values (9, "
                               "current_timestamp, 'F', :K)"),
                {{"K", FDivergente}});
    EXPECT_EQ(Falha([&] { vincular(Versao(), 7, motivo, ok); }),
              "Documento mudou ou a chave ja pertence a outro cupom");
    FDados->Sql(QStringLiteral("delete from TB_CUPOM where ECF = 9"));
    EXPECT_EQ(FDados->Contar("TB_PDV_VINCULO_562"), 0);

    const int64_t versao = Versao();
    vincular(versao, 7, motivo, ok);
    EXPECT_EQ(Versao(), versao + 1);
    EXPECT_EQ(FDados->Valor("select ESTADO from TB_PDV_FISCAL_PENDENCIA").ComoTexto(), "CONCLUIDA");
    const auto doc = FArmazenamento->CarregarDocumento(d.ID);
    EXPECT_EQ(doc.Estado, "AUTORIZADO");
    EXPECT_EQ(doc.Chave, FDivergente);
    // The document takes over the authorised identity, so its numeric code is read from indexes 35
    // to 42 of that key.
    EXPECT_EQ(doc.CNF, FDivergente.mid(35, 8).toInt());
    EXPECT_EQ(doc.XMLAutorizado, ok.XML);
    EXPECT_EQ(doc.Protocolo, ok.Protocolo);
    EXPECT_EQ(FDados->Valor("select MOTIVO from TB_PDV_VINCULO_562").ComoTexto(), motivo.trimmed());
    EXPECT_EQ(FDados->Valor("select CHAVE_REJEITADA from TB_PDV_VINCULO_562").ComoTexto(), d.Chave);
    // The link row keeps the rejected key and XML as evidence, since the document's own key has
    // just been replaced.
    EXPECT_EQ(FDados->Valor("select XML_REJEITADO from TB_PDV_VINCULO_562").ComoTexto(), d.XMLPreparado);
    EXPECT_EQ(FDados->Valor("select DFE_CHAVE || '/' || DFE_PROTOCOLO || '/' || DFE_STATUS from TB_CUPOM").ComoTexto(),
              FDivergente + "/" + ok.Protocolo + "/100");
    EXPECT_EQ(FDados->Contar("TB_PDV_FISCAL_IMPRESSAO", "ID_DOCUMENTO = :D", {{"D", d.ID}}), 1);
    // The screen that still holds the old version is refused.
    EXPECT_EQ(Falha([&] { vincular(versao, 7, motivo, ok); }), "Pendencia mudou durante a consulta; atualize a tela");
}

TEST_F(Consultas562, ResolucaoDoConflitoPeloBanco) {
    const TDocumentoFiscal& d = FPreparado.Documento;
    const QString justificativa = QStringLiteral("Numero usado por outro cupom na SEFAZ");
    const auto resolver = [&](int terminal, int operador, const QString& acao, const QString& texto) {
        // A refusal leaves before Confirmar, so the unit of work ends unconfirmed and the refused
        // cases below leave version and resolution table as they were.
        Vendas::TUnidadeTrabalho u(*FConexao, nullptr);
        Correcoes::ResolverConflitoNumeracao(u, FPreparado.Venda.Venda, terminal, operador, acao, texto);
        u.Confirmar();
    };
    const int ultimo = FDados->Valor("select ULTIMO_NUMERO from TB_PDV_FISCAL_NUMERACAO").ComoInteiro();
    const int64_t versao = Versao();
    const int terminal = Kestro::Teste::TerminalFiscalTeste;
    struct Caso {
        int Terminal, Operador;
        const char* Acao;
        QString Texto;
        const char* Falha;
    };
    for (const Caso& c : {
             Caso{terminal, 7, "VINCULAR", justificativa, "Vinculo da chave exige a conferencia do XML autorizado"},
             Caso{terminal, 7, "APAGAR", justificativa, "Acao de conflito de numeracao invalida"},
             Caso{terminal, 0, "REEMITIR", justificativa, "Operador obrigatorio"},
             Caso{terminal, 7, "REEMITIR", "   curta     ", "Informe uma justificativa de 15 a 255 caracteres"},
             Caso{terminal, 7, "REEMITIR", QString(256, 'x'), "Informe uma justificativa de 15 a 255 caracteres"},
             Caso{terminal + 1, 7, "REEMITIR", justificativa, "Venda sem conflito de numeracao neste terminal"},
         })
        EXPECT_EQ(Falha([&] { resolver(c.Terminal, c.Operador, c.Acao, c.Texto); }), c.Falha) << c.Acao;
    // ENCERRAR is refused in environment 1, production in the NF-e layout; the row is set back
    // before the checks that nothing changed.
    FDados->Sql("update TB_PDV_FISCAL_DOCUMENTO set AMBIENTE = 1");
    EXPECT_EQ(Falha([&] { resolver(terminal, 7, "ENCERRAR", justificativa); }),
              "Encerramento do conflito somente em homologacao");
    FDados->Sql("update TB_PDV_FISCAL_DOCUMENTO set AMBIENTE = :A", {{"A", Kestro::Teste::AmbienteFiscalTeste}});
    EXPECT_EQ(Versao(), versao);
    EXPECT_EQ(FDados->Contar("TB_PDV_CONFLITO_RESOLUCAO"), 0);

    // Re-issued: the same document (one normal document per row) under the
    // next number; what it was stays on the resolution record.
    resolver(terminal, 7, "REEMITIR", justificativa);
    EXPECT_EQ(Versao(), versao + 1);
    EXPECT_EQ(FDados->Valor("select ESTADO from TB_PDV_FISCAL_PENDENCIA").ComoTexto(), "PENDENTE");
    EXPECT_LE(FDados->SegundosAteProximaExecucao(FPreparado.Venda.Pendencia), 0);
    const TDocumentoFiscal novo = FArmazenamento->CarregarDocumento(d.ID);
    EXPECT_EQ(novo.Estado, "RESERVADO");
    EXPECT_EQ(novo.Numero, ultimo + 1);
    EXPECT_NE(novo.CNF, d.CNF);
    // The empty key and XML force a new preparation; the old ones would still carry the number in
    // conflict.
    EXPECT_TRUE(novo.Chave.isEmpty());
    EXPECT_TRUE(novo.XMLPreparado.isEmpty());
    EXPECT_EQ(FDados->Valor("select ULTIMO_NUMERO from TB_PDV_FISCAL_NUMERACAO").ComoInteiro(), ultimo + 1);
    EXPECT_EQ(FDados
                  ->Valor("select CHAVE_ANTERIOR || '/' || NUMERO_ANTERIOR || '/' || NUMERO_NOVO || '/' || OPERADOR "
                          "|| '/' || JUSTIFICATIVA from TB_PDV_CONFLITO_RESOLUCAO")
                  .ComoTexto(),
              QStringLiteral("%1/%2/%3/7/%4").arg(d.Chave).arg(d.Numero).arg(ultimo + 1).arg(justificativa));
    EXPECT_EQ(FDados->Valor("select XML_ANTERIOR from TB_PDV_CONFLITO_RESOLUCAO").ComoTexto(), d.XMLPreparado);
    // The '-' stands for a null key: the coupon already has the new number and carries no key
    // until the next preparation.
    EXPECT_EQ(FDados->Valor("select DFE_NUMERO || '/' || coalesce(DFE_CHAVE, '-') from TB_CUPOM").ComoTexto(),
              QStringLiteral("%1/-").arg(ultimo + 1));
    // Resolved once: the row is no longer in intervention.
    EXPECT_EQ(Falha([&] { resolver(terminal, 7, "REEMITIR", justificativa); }),
              "Pendencia mudou durante a consulta; atualize a tela");

    // The queue's next run prepares it under the new key.
    TReservaFiscal reserva;
    ASSERT_TRUE(FArmazenamento->TentarReservar(FPreparado.Venda.Pendencia, "FILA-TESTE", 300, reserva));
    const TDocumentoFiscal principal = FArmazenamento->DocumentoPrincipal(reserva);
    EXPECT_EQ(principal.ID, d.ID);
    const TXMLPreparadoFiscal x = FGateway.Preparar(principal);
    FArmazenamento->GravarXMLPreparado(reserva, d.ID, x.Chave, x.XML);
    const TDocumentoFiscal preparado = FArmazenamento->CarregarDocumento(d.ID);
    EXPECT_EQ(preparado.Estado, "PREPARADO");
    // Indexes 25 to 33 hold the new number; the 25 digits before them, down to the series, are
    // those of the rejected key.
    EXPECT_EQ(preparado.Chave.mid(25, 9).toInt(), ultimo + 1);
    EXPECT_EQ(preparado.Chave.left(25), d.Chave.left(25));
}

TEST_F(Consultas562, EncerramentoEmHomologacao) {
    const int64_t versao = Versao();
    Vendas::TUnidadeTrabalho u(*FConexao, nullptr);
    // Closing spends no number: the row is concluded with the reason in ULTIMO_ERRO, the document
    // stays REJEITADO and NUMERO_NOVO stays null.
    Correcoes::ResolverConflitoNumeracao(u, FPreparado.Venda.Venda, Kestro::Teste::TerminalFiscalTeste, 7, "ENCERRAR",
                                         "Venda de teste em homologacao");
    u.Confirmar();
    EXPECT_EQ(Versao(), versao + 1);
    EXPECT_EQ(FDados->Valor("select ESTADO || ': ' || ULTIMO_ERRO from TB_PDV_FISCAL_PENDENCIA").ComoTexto(),
              "CONCLUIDA: Conflito de numeracao encerrado em homologacao: Venda de teste em homologacao");
    EXPECT_EQ(FArmazenamento->CarregarDocumento(FPreparado.Documento.ID).Estado, "REJEITADO");
    EXPECT_EQ(FDados->Contar("TB_PDV_CONFLITO_RESOLUCAO", "ACAO = 'ENCERRAR' and NUMERO_NOVO is null"), 1);
}

TEST_F(Consultas562, ReemissaoAutomaticaQuandoAChaveEDeOutroCupom) {
    const TRetornoFiscal autorizada = Autorizada(FDivergente);
    Correcoes::TOperacoesConflito562 op;
    op.ConsultarProtocolo = [&](const QString&) { return autorizada; };
    // The re-issue receives the situation the check has read, version included, and the protocol
    // of the answer, so that the proof is sought for that very key and protocol.
    op.ReemitirPorChaveDeOutroCupom = [&](const Correcoes::TSituacaoConflito562& s, const TRetornoFiscal& r) {
        return Correcoes::ReemitirPorChaveDeOutroCupom(*FDados->NovaConexao(), FPreparado.Venda.Venda, s.Pendencia,
                                                       s.Documento, s.Divergente, r.Protocolo, s.Versao);
    };
    const auto conferir = [&] {
        return Correcoes::ConferirConflito562(FDados->NovaConexao(), FPreparado.Venda.Venda,
                                              Kestro::Teste::AmbienteFiscalTeste, 0, false, op);
    };
    const auto reemitir = [&](const QString& protocolo) {
        return Correcoes::ReemitirPorChaveDeOutroCupom(*FConexao, FPreparado.Venda.Venda, FPreparado.Venda.Pendencia,
                                                       FPreparado.Documento.ID, FDivergente, protocolo, Versao());
    };
    // The key on another terminal's coupon, but cancelled ('X') or under
    // another protocol: no proof, nothing re-issued.
    FDados->Sql(QStringLiteral("insert into TB_CUPOM (ECF, DT_EMISSAO, SITUACAO, DFE_CHAVE, DFE_PROTOCOLO) values (9, "
                               "current_timestamp, 'X', :K, :P)"),
                {{"K", FDivergente}, {"P", autorizada.Protocolo}});
    // Key and protocol match; the cancelled state alone denies the proof. Once the coupon is 'F',
    // a blank protocol and one ending in 001 instead of 042 are denied.
    EXPECT_FALSE(reemitir(autorizada.Protocolo));
    FDados->Sql("update TB_CUPOM set SITUACAO = 'F' where ECF = 9");
    EXPECT_FALSE(reemitir("   "));
    EXPECT_FALSE(reemitir("135260000000001"));
    EXPECT_EQ(FDados->Contar("TB_PDV_CONFLITO_RESOLUCAO"), 0);

    // Through the queue's check: proven, re-issued under the sale's operator.
    EXPECT_FALSE(conferir());
    EXPECT_EQ(FDados->Valor("select ESTADO from TB_PDV_FISCAL_PENDENCIA").ComoTexto(), "PENDENTE");
    EXPECT_EQ(FDados->Valor("select OPERADOR || ' ' || JUSTIFICATIVA from TB_PDV_CONFLITO_RESOLUCAO").ComoTexto(),
              QStringLiteral("%1 Reemissao automatica: chave autorizada vinculada a outro cupom. Protocolo %2")
                  .arg(Kestro::Teste::OperadorFiscalTeste)
                  .arg(autorizada.Protocolo));
    // The query that led to the re-issue stays in the journal with its 100.
    EXPECT_EQ(FDados->Valor("select CSTAT from TB_PDV_FISC_CONS_562").ComoInteiro(), 100);
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
