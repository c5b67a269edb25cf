// The opening stock of Santa Catarina through the real fiscal store: the
// capture inside each attempt's transaction, the consolidation of the day and
// the file's reading of the position.
#include <gtest/gtest.h>

#include <QUuid>

#include "fiscal_files/EstoqueArquivoSC.h"
#include "fiscal_files/PosicaoEstoqueSC.h"
#include "fiscal_files/tests/CenarioEstoqueSC.h"
#include "foundation/core/Hash.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/database/ErroBanco.h"
#include "nfce/printing/ImpressaoNFCeFireDAC.h"
#include "sale/store/UnidadeTrabalho.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using BancoDados::TOpcoesTransacao;
using Kestro::Teste::MensagemDaFalha;

// Fixture in which each test sends fiscal documents through the scenario, answers them with a
// chosen result, asks for the day to be consolidated and then reads the stock tables directly. A
// consolidation ends in one of three ways the tests keep apart: true when the day has its
// position, false when it must wait, and an exception when the evidence is contradictory or
// incomplete.
class PosicaoEstoqueSC : public ::testing::Test {
protected:
    // The database has to exist before the scenario, which is built from its connection
    // parameters. Each test starts from a new database, so the absolute row counts asserted below
    // hold.
    void SetUp() override {
        FBanco = Kestro::Teste::TBancoTeste::Novo(Kestro::Teste::ModeloEsquema());
        FCenario = std::make_unique<TCenarioEstoqueSC>(FBanco.Parametros());
    }
    // An empty filter counts the whole table.
    int Contar(const char* tabela, const QString& filtro = {}) {
        return FCenario->Dados.Contar(QString::fromLatin1(tabela), filtro);
    }
    // Reads a single value as text, so a quantity is compared with its stored scale, as in
    // "1.0000".
    QString Texto(const QString& sql) { return FCenario->Dados.Valor(sql).ComoTexto(); }
    // ConsolidarNoSnapshot of the document in a transaction of its own (committed when it returns).
    bool Consolidar(const QString& documento) {
        // A connection of its own means the consolidation sees only what the scenario has already
        // committed. A false result is committed as well; an exception leaves before Confirmar, so
        // nothing is confirmed.
        auto conexao = FCenario->Dados.NovaConexao();
        BancoDados::TTransacao tx = conexao->IniciarTransacao();
        const bool r = TPosicaoEstoqueSCFireDAC(conexao.get()).ConsolidarNoSnapshot(tx, documento);
        tx.Confirmar();
        return r;
    }
    // Drops the boolean on purpose: a day that merely waits returns false without raising, and
    // this helper is for the cases that are expected to raise.
    QString FalhaConsolidar(const QString& documento) {
        return MensagemDaFalha([&] { (void)Consolidar(documento); });
    }
    // Moves the live balance of product 1 only and leaves captured rows alone, which lets a test
    // tell a photograph from today's stock. The quantity comes as text and is parsed to Currency,
    // so no binary floating point gets in.
    void AlterarEstoque(const char* quantidade) {
        FCenario->Dados.Sql(QStringLiteral("update TB_PRODUTO set QT_ESTOQUE = :Q where ID_PRODUTO = 1"),
                            {{"Q", Currency::Parse(QString::fromLatin1(quantidade))}});
    }

    // Declared before the scenario so that it is destroyed after it: members go in reverse order,
    // and the scenario works on this database.
    Kestro::Teste::TBancoTeste FBanco;
    std::unique_ptr<TCenarioEstoqueSC> FCenario;
};

// Pins the text that gets hashed, byte for byte: the order of the keys, uppercase hexadecimal
// escapes for anything outside ASCII and for control characters, an unescaped slash, and
// quantities as strings without trailing zeros.
TEST(HashItensEstoqueSC, JsonCanonicoEmAsciiComHashFixo) {
    const QList<TItemEstoqueSC> itens = {
        {1, QStringLiteral("P\u00E3o \"bom\" \\ 1/2\n"), QStringLiteral("UN"), Currency::Parse(u"12.5")},
        {2, QStringLiteral("Caf\u00C9\u0001"), QStringLiteral("KG"), Currency::Parse(u"-3")},
        {3, QString(), QString(), Currency::Parse(u"0.125")},
    };
    EXPECT_EQ(JsonItensEstoqueSC(itens),
              QStringLiteral(R"([{"id":1,"descricao":"P\u00E3o \"bom\" \\ 1/2\n","unidade":"UN","quantidade":"12.5"},)"
                             R"({"id":2,"descricao":"Caf\u00C9\u0001","unidade":"KG","quantidade":"-3"},)"
                             R"({"id":3,"descricao":"","unidade":"","quantidade":"0.125"}])"));
    // Literal digests catch a change that altered the text and the hash together. Any difference
    // in key order, escaping or number format would make hashes already stored in HASH_ITENS stop
    // matching their items.
    EXPECT_EQ(HashItensEstoqueSC(itens),
              QStringLiteral("053495fea5cac349a3070f224388d2b3998b3b1a7ee0205cdded311886f67af3"));
    // An empty list still has a digest of its own rather than an empty string.
    EXPECT_EQ(HashItensEstoqueSC({}),
              QStringLiteral("4f53cda18c2baa0c0354bb5f9a3ecbe5ed12ab4d8e11ba873c2f11161202b945"));
}

