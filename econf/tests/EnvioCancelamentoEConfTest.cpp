// Sending the cancellation (event 110751) of a registered reconciliation
// event once, over the SEFAZ simulator: the journal of its single attempt,
// the capture before anything reads the answer, its classification, the
// refusal of SVC contingency and the reader's doubts; then the query and
// recovery of a cancellation whose outcome was left unknown.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "econf/EConfJSON.h"
#include "econf/cancellation/CancelamentoEConfFireDAC.h"
#include "econf/cancellation/ConsultaCancelamentoEConfKac.h"
#include "econf/cancellation/EnviarCancelamentoEConf.h"
#include "econf/cancellation/GatewayCancelamentoEConfKac.h"
#include "econf/cancellation/RecuperacaoCancelamentoEConfFireDAC.h"
#include "econf/cancellation/RecuperarCancelamentoEConf.h"
#include "econf/journal/EnviarEConf.h"
#include "econf/journal/GatewayEConfKac.h"
#include "econf/tests/FixtureCancelamentoEConf.h"
#include "econf/tests/PedidoEConfTeste.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/Identificador.h"
#include "foundation/startup/DadosTerminal.h"
#include "nfce/emission/GatewayNFCe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal {
namespace {

using Infraestrutura::EDatabaseError;

std::string S(const QString& t) { return t.toStdString(); }

// The fixture base supplies the database, the simulator and the component. The helpers here
// produce answers that the normal path would not give: one sent without a journal, and query
// answers altered by hand.
class EnvioCancelamentoEConf : public Teste::FixtureCancelamentoEConf {
protected:
    // The answer to a signed 110751 of that request, sent outside the journal.
    QString RespostaDireta(const TPedidoCancelamentoEConf& c) {
        // The attempt is filled by hand in the shape the gateway takes, as if it had just been
        // started. Nothing is written to the database, so the journal of the real attempt stays as
        // it was.
        TTentativaCancelamentoEConf t;
        t.ID = QStringLiteral("T-DIRETA");
        t.IDCancelamento = c.ID;
        t.Estado = QStringLiteral("INICIADA");
        t.IniciadaEm = 46000;
        t.Preparado.Pedido = c;
        t.Preparado.XML = MontarXMLAssinadoCancelamentoEConf(&FNFe, c);
        // Both hashes are taken from the same signed text, so XML has to be set before this line.
        t.Preparado.Hash = t.HashXML = HashTextoEConf(t.Preparado.XML);
        return TGatewayCancelamentoEConfKac(&FNFe).Transmitir(t).XML;
    }

