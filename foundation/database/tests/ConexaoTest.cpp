// Creating and dropping databases, and templates prepared by scripts.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "foundation/database/BancoDados.h"
#include "foundation/database/tests/ConexoesTeste.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro;
using namespace Kestro::BancoDados;
using namespace Kestro::BancoDados::Teste;

namespace {

// Creates a database with chosen options, reads them back from the engine and drops it, for both
// kinds of connection, then checks the templates built from a folder of scripts. ModeloDeScripts
// gives a template, TBancoTeste::Novo makes a database from it, and the tests connect to that
// database. The steps of the template test depend on their order, since the path and time of the
// first template are noted before the folder changes.
class ConexaoTest : public ::testing::TestWithParam<TModoConexao> {};

TEST_P(ConexaoTest, CriaComPaginaEConjuntoEExclui) {
    const QString caminho = QDir(Kestro::Teste::NovaPastaTemporaria()).filePath("novo.fdb");
    TParametrosConexao p;
    if (GetParam() == TModoConexao::Servidor) p = Kestro::Teste::ServidorFirebirdTeste().Parametros(caminho);
    else p.Banco = caminho;
    TOpcoesCriacaoBanco opcoes;
    opcoes.TamanhoPagina = 4096;
    opcoes.ConjuntoCaracteresPadrao = "ISO8859_1";
    TConexao::CriarBanco(p, opcoes);
    EXPECT_TRUE(QFile::exists(caminho));
    try {
        // CriarBanco must not replace an existing file. It reports this as a connection failure.
        TConexao::CriarBanco(p, opcoes);
        FAIL() << "criou sobre um banco existente";
    } catch (const EBancoDados& e) {
        EXPECT_TRUE(e.FalhaConexao()) << e.what();
    }
    {
        // The block ends the connection and its transaction before ExcluirBanco drops the file.
        TConexao c = Aberta(p);
        TTransacao tx = c.IniciarTransacao();
        auto r = tx.ConsultarRegistro("select mon$page_size as PAGINA, mon$sql_dialect as DIALETO, "
                                      "(select trim(rdb$character_set_name) from rdb$database) as CONJUNTO "
                                      "from mon$database");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Inteiro("PAGINA"), 4096);
        EXPECT_EQ(r->Inteiro("DIALETO"), 3);
        EXPECT_EQ(r->Texto("CONJUNTO"), "ISO8859_1");
    }
    TConexao::ExcluirBanco(p);
    EXPECT_FALSE(QFile::exists(caminho));
}

INSTANTIATE_TEST_SUITE_P(Conexoes, ConexaoTest, ::testing::Values(TModoConexao::Embarcado, TModoConexao::Servidor),
                         ::testing::PrintToStringParamName());

TEST(ModeloBanco, ModeloDeScriptsEReconstruidoQuandoOsScriptsMudam) {
    const QString pasta = Kestro::Teste::NovaPastaTemporaria(QStringLiteral("kestro-scripts"));
    // ASSERT_TRUE returns from the function it stands in, so this lambda returns nothing, and a
    // failure here ends the lambda but not the test.
    auto gravar = [&](const char* nome, const QString& texto) {
        QFile f(QDir(pasta).filePath(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto.toUtf8());
    };
    gravar("UP2001.SQL", "create table TB_CONTROLE (VERSAO_BANCO integer);\ninsert into TB_CONTROLE values (2001);\n");
    gravar("UP2002.SQL", "update TB_CONTROLE set VERSAO_BANCO = 2002;\n");
    // Each call reads from a new copy, so checking the version does not touch the template.
    auto versao = [](const Kestro::Teste::TModeloBanco& m) {
        const auto banco = Kestro::Teste::TBancoTeste::Novo(m);
        TConexao c = banco.Conectar();
        TTransacao tx = c.IniciarTransacao();
        return tx.ConsultarValor("select VERSAO_BANCO from TB_CONTROLE").ComoInteiro();
    };
    const auto primeiro = Kestro::Teste::ModeloDeScripts("teste_scripts", pasta);
    // UP2002 updates the table that UP2001 creates, so 2002 shows that both ran, in that order.
    EXPECT_EQ(versao(primeiro), 2002);
    const QString modelo = Kestro::Teste::CaminhoModelo(primeiro);
    const auto antes = QFileInfo(modelo).lastModified();

    // Each test gets its own copy: changes do not reach the template.
    {
        const auto banco = Kestro::Teste::TBancoTeste::Novo(primeiro);
        TConexao c = banco.Conectar();
        TTransacao tx = c.IniciarTransacao();
        tx.Executar("update TB_CONTROLE set VERSAO_BANCO = 1");
        tx.Confirmar();
    }
    EXPECT_EQ(versao(primeiro), 2002);
    EXPECT_EQ(QFileInfo(modelo).lastModified(), antes);

    gravar("UP2003.SQL", "update TB_CONTROLE set VERSAO_BANCO = 2003;\n");
    const auto segundo = Kestro::Teste::ModeloDeScripts("teste_scripts", pasta);
    // The same name and folder with one more script give another path, so the first template is
    // not overwritten and both files have to be removed.
    EXPECT_NE(Kestro::Teste::CaminhoModelo(segundo), modelo);
    EXPECT_EQ(versao(segundo), 2003);
    QFile::remove(Kestro::Teste::CaminhoModelo(segundo));
    QFile::remove(modelo);
}

} // namespace
