// The cancellation store of event 110751 over an original event 110750 that
// the SEFAZ simulator answered: reserved only from a proven registration and
// bound to it, re-read against its hashes and the original's evidence on
// every load, and its signed XML preserved once.
#include <gtest/gtest.h>

#include "econf/EConfJSON.h"
#include "econf/cancellation/CancelamentoEConfFireDAC.h"
#include "econf/journal/EnviarEConf.h"
#include "econf/journal/GatewayEConfKac.h"
#include "econf/tests/FixtureEConf.h"
#include "econf/tests/PedidoEConfTeste.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/Identificador.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal {
namespace {

using BancoDados::TOpcoesTransacao;
using Infraestrutura::EDatabaseError;

// Converts to std::string so that a failed comparison prints readable text.
std::string S(const QString& t) { return t.toStdString(); }

// Every test follows the same path: Original sends the event and gives its result, Pedido builds a
// cancellation request from it, Solicitar reserves that request and Preparar signs and stores its
// XML. The order matters, because each step uses what the one before returned or wrote. Store()
// builds a new store on each call, so what one call leaves to the next is in the database, not in
// the store object.
class CancelamentoEConf : public Teste::FixtureEConf {
protected:
    // The original sent once, answered as the simulator is programmed.
    TResultadoEConf Original(const QString& programa = {}) {
        const TXMLPreparadoEConf x = Preparado();
        // The answer has to be programmed before the send. An empty programa leaves the simulator
        // on its default answer, which the tests expect to be a linked registration.
        if (!programa.isEmpty()) FSefaz->Programar(QStringLiteral("evento"), {programa});
        auto kac = std::make_shared<TGatewayEConfKac>(&FNFe);
        // The same gateway object is passed for two of the roles TEnviarEConf needs; the reader of
        // the answer is a separate object over the same component.
        TEnviarEConf envio(
            std::make_shared<TRegistroEnvioEConfFireDAC>(FConexao, std::make_shared<TValidadorPedidoEConf>()), kac, kac,
            std::make_shared<TLeitorRetornoEConfKac>(&FNFe));
        // A new attempt ID is made on each call. The result carries both the answer and the
        // attempt, and the tests compare these with the columns of the reservation.
        return envio.Executar(x.Pedido.ID, NovoIdentificador());
    }
    TRegistroCancelamentoEConfFireDAC Store() {
        return TRegistroCancelamentoEConfFireDAC(FConexao, std::make_shared<TValidadorPedidoEConf>(),
                                                 std::make_shared<TValidadorPedidoCancelamentoEConf>());
    }
    // Builds the request in memory without touching the database. The ID is new on each call, so a
    // test that repeats a request has to keep the first value instead of calling this again.
    static TPedidoCancelamentoEConf Pedido(const TResultadoEConf& r) {
        return Teste::CancelamentoDoRegistro(r, NovoIdentificador());
    }
    // Pass what Solicitar returned, not the request given to it: the XML is built from the fields
    // of c, and the sequence and event date are filled in by the reservation.
    TXMLPreparadoCancelamentoEConf Preparar(const TPedidoCancelamentoEConf& c) {
        TValidadorXMLCancelamentoEConfKac validador(&FNFe);
        return Store().GravarXML(c.ID, MontarXMLAssinadoCancelamentoEConf(&FNFe, c), &validador);
    }
};

TEST_F(CancelamentoEConf, ReservaUnicaDoRegistroComprovado) {
    const TResultadoEConf r = Original();
    // Stops here if the original was not registered, since everything below depends on its
    // protocol and attempt.
    ASSERT_EQ(r.Retorno.Tipo, TTipoRetornoEConf::reRegistradoVinculado) << S(r.Retorno.Mensagem);
    TPedidoCancelamentoEConf c = Pedido(r);

    // Refused before anything is read.
    for (const QString& id : {QString(), QStringLiteral(" ") + c.ID, c.ID + u'0'}) {
        // The three IDs are an empty one, one with a leading space and one a character longer than
        // a generated ID. The change is made on a copy so that c stays valid for the steps below.
        TPedidoCancelamentoEConf x = c;
        x.ID = id;
        EXPECT_RECUSA((void)Store().Solicitar(x), EArgumentException,
                      "Identifique o pedido de cancelamento e o EConf original, ate 36 caracteres");
    }
    TPedidoCancelamentoEConf reservado = c;
    // Even 1, the value the reservation will give, is refused when the caller brings it for a
    // request that has no row yet.
    reservado.Sequencia = 1;
    EXPECT_RECUSA((void)Store().Solicitar(reservado), EArgumentException,
                  "Sequencia e data do cancelamento sao reservadas no banco");
    TPedidoCancelamentoEConf errado = c;
    // Swaps the fifteenth character for a different digit: a '1' becomes '2' and anything else
    // becomes '1'. The protocol keeps its length, so the refusal comes from comparing it with the
    // original and not from its format.
    errado.ProtocoloEConf[14] = errado.ProtocoloEConf[14] == u'1' ? u'2' : u'1';
    EXPECT_RECUSA((void)Store().Solicitar(errado), EDatabaseError, "Cancelamento diverge do EConf original confirmado");
    // None of the refusals above may leave a row, or the valid request below would find a
    // reservation already there.
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_CANCELAMENTO")), 0);

    // Read from the database clock because the event date is reserved there; the clock of the test
    // machine could differ.
    const QDateTime antes = Valor(QStringLiteral("select current_timestamp from RDB$DATABASE")).ComoDataHora();
    const TPedidoCancelamentoEConf g = Store().Solicitar(c);
    EXPECT_EQ(g.Sequencia, 1);
    // One millisecond of slack covers the conversion from a serial date: a time ending in .500
    // that comes back as .499 still passes.
    EXPECT_GE(DataHoraDeSerial(g.DataEvento).addMSecs(1), antes);
    EXPECT_EQ(S(g.ProtocoloEConf), S(r.Retorno.Protocolo));
    // The registration was proven by the answer to the send itself, without a recovery, so the
    // reservation points to the attempt and leaves the recovery column null.
    EXPECT_TRUE(Valor(QStringLiteral("select ID_RECUPERACAO from TB_PDV_ECONF_CANCELAMENTO")).Nulo());
    EXPECT_EQ(S(Valor(QStringLiteral("select ESTADO from TB_PDV_ECONF_CANCELAMENTO")).ComoTexto()), "RESERVADO");
    EXPECT_EQ(S(Valor(QStringLiteral("select ID_TENTATIVA from TB_PDV_ECONF_CANCELAMENTO")).ComoTexto()),
              S(r.Tentativa.ID));

    // Again, with or without the reserved values: the same request.
    for (const TPedidoCancelamentoEConf& de_novo : {c, g}) {
        const TPedidoCancelamentoEConf o = Store().Solicitar(de_novo);
        // c has no sequence or date and g has both, yet each gets the stored request back. The
        // Sequencia 1 refused earlier is accepted in g because it now matches the reserved row.
        EXPECT_EQ(S(CancelamentoEConfParaJSON(o)), S(CancelamentoEConfParaJSON(g)));
    }
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_CANCELAMENTO")), 1);
    TPedidoCancelamentoEConf outroOperador = c;
    // The same ID with a different operator is not a repeat: all the content has to match what was
    // stored under that ID.
    outroOperador.Operador = c.Operador + 1;
    EXPECT_RECUSA((void)Store().Solicitar(outroOperador), EDatabaseError,
                  "Identificador de cancelamento reutilizado com outro pedido");
    TPedidoCancelamentoEConf segundo = c;
    // A new ID does not open a second cancellation of the same original. The caller has to resume
    // the one already reserved.
    segundo.ID = NovoIdentificador();
    EXPECT_RECUSA((void)Store().Solicitar(segundo), EDatabaseError,
                  "Ja existe cancelamento reservado; retome o pedido preservado");
    EXPECT_EQ(S(CancelamentoEConfParaJSON(Store().Carregar(c.ID))), S(CancelamentoEConfParaJSON(g)));
    EXPECT_RECUSA((void)Store().Carregar(NovoIdentificador()), EDatabaseError,
                  "Pedido de cancelamento EConf nao encontrado");
    // A missing validator is refused on construction, before the store can read or write anything.
    EXPECT_RECUSA(
        TRegistroCancelamentoEConfFireDAC(FConexao, nullptr, std::make_shared<TValidadorPedidoCancelamentoEConf>()),
        EArgumentNilException, "Conexao e validadores locais do cancelamento EConf");
}

// Only a registration, linked or not, can be cancelled.
struct TOriginalProgramado {
    // The status the simulator gives to the event; it also ends the name of the test case.
    const char* Programa;
    bool Cancelavel;
};

class CancelamentoEConfOriginal : public CancelamentoEConf,
                                  public ::testing::WithParamInterface<TOriginalProgramado> {};

TEST_P(CancelamentoEConfOriginal, ExigeRegistroConfirmado) {
    const TResultadoEConf r = Original(QString::fromLatin1(GetParam().Programa));
    const TPedidoCancelamentoEConf c = Pedido(r);
    if (GetParam().Cancelavel) {
        EXPECT_EQ(Store().Solicitar(c).Sequencia, 1);
        return;
    }
    EXPECT_RECUSA((void)Store().Solicitar(c), EDatabaseError,
                  "Cancelamento exige registro confirmado do EConf original");
    // A refused original leaves no reservation behind, although its own send and answer were
    // recorded.
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_CANCELAMENTO")), 0);
}

// 136 is a registration without a link and can be cancelled. 573 reports a duplicate and 215 a
// rejection, and neither of these confirms the registration that the cancellation must be bound
// to.
INSTANTIATE_TEST_SUITE_P(Simulador, CancelamentoEConfOriginal,
                         ::testing::Values(TOriginalProgramado{"136", true}, TOriginalProgramado{"573", false},
                                           TOriginalProgramado{"215", false}, TOriginalProgramado{"999", false}),
                         [](const ::testing::TestParamInfo<TOriginalProgramado>& i) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names; digits after a word, as in Status136, meet that.
                             return std::string("Status") + i.param.Programa;
                         });

