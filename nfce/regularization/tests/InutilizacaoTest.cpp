// The voiding of replaced numbers: the proving query, the send, the attempt
// store's evidence rules and the sale's regularisation, over the real database.
#include "nfce/queue/DecisoesNumeracao.h"
#include "nfce/regularization/ProcessarCancelamento.h"
#include "nfce/regularization/ProcessarInutilizacao.h"
#include "nfce/regularization/TentativasInutilizacaoFireDAC.h"
#include "nfce/regularization/tests/FixtureRegularizacao.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

// The tests script the gateway's answers, run one regularisation and then read the decision, the
// pendency and the attempts back from the database. FGateway also records its calls, which is how
// they show that nothing was sent.
class Inutilizacao : public FixtureRegularizacao {
protected:
    // A Santa Catarina original proved not received, its voiding XML prepared.
    TCenarioSubstituicao Preparada() {
        const TCenarioSubstituicao c = Cenario(42, TDesfechoOriginal::NaoRecebida);
        PrepararInutilizacaoPendente(FConexao, FGateway, c.Original);
        // Checks the starting point, so a failed preparation shows up here and not as a confusing
        // result in the test that uses the scenario.
        EXPECT_EQ(Decisao(c), QStringLiteral("PREPARADO"));
        return c;
    }
    QString Decisao(const TCenarioSubstituicao& c) {
        return CarregarDecisaoNumeracao(*FConexao, c.Original).Estado;
    }
    // Runs one pass for the substitute of the scenario and expects it to be handled. Passes that
    // throw do not fit here, so those tests call RegularizarInutilizacaoOriginal directly and
    // catch the message.
    TResultadoProcessamentoNFCe Regularizar(const TCenarioSubstituicao& c, bool somenteConsulta = false) {
        TResultadoProcessamentoNFCe r;
        EXPECT_TRUE(RegularizarInutilizacaoOriginal(FConexao, FFiscal, FGateway, Substituta(c),
                                                    QStringLiteral("FILA-TESTE"), somenteConsulta, r));
        // Makes the pendency due again after the pass, since a test may run a second one on the
        // same sale.
        FDados->TornarDevida(c.Venda.Pendencia);
        return r;
    }
};

TEST_F(Inutilizacao, HomologadaRegularizaOriginalEConcluiAVenda) {
    const TCenarioSubstituicao c = Preparada();
    FGateway->Consultas = {TConsultaRoteiro()};
    FGateway->Inutilizacoes = {TInutilizacaoRoteiro()};
    const TResultadoProcessamentoNFCe r = Regularizar(c);
    EXPECT_EQ(r.Situacao, pnAutorizada);
    EXPECT_EQ(r.Encaminhamento, efImprimir);
    // The order matters as much as the calls: the query has to prove that the number can be voided
    // before anything is sent.
    EXPECT_EQ(FGateway->Chamadas, (QStringList{"CONSULTAR", "INUTILIZAR"}));
    // The justification reaches the voiding as decided; the writer escapes it.
    EXPECT_EQ(FGateway->JustificativasInutilizacao.value(0), QString(JustificativaInutilizacaoDecidida));
    EXPECT_EQ(Decisao(c), QStringLiteral("HOMOLOGADO"));
    EXPECT_EQ(EstadoDocumento(c.Original), QStringLiteral("REGULARIZADO"));
    EXPECT_EQ(Pendencia(c), QStringLiteral("CONCLUIDA"));
    EXPECT_EQ(Texto(QStringLiteral("select ACAO || '/' || RESULTADO || '/' || PROTOCOLO_RETORNO || '/' || "
                                   "CORRELACIONADA from TB_PDV_INUT_TENTATIVA")),
              QStringLiteral("INUTILIZAR/HOMOLOGADO/142260000000123/0"));
}

