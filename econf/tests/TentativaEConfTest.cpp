// The attempt journal of event 110750 over a prepared request of a sale the
// SEFAZ simulator authorised: one attempt per request, the answer captured
// once before anything reads it, and every load re-checking the attempt
// against the request.
#include <gtest/gtest.h>

#include "econf/EConfJSON.h"
#include "econf/tests/FixtureEConf.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/Identificador.h"
#include "foundation/startup/DadosTerminal.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal {
namespace {

using Infraestrutura::EDatabaseError;

std::string S(const QString& t) { return t.toStdString(); }

class TentativaEConf : public Teste::FixtureEConf {
protected:
    // The query names no request, so its answer has meaning only while the table holds a single
    // one.
    QString EstadoPedido() { return Valor(QStringLiteral("select ESTADO from TB_PDV_ECONF_PEDIDO")).ComoTexto(); }
};

// Follows one request from reserved to PREPARADO to TRANSMITINDO, and checks at each refusal that
// the journal and the request's state stay as they were.
TEST_F(TentativaEConf, UmaTentativaPorPedido) {
    const TPedidoEConf reservado = Registro().Solicitar(Pedido());
    TValidadorXMLEConfKac validador(&FNFe);
    // The request is reserved but has no stored XML yet; the GravarXML that follows is what makes
    // it ready for an attempt.
    EXPECT_RECUSA((void)Registro().IniciarTentativa(reservado.ID, NovoIdentificador(), &validador), EDatabaseError,
                  "EConf ainda nao preparado");
    const TXMLPreparadoEConf x =
        Registro().GravarXML(reservado.ID, MontarXMLAssinadoEConf(&FNFe, reservado), &validador);

    // Refused before anything is read: the connection is closed.
    TRegistroEConfFireDAC fechado(std::make_shared<BancoDados::TConexao>(ParametrosBanco()),
                                  std::make_shared<TValidadorPedidoEConf>());
    // 37 letters is one past the limit of 36; the blank and null strings show that an id needs at
    // least one visible character.
    for (const QString& id : {QString(37, u'A'), QStringLiteral("   "), QString()})
        EXPECT_RECUSA((void)fechado.IniciarTentativa(x.Pedido.ID, id, &validador), EArgumentException,
                      "Identificador da tentativa EConf obrigatorio, ate 36 caracteres");
    // The id is valid here, so the missing validator alone causes the refusal.
    EXPECT_RECUSA((void)fechado.IniciarTentativa(x.Pedido.ID, QStringLiteral("T1"), nullptr), EArgumentNilException,
                  "Validador XML EConf");

    // The sale's snapshot changed after the reservation: nothing starts.
    const QString snapshot =
        Valor(QStringLiteral("select DADOS_HISTORICOS from TB_PDV_VENDA where ID = 'VEC'")).ComoTexto();
    // One trailing space leaves the JSON's meaning intact, yet the start is refused: the snapshot
    // has to match exactly, not just in content.
    Sql(QStringLiteral("update TB_PDV_VENDA set DADOS_HISTORICOS = DADOS_HISTORICOS || ' ' where ID = 'VEC'"));
    EXPECT_RECUSA((void)Registro().IniciarTentativa(x.Pedido.ID, QStringLiteral("T1"), &validador), EDatabaseError,
                  "Origem financeira ou fiscal mudou apos reservar EConf");
    // Puts back the text read before the edit. The start of T1 further down works only because the
    // snapshot is again identical to the reserved one.
    Sql(QStringLiteral("update TB_PDV_VENDA set DADOS_HISTORICOS = :S where ID = 'VEC'"), {{"S", snapshot}});
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_TENTATIVA")), 0);
    EXPECT_EQ(S(EstadoPedido()), "PREPARADO");

    // T1 was refused a moment ago and is accepted now, since a refused start stores no row that
    // would hold the id.
    const TTentativaEConf t = Registro().IniciarTentativa(x.Pedido.ID, QStringLiteral("T1"), &validador);
    EXPECT_EQ(S(t.Estado), "INICIADA");
    EXPECT_GT(t.IniciadaEm, 0);
    EXPECT_EQ(S(t.HashXML), S(x.Hash));
    EXPECT_EQ(S(t.Preparado.XML), S(x.XML));
    EXPECT_EQ(S(EstadoPedido()), "TRANSMITINDO");
    // T1 repeats the stored id and T2 is new, yet both get the same message: what blocks them is
    // the request's existing attempt, not a clash of ids.
    for (const char* id : {"T1", "T2"})
        EXPECT_RECUSA((void)Registro().IniciarTentativa(x.Pedido.ID, QString::fromLatin1(id), &validador),
                      EDatabaseError, "EConf ja possui envio iniciado; conciliar antes de reenviar");
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_TENTATIVA")), 1);
    EXPECT_RECUSA((void)Registro().CarregarTentativa(QStringLiteral("T9")), EDatabaseError,
                  "Tentativa EConf nao encontrada");
}

// Checks that attempt and request move as a pair, INICIADA with TRANSMITINDO and then CAPTURADA
// with DESCONHECIDO, and that a load refuses any other pairing tried here.
TEST_F(TentativaEConf, CapturaUnicaEConferenciaDoEstado) {
    const TXMLPreparadoEConf x = Preparado();
    TValidadorXMLEConfKac validador(&FNFe);
    (void)Registro().IniciarTentativa(x.Pedido.ID, QStringLiteral("T1"), &validador);
    const char* diverge = "Estado da tentativa EConf diverge do pedido";
    // The attempt is still INICIADA, so a request set back to PREPARADO breaks the pair. The state
    // is restored below before the capture, which needs a consistent attempt to work on.
    Sql(QStringLiteral("update TB_PDV_ECONF_PEDIDO set ESTADO = 'PREPARADO'"));
    EXPECT_RECUSA((void)Registro().CarregarTentativa(QStringLiteral("T1")), EDatabaseError, diverge);
    Sql(QStringLiteral("update TB_PDV_ECONF_PEDIDO set ESTADO = 'TRANSMITINDO'"));
    EXPECT_RECUSA((void)Registro().ClassificarRetorno(QStringLiteral("T1"), nullptr), EArgumentNilException,
                  "Leitor do retorno EConf");

    const QString erro = QStringLiteral("EKacDFeExceptionTimeOut: Tempo esgotado");
    // A timeout brings no answer, only an error text, and is captured all the same. The request
    // becomes DESCONHECIDO, because the error does not tell whether the event was registered.
    const TTentativaEConf c = Registro().CapturarRetorno(QStringLiteral("T1"), {}, erro);
    EXPECT_EQ(S(c.Estado), "CAPTURADA");
    EXPECT_GT(c.CapturadaEm, 0);
    EXPECT_EQ(S(c.Erro), S(erro));
    // The hash covers answer and error together, which is why an edit of ERRO alone is noticed
    // further down.
    EXPECT_EQ(S(c.HashRetorno), S(HashEvidenciaEConf({}, erro)));
    EXPECT_EQ(S(EstadoPedido()), "DESCONHECIDO");
    // The same capture again is harmless; another is refused.
    EXPECT_EQ(Registro().CapturarRetorno(QStringLiteral("T1"), {}, erro).CapturadaEm, c.CapturadaEm);
    // Only the answer differs from the stored capture, the error is the same; one differing part
    // is enough to make it another capture.
    EXPECT_RECUSA((void)Registro().CapturarRetorno(QStringLiteral("T1"), QStringLiteral("<x/>"), erro), EDatabaseError,
                  "Tentativa EConf ja possui outro retorno preservado");
    // Capturing and classifying are separate steps. Before the second there is no result to load,
    // but CarregarSituacao still answers, with an unknown return that carries the captured error
    // as its message.
    EXPECT_RECUSA((void)Registro().CarregarResultado(QStringLiteral("T1")), EDatabaseError,
                  "Resultado EConf ainda nao classificado");
    const TSituacaoEConf s = Registro().CarregarSituacao(QStringLiteral("T1"));
    EXPECT_EQ(S(s.Estado), "DESCONHECIDO");
    EXPECT_EQ(s.Retorno.Tipo, TTipoRetornoEConf::reDesconhecido);
    EXPECT_EQ(S(s.Retorno.Mensagem), S(erro));
    EXPECT_TRUE(s.Recuperacao.ID.isEmpty());

    // Rows changed behind the program's back stop every load.
    struct TEdicao {
        const char* sql;
        // Repairs what sql broke. A :E or :H in the text tells the loop which original value to
        // bind, the error or the XML hash.
        const char* desfazer;
        const char* mensagem;
    } edicoes[] = {
        {"update TB_PDV_ECONF_PEDIDO set ESTADO = 'REGISTRADO'",
         "update TB_PDV_ECONF_PEDIDO set ESTADO = 'DESCONHECIDO'", diverge},
        {"update TB_PDV_ECONF_TENTATIVA set ESTADO = 'ENVIADA'",
         "update TB_PDV_ECONF_TENTATIVA set ESTADO = 'CAPTURADA'", diverge},
        {"update TB_PDV_ECONF_TENTATIVA set ERRO = ERRO || ' '", "update TB_PDV_ECONF_TENTATIVA set ERRO = :E",
         "Hash do retorno EConf divergente"},
        {"update TB_PDV_ECONF_TENTATIVA set HASH_XML = 'x'", "update TB_PDV_ECONF_TENTATIVA set HASH_XML = :H",
         "Tentativa EConf diverge do XML preparado"},
    };
    // Each edit is undone before the next one, so the expected message comes from that damage
    // alone.
    for (const TEdicao& e : edicoes) {
        SCOPED_TRACE(e.sql);
        Sql(QString::fromLatin1(e.sql));
        EXPECT_RECUSA((void)Registro().CarregarTentativa(QStringLiteral("T1")), EDatabaseError, e.mensagem);
        EXPECT_RECUSA((void)Registro().CarregarSituacao(QStringLiteral("T1")), EDatabaseError, e.mensagem);
        if (QByteArray(e.desfazer).contains(":E"))
            Sql(QString::fromLatin1(e.desfazer), {{"E", erro}});
        else if (QByteArray(e.desfazer).contains(":H"))
            Sql(QString::fromLatin1(e.desfazer), {{"H", x.Hash}});
        else
            Sql(QString::fromLatin1(e.desfazer));
    }
    // Loads again once all edits are undone, which shows that the refusals came from the edits and
    // left nothing behind.
    EXPECT_NO_THROW((void)Registro().CarregarTentativa(QStringLiteral("T1")));

    // In the caller's transaction: a writing one locks the request.
    BancoDados::TTransacao leitura = FConexao->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    EXPECT_RECUSA((void)Registro().CarregarTentativaNaTransacao(leitura, QStringLiteral("T1")), EInvalidOpException,
                  "Leitura composta EConf exige snapshot ou escrita com bloqueio");
    leitura.Desfazer();
    BancoDados::TTransacao escrita = FConexao->IniciarTransacao();
    EXPECT_RECUSA((void)Registro().CarregarTentativaNaTransacao(escrita, QStringLiteral("T9")), EDatabaseError,
                  "Tentativa EConf nao encontrada");
    // This load, in a writing transaction, keeps the request locked until escrita ends; the T9
    // refusal just before it did not end that transaction.
    EXPECT_EQ(S(Registro().CarregarSituacaoNaTransacao(escrita, QStringLiteral("T1")).Estado), "DESCONHECIDO");
    BancoDados::TConexao outra(ParametrosBanco());
    outra.Abrir();
    BancoDados::TTransacao tx = outra.IniciarTransacao();
    // Setting ESTADO to itself changes no value but still needs the row's write lock, so it fails
    // while escrita is open. It takes a second connection to meet that lock from outside.
    EXPECT_ANY_THROW(tx.Executar(QStringLiteral("update TB_PDV_ECONF_PEDIDO set ESTADO = ESTADO")));
}

} // namespace
} // namespace Kestro::PDV::Fiscal
