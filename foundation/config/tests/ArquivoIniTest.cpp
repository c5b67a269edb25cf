/*
 * Exercises the INI text model as a round trip: bytes enter through DeBytes, keys are read or
 * changed by name, and ParaBytes must return the text with nothing but the touched lines
 * different. Several cases share one fixture of awkward lines, such as a key before any section, a
 * line without an equals sign, a repeated key and a repeated section. The others build their own
 * text for line ends, encodings, size limits and lookup cost. Everything happens in memory.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "foundation/config/ArquivoIni.h"
#include "foundation/config/Excecoes.h"

using namespace Kestro::PDV::Configuracao;
using Kestro::PDV::Infraestrutura::EArgumentException;
using Kestro::PDV::Infraestrutura::EEncodingError;

namespace {

// \xE9 is a single Windows-1252 byte: with no UTF-8 mark at the start, the text is expected to
// decode in that code page. Changing a byte here also means changing the expected text of the
// writing case.
const QByteArray Fixture =
    "; configuracao do caixa\r\n"
    "solto=antes de secao\r\n"
    "[PDV]\r\n"
    "  NumeroTerminal = 7  \r\n"
    "; comentario=nao e chave\r\n"
    "Mascara=\"  com aspas  \"\r\n"
    "linha sem igual\r\n"
    "NumeroTerminal=99\r\n"
    "\r\n"
    "[conexao_local]\r\n"
    "ip=servidor\r\n"
    "caminho=C:\\dados\\Caf\xE9.fdb\r\n"
    "\r\n"
    "[PDV]\r\n"
    "Repetida=segunda ocorrencia\r\n";

} // namespace

TEST(ArquivoIni, LeituraComoPerfilPrivado) {
    const TArquivoIni ini = TArquivoIni::DeBytes(Fixture);
    EXPECT_EQ(ini.ReadString("pdv", "NUMEROTERMINAL", "x"), "7");                 // case, trim, first wins
    EXPECT_EQ(ini.ReadInteger("PDV", "NumeroTerminal", 0), 7);
    EXPECT_EQ(ini.ReadString("PDV", "Mascara", "x"), "  com aspas  ");             // quotes removed
    // A comment line may contain an equals sign, yet asking for it by its literal text has to fall
    // back to the default.
    EXPECT_EQ(ini.ReadString("PDV", "; comentario", "padrao"), "padrao");
    EXPECT_EQ(ini.ReadString("PDV", "Repetida", "padrao"), "padrao");              // second [PDV] ignored
    // A key above the first header belongs to no section, so the empty section name does not reach
    // it either.
    EXPECT_EQ(ini.ReadString("", "solto", "padrao"), "padrao");
    EXPECT_EQ(ini.ReadString("CONEXAO_LOCAL", "caminho", ""), QStringLiteral("C:\\dados\\Café.fdb"));
    EXPECT_TRUE(ini.ValueExists("Conexao_Local", "IP"));
    EXPECT_FALSE(ini.ValueExists("CONEXAO_LOCAL", "porta"));
    EXPECT_EQ(ini.ReadInteger("CONEXAO_LOCAL", "porta", 3050), 3050);
    // Names keep the spelling of the file, and the second [PDV] adds no entry.
    EXPECT_EQ(ini.Sections(), (QStringList{"PDV", "conexao_local"}));
    EXPECT_EQ(ini.ParaBytes(), Fixture);  // untouched text comes back byte for byte
}

TEST(ArquivoIni, EscritaPreservaLinhasDesconhecidas) {
    TArquivoIni ini = TArquivoIni::DeBytes(Fixture);
    // The whole line is rewritten, so the blanks around the old name and value go, but the file's
    // spelling of the key stays. The later NumeroTerminal=99 is left alone because reads stop at
    // the first one.
    ini.WriteString("pdv", "numeroterminal", "8");
    // A new key goes after the last filled line of its section, ahead of the blank line that
    // separates it from the next header.
    ini.WriteString("CONEXAO_LOCAL", "Porta", "3051");
    // A missing section is created at the very end, and each accented letter becomes one byte, as
    // in the rest of this text.
    ini.WriteString("NOVA", "Chave", "Ação");
    const QByteArray esperado =
        "; configuracao do caixa\r\n"
        "solto=antes de secao\r\n"
        "[PDV]\r\n"
        "NumeroTerminal=8\r\n"
        "; comentario=nao e chave\r\n"
        "Mascara=\"  com aspas  \"\r\n"
        "linha sem igual\r\n"
        "NumeroTerminal=99\r\n"
        "\r\n"
        "[conexao_local]\r\n"
        "ip=servidor\r\n"
        "caminho=C:\\dados\\Caf\xE9.fdb\r\n"
        "Porta=3051\r\n"
        "\r\n"
        "[PDV]\r\n"
        "Repetida=segunda ocorrencia\r\n"
        "[NOVA]\r\n"
        "Chave=A\xE7\xE3o\r\n";
    EXPECT_EQ(ini.ParaBytes(), esperado);
    EXPECT_EQ(TArquivoIni::DeBytes(esperado).ReadString("NOVA", "chave", ""), QStringLiteral("Ação"));
}

TEST(ArquivoIni, RecusaOQueQuebrariaOArquivo) {
    TArquivoIni ini = TArquivoIni::DeBytes(Fixture);
    // Written as it is, this value would become three lines and open a section of its own.
    EXPECT_THROW(ini.WriteString("PDV", "Mascara", "a\r\n[ECF]\r\nNumeroECF=1"), EArgumentException);
    // The line would be a=b=1, which reads back as key a with the value b=1.
    EXPECT_THROW(ini.WriteString("PDV", "a=b", "1"), EArgumentException);
    EXPECT_THROW(ini.WriteString("PDV", "", "1"), EArgumentException);
    // A key starting with a bracket would look like a section header.
    EXPECT_THROW(ini.WriteString("PDV", "[X", "1"), EArgumentException);
    EXPECT_THROW(ini.WriteString("P]DV", "A", "1"), EArgumentException);
    EXPECT_THROW(ini.WriteString("PDV", "Mascara", QStringLiteral("Ω")), EEncodingError);
    // One comparison covers the six refusals above: none may leave a partial change behind.
    EXPECT_EQ(ini.ParaBytes(), Fixture);

    // A file with a UTF-8 mark stays UTF-8 and takes any text.
    TArquivoIni utf8 = TArquivoIni::DeBytes("\xEF\xBB\xBF[PDV]\nA=\xCE\xA9\n");
    EXPECT_EQ(utf8.ReadString("PDV", "A", ""), QStringLiteral("Ω"));
    utf8.WriteString("PDV", "B", QStringLiteral("λ"));
    // The added line follows the line end and the encoding of the text around it, and the mark is
    // written back.
    EXPECT_EQ(utf8.ParaBytes(), QByteArray("\xEF\xBB\xBF[PDV]\nA=\xCE\xA9\nB=\xCE\xBB\n"));
}

TEST(ArquivoIni, RenomearERemover) {
    TArquivoIni ini = TArquivoIni::DeBytes("[ECF]\n; nota\nNumeroECF = 3\nx=1\n[OUTRA]\nNumeroECF=5\n");
    EXPECT_TRUE(ini.RenameSection("ecf", "PDV"));
    // Only the name and the blank before the equals sign change; what follows is kept, so
    // "NumeroECF = 3" becomes "NumeroTerminal= 3". The key of the same name in [OUTRA] is not
    // touched.
    EXPECT_TRUE(ini.RenameKey("PDV", "numeroecf", "NumeroTerminal"));
    EXPECT_TRUE(ini.EraseKey("PDV", "X"));
    EXPECT_FALSE(ini.EraseKey("PDV", "X"));
    EXPECT_EQ(ini.ParaBytes(), QByteArray("[PDV]\n; nota\nNumeroTerminal= 3\n[OUTRA]\nNumeroECF=5\n"));
    EXPECT_TRUE(ini.EraseSection("outra"));
    EXPECT_EQ(ini.ParaBytes(), QByteArray("[PDV]\n; nota\nNumeroTerminal= 3\n"));
    EXPECT_EQ(ini.ReadInteger("PDV", "NumeroTerminal", 0), 3);
}

TEST(ArquivoIni, CRSozinhoENulTerminamALinha) {
    static const char bruto[] = "[CONEXAO_LOCAL]\r\nip=srv\rSenha=segredo\r\n[NFCE]\r\nCSC=\0SenhaCertificado=cert\r\nfim=1\r";
    // The text holds a NUL, so the length is passed explicitly; minus 1 drops the terminator that
    // sizeof counts.
    const QByteArray texto(bruto, sizeof bruto - 1);
    TArquivoIni ini = TArquivoIni::DeBytes(texto);
    EXPECT_EQ(ini.ReadString("CONEXAO_LOCAL", "ip", ""), "srv");
    EXPECT_EQ(ini.ReadString("CONEXAO_LOCAL", "Senha", ""), "segredo");
    // CSC ends at the NUL, so SenhaCertificado is a key of its own and not part of the value of
    // CSC.
    EXPECT_EQ(ini.Keys("NFCE"), (QStringList{"CSC", "SenhaCertificado", "fim"}));
    EXPECT_EQ(ini.ReadString("NFCE", "SenhaCertificado", ""), "cert");
    // Each line keeps the end it had.
    EXPECT_EQ(ini.ParaBytes(), texto);
    // The rewritten line has to keep its lone CR; otherwise Senha would run into the value of ip.
    ini.WriteString("CONEXAO_LOCAL", "ip", "outro");
    EXPECT_TRUE(ini.ParaBytes().startsWith("[CONEXAO_LOCAL]\r\nip=outro\rSenha=segredo\r\n"));
}

TEST(ArquivoIni, TamanhosAcimaDoLimiteRecusados) {
    // A value of exactly the limit is accepted; the "v" appended below makes it one too long.
    const QByteArray valor(TArquivoIni::TamanhoMaximoValor, 'v');
    EXPECT_EQ(TArquivoIni::DeBytes("[PDV]\nA=" + valor + "\n").ReadString("PDV", "A", "").size(), valor.size());
    try {
        (void)TArquivoIni::DeBytes("[PDV]\nA=" + valor + "v\n");
        ADD_FAILURE();
    } catch (const EArgumentException& e) {
        // The message tells where the value is but does not repeat it.
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Configuracao com valor acima de 65536 caracteres em [PDV] A"));
    }
    // The content is one long comment, without a key whose value could be refused instead.
    EXPECT_THROW((void)TArquivoIni::DeBytes(QByteArray(TArquivoIni::TamanhoMaximoArquivo + 1, ';')), EArgumentException);

    TArquivoIni ini;
    ini.WriteString("PDV", "A", QString::fromLatin1(valor));
    EXPECT_THROW(ini.WriteString("PDV", "B", QString::fromLatin1(valor + "v")), EArgumentException);
    // A refused write must not leave an empty key behind.
    EXPECT_FALSE(ini.ValueExists("PDV", "B"));
}

// Reading every key of a large file (what the start-up does when it looks
// for secrets) grows linearly: 80,000 keys took 50 s when each lookup walked
// the whole file.
TEST(ArquivoIni, MuitasChavesSemCustoQuadratico) {
    QByteArray texto = "[PDV]\n";
    for (int i = 0; i < 80000; ++i) texto += "Chave" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\n";
    texto += "[OUTRA]\nChave1=x\n[pdv]\nChave1=ignorada\n";
    QElapsedTimer relogio;
    relogio.start();
    TArquivoIni ini = TArquivoIni::DeBytes(texto);
    int iguais = 0;
    // mid(5) drops "Chave", so Chave123 has to hold 123. Chave1 of [OUTRA] holds x and does not
    // match, which keeps the count at 80,000.
    for (const QString& secao : ini.Sections())
        for (const QString& chave : ini.Keys(secao))
            iguais += ini.ReadString(secao, chave, {}) == chave.mid(5) ? 1 : 0;
    EXPECT_EQ(iguais, 80000);
    EXPECT_EQ(ini.Sections(), (QStringList{"PDV", "OUTRA"}));
    EXPECT_EQ(ini.ReadString("PDV", "chave1", ""), "1");
    // One number in ten ends in 7, hence 8,000 of the 80,000 keys.
    EXPECT_EQ(ini.RemoveKeysIf([](const QString&, const QString& c) { return c.endsWith(QLatin1Char('7')); }), 8000);
    EXPECT_FALSE(ini.ValueExists("PDV", "Chave17"));
    EXPECT_TRUE(ini.ValueExists("PDV", "Chave18"));
    // The clock started after the text was built, so the bound covers parsing, the lookups and the
    // bulk removal.
    EXPECT_LT(relogio.elapsed(), 3000);
}
