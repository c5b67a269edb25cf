// The runner's window against a real database on the loopback Firebird
// server, its dialogs answered offscreen: the list and the connection label,
// the folder and its files, runs as one script in one transaction, the
// outcome questions and the spool log.
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <unistd.h>
#include <memory>

#include "foundation/database/BancoDados.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/database/EsquemaTeste.h"
#include "testsupport/database/ServidorFirebird.h"
#include "testsupport/janelas/JanelasTeste.h"
#include "tools/script_runner/CredenciaisExecutor.h"
#include "tools/script_runner/FrmPrincipal.h"

using namespace Kestro;
using namespace Kestro::BancoDados;
using namespace Kestro::Ferramentas::ExecutorScripts;
using Kestro::Mensagens::Teste::AoAbrir;

namespace {

// What a message box showed.
struct TCaixa {
    // Padrao stays NoButton when the box had no default button.
    QString Titulo, Texto;
    QMessageBox::Icon Icone = QMessageBox::NoIcon;
    QMessageBox::StandardButton Padrao = QMessageBox::NoButton;
};

// Answers the next message boxes in turn, keeping what each showed.
std::shared_ptr<std::vector<TCaixa>> Responder(std::vector<QMessageBox::StandardButton> respostas) {
    // Shared with the handlers, so the caller can go on reading it as boxes are answered after
    // this function has returned.
    auto vistas = std::make_shared<std::vector<TCaixa>>();
    auto fila = std::make_shared<std::vector<QMessageBox::StandardButton>>(std::move(respostas));
    // Held through a pointer so that the function can arm itself again from inside the handler it
    // installs.
    auto proxima = std::make_shared<std::function<void()>>();
    *proxima = [vistas, fila, proxima] {
        // Once the answers are used up no further handler is armed.
        if (vistas->size() >= fila->size()) return;
        AoAbrir<QMessageBox>([vistas, fila, proxima](QMessageBox* caixa) {
            QAbstractButton* padrao = caixa->defaultButton();
            vistas->push_back({caixa->windowTitle(), caixa->text(), caixa->icon(),
                               padrao ? caixa->standardButton(padrao) : QMessageBox::NoButton});
            // The box was recorded just above, so the first one finds a size of 1 and takes answer
            // 0.
            const QMessageBox::StandardButton resposta = (*fila)[vistas->size() - 1];
            (*proxima)();
            // The next handler is already armed at this point, because the click lets the window's
            // code run on to its next box.
            caixa->button(resposta)->click();
        });
    };
    (*proxima)();
    return vistas;
}

// Replaces the whole content. A failed ASSERT_TRUE leaves just this helper, with the test marked
// as failed.
void Gravar(const QString& caminho, const QByteArray& bytes) {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << caminho.toStdString();
    f.write(bytes);
}

// A file that cannot be opened reads as empty, so a comparison fails instead of the test stopping.
QByteArray Ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One ROW of the list. The values are not escaped, so they must hold no quotes, "&" or "<". The
// two texts go in with a single arg() call, so a marker inside the first is not taken for the
// second.
QByteArray Linha(const QString& descricao, const QString& servidor, int porta, const QString& caminho) {
    return QStringLiteral("<ROW DESCRICAO=\"%1\" SERVIDOR=\"%2\" PORTA=\"%3\" CAMINHO=\"%4\"/>")
        .arg(descricao, servidor)
        .arg(porta)
        .arg(caminho)
        .toUtf8();
}

// Wraps rows in a packet with the same four columns the program writes for an empty list.
QByteArray Empresas(const QByteArray& linhas) {
    return "<?xml version=\"1.0\" standalone=\"yes\"?>\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
           "<FIELD attrname=\"DESCRICAO\" fieldtype=\"string\" WIDTH=\"100\"/>"
           "<FIELD attrname=\"SERVIDOR\" fieldtype=\"string\" WIDTH=\"100\"/>"
           "<FIELD attrname=\"PORTA\" fieldtype=\"i4\"/>"
           "<FIELD attrname=\"CAMINHO\" fieldtype=\"string\" WIDTH=\"256\"/>"
           "</FIELDS><PARAMS/></METADATA><ROWDATA>" +
           linhas + "</ROWDATA></DATAPACKET>\n";
}

// Names in row order, so a comparison checks the sorting as well.
QStringList Itens(const QListWidget& lista) {
    QStringList nomes;
    for (int i = 0; i < lista.count(); ++i)
        nomes << lista.item(i)->text();
    return nomes;
}

// Gives each test a folder of its own, a database of its own and a window that believes its
// executable is in that folder. The tests look at the outcome from outside the window: Valor and
// Isql read the database through other connections, and Ler reads the files.
class ExecutorScriptsTest : public Kestro::Mensagens::Teste::TesteComJanelas {
protected:
    void SetUp() override {
        TesteComJanelas::SetUp();
        FPasta = Teste::NovaPastaTemporaria(QStringLiteral("executor"));
        // No such file is created: the window just derives its folder and file names from this
        // path.
        FExecutavel = QDir(FPasta).filePath(QStringLiteral("Kestro_RunScript"));
        FParametros = Teste::NovoBancoRemoto(Teste::ModeloEsquema());
        // Split once and used both for the list written below and for the label the tests expect.
        FEndereco = TEnderecoBanco::Decompor(FParametros.Banco);
        const Teste::TServidorFirebird& servidor = Teste::ServidorFirebirdTeste();
        FSenha = servidor.Senha;
        GravarCredenciais("[BANCO]\nUsuario=" + servidor.Usuario.toUtf8() + "\nSenha=" + FSenha.toUtf8() + "\n");
        Gravar(QDir(FPasta).filePath("empresas.xml"), Empresas(Linha(QStringLiteral("LOJA TESTE"), FEndereco.Servidor,
                                                                     FEndereco.Porta.toInt(), FEndereco.Caminho)));
        FScripts = QDir(FPasta).filePath(QStringLiteral("scripts"));
        QDir().mkpath(FScripts);
        // A connection local to SetUp, gone before a test opens the window.
        TConexao c(FParametros);
        c.Abrir();
        Teste::Executar(c, QStringLiteral("create table T_EXECUTOR (ID integer not null primary key, V varchar(40))"));
        // The starting point of the tests: while Valor() still gives 'inicio', no run has
        // committed a change to this row.
        Teste::Executar(c, QStringLiteral("insert into T_EXECUTOR values (1, 'inicio')"));
    }

