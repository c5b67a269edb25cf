/*
 * Prepares three receipt layouts (ESC/POS, 80 mm graphic and A4 graphic), picks one from the
 * configuration and prints or exports through it. PrepararLayoutsDANFE comes first with fixed
 * defaults and the ESC/POS printer; EscolherDANFE then lays the configuration over them and
 * returns a reference to the chosen layout, which the print functions take. The layouts keep their
 * settings between calls, so each print function changes them under a TRestauro that puts the old
 * values back.
 */
#include "printing/danfe/ConfiguracaoDANFE.h"

#include <QFile>

#include "printing/ConfiguracaoImpressora.h"
#include "printing/PosPrinter.h"
#include "printing/danfe/RelatorioGrafico.h"

namespace Kestro::PDV::Impressao {

using namespace Kestro::PDV::Fiscal::NFe;

TLayoutsDANFE::TLayoutsDANFE()
    : EscPos(std::make_unique<TKacNFeDANFeESCPOS>()), Grafico80mm(std::make_unique<TKacNFeDANFCeFortes>()),
      GraficoA4(std::make_unique<TKacNFeDANFCeFortesA4>()) {}

void PrepararLayoutsDANFE(TLayoutsDANFE& layouts, const std::shared_ptr<TKacPosPrinter>& impressora) {
    // The casts give the braced list a single element type; three different pointer types could
    // not be looped over.
    for (TKacNFeDANFCEClass* l : {static_cast<TKacNFeDANFCEClass*>(layouts.EscPos.get()),
                                  static_cast<TKacNFeDANFCEClass*>(layouts.Grafico80mm.get()),
                                  static_cast<TKacNFeDANFCEClass*>(layouts.GraficoA4.get())}) {
        l->MostraPreview = false;
        l->CasasDecimais = TCasasDecimais{};
        l->ImprimeCodigoEan = true;
        l->ImprimeNomeFantasia = true;
        // Starting margins: EscolherDANFE replaces all four on the layout it chooses, while the
        // other layouts keep these.
        l->MargemSuperior = 8;
        l->MargemInferior = 8;
        l->MargemEsquerda = 6;
        l->MargemDireita = 5.1;
    }
    TKacNFeDANFeESCPOS& e = *layouts.EscPos;
    e.MostraStatus = false;
    e.TipoDANFE = tiSemGeracao;
    e.LarguraBobina = 292;
    e.FormularioContinuo = true;
    // EscolherDANFE later takes this printer back from the layout to check the logo; with a null
    // one ESC/POS prints no logo.
    e.SetPosPrinter(impressora);
    TKacNFeDANFCeFortes& g = *layouts.Grafico80mm;
    g.TipoDANFE = tiNFCe;
    g.ImprimeLogoLateral = true;
    g.SetImprimeEmUmaLinha(true);
    g.FormularioContinuo = true;
    g.TamanhoLogoHeight = 0;
    g.TamanhoLogoWidth = 0;
    g.FonteLinhaItem = FonteRelatorio(QStringLiteral("Lucida Console"), 9);
    TKacNFeDANFCeFortesA4& a4 = *layouts.GraficoA4;
    a4.TipoDANFE = tiNFCe;
    a4.ImprimeLogoLateral = true;
    a4.SetImprimeEmUmaLinha(true);
}

// The result refers to an object owned by layouts, which must outlive it.
TKacNFeDANFCEClass& EscolherDANFE(TLayoutsDANFE& layouts, const TConfiguracaoDANFE& c,
                                  const std::shared_ptr<IKacNFeDANFE>& componente) {
    return EscolherDANFE(*layouts.EscPos, *layouts.Grafico80mm, *layouts.GraficoA4, c, componente);
}

TKacNFeDANFCEClass& EscolherDANFE(TKacNFeDANFeESCPOS& layoutEscPos, TKacNFeDANFCeFortes& grafico80mm,
                                  TKacNFeDANFCeFortesA4& graficoA4, const TConfiguracaoDANFE& c,
                                  const std::shared_ptr<IKacNFeDANFE>& componente) {
    // ValidacaoLocal forces ESC/POS whatever the printer; otherwise the trimmed printer name
    // decides. UtilizaA4 counts only when neither applies: with ValidacaoLocal and UtilizaA4 both
    // true the result is still ESC/POS.
    const bool escPos = c.ValidacaoLocal || c.Impressora.trimmed() == QString::fromUtf8(ImpressoraEscPosDireta);
    TKacNFeDANFCEClass* escolhido = escPos ? static_cast<TKacNFeDANFCEClass*>(&layoutEscPos)
                                           : (c.UtilizaA4 ? static_cast<TKacNFeDANFCEClass*>(&graficoA4)
                                                          : static_cast<TKacNFeDANFCEClass*>(&grafico80mm));
    // Both graphic layouts are filled even when ESC/POS is chosen. A chosen one has its Site
    // replaced further down by SiteFabricante; the other keeps AppWebsite.
    for (TKacNFeDANFCEClass* grafico :
         {static_cast<TKacNFeDANFCEClass*>(&grafico80mm), static_cast<TKacNFeDANFCEClass*>(&graficoA4)}) {
        grafico->TipoDANFE = tiNFCe;
        grafico->SetPathPDF(c.PastaPDF);
        grafico->Sistema = c.NomeComercial;
        grafico->Logo = c.AppLogomarca;
        grafico->Site = c.AppWebsite;
        grafico->Email = c.AppEmail;
        grafico->Impressora = c.Impressora;
    }
    TKacNFeDANFCEClass& d = *escolhido;
    d.LeiauteDANFE = ldReformaTributaria;
    d.ImprimeDescAcrescItem = true;
    if (c.ImprimeEmUmaLinha)
        d.SetImprimeEmUmaLinha(true);
    // The A4 layout never gets the side QR code, even when the configuration asks for it.
    d.ImprimeQRCodeLateral = c.ImprimeQRCodeLateral && escolhido != &graficoA4;
    if (escPos) {
        // Cleared first so that a logo from an earlier call does not survive; it comes back only
        // if there is a printer, its logo is not ignored and ValidaLogoBmp accepts the file.
        d.Logo.clear();
        d.ImprimeLogoLateral = false;
        auto impressora = layoutEscPos.PosPrinter();
        if (impressora && !impressora->ConfigLogo.IgnorarLogo) {
            const QString logo = c.Logomarca.trimmed();
            if (impressora->ValidaLogoBmp(logo)) {
                d.Logo = logo;
                d.ImprimeLogoLateral = true;
            }
        }
    } else if (QFile::exists(c.AppLogomarca)) {
        d.Logo = c.AppLogomarca;
    }
    d.Sistema = c.NomeComercial;
    d.Site = c.SiteFabricante;
    d.ChaveTributos = c.ChaveTributos;
    d.FonteTributos = c.FonteTributos;
    d.MargemSuperior = c.MargemTopo;
    d.MargemInferior = c.MargemRodape;
    d.MargemDireita = c.MargemDireita;
    d.MargemEsquerda = c.MargemEsquerda;
    d.SetKacNFe(componente);
    return d;
}

namespace {

// Restores what a print changed, also when it fails.
struct TRestauro {
    // The old values are read while this object is built, so it must be created before the first
    // change to the layout.
    explicit TRestauro(TKacNFeDANFCEClass& danfe) : d(danfe) {}
    // Must stay the first member: the initializers below read through it, and members are
    // initialized in order of declaration.
    TKacNFeDANFCEClass& d;
    bool preview = d.MostraPreview;
    bool setup = d.MostraSetup;
    int copias = d.NumCopias();
    bool itens = d.ImprimeItens;
    bool via = d.ViaConsumidor;
    QString pasta;
    // Set only by ExportarNFCePDF, the one function here that moves the PDF folder; otherwise the
    // destructor leaves the path alone.
    bool restaurarPasta = false;
    ~TRestauro() {
        d.MostraPreview = preview;
        d.MostraSetup = setup;
        d.SetNumCopias(copias);
        d.ImprimeItens = itens;
        d.ViaConsumidor = via;
        if (restaurarPasta)
            d.SetPathPDF(pasta);
    }
};

} // namespace

// The emission type stored in the document decides; the other overload lets the caller decide
// instead.
void ImprimirNFCeArmazenada(TKacNFeDANFCEClass& danfe, const TNFe& nfe) {
    ImprimirNFCeArmazenada(danfe, nfe, nfe.Ide.tpEmis == teOffLine);
}

void ImprimirNFCeArmazenada(TKacNFeDANFCEClass& danfe, const TNFe& nfe, bool offline) {
    TRestauro restauro(danfe);
    danfe.MostraPreview = false;
    danfe.MostraSetup = false;
    if (offline) {
        // An offline receipt is printed twice, with ViaConsumidor true and then false. One copy
        // per pass keeps a configured count of 2 from making four sheets; outside this branch the
        // configured count stands.
        danfe.SetNumCopias(1);
        danfe.ImprimeItens = true;
        danfe.ViaConsumidor = true;
        danfe.ImprimirDANFE(&nfe);
        danfe.ViaConsumidor = false;
        danfe.ImprimirDANFE(&nfe);
        return;
    }
    danfe.ImprimirDANFE(&nfe);
}

QString ExportarNFCePDF(TKacNFeDANFCEClass& grafico, const TNFe& nfe, const QString& pasta) {
    TRestauro restauro(grafico);
    restauro.pasta = grafico.PathPDF();
    restauro.restaurarPasta = true;
    grafico.SetPathPDF(pasta);
    grafico.ImprimirDANFEPDF(&nfe);
    // The file name is taken before restauro is destroyed, so it is read while the requested
    // folder is still set.
    return grafico.ArquivoPDF();
}

void ImprimirEventoNFCe(TKacNFeDANFCEClass& danfe, const TNFe& nfe) {
    TRestauro restauro(danfe);
    // Only preview and setup are turned off; the copies stay as configured.
    danfe.MostraPreview = false;
    danfe.MostraSetup = false;
    danfe.ImprimirEVENTO(&nfe);
}

} // namespace Kestro::PDV::Impressao
