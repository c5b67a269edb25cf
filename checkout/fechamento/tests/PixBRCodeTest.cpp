#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include "checkout/fechamento/PixBRCode.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/sale/VendaTesteUtil.h"

using namespace Kestro::PDV::Pagamentos;
using Kestro::PDV::Vendas::Teste::M;

namespace {

const QString Esperado = QStringLiteral(
    "00020126390014BR.GOV.BCB.PIX0117chave@exemplo.com520400005303986540510.505802BR5910LOJA TESTE6013FLORIANOPOLIS"
    "62070503***6304B06C");

TEST(PixBRCode, CodigoExatoECRCConferivel) {
    EXPECT_EQ(TPixBRCode::CRC16("123456789"), 0x29B1);
    const QString codigo = TPixBRCode::GeraPix(QStringLiteral("chave@exemplo.com"), QStringLiteral("LOJA TESTE"),
                                               QStringLiteral("FLORIANOPOLIS"), M("10.5"));
    EXPECT_EQ(codigo, Esperado);
    // Whatever the text, the last four digits are the CRC of everything before them.
    const QString outro = TPixBRCode::GeraPix(QStringLiteral(" 12345678901 "), QStringLiteral("Padaria São João"),
                                              QStringLiteral("São José"), M("1234.56"));
    EXPECT_TRUE(outro.contains(QStringLiteral("59%1Padaria Sao Joao").arg(16)));
    EXPECT_TRUE(outro.contains(QStringLiteral("6008Sao Jose")));
    EXPECT_TRUE(outro.contains(QStringLiteral("54071234.56")));
    EXPECT_EQ(outro.right(4), QStringLiteral("%1").arg(TPixBRCode::CRC16(outro.chopped(4).toLatin1()), 4, 16,
                                                      QLatin1Char('0')).toUpper());
}

TEST(PixBRCode, ImagemQRDecodificadaPeloZbar) {
    const QString codigo = GerarCodigoPixManual(
        [] { return TDadosPixManual{QStringLiteral("chave@exemplo.com"), QStringLiteral("LOJA TESTE"),
                                    QStringLiteral("FLORIANOPOLIS")}; },
        M("10.50"));
    const QImage imagem = ImagemQRCodePix(codigo, 315, 300);
    ASSERT_FALSE(imagem.isNull());
    EXPECT_EQ(imagem.height(), 300);
    EXPECT_EQ(imagem.width(), 300);
    // zbar wants a quiet zone around the symbol.
    QImage comMargem(360, 360, QImage::Format_RGB32);
    comMargem.fill(Qt::white);
    for (int y = 0; y < imagem.height(); ++y)
        for (int x = 0; x < imagem.width(); ++x)
            comMargem.setPixel(x + 30, y + 30, imagem.pixel(x, y));
    const QString arquivo = QDir(Kestro::Teste::NovaPastaTemporaria()).filePath(QStringLiteral("pix.png"));
    ASSERT_TRUE(comMargem.save(arquivo));
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), arquivo});
    ASSERT_TRUE(zbar.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), Esperado);
}

TEST(PixBRCode, RecusasELimites) {
    struct Caso {
        QString chave, nome, cidade;
        const char* valor;
        QString mensagem;
    };
    const QString chave78(78, QLatin1Char('a'));
    const QList<Caso> casos = {
        {QStringLiteral("k"), QStringLiteral("N"), QStringLiteral("C"), "0", QStringLiteral("Valor a ser cobrado não foi informado!")},
        {QStringLiteral("  "), QStringLiteral("N"), QStringLiteral("C"), "1", QStringLiteral("Chave PIX nao configurada para este terminal.")},
        {chave78, QStringLiteral("N"), QStringLiteral("C"), "1", QStringLiteral("Chave PIX invalida.")},
        {QStringLiteral("k"), QString(), QStringLiteral("C"), "1", QStringLiteral("Nome e cidade do recebedor sao obrigatorios para o PIX.")},
        {QStringLiteral("k"), QStringLiteral("N"), QStringLiteral(" "), "1", QStringLiteral("Nome e cidade do recebedor sao obrigatorios para o PIX.")},
    };
    for (const Caso& c : casos) {
        QString recebida;
        try {
            (void)TPixBRCode::GeraPix(c.chave, c.nome, c.cidade, M(c.valor));
        } catch (const Kestro::Exception& e) {
            recebida = e.Mensagem();
        }
        EXPECT_EQ(recebida, c.mensagem);
    }

    // 77 characters is the longest key: field 26 then holds exactly 99.
    const QString codigo = TPixBRCode::GeraPix(QString(77, QLatin1Char('a')),
                                               QStringLiteral("SUPERMERCADO E PADARIA BOA VISTA LTDA"),
                                               QStringLiteral("SAO JOSE DOS CAMPOS"), M("1"));
    EXPECT_TRUE(codigo.contains(QStringLiteral("2699")));
    EXPECT_TRUE(codigo.contains(QStringLiteral("5925SUPERMERCADO E PADARIA BO6015SAO JOSE DOS CA")));
}

} // namespace
