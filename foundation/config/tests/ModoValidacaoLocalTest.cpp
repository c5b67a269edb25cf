/*
 * Tests the local validation mode, which an environment variable turns on and which confines the
 * program to a .codex-build/validation folder. The cases follow what depends on it: whether the
 * mode is on for a given executable, which database paths it accepts, the clock date it may take
 * from a file, and the start-up log. Each test builds its own folder tree, so files and links are
 * real and paths can be resolved on disk.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "foundation/core/ArquivoAtomico.h"

#include "foundation/config/ModoValidacaoLocal.h"
#include "foundation/config/tests/ArquivosTeste.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro::PDV::Infraestrutura;

namespace {

// Raiz is the outside world and Pasta the isolated folder inside it, so a test can place files on
// either side of the border.
struct TPastaValidacao {
    QString Raiz, Pasta, Executavel;
    TPastaValidacao() {
        Raiz = Kestro::Teste::NovaPastaTemporaria();
        Pasta = Raiz + QStringLiteral("/x/.codex-build/validation");
        QDir().mkpath(Pasta + QStringLiteral("/dados"));
        Executavel = Pasta + QStringLiteral("/Kestro_VevUvu");
        Kestro::Teste::Gravar(Executavel, "bin");
    }
};

// Gives the message of an expected E, or <nada> when f returns normally. An exception of an
// unrelated type passes through and fails the test.
template <typename E> QString Mensagem(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.Mensagem();
    }
    return QStringLiteral("<nada>");
}

} // namespace

TEST(ModoValidacaoLocal, VariavelEExecutavel) {
    const TPastaValidacao v;
    EXPECT_FALSE(ModoValidacaoLocal("", QStringLiteral("/opt/app/pdv")));
    EXPECT_FALSE(ModoValidacaoLocal("0", QStringLiteral("/opt/app/pdv")));
    EXPECT_TRUE(ModoValidacaoLocal("1", v.Executavel));
    // The text must match exactly: other values raise an error instead of counting as off, and the
    // space in " 1" is not trimmed.
    for (const QByteArray& valor : {QByteArray("true"), QByteArray("2"), QByteArray(" 1")})
        EXPECT_EQ(Mensagem<EArgumentException>([&] { ModoValidacaoLocal(valor, v.Executavel); }),
                  QStringLiteral("PDV_VALIDACAO_LOCAL deve ser 0 ou 1"));
    const QString outro = v.Raiz + QStringLiteral("/app/pdv");
    // In turn: outside the folder, a relative path, a network share, and a path that names the
    // folder but climbs out of it with "..".
    for (const QString& exe : {outro, QStringLiteral("x/.codex-build/validation/pdv"),
                               QStringLiteral("//servidor/.codex-build/validation/pdv"),
                               v.Pasta + QStringLiteral("/../outro/pdv")})
        EXPECT_EQ(Mensagem<EInvalidOpException>([&] { ModoValidacaoLocal("1", exe); }),
                  QStringLiteral("Validacao local exige executavel sob .codex-build/validation"))
            << exe.toStdString();

    qputenv(VariavelValidacaoLocal, "true");
    EXPECT_THROW(ModoValidacaoLocal(), EArgumentException);
    // The variable belongs to the whole process, so it is removed before later tests can see it.
    qunsetenv(VariavelValidacaoLocal);
    EXPECT_FALSE(ModoValidacaoLocal());
}

TEST(ModoValidacaoLocal, BancoConfinadoPeloCaminhoCanonico) {
    const TPastaValidacao v;
    // A link inside the folder that leads outside it, and a database outside.
    Kestro::Teste::Gravar(v.Raiz + QStringLiteral("/fora.fdb"), "db");
    // These must be assertions: if a link were missing, its path would look like a database not
    // yet created inside the folder, which is accepted.
    ASSERT_TRUE(QFile::link(v.Raiz + QStringLiteral("/fora.fdb"), v.Pasta + QStringLiteral("/atalho.fdb")));
    ASSERT_TRUE(QFile::link(v.Raiz, v.Pasta + QStringLiteral("/raiz")));

    // Capitals in the extension, folders that do not exist yet and a ".." that stays inside are
    // all accepted.
    for (const QString& banco : {v.Pasta + QStringLiteral("/dados/pdv.FDB"), v.Pasta + QStringLiteral("/novo/ainda/nao.fdb"),
                                 v.Pasta + QStringLiteral("/dados/../pdv.fdb")})
        EXPECT_NO_THROW(ValidarBancoValidacaoLocal(v.Executavel, banco)) << banco.toStdString();

    for (const QString& banco : {v.Raiz + QStringLiteral("/fora.fdb"),
                                 v.Pasta + QStringLiteral("/../fora.fdb"),           // a prefix test would pass
                                 v.Pasta + QStringLiteral("/atalho.fdb"),            // so would this link
                                 v.Pasta + QStringLiteral("/raiz/fora.fdb"),
                                 v.Pasta + QStringLiteral("/dados/pdv.gdb"),
                                 v.Pasta + QStringLiteral("-irmao/pdv.fdb"),
                                 QStringLiteral("dados/pdv.fdb")})
        EXPECT_EQ(Mensagem<EInvalidOpException>([&] { ValidarBancoValidacaoLocal(v.Executavel, banco); }),
                  QStringLiteral("Validacao local exige banco dentro da pasta do executavel isolado"))
            << banco.toStdString();

    // raiz leads back to Raiz and x/.. cancels out, leaving Raiz/fora.fdb. The expected side is
    // canonical too, since the temporary folder may itself lie behind a link.
    EXPECT_EQ(CaminhoCanonico(v.Pasta + QStringLiteral("/raiz/x/../fora.fdb")), QFileInfo(v.Raiz + "/fora.fdb").canonicalFilePath());
}

TEST(ModoValidacaoLocal, DataFixadaPorArquivo) {
    const TPastaValidacao v;
    const QDateTime agora(QDate(2025, 5, 10), QTime(9, 0));
    EXPECT_EQ(DataRelogioPDV(agora, true, v.Pasta), QDate(2025, 5, 10));
    const QString arquivo = v.Pasta + QLatin1Char('/') + QString::fromLatin1(ArquivoDataRelogioValidacao);
    // The literal is split after the byte order mark because the 2 would otherwise be read as part
    // of the \xBF escape.
    for (const QByteArray& conteudo : {QByteArray("2026-01-31\r\n"), QByteArray("  2026-01-31T23:10:00 "), QByteArray("\xEF\xBB\xBF" "2026-01-31")}) {
        Kestro::Teste::Gravar(arquivo, conteudo);
        EXPECT_EQ(DataRelogioPDV(agora, true, v.Pasta), QDate(2026, 1, 31)) << conteudo.toStdString();
    }
    // The date file is still there, but with the mode off it is not used.
    EXPECT_EQ(DataRelogioPDV(agora, false, v.Pasta), QDate(2025, 5, 10));
    Kestro::Teste::Gravar(arquivo, "31/01/2026");
    // An unreadable date raises an error; it does not fall back to the real date.
    EXPECT_THROW(DataRelogioPDV(agora, true, v.Pasta), EConvertError);
}

TEST(ModoValidacaoLocal, RastroDaInicializacao) {
    const TPastaValidacao v;
    const QString arquivo = v.Pasta + QLatin1Char('/') + QString::fromLatin1(ArquivoLogValidacao);
    RegistrarLogValidacao(QStringLiteral("INICIO"), false, v.Pasta);
    EXPECT_FALSE(QFile::exists(arquivo));
    RegistrarLogValidacao(QStringLiteral("INICIO"), true, v.Pasta);
    RegistrarLogValidacao(QStringLiteral("SPLASH Conexão"), true, v.Pasta);
    const QStringList linhas = QString::fromUtf8(Kestro::Teste::Ler(arquivo)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(linhas.size(), 2);
    const QRegularExpression formato(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} (.*)$)"));
    EXPECT_EQ(formato.match(linhas[0]).captured(1), QStringLiteral("INICIO"));
    EXPECT_EQ(formato.match(linhas[1]).captured(1), QStringLiteral("SPLASH Conexão"));
    // The folder is not created on demand, and the failure reaches the caller.
    EXPECT_THROW(RegistrarLogValidacao(QStringLiteral("x"), true, v.Raiz + QStringLiteral("/nao/existe")), Kestro::EArquivo);
}
