// Cheque layouts, the texts of a cheque, and the bounded wait for the cheque
// on a printer with a cheque station (a loopback TCP printer).
#include <gtest/gtest.h>

#include <QFile>

#include "printing/tests/BancadaTeste.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Impressao::Teste {
namespace {

Kestro::Currency Valor(const char* texto) { return Kestro::Currency::Parse(QString::fromLatin1(texto)); }

TEST(LayoutsCheque, TabelaEmbutidaComBancoPadrao341) {
    // Loading from a path that does not exist is not an error: Load falls back to the built-in
    // table. SetFileName is stricter and throws for such a path, as the next test shows.
    TKacPosCheques cheques(QStringLiteral("/nao/existe/KacPosCheque.ini"));
    cheques.Load();
    EXPECT_EQ(cheques.BancoPadrao(), 341);
    EXPECT_EQ(cheques.Itens().size(), 9u);
    EXPECT_EQ(cheques.Dimensao(), QPoint(154, 93));
    const TKacPosCheque* bb = cheques.FindPosCheque(1, false);
    ASSERT_NE(bb, nullptr);
    EXPECT_EQ(bb->Nome, QStringLiteral("BANCO DO BRASIL"));
    EXPECT_EQ(bb->Extenso, QPoint(145, 60));
    // The second argument decides what an unknown bank gives: true answers with the default bank's
    // layout, here 341, and false answers nullptr. Callers passing false must test the pointer.
    const TKacPosCheque* outro = cheques.FindPosCheque(999, true);
    ASSERT_NE(outro, nullptr);
    EXPECT_EQ(outro->CodBanco, 341);
    EXPECT_EQ(cheques.FindPosCheque(999, false), nullptr);
}

TEST(LayoutsCheque, ArquivoSoComCabecalhoDaUmLayoutPadrao) {
    const QString pasta = Kestro::Teste::NovaPastaTemporaria();
    const QString nome = pasta + QStringLiteral("/KacPosCheque.ini");
    QFile f(nome);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file describes no bank. The section Outra does not become a layout, so one layout named
    // PADRAO stands in, and the default bank reads 0 rather than the file's 777. The size 160 by
    // 90 is still taken from the file.
    f.write("; so o cabecalho\n[Cheque]\nDimensao=160,90\nBancoPadrao=777\n[Outra]\nNome=X\n");
    f.close();
    TKacPosCheques cheques(nome);
    cheques.Load();
    ASSERT_EQ(cheques.Itens().size(), 1u);
    EXPECT_EQ(cheques.Itens()[0].Nome, QStringLiteral("PADRAO"));
    EXPECT_EQ(cheques.BancoPadrao(), 0);
    EXPECT_EQ(cheques.Dimensao(), QPoint(160, 90));
    // With the fallback on, bank 341 also gets the single PADRAO layout, so the pointer can be
    // used without a test here.
    EXPECT_EQ(cheques.FindPosCheque(341, true)->Valor, QPoint(43, 63));
    try {
        cheques.SetFileName(pasta + QStringLiteral("/falta.ini"));
        FAIL() << "sem exceção";
    } catch (const Kestro::Exception& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Arquivo: %1/falta.ini não encontrado").arg(pasta));
    }
}

TEST(TextosCheque, ValorEExtenso) {
    // The amount is fenced with # on both sides, with a dot for thousands, a comma for decimals
    // and two decimal places: 1234.5 becomes #1.234,50#.
    EXPECT_EQ(ValorChequeFormatado(Valor("1234.5")), QStringLiteral("#1.234,50#"));
    EXPECT_EQ(ValorChequeFormatado(Valor("0.07")), QStringLiteral("#0,07#"));
    // The cases cover the joining rules of Portuguese. After "mil" an "e" comes before a round
    // hundred (1200) or a rest below one hundred (2015), but not before 234. An exact million
    // takes "de reais", while 2500000 does not. One real and one centavo are singular, and a zero
    // part is left out.
    const std::vector<std::pair<const char*, const char*>> casos = {
        {"1234.50", "mil duzentos e trinta e quatro reais e cinquenta centavos"},
        {"1", "um real"},
        {"0.01", "um centavo"},
        {"100", "cem reais"},
        {"101.10", "cento e um reais e dez centavos"},
        {"1200", "mil e duzentos reais"},
        {"2015", "dois mil e quinze reais"},
        {"1000000", "um milhão de reais"},
        {"2500000.99", "dois milhões quinhentos mil reais e noventa e nove centavos"},
    };
    for (const auto& [valor, extenso] : casos)
        EXPECT_EQ(ValorPorExtenso(Valor(valor)), QString::fromUtf8(extenso)) << valor;
    EXPECT_EQ(NomeMes(3), QStringLiteral("Março"));
    // The bank is the first three digits after the opening mark of the CMC7 line: 34100012 gives
    // 341.
    EXPECT_EQ(BancoDoCMC7(QStringLiteral("=<34100012<0180000015>600000123456:")), 341);
}

// An Epson printer with a cheque station (and MICR) on a loopback TCP port.
class ImpressoraDeCheques : public ::testing::Test {
protected:
    void SetUp() override {
        auto& p = Bancada.Periferico;
        // The identity replies are text between an underscore and a zero byte. They have to be
        // registered before the first print, because the printer object asks for them over the
        // same port.
        p.Responder(Hex("1D 49 42"), QByteArray("_EPSON") + QByteArray(1, '\0'));
        p.Responder(Hex("1D 49 41"), QByteArray("_1.0") + QByteArray(1, '\0'));
        p.Responder(Hex("1D 49 43"), QByteArray("_TM-H6000") + QByteArray(1, '\0'));
        p.Responder(Hex("1D 49 44"), QByteArray("_S1") + QByteArray(1, '\0'));
        // This reply is 0A, while the printer without a cheque station in ChequeSemEstacao answers
        // 02 to the same query and has another name.
        p.Responder(Hex("1D 49 32"), Hex("0A"));
        p.Responder(Hex("10 04 01"), Hex("16"));
        p.Responder(Hex("10 04 02"), Hex("12"));
        p.Responder(Hex("10 04 04"), Hex("12"));
        // Waiting for a cheque that never reaches the top of the form.
        p.Responder(Hex("10 04 05"), Hex("68"));
        p.Responder(Hex("10 04 08 01"), Hex("68"));
        // With ControlePorta on, the tests can call a print operation directly, without Ativar and
        // Desativar around it.
        Impressora().ControlePorta = true;
        Impressora().Cheques().SetFileName(QString());
        // The step is recorded before AoAguardar runs, so a step that cancels is still seen in
        // Operacoes. AoAguardar is tested first because calling an empty std::function throws.
        Impressora().OnAguardarCheque = [this](TKacPosPrinterStatus, TKacPosOperacaoCheque op, bool& cancelar) {
            Operacoes.push_back(op);
            if (AoAguardar)
                AoAguardar(op, cancelar);
        };
        Impressora().OnGravarLog = [this](const QString& l, bool&) { Log << l; };
    }
    TKacPosPrinter& Impressora() { return *Bancada.Impressora; }
    // The bytes cross a socket, so reading them at once could lose the end of the job. Waiting for
    // silence makes endsWith and the negative checks meaningful.
    QByteArray Recebido() {
        Bancada.Periferico.AguardarSilencio();
        return Bancada.Periferico.Recebido();
    }

