// The event query of a sent event 110750: its journal, the reader of the
// situation answer (live answers of the simulator, and the same answers
// changed where the reader must refuse) and the call over the shared NF-e
// component.
#include <gtest/gtest.h>

#include "econf/EConfJSON.h"
#include "econf/journal/EnvelopeConsultaEventoKac.h"
#include "econf/tests/ConsultaRecuperacaoEConfFixture.h"
#include "foundation/core/Excecao.h"
#include "foundation/startup/DadosTerminal.h"
#include "nfce/emission/GatewayNFCe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal {
namespace {

using Infraestrutura::EDatabaseError;

std::string S(const QString& t) { return t.toStdString(); }

// The tests need a registered event whose send ended without a known result, since that is what a
// query is meant to clear up. FNFe, FSefaz and the connection are shared with the base fixtures,
// so a simulator command or component setting stays in force until it is put back.
class ConsultaEConf : public Teste::FixtureRecuperacaoEConf {
protected:
    // A registered event whose answer was lost, and the simulator's situation answer for its key.
    QString RegistradoSemResposta(const TXMLPreparadoEConf& x) {
        // The simulator takes the request and then closes the connection, so the event is
        // registered there while the sender sees no answer. The command is turned off right after
        // the send, or the query would lose its answer too.
        FSefaz->Comando(QStringLiteral("fechar-apos-receber=1"));
        const TResultadoEConf r = Enviar(x);
        FSefaz->Comando(QStringLiteral("fechar-apos-receber=0"));
        // A lost answer must be read as unknown, neither as registered nor as rejected.
        EXPECT_EQ(r.Retorno.Tipo, TTipoRetornoEConf::reDesconhecido);
        TGatewayConsultaEConfKac g(&FNFe);
        // T1 is the attempt ID that Enviar uses by default. C0 is taken here, so a test that calls
        // this needs another ID for its own queries.
        TConsultaEConf c = Consultas().Iniciar(QStringLiteral("T1"), QStringLiteral("C0"), &g);
        const TRespostaBrutaEConf resposta = g.Consultar(c);
        EXPECT_TRUE(resposta.Erro.isEmpty()) << S(resposta.Erro);
        (void)Consultas().Capturar(QStringLiteral("C0"), resposta.XML, resposta.Erro);
        (void)Consultas().Classificar(QStringLiteral("C0"), &g);
        // C0 has been classified by now. Had it stayed open, the next Iniciar for the same attempt
        // would be refused.
        return resposta.XML;
    }
};

// A reader that claims what a query can never prove.
class TLeitorRejeicao final : public ILeitorConsultaEConf {
public:
    // Takes the type to claim, so one class serves both the rejection and the duplicate.
    explicit TLeitorRejeicao(TTipoRetornoEConf tipo) : FTipo(tipo) {}
    // Key, environment, event and sequence are copied from the prepared request, so they agree
    // with it and the claimed type is what the journal has to refuse.
    TRetornoEConf Interpretar(const TXMLPreparadoEConf& x, const QString& xml) override {
        TRetornoEConf r;
        r.Tipo = FTipo;
        r.XML = xml;
        r.Chave = x.Pedido.Chave;
        r.Ambiente = x.Pedido.Ambiente;
        r.TipoEvento = 110750;
        r.Sequencia = x.Pedido.Sequencia;
        // The status goes with the claimed type: 573 for a duplicate, 215 for a rejection.
        r.CStat = FTipo == TTipoRetornoEConf::reDuplicidade ? 573 : 215;
        return r;
    }

private:
    TTipoRetornoEConf FTipo;
};

// Replaces the first occurrence, or all of them when asked. The test fails if the text is not
// found, so a case cannot pass by reading an answer that was never changed.
QString Trocar(QString texto, const QString& de, const QString& para, bool todas = false) {
    const qsizetype i = texto.indexOf(de);
    EXPECT_GE(i, 0) << S(de);
    if (todas) return texto.replace(de, para);
    // EXPECT_GE does not stop the function, so a text that was not found is returned as it came
    // instead of being cut at position -1.
    return i < 0 ? texto : texto.replace(i, de.size(), para);
}

TEST_F(ConsultaEConf, LeitorDaSituacao) {
    const TXMLPreparadoEConf x = Preparado();
    const QString viva = RegistradoSemResposta(x);
    // Say the live answer is head H, event P and closing tag F. Then proc is P+F, semEventos is
    // H+F and umProc is P alone. Replacing F in the live answer with another event followed by F
    // gives an answer with two events.
    const QString proc = viva.mid(viva.indexOf(QStringLiteral("<procEventoNFe")));
    const QString semEventos = viva.left(viva.indexOf(QStringLiteral("<procEventoNFe"))) + "</retConsSitNFe>";
    const QString fim = QStringLiteral("</retConsSitNFe>");
    const QString umProc = proc.left(proc.size() - fim.size());
    const QString naoComprova = QStringLiteral("Consulta nao comprova EConf: ");
    // A sale cancelled later still proves the event, because the event's own status decides. The
    // second event in "dois" gets another Id but keeps type 110750, so it counts as a second
    // registration and not as a cancellation. In "evento alterado" an amount such as 10.00 becomes
    // 110.00 and no longer matches what was sent.
    const struct {
        const char* nome;
        QString xml;
        TTipoRetornoEConf tipo;
        QString mensagem; // empty: not checked
    } casos[] = {
        {"registrado", viva, TTipoRetornoEConf::reRegistradoVinculado, {}},
        {"NFC-e cancelada depois",
         Trocar(viva, "<cStat>100</cStat>", "<cStat>101</cStat>"),
         TTipoRetornoEConf::reRegistradoVinculado,
         {}},
        {"sem vinculo",
         Trocar(viva, "<cStat>135</cStat>", "<cStat>136</cStat>"),
         TTipoRetornoEConf::reRegistradoSemVinculo,
         {}},
        {"cancelamento EConf",
         Trocar(viva, fim,
                Trocar(Trocar(umProc, "<tpEvento>110750</tpEvento>", "<tpEvento>110751</tpEvento>"), "Id=\"ID110750",
                       "Id=\"ID110751") +
                    fim),
         TTipoRetornoEConf::reDesconhecido,
         naoComprova + "Consulta contem cancelamento EConf; conciliar o cancelamento antes de prosseguir"},
        {"nenhum", semEventos, TTipoRetornoEConf::reDesconhecido,
         naoComprova + "Consulta nao comprova um unico registro do evento reservado"},
        {"dois", Trocar(viva, fim, Trocar(umProc, "Id=\"ID110750", "Id=\"ID110759") + fim),
         TTipoRetornoEConf::reDesconhecido,
         naoComprova + "Consulta nao comprova um unico registro do evento reservado"},
        {"outra sequencia",
         Trocar(viva, "<nSeqEvento>1</nSeqEvento>", "<nSeqEvento>2</nSeqEvento>", true),
         TTipoRetornoEConf::reDesconhecido,
         {}},
        {"573 encontrado",
         Trocar(viva, "<cStat>135</cStat>", "<cStat>573</cStat>"),
         TTipoRetornoEConf::reDesconhecido,
         {}},
        {"215 encontrado",
         Trocar(viva, "<cStat>135</cStat>", "<cStat>215</cStat>"),
         TTipoRetornoEConf::reDesconhecido,
         {}},
        {"evento alterado", Trocar(viva, "<vPag>", "<vPag>1"), TTipoRetornoEConf::reDesconhecido, {}},
        {"situacao 217", Trocar(viva, "<cStat>100</cStat>", "<cStat>217</cStat>"), TTipoRetornoEConf::reDesconhecido,
         naoComprova + "Consulta nao comprova documento da chave e ambiente esperados"},
        {"doctype", "<!DocType x>" + viva, TTipoRetornoEConf::reDesconhecido,
         QStringLiteral("Consulta nao comprova registro do EConf reservado")},
    };
    // One reader goes through all the cases in turn, so anything it left in the component would
    // reach the next case.
    TLeitorConsultaEConfKac leitor(&FNFe);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const TRetornoEConf r = leitor.Interpretar(x, c.xml);
        EXPECT_EQ(r.Tipo, c.tipo) << S(r.Mensagem);
        // The answer is returned unchanged even when it proves nothing, so the evidence can be
        // kept exactly as received.
        EXPECT_EQ(S(r.XML), S(c.xml));
        if (!c.mensagem.isEmpty()) {
            EXPECT_EQ(S(r.Mensagem), S(c.mensagem));
        }
        if (r.Tipo == TTipoRetornoEConf::reDesconhecido) {
            EXPECT_TRUE(r.Mensagem.startsWith(QStringLiteral("Consulta nao comprova"))) << S(r.Mensagem);
        }
        // The reader works over the shared component and must leave no event in it, whether the
        // answer was accepted or refused.
        EXPECT_EQ(FNFe.EventoNFe().Evento.Count(), 0);
    }

