// The text receipt printer of the TEF receipts, on a loopback TCP printer.
#include <gtest/gtest.h>

#include "printing/ImpressoraTexto.h"
#include "printing/tests/BancadaTeste.h"

namespace Kestro::PDV::Impressao::Teste {
namespace {

// Passes TEF receipts through TImpressoraSiTefKac to an Epson-model TKacPosPrinter and compares
// the bytes that reach the test printer. Refusals are checked from both sides: the exception's
// message and the absence of bytes on the line. Each test sets up its own printer and peripheral,
// so no buffer or port setting passes from one to the next.
class ImpressoraTexto : public ::testing::Test {
protected:
    void SetUp() override {
        Impressora = std::make_shared<TKacPosPrinter>();
        Impressora->SetModelo(ppEscPosEpson);
        Impressora->SetPorta(Periferico.Porta());
        Impressora->ControlePorta = true;
        Impressora->LinhasEntreCupons = 2;
        Impressora->Relogio = RelogioInstantaneo();
    }
    // The bytes arrive asynchronously over TCP, so the line must fall silent before they are read,
    // or a comparison could see half a receipt.
    QByteArray Recebido() {
        Periferico.AguardarSilencio();
        return Periferico.Recebido();
    }
    TImpressoraTcpTeste Periferico;
    std::shared_ptr<TKacPosPrinter> Impressora;
};

TEST_F(ImpressoraTexto, ValidarRecusaOQueNaoPodeImprimir) {
    TImpressoraSiTefKac tef(Impressora, true);
    struct TCaso {
        QString Texto;
        const char* Mensagem;
    };
    // The ESC literal is split before "E" because E is a hexadecimal digit and would otherwise be
    // taken into the \x escape.
    const std::vector<TCaso> casos = {
        {QStringLiteral("  \r\n \n"), "Comprovante SiTef vazio"},
        {QStringLiteral("VIA CLIENTE\x1b" "E"), "Comprovante SiTef contem comando de controle"},
        {QStringLiteral("VIA\fCLIENTE"), "Comprovante SiTef contem comando de controle"},
    };
    for (const TCaso& c : casos) {
        try {
            tef.Validar(c.Texto);
            ADD_FAILURE() << c.Mensagem;
        } catch (const EComprovanteSiTef& e) {
            EXPECT_EQ(e.Mensagem(), QString::fromUtf8(c.Mensagem));
        }
    }
    // Tab, CR and LF are control characters too, but belong to ordinary receipt text and must
    // pass.
    EXPECT_NO_THROW(tef.Validar(QStringLiteral("A\tB\r\nC")));
    Impressora->BufferAdd(QStringLiteral("de outra operacao"));
    EXPECT_THROW(tef.Validar(QStringLiteral("x")), EComprovanteSiTef);
    // Emptied so that the next refusal is due to the blank port and not to leftover text.
    Impressora->BufferClear();
    Impressora->SetPorta(QStringLiteral("  "));
    try {
        tef.Validar(QStringLiteral("x"));
        FAIL() << "sem exceção";
    } catch (const EComprovanteSiTef& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Configure a porta da impressora"));
    }
    EXPECT_TRUE(Periferico.Recebido().isEmpty());
}

TEST_F(ImpressoraTexto, ImprimeTagsComoTextoEFinalizaAVia) {
    bool handlerChamado = false;
    Impressora->OnEnviarStringDevice = [&](const QByteArray&, bool&) { handlerChamado = true; };
    TImpressoraSiTefKac tef(Impressora, true);
    tef.Imprimir(QStringLiteral("<n>VIA</n>\tR$ 10,00"));
    const QByteArray init = Hex("1B 32 1B 74 02");
    // The tags arrive as literal text; after it come the two blank lines of LinhasEntreCupons and
    // the full cut, 1D 56 00.
    EXPECT_EQ(ParaHex(Recebido()),
              ParaHex(init + "<n>VIA</n>\tR$ 10,00\n" + init + " \n \n" + init + Hex("1D 56 00")));
    EXPECT_FALSE(handlerChamado);
    // The caller's handler must be bypassed during the print yet still be in place afterwards. It
    // captures a local by reference, so it is cleared before that local goes out of scope.
    ASSERT_TRUE(Impressora->OnEnviarStringDevice);
    Impressora->OnEnviarStringDevice = nullptr;
}

TEST_F(ImpressoraTexto, SemFinalizarNaoAvancaNemCorta) {
    TImpressoraSiTefKac tef(Impressora, false);
    tef.Imprimir(QStringLiteral("linha"));
    EXPECT_EQ(ParaHex(Recebido()), ParaHex(Hex("1B 32 1B 74 02") + "linha\n"));
}

TEST_F(ImpressoraTexto, TextoForaDoWindows1252NaoChegaAoPapel) {
    TImpressoraSiTefKac tef(Impressora, true);
    try {
        // Omega has no place in Windows-1252; the conversion must fail before anything is sent,
        // not print a substitute.
        tef.Imprimir(QStringLiteral("Ω"));
        FAIL() << "sem exceção";
    } catch (const Kestro::Exception& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Texto nao representavel sem perda na codificacao solicitada."));
    }
    EXPECT_TRUE(Periferico.Recebido().isEmpty());
}

TEST(ImpressoraTextoCriacao, SemImpressoraRecusa) {
    try {
        TImpressoraSiTefKac tef(nullptr, true);
        FAIL() << "sem exceção";
    } catch (const Kestro::EArgumentNilException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Impressora"));
    }
}

TEST(LimparTextoComprovante, TiraSinaisDeTagEQuebras) {
    // Only the angle brackets go, which leaves the tag's name as harmless text; CR and LF each
    // become a blank, hence two between A and B.
    EXPECT_EQ(LimparTextoComprovante(QStringLiteral("</abre_gaveta>A\r\nB")), QStringLiteral("/abre_gavetaA  B"));
}

} // namespace
} // namespace Kestro::PDV::Impressao::Teste
