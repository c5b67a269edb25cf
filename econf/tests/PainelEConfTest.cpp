// The panel's store and operations over a sale the SEFAZ simulator
// authorised: every row re-verified through the journals (a row that does
// not verify is listed with its reason), the send that never sends twice, the
// cancellation only of a proven registration, and their texts.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "econf/EConfJSON.h"
#include "econf/PainelEConfFireDAC.h"
#include "econf/journal/EnviarEConf.h"
#include "econf/tests/CamposPainelEConf.h"
#include "econf/tests/FixtureEConf.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/Identificador.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/startup/DadosTerminal.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal {
namespace {

std::string S(const QString& t) { return t.toStdString(); }

// The helpers build a new panel or send object on each call over the one connection, context and
// component, so what a test reads back comes from the stored rows and not from state an object
// kept between calls.
class PainelEConf : public Teste::FixtureEConf {
protected:
    TPainelEConfFireDAC Painel() { return TPainelEConfFireDAC(FConexao, FContexto); }
    TOperacoesEnvioPainelEConf Envio() {
        return TOperacoesEnvioPainelEConf(FConexao, {}, {}, QStringLiteral("Kestro 1.0"), &FNFe, FContexto);
    }
    // For tests with a single request. It uses EXPECT because the ASSERT macros cannot return from
    // a function that yields a value. An empty list is recorded as a failure and gives a default
    // summary, since calling front() on it would be undefined.
    TResumoPainelEConf Linha() {
        const QList<TResumoPainelEConf> l = Painel().Listar();
        EXPECT_EQ(l.size(), 1);
        return l.isEmpty() ? TResumoPainelEConf() : l.front();
    }
};

// Walks one request through its whole life: reserved, registered, cancelled, then queried. After
// each step it checks both the listed row and the number of events the simulator received, because
// a right text alone would not show that nothing was sent twice.
TEST_F(PainelEConf, EnviaUmaVezECancelaORegistro) {
    EXPECT_TRUE(Painel().Listar().isEmpty());
    const TPedidoEConf p = Registro().Solicitar(Pedido());
    TResumoPainelEConf r = Linha();
    EXPECT_TRUE(r.Integro) << S(r.Diagnostico);
    EXPECT_EQ(S(r.Estado), "RESERVADO");
    EXPECT_EQ(S(r.Diagnostico), "EConf: RESERVADO");
    // The second argument picks the operation: false sends the registration, true its
    // cancellation. A request that is only RESERVADO has no protocol yet, so the cancellation is
    // refused.
    EXPECT_RECUSA((void)Envio().Enviar(p.ID, true), EInvalidOpException,
                  "EConf ainda nao possui registro confirmado para cancelar");

    const QString texto = Envio().Enviar(p.ID, false);
    EXPECT_TRUE(texto.startsWith(QStringLiteral("Registro confirmado e vinculado.\n"))) << S(texto);
    r = Linha();
    EXPECT_EQ(S(r.Estado), "REGISTRADO");
    EXPECT_EQ(r.Protocolo.size(), 15);
    // The protocol closes the text, so the one shown to the operator must be the one the row now
    // holds.
    EXPECT_TRUE(texto.endsWith(QStringLiteral("Protocolo: ") + r.Protocolo)) << S(texto);
    EXPECT_RECUSA((void)Envio().Enviar(p.ID, false), EInvalidOpException,
                  "EConf ja possui envio iniciado. Consulte o evento; nao sera reenviado.");
    // Counted after the refused second send: a refusal that came only after transmitting would
    // make this 2.
    EXPECT_EQ(Eventos(), 1);

    // The cancellation: reserved, signed and sent once.
    const QString cancelado = Envio().Enviar(p.ID, true);
    EXPECT_TRUE(cancelado.startsWith(QStringLiteral("Registro confirmado e vinculado."))) << S(cancelado);
    r = Linha();
    EXPECT_EQ(S(r.EstadoCancelamento), "REGISTRADO");
    EXPECT_EQ(r.ProtocoloCancelamento.size(), 15);
    EXPECT_EQ(S(r.Diagnostico), "EConf: REGISTRADO; cancelamento: REGISTRADO");
    EXPECT_RECUSA((void)Envio().Enviar(p.ID, true), EInvalidOpException,
                  "Cancelamento ja possui envio iniciado. Consulte o evento; nao sera reenviado.");
    EXPECT_EQ(Eventos(110751), 1);
    // The sends leave no note loaded in the component, which the queries below share.
    EXPECT_EQ(FNFe.NotasFiscais().Count(), 0);
    // The original's query now meets the cancellation; the cancellation's own query confirms its registration.
    TOperacoesConsultaPainelEConf consulta(FConexao, &FNFe, FContexto);
    QString q;
    // The query may report the cancellation in its text or by throwing. Both paths end in q, so
    // the check below is on the message and not on how it arrives.
    try {
        q = consulta.Consultar(p.ID, false);
    } catch (const std::exception& e) {
        q = MensagemExcecao(e);
    }
    EXPECT_TRUE(q.contains(QStringLiteral("Consulta contem cancelamento EConf"))) << S(q);
    const QString canc = consulta.Consultar(p.ID, true);
    EXPECT_TRUE(
        canc.startsWith(QStringLiteral("Registro confirmado e vinculado.\nProtocolo: ") + r.ProtocoloCancelamento))
        << S(canc);
    // The cancellation was already registered by its own send, and the query still records one
    // recovery for it. The event count after it stays at 1, so querying sends nothing.
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_CAN_RECUPERACAO")), 1);
    EXPECT_EQ(Eventos(110751), 1);

    // Another context sees nothing of it.
    TContextoOperacaoEConf outro = FContexto;
    // One different context field is enough: with the terminal raised by 1 the listing comes back
    // empty, while loading the request by its ID throws instead of returning an empty one.
    outro.Terminal += 1;
    EXPECT_TRUE(TPainelEConfFireDAC(FConexao, outro).Listar().isEmpty());
    EXPECT_RECUSA((void)TPainelEConfFireDAC(FConexao, outro).CarregarPedido(p.ID), EInvalidOpException,
                  "Pedido EConf fora do contexto atual do PDV");
    outro = FContexto;
    // The valid number ends in 81, so 80 breaks its last check digit. The constructor itself
    // refuses it, before any listing.
    outro.CNPJ = QStringLiteral("11222333000180");
    EXPECT_RECUSA(TPainelEConfFireDAC(FConexao, outro), EArgumentException,
                  "CNPJ e UF do painel EConf devem ser validos");
}

TEST_F(PainelEConf, LinhasQueNaoConferemEAnaliseSemReenvio) {
    const TXMLPreparadoEConf x = Preparado();
    // A send state without its attempt: listed with the reason, not integral.
    Sql(QStringLiteral("update TB_PDV_ECONF_PEDIDO set ESTADO = 'TRANSMITINDO'"));
    TResumoPainelEConf r = Linha();
    EXPECT_FALSE(r.Integro);
    EXPECT_EQ(S(r.Diagnostico), "EConf possui estado de envio sem tentativa preservada");
    // Puts the state back by hand, because the attempt started below must find the request as it
    // was prepared.
    Sql(QStringLiteral("update TB_PDV_ECONF_PEDIDO set ESTADO = 'PREPARADO'"));

    // Started and captured by hand, never classified: the send classifies and transmits nothing.
    TRegistroEConfFireDAC registro = Registro();
    TGatewayEConfKac gateway(&FNFe);
    // The order is the journal's: the attempt is stored first, then transmitted, then its answer
    // captured. Stopping here leaves an answer that is held but not yet classified.
    const TTentativaEConf t = registro.IniciarTentativa(x.Pedido.ID, QStringLiteral("T1"), &gateway);
    const TRespostaBrutaEConf resposta = gateway.Transmitir(t);
    (void)registro.CapturarRetorno(t.ID, resposta.XML, resposta.Erro);
    r = Linha();
    EXPECT_TRUE(r.RespostaEnvioPendente);
    const QString texto = Envio().Enviar(x.Pedido.ID, false);
    EXPECT_TRUE(texto.startsWith(QStringLiteral("Registro confirmado e vinculado."))) << S(texto);
    // Still the one event from the gateway call above: the panel's send used the captured answer
    // instead of transmitting.
    EXPECT_EQ(Eventos(), 1);
    EXPECT_FALSE(Linha().RespostaEnvioPendente);

    // Two attempt rows: the row and the send ask for analysis.
    Sql(QStringLiteral("insert into TB_PDV_ECONF_TENTATIVA (ID, ID_PEDIDO, HASH_XML) select 'T2', ID_PEDIDO, "
                       "HASH_XML from TB_PDV_ECONF_TENTATIVA"));
    r = Linha();
    EXPECT_FALSE(r.Integro);
    EXPECT_EQ(S(r.Diagnostico), "Mais de um registro para a mesma operacao EConf; exige analise");
    // The ambiguity surfaces as a database error, unlike the EInvalidOpException of an ordinary
    // repeated send. The count below shows that it is raised before anything goes out.
    EXPECT_RECUSA((void)Envio().Enviar(x.Pedido.ID, false), Infraestrutura::EDatabaseError,
                  "Operacao EConf ambigua; exige analise");
    EXPECT_EQ(Eventos(), 1);
}

// A cancelled registration whose rows are reached by several loaders in one
// listing (the original's result through its own situation and through the
// cancellation's proof): a row changed behind the program's back still stops
// the listed line, and the line is whole again once the row is.
TEST_F(PainelEConf, LinhaCanceladaConfereCadaRegistroUmaVezPorListagem) {
    const TPedidoEConf p = Registro().Solicitar(Pedido());
    ASSERT_TRUE(Envio().Enviar(p.ID, false).startsWith(QStringLiteral("Registro confirmado e vinculado.")));
    ASSERT_TRUE(Envio().Enviar(p.ID, true).startsWith(QStringLiteral("Registro confirmado e vinculado.")));
    ASSERT_TRUE(Linha().Integro);
    // Each case holds the SQL that damages a row, the SQL that repairs it and the reason expected
    // in the listing. Reversing a hash twice gives the first text back, so those cases use one
    // statement for both; the duplicated attempt has to be deleted by its ID, TC2.
    struct TCaso {
        const char *alterar, *desfazer, *diagnostico;
    } casos[] = {
        {"update TB_PDV_ECONF_RESULTADO set HASH_RESULTADO = reverse(HASH_RESULTADO)",
         "update TB_PDV_ECONF_RESULTADO set HASH_RESULTADO = reverse(HASH_RESULTADO)",
         "Hash do resultado EConf ou vinculo ao retorno divergente"},
        {"update TB_PDV_ECONF_CAN_TENTATIVA set HASH_RETORNO = reverse(HASH_RETORNO)",
         "update TB_PDV_ECONF_CAN_TENTATIVA set HASH_RETORNO = reverse(HASH_RETORNO)",
         "Hash do retorno de cancelamento divergente"},
        {"update TB_PDV_ECONF_CAN_RESULTADO set HASH_RESULTADO = reverse(HASH_RESULTADO)",
         "update TB_PDV_ECONF_CAN_RESULTADO set HASH_RESULTADO = reverse(HASH_RESULTADO)",
         "Hash do resultado de cancelamento ou vinculo ao retorno divergente"},
        {"insert into TB_PDV_ECONF_CAN_TENTATIVA (ID, ID_CANCELAMENTO, HASH_XML) select 'TC2', ID_CANCELAMENTO, "
         "HASH_XML from TB_PDV_ECONF_CAN_TENTATIVA",
         "delete from TB_PDV_ECONF_CAN_TENTATIVA where ID = 'TC2'",
         "Mais de um registro para a mesma operacao EConf; exige analise"},
    };
    for (const TCaso& c : casos) {
        // Names the failing case by its SQL, as all cases share the checks below.
        SCOPED_TRACE(c.alterar);
        Sql(QString::fromLatin1(c.alterar));
        // The row was whole in the listing just before, so a verification remembered from one
        // listing to the next would miss the change and still show it as whole.
        const TResumoPainelEConf r = Linha();
        EXPECT_FALSE(r.Integro);
        EXPECT_EQ(S(r.Diagnostico), c.diagnostico);
        // The cases share one sale, so the damage must be repaired before the next one; otherwise
        // two faults would compete for the single reason a row shows.
        Sql(QString::fromLatin1(c.desfazer));
        const TResumoPainelEConf inteira = Linha();
        EXPECT_TRUE(inteira.Integro) << S(inteira.Diagnostico);
        EXPECT_EQ(S(inteira.Diagnostico), "EConf: REGISTRADO; cancelamento: REGISTRADO");
    }
}

// The send cut right after its attempt was journaled: the panel's send goes
// out once more only after a query past the send's reservation proved the
// event absent.
TEST_F(PainelEConf, EnvioCortadoSaiDeNovoAposConsultaQueProvaAusencia) {
    const TXMLPreparadoEConf x = Preparado();
    {
        // Throws at the named failure point, which stops the send with its attempt stored but
        // nothing transmitted. The enclosing block ends the object's life, so the sends further
        // down are not cut.
        const TAcaoPontoFalha corte("econf.tentativa", [] { throw EInvalidOpException(QStringLiteral("corte")); });
        EXPECT_RECUSA((void)Envio().Enviar(x.Pedido.ID, false), EInvalidOpException, "corte");
    }
    TOperacoesConsultaPainelEConf consulta(FConexao, &FNFe, FContexto);
    (void)consulta.Consultar(x.Pedido.ID, false);
    // A query was just made and found no event, yet the send is still refused: a query this close
    // to the attempt is not proof enough.
    EXPECT_RECUSA((void)Envio().Enviar(x.Pedido.ID, false), Infraestrutura::EDatabaseError,
                  "EConf ja possui envio iniciado; conciliar antes de reenviar");
    // Both times move back together, so the attempt stays older than the first query. An attempt
    // begun at 10:05:00 becomes 10:01:40, and the query below, made at the present time, then lies
    // well past it.
    Sql(QStringLiteral("update TB_PDV_ECONF_TENTATIVA set INICIADA_EM = dateadd(-200 second to INICIADA_EM)"));
    Sql(QStringLiteral("update TB_PDV_ECONF_CONSULTA set INICIADA_EM = dateadd(-200 second to INICIADA_EM)"));
    (void)consulta.Consultar(x.Pedido.ID, false);
    // Zero before the new send and one after it: the cut attempt never reached the simulator, so
    // the event goes out exactly once.
    EXPECT_EQ(Eventos(), 0);
    const QString texto = Envio().Enviar(x.Pedido.ID, false);
    EXPECT_TRUE(texto.startsWith(QStringLiteral("Registro confirmado e vinculado."))) << S(texto);
    EXPECT_EQ(S(Linha().Estado), "REGISTRADO");
    EXPECT_EQ(Eventos(), 1);
}

TEST_F(PainelEConf, CancelamentoExigeProtocoloEReusaOPedidoInterrompido) {
    const TXMLPreparadoEConf x = Preparado();
    // Makes the simulator answer the event with status 215, which the send reports as a rejection,
    // so no registration is proved.
    FSefaz->Programar(QStringLiteral("evento"), {QStringLiteral("215")});
    EXPECT_TRUE(Envio().Enviar(x.Pedido.ID, false).startsWith(QStringLiteral("Evento rejeitado.")));
    EXPECT_RECUSA((void)Envio().Enviar(x.Pedido.ID, true), EInvalidOpException,
                  "Consulte o EConf e confirme seu protocolo antes de cancelar");
    // The refusal comes before the reservation: no cancellation row is left behind.
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_CANCELAMENTO")), 0);
}

// Turns a whole summary into one text, so a single comparison covers it and a failure prints both
// sides.
std::string Campos(const TResumoPainelEConf& r) { return Teste::CamposPainelEConf(r).toStdString(); }

// Polls up to 1000 times with 10 ms between tries, so it gives up after about 10 seconds. The
// condition is evaluated once more on return, which catches one met during the last sleep; it must
// therefore stay true once it has become true.
bool Aguardar(const std::function<bool()>& pronto) {
    for (int i = 0; i < 1000 && !pronto(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return pronto();
}

// The listing on a thread of its own: every request at once, pending with
// what its rows hold, then each re-verified as Listar gives it, a row that
// does not verify among them; dropped before it ends, it lets its
// connection go.
TEST_F(PainelEConf, ListagemEmThreadDaAsLinhasDoListar) {
    // Prepares three requests in different states: a registered and cancelled, b registered with a
    // damaged result, c only reserved.
    const TPedidoEConf a = Registro().Solicitar(Pedido());
    ASSERT_TRUE(Envio().Enviar(a.ID, false).startsWith(QStringLiteral("Registro confirmado e vinculado.")));
    ASSERT_TRUE(Envio().Enviar(a.ID, true).startsWith(QStringLiteral("Registro confirmado e vinculado.")));
    Vender(QStringLiteral("VB"), QStringLiteral("B-"));
    const TPedidoEConf b = Registro().Solicitar(Pedido());
    ASSERT_TRUE(Envio().Enviar(b.ID, false).startsWith(QStringLiteral("Registro confirmado e vinculado.")));
    Vender(QStringLiteral("VC"), QStringLiteral("C-"));
    const TPedidoEConf c = Registro().Solicitar(Pedido());
    // Limited to the attempts of b; without the condition the result of a would be damaged too and
    // two rows would ask for analysis.
    Sql(QStringLiteral("update TB_PDV_ECONF_RESULTADO set HASH_RESULTADO = reverse(HASH_RESULTADO) where "
                       "ID_TENTATIVA in (select ID from TB_PDV_ECONF_TENTATIVA where ID_PEDIDO = :P)"),
        {{"P", b.ID}});
    TPainelEConfFireDAC painel = Painel();
    // The plain listing is the reference that the threaded one has to match, field by field.
    const QList<TResumoPainelEConf> esperadas = painel.Listar();
    ASSERT_EQ(esperadas.size(), 3);
    QStringList situacoes;
    for (const TResumoPainelEConf& r : esperadas)
        situacoes << (r.Integro ? r.Diagnostico : QStringLiteral("analise: ") + r.Diagnostico);
    // The order is the reverse of creation, c, b, a, and the position checks below depend on it.
    EXPECT_EQ(S(situacoes.join(u'/')), "EConf: RESERVADO/analise: Hash do resultado EConf ou vinculo ao retorno "
                                       "divergente/EConf: REGISTRADO; cancelamento: REGISTRADO");

    // Counts the open connections to the database, leaving out the server's own system ones, to
    // see whether the listing's connection is gone.
    const auto conexoes = [&] {
        return Valor(QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0")).ComoInteiro();
    };
    // Taken before the listing opens, so it is the number to come back to.
    const int antes = conexoes();
    std::shared_ptr<IListagemPainelEConf> l = painel.AbrirListagem();
    // There are two stages to wait for: Listada says that the rows can be read, Conferida that all
    // of them have been re-verified.
    ASSERT_TRUE(Aguardar([&] { return l->Listada(); }));
    const QList<TResumoPainelEConf> pendentes = l->Pendentes();
    ASSERT_EQ(pendentes.size(), 3);
    const QString chaves[] = {c.Chave, b.Chave, a.Chave};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(pendentes[i].Pendente);
        // A pending row is not shown as integral, even a and c, which will verify: nothing counts
        // as whole until it has been checked.
        EXPECT_FALSE(pendentes[i].Integro);
        EXPECT_EQ(S(pendentes[i].ID), S(esperadas[i].ID));
        EXPECT_EQ(S(pendentes[i].Chave), S(chaves[i]));
    }
    EXPECT_EQ(S(pendentes[2].EstadoCancelamento), "REGISTRADO");
    ASSERT_TRUE(Aguardar([&] { return l->Conferida(); }));
    QList<TResumoPainelEConf> conferidas = pendentes;
    // Each pair carries a position in the pending list and the verified row for it. A position
    // that was not delivered would keep its pending content and fail the comparison below.
    for (const auto& [i, r] : l->Conferidas(0))
        conferidas[i] = r;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Campos(conferidas[i]), Campos(esperadas[i]));
    // Drops the test's reference and counts at once, without polling, so the connection has to be
    // closed by the time reset returns.
    l.reset();
    EXPECT_EQ(conexoes(), antes);
    l = painel.AbrirListagem();
    // Dropped straight after opening, without waiting for either stage, so the listing may still
    // be at work.
    l.reset();
    EXPECT_EQ(conexoes(), antes) << "a listing dropped before it ends";
}

class PainelEConfRegistrado : public PainelEConf {};

TEST_F(PainelEConfRegistrado, CancelamentoReservadoAntesEReusado) {
    const TPedidoEConf p = Registro().Solicitar(Pedido());
    (void)Envio().Enviar(p.ID, false);
    // A send interrupted after the reservation: the component refuses to sign once.
    TKacNFe vazio;
    // An unconfigured component stands in for the fixture's, so the send fails after the
    // cancellation was reserved. Which exception it throws does not matter here, only what is left
    // in the database.
    EXPECT_ANY_THROW((void)TOperacoesEnvioPainelEConf(FConexao, {}, {}, QStringLiteral("Kestro 1.0"), &vazio, FContexto)
                         .Enviar(p.ID, true));
    ASSERT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_CANCELAMENTO")), 1);
    EXPECT_EQ(S(Linha().EstadoCancelamento), "RESERVADO");
    const QString id = Valor(QStringLiteral("select ID from TB_PDV_ECONF_CANCELAMENTO")).ComoTexto();
    EXPECT_TRUE(Envio().Enviar(p.ID, true).startsWith(QStringLiteral("Registro confirmado e vinculado.")));
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_CANCELAMENTO")), 1);
    // The count alone would also hold if the row had been deleted and created again; the unchanged
    // ID shows that the interrupted reservation was taken up.
    EXPECT_EQ(S(Valor(QStringLiteral("select ID from TB_PDV_ECONF_CANCELAMENTO")).ComoTexto()), S(id));
}

TEST(TextoResultadoEnvioEConf, PorTipo) {
    struct TCaso {
        TTipoRetornoEConf tipo;
        const char* texto;
    } casos[] = {
        {TTipoRetornoEConf::reRegistradoVinculado, "Registro confirmado e vinculado.\nM\nProtocolo: 1"},
        {TTipoRetornoEConf::reRegistradoSemVinculo, "Registro confirmado, ainda sem vinculo.\nM\nProtocolo: 1"},
        {TTipoRetornoEConf::reRejeitado, "Evento rejeitado. Confira o motivo antes de regularizar.\nM"},
        {TTipoRetornoEConf::reDuplicidade, "Duplicidade informada. Consulte o evento antes de prosseguir.\nM"},
        {TTipoRetornoEConf::reDesconhecido, "Resultado incerto. Consulte o evento antes de qualquer novo envio.\nM"},
    };
    // Each type gets the same message and protocol. Only the two registered types print the
    // protocol; the other three leave it out even though it is set, as it proves nothing there.
    for (const TCaso& c : casos) {
        TRetornoEConf r;
        r.Tipo = c.tipo;
        r.Mensagem = QStringLiteral("M");
        r.Protocolo = QStringLiteral("1");
        EXPECT_EQ(S(TextoResultadoEnvioEConf(r)), c.texto);
    }
}

} // namespace
} // namespace Kestro::PDV::Fiscal