    // SVRS answers with its own cUF 43 for the states it serves (authority 92).
    const QString svrs = Trocar(viva, "<cUF>35</cUF>", "<cUF>43</cUF>");
    EXPECT_NO_THROW((void)LerRetornoConsultaSituacao(&FNFe, svrs, x.Pedido.Chave, 92, 2));
    // Key and answer are the same as in the call above and just the expected authority changes
    // from 92 to 35, so it is the 43 in cUF that is refused.
    EXPECT_RECUSA((void)LerRetornoConsultaSituacao(&FNFe, svrs, x.Pedido.Chave, 35, 2), EPreparacaoNFCe,
                  "Consulta nao comprova documento da chave e ambiente esperados");

    // A reader that claims a rejection or a duplicate is refused by the journal.
    TGatewayConsultaEConfKac g(&FNFe);
    (void)Consultas().Iniciar(QStringLiteral("T1"), QStringLiteral("C1"), &g);
    (void)Consultas().Capturar(QStringLiteral("C1"), viva, {});
    // Classified as a rejection or duplicate, the query could be taken as leave to send the event
    // again, although it may already be registered.
    for (const TTipoRetornoEConf tipo : {TTipoRetornoEConf::reRejeitado, TTipoRetornoEConf::reDuplicidade}) {
        TLeitorRejeicao rejeicao(tipo);
        EXPECT_RECUSA((void)Consultas().Classificar(QStringLiteral("C1"), &rejeicao), EArgumentException,
                      "Consulta EConf nao comprova rejeicao ou autoriza reenvio");
    }
    // Both refusals leave the query captured, so a proper reader can still classify the same
    // answer.
    EXPECT_EQ(S(Consultas().Carregar(QStringLiteral("C1")).Estado), "CAPTURADA");
}

