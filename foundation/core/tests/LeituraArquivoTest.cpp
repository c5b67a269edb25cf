/*
 * Exercises file reading under two sets of rules: a plain read with size limits and an optional
 * check by the caller, and a trusted read that also judges owner and mode of the file and its
 * folder. The scenes are built on disk with links, a FIFO, chmod and chown, and most refusals are
 * told apart by the Motivo of ERecusaArquivo. Files are written before modes and owners change,
 * since a folder without write permission would no longer take them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/core/LeituraArquivo.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro;

namespace {

// The QFile closes when it leaves scope, so the data is on the file system before the caller reads
// the returned path.
QString Gravar(const QDir& pasta, const QString& nome, const QByteArray& dados) {
    const QString caminho = pasta.filePath(nome);
    QFile f(caminho);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dados);
    return caminho;
}

} // namespace

TEST(LeituraArquivo, SoArquivoComumDentroDoLimiteELidoSemBloquear) {
    const QDir pasta(Teste::NovaPastaTemporaria());
    const QString comum = Gravar(pasta, QStringLiteral("a.xml"), QByteArray(100, 'x'));
    const QString vazio = Gravar(pasta, QStringLiteral("vazio.xml"), {});
    const QString link = pasta.filePath(QStringLiteral("link.xml"));
    ASSERT_EQ(::symlink(QFile::encodeName(comum).constData(), QFile::encodeName(link).constData()), 0);
    // A FIFO nobody writes to: opening it for reading would wait forever.
    const QString fifo = pasta.filePath(QStringLiteral("fila.pfx"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    EXPECT_EQ(LerArquivoRegular(comum, 100), QByteArray(100, 'x'));
    // Both limits are inclusive: 100 bytes pass with a maximum and a minimum of 100.
    EXPECT_EQ(LerArquivoRegular(comum, 100, 100).size(), 100);
    // Without a minimum an empty file is a valid result, not a refusal; the case "abaixo do
    // minimo" below refuses the same file once the minimum is 1.
    EXPECT_EQ(LerArquivoRegular(vazio, 10), QByteArray());

    // The limits of the link, FIFO, device and folder cases are generous, so that the kind of the
    // path and not its size decides the reason. The link points to a file that would itself be
    // accepted.
    const struct {
        const char* Caso;
        QString Caminho;
        qint64 Minimo, Maximo;
        TMotivoRecusaArquivo Motivo;
    } casos[] = {
        {"ausente", pasta.filePath(QStringLiteral("nao-existe.xml")), 0, 10, TMotivoRecusaArquivo::Ausente},
        {"pasta ausente", pasta.filePath(QStringLiteral("nada/a.xml")), 0, 10, TMotivoRecusaArquivo::Ausente},
        {"link", link, 0, 1000, TMotivoRecusaArquivo::Link},
        {"fifo", fifo, 0, 1000, TMotivoRecusaArquivo::NaoRegular},
        {"dispositivo", QStringLiteral("/dev/zero"), 0, 1000, TMotivoRecusaArquivo::NaoRegular},
        {"pasta", pasta.path(), 0, 1000000, TMotivoRecusaArquivo::NaoRegular},
        {"um byte acima", comum, 0, 99, TMotivoRecusaArquivo::ForaDoLimite},
        {"abaixo do minimo", vazio, 1, 10, TMotivoRecusaArquivo::ForaDoLimite},
    };
    for (const auto& c : casos) {
        try {
            (void)LerArquivoRegular(c.Caminho, c.Maximo, c.Minimo);
            // Reached only when the call returned, which means a path that had to be refused was
            // read.
            ADD_FAILURE() << c.Caso;
        } catch (const ERecusaArquivo& e) {
            EXPECT_EQ(e.Motivo(), c.Motivo) << c.Caso;
            EXPECT_TRUE(e.Mensagem().contains(c.Caminho)) << c.Caso << ": " << e.Mensagem().toStdString();
        }
    }
    try {
        (void)LerArquivoRegular(comum, 99);
        ADD_FAILURE() << "lido acima do limite";
    } catch (const ERecusaArquivo& e) {
        // The exception carries the size found, so a caller can report it without asking the file
        // system again.
        EXPECT_EQ(e.Tamanho(), 100);
        EXPECT_EQ(e.Mensagem(),
                  QStringLiteral("O arquivo \"%1\" tem 100 bytes; sao aceitos arquivos de ate 99 bytes.").arg(comum));
    }
}

TEST(LeituraArquivo, ConferenciaDoChamadorAntesDeLer) {
    const QDir pasta(Teste::NovaPastaTemporaria());
    const QString arquivo = Gravar(pasta, QStringLiteral("chave.pem"), "segredo");
    // Set explicitly because the mode a new file gets depends on the umask of whoever runs the
    // test.
    ASSERT_EQ(::chmod(QFile::encodeName(arquivo).constData(), 0640), 0);
    TInfoArquivo visto;
    // The callback receives the file's data before the content is returned; "segredo" has 7 bytes,
    // the size expected below.
    EXPECT_EQ(LerArquivoRegular(arquivo, 100, 1, [&](const TInfoArquivo& i) { visto = i; }), "segredo");
    EXPECT_EQ(visto.Tamanho, 7);
    EXPECT_EQ(visto.Dono, ::geteuid());
    // Only the permission bits are given, without the file type bits that st_mode also holds.
    EXPECT_EQ(visto.Permissoes, 0640u);
    // An exception from the callback reaches the caller with its own type, not wrapped in
    // ERecusaArquivo, so a caller can refuse a file for its own reasons.
    EXPECT_THROW((void)LerArquivoRegular(
                     arquivo, 100, 1, [](const TInfoArquivo&) { throw EInvalidOpException(QStringLiteral("dono")); }),
                 EInvalidOpException);
}

// What the program runs or trusts: only its user's or root's, in a folder of
// theirs, and nothing another user may change. Owners other than the test's
// own need root to be set up; without it those cases are left out.
TEST(LeituraArquivo, ArquivoConfiavelSoDoUsuarioOuDoRootSemEscritaDeOutros) {
    // chown takes a bare number, so no account with this uid has to exist.
    constexpr uid_t ninguem = 65534;
    const bool root = ::geteuid() == 0;
    const struct {
        const char* Caso;
        mode_t ModoPasta, ModoArquivo;
        uid_t DonoPasta, DonoArquivo; // 0: the test's own user
        bool Aceito;
        bool CulpaDaPasta;
    } casos[] = {
        {"do usuario, so ele escreve", 0755, 0644, 0, 0, true, false},
        {"so leitura para todos", 0555, 0444, 0, 0, true, false},
        {"grupo escreve no arquivo", 0755, 0664, 0, 0, false, false},
        {"outros escrevem no arquivo", 0755, 0646, 0, 0, false, false},
        {"outros escrevem na pasta", 0777, 0644, 0, 0, false, true},
        {"pasta com sticky que todos escrevem", 01777, 0644, 0, 0, false, true},
        {"grupo escreve na pasta", 0775, 0644, 0, 0, false, true},
        {"arquivo de outro usuario", 0755, 0644, 0, ninguem, false, false},
        {"pasta de outro usuario", 0755, 0644, ninguem, 0, false, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Caso);
        if ((c.DonoPasta || c.DonoArquivo) && !root) continue;
        // A subfolder of its own for each case lets mode and owner be set without touching the
        // temporary folder above it.
        const QString pasta = Teste::NovaPastaTemporaria() + QStringLiteral("/scripts");
        ASSERT_TRUE(QDir().mkpath(pasta));
        const QString arquivo = Gravar(QDir(pasta), QStringLiteral("UP2001.SQL"), "select 1 from rdb$database;");
        const QByteArray a = QFile::encodeName(arquivo), p = QFile::encodeName(pasta);
        // The mode is applied while the test's user still owns the file; chown follows, and only
        // root gets that far.
        ASSERT_EQ(::chmod(a.constData(), c.ModoArquivo), 0);
        ASSERT_EQ(::chmod(p.constData(), c.ModoPasta), 0);
        if (c.DonoArquivo) {
            ASSERT_EQ(::chown(a.constData(), c.DonoArquivo, c.DonoArquivo), 0);
        }
        if (c.DonoPasta) {
            ASSERT_EQ(::chown(p.constData(), c.DonoPasta, c.DonoPasta), 0);
        }

        // An empty string means the rule is met; otherwise the result is the path at fault, the
        // folder or the file. In the case "grupo escreve na pasta" the file's 0644 is fine, so the
        // folder is named.
        EXPECT_EQ(ForaDaRegraConfiavel(arquivo), c.Aceito ? QString() : c.CulpaDaPasta ? pasta : arquivo);
        EXPECT_EQ(PastaConfiavel(pasta), !c.CulpaDaPasta);
        try {
            EXPECT_EQ(LerArquivoConfiavel(arquivo, 1000), "select 1 from rdb$database;");
            // Comes after the read so that a refused case that is read anyway fails here, while an
            // accepted case that raises fails in the handler.
            EXPECT_TRUE(c.Aceito);
        } catch (const ERecusaArquivo& e) {
            EXPECT_FALSE(c.Aceito) << e.Mensagem().toStdString();
            EXPECT_EQ(e.Motivo(), TMotivoRecusaArquivo::Inseguro);
            EXPECT_TRUE(e.Mensagem().contains(arquivo)) << e.Mensagem().toStdString();
            // The file's path begins with the folder's, so searching for the folder alone would
            // match in every case. The closing quote and the word after it make the match mean
            // that the folder itself is blamed.
            EXPECT_EQ(e.Mensagem().contains(QStringLiteral("\"%1\" precisa").arg(pasta)), c.CulpaDaPasta)
                << e.Mensagem().toStdString();
        }
        ::chmod(p.constData(), 0700); // so the folder can be removed
    }

    // A link is never read as the trusted file; a library's link is judged by
    // what it points to and where that lies.
    const QString segura = Teste::NovaPastaTemporaria();
    // The link lies in a folder that meets the rule and its target in one that everybody may
    // write, so the two places give different answers.
    const QString aberta = Teste::NovaPastaTemporaria();
    ASSERT_EQ(::chmod(QFile::encodeName(aberta).constData(), 0777), 0);
    const QString alvo = Gravar(QDir(aberta), QStringLiteral("libreal.so.1"), "ELF");
    const QString link = QDir(segura).filePath(QStringLiteral("libreal.so"));
    ASSERT_EQ(::symlink(QFile::encodeName(alvo).constData(), QFile::encodeName(link).constData()), 0);
    const auto motivo = [](const QString& caminho) {
        try {
            (void)LerArquivoConfiavel(caminho, 100);
        } catch (const ERecusaArquivo& e) {
            return e.Motivo();
        }
        // Stands for "nothing was raised"; it differs from both reasons expected below, so an
        // unexpected read cannot pass for a refusal.
        return TMotivoRecusaArquivo::Ilegivel;
    };
    // The expected path is canonical because the link is resolved before judging, and the
    // temporary folder may itself be reached through a link.
    EXPECT_EQ(ForaDaRegraConfiavel(link), QFileInfo(aberta).canonicalFilePath());
    EXPECT_EQ(motivo(link), TMotivoRecusaArquivo::Link);
    // A missing file also gives the empty string, so an empty answer does not prove that the file
    // exists; only the read tells, with Ausente.
    EXPECT_EQ(ForaDaRegraConfiavel(QDir(segura).filePath(QStringLiteral("nao-existe.so"))), QString());
    EXPECT_EQ(motivo(QDir(segura).filePath(QStringLiteral("nao-existe.sql"))), TMotivoRecusaArquivo::Ausente);
}