// Goes through answers that do not prove the number unused. In each the gateway must see the query
// and no voiding.
TEST_F(Inutilizacao, ConsultaQueNaoProvaElegibilidadeNaoEnvia) {
    const struct {
        TConsultaRoteiro consulta;
        TSituacaoProcessamentoNFCe situacao;
        const char* mensagem;
    } casos[] = {
        {TConsultaRoteiro(rfAutorizado, 100), pnAguardandoConsulta, "Original autorizada; inutilizacao superada."},
        // Another key is refused when the query is journaled.
        {TConsultaRoteiro(rfNaoLocalizado, 217, QStringLiteral("42000000000000000000000000000000000000000000")),
         pnOcupada, "Retorno pertence a outra chave"},
        {TConsultaRoteiro(rfNaoLocalizado, 217, {}, 500), pnIntervencao, "Consulta 217"},
        {TConsultaRoteiro(rfRejeitado, 206), pnIntervencao, "Consulta 206"}, // 206 proves only a repetition
        // A configuration failure of the transport: intervention with the answer's own text.
        {TConsultaRoteiro(rfNaoLocalizado, 217, {}, 403), pnIntervencao, "Consulta 217"},
    };
    for (const auto& caso : casos) {
        // Each case needs its own scenario, because an authorised answer moves the decision to
        // SUPERADA and would spoil the next one. The gateway is shared, so its call list is
        // cleared after the preparation.
        const TCenarioSubstituicao c = Preparada();
        FGateway->Chamadas.clear();
        FGateway->Consultas = {caso.consulta};
        // pnOcupada marks the case in which the call throws, so no result is compared. The answer
        // for another key is refused and the sale goes on waiting, without intervention.
        if (caso.situacao == pnOcupada) {
            TResultadoProcessamentoNFCe r;
            EXPECT_EQ(MensagemDaFalha([&] {
                          (void)RegularizarInutilizacaoOriginal(FConexao, FFiscal, FGateway, Substituta(c),
                                                                QStringLiteral("FILA-TESTE"), false, r);
                      }),
                      QString::fromLatin1(caso.mensagem));
            EXPECT_TRUE(Pendencia(c).startsWith(QStringLiteral("AGUARDANDO")));
        } else {
            const TResultadoProcessamentoNFCe r = Regularizar(c);
            EXPECT_EQ(r.Situacao, caso.situacao) << caso.mensagem;
            EXPECT_EQ(r.Mensagem, QString::fromLatin1(caso.mensagem));
        }
        EXPECT_EQ(FGateway->Chamadas, QStringList{"CONSULTAR"});
        // The 403 and 500 cases return the same message, "Consulta 217". The stored pendency tells
        // them apart: 403 keeps the answer's text as it is, 500 puts the eligibility explanation
        // before it.
        if (caso.consulta.CodigoHTTP == 403) {
            EXPECT_EQ(Pendencia(c), QStringLiteral("INTERVENCAO Consulta 217"));
        }
        if (caso.consulta.CodigoHTTP == 500) {
            EXPECT_EQ(Pendencia(c),
                      QStringLiteral("INTERVENCAO Consulta nao confirma elegibilidade para inutilizar: Consulta 217"));
        }
        // Only the authorised answer settles the decision, as the number was used after all. The
        // others leave it prepared, with the XML still there for a later pass.
        EXPECT_EQ(Decisao(c), caso.consulta.Tipo == rfAutorizado ? QStringLiteral("SUPERADA")
                                                                  : QStringLiteral("PREPARADO"));
    }
}

TEST_F(Inutilizacao, DesfechoAbertoConsultaAntesDeRepetir) {
    const TCenarioSubstituicao c = Preparada();
    FGateway->Consultas = {TConsultaRoteiro()};
    // The voiding was sent but its outcome is unknown, so the decision cannot return to prepared:
    // the number may already be voided.
    FGateway->Inutilizacoes = {TInutilizacaoRoteiro(riDesconhecido, 0)};
    EXPECT_EQ(Regularizar(c).Situacao, pnAguardandoConsulta);
    EXPECT_EQ(Decisao(c), QStringLiteral("DESCONHECIDO"));
    // The repetition queries first; an answer "already voided" (206) proves it.
    FGateway->Consultas = {TConsultaRoteiro(rfRejeitado, 206)};
    // Both answers now say that the number was already voided, 206 to the query and 563 to the
    // voiding. Together they close the doubt left by the first send, and the sale is concluded.
    FGateway->Inutilizacoes = {TInutilizacaoRoteiro(riHomologado, 563)};
    EXPECT_EQ(Regularizar(c).Situacao, pnAutorizada);
    EXPECT_EQ(FGateway->Chamadas, (QStringList{"CONSULTAR", "INUTILIZAR", "CONSULTAR", "INUTILIZAR"}));
    // The second send is journaled as REPETIR, not INUTILIZAR, and the first row keeps its unknown
    // result instead of being corrected.
    EXPECT_EQ(Texto(QStringLiteral("select list(ACAO || ':' || RESULTADO, ',') from (select ACAO, RESULTADO from "
                                   "TB_PDV_INUT_TENTATIVA order by INICIADA_EM, ACAO)")),
              QStringLiteral("INUTILIZAR:DESCONHECIDO,REPETIR:HOMOLOGADO"));
}

