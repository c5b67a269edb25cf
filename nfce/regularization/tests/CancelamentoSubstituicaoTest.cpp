// The cancellation by substitution: the request and attempt stores and one
// processing step per run, over the real database.
#include "nfce/regularization/CancelamentoSubstituicaoFireDAC.h"
#include "nfce/regularization/ProcessarCancelamento.h"
#include "nfce/regularization/tests/FixtureRegularizacao.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

// Each test scripts FGateway, runs one or more steps through Regularizar and then reads the
// tables. The gateway's call list shows whether a step transmitted, queried or stayed silent.
class CancelamentoSubstituicao : public FixtureRegularizacao {
protected:
    TResultadoProcessamentoNFCe Regularizar(const TCenarioSubstituicao& c, bool somenteConsulta = false) {
        TResultadoProcessamentoNFCe r;
        // True means that the step took charge of the case, whatever its outcome. Substituta(c)
        // loads the document again on each call, so a second run sees what the first one stored.
        EXPECT_TRUE(RegularizarCancelamentoSubstituicao(FConexao, FFiscal, FGateway, r, somenteConsulta,
                                                        QStringLiteral("FILA-TESTE"), Substituta(c)));
        // Runs before the tests read the row. The CONCLUIDA and INTERVENCAO they find afterwards
        // show that it leaves those states alone.
        FDados->TornarDevida(c.Venda.Pendencia);
        return r;
    }
    QString Pedido(const TCenarioSubstituicao& c) {
        return Texto(QStringLiteral("select ESTADO from TB_PDV_CANCEL_SUBST where ID_DOCUMENTO = :D"),
                     {{"D", c.Original}});
    }
};

TEST_F(CancelamentoSubstituicao, DuplaAutorizacaoCanceladaPorSubstituicao) {
    const TCenarioSubstituicao c = Cenario(42, TDesfechoOriginal::Autorizada);
    TCancelamentoSubstituicaoFireDAC pedidos(FConexao);
    ASSERT_TRUE(pedidos.Solicitar(c.Venda.Pendencia));
    // Asking again succeeds without a second row, as the count of 1 below shows, so a repeated run
    // can request without checking first.
    ASSERT_TRUE(pedidos.Solicitar(c.Venda.Pendencia));
    // With a single row, each max() is simply that row's value, and the whole request can be
    // compared as one string.
    EXPECT_EQ(Texto(QStringLiteral("select count(*) || '/' || max(ESTADO) || '/' || max(TIPO_EVENTO) || '/' || "
                                   "max(SEQUENCIA) || '/' || max(JUSTIFICATIVA) || '/' || max(OPERADOR) from "
                                   "TB_PDV_CANCEL_SUBST")),
              QStringLiteral("1/SOLICITADO/110112/1/Operacao acobertada por NFC-e emitida em contingencia. "
                             "Cancelamento por substituicao./7"));
    // One scripted answer, by default a confirmation with code 135. A second gateway call in this
    // step would find the script empty and raise an exception.
    FGateway->Eventos = {TEventoRoteiro()};
    const TResultadoProcessamentoNFCe r = Regularizar(c);
    EXPECT_EQ(r.Situacao, pnAutorizada);
    EXPECT_EQ(r.Encaminhamento, efImprimir);
    EXPECT_EQ(FGateway->Chamadas, QStringList{"CANCELAR"});
    EXPECT_EQ(Pedido(c), QStringLiteral("CONFIRMADO"));
    EXPECT_EQ(EstadoDocumento(c.Original), QStringLiteral("CANCELADO"));
    EXPECT_EQ(Pendencia(c), QStringLiteral("CONCLUIDA"));
    // The envelope is stored once and sent as stored.
    EXPECT_EQ(MensagemDaFalha([&] { pedidos.GravarXML(c.Original, QStringLiteral("<outro/>")); }),
              QStringLiteral("XML do cancelamento ja preparado ou envio iniciado"));
    // Counts 1 only if the attempt recorded exactly the XML stored in the request, together with
    // the protocol the scripted gateway returned.
    EXPECT_EQ(Texto(QStringLiteral("select count(*) from TB_PDV_CANCEL_TENTATIVA T join TB_PDV_CANCEL_SUBST C on "
                                   "C.ID_DOCUMENTO = T.ID_DOCUMENTO where T.XML_ENVIADO = C.XML_PREPARADO and "
                                   "T.PROTOCOLO_RETORNO = '142260000000777'")),
              QStringLiteral("1"));
}

