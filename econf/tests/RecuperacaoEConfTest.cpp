// The recovery of a send of event 110750 from a query of the SEFAZ
// simulator: what each request state becomes when the query proves the
// reserved event registered, what it refuses, and queries cut short.
#include <gtest/gtest.h>

#include "econf/EConfJSON.h"
#include "econf/tests/ConsultaRecuperacaoEConfFixture.h"
#include "foundation/core/Excecao.h"
#include "foundation/startup/DadosTerminal.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal {
namespace {

using Infraestrutura::EDatabaseError;

std::string S(const QString& t) { return t.toStdString(); }

class RecuperacaoEConf : public Teste::FixtureRecuperacaoEConf {
protected:
    // The answer of a second send of the started attempt, captured and classified.
    TResultadoEConf ReenviarEClassificar() {
        // Sends the journaled attempt T1 again straight through the gateway, without starting
        // another one, so the simulator meets the same event a second time. That is how the tests
        // get a duplicate answer while the journal still holds a single attempt.
        const TRespostaBrutaEConf r =
            TGatewayEConfKac(&FNFe).Transmitir(Registro().CarregarTentativa(QStringLiteral("T1")));
        (void)Registro().CapturarRetorno(QStringLiteral("T1"), r.XML, r.Erro);
        TLeitorRetornoEConfKac leitor(&FNFe);
        return Registro().ClassificarRetorno(QStringLiteral("T1"), &leitor);
    }
    // A query whose captured answer is the given text, resumed: classified and applied.
    TResultadoRecuperacaoEConf ConsultaCom(const QString& id, const QString& xml) {
        // The gateway serves only to start the query. The captured answer is the text given, which
        // lets a test present one the simulator would not produce by itself.
        TGatewayConsultaEConfKac g(&FNFe);
        (void)Consultas().Iniciar(QStringLiteral("T1"), id, &g);
        (void)Consultas().Capturar(id, xml, {});
        return Recuperacao().Retomar(id);
    }
    // Replaces only from the first procEventoNFe onwards, so the same text in the query's outer
    // part stays untouched. The XML must contain that element.
    static QString NoEvento(const QString& xml, const QString& de, const QString& para) {
        const qsizetype i = xml.indexOf(QStringLiteral("<procEventoNFe"));
        return xml.left(i) + xml.mid(i).replace(de, para);
    }
};

TEST_F(RecuperacaoEConf, TransmissaoInterrompidaRecuperadaPelaConsulta) {
    const TXMLPreparadoEConf x = Preparado();
    // The answer is kept here but not in the journal, as if the program had stopped between
    // receiving and storing it. It comes back below as the late answer.
    const TRespostaBrutaEConf tardia = TransmitirSemCapturar(x);
    EXPECT_EQ(S(EstadoPedido()), "TRANSMITINDO");
    const TResultadoRecuperacaoEConf r = Recuperacao().Executar(QStringLiteral("T1"), QStringLiteral("C1"));
    EXPECT_EQ(S(r.Situacao.Estado), "REGISTRADO");
    ASSERT_FALSE(r.Recuperacao.ID.isEmpty());
    EXPECT_TRUE(r.Recuperacao.Efetiva);
    EXPECT_EQ(S(r.Situacao.Recuperacao.ID), S(r.Recuperacao.ID));
    // The recovery settles the request's state but leaves the attempt as it was: the send itself
    // still has no captured answer.
    EXPECT_EQ(S(r.Situacao.Tentativa.Estado), "INICIADA");
    EXPECT_EQ(S(Valor(QStringLiteral("select ID_RECUPERACAO from TB_PDV_ECONF_PEDIDO")).ComoTexto()),
              S(r.Recuperacao.ID));
    EXPECT_EQ(r.Recuperacao.Protocolo.size(), 15);
    EXPECT_EQ(S(Recuperacoes().Carregar(r.Recuperacao.ID).IDConsulta), "C1");

    // Applied again, resumed again: the same single recovery.
    EXPECT_EQ(S(Recuperacoes().Aplicar(QStringLiteral("C1")).ID), S(r.Recuperacao.ID));
    EXPECT_EQ(S(Recuperacao().Retomar(QStringLiteral("C1")).Recuperacao.ID), S(r.Recuperacao.ID));
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_RECUPERACAO")), 1);
    EXPECT_EQ(Eventos(), 1);

    // A late answer naming another protocol is kept as evidence but refused.
    QString outra = tardia.XML;
    // Changes only the last of the 15 digits, to 9, or to 8 when it is already 9: a protocol
    // ending in 001 becomes one ending in 009. The length stays valid, so the refusal can only
    // come from the difference.
    outra.replace(r.Recuperacao.Protocolo,
                  r.Recuperacao.Protocolo.left(14) + (r.Recuperacao.Protocolo.endsWith(u'9') ? u'8' : u'9'));
    // Guards the case itself: had the protocol not been found in the answer, nothing would have
    // been replaced.
    ASSERT_NE(outra, tardia.XML);
    // Capturing accepts the answer and keeps it; the comparison with the recovery comes only on
    // classification. The refusal then writes no result and leaves the request registered.
    EXPECT_EQ(S(Registro().CapturarRetorno(QStringLiteral("T1"), outra, {}).Estado), "CAPTURADA");
    EXPECT_EQ(S(EstadoPedido()), "REGISTRADO");
    TLeitorRetornoEConfKac leitor(&FNFe);
    EXPECT_RECUSA((void)Registro().ClassificarRetorno(QStringLiteral("T1"), &leitor), EDatabaseError,
                  "Protocolo da resposta tardia diverge da recuperacao; conciliar evidencia capturada");
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_RESULTADO")), 0);
    EXPECT_EQ(S(Registro().CarregarSituacao(QStringLiteral("T1")).Estado), "REGISTRADO");
}

TEST_F(RecuperacaoEConf, RespostaTardiaDoMesmoRegistro) {
    const TXMLPreparadoEConf x = Preparado();
    const TRespostaBrutaEConf tardia = TransmitirSemCapturar(x);
    (void)Recuperacao().Executar(QStringLiteral("T1"), QStringLiteral("C1"));
    (void)Registro().CapturarRetorno(QStringLiteral("T1"), tardia.XML, tardia.Erro);
    TLeitorRetornoEConfKac leitor(&FNFe);
    // The late answer carries the protocol the query already proved, so it is classified normally,
    // and the recovery stays beside the new result.
    const TResultadoEConf r = Registro().ClassificarRetorno(QStringLiteral("T1"), &leitor);
    EXPECT_EQ(r.Retorno.Tipo, TTipoRetornoEConf::reRegistradoVinculado);
    const TSituacaoEConf s = Registro().CarregarSituacao(QStringLiteral("T1"));
    EXPECT_EQ(S(s.Estado), "REGISTRADO");
    EXPECT_FALSE(s.Recuperacao.ID.isEmpty());
}

TEST_F(RecuperacaoEConf, DuplicidadeResolvidaPelaConsulta) {
    const TXMLPreparadoEConf x = Preparado();
    (void)TransmitirSemCapturar(x);
    // The first transmission registered the event, so the second is answered as a duplicate. That
    // alone does not say which registration exists, which is what the query settles.
    EXPECT_EQ(ReenviarEClassificar().Retorno.Tipo, TTipoRetornoEConf::reDuplicidade);
    EXPECT_EQ(S(EstadoPedido()), "DUPLICIDADE");
    const TResultadoRecuperacaoEConf r = Recuperacao().Executar(QStringLiteral("T1"), QStringLiteral("C1"));
    EXPECT_EQ(S(r.Situacao.Estado), "REGISTRADO");
    EXPECT_EQ(r.Situacao.Retorno.Tipo, TTipoRetornoEConf::reRegistradoVinculado);
}

TEST_F(RecuperacaoEConf, SemVinculoPromovidoNuncaRebaixado) {
    const TXMLPreparadoEConf x = Preparado();
    // Status 136 means registered but not linked to the note, 135 registered and linked. The event
    // is stored as 136, and the query then finds it so.
    FSefaz->Programar(QStringLiteral("evento"), {QStringLiteral("136")});
    (void)TransmitirSemCapturar(x);
    EXPECT_EQ(ReenviarEClassificar().Retorno.Tipo, TTipoRetornoEConf::reDuplicidade);
    const TResultadoRecuperacaoEConf semVinculo = Recuperacao().Executar(QStringLiteral("T1"), QStringLiteral("C1"));
    EXPECT_EQ(S(semVinculo.Situacao.Estado), "SEM_VINCULO");
    const QString protocolo = semVinculo.Recuperacao.Protocolo;
    const QString resposta = semVinculo.Consulta.XMLRetorno;

    // The same protocol shown linked upgrades it; shown unlinked again, or with
    // another protocol, it is refused and the request stays as it was.
    const TResultadoRecuperacaoEConf vinculado =
        ConsultaCom(QStringLiteral("C2"),
                    NoEvento(resposta, QStringLiteral("<cStat>136</cStat>"), QStringLiteral("<cStat>135</cStat>")));
    // C2 is the first answer with 136 turned into 135 inside the event, so the link is the only
    // news and the protocol stays the same.
    EXPECT_EQ(S(vinculado.Situacao.Estado), "REGISTRADO");
    EXPECT_EQ(S(vinculado.Recuperacao.Protocolo), S(protocolo));
    EXPECT_RECUSA((void)ConsultaCom(QStringLiteral("C3"), resposta), EDatabaseError,
                  "Recuperacao EConf nao pode rebaixar registro vinculado");
    QString outro = protocolo;
    // Index 14 is the last of the 15 digits; switching between 8 and 9 makes it differ in each
    // case.
    outro[14] = outro[14] == u'9' ? u'8' : u'9';
    // This answer is also unlinked, so it could be refused as a downgrade too. The message
    // expected shows that the protocol is compared first.
    EXPECT_RECUSA((void)ConsultaCom(QStringLiteral("C4"), NoEvento(resposta, protocolo, outro)), EDatabaseError,
                  "Protocolo da consulta EConf diverge do registro preservado");
    EXPECT_EQ(S(EstadoPedido()), "REGISTRADO");
    // Two recoveries, from C1 and C2, but four classified queries: a refused one is still kept
    // with its classification and only its effect on the request is withheld.
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_RECUPERACAO")), 2);
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_CONSULTA"), QStringLiteral("ESTADO = 'CLASSIFICADA'")), 4);
}

TEST_F(RecuperacaoEConf, RejeicaoExigeConciliacaoPropria) {
    const TXMLPreparadoEConf x = Preparado();
    (void)TransmitirSemCapturar(x);
    // Programmed after the first transmission, so the event is already registered and only the
    // second send is rejected. The query must not overturn that rejection by itself.
    FSefaz->Programar(QStringLiteral("evento"), {QStringLiteral("215")});
    EXPECT_EQ(ReenviarEClassificar().Retorno.Tipo, TTipoRetornoEConf::reRejeitado);
    EXPECT_RECUSA((void)Recuperacao().Executar(QStringLiteral("T1"), QStringLiteral("C1")), EDatabaseError,
                  "Situacao fiscal EConf exige conciliacao propria antes de recuperar");
    EXPECT_EQ(S(EstadoPedido()), "REJEITADO");
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_RECUPERACAO")), 0);
    EXPECT_RECUSA((void)Recuperacoes().Carregar(QStringLiteral("R9")), EDatabaseError,
                  "Recuperacao EConf nao encontrada");
}

TEST_F(RecuperacaoEConf, ConsultaInterrompidaFinalizadaComMotivo) {
    const TXMLPreparadoEConf x = Preparado();
    // The simulator takes the event and closes without answering, so the send ends unknown
    // although the event was registered. The setting is switched off below so that later queries
    // get their answer.
    FSefaz->Comando(QStringLiteral("fechar-apos-receber=1"));
    (void)Enviar(x);
    FSefaz->Comando(QStringLiteral("fechar-apos-receber=0"));
    TGatewayConsultaEConfKac g(&FNFe);
    (void)Consultas().Iniciar(QStringLiteral("T1"), QStringLiteral("C1"), &g);
    // A started query without an answer may still be running elsewhere, so resuming does not close
    // it; someone has to confirm the interruption and give a reason.
    EXPECT_RECUSA((void)Recuperacao().Retomar(QStringLiteral("C1")), EInvalidOpException,
                  "Consulta sem resposta capturada; confirmar interrupcao antes de retomar");
    // A reason made only of spaces counts as missing.
    EXPECT_RECUSA((void)Recuperacao().FinalizarInterrompida(QStringLiteral("C1"), QStringLiteral("  ")),
                  EArgumentException, "Motivo da interrupcao da consulta obrigatorio");
    const TResultadoRecuperacaoEConf f =
        Recuperacao().FinalizarInterrompida(QStringLiteral("C1"), QStringLiteral("Queda de energia no caixa"));
    // The query is closed as an unknown result with the reason kept in its error text. It proves
    // nothing about the event, so no recovery is made and a new query, C2, is needed.
    EXPECT_EQ(S(f.Consulta.Estado), "CLASSIFICADA");
    EXPECT_EQ(f.Consulta.Retorno.Tipo, TTipoRetornoEConf::reDesconhecido);
    EXPECT_EQ(S(f.Consulta.Erro), "Queda de energia no caixa");
    EXPECT_TRUE(f.Recuperacao.ID.isEmpty());
    EXPECT_EQ(S(f.Situacao.Estado), "DESCONHECIDO");
    EXPECT_EQ(S(Recuperacao().Executar(QStringLiteral("T1"), QStringLiteral("C2")).Situacao.Estado), "REGISTRADO");
    EXPECT_EQ(Eventos(), 1);
    EXPECT_RECUSA(TRecuperarEConf(nullptr, nullptr, nullptr, nullptr), EArgumentNilException,
                  "Registro, gateway, validador e leitor de consulta EConf obrigatorios");
}

// The send never reached the authority: one attempt per request, so it
// stays unknown; every query says so and nothing is sent again.
TEST_F(RecuperacaoEConf, EnvioDescartadoFicaDesconhecido) {
    const TXMLPreparadoEConf x = Preparado();
    FSefaz->Programar(QStringLiteral("evento"), {QStringLiteral("descartar")});
    EXPECT_EQ(Enviar(x).Retorno.Tipo, TTipoRetornoEConf::reDesconhecido);
    // The second query shows that repeating it does not change the outcome: no proof of
    // registration, no recovery, the same state.
    for (const char* consulta : {"C1", "C2"}) {
        const TResultadoRecuperacaoEConf r =
            Recuperacao().Executar(QStringLiteral("T1"), QString::fromLatin1(consulta));
        EXPECT_EQ(r.Consulta.Retorno.Tipo, TTipoRetornoEConf::reDesconhecido);
        EXPECT_TRUE(r.Recuperacao.ID.isEmpty());
        EXPECT_EQ(S(r.Situacao.Estado), "DESCONHECIDO");
    }
    // A new attempt ID does not get round the rule: the request already has T1, so T2 is refused
    // before transmitting.
    EXPECT_RECUSA((void)Enviar(x, QStringLiteral("T2")), EDatabaseError,
                  "EConf ja possui envio iniciado; conciliar antes de reenviar");
    EXPECT_EQ(Eventos(), 1); // counted as received, never processed
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_RECUPERACAO")), 0);
}

} // namespace
} // namespace Kestro::PDV::Fiscal
