#pragma once
// TProcessarNFCe carries one fiscal pendency (one queue row) one step
// forward: lease, document, preparation, the choice between sending and
// querying, the journaled call, the answer and the release of the row. An
// open outcome is always resolved by a query, never by sending again.
//
// Written only against the store and gateway ports, so it runs unchanged
// with the real gateway and with the validation gateway.
//
// Thread: the caller's (the scheduler's thread or the main thread); blocks
// on the store and the gateway. Raises EReservaFiscal untouched (the row is
// left to its lease), EDocumentoFiscal for a request that contradicts
// itself, and any other failure after releasing the row with its text.
#include <QString>
#include <exception>
#include <functional>
#include <memory>

#include "nfce/emission/DocumentosFiscais.h"
#include "nfce/emission/GatewayNFCe.h"

namespace Kestro::PDV::Fiscal {

// What a supervisor's re-signing yields: the re-signed XML (empty when not
// authorised) and the authorising operator.
struct TReassinaturaNFCe {
    QString XML;
    int Operador = 0;
};
using TPrepararReassinaturaNFCe = std::function<TReassinaturaNFCe(const TDocumentoFiscal&)>;

struct TPedidoProcessamentoNFCe {
    QString IDPendencia;
    QString Trabalhador;
    QString UF; // issuer's state; the state of the document's key wins when it has one
    // Query this document (the replaced original of an authorised
    // substitute) instead of the pendency's current one.
    QString IDDocumentoConsulta;
    TNovoDocumentoFiscal NovoDocumento;
    bool PermitirTransmissaoOffline = false;
    bool SemContingencia = false; // sales of the integration web service
    bool SomenteConsulta = false;
    bool RegularizarSelecionada = false;
    bool RegularizacaoAutomatica = false; // worker begins with "AUTOREG-"
    bool RecomporXMLAusente = false;
    int IntervaloReconsulta = 0; // seconds until the next run when the outcome is open
    TPrepararReassinaturaNFCe PrepararReassinatura;
};

enum class TSituacaoProcessamentoNFCe {
    pnOcupada,               // the lease was not obtained; nothing was done
    pnAutorizada,            // the pendency is concluded with an authorised document
    pnContingenciaPreparada, // an offline XML waits for its print to be confirmed
    pnAguardandoConsulta,    // the row is back in the queue as AGUARDANDO
    pnIntervencao,           // an operator or supervisor must act
};
using enum TSituacaoProcessamentoNFCe;

struct TResultadoProcessamentoNFCe {
    TSituacaoProcessamentoNFCe Situacao = pnOcupada;
    QString IDDocumento;
    QString Mensagem;
    QString Acao; // "ENVIAR", "CONSULTAR", "REASSINAR" or empty
    QString Protocolo;
    bool FalhaComunicacao = false;
    TEncaminhamentoFiscal Encaminhamento = efNenhum;
};

// Raises `original` again with `sufixo` appended to its message, keeping the
// classes callers tell apart (EPreparacaoNFCe, EComunicacaoFiscalAdiada,
// EDocumentoFiscal, the database's, EArgumentException, EInvalidOpException).
[[noreturn]] void RelancarComAcrescimo(std::exception_ptr original, const QString& sufixo);

class TProcessarNFCe {
public:
    // EArgumentNilException "Armazenamento/Gateway" or "GerarIdentidade".
    TProcessarNFCe(std::shared_ptr<IArmazenamentoFiscal> armazenamento, std::shared_ptr<IGatewayNFCe> gateway,
                   std::function<QString()> gerarIdentidade);

    [[nodiscard]] TResultadoProcessamentoNFCe Executar(const TPedidoProcessamentoNFCe& pedido);

    // Seconds of the lease a run takes.
    static constexpr int SegundosReserva = 300;
    // A send the authority proves it never received, where no offline
    // substitute may replace it: the conclusive "not found" answers after
    // which the row goes to intervention (the bound of automatic queries).
    static constexpr int ConsultasNaoLocalizadasAteIntervencao = 3;

private:
    struct TExecucao;
    void Processar(TExecucao& x);
    void Concluir(TExecucao& x, const TRetornoFiscal* retorno);

    std::shared_ptr<IArmazenamentoFiscal> FArmazenamento;
    std::shared_ptr<IGatewayNFCe> FGateway;
    std::function<QString()> FGerarIdentidade;
};

} // namespace Kestro::PDV::Fiscal
