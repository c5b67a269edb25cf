// The sale the checkout left offline while the authority was down is
// authorised by the fiscal scheduler once the authority answers again: the
// scheduler's thread, the application's event loop answering its
// questions, the queue executor over the test gateway and the SEFAZ
// simulator over TLS.
#include "testsupport/fiscal/FixtureFiscal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QUuid>

#include "nfce/emission/ContingenciaFiscalFireDAC.h"
#include "nfce/queue/AgendadorFiscal.h"
#include "nfce/printing/ImpressaoNFCeFireDAC.h"
#include "nfce/queue/tests/ExecutorSimulador.h"
#include "nfce/queue/tests/LacoEventos.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

QString UrlBase(Kestro::Teste::TSimuladorSefaz& s) {
    QString url = s.Url(QStringLiteral("X"));
    url.chop(QStringLiteral("X.asmx").size());
    return url;
}

class RegularizacaoAgendador : public FixtureFiscal {};

TEST_F(RegularizacaoAgendador, VendaOfflineAutorizadaQuandoASefazVoltaSemSegundoNumero) {
    // The authority is down: its address answers nothing.
    auto sefaz = std::make_unique<Kestro::Teste::TSimuladorSefaz>();
    const int porta = sefaz->Porta();
    TOpcoesExecutorSimulador opcoes;
    opcoes.Gateway.UrlBase = UrlBase(*sefaz);
    opcoes.Gateway.TempoLimiteMs = 2000;
    opcoes.IntervaloReconsulta = 1;
    sefaz->Parar();

    // The checkout issued the sale offline under the open period and printed its DANFE.
    TContingenciaFiscalFireDAC contingencia(FConexao);
    const TPeriodoContingencia periodo =
        contingencia.Ativar(Kestro::Teste::CNPJFiscalTeste, Kestro::Teste::AmbienteFiscalTeste,
                            Kestro::Teste::SerieFiscalTeste, Kestro::Teste::TerminalFiscalTeste, QStringLiteral("SP"),
                            QStringLiteral("Problemas tecnicos de comunicacao com a SEFAZ"));
    const TVendaFiscalTeste v = FDados->VendaConcluida();
    TPedidoProcessamentoNFCe pedido = Pedido(v, 9);
    pedido.NovoDocumento.IDPeriodoContingencia = periodo.ID;
    pedido.NovoDocumento.InicioContingencia = periodo.Inicio;
    pedido.NovoDocumento.Justificativa = periodo.Motivo;
    const TResultadoProcessamentoNFCe emitida =
        TProcessarNFCe(FArmazenamento, std::make_shared<Kestro::Teste::TGatewayNFCeSimulador>(opcoes.Gateway),
                       NovoIdentificadorFiscal)
            .Executar(pedido);
    ASSERT_EQ(emitida.Situacao, pnContingenciaPreparada) << emitida.Mensagem.toStdString();
    {
        TImpressaoNFCeFireDAC impressao(FDados->NovaConexao());
        const TDocumentoImpressaoNFCe doc = impressao.Documento(v.Venda, Kestro::Teste::TerminalFiscalTeste);
        TReservaImpressaoNFCe reserva;
        (void)impressao.Iniciar(doc,
                                TPedidoImpressaoNFCe::Criar(v.Venda, Kestro::Teste::TerminalFiscalTeste, false,
                                                            QUuid::createUuid()),
                                reserva);
        impressao.Confirmar(reserva);
    }
    const TDocumentoFiscal offline = FArmazenamento->CarregarDocumento(emitida.IDDocumento);
    ASSERT_TRUE(offline.ImpressaoOfflineConfirmadaEm.isValid());
    const auto ultimoNumero = [&] {
        return FDados->Valor(QStringLiteral("select max(NUMERO) from TB_PDV_FISCAL_DOCUMENTO")).ComoInteiro();
    };
    const int numero = ultimoNumero();
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set CRIADA_EM = dateadd(-1 minute to "
                               "current_timestamp), PROXIMA_EXECUCAO = current_timestamp"));

    std::atomic<int> execucoes{0};
    opcoes.AposExecucao = [&](const QString&, const TResultadoProcessamentoNFCe&) { ++execucoes; };
    TAgendadorFiscal agendador(FDados->Parametros(), Kestro::Teste::TerminalFiscalTeste, ExecutorSimulador(opcoes),
                               200, QStringLiteral("SP"), [] { return true; });
    // While the authority is down the scheduler's sends fail and the sale waits.
    ASSERT_TRUE(Aguardar([&] { return execucoes >= 1 && !agendador.EmProcessamento(); }, 20000));
    // A refused connection is an open outcome for the gateway: the next run queries first.
    EXPECT_EQ(EstadoDocumento(offline.ID), u"DESCONHECIDO");
    EXPECT_NE(EstadoPendencia(v.Pendencia), u"CONCLUIDA");

    // The authority answers again, at the same address.
    Kestro::Teste::TOpcoesSimulador mesmaPorta;
    mesmaPorta.Argumentos = {QStringLiteral("--porta"), QString::number(porta)};
    sefaz = std::make_unique<Kestro::Teste::TSimuladorSefaz>(mesmaPorta);
    // The 30 s floor after a query that found nothing passes at once.
    ASSERT_TRUE(Aguardar(
        [&] {
            FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set PROXIMA_EXECUCAO = current_timestamp where "
                                       "ESTADO = 'AGUARDANDO' and PROXIMA_EXECUCAO > dateadd(1 second to "
                                       "current_timestamp)"));
            return EstadoPendencia(v.Pendencia) == u"CONCLUIDA";
        },
        30000))
        << agendador.UltimoErro().toStdString() << " | "
        << FDados->Valor(QStringLiteral("select ESTADO || ' ' || coalesce(ULTIMO_ERRO, '') || ' ' || "
                                        "datediff(second from current_timestamp to PROXIMA_EXECUCAO) from "
                                        "TB_PDV_FISCAL_PENDENCIA")).ComoTexto().toStdString() << " | "
        << FDados->Valor(QStringLiteral("select list(ACAO || ' ' || coalesce(RESULTADO, '-') || ' ' || CSTAT || ' ' || coalesce(MENSAGEM, ''), '; ') from TB_PDV_FISCAL_TENTATIVA")).ComoTexto().toStdString();
    EXPECT_EQ(EstadoDocumento(offline.ID), u"AUTORIZADO");
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_FISCAL_DOCUMENTO")), 1);
    EXPECT_EQ(ultimoNumero(), numero);
    EXPECT_EQ(sefaz->RequisicoesAutorizacao(offline.Chave), 1);
    const TDocumentoFiscal autorizado = FArmazenamento->CarregarDocumento(offline.ID);
    EXPECT_EQ(autorizado.TipoEmissao, 9);
    EXPECT_FALSE(autorizado.Protocolo.isEmpty());
    EXPECT_EQ(autorizado.Chave, offline.Chave);
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