TEST_F(PosicaoEstoqueSC, PrimeiraAutorizadaViraAPosicaoEAsSeguintesSaoDispensadas) {
    // Product 3 gathers the awkward values: an accent, a semicolon, a quote and a backslash in the
    // description, a null unit and a negative fraction as stock. All of them must survive the trip
    // through the database and still give the same hash.
    FCenario->Dados.Sql(QStringLiteral("update TB_PRODUTO set DESCRICAO = :D, UNIDADE = null, QT_ESTOQUE = -0.125 "
                                       "where ID_PRODUTO = 3"),
                        {{"D", QStringLiteral("P\u00E3o; 12\"x\\y")}});
    auto primeira = FCenario->Enviar();
    ASSERT_EQ(Contar("TB_PDV_ESTOQUE_CANDIDATO"), 1);
    // The stored hash is the canonical JSON of the register as it stood.
    QList<TItemEstoqueSC> cadastro;
    // The expected register is rebuilt by hand from what the scenario seeds: products 1 to 3, each
    // with its own number as quantity.
    for (int i = 1; i <= 3; ++i)
        cadastro << TItemEstoqueSC{i, QStringLiteral("Produto %1").arg(i), QStringLiteral("UN"), Currency::FromInt(i)};
    // Index 2 is product 3. Its null unit is expected as an empty string, so both forms must hash
    // alike.
    cadastro[2] = {3, QStringLiteral("P\u00E3o; 12\"x\\y"), QString(), Currency::Parse(u"-0.125")};
    EXPECT_EQ(Texto(QStringLiteral("select HASH_ITENS from TB_PDV_ESTOQUE_CANDIDATO")), HashItensEstoqueSC(cadastro));
    const QString candidato = Texto(QStringLiteral("select ID from TB_PDV_ESTOQUE_CANDIDATO"));
    // The photograph belongs to the sending attempt, not just to the document, so a later attempt
    // cannot borrow it.
    EXPECT_EQ(Texto(QStringLiteral("select ID_TENT_ENVIO from TB_PDV_ESTOQUE_CANDIDATO")), primeira.Tentativa);
    EXPECT_EQ(Contar("TB_PDV_ESTOQUE_CAND_ITEM"), 3);
    EXPECT_EQ(Texto(QStringLiteral("select QT_ITENS from TB_PDV_ESTOQUE_CANDIDATO")), QStringLiteral("3"));

    // The hash of the prepared XML ties the photograph to the exact document that was sent.
    EXPECT_EQ(Texto(QStringLiteral("select HASH_XML from TB_PDV_ESTOQUE_CANDIDATO")),
              Sha256Hex(primeira.Documento.XMLPreparado));
    // Still transmitting: the day waits.
    EXPECT_FALSE(Consolidar(primeira.Documento.ID));
    EXPECT_EQ(Contar("TB_PDV_ESTOQUE_POSICAO"), 0);

    // The authorisation comes before the second sale, and that order decides the rest: with a
    // proven first sale the second needs no photograph. Had the first still been open, the second
    // would have taken one.
    FCenario->Responder(primeira, Autorizada());
    AlterarEstoque("0"); // the first sale's stock movement
    auto segunda = FCenario->Enviar();
    EXPECT_EQ(Contar("TB_PDV_ESTOQUE_CANDIDATO"), 1);
    // Instead of a second candidate, the exemption row names the candidate that made the capture
    // unnecessary.
    EXPECT_EQ(Texto(QStringLiteral("select ID_CANDIDATO from TB_PDV_ESTOQUE_DISPENSA where ID_DOCUMENTO = '") +
                    segunda.Documento.ID + u'\''),
              candidato);
    FCenario->Responder(segunda, Autorizada());

    // Asked through the second document, the consolidation still settles on the first one's
    // photograph, because it resolves the whole day and not the document it was given.
    EXPECT_TRUE(Consolidar(segunda.Documento.ID));
    // The position takes over the candidate's identifier as its own, so both halves of the text
    // are the same value.
    EXPECT_EQ(Texto(QStringLiteral("select ID || '/' || ID_CANDIDATO from TB_PDV_ESTOQUE_POSICAO")),
              candidato + u'/' + candidato);
    // The photograph, not today's balance.
    EXPECT_EQ(Texto(QStringLiteral("select QT_ESTOQUE from TB_PDV_ESTOQUE_ITEM where ID_PRODUTO = 1")),
              QStringLiteral("1.0000"));
    EXPECT_TRUE(Consolidar(primeira.Documento.ID)); // only re-verified
    EXPECT_EQ(Contar("TB_PDV_ESTOQUE_POSICAO"), 1);
    // A day that has its position captures nothing more.
    (void)FCenario->Enviar();
    EXPECT_EQ(Contar("TB_PDV_ESTOQUE_CANDIDATO"), 1);
    // The third sale adds no exemption either: the count stays at the one written for the second
    // sale.
    EXPECT_EQ(Contar("TB_PDV_ESTOQUE_DISPENSA"), 1);
}

