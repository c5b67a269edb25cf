// One run of a historic cancellation at a time, against the SEFAZ simulator:
// where the order stands after each run and what the operator reads.
#include <gtest/gtest.h>

#include "cancellation/historic/tests/FixtureHistorico.h"
#include "nfce/sefaz/ssl/DFeSSL.h"

namespace Kestro::PDV::Cancelamento::Teste {
namespace {

using ProcessarCancelamentoHistorico = FixtureHistorico;

// Every outcome of a run, the operator's text, and what the next run does.
TEST_F(ProcessarCancelamentoHistorico, Desfechos) {
    // Even the best outcome of a run covers only the fiscal side; the text tells the operator that
    // refunds and commercial conclusion are still to come.
    const QString confirmado =
        QStringLiteral("Cancelamento fiscal confirmado. Conciliacao financeira e conclusao comercial pendentes.");
    const auto autorizado = [&] { return Pedido(Cupom()); };
    // Preparar is a std::function because the lambdas capture the fixture. Each one builds its own
    // order and leaves the simulator or the tables as the case needs them.
    const struct {
        const char* Caso;
        std::function<QString()> Preparar;
        TEstadoFiscalCancelamentoHistorico Estado;
        QString Mensagem; // the text, or its start when it ends with the reason
        bool Exata;
    } casos[] = {
        {"autorizada", autorizado, fhFiscalConfirmado, confirmado, true},
        {"nao localizada",
         [&] {
             // The receipt exists in the legacy tables but was not authorised at the simulator, so
             // the query finds nothing there.
             TOpcoesCupomHistorico o;
             o.Autorizar = false;
             return Pedido(Cupom(o));
         },
         fhNaoLocalizada, QStringLiteral("Documento nao localizado. XML e pendencia preservados para analise fiscal."),
         true},
        {"cancelada por outro sistema",
         [&] {
             // The cancellation goes straight to the simulator, past the order's own tables. The
             // authority then knows of an event for which no proof was kept, so the run cannot
             // report it as confirmed.
             const TCupomHistorico c = Cupom();
             const QByteArray r = SSLPedidos().Enviar(
                 EnvelopeSoap(QStringLiteral("NFeRecepcaoEvento4"),
                              EnvEvento({EventoNFe(c.Chave, 110111, 1, DetalheCancelamento(c.Protocolo))})),
                 FSefaz->Url(QStringLiteral("NFeRecepcaoEvento4")), QStringLiteral("acao"));
             EXPECT_TRUE(r.contains("<cStat>135</cStat>")) << r.toStdString();
             return Pedido(c);
         },
         fhCancelamentoInformado,
         QStringLiteral("SEFAZ informa cancelamento; falta recuperar a prova do evento para conciliacao."), true},
        {"consulta sem resposta",
         [&] {
             // Scripts a failed query. The text that follows depends on the error, so only its
             // start is compared.
             FSefaz->Programar(QStringLiteral("consulta"), {QStringLiteral("http500")});
             return autorizado();
         },
         fhConsultaPendente, QStringLiteral("Consulta fiscal pendente. E"), false},
        {"consulta viva de outra execucao",
         [&] {
             // Reserved under another identity before the run starts, so the run finds a live
             // query that is not its own and leaves it alone.
             const QString p = autorizado();
             (void)FConsultas->Reservar(p, NovaIdentidade(), 120);
             return p;
         },
         fhConsultaPendente, QStringLiteral("Consulta fiscal pendente. "), true},
        {"envio vivo de outra execucao",
         [&] {
             const QString p = autorizado();
             // A send can only be reserved for a prepared event, and the event here is prepared
             // after the origins, so the three steps keep this order.
             FOrigens->PrepararOrigens(p);
             Preparar(p);
             (void)FEnvios->Reservar(p, NovaIdentidade(), 120);
             return p;
         },
         fhEventoPendente, QStringLiteral("Evento pendente: RESERVADA / DESCONHECIDO. "), true},
        {"evento rejeitado",
         [&] {
             // A rejection is an answer, not a cancellation: the attempt counts as CONCLUIDA, but
             // the order stays pending and the operator reads the authority's code.
             FSefaz->Programar(QStringLiteral("evento"), {QStringLiteral("222")});
             return autorizado();
         },
         fhEventoPendente, QStringLiteral("Evento pendente: CONCLUIDA / REJEITADO. \r\n222 - "), false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Caso);
        const QString pedido = c.Preparar();
        // Counted after Preparar, since the case cancelled by another system sends an event of its
        // own that must not be charged to the run.
        const int eventos = Requisicoes("evento");
        const TResultadoCancelamentoHistorico r = Processar(pedido);
        EXPECT_EQ(r.Estado, c.Estado) << r.Mensagem.toStdString();
        if (c.Exata) {
            EXPECT_EQ(r.Mensagem, c.Mensagem);
        } else {
            EXPECT_TRUE(r.Mensagem.startsWith(c.Mensagem)) << r.Mensagem.toStdString();
        }
        // No event is prepared before the authority reports the NFC-e authorised.
        if (c.Estado == fhNaoLocalizada || c.Estado == fhCancelamentoInformado) {
            EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_CANCEL_HIST_EVT"), QStringLiteral("ID_PEDIDO = :P"),
                                     {{"P", pedido}}),
                      0);
        }
        if (c.Estado == fhFiscalConfirmado) {
            EXPECT_EQ(r.Prova.Retorno.CStat, 135);
            EXPECT_EQ(r.Tentativa.Acao, QStringLiteral("ENVIO"));
            // Further runs call nothing.
            const int consultas = Requisicoes("consulta");
            // A confirmed order is answered from what is stored: the total stays at the one event
            // sent by the first run, and no new query leaves.
            EXPECT_EQ(Processar(pedido).Estado, fhFiscalConfirmado);
            EXPECT_EQ(Requisicoes("evento"), eventos + 1);
            EXPECT_EQ(Requisicoes("consulta"), consultas);
        }
        if (QByteArray(c.Caso) == "envio vivo de outra execucao") {
            // The other run may still be sending, so a second event here could go out twice for
            // one document.
            EXPECT_EQ(Requisicoes("evento"), eventos);
        }
        if (QByteArray(c.Caso) == "evento rejeitado") {
            // The rejected event is queried next, never sent again.
            const TResultadoCancelamentoHistorico depois = Processar(pedido);
            // After a rejection the next attempt only asks about the event. The order stays
            // pending and the number of events sent remains one.
            EXPECT_EQ(depois.Tentativa.Acao, QStringLiteral("CONSULTA"));
            EXPECT_EQ(depois.Estado, fhEventoPendente);
            EXPECT_EQ(Requisicoes("evento"), eventos + 1);
        }
        // Returns the simulator to its usual answers so that a scripted failure does not reach the
        // next case.
        FSefaz->Comando(QStringLiteral("normal"));
    }
}

