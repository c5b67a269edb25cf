// Sending the cancellation (event 110751) of a registered reconciliation
// event once, over the SEFAZ simulator: the journal of its single attempt,
// the capture before anything reads the answer, its classification, the
// refusal of SVC contingency and the reader's doubts.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "econf/EConfJSON.h"
#include "econf/cancellation/CancelamentoEConfFireDAC.h"
#include "econf/cancellation/EnviarCancelamentoEConf.h"
#include "econf/cancellation/GatewayCancelamentoEConfKac.h"
#include "econf/journal/EnviarEConf.h"
#include "econf/journal/GatewayEConfKac.h"
#include "econf/tests/FixtureEConf.h"
#include "econf/tests/PedidoEConfTeste.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/Identificador.h"
#include "foundation/startup/DadosTerminal.h"
#include "nfce/emission/GatewayNFCe.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal {
namespace {

using Infraestrutura::EDatabaseError;

std::string S(const QString& t) { return t.toStdString(); }

class EnvioCancelamentoEConf : public Teste::FixtureEConf {
protected:
    // The original registered by the simulator, its cancellation reserved and signed.
    TXMLPreparadoCancelamentoEConf Cancelamento() {
        const TXMLPreparadoEConf x = Preparado();
        auto kac = std::make_shared<TGatewayEConfKac>(&FNFe);
        FOriginal = TEnviarEConf(std::make_shared<TRegistroEnvioEConfFireDAC>(
                                     FConexao, std::make_shared<TValidadorPedidoEConf>()),
                                 kac, kac, std::make_shared<TLeitorRetornoEConfKac>(&FNFe))
                        .Executar(x.Pedido.ID, NovoIdentificador());
        EXPECT_EQ(FOriginal.Retorno.Tipo, TTipoRetornoEConf::reRegistradoVinculado) << S(FOriginal.Retorno.Mensagem);
        const TPedidoCancelamentoEConf c = Journal().Reserva().Solicitar(Pedido(FOriginal));
        TGatewayCancelamentoEConfKac gateway(&FNFe);
        return Journal().Reserva().GravarXML(c.ID, MontarXMLAssinadoCancelamentoEConf(&FNFe, c), &gateway);
    }
    static TPedidoCancelamentoEConf Pedido(const TResultadoEConf& r) {
        return Teste::CancelamentoDoRegistro(r, NovoIdentificador());
    }
    TJournalCancelamentoEConf Journal() {
        return TJournalCancelamentoEConf(FConexao, std::make_shared<TValidadorPedidoEConf>(),
                                         std::make_shared<TValidadorPedidoCancelamentoEConf>());
    }
    TResultadoCancelamentoEConf Enviar(const QString& id, const QString& tentativa = NovoIdentificador()) {
        auto gateway = std::make_shared<TGatewayCancelamentoEConfKac>(&FNFe);
        TEnviarCancelamentoEConf envio(
            std::make_shared<TEnvioCancelamentoEConfFireDAC>(FConexao, std::make_shared<TValidadorPedidoEConf>(),
                                                             std::make_shared<TValidadorPedidoCancelamentoEConf>()),
            gateway, gateway, gateway);
        return envio.Executar(id, tentativa);
    }
    QString Estado() { return Valor(QStringLiteral("select ESTADO from TB_PDV_ECONF_CANCELAMENTO")).ComoTexto(); }
    // The answer to a signed 110751 of that request, sent outside the journal.
    QString RespostaDireta(const TPedidoCancelamentoEConf& c) {
        TTentativaCancelamentoEConf t;
        t.ID = QStringLiteral("T-DIRETA");
        t.IDCancelamento = c.ID;
        t.Estado = QStringLiteral("INICIADA");
        t.IniciadaEm = 46000;
        t.Preparado.Pedido = c;
        t.Preparado.XML = MontarXMLAssinadoCancelamentoEConf(&FNFe, c);
        t.Preparado.Hash = t.HashXML = HashTextoEConf(t.Preparado.XML);
        return TGatewayCancelamentoEConfKac(&FNFe).Transmitir(t).XML;
    }

