// The demonstration shop on a real database: what it creates, the passwords
// as the operator check reads them, never over a company, nothing half-written.
#include <gtest/gtest.h>

#include <QFile>

#include "composition/LojaDemonstracao.h"
#include "foundation/database/Transacao.h"
#include "nfce/document/ValidadorDocumentos.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/environment/ConexaoTeste.h"

using namespace Kestro;
using namespace Kestro::PDV::Composicao;
using Kestro::BancoDados::TTransacao;
using Kestro::Teste::TConexaoTeste;

namespace {

// Reads one value as text in a read-only transaction of its own, opened at each call, so it sees
// what was committed just before. Counts are therefore compared as text, such as "20".
QString Valor(BancoDados::TConexao& c, const QString& sql) {
    TTransacao tx = c.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    return tx.ConsultarValor(sql).ComoTexto();
}

// Both passwords mix upper and lower case on purpose: one check below signs in with the case
// swapped, and the search of the database file needs a typed form and an upper case form that
// differ.
const TSenhasDemonstracao Senhas{QStringLiteral("op12-Caixa"), QStringLiteral("Sup-99-Gerente")};

} // namespace

TEST(LojaDemonstracao, CriaEmpresaTerminalUsuariosEProdutosNumBancoSemEmpresa) {
    TConexaoTeste t;
    t.Iniciar();
    BancoDados::TConexao& c = *t.Modulo->ConexaoDatasets();
    ASSERT_FALSE(EmpresaCadastrada(c));
    const QString pasta = Kestro::Teste::NovaPastaTemporaria();
    CriarLojaDemonstracao(c, 7, Senhas, pasta);

    EXPECT_TRUE(EmpresaCadastrada(c));
    EXPECT_EQ(Valor(c, QStringLiteral("select RAZAO_SOCIAL || '|' || CNPJ from TB_EMPRESA")),
              QStringLiteral("LOJA DEMONSTRACAO|11222333000181"));
    EXPECT_TRUE(PDV::Fiscal::NFe::ValidarCNPJ(QStringLiteral("11222333000181")));
    // The print port is a text file in the folder passed to the creation, so the path expected
    // here is built from the same `pasta`.
    EXPECT_EQ(Valor(c, QStringLiteral(
                           "select APP_TIPO || '|' || IMP_PORTA from TB_ECF_CONFIGURACAO where ID_CONFIGURACAO = 7")),
              QStringLiteral("NAO_FISCAL|FILE:") + pasta + QStringLiteral("/impressao-demonstracao.txt"));
    // PIX is the payment screen's PIX (type 8, NFC-e code 17) over the shop's key.
    EXPECT_EQ(
        Valor(c, QStringLiteral("select TIPO || '|' || ID_PGTO_NFCE from TB_FINALIZADORA where DESCRICAO = 'PIX'")),
        QStringLiteral("8|17"));
    EXPECT_EQ(Valor(c, QStringLiteral("select PIX_CHAVE from TB_ECF_CONFIGURACAO where ID_CONFIGURACAO = 7")),
              QStringLiteral("11222333000181"));
    EXPECT_EQ(Valor(c, QStringLiteral("select count(*) from TB_PRODUTO")), QStringLiteral("20"));
    EXPECT_EQ(Valor(c, QStringLiteral("select count(*) from TB_PRODUTO where PESADO = 'S' and UNIDADE = 'KG'")),
              QStringLiteral("1"));
    const QStringList codigos = CodigosProdutosDemonstracao();
    ASSERT_EQ(codigos.size(), 20);
    // Each code must have 13 digits and a valid GTIN check digit, and must be in the table exactly
    // once. A code missing from the table gives 0 and a repeated one gives 2 or more.
    for (const QString& ean : codigos) {
        EXPECT_EQ(ean.size(), 13) << ean.toStdString();
        EXPECT_TRUE(PDV::Fiscal::NFe::ValidarGTIN(ean)) << ean.toStdString();
        EXPECT_EQ(Valor(c, QStringLiteral("select count(*) from TB_PRODUTO_EAN where EAN = '%1'").arg(ean)),
                  QStringLiteral("1"));
    }

    // The operator and the supervisor sign in with the passwords given (the check ignores case).
    const int operador = Valor(c, QStringLiteral("select ID_USUARIO from TB_USUARIO where TIPO = 'O'")).toInt();
    const int supervisor = Valor(c, QStringLiteral("select ID_USUARIO from TB_USUARIO where TIPO = 'S'")).toInt();
    EXPECT_EQ(t.Modulo->ConferirSenhaOperador(operador, QStringLiteral("OP12-caixa")), 2);
    // The supervisor's password on the operator's user gives 1 and not the 2 of the operator's
    // own. The supervisor check, two lines down, gives the operator 0 even with the operator's
    // right password.
    EXPECT_EQ(t.Modulo->ConferirSenhaOperador(operador, QStringLiteral("Sup-99-Gerente")), 1);
    EXPECT_EQ(t.Modulo->ConferirSenhaSupervisor(supervisor, QStringLiteral("Sup-99-Gerente")), 2);
    EXPECT_EQ(t.Modulo->ConferirSenhaSupervisor(operador, QStringLiteral("op12-Caixa")), 0);
    EXPECT_EQ(t.Modulo->GetIDFinalizadora(QStringLiteral("Dinheiro")), 1);

    // The database file holds the stored form only. A text written in clear
    // after the passwords shows the file is read with every write in it.
    t.Sql(QStringLiteral("update TB_EMPRESA set EMAIL = 'marcador-em-claro@loja.invalid'"));
    // The module is released before the file is read, so that its connection no longer holds
    // writes back. The path is still available because it belongs to `t.Banco`, not to the module.
    t.Modulo.reset();
    QFile arquivo(t.Banco.Caminho());
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QByteArray bytes = arquivo.readAll();
    EXPECT_TRUE(bytes.contains("marcador-em-claro@loja.invalid"));
    // The check ignores case, so a password could also have been kept folded to upper case. Both
    // the typed and the upper case form are searched for.
    for (const QString& senha : {Senhas.Operador, Senhas.Supervisor})
        for (const QString& forma : {senha, senha.toUpper()})
            EXPECT_FALSE(bytes.contains(forma.toLatin1())) << forma.toStdString();
    // The prefix of an Argon2id hash in its usual text form, version 19. It shows that a hash was
    // stored, and not just that the clear text is absent.
    EXPECT_TRUE(bytes.contains("$argon2id$v=19$"));
}