// The cases in the table are undone one by one, so each starts from the same intact row. The two
// changes after the loop are kept and add up, which is why they come last.
TEST_F(CancelamentoEConf, LinhaOuEvidenciaAlteradaForaDoPrograma) {
    const TResultadoEConf r = Original();
    const TPedidoCancelamentoEConf c = Store().Solicitar(Pedido(r));
    // Each case pairs one change with the message of the check that must catch it. Changing the
    // request or evidence text breaks the hash stored beside it. Changing the state or sequence
    // leaves both hashes valid, so the identity check has to notice. The origin hash is caught
    // against the original's evidence, and an XML row is caught because the state is still
    // RESERVADO.
    struct TCaso {
        const char* nome;
        QString sql;
        const char* mensagem;
    } casos[] = {
        {"pedido",
         QStringLiteral("update TB_PDV_ECONF_CANCELAMENTO set DADOS_PEDIDO = replace(DADOS_PEDIDO, "
                        "'Kestro', 'Kestra')"),
         "Hash do cancelamento EConf ou da evidencia divergente"},
        {"evidencia", QStringLiteral("update TB_PDV_ECONF_CANCELAMENTO set DADOS_RESULTADO = DADOS_RESULTADO || ' '"),
         "Hash do cancelamento EConf ou da evidencia divergente"},
        {"estado", QStringLiteral("update TB_PDV_ECONF_CANCELAMENTO set ESTADO = 'ENVIADO'"),
         "Identidade da reserva de cancelamento EConf divergente"},
        {"sequencia", QStringLiteral("update TB_PDV_ECONF_CANCELAMENTO set SEQUENCIA = 2"),
         "Identidade da reserva de cancelamento EConf divergente"},
        {"xml do original",
         QStringLiteral("update TB_PDV_ECONF_CANCELAMENTO set HASH_XML_ORIGEM = '") + QString(64, u'0') + u'\'',
         "Evidencia de registro original diverge da reserva de cancelamento"},
        {"xml sem estado",
         QStringLiteral("insert into TB_PDV_ECONF_CAN_XML (ID_CANCELAMENTO, XML_ASSINADO, HASH_XML) "
                        "select ID, 'x', 'y' from TB_PDV_ECONF_CANCELAMENTO"),
         "Cancelamento reservado ja possui XML inconsistente"},
    };
    for (const TCaso& k : casos) {
        SCOPED_TRACE(k.nome);
        // The read below gets this same transaction, because an uncommitted change cannot be seen
        // from another one.
        auto tx = FConexao->IniciarTransacao();
        tx.Executar(k.sql);
        // Seen inside the changing transaction, then undone.
        EXPECT_EQ(S(Kestro::Teste::MensagemDaFalha([&] { (void)Store().LerCancelamento(tx, c.ID); })), k.mensagem);
        tx.Desfazer();
    }
    // The original's proven return stored again in another form, with its own hash.
    TRetornoEConf outro = r.Retorno;
    // One more character in the message gives well-formed evidence, and its hash is computed
    // again, so the hash check passes. What remains to catch it is the comparison with the return
    // kept in the original's journal.
    outro.Mensagem += QStringLiteral(".");
    const QString dados = RetornoEConfParaJSON(outro);
    Sql(QStringLiteral("update TB_PDV_ECONF_CANCELAMENTO set DADOS_RESULTADO = :D, HASH_RESULTADO = :H"),
        {{"D", dados}, {"H", HashTextoEConf(dados)}});
    EXPECT_RECUSA((void)Store().Carregar(c.ID), EDatabaseError,
                  "Evidencia de registro original diverge da reserva de cancelamento");
    // An altered answer of the original stops its own journal first.
    Sql(QStringLiteral("update TB_PDV_ECONF_TENTATIVA set XML_RETORNO = XML_RETORNO || ' '"));
    // The evidence in the cancellation row is still the changed one from the step above. Getting
    // the journal's message instead of the previous one shows that the original is read and
    // checked before the two are compared.
    EXPECT_RECUSA((void)Store().CarregarXML(c.ID), EDatabaseError, "Hash do retorno EConf divergente");
}

