// The historic cancellation event: frozen on a proven authorisation, signed
// once, sent once and then queried, late answers counted as proof; and the
// one more send of the same XML when the journal proves the first never
// reached the authority.
#include <gtest/gtest.h>

#include <QThread>

#include "cancellation/historic/tests/FixtureHistorico.h"
#include "foundation/core/Hash.h"

namespace Kestro::PDV::Cancelamento::Teste {
namespace {

using namespace Fiscal;
using EventoHistorico = FixtureHistorico;

// The real reader, with a decision the answer does not carry.
class TLeitorSemDecisao final : public ILeitorRetornoCancelamentoNFCe {
public:
    TRetornoCancelamentoSubstituicao Interpretar(const TPedidoCancelamentoNFCe& p, const QString& xml,
                                                 bool consulta) override {
        TRetornoCancelamentoSubstituicao r = TLeitorRetornoCancelamentoNFCeKac().Interpretar(p, xml, consulta);
        r.Tipo = rcRejeitado;
        r.CStat = 573;
        return r;
    }
};

TEST_F(EventoHistorico, PreparadoSobAutorizacaoProvada) {
    const TCupomHistorico c = Cupom();
    const QString pedido = Pedido(c);
    TPrepararCancelamentoHistorico preparar(FPreparacoes, FGatewayEvento, FGatewayEvento);
    EXPECT_EQ(MensagemDaFalha([&] { (void)preparar.Executar(pedido); }),
              QStringLiteral("Consulte a situacao fiscal antes de preparar o cancelamento historico"));
    TProcessarConsultaHistorica consulta(FConsultas, FGatewayConsulta, FLeitorConsulta);
    ASSERT_EQ(consulta.Executar(pedido, NovaIdentidade()).Situacao, chAutorizacaoInformada);

    const TPreparacaoCancelamentoHistorico reservada = FPreparacoes->Reservar(pedido);
    EXPECT_EQ(reservada.Pedido.Estado, QStringLiteral("SOLICITADO"));
    EXPECT_EQ(reservada.Pedido.ProtocoloAutorizacao, c.Protocolo);
    EXPECT_EQ(reservada.Pedido.DataEvento.time().msec(), 0);
    // Reserving again, a second later, keeps the frozen time and content.
    QThread::msleep(1100);
    const TPreparacaoCancelamentoHistorico outra = FPreparacoes->Reservar(pedido);
    EXPECT_EQ(outra.Pedido.DataEvento, reservada.Pedido.DataEvento);
    EXPECT_EQ(outra.Pedido.Hash, reservada.Pedido.Hash);

    EXPECT_EQ(
        MensagemDaFalha([&] { (void)FPreparacoes->Preparar(pedido, QStringLiteral("  "), FGatewayEvento.get()); }),
        QStringLiteral("Evento preparado vazio"));
    const TPreparacaoCancelamentoHistorico p = preparar.Executar(pedido);
    EXPECT_EQ(p.Pedido.Estado, QStringLiteral("PREPARADO"));
    EXPECT_EQ(p.Pedido.DataEvento, reservada.Pedido.DataEvento);
    EXPECT_FALSE(p.ConsultaValidacao.isEmpty());
    // Never rebuilt: the same XML again is accepted, another (valid too) is refused.
    EXPECT_EQ(preparar.Executar(pedido).Pedido.XMLHash, p.Pedido.XMLHash);
    EXPECT_EQ(FPreparacoes->Preparar(pedido, p.Pedido.XMLPreparado, FGatewayEvento.get()).Pedido.XMLHash,
              p.Pedido.XMLHash);
    EXPECT_EQ(MensagemDaFalha([&] {
                  (void)FPreparacoes->Preparar(pedido, p.Pedido.XMLPreparado + QStringLiteral("<!-- -->"),
                                               FGatewayEvento.get());
              }),
              QStringLiteral("Outra preparacao historica ja foi preservada"));

    // A newer undetermined query hides the authorisation.
    const TConsultaHistorica pendente = FConsultas->Reservar(pedido, NovaIdentidade(), 120);
    (void)FConsultas->Concluir(pendente.ID, QString(), FLeitorConsulta.get(), QStringLiteral("sem rede"));
    EXPECT_EQ(MensagemDaFalha([&] { (void)FPreparacoes->Reservar(pedido); }),
              QStringLiteral("Consulta nao comprova a autorizacao do evento historico"));

    // The stored preparation edited.
    FDados->Sql(QStringLiteral("update TB_PDV_CANCEL_HIST_EVT set XML_PREPARADO = null"));
    EXPECT_EQ(MensagemDaFalha([&] { (void)FPreparacoes->Carregar(pedido); }),
              QStringLiteral("Preparacao historica perdeu integridade"));
}

TEST_F(EventoHistorico, ProtocoloDaConsultaContraOXMLOriginal) {
    // Not found at the authority: no proof.
    TOpcoesCupomHistorico desconhecido;
    desconhecido.Autorizar = false;
    const QString ausente = Pedido(Cupom(desconhecido));
    (void)TProcessarConsultaHistorica(FConsultas, FGatewayConsulta, FLeitorConsulta)
        .Executar(ausente, NovaIdentidade());
    EXPECT_EQ(MensagemDaFalha([&] { (void)FPreparacoes->Reservar(ausente); }),
              QStringLiteral("Consulta nao comprova a autorizacao do evento historico"));

    // The preserved XML carries a protocol the authority does not report.
    TCupomHistorico c = Cupom();
    const QString outroProtocolo = QStringLiteral("135269999999999");
    FDados->Sql(QStringLiteral("update TB_CUPOM set DFE_XML = replace(DFE_XML, :P, :O) where DFE_CHAVE = :K"),
                {{"P", c.Protocolo}, {"O", outroProtocolo}, {"K", c.Chave}});
    const QString pedido = Pedido(c);
    ASSERT_EQ(FPedidos->Carregar(pedido).Origem.Protocolo, outroProtocolo);
    (void)TProcessarConsultaHistorica(FConsultas, FGatewayConsulta, FLeitorConsulta).Executar(pedido, NovaIdentidade());
    EXPECT_EQ(MensagemDaFalha([&] { (void)FPreparacoes->Reservar(pedido); }),
              QStringLiteral("Protocolo consultado diverge do XML original"));
}

TEST_F(EventoHistorico, EnviadoUmaVezDepoisConsultado) {
    const QString pedido = Pedido(Cupom());
    Preparar(pedido);
    TEnviarCancelamentoHistorico enviar(FEnvios, FGatewayEvento);
    TConfirmacaoCancelamentoNFCe prova;
    EXPECT_FALSE(FEnvios->TentarObterConfirmacao(pedido, prova));

    // A run that crashed after reserving the send: the next one queries, never sends again.
    const TTentativaEventoHistorico presa = FEnvios->Reservar(pedido, NovaIdentidade(), 120);
    EXPECT_EQ(presa.Acao, QStringLiteral("ENVIO"));
    EXPECT_EQ(presa.EnvioUnico, 1);
    EXPECT_EQ(MensagemDaFalha([&] { (void)FEnvios->ObterConfirmacao(pedido); }),
              QStringLiteral("Aguarde ou recupere a tentativa ativa antes de concluir"));
    const int eventos = Requisicoes("evento");
    const TTentativaEventoHistorico viva = enviar.Executar(pedido, NovaIdentidade());
    EXPECT_FALSE(viva.Nova);
    EXPECT_EQ(viva.ID, presa.ID);
    // The send of the crashed run actually left and its answer arrives after the expiry.
    const QString resposta = FGatewayEvento->Transmitir(FEnvios->Pedido(pedido)).XML;
    EXPECT_EQ(Requisicoes("evento"), eventos + 1);
    Envelhecer(QStringLiteral("TB_PDV_CANCEL_HIST_TENT"));
    const TTentativaEventoHistorico consulta = FEnvios->Reservar(pedido, NovaIdentidade(), 120);
    EXPECT_EQ(consulta.Acao, QStringLiteral("CONSULTA"));
    EXPECT_EQ(consulta.EnvioUnico, 0);
    EXPECT_EQ(FEnvios->Carregar(presa.ID).Estado, QStringLiteral("EXPIRADA"));
    const TTentativaEventoHistorico tardia = FEnvios->Concluir(presa.ID, resposta, {});
    EXPECT_EQ(tardia.XMLTardio, resposta);
    EXPECT_EQ(MensagemDaFalha([&] { (void)FEnvios->Concluir(presa.ID, QString(), {}); }),
              QStringLiteral("Tentativa ja possui outro retorno tardio"));
    // The query that never got its answer.
    (void)FEnvios->Concluir(consulta.ID, QString(), QStringLiteral("sem rede"));

    ASSERT_TRUE(FEnvios->TentarObterConfirmacao(pedido, prova));
    EXPECT_TRUE(prova.RespostaTardia);
    EXPECT_FALSE(prova.Consulta);
    EXPECT_EQ(prova.IDTentativa, presa.ID);
    EXPECT_EQ(prova.Retorno.CStat, 135);
    EXPECT_EQ(FEnvios->ObterConfirmacao(pedido).Retorno.Protocolo, prova.Retorno.Protocolo);
    // With the proof, reserving returns the attempt that holds it.
    const TTentativaEventoHistorico depois = FEnvios->Reservar(pedido, NovaIdentidade(), 120);
    EXPECT_FALSE(depois.Nova);
    EXPECT_EQ(depois.ID, presa.ID);
    EXPECT_EQ(Requisicoes("evento"), eventos + 1);
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_CANCEL_HIST_TENT")), 2);
}

TEST_F(EventoHistorico, RespostasSemDecisaoEConfirmacoesDivergentes) {
    const QString pedido = Pedido(Cupom());
    Preparar(pedido);

    // A reader's decision the answer does not prove is never recorded.
    TEnviosCancelamentoHistoricoFireDAC semDecisao(FConexao, FLeitorDocumento, FLeitorConsulta, FValidador,
                                                   std::make_shared<TLeitorSemDecisao>());
    const TTentativaEventoHistorico r = FEnvios->Reservar(pedido, NovaIdentidade(), 120);
    const QString resposta = FGatewayEvento->Transmitir(FEnvios->Pedido(pedido)).XML;
    EXPECT_EQ(MensagemDaFalha([&] { (void)semDecisao.Concluir(r.ID, resposta, {}); }),
              QStringLiteral("Retorno sem decisao fiscal comprovada"));
    EXPECT_EQ(FEnvios->Carregar(r.ID).Estado, QStringLiteral("RESERVADA"));
    const TTentativaEventoHistorico confirmada = FEnvios->Concluir(r.ID, resposta, {});
    EXPECT_EQ(confirmada.Resultado, QStringLiteral("CONFIRMADO"));
    EXPECT_EQ(confirmada.CStat, 135);
    EXPECT_EQ(MensagemDaFalha([&] { (void)FEnvios->Concluir(r.ID, QString(), {}); }),
              QStringLiteral("Tentativa ja possui outro retorno"));

    // A second confirmation of another protocol, in the table, makes every scan fail.
    const TConfirmacaoCancelamentoNFCe prova = FEnvios->ObterConfirmacao(pedido);
    QString outra = resposta;
    const QString protocolo = prova.Retorno.Protocolo;
    outra.replace(protocolo, protocolo.left(14) + (protocolo.endsWith(u'9') ? u'8' : u'9'));
    FDados->Sql(
        QStringLiteral("insert into TB_PDV_CANCEL_HIST_TENT (ID, ID_PEDIDO, PEDIDO_HASH, EVENTO_HASH, VERSAO, "
                       "ACAO, ENVIO_UNICO, ID_CONS_AUT, CONS_AUT_HASH, XML_ENVIADO, XML_ENV_HASH, RESERVADA_ATE, "
                       "ESTADO, RESULTADO, CONCLUIDA_EM, XML_RETORNO, XML_HASH) select :I, ID_PEDIDO, "
                       "PEDIDO_HASH, EVENTO_HASH, 2, 'ENVIO', 2, ID_CONS_AUT, CONS_AUT_HASH, XML_ENVIADO, "
                       "XML_ENV_HASH, RESERVADA_ATE, 'CONCLUIDA', 'CONFIRMADO', CONCLUIDA_EM, :R, :RH from "
                       "TB_PDV_CANCEL_HIST_TENT where ID = :T"),
        {{"I", NovaIdentidade()}, {"R", outra}, {"RH", Sha256Hex(outra)}, {"T", r.ID}});
    TConfirmacaoCancelamentoNFCe nada;
    EXPECT_EQ(MensagemDaFalha([&] { (void)FEnvios->TentarObterConfirmacao(pedido, nada); }),
              QStringLiteral("Confirmacoes historicas divergentes"));
}

TEST_F(EventoHistorico, Recusas) {
    const QString pedido = Pedido(Cupom());
    EXPECT_EQ(MensagemDaFalha([&] { (void)FEnvios->Pedido(pedido); }),
              QStringLiteral("Evento historico ainda nao reservado"));
    Preparar(pedido);
    const QString outro = Pedido(Cupom());
    Preparar(outro);
    const QString prazo = QStringLiteral("Prazo de tentativa invalido");
    EXPECT_EQ(MensagemDaFalha([&] { (void)FEnvios->Reservar(pedido, NovaIdentidade(), 29); }), prazo);
    EXPECT_EQ(MensagemDaFalha([&] { (void)FEnvios->Reservar(pedido, NovaIdentidade(), 3601); }), prazo);
    const TTentativaEventoHistorico r = FEnvios->Reservar(pedido, NovaIdentidade(), 30);
    EXPECT_EQ(MensagemDaFalha([&] { (void)FEnvios->Reservar(outro, r.ID, 30); }),
              QStringLiteral("Chave de tentativa pertence a outro pedido"));
    // The query that proved the authorisation before the send, edited.
    FDados->Sql(QStringLiteral("update TB_PDV_CANCEL_HIST_TENT set CONS_AUT_HASH = upper(CONS_AUT_HASH) where ID = :I"),
                {{"I", r.ID}});
    EXPECT_EQ(MensagemDaFalha([&] { (void)FEnvios->Carregar(r.ID); }),
              QStringLiteral("Tentativa de envio sem autorizacao correlacionada"));
}

// The first two sends dropped before the authority processed them
// (descartar): a query during a send's reservation proves nothing; one after
// it proves the event absent, and the same XML goes out once more, each time
// (a send cut before it left looks the same, and a cap would leave the sale
// uncancellable with its NFC-e authorised).
TEST_F(EventoHistorico, ReenvioACadaProvaDeAusencia) {
    const QString pedido = Pedido(Cupom());
    FSefaz->Programar(QStringLiteral("evento"), {QStringLiteral("descartar"), QStringLiteral("descartar")});
    const int eventos = Requisicoes("evento");
    TResultadoCancelamentoHistorico r = Processar(pedido);
    EXPECT_EQ(r.Estado, fhEventoPendente);
    EXPECT_TRUE(r.Mensagem.startsWith(QStringLiteral("Evento pendente: CONCLUIDA / DESCONHECIDO. ")))
        << r.Mensagem.toStdString();
    EXPECT_FALSE(r.Tentativa.Erro.isEmpty());
    for (const int envio : {2, 3}) {
        SCOPED_TRACE(envio);
        for (int i = 0; i < 2; ++i) {
            r = Processar(pedido);
            EXPECT_EQ(r.Tentativa.Acao, QStringLiteral("CONSULTA"));
            EXPECT_EQ(r.Estado, fhEventoPendente);
        }
        EXPECT_EQ(Requisicoes("evento"), eventos + envio - 1);
        Envelhecer(QStringLiteral("TB_PDV_CANCEL_HIST_TENT"));
        r = Processar(pedido);
        EXPECT_EQ(r.Tentativa.Acao, QStringLiteral("CONSULTA"));
        r = Processar(pedido);
        EXPECT_EQ(r.Tentativa.Acao, QStringLiteral("ENVIO"));
        EXPECT_EQ(r.Tentativa.EnvioUnico, envio);
        EXPECT_EQ(Requisicoes("evento"), eventos + envio);
    }
    EXPECT_EQ(r.Estado, fhFiscalConfirmado) << r.Mensagem.toStdString();
    // Never another once confirmed.
    EXPECT_EQ(Processar(pedido).Estado, fhFiscalConfirmado);
    EXPECT_EQ(Requisicoes("evento"), eventos + 3);
}

// The first send processed and its answer lost (fechar): the query finds the
// event and nothing is sent again. A 573 shows a send arrived: never resent.
TEST_F(EventoHistorico, SemReenvioQuandoOEventoChegou) {
    const QString pedido = Pedido(Cupom());
    FSefaz->Programar(QStringLiteral("evento"), {QStringLiteral("fechar")});
    const int eventos = Requisicoes("evento");
    EXPECT_EQ(Processar(pedido).Estado, fhEventoPendente);
    const TResultadoCancelamentoHistorico r = Processar(pedido);
    EXPECT_EQ(r.Estado, fhFiscalConfirmado) << r.Mensagem.toStdString();
    EXPECT_TRUE(r.Prova.Consulta);
    EXPECT_EQ(Requisicoes("evento"), eventos + 1);

    const QString duplicado = Pedido(Cupom());
    FSefaz->Programar(QStringLiteral("evento"), {QStringLiteral("573")});
    TResultadoCancelamentoHistorico d = Processar(duplicado);
    EXPECT_EQ(d.Estado, fhEventoPendente);
    EXPECT_EQ(d.Tentativa.Resultado, QStringLiteral("DESCONHECIDO"));
    EXPECT_TRUE(d.Mensagem.contains(QStringLiteral("\r\n573 - "))) << d.Mensagem.toStdString();
    Envelhecer(QStringLiteral("TB_PDV_CANCEL_HIST_TENT"));
    for (int i = 0; i < 2; ++i) {
        d = Processar(duplicado);
        EXPECT_EQ(d.Tentativa.Acao, QStringLiteral("CONSULTA"));
        EXPECT_EQ(d.Estado, fhEventoPendente);
    }
}

} // namespace
} // namespace Kestro::PDV::Cancelamento::Teste