// A shop row that keeps its CNPJ punctuated is the same shop as its documents'.
TEST_F(PosicaoEstoqueSC, CNPJPontuadoNoCadastroAindaCapturaEConsolida) {
    // The 14 digits are cut into groups of 2, 3, 3, 4 and 2 to form the punctuated number; the
    // size check that follows guarantees that those offsets cover the whole of it.
    const QString c = Kestro::Teste::CNPJFiscalTeste;
    ASSERT_EQ(c.size(), 14);
    FCenario->Dados.Sql(QStringLiteral("update TB_EMPRESA set CNPJ = :C"),
                        {{"C", QStringLiteral("%1.%2.%3/%4-%5")
                                   .arg(c.mid(0, 2), c.mid(2, 3), c.mid(5, 3), c.mid(8, 4), c.mid(12, 2))}});
    auto primeira = FCenario->Enviar();
    ASSERT_EQ(Contar("TB_PDV_ESTOQUE_CANDIDATO"), 1);
    FCenario->Responder(primeira, Autorizada());
    // The streamed message is evaluated only when the expectation fails, so the second
    // consolidation runs just to show the reason.
    EXPECT_TRUE(Consolidar(primeira.Documento.ID)) << FalhaConsolidar(primeira.Documento.ID).toStdString();
    EXPECT_EQ(Contar("TB_PDV_ESTOQUE_POSICAO"), 1);
}

// A rejected document had no fiscal effect, so its photograph cannot open the day, even though it
// is the earliest one.
TEST_F(PosicaoEstoqueSC, PrimeiraRecusadaPorSchemaFicaDeFora) {
    auto primeira = FCenario->Enviar();
    FCenario->Responder(primeira, Status(rfRejeitado, 225));
    // Changing the balance between the two sends makes the photographs differ, 1 in the first and
    // 7.5 in the second, so the quantity checked at the end shows which one won.
    AlterarEstoque("7.5");
    auto segunda = FCenario->Enviar();
    // A rejection proves nothing, so the second sale gets a photograph and not an exemption.
    ASSERT_EQ(Contar("TB_PDV_ESTOQUE_CANDIDATO"), 2);
    // The first document is settled but the second is still waiting for its answer, so there is no
    // authorised sale yet to anchor the day.
    EXPECT_FALSE(Consolidar(segunda.Documento.ID));
    FCenario->Responder(segunda, Autorizada());
    // The rejected document is enough to trigger the consolidation; the position still comes from
    // the authorised one, as the next check shows.
    EXPECT_TRUE(Consolidar(primeira.Documento.ID));
    EXPECT_EQ(Texto(QStringLiteral("select ID_CANDIDATO from TB_PDV_ESTOQUE_POSICAO")),
              Texto(QStringLiteral("select ID from TB_PDV_ESTOQUE_CANDIDATO where ID_DOCUMENTO = '") +
                    segunda.Documento.ID + u'\''));
    EXPECT_EQ(Texto(QStringLiteral("select QT_ESTOQUE from TB_PDV_ESTOQUE_ITEM where ID_PRODUTO = 1")),
              QStringLiteral("7.5000"));
}

