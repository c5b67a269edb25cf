#pragma once
// How the PDV data module drives the NFC-e of a sale on the main thread with
// its interactive NF-e component: emit it or only query it (checkout
// conclusion, maintenance screen, local web service), guarded by the busy
// flags; the manual and automatic offline switch; and the component's
// events (status shown to the operator, transmission errors that switch the
// terminal offline, a backup copy of every document before it is signed, the
// component's log); the DANFE printed under a print reservation, and the
// print timer that retries what is pending. The fiscal queue's single-sale
// step does the emission; its result reaches the caller unchanged. Emission,
// offline sending and printing exclude one another through one set of flags.
//
// Thread: the main thread; ProcessarNFCeREST may be called from any thread
// and runs its work on the main one.
#include <QString>
#include <functional>

#include <memory>

#include "nfce/emission/DocumentosFiscais.h"
#include "nfce/printing/ImprimirNFCe.h"
#include "nfce/queue/ProcessarNFCe.h"
#include "sale/DadosVenda.h"

namespace Kestro::PDV::Fiscal {
class TKacNFe;
}

namespace Kestro::PDV::Composicao {

using Fiscal::TResultadoProcessamentoNFCe;

// What the data module hands over. Those marked optional may stay empty.
struct TDependenciasProcessamentoNFCe {
    std::function<Vendas::TDadosVenda(const QString& venda)> RecuperarVenda;
    std::function<int()> TerminalConfigurado;
    std::function<int()> OperadorAtual;
    // The fiscal queue's single-sale step: the emission of the sale.
    std::function<TResultadoProcessamentoNFCe(const QString& venda, const QString& trabalhador, bool somenteConsulta)>
        ExecutarVenda;
    // Optional: the selected regularisation and the supervised re-signing of the queue executor.
    std::function<TResultadoProcessamentoNFCe(const QString& venda, const QString& trabalhador)> RegularizarSelecionada;
    std::function<TResultadoProcessamentoNFCe(const QString& venda, const QString& trabalhador, int operador,
                                              const std::function<int(const Fiscal::TDocumentoFiscal&)>& autorizar)>
        ReassinarSelecionada;
    std::function<bool()> NaThreadPrincipal;
    std::function<void(const std::function<void()>&)> ExecutarNaThreadPrincipal; // synchronous
    std::function<bool()> UsaREST;
    std::function<bool()> EmitirCupomFiscal;
    std::function<bool()> ModoNFCe;
    std::function<bool()> ModoValidacaoLocal;
    // Seeds the numbering and opens (true) or closes (false) the offline period.
    std::function<void(bool offline)> PersistirModoOffline;
    // Optional: the owner's offline flag, so the window and the component's
    // automatic switch see one state; without them the unit keeps its own.
    std::function<bool()> ModoOffline;
    std::function<void(bool offline)> AlterarModoOffline;
    // The application's BACKUP_XML_VENDA folder.
    std::function<QString()> PastaBackupXML;
    // Optional: the operator's status wait.
    std::function<bool()> MostrarMsgNFCe;
    std::function<void(const QString& texto)> MostrarStatus;
    std::function<void()> FecharStatus;
    std::function<void()> ProcessarMensagens;
    // Optional: the NFC-e log (default: the rolling log, category "NFCE").
    std::function<void(const QString& linha)> RegistrarLogNFCe;
    // Optional (printing is refused without them): a print store of the
    // queue's NFC-e over the commercial connection and the DANFE printer over
    // the interactive component, made for each print.
    std::function<std::shared_ptr<Fiscal::IArmazenamentoImpressaoNFCe>()> CriarArmazenamentoImpressao;
    std::function<std::shared_ptr<Fiscal::IImpressoraNFCe>()> CriarImpressora;
    // Optional: the print store of corrected legacy NFC-e.
    std::function<std::shared_ptr<Fiscal::IArmazenamentoImpressaoNFCe>()> CriarArmazenamentoCorrecaoLegada;
    // Optional: what the print timer asks before a cycle (missing: a modal
    // window is not open, the fiscal interface is not available, no sale is
    // selected, no legacy coupon is open) and the fiscal notice it refreshes.
    std::function<bool()> PossuiJanelaModal;
    std::function<bool()> InterfaceFiscalDisponivel;
    std::function<QString()> VendaSelecionada;
    std::function<bool()> CupomLegadoEmAberto;
    std::function<void()> AtualizarAvisoFiscal;
};

class TProcessamentoNFCeComercial {
public:
    // EArgumentNilException "Dependencias do processamento NFC-e" when a
    // required closure is missing.
    // `andamento`: the data module's busy flags when it keeps them (its other
    // fiscal work reads the same ones); otherwise this unit's own.
    explicit TProcessamentoNFCeComercial(TDependenciasProcessamentoNFCe dependencias,
                                         Fiscal::TProcessamentoFiscalEmAndamento* andamento = nullptr);
    TProcessamentoNFCeComercial(const TProcessamentoNFCeComercial&) = delete;
    TProcessamentoNFCeComercial& operator=(const TProcessamentoNFCeComercial&) = delete;