TEST(LojaDemonstracao, NuncaNumBancoComEmpresaENadaFicaPelaMetade) {
    {
        TConexaoTeste t;
        t.Iniciar();
        // A company is in place before the creation starts, which is the condition the refusal
        // below names. Both counts of 0 after it show that the refusal came before products or
        // users were left behind.
        t.Sql(QStringLiteral(
            "insert into TB_EMPRESA (ID_EMPRESA, CNPJ, RAZAO_SOCIAL) values (1, '11444777000161', 'LOJA REAL')"));
        BancoDados::TConexao& c = *t.Modulo->ConexaoDatasets();
        EXPECT_RECUSA(CriarLojaDemonstracao(c, 7, Senhas, Kestro::Teste::NovaPastaTemporaria()), EInvalidOpException,
                      "A loja de demonstracao so e criada em um banco sem empresa cadastrada.");
        EXPECT_EQ(Valor(c, QStringLiteral("select count(*) from TB_PRODUTO")), QStringLiteral("0"));
        EXPECT_EQ(Valor(c, QStringLiteral("select count(*) from TB_USUARIO")), QStringLiteral("0"));
    }
    {
        // A statement that fails late (a product code already taken) undoes the company too.
        TConexaoTeste t;
        t.Iniciar();
        // The first demonstration code is taken while there is still no company, so the creation
        // passes the company check and fails later, on the database's own error. The exception
        // type expected below tells the two failures apart.
        t.Sql(QStringLiteral("insert into TB_PRODUTO_EAN (ID_PRODUTO, EAN) values (1, '%1')")
                  .arg(CodigosProdutosDemonstracao().first()));
        BancoDados::TConexao& c = *t.Modulo->ConexaoDatasets();
        EXPECT_THROW(CriarLojaDemonstracao(c, 7, Senhas, Kestro::Teste::NovaPastaTemporaria()),
                     BancoDados::EBancoDados);
        // Company, users and products share one fate: the failed statement leaves none of them.
        // The EAN row inserted by the test itself stays, which is why the products are counted and
        // not the codes.
        EXPECT_FALSE(EmpresaCadastrada(c));
        EXPECT_EQ(Valor(c, QStringLiteral("select count(*) from TB_USUARIO")), QStringLiteral("0"));
        EXPECT_EQ(Valor(c, QStringLiteral("select count(*) from TB_PRODUTO")), QStringLiteral("0"));
    }
}

