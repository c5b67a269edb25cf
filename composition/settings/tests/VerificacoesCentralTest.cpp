/*
 * Checks the settings verifications that need no database: logo files, backup folders, network
 * addresses, series labels and label masks, plus the installation values kept in an INI file. The
 * file, folder and mask checks report failure by an exception, which Recusa turns into text; the
 * address check returns a code, and the series label falls back to a dash. Apart from /proc, the
 * files and folders used are made under temporary folders.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>

#include "composition/settings/ConfigRegistro.h"
#include "composition/settings/VerificacoesCentral.h"
#include "composition/settings/tests/CentralTeste.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro;
using Kestro::Teste::Recusa;
using namespace Kestro::PDV::Composicao;

namespace {

// A PNG of the size given, padded with bytes after its end up to `bytes` when asked.
QString Imagem(const QString& pasta, const QString& nome, int largura, int altura, qint64 bytes = 0) {
    const QString arquivo = QDir(pasta).filePath(nome);
    QImage(largura, altura, QImage::Format_RGB32).save(arquivo, "PNG");
    if (bytes > 0) {
        QFile f(arquivo);
        f.open(QIODevice::Append);
        // `bytes` is the final size of the file, so the padding is the difference to what the PNG
        // already takes. QFile closes at the end of this block, which writes the padding out
        // before the path is returned.
        f.write(QByteArray(int(bytes - f.size()), '\0'));
    }
    return arquivo;
}

} // namespace

TEST(VerificacoesCentral, LogomarcaAteDoisMegasEDoisMilEQuarentaEOitoPixels) {
    const QString pasta = Teste::NovaPastaTemporaria();
    struct TCaso {
        QString Arquivo, Resultado;
    };
    // The sides are limited one by one: 2049 x 1 has few pixels and is still refused. The size
    // limit is inclusive, with TamanhoMaximoLogomarca accepted and one byte more refused.
    const TCaso casos[] = {
        {Imagem(pasta, QStringLiteral("maxima.png"), 2048, 2048), QStringLiteral("<aceito>")},
        {Imagem(pasta, QStringLiteral("larga.png"), 2049, 1),
         QStringLiteral("use dimensoes de ate 2048 x 2048 pixels")},
        {Imagem(pasta, QStringLiteral("alta.png"), 1, 2049), QStringLiteral("use dimensoes de ate 2048 x 2048 pixels")},
        {Imagem(pasta, QStringLiteral("limite.png"), 10, 10, TamanhoMaximoLogomarca), QStringLiteral("<aceito>")},
        {Imagem(pasta, QStringLiteral("grande.png"), 10, 10, TamanhoMaximoLogomarca + 1),
         QStringLiteral("o arquivo excede 2 MB")},
    };
    for (const TCaso& c : casos)
        EXPECT_EQ(Recusa([&] { VerificarArquivoLogomarca(c.Arquivo); }), c.Resultado) << c.Arquivo.toStdString();

    const QString falso = QDir(pasta).filePath(QStringLiteral("falso.png"));
    QFile f(falso);
    f.open(QIODevice::WriteOnly);
    f.write("nao sou imagem");
    // Closed before the check, or the text could still sit in the buffer and the file look empty.
    f.close();
    EXPECT_EQ(Recusa([&] { VerificarArquivoLogomarca(falso); }), QStringLiteral("nao foi possivel ler a imagem"));

    for (const char* nome : {"a.PNG", "b.jpg", "c.Jpeg", "d.bmp"})
        EXPECT_TRUE(ExtensaoLogomarcaValida(QString::fromLatin1(nome)));
    // The last suffix decides, so c.png.txt is refused, and so is a name without one.
    for (const char* nome : {"a.gif", "b", "c.png.txt"})
        EXPECT_FALSE(ExtensaoLogomarcaValida(QString::fromLatin1(nome)));
}

TEST(VerificacoesCentral, PastaDeBackupCriadaEGravavelSemDeixarArquivoDeVerificacao) {
    const QString pasta = Teste::NovaPastaTemporaria() + QStringLiteral("/a/b/copias");
    EXPECT_EQ(Recusa([&] { VerificarEscritaPasta(pasta); }), QStringLiteral("<aceito>"));
    EXPECT_TRUE(QDir(pasta).exists());
    // Hidden entries are listed too, so a probe file left behind under a dotted name would be
    // found.
    EXPECT_TRUE(QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());

    // Under a regular file no folder can exist; /proc takes no files even from root.
    const QString arquivo = Teste::NovaPastaTemporaria() + QStringLiteral("/arquivo");
    QFile f(arquivo);
    f.open(QIODevice::WriteOnly);
    f.close();
    EXPECT_EQ(Recusa([&] { VerificarEscritaPasta(arquivo + QStringLiteral("/sub")); }),
              QStringLiteral("nao foi possivel criar a pasta"));
    EXPECT_EQ(Recusa([&] { VerificarEscritaPasta(QStringLiteral("/proc/1")); }),
              QStringLiteral("nao foi possivel gravar na pasta"));
}

TEST(VerificacoesCentral, EnderecosTerminalEMascaraDeEtiqueta) {
    // A port is judged when its server is given; without one, even abc passes.
    EXPECT_FALSE(PortaServicoInvalida(QString(), QStringLiteral("abc")));
    EXPECT_FALSE(PortaServicoInvalida(QStringLiteral("smtp"), QStringLiteral(" 587 ")));
    // Valid ports run from 1 to 65535; 0 and 65536 are the nearest values outside.
    for (const char* porta : {"0", "65536", "abc", ""})
        EXPECT_TRUE(PortaServicoInvalida(QStringLiteral("smtp"), QString::fromLatin1(porta)));

    struct TEndereco {
        bool Integracao;
        const char *Servidor, *Caminho, *Smtp, *PortaSmtp, *Proxy, *PortaProxy;
        int Codigo;
    };
    // Codes 1 and 2 report a blank server or path with the integration on, 3 and 4 a bad port for
    // SMTP or proxy, and 0 means accepted. The fifth row passes with abc as both ports because
    // neither host is given.
    const TEndereco enderecos[] = {
        {true, " ", "/base", "", "", "", "", 1},     {true, "srv", "  ", "", "", "", "", 2},
        {false, "", "", "smtp", "70000", "", "", 3}, {false, "", "", "smtp", "25", "proxy", "x", 4},
        {false, "", "", "", "abc", "", "abc", 0},    {true, "srv", "/base", "smtp", "25", "proxy", "3128", 0},
    };
    for (const TEndereco& e : enderecos)
        EXPECT_EQ(ValidarEnderecosConfiguracao(e.Integracao, QString::fromLatin1(e.Servidor),
                                               QString::fromLatin1(e.Caminho), QString::fromLatin1(e.Smtp),
                                               QString::fromLatin1(e.PortaSmtp), QString::fromLatin1(e.Proxy),
                                               QString::fromLatin1(e.PortaProxy)),
                  e.Codigo);

    EXPECT_EQ(RotuloSerieNFCe(QStringLiteral("7")), QStringLiteral("Série da NFC-e: 007"));
    EXPECT_EQ(RotuloSerieNFCe(QStringLiteral("999")), QStringLiteral("Série da NFC-e: 999"));
    // Series run from 1 to 999; zero, 1000, an empty text and 7a show a dash instead of failing.
    for (const char* t : {"0", "1000", "", "7a"})
        EXPECT_EQ(RotuloSerieNFCe(QString::fromLatin1(t)), QStringLiteral("Série da NFC-e: -"));

    // An accepted mask has 13 characters, 2 first and D last, with unbroken runs of letters in
    // between: 1 + 6 + 5 + 1 here, 1 + 4 + 4 + 3 + 1 in the third. Spaces around it are dropped
    // and letters raised.
    EXPECT_EQ(NormalizarMascaraEtiqueta(QStringLiteral(" 2ccccccpppppd ")), QStringLiteral("2CCCCCCPPPPPD"));
    EXPECT_EQ(NormalizarMascaraEtiqueta(QStringLiteral("2CCCCCCTTTTTD")), QStringLiteral("2CCCCCCTTTTTD"));
    EXPECT_EQ(NormalizarMascaraEtiqueta(QStringLiteral("2CCCCPPPPTTTD")), QStringLiteral("2CCCCPPPPTTTD"));
    EXPECT_EQ(NormalizarMascaraEtiqueta(QStringLiteral("   ")), QString());
    // In order, these fail for being 12 characters long, starting with 3, ending in X, mixing P
    // and T, and putting P before C.
    for (const char* m : {"2CCCCCPPPPPD", "3CCCCCPPPPPPD", "2CCCCCPPPPPPX", "2CCCCPTPTPTTD", "2PPPPPPCCCCCD"})
        EXPECT_EQ(Recusa([&] { (void)NormalizarMascaraEtiqueta(QString::fromLatin1(m)); }), MensagemMascaraEtiqueta())
            << m;
}

TEST(ConfigRegistro, ValoresDaInstalacaoNoIniDoUsuario) {
    const QString arquivo = Teste::NovaPastaTemporaria() + QStringLiteral("/Kestro/Kestro Vev-UVU.ini");
    TConfigRegistro registro(arquivo);
    // Nothing was written yet, so a missing file reads as empty values and not as an error.
    EXPECT_EQ(registro.CaminhoPadrao(), QString());
    EXPECT_FALSE(registro.DataInstalacao().isValid());
    registro.SetCaminhoPadrao(QStringLiteral("/opt/kestro"));
    registro.SetDataInstalacao(QDate(2026, 12, 1));
    registro.SetDiretorioInstalacao(QStringLiteral("/opt/kestro/bin"));
    registro.SetVersaoAplicativo(QStringLiteral("2026.12.01.000"));
    TConfigRegistro outro(arquivo);
    EXPECT_EQ(outro.CaminhoPadrao(), QStringLiteral("/opt/kestro"));
    EXPECT_EQ(outro.DataInstalacao(), QDate(2026, 12, 1));
    EXPECT_EQ(outro.DiretorioInstalacao(), QStringLiteral("/opt/kestro/bin"));
    EXPECT_EQ(outro.VersaoAplicativo(), QStringLiteral("2026.12.01.000"));

    // A date written as something else reads as none.
    QSettings(arquivo, QSettings::IniFormat)
        .setValue(QStringLiteral("SOFTWARE/Kestro/Kestro Vev-UVU/DataInstalacao"), QStringLiteral("ontem"));
    EXPECT_FALSE(TConfigRegistro(arquivo).DataInstalacao().isValid());
    EXPECT_EQ(TConfigRegistro(arquivo).CaminhoPadrao(), QStringLiteral("/opt/kestro"));

    // The user's folder by default.
    qputenv("XDG_CONFIG_HOME", Teste::NovaPastaTemporaria().toUtf8());
    // The variable is set for the whole process and stays so; the default constructor has to run
    // after it to pick the temporary folder.
    EXPECT_TRUE(TConfigRegistro().Arquivo().endsWith(QStringLiteral("/Kestro/Kestro Vev-UVU.ini")));
}
