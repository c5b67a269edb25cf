/*
 * Checks that text goes to Windows-1252 and back without loss, and that text the code page cannot
 * hold is refused instead of being replaced by a similar character.
 */
#include <gtest/gtest.h>

#include "foundation/config/CodificacaoTexto.h"

using namespace Kestro::PDV::Infraestrutura;

TEST(CodificacaoTexto, Win1252SemPerda) {
    EXPECT_TRUE(ConverterTextoAnsiSemPerda(QString()).isEmpty());
    EXPECT_EQ(ConverterTextoAnsiSemPerda(QStringLiteral("ç ã É")), QByteArray("\xE7 \xE3 \xC9"));
    // These characters sit between 0x80 and 0x9F, where Windows-1252 differs from Latin-1; a
    // Latin-1 conversion would fail here.
    EXPECT_EQ(ConverterTextoAnsiSemPerda(QStringLiteral("€ “Š” – ™ Ÿ")), QByteArray("\x80 \x93\x8A\x94 \x96 \x99 \x9F"));

    // Every byte decodes and encodes back unchanged, the undefined five included.
    QByteArray todos;
    // 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no character assigned in Windows-1252.
    for (int b = 0; b < 256; ++b) todos.append(char(b));
    const auto cp = CodificacaoWin1252();
    QByteArray volta;
    CodificarTextoSemPerda(cp->Decodificar(todos), cp.get(), volta);
    EXPECT_EQ(volta, todos);
}

TEST(CodificacaoTexto, RecusaOQueAPaginaNaoTem) {
    // Greek, a C1 control that byte 0x80 does not mean, a character outside the BMP.
    for (const QString& texto : {QStringLiteral("Preço Ω"), QString(QChar(0x0080)), QStringLiteral("caf\U0001F600")}) {
        try {
            ConverterTextoAnsiSemPerda(texto);
            ADD_FAILURE() << "aceitou " << texto.toStdString();
        } catch (const EEncodingError& e) {
            EXPECT_EQ(e.Mensagem(), QStringLiteral("Texto nao representavel sem perda na codificacao solicitada."));
        }
        EXPECT_FALSE(RepresentavelWin1252(texto));
    }
    // Filled beforehand to show that a refused conversion leaves the caller's buffer alone,
    // without clearing it or writing the part that fitted.
    QByteArray bytes("intocado");
    EXPECT_THROW(CodificarTextoSemPerda(QStringLiteral("Ω"), CodificacaoWin1252().get(), bytes), EEncodingError);
    EXPECT_EQ(bytes, "intocado");
    try {
        CodificarTextoSemPerda(QStringLiteral("a"), nullptr, bytes);
        ADD_FAILURE();
    } catch (const EArgumentNilException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Codificacao"));
    }
}