    // Declared before the printer, whose handlers write into them until it is gone.
    std::vector<TKacPosOperacaoCheque> Operacoes;
    std::function<void(TKacPosOperacaoCheque, bool&)> AoAguardar;
    QStringList Log;
    TBancadaTcp Bancada{ppEscPosEpson};
};

// Positions are measured back from the cheque's size of 154 by 93. The amount at (45, 67) gives
// 154 - 45 = 109 and 93 - 67 = 26 units, hence 615 and 161 dots. The low byte goes first, so 615
// is sent as 67 02 and 161 as A1 00.
TEST_F(ImpressoraDeCheques, ChequeDeBancoSemLayoutUsaOPadraoEPosicionaOsTextos) {
    Impressora().ImprimirCheque(999, Valor("1234.5"), QDate(2026, 3, 5), QStringLiteral("FORNECEDOR LTDA"),
                                QStringLiteral("SAO PAULO"), QStringLiteral("ref 12"), false, 3);
    EXPECT_TRUE(Log.contains(QStringLiteral("   Banco 999 nao encontrado, usando Banco: 341")));
    const QByteArray r = Recebido();
    // Loaded with a 3-second station wait, then one page of eight texts.
    EXPECT_TRUE(r.contains(Hex("1B 3D 01 1B 66 00 1E 1B 4A 00 1D 28 47 02 00 30 04 1D 28 47 02 00 54 01")));
    EXPECT_TRUE(r.contains(Hex("1B 4C 1B 54 01 1B 32 1B 57 00 00 00 00 1C 02 5A 03")));
    // Bank 341's amount at (45, 67): x = trunc(109 * 5.65), y = trunc(26 * 6.2).
    EXPECT_TRUE(r.contains(Hex("1B 24 67 02 1D 24 A1 00") + "#1.234,50#\n"));
    EXPECT_TRUE(r.contains(QByteArray("#mil duzentos e trinta e quatro reais e cinquenta centavos#")));
    // The letter ç leaves as the single byte 87, its place in DOS code pages such as 850, not as
    // two UTF-8 bytes.
    EXPECT_TRUE(r.contains(QByteArray("Mar\x87o\n")));
    // The page is printed (1B 0C) before page mode is left (1B 53), since leaving it discards what
    // is still in the page buffer. The final 0C ejects the cheque.
    EXPECT_TRUE(r.endsWith(Hex("1B 0C 1B 53 0C")));
}

TEST_F(ImpressoraDeCheques, EsperaPeloChequeTerminaNoPrazoDoComandoEEjeta) {
    // The last argument is the limit in seconds. At half a second a round, 2 seconds allow 4
    // rounds, and the operation then ends as agcCancelado without throwing.
    Impressora().ImprimirTextoCheque(200, 100, QStringLiteral("VALIDO"), true, 2);
    ASSERT_FALSE(Operacoes.empty());
    EXPECT_EQ(Operacoes.front(), agcImpressao);
    EXPECT_EQ(Operacoes.back(), agcCancelado);
    const QByteArray r = Recebido();
    // The cheque station is released even though no text was sent to it.
    EXPECT_TRUE(r.contains(Hex("10 05 03 18 1B 53 1C 61 32 0C")));
    EXPECT_FALSE(r.contains("VALIDO"));
    // Four rounds of half a second: the printer's report never came.
    EXPECT_EQ(std::count(Operacoes.begin(), Operacoes.end(), agcImpressao), 4);
}

TEST_F(ImpressoraDeCheques, CancelarNaEsperaEjetaSemImprimir) {
    // Cancelling from the handler takes the same exit as running out of time: agcCancelado is the
    // last step and the text is never sent.
    AoAguardar = [](TKacPosOperacaoCheque op, bool& cancelar) {
        if (op == agcSleep)
            cancelar = true;
    };
    Impressora().ImprimirTextoCheque(10, 10, QStringLiteral("VALIDO"), true, 60);
    EXPECT_EQ(Operacoes.back(), agcCancelado);
    EXPECT_FALSE(Recebido().contains("VALIDO"));
}

TEST_F(ImpressoraDeCheques, ChequeDetectadoImprimeNaPosicaoMinima) {
    // The status changes from inside the wait. The answer goes from 68 to 48, which differ only in
    // bit 20 hex, and that change is what lets the wait end and the printing start.
    AoAguardar = [this](TKacPosOperacaoCheque op, bool&) {
        if (op == agcImpressao)
            Bancada.Periferico.Responder(Hex("10 04 05"), Hex("48"));
    };
    // Position (200, 100) lies outside the 154 by 93 cheque: 154 - 200 and 93 - 100 are negative,
    // so both distances are held at 1. One unit then gives trunc(5.65) = 5 and trunc(6.2) = 6
    // dots.
    Impressora().ImprimirTextoCheque(200, 100, QStringLiteral("VALIDO"), true, 60);
    EXPECT_EQ(Operacoes.back(), agcConcluido);
    // Beyond the cheque's size: one layout unit, 5 dots across and 6 down.
    EXPECT_TRUE(Recebido().contains(Hex("1B 24 05 00 1D 24 06 00") + "VALIDO\n"));
}

// Printing a cheque and reading its magnetic line are refused separately, each with its own
// message, and both as EPosPrinterException. The fixture is not used because this printer has to
// identify itself as one without a cheque station.
TEST(ChequeSemEstacao, RecusaSemImpressoraDeCheques) {
    TBancadaTcp bancada(ppEscPosEpson);
    auto& p = bancada.Periferico;
    p.Responder(Hex("1D 49 42"), QByteArray("_EPSON") + QByteArray(1, '\0'));
    p.Responder(Hex("1D 49 41"), QByteArray("_1") + QByteArray(1, '\0'));
    p.Responder(Hex("1D 49 43"), QByteArray("_T20") + QByteArray(1, '\0'));
    p.Responder(Hex("1D 49 44"), QByteArray("_S") + QByteArray(1, '\0'));
    p.Responder(Hex("1D 49 32"), Hex("02"));
    bancada.Impressora->ControlePorta = true;
    try {
        bancada.Impressora->ImprimirCheque(341, Valor("10"), QDate(2026, 1, 1), {}, {}, {}, true, 5);
        FAIL() << "sem exceção";
    } catch (const EPosPrinterException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Sem Impressora de Cheques"));
    }
    try {
        bancada.Impressora->LerCMC7(false, 5);
        FAIL() << "sem exceção";
    } catch (const EPosPrinterException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Sem leitor MICR"));
    }
}

} // namespace
} // namespace Kestro::PDV::Impressao::Teste
