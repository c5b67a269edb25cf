#include "printing/fiscal/ImpressoraNFCeKac.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>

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
    return Impressao::FalhaStatusAposImpressao(
        status, QStringLiteral("DANFE"), QStringLiteral("Confira o papel e use a reimpressao na manutencao da NFC-e."));
}

namespace {

// The longest a proof may take, the reads of a probe that gave the port up included.
constexpr qint64 TempoMaximoConferenciaMs = 10000;

std::atomic<int> gConferencias{0};

// A reading on its way to the main thread; its context's child.
class TConferenciaPendente final : public QObject {
public:
    TConferenciaPendente(QObject* contexto, std::function<void(const Impressao::TKacPosPrinterStatus&)> aoLer)
        : QObject(contexto), AoLer(std::move(aoLer)) {
        ++gConferencias;
    }
    ~TConferenciaPendente() override { --gConferencias; }
    std::function<void(const Impressao::TKacPosPrinterStatus&)> AoLer;
};

Impressao::TKacPosPrinterStatus LerUmaVez(Impressao::TKacPosPrinter& sonda) {
    try {
        return sonda.LerStatusImpressora(1);
    } catch (...) { // nothing may leave a pool thread; a port given up reads as no answer
        return Impressao::TKacPosPrinterStatus{Impressao::stErroLeitura};
    }
}

// The status after the job. A probe that gave the port to the next print
// reads again once that print let it go (its answer then also comes after
// this job), until it reads without giving way or the time is up: it never
// stands for an answer it did not get.
Impressao::TKacPosPrinterStatus LerSonda(Impressao::TKacPosPrinter& sonda) {
    QElapsedTimer relogio;
    relogio.start();
    for (;;) {
        // A long job holding the port counts against the same time.
        sonda.Device().EsperaTravaMs = int(std::max<qint64>(1, TempoMaximoConferenciaMs - relogio.elapsed()));
        const Impressao::TKacPosPrinterStatus status = LerUmaVez(sonda);
        if (!sonda.Device().PortaCedida() || relogio.elapsed() >= TempoMaximoConferenciaMs) return status;
        // The print that asked goes first.
        QThread::msleep(20);
    }
}

} // namespace

void IniciarConferenciaAposImpressao(const Impressao::TKacPosPrinter& impressora,
                                     std::function<void(const Impressao::TKacPosPrinterStatus&)> aoLer,
                                     QObject* contexto) {
    std::shared_ptr<Impressao::TKacPosPrinter> sonda = impressora.CriarCloneSondaStatus();
    QObject* principal = QCoreApplication::instance();
    if (!principal) {
        const Impressao::TKacPosPrinterStatus status = LerSonda(*sonda);
        if (aoLer) aoLer(status);
        return;
    }
    // The pool task holds only the clone and a guarded pointer, read on the
    // main thread: whatever `aoLer` holds stays there.
    const QPointer<QObject> pendente(new TConferenciaPendente(contexto ? contexto : principal, std::move(aoLer)));
    QThreadPool::globalInstance()->start([sonda = std::move(sonda), pendente, principal] {
        const Impressao::TKacPosPrinterStatus status = LerSonda(*sonda);
        QMetaObject::invokeMethod(
            principal,
            [pendente, status] {
                auto* p = static_cast<TConferenciaPendente*>(pendente.data());
                if (!p) return;
                const auto aoLer = std::move(p->AoLer);
                delete p;
                try {
                    if (aoLer) aoLer(status);
                } catch (...) { // an event handler: nothing leaves it
                }
            },
            Qt::QueuedConnection);
    });
}

int ConferenciasEmAndamento() { return gConferencias.load(); }

TImpressoraNFCeKac::TImpressoraNFCeKac(TKacNFe* componente, TLayoutNFCeDoRelatorio layoutNFCe,
                                       TAoConferirImpressao aoConferir, QObject* contexto)
    : FComponente(componente), FLayoutNFCe(std::move(layoutNFCe)), FAoConferir(std::move(aoConferir)),
      FContexto(contexto) {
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
    FSondavel.reset();
    Validar(documento);
    const TNFe& nfe = FComponente->NotasFiscais().Items(0).NFe();
    if (Impressao::TKacNFeDANFCEClass* layout = LayoutNFCe()) {
        // No status read before the job: a printer that does not answer it
        // would cost every sale the read's time-out.
        Impressao::ImprimirNFCeArmazenada(*layout, nfe, documento.Offline);
        FSondavel = ImpressoraSondavel(layout);
        return;
    }
    // Another kind of report (never offline, Validar refuses that): the
    // component prints through it as it stands.
    FComponente->NotasFiscais().Imprimir();
}

bool TImpressoraNFCeKac::ComprovarDepois(const TConcluirComprovacaoNFCe& concluir) {
    const std::shared_ptr<Impressao::TKacPosPrinter> impressora = std::move(FSondavel);
    if (!impressora) return false;
    // The bytes reaching the printer's network stack prove nothing about the
    // paper: only its status after the job confirms the print.
    IniciarConferenciaAposImpressao(
        *impressora,
        [concluir, aoConferir = FAoConferir](const Impressao::TKacPosPrinterStatus& status) {
            QString falha = FalhaStatusAposImpressao(status);
            try {
                if (concluir) concluir(falha);
            } catch (const std::exception& e) {
                falha += QStringLiteral(" | Falha ao registrar a conferencia da impressao: ") + MensagemExcecao(e);
            }
            if (aoConferir) aoConferir(status, falha);
        },
        FContexto);
    return true;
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