TEST_F(ProcessarCancelamentoHistorico, Contexto) {
    const QString pedido = Pedido(Cupom());
    // Builds the process with the given context and runs it. Construction and run share one
    // wrapper, so the message may come from either of them.
    const auto executar = [&](int terminal, int ambiente, const QString& cnpj) {
        return MensagemDaFalha([&] {
            (void)TProcessarCancelamentoHistorico(terminal, ambiente, cnpj, FOrigens, FConsultas, FGatewayConsulta,
                                                  FLeitorConsulta, FPreparacoes, FGatewayEvento, FGatewayEvento,
                                                  FEnvios)
                .Executar(pedido, NovaIdentidade(), NovaIdentidade());
        });
    };
    const QString outro = QStringLiteral("Cancelamento historico pertence a outro contexto");
    // Terminal, environment and CNPJ are varied one at a time, and any single difference from the
    // order is enough to refuse the run.
    EXPECT_EQ(executar(TerminalFiscalTeste + 1, 2, CNPJFiscalTeste), outro);
    EXPECT_EQ(executar(TerminalFiscalTeste, 1, CNPJFiscalTeste), outro);
    EXPECT_EQ(executar(TerminalFiscalTeste, 2, QStringLiteral("99888777000161")), outro);
    // Terminal 0 is invalid in itself, so the message differs from that of a valid terminal which
    // is not the order's.
    EXPECT_EQ(executar(0, 2, CNPJFiscalTeste), QStringLiteral("Contexto do cancelamento historico invalido"));
    // The missing port is reported on construction; Executar is not called here.
    EXPECT_EQ(MensagemDaFalha([&] {
                  (void)TProcessarCancelamentoHistorico(TerminalFiscalTeste, 2, CNPJFiscalTeste, nullptr, FConsultas,
                                                        FGatewayConsulta, FLeitorConsulta, FPreparacoes, FGatewayEvento,
                                                        FGatewayEvento, FEnvios);
              }),
              QStringLiteral("Portas do cancelamento historico"));
    // None of the refusals reached the stage of recording a query, so the order stands as it was
    // requested.
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_CANCEL_HIST_CONS")), 0);
}

} // namespace
} // namespace Kestro::PDV::Cancelamento::Teste
