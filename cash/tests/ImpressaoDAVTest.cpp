// DAV printing on a real database and a loopback printer: once per terminal,
// again only as an explicit copy, with a text that never changes.
#include <gtest/gtest.h>

#include "cash/ImpressaoDAVFireDAC.h"
#include "cash/ImpressoraCaixa.h"
#include "cash/tests/CaixaTeste.h"

namespace Kestro::PDV::Caixa::Teste {
namespace {

using Impressao::Teste::ParaHex;

// Holds layout tags as well as text, so a test can tell interpreted tags from tags sent as plain
// characters. The total 20,00 is the part that another test changes by one cent. DAV 78 is
// prepared with this same text, since the number in it is not compared with the key.
const QString TextoDAV = QStringLiteral("</ce><n>DAV 77</n>\r\n</ae>Produto A  2 x 10,00\r\nTotal 20,00");

// Fixture joining the DAV repository with a test printer whose received bytes can be read. Tests
// go through Processar() for the whole path from preparation to outcome, or call FRepositorio
// directly to stop halfway, for instance after a reservation. Impresso() then tells whether
// anything reached the paper.
class ImpressaoDAV : public FixtureCaixa {
protected:
    // The base set-up comes first because the repository needs a connection to the database it
    // prepares.
    void SetUp() override {
        FixtureCaixa::SetUp();
        FRepositorio = std::make_shared<TImpressaoDAVFireDAC>(NovaConexao());
    }
    // Builds a new processor for each run, while the repository is shared, so anything remembered
    // between runs is in the database. Without an argument it prints on the bench printer; the
    // failure test passes one that cannot be reached.
    TProcessarImpressaoDAV Processar(std::shared_ptr<Impressao::TKacPosPrinter> impressora = {}) {
        return TProcessarImpressaoDAV(
            FRepositorio, std::make_shared<TImpressoraCaixaKac>(impressora ? impressora : Bancada.Impressora, 1, true));
    }
    // Takes the bytes and then clears them, so a call reports only what was printed since the
    // previous one. A test that prints without calling this would find the old bytes mixed with
    // the next ones.
    QByteArray Impresso() {
        const QByteArray b = Bancada.Recebido();
        Bancada.Periferico.LimparRecebido();
        return b;
    }
    // Always reads terminal 3 and DAV 77. Checks on DAV 78 have to go through the repository.
    BancoDados::TValor Coluna(const char* coluna) const {
        return Valor(QStringLiteral("select ") + QString::fromLatin1(coluna) +
                     QStringLiteral(" from TB_PDV_DAV_IMPRESSAO where TERMINAL = 3 and ID_DAV = 77"));
    }
    std::shared_ptr<TImpressaoDAVFireDAC> FRepositorio;
    TBancadaImpressora Bancada;
};

TEST_F(ImpressaoDAV, ImprimeUmaVezECopiaSoQuandoPedida) {
    // A DAV that was never prepared has an empty state, not an error.
    EXPECT_TRUE(TImpressaoDAVFireDAC::ConsultarEstado(*FLeitura, 3, 77).isEmpty());
    const TImpressaoDAV primeira = Processar().Executar(3, 77, 7, TextoDAV, false);
    EXPECT_EQ(primeira.Estado, QStringLiteral("IMPRESSA"));
    const QByteArray via = Impresso();
    EXPECT_TRUE(via.contains("DAV 77")) << ParaHex(via).toStdString();
    EXPECT_FALSE(via.contains("</ce>")) << "tags interpreted";
    EXPECT_EQ(Coluna("COPIA").ComoInteiro(), 0);

    // The outcome is the same as in the first run, but it comes from the stored row: the printer
    // receives nothing.
    const TImpressaoDAV repetida = Processar().Executar(3, 77, 7, TextoDAV, false);
    EXPECT_EQ(repetida.Estado, QStringLiteral("IMPRESSA"));
    EXPECT_TRUE(Impresso().isEmpty());

    // The copy sends exactly the bytes of the first print, with no mark added to the paper. The
    // difference is kept in the row, where the copy counter goes from 0 to 1 and the operator from
    // 7 to 8.
    const TImpressaoDAV copia = Processar().Executar(3, 77, 8, TextoDAV, true);
    EXPECT_EQ(copia.Estado, QStringLiteral("IMPRESSA"));
    EXPECT_EQ(ParaHex(Impresso()), ParaHex(via));
    EXPECT_EQ(Coluna("COPIA").ComoInteiro(), 1);
    EXPECT_EQ(Coluna("OPERADOR").ComoInteiro(), 8);
    EXPECT_EQ(TImpressaoDAVFireDAC::ConsultarEstado(*FLeitura, 3, 77), QStringLiteral("IMPRESSA"));
    // Another terminal's DAV of the same number is its own.
    EXPECT_TRUE(TImpressaoDAVFireDAC::ConsultarEstado(*FLeitura, 4, 77).isEmpty());
}

TEST_F(ImpressaoDAV, TextoDiferenteDepoisDoPreparoERecusado) {
    (void)Processar().Executar(3, 77, 7, TextoDAV, false);
    (void)Impresso();
    // A change of one cent is enough, because the whole text is compared with the one prepared
    // first.
    QString mudado = TextoDAV;
    mudado.replace(QStringLiteral("20,00"), QStringLiteral("20,01"));
    // Asking for a copy does not get round the comparison. The refusal comes before printing, and
    // the stored text is not replaced by the new one.
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { (void)Processar().Executar(3, 77, 7, mudado, true); }),
              "DAV mudou depois do preparo da impressao; exige analise");
    EXPECT_TRUE(Impresso().isEmpty());
    EXPECT_EQ(Coluna("TEXTO").ComoTexto(), TextoDAV);
    // A text changed outside the program fails every load.
    Sql(QStringLiteral("update TB_PDV_DAV_IMPRESSAO set TEXTO = :T"), {{"T", mudado}});
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { (void)FRepositorio->Carregar(3, 77); }),
              "Texto do DAV diverge da assinatura");
    // The stored row is already inconsistent here, yet the message is about the operator, so that
    // check runs before the row is loaded.
    EXPECT_EQ(Recusa<EArgumentException>([&] { (void)Processar().Executar(3, 77, 0, TextoDAV, false); }),
              "Identifique o operador");
    EXPECT_EQ(Recusa<EArgumentException>([&] { (void)FRepositorio->Preparar(3, 0, TextoDAV); }),
              "Terminal/DAV invalidos");
    // Spaces and line breaks alone count as an empty text.
    EXPECT_EQ(Recusa<EArgumentException>([&] { (void)FRepositorio->Preparar(3, 78, QStringLiteral(" \r\n")); }),
              "Texto do DAV vazio");
}