TEST_F(CancelamentoSubstituicao, SoDepoisDaImpressaoOfflineConfirmada) {
    const TCenarioSubstituicao c = Cenario(42, TDesfechoOriginal::Autorizada);
    // Both notes stay authorised; the missing print confirmation is the only obstacle. The step
    // must stop before it even creates a request.
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set IMPRESSAO_OFFLINE_CONF_EM = null where ID = :D"),
                {{"D", c.Substituta}});
    const TResultadoProcessamentoNFCe r = Regularizar(c);
    EXPECT_EQ(r.Situacao, pnIntervencao);
    EXPECT_EQ(r.Mensagem, QStringLiteral("Original exige analise antes da regularizacao."));
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_CANCEL_SUBST")), 0);
    EXPECT_TRUE(FGateway->Chamadas.isEmpty());
}

TEST_F(CancelamentoSubstituicao, OriginalEmAbertoEsperaConsulta) {
    const TCenarioSubstituicao c = Cenario(42, TDesfechoOriginal::Aberto);
    // Starts from INTERVENCAO so that the AGUARDANDO expected below can only have been written by
    // the step.
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'INTERVENCAO'"));
    const TResultadoProcessamentoNFCe r = Regularizar(c);
    EXPECT_EQ(r.Situacao, pnAguardandoConsulta);
    EXPECT_EQ(r.Mensagem, QStringLiteral("Substituta autorizada. Nota original aguardando consulta."));
    EXPECT_EQ(Pendencia(c),
              QStringLiteral("AGUARDANDO Substituta autorizada. Consultar nota original antes de regularizar."));
    // While the original's own outcome is open there is nothing to cancel yet, so no request may
    // exist.
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_CANCEL_SUBST")), 0);
}

TEST_F(CancelamentoSubstituicao, IncertoConsultaSemReenviar) {
    const TCenarioSubstituicao c = Cenario(42, TDesfechoOriginal::Autorizada);
    // 573 (duplicated event) decides nothing.
    FGateway->Eventos = {TEventoRoteiro(rcDesconhecido, 573)};
    TResultadoProcessamentoNFCe r = Regularizar(c);
    EXPECT_EQ(r.Situacao, pnAguardandoConsulta);
    EXPECT_EQ(Pedido(c), QStringLiteral("DESCONHECIDO"));
    EXPECT_EQ(Pendencia(c), QStringLiteral("AGUARDANDO Cancelamento incerto; consultar evento. Evento 573"));
    // The queue serves queries as well as transmissions, so this answer goes to whichever call the
    // step makes; the call list below proves that it was the query.
    FGateway->Eventos = {TEventoRoteiro(rcConfirmado, 135)};
    r = Regularizar(c);
    EXPECT_EQ(r.Situacao, pnAutorizada);
    EXPECT_EQ(FGateway->Chamadas, (QStringList{"CANCELAR", "CONSULTAR_EVENTO"}));
}

