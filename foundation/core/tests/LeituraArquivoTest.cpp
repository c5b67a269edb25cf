#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/core/LeituraArquivo.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro;

namespace {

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
    EXPECT_EQ(LerArquivoRegular(comum, 100, 100).size(), 100);
    EXPECT_EQ(LerArquivoRegular(vazio, 10), QByteArray());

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
        EXPECT_EQ(e.Tamanho(), 100);
        EXPECT_EQ(e.Mensagem(),
                  QStringLiteral("O arquivo \"%1\" tem 100 bytes; sao aceitos arquivos de ate 99 bytes.").arg(comum));
    }
}

TEST(LeituraArquivo, ConferenciaDoChamadorAntesDeLer) {
    const QDir pasta(Teste::NovaPastaTemporaria());
    const QString arquivo = Gravar(pasta, QStringLiteral("chave.pem"), "segredo");
    ASSERT_EQ(::chmod(QFile::encodeName(arquivo).constData(), 0640), 0);
    TInfoArquivo visto;
    EXPECT_EQ(LerArquivoRegular(arquivo, 100, 1, [&](const TInfoArquivo& i) { visto = i; }), "segredo");
    EXPECT_EQ(visto.Tamanho, 7);
    EXPECT_EQ(visto.Dono, ::geteuid());
    EXPECT_EQ(visto.Permissoes, 0640u);
    EXPECT_THROW((void)LerArquivoRegular(
                     arquivo, 100, 1, [](const TInfoArquivo&) { throw EInvalidOpException(QStringLiteral("dono")); }),
                 EInvalidOpException);
}
