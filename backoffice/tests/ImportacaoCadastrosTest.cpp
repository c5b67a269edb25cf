// The master-data load from the back office of the tests: the eleven table
// steps in one local transaction with their conversions, the refusals that
// write nothing, a failing step undoing every earlier one, the tax-reform
// batches, and the row-count control kept in step.
#include <gtest/gtest.h>

#include <QStringList>

#include "backoffice/StatusRetaguarda.h"
#include "backoffice/import/CargaRTC.h"
#include "backoffice/import/ConversaoCadastro.h"
#include "backoffice/import/ModuloImportacao.h"
#include "foundation/config/Embaralhador.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/SenhaArmazenada.h"
#include "foundation/database/Transacao.h"
#include "foundation/tablecontrol/ControleInclusaoExclusao.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/backoffice/RetaguardaTeste.h"
#include "testsupport/database/EsquemaTeste.h"

using namespace Kestro;
using namespace Kestro::PDV::IntegracaoRetaguarda;
using namespace Kestro::Teste;
using BancoDados::TConexao;
using BancoDados::TParametrosConexao;

namespace {

// The same key scrambles user 1's password in SetUp and reaches the load through Ambiente(). With
// two different values the load could not recover "1234", and the password check of the full load
// would fail.
const QString ChaveSenhas = QStringLiteral("chave-de-teste-das-senhas-da-retaguarda-0123456789abcd");

// Calls the conversion functions directly, without a database, so a wrong mapping shows up here
// before it blurs a result of the load tests below.
TEST(ConversaoCadastro, TabelasDeConversao) {
    // An empty regime falls to 3, the same as "N", and "SX" gives 1 like "S", so the extra letter
    // does not change the result.
    for (const auto& [regime, crt] :
         std::vector<std::pair<QString, int>>{{"S", 1}, {"E", 2}, {"M", 4}, {"N", 3}, {"", 3}, {"SX", 1}})
        EXPECT_EQ(ConverterRegimeTributario(regime), crt) << regime.toStdString();
    // Blanks around the type are ignored. "A" and an empty type both end as "S", while "V" passes
    // through unchanged.
    for (const auto& [tipo, local] :
         std::vector<std::pair<QString, QString>>{{"U", "O"}, {" U ", "O"}, {"V", "V"}, {"A", "S"}, {"", "S"}})
        EXPECT_EQ(ConverterTipoUsuario(tipo), local) << tipo.toStdString();
    // Only the capital "L" keeps a customer free here. A lower-case "l" or an empty status gives
    // "B", so a doubtful value blocks instead of releasing.
    EXPECT_EQ(ConverterSituacaoCliente("L"), "L");
    EXPECT_EQ(ConverterSituacaoCliente("l"), "B");
    EXPECT_EQ(ConverterSituacaoCliente(""), "B");
    // The person type sets the width: "F" pads with zeros to 11, so "123" gets eight of them, and
    // "J" pads to 14. Nothing is cut: 12 digits under "F" come back as they were.
    EXPECT_EQ(CompletarDocumento("123", "F"), "00000000123");
    EXPECT_EQ(CompletarDocumento("123", "J"), "00000000000123");
    EXPECT_EQ(CompletarDocumento("", "F"), "00000000000");
    EXPECT_EQ(CompletarDocumento("123456789012", "F"), "123456789012");
    // Unlike documents, telephones are forced to ten characters both ways. After trimming, the 12
    // digits lose their last two, and "12345" gains five leading zeros.
    EXPECT_EQ(CompletarTelefone(" 119876543210 "), "1198765432");
    EXPECT_EQ(CompletarTelefone("12345"), "0000012345");
    EXPECT_EQ(CriarParametrosVendaImportados(" S", "N ").VendaSemEstoque, "S");
    // One bad flag is enough to refuse the pair: an unknown letter, an empty text and a lower-case
    // "s" each raise the same message. There is no default for these two.
    for (const auto& [v, c] : std::vector<std::pair<QString, QString>>{{"X", "N"}, {"S", ""}, {"s", "N"}})
        EXPECT_RECUSA((void)CriarParametrosVendaImportados(v, c), EInvalidOpException,
                      "Confira os parametros de venda sem estoque e confirmacao de supervisor na retaguarda.");
    // Trimming has to come before cutting. The CRC loses its leading blank and then keeps 11
    // digits, "12345678901"; cut first, it would keep only ten. The 70-letter name stops at 60.
    TDadosContadorImportado c;
    c.Nome = QString(70, u'N');
    c.CRC = QStringLiteral(" 123456789012345 ");
    c.CNPJ = QStringLiteral(" 12345678000195 ");
    const TDadosContadorImportado n = NormalizarContadorImportado(c);
    EXPECT_EQ(n.Nome.size(), 60);
    EXPECT_EQ(n.CRC, "12345678901");
    EXPECT_EQ(n.CNPJ, "12345678000195");
    // The input is in nanoseconds. 3723 seconds are 1 h, 2 min and 3 s. 90061.5 seconds are one
    // day plus 3661.5 seconds, so the day and a seven-digit fraction appear, which the shorter
    // values leave out.
    EXPECT_EQ(FormatarDuracaoEtapa(0), "00:00:00");
    EXPECT_EQ(FormatarDuracaoEtapa(3723'000'000'000LL), "01:02:03");
    EXPECT_EQ(FormatarDuracaoEtapa(90061'500'000'000LL), "1.01:01:01.5000000");
}

// Seeds a small back office whose rows each exercise a conversion or an edge case. A test alters
// FRet, runs a load through Modulo() and reads the outcome from FLocal.
class ImportacaoCadastros : public FixtureRetaguarda {
public:
    void SetUp() override {
        // Must run first: the statements below use FRet and FLocal, and they update a user 1 that
        // this method never inserts.
        FixtureRetaguarda::SetUp();
        // The e-mail is 290 letters plus "@loja.com", long enough to reveal a cut. The two sale
        // flags differ, "N" and "S", so swapping them would be noticed.
        Executar(
            *FRet,
            QStringLiteral(
                "insert into TBEMPRESA (EMP_IDEMPRESA, EMP_CNPJCPF, EMP_RAZAOSOCIAL, EMP_NOMEFANTASIA, EMP_UF, "
                "EMP_CEP, "
                "EMP_EMAIL, EMP_REGIMETRIBUTARIO, EMP_VENDESEMESTOQUE, EMP_CONFIRMASUPERVISOR) values (1, "
                "'12345678000195', 'LOJA TESTE LTDA', 'LOJA TESTE', 'SP', '01001000', '%1@loja.com', 'M', 'N', 'S')")
                .arg(QString(290, u'e')));
        Executar(*FRet, QStringLiteral("insert into TB_CONTADOR (ID_CONTADOR, NOME, NUMERO, UF) values (1, 'CONTADOR', "
                                       "'10', 'SP')"));
        // User 1 gets a password the load can decode, the counterpart of user 2 below.
        Executar(*FRet, QStringLiteral("update TBUSUARIO set USU_TIPO = 'U', USU_SENHA = '%1' where USU_IDUSUARIO = 1")
                            .arg(PDV::Infraestrutura::EmbaralharTextoHex(0, "1234", ChaveSenhas)));
        // "naohexa" is not hexadecimal text, so it stands for a password that cannot be decoded.
        // The blanks around the name check trimming.
        Executar(*FRet, QStringLiteral("insert into TBUSUARIO (USU_IDUSUARIO, USU_APELIDO, USU_TIPO, USU_SENHA) "
                                       "values (2, ' GERENTE ', 'A', 'naohexa')"));
        // The waiter's password is stored plainly here, with blanks around it, and must later
        // match as "77".
        Executar(*FRet, QStringLiteral("insert into TB_GARCOM (ID_GARCOM, NOME, SENHA, PODE_CANCELAR, PODE_TRANSFERIR, "
                                       "PODE_REIMPRIMIR) values (1, ' JOAO ', ' 77 ', 'S', 'N', 'S')"));
        Executar(
            *FRet,
            QStringLiteral(
                "insert into TBFINALIZADORA (FIN_IDFINALIZADORA, FIN_TIPO, FIN_DESCRICAO, FIN_GAVETA, FIN_SUPERVISOR, "
                "FIN_TEF, FIN_TROCO, FIN_TROCOMAXIMO, FIN_SOLCLIENTE, FIN_IDPGTO_NFCE) values "
                "(1, '1', ' DINHEIRO ', 'S', 'N', 'N', 'S', 100.5, 'N', 1)"));
        Executar(*FRet, QStringLiteral("insert into TBPARCELAMENTO values (1, '3X', 'N', 'N', 3, 30)"));
        // Customer 1 is free, with a short document and a telephone that is too long. Customer 2
        // has the lower-case status and a telephone that is too short.
        Cliente(1, "L", "F", "123", " 119876543210 ");
        Cliente(2, "l", "J", "123", "12345");
        // One product for each tax type. Products 1 and 3 have no classification and so need the
        // default, while product 2 brings its own.
        Produto(1, "T", "18", "");
        Produto(2, "F", "18", "000002");
        Produto(3, "I", "0", "");
        // Three codes for three products: one of 14 characters, one without a unit that the load
        // must skip, and one with a multiplier other than 1.
        Executar(*FRet, QStringLiteral("insert into TBEAN values (1, '12345678901234', 'UN', 1)"));
        Executar(*FRet, QStringLiteral("insert into TBEAN values (2, '7891234567895', '', 1)"));
        Executar(*FRet, QStringLiteral("insert into TBEAN values (3, '7891234567896', 'CX', 6)"));
        Executar(*FRet, QStringLiteral("insert into TB_PRODUTO_REFERENCIA values (1, ' REF-1 ')"));
        // Has to follow Produto(1), which passes the grid identifier 5000000001. That number does
        // not fit in 32 bits. The two trailing blanks of the colour are deliberate data.
        Executar(*FRet, QStringLiteral("update TB_PRODUTO_GRADE set COR = 'AZUL CELESTE  ', TAMANHO = 'GG' "
                                       "where ID_GRADE = 5000000001"));
        Executar(*FRet,
                 QStringLiteral("insert into TB_IBPT (TABELA, CODIGO, EX, CEST, ALI_NACIONAL, ALI_IMPORTADO, "
                                "ALI_ESTADUAL, ALI_MUNICIPAL) values (0, '22021000', '', '0300100', 10, 20, 18, 0)"));
        Executar(*FRet,
                 QStringLiteral("insert into TB_IBPT_TABELA values (1, '2026-01-01', '2026-06-30', 'ABC', '26.1', "
                                "'IBPT')"));
        Rtc();
        // A customer the back office no longer sends.
        Executar(*FLocal,
                 QStringLiteral("insert into TB_CLIENTE (ID_CLIENTE, NOME, SITUACAO) values (9, 'ANTIGO', 'L')"));
        // The fixture keeps its own pointer to the control that Ambiente() hands to the load, so a
        // test can question the same object afterwards.
        FControle = std::make_shared<PDV::Fiscal::TControleInEx>(QStringLiteral("0123456789"));
    }

    // The first arg call fills both places of %1, giving " CLIENTE 1 " with blanks to trim. The
    // second fills the other four in a single pass, so a percent sign inside a value would not be
    // expanded again.
    void Cliente(int id, const char* situacao, const char* tipo, const char* doc, const char* fone) {
        Executar(*FRet, QStringLiteral("insert into TB_CLIENTE_RETAGUARDA (CODIGO, SITUACAO, NOME, TPPESSOA, CPFCNPJ, "
                                       "FONE, VLRLIMITE) values (%1, '%2', ' CLIENTE %1 ', '%3', '%4', '%5', 150.25)")
                            .arg(id)
                            .arg(situacao, tipo, doc, fone));
    }
    // The three reform rates are fixed at 5, unlike the rates of the rule in Rtc(), so a test can
    // tell whether a product kept its own values or took those of the rule.
    void Produto(int id, const char* tributacao, const char* imposto, const char* classe) {
        Executar(*FRet, QStringLiteral("insert into TB_PRODUTO_RETAGUARDA (CODIGO, DESCRICAO, UNIDADE, TPTRIBUTACAO, "
                                       "IMPOSTO, VLRVENDA, IDDEPARTAMENTO, DEPARTAMENTO, IDSECAO, SECAO, CCLASSTRIB, "
                                       "ALIQ_CBS, ALIQ_IBSMUN, ALIQ_IBSUF, SECAO_MENSAGEM) values (%1, ' PRODUTO %1 ', "
                                       "'UN', '%2', %3, 9.9, 12, ' BEBIDAS ', 3, 'FRIOS', '%4', 5, 5, 5, 'MENSAGEM')")
                            .arg(id)
                            .arg(tributacao, imposto, classe));
        // Only product 1 receives a grid identifier; the others pass 0.
        InserirProdutoRetaguarda(*FRet, id, id == 1 ? 5000000001LL : 0);
    }
    // Deletes before inserting, so a test can call it again to change the CBS rate. The rule and
    // the classification must share the code 000001, or the load is refused.
    void Rtc(const char* aliquota = "0.9") {
        Executar(*FRet, QStringLiteral("delete from TB_RTC_CLASSIFICACAO"));
        Executar(*FRet, QStringLiteral("delete from TB_RTC_REGRA"));
        Executar(*FRet, QStringLiteral("insert into TB_RTC_CLASSIFICACAO (CCLASSTRIB, CST_IBSCBS, DESCRICAO, IND_NFCE) "
                                       "values ('000001', '000', 'TRIBUTACAO INTEGRAL', '1')"));
        Executar(*FRet, QStringLiteral("insert into TB_RTC_REGRA (CCLASSTRIB, CST_IBSCBS, DT_INI_VIGENCIA, ALIQ_IBSUF, "
                                       "ALIQ_CBS, IND_MONOFASICO, CBS_PENDENTE) values ('000001', '000', "
                                       "'2026-01-01 00:00:00', 0.1, %1, 'N', 'N')")
                            .arg(QString::fromLatin1(aliquota)));
    }

    // The callbacks capture the fixture and write to its log and counter, so a module built from
    // this must not outlive the test.
    TAmbienteImportacao Ambiente() {
        TAmbienteImportacao a;
        a.NumeroTerminal = [] { return 1; };
        a.RegistrarLog = [this](const QString& t) { FLog << t; };
        a.RegistrarLeitura = [this] { ++FLeituras; };
        a.ChaveSessao = QStringLiteral("K7pdv1");
        a.ChaveSenhas = ChaveSenhas;
        a.Controle = FControle;
        return a;
    }
    // Each call builds a new module, so what carries over from one load to the next in a test is
    // the databases and the fixture's own members.
    std::unique_ptr<TDtmAutomacaoImportar> Modulo() {
        auto m = std::make_unique<TDtmAutomacaoImportar>(Ambiente());
        const TParametrosConexao local = FLocalBanco.Parametros(), ret = FRetParametros;
        // Replaces the connection settings with those of the test: true selects the back office,
        // false the local database. The parameters are captured by value because the function
        // outlives these locals.
        m->ConfigurarCapturaConexoes([local, ret](TParametrosConexao& p, bool r) { p = r ? ret : local; });
        return m;
    }
    // Reads over the fixture's connection and not the one the load opens, so checks made after a
    // load see what it committed.
    int Local(const QString& sql) { return Contagem(*FLocal, sql); }
    QString Texto(const QString& sql) { return ValorConsulta(*FLocal, sql).ComoTexto(); }
    // Searches for a fragment, so text around it in the log line does not matter. FLog gathers the
    // lines of every load in the test, not just the last.
    bool LogContem(const QString& trecho) const {
        for (const QString& l : FLog)
            if (l.contains(trecho)) return true;
        return false;
    }
    // The failure flag of terminal 1, the number Ambiente() reports: 1 after a refused load, 0
    // after a good one.
    int FalhaCarga() {
        return Local(QStringLiteral("select FALHA_CARGA from TB_PDV_RETAGUARDA_STATUS where ID_TERMINAL = 1"));
    }

    QStringList FLog;
    // Raised by the RegistrarLeitura callback. It separates a normal load, which counts one
    // reading, from refused and detached loads, which count none.
    int FLeituras = 0;
    std::shared_ptr<PDV::Fiscal::TControleInEx> FControle;
};

TEST_F(ImportacaoCadastros, CargaCompletaGravaCadaTabelaComSuasConversoes) {
    // The load's local connection carries the terminal's session key.
    Executar(*FLocal, QStringLiteral("create exception EX_TESTE_CHAVE 'sem chave de sessao'"));
    // "is distinct from" also catches a context variable that was never set. A plain comparison
    // with null would yield null, and the write would pass without a key.
    Executar(*FLocal, QStringLiteral("create trigger TG_TESTE_CHAVE for TB_EMPRESA before insert or update as begin "
                                     "if (rdb$get_context('USER_SESSION', 'kestro_key') is distinct from 'K7pdv1') "
                                     "then exception EX_TESTE_CHAVE; end"));
    auto m = Modulo();
    m->AtualizarTudo();

    // Company: taken as read, the 300-character e-mail whole, regime M is CRT 4.
    EXPECT_EQ(Texto("select EMAIL from TB_EMPRESA where ID_EMPRESA = 1"), QString(290, u'e') + "@loja.com");
    EXPECT_EQ(Local("select CRT from TB_EMPRESA where ID_EMPRESA = 1"), 4);
    // "N" is the sale without stock and "S" the supervisor confirmation, in that order.
    EXPECT_EQ(Texto("select VENDA_QTDE_ZERO || CONFIRMA_SUPERVISOR from TB_ECF_PARAMETRO where ID_PARAMETRO = 1"),
              "NS");
    EXPECT_EQ(Texto("select UF from TB_CONTADOR where ID_CONTADOR = 1"), "SP");
    // Users: types converted, passwords only in the stored form.
    EXPECT_EQ(Texto("select TIPO from TB_USUARIO where ID_USUARIO = 1"), "O");
    EXPECT_EQ(Texto("select TIPO || '|' || NOME from TB_USUARIO where ID_USUARIO = 2"), "S|GERENTE");
    // The stored form is compared through SenhaConfere and not by equality, since an argon2id hash
    // carries a salt. The match with "1234" also proves that the scrambled text was decoded first.
    const QString senha1 = Texto("select SENHA from TB_USUARIO where ID_USUARIO = 1");
    EXPECT_TRUE(senha1.startsWith("$argon2id$"));
    EXPECT_TRUE(SenhaConfere(senha1, "1234"));
    // A password that cannot be decoded must not open the account with an empty entry, nor with
    // the raw text from the back office.
    const QString senha2 = Texto("select SENHA from TB_USUARIO where ID_USUARIO = 2");
    EXPECT_FALSE(SenhaConfere(senha2, ""));
    EXPECT_FALSE(SenhaConfere(senha2, "naohexa"));
    EXPECT_TRUE(SenhaConfere(Texto("select SENHA from TB_GARCOM where ID_GARCOM = 1"), "77"));
    EXPECT_EQ(Texto("select NOME || PODE_CANCELAR || PODE_TRANSFERIR from TB_GARCOM"), "JOAOSN");
    EXPECT_EQ(Texto("select DESCRICAO || '|' || TIPO || '|' || VL_MAXIMO_TROCO from TB_FINALIZADORA "
                    "where ID_FINALIZADORA = 1"),
              "DINHEIRO|1|100.50");
    EXPECT_EQ(Local("select QT_PARCELA from TB_PARCELAMENTO where ID_PARCELAMENTO = 1"), 3);
    // Customers: documents and telephones padded, "l" blocked, the missing one blocked.
    EXPECT_EQ(Texto("select SITUACAO || '|' || NOME || '|' || CPF_CNPJ || '|' || TELEFONE || '|' || TIPO_PESSOA "
                    "from TB_CLIENTE where ID_CLIENTE = 1"),
              "L|CLIENTE 1|00000000123|1198765432|F");
    EXPECT_EQ(Texto("select SITUACAO || '|' || CPF_CNPJ || '|' || TELEFONE from TB_CLIENTE where ID_CLIENTE = 2"),
              "B|00000000000123|0000012345");
    EXPECT_EQ(Texto("select SITUACAO from TB_CLIENTE where ID_CLIENTE = 9"), "B");
    // Products: tax codes, classification defaults, department code as text.
    EXPECT_EQ(Texto("select ALIQUOTA_TIPO || '|' || ALIQUOTA_VALOR || '|' || CCLASSTRIB || '|' || ALIQ_CBS || '|' || "
                    "ALIQ_IBSMUN || '|' || ALIQ_IBSUF from TB_PRODUTO where ID_PRODUTO = 1"),
              "T |18.00|000001|0.9000|0.0000|0.1000");
    // Type "F" becomes "FF" and its 18 turns into 0.00. No rule exists for 000002, and the product
    // keeps its own rate of 5.
    EXPECT_EQ(Texto("select ALIQUOTA_TIPO || '|' || ALIQUOTA_VALOR || '|' || CCLASSTRIB || '|' || ALIQ_CBS "
                    "from TB_PRODUTO where ID_PRODUTO = 2"),
              "FF|0.00|000002|5.0000");
    EXPECT_EQ(Texto("select ALIQUOTA_TIPO from TB_PRODUTO where ID_PRODUTO = 3"), "II");
    EXPECT_EQ(Texto("select DEPARTAMENTO || '|' || DESCRICAO_DEPARTAMENTO || '|' || SECAO || '|' || MENSAGEM_SECAO || "
                    "'|' || DESCRICAO || '|' || ATIVO from TB_PRODUTO where ID_PRODUTO = 1"),
              "12|BEBIDAS|3|MENSAGEM|PRODUTO 1|S");
    // EAN: 14 characters accepted, the empty unit skipped.
    EXPECT_EQ(Texto("select list(ID_PRODUTO || ':' || EAN || ':' || UNIDADE || ':' || MULTIPLICADOR, ' ') from "
                    "(select * from TB_PRODUTO_EAN order by ID_PRODUTO)"),
              "1:12345678901234:UN:1 3:7891234567896:CX:6");
    EXPECT_TRUE(LogContem("GTIN: Atualizados 2 registro(s)."));
    EXPECT_EQ(Texto("select REFERENCIA from TB_PRODUTO_REFERENCIA where ID_PRODUTO = 1"), "REF-1");
    // The grid: a 64-bit identifier and the colour with its trailing blanks.
    EXPECT_EQ(Texto("select '[' || COR || ']' || TAMANHO || '|' || QT_ENTRADAS from TB_PRODUTO_GRADE "
                    "where ID_GRADE = 5000000001"),
              "[AZUL CELESTE  ]GG|10.0000");
    EXPECT_EQ(Texto("select ALIQ_ESTADUAL || '|' || CEST from TB_IBPT where CODIGO = '22021000'"), "18.0000|0300100");
    EXPECT_EQ(Texto("select VERSAO from TB_IBPT_TABELA where ID = 1"), "26.1");
    EXPECT_EQ(Local("select count(*) from TB_PDV_RTC_LOTE where ORIGEM = 'R' and ATIVO = 'S'"), 1);

    // The summary is held by the module, which is why this test keeps it in a variable. Products
    // come before customers, with CR LF between the lines.
    const auto& resumo = m->ResumoUltimaCarga();
    EXPECT_EQ(resumo.Sucessos, 5);
    EXPECT_EQ(resumo.Total, 5);
    EXPECT_EQ(resumo.Ocorrencias, "3 produto(s) atualizado(s).\r\n2 cliente(s) atualizado(s).");
    EXPECT_EQ(FalhaCarga(), 0);
    EXPECT_EQ(FLeituras, 1);
    // Two records, not three: blocking customer 9 is not counted as an update.
    EXPECT_TRUE(LogContem(" - tb_cliente: Atualizados 2 registro(s)."));
    // The control counts the products the load inserted.
    EXPECT_TRUE(FControle->VerificarTabela(*FLocal, "TB_PRODUTO"));
}

TEST_F(ImportacaoCadastros, CatalogoVazioNadaGrava) {
    // The products remain in the table, but with a zero price none of them is taken, so the
    // catalogue counts as empty.
    Executar(*FRet, QStringLiteral("update TB_PRODUTO_RETAGUARDA set VLRVENDA = 0"));
    EXPECT_RECUSA(Modulo()->AtualizarTudo(), EInvalidOpException,
                  "A retaguarda retornou um cadastro de produtos vazio.");
    // A price is restored so that the second load gets past the product check and stops at the
    // customers instead.
    Executar(*FRet, QStringLiteral("update TB_PRODUTO_RETAGUARDA set VLRVENDA = 1"));
    Executar(*FRet, QStringLiteral("delete from TB_CLIENTE_RETAGUARDA"));
    EXPECT_RECUSA(Modulo()->AtualizarTudo(), EInvalidOpException,
                  "A retaguarda retornou um cadastro de clientes vazio.");
    EXPECT_EQ(Local("select count(*) from TB_PRODUTO"), 0);
    // Customers missing from the back office get blocked, so accepting an empty list would block
    // them all. Customer 9 still being free shows that this did not happen.
    EXPECT_EQ(Texto("select SITUACAO from TB_CLIENTE where ID_CLIENTE = 9"), "L");
    EXPECT_EQ(FalhaCarga(), 1);
    EXPECT_EQ(FLeituras, 0);
}

TEST_F(ImportacaoCadastros, EtapaQueFalhaDesfazAsAnteriores) {
    // A first load, then a failing one must leave it whole.
    Modulo()->AtualizarTudo();
    // These two changes are the trace to look for: if either reached the local database, the
    // failed load was not undone as a whole.
    Executar(*FRet, QStringLiteral("update TBEMPRESA set EMP_RAZAOSOCIAL = 'OUTRA'"));
    Executar(*FRet, QStringLiteral("update TBUSUARIO set USU_TIPO = 'V'"));
    Executar(*FLocal, QStringLiteral("create exception EX_TESTE_CLIENTE 'cliente recusado'"));
    // Refuses only free customers. Customer 1 arrives with "L" and sets it off, so the error is
    // raised by the database in the middle of the load.
    Executar(*FLocal, QStringLiteral("create trigger TG_TESTE_CLIENTE for TB_CLIENTE before insert or update as "
                                     "begin if (new.SITUACAO = 'L') then exception EX_TESTE_CLIENTE; end"));
    EXPECT_THROW(Modulo()->AtualizarTudo(), BancoDados::EBancoDados);
    EXPECT_EQ(Texto("select RAZAO_SOCIAL from TB_EMPRESA"), "LOJA TESTE LTDA");
    EXPECT_EQ(Texto("select TIPO from TB_USUARIO where ID_USUARIO = 1"), "O");
    EXPECT_EQ(Texto("select SITUACAO from TB_CLIENTE where ID_CLIENTE = 1"), "L");
    EXPECT_TRUE(LogContem("ERRO \"TdtmAtualizarDados.AtualizarClientes\": "));
    // The flag is 1 although everything else was rolled back, so it cannot depend on the
    // transaction of the load.
    EXPECT_EQ(FalhaCarga(), 1);
}

TEST_F(ImportacaoCadastros, RecusasDaRetaguardaDesfazemACarga) {
    // An empty Mensagem means that any standard exception will do, as the wording then belongs to
    // the database.
    struct TCaso {
        QString Sql, Mensagem;
    };
    // Each statement spoils one thing in an otherwise good back office. Renaming the
    // classification to 000009 leaves the rule for 000001 without a partner. The single-phase
    // parameter starts on 2026-02-01, while the only rule for its class starts on 2026-01-01.
    const std::vector<TCaso> casos = {
        {"update TBEAN set EAN_CODEAN = '123456789012345' where EAN_IDPRODUTO = 3", "EAN excede 14 caracteres."},
        {"update TBEMPRESA set EMP_IDEMPRESA = 2", "Empresa principal ausente na retaguarda."},
        {"update TBEMPRESA set EMP_VENDESEMESTOQUE = 'X'",
         "Confira os parametros de venda sem estoque e confirmacao de supervisor na retaguarda."},
        {"update TB_RTC_CLASSIFICACAO set CCLASSTRIB = '000009'", "Regra RTC sem classificacao correspondente: 000001"},
        {"insert into TB_RTC_MONO_REGRA (CCLASSTRIB, DT_INI_VIGENCIA, COD_ANP) values ('000001', '2026-02-01', 1)",
         "Parametro monofasico RTC sem regra correspondente: 000001"},
        // Longer than the local column: the database refuses it in the products step.
        {"update TB_PRODUTO_RETAGUARDA set NCM = '123456789012345' where CODIGO = 2", ""},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.Sql.toStdString());
        Executar(*FRet, c.Sql);
        try {
            Modulo()->AtualizarTudo();
            ADD_FAILURE() << "a carga foi aceita";
        } catch (const std::exception& e) {
            if (!c.Mensagem.isEmpty()) {
                EXPECT_EQ(MensagemExcecao(e), c.Mensagem);
            }
        }
        // The local tables start empty, so zero rows after each case means that not even the steps
        // before the refusal left anything.
        EXPECT_EQ(Local("select count(*) from TB_PRODUTO"), 0);
        EXPECT_EQ(Local("select count(*) from TB_EMPRESA"), 0);
        EXPECT_EQ(Local("select count(*) from TB_PDV_RTC_LOTE"), 0);
        EXPECT_EQ(FalhaCarga(), 1);
        // Rebuilds the databases so that the next case does not inherit this damage. The closing
        // SetUp also pairs with the TearDown that the framework runs after the test.
        TearDown();
        SetUp();
    }
}

TEST_F(ImportacaoCadastros, LoteRTCIgualMantemOAtivoEDiferentePublicaOutro) {
    // An active batch of another origin, "W". Publishing and retiring "R" batches must leave it
    // alone, which the last check confirms.
    Executar(*FLocal, QStringLiteral("insert into TB_PDV_RTC_LOTE (ID, ORIGEM, ATIVO) values "
                                     "('WWWWWWWW-0000-0000-0000-000000000000', 'W', 'S')"));
    Modulo()->AtualizarTudo();
    // Identifier and publication time are joined, so equality after the second load proves that
    // the same batch stayed, neither replaced nor published again.
    const QString primeiro = Texto("select ID || '|' || PUBLICADO_EM from TB_PDV_RTC_LOTE where ORIGEM = 'R'");
    // Stops the test if no batch was found, because the identifier is needed again below.
    ASSERT_EQ(primeiro.section('|', 0, 0).size(), 36);
    Modulo()->AtualizarTudo();
    EXPECT_EQ(Local("select count(*) from TB_PDV_RTC_LOTE where ORIGEM = 'R'"), 1);
    EXPECT_EQ(Texto("select ID || '|' || PUBLICADO_EM from TB_PDV_RTC_LOTE where ORIGEM = 'R'"), primeiro);

    // A single different rate, 0.8 for 0.9, is enough to count as new content.
    Rtc("0.8");
    Modulo()->AtualizarTudo();
    // The earlier batch is kept and only made inactive, so there are two rows and just the new one
    // supplies the active rate.
    EXPECT_EQ(Local("select count(*) from TB_PDV_RTC_LOTE where ORIGEM = 'R'"), 2);
    EXPECT_EQ(Texto("select ATIVO from TB_PDV_RTC_LOTE where ID = '" + primeiro.section('|', 0, 0) + "'"), "N");
    EXPECT_EQ(Texto("select r.ALIQ_CBS from TB_PDV_RTC_REGRA r join TB_PDV_RTC_LOTE l on l.ID = r.ID_LOTE "
                    "where l.ORIGEM = 'R' and l.ATIVO = 'S'"),
              "0.8000");
    EXPECT_EQ(Texto("select ATIVO from TB_PDV_RTC_LOTE where ORIGEM = 'W'"), "S");
}

TEST_F(ImportacaoCadastros, CargaDestacadaNaoRegistraLeituraEExigeTerminal) {
    // Terminal 0 is refused on creation, before any load starts.
    EXPECT_RECUSA(TDtmAutomacaoImportar::CreateDestacado(FLocalBanco.Parametros(), FRetParametros, 0, Ambiente()),
                  EArgumentException, "Terminal da carga invalido");
    // The checks below read the result at once, so they rely on this call returning only when the
    // load has finished.
    TDtmAutomacaoImportar::ImportarEmSegundoPlano(FLocalBanco.Parametros(), FRetParametros, 1, Ambiente());
    EXPECT_EQ(Local("select count(*) from TB_PRODUTO"), 3);
    EXPECT_EQ(FLeituras, 0);
    EXPECT_EQ(FalhaCarga(), 0);
}

class CargaInterrompida : public ImportacaoCadastros {
protected:
    // FRet stays open here while the child process reads the same back-office database. Only the
    // local one is closed and handed over.
    bool RetaguardaRemota() const override { return true; }
};

TEST_F(CargaInterrompida, FilhoMortoNaEtapaDosProdutosPreservaOsCadastrosAnteriores) {
    Modulo()->AtualizarTudo();
    // A snapshot of all products in a fixed order, compared as one text after the interruption.
    const QString antes = Texto("select list(ID_PRODUTO || ATIVO || DESCRICAO, ',') from "
                                "(select * from TB_PRODUTO order by ID_PRODUTO)");
    Executar(*FRet, QStringLiteral("update TB_PRODUTO_RETAGUARDA set DESCRICAO = 'NOVA'"));
    Executar(*FRet, QStringLiteral("update TBEMPRESA set EMP_RAZAOSOCIAL = 'OUTRA'"));
    // The embedded local database is held by one process at a time.
    FLocal->Fechar();
    // The helper program receives the local database, then the database, user and password of the
    // back office, in that order. It is to die at the named point, with a product already written
    // but the load not committed.
    const TExecucaoArmada r = ExecutarComPontoFalha(
        QStringLiteral("kestro_backoffice_carga_interrompida"),
        {FLocalBanco.Parametros().Banco, FRetParametros.Banco, FRetParametros.Usuario, FRetParametros.Senha},
        QStringLiteral("importacao.produto_gravado"));
    // Without a real death the rest would prove nothing: a child that finished or failed in the
    // ordinary way would not test the recovery.
    ASSERT_TRUE(r.Morto) << r.Saida.toStdString();
    // Reopening is possible because the child is gone. Firebird treats the transaction it left
    // behind as rolled back.
    FLocal->Abrir();
    EXPECT_EQ(Texto("select list(ID_PRODUTO || ATIVO || DESCRICAO, ',') from "
                    "(select * from TB_PRODUTO order by ID_PRODUTO)"),
              antes);
    // The company change belongs to the same transaction as the products, so it must have vanished
    // with them.
    EXPECT_EQ(Texto("select RAZAO_SOCIAL from TB_EMPRESA"), "LOJA TESTE LTDA");
    // The next load goes through.
    Modulo()->AtualizarTudo();
    // "NOVA" arriving now shows that the dead process left no lock or half-done state to hinder a
    // later load.
    EXPECT_EQ(Texto("select DESCRICAO from TB_PRODUTO where ID_PRODUTO = 1"), "NOVA");
}

} // namespace
