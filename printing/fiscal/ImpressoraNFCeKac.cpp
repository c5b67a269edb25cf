#include "printing/fiscal/ImpressoraNFCeKac.h"

#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "printing/PosPrinter.h"
#include "printing/danfe/ConfiguracaoDANFE.h"
#include "printing/danfe/DANFeESCPOS.h"

namespace Kestro::PDV::Fiscal {

using namespace NFe;

namespace {

[[noreturn]] void Recusar(const char* texto) { throw EImpressaoNFCe(QString::fromUtf8(texto)); }

QString Digitos(const QString& texto) {
    QString r;
    for (const QChar c : texto)
        if (c.isDigit()) r += c;
    return r;
}

// The receipt printer behind an ESC/POS layout when its status can be read
// (a readable port, a model with status) and answered before the job: only
// then does a status after the job tell whether the receipt came out. A
// write-only port, a model without status or a printer that does not answer
// its status keeps the job's return as its confirmation.
std::shared_ptr<Impressao::TKacPosPrinter> ImpressoraConferivel(Impressao::TKacNFeDANFCEClass* layout) {
    auto* escpos = dynamic_cast<Impressao::TKacNFeDANFeESCPOS*>(layout);
    std::shared_ptr<Impressao::TKacPosPrinter> impressora = escpos ? escpos->PosPrinter() : nullptr;
    if (!impressora || !impressora->PodeLerDaPorta() || impressora->Modelo() == Impressao::ppTexto) return nullptr;
    try {
        const Impressao::TKacPosPrinterStatus antes = impressora->LerStatusImpressora(1);
        if (antes.Tem(Impressao::stErroLeitura) || antes.Tem(Impressao::stApenasEscrita)) return nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
    return impressora;
}

// Raises when the status after the job shows the receipt may not have come
// out: the print stays uncertain and is never confirmed on the job's return.
void ConferirAposImpressao(Impressao::TKacPosPrinter& impressora) {
    Impressao::TKacPosPrinterStatus depois;
    try {
        depois = impressora.LerStatusImpressora(1);
    } catch (const std::exception&) {
        depois = Impressao::TKacPosPrinterStatus{Impressao::stErroLeitura};
    }
    QStringList falhas;
    for (const Impressao::TKacPosTipoStatus s : {Impressao::stOffLine, Impressao::stSemPapel, Impressao::stTampaAberta,
                                                 Impressao::stErro, Impressao::stErroLeitura})
        if (depois.Tem(s)) falhas << Impressao::TipoStatusToStr(s);
    if (!falhas.isEmpty())
        throw EImpressaoNFCe(QStringLiteral("Impressao do DANFE nao confirmada pela impressora (%1). Confira o papel "
                                            "e use a reimpressao na manutencao da NFC-e.")
                                 .arg(falhas.join(QStringLiteral(", "))));
}

} // namespace

TImpressoraNFCeKac::TImpressoraNFCeKac(TKacNFe* componente, TLayoutNFCeDoRelatorio layoutNFCe)
    : FComponente(componente), FLayoutNFCe(std::move(layoutNFCe)) {
    if (!FComponente) throw EArgumentNilException(QStringLiteral("Componente"));
}

Impressao::TKacNFeDANFCEClass* TImpressoraNFCeKac::LayoutNFCe() const {
    const auto& relatorio = FComponente->DANFE();
    return relatorio && FLayoutNFCe ? FLayoutNFCe(*relatorio) : nullptr;
}

void TImpressoraNFCeKac::Validar(const TDocumentoImpressaoNFCe& documento) {
    if (!FComponente->DANFE()) Recusar("Configure a impressora DANFE");
    TNotasFiscais& notas = FComponente->NotasFiscais();
    notas.Clear();
    bool carregado = false;
    try {
        carregado = notas.LoadFromString(documento.XML);
    } catch (const std::exception&) {
        notas.Clear();
    }
    if (!carregado || notas.Count() != 1) {
        notas.Clear();
        Recusar("XML autorizado invalido para impressao");
    }
    const TNFe& nfe = notas.Items(0).NFe();
    if (Digitos(nfe.infNFe.ID) != documento.Chave) Recusar("Chave do XML diverge do registro fiscal");
    if (nfe.Ide.modelo != 65) Recusar("Impressao NFC-e exige modelo 65");
    if (!documento.Offline) {
        if (documento.Protocolo.isEmpty() || documento.Protocolo != nfe.procNFe.nProt)
            Recusar("Protocolo do XML autorizado diverge do registro fiscal");
        const TProcDFe& p = nfe.procNFe;
        if ((p.cStat != 100 && p.cStat != 150) || p.chDFe != documento.Chave || p.tpAmb != nfe.Ide.tpAmb ||
            !p.dhRecbto.isValid())
            Recusar("XML sem autorizacao de uso consistente para impressao");
        return;
    }
    if (!LayoutNFCe() || nfe.Ide.tpEmis != teOffLine || !nfe.Ide.dhCont.isValid() ||
        nfe.signature.DigestValue.trimmed().isEmpty())
        Recusar("Contingencia exige XML assinado e DANFE NFC-e completo");
}

void TImpressoraNFCeKac::Imprimir(const TDocumentoImpressaoNFCe& documento) {
    Validar(documento);
    const TNFe& nfe = FComponente->NotasFiscais().Items(0).NFe();
    if (Impressao::TKacNFeDANFCEClass* layout = LayoutNFCe()) {
        const std::shared_ptr<Impressao::TKacPosPrinter> conferir = ImpressoraConferivel(layout);
        Impressao::ImprimirNFCeArmazenada(*layout, nfe, documento.Offline);
        if (conferir) ConferirAposImpressao(*conferir);
        return;
    }
    // Another kind of report (never offline, Validar refuses that): the
    // component prints through it as it stands.
    FComponente->NotasFiscais().Imprimir();
}

QString ExportarDANFEEmPDF(TKacNFe& componente, const QString& pasta, const std::function<void()>& configurar,
                           const TLayoutNFCeDoRelatorio& layoutNFCe, const std::function<QString()>& xml) {
    struct TRestaurarRelatorio {
        TKacNFe& Componente;
        std::shared_ptr<IDANFeReport> Anterior;
        ~TRestaurarRelatorio() { Componente.SetDANFE(Anterior); }
    } restaurar{componente, componente.DANFE()};
    configurar();
    TNotasFiscais& notas = componente.NotasFiscais();
    notas.Clear();
    notas.LoadFromString(xml());
    Impressao::TKacNFeDANFCEClass* layout =
        componente.DANFE() && layoutNFCe ? layoutNFCe(*componente.DANFE()) : nullptr;
    if (!layout) Recusar("Configure a impressora DANFE");
    layout->SetPathPDF(pasta);
    for (int i = 0; i < notas.Count(); ++i)
        layout->ImprimirDANFEPDF(&notas.Items(i).NFe());
    return layout->ArquivoPDF();
}

} // namespace Kestro::PDV::Fiscal
