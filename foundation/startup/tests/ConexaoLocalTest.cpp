/*
 * Checks how the stored settings become connection parameters, how the session key and the named
 * definition reach a connection, and how a terminal registers its row in TB_ECF. The first two
 * tests work on a configuration alone; the others create a test database and read the result back
 * from it. Registration gets its connection from a closure, so the tests inspect the rows through
 * a separate connection.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "foundation/database/DefinicoesConexao.h"
#include "foundation/database/ErroBanco.h"
#include "foundation/startup/ConexaoLocal.h"
#include "foundation/tablecontrol/ControleInclusaoExclusao.h"
#include "testsupport/database/BancoTeste.h"
#include "testsupport/environment/AmbienteTeste.h"

using namespace Kestro::BancoDados;
using namespace Kestro::Teste;
using namespace Kestro::PDV::Infraestrutura;

namespace {

// USER_SESSION variables belong to one attachment, so the value must be read through the same
// connection on which the key was defined; another connection to the same database would not see
// it.
QString ContextoSessao(TConexao& c, const QString& nome) {
    TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
    return tx.ConsultarValor(QStringLiteral("select rdb$get_context('USER_SESSION', :N) from rdb$database"), {{QStringLiteral("N"), nome}})
        .ComoTexto();
}

} // namespace

TEST(ConexaoLocal, TextoDoBancoConformeOEndereco) {
    TConfiguracaoTeste t(TParametrosConexao{});
    auto& local = t.Config->ConexaoLocal();
    struct TCaso {
        const char* ip;
        const char* caminho;
        QString esperado;
    };
    const TCaso casos[] = {
        {"127.0.0.1", "  C:\\dados\\pdv.fdb  ", QStringLiteral("127.0.0.1/3050:C:\\dados\\pdv.fdb")},
        {"", "/dados/pdv.fdb", QStringLiteral("/dados/pdv.fdb")},  // no server: embedded
        {"servidor", "", t.Pasta + QStringLiteral("/DADOS/KESTRO_PDV.FDB")},  // no path: the terminal's own file
    };
    for (const TCaso& c : casos) {
        local.SetIp(QString::fromLatin1(c.ip));
        local.SetPorta(3050);
        local.SetCaminho(QString::fromLatin1(c.caminho));
        EXPECT_EQ(ConfigurarConexao(*t, true).Banco, c.esperado) << c.ip;
    }
}

TEST(ConexaoLocal, ParametrosTrazemUsuarioSenhaECodificacaoSemGravarSegredoNoIni) {
    TConfiguracaoTeste t(TParametrosConexao{});
    auto& local = t.Config->ConexaoLocal();
    local.SetIp(QStringLiteral("10.0.0.5"));
    local.SetPorta(3051);
    local.SetCaminho(QStringLiteral("/srv/pdv.fdb"));
    local.SetUsuario(QStringLiteral("sysdba"));
    local.SetSenha(QStringLiteral("s3nh@-local"));
    t.Config->ConexaoAutomacao().SetIp(QStringLiteral("retaguarda"));
    t.Config->ConexaoAutomacao().SetCaminho(QStringLiteral("/srv/retaguarda.fdb"));
    t.Config->ConexaoAutomacao().SetSenha(QStringLiteral("s3nh@-ret"));
    t.Config->WriteString(QStringLiteral("CONEXAO_LOCAL"), QStringLiteral("kestro_key"), QStringLiteral("Chave9"));

    // The flag picks the section: true reads ConexaoLocal and false reads ConexaoAutomacao. No
    // port was set for the second, and its text comes out with 3050.
    const TParametrosConexao p = ConfigurarConexao(*t, true);
    EXPECT_EQ(p.Banco, QStringLiteral("10.0.0.5/3051:/srv/pdv.fdb"));
    EXPECT_EQ(p.Usuario, QStringLiteral("sysdba"));
    EXPECT_EQ(p.Senha, QStringLiteral("s3nh@-local"));
    EXPECT_EQ(p.ConjuntoCaracteres, QStringLiteral("WIN1252"));
    EXPECT_EQ(p.TempoLimiteConexao, 5);
    const TParametrosConexao r = ConfigurarConexao(*t, false);
    EXPECT_EQ(r.Banco, QStringLiteral("retaguarda/3050:/srv/retaguarda.fdb"));
    EXPECT_EQ(r.Senha, QStringLiteral("s3nh@-ret"));
    EXPECT_EQ(ChaveSessaoConfigurada(*t), QStringLiteral("Chave9"));

    // Searches the raw text of the INI and not the values read back, since reading through the
    // configuration would return the secrets even when they are stored protected. The first search
    // term is the common beginning of both passwords, so it covers the two.
    const QString ini = LerTexto(t.Config->FileName());
    for (const char* segredo : {"s3nh@", "Chave9"}) EXPECT_FALSE(ini.contains(QLatin1String(segredo))) << segredo;
}

TEST(ConexaoLocal, ChaveDeSessaoEDefinicaoNomeada) {
    TBancoTeste banco = TBancoTeste::Novo();
    TConfiguracaoTeste t(banco.Parametros());
    EXPECT_EQ(ChaveSessaoConfigurada(*t), QStringLiteral("K7pdv1"));  // the shipped default

    // The connection is opened first because the key is stored in the session, which exists just
    // while it is attached.
    TConexao c = CriarConexaoLocal(*t);
    c.Abrir();
    DefinirChaveSessao(c, *t);
    EXPECT_EQ(ContextoSessao(c, QStringLiteral("kestro_key")), QStringLiteral("K7pdv1"));

    // An empty server makes the definition's database text the plain file path, with the port left
    // out.
    DefinirConexaoServidorDMC(*t, QString(), banco.Caminho(), 3050);
    const auto definicao = ConexaoNomeada(QLatin1String(NomeConexaoServidorDMC));
    ASSERT_TRUE(definicao.has_value());
    EXPECT_EQ(definicao->Banco, banco.Caminho());
    EXPECT_EQ(definicao->ConjuntoCaracteres, QStringLiteral("WIN1252"));
    TConexao porNome = TConexao::PorDefinicao(QLatin1String(NomeConexaoServidorDMC));
    porNome.Abrir();
    // Defining the same name again replaces the earlier definition, even though a connection
    // created from it is still open: the next lookup returns the new server, port and path.
    DefinirConexaoServidorDMC(*t, QStringLiteral("srv"), QStringLiteral("/d/pdv.fdb"), 3052);
    EXPECT_EQ(ConexaoNomeada(QLatin1String(NomeConexaoServidorDMC))->Banco, QStringLiteral("srv/3052:/d/pdv.fdb"));
}

TEST(ConexaoLocal, RegistroDoTerminalRecusaDadosForaDoCadastro) {
    TBancoTeste banco = TBancoTeste::Novo(ModeloEsquema());
    TConexao c = banco.Conectar();
    // Returns the refusal's message, or an empty text if the call went through, so an accepted
    // call fails the comparison instead of passing unnoticed.
    const auto falha = [&](TConexao* conexao, int terminal, int modo, const QString& endereco) -> QString {
        try {
            GravarRegistroTerminal(conexao, terminal, modo, endereco);
        } catch (const Kestro::Exception& e) {
            return e.Mensagem();
        }
        return {};
    };
    // The calls spoil one argument at a time. The number limits are tried from both ends: 0 counts
    // as not configured and 32768 is one above 32767, which the next test registers successfully.
    // The address of 31 characters is refused for its length.
    EXPECT_EQ(falha(nullptr, 1, 1, {}), QStringLiteral("Conexao"));
    EXPECT_EQ(falha(&c, 0, 1, {}), QStringLiteral("Configure o numero do caixa antes de operar."));
    EXPECT_EQ(falha(&c, 32768, 1, {}), QStringLiteral("Numero do caixa excede o cadastro local"));
    EXPECT_EQ(falha(&c, 1, 3, {}), QStringLiteral("Modo do caixa nao configurado"));
    EXPECT_EQ(falha(&c, 1, 1, QString(31, u'1')), QStringLiteral("Endereco do caixa excede o cadastro local"));
    {
        // An open transaction on the same connection is enough for a refusal, even with valid
        // arguments: the registration needs to begin and end its own.
        TTransacao aberta = c.IniciarTransacao();
        EXPECT_EQ(falha(&c, 1, 1, {}), QStringLiteral("Registro do caixa exige transacao propria"));
    }
    // None of the refused calls may have left a row behind.
    TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
    EXPECT_EQ(tx.ConsultarValor(QStringLiteral("select count(*) from TB_ECF")).ComoInteiro(), 0);
}

TEST(ConexaoLocal, RegistroDoTerminalMantemEnderecoQuandoVazio) {
    TBancoTeste banco = TBancoTeste::Novo(ModeloEsquema());
    TConfiguracaoTeste t(banco.Parametros());
    int definicoes = 0;
    // Passes the connection and the address as closures, as RegistrarTerminalBanco expects, and
    // counts how often the session step is called: once per registration, hence 2 below.
    const auto registrar = [&](int terminal, int modo, const QString& endereco) {
        RegistrarTerminalBanco([&] { return CriarConexaoLocal(*t); }, terminal, modo, [=] { return endereco; },
                               [&](TConexao& conexao) {
                                   ++definicoes;
                                   DefinirChaveSessao(conexao, *t);
                               });
    };
    registrar(32767, 1, QStringLiteral(" 192.168.0.10 "));
    registrar(32767, 2, QString());
    EXPECT_EQ(definicoes, 2);
    TConexao c = banco.Conectar();
    TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
    const auto r = tx.ConsultarRegistro(QStringLiteral("select TIPO, NUMERO_IP from TB_ECF where ECF_ID = 32767"));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->Texto(0), QStringLiteral("NFISCAL"));
    EXPECT_EQ(r->Texto(1), QStringLiteral("192.168.0.10"));
}

TEST(ConexaoLocal, RegistroDoTerminalNovoEntraNoControleDasTabelasFiscais) {
    TBancoTeste banco = TBancoTeste::Novo(ModeloEsquema());
    TConfiguracaoTeste t(banco.Parametros());
    // The same control object is used to record the rows and later to verify the table, so both
    // sides work from the same key text.
    const Kestro::PDV::Fiscal::TControleInEx controle(QStringLiteral("salDaLoja1"));
    // The empty braces stand for the session step, which may be left out. The control is passed by
    // address and has to stay alive during the call.
    const auto registrar = [&](int terminal) {
        RegistrarTerminalBanco([&] { return CriarConexaoLocal(*t); }, terminal, 1, [] { return QString(); }, {},
                               &controle);
    };
    TConexao c = banco.Conectar();
    registrar(1); // the first row: the table is counted and recorded
    registrar(1); // the same row again: nothing to add
    registrar(2);
    EXPECT_TRUE(controle.VerificarTabela(c, QStringLiteral("TB_ECF")));
    {
        // Row 9 is written by plain SQL and bypasses the registration, so the control has no
        // record of it.
        TTransacao tx = c.IniciarTransacao();
        tx.Executar(QStringLiteral("insert into TB_ECF (ECF_ID, TIPO) values (9, 'NFCE')"));
        tx.Confirmar();
    }
    // The program's next start registers its terminal: the outside row stays unaccounted for.
    registrar(1);
    // Terminal 1 already has its row, so registering it again must not recount the table. If it
    // did, row 9 would be taken in and the check would wrongly pass.
    EXPECT_FALSE(controle.VerificarTabela(c, QStringLiteral("TB_ECF")));
}