TEST_F(ImpressaoDAV, FalhaOuQuedaDeixaIncertoEReimprimeSoComCopia) {
    // A printer aimed at a port where nothing listens any more. The test server lives only in the
    // inner block: its port number is read while it is open, and the connection is tried after it
    // has closed.
    auto desligada = std::make_shared<Impressao::TKacPosPrinter>();
    desligada->SetModelo(Impressao::ppEscPosEpson);
    {
        Impressao::Teste::TImpressoraTcpTeste fechada;
        desligada->SetPorta(fechada.Porta());
    }
    desligada->ControlePorta = true;
    // The failure is returned as a state with an error text, not thrown. It is recorded as INCERTA
    // because the program does not claim to know what reached the paper.
    const TImpressaoDAV falha = Processar(desligada).Executar(3, 77, 7, TextoDAV, false);
    EXPECT_EQ(falha.Estado, QStringLiteral("INCERTA"));
    EXPECT_FALSE(falha.Erro.isEmpty());
    // The printer works now, but an uncertain DAV is not printed again by itself. Only the
    // explicit copy two lines below clears the doubt.
    EXPECT_EQ(Processar().Executar(3, 77, 7, TextoDAV, false).Estado, QStringLiteral("INCERTA"));
    EXPECT_TRUE(Impresso().isEmpty());
    EXPECT_EQ(Processar().Executar(3, 77, 7, TextoDAV, true).Estado, QStringLiteral("IMPRESSA"));
    EXPECT_FALSE(Impresso().isEmpty());

    // The program stopped between the reservation and the conclusion of DAV 78.
    (void)FRepositorio->Preparar(3, 78, TextoDAV);
    QString token, outro;
    // The reservation hands out a token through its last argument, and whoever concludes the print
    // has to present it.
    ASSERT_TRUE(FRepositorio->Reservar(3, 78, 7, false, token));
    // Not even a copy may take over while the reservation is valid, otherwise two runs could print
    // at once.
    EXPECT_FALSE(FRepositorio->Reservar(3, 78, 7, true, outro)) << "reservation still holds";
    // Moves the deadline into the past, which spares the test from waiting for it.
    Sql(QStringLiteral("update TB_PDV_DAV_IMPRESSAO set RESERVADA_ATE = dateadd(-1 second to CURRENT_TIMESTAMP) "
                       "where ID_DAV = 78"));
    // This run finds the expired reservation and settles it as uncertain instead of printing. The
    // error text tells the operator to look at the paper.
    const TImpressaoDAV expirada = Processar().Executar(3, 78, 7, TextoDAV, false);
    EXPECT_EQ(expirada.Estado, QStringLiteral("INCERTA"));
    EXPECT_EQ(expirada.Erro, QStringLiteral("Reserva expirou; conferir papel"));
    EXPECT_TRUE(Impresso().isEmpty());
    // A late conclusion of the expired reservation cannot rewrite the outcome...
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { FRepositorio->Concluir(3, 78, token, true, {}); }),
              "Resultado de impressao DAV imutavel");
    // ...nor can it once a copy took the DAV over.
    ASSERT_TRUE(FRepositorio->Reservar(3, 78, 8, true, outro));
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { FRepositorio->Concluir(3, 78, token, true, {}); }),
              "Reserva DAV substituida");
    // Only the holder of the current token can move the DAV out of its reservation.
    FRepositorio->Concluir(3, 78, outro, true, {});
    EXPECT_EQ(FRepositorio->Carregar(3, 78).Estado, QStringLiteral("IMPRESSA"));
}