TEST_F(CancelamentoSubstituicao, NaoEnviadoVoltaAPreparadoEmIntervencao) {
    const TCenarioSubstituicao c = Cenario(42, TDesfechoOriginal::Autorizada);
    // The third argument makes the gateway throw from inside the transmission instead of returning
    // an answer.
    FGateway->Eventos = {TEventoRoteiro(rcDesconhecido, 0, true)};
    TResultadoProcessamentoNFCe r = Regularizar(c);
    EXPECT_EQ(r.Situacao, pnIntervencao);
    // The step catches the exception and puts the name of its class before the message.
    EXPECT_EQ(r.Mensagem, QStringLiteral("EPreparacaoNFCe: Evento preparado sem assinatura"));
    // Not DESCONHECIDO, as after a 573: the envelope never left, so it may be sent again without a
    // query first.
    EXPECT_EQ(Pedido(c), QStringLiteral("PREPARADO"));
    EXPECT_TRUE(Pendencia(c).startsWith(QStringLiteral("INTERVENCAO")));
    // Sent again by a new attempt once the operator puts it back.
    FGateway->Eventos = {TEventoRoteiro()};
    EXPECT_EQ(Regularizar(c).Situacao, pnAutorizada);
    // The failed attempt keeps its row and the new send adds another.
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_CANCEL_TENTATIVA"), QStringLiteral("ACAO = 'CANCELAR'")), 2);
}

TEST_F(CancelamentoSubstituicao, SomenteConsultaNaoEnvia) {
    const TCenarioSubstituicao c = Cenario(42, TDesfechoOriginal::Autorizada);
    // The step still creates the request and stores its XML, then stops short of the transmission.
    // A later run without the flag finds it ready to send.
    const TResultadoProcessamentoNFCe r = Regularizar(c, true);
    EXPECT_EQ(r.Mensagem, QStringLiteral("Cancelamento preparado. Aguardando envio automatico."));
    EXPECT_TRUE(FGateway->Chamadas.isEmpty());
    EXPECT_EQ(Pedido(c), QStringLiteral("PREPARADO"));
}

TEST_F(CancelamentoSubstituicao, OcupadaOuRejeitadaNaoEnvia) {
    const TCenarioSubstituicao c = Cenario(42, TDesfechoOriginal::Autorizada);
    // Without a request, a row being processed is left alone.
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'PROCESSANDO'"));
    TResultadoProcessamentoNFCe nada;
    // False means the step found nothing to take charge of, unlike the busy case below, where a
    // request exists and the call returns true with pnOcupada.
    EXPECT_FALSE(RegularizarCancelamentoSubstituicao(FConexao, FFiscal, FGateway, nada, false,
                                                     QStringLiteral("FILA-TESTE"), Substituta(c)));
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'AGUARDANDO'"));
    (void)Regularizar(c, true); // request created and prepared, not sent
    TReservaFiscal outro;
    // Another owner now holds the pending row, so the step has to leave the prepared request
    // untouched.
    ASSERT_TRUE(FFiscal->TentarReservar(c.Venda.Pendencia, QStringLiteral("OUTRO-PDV"), 300, outro));
    TResultadoProcessamentoNFCe r;
    // Called directly because Regularizar would also run TornarDevida on the row that the other
    // owner holds.
    ASSERT_TRUE(RegularizarCancelamentoSubstituicao(FConexao, FFiscal, FGateway, r, false,
                                                    QStringLiteral("FILA-TESTE"), Substituta(c)));
    EXPECT_EQ(r.Situacao, pnOcupada);
    EXPECT_EQ(Pedido(c), QStringLiteral("PREPARADO"));
    // Without this release the next run would report the row as busy again and never reach the
    // rejected request.
    FFiscal->Liberar(outro, QStringLiteral("fim"), 0, false, false);
    FDados->Sql(QStringLiteral("update TB_PDV_CANCEL_SUBST set ESTADO = 'REJEITADO'"));
    r = Regularizar(c);
    EXPECT_EQ(r.Situacao, pnIntervencao);
    EXPECT_EQ(r.Mensagem, QStringLiteral("Cancelamento exige analise: REJEITADO"));
    EXPECT_TRUE(FGateway->Chamadas.isEmpty());
}

