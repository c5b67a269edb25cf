#pragma once
// Printing of an NFC-e's DANFE under a print reservation: a request key
// prints once, a print whose outcome is uncertain is never repeated unless
// the operator asks for a reprint. The vocabulary (request, document,
// reservation, result), the two ports (the print store and the printer), the
// use case TImprimirNFCe and the routines the print timer is built from.
//
// Thread: the main thread (only it prints). Every member blocks on the store
// and the printer.
#include <QString>
#include <QStringList>
#include <QUuid>
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Fiscal {

// Every refusal and failure of printing.
KESTRO_DECLARAR_EXCECAO(EImpressaoNFCe, Exception);
// The document failed validation before anything was reserved: the print
// was postponed.
KESTRO_DECLARAR_EXCECAO(EPreparoImpressaoNFCe, EImpressaoNFCe);

struct TPedidoImpressaoNFCe {
    QString Venda; // the sale of a queue NFC-e, or a corrected legacy document
    QString Chave; // 1 to 36 characters; the attempt's identifier
    int Terminal = 0;
    bool Reimpressao = false;

    // Chave is the GUID's text without braces.
    static TPedidoImpressaoNFCe Criar(const QString& venda, int terminal, bool reimpressao, const QUuid& identidade);
};

// The document as the store hands it to the printer.
struct TDocumentoImpressaoNFCe {
    QString ID;
    QString Venda;
    QString Chave;     // 44 digits
    QString Protocolo; // empty for an offline document
    QString XML;       // the authorised XML, or the signed prepared XML of an offline one
    int Terminal = 0;
    int TipoEmissao = 0;
    bool Offline = false; // emission type 9 and not authorised yet
};

struct TReservaImpressaoNFCe {
    QString Documento;
    QString Tentativa; // the request key
    int64_t Versao = 0;
};

enum class TSituacaoImpressaoNFCe {
    ipIniciada,   // reserved now: print
    ipConfirmada, // printed and confirmed
    ipIncerta,    // may or may not have come out: look at the paper, reprint if needed
    ipOcupada,    // another print of the document holds a live reservation
    ipEnviada,    // the printer took the job; its status read after it confirms the print or leaves it uncertain
};
using enum TSituacaoImpressaoNFCe;

struct TResultadoImpressaoNFCe {
    TSituacaoImpressaoNFCe Situacao = ipIniciada;
    QString Mensagem;

    // Returns for ipConfirmada, and for ipEnviada (nothing went wrong: the
    // proof follows by itself); otherwise EImpressaoNFCe with Mensagem (or
    // the standard text when it is empty).
    void ExigirConfirmacao() const;
};

// The print store. Thread of its connection; blocks on the database; raises
// EImpressaoNFCe for refusals and the database's errors (a row locked by
// another process among them).
class IArmazenamentoImpressaoNFCe {
public:
    virtual ~IArmazenamentoImpressaoNFCe() = default;
    // The printable document, or EImpressaoNFCe.
    virtual TDocumentoImpressaoNFCe Documento(const QString& venda, int terminal) = 0;
    // True when the request already has an answer (seen before, or the
    // reservation state decides without printing). Reads only.
    [[nodiscard]] virtual bool ConsultarPedido(const TDocumentoImpressaoNFCe& documento,
                                               const TPedidoImpressaoNFCe& pedido,
                                               TResultadoImpressaoNFCe& resultado) = 0;
    // Postpones a pending print after a failed validation.
    virtual void AdiarPreparo(const TDocumentoImpressaoNFCe& documento, const QString& erro) = 0;
    // Takes the reservation; ipIniciada when the print may go ahead.
    [[nodiscard]] virtual TResultadoImpressaoNFCe Iniciar(const TDocumentoImpressaoNFCe& documento,
                                                          const TPedidoImpressaoNFCe& pedido,
                                                          TReservaImpressaoNFCe& reserva) = 0;
    virtual void Confirmar(const TReservaImpressaoNFCe& reserva) = 0;
    // The print failed: its outcome is uncertain.
    virtual void RegistrarFalha(const TReservaImpressaoNFCe& reserva, const QString& erro) = 0;
    // Request identifiers of at most 10 due pending prints of the terminal, oldest first.
    virtual QStringList Pendentes(int terminal) = 0;
};

// Ends the proof of a job: an empty text when the printer proved the print,
// else why it stays uncertain. Main thread.
using TConcluirComprovacaoNFCe = std::function<void(const QString& falha)>;

// The printer. Main thread; blocks while it prints; raises on any failure.
class IImpressoraNFCe {
public:
    virtual ~IImpressoraNFCe() = default;
    // EImpressaoNFCe when the XML is not fit to be printed.
    virtual void Validar(const TDocumentoImpressaoNFCe& documento) = 0;
    virtual void Imprimir(const TDocumentoImpressaoNFCe& documento) = 0;
    // Called once after Imprimir returned. False (the default): its return
    // proved the print. True: the printer proves it with a bounded status
    // read after the job, without holding the caller or the next print, and
    // calls `concluir` once, on the main thread, with the outcome.
    virtual bool ComprovarDepois(const TConcluirComprovacaoNFCe& concluir) {
        (void)concluir;
        return false;
    }
};

class TImprimirNFCe {
public:
    // EArgumentNilException "Armazenamento e impressora obrigatorios".
    TImprimirNFCe(std::shared_ptr<IArmazenamentoImpressaoNFCe> armazenamento,
                  std::shared_ptr<IImpressoraNFCe> impressora);

    // One print. A print failure never raises: the result is ipIncerta with
    // the printer's message. A printer that proves the job afterwards gives
    // ipEnviada: its proof later confirms the reservation or records it
    // uncertain (Confirmar or RegistrarFalha on this store, main thread).
    // Refusals of the request, of the store and of the validation
    // (EPreparoImpressaoNFCe) raise.
    [[nodiscard]] TResultadoImpressaoNFCe Executar(const TPedidoImpressaoNFCe& pedido);

private:
    std::shared_ptr<IArmazenamentoImpressaoNFCe> FArmazenamento;
    std::shared_ptr<IImpressoraNFCe> FImpressora;
};

// --- the print timer (2000 ms, main thread) ---------------------------------

// False while an emission or offline sending runs or a modal window is open;
// then false while the fiscal interface is not available; then true exactly
// when no sale is selected and no legacy coupon is open. The functions are
// asked in that order, only as far as needed.
bool PodeImprimirPendente(bool emissaoOuEnvioEmAndamento, bool janelaModalAberta,
                          const std::function<bool()>& interfaceFiscalDisponivel,
                          const std::function<bool()>& vendaSelecionadaOuCupomLegadoAberto);

// At most one document per call: the first pending queue NFC-e, or when
// there is none the first pending corrected legacy NFC-e.
void ImprimirPrimeiraPendente(const std::function<QStringList()>& pendentesFila,
                              const std::function<QStringList()>& pendentesLegadas,
                              const std::function<void(const QString&)>& imprimirFila,
                              const std::function<void(const QString&)>& imprimirLegada);

// One tick: the timer off, the first pending print and the fiscal notice;
// a failure of either goes to `registrarFalha` (the notice is then not
// refreshed); the timer is on again at the end whatever happened.
void ExecutarCicloImpressao(const std::function<void()>& desativarTimer,
                            const std::function<void()>& imprimirPrimeiraPendente,
                            const std::function<void()>& atualizarAvisoFiscal, const std::function<void()>& ativarTimer,
                            const std::function<void(const QString&)>& registrarFalha);

// The central data module's busy flags: emission, offline sending and
// printing exclude one another.
struct TProcessamentoFiscalEmAndamento {
    bool EmissaoNFCe = false;
    bool EnvioOffline = false;
};

// The data module's print operations (a sale's NFC-e, a corrected legacy
// one): refused with "Aguarde o processamento fiscal em andamento" while an
// emission or offline sending runs; otherwise the emission flag is held for
// the whole print, the store and printer are created for it, the request
// gets a new key and any outcome but a confirmed print, or one whose proof
// follows, raises.
void ImprimirNFCeConfirmada(TProcessamentoFiscalEmAndamento& andamento,
                            const std::function<std::shared_ptr<IArmazenamentoImpressaoNFCe>()>& criarArmazenamento,
                            const std::function<std::shared_ptr<IImpressoraNFCe>()>& criarImpressora,
                            const QString& identificador, int terminal, bool reimpressao);

} // namespace Kestro::PDV::Fiscal