TEST(LojaDemonstracao, SenhasVemDoAmbienteOuNadaComeca) {
    EXPECT_TRUE(SolicitouLojaDemonstracao({QStringLiteral("/config"), QStringLiteral("/demo")}));
    EXPECT_FALSE(SolicitouLojaDemonstracao({QStringLiteral("/CONFIG")}));
    // Just the operator's password is missing here while the supervisor's is set: one absent
    // variable is enough for the refusal, and the message names both.
    qunsetenv(VariavelSenhaOperadorDemonstracao);
    qputenv(VariavelSenhaSupervisorDemonstracao, "4321");
    EXPECT_RECUSA((void)SenhasDemonstracaoDoAmbiente(), EArgumentException,
                  "/DEMO exige as senhas do operador e do supervisor em KESTRO_DEMO_SENHA_OPERADOR e "
                  "KESTRO_DEMO_SENHA_SUPERVISOR.");
    // Two characters fall under the minimum of 4. The next value has exactly 4 and is accepted, so
    // the lower bound is included.
    qputenv(VariavelSenhaOperadorDemonstracao, "12");
    EXPECT_RECUSA((void)SenhasDemonstracaoDoAmbiente(), EArgumentException,
                  "A senha do operador deve ter de 4 a 20 caracteres, sem espacos nas pontas.");
    qputenv(VariavelSenhaOperadorDemonstracao, "1234");
    EXPECT_EQ(SenhasDemonstracaoDoAmbiente().Operador, QStringLiteral("1234"));
    // Environment variables belong to the whole process, so both are removed at the end and later
    // tests don't inherit these passwords.
    qunsetenv(VariavelSenhaOperadorDemonstracao);
    qunsetenv(VariavelSenhaSupervisorDemonstracao);
}

// A database made by an older demonstration shop ("ISENTO") gets the shop's
// registration back; a real company with "ISENTO" is left as it is.
TEST(LojaDemonstracao, EmpresaAntigaDaDemonstracaoRecebeAInscricaoEstadual) {
    TConexaoTeste t;
    t.Iniciar();
    BancoDados::TConexao& c = *t.Modulo->ConexaoDatasets();
    CriarLojaDemonstracao(c, 7, Senhas, Kestro::Teste::NovaPastaTemporaria());
    // Rewrites the identity of the company row and commits, so the correction that follows reads
    // it. The update has no condition because the table holds the one company just created.
    const auto definirEmpresa = [&](const char* cnpj, const char* ie) {
        TTransacao tx = c.IniciarTransacao();
        tx.Executar(QStringLiteral("update TB_EMPRESA set CNPJ = :C, INSCR_ESTADUAL = :IE"),
                    {{"C", QString::fromLatin1(cnpj)}, {"IE", QString::fromLatin1(ie)}});
        tx.Confirmar();
    };
    definirEmpresa(CNPJDemonstracao, "ISENTO");
    EXPECT_TRUE(CorrigirEmpresaDemonstracao(c));
    EXPECT_EQ(Valor(c, QStringLiteral("select INSCR_ESTADUAL from TB_EMPRESA")), QStringLiteral("110042490114"));
    // The first call already replaced "ISENTO", so there is nothing left to change and the result
    // is false.
    EXPECT_FALSE(CorrigirEmpresaDemonstracao(c)); // once only

    // The registration is again "ISENTO" but the CNPJ is another. The correction therefore has to
    // look at the CNPJ too; going by the registration alone would overwrite a real company's data.
    definirEmpresa("11444777000161", "ISENTO");
    EXPECT_FALSE(CorrigirEmpresaDemonstracao(c));
    EXPECT_EQ(Valor(c, QStringLiteral("select INSCR_ESTADUAL from TB_EMPRESA")), QStringLiteral("ISENTO"));
}
