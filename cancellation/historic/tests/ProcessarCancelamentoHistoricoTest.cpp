// One run of a historic cancellation at a time, against the SEFAZ simulator:
// where the order stands after each run and what the operator reads.
#include <gtest/gtest.h>

#include "cancellation/historic/tests/FixtureHistorico.h"
#include "nfce/sefaz/ssl/DFeSSL.h"

namespace Kestro::PDV::Cancelamento::Teste {
namespace {

using ProcessarCancelamentoHistorico = FixtureHistorico;

TEST_F(ProcessarCancelamentoHistorico, Desfechos) {
    const QString confirmado =
        QStringLiteral("Cancelamento fiscal confirmado. Conciliacao financeira e conclusao comercial pendentes.");

    // Authorised: origins, query, preparation and send in one run.
    const QString pedido = Pedido(Cupom());
    const int eventos = Requisicoes("evento");
    TResultadoCancelamentoHistorico r = Processar(pedido);
    EXPECT_EQ(r.Estado, fhFiscalConfirmado) << r.Mensagem.toStdString();
    EXPECT_EQ(r.Mensagem, confirmado);
    EXPECT_EQ(r.Consulta.Situacao, Fiscal::chAutorizacaoInformada);
    EXPECT_EQ(r.Tentativa.Acao, QStringLiteral("ENVIO"));
    EXPECT_EQ(r.Prova.Retorno.CStat, 135);
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_CANCEL_HIST_FIN")), 1);
    // Further runs call nothing.
    const int consultas = Requisicoes("consulta");
    r = Processar(pedido);
    EXPECT_EQ(r.Estado, fhFiscalConfirmado);
    EXPECT_TRUE(r.Consulta.ID.isEmpty());
    EXPECT_EQ(Requisicoes("evento"), eventos + 1);
    EXPECT_EQ(Requisicoes("consulta"), consultas);

    // Unknown at the authority.
    TOpcoesCupomHistorico desconhecido;
    desconhecido.Autorizar = false;
    const QString ausente = Pedido(Cupom(desconhecido));
    r = Processar(ausente);
    EXPECT_EQ(r.Estado, fhNaoLocalizada);
    EXPECT_EQ(r.Mensagem, QStringLiteral("Documento nao localizado. XML e pendencia preservados para analise fiscal."));

    // Cancelled by another system: no event is ever prepared.
    const TCupomHistorico outro = Cupom();
    const QByteArray resposta = SSLPedidos().Enviar(
        EnvelopeSoap(QStringLiteral("NFeRecepcaoEvento4"),
                     EnvEvento({EventoNFe(outro.Chave, 110111, 1, DetalheCancelamento(outro.Protocolo))})),
        FSefaz->Url(QStringLiteral("NFeRecepcaoEvento4")), QStringLiteral("acao"));
    ASSERT_TRUE(resposta.contains("<cStat>135</cStat>")) << resposta.toStdString();
    const QString cancelado = Pedido(outro);
    r = Processar(cancelado);
    EXPECT_EQ(r.Estado, fhCancelamentoInformado);
    EXPECT_EQ(r.Mensagem,
              QStringLiteral("SEFAZ informa cancelamento; falta recuperar a prova do evento para conciliacao."));
    EXPECT_EQ(
        FDados->Contar(QStringLiteral("TB_PDV_CANCEL_HIST_EVT"), QStringLiteral("ID_PEDIDO = :P"), {{"P", cancelado}}),
        0);

    // The query failed: pending, with the failure.
    const QString pendente = Pedido(Cupom());
    FSefaz->Programar(QStringLiteral("consulta"), {QStringLiteral("http500")});
    r = Processar(pendente);
    EXPECT_EQ(r.Estado, fhConsultaPendente);
    EXPECT_TRUE(r.Mensagem.startsWith(QStringLiteral("Consulta fiscal pendente. ")));
    EXPECT_GT(r.Mensagem.size(), QStringLiteral("Consulta fiscal pendente. ").size());
    // A live reservation of another run: pending, no call.
    (void)FConsultas->Reservar(pendente, NovaIdentidade(), 120);
    const int antes = Requisicoes("consulta");
    r = Processar(pendente);
    EXPECT_EQ(r.Estado, fhConsultaPendente);
    EXPECT_EQ(r.Mensagem, QStringLiteral("Consulta fiscal pendente. "));
    EXPECT_EQ(Requisicoes("consulta"), antes);
}

TEST_F(ProcessarCancelamentoHistorico, EventoPendente) {
    // A crash left the first send reserved: the run finds it live and calls nothing.
    const QString pedido = Pedido(Cupom());
    FOrigens->PrepararOrigens(pedido);
    Preparar(pedido);
    (void)FEnvios->Reservar(pedido, NovaIdentidade(), 120);
    const int eventos = Requisicoes("evento");
    TResultadoCancelamentoHistorico r = Processar(pedido);
    EXPECT_EQ(r.Estado, fhEventoPendente);
    EXPECT_EQ(r.Mensagem, QStringLiteral("Evento pendente: RESERVADA / DESCONHECIDO. "));
    EXPECT_EQ(Requisicoes("evento"), eventos);

    // A rejected event: the reason on the second line, the next run queries.
    const QString rejeitado = Pedido(Cupom());
    FSefaz->Programar(QStringLiteral("evento"), {QStringLiteral("222")});
    r = Processar(rejeitado);
    EXPECT_EQ(r.Estado, fhEventoPendente);
    EXPECT_TRUE(r.Mensagem.startsWith(QStringLiteral("Evento pendente: CONCLUIDA / REJEITADO. \r\n222 - ")))
        << r.Mensagem.toStdString();
    r = Processar(rejeitado);
    EXPECT_EQ(r.Tentativa.Acao, QStringLiteral("CONSULTA"));
    EXPECT_EQ(r.Estado, fhEventoPendente);
}

TEST_F(ProcessarCancelamentoHistorico, Contexto) {
    const QString pedido = Pedido(Cupom());
    const auto executar = [&](int terminal, int ambiente, const QString& cnpj) {
        return MensagemDaFalha([&] {
            (void)TProcessarCancelamentoHistorico(terminal, ambiente, cnpj, FOrigens, FConsultas, FGatewayConsulta,
                                                  FLeitorConsulta, FPreparacoes, FGatewayEvento, FGatewayEvento,
                                                  FEnvios)
                .Executar(pedido, NovaIdentidade(), NovaIdentidade());
        });
    };
    const QString outro = QStringLiteral("Cancelamento historico pertence a outro contexto");
    EXPECT_EQ(executar(TerminalFiscalTeste + 1, 2, CNPJFiscalTeste), outro);
    EXPECT_EQ(executar(TerminalFiscalTeste, 1, CNPJFiscalTeste), outro);
    EXPECT_EQ(executar(TerminalFiscalTeste, 2, QStringLiteral("99888777000161")), outro);
    EXPECT_EQ(executar(0, 2, CNPJFiscalTeste), QStringLiteral("Contexto do cancelamento historico invalido"));
    EXPECT_EQ(MensagemDaFalha([&] {
                  (void)TProcessarCancelamentoHistorico(TerminalFiscalTeste, 2, CNPJFiscalTeste, nullptr, FConsultas,
                                                        FGatewayConsulta, FLeitorConsulta, FPreparacoes, FGatewayEvento,
                                                        FGatewayEvento, FEnvios);
              }),
              QStringLiteral("Portas do cancelamento historico"));
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_CANCEL_HIST_CONS")), 0);
}

} // namespace
} // namespace Kestro::PDV::Cancelamento::Teste