// Follows one query through INICIADA, CAPTURADA and CLASSIFICADA, and tries at each stage what
// must not be possible yet or any more.
TEST_F(ConsultaEConf, UmaConsultaAbertaPorPedido) {
    const TXMLPreparadoEConf x = Preparado();
    FSefaz->Comando(QStringLiteral("fechar-apos-receber=1"));
    (void)Enviar(x);
    FSefaz->Comando(QStringLiteral("fechar-apos-receber=0"));
    TGatewayConsultaEConfKac g(&FNFe);
    const char* pendente = "Consulta EConf ja iniciada ou pendente; recuperar evidencia antes de outra consulta";
    // One ID is a character over the limit of 36 and the other is blank.
    for (const QString& id : {QString(37, u'C'), QStringLiteral(" ")})
        EXPECT_RECUSA((void)Consultas().Iniciar(QStringLiteral("T1"), id, &g), EArgumentException,
                      "Identificador da consulta EConf obrigatorio, ate 36 caracteres");
    const TConsultaEConf c = Consultas().Iniciar(QStringLiteral("T1"), QStringLiteral("C1"), &g);
    EXPECT_EQ(S(c.Estado), "INICIADA");
    EXPECT_GT(c.IniciadaEm, 0);
    EXPECT_RECUSA((void)Consultas().Iniciar(QStringLiteral("T1"), QStringLiteral("C2"), &g), EDatabaseError, pendente);
    // Classifying reads the stored answer, so it is refused until one has been captured.
    EXPECT_RECUSA((void)Consultas().Classificar(QStringLiteral("C1"), &g), EDatabaseError,
                  "Consulta EConf sem resposta capturada para classificar");
    const TRespostaBrutaEConf resposta = g.Consultar(c);
    (void)Consultas().Capturar(QStringLiteral("C1"), resposta.XML, resposta.Erro);
    // Capturing the same answer again is accepted and changes nothing, so a caller unsure whether
    // its first capture was stored can repeat it.
    EXPECT_EQ(S(Consultas().Capturar(QStringLiteral("C1"), resposta.XML, resposta.Erro).Estado), "CAPTURADA");
    // One added space already makes it another answer: the comparison is on the exact text, and
    // the first one stays.
    EXPECT_RECUSA((void)Consultas().Capturar(QStringLiteral("C1"), resposta.XML + " ", resposta.Erro), EDatabaseError,
                  "Consulta EConf ja possui outra resposta preservada");
    // Capturing does not close the query. Until it is classified it blocks a new one, just as it
    // did when it had merely been started.
    EXPECT_RECUSA((void)Consultas().Iniciar(QStringLiteral("T1"), QStringLiteral("C2"), &g), EDatabaseError, pendente);
    const TConsultaEConf classificada = Consultas().Classificar(QStringLiteral("C1"), &g);
    EXPECT_EQ(S(classificada.Estado), "CLASSIFICADA");
    EXPECT_EQ(classificada.Retorno.Tipo, TTipoRetornoEConf::reRegistradoVinculado) << S(classificada.Retorno.Mensagem);
    // A query changes nothing of the request: only a recovery applies it.
    EXPECT_EQ(S(EstadoPedido()), "DESCONHECIDO");
    // An ID that was used cannot be started again even after its query is classified, while a new
    // ID is accepted on the next line.
    EXPECT_RECUSA((void)Consultas().Iniciar(QStringLiteral("T1"), QStringLiteral("C1"), &g), EDatabaseError, pendente);
    EXPECT_EQ(S(Consultas().Iniciar(QStringLiteral("T1"), QStringLiteral("C2"), &g).Estado), "INICIADA");

    // The filter on C1 is needed because C2 now has a row in the same table.
    Sql(QStringLiteral("update TB_PDV_ECONF_CONSULTA set DADOS_RESULTADO = DADOS_RESULTADO || ' ' where ID = 'C1'"));
    EXPECT_RECUSA((void)Consultas().Carregar(QStringLiteral("C1")), EDatabaseError,
                  "Hash do resultado da consulta EConf divergente");
}