TEST_F(PosicaoEstoqueSC, TentativaAnteriorAbertaAguardaECapturasSimultaneasDivergentesRecusam) {
    auto primeira = FCenario->Enviar();
    // Gives the second photograph a different stock, without which the two captures could not
    // disagree later on.
    AlterarEstoque("9");
    auto segunda = FCenario->Enviar();
    FCenario->Responder(segunda, Autorizada());
    // The earlier attempt is still open: it may have had its effect first.
    EXPECT_FALSE(Consolidar(segunda.Documento.ID));
    // The first attempt is settled by SQL, after the second was already authorised. The attempt
    // and its document are changed together so that both tell the same story: result, authorised
    // XML, protocol and status.
    FCenario->Dados.Sql(QStringLiteral("update TB_PDV_FISCAL_TENTATIVA set RESULTADO = 'AUTORIZADO' where ID = :T"),
                        {{"T", primeira.Tentativa}});
    FCenario->Dados.Sql(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set XML_AUTORIZADO = XML_PREPARADO, PROTOCOLO "
                                       "= '135260000000009', CSTAT = 100, ESTADO = 'AUTORIZADO' where ID = :D"),
                        {{"D", primeira.Documento.ID}});
    // Two photographs of the same instant with different stock.
    FCenario->Dados.Sql(QStringLiteral("update TB_PDV_ESTOQUE_CANDIDATO set CAPTURADA_EM = (select min(CAPTURADA_EM) "
                                       "from TB_PDV_ESTOQUE_CANDIDATO)"));
    // With equal capture times nothing says which photograph came first, and with different items
    // the choice would matter. The answer is an exception and not false, because waiting would not
    // resolve it.
    EXPECT_EQ(FalhaConsolidar(segunda.Documento.ID),
              QStringLiteral("Capturas simultaneas possuem estoques diferentes; concilie a abertura"));
    // The refusal leaves no partial position behind.
    EXPECT_EQ(Contar("TB_PDV_ESTOQUE_POSICAO"), 0);
}