TEST_F(Inutilizacao, HomologacaoIncoerenteFicaIncertaEmIntervencao) {
    const TCenarioSubstituicao c = Preparada();
    FGateway->Consultas = {TConsultaRoteiro()};
    // The answer claims success, but its protocol has 16 digits instead of 15. It is neither
    // accepted nor taken as a rejection: the request did go out, so the decision becomes unknown
    // and the sale asks for intervention.
    FGateway->Inutilizacoes = {TInutilizacaoRoteiro(riHomologado, 102, QStringLiteral("1422600000001234"))};
    const TResultadoProcessamentoNFCe r = Regularizar(c);
    EXPECT_EQ(r.Situacao, pnIntervencao);
    EXPECT_EQ(r.Mensagem, QStringLiteral("Homologacao sem identidade, protocolo e recebimento coerentes"));
    EXPECT_EQ(Decisao(c), QStringLiteral("DESCONHECIDO"));
    EXPECT_TRUE(Pendencia(c).startsWith(QStringLiteral("INTERVENCAO Inutilizacao pendente: Homologacao sem")));
}

TEST_F(Inutilizacao, FalhaLocalNoPrimeiroEnvioVoltaAPreparado) {
    const TCenarioSubstituicao c = Preparada();
    FGateway->Consultas = {TConsultaRoteiro()};
    // Type and code are the same as in the open-outcome test; the last argument makes the
    // difference. The failure happened before sending, so the attempt is stored as NAO_ENVIADO and
    // the decision may safely return to prepared.
    FGateway->Inutilizacoes = {TInutilizacaoRoteiro(riDesconhecido, 0, {}, true)};
    EXPECT_EQ(Regularizar(c).Situacao, pnIntervencao);
    EXPECT_EQ(Decisao(c), QStringLiteral("PREPARADO"));
    EXPECT_EQ(Texto(QStringLiteral("select RESULTADO from TB_PDV_INUT_TENTATIVA")), QStringLiteral("NAO_ENVIADO"));
}

