#include <gtest/gtest.h>

#include <QFile>
#include <sys/stat.h>

#include "foundation/config/ConfigFile.h"
#include "foundation/config/SegredosBanco.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro::PDV::Configuracao;

namespace {

// An installation: its configuration file and the credentials file beside it.
struct TInstalacao {
    QString Pasta = Kestro::Teste::NovaPastaTemporaria(QStringLiteral("kestro_segredos"));
    TConfigFile Config{Pasta + QStringLiteral("/config.ini"), Pasta};
    TSegredosBanco Segredos{Config.Credenciais()};
};

QByteArray Bytes(const QString& arquivo) {
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(SegredosBanco, CadaColunaVoltaAoValorSemQueOTextoGravadoOContenha) {
    TInstalacao i;
    const QString valores[] = {QStringLiteral("senha do PFX"), QStringLiteral("0123456789ABCDEF0123456789ABCDEF0123"),
                               QStringLiteral("smtp-ção"), QStringLiteral(" com brancos ")};
    for (const QString& coluna : TSegredosBanco::ColunasTerminal())
        for (const QString& v : valores) {
            const QString gravado = i.Segredos.Proteger(coluna, v);
            EXPECT_TRUE(gravado.startsWith(QStringLiteral("KS1:"))) << gravado.toStdString();
            EXPECT_FALSE(gravado.contains(v.trimmed()));
            // The column is VARCHAR(400): a 100-character secret still fits.
            EXPECT_LE(gravado.size(), 400);
            EXPECT_EQ(i.Segredos.Abrir(coluna, gravado), v);
            // A fresh nonce each time: equal secrets do not give equal texts.
            EXPECT_NE(i.Segredos.Proteger(coluna, v), gravado);
        }
    EXPECT_LE(i.Segredos.Proteger(QStringLiteral("SMTP_SENHA"), QString(100, QLatin1Char('x'))).size(), 400);
    EXPECT_EQ(i.Segredos.Proteger(QStringLiteral("SMTP_SENHA"), {}), QString());
    EXPECT_EQ(i.Segredos.Abrir(QStringLiteral("SMTP_SENHA"), {}), QString());
    // Stored before the protection: answered as it is.
    EXPECT_EQ(i.Segredos.Abrir(QStringLiteral("SMTP_SENHA"), QStringLiteral("antiga")), QStringLiteral("antiga"));

    // The key lives only in the owner-only credentials file.
    const QString credenciais = i.Config.Credenciais().Arquivo();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(credenciais).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(Bytes(credenciais).contains("ChaveSegredosBanco"));
    EXPECT_FALSE(Bytes(i.Config.FileName()).contains("ChaveSegredosBanco"));
    EXPECT_TRUE(i.Config.ReadString(QStringLiteral("SEGURANCA"), QStringLiteral("ChaveSegredosBanco"), {}).size() > 40);
}

TEST(SegredosBanco, OutraInstalacaoValorAlteradoOuOutraColunaNaoAbrem) {
    TInstalacao origem;
    const QString gravado = origem.Segredos.Proteger(QStringLiteral("NFE_CERTIFICADO_SENHA"), QStringLiteral("1234"));
    const std::string mensagem = TSegredosBanco::MensagemSegredoIndisponivel().toUtf8().toStdString();

    TInstalacao outra; // a database restored on another machine
    EXPECT_RECUSA(outra.Segredos.Abrir(QStringLiteral("NFE_CERTIFICADO_SENHA"), gravado), ESegredoIndisponivel,
                  mensagem);
    QString valor = QStringLiteral("x");
    EXPECT_FALSE(outra.Segredos.TentarAbrir(QStringLiteral("NFE_CERTIFICADO_SENHA"), gravado, valor));
    EXPECT_TRUE(valor.isEmpty());
    // Reading never creates a key: the other installation still has none.
    EXPECT_FALSE(Bytes(outra.Config.Credenciais().Arquivo()).contains("ChaveSegredosBanco"));

    // Copied into another column, or any byte changed: refused by the tag.
    EXPECT_RECUSA(origem.Segredos.Abrir(QStringLiteral("SMTP_SENHA"), gravado), ESegredoIndisponivel, mensagem);
    QString alterado = gravado;
    const int pos = alterado.size() - 5;
    alterado[pos] = alterado[pos] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    EXPECT_RECUSA(origem.Segredos.Abrir(QStringLiteral("NFE_CERTIFICADO_SENHA"), alterado), ESegredoIndisponivel,
                  mensagem);
    EXPECT_RECUSA(origem.Segredos.Abrir(QStringLiteral("NFE_CERTIFICADO_SENHA"), QStringLiteral("KS1:lixo")),
                  ESegredoIndisponivel, mensagem);

    // The same installation opened again keeps its key.
    TConfigFile reaberta(origem.Pasta + QStringLiteral("/config.ini"), origem.Pasta);
    EXPECT_EQ(TSegredosBanco(reaberta.Credenciais()).Abrir(QStringLiteral("NFE_CERTIFICADO_SENHA"), gravado),
              QStringLiteral("1234"));
}