TEST_F(PosicaoEstoqueSC, NumeroInutilizadoESubstitutaAutorizadaNaoAbremODia) {
    // O was sent (and photographed), never took effect: its number was voided
    // and the offline substitute S, photographed at its print, was authorised.
    auto o = FCenario->Enviar();
    const TDocumentoFiscal& d = o.Documento;
    // The substitute's key differs from the original's in the digit at index 34, where an access
    // key carries the emission type; 9 agrees with TP_EMISSAO in the row inserted below.
    QString chaveS = d.Chave;
    chaveS[34] = u'9';
    auto& dados = FCenario->Dados;
    // The evidence is laid out in time: the query that did not find the original ran 50 to 49
    // seconds ago, the voiding 40 to 39, and the regularisation ended 30 seconds ago. The voiding
    // and the regularisation both refer to this query by its identifier CONS-1.
    dados.Sql(
        QStringLiteral(
            "insert into TB_PDV_FISCAL_TENTATIVA (ID, ID_DOCUMENTO, ACAO, XML_ENVIADO, VERSAO_RESERVA, INICIADA_EM, "
            "CONCLUIDA_EM, RESULTADO, CSTAT, XML_RETORNO, CHAVE_RETORNO, FALHA_COMUNICACAO, CODIGO_HTTP, "
            "CODIGO_INTERNO) "
            "values ('CONS-1', :D, 'CONSULTAR', '<consSit/>', 5, dateadd(-50 second to current_timestamp), "
            "dateadd(-49 second to current_timestamp), 'NAO_LOCALIZADO', 217, '<ret217/>', :K, 0, 200, 0)"),
        {{"D", d.ID}, {"K", d.Chave}});
    // The substitute copies the sale and issuer data from the original, points back to it in
    // ID_ORIGINAL and takes the next number. It starts prepared, printed offline but with the
    // print not yet confirmed.
    dados.Sql(
        QStringLiteral(
            "insert into TB_PDV_FISCAL_DOCUMENTO (ID, ID_PENDENCIA, ID_ORIGINAL, CNPJ, AMBIENTE, SERIE, NUMERO, CNF, "
            "TP_EMISSAO, EMISSAO, ESTADO, CHAVE, XML_PREPARADO, XML_AUTORIZADO, PROTOCOLO, CSTAT, "
            "IMPRESSAO_OFFLINE_EM, "
            "IMPRESSAO_OFFLINE_CONF_EM) select 'SUBST', ID_PENDENCIA, ID, CNPJ, AMBIENTE, SERIE, NUMERO + 1, CNF, 9, "
            "EMISSAO, 'PREPARADO', :K, '<NFe>S</NFe>', null, null, 0, current_timestamp, null from "
            "TB_PDV_FISCAL_DOCUMENTO where ID = :D"),
        {{"D", d.ID}, {"K", chaveS}});
    // The print attempt carries the same XML as the substitute's prepared document and is still
    // only started, which is the state in which the photograph is taken.
    dados.Sql(QStringLiteral("insert into TB_PDV_FISCAL_IMP_TENTATIVA (ID, ID_DOCUMENTO, XML_IMPRESSAO, TIPO, ESTADO) "
                             "values ('IMP-S', 'SUBST', '<NFe>S</NFe>', 'CONTINGENCIA', 'INICIADA')"));
    {
        // The last argument is true because the identifier is that of a print attempt; for a
        // sending attempt the tests pass false. The transaction is confirmed here so that the
        // consolidation, on another connection, can see the candidate.
        BancoDados::TTransacao tx = FCenario->Conexao->IniciarTransacao();
        ASSERT_FALSE(TPosicaoEstoqueSCFireDAC(FCenario->Conexao.get())
                         .CapturarTentativaNoSnapshot(tx, QStringLiteral("IMP-S"), true)
                         .Vazia());
        tx.Confirmar();
    }
    dados.Sql(QStringLiteral("update TB_PDV_FISCAL_IMP_TENTATIVA set ESTADO = 'CONFIRMADA' where ID = 'IMP-S'"));
    // Only now does the substitute get its authorisation and its print confirmation, both after
    // the photograph.
    dados.Sql(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set ESTADO = 'AUTORIZADO', CSTAT = 100, XML_AUTORIZADO = "
                             "'<nfeProc>S</nfeProc>', PROTOCOLO = '342260000000078', IMPRESSAO_OFFLINE_CONF_EM = "
                             "current_timestamp where ID = 'SUBST'"));
    // The voided range begins and ends at the original's number. ANO_RETORNO holds two digits, so
    // 2026 is stored as 26, while the regularisation row below keeps the four-digit year.
    dados.Sql(
        QStringLiteral(
            "insert into TB_PDV_INUT_TENTATIVA (ID, ID_DOCUMENTO, ID_CONSULTA, VERSAO_RESERVA, ACAO, XML_ENVIADO, "
            "INICIADA_EM, CONCLUIDA_EM, RESULTADO, XML_RETORNO, CSTAT, CNPJ_RETORNO, UF_RETORNO, AMBIENTE_RETORNO, "
            "ANO_RETORNO, MODELO_RETORNO, SERIE_RETORNO, NUM_INI_RETORNO, NUM_FIM_RETORNO, PROTOCOLO_RETORNO, "
            "RECEBIDO_EM, "
            "CORRELACIONADA) values ('INUT-1', :D, 'CONS-1', 5, 'INUTILIZAR', '<inutNFe/>', dateadd(-40 second to "
            "current_timestamp), dateadd(-39 second to current_timestamp), 'HOMOLOGADO', '<retInutNFe/>', 102, :C, "
            "'SC', "
            "2, :ANO, 65, 1, :N, :N, '342260000000077', dateadd(-39 second to current_timestamp), 0)"),
        {{"D", d.ID}, {"C", d.CNPJ}, {"ANO", d.Emissao.date().year() % 100}, {"N", d.Numero}});
    // This row joins the pieces: original, substitute, query and both keys. XML_CONSULTA and
    // XML_PREPARADO repeat the texts stored in the query and voiding attempts, and the next steps
    // show that the latter has to match.
    dados.Sql(QStringLiteral("insert into TB_PDV_REG_NUMERACAO (ID_DOCUMENTO, ID_SUBSTITUTA, ID_CONSULTA, "
                             "CHAVE_ORIGINAL, CHAVE_SUBSTITUTA, "
                             "CNPJ, AMBIENTE, UF, ANO, SERIE, NUMERO, ACAO, ESTADO, XML_CONSULTA, XML_PREPARADO, "
                             "FINALIZADA_EM) values (:D, "
                             "'SUBST', 'CONS-1', :K, :KS, :C, 2, 'SC', :ANO, 1, :N, 'INUTILIZAR', 'HOMOLOGADO', "
                             "'<ret217/>', '<inutNFe/>', "
                             "dateadd(-30 second to current_timestamp))"),
              {{"D", d.ID},
               {"K", d.Chave},
               {"KS", chaveS},
               {"C", d.CNPJ},
               {"ANO", d.Emissao.date().year()},
               {"N", d.Numero}});
    dados.Sql(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set ESTADO = 'REGULARIZADO' where ID = :D"),
              {{"D", d.ID}});

    // Without the whole evidence the day waits for O.
    dados.Sql(QStringLiteral("update TB_PDV_REG_NUMERACAO set XML_PREPARADO = '<outro/>'"));
    // One text that differs from the voiding request is enough to leave the original unresolved,
    // and an unresolved earlier attempt makes the day wait.
    EXPECT_FALSE(Consolidar(QStringLiteral("SUBST")));
    dados.Sql(QStringLiteral("update TB_PDV_REG_NUMERACAO set XML_PREPARADO = '<inutNFe/>'"));
    EXPECT_TRUE(Consolidar(QStringLiteral("SUBST")));
    // The original's photograph is older but is passed over, since its number never took effect.
    // The chosen candidate is the one tied to the print attempt.
    EXPECT_EQ(Texto(QStringLiteral("select ID_CANDIDATO from TB_PDV_ESTOQUE_POSICAO")),
              Texto(QStringLiteral("select ID from TB_PDV_ESTOQUE_CANDIDATO where ID_TENT_IMPRESSAO = 'IMP-S'")));
}

