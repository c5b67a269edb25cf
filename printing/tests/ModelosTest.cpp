// The command bytes of each printer model, as received by a printer on a
// loopback TCP port.
#include <gtest/gtest.h>

#include "printing/tests/BancadaTeste.h"

namespace Kestro::PDV::Impressao::Teste {
namespace {

// Turns tagged text into printer commands for each model and compares them byte by byte with what
// a test peripheral receives. Most cases are rows of one table, run by a single parametrised test
// that opens a fresh bench for the row's model. The separate tests below cover what a row cannot
// express: identification over a serial port, a raw queue served by a handler, refused logo
// positions and a bitmap. For Daruma the peripheral's replies must be registered before the port
// opens, since the driver asks for them at that moment.
struct TCasoBytes {
    TKacPosPrinterModelo Modelo;
    // UTF-8 text with the tags inside. Where a model has no command for a tag, the row expects the
    // content alone: "<msi>123</msi>" on Epson gives just 31 32 33.
    const char* Texto;
    const char* Esperado; // hexadecimal
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TCasoBytes. A failed row then shows its model and text instead of a dump of the struct's bytes.
void PrintTo(const TCasoBytes& c, std::ostream* os) { *os << ModeloToStr(c.Modelo).toStdString() << " " << c.Texto; }

// Carries only the parameter. The bench is built inside the test, so a font style or setting left
// on by one row cannot change the bytes of another.
class BytesPorModelo : public ::testing::TestWithParam<TCasoBytes> {};

TEST_P(BytesPorModelo, TagViraOsBytesDoModelo) {
    const TCasoBytes& c = GetParam();
    TBancadaTcp bancada(c.Modelo);
    if (c.Modelo == ppEscDaruma) {
        // Daruma reads its identification when it opens a TCP port.
        bancada.Periferico.Responder(Hex("1B C7"), QByteArray("1.00\r"));
        bancada.Periferico.Responder(Hex("1B C3"), QByteArray("2100\r"));
        // 49 characters and a CR, with "1" in the ninth place; the serial test further down
        // answers zeros throughout and gets the column count of an older model.
        bancada.Periferico.Responder(Hex("1B E5"), QByteArray(8, '0') + "1" + QByteArray(40, '0') + "\r");
    }
    // Both sides go through ParaHex so that a mismatch is shown as readable hexadecimal text.
    EXPECT_EQ(ParaHex(bancada.Bytes(QString::fromUtf8(c.Texto))), ParaHex(Hex(c.Esperado)));
}

// The lengths are little-endian and count what follows them: the data block has 0D 00 because 13
// is the 3 bytes 31 50 30 plus the 10 digits. The 06 after 31 43 is the width set by the row's
// qrcode_largura tag.
const char* const kQrEpson10 =
    "1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 06 1D 28 6B 03 00 31 45 30 "
    "1D 28 6B 0D 00 31 50 30 30 31 32 33 34 35 36 37 38 39 1D 28 6B 03 00 31 51 30";

// ESC ! replaces the whole style, so tags add bits: <c> sends 01, <n> then sends 01 + 08 = 09, and
// </c> leaves 08. Code 128 lengths include the subset prefix: "{B" + ABC is 5. Subset C needs
// digit pairs, so 12345 becomes 012345 and is sent as the values 01, 23 and 45, that is 01 17 2D.
// Interleaved 2 of 5 pads the same way but sends characters. EAN-13 drops non-digits and fills
// with zeros to 12, so "7-8" ends in 37 38 after ten zeros.
INSTANTIATE_TEST_SUITE_P(
    Tabela, BytesPorModelo,
    ::testing::Values(
        // Epson: fonts by ESC ! with the style set after the tag.
        TCasoBytes{ppEscPosEpson, "<c><n>", "1B 21 01 1B 21 09"},
        TCasoBytes{ppEscPosEpson, "<c><n></c>", "1B 21 01 1B 21 09 1B 21 08"},
        TCasoBytes{ppEscPosEpson, "<a><s>", "1B 21 10 1B 21 90"},
        TCasoBytes{ppEscPosEpson, "<in>x</in>", "1D 42 01 78 1D 42 00"},
        TCasoBytes{ppEscPosEpson, "<code128>ABC</code128>",
                   "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 05 7B 42 41 42 43"},
        TCasoBytes{ppEscPosEpson, "<barra_mostrar>1</barra_mostrar><code128>ABC</code128>",
                   "1D 77 02 1D 68 32 1D 48 02 1D 6B 49 05 7B 42 41 42 43"},
        TCasoBytes{ppEscPosEpson, "<code128c>12345</code128c>",
                   "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 05 7B 43 01 17 2D"},
        TCasoBytes{ppEscPosEpson, "<inter>12345</inter>",
                   "1D 77 02 1D 68 32 1D 48 00 1D 6B 46 06 30 31 32 33 34 35"},
        TCasoBytes{ppEscPosEpson, "<ean13>7-8</ean13>",
                   "1D 77 02 1D 68 32 1D 48 00 1D 6B 43 0C 30 30 30 30 30 30 30 30 30 30 37 38"},
        TCasoBytes{ppEscPosEpson, "<msi>123</msi>", "31 32 33"},
        TCasoBytes{ppEscPosEpson, "</abre_gaveta>", "1B 70 00 32 C8"},
        TCasoBytes{ppEscPosEpson, "<abre_gaveta>2</abre_gaveta>", "1B 70 01 32 C8"},
        TCasoBytes{ppEscPosEpson, "<abre_gaveta>x</abre_gaveta>", "1B 70 00 32 C8"},
        TCasoBytes{ppEscPosEpson, "<qrcode_largura>6</qrcode_largura><qrcode>0123456789</qrcode>", kQrEpson10},
        TCasoBytes{ppEscPosEpson, "</logo>", "1D 28 4C 06 00 30 45 20 20 01 01"},
        TCasoBytes{ppEscPosEpson, "<logo_kc1>49</logo_kc1><logo_kc2>0</logo_kc2></logo>", "1C 70 01 00"},
        TCasoBytes{ppEscPosEpson, "</corte_total></corte_parcial>", "1D 56 00 1D 56 01"},
        TCasoBytes{ppEscPosEpson, "<mp_pos>1,2</mp_pos>", "1B 24 01 00 1D 24 02 00"},
        TCasoBytes{ppEscPosEpson, "</zera>", "1B 40 1B 32 1B 74 02"},
        // Diebold: Code 128 without subset, italics, its QR with ESC.
        TCasoBytes{ppEscDiebold, "<code128>ABC</code128>", "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 03 41 42 43"},
        TCasoBytes{ppEscDiebold, "<i>x</i>", "1B 34 78 1B 35"},
        TCasoBytes{ppEscDiebold, "<qrcode>AB</qrcode>",
                   "1B 28 6B 03 00 31 42 30 1B 28 6B 03 00 31 43 04 1B 28 6B 03 00 31 45 30 "
                   "1B 28 6B 05 00 31 50 30 41 42 1B 28 6B 03 00 31 51 30"},
        // CustomPos: own cut, italic in ESC !, no page mode.
        TCasoBytes{ppCustomPos, "</corte_total>", "1B 69"},
        TCasoBytes{ppCustomPos, "<i><mp>", "1B 21 40"},
        TCasoBytes{ppCustomPos, "<qrcode>AB</qrcode>",
                   "1D 28 6B 03 00 31 41 00 1D 28 6B 03 00 31 42 04 1D 28 6B 03 00 31 45 00 "
                   "1D 28 6B 05 00 31 50 31 41 42 1D 28 6B 03 00 31 51 31"},
        // Star: drawer by DLE DC4, beep, code page behind FS ".".
        TCasoBytes{ppEscPosStar, "</abre_gaveta>", "10 14 01 00 06"},
        TCasoBytes{ppEscPosStar, "</beep>", "1B 1D 07 01 02 05"},
        TCasoBytes{ppEscPosStar, "</zera>", "1B 40 1B 32 1C 2E 1B 74 02"},
        // ZJiang, GPrinter, Datecs, Sunmi.
        TCasoBytes{ppEscZJiang, "<qrcode>AB</qrcode></corte_total><mp>", "1B 5A 00 4C 04 02 00 41 42 1D 56 01"},
        TCasoBytes{ppEscGPrinter, "</beep>", "1B 42 01 03"},
        TCasoBytes{ppEscDatecs, "<qrcode>AB</qrcode></beep>", "1D 53 00 1D 51 06 04 01 02 00 41 42 07"},
        TCasoBytes{ppEscSunmi, "<qrcode>AB</qrcode>",
                   "1D 28 6B 04 00 31 41 00 00 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 30 "
                   "1D 28 6B 05 00 31 50 30 41 42 1D 28 6B 03 00 31 51 30"},
        TCasoBytes{ppEscSunmi, "</fb></logo>", "1B 21 01"},
        // Bematech and Elgin.
        TCasoBytes{ppEscBematech, "<code128b>ABC</code128b>", "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 03 41 42 43"},
        TCasoBytes{ppEscBematech, "<n>x</n></abre_gaveta><abre_gaveta>2</abre_gaveta>", "1B 45 78 1B 46 1B 76 C8 1B 80 C8"},
        TCasoBytes{ppEscBematech, "<qrcode>AB</qrcode></corte_total>", "1D 6B 51 00 08 00 01 02 00 41 42 1B 77"},
        TCasoBytes{ppEscBematech, "</zera>", "1B 40 1D F9 20 00 1B 32 1B 74 02"},
        TCasoBytes{ppEscVox, "</abre_gaveta>", "1B 76 6E C8"},
        TCasoBytes{ppEscVox, "<qrcode>AB</qrcode>", "1D 6F 00 04 00 02 1D 6B 0B 4C 41 2C 41 42 00"},
        // Daruma.
        TCasoBytes{ppEscDaruma, "<n>x</n></abre_gaveta></ce>", "1B 45 78 1B 46 1B 70 1B 6A 01"},
        TCasoBytes{ppEscDaruma, "<qrcode>AB</qrcode>", "1B 81 04 00 04 00 41 42"},
        TCasoBytes{ppEscDaruma, "<ean13>789</ean13>", "1B 62 01 02 32 00 30 30 30 30 30 30 30 30 30 37 38 39 00"},
        // EpsonP2: no barcodes, no alignment blocks.
        TCasoBytes{ppEscEpsonP2, "<n><ce>Total</ce><qrcode>x</qrcode>", "1B 47 54 6F 74 61 6C 78"},
        // Text model: only the text.
        TCasoBytes{ppTexto, "<n>x</n></corte></abre_gaveta><qrcode>y</qrcode>", "78 79"}));

TEST(ComandosModelo, DarumaNumaPortaSerialDeModeloAntigoTem57ColunasCondensadas) {
    TPseudoTerminalTeste pty;
    pty.Responder(Hex("1B C7"), QByteArray("1.00\r"));
    pty.Responder(Hex("1B C3"), QByteArray("2100\r"));
    // All zeros, without the "1" that the table's Daruma rows answer in the ninth place; this
    // reply is what leads to the 57 columns checked below.
    pty.Responder(Hex("1B E5"), QByteArray(49, '0') + "\r");
    TKacPosPrinter p;
    p.SetModelo(ppEscDaruma);
    p.SetPorta(pty.Porta());
    p.Relogio = RelogioInstantaneo();
    // Opens the port and makes the driver ask for its identification, so the three replies have to
    // be registered by now and the column count is valid only afterwards.
    p.Ativar();
    EXPECT_EQ(p.ColunasFonteCondensada(), 57);
    // The configuration command went straight to the printer, with flag "1".
    ASSERT_TRUE(pty.AguardarFim(Hex("1B C6") + QByteArray(30, 'X') + "1" + QByteArray(9, 'X')));
    p.Desativar();
}

TEST(ComandosModelo, DarumaNumaFilaRawLevaConfiguracaoEmCadaInicializacao) {
    // Declared before the printer because the handler captures it by reference; locals are
    // destroyed in reverse order, so it outlives the printer.
    QByteArray enviado;
    TKacPosPrinter p;
    p.SetModelo(ppEscDaruma);
    p.OnEnviarStringDevice = [&](const QByteArray& d, bool& tratado) {
        enviado += d;
        // Tells the printer that the data has been delivered, so the queue named below is never
        // needed.
        tratado = true;
    };
    p.SetPorta(QStringLiteral("RAW:fila_que_nao_existe"));
    p.ControlePorta = true;
    p.Imprimir(QStringLiteral("a"));
    p.Imprimir(QStringLiteral("b"));
    const QByteArray config = Hex("1B C6") + QByteArray(30, 'X') + "1" + QByteArray(9, 'X');
    // Each print repeats the configuration, then sends ESC 2 and its letter. No identification
    // query appears, as a raw queue gives no reply to read.
    EXPECT_EQ(ParaHex(enviado), ParaHex(config + Hex("1B 32") + "a" + config + Hex("1B 32") + "b"));
    p.Desativar();
}

TEST(ComandosModelo, LogosQueExigemPosicaoUnicaRecusamOsKeyCodesPadrao) {
    TBancadaTcp zjiang(ppEscZJiang);
    try {
        zjiang.Bytes(QStringLiteral("</logo>"));
        FAIL() << "sem exceção";
    } catch (const EPosPrinterException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("EscZJiang apenas aceitas KeyCode1=1, KeyCode2=0"));
    }
    TKacPosPrinter epson;
    epson.SetModelo(ppEscPosEpson);
    // 20 in decimal lies below 32, the lowest key code of Epson's graphics commands; the default
    // of 32 appears as 20 20 in the table's logo row.
    epson.ConfigLogo.KeyCode1 = 20;
    EXPECT_THROW(epson.PosPrinter().ComandoLogo(), EPosPrinterException);
    epson.ConfigLogo.KeyCode1 = 2;
    // A zero KeyCode2 selects the legacy logo commands, which here accept position 1 only, so a
    // KeyCode1 of 2 must be refused. The command is only built, and no port is opened.
    epson.ConfigLogo.KeyCode2 = 0;
    try {
        (void)epson.PosPrinter().ComandoApagarLogo();
        FAIL() << "sem exceção";
    } catch (const EPosPrinterException& e) {
        EXPECT_EQ(e.Mensagem(),
                  QStringLiteral("KacPosPrinter gravando Logo em modo Legado (FS q), somente aceita a posição \"1\""));
    }
}

TEST(ComandosModelo, ImagemDeZerosEUnsViraColunasDe24Pontos) {
    TBancadaTcp bancada(ppEscPosEpson);
    // With KeyCode2 at zero the image is expected as ESC * columns.
    bancada.Impressora->ConfigLogo.KeyCode2 = 0;
    // Two dots wide, two high: top-left and bottom-right black.
    const QByteArray bytes = bancada.Bytes(QStringLiteral("<bmp>1000000000\n0100000000</bmp>"));
    // Sets the line spacing to 16 so that strips of dots join, then announces 10 columns (0A 00)
    // in mode 33, where a column is 3 bytes, or 24 dots from top to bottom.
    QByteArray esperado = Hex("1B 33 10 1B 2A 21 0A 00");
    // The highest bit is the top dot: column 1 is black in row 1, giving 80, and column 2 in row
    // 2, giving 40. The other 8 columns are blank.
    esperado += Hex("80 00 00 40 00 00");
    esperado += QByteArray(8 * 3, '\0');
    // The line feed prints the strip and ESC 2 restores the default spacing for the text that
    // follows.
    esperado += Hex("0A 1B 32");
    EXPECT_EQ(ParaHex(bytes), ParaHex(esperado));
}

} // namespace
} // namespace Kestro::PDV::Impressao::Teste