    // A query whose captured answer is the given text, resumed: classified and applied.
    TResultadoRecuperacaoCancelamentoEConf ConsultaCom(const QString& id, const QString& xml) {
        // The gateway is needed only to start the query; no request is made. The given text is
        // captured as if it were the answer, and Retomar goes on from there. Attempt TC1 must
        // already exist.
        TGatewayConsultaCancelamentoEConfKac g(&FNFe);
        (void)Consultas().Iniciar(QStringLiteral("TC1"), id, &g);
        (void)Consultas().Capturar(id, xml, {});
        return Recuperacao().Retomar(id);
    }
    // The query answer with `de` replaced by `para` inside the processed cancellation only.
    static QString NoCancelamento(const QString& xml, const QString& de, const QString& para) {
        // A query answer can hold several processed events with the same codes, so the search
        // starts at the cancellation's type, goes back to the nearest opening tag and forward to
        // its closing tag. If one of the three is not found the text comes back unchanged, and a
        // caller must check that something was replaced.
        const qsizetype tipo = xml.indexOf(QStringLiteral("<tpEvento>110751</tpEvento>"));
        const qsizetype i = xml.lastIndexOf(QStringLiteral("<procEventoNFe"), tipo);
        const qsizetype f = xml.indexOf(QStringLiteral("</procEventoNFe>"), tipo);
        if (tipo < 0 || i < 0 || f < 0) return xml;
        return xml.left(i) + xml.mid(i, f - i).replace(de, para) + xml.mid(f);
    }
};

TEST_F(EnvioCancelamentoEConf, RegistradoUmaVezEOriginalCancelado) {
    const TXMLPreparadoCancelamentoEConf x = Cancelamento();
    const TResultadoCancelamentoEConf r = Enviar(x.Pedido.ID, QStringLiteral("TC1"));
    EXPECT_EQ(r.Retorno.Tipo, TTipoRetornoEConf::reRegistradoVinculado)
        << S(r.Retorno.Mensagem) << S(r.Tentativa.XMLRetorno);
    EXPECT_EQ(r.Retorno.TipoEvento, 110751);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{15}$")).match(r.Retorno.Protocolo).hasMatch());
    // There are two states. The attempt stops at CAPTURADA, as its answer is kept, while the
    // classification moves the cancellation itself to REGISTRADO.
    EXPECT_EQ(S(r.Tentativa.Estado), "CAPTURADA");
    EXPECT_EQ(S(Estado()), "REGISTRADO");
    EXPECT_EQ(Eventos(110751), 1);
    EXPECT_EQ(FNFe.EventoNFe().Evento.Count(), 0);
    EXPECT_TRUE(FNFe.EventoNFe().XmlEnvio.isEmpty());

    // Never a second send; classifying again gives the stored result.
    EXPECT_RECUSA((void)Enviar(x.Pedido.ID), EDatabaseError,
                  "Cancelamento ja possui envio iniciado; conciliar antes de reenviar");
    TLeitorRetornoCancelamentoEConfKac leitor(&FNFe);
    // An equal hash and a single row in the result table show that the second classification read
    // the stored result and did not write another.
    EXPECT_EQ(S(Journal().Classificar(QStringLiteral("TC1"), &leitor).Hash), S(r.Hash));
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_CAN_RESULTADO")), 1);
    EXPECT_EQ(S(Journal().CarregarSituacao(QStringLiteral("TC1")).Estado), "REGISTRADO");
    // Once captured, an answer cannot be replaced by a different text; the first one stays as the
    // evidence.
    EXPECT_RECUSA((void)Journal().Capturar(QStringLiteral("TC1"), QStringLiteral("<outro/>"), QString()),
                  EDatabaseError, "Tentativa de cancelamento ja possui outro retorno preservado");
    EXPECT_EQ(Eventos(110751), 1);

    // The simulator: the registration is cancelled; another sequence of it is refused with its own code.
    TPedidoCancelamentoEConf outra = x.Pedido;
    outra.Sequencia = 2;
    // The other sequences go straight to the simulator, since the journal would refuse a second
    // send before any request. Only the reader is used here, so no row changes.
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
    // The simulator takes the request and closes the connection without answering. The event may
    // then be registered there while the sender knows nothing, the case the unknown state exists
    // for.
    FSefaz->Comando(QStringLiteral("fechar-apos-receber=1"));
    const TResultadoCancelamentoEConf r = Enviar(x.Pedido.ID);
    FSefaz->Comando(QStringLiteral("fechar-apos-receber=0"));
    // A lost answer does not come out as an exception: the send returns an unknown result, with
    // the failure kept in the attempt.
    EXPECT_EQ(r.Retorno.Tipo, TTipoRetornoEConf::reDesconhecido);
    EXPECT_TRUE(r.Tentativa.XMLRetorno.isEmpty());
    // The stored error is the exception's class name, a colon and its message, so the kind of
    // failure can still be told later.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^E\\w+: .+")).match(r.Tentativa.Erro).hasMatch())
        << S(r.Tentativa.Erro);
    EXPECT_EQ(S(Estado()), "DESCONHECIDO");
    const TSituacaoCancelamentoEConf s = Journal().CarregarSituacao(r.Tentativa.ID);
    EXPECT_EQ(s.Retorno.Tipo, TTipoRetornoEConf::reDesconhecido);
    // Unknown is a classification like the others and has its own row, not just the absence of a
    // result.
    EXPECT_EQ(S(Valor(QStringLiteral("select CLASSIFICACAO from TB_PDV_ECONF_CAN_RESULTADO")).ComoTexto()),
              "DESCONHECIDO");
    // An unknown outcome does not open the way to a new send, because the first may well have been
    // registered. The cancellation is settled by a query instead.
    EXPECT_RECUSA((void)Enviar(x.Pedido.ID), EDatabaseError,
                  "Cancelamento ja possui envio iniciado; conciliar antes de reenviar");
    EXPECT_EQ(Eventos(110751), 1);
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_CAN_TENTATIVA")), 1);
}

TEST_F(EnvioCancelamentoEConf, CapturadoSemClassificarERetomadoSemEnviar) {
    const TXMLPreparadoCancelamentoEConf x = Cancelamento();
    TGatewayCancelamentoEConfKac gateway(&FNFe);
    // The steps that a send normally takes in one go are called one at a time here, to look at the
    // state after each and to stop before the classification.
    TJournalCancelamentoEConf j = Journal();
    // The leading space makes the identifier invalid. The refusal leaves nothing behind, since TC2
    // can start right after it.
    EXPECT_RECUSA((void)j.Iniciar(x.Pedido.ID, QStringLiteral(" T"), &gateway), EArgumentException,
                  "Identificador da tentativa de cancelamento obrigatorio, ate 36 caracteres");
    const TTentativaCancelamentoEConf t = j.Iniciar(x.Pedido.ID, QStringLiteral("TC2"), &gateway);
    EXPECT_EQ(S(t.Estado), "INICIADA");
    // The state is recorded before the request goes out, so an interruption during the call leaves
    // a visible mark instead of a cancellation that looks unsent.
    EXPECT_EQ(S(Estado()), "TRANSMITINDO");
    // The limit is one attempt for each cancellation, not for each identifier: TC3 is new and
    // still refused.
    EXPECT_RECUSA((void)j.Iniciar(x.Pedido.ID, QStringLiteral("TC3"), &gateway), EDatabaseError,
                  "Cancelamento ja possui envio iniciado; conciliar antes de reenviar");
    const TRespostaBrutaEConf resposta = gateway.Transmitir(t);
    const TTentativaCancelamentoEConf capturada = j.Capturar(t.ID, resposta.XML, resposta.Erro);
    // Between capture and classification the cancellation stands as unknown, even though a good
    // answer is already stored.
    EXPECT_EQ(S(Estado()), "DESCONHECIDO");
    // The same capture again writes nothing.
    EXPECT_EQ(j.Capturar(t.ID, resposta.XML, resposta.Erro).CapturadaEm, capturada.CapturadaEm);
    // Loading the result refuses before the classification, while loading the situation, just
    // below, answers at this stage too.
    EXPECT_RECUSA((void)j.CarregarResultado(t.ID), EDatabaseError, "Resultado do cancelamento ainda nao classificado");
    // Unclassified: the situation is unknown and carries what was captured.
    const TSituacaoCancelamentoEConf s = j.CarregarSituacao(t.ID);
    EXPECT_EQ(s.Retorno.Tipo, TTipoRetornoEConf::reDesconhecido);
    EXPECT_EQ(S(s.Retorno.XML), S(resposta.XML));

    // The same object is passed three times because this type fills the roles of gateway,
    // validator and reader.
    auto g = std::make_shared<TGatewayCancelamentoEConfKac>(&FNFe);
    TEnviarCancelamentoEConf envio(
        std::make_shared<TEnvioCancelamentoEConfFireDAC>(FConexao, std::make_shared<TValidadorPedidoEConf>(),
                                                         std::make_shared<TValidadorPedidoCancelamentoEConf>()),
        g, g, g);
    // Resuming works on the captured text alone: the state reaches REGISTRADO while the
    // simulator's count of cancellations stays at one.
    const TResultadoCancelamentoEConf r = envio.Retomar(t.ID);
    EXPECT_EQ(r.Retorno.Tipo, TTipoRetornoEConf::reRegistradoVinculado) << S(r.Retorno.Mensagem);
    EXPECT_EQ(S(Estado()), "REGISTRADO");
    EXPECT_EQ(Eventos(110751), 1);
    EXPECT_RECUSA(TEnviarCancelamentoEConf(nullptr, g, g, g), EArgumentNilException,
                  "Registro, gateway, validador e leitor do cancelamento obrigatorios");
}

TEST_F(EnvioCancelamentoEConf, SVCRecusadoSemTentativa) {
    // The steps up to the cancellation are taken by hand because this test must change the
    // emission mode between signing and storing the XML.
    const TXMLPreparadoEConf x = Preparado();
    auto kac = std::make_shared<TGatewayEConfKac>(&FNFe);
    const TResultadoEConf o =
        TEnviarEConf(std::make_shared<TRegistroEnvioEConfFireDAC>(FConexao, std::make_shared<TValidadorPedidoEConf>()),
                     kac, kac, std::make_shared<TLeitorRetornoEConfKac>(&FNFe))
            .Executar(x.Pedido.ID, NovoIdentificador());
    const TPedidoCancelamentoEConf c = Journal().Reserva().Solicitar(Pedido(o));
    // Signed while emission is still normal, so the refusal that follows comes from storing the
    // XML and not from signing it.
    const QString assinado = MontarXMLAssinadoCancelamentoEConf(&FNFe, c);
    FNFe.Configuracoes().Geral().FormaEmissao = NFe::teSVCAN;
    TGatewayCancelamentoEConfKac gateway(&FNFe);
    EXPECT_RECUSA((void)Journal().Reserva().GravarXML(c.ID, assinado, &gateway), EPreparacaoNFCe,
                  "NFC-e nao utiliza cancelamento EConf em SVC");
    // Back in normal mode the very same text is accepted, so the refusal depended on the mode
    // alone and left the reservation usable.
    FNFe.Configuracoes().Geral().FormaEmissao = NFe::teNormal;
    (void)Journal().Reserva().GravarXML(c.ID, assinado, &gateway);
    // The other SVC mode is tried on the next step, sending a cancellation that is already
    // prepared.
    FNFe.Configuracoes().Geral().FormaEmissao = NFe::teSVCRS;
    EXPECT_RECUSA((void)Enviar(c.ID), EPreparacaoNFCe, "NFC-e nao utiliza cancelamento EConf em SVC");
    FNFe.Configuracoes().Geral().FormaEmissao = NFe::teNormal;
    // With no attempt row and the state still PREPARADO, the refusal came before the journal
    // started. A started attempt would have used up the only send this cancellation has.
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
    // The closing tag has twelve characters, so fim is just past it. The same range is copied and
    // inserted there to make the answer with two retEvento.
    const int ini = xml.indexOf(QStringLiteral("<retEvento")), fim = xml.indexOf(QStringLiteral("</retEvento>")) + 12;
    ASSERT_GT(ini, 0);
    // Each case spoils one thing. The protocol with a letter keeps the right length of 15, so only
    // a check for digits can catch it, and the one with 16 digits can be caught only by its
    // length.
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
    // The untouched answer is read first as a control, so each doubt below comes from the
    // alteration.
    EXPECT_EQ(leitor.Interpretar(x.Pedido, xml).Tipo, TTipoRetornoEConf::reRegistradoVinculado);
    for (const TCaso& k : casos) {
        SCOPED_TRACE(k.nome);
        const TRetornoEConf t = leitor.Interpretar(x.Pedido, k.xml);
        // A doubtful answer is neither refused with an exception nor taken as a rejection: the
        // reader returns unknown and hands back the text exactly as received, to be kept as
        // evidence.
        EXPECT_EQ(t.Tipo, TTipoRetornoEConf::reDesconhecido);
        EXPECT_EQ(S(t.XML), S(k.xml));
    }
    EXPECT_RECUSA(TLeitorRetornoCancelamentoEConfKac(nullptr), EArgumentNilException, "Componente");
}

TEST_F(EnvioCancelamentoEConf, TransmissaoInterrompidaRecuperadaPelaConsulta) {
    const TXMLPreparadoCancelamentoEConf x = Cancelamento();
    // The event reaches the simulator but its answer is never given to the journal, as if the
    // program had stopped in between. The answer is kept aside to play the late one further down.
    const TRespostaBrutaEConf tardia = TransmitirSemCapturar(x);
    EXPECT_EQ(S(Estado()), "TRANSMITINDO");
    // The first identifier is the attempt in doubt, the second names the new query. The call asks
    // the SEFAZ, captures and classifies the answer, and applies it to the cancellation.
    const TResultadoRecuperacaoCancelamentoEConf r =
        Recuperacao().Executar(QStringLiteral("TC1"), QStringLiteral("CC1"));
    EXPECT_EQ(S(r.Consulta.Estado), "CLASSIFICADA");
    EXPECT_EQ(r.Consulta.Retorno.Tipo, TTipoRetornoEConf::reRegistradoVinculado) << S(r.Consulta.Retorno.Mensagem);
    EXPECT_EQ(r.Consulta.Retorno.TipoEvento, 110751);
    EXPECT_EQ(S(r.Situacao.Estado), "REGISTRADO");
    ASSERT_FALSE(r.Recuperacao.ID.isEmpty());
    EXPECT_TRUE(r.Recuperacao.Efetiva);
    EXPECT_EQ(r.Recuperacao.Protocolo.size(), 15);
    // The cancellation's row points to the recovery that settled it, and the recovery leads back
    // to the query it rests on, so the evidence can be followed from the state.
    EXPECT_EQ(S(Valor(QStringLiteral("select ID_RECUPERACAO_CANCELAMENTO from TB_PDV_ECONF_CANCELAMENTO")).ComoTexto()),
              S(r.Recuperacao.ID));
    EXPECT_EQ(S(Recuperacoes().Carregar(r.Recuperacao.ID).IDConsulta), "CC1");
    EXPECT_EQ(FNFe.EventoNFe().Evento.Count(), 0);

    // Applied again, resumed again: the same single recovery. A used query identifier is never reused.
    EXPECT_EQ(S(Recuperacoes().Aplicar(QStringLiteral("CC1")).ID), S(r.Recuperacao.ID));
    EXPECT_EQ(S(Recuperacao().Retomar(QStringLiteral("CC1")).Recuperacao.ID), S(r.Recuperacao.ID));
    // Both starts below must fail: CC1 because the identifier has been used, although its query is
    // finished, and the other because of its leading space.
    TGatewayConsultaCancelamentoEConfKac g(&FNFe);
    EXPECT_RECUSA(
        (void)Consultas().Iniciar(QStringLiteral("TC1"), QStringLiteral("CC1"), &g), EDatabaseError,
        "Consulta de cancelamento EConf ja iniciada ou pendente; recuperar evidencia antes de outra consulta");
    EXPECT_RECUSA((void)Consultas().Iniciar(QStringLiteral("TC1"), QStringLiteral(" CC2"), &g), EArgumentException,
                  "Identificador da consulta de cancelamento EConf obrigatorio, ate 36 caracteres");
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_CAN_RECUPERACAO")), 1);
    EXPECT_EQ(Eventos(110751), 1);

    // A late answer naming another protocol is kept as evidence but refused.
    QString outra = tardia.XML;
    // Changes only the last digit: a 9 becomes 8 and anything else becomes 9, so the result always
    // differs and keeps its 15 digits.
    outra.replace(r.Recuperacao.Protocolo,
                  r.Recuperacao.Protocolo.left(14) + (r.Recuperacao.Protocolo.endsWith(u'9') ? u'8' : u'9'));
    ASSERT_NE(outra, tardia.XML);
    // TC1 had no captured answer yet, so the late one is accepted. Unlike the usual capture it
    // does not put the state back to unknown, since the recovery has already settled it.
    EXPECT_EQ(S(Journal().Capturar(QStringLiteral("TC1"), outra, {}).Estado), "CAPTURADA");
    EXPECT_EQ(S(Estado()), "REGISTRADO");
    TLeitorRetornoCancelamentoEConfKac leitor(&FNFe);
    // Classification compares the protocol with the recovered one and refuses. No result row is
    // written, and the situation goes on being given by the recovery.
    EXPECT_RECUSA((void)Journal().Classificar(QStringLiteral("TC1"), &leitor), EDatabaseError,
                  "Protocolo da resposta tardia diverge da recuperacao; conciliar evidencia capturada");
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_CAN_RESULTADO")), 0);
    EXPECT_EQ(S(Journal().CarregarSituacao(QStringLiteral("TC1")).Estado), "REGISTRADO");
}

TEST_F(EnvioCancelamentoEConf, DuplicidadeRegistradaEVinculoNuncaRebaixado) {
    const TXMLPreparadoCancelamentoEConf x = Cancelamento();
    (void)TransmitirSemCapturar(x);
    // The first send was registered without the journal knowing, so the second is answered as a
    // duplicate. That tells the event exists but does not yet give the linked registration, which
    // the query brings.
    EXPECT_EQ(ReenviarEClassificar().Retorno.Tipo, TTipoRetornoEConf::reDuplicidade);
    EXPECT_EQ(S(Estado()), "DUPLICIDADE");
    const TResultadoRecuperacaoCancelamentoEConf r =
        Recuperacao().Executar(QStringLiteral("TC1"), QStringLiteral("CC1"));
    EXPECT_EQ(S(r.Situacao.Estado), "REGISTRADO");
    EXPECT_EQ(r.Situacao.Retorno.Tipo, TTipoRetornoEConf::reRegistradoVinculado);
    const QString protocolo = r.Recuperacao.Protocolo;
    const QString resposta = r.Consulta.XMLRetorno;

    // The same registration shown without link, or with another protocol, is refused and nothing changes.
    const QString semVinculo =
        NoCancelamento(resposta, QStringLiteral("<cStat>135</cStat>"), QStringLiteral("<cStat>136</cStat>"));
    // The replacement helper returns its input when it finds nothing, and an unaltered answer
    // would make the refusal below fail for a misleading reason.
    ASSERT_NE(semVinculo, resposta);
    EXPECT_RECUSA((void)ConsultaCom(QStringLiteral("CC2"), semVinculo), EDatabaseError,
                  "Recuperacao do cancelamento EConf nao pode rebaixar registro vinculado");
    QString outro = protocolo;
    // Index 14 is the last of the 15 digits; 9 turns into 8 and the others into 9, so the protocol
    // is certain to differ.
    outro[14] = outro[14] == u'9' ? u'8' : u'9';
    EXPECT_RECUSA((void)ConsultaCom(QStringLiteral("CC3"), NoCancelamento(resposta, protocolo, outro)), EDatabaseError,
                  "Protocolo da consulta EConf diverge do registro preservado");
    EXPECT_EQ(S(Estado()), "REGISTRADO");
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_CAN_RECUPERACAO")), 1);
    // CC1, CC2 and CC3 are all classified although two were refused: the refusal falls on applying
    // them, and their evidence stays stored.
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_CAN_CONSULTA"), QStringLiteral("ESTADO = 'CLASSIFICADA'")), 3);
    EXPECT_EQ(S(Journal().CarregarSituacao(QStringLiteral("TC1")).Recuperacao.ID), S(r.Recuperacao.ID));

    // An answer that proves nothing: the event twice, a rejection code, another signed event.
    const TConsultaCancelamentoEConf c = Consultas().Carregar(QStringLiteral("CC1"));
    TLeitorConsultaCancelamentoEConfKac leitor(&FNFe);
    // Finds the cancellation's type, steps back to the opening tag before it and takes that
    // position. The closing tag has 16 characters, so f is just past the element, and the copy is
    // put right behind the original.
    const qsizetype i = resposta.indexOf(
        QStringLiteral("<procEventoNFe"),
        resposta.lastIndexOf(QStringLiteral("<procEventoNFe"), resposta.indexOf(QStringLiteral("<tpEvento>110751"))));
    const qsizetype f = resposta.indexOf(QStringLiteral("</procEventoNFe>"), i) + 16;
    const QString duas = resposta.left(f) + resposta.mid(i, f - i) + resposta.mid(f);
    const TRetornoEConf dupla = leitor.Interpretar(c.Tentativa.Preparado, duas);
    EXPECT_EQ(dupla.Tipo, TTipoRetornoEConf::reDesconhecido);
    EXPECT_TRUE(dupla.Mensagem.startsWith(QStringLiteral("Consulta nao comprova cancelamento EConf: ")))
        << S(dupla.Mensagem);
    // A rejection code inside a query answer gives unknown, not rejected: it does not prove the
    // registration, and it does not prove the lack of one either.
    EXPECT_EQ(leitor
                  .Interpretar(c.Tentativa.Preparado, NoCancelamento(resposta, QStringLiteral("<cStat>135</cStat>"),
                                                                     QStringLiteral("<cStat>573</cStat>")))
                  .Tipo,
              TTipoRetornoEConf::reDesconhecido);
    TXMLPreparadoCancelamentoEConf outroXML = c.Tentativa.Preparado;
    // One hour later, as the serial counts in days. The request is signed again and its hash
    // recomputed, so it is consistent in itself and differs only from the event that the SEFAZ
    // holds.
    outroXML.Pedido.DataEvento += 1.0 / 24;
    outroXML.XML = MontarXMLAssinadoCancelamentoEConf(&FNFe, outroXML.Pedido);
    outroXML.Hash = HashTextoEConf(outroXML.XML);
    EXPECT_EQ(leitor.Interpretar(outroXML, resposta).Tipo, TTipoRetornoEConf::reDesconhecido);
    TXMLPreparadoCancelamentoEConf quebrado = c.Tentativa.Preparado;
    // Here the answer is good and the stored hash is wrong. The reader does not trust a prepared
    // text that fails its own hash, and still returns the whole answer with the doubt.
    quebrado.Hash = QString(64, u'0');
    const TRetornoEConf semHash = leitor.Interpretar(quebrado, resposta);
    EXPECT_EQ(semHash.Tipo, TTipoRetornoEConf::reDesconhecido);
    EXPECT_EQ(S(semHash.Mensagem), "Consulta nao comprova registro do cancelamento EConf reservado");
    EXPECT_EQ(S(semHash.XML), S(resposta));
    // The same reader accepts the unaltered pair at the end, so the doubts above came from the
    // changes.
    EXPECT_EQ(leitor.Interpretar(c.Tentativa.Preparado, resposta).Tipo, TTipoRetornoEConf::reRegistradoVinculado);
    // The two are the first send and the repeated one; the queries add nothing to this count.
    EXPECT_EQ(Eventos(110751), 2);
}

TEST_F(EnvioCancelamentoEConf, RejeicaoNuncaRecuperada) {
    const TXMLPreparadoCancelamentoEConf x = Cancelamento();
    (void)TransmitirSemCapturar(x);
    // The simulator is told to answer the repeated send with 215, so the journal records a
    // rejection although the first send was registered.
    FSefaz->Programar(QStringLiteral("evento"), {QStringLiteral("215")});
    EXPECT_EQ(ReenviarEClassificar().Retorno.Tipo, TTipoRetornoEConf::reRejeitado);
    EXPECT_EQ(S(Estado()), "REJEITADO");
    // The stored rejection and the registration shown by the query contradict each other. Recovery
    // does not choose between them: it refuses and leaves the state REJEITADO.
    EXPECT_RECUSA((void)Recuperacao().Executar(QStringLiteral("TC1"), QStringLiteral("CC1")), EDatabaseError,
                  "Situacao fiscal EConf exige conciliacao propria antes de recuperar");
    // The query itself proved the registration and stays classified; only its application is refused.
    EXPECT_EQ(S(Consultas().Carregar(QStringLiteral("CC1")).Estado), "CLASSIFICADA");
    EXPECT_EQ(S(Estado()), "REJEITADO");
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_CAN_RECUPERACAO")), 0);
    EXPECT_RECUSA((void)Recuperacoes().Carregar(QStringLiteral("R9")), EDatabaseError,
                  "Recuperacao do cancelamento EConf nao encontrada");
}

TEST_F(EnvioCancelamentoEConf, ConsultaPendenteBloqueiaOutraAteFinalizada) {
    const TXMLPreparadoCancelamentoEConf x = Cancelamento();
    FSefaz->Comando(QStringLiteral("fechar-apos-receber=1"));
    (void)Enviar(x.Pedido.ID, QStringLiteral("TC1"));
    FSefaz->Comando(QStringLiteral("fechar-apos-receber=0"));
    EXPECT_EQ(S(Estado()), "DESCONHECIDO");
    // Starting the query without asking anything reproduces a program that stopped before the
    // answer came: CC1 stays open with nothing captured.
    TGatewayConsultaCancelamentoEConfKac g(&FNFe);
    (void)Consultas().Iniciar(QStringLiteral("TC1"), QStringLiteral("CC1"), &g);
    // While CC1 is open no other query may start for this attempt, even under a new identifier.
    // The refusal comes before CC2 is recorded, so that identifier can be used further down.
    EXPECT_RECUSA(
        (void)Recuperacao().Executar(QStringLiteral("TC1"), QStringLiteral("CC2")), EDatabaseError,
        "Consulta de cancelamento EConf ja iniciada ou pendente; recuperar evidencia antes de outra consulta");
    // Resuming only works from a captured answer. With none, someone has to confirm the
    // interruption through FinalizarInterrompida, and a blank reason is refused.
    EXPECT_RECUSA((void)Recuperacao().Retomar(QStringLiteral("CC1")), EInvalidOpException,
                  "Consulta sem resposta capturada; confirmar interrupcao antes de retomar");
    EXPECT_RECUSA((void)Recuperacao().FinalizarInterrompida(QStringLiteral("CC1"), QStringLiteral(" ")),
                  EArgumentException, "Motivo da interrupcao da consulta obrigatorio");
    // Closing the query stores the reason as its error and classifies it as unknown. No recovery
    // is created and the cancellation's state does not move, but the way is open for the next
    // query.
    const TResultadoRecuperacaoCancelamentoEConf f =
        Recuperacao().FinalizarInterrompida(QStringLiteral("CC1"), QStringLiteral("Queda de energia no caixa"));
    EXPECT_EQ(S(f.Consulta.Estado), "CLASSIFICADA");
    EXPECT_EQ(f.Consulta.Retorno.Tipo, TTipoRetornoEConf::reDesconhecido);
    EXPECT_EQ(S(f.Consulta.Erro), "Queda de energia no caixa");
    EXPECT_TRUE(f.Recuperacao.ID.isEmpty());
    EXPECT_EQ(S(f.Situacao.Estado), "DESCONHECIDO");

    // A gateway failure is kept as the query's error, classified as unknown, state unchanged.
    FSefaz->Comando(QStringLiteral("fechar-apos-receber=1"));
    // This query runs to its end in spite of the failure, so it does not stay pending and CC3 can
    // start without being finalised by hand.
    const TResultadoRecuperacaoCancelamentoEConf falha =
        Recuperacao().Executar(QStringLiteral("TC1"), QStringLiteral("CC2"));
    FSefaz->Comando(QStringLiteral("fechar-apos-receber=0"));
    EXPECT_EQ(falha.Consulta.Retorno.Tipo, TTipoRetornoEConf::reDesconhecido);
    EXPECT_FALSE(falha.Consulta.Erro.isEmpty());
    EXPECT_EQ(S(falha.Situacao.Estado), "DESCONHECIDO");

    const TResultadoRecuperacaoCancelamentoEConf r =
        Recuperacao().Executar(QStringLiteral("TC1"), QStringLiteral("CC3"));
    EXPECT_EQ(S(r.Situacao.Estado), "REGISTRADO");
    // Three queries later the cancellation has still been sent only once: the registration found
    // by CC3 is the one made by the first, unanswered send.
    EXPECT_EQ(Eventos(110751), 1);
    EXPECT_EQ(FNFe.NotasFiscais().Count(), 0);

    // Evidence edited by hand stops every read of the query.
    Sql(QStringLiteral("update TB_PDV_ECONF_CAN_CONSULTA set HASH_RESULTADO = '") + QString(64, u'0') +
        QStringLiteral("' where ID = 'CC2'"));
    EXPECT_RECUSA((void)Consultas().Carregar(QStringLiteral("CC2")), EDatabaseError,
                  "Hash do resultado da consulta de cancelamento EConf divergente");
    EXPECT_RECUSA(TRecuperarCancelamentoEConf(nullptr, nullptr, nullptr, nullptr), EArgumentNilException,
                  "Registro, gateway, validador e leitor de consulta EConf obrigatorios");
}

TEST_F(EnvioCancelamentoEConf, ConsultaEmSVCRecusadaSemChamada) {
    const TXMLPreparadoCancelamentoEConf x = Cancelamento();
    (void)TransmitirSemCapturar(x);
    // The mode changes after the send, so the cancellation is already in doubt and only the query
    // is put to the test.
    FNFe.Configuracoes().Geral().FormaEmissao = NFe::teSVCAN;
    // The simulator's reply has three characters before the number, which mid(3) skips. The count
    // is taken before the call to be compared afterwards.
    const int antes = FSefaz->Comando(QStringLiteral("requisicoes=consulta")).mid(3).toInt();
    EXPECT_RECUSA((void)Recuperacao().Executar(QStringLiteral("TC1"), QStringLiteral("CC1")), EPreparacaoNFCe,
                  "NFC-e nao utiliza consulta de cancelamento EConf em SVC");
    // An unchanged count and an empty query table show that the refusal comes before both the
    // request and the journal, so no pending query is left to block a later one.
    EXPECT_EQ(FSefaz->Comando(QStringLiteral("requisicoes=consulta")).mid(3).toInt(), antes);
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_CAN_CONSULTA")), 0);
}

} // namespace
} // namespace Kestro::PDV::Fiscal