TEST_F(PosicaoEstoqueSC, EmissaoSemCapturaImpedeAAbertura) {
    TCenarioEstoqueSC::TEnvio semCaptura;
    {
        // A store whose seam is empty (logs once and captures nothing).
        auto outra = std::make_shared<TArmazenamentoFiscalFireDAC>(FCenario->Conexao);
        // The plain store stands in for the scenario's own during one sale and its authorisation,
        // then the second swap puts the original back for the next sale.
        std::swap(outra, FCenario->Armazenamento);
        semCaptura = FCenario->Enviar();
        FCenario->Responder(semCaptura, Autorizada());
        std::swap(outra, FCenario->Armazenamento);
    }
    EXPECT_EQ(Contar("TB_PDV_ESTOQUE_CANDIDATO"), 0);
    auto capturada = FCenario->Enviar();
    FCenario->Responder(capturada, Autorizada());
    // The later sale has its photograph and its authorisation, but an authorised sale without one
    // may have moved the stock before it. That cannot be repaired by waiting, so it raises.
    EXPECT_EQ(FalhaConsolidar(capturada.Documento.ID),
              QStringLiteral("Emissao sem captura anterior impede comprovar a abertura"));
}

TEST_F(PosicaoEstoqueSC, ItemEditadoFalhaEmCadaUsoSeguinte) {
    auto envio = FCenario->Enviar();
    // Changes an item but not the count or hash kept in the candidate row, so the two no longer
    // agree.
    FCenario->Dados.Sql(QStringLiteral("update TB_PDV_ESTOQUE_CAND_ITEM set QT_ESTOQUE = 999 where ID_PRODUTO = 2"));
    // Repeating the capture of the same attempt goes back to the candidate already stored and
    // checks it. The transaction is never confirmed.
    const auto repetir = [&] {
        BancoDados::TTransacao tx = FCenario->Conexao->IniciarTransacao();
        (void)TPosicaoEstoqueSCFireDAC(FCenario->Conexao.get()).CapturarTentativaNoSnapshot(tx, envio.Tentativa, false);
    };
    EXPECT_EQ(MensagemDaFalha(repetir), QStringLiteral("Captura candidata diverge da contagem ou hash dos itens"));
    FCenario->Responder(envio, Autorizada());
    // The authorisation does not cure the edit: consolidation checks the items again by itself,
    // with a message of its own.
    EXPECT_EQ(FalhaConsolidar(envio.Documento.ID), QStringLiteral("Captura candidata diverge do hash dos itens"));
    EXPECT_EQ(Contar("TB_PDV_ESTOQUE_POSICAO"), 0);
}

TEST_F(PosicaoEstoqueSC, CapturaRecusadaDesfazATentativa) {
    auto preparada = FCenario->Preparar();
    // Inserted after the document is prepared, so the failure falls on the start of the attempt.
    // With two establishments in the register the stock cannot be attributed to one.
    FCenario->Dados.Sql(
        QStringLiteral("insert into TB_EMPRESA (ID_EMPRESA, RAZAO_SOCIAL, CNPJ, UF) values (2, 'Outra', "
                       "'33444555000106', 'SC')"));
    EXPECT_EQ(MensagemDaFalha([&] {
                  (void)FCenario->Armazenamento->IniciarTentativa(preparada.Reserva, preparada.Documento.ID,
                                                                  NovoIdentificadorFiscal(), AcaoEnviar);
              }),
              QStringLiteral("Captura exige um unico estabelecimento"));
    // The attempt and the photograph share one transaction, so the refused capture takes the
    // attempt with it and the document stays prepared, ready to be sent later.
    EXPECT_EQ(Contar("TB_PDV_FISCAL_TENTATIVA"), 0);
    EXPECT_EQ(Contar("TB_PDV_ESTOQUE_CANDIDATO"), 0);
    EXPECT_EQ(Texto(QStringLiteral("select ESTADO from TB_PDV_FISCAL_DOCUMENTO")), QStringLiteral("PREPARADO"));
}

