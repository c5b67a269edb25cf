#pragma once
// The program's three DANFE layouts, their set-up, the choice of the one the
// NF-e component uses, and the ways the rest of the program prints through
// it: a stored NFC-e (twice, consumer then establishment copy, when issued
// offline), its PDF, the cancellation or event receipt.
#include <QString>
#include <memory>

#include "printing/danfe/DANFCeFortes.h"
#include "printing/danfe/DANFeESCPOS.h"

namespace Kestro::PDV::Impressao {

class TKacPosPrinter;

// The terminal's printing settings the layouts take.
struct TConfiguracaoDANFE {
    bool ValidacaoLocal = false;
    QString Impressora;          // IMPRESSORA
    bool UtilizaA4 = false;      // TConfiguracaoImpressaoPDV.UtilizaA4
    bool ImprimeEmUmaLinha = false;    // IMP_UMA_LINHA = "S"
    bool ImprimeQRCodeLateral = false; // IMP_QRCODE_LATERAL = "S"
    QString Logomarca;           // LOGOMARCA (receipt printer logo, a monochrome BMP)
    QString AppLogomarca;        // APP_LOGOMARCA (graphic layouts)
    QString AppWebsite;          // APP_WEBSITE
    QString AppEmail;            // APP_EMAIL
    QString PastaPDF;
    QString NomeComercial = QStringLiteral("Kestro PDV");
    QString SiteFabricante;
    QString ChaveTributos;       // first row of TB_IBPT_TABELA
    QString FonteTributos;
    double MargemTopo = 8, MargemRodape = 8, MargemDireita = 5.1, MargemEsquerda = 6; // IMP_MARGEM_*
};

struct TLayoutsDANFE {
    TLayoutsDANFE();
    std::unique_ptr<TKacNFeDANFeESCPOS> EscPos;
    std::unique_ptr<TKacNFeDANFCeFortes> Grafico80mm;
    std::unique_ptr<TKacNFeDANFCeFortesA4> GraficoA4;
};

// The values the three layouts start with (no preview, two decimals, GTIN
// and trade name printed, margins 8/8/6/5.1; the tag layout on the receipt
// printer, continuous form, 292 pixels; the 80 mm one with the logo beside
// the emitter and one line per item).
void PrepararLayoutsDANFE(TLayoutsDANFE& layouts, const std::shared_ptr<TKacPosPrinter>& impressora);

// The layout the NF-e component prints with: the tag layout in the local
// validation mode or when IMPRESSORA is the direct ESC/POS port, else A4 or
// 80 mm; its settings applied and linked to the component.
TKacNFeDANFCEClass& EscolherDANFE(TLayoutsDANFE& layouts, const TConfiguracaoDANFE& config,
                                  const std::shared_ptr<IKacNFeDANFE>& componente);
// The same over layouts kept elsewhere (the central module holds them shared).
TKacNFeDANFCEClass& EscolherDANFE(TKacNFeDANFeESCPOS& escPos, TKacNFeDANFCeFortes& grafico80mm,
                                  TKacNFeDANFCeFortesA4& graficoA4, const TConfiguracaoDANFE& config,
                                  const std::shared_ptr<IKacNFeDANFE>& componente);

// A stored NFC-e: preview and printer dialog off for the print; an offline
// one printed twice with one copy and items on, consumer copy first.
// Settings changed for the print are restored, also on failure.
void ImprimirNFCeArmazenada(TKacNFeDANFCEClass& danfe, const NFe::TNFe& nfe);
// The same with the offline choice made by the caller: an offline document
// that was authorised since is printed once, with the configured copies.
void ImprimirNFCeArmazenada(TKacNFeDANFCEClass& danfe, const NFe::TNFe& nfe, bool offline);
// The PDF of a stored NFC-e in `pasta` through a graphic layout; the file written.
QString ExportarNFCePDF(TKacNFeDANFCEClass& grafico, const NFe::TNFe& nfe, const QString& pasta);
// The cancellation (or other event) receipt of the component's loaded event.
void ImprimirEventoNFCe(TKacNFeDANFCEClass& danfe, const NFe::TNFe& nfe);

} // namespace Kestro::PDV::Impressao