    TResultadoEConf FOriginal;
};

TEST_F(EnvioCancelamentoEConf, RegistradoUmaVezEOriginalCancelado) {
    const TXMLPreparadoCancelamentoEConf x = Cancelamento();
    const TResultadoCancelamentoEConf r = Enviar(x.Pedido.ID, QStringLiteral("TC1"));
    EXPECT_EQ(r.Retorno.Tipo, TTipoRetornoEConf::reRegistradoVinculado)
        << S(r.Retorno.Mensagem) << S(r.Tentativa.XMLRetorno);
    EXPECT_EQ(r.Retorno.TipoEvento, 110751);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{15}$")).match(r.Retorno.Protocolo).hasMatch());
    EXPECT_EQ(S(r.Tentativa.Estado), "CAPTURADA");
    EXPECT_EQ(S(Estado()), "REGISTRADO");
    EXPECT_EQ(Eventos(110751), 1);
    EXPECT_EQ(FNFe.EventoNFe().Evento.Count(), 0);
    EXPECT_TRUE(FNFe.EventoNFe().XmlEnvio.isEmpty());

    // Never a second send; classifying again gives the stored result.
    EXPECT_RECUSA((void)Enviar(x.Pedido.ID), EDatabaseError,
                  "Cancelamento ja possui envio iniciado; conciliar antes de reenviar");
    TLeitorRetornoCancelamentoEConfKac leitor(&FNFe);
    EXPECT_EQ(S(Journal().Classificar(QStringLiteral("TC1"), &leitor).Hash), S(r.Hash));
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_CAN_RESULTADO")), 1);
    EXPECT_EQ(S(Journal().CarregarSituacao(QStringLiteral("TC1")).Estado), "REGISTRADO");
    EXPECT_RECUSA((void)Journal().Capturar(QStringLiteral("TC1"), QStringLiteral("<outro/>"), QString()),
                  EDatabaseError, "Tentativa de cancelamento ja possui outro retorno preservado");
    EXPECT_EQ(Eventos(110751), 1);

    // The simulator: the registration is cancelled; another sequence of it is refused with its own code.
    TPedidoCancelamentoEConf outra = x.Pedido;
    outra.Sequencia = 2;
    const TRetornoEConf segunda = leitor.Interpretar(outra, RespostaDireta(outra));
    EXPECT_EQ(segunda.Tipo, TTipoRetornoEConf::reRejeitado);
    EXPECT_EQ(segunda.CStat, 901);
    outra.Sequencia = 3;
    outra.ProtocoloEConf = QStringLiteral("135260000000001");
    EXPECT_EQ(leitor.Interpretar(outra, RespostaDireta(outra)).CStat, 901);

    // A captured answer edited by hand stops every read.
    Sql(QStringLiteral("update TB_PDV_ECONF_CAN_TENTATIVA set HASH_RETORNO = '") + QString(64, u'0') + u'\'');
    EXPECT_RECUSA((void)Journal().CarregarTentativa(QStringLiteral("TC1")), EDatabaseError,
                  "Hash do retorno de cancelamento divergente");
}

TEST_F(EnvioCancelamentoEConf, RespostaPerdidaFicaDesconhecidaEAnaliseRetoma) {
    const TXMLPreparadoCancelamentoEConf x = Cancelamento();
    FSefaz->Comando(QStringLiteral("fechar-apos-receber=1"));
    const TResultadoCancelamentoEConf r = Enviar(x.Pedido.ID);
    FSefaz->Comando(QStringLiteral("fechar-apos-receber=0"));
    EXPECT_EQ(r.Retorno.Tipo, TTipoRetornoEConf::reDesconhecido);
    EXPECT_TRUE(r.Tentativa.XMLRetorno.isEmpty());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^E\\w+: .+")).match(r.Tentativa.Erro).hasMatch())
        << S(r.Tentativa.Erro);
    EXPECT_EQ(S(Estado()), "DESCONHECIDO");
    const TSituacaoCancelamentoEConf s = Journal().CarregarSituacao(r.Tentativa.ID);
    EXPECT_EQ(s.Retorno.Tipo, TTipoRetornoEConf::reDesconhecido);
    EXPECT_EQ(S(Valor(QStringLiteral("select CLASSIFICACAO from TB_PDV_ECONF_CAN_RESULTADO")).ComoTexto()),
              "DESCONHECIDO");
    EXPECT_RECUSA((void)Enviar(x.Pedido.ID), EDatabaseError,
                  "Cancelamento ja possui envio iniciado; conciliar antes de reenviar");
    EXPECT_EQ(Eventos(110751), 1);
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_CAN_TENTATIVA")), 1);
}

TEST_F(EnvioCancelamentoEConf, CapturadoSemClassificarERetomadoSemEnviar) {
    const TXMLPreparadoCancelamentoEConf x = Cancelamento();
    TGatewayCancelamentoEConfKac gateway(&FNFe);
    TJournalCancelamentoEConf j = Journal();
    EXPECT_RECUSA((void)j.Iniciar(x.Pedido.ID, QStringLiteral(" T"), &gateway), EArgumentException,
                  "Identificador da tentativa de cancelamento obrigatorio, ate 36 caracteres");
    const TTentativaCancelamentoEConf t = j.Iniciar(x.Pedido.ID, QStringLiteral("TC2"), &gateway);
    EXPECT_EQ(S(t.Estado), "INICIADA");
    EXPECT_EQ(S(Estado()), "TRANSMITINDO");
    EXPECT_RECUSA((void)j.Iniciar(x.Pedido.ID, QStringLiteral("TC3"), &gateway), EDatabaseError,
                  "Cancelamento ja possui envio iniciado; conciliar antes de reenviar");
    const TRespostaBrutaEConf resposta = gateway.Transmitir(t);
    const TTentativaCancelamentoEConf capturada = j.Capturar(t.ID, resposta.XML, resposta.Erro);
    EXPECT_EQ(S(Estado()), "DESCONHECIDO");
    // The same capture again writes nothing.
    EXPECT_EQ(j.Capturar(t.ID, resposta.XML, resposta.Erro).CapturadaEm, capturada.CapturadaEm);
    EXPECT_RECUSA((void)j.CarregarResultado(t.ID), EDatabaseError, "Resultado do cancelamento ainda nao classificado");
    // Unclassified: the situation is unknown and carries what was captured.
    const TSituacaoCancelamentoEConf s = j.CarregarSituacao(t.ID);
    EXPECT_EQ(s.Retorno.Tipo, TTipoRetornoEConf::reDesconhecido);
    EXPECT_EQ(S(s.Retorno.XML), S(resposta.XML));

    auto g = std::make_shared<TGatewayCancelamentoEConfKac>(&FNFe);
    TEnviarCancelamentoEConf envio(
        std::make_shared<TEnvioCancelamentoEConfFireDAC>(FConexao, std::make_shared<TValidadorPedidoEConf>(),
                                                         std::make_shared<TValidadorPedidoCancelamentoEConf>()),
        g, g, g);
    const TResultadoCancelamentoEConf r = envio.Retomar(t.ID);
    EXPECT_EQ(r.Retorno.Tipo, TTipoRetornoEConf::reRegistradoVinculado) << S(r.Retorno.Mensagem);
    EXPECT_EQ(S(Estado()), "REGISTRADO");
    EXPECT_EQ(Eventos(110751), 1);
    EXPECT_RECUSA(TEnviarCancelamentoEConf(nullptr, g, g, g), EArgumentNilException,
                  "Registro, gateway, validador e leitor do cancelamento obrigatorios");
}

TEST_F(EnvioCancelamentoEConf, SVCRecusadoSemTentativa) {
    const TXMLPreparadoEConf x = Preparado();
    auto kac = std::make_shared<TGatewayEConfKac>(&FNFe);
    const TResultadoEConf o =
        TEnviarEConf(std::make_shared<TRegistroEnvioEConfFireDAC>(FConexao, std::make_shared<TValidadorPedidoEConf>()),
                     kac, kac, std::make_shared<TLeitorRetornoEConfKac>(&FNFe))
            .Executar(x.Pedido.ID, NovoIdentificador());
    const TPedidoCancelamentoEConf c = Journal().Reserva().Solicitar(Pedido(o));
    const QString assinado = MontarXMLAssinadoCancelamentoEConf(&FNFe, c);
    FNFe.Configuracoes().Geral().FormaEmissao = NFe::teSVCAN;
    TGatewayCancelamentoEConfKac gateway(&FNFe);
    EXPECT_RECUSA((void)Journal().Reserva().GravarXML(c.ID, assinado, &gateway), EPreparacaoNFCe,
                  "NFC-e nao utiliza cancelamento EConf em SVC");
    FNFe.Configuracoes().Geral().FormaEmissao = NFe::teNormal;
    (void)Journal().Reserva().GravarXML(c.ID, assinado, &gateway);
    FNFe.Configuracoes().Geral().FormaEmissao = NFe::teSVCRS;
    EXPECT_RECUSA((void)Enviar(c.ID), EPreparacaoNFCe, "NFC-e nao utiliza cancelamento EConf em SVC");
    FNFe.Configuracoes().Geral().FormaEmissao = NFe::teNormal;
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_CAN_TENTATIVA")), 0);
    EXPECT_EQ(S(Estado()), "PREPARADO");
    EXPECT_EQ(Eventos(110751), 0);
}

TEST_F(EnvioCancelamentoEConf, LeitorDuvidaDeRespostasAlteradas) {
    const TXMLPreparadoCancelamentoEConf x = Cancelamento();
    const TResultadoCancelamentoEConf r = Enviar(x.Pedido.ID);
    ASSERT_EQ(r.Retorno.Tipo, TTipoRetornoEConf::reRegistradoVinculado);
    const QString xml = r.Tentativa.XMLRetorno;
    const QString prot = QStringLiteral("<nProt>") + r.Retorno.Protocolo + QStringLiteral("</nProt>");
    const int ini = xml.indexOf(QStringLiteral("<retEvento")), fim = xml.indexOf(QStringLiteral("</retEvento>")) + 12;
    ASSERT_GT(ini, 0);
    struct TCaso {
        const char* nome;
        QString xml;
    } casos[] = {
        {"protocolo de 16", QString(xml).replace(prot, QStringLiteral("<nProt>1352600000000012</nProt>"))},
        {"protocolo com letra", QString(xml).replace(prot, QStringLiteral("<nProt>13526000000001A</nProt>"))},
        {"dois retEvento", QString(xml).insert(fim, xml.mid(ini, fim - ini))},
        {"doctype", QStringLiteral("<!doctype retEnvEvento>") + xml},
        {"outra sequencia", QString(xml).replace(QStringLiteral("<nSeqEvento>1</nSeqEvento>"),
                                                 QStringLiteral("<nSeqEvento>2</nSeqEvento>"))},
        {"vazio", QString()},
    };
    TLeitorRetornoCancelamentoEConfKac leitor(&FNFe);
    EXPECT_EQ(leitor.Interpretar(x.Pedido, xml).Tipo, TTipoRetornoEConf::reRegistradoVinculado);
    for (const TCaso& k : casos) {
        SCOPED_TRACE(k.nome);
        const TRetornoEConf t = leitor.Interpretar(x.Pedido, k.xml);
        EXPECT_EQ(t.Tipo, TTipoRetornoEConf::reDesconhecido);
        EXPECT_EQ(S(t.XML), S(k.xml));
    }
    EXPECT_RECUSA(TLeitorRetornoCancelamentoEConfKac(nullptr), EArgumentNilException, "Componente");
}

} // namespace
} // namespace Kestro::PDV::Fiscal