TEST_F(ConsultaEConf, ComponenteVoltaComoEstava) {
    const TXMLPreparadoEConf x = Preparado();
    FSefaz->Comando(QStringLiteral("fechar-apos-receber=1"));
    (void)Enviar(x);
    FSefaz->Comando(QStringLiteral("fechar-apos-receber=0"));
    // The component holds the sale's NFC-e and an event of another key.
    const QString nfce =
        Valor(QStringLiteral("select XML_AUTORIZADO from TB_PDV_FISCAL_DOCUMENTO where ID = :D"), {{"D", FDocumento}})
            .ComoTexto();
    // The document is read from the database and loaded as a sale would leave it. ASSERT is used
    // because the next line indexes the first note.
    ASSERT_TRUE(FNFe.NotasFiscais().LoadFromString(nfce));
    const int numero = FNFe.NotasFiscais()[0].NFe().Ide.nNF;
    // The key of 44 sevens belongs to no sale here, so this event can be told apart from the one
    // the recovery handles.
    FNFe.EventoNFe().Evento.New().InfEvento.chNFe = QString(44, u'7');
    // Set before the recovery so that a query which changes it and does not put it back is noticed
    // below.
    FNFe.WebServices().Consulta().ExtrairEventos = true;

    const TResultadoRecuperacaoEConf r = Recuperacao().Executar(QStringLiteral("T1"), QStringLiteral("C1"));
    EXPECT_EQ(r.Consulta.Retorno.Tipo, TTipoRetornoEConf::reRegistradoVinculado) << S(r.Consulta.Retorno.Mensagem);
    ASSERT_EQ(FNFe.NotasFiscais().Count(), 1);
    EXPECT_EQ(FNFe.NotasFiscais()[0].NFe().Ide.nNF, numero);
    // Comparing the original XML as well shows that the note was put back with its own text, not
    // merely one with the same number.
    EXPECT_EQ(S(FNFe.NotasFiscais()[0].XMLOriginal()), S(nfce));
    ASSERT_EQ(FNFe.EventoNFe().Evento.Count(), 1);
    EXPECT_EQ(S(FNFe.EventoNFe().Evento[0].InfEvento.chNFe), std::string(44, '7'));
    EXPECT_TRUE(FNFe.WebServices().Consulta().ExtrairEventos);

    // In SVC contingency nothing is asked.
    const int consultas = Consultados();
    // The component is shared, so this setting affects every call below until it is put back to
    // normal.
    FNFe.Configuracoes().Geral().FormaEmissao = NFe::teSVCAN;
    TGatewayConsultaEConfKac g(&FNFe);
    EXPECT_RECUSA(g.Validar(x.Pedido, x.XML), EPreparacaoNFCe, "NFC-e nao utiliza consulta de EConf em SVC");
    EXPECT_RECUSA((void)Recuperacao().Executar(QStringLiteral("T1"), QStringLiteral("C2")), EPreparacaoNFCe,
                  "NFC-e nao utiliza consulta de EConf em SVC");
    // The copy is set back to INICIADA because a classified query would be refused for its state
    // in normal emission too. This way the contingency is what stops it.
    TConsultaEConf c = r.Consulta;
    c.Estado = QStringLiteral("INICIADA");
    EXPECT_RECUSA((void)g.Consultar(c), EPreparacaoNFCe, "NFC-e nao utiliza consulta de EConf em SVC");
    FNFe.Configuracoes().Geral().FormaEmissao = NFe::teNormal;
    // The simulator's count has not moved, so the refusals came before a query was sent.
    EXPECT_EQ(Consultados(), consultas);
    EXPECT_EQ(FNFe.NotasFiscais().Count(), 1);
    // Emission is normal again, but this query is already classified, and the gateway asks only
    // for one that is still started.
    EXPECT_RECUSA((void)g.Consultar(r.Consulta), EPreparacaoNFCe,
                  "Consulta EConf sem inicio confirmado ou origem coerente");
}

} // namespace
} // namespace Kestro::PDV::Fiscal