TEST_F(PosicaoEstoqueSC, CapturasDeDuasConexoesSeSerializamPeloEstabelecimento) {
    // B is prepared on a connection of its own; A holds its attempt open
    // before the commit while B tries to start.
    auto b = FCenario->Preparar();
    auto conexaoB = FCenario->Dados.NovaConexao();
    // B's store also captures; without that it would not compete with A for the establishment.
    TArmazenamentoFiscalFireDAC lojaB(conexaoB, OpcoesCapturaSC());
    QString falhaB;
    // Kept in a variable because the same identifier is used again for B's second try, which works
    // only if the first left nothing behind.
    const QString tentativaB = NovoIdentificadorFiscal();
    // Only A's pass: B never reaches its commit while A holds the capture.
    const TAcaoPontoFalha antesDoCommitDeA(
        "fila.iniciar_tentativa",
        [&] {
            // Runs inside A's sending, just before its commit, so B meets A's uncommitted capture.
            // The failure is kept in a variable and checked after A finishes.
            falhaB = MensagemDaFalha(
                [&] { (void)lojaB.IniciarTentativa(b.Reserva, b.Documento.ID, tentativaB, AcaoEnviar); });
        },
        1);
    FCenario->Armazenamento = std::make_shared<TArmazenamentoFiscalFireDAC>(FCenario->Conexao, OpcoesCapturaSC());
    auto a = FCenario->Enviar();
    EXPECT_FALSE(falhaB.isEmpty());
    // A's attempt and photograph committed together; B left nothing.
    EXPECT_EQ(Contar("TB_PDV_FISCAL_TENTATIVA"), 1);
    EXPECT_EQ(Texto(QStringLiteral("select ID_TENT_ENVIO from TB_PDV_ESTOQUE_CANDIDATO")), a.Tentativa);
    EXPECT_EQ(Texto(QStringLiteral("select ESTADO from TB_PDV_FISCAL_DOCUMENTO where ID = '") + b.Documento.ID + u'\''),
              QStringLiteral("PREPARADO"));
    // B again once A is done: A is not proven yet, so B takes a photograph of its own.
    EXPECT_TRUE(lojaB.IniciarTentativa(b.Reserva, b.Documento.ID, tentativaB, AcaoEnviar));
    // One photograph for A and one for B, both waiting for the results to decide which opens the
    // day.
    EXPECT_EQ(Contar("TB_PDV_ESTOQUE_CANDIDATO"), 2);
}

TEST_F(PosicaoEstoqueSC, ImpressaoOfflineCapturaNaReservaEConfirmadaAbreODia) {
    // Type 9 is the offline contingency emission: the receipt is handed over before any
    // authorisation, so the print and not the sending is the moment to photograph.
    auto offline = FCenario->Preparar(9);
    TOpcoesImpressaoNFCe opcoes;
    // The hook uses the connection and the transaction of the print's own unit of work, so the
    // reservation and the photograph are committed or undone together.
    opcoes.CapturarEstoqueImpressaoSC = [](Vendas::TUnidadeTrabalho& u, const QString& tentativa) {
        (void)TPosicaoEstoqueSCFireDAC(&u.Conexao()).CapturarTentativaNoSnapshot(u.Transacao(), tentativa, true);
    };
    auto conexao = FCenario->Dados.NovaConexao();
    TImpressaoNFCeFireDAC impressao(conexao, opcoes);
    const TDocumentoImpressaoNFCe doc = impressao.Documento(offline.Venda.Venda, Kestro::Teste::TerminalFiscalTeste);
    const TPedidoImpressaoNFCe pedido = TPedidoImpressaoNFCe::Criar(
        offline.Venda.Venda, Kestro::Teste::TerminalFiscalTeste, false, QUuid::createUuid());
    TReservaImpressaoNFCe reserva;
    ASSERT_EQ(impressao.Iniciar(doc, pedido, reserva).Situacao, ipIniciada);
    // The candidate is identified by the print request's key, as no sending attempt exists yet.
    EXPECT_EQ(Texto(QStringLiteral("select ID_TENT_IMPRESSAO from TB_PDV_ESTOQUE_CANDIDATO")), pedido.Chave);
    // A print that was only reserved may never have reached the customer; the confirmation that
    // follows is what makes the day open.
    EXPECT_FALSE(Consolidar(offline.Documento.ID));
    impressao.Confirmar(reserva);
    EXPECT_TRUE(Consolidar(offline.Documento.ID));
    EXPECT_EQ(Contar("TB_PDV_ESTOQUE_ITEM"), 3);
}