TEST_F(CancelamentoEConf, XMLPreservadoUmaVez) {
    const TPedidoCancelamentoEConf c = Store().Solicitar(Pedido(Original()));
    TValidadorXMLCancelamentoEConfKac validador(&FNFe);
    // Blank text counts as missing XML, so spaces alone are refused just as an empty string would
    // be.
    EXPECT_RECUSA((void)Store().GravarXML(c.ID, QStringLiteral("  "), &validador), EArgumentException,
                  "XML assinado do cancelamento obrigatorio");
    EXPECT_RECUSA((void)Store().GravarXML(c.ID, QStringLiteral("<x/>"), nullptr), EArgumentNilException,
                  "Validador XML do cancelamento EConf");
    // While the request is only reserved, having no XML is a normal state: the load succeeds and
    // returns an empty one.
    EXPECT_TRUE(Store().CarregarXML(c.ID).XML.isEmpty());

    const TXMLPreparadoCancelamentoEConf x = Preparar(c);
    // The hash covers the exact text returned, so a single added space later is enough to break
    // it.
    EXPECT_EQ(S(x.Hash), S(HashTextoEConf(x.XML)));
    EXPECT_GT(x.PreparadoEm, 0);
    EXPECT_EQ(S(Valor(QStringLiteral("select ESTADO from TB_PDV_ECONF_CANCELAMENTO")).ComoTexto()), "PREPARADO");
    // The signed event must name the protocol of the registration it cancels, which ties the XML
    // to the original.
    EXPECT_TRUE(x.XML.contains(QStringLiteral("<nProtEvento>") + c.ProtocoloEConf + QStringLiteral("</nProtEvento>")));
    // The same XML: the same preparation; another (signed again): refused.
    const TXMLPreparadoCancelamentoEConf de_novo = Store().GravarXML(c.ID, x.XML, &validador);
    // The time of preparation is not renewed by a repeat, so it keeps telling when the XML was
    // first stored.
    EXPECT_EQ(de_novo.PreparadoEm, x.PreparadoEm);
    // Signing the same request again could give the same text, so a space is added to be sure of a
    // difference. It does not change what the XML means, which shows that the comparison is made
    // on the text and not on the content.
    const QString outro = MontarXMLAssinadoCancelamentoEConf(&FNFe, c).replace(QStringLiteral("<envEvento"),
                                                                               QStringLiteral("<envEvento "));
    EXPECT_RECUSA((void)Store().GravarXML(c.ID, outro, &validador), EDatabaseError,
                  "Cancelamento ja possui outro XML preservado");
    // The refused XML has not replaced the first one.
    EXPECT_EQ(S(Store().CarregarXML(c.ID).XML), S(x.XML));

    // Already sent: the preserved preparation, the state untouched.
    Sql(QStringLiteral("update TB_PDV_ECONF_CANCELAMENTO set ESTADO = 'TRANSMITINDO'"));
    EXPECT_EQ(S(Store().GravarXML(c.ID, x.XML, &validador).Hash), S(x.Hash));
    // Going back to PREPARADO here would lose the record that sending had begun.
    EXPECT_EQ(S(Valor(QStringLiteral("select ESTADO from TB_PDV_ECONF_CANCELAMENTO")).ComoTexto()), "TRANSMITINDO");
    Sql(QStringLiteral("update TB_PDV_ECONF_CAN_XML set XML_ASSINADO = XML_ASSINADO || ' '"));
    EXPECT_RECUSA((void)Store().CarregarXML(c.ID), EDatabaseError, "XML do cancelamento diverge do hash preservado");
    // The state is still TRANSMITINDO, so the missing row is now an inconsistency. The same
    // absence was accepted at the start, when the state was RESERVADO.
    Sql(QStringLiteral("delete from TB_PDV_ECONF_CAN_XML"));
    EXPECT_RECUSA((void)Store().CarregarXML(c.ID), EDatabaseError, "Cancelamento preparado sem XML preservado");
}