// Drives the stores by hand in the order a real send needs: request, stored XML, reservation,
// attempt, result.
TEST_F(CancelamentoSubstituicao, TentativasExigemEvidencia) {
    const TCenarioSubstituicao c = Cenario(42, TDesfechoOriginal::Autorizada);
    TCancelamentoSubstituicaoFireDAC pedidos(FConexao);
    ASSERT_TRUE(pedidos.Solicitar(c.Venda.Pendencia));
    pedidos.GravarXML(c.Original, FGateway->PrepararCancelamento(pedidos.Carregar(c.Original)));
    TTentativasCancelamentoFireDAC tentativas(FConexao);
    TReservaFiscal r;
    ASSERT_TRUE(FFiscal->TentarReservar(c.Venda.Pendencia, QStringLiteral("FILA-TESTE"), 300, r));
    ASSERT_TRUE(tentativas.Iniciar(r, c.Original, QStringLiteral("T1"), QString(AcaoCancelar)));
    // The same attempt under the same reservation is not started twice; it answers false instead
    // of throwing, so the caller can tell a repeat from a conflict.
    EXPECT_FALSE(tentativas.Iniciar(r, c.Original, QStringLiteral("T1"), QString(AcaoCancelar)));
    TReservaFiscal outra = r;
    // The row's version is raised along with the copy's, so the reservation itself is current and
    // the refusal can only come from T1 having been started under the previous version.
    outra.Versao += 1;
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set VERSAO_RESERVA = VERSAO_RESERVA + 1"));
    EXPECT_EQ(MensagemDaFalha([&] { (void)tentativas.Iniciar(outra, c.Original, QStringLiteral("T1"), QString(AcaoCancelar)); }),
              QStringLiteral("Tentativa pertence a outra operacao"));
    // Puts the version back so that r matches the row again for the calls to Concluir.
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set VERSAO_RESERVA = VERSAO_RESERVA - 1"));
    TRetornoCancelamentoSubstituicao ok;
    ok.Tipo = rcConfirmado;
    ok.CStat = 135;
    ok.Chave = c.ChaveOriginal;
    ok.Ambiente = 2;
    ok.TipoEvento = TipoEventoCancelamentoSubstituicao;
    ok.Sequencia = 1;
    ok.XML = QStringLiteral("<retEnvEvento/>");
    ok.RegistradoEm = QDateTime::currentDateTime();
    // The first has 16 digits; the second has the right length of 15 but ends in a letter. Either
    // one fails as proof of a confirmation.
    for (const char* protocolo : {"1422600000007770", "14226000000077A"}) {
        ok.Protocolo = QString::fromLatin1(protocolo);
        EXPECT_EQ(MensagemDaFalha([&] { tentativas.Concluir(r, QStringLiteral("T1"), ok); }),
                  QStringLiteral("Confirmacao sem protocolo e registro"));
    }
    TRetornoCancelamentoSubstituicao rejeitado = ok;
    rejeitado.Tipo = rcRejeitado;
    // 573 says that the event is a duplicate, which does not settle this attempt, so it cannot be
    // stored as a rejection.
    rejeitado.CStat = 573;
    EXPECT_EQ(MensagemDaFalha([&] { tentativas.Concluir(r, QStringLiteral("T1"), rejeitado); }),
              QStringLiteral("Rejeicao exige retorno explicito"));
    ok.Protocolo = QStringLiteral("142260000000777");
    tentativas.Concluir(r, QStringLiteral("T1"), ok);
    // Repeating the identical result is accepted. Changing only the code to 155 is refused below,
    // so a recorded outcome cannot be overwritten.
    tentativas.Concluir(r, QStringLiteral("T1"), ok);
    ok.CStat = 155;
    EXPECT_EQ(MensagemDaFalha([&] { tentativas.Concluir(r, QStringLiteral("T1"), ok); }),
              QStringLiteral("Resultado de tentativa ja registrado"));
    // No processing step ran in this test: concluding the attempt is itself what cancels the
    // document.
    EXPECT_EQ(EstadoDocumento(c.Original), QStringLiteral("CANCELADO"));
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