    // The default permissions are exactly 0600, which the program accepts; a test passes wider
    // ones to be refused.
    void GravarCredenciais(const QByteArray& conteudo,
                           QFile::Permissions permissoes = QFile::ReadOwner | QFile::WriteOwner) {
        const QString arquivo = ArquivoCredenciaisExecutor(FExecutavel);
        Gravar(arquivo, conteudo);
        // Set after writing, because a new file gets its mode from the process's umask, often
        // 0644.
        ASSERT_TRUE(QFile::setPermissions(arquivo, permissoes));
    }

    // Writes just the file. A window already showing this folder lists it after the folder is
    // chosen again.
    void Script(const QString& nome, const QByteArray& texto) { Gravar(QDir(FScripts).filePath(nome), texto); }

    // The constructor already connects to the first entry, so a test that expects an error box
    // must arm its answer before calling this.
    std::unique_ptr<TfrmPrincipal> Abrir() {
        auto janela = std::make_unique<TfrmPrincipal>(FExecutavel);
        janela->show();
        return janela;
    }

    void EscolherPasta(TfrmPrincipal& janela, const QString& pasta) {
        // Armed before the click, since the dialog is modal and the handler below returns only
        // after it has closed.
        AoAbrir<QFileDialog>([pasta](QFileDialog* dialogo) {
            dialogo->setDirectory(pasta);
            // accept() is protected in QFileDialog but public in QDialog, hence the cast.
            static_cast<QDialog*>(dialogo)->accept();
        });
        janela.btnProcurarPastaClick();
    }

    void Selecionar(TfrmPrincipal& janela, const QStringList& nomes) {
        janela.lstScripts->clearSelection();
        for (const QString& nome : nomes) {
            const auto achados = janela.lstScripts->findItems(nome, Qt::MatchExactly);
            // A name missing from the list stops here, rather than showing up later as a run with
            // the wrong scripts.
            ASSERT_EQ(achados.size(), 1) << nome.toStdString();
            achados.front()->setSelected(true);
        }
    }

    // Runs the selected scripts, answering the outcome boxes; returns what they showed.
    std::vector<TCaixa> Executar(TfrmPrincipal& janela, std::vector<QMessageBox::StandardButton> respostas) {
        // Armed first, because the click returns after the run has ended and its boxes are closed.
        const auto vistas = Responder(std::move(respostas));
        janela.btnScriptExecutar->click();
        // Checked after runs that succeed, fail or are refused: the button must be usable again
        // and the bar gone.
        EXPECT_TRUE(janela.btnScriptExecutar->isEnabled());
        EXPECT_TRUE(janela.pbProgresso->isHidden());
        // Fewer boxes than answers give a shorter vector, so callers check the size before they
        // index it.
        return *vistas;
    }

    // Reads through a connection of its own and so sees only what has been committed, never a
    // change pending in the window.
    QString Valor() {
        TConexao c(FParametros);
        c.Abrir();
        TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
        return tx.ConsultarValor(QStringLiteral("select V from T_EXECUTOR where ID = 1")).ComoTexto();
    }

