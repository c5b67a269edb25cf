// The canonical documents, their hashes, the return checks, the operation
// context and the own transaction of the EConf stores.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "econf/EConfJSON.h"
#include "econf/TransacaoEConf.h"
#include "econf/tests/PedidoEConfTeste.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/Hash.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/database/BancoTeste.h"

namespace Kestro::PDV::Fiscal {
namespace {

using Teste::CancelamentoEConfTeste;
using Teste::PedidoEConfTeste;

// Gives gtest a std::string, so a failed comparison prints readable text and plain literals can
// stand on the other side.
std::string S(const QString& t) { return t.toStdString(); }

// Pins the exact text of the request document. The hashes are taken over this text, so any change
// in number format, escaping or member order here would also change the hash of an unchanged
// request.
TEST(DocumentosEConf, FormaCanonicaDoPedido) {
    struct TCaso {
        const char* nome;
        // Edits a fresh copy of the fixture, so no case sees the change of another.
        std::function<void(TPedidoEConf&)> mudar;
        // Only an excerpt of the document, so a case stays independent of the members it does not
        // touch.
        const char* trecho;
    };
    const std::vector<TCaso> casos = {
        {"data zero", [](TPedidoEConf& p) { p.DataEvento = 0; }, "\"DataEvento\":0.0,"},
        {"data inteira", [](TPedidoEConf& p) { p.DataEvento = 46000; }, "\"DataEvento\":46000.0,"},
        {"data com hora", [](TPedidoEConf& p) { p.DataEvento = 46000.5; }, "\"DataEvento\":46000.5,"},
        {"valor 10,50", [](TPedidoEConf& p) { p.Pagamentos[0].Valor = Currency::Parse(u"10,50"); },
         "\"Valor\":\"10.5\""},
        {"valor 10,00", [](TPedidoEConf& p) { p.Pagamentos[0].Valor = Currency::Parse(u"10,00"); }, "\"Valor\":\"10\""},
        {"acento", [](TPedidoEConf& p) { p.Pagamentos[0].Descricao = QStringLiteral("Cr\u00e9dito \"ç\"/\\"); },
         "\"Descricao\":\"Cr\\u00E9dito \\\"\\u00E7\\\"/\\\\\""},
        {"controle", [](TPedidoEConf& p) { p.Pagamentos[0].Autorizacao = QStringLiteral("a\tb\nc") + QChar(1); },
         "\"Autorizacao\":\"a\\tb\\nc\\u0001\""},
        {"vazios", [](TPedidoEConf&) {},
         "\"Indicador\":\"\",\"Meio\":\"01\",\"Descricao\":\"\",\"CNPJTransacional\":\"\",\"UFTransacional\":\"\","
         "\"CNPJInstituicao\":\"\",\"Bandeira\":\"\",\"Autorizacao\":\"\",\"CNPJRecebedor\":\"\",\"UFRecebedor\":\"\","
         "\"Valor\":\"10.5\",\"DataPagamento\":46000.0}]}"},
    };
    for (const TCaso& c : casos) {
        TPedidoEConf p = PedidoEConfTeste();
        c.mudar(p);
        const QString json = PedidoEConfParaJSON(p);
        EXPECT_NE(json.indexOf(QString::fromUtf8(c.trecho)), -1) << c.nome << ": " << S(json);
        // Everything outside ASCII must be escaped, so the text has the same bytes in UTF-8 and in
        // any ASCII-compatible encoding.
        for (const QChar ch : json)
            EXPECT_LT(ch.unicode(), 128) << c.nome;
        // Reading and writing again must give back the same characters; the readers' refusal of
        // non-canonical text depends on this round trip.
        EXPECT_EQ(S(PedidoEConfParaJSON(PedidoEConfDeJSON(json))), S(json)) << c.nome;
    }
    // The unchanged fixture fixes the head of the document: versao comes first, then the members
    // in this order. The next check does the same for the members leading up to the first payment.
    const QString json = PedidoEConfParaJSON(PedidoEConfTeste());
    EXPECT_TRUE(json.startsWith(QStringLiteral("{\"versao\":1,\"ID\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\","
                                               "\"IDDocumento\":\"DOC-1\",\"CNPJ\":\"11222333000181\",\"UF\":\"SP\",")))
        << S(json);
    EXPECT_NE(json.indexOf(QStringLiteral("\"VersaoAplicativo\":\"Kestro 1.0\",\"Ambiente\":2,\"Sequencia\":1,"
                                          "\"Terminal\":7,\"Operador\":3,\"DataEvento\":46000.5,\"Pagamentos\":[{"
                                          "\"IDPagamento\":\"P1\",")),
              -1);
}

// Each reader accepts only the text its own writer would produce. A document that means the same
// but is spelled differently is refused, so one content has one text and one hash.
TEST(DocumentosEConf, LeitoresRecusamOQueNaoEhCanonico) {
    const QString pedido = PedidoEConfParaJSON(PedidoEConfTeste());
    const QString cancelamento = CancelamentoEConfParaJSON(CancelamentoEConfTeste());
    TRetornoEConf r;
    r.Tipo = TTipoRetornoEConf::reRegistradoVinculado;
    r.CStat = 135;
    r.Mensagem = QStringLiteral("Evento registrado e vinculado a NF-e");
    r.Chave = PedidoEConfTeste().Chave;
    r.Ambiente = 2;
    r.TipoEvento = 110750;
    r.Sequencia = 1;
    r.Protocolo = QStringLiteral("135260000000001");
    r.DataRegistro = QStringLiteral("2026-12-01T10:00:00-03:00");
    const QString retorno = RetornoEConfParaJSON(r);
    EXPECT_EQ(S(RetornoEConfParaJSON(RetornoEConfDeJSON(retorno))), S(retorno));
    EXPECT_EQ(S(CancelamentoEConfParaJSON(CancelamentoEConfDeJSON(cancelamento))), S(cancelamento));
    // RegistradoEmUTC was never set on r, so the value read back has to come from DataRegistro:
    // 10:00 at offset -03:00 is 13:00 UTC.
    EXPECT_DOUBLE_EQ(RetornoEConfDeJSON(retorno).RegistradoEmUTC,
                     SerialDeDataHora(QDateTime(QDate(2026, 12, 1), QTime(13, 0))));

    // One row per document type. The fields fora, versao and semObjeto hold the messages expected
    // for non-canonical text, an unknown version and text that is no JSON object.
    struct TLeitor {
        const char* nome;
        QString texto;
        std::function<void(const QString&)> ler;
        const char* fora;
        const char* versao;
        const char* semObjeto;
    };
    const std::vector<TLeitor> leitores = {
        {"pedido", pedido, [](const QString& t) { (void)PedidoEConfDeJSON(t); },
         "Pedido EConf fora da representacao canonica", "Versao do pedido EConf desconhecida",
         "Pedido EConf sem objeto JSON"},
        {"cancelamento", cancelamento, [](const QString& t) { (void)CancelamentoEConfDeJSON(t); },
         "Cancelamento EConf fora da representacao canonica", "Versao do cancelamento EConf desconhecida",
         "Cancelamento EConf sem objeto JSON"},
        {"resultado", retorno, [](const QString& t) { (void)RetornoEConfDeJSON(t); },
         "Resultado EConf fora da representacao canonica", "Versao do resultado EConf desconhecida",
         "Resultado EConf sem objeto JSON"},
    };
    for (const TLeitor& l : leitores) {
        SCOPED_TRACE(l.nome);
        // Adds one harmless space after a colon. The request has an ID member and the result a
        // Tipo member, hence two patterns; a document matching neither would stay canonical, be
        // accepted and fail the check.
        QString espaco = l.texto;
        espaco.replace(QStringLiteral("\"ID\":"), QStringLiteral("\"ID\": "));
        espaco.replace(QStringLiteral("\"Tipo\":"), QStringLiteral("\"Tipo\": "));
        EXPECT_RECUSA(l.ler(espaco), EConvertError, l.fora);
        // Another member order: the first member after versao moved to the end.
        QString outraOrdem = l.texto;
        // The text starts with {"versao":1, so the first comma is at index 11 and primeiro is 12.
        // The member runs up to the next comma, which works only while its value contains no comma
        // itself.
        const qsizetype primeiro = outraOrdem.indexOf(u',', 0) + 1;
        const qsizetype segundo = outraOrdem.indexOf(u',', primeiro);
        const QString membro = outraOrdem.mid(primeiro, segundo - primeiro);
        // The extra character removed is the comma after the member; the insertion then puts a
        // comma and the member just before the closing brace, so the text stays valid JSON with
        // the same content.
        outraOrdem.remove(primeiro, segundo - primeiro + 1);
        outraOrdem.insert(outraOrdem.size() - 1, u',' + membro);
        EXPECT_RECUSA(l.ler(outraOrdem), EConvertError, l.fora);
        // Only the version differs, and the reader must name the version instead of reporting a
        // non-canonical text.
        QString versao2 = l.texto;
        versao2.replace(QStringLiteral("{\"versao\":1,"), QStringLiteral("{\"versao\":2,"));
        EXPECT_RECUSA(l.ler(versao2), EConvertError, l.versao);
        // A valid JSON array and a truncated object get the same message. The third text is an
        // object of the known version that lacks its members; there only the exception type is
        // fixed, not the message.
        EXPECT_RECUSA(l.ler(QStringLiteral("[1]")), EConvertError, l.semObjeto);
        EXPECT_RECUSA(l.ler(QStringLiteral("{\"versao\":1")), EConvertError, l.semObjeto);
        EXPECT_THROW(l.ler(QStringLiteral("{\"versao\":1}")), EConvertError);
    }
    QString tipo9 = retorno;
    // The pattern relies on reRegistradoVinculado being written as 1. If that number changed,
    // nothing would be replaced and the reader would accept the text.
    tipo9.replace(QStringLiteral("\"Tipo\":1,"), QStringLiteral("\"Tipo\":9,"));
    EXPECT_RECUSA((void)RetornoEConfDeJSON(tipo9), EConvertError, "Tipo de resultado EConf invalido");
    QString pagamentoNaoObjeto = pedido;
    // The greedy pattern runs to the last bracket of the text, which closes Pagamentos because
    // that array ends the document. The list stays an array, but its element is a number instead
    // of an object.
    pagamentoNaoObjeto.replace(QRegularExpression(QStringLiteral("\"Pagamentos\":\\[.*\\]")),
                               QStringLiteral("\"Pagamentos\":[1]"));
    EXPECT_RECUSA((void)PedidoEConfDeJSON(pagamentoNaoObjeto), EConvertError, "Pagamento EConf invalido");
}

// The request hash identifies what was asked for, not one particular attempt at it, so the
// sequence and the event date must not influence it.
TEST(DocumentosEConf, HashesDaSolicitacaoEDaEvidencia) {
    TPedidoEConf a = PedidoEConfTeste();
    TPedidoEConf b = a;
    b.Sequencia = 7;
    b.DataEvento = 46100.25;
    EXPECT_EQ(S(HashSolicitacaoEConf(a)), S(HashSolicitacaoEConf(b)));
    TPedidoEConf zerado = a;
    // Shows how the hash is formed: SHA-256 over the canonical text with Sequencia and DataEvento
    // set to zero. The two members remain in the text as zeros.
    zerado.Sequencia = 0;
    zerado.DataEvento = 0;
    EXPECT_EQ(S(HashSolicitacaoEConf(a)), S(Sha256Hex(PedidoEConfParaJSON(zerado))));
    // One cent more than the fixture's 10.50 must give another hash. Parse takes the decimal point
    // here and the comma in the cases of the first test.
    b.Pagamentos[0].Valor = Currency::Parse(u"10.51");
    EXPECT_NE(S(HashSolicitacaoEConf(a)), S(HashSolicitacaoEConf(b)));
    // SHA-256 has 32 bytes, written as 64 hex digits.
    EXPECT_EQ(HashSolicitacaoEConf(a).size(), 64);

    TPedidoCancelamentoEConf c = CancelamentoEConfTeste();
    TPedidoCancelamentoEConf d = c;
    d.Sequencia = 2;
    d.DataEvento = 1;
    EXPECT_EQ(S(HashSolicitacaoCancelamentoEConf(c)), S(HashSolicitacaoCancelamentoEConf(d)));
    // The cancellation's own sequence is ignored, but the sequence of the event it cancels is part
    // of what was asked for.
    d.SequenciaOriginal = 2;
    EXPECT_NE(S(HashSolicitacaoCancelamentoEConf(c)), S(HashSolicitacaoCancelamentoEConf(d)));

    // Each of the two texts is preceded by its length and a colon, so moving characters from one
    // to the other changes the hash. Two empty texts still give the defined input 0:0:.
    EXPECT_EQ(S(HashEvidenciaEConf({}, {})), S(Sha256Hex(QStringLiteral("0:0:"))));
    // The length counts characters, not UTF-8 bytes: the first text has 3 + 1 + 4 = 8 characters
    // but would take 9 bytes. The colon inside the second text does no harm, since its length 4 is
    // already given.
    EXPECT_EQ(S(HashEvidenciaEConf(QStringLiteral("<a>\u00e7</a>"), QStringLiteral("E: x"))),
              S(Sha256Hex(QStringLiteral("8:<a>\u00e7</a>4:E: x"))));
}

// A return that passes every check against PedidoEConfTeste. The cases below each spoil or vary
// it, so its key, environment, event type and sequence must keep matching that fixture.
TRetornoEConf Registrado() {
    TRetornoEConf r;
    r.Tipo = TTipoRetornoEConf::reRegistradoVinculado;
    r.CStat = 135;
    r.Chave = PedidoEConfTeste().Chave;
    r.Ambiente = 2;
    r.TipoEvento = 110750;
    r.Sequencia = 1;
    r.Protocolo = QStringLiteral("135260000000001");
    r.DataRegistro = QStringLiteral("2026-12-01T10:00:00-03:00");
    // Derived from DataRegistro, because the check compares the two and refuses a difference.
    r.RegistradoEmUTC = SerialUTCDeISO8601(r.DataRegistro);
    return r;
}

TEST(DocumentosEConf, ConferenciaDoRetorno) {
    struct TCaso {
        const char* nome;
        std::function<void(TRetornoEConf&)> mudar;
        const char* mensagem; // nullptr: accepted
    };
    // Protocols of 15 and 17 digits pass while 16 is refused. The one ending in a letter has 15
    // characters, so it gets past the length and fails on the digits. The shifted time is off by
    // 0.001 day, about 86 seconds.
    const std::vector<TCaso> casos = {
        {"registrado", [](TRetornoEConf&) {}, nullptr},
        {"17 digitos", [](TRetornoEConf& r) { r.Protocolo = QStringLiteral("13526000000000123"); }, nullptr},
        {"sem vinculo",
         [](TRetornoEConf& r) {
             // Type and status are checked as a pair: 136 belongs to the registration without
             // link, and the next case shows it refused for the linked one.
             r.Tipo = TTipoRetornoEConf::reRegistradoSemVinculo;
             r.CStat = 136;
         },
         nullptr},
        {"136 como vinculado", [](TRetornoEConf& r) { r.CStat = 136; },
         "Registro EConf sem status ou protocolo valido"},
        {"protocolo de 16", [](TRetornoEConf& r) { r.Protocolo = QStringLiteral("1352600000000012"); },
         "Registro EConf sem status ou protocolo valido"},
        {"protocolo com letra", [](TRetornoEConf& r) { r.Protocolo = QStringLiteral("13526000000000A"); },
         "Protocolo EConf deve ser numerico"},
        {"sem horario", [](TRetornoEConf& r) { r.DataRegistro.clear(); }, "Registro EConf sem horario UTC comprovado"},
        {"horario diverge", [](TRetornoEConf& r) { r.RegistradoEmUTC += 0.001; },
         "Registro EConf sem horario UTC comprovado"},
        {"duplicidade 539",
         [](TRetornoEConf& r) {
             // Of the two statuses tried as a duplicate, 539 is refused and 573 accepted.
             r.Tipo = TTipoRetornoEConf::reDuplicidade;
             r.CStat = 539;
         },
         "Classificacao EConf diverge do status"},
        {"duplicidade 573",
         [](TRetornoEConf& r) {
             r.Tipo = TTipoRetornoEConf::reDuplicidade;
             r.CStat = 573;
         },
         nullptr},
        {"rejeicao 573",
         [](TRetornoEConf& r) {
             // The same 573 may not be passed off as a rejection, or a duplicate would be taken
             // for a final refusal.
             r.Tipo = TTipoRetornoEConf::reRejeitado;
             r.CStat = 573;
         },
         "Classificacao EConf diverge do status"},
        {"rejeicao 150",
         [](TRetornoEConf& r) {
             r.Tipo = TTipoRetornoEConf::reRejeitado;
             r.CStat = 150;
         },
         "Classificacao EConf diverge do status"},
        {"rejeicao 580",
         [](TRetornoEConf& r) {
             r.Tipo = TTipoRetornoEConf::reRejeitado;
             r.CStat = 580;
         },
         nullptr},
        {"outra chave",
         [](TRetornoEConf& r) { r.Chave = Teste::ChaveEConfTeste(65, QStringLiteral("11222333000181"), 41); },
         "Resultado EConf diverge da identidade reservada"},
        {"outra sequencia", [](TRetornoEConf& r) { r.Sequencia = 2; },
         "Resultado EConf diverge da identidade reservada"},
        {"outro evento", [](TRetornoEConf& r) { r.TipoEvento = 110751; },
         "Resultado EConf diverge da identidade reservada"},
        {"desconhecido de outra chave",
         [](TRetornoEConf& r) {
             // Replaces the whole return with a default one. It claims no outcome for the event,
             // so a foreign key does not make it invalid.
             r = TRetornoEConf();
             r.Chave = QStringLiteral("x");
         },
         nullptr},
        {"tipo fora", [](TRetornoEConf& r) { r.Tipo = static_cast<TTipoRetornoEConf>(7); },
         "Tipo de retorno EConf invalido"},
    };
    for (const TCaso& c : casos) {
        TRetornoEConf r = Registrado();
        c.mudar(r);
        if (c.mensagem == nullptr)
            EXPECT_NO_THROW(ConferirRetornoEConf(PedidoEConfTeste(), r)) << c.nome;
        else
            EXPECT_RECUSA(ConferirRetornoEConf(PedidoEConfTeste(), r), EArgumentException, c.mensagem);
    }
    TRetornoEConf canc = Registrado();
    canc.TipoEvento = 110751;
    EXPECT_NO_THROW(ConferirRetornoCancelamentoEConf(CancelamentoEConfTeste(), canc));
    // The return of the event itself, type 110750, must not settle its cancellation, which expects
    // 110751.
    EXPECT_RECUSA(ConferirRetornoCancelamentoEConf(CancelamentoEConfTeste(), Registrado()), EArgumentException,
                  "Resultado EConf diverge da identidade reservada");
    EXPECT_EQ(S(TipoRetornoEConfParaEstado(TTipoRetornoEConf::reRegistradoSemVinculo)), "SEM_VINCULO");
    EXPECT_EQ(S(TipoRetornoEConfParaEstado(TTipoRetornoEConf::reDuplicidade)), "DUPLICIDADE");
}

TEST(DocumentosEConf, ContextoDeOperacao) {
    // The values match the request and cancellation fixtures, so each refusal further down comes
    // from the one field changed there.
    TContextoOperacaoEConf c{QStringLiteral("11222333000181"), QStringLiteral("SP"), 2, 7, 3};
    EXPECT_NO_THROW(c.Validar());
    struct TCaso {
        std::function<void(TContextoOperacaoEConf&)> mudar;
        const char* mensagem;
    };
    const char* obrigatorios = "Empresa, UF, ambiente, terminal e operador obrigatorios";
    // A CNPJ cut to 13 digits counts as missing, while one of full length with letters gets its
    // own message. UF must be in capitals, and zero is no valid terminal or operator.
    const std::vector<TCaso> casos = {
        {[](TContextoOperacaoEConf& x) { x.CNPJ.chop(1); }, obrigatorios},
        {[](TContextoOperacaoEConf& x) { x.UF = QStringLiteral("sp"); }, obrigatorios},
        {[](TContextoOperacaoEConf& x) { x.Ambiente = 3; }, obrigatorios},
        {[](TContextoOperacaoEConf& x) { x.Terminal = 0; }, obrigatorios},
        {[](TContextoOperacaoEConf& x) { x.Operador = 0; }, obrigatorios},
        {[](TContextoOperacaoEConf& x) { x.CNPJ = QStringLiteral("112223330001AB"); },
         "CNPJ deve conter somente digitos"},
    };
    for (const TCaso& k : casos) {
        TContextoOperacaoEConf x = c;
        k.mudar(x);
        EXPECT_RECUSA(x.Validar(), EArgumentException, k.mensagem);
    }
    TPedidoEConf p = PedidoEConfTeste();
    // Conferir returns true on a match and throws on a mismatch, so callers get a reason instead
    // of a false.
    EXPECT_TRUE(c.Conferir(p));
    p.Operador = 99; // the operator is not compared
    EXPECT_TRUE(c.Conferir(p));
    p.Terminal = 8;
    EXPECT_RECUSA(c.Conferir(p), EInvalidOpException, "EConf pertence a outra empresa, UF, ambiente ou terminal");
    TPedidoCancelamentoEConf k = CancelamentoEConfTeste();
    k.Ambiente = 1;
    EXPECT_RECUSA(c.Conferir(k), EInvalidOpException,
                  "Cancelamento EConf pertence a outra empresa, UF, ambiente ou terminal");
}

// Rows 1, 2 and 3 trace the outcome: 1 is committed by the helper function, 2 is rolled back with
// its failing action, and 3 belongs to a transaction the test holds open.
TEST(TransacaoEConf, PropriaSemEsperaERecusaTransacaoAberta) {
    Kestro::Teste::TBancoTeste banco = Kestro::Teste::TBancoTeste::Novo();
    BancoDados::TConexao c = banco.Conectar();
    {
        // The table is committed first, since Firebird lets later statements use it only after
        // that, and the transaction must be over because ExecutarTransacaoEConf refuses a
        // connection that has one open.
        BancoDados::TTransacao ddl = c.IniciarTransacao();
        ddl.Executar(QStringLiteral("create table T (ID integer not null primary key)"));
        ddl.Confirmar();
    }
    EXPECT_RECUSA(ExecutarTransacaoEConf(nullptr, true, [](BancoDados::TTransacao&) {}), EArgumentNilException,
                  "Conexao");
    EXPECT_RECUSA(ExecutarTransacaoEConf(&c, true, {}), EArgumentNilException, "Acao");

    // With true the action may write. It reads committed data and waits 0 seconds for a lock, so a
    // conflict with another transaction fails at once instead of holding up the till.
    ExecutarTransacaoEConf(&c, true, [](BancoDados::TTransacao& tx) {
        EXPECT_EQ(tx.Opcoes().Isolamento, BancoDados::TIsolamento::LeituraConfirmada);
        EXPECT_FALSE(tx.Opcoes().SomenteLeitura);
        EXPECT_EQ(tx.Opcoes().EsperaBloqueio, std::optional<int>(0));
        tx.Executar(QStringLiteral("insert into T values (1)"));
    });
    // With false the action gets a read-only snapshot, so several queries in it see one consistent
    // state. The count of 1 also proves that the previous call committed.
    ExecutarTransacaoEConf(&c, false, [](BancoDados::TTransacao& tx) {
        EXPECT_EQ(tx.Opcoes().Isolamento, BancoDados::TIsolamento::Instantaneo);
        EXPECT_TRUE(tx.Opcoes().SomenteLeitura);
        EXPECT_EQ(tx.ConsultarValor(QStringLiteral("select count(*) from T")).ComoInteiro(), 1);
    });
    // A failing action leaves nothing.
    EXPECT_THROW(ExecutarTransacaoEConf(&c, true,
                                        [](BancoDados::TTransacao& tx) {
                                            tx.Executar(QStringLiteral("insert into T values (2)"));
                                            // Thrown after the insert on purpose: the exception
                                            // must reach the caller and the row must be gone,
                                            // which the count further down confirms.
                                            throw EInvalidOpException(QStringLiteral("falha"));
                                        }),
                 EInvalidOpException);

    BancoDados::TTransacao aberta = c.IniciarTransacao();
    aberta.Executar(QStringLiteral("insert into T values (3)"));
    // Tells a refusal before the action from one after it had already run inside the foreign
    // transaction.
    bool rodou = false;
    EXPECT_RECUSA(ExecutarTransacaoEConf(&c, false, [&](BancoDados::TTransacao&) { rodou = true; }),
                  EInvalidOpException, "Operacao exige transacao propria");
    EXPECT_FALSE(rodou);
    // The refused call must leave the caller's transaction usable, neither committed nor rolled
    // back. An assertion stops the test here because the next lines work on it.
    ASSERT_TRUE(aberta.Ativa());
    // Rows 1 and 3; a third would mean that the failed insert of 2 had survived.
    EXPECT_EQ(aberta.ConsultarValor(QStringLiteral("select count(*) from T")).ComoInteiro(), 2);
    aberta.Confirmar();
    // A new transaction of the connection has the defaults again.
    BancoDados::TTransacao depois = c.IniciarTransacao();
    // The last successful call used a read-only snapshot, and those options must not stick to the
    // connection.
    EXPECT_EQ(depois.Opcoes().Isolamento, BancoDados::TIsolamento::LeituraConfirmada);
    EXPECT_FALSE(depois.Opcoes().SomenteLeitura);
    // Two one-digit IDs and a comma make 3 characters. Only the size is compared, because list
    // without an ordering promises no sequence.
    EXPECT_EQ(depois.ConsultarValor(QStringLiteral("select list(ID) from T")).ComoTexto().size(), 3);
}

} // namespace
} // namespace Kestro::PDV::Fiscal
