#pragma once
// What the reconciliation panel and its creation window receive: one row of
// the panel, re-verified through the journals, and the closures the
// composition binds to the panel store, the send and query operations and the
// creation of a request.
//
// Thread: main (the panel's).
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

#include "econf/EConf.h"

namespace Kestro::PDV::Fiscal {

struct TResumoPainelEConf {
    QString ID, IDDocumento, Chave, Estado, Protocolo, IDTentativa, IDConsulta, EstadoConsulta, IDCancelamento,
        EstadoCancelamento, ProtocoloCancelamento, IDTentativaCancelamento, IDConsultaCancelamento,
        EstadoConsultaCancelamento, Diagnostico;
    double DataEvento = 0;
    bool Integro = false;
    bool RespostaEnvioPendente = false;
    bool RespostaCancelamentoPendente = false;
    // Both sends of the attempt went out and never answered: no send is
    // left; a query that shows the NFC-e without the event lets the
    // supervisor close it as never registered.
    bool EnvioEsgotado = false;
    bool CancelamentoEsgotado = false;
    // Listed, not re-verified yet: ID, Chave, DataEvento, Estado and
    // EstadoCancelamento as the request's rows hold them.
    bool Pendente = false;
};

using TListarPainelEConf = std::function<QList<TResumoPainelEConf>()>;

// A listing the store reads on a thread of its own: the context's requests
// at once, each pending, then each re-verified as the listing does.
// Dropping the last reference stops it. Main thread.
class IListagemPainelEConf {
public:
    virtual ~IListagemPainelEConf() = default;
    // The requests are listed; the listing's failure raises here.
    [[nodiscard]] virtual bool Listada() = 0;
    // Every request, pending, in the listing's order (once listed).
    [[nodiscard]] virtual QList<TResumoPainelEConf> Pendentes() = 0;
    // The rows re-verified, each with its index in the listing, from the
    // `desde`-th one handed out on (they come in no fixed order).
    [[nodiscard]] virtual QList<std::pair<int, TResumoPainelEConf>> Conferidas(int desde) = 0;
    // Every row re-verified and handed out.
    [[nodiscard]] virtual bool Conferida() = 0;
};
using TAbrirListagemPainelEConf = std::function<std::shared_ptr<IListagemPainelEConf>()>;
// (request ID, the cancellation's): the operator's result text.
using TConsultarPainelEConf = std::function<QString(const QString& pedido, bool cancelamento)>;
using TEnviarPainelEConf = std::function<QString(const QString& pedido, bool cancelamento)>;
// The ID of the request created; empty when the operator gave up.
using TCriarPeloPainelEConf = std::function<QString()>;
// Ends a query of the request (or of its cancellation) that started and never
// captured an answer, with the supervisor's typed reason; the operator's text.
using TInterromperConsultaPainelEConf =
    std::function<QString(const QString& pedido, bool cancelamento, const QString& motivo)>;
// Closes the registration (or its cancellation) whose two sends never
// answered as never registered, once a later query showed the NFC-e without
// the event; the operator's text.
using TEncerrarNaoRegistradoPainelEConf = std::function<QString(const QString& pedido, bool cancelamento)>;
// The supervisor's release; false when refused or given up.
using TValidarSupervisorEConf = std::function<bool()>;
using TCarregarRascunhoEConf = std::function<TRascunhoPedidoEConf(const QString& chave)>;
using TGravarPedidoEConf = std::function<TPedidoEConf(const TPedidoEConf& pedido)>;

} // namespace Kestro::PDV::Fiscal
