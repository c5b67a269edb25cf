// The record rules of a fiscal document.
#include <gtest/gtest.h>

#include <functional>

#include "nfce/emission/DocumentosFiscais.h"

namespace Kestro::PDV::Fiscal {
namespace {

// The key splits into 42, 2601, the CNPJ, model 65, series 003, number 000000456, emission type 9,
// code 12345678 and a check digit. With both flags true, number and series are taken from it.
TEST(DocumentoFiscal, IdentidadePelaChave) {
    TDocumentoFiscal d;
    d.Chave = QStringLiteral("42260111222333000181650030000004569123456789");
    d.CompletarIdentidadePelaChave(true, true);
    EXPECT_EQ(d.Numero, 456);
    EXPECT_EQ(d.Serie, 3);
    EXPECT_EQ(d.TipoEmissao, 9);
    EXPECT_EQ(d.CNF, 12345678);
    TDocumentoFiscal s;
    s.Numero = 7;
    s.Serie = 8;
    s.Chave = QStringLiteral("42260111222333000181650030000004561123456789");
    // With both flags false, the number 7 and series 8 already set are kept, while emission type
    // and code still come from the key.
    s.CompletarIdentidadePelaChave(false, false);
    EXPECT_EQ(s.Numero, 7);
    EXPECT_EQ(s.Serie, 8);
    EXPECT_EQ(s.TipoEmissao, 1);
    EXPECT_EQ(s.CNF, 12345678);
    // The X takes the place of the first digit of the code. It must raise an error and not be read
    // as some other number.
    s.Chave = QStringLiteral("42260111222333000181650030000004561X23456789");
    EXPECT_THROW(s.CompletarIdentidadePelaChave(false, false), EConvertError);
}

// A document that meets every condition for rebuilding its prepared XML: normal emission, a full
// key of 44 characters, assembly data present and no XML yet.
TDocumentoFiscal Repor() {
    TDocumentoFiscal d;
    d.Estado = QStringLiteral("PREPARADO");
    d.TipoEmissao = 1;
    d.Chave = QString(44, u'1');
    d.DadosMontagem = QStringLiteral("{}");
    return d;
}

// A document that meets every condition for an offline resend: printing confirmed, the authority's
// "not found" (217) confirmed, and the prepared XML still stored.
TDocumentoFiscal Reenviar() {
    TDocumentoFiscal d;
    d.Estado = QStringLiteral("DESCONHECIDO");
    d.TipoEmissao = 9;
    d.CStat = 217;
    d.ConsultaNaoLocalizadaConfirmada = true;
    d.ImpressaoOfflineConfirmadaEm = QDateTime::currentDateTime();
    d.Chave = QString(44, u'1');
    d.XMLPreparado = QStringLiteral("<NFe/>");
    return d;
}

TEST(DocumentoFiscal, QuandoRecomporOXMLOuReenviarOffline) {
    using TAjuste = std::function<void(TDocumentoFiscal&)>;
    // The unchanged document must pass first; otherwise the refusals below would prove nothing.
    EXPECT_TRUE(Repor().PodeReporXMLPreparado());
    // Each adjustment breaks one condition. Assembly data of two spaces counts as empty, and a key
    // cut to 43 characters is refused.
    const TAjuste naoRepoe[] = {
        [](TDocumentoFiscal& d) { d.TipoEmissao = 9; },
        [](TDocumentoFiscal& d) { d.IDOriginal = QStringLiteral("O"); },
        [](TDocumentoFiscal& d) { d.ImpressaoOfflineEm = QDateTime::currentDateTime(); },
        [](TDocumentoFiscal& d) { d.CStat = 100; },
        [](TDocumentoFiscal& d) { d.Reconstruir = true; },
        [](TDocumentoFiscal& d) { d.XMLPreparado = QStringLiteral("<NFe/>"); },
        [](TDocumentoFiscal& d) { d.DadosMontagem = QStringLiteral("  "); },
        [](TDocumentoFiscal& d) { d.Chave.chop(1); },
        [](TDocumentoFiscal& d) { d.Estado = QStringLiteral("RESERVADO"); },
    };
    // Every round starts from a fresh document, so one adjustment cannot hide the effect of the
    // next.
    for (const TAjuste& a : naoRepoe) {
        TDocumentoFiscal d = Repor();
        a(d);
        EXPECT_FALSE(d.PodeReporXMLPreparado());
    }
    EXPECT_TRUE(Reenviar().PodeReenviarOffline());
    // Status 204 in place of 217 means the authority already holds a document, so sending again is
    // refused.
    const TAjuste naoReenvia[] = {
        [](TDocumentoFiscal& d) { d.ImpressaoOfflineConfirmadaEm = QDateTime(); },
        [](TDocumentoFiscal& d) { d.ConsultaNaoLocalizadaConfirmada = false; },
        [](TDocumentoFiscal& d) { d.TipoEmissao = 1; },
        [](TDocumentoFiscal& d) { d.CStat = 204; },
        [](TDocumentoFiscal& d) { d.Reconstruir = true; },
        [](TDocumentoFiscal& d) { d.XMLPreparado.clear(); },
    };
    for (const TAjuste& a : naoReenvia) {
        TDocumentoFiscal d = Reenviar();
        a(d);
        EXPECT_FALSE(d.PodeReenviarOffline());
    }
}

TEST(DocumentoFiscal, VinculoComVendaEContexto) {
    TDocumentoFiscal d;
    d.IDVenda = QStringLiteral("V1");
    d.CNPJ = QStringLiteral("11222333000181");
    d.Ambiente = 2;
    EXPECT_NO_THROW(d.ValidarVinculoComVenda(QStringLiteral("V1")));
    EXPECT_THROW(d.ValidarVinculoComVenda(QStringLiteral("V2")), EDocumentoFiscal);
    EXPECT_THROW(d.ValidarEstabelecimentoEAmbiente(d.CNPJ, 1), EDocumentoFiscal);
    // Counts the loads, to show that both refusals below happen before the document is read.
    int carregados = 0;
    const auto carregar = [&](const QString&) {
        ++carregados;
        return d;
    };
    // The two callbacks disagree, 3 against 4. The next call has them agree but passes an empty
    // document ID.
    EXPECT_THROW(CarregarDocumentoFiscalDaVenda(
                     QStringLiteral("V1"), QStringLiteral("D"), [] { return 3; }, [] { return 4; }, carregar),
                 EDocumentoFiscal);
    EXPECT_THROW(CarregarDocumentoFiscalDaVenda(
                     QStringLiteral("V1"), QString(), [] { return 3; }, [] { return 3; }, carregar),
                 EDocumentoFiscal);
    EXPECT_EQ(carregados, 0);
    // With callbacks that agree, a document ID and a loaded document that belongs to V1, the
    // document is returned.
    EXPECT_EQ(CarregarDocumentoFiscalDaVenda(
                  QStringLiteral("V1"), QStringLiteral("D"), [] { return 3; }, [] { return 3; }, carregar)
                  .IDVenda,
              QStringLiteral("V1"));
    EXPECT_EQ(NomeTipoRetornoFiscal(rfNaoLocalizado), QStringLiteral("NAO_LOCALIZADO"));
}

} // namespace
} // namespace Kestro::PDV::Fiscal
