// The settings shared by the DANFE layouts: PDF names, number formats, text
// rules and the link to the NF-e component.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "printing/danfe/ConfiguracaoDANFE.h"
#include "printing/tests/DocumentosDANFETeste.h"

namespace Kestro::PDV::Impressao::Teste {
namespace {

// Covers what the DANFE layouts share before anything reaches paper: splitting a path into folder
// and file name, turning quantities and prices into text, and fitting lines to a column width. The
// later tests look at links between objects: a layout and an NF-e component point at each other
// and must let go when either is replaced or destroyed, and EscolherDANFE picks one layout, passes
// settings to it and attaches it to the component. Each test builds its own objects, so none
// depends on another having run.
TEST(ConfiguracaoDANFE, PastaENomeDoPdf) {
    TKacNFeDANFCeFortes d;
    EXPECT_EQ(d.PathPDF(), QCoreApplication::applicationDirPath() + QStringLiteral("/pdf/"));
    d.SetNomeDocumento(QStringLiteral("recibo"));
    EXPECT_EQ(d.NomeDocumento(), QStringLiteral("recibo.pdf"));
    d.SetNomeDocumento(QStringLiteral("/tmp/x/recibo.pdf"));
    EXPECT_EQ(d.NomeDocumento(), QStringLiteral("recibo.pdf"));
    EXPECT_EQ(d.PathPDF(), QStringLiteral("/tmp/x/"));
    d.SetPathPDF(QStringLiteral(" /tmp/y/nota.pdf "));
    EXPECT_EQ(d.PathPDF(), QStringLiteral("/tmp/y/"));
    EXPECT_EQ(d.NomeDocumento(), QStringLiteral("nota.pdf"));
    d.SetNumCopias(2);
    d.SetNumCopias(-1);
    EXPECT_EQ(d.NumCopias(), 2);
}

TEST(ConfiguracaoDANFE, FormatosDeNumeros) {
    TKacNFeDANFCeFortes d;
    // With false a whole quantity loses its decimals (3), while a fractional one is shown with two
    // (2,50). With true the decimals stay even for a whole number (3,00).
    EXPECT_EQ(d.FormatarQuantidade(D("3"), false), QStringLiteral("3"));
    EXPECT_EQ(d.FormatarQuantidade(D("2.5"), false), QStringLiteral("2,50"));
    EXPECT_EQ(d.FormatarQuantidade(D("1234.5"), false), QStringLiteral("1.234,50"));
    EXPECT_EQ(d.FormatarQuantidade(D("3"), true), QStringLiteral("3,00"));
    // The setters clamp instead of refusing: 7 places become 4 for the quantity and 12 become 10
    // for the unit price, which is why 2.75 then prints with ten decimals.
    d.CasasDecimais.SetqCom(7);
    d.CasasDecimais.SetvUnCom(12);
    EXPECT_EQ(d.CasasDecimais.qCom(), 4);
    EXPECT_EQ(d.CasasDecimais.vUnCom(), 10);
    EXPECT_EQ(d.FormatarValorUnitario(D("2.75")), QStringLiteral("2,7500000000"));
    // In mask format the text of MaskqCom decides the decimals, and the number of places set above
    // no longer counts: 0.5 under ,0.000 gives 0,500.
    d.CasasDecimais.Formato = tdetMascara;
    d.CasasDecimais.MaskqCom = QStringLiteral(",0.000");
    EXPECT_EQ(d.FormatarQuantidade(D("0.5")), QStringLiteral("0,500"));
    struct TCaso {
        const char* Valor;
        const char* Mascara;
        const char* Esperado;
    };
    // A comma in the mask asks for thousands separators, and 0.005 rounds up to 0,01. A negative
    // number uses the part after the semicolon when there is one, and its minus then comes from
    // the mask itself: R$ -2,00. Without such a part a minus is put in front. A minus written in a
    // one-part mask is plain text, so 5 prints as -5,00.
    for (const TCaso& c : {TCaso{"1234.5", ",0.00", "1.234,50"}, TCaso{"0.005", ",0.00", "0,01"},
                           TCaso{"-2", "R$ ,0.00;R$ -,0.00", "R$ -2,00"}, TCaso{"5", "-,0.00", "-5,00"},
                           TCaso{"1000000", ",0", "1.000.000"}, TCaso{"-3.5", ",0.00", "-3,50"}})
        EXPECT_EQ(FormatarMascara(D(c.Valor), QString::fromLatin1(c.Mascara)), QString::fromUtf8(c.Esperado))
            << c.Valor << " " << c.Mascara;
}

TEST(ConfiguracaoDANFE, RegrasDeTexto) {
    // Each bar marks a gap that is stretched to fill the width. For width 9, 6 blanks split into 3
    // and 3; for width 8, the odd one of 5 goes to the later gap. Text without a bar is padded on
    // the right.
    EXPECT_EQ(Justificar(QStringLiteral("a|b|c"), 9), QStringLiteral("a   b   c"));
    EXPECT_EQ(Justificar(QStringLiteral("a|b|c"), 8), QStringLiteral("a  b   c"));
    EXPECT_EQ(Justificar(QStringLiteral("Troco R$|4,50"), 20), QStringLiteral("Troco R$        4,50"));
    EXPECT_EQ(Justificar(QStringLiteral("sem colunas"), 13), QStringLiteral("sem colunas  "));
    // A line may fill the width exactly, and the blank at the break is dropped: "um dois" has 7
    // characters. A word longer than the width is cut, width 0 means no wrapping, and tags take no
    // room, so "<n>abc</n> de" counts as 6.
    EXPECT_EQ(Quebrar(QStringLiteral("um dois tres"), 7), QStringLiteral("um dois\ntres"));
    EXPECT_EQ(Quebrar(QStringLiteral("abcdefghij"), 4), QStringLiteral("abcd\nefgh\nij"));
    EXPECT_EQ(Quebrar(QStringLiteral("a\nb c"), 0), QStringLiteral("a\nb c"));
    EXPECT_EQ(Quebrar(QStringLiteral("<n>abc</n> de"), 6), QStringLiteral("<n>abc</n> de"));
    EXPECT_EQ(Centralizar(QStringLiteral(" X "), 9, u'='), QStringLiteral("=== X ==="));
    // Lost leading zeros are put back: 13 digits are padded to the 14 of a CNPJ, and the number
    // 1001000 to the 8 digits of a CEP.
    EXPECT_EQ(FormatarCNPJ(QStringLiteral("1222333000181")), QStringLiteral("01.222.333/0001-81"));
    EXPECT_EQ(FormatarCEP(1001000), QStringLiteral("01001-000"));
    EXPECT_EQ(FormatarFone(QStringLiteral("11 3333-4444")), QStringLiteral("(11)3333-4444"));
    // Code 91 is answered with DF alongside ordinary state codes such as 35, and an unknown code
    // gives an empty string instead of an exception.
    EXPECT_EQ(UFDoCodigo(91), QStringLiteral("DF"));
    EXPECT_EQ(UFDoCodigo(35), QStringLiteral("SP"));
    EXPECT_TRUE(UFDoCodigo(99).isEmpty());
}

TEST(ConfiguracaoDANFE, OperacoesDeTextoDoDocumento) {
    TKacNFeDANFCeFortes d;
    TNFe nfe = DocumentoComAjustes();
    // Text that looks like a tag is still intact at this stage. The ESC/POS layout takes the angle
    // brackets out later, when it builds the printed text, so this result must not go to a printer
    // as it is.
    EXPECT_EQ(d.ManterXProd(nfe, 0), QStringLiteral("CAFE TORRADO </abre_gaveta>500G\nLOTE 42\nVALIDADE 12/2026"));
    // With line breaks off, the additional data stays on the product's line and each of its own
    // line breaks becomes " - ".
    d.QuebraLinhaEmDetalhamentos = false;
    EXPECT_EQ(d.ManterinfAdProd(nfe, 0), QStringLiteral(" - LOTE 42 - VALIDADE 12/2026"));
    // An item index outside the document gives an empty string.
    EXPECT_TRUE(d.ManterXProd(nfe, 9).isEmpty());
    // "SEM GTIN" is the NF-e's way of saying that the product has no barcode, so the product's own
    // code is used, with its blanks trimmed.
    EXPECT_EQ(d.ManterCodigo(QStringLiteral("SEM GTIN"), QStringLiteral(" 2002 ")), QStringLiteral("2002"));
    d.ImprimeCodigoEan = true;
    EXPECT_EQ(d.ManterCodigo(QStringLiteral("7891000315507"), QStringLiteral("1001")), QStringLiteral("7891000315507"));
    EXPECT_EQ(d.CalcularValorLiquidoItem(nfe, 1), D("8.00"));
    EXPECT_EQ(d.CalcularValorLiquidoItem(nfe, 0, TKacDFeDANFeReport::TVLDesconto), D("9.00"));
    TpagCollectionItem dinheiro;
    dinheiro.tPag = fpDinheiro;
    EXPECT_EQ(d.ManterDescricaoPagamentos(dinheiro), QStringLiteral("Dinheiro "));
    dinheiro.tBand = bcElo;
    dinheiro.cAut = QStringLiteral("123");
    // Only the parts in this set are printed. Brand and authorisation were already filled in and
    // appear once they are listed here.
    d.DescricaoPagamentos = {icaTipo, icaBandeira, icaAutorizacao};
    EXPECT_EQ(d.ManterDescricaoPagamentos(dinheiro), QStringLiteral("Dinheiro Elo - Aut: 123"));
    // The two flags exclude each other: turning one on turns the other off, so the last setter
    // called wins.
    d.SetImprimeEmDuasLinhas(true);
    d.SetImprimeEmUmaLinha(true);
    EXPECT_FALSE(d.ImprimeEmDuasLinhas());
    d.SetImprimeEmDuasLinhas(true);
    EXPECT_FALSE(d.ImprimeEmUmaLinha());
}

TEST(ConfiguracaoDANFE, LigacaoComOComponenteNosDoisSentidos) {
    auto a = std::make_shared<TComponenteNFeTeste>();
    auto b = std::make_shared<TComponenteNFeTeste>();
    {
        TKacNFeDANFeESCPOS d;
        d.SetKacNFe(a);
        EXPECT_EQ(a->DANFE(), &d);
        // Moving to another component also clears the pointer in the old one. Otherwise both would
        // refer to the same layout.
        d.SetKacNFe(b);
        EXPECT_EQ(a->DANFE(), nullptr);
        EXPECT_EQ(b->DANFE(), &d);
    }
    // The component holds a plain pointer, so the layout's destructor has to clear it or it would
    // dangle.
    EXPECT_EQ(b->DANFE(), nullptr);
    TKacNFeDANFeESCPOS d;
    {
        auto c = std::make_shared<TComponenteNFeTeste>();
        d.SetKacNFe(c);
    }
    // The component died at the end of the block, so the layout did not keep it alive. KacNFe can
    // therefore become null between two calls.
    EXPECT_EQ(d.KacNFe(), nullptr);
    EXPECT_EQ(d.CaractereQuebraDeLinha(), QStringLiteral("|"));
}

TEST(ConfiguracaoDANFE, CanceladaValeSoDuranteAImpressao) {
    TKacNFeDANFCeFortesA4 a4;
    try {
        // Nothing can be printed here, so the call throws. The flag must be reset on that path
        // too, or the next ordinary document would be treated as cancelled.
        a4.ImprimirDANFECancelado();
        FAIL() << "sem exceção";
    } catch (const EKacNFeException&) {
    }
    EXPECT_FALSE(a4.Cancelada);
    try {
        a4.ImprimirCupomVerde(QString(), QString());
        FAIL() << "sem exceção";
    } catch (const EKacNFeException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("ImprimirCupomVerde não implementado em: TKacNFeDANFCeFortesA4"));
    }
}

// The settings have an order of precedence: local validation beats A4, and A4 beats the printer's
// name. The lateral QR code is handed to the 80 mm layout but stays off in the A4 one, although
// the configuration still asks for it. The chosen layout also becomes the component's DANFE.
TEST(ConfiguracaoDANFE, EscolhaPeloTerminal) {
    TLayoutsDANFE layouts;
    PrepararLayoutsDANFE(layouts, nullptr);
    auto componente = std::make_shared<TComponenteNFeTeste>();
    TConfiguracaoDANFE c;
    c.Impressora = QStringLiteral("EPSON_TM_T20");
    c.ImprimeQRCodeLateral = true;
    EXPECT_EQ(&EscolherDANFE(layouts, c, componente), layouts.Grafico80mm.get());
    EXPECT_TRUE(layouts.Grafico80mm->ImprimeQRCodeLateral);
    c.UtilizaA4 = true;
    EXPECT_EQ(&EscolherDANFE(layouts, c, componente), layouts.GraficoA4.get());
    EXPECT_FALSE(layouts.GraficoA4->ImprimeQRCodeLateral);
    EXPECT_EQ(componente->DANFE(), layouts.GraficoA4.get());
    c.ValidacaoLocal = true;
    EXPECT_EQ(&EscolherDANFE(layouts, c, componente), layouts.EscPos.get());
}

} // namespace
} // namespace Kestro::PDV::Impressao::Teste