    // What isql shows of the database, as an outside check of "as before".
    QByteArray Isql(const QByteArray& sql) {
        // Debian names Firebird's tool isql-fb; plain "isql" can also be the ODBC tool, so it is
        // the second choice.
        QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
        if (isql.isEmpty()) isql = QStandardPaths::findExecutable(QStringLiteral("isql"));
        EXPECT_FALSE(isql.isEmpty());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The account goes through the environment, which keeps the password off the command line.
        env.insert(QStringLiteral("ISC_USER"), FParametros.Usuario);
        env.insert(QStringLiteral("ISC_PASSWORD"), FParametros.Senha);
        p.setProcessEnvironment(env);
        p.start(isql, {QStringLiteral("-q"), FParametros.Banco});
        // The line break keeps quit apart from the last statement, even when that one ends in a
        // comment.
        p.write(sql + "\nquit;\n");
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(30000));
        const QByteArray erro = p.readAllStandardError();
        // Anything on the error stream fails the test, so a mistyped query is not taken for an
        // empty result.
        EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
        return p.readAllStandardOutput();
    }

    // An empty version stands for a connection that failed, where the label keeps the address
    // alone. With version 2210 the text ends in seven spaces and "Versão: 2210".
    QString RotuloEsperado(const QString& versao) const {
        QString r = QStringLiteral("Conectado a: %1/%2:%3").arg(FEndereco.Servidor, FEndereco.Porta, FEndereco.Caminho);
        if (!versao.isEmpty()) r += QStringLiteral("       Versão: ") + versao;
        return r;
    }

    QString FPasta, FExecutavel, FScripts, FSenha;
    TParametrosConexao FParametros;
    TEnderecoBanco FEndereco;
    Mensagens::Teste::TGuardaDialogos FGuarda;
};

// Without a list the window must start quietly: it writes the empty packet, selects nothing and
// does not connect.
TEST_F(ExecutorScriptsTest, ListaAusenteCriadaVaziaSemConexao) {
    QFile::remove(QDir(FPasta).filePath("empresas.xml"));
    // Without credentials any connection would fail with an error box: none may appear.
    QFile::remove(ArquivoCredenciaisExecutor(FExecutavel));
    auto janela = Abrir();
    QApplication::processEvents();
    EXPECT_EQ(Mensagens::Teste::JanelaVisivel<QMessageBox>(), nullptr);
    EXPECT_EQ(janela->cbxEmpresas->count(), 0);
    // With no entry selected the change handler returns at once, which is why the label below
    // stays empty.
    EXPECT_EQ(janela->cbxEmpresas->currentIndex(), -1);
    EXPECT_TRUE(janela->lblConexao->text().isEmpty());
    // Compared byte for byte with a stored sample, so a change in the written header or columns
    // shows up here.
    EXPECT_EQ(Ler(QDir(FPasta).filePath("empresas.xml")),
              Ler(Teste::PastaFontes() + QStringLiteral("/tools/script_runner/tests/golden/empresas-vazio.xml")));
    EXPECT_EQ(janela->edtPastaScripts->text(), FPasta);

    const auto vistas = Responder({QMessageBox::Ok});
    Script("A.SQL", "update T_EXECUTOR set V = 'x';\n");
    // Setting the text fires the change signal and fills the list without a dialog.
    janela->edtPastaScripts->setText(FScripts);
    Selecionar(*janela, {QStringLiteral("A.SQL")});
    janela->btnScriptExecutar->click();
    ASSERT_EQ(vistas->size(), 1u);
    // The folder is valid, so the run gets past the first check and stops at the one for the
    // database.
    EXPECT_EQ((*vistas)[0].Texto, "Informe o banco de dados onde deseja executar o script escolhido!");
    EXPECT_EQ((*vistas)[0].Icone, QMessageBox::Critical);
    EXPECT_EQ(Valor(), "inicio");
}