TEST_F(PosicaoEstoqueSC, ArquivoLePosicaoNuncaOSaldoAtual) {
    TPosicaoEstoqueSCFireDAC posicoes(FCenario->Conexao.get());
    const QString cnpj = Kestro::Teste::CNPJFiscalTeste;
    // Taken before the capture; the reads below use this time plus five seconds so that the file's
    // moment falls after the position.
    const QDateTime agora = QDateTime::currentDateTime();
    EXPECT_EQ(MensagemDaFalha([&] { (void)posicoes.LerParaArquivo(cnpj, agora, {}); }),
              QStringLiteral("Posicao nativa de estoque nao encontrada; nao e permitido usar o saldo atual como "
                             "abertura"));
    const TPosicaoEstoqueSC p = posicoes.Capturar(cnpj, 3);
    EXPECT_EQ(p.QuantidadeItens, 3);
    // Capturing again returns the position that already exists and does not take a new photograph.
    EXPECT_EQ(posicoes.Capturar(cnpj, 3).ID, p.ID);
    AlterarEstoque("-2.5");
    const QDateTime depois = agora.addSecs(5);
    // Products are requested as 2 and 1 but come back with 1 first, so the result does not follow
    // the order of the request. Its quantity is still 1, although the live balance is now -2.5.
    QList<TEstoqueArquivoSC> e2 = posicoes.LerParaArquivo(cnpj, depois, {2, 1});
    ASSERT_EQ(e2.size(), 2);
    EXPECT_EQ(e2[0].Codigo, QStringLiteral("1"));
    EXPECT_EQ(e2[0].Quantidade, Currency::FromInt(1));
    EXPECT_EQ(e2[0].PosicaoEstoque, p.CapturadaEm);
    // A requested product missing from the position raises an error, so the file cannot silently
    // lose a line.
    EXPECT_EQ(MensagemDaFalha([&] { (void)posicoes.LerParaArquivo(cnpj, depois, {4}); }),
              QStringLiteral("Produto 4 nao encontrado na posicao do estoque"));
    {
        // A read-write transaction passed in by the caller is refused, even though the read itself
        // changes nothing.
        BancoDados::TTransacao escrita = FCenario->Conexao->IniciarTransacao();
        EXPECT_EQ(MensagemDaFalha([&] { (void)posicoes.LerParaArquivo(cnpj, depois, {}, &escrita); }),
                  QStringLiteral("Leitura de estoque exige snapshot somente leitura"));
    }
    // Yesterday's position still opens a day without emission...
    FCenario->Dados.Sql(QStringLiteral("update TB_PDV_ESTOQUE_POSICAO set DIA = DIA - 1, CAPTURADA_EM = dateadd(-1 day "
                                       "to CAPTURADA_EM)"));
    // An empty product list means the whole position, here three items.
    EXPECT_EQ(posicoes.LerParaArquivo(cnpj, depois, {}).size(), 3);
    // ...but not one that already had a sale.
    auto envio = FCenario->Enviar();
    FCenario->Responder(envio, Autorizada());
    EXPECT_EQ(MensagemDaFalha([&] { (void)posicoes.LerParaArquivo(cnpj, depois, {}); }),
              QStringLiteral("Ja houve emissao ou resultado fiscal incerto no dia; nao e possivel inventar estoque "
                             "de abertura"));
    // A direct capture is refused for the same reason: after a sale the current balance no longer
    // is the opening one.
    EXPECT_EQ(MensagemDaFalha([&] { (void)posicoes.Capturar(cnpj, 3); }),
              QStringLiteral("Ja houve emissao ou resultado fiscal incerto no dia; nao e possivel inventar estoque "
                             "de abertura"));
}

TEST_F(PosicaoEstoqueSC, OutroEstadoNaoCaptura) {
    FCenario->Gateway.CodigoUF = 35;
    (void)FCenario->Enviar();
    // The attempt goes through as usual; only the photograph is left out when the issuer's state
    // code is 35, São Paulo, instead of Santa Catarina.
    EXPECT_EQ(Contar("TB_PDV_FISCAL_TENTATIVA"), 1);
    EXPECT_EQ(Contar("TB_PDV_ESTOQUE_CANDIDATO"), 0);
}

// Does without the fixture because the database must be closed here and handed to another process,
// which is then killed at the same point where the serialisation test interposes B.
TEST(CapturaEstoqueSCInterrompida, MortoAntesDoCommitNaoDeixaTentativaNemCandidata) {
    Kestro::Teste::TBancoTeste banco = Kestro::Teste::TBancoTeste::Novo(Kestro::Teste::ModeloEsquema());
    Kestro::Teste::TBancoFiscalTeste dados(banco.Parametros());
    SemearLojaSC(dados, 50);
    dados.SemearNumeracao(0);
    const Kestro::Teste::TVendaFiscalTeste venda = dados.VendaConcluida();
    dados.Fechar(); // the embedded engine holds the file for one process at a time
    const Kestro::Teste::TExecucaoArmada r = Kestro::Teste::ExecutarComPontoFalha(
        QStringLiteral("kestro_fiscal_files_captura_interrompida"), {banco.Caminho(), venda.Pendencia},
        QStringLiteral("fila.iniciar_tentativa"));
    // If the child had survived, the zero counts below would prove nothing, so the test stops here
    // and shows its output and the points it passed.
    ASSERT_TRUE(r.Morto) << r.Saida.toStdString() << r.Pontos.join(u' ').toStdString();
    // The prepared document was committed before; the attempt and its photograph died together.
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_FISCAL_DOCUMENTO"), QStringLiteral("ESTADO = 'PREPARADO'")), 1);
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_FISCAL_TENTATIVA")), 0);
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_ESTOQUE_CANDIDATO")), 0);
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_ESTOQUE_CAND_ITEM")), 0);
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_ESTOQUE_DISPENSA")), 0);
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