TEST_F(Inutilizacao, ArmazenamentoExigeProvaEEvidencia) {
    const TCenarioSubstituicao c = Preparada();
    TTentativasInutilizacaoFireDAC tentativas(FConexao);
    TReservaFiscal r;
    // The store works under a lease of the pendency, taken here directly. The query of the
    // scenario was made under an earlier one, so it does not count for this reservation.
    ASSERT_TRUE(FFiscal->TentarReservar(c.Venda.Pendencia, QStringLiteral("FILA-TESTE"), 300, r));
    // The query the decision was taken on belongs to an older lease.
    EXPECT_EQ(MensagemDaFalha([&] {
                  (void)tentativas.Iniciar(r, c.Original, QStringLiteral("T1"), QString(AcaoInutilizar), c.Consulta);
              }),
              QStringLiteral("Consulta atual nao confirma elegibilidade da numeracao"));
    // Journals a fresh "not found" answer, 217, under the current lease. The attempts below rely
    // on it, so from here on a refusal has another cause than an outdated query.
    const QString consulta = NovoIdentificadorFiscal();
    ASSERT_TRUE(FFiscal->IniciarTentativa(r, c.Original, consulta, AcaoConsultar));
    TRetornoFiscal nl;
    nl.Tipo = rfNaoLocalizado;
    nl.CStat = 217;
    nl.Chave = c.ChaveOriginal;
    nl.XML = QStringLiteral("<retConsSitNFe/>");
    FFiscal->ConcluirTentativa(r, consulta, nl);
    // The query is now valid, but nothing has been sent yet, so there is nothing to repeat: a
    // prepared decision admits INUTILIZAR and not REPETIR.
    EXPECT_EQ(MensagemDaFalha([&] {
                  (void)tentativas.Iniciar(r, c.Original, QStringLiteral("T1"), QString(AcaoRepetir), consulta);
              }),
              QStringLiteral("Estado nao permite esta tentativa"));
    // An original that once answered an authorisation is never voided.
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_TENTATIVA set CSTAT = 150 where ID_DOCUMENTO = :D and ACAO = "
                               "'ENVIAR'"),
                {{"D", c.Original}});
    EXPECT_EQ(MensagemDaFalha([&] {
                  (void)tentativas.Iniciar(r, c.Original, QStringLiteral("T1"), QString(AcaoInutilizar), consulta);
              }),
              QStringLiteral("Consulta atual nao confirma elegibilidade da numeracao"));
    // Puts the send's code back to 0, so the same query that was just refused becomes sufficient
    // again.
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_TENTATIVA set CSTAT = 0 where ID_DOCUMENTO = :D and ACAO = "
                               "'ENVIAR'"),
                {{"D", c.Original}});
    // The first start is accepted. The same ID with the same action then answers false, as a
    // replay, while the same ID with another action throws, because an ID stands for one attempt.
    ASSERT_TRUE(tentativas.Iniciar(r, c.Original, QStringLiteral("T1"), QString(AcaoInutilizar), consulta));
    EXPECT_FALSE(tentativas.Iniciar(r, c.Original, QStringLiteral("T1"), QString(AcaoInutilizar), consulta));
    EXPECT_EQ(MensagemDaFalha([&] {
                  (void)tentativas.Iniciar(r, c.Original, QStringLiteral("T1"), QString(AcaoRepetir), consulta);
              }),
              QStringLiteral("Identidade da tentativa ja utilizada"));

    // The identity for the answer is taken from the stored request, so the refusals below come
    // from the protocol or the status code and not from a mismatch.
    const TPedidoInutilizacaoNFCe p = tentativas.Carregar(c.Original);
    TRetornoInutilizacaoNFCe h;
    h.Tipo = riHomologado;
    h.CStat = 563;
    h.CNPJ = p.CNPJ;
    h.UF = p.UF;
    h.Ambiente = p.Ambiente;
    h.Ano = p.Ano;
    h.Modelo = 65;
    h.Serie = p.Serie;
    h.NumeroInicial = h.NumeroFinal = p.Numero;
    h.XML = QStringLiteral("<retInutNFe/>");
    h.RecebidoEm = QDateTime::currentDateTime();
    h.IdentidadeCorrelacionada = true;
    // The first protocol has 15 characters but ends in a letter; the second is numeric but has 16.
    // Both are refused and T1 stays open, which the accepted conclusion further down depends on.
    for (const char* protocolo : {"14226000000012A", "1422600000001234"}) {
        h.Protocolo = QString::fromLatin1(protocolo);
        EXPECT_FALSE(MensagemDaFalha([&] { tentativas.Concluir(r, QStringLiteral("T1"), h); }).isEmpty()) << protocolo;
    }
    TRetornoInutilizacaoNFCe sem = h;
    sem.Protocolo = QStringLiteral("142260000000123");
    sem.CStat = 102; // a correlated identity counts only for "already voided"
    EXPECT_EQ(MensagemDaFalha([&] { tentativas.Concluir(r, QStringLiteral("T1"), sem); }),
              QStringLiteral("Homologacao sem identidade, protocolo e recebimento coerentes"));
    h.Protocolo = QStringLiteral("142260000000123");
    // Longer than what is stored: the 1500 characters are cut to 1000 and the conclusion is still
    // accepted.
    h.Mensagem = QString(1500, u'm');
    tentativas.Concluir(r, QStringLiteral("T1"), h);
    h.Mensagem = QStringLiteral("outra"); // a replay with the same evidence
    tentativas.Concluir(r, QStringLiteral("T1"), h);
    // Code and message are treated differently on a replay. Another message is tolerated, while
    // another status code is different evidence and is refused once a result is stored.
    h.CStat = 102;
    EXPECT_EQ(MensagemDaFalha([&] { tentativas.Concluir(r, QStringLiteral("T1"), h); }),
              QStringLiteral("Resultado da tentativa ja registrado"));
    // A length of 1000 also shows that the replay left the first message in place, as "outra"
    // would have given 5.
    EXPECT_EQ(Texto(QStringLiteral("select char_length(MENSAGEM) from TB_PDV_INUT_TENTATIVA")), QStringLiteral("1000"));
    EXPECT_EQ(EstadoDocumento(c.Original), QStringLiteral("REGULARIZADO"));
}

