// The printer tag language: finding and translating tags, the blocks, the
// buffer, line breaks and code pages, as the bytes reach a TCP printer.
#include <gtest/gtest.h>

#include <QFile>

#include "testsupport/TesteUtil.h"

#include "printing/tests/BancadaTeste.h"

namespace Kestro::PDV::Impressao::Teste {
namespace {

// Esperado holds what the text alone produces, without the initialisation bytes; an empty Ajustar
// leaves the printer as the bench set it up.
struct TCasoTexto {
    const char* Nome;
    TKacPosPrinterModelo Modelo;
    const char* Texto;
    QByteArray Esperado;
    std::function<void(TKacPosPrinter&)> Ajustar;
};

void PrintTo(const TCasoTexto& c, std::ostream* os) { *os << c.Nome; }

class LinguagemDeTags : public ::testing::TestWithParam<TCasoTexto> {};

TEST_P(LinguagemDeTags, Traduz) {
    const TCasoTexto& c = GetParam();
    TBancadaTcp bancada(c.Modelo);
    // Calling an empty std::function would throw std::bad_function_call.
    if (c.Ajustar)
        c.Ajustar(*bancada.Impressora);
    EXPECT_EQ(ParaHex(bancada.Bytes(QString::fromUtf8(c.Texto))), ParaHex(c.Esperado));
}

// Puts the odd space on the right: "Total" in 48 columns leaves 43, 21 before and 22 after. The
// text must not be wider than the columns.
QByteArray Centro(const char* t, int colunas) {
    const QByteArray texto(t);
    const qsizetype antes = (colunas - texto.size()) / 2;
    return QByteArray(antes, ' ') + texto + QByteArray(colunas - texto.size() - antes, ' ');
}

// An unknown tag is printed in lower case, and an unclosed block prints its content unformatted.
// With tags ignored, a block's own tags go but the tags inside it come out as text. A ruled line
// follows the current font, 48 columns normal and 64 condensed, while ppTexto stays at 48. Without
// a code page accents are dropped and ESC becomes a space; a character the page lacks becomes "?".
INSTANTIATE_TEST_SUITE_P(
    Casos, LinguagemDeTags,
    ::testing::Values(
        TCasoTexto{"maiusculas", ppTexto, "<CE>Total</CE>", Centro("Total", 48), {}},
        TCasoTexto{"desconhecida", ppTexto, "<Xyz>a", "<xyz>a", {}},
        TCasoTexto{"bloco_sem_fim", ppTexto, "<ce>abc", "abc", {}},
        TCasoTexto{"menor_solto", ppTexto, "a < b", "a < b", {}},
        TCasoTexto{"menor_antes_da_tag", ppEscPosEpson, "<<n>", QByteArray("<") + Hex("1B 21 08"), {}},
        TCasoTexto{"ignorar_tags_liga", ppEscPosEpson, "<n>Hi</n></corte_total>", "Hi",
                   [](TKacPosPrinter& p) { p.SetIgnorarTags(true); }},
        TCasoTexto{"ignorar_tags_bloco", ppEscPosEpson, "<ce><n>Hi</n></ce>", "<n>Hi</n>",
                   [](TKacPosPrinter& p) { p.SetIgnorarTags(true); }},
        TCasoTexto{"sem_traducao", ppEscPosEpson, "<n>x</n>", "<n>x</n>",
                   [](TKacPosPrinter& p) { p.SetTraduzirTags(false); }},
        TCasoTexto{"bloco_ignorar_tags", ppEscPosEpson, "<ignorar_tags><n>x</n></ignorar_tags>", "<n>x</n>", {}},
        TCasoTexto{"linha_normal", ppEscPosEpson, "</linha_simples>", QByteArray(48, '-'), {}},
        TCasoTexto{"linha_condensada", ppEscPosEpson, "<c></linha_dupla>", Hex("1B 21 01") + QByteArray(64, '='), {}},
        TCasoTexto{"linha_texto_condensada", ppTexto, "<c></linha_simples>", QByteArray(48, '-'), {}},
        TCasoTexto{"bloco_cortado", ppTexto, "<ae>12345678901234567890</ae>", "1234567890",
                   [](TKacPosPrinter& p) { p.ColunasFonteNormal = 10; }},
        TCasoTexto{"direita", ppTexto, "<ad>ab</ad>", "        ab",
                   [](TKacPosPrinter& p) { p.ColunasFonteNormal = 10; }},
        TCasoTexto{"corte_sem_guilhotina", ppEscPosEpson, "</corte>", " \n \n \n",
                   [](TKacPosPrinter& p) {
                       // Without a guillotine the cut turns into LinhasEntreCupons lines of a
                       // space and LF, here three, even though a partial cut is chosen.
                       p.TipoCorte = ctParcial;
                       p.LinhasEntreCupons = 3;
                       p.CortaPapel = false;
                   }},
        TCasoTexto{"corte_parcial", ppEscPosEpson, "</corte>", Hex("1D 56 01"),
                   [](TKacPosPrinter& p) { p.TipoCorte = ctParcial; }},
        TCasoTexto{"quebras", ppTexto, "X\r\nY\rZ\n", "X\nY\nZ\n", {}},
        TCasoTexto{"sem_pagina", ppTexto, "Ação\x1b!", "Acao !",
                   [](TKacPosPrinter& p) { p.PaginaDeCodigo = pcNone; }},
        TCasoTexto{"cp850", ppTexto, "Ação", Hex("41 87 C6 6F"), {}},
        TCasoTexto{"utf8", ppTexto, "ç", Hex("C3 A7"), [](TKacPosPrinter& p) { p.PaginaDeCodigo = pcUTF8; }},
        TCasoTexto{"cp1252", ppTexto, "ç€", Hex("E7 80"), [](TKacPosPrinter& p) { p.PaginaDeCodigo = pc1252; }},
        TCasoTexto{"caractere_fora_da_pagina", ppTexto, "a€b", "a?b", {}}));

// Configuration blocks print nothing and never raise on these values: 40 is held to 16, -1 to 0,
// "abc" ends as type 2, and an unknown direction as left to right. A key code keeps its low byte,
// so 305 becomes 49.
TEST(TagsAjustes, BlocosDeConfiguracaoLimitamOsValores) {
    TBancadaTcp bancada(ppEscPosEpson);
    TKacPosPrinter& p = *bancada.Impressora;
    EXPECT_TRUE(bancada.Bytes(QStringLiteral("<qrcode_largura>40</qrcode_largura><qrcode_error>-1</qrcode_error>"
                                             "<qrcode_tipo>abc</qrcode_tipo><logo_kc1>305</logo_kc1>"
                                             "<mp_direcao>x</mp_direcao><barra_mostrar>True</barra_mostrar>"))
                    .isEmpty());
    EXPECT_EQ(p.ConfigQRCode.LarguraModulo(), 16);
    EXPECT_EQ(p.ConfigQRCode.ErrorLevel(), 0);
    EXPECT_EQ(p.ConfigQRCode.Tipo(), 2);
    EXPECT_EQ(p.ConfigLogo.KeyCode1, 305 & 0xFF);
    EXPECT_EQ(p.ConfigModoPagina.Direcao, dirEsquerdaParaDireita);
    EXPECT_TRUE(p.ConfigBarras.MostrarCodigo);
}

// Buffered lines are joined by LF, but nothing separates the last one from the text: "A", "B" and
// "C" give "A\nBC". The second job gives "AC\n", which shows that the first one emptied the
// buffer.
TEST(TagsBuffer, LinhasDoBufferSeJuntamAoTexto) {
    TBancadaTcp bancada(ppTexto);
    TKacPosPrinter& p = *bancada.Impressora;
    p.ControlePorta = true;
    p.BufferAdd(QStringLiteral("A"));
    p.BufferAdd(QStringLiteral("B"));
    p.Imprimir(QStringLiteral("C"));
    EXPECT_TRUE(p.Buffer().isEmpty());
    p.BufferAdd(QStringLiteral("A"));
    p.Imprimir(QStringLiteral("C"), true);
    ASSERT_TRUE(bancada.Periferico.AguardarConexoesFechadas(2));
    EXPECT_EQ(bancada.Periferico.Recebido(), QByteArray("A\nBCAC\n"));
}

// LinhasBuffer is how many lines may wait: two are held back, and the third sends all three in one
// go.
TEST(TagsBuffer, BufferCheioImprimeSozinho) {
    TBancadaTcp bancada(ppTexto);
    TKacPosPrinter& p = *bancada.Impressora;
    p.ControlePorta = true;
    p.LinhasBuffer = 2;
    p.BufferAdd(QStringLiteral("1"));
    p.BufferAdd(QStringLiteral("2"));
    EXPECT_TRUE(bancada.Periferico.Recebido().isEmpty());
    p.BufferAdd(QStringLiteral("3"));
    EXPECT_TRUE(bancada.Periferico.AguardarFim("1\n2\n3"));
    EXPECT_TRUE(p.Buffer().isEmpty());
}

// The port is neither active nor under ControlePorta, so the print is refused. The buffered line
// is gone all the same, and a caller that tries again must add it again.
TEST(TagsBuffer, ImprimirRecusadoAindaEsvaziaOBuffer) {
    TKacPosPrinter p;
    p.ControlePorta = false;
    p.BufferAdd(QStringLiteral("pendente"));
    try {
        p.Imprimir(QStringLiteral("x"));
        FAIL() << "sem exceção";
    } catch (const EPosPrinterException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Não está Ativo"));
    }
    EXPECT_TRUE(p.Buffer().isEmpty());
}

// The position in the list is the order of registration, so a tag inserted midway moves those
// after it. Names are not unique: <qrcode> is registered twice. With true, each entry carries its
// help text after " - ".
TEST(TagsRegistro, SetentaEOitoTagsNaOrdemDeRegistro) {
    TKacPosPrinter p;
    QStringList tags;
    p.RetornarTags(tags, false);
    ASSERT_EQ(tags.size(), 78);
    EXPECT_EQ(tags.first(), QStringLiteral("<e>"));
    EXPECT_EQ(tags[52], QStringLiteral("<abre_gaveta>"));
    EXPECT_EQ(tags.last(), QStringLiteral("<ignorar_tags>"));
    EXPECT_EQ(tags.count(QStringLiteral("<qrcode>")), 2);
    QStringList ajuda;
    p.RetornarTags(ajuda, true);
    EXPECT_EQ(ajuda[2 * 0 + 0], QStringLiteral("<e> - Liga Expandido"));
    EXPECT_EQ(ajuda[33], QStringLiteral("<ad> - Bloco - Texto Alinhado a Direita"));
}

// The height grows in steps with the length: 19 characters give 248 and 20 already give 280; 599
// is the longest accepted. Text takes 62 per line by default (3 give 186) and 32 with a spacing of
// 30, so 48 is 1.5 lines and 80 is 2.5.
TEST(TagsAlturas, QrCodeEAlturaDoTexto) {
    TKacPosPrinter p;
    EXPECT_EQ(p.CalcularAlturaQRCodeAlfaNumM(QString(19, u'x')), 248);
    EXPECT_EQ(p.CalcularAlturaQRCodeAlfaNumM(QString(20, u'x')), 280);
    EXPECT_EQ(p.CalcularAlturaQRCodeAlfaNumM(QString(599, u'x')), 696);
    try {
        (void)p.CalcularAlturaQRCodeAlfaNumM(QString(600, u'x'));
        FAIL() << "sem exceção";
    } catch (const EPosPrinterException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("QRCode muito grande"));
    }
    EXPECT_EQ(p.CalcularAlturaTexto(3), 186);
    p.EspacoEntreLinhas = 30;
    EXPECT_EQ(p.CalcularAlturaTexto(2), 64);
    EXPECT_EQ(p.CalcularLinhasAltura(48), 2); // 1.5 rounds to even
    EXPECT_EQ(p.CalcularLinhasAltura(80), 2); // 2.5 rounds to even
}

// The refusal must come before anything is replaced, so the printer goes on with the Epson model.
// StrToModelo takes the name with its "pp" prefix, which ModeloStr does not carry.
TEST(TagsModelo, ModeloExternoAusenteMantemOAnterior) {
    TKacPosPrinter p;
    p.SetModelo(ppEscPosEpson);
    try {
        p.SetModelo(ppExterno);
        FAIL() << "sem exceção";
    } catch (const EPosPrinterException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Nenhum Modelo Externo atribuído"));
    }
    EXPECT_EQ(p.Modelo(), ppEscPosEpson);
    EXPECT_EQ(p.PosPrinter().ModeloStr, QStringLiteral("EscPosEpson"));
    EXPECT_EQ(StrToModelo(QStringLiteral("ppEscBematech")), ppEscBematech);
    EXPECT_EQ(StrToPaginaCodigo(QStringLiteral("pc860")), pc860);
}

TEST(TagsLog, LogTornaOsBytesLegiveisEVaiAoArquivo) {
    const QString pasta = Kestro::Teste::NovaPastaTemporaria();
    // Declared before the bench so that it outlives the printer, whose log callback holds it by
    // reference.
    QStringList linhas;
    TBancadaTcp bancada(ppEscPosEpson);
    bancada.Impressora->OnGravarLog = [&](const QString& l, bool&) { linhas << l; };
    bancada.Impressora->ArqLOG = pasta + QStringLiteral("/POSPRINTER_20260110.LOG");
    bancada.Bytes(QStringLiteral("<n>"));
    // <n> yields 1B 21 08, and the log names the control bytes: ESC, "!", BS. The callback gets
    // the bare line, while in the file something precedes it before " - ".
    EXPECT_TRUE(linhas.contains(QStringLiteral("TraduzirTag(<n>) -> [ESC]![BS]")));
    QFile f(bancada.Impressora->ArqLOG);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString conteudo = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(conteudo.contains(QStringLiteral("ATIVAR - ")));
    EXPECT_TRUE(conteudo.contains(QStringLiteral(" - TraduzirTag(<n>) -> [ESC]![BS]")));
}

} // namespace
} // namespace Kestro::PDV::Impressao::Teste