TEST_F(CancelamentoEConf, LeituraNaTransacaoDoChamador) {
    const TPedidoCancelamentoEConf c = Store().Solicitar(Pedido(Original()));
    auto tx = FConexao->IniciarTransacao();
    // The transaction object still exists but has ended, which is the case the first check must
    // refuse.
    tx.Desfazer();
    EXPECT_RECUSA((void)Store().CarregarXMLNaTransacao(tx, c.ID), EInvalidOpException,
                  "Leitura composta de cancelamento exige transacao ativa");
    {
        auto leitura = FConexao->IniciarTransacao(TOpcoesTransacao::Leitura());
        // The original and its cancellation are read in several steps that must agree with each
        // other. A snapshot gives them one fixed view and a writing transaction holds locks; a
        // plain read transaction is refused.
        EXPECT_RECUSA((void)Store().CarregarXMLNaTransacao(leitura, c.ID), EInvalidOpException,
                      "Leitura composta exige snapshot ou escrita com bloqueio");
    }
    // A snapshot takes no lock: another connection still locks both rows.
    {
        auto instantaneo = FConexao->IniciarTransacao(TOpcoesTransacao::Instantaneo());
        EXPECT_EQ(S(Store().CarregarXMLNaTransacao(instantaneo, c.ID).Pedido.ID), S(c.ID));
        BancoDados::TConexao outra(ParametrosBanco());
        outra.Abrir();
        auto escrita = outra.IniciarTransacao();
        // Setting the column to itself changes no data but still needs the row's write lock, so
        // one affected row shows that the snapshot read left it free.
        EXPECT_EQ(escrita.Executar(QStringLiteral("update TB_PDV_ECONF_CANCELAMENTO set ESTADO = ESTADO")), 1);
    }
    // A writing read locks the original first: another writer fails at once.
    auto escrita = FConexao->IniciarTransacao();
    EXPECT_EQ(S(Store().CarregarXMLNaTransacao(escrita, c.ID).Pedido.ID), S(c.ID));
    // A second connection is needed because a transaction does not conflict with its own locks.
    auto outra = std::make_shared<BancoDados::TConexao>(ParametrosBanco());
    outra->Abrir();
    TRegistroCancelamentoEConfFireDAC concorrente(outra, std::make_shared<TValidadorPedidoEConf>(),
                                                  std::make_shared<TValidadorPedidoCancelamentoEConf>());
    // Without the lock this call would just return the existing reservation, as a repeated request
    // does. Any exception type is accepted because the failure comes from the lock conflict.
    EXPECT_THROW((void)concorrente.Solicitar(c), std::exception);
    // The writing transaction is still usable after the other connection failed, and an unknown ID
    // is reported as not found.
    EXPECT_RECUSA((void)Store().CarregarXMLNaTransacao(escrita, NovoIdentificador()), EDatabaseError,
                  "Cancelamento EConf nao encontrado");
}

} // namespace
} // namespace Kestro::PDV::Fiscal