TEST_F(ImpressaoDAV, ConclusaoRepetidaSoComOMesmoResultado) {
    (void)FRepositorio->Preparar(3, 77, TextoDAV);
    QString token;
    // A reservation without a run, so that the conclusion can be repeated with the same token.
    ASSERT_TRUE(FRepositorio->Reservar(3, 77, 7, false, token));
    // A token cut to 35 characters is refused as missing, not as replaced by another: its form is
    // checked before it is compared.
    EXPECT_EQ(Recusa<EArgumentException>([&] { FRepositorio->Concluir(3, 77, token.left(35), true, {}); }),
              "Reserva DAV obrigatoria");
    // The error is cut to 500 characters when stored, and a failed print also gets its conclusion
    // time.
    FRepositorio->Concluir(3, 77, token, false, QString(600, u'x'));
    EXPECT_EQ(Coluna("ERRO").ComoTexto(), QString(500, u'x'));
    EXPECT_FALSE(Coluna("CONCLUIDA_EM").Nulo());
    // Repeating the same conclusion is accepted, even though the 600 characters sent are longer
    // than the 500 stored. A caller that lost the answer can therefore try again.
    EXPECT_NO_THROW(FRepositorio->Concluir(3, 77, token, false, QString(600, u'x')));
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { FRepositorio->Concluir(3, 77, token, true, {}); }),
              "Resultado de impressao DAV imutavel");
    // The variable still holds the token of DAV 77. It must come back empty although the call
    // throws, so that a caller cannot go on with a token from another DAV.
    EXPECT_EQ(Recusa<EArgumentException>([&] { (void)FRepositorio->Reservar(3, 79, 7, false, token); }),
              "Prepare o DAV antes de imprimir");
    EXPECT_TRUE(token.isEmpty());
}

} // namespace
} // namespace Kestro::PDV::Caixa::Teste
