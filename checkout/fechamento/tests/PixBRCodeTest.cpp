/*
 * Checks the PIX BR Code text and its QR image by reading back what the generator writes. One test
 * feeds generated codes to a small reader with its own field splitter and CRC, so a mistake in the
 * generator is not repeated in the check. Another compares one code character by character, and a
 * third renders that same code and has the external zbarimg program decode it. The last covers
 * refusals and length limits. The exact code text is one constant shared by two tests, so a change
 * of layout shows up in both.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <array>

#include "checkout/fechamento/PixBRCode.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/sale/VendaTesteUtil.h"

using namespace Kestro::PDV::Pagamentos;
using Kestro::PDV::Vendas::Teste::M;

namespace {

// A BR Code reader of its own, from the EMV merchant-presented QR layout and
// the PIX arrangement: ID, two-digit length, value; only printable ASCII;
// "00" first with "01", "63" last with the CRC-16/CCITT-FALSE (here
// table-driven) of everything before its four digits.
struct TBRCodeLido {
    // An empty Erro means the code was read to its end. After a failure the other fields are empty
    // too, because Falha starts from a fresh value.
    QString Erro, Chave, Nome, Cidade, Valor, Referencia;
};

quint16 CrcTabela(const QByteArray& dados) {
    static const auto tabela = [] {
        std::array<quint16, 256> t{};
        for (int i = 0; i < 256; ++i) {
            quint16 r = static_cast<quint16>(i << 8);
            // Runs the eight bits of one byte through the polynomial. For i = 1, r starts at
            // 0x0100, reaches 0x8000 after seven shifts, and the eighth drops the top bit and
            // leaves 0x1021.
            for (int b = 0; b < 8; ++b)
                r = static_cast<quint16>((r & 0x8000) ? (r << 1) ^ 0x1021 : r << 1);
            t[i] = r;
        }
        return t;
    }();
    // The start value belongs to the CCITT-FALSE variant; starting from 0 gives other digits for
    // the same text.
    quint16 crc = 0xFFFF;
    for (const char c : dados)
        crc = static_cast<quint16>((crc << 8) ^ tabela[((crc >> 8) ^ static_cast<unsigned char>(c)) & 0xFF]);
    return crc;
}

TBRCodeLido Falha(const QString& erro) {
    TBRCodeLido r;
    r.Erro = erro;
    return r;
}

// Splits text into ID and value pairs, appending to campos, which keeps the fields read before a
// failure. For "000201" the length is 2, the value "01", and the next field would start at 6.
// Empty text succeeds with no fields, so the caller has to test for that itself.
bool CamposTLV(const QString& texto, QList<QPair<QString, QString>>& campos) {
    for (qsizetype i = 0; i < texto.size();) {
        bool ok = false;
        const int tamanho = texto.mid(i + 2, 2).toInt(&ok);
        // A tail such as "001" still yields the number 1 from its single length digit; the i + 4
        // test is what refuses it.
        if (i + 4 > texto.size() || !ok || i + 4 + tamanho > texto.size()) return false;
        campos.append({texto.mid(i, 2), texto.mid(i + 4, tamanho)});
        i += 4 + tamanho;
    }
    return true;
}

TBRCodeLido LerBRCode(const QString& codigo) {
    TBRCodeLido r;
    // Done before any splitting: with plain ASCII a character is one byte, so the lengths count
    // both alike and toLatin1 below loses nothing.
    for (const QChar c : codigo)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return Falha(QStringLiteral("caractere fora do conjunto: %1").arg(c.unicode()));
    QList<QPair<QString, QString>> campos;
    if (!CamposTLV(codigo, campos) || campos.isEmpty()) return Falha(QStringLiteral("TLV malformado"));
    if (campos.first() != qMakePair(QStringLiteral("00"), QStringLiteral("01")))
        return Falha(QStringLiteral("indicador de formato"));
    if (campos.last().first != u"63" || campos.last().second.size() != 4) return Falha(QStringLiteral("CRC ausente"));
    // Removing four characters leaves "6304" inside the checksum. The number is padded to four
    // digits and put in upper case because the comparison is exact: 0x0A1 has to read "00A1".
    const QString crc =
        QStringLiteral("%1").arg(CrcTabela(codigo.chopped(4).toLatin1()), 4, 16, QLatin1Char('0')).toUpper();
    if (campos.last().second != crc)
        return Falha(QStringLiteral("CRC ") + campos.last().second + QStringLiteral(" difere de ") + crc);
    QStringList vistos;
    for (const auto& [id, valor] : campos) {
        if (vistos.contains(id)) return Falha(QStringLiteral("campo repetido ") + id);
        vistos << id;
        // Fields 26 and 62 are templates: their value is again a run of ID, length and value,
        // split by the same function. The repeated-ID check covers the outer level.
        if (id == u"26" || id == u"62") {
            QList<QPair<QString, QString>> sub;
            if (!CamposTLV(valor, sub)) return Falha(QStringLiteral("modelo malformado ") + id);
            for (const auto& [sid, sval] : sub) {
                if (id == u"26" && sid == u"00" && sval.compare(u"br.gov.bcb.pix", Qt::CaseInsensitive) != 0)
                    return Falha(QStringLiteral("arranjo ") + sval);
                if (id == u"26" && sid == u"01") r.Chave = sval;
                if (id == u"62" && sid == u"05") r.Referencia = sval;
            }
        } else if (id == u"52" && valor != u"0000") {
            return Falha(QStringLiteral("MCC"));
        } else if (id == u"53" && valor != u"986") {
            return Falha(QStringLiteral("moeda"));
        } else if (id == u"58" && valor != u"BR") {
            return Falha(QStringLiteral("pais"));
        } else if (id == u"54") {
            r.Valor = valor;
        } else if (id == u"59") {
            r.Nome = valor;
        } else if (id == u"60") {
            r.Cidade = valor;
        }
    }
    // 77 is what field 26 leaves for the key: 99, less 18 for the arrangement name with its ID and
    // length, less 4 for the key's own ID and length.
    if (r.Chave.isEmpty() || r.Chave.size() > 77) return Falha(QStringLiteral("chave"));
    if (r.Nome.isEmpty() || r.Nome.size() > 25 || r.Cidade.isEmpty() || r.Cidade.size() > 15)
        return Falha(QStringLiteral("nome ou cidade"));
    return r;
}

TEST(PixBRCode, EntradasDecodificadasPorLeitorIndependente) {
    struct Caso {
        QString chave, nome, cidade;
        QString esperadaChave, esperadoNome, esperadaCidade;
    };
    // In the last case "Padaria Sao Joao da" takes 19 columns and the break two, so four letters
    // of the next word fit in 25. In the city, 12 and two leave one letter of 15. Accented letters
    // become plain ones, and blanks at either end are dropped.
    const QList<Caso> casos = {
        // An e-mail key as typed: the directory knows it in lower case.
        {QStringLiteral(" Loja.Teste@Exemplo.COM "), QStringLiteral("LOJA TESTE"), QStringLiteral("FLORIANOPOLIS"),
         QStringLiteral("loja.teste@exemplo.com"), QStringLiteral("LOJA TESTE"), QStringLiteral("FLORIANOPOLIS")},
        // CR and LF from a multi-line register field are blanks, like a tab or a backspace.
        {QStringLiteral("12345678901"), QStringLiteral("PADARIA\r\nSAO JOAO"), QStringLiteral("SAO\nJOSE"),
         QStringLiteral("12345678901"), QStringLiteral("PADARIA  SAO JOAO"), QStringLiteral("SAO JOSE")},
        {QStringLiteral("+5548999990000"), QStringLiteral("A\tB\bC"), QStringLiteral("\rITAJAI\n"),
         QStringLiteral("+5548999990000"), QStringLiteral("A B C"), QStringLiteral("ITAJAI")},
        // Cleaned first, then cut: the break before the cut counts as one column each.
        {QStringLiteral("123e4567-e89b-12d3-a456-426614174000"), QStringLiteral("Padaria São João da\r\nEsquina Ltda"),
         QStringLiteral("São José dos\r\nCampos"), QStringLiteral("123e4567-e89b-12d3-a456-426614174000"),
         QStringLiteral("Padaria Sao Joao da  Esqu"), QStringLiteral("Sao Jose dos  C")},
    };
    for (const Caso& c : casos) {
        const QString codigo = TPixBRCode::GeraPix(c.chave, c.nome, c.cidade, M("10.5"));
        const TBRCodeLido lido = LerBRCode(codigo);
        EXPECT_EQ(lido.Erro, QString()) << codigo.toStdString();
        EXPECT_EQ(lido.Chave, c.esperadaChave) << codigo.toStdString();
        EXPECT_EQ(lido.Nome, c.esperadoNome) << codigo.toStdString();
        EXPECT_EQ(lido.Cidade, c.esperadaCidade) << codigo.toStdString();
        EXPECT_EQ(lido.Valor, QStringLiteral("10.50"));
        EXPECT_EQ(lido.Referencia, QStringLiteral("***"));
    }
}

// Lengths to recount when editing: 26 holds 39 characters (4 + 14 for the arrangement, 4 + 17 for
// the key), 59 holds 10, 60 holds 13 and 62 holds 7. A change to any character before the last
// four also changes the CRC.
const QString Esperado = QStringLiteral(
    "00020126390014BR.GOV.BCB.PIX0117chave@exemplo.com520400005303986540510.505802BR5910LOJA TESTE6013FLORIANOPOLIS"
    "62070503***6304B06C");

TEST(PixBRCode, CodigoExatoECRCConferivel) {
    // 0x29B1 is the standard check value of this CRC for "123456789". It anchors the function to
    // something external, since the comparison at the end of this test uses the generator's own
    // CRC on both sides.
    EXPECT_EQ(TPixBRCode::CRC16("123456789"), 0x29B1);
    const QString codigo = TPixBRCode::GeraPix(QStringLiteral("chave@exemplo.com"), QStringLiteral("LOJA TESTE"),
                                               QStringLiteral("FLORIANOPOLIS"), M("10.5"));
    EXPECT_EQ(codigo, Esperado);
    // Whatever the text, the last four digits are the CRC of everything before them.
    const QString outro = TPixBRCode::GeraPix(QStringLiteral(" 12345678901 "), QStringLiteral("Padaria São João"),
                                              QStringLiteral("São José"), M("1234.56"));
    // The length is passed as an argument: "Padaria Sao Joao" has 16 characters once the accents
    // are gone, giving "5916".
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
    // The two sizes differ on purpose: the symbol has to come out square, 300 by 300, and not
    // stretched to 315.
    const QImage imagem = ImagemQRCodePix(codigo, 315, 300);
    ASSERT_FALSE(imagem.isNull());
    EXPECT_EQ(imagem.height(), 300);
    EXPECT_EQ(imagem.width(), 300);
    // zbar wants a quiet zone around the symbol.
    QImage comMargem(360, 360, QImage::Format_RGB32);
    // QImage leaves new pixels uninitialised, so the fill is what makes the margin white. 360 is
    // 300 plus 30 on either side.
    comMargem.fill(Qt::white);
    for (int y = 0; y < imagem.height(); ++y)
        for (int x = 0; x < imagem.width(); ++x)
            comMargem.setPixel(x + 30, y + 30, imagem.pixel(x, y));
    const QString arquivo = QDir(Kestro::Teste::NovaPastaTemporaria()).filePath(QStringLiteral("pix.png"));
    ASSERT_TRUE(comMargem.save(arquivo));
    QProcess zbar;
    // With --raw the output is the decoded text without the symbol type in front, and -q drops the
    // statistics, so only the final line break has to be trimmed.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), arquivo});
    // Also false when zbarimg can't be started, so the test needs that program on the path.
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
    // The refused amount 9999999999.995 is half a cent above the largest accepted one below: it is
    // not cut down to fit.
    const QList<Caso> casos = {
        {QStringLiteral("k"), QStringLiteral("N"), QStringLiteral("C"), "0", QStringLiteral("Valor a ser cobrado não foi informado!")},
        {QStringLiteral("  "), QStringLiteral("N"), QStringLiteral("C"), "1", QStringLiteral("Chave PIX nao configurada para este terminal.")},
        {chave78, QStringLiteral("N"), QStringLiteral("C"), "1", QStringLiteral("Chave PIX invalida.")},
        {QStringLiteral("k"), QString(), QStringLiteral("C"), "1", QStringLiteral("Nome e cidade do recebedor sao obrigatorios para o PIX.")},
        {QStringLiteral("k"), QStringLiteral("N"), QStringLiteral(" "), "1", QStringLiteral("Nome e cidade do recebedor sao obrigatorios para o PIX.")},
        {QStringLiteral("k"), QStringLiteral("N"), QStringLiteral("C"), "12345678901.23", QStringLiteral("Valor acima do limite do PIX (R$ 9.999.999.999,99).")},
        {QStringLiteral("k"), QStringLiteral("N"), QStringLiteral("C"), "9999999999.995", QStringLiteral("Valor acima do limite do PIX (R$ 9.999.999.999,99).")},
    };
    for (const Caso& c : casos) {
        // Stays empty when nothing is thrown, so an accepted bad input fails the comparison as
        // well.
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
    // Overlong names are cut, not refused: 25 characters for the name and 15 for the city, with
    // the lengths in front counting the cut text.
    EXPECT_TRUE(codigo.contains(QStringLiteral("5925SUPERMERCADO E PADARIA BO6015SAO JOSE DOS CA")));
    // The largest amount fills field 54's 13 characters.
    EXPECT_TRUE(TPixBRCode::GeraPix(QStringLiteral("k"), QStringLiteral("N"), QStringLiteral("C"), M("9999999999.99"))
                    .contains(QStringLiteral("54139999999999.99")));
}

} // namespace