TEST_F(ExecutorScriptsTest, RotuloComVersaoEConfigIniSoLido) {
    const QByteArray config = "[CONFIG]\nBancoServidor=outro\nBancoPorta=3055\nBancoCaminho=/x/OUTRO.FDB\n";
    // Names a different server, port and path, so values taken from here cannot be confused with
    // those of the list.
    Gravar(QDir(FPasta).filePath("config.ini"), config);
    // A second entry that cannot be reached.
    const int fechada = Teste::PortaLivreLoopback();
    // The second entry points to a free loopback port with nothing listening, so connecting to it
    // fails.
    Gravar(QDir(FPasta).filePath("empresas.xml"),
           Empresas(
               Linha(QStringLiteral("LOJA TESTE"), FEndereco.Servidor, FEndereco.Porta.toInt(), FEndereco.Caminho) +
               Linha(QStringLiteral("FORA DO AR"), QStringLiteral("127.0.0.1"), fechada, QStringLiteral("/nada.fdb"))));
    auto janela = Abrir();
    EXPECT_EQ(janela->cbxEmpresas->count(), 2);
    EXPECT_EQ(janela->cbxEmpresas->currentText(), "LOJA TESTE");
    // 2210 is the version held by the test schema.
    EXPECT_EQ(janela->lblConexao->text(), RotuloEsperado(QStringLiteral("2210")));
    EXPECT_EQ(janela->BancoConfigurado().Servidor, "outro");
    EXPECT_EQ(janela->BancoConfigurado().Porta, 3055);
    EXPECT_EQ(janela->BancoConfigurado().Caminho, "/x/OUTRO.FDB");

    const auto vistas = Responder({QMessageBox::Ok});
    janela->cbxEmpresas->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, the signal the window listens to, so the operator's
    // choice is imitated by hand.
    emit janela->cbxEmpresas->activated(1);
    ASSERT_EQ(vistas->size(), 1u);
    EXPECT_EQ((*vistas)[0].Titulo, TituloAplicacao);
    EXPECT_EQ((*vistas)[0].Icone, QMessageBox::Critical);
    EXPECT_FALSE((*vistas)[0].Texto.isEmpty());
    // The label has moved to the chosen entry but carries no version, as the connection failed
    // after the address was set.
    EXPECT_EQ(janela->lblConexao->text(), QStringLiteral("Conectado a: 127.0.0.1/%1:/nada.fdb").arg(fechada));
    // The same bytes as before: the file is read and not written back.
    EXPECT_EQ(Ler(QDir(FPasta).filePath("config.ini")), config);
}

