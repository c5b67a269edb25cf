#pragma once
// The situation query of an NFC-e with its events over the NF-e component,
// asked to prove the registration of a sent event 110750, and the reader of
// its answer. The reader proves a registration of exactly the preserved
// event (its signed event found at the authority, valid and of this very
// request) or nothing: every doubt is unknown with a message starting
// "Consulta nao comprova".
//
// The query disturbs the shared component (held documents, events, envelope
// text, the key and event extraction of its own query service); the
// gateway saves them first and puts them back whatever happens.
//
// Thread: the component's (main).
#include <functional>
#include <memory>

#include "econf/EConf.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/WebServicesNFe.h"

namespace Kestro::PDV::Fiscal {

class TLeitorConsultaEConfKac final : public ILeitorConsultaEConf {
public:
    // EArgumentNilException "Componente".
    explicit TLeitorConsultaEConfKac(TKacNFe* componente);
    TRetornoEConf Interpretar(const TXMLPreparadoEConf& preparado, const QString& xml) override;

private:
    TKacNFe* FComponente;
};

// What a query changes on the component, as it was.
class TEstadoConsultaEConfKac {
public:
    explicit TEstadoConsultaEConfKac(TKacNFe* componente);
    void Restaurar(TKacNFe* componente);

private:
    bool FTemNota = false, FTemEvento = false, FExtrairEventos = false;
    QString FXMLNota, FXMLEvento, FChaveConsulta, FChaveEvento;
    int FNumeroNota = 0;
    NFe::TKacTipoAmbiente FAmbienteNota{};
};

// Puts the component back as it was when the scope ends; a failing restore
// never hides the call's own result.
class TGuardaConsultaEConfKac {
public:
    explicit TGuardaConsultaEConfKac(TKacNFe* componente) : FComponente(componente), FEstado(componente) {}
    ~TGuardaConsultaEConfKac();
    TGuardaConsultaEConfKac(const TGuardaConsultaEConfKac&) = delete;
    TGuardaConsultaEConfKac& operator=(const TGuardaConsultaEConfKac&) = delete;

private:
    TKacNFe* FComponente;
    TEstadoConsultaEConfKac FEstado;
};

// The situation-query service to run (none: not created).
using TFabricaConsultaEConf = std::function<std::unique_ptr<TNFeConsulta>(TKacNFe& componente)>;

// The processed event a situation answer must prove registered: of this
// key, environment, type and sequence, valid against `Esquema`.
struct TEventoConsultadoEConf {
    QString Chave;
    int Ambiente = 0;
    int Sequencia = 0;
    int TipoEvento = 0;
    QString TipoCancelamento; // the event that cancels it, empty when none
    QString Esquema;
    QString SemProva;     // the message of an answer not read at all
    QString PrefixoFalha; // before the cause of an answer that does not prove
};

// The checks a proof runs for its own request: `Preparar` validates the
// preserved envelope and gives the authority's cOrgao, `ValidarEnvelope`
// checks the event the authority holds is that envelope, `Conferir` checks
// the return against the request.
struct TConferenciaConsultaEConf {
    std::function<int()> Preparar;
    std::function<void(const QString& envelope)> ValidarEnvelope;
    std::function<void(const TRetornoEConf& retorno)> Conferir;
};

// Reads a situation answer for a preserved event: a registration of exactly
// that event or unknown, never raising. The component's events are emptied.
[[nodiscard]] TRetornoEConf ComprovarEventoConsultaEConf(TKacNFe& componente, const QString& xmlPreservado,
                                                         const QString& hashPreservado, const QString& resposta,
                                                         const TEventoConsultadoEConf& evento,
                                                         const TConferenciaConsultaEConf& conferencia);

// EPreparacaoNFCe `emSVC` in SVC-AN or SVC-RS contingency.
void ExigirConsultaForaDeSVC(TKacNFe& componente, const QString& emSVC);

// Runs the situation query of `chave` (documents cleared, extraction off);
// the service's failure is kept in Erro. EPreparacaoNFCe `naoCriado` when the
// factory gives no service. The caller guards the component.
[[nodiscard]] TRespostaBrutaEConf ExecutarConsultaSituacaoEConf(TKacNFe& componente,
                                                                const TFabricaConsultaEConf& fabrica,
                                                                const QString& chave, const QString& naoCriado);

class TGatewayConsultaEConfKac final : public ILeitorConsultaEConf,
                                       public IValidadorXMLEConf,
                                       public IGatewayConsultaEConf {
public:
    explicit TGatewayConsultaEConfKac(TKacNFe* componente, TFabricaConsultaEConf fabrica = {});
    // EPreparacaoNFCe "NFC-e nao utiliza consulta de EConf em SVC", then the event validator's refusals.
    void Validar(const TPedidoEConf& pedido, const QString& xml) override;
    TRetornoEConf Interpretar(const TXMLPreparadoEConf& preparado, const QString& xml) override;
    // EPreparacaoNFCe "Consulta EConf sem inicio confirmado ou origem
    // coerente" and "Servico de consulta EConf nao criado"; a failing call
    // leaves its text in Erro.
    TRespostaBrutaEConf Consultar(const TConsultaEConf& consulta) override;

private:
    TKacNFe* FOrigem;
    TFabricaConsultaEConf FFabrica;
};

} // namespace Kestro::PDV::Fiscal