TEST_F(Inutilizacao, DispensaConcluiAVendaSemEnvio) {
    // The original was not received here either; the scenario differs from the prepared one in its
    // first argument, 35 instead of 42. That leads to a waiver, so the sale is concluded without a
    // query or a voiding.
    const TCenarioSubstituicao c = Cenario(35, TDesfechoOriginal::NaoRecebida);
    PrepararInutilizacaoPendente(FConexao, FGateway, c.Original); // nothing to prepare
    const TResultadoProcessamentoNFCe r = Regularizar(c);
    EXPECT_EQ(r.Situacao, pnAutorizada);
    EXPECT_EQ(r.Mensagem, QStringLiteral("Numeracao regularizada com dispensa de inutilizacao registrada."));
    EXPECT_TRUE(FGateway->Chamadas.isEmpty());
    EXPECT_EQ(Pendencia(c), QStringLiteral("CONCLUIDA"));
}

TEST_F(Inutilizacao, XMLPersistidoInvalidoParaAntesDoEnvio) {
    const TCenarioSubstituicao c = Preparada();
    // Removes the XML after the decision was prepared, so the decision still looks ready and the
    // gap appears when the request is loaded for sending.
    FDados->Sql(QStringLiteral("update TB_PDV_REG_NUMERACAO set XML_PREPARADO = null"));
    FGateway->Consultas = {TConsultaRoteiro()};
    TResultadoProcessamentoNFCe r;
    EXPECT_EQ(MensagemDaFalha([&] {
                  (void)RegularizarInutilizacaoOriginal(FConexao, FFiscal, FGateway, Substituta(c),
                                                        QStringLiteral("FILA-TESTE"), false, r);
              }),
              QStringLiteral("Pedido nao possui XML preparado para envio ou recuperacao"));
    // The failure reaches the caller and is also kept on the pendency, behind a prefix that names
    // the step. The query had already gone out, but no attempt was recorded, so nothing suggests a
    // send that did not happen.
    EXPECT_EQ(Pendencia(c), QStringLiteral("INTERVENCAO Falha local preparando envio: Pedido nao possui XML preparado "
                                           "para envio ou recuperacao"));
    EXPECT_EQ(FGateway->Chamadas, QStringList{"CONSULTAR"});
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_INUT_TENTATIVA")), 0);
}

TEST_F(Inutilizacao, FalhaDePreparoVaiParaIntervencao) {
    const TCenarioSubstituicao c = Cenario(42, TDesfechoOriginal::NaoRecebida);
    // Clears the status code that showed the original as not received. The preparation must then
    // refuse, even though the scenario is otherwise the one that Preparada accepts.
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set CSTAT = 0 where ID = :D"), {{"D", c.Original}});
    EXPECT_EQ(MensagemDaFalha([&] { PrepararInutilizacaoPendente(FConexao, FGateway, c.Original); }),
              QStringLiteral("Original nao permite preparar inutilizacao"));
    // The intervention is committed although the call throws, so the sale does not stay waiting
    // with its cause known to the caller alone.
    EXPECT_EQ(Pendencia(c), QStringLiteral("INTERVENCAO Falha preparando inutilizacao: Original nao permite preparar "
                                           "inutilizacao"));
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