TEST_F(ExecutorScriptsTest, CredenciaisLegiveisPorOutrosRecusadas) {
    // These permissions are 0644, and 0644 & 0177 leaves 044, so the file is refused even though
    // its content is right.
    GravarCredenciais("[BANCO]\nUsuario=SYSDBA\nSenha=" + FSenha.toUtf8() + "\n",
                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // Comes before Abrir, because the box already appears while the window is being constructed.
    const auto vistas = Responder({QMessageBox::Ok});
    auto janela = Abrir();
    ASSERT_EQ(vistas->size(), 1u);
    EXPECT_TRUE((*vistas)[0].Texto.contains("recusado") && (*vistas)[0].Texto.contains("0600"))
        << (*vistas)[0].Texto.toStdString();
    // The message names the file and the rule but must not carry the password.
    EXPECT_FALSE((*vistas)[0].Texto.contains(FSenha));
    // No version is expected: the refusal happens before a connection is made.
    EXPECT_EQ(janela->lblConexao->text(), RotuloEsperado({}));
}

TEST_F(ExecutorScriptsTest, PastaEArquivosDaLista) {
    const QString pasta = QDir(FPasta).filePath(QStringLiteral("outra"));
    // A folder whose name ends in ".SQL" must not be listed as a script.
    QDir().mkpath(pasta + QStringLiteral("/D.SQL"));
    // Mixed case for the sorting, a lower-case suffix that must match, another suffix and a hidden
    // file that must not, and a name full of shell characters.
    for (const char* nome : {"b.SQL", "A.SQL", "c.sql", "leia.txt", ".oculto.SQL", "x; rm -rf ~.SQL"})
        Gravar(QDir(pasta).filePath(QString::fromUtf8(nome)), "select 1 from rdb$database;\n");
    auto janela = Abrir();
    // Starts at the executable's folder, with its files.
    EXPECT_EQ(janela->edtPastaScripts->text(), FPasta);
    EXPECT_TRUE(janela->edtPastaScripts->isReadOnly());
    // The fixture puts its scripts in a subfolder, so the executable's own folder has none to
    // list.
    EXPECT_TRUE(Itens(*janela->lstScripts).isEmpty());

    // The starting text is a marker: if the handler never ran, it would still be there and the
    // check for an empty text would fail.
    QString titulo, textoDurante = QStringLiteral("nao lido");
    AoAbrir<QFileDialog>([&](QFileDialog* dialogo) {
        titulo = dialogo->windowTitle();
        // Read while the dialog is open, to prove that the old path was cleared before it
        // appeared.
        textoDurante = janela->edtPastaScripts->text();
        dialogo->setDirectory(pasta);
        static_cast<QDialog*>(dialogo)->accept();
    });
    janela->btnProcurarPastaClick();
    EXPECT_EQ(titulo, "Selecione o diretório onde se encontram os scripts que deseja executar:");
    EXPECT_TRUE(textoDurante.isEmpty());
    EXPECT_EQ(janela->edtPastaScripts->text(), pasta);
    // Sorted without regard to case; the folder, the hidden file and the text file are absent.
    EXPECT_EQ(Itens(*janela->lstScripts), QStringList({"A.SQL", "b.SQL", "c.sql", "x; rm -rf ~.SQL"}));
    EXPECT_EQ(janela->lstScripts->selectionMode(), QAbstractItemView::ExtendedSelection);

    // A double click hands the file to the desktop as a file address.
    Mensagens::Teste::TUrlsAbertas abertos(QStringLiteral("file"));
    const auto item = janela->lstScripts->findItems(QStringLiteral("x; rm -rf ~.SQL"), Qt::MatchExactly).front();
    // Emitted by hand in place of a real double click, so the window's connection to its handler
    // is tested too.
    emit janela->lstScripts->itemDoubleClicked(item);
    ASSERT_EQ(abertos.Urls.size(), 1);
    // The odd name arrives whole as one local file path.
    EXPECT_EQ(abertos.Urls.front().toLocalFile(), QDir(pasta).filePath(QStringLiteral("x; rm -rf ~.SQL")));

    // A cancelled dialog leaves the folder empty, and a run then asks for it.
    AoAbrir<QFileDialog>([](QFileDialog* dialogo) { dialogo->reject(); });
    janela->btnProcurarPastaClick();
    EXPECT_TRUE(janela->edtPastaScripts->text().isEmpty());
    EXPECT_TRUE(Itens(*janela->lstScripts).isEmpty());
    const auto vistas = Executar(*janela, {QMessageBox::Ok});
    // The empty folder is the first thing a run checks, so this is the single box.
    ASSERT_EQ(vistas.size(), 1u);
    EXPECT_EQ(vistas[0].Texto, "Informe a pasta onde se encontram os scripts que deseja executar!");
    EXPECT_EQ(vistas[0].Titulo, TituloAplicacao);
}

TEST_F(ExecutorScriptsTest, DoisScriptsNaOrdemDaListaComoUmScript) {
    // B appends to what it finds, so its result depends on A having run before it and in the same
    // transaction.
    Script("B.SQL", "update T_EXECUTOR set V = V || '-B';\nupdate TB_CONTROLE set VERSAO_BANCO = 2211;\n");
    // No terminator after the last statement: the appended call line still ends it.
    Script("A.SQL", "-- primeiro; o da lista\nupdate T_EXECUTOR set V = 'A'");
    auto janela = Abrir();
    EscolherPasta(*janela, FScripts);
    // Selected in the reverse order on purpose; the list order must win.
    Selecionar(*janela, {QStringLiteral("B.SQL"), QStringLiteral("A.SQL")});
    const auto vistas = Executar(*janela, {QMessageBox::Ok});
    ASSERT_EQ(vistas.size(), 1u);
    EXPECT_EQ(vistas[0].Texto, "Script executado corretamente!");
    EXPECT_EQ(vistas[0].Icone, QMessageBox::NoIcon);
    EXPECT_EQ(vistas[0].Titulo, TituloAplicacao);
    // A sets 'A' and B then appends '-B'. In the other order the value would end as 'A'.
    EXPECT_EQ(Valor(), "A-B");
    // The label shows the version the run reached.
    EXPECT_EQ(janela->lblConexao->text(), RotuloEsperado(QStringLiteral("2211")));
    // Echo lines only (at most 50 characters); the script names only in the spool.
    EXPECT_EQ(janela->mmoSaida->toPlainText(), "update T_EXECUTOR set V = 'A'\n"
                                               "update T_EXECUTOR set V = V || '-B'\n"
                                               "update TB_CONTROLE set VERSAO_BANCO = 2211");
    // One statement in A.SQL and two in B.SQL; the line that calls B.SQL is not counted.
    EXPECT_EQ(janela->pbProgresso->maximum(), 3);
    EXPECT_EQ(janela->pbProgresso->value(), 3);
    const QByteArray spool = Ler(janela->ArquivoSpool());
    EXPECT_EQ(janela->ArquivoSpool(), QDir(FPasta).filePath("Kestro_RunScript.log"));
    EXPECT_TRUE(spool.contains("Script A.SQL\n") && spool.contains("Script B.SQL\n")) << spool.toStdString();
    // The spool must show the statements in the order they ran.
    EXPECT_LT(spool.indexOf("'A'"), spool.indexOf("'-B'"));
    EXPECT_FALSE(spool.contains(FSenha.toUtf8()));

    // The next run's spool holds that run only.
    Script("C.SQL", "update T_EXECUTOR set V = 'C';\n");
    // Lists the folder again so that C.SQL appears. The path is the same, but the handler clears
    // it first, so the change signal still fires.
    EscolherPasta(*janela, FScripts);
    Selecionar(*janela, {QStringLiteral("C.SQL")});
    ASSERT_EQ(Executar(*janela, {QMessageBox::Ok}).size(), 1u);
    const QByteArray segundo = Ler(janela->ArquivoSpool());
    // "A.SQL" would be present if the new run had been appended to the old log.
    EXPECT_TRUE(segundo.contains("Script C.SQL") && !segundo.contains("A.SQL")) << segundo.toStdString();
    EXPECT_EQ(Valor(), "C");
}

TEST_F(ExecutorScriptsTest, DivisorDeComandos) {
    // Script is the file's content, Valor what row 1 must hold after the run, and Saida the exact
    // text left in the output box.
    struct Caso {
        const char* Script;
        const char* Valor;
        const char* Saida;
    };
    // Semicolons that must not split a statement: inside a string, inside both kinds of comment,
    // next to a quoted column name and, after set term, inside a block. The third and fourth
    // outputs end early because an echo stops at 50 characters. The set term lines are commands,
    // so each is followed by an empty line.
    const Caso casos[] = {
        {"update T_EXECUTOR set V = 'a;b';", "a;b", "update T_EXECUTOR set V = 'a;b'"},
        {"-- um; comentario\nupdate T_EXECUTOR /* ; */ set V = 'c';\n", "c", "update T_EXECUTOR /* ; */ set V = 'c'"},
        {"update T_EXECUTOR set \"V\" = 'aspas' where 'x;' = 'x;';", "aspas",
         "update T_EXECUTOR set \"V\" = 'aspas' where 'x;' = '"},
        {"set term ^ ;\nexecute block as begin\n  update T_EXECUTOR set V = 'bloco;';\nend^\nset term ; ^\n", "bloco;",
         "set term ^\n\nexecute block as begin\n  update T_EXECUTOR set V =\nset term ;\n"},
    };
    auto janela = Abrir();
    int n = 0;
    for (const Caso& c : casos) {
        // A new name for each case, S1.SQL to S4.SQL, so that one file is selected at a time.
        const QString nome = QStringLiteral("S%1.SQL").arg(++n);
        Script(nome, c.Script);
        EscolherPasta(*janela, FScripts);
        Selecionar(*janela, {nome});
        const auto vistas = Executar(*janela, {QMessageBox::Ok});
        ASSERT_EQ(vistas.size(), 1u) << n;
        EXPECT_EQ(vistas[0].Texto, "Script executado corretamente!") << n;
        // Each case writes a different value, so a statement that did not run cannot pass on the
        // result of the one before.
        EXPECT_EQ(Valor(), c.Valor) << n;
        EXPECT_EQ(janela->mmoSaida->toPlainText(), c.Saida) << n;
    }
}

TEST_F(ExecutorScriptsTest, ErrosPerguntamENaoDesfazTudo) {
    // The second statement fails on an unknown table; the third must still run.
    Script("A.SQL", "update T_EXECUTOR set V = 'mudou';\n"
                    "insert into NAO_EXISTE values (1);\n"
                    "insert into T_EXECUTOR values (2, 'dois');\n");
    // The first statement repeats key 1 and fails, which makes two failures over both files; the
    // update after it must still run.
    Script("B.SQL", "insert into T_EXECUTOR values (1, 'repetido');\n"
                    "update T_EXECUTOR set V = V || '!' where ID = 1;\n");
    const QByteArray consulta = "select ID, V from T_EXECUTOR order by ID; select VERSAO_BANCO from TB_CONTROLE;";
    // Taken with an outside tool before the window opens, to be compared byte for byte after the
    // undo.
    const QByteArray antes = Isql(consulta);
    ASSERT_TRUE(antes.contains("inicio"));

    auto janela = Abrir();
    EscolherPasta(*janela, FScripts);
    Selecionar(*janela, {QStringLiteral("A.SQL"), QStringLiteral("B.SQL")});
    // Two boxes: the question, answered with "Não", then the message that tells the result.
    auto vistas = Executar(*janela, {QMessageBox::No, QMessageBox::Ok});
    ASSERT_EQ(vistas.size(), 2u);
    EXPECT_EQ(vistas[0].Titulo, "Erro");
    EXPECT_EQ(vistas[0].Icone, QMessageBox::Question);
    // Pressing Enter without reading must undo, not commit.
    EXPECT_EQ(vistas[0].Padrao, QMessageBox::No);
    EXPECT_EQ(vistas[0].Texto, "Ocorreram \"2\" erros durante a execução do script, deseja confirmar as transações "
                               "efetudas mesmo assim?");
    EXPECT_EQ(vistas[1].Texto, "Script executado com erros, alterações foram DESFEITAS!");
    // Neither the updates that worked nor the new row 2 may remain.
    EXPECT_EQ(Isql(consulta), antes);

    // The output: echo lines, each failure's error lines followed by an empty line.
    const QStringList saida = janela->mmoSaida->toPlainText().split(u'\n');
    const qsizetype erro = saida.indexOf(QStringLiteral("insert into NAO_EXISTE values (1)"));
    ASSERT_GE(erro, 0) << janela->mmoSaida->toPlainText().toStdString();
    // Makes sure that the two lines after the statement exist before they are indexed.
    ASSERT_GT(saida.size(), erro + 2);
    EXPECT_TRUE(saida[erro + 1].startsWith(QStringLiteral("ERROR: "))) << saida[erro + 1].toStdString();
    EXPECT_TRUE(saida[erro + 2].isEmpty());
    // One for the unknown table and one for the repeated key.
    EXPECT_EQ(saida.filter(QStringLiteral("ERROR: ")).size(), 2);
    // The run went on after the failures.
    EXPECT_TRUE(saida.contains(QStringLiteral("update T_EXECUTOR set V = V || '!' where ID = 1")));

    // The same scripts again, starting from the undone data, so the failures are the same two;
    // this time they are accepted.
    vistas = Executar(*janela, {QMessageBox::Yes, QMessageBox::Ok});
    ASSERT_EQ(vistas.size(), 2u);
    EXPECT_EQ(vistas[1].Texto, "Script executado com erros, alterações foram GRAVADAS!");
    // 'mudou' from A.SQL, then '!' appended by B.SQL after its failed insert.
    EXPECT_EQ(Valor(), "mudou!");
    // Row 2 was inserted after the first failure and is kept by the commit.
    EXPECT_TRUE(Isql("select V from T_EXECUTOR where ID = 2;").contains("dois"));
}

// A script others may change (the file or its folder), one of another user,
// or a link standing for one, is refused before anything runs.
TEST_F(ExecutorScriptsTest, ScriptQueOutrosAlteramOuLinkRecusados) {
    Script("A.SQL", "update T_EXECUTOR set V = 'alheio';\n");
    // Mode 0660: the group may write to the script, which is enough for a refusal.
    ASSERT_TRUE(QFile::setPermissions(QDir(FScripts).filePath("A.SQL"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup));
    Script("N.SQL", "update T_EXECUTOR set V = 'de ninguem';\n");
    // Just root can give a file to another user. For other users the N.SQL case has no expected
    // text and is skipped below.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(QDir(FScripts).filePath("N.SQL")).constData(), 65534, 65534), 0);
    }
    const QString alvo = QDir(Teste::NovaPastaTemporaria()).filePath(QStringLiteral("fora.sql"));
    // The target itself is an ordinary file in another folder, so the refusal is about the link.
    Gravar(alvo, "update T_EXECUTOR set V = 'link';\n");
    ASSERT_TRUE(QFile::link(alvo, QDir(FScripts).filePath("L.SQL")));
    // Acceptable by itself: refused in the loop because of its folder, and run at the end once the
    // folder is restored.
    Script("C.SQL", "update T_EXECUTOR set V = 'certo';\n");
    auto janela = Abrir();
    EscolherPasta(*janela, FScripts);
    const char* alheio = "foi recusado: so e usado um arquivo do usuario do programa ou do root que ninguem mais possa "
                         "alterar";
    // An empty Pasta leaves the folder as it is. The one case that changes it comes last, because
    // the folder is put back only after the loop.
    const struct {
        const char* Nome;
        const char* Motivo;
        QFile::Permissions Pasta;
    } casos[] = {{"A.SQL", alheio, {}},
                 {"N.SQL", root ? alheio : nullptr, {}},
                 {"L.SQL", "e um link simbolico e nao e usado", {}},
                 {"C.SQL", "precisa ser do usuario do programa ou do root, sem permissao de escrita para outros",
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::WriteOther |
                      QFile::ExeOther}};
    // Kept for the final run, which needs the folder as it was created.
    const QFile::Permissions pasta = QFileInfo(FScripts).permissions();
    for (const auto& c : casos) {
        if (!c.Motivo) continue;
        if (c.Pasta) {
            ASSERT_TRUE(QFile::setPermissions(FScripts, c.Pasta));
        }
        Selecionar(*janela, {QString::fromLatin1(c.Nome)});
        const auto vistas = Executar(*janela, {QMessageBox::Ok});
        ASSERT_EQ(vistas.size(), 1u) << c.Nome;
        EXPECT_EQ(vistas[0].Icone, QMessageBox::Critical);
        EXPECT_TRUE(vistas[0].Texto.contains(QString::fromUtf8(c.Motivo))) << vistas[0].Texto.toStdString();
        // The message must also name the refused file by its full path.
        EXPECT_TRUE(vistas[0].Texto.contains(QDir(FScripts).filePath(QString::fromLatin1(c.Nome))));
        // The refusal comes while the files are being loaded, before a statement is executed.
        EXPECT_EQ(Valor(), "inicio") << c.Nome;
    }
    // Its own file in its own folder, neither writable by others, runs.
    ASSERT_TRUE(QFile::setPermissions(FScripts, pasta));
    Selecionar(*janela, {QStringLiteral("C.SQL")});
    ASSERT_EQ(Executar(*janela, {QMessageBox::Ok}).size(), 1u);
    EXPECT_EQ(Valor(), "certo");
}

TEST_F(ExecutorScriptsTest, NenhumArquivoSelecionadoDesfazEReconecta) {
    Script("A.SQL", "update T_EXECUTOR set V = 'x';\n");
    auto janela = Abrir();
    EscolherPasta(*janela, FScripts);
    // An older log, to show that it is removed even by a run that never executes a script.
    Gravar(janela->ArquivoSpool(), "execucao anterior\n");
    janela->lstScripts->clearSelection();
    const auto vistas = Executar(*janela, {QMessageBox::Ok});
    ASSERT_EQ(vistas.size(), 1u);
    // The failure is thrown inside the run, so the box has the title "Erro" and the prefix, unlike
    // the two checks made before connecting.
    EXPECT_EQ(vistas[0].Titulo, "Erro");
    EXPECT_EQ(vistas[0].Icone, QMessageBox::Critical);
    EXPECT_EQ(vistas[0].Texto, "Ocorreu o seguinte erro: \r\nNenhum script foi selecionado para execução!");
    EXPECT_FALSE(QFile::exists(janela->ArquivoSpool()));
    // The version is back in the label, so the window connected again after the failure.
    EXPECT_EQ(janela->lblConexao->text(), RotuloEsperado(QStringLiteral("2210")));
    EXPECT_EQ(Valor(), "inicio");
}

TEST_F(ExecutorScriptsTest, CapturaDaJanela) {
    // An echo and two set term commands, so that the picture shows both kinds of line.
    Script("A.SQL", "update T_EXECUTOR set V = 'captura';\nset term ^ ;\nset term ; ^\n");
    // Fails on purpose, because the question to be captured appears only after an error.
    Script("B.SQL", "insert into NAO_EXISTE values (1);\n");
    auto janela = Abrir();
    EscolherPasta(*janela, FScripts);
    Selecionar(*janela, {QStringLiteral("A.SQL"), QStringLiteral("B.SQL")});
    // The window as it stands while the question is asked.
    bool capturada = false;
    // Runs while the question is open, with the output and the bar still as the run left them.
    AoAbrir<QMessageBox>([&](QMessageBox* caixa) {
        // Paths of a shop rather than of the test's temporary folders.
        janela->lblConexao->setText(
            janela->lblConexao->text().replace(FEndereco.Caminho, QStringLiteral("/dados/LOJA.FDB")));
        // Without the blocker the new path would fire the change signal and the script list would
        // be emptied before the picture is taken.
        const QSignalBlocker semRelistar(janela->edtPastaScripts);
        janela->edtPastaScripts->setText(QStringLiteral("/opt/kestro/scripts/atualizacao"));
        Mensagens::Teste::SalvarCaptura(*janela, QStringLiteral("executor-scripts.png"));
        capturada = true;
        // Armed before answering, since the click below leads on to the message about the undone
        // changes.
        AoAbrir<QMessageBox>([](QMessageBox* c) { c->button(QMessageBox::Ok)->click(); });
        caixa->button(QMessageBox::No)->click();
    });
    janela->btnScriptExecutar->click();
    // The click returns after both boxes are closed, so by now the handler must have run.
    ASSERT_TRUE(capturada);
    // The picture in the documentation is replaced only on request; an ordinary run leaves the
    // source tree alone.
    if (qEnvironmentVariableIntValue("KESTRO_ATUALIZAR_DOCS") == 1) {
        const QString docs = Teste::PastaFontes() + QStringLiteral("/docs/executor-scripts.png");
        // QFile::copy does not overwrite, so the old picture must go first.
        QFile::remove(docs);
        EXPECT_TRUE(QFile::copy(Mensagens::Teste::PastaCapturas() + QStringLiteral("/executor-scripts.png"), docs));
    }
}

// The program itself: started from a folder of its own, it writes its list there.
TEST(ProgramaExecutorScripts, IniciaEGravaAListaAoLadoDoExecutavel) {
    const QString pasta = Teste::NovaPastaTemporaria(QStringLiteral("programa"));
    const QString programa = QDir(pasta).filePath(QStringLiteral("Kestro_RunScript"));
    // Copied because the program keeps its files beside its executable, and this folder starts out
    // empty.
    ASSERT_TRUE(QFile::copy(Teste::PastaBuild() + QStringLiteral("/bin/Kestro_RunScript"), programa));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets the program open its window on a machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(programa, {});
    ASSERT_TRUE(p.waitForStarted(10000));
    const QString lista = QDir(pasta).filePath(QStringLiteral("empresas.xml"));
    QElapsedTimer relogio;
    relogio.start();
    // The program gives no signal when it is ready, so the test looks for the file every 20 ms,
    // for at most 20 seconds.
    while (!QFile::exists(lista) && relogio.elapsed() < 20000 && p.state() == QProcess::Running)
        QThread::msleep(20);
    // Noted before the kill, after which the process would count as ended in any case.
    const bool viva = p.state() == QProcess::Running;
    p.kill();
    p.waitForFinished(10000);
    EXPECT_TRUE(viva) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(lista));
    // A missing config.ini just leaves the defaults and is not created.
    EXPECT_FALSE(QFile::exists(QDir(pasta).filePath(QStringLiteral("config.ini"))));
}

} // namespace
