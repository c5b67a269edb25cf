#include "printing/fiscal/ImpressoraNFCeKac.h"

#include <QCoreApplication>
#include <QThreadPool>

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

// The receipt printer behind an ESC/POS layout, when the probe may read its
// status after the job.
std::shared_ptr<Impressao::TKacPosPrinter> ImpressoraSondavel(Impressao::TKacNFeDANFCEClass* layout) {
    auto* escpos = dynamic_cast<Impressao::TKacNFeDANFeESCPOS*>(layout);
    std::shared_ptr<Impressao::TKacPosPrinter> impressora = escpos ? escpos->PosPrinter() : nullptr;
    return impressora && impressora->PodeSondarStatus() ? impressora : nullptr;
}

} // namespace

QString FalhaStatusAposImpressao(const Impressao::TKacPosPrinterStatus& status) {
    QStringList falhas;
    for (const Impressao::TKacPosTipoStatus s :
         {Impressao::stOffLine, Impressao::stSemPapel, Impressao::stTampaAberta, Impressao::stErro})
        if (status.Tem(s)) falhas << Impressao::TipoStatusToStr(s);
    if (falhas.isEmpty()) return {};
    return QStringLiteral("Impressora com problema depois do DANFE (%1). Confira o papel e use a reimpressao na "
                          "manutencao da NFC-e.")
        .arg(falhas.join(QStringLiteral(", ")));
}

void IniciarConferenciaAposImpressao(const Impressao::TKacPosPrinter& impressora, TAoConferirImpressao aoConferir) {
    std::shared_ptr<Impressao::TKacPosPrinter> sonda = impressora.CriarCloneSondaStatus();
    QObject* principal = QCoreApplication::instance();
    QThreadPool::globalInstance()->start([sonda = std::move(sonda), aoConferir = std::move(aoConferir), principal] {
        Impressao::TKacPosPrinterStatus status;
        try {
            status = sonda->LerStatusImpressora(1);
        } catch (...) { // nothing may leave a pool thread
            status = Impressao::TKacPosPrinterStatus{Impressao::stErroLeitura};
        }
        if (!aoConferir) return;
        if (principal)
            QMetaObject::invokeMethod(principal, [aoConferir, status] { aoConferir(status); }, Qt::QueuedConnection);
        else
            aoConferir(status);
    });
}

TImpressoraNFCeKac::TImpressoraNFCeKac(TKacNFe* componente, TLayoutNFCeDoRelatorio layoutNFCe,
                                       TAoConferirImpressao aoConferir)
    : FComponente(componente), FLayoutNFCe(std::move(layoutNFCe)), FAoConferir(std::move(aoConferir)) {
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
        // No status read before the job: a printer that does not answer it
        // would cost every sale the read's time-out.
        Impressao::ImprimirNFCeArmazenada(*layout, nfe, documento.Offline);
        if (FAoConferir)
            if (const auto impressora = ImpressoraSondavel(layout))
                IniciarConferenciaAposImpressao(*impressora, FAoConferir);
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
