/*
 * Drives the local connection dialog with keys and clicks and checks its messages, the saved
 * configuration file and the backup copy. TTela joins a configuration, a visible dialog loaded
 * from it and the errors the dialog reported; a test usually fills fields, calls Salvar and
 * compares the file with Antes. SemBanco swaps the connection test for a counter and must come
 * before Salvar, while the test that needs a Firebird server leaves it out. The tests that go
 * through the modal Executar close it from a timer.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "foundation/config/ModoValidacaoLocal.h"
#include "foundation/startup/TelaConexaoLocal.h"
#include "testsupport/database/BancoTeste.h"
#include "testsupport/database/ServidorFirebird.h"
#include "testsupport/environment/AmbienteTeste.h"

using namespace Kestro::BancoDados;
using namespace Kestro::Teste;
using namespace Kestro::PDV::Infraestrutura;

namespace {

// A screen over a configuration that points at an old address.
struct TTela {
    // Declared before Tela, so the configuration is destroyed after the dialog that was loaded
    // from it.
    TConfiguracaoTeste Config{TParametrosConexao{}};
    TFrmConfigConexaoLocal Tela;
    QStringList Erros;
    int Testes = 0;
    QByteArray Antes;

    TTela() {
        auto& local = Config.Config->ConexaoLocal();
        local.SetIp(QStringLiteral("antigo"));
        local.SetPorta(3050);
        local.SetCaminho(QStringLiteral("/antigo/pdv.fdb"));
        // Taken after the old address is set, so it is the baseline for ArquivoIntacto. A test
        // that changes the configuration afterwards has to take it again.
        Antes = LerTexto(Config.Config->FileName()).toUtf8();
        Tela.Carregar(*Config.Config);
        Tela.DefinirMostrarErro([this](const QString& m) { Erros << m; });
        // A child widget counts as visible only while its window is shown, and several tests ask
        // for visibility.
        Tela.show();
    }
    void SemBanco() {
        // Returning without an exception counts as a connection that works, so saving can go on
        // without a server.
        Tela.DefinirTestar([this](const TParametrosConexao&) { ++Testes; });
    }
    QLineEdit* Campo(const char* nome) { return Tela.findChild<QLineEdit*>(QLatin1String(nome)); }
    // Sends single keys, so the field's input filter acts as it does for a user; setText would
    // bypass it.
    void Digitar(const char* nome, const QString& texto) {
        Campo(nome)->clear();
        QTest::keyClicks(Campo(nome), texto);
    }
    void Salvar() { QTest::mouseClick(Tela.findChild<QPushButton*>(QStringLiteral("btnTestarSalvar")), Qt::LeftButton); }
    bool ArquivoIntacto() { return LerTexto(Config.Config->FileName()).toUtf8() == Antes; }
    QStringList Copias() {
        return QDir(Config.Pasta).entryList({QStringLiteral("config.ini.antes-conexao-*.bak")}, QDir::Files);
    }
};

} // namespace

TEST(TelaConexaoLocal, CarregaOsCamposEAPortaSoAceitaDigitos) {
    TTela t;
    EXPECT_EQ(t.Tela.windowTitle(), QStringLiteral("Conexao local do PDV"));
    EXPECT_EQ(t.Campo("edtServidor")->text(), QStringLiteral("antigo"));
    EXPECT_EQ(t.Campo("edtPorta")->text(), QStringLiteral("3050"));
    EXPECT_EQ(t.Campo("edtBase")->text(), QStringLiteral("/antigo/pdv.fdb"));
    // The letters are dropped one by one: 3, 0, 5, 1 and 2 remain, which gives 30512.
    t.Digitar("edtPorta", QStringLiteral("3a0b5x12"));
    EXPECT_EQ(t.Campo("edtPorta")->text(), QStringLiteral("30512"));
}

TEST(TelaConexaoLocal, DadosInvalidosSaoRecusadosAntesDeQualquerConexao) {
    struct TCaso {
        QString servidor, porta, caminho, mensagem;
    };
    // Each row has one bad field. Blanks alone count as empty, and the port is tried below the
    // range (0), above it (70000) and empty.
    const TCaso casos[] = {
        {QStringLiteral("  "), QStringLiteral("3050"), QStringLiteral("/d/pdv.fdb"), QStringLiteral("Informe o servidor do banco.")},
        {QStringLiteral("srv"), QStringLiteral("0"), QStringLiteral("/d/pdv.fdb"), QStringLiteral("Informe uma porta entre 1 e 65535.")},
        {QStringLiteral("srv"), QStringLiteral("70000"), QStringLiteral("/d/pdv.fdb"), QStringLiteral("Informe uma porta entre 1 e 65535.")},
        {QStringLiteral("srv"), QString(), QStringLiteral("/d/pdv.fdb"), QStringLiteral("Informe uma porta entre 1 e 65535.")},
        {QStringLiteral("srv"), QStringLiteral("3050"), QStringLiteral("   "), QStringLiteral("Informe o caminho ou alias do banco existente.")},
    };
    for (const TCaso& c : casos) {
        TTela t;
        t.SemBanco();
        t.Digitar("edtServidor", c.servidor);
        t.Digitar("edtPorta", c.porta);
        t.Digitar("edtBase", c.caminho);
        t.Salvar();
        EXPECT_EQ(t.Erros, QStringList{c.mensagem}) << c.mensagem.toStdString();
        // No connection attempt was made, so the fields are checked first.
        EXPECT_EQ(t.Testes, 0);
        EXPECT_TRUE(t.Tela.isVisible());  // stays open with what was typed
        EXPECT_EQ(t.Campo("edtServidor")->text(), c.servidor);
        EXPECT_TRUE(t.ArquivoIntacto());
        EXPECT_TRUE(t.Copias().isEmpty());
    }
}

TEST(TelaConexaoLocal, BancoSemControleEhRecusadoEBancoDoTerminalEhSalvo) {
    const TServidorFirebird& servidor = ServidorFirebirdTeste();
    TTela t;
    // The test types only server, port and path; the password for the server comes from the
    // configuration.
    t.Config.Config->ConexaoLocal().SetSenha(servidor.Senha);
    t.Antes = LerTexto(t.Config.Config->FileName()).toUtf8();
    // Splits the full address into the three parts the dialog asks for.
    const auto preencher = [&](const TParametrosConexao& banco) {
        const auto e = TEnderecoBanco::Decompor(banco.Banco);
        t.Digitar("edtServidor", e.Servidor);
        t.Digitar("edtPorta", e.Porta);
        t.Digitar("edtBase", e.Caminho);
    };

    preencher(NovoBancoRemoto(ModeloVazio()));  // a database, but not a terminal's
    t.Salvar();
    ASSERT_EQ(t.Erros.size(), 1);
    EXPECT_TRUE(t.Erros[0].contains(QStringLiteral("TB_CONTROLE"))) << t.Erros[0].toStdString();
    // The copy is made only after the connection test passes, so a refusal leaves neither a
    // changed file nor a backup.
    EXPECT_TRUE(t.ArquivoIntacto());
    EXPECT_TRUE(t.Copias().isEmpty());

    const TParametrosConexao terminal = NovoBancoRemoto(ModeloEsquema());
    // The same dialog is filled again, which shows that a refusal leaves it usable.
    preencher(terminal);
    t.Salvar();
    EXPECT_EQ(t.Tela.result(), int(QDialog::Accepted));
    EXPECT_FALSE(t.Tela.isVisible());
    const auto e = TEnderecoBanco::Decompor(terminal.Banco);
    auto& local = t.Config.Config->ConexaoLocal();
    EXPECT_EQ(local.Ip(), e.Servidor);
    EXPECT_EQ(QString::number(local.Porta()), e.Porta);
    EXPECT_EQ(local.Caminho(), e.Caminho);
    // The copy holds the file as it was; neither carries the password.
    const QStringList copias = t.Copias();
    ASSERT_EQ(copias.size(), 1);
    EXPECT_TRUE(copias[0].contains(QLatin1Char('{')));
    EXPECT_EQ(LerTexto(t.Config.Pasta + QLatin1Char('/') + copias[0]).toUtf8(), t.Antes);
    EXPECT_FALSE(LerTexto(t.Config.Config->FileName()).contains(servidor.Senha));
    EXPECT_FALSE(t.Antes.contains(servidor.Senha.toUtf8()));
}

TEST(TelaConexaoLocal, FalhaAoGravarRestauraOArquivo) {
    TTela t;
    t.SemBanco();
    t.Digitar("edtServidor", QStringLiteral("novo"));
    t.Campo("edtBase")->setText(QStringLiteral("/dados/Ωmega.fdb"));  // pasted; outside Windows-1252: the file cannot hold it
    t.Salvar();
    // The connection test passed, so the single error that follows comes from writing the file.
    EXPECT_EQ(t.Testes, 1);
    ASSERT_EQ(t.Erros.size(), 1);
    EXPECT_TRUE(t.ArquivoIntacto());
    // The values in memory go back too, not just the file. The backup made before the write stays
    // in the folder.
    EXPECT_EQ(t.Config.Config->ConexaoLocal().Ip(), QStringLiteral("antigo"));
    EXPECT_EQ(t.Copias().size(), 1);
}

TEST(TelaConexaoLocal, CancelarOuEscNaoMudaNada) {
    TConfiguracaoTeste config{TParametrosConexao{}};
    config.Config->ConexaoLocal().SetCaminho(QStringLiteral("/antigo/pdv.fdb"));
    const QString antes = LerTexto(config.Config->FileName());
    for (const bool esc : {true, false}) {
        // Queued before Executar, because that call blocks: the timer fires inside the dialog's
        // own event loop and closes it.
        QTimer::singleShot(0, [esc] {
            QWidget* tela = QApplication::activeModalWidget();
            ASSERT_NE(tela, nullptr);
            if (esc)
                QTest::keyClick(tela, Qt::Key_Escape);
            else
                QTest::mouseClick(tela->findChild<QPushButton*>(QStringLiteral("btnCancelar")), Qt::LeftButton);
        });
        EXPECT_FALSE(TFrmConfigConexaoLocal::Executar(*config.Config)) << esc;
    }
    // Compared once after both rounds, so neither Esc nor the button may have written anything.
    EXPECT_EQ(LerTexto(config.Config->FileName()), antes);
}

// The start-up opens the screen with the reason the database could not be opened.
TEST(TelaConexaoLocal, MostraPorQueOBancoNaoAbriu) {
    TConfiguracaoTeste config{TParametrosConexao{}};
    const QString motivo = QStringLiteral("Não foi possível abrir o banco de dados local \"/dados/PDV.FDB\": arquivo danificado");
    QString visto;
    int altura = 0;
    QTimer::singleShot(0, [&] {
        QWidget* tela = QApplication::activeModalWidget();
        ASSERT_NE(tela, nullptr);
        auto* rotulo = tela->findChild<QLabel*>(QStringLiteral("lblMotivo"));
        ASSERT_NE(rotulo, nullptr);
        // The text is taken only from a visible label; a filled but hidden one leaves visto empty
        // and the comparison fails.
        if (rotulo->isVisible()) visto = rotulo->text();
        altura = tela->height();
        QTest::keyClick(tela, Qt::Key_Escape);
    });
    EXPECT_FALSE(TFrmConfigConexaoLocal::Executar(*config.Config, motivo));
    EXPECT_EQ(visto, motivo);
    // 320 is the height without a reason, as checked below, so the dialog must have grown to make
    // room for the text.
    EXPECT_GT(altura, 320);

    // Without a reason nothing extra shows.
    TTela t;
    auto* rotulo = t.Tela.findChild<QLabel*>(QStringLiteral("lblMotivo"));
    EXPECT_FALSE(rotulo->isVisible());
    EXPECT_EQ(t.Tela.height(), 320);
}

TEST(TelaConexaoLocal, ModoDeValidacaoRecusaCaminhoForaDaPastaIsolada) {
    TTela t;
    t.SemBanco();
    // Set after the dialog was loaded, so the mode has to be looked up when saving.
    qputenv(VariavelValidacaoLocal, "1");
    t.Digitar("edtBase", QStringLiteral("/outro/lugar/pdv.fdb"));
    t.Salvar();
    // The variable belongs to the whole process. It is removed before the first ASSERT, which
    // could leave the test early and keep the mode on for later tests.
    qunsetenv(VariavelValidacaoLocal);
    ASSERT_EQ(t.Erros.size(), 1);
    EXPECT_EQ(t.Testes, 0);
    EXPECT_TRUE(t.ArquivoIntacto());
}
