/*
 * Checks how fiscal text is formatted, buffered and written, and how the identifiers that go into
 * it are validated. The field functions of TKacTXTClass turn strings, numbers and dates into
 * fixed-width or delimited pieces under the object's settings, so a setting changed in a test
 * affects the later calls on that object. Add gathers lines in memory and WriteBuffer appends them
 * to NomeArquivo; the buffer size decides whether that happens by itself and whether the memory is
 * emptied. The file tests work in a temporary folder and compare raw bytes.
 */
#include "fiscal_files/TextoFiscal.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal {
namespace {

// Text instead of a double keeps values such as 1.005 exact, and the rounding cases below depend
// on that last digit.
Currency M(const char* texto) { return Currency::Parse(QString::fromLatin1(texto)); }

// Gives an empty array for an unreadable file as well as for an empty one, so a test for an empty
// file must also check that it exists.
QByteArray Ler(const QString& arquivo) {
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(TextoFiscalCamposTest, PreenchimentosComoATabela) {
    TKacTXTClass t;
    // The true passed after the width, or after the decimals, makes an empty string or a zero an
    // empty field instead of a filled one. With a mask and width 0 the number is formatted for
    // reading: 1234567.891 under "#,##0.00" becomes "1.234.567,89", with comma and dot swapped
    // from their places in the mask.
    struct TCaso {
        QString Obtido, Esperado;
    };
    const QString nome = QStringLiteral("JOSE DA SILVA "); // 14 characters, two inner blanks and one at the end
    // A filler other than the blank also replaces the blanks inside the text: 14 characters plus 6
    // of padding, all blanks turned into "?". Overlong text is cut, and width 0 sets no limit. For
    // a number the third argument is the count of implied decimals: -1.005 with 2 rounds to -1.01,
    // loses the comma as "-101" and is padded to "00-101", zeros before the sign.
    const TCaso casos[] = {
        {t.RFill(nome, 20, u'?'), QStringLiteral("JOSE?DA?SILVA???????")},
        {t.RFill(nome, 20), QStringLiteral("JOSE DA SILVA       ")},
        {t.RFill(QStringLiteral("ABCDEFGH"), 5), QStringLiteral("ABCDE")},
        {t.RFill(QStringLiteral("ABC"), 0), QStringLiteral("ABC")},
        {t.LFill(QStringLiteral("12345678901234567"), 14), QStringLiteral("12345678901234")},
        {t.LFill(QStringLiteral("123"), 6), QStringLiteral("000123")},
        {t.LFill(QStringLiteral("7"), 3, false, u' '), QStringLiteral("  7")},
        {t.LFill(QString(), 4), QStringLiteral("0000")},
        {t.LFill(QString(), 4, true), QString()},
        {t.LFill(M("2.5"), 6, 2), QStringLiteral("000250")},
        {t.LFill(M("7"), 6, 0), QStringLiteral("000007")},
        {t.LFill(M("1.005"), 6, 2), QStringLiteral("000101")}, // rounded before the comma goes
        {t.LFill(M("1.004"), 6, 2), QStringLiteral("000100")},
        {t.LFill(M("-1.005"), 6, 2), QStringLiteral("00-101")},
        {t.LFill(M("1234.5"), 12, 2), QStringLiteral("000000123450")},
        {t.LFill(M("-1.50"), 12, 2), QStringLiteral("00000000-150")},
        {t.LFill(M("2.5"), 9, 3), QStringLiteral("000002500")},
        {t.LFill(M("0"), 6, 2, true), QString()},
        {t.LFill(M("12.5"), 0, 2, false, u'0', QStringLiteral("#,##0.00")), QStringLiteral("12,50")},
        {t.LFill(M("1234567.891"), 0, 2, false, u'0', QStringLiteral("#,##0.00")), QStringLiteral("1.234.567,89")},
        {t.LFill(M("-0.5"), 0, 2, false, u'0', QStringLiteral("#0.00")), QStringLiteral("-0,50")},
        {t.LFill(M("3"), 0, 2, false, u'0', QStringLiteral("0.##")), QStringLiteral("3")},
        {t.LFill(qint64(42), 5), QStringLiteral("00042")},
        {t.LFill(qint64(0), 5, true), QString()},
        {t.DFill(M("12.5"), 2), QStringLiteral("12,50")},
        {t.DFill(M("12.5"), 0), QStringLiteral("13")},
        {t.DFill(M("0"), 2, true), QString()},
        {t.VDFill(QVariant(), 2), QString()},
        {t.VDFill(QVariant(3), 2), QStringLiteral("3,00")},
        {t.VLFill(QVariant(1.005), 6, 2), QStringLiteral("000101")},
        {t.VLFill(QVariant(qint64(12)), 4, 0), QStringLiteral("0012")},
        {t.VLFill(QVariant(), 6, 2), QString()},
    };
    for (const TCaso& c : casos)
        EXPECT_EQ(c.Obtido, c.Esperado);
    // Six implied decimals of a four-decimal value: the last two are zeros.
    EXPECT_EQ(t.LFill(M("0.1234"), 8, 6), QStringLiteral("00123400"));

    // Text in a QVariant is refused even when it holds only digits, while a null QVariant gives an
    // empty field.
    EXPECT_RECUSA((void)t.VLFill(QVariant(QStringLiteral("12")), 6, 2), EKacTXTClassErro,
                  "Parâmetro \"Value\" não possui um valor numérico.");
}

TEST(TextoFiscalCamposTest, NumeroMaiorQueOCampoRecusaEmVezDeCortar) {
    TKacTXTClass t;
    // 12345.67 in N(6,2) would be "123456": a wrong amount in a fiscal file.
    EXPECT_RECUSA((void)t.LFill(M("12345.67"), 6, 2), EKacTXTClassErro,
                  "Valor \"12345,67\" excede o tamanho do campo (6 posicoes)");
    EXPECT_RECUSA((void)t.LFill(qint64(1000), 3), EKacTXTClassErro,
                  "Valor \"1000\" excede o tamanho do campo (3 posicoes)");
    EXPECT_EQ(t.LFill(M("9999.99"), 6, 2), QStringLiteral("999999"));
    EXPECT_EQ(t.LFill(qint64(999), 3), QStringLiteral("999"));
}

TEST(TextoFiscalCamposTest, DatasPorMascaraEDataVaziaComLarguraNaLinhaFixa) {
    TKacTXTClass t;
    const QDateTime d(QDate(2024, 3, 7), QTime(9, 5, 4));
    EXPECT_EQ(t.LFill(d, QStringLiteral("yyyymmdd")), QStringLiteral("20240307"));
    EXPECT_EQ(t.LFill(d, QStringLiteral("yyyymmddhhnnss")), QStringLiteral("20240307090504"));
    // In this mask "mm" follows "hh" and is the minute; after "yyyy" or "dd" it is the month. The
    // longer mask above writes the minute as "nn".
    EXPECT_EQ(t.LFill(d, QStringLiteral("hhmmss")), QStringLiteral("090504"));
    EXPECT_EQ(t.LFill(d, QStringLiteral("ddmmyyyy")), QStringLiteral("07032024"));
    // On a fixed-width line a null date is as many blanks as the mask has letters, so the columns
    // after it keep their places. On the delimited line below, the delimiter alone marks the empty
    // field.
    EXPECT_EQ(t.LFill(QDateTime(), QStringLiteral("yyyymmdd")), QStringLiteral("        "));
    EXPECT_EQ(t.LFill(QDateTime(), QStringLiteral("yyyymmddhhnnss")), QString(14, u' '));

    TKacTXTClass lfd;
    lfd.Delimitador = QStringLiteral("|");
    EXPECT_EQ(lfd.LFill(QDateTime(), QStringLiteral("ddmmyyyy")), QStringLiteral("|"));
    EXPECT_EQ(lfd.LFill(d.date(), QStringLiteral("ddmmyyyy")), QStringLiteral("|07032024"));
}

TEST(TextoFiscalCamposTest, DelimitadorETrimString) {
    TKacTXTClass t;
    t.Delimitador = QStringLiteral("|");
    t.ReplaceDelimitador = true;
    // LFill takes the delimiter out of the content, while RFill keeps it under the same setting.
    EXPECT_EQ(t.LFill(QStringLiteral("A|B"), 0), QStringLiteral("|AB"));
    EXPECT_EQ(t.RFill(QStringLiteral("A|B"), 0), QStringLiteral("|A|B"));
    t.TrimString = true;
    EXPECT_EQ(t.RFill(QStringLiteral("  X  "), 0), QStringLiteral("|X"));
    EXPECT_EQ(t.LFill(QStringLiteral("  7 "), 3), QStringLiteral("|007"));
    EXPECT_EQ(t.LFill(M("12.5"), 0, 2, false, u'0', QStringLiteral("#0.00")), QStringLiteral("|12,50"));
    // CurMascara applies when the call passes no mask, and the value then comes out with its comma
    // instead of implied decimals.
    t.CurMascara = QStringLiteral("#0.00");
    EXPECT_EQ(t.LFill(M("3.456"), 0, 2), QStringLiteral("|3,46"));
}

TEST(TextoFiscalLinhasTest, AddEBufferDeLinhas) {
    const QString pasta = Kestro::Teste::NovaPastaTemporaria(QStringLiteral("txt"));
    TKacTXTClass t;
    t.NomeArquivo = QDir(pasta).filePath(QStringLiteral("a.txt"));
    // Add returns the line's index in memory, or -1 for an empty line, which is dropped. With
    // TrimString a line of blanks counts as empty.
    EXPECT_EQ(t.Add(QString()), -1);
    t.TrimString = true;
    t.Delimitador = QStringLiteral("|");
    EXPECT_EQ(t.Add(QStringLiteral("   ")), -1);
    EXPECT_TRUE(t.Conteudo().isEmpty());
    t.TrimString = false;
    t.Delimitador.clear();

    // With a buffer of 2 the second Add writes both lines and empties the memory. It still returns
    // 1, the index from before the flush, and the next line starts again at 0.
    t.SetLinhasBuffer(2);
    EXPECT_EQ(t.Add(QStringLiteral("L1")), 0);
    EXPECT_FALSE(QFile::exists(t.NomeArquivo));
    EXPECT_EQ(t.Add(QStringLiteral("L2")), 1); // reached the buffer: flushed
    EXPECT_EQ(Ler(t.NomeArquivo), QByteArray("L1\r\nL2\r\n"));
    EXPECT_TRUE(t.Conteudo().isEmpty());
    EXPECT_EQ(t.Add(QStringLiteral("L3")), 0);
    t.SaveToFile();
    EXPECT_EQ(Ler(t.NomeArquivo), QByteArray("L1\r\nL2\r\nL3\r\n"));

    // A negative size becomes 0, which turns automatic flushing off.
    t.SetLinhasBuffer(-5);
    EXPECT_EQ(t.LinhasBuffer(), 0);
    // Without a buffer the lines stay: a second flush writes them again.
    t.Reset();
    EXPECT_FALSE(QFile::exists(t.NomeArquivo));
    t.Add(QStringLiteral("X"));
    t.WriteBuffer();
    t.WriteBuffer();
    EXPECT_EQ(Ler(t.NomeArquivo), QByteArray("X\r\nX\r\n"));

    TKacTXTClass lida;
    lida.NomeArquivo = t.NomeArquivo;
    lida.LoadFromFile();
    EXPECT_EQ(lida.Conteudo(), QStringList({QStringLiteral("X"), QStringLiteral("X")}));

    TKacTXTClass semNome;
    semNome.Reset(); // nothing to delete
    EXPECT_RECUSA(semNome.WriteBuffer(), EKacTXTClassErro, "\"NomeArquivo\" não especificado");
    EXPECT_RECUSA(semNome.LoadFromFile(), EKacTXTClassErro, "\"Nome do Arquivo\" não especificado");

    // An empty buffer still makes the file.
    TKacTXTClass vazio;
    vazio.NomeArquivo = QDir(pasta).filePath(QStringLiteral("vazio.txt"));
    vazio.WriteBuffer();
    EXPECT_TRUE(QFile::exists(vazio.NomeArquivo));
    EXPECT_EQ(Ler(vazio.NomeArquivo), QByteArray());
}

TEST(TextoFiscalLinhasTest, TextoSaiEmWindows1252ComSubstitutoParaOQueFalta) {
    const QString pasta = Kestro::Teste::NovaPastaTemporaria(QStringLiteral("txt"));
    TKacTXTClass t;
    t.NomeArquivo = QDir(pasta).filePath(QStringLiteral("a.txt"));
    t.Add(QStringLiteral("AÇÃO é €") + QChar(0x4E2D));
    t.WriteBuffer();
    // One byte per character, with "?" for the one the code page lacks. A hexadecimal escape takes
    // in every hex digit after it, so a letter from A to F right after \xC3 would change the
    // literal.
    EXPECT_EQ(Ler(t.NomeArquivo), QByteArray("A\xC7\xC3O \xE9 \x80?\r\n"));
}

TEST(TextoFiscalLinhasTest, CheckFormataEChegaAoOnError) {
    TKacTXTClass t;
    t.Check(false, QStringLiteral("sem tratador")); // nothing happens
    QStringList erros;
    t.OnError = [&](const QString& m) { erros << m; };
    t.Check(true, QStringLiteral("nao vai"));
    t.Check(false, QStringLiteral("(U1) ESTABELECIMENTO: O CNPJ \"%s\" digitado é inválido!"), {QStringLiteral("123")});
    t.Check(false, QStringLiteral("%d de %s"), {QStringLiteral("2"), QStringLiteral("3")});
    EXPECT_EQ(erros, QStringList({QStringLiteral("(U1) ESTABELECIMENTO: O CNPJ \"123\" digitado é inválido!"),
                                  QStringLiteral("2 de 3")}));
}

TEST(TextoFiscalDocumentosTest, ConferenciasDosDocumentos) {
    // An empty CNPJ or CPF passes, so a required one needs its own check; an empty IE below is
    // refused.
    EXPECT_TRUE(CNPJValido(QString()));
    EXPECT_TRUE(CNPJValido(QStringLiteral("11.222.333/0001-81")));
    EXPECT_FALSE(CNPJValido(QStringLiteral("11222333000182")));
    EXPECT_TRUE(CPFValido(QString()));
    EXPECT_TRUE(CPFValido(QStringLiteral("123.456.789-09")));
    EXPECT_FALSE(CPFValido(QStringLiteral("12345678900")));
    EXPECT_TRUE(IEValida(QStringLiteral("ISENTO"), QStringLiteral("SP")));
    EXPECT_TRUE(IEValida(QStringLiteral("110.042.490.114"), QStringLiteral("SP")));
    EXPECT_FALSE(IEValida(QStringLiteral("110.042.490.115"), QStringLiteral("SP")));
    EXPECT_FALSE(IEValida(QString(), QStringLiteral("SP")));
    EXPECT_TRUE(UFValida(QStringLiteral("SC")));
    EXPECT_FALSE(UFValida(QStringLiteral("EX")));
    EXPECT_FALSE(UFValida(QStringLiteral("XX")));
    struct TCep {
        const char* Cep;
        const char* UF;
        bool Valido;
    };
    // The CEP has to have eight digits and also belong to the state: 88010-000 passes for SC, and
    // the same digits fail for PR.
    for (const TCep& c : {TCep{"01310-100", "SP", true}, TCep{"88010-000", "SC", true}, TCep{"88010000", "PR", false},
                          TCep{"70040-010", "DF", true}, TCep{"73700-000", "GO", true}, TCep{"69301-000", "RR", true},
                          TCep{"0131010", "SP", false}, TCep{"ABCDE-FGH", "SP", false}})
        EXPECT_EQ(CEPValido(QString::fromLatin1(c.Cep), QString::fromLatin1(c.UF)), c.Valido) << c.Cep << " " << c.UF;
    EXPECT_EQ(EscolherInteiro(true, 1, 2), 1);
    EXPECT_EQ(EscolherInt64(false, 1, 2), 2);
}

} // namespace
} // namespace Kestro::PDV::Fiscal