    TResultadoProcessamentoNFCe ProcessarNFCeComercial(const QString& venda, bool somenteConsulta,
                                                       bool regularizarSelecionada);
    // EDocumentoFiscal "Aguarde o processamento fiscal em andamento" while an
    // emission or offline sending runs; "Emissao comercial pertence a outro
    // terminal"; "Regularizacao fiscal indisponivel".
    TResultadoProcessamentoNFCe ProcessarNFCeManutencao(
        const QString& venda, bool somenteConsulta, bool regularizarSelecionada,
        const std::function<int(const Fiscal::TDocumentoFiscal&)>& autorizarReassinatura = {});
    TResultadoProcessamentoNFCe ProcessarNFCeREST(const QString& venda, bool somenteConsulta);

    bool EmitindoComercial() const { return FAndamento->EmissaoNFCe; }
    bool EnviandoOffLine() const { return FAndamento->EnvioOffline; }
    // Set by the legacy offline sending while it runs.
    void SetEnviandoOffLine(bool valor) { FAndamento->EnvioOffline = valor; }
    // The flags the data module's other fiscal work (the fiscal scheduler's
    // permission) reads.
    const Fiscal::TProcessamentoFiscalEmAndamento& Andamento() const { return *FAndamento; }

    // The DANFE of the sale's NFC-e (of a corrected legacy NFC-e); raises
    // EImpressaoNFCe "Aguarde o processamento fiscal em andamento" while an
    // emission, offline sending or other print runs, and unless the print
    // was confirmed. "Impressao da NFC-e indisponivel nesta versao" without
    // a print store or printer.
    void ImprimirNFCeComercial(const QString& venda, bool reimpressao);
    void ImprimirCorrecaoLegada(const QString& correcao, bool reimpressao);
    // The print timer's tick (2000 ms, main thread): at most one pending
    // print, queue NFC-e before legacy corrections; a failure is logged
    // ("Impressao NFC-e pendente: ") and retried on a later tick.
    // `ativarTimer` switches the timer off during the cycle and on after it.
    void TimerImpressaoComercial(const std::function<void(bool ativo)>& ativarTimer);
    bool NFCeModoOffLine() const { return F.ModoOffline ? F.ModoOffline() : FNFCeModoOffLine; }
    // Refused with the REST integration ("Integração via Webservice não
    // permite entrada em modo off-line de emissão de NFC-e").
    void SetNFCeModoOffLine(bool valor);

    // The component's events, bound by Ligar.
    void Ligar(Fiscal::TKacNFe& componente);
    // A transport failure: offline by the transport's numeric code (time-out,
    // cannot connect, connection closed), never by a text.
    void TratarErroTransmissao(int httpError, int internalError, const QString& url, bool& retentar, bool& tratado);
    void TratarMudancaStatus(Fiscal::TKacNFe& componente);
    // Writes the unsigned document's copy; a failure is logged with the key,
    // the path and the XML's hash (never the XML: it holds the consumer's CPF).
    void GravarXMLBackup(Fiscal::TKacNFe& componente, const QByteArray& xmlNaoAssinado);
    void RegistrarLogComponente(const QString& linha, bool& tratado);

private:
    void Log(const QString& linha);
    void ImprimirDocumentoFiscal(const QString& id, bool reimpressao, bool correcao);

    TDependenciasProcessamentoNFCe F;
    Fiscal::TProcessamentoFiscalEmAndamento FAndamentoProprio;
    Fiscal::TProcessamentoFiscalEmAndamento* FAndamento = &FAndamentoProprio;
    bool FCorrecaoLegadaAusenteRegistrada = false;
    bool FNFCeModoOffLine = false;
    bool FEsperaAberta = false;
};

} // namespace Kestro::PDV::Composicao
