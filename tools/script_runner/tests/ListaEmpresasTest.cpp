// The runner's files: the database list "empresas.xml", the connection texts
// of an entry and the owner-only credentials file.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "testsupport/TesteUtil.h"
#include "tools/script_runner/ConfigBD.h"
#include "tools/script_runner/CredenciaisExecutor.h"
#include "tools/script_runner/ListaEmpresas.h"

using namespace Kestro;
using namespace Kestro::Ferramentas::ExecutorScripts;

namespace {

// Writes the bytes as given and returns the full path. The mode is set on every call because
// truncating an existing file keeps the permissions it already had. The checks are EXPECT, so a
// failure is recorded and the test still goes on with the path.
QString Gravar(const QString& pasta, const QString& nome, const QByteArray& bytes,
               QFile::Permissions permissoes = QFile::ReadOwner | QFile::WriteOwner) {
    const QString caminho = QDir(pasta).filePath(nome);
    QFile f(caminho);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    EXPECT_TRUE(QFile::setPermissions(caminho, permissoes));
    return caminho;
}

QByteArray Ler(const QString& caminho) {
    QFile f(caminho);
    // A file that cannot be opened and an empty file give the same result, an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ListaEmpresas, AusenteEGravadaComAsColunasESemLinhas) {
    const QString arquivo = QDir(Teste::NovaPastaTemporaria()).filePath(QStringLiteral("empresas.xml"));
    // Loading a path that does not exist gives no entries and also creates the file, which the
    // next lines read back.
    EXPECT_TRUE(CarregarEmpresas(arquivo).empty());
    const QByteArray gravado = Ler(arquivo);
    EXPECT_EQ(gravado,
              Ler(Teste::PastaFontes() + QStringLiteral("/tools/script_runner/tests/golden/empresas-vazio.xml")));
    // Stated apart from the golden comparison, so a regenerated golden file cannot bring an
    // encoding attribute in unnoticed.
    EXPECT_FALSE(gravado.contains("encoding"));
    // Read back, it is still an empty list, and it is not written again.
    EXPECT_TRUE(CarregarEmpresas(arquivo).empty());
    EXPECT_EQ(Ler(arquivo), gravado);
}

TEST(ListaEmpresas, LinhasNaOrdemDoArquivo) {
    const QString pasta = Teste::NovaPastaTemporaria();
    // The text stops inside an open ROWDATA; each case appends its rows and, unless it tests a cut
    // file, the closing tags. Only DESCRICAO is declared as a field, so the other columns must be
    // read from the row attributes themselves.
    const QByteArray cabecalho =
        "<?xml version=\"1.0\" standalone=\"yes\"?>\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"DESCRICAO\" fieldtype=\"string\" WIDTH=\"100\"/></FIELDS><PARAMS/></METADATA><ROWDATA>";
    // Zeta comes before Alfa, so a sorted result would fail. The second row carries an extra
    // RowState attribute, an entity to decode and backslashes to keep; the third has no PORTA.
    const QByteArray linhas = "<ROW DESCRICAO=\"Zeta\" SERVIDOR=\"10.0.0.9\" PORTA=\"3051\" CAMINHO=\"/dados/z.fdb\"/>"
                              "<ROW RowState=\"4\" DESCRICAO=\"Alfa &amp; Cia\" SERVIDOR=\"srv\" PORTA=\"3050\" "
                              "CAMINHO=\"C:\\DADOS\\A.FDB\"/>"
                              "<ROW DESCRICAO=\"Sem porta\" SERVIDOR=\"s\" CAMINHO=\"x.fdb\"/>";
    const auto empresas =
        CarregarEmpresas(Gravar(pasta, "empresas.xml", cabecalho + linhas + "</ROWDATA></DATAPACKET>"));
    // ASSERT rather than EXPECT, because the indexing below would run past the end of a shorter
    // list.
    ASSERT_EQ(empresas.size(), 3u);
    EXPECT_EQ(empresas[0].Descricao, "Zeta");
    EXPECT_EQ(empresas[0].Banco.Servidor, "10.0.0.9");
    EXPECT_EQ(empresas[0].Banco.Porta, 3051);
    EXPECT_EQ(empresas[0].Banco.Caminho, "/dados/z.fdb");
    EXPECT_EQ(empresas[1].Descricao, "Alfa & Cia");
    EXPECT_EQ(empresas[1].Banco.Caminho, "C:\\DADOS\\A.FDB");
    // An absent port loads as 0, whereas one that is present but not a number is refused, as
    // "porta.xml" shows below.
    EXPECT_EQ(empresas[2].Banco.Porta, 0);

    // Saved by hand in the system's page (no declaration, not UTF-8).
    const auto win1252 = CarregarEmpresas(
        Gravar(pasta, "ansi.xml", cabecalho + "<ROW DESCRICAO=\"Loja S\xE3o Jo\xE3o\"/></ROWDATA></DATAPACKET>"));
    // In UTF-8 the byte E3 must be followed by continuation bytes; here an "o" follows, so the
    // text is not valid UTF-8 and has to be decoded with E3 as "ã".
    ASSERT_EQ(win1252.size(), 1u);
    EXPECT_EQ(win1252[0].Descricao, QStringLiteral("Loja São João"));

    struct Caso {
        const char* Nome;
        QByteArray Bytes;
        const char* Trecho;
    };
    // A wrong root element, a port that is not a number, and a file that ends before ROWDATA and
    // DATAPACKET are closed.
    const Caso recusados[] = {
        {"raiz.xml", "<LISTA><ROWDATA/></LISTA>", "não é DATAPACKET"},
        {"porta.xml", cabecalho + "<ROW DESCRICAO=\"x\" PORTA=\"abc\"/></ROWDATA></DATAPACKET>", "PORTA \"abc\""},
        {"cortado.xml", cabecalho + "<ROW DESCRICAO=\"x\"/>", "linha"},
    };
    // Each case has its own file name because the message must name the file as well as the
    // reason.
    for (const Caso& c : recusados) {
        const QString m = Teste::MensagemDaFalha([&] { (void)CarregarEmpresas(Gravar(pasta, c.Nome, c.Bytes)); });
        EXPECT_TRUE(m.contains(QString::fromUtf8(c.Trecho)) && m.contains(QString::fromUtf8(c.Nome)))
            << m.toStdString();
    }
}

TEST(ConfigBD, TextoMostradoETextoDaConexao) {
    struct Caso {
        int Porta;
        const char* Mostrado;
        const char* Conexao;
    };
    // Port 3050 is left out of the displayed text but still written in the connection text; any
    // other port, such as 3051 here, appears in both.
    const Caso casos[] = {{3050, "srv:/dados/pdv.fdb", "srv/3050:/dados/pdv.fdb"},
                          {3051, "srv/3051:/dados/pdv.fdb", "srv/3051:/dados/pdv.fdb"}};
    for (const Caso& c : casos) {
        const TConfigBD banco{QStringLiteral("srv"), c.Porta, QStringLiteral("/dados/pdv.fdb")};
        EXPECT_EQ(banco.GetStringConexao(), c.Mostrado);
        EXPECT_EQ(banco.TextoBanco(), c.Conexao);
    }
}

TEST(CredenciaisExecutor, SomenteDoDonoComSenha) {
    const QString pasta = Teste::NovaPastaTemporaria();
    const QString arquivo = ArquivoCredenciaisExecutor(QDir(pasta).filePath(QStringLiteral("Kestro_RunScript")));
    // The suffix is added to the whole program path, so the credentials file sits beside the
    // program.
    EXPECT_EQ(arquivo, QDir(pasta).filePath(QStringLiteral("Kestro_RunScript.credenciais.ini")));

    // A missing file is an error; it does not fall back to the default user.
    EXPECT_TRUE(Teste::MensagemDaFalha([&] { (void)LerCredenciaisExecutor(arquivo); }).contains("não encontrado"));

    Gravar(pasta, "Kestro_RunScript.credenciais.ini", "[BANCO]\nSenha=s3gr3d0\n");
    TCredenciaisBanco c = LerCredenciaisExecutor(arquivo);
    // Without a Usuario key the user is "sysdba".
    EXPECT_EQ(c.Usuario, "sysdba");
    EXPECT_EQ(c.Senha, "s3gr3d0");

    // The quotes keep the blanks, two before and one after the words. Mode 0400 is accepted too:
    // the owner's write permission is not required.
    Gravar(pasta, "Kestro_RunScript.credenciais.ini", "[BANCO]\nUsuario=ADMIN\nSenha=\"  com brancos \"\n",
           QFile::ReadOwner);
    c = LerCredenciaisExecutor(arquivo);
    EXPECT_EQ(c.Usuario, "ADMIN");
    EXPECT_EQ(c.Senha, "  com brancos ");

    // Readable by the group or others, executable, a link, no password: refused, the password never in the text.
    const QFile::Permissions dono = QFile::ReadOwner | QFile::WriteOwner;
    // Each mode adds one permission to 0600, giving 0640, 0604 and 0700, so every refusal is due
    // to that single bit.
    for (const QFile::Permissions p : {dono | QFile::ReadGroup, dono | QFile::ReadOther, dono | QFile::ExeOwner}) {
        Gravar(pasta, "Kestro_RunScript.credenciais.ini", "[BANCO]\nSenha=s3gr3d0\n", p);
        const QString m = Teste::MensagemDaFalha([&] { (void)LerCredenciaisExecutor(arquivo); });
        EXPECT_TRUE(m.contains("recusado") && m.contains("0600") && !m.contains("s3gr3d0")) << m.toStdString();
    }
    // The target has mode 0600 and a valid password, so the link itself is the only ground for
    // refusal.
    const QString real = Gravar(pasta, "real.ini", "[BANCO]\nSenha=s3gr3d0\n");
    // QFile::link does not replace an existing name, so the plain file has to go first.
    QFile::remove(arquivo);
    ASSERT_TRUE(QFile::link(real, arquivo));
    EXPECT_TRUE(Teste::MensagemDaFalha([&] { (void)LerCredenciaisExecutor(arquivo); }).contains("recusado"));
    // Removes the link, not its target; otherwise the next write would go through it into
    // "real.ini".
    QFile::remove(arquivo);
    Gravar(pasta, "Kestro_RunScript.credenciais.ini", "[BANCO]\nUsuario=sysdba\n");
    // Unlike the user, the password has no default, and the message names it as what is missing.
    EXPECT_TRUE(Teste::MensagemDaFalha([&] { (void)LerCredenciaisExecutor(arquivo); }).contains("Senha do banco"));
}

} // namespace
