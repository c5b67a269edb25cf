/*
 * Freezes the fiscal event that cancels a historic order, stores its signed XML and proves it
 * again before sending, with one row per order in TB_PDV_CANCEL_HIST_EVT. The journal class writes
 * the row in two steps, Reservar and then Preparar, and rereads it through Carregar before
 * committing either one, so hashes and proofs are checked on what was really stored. Reservar has
 * to come first, because Carregar refuses an order without a row. The authorisation protocol links
 * the steps: the order's newest query must still report the reserved one. The use case at the end
 * chains both steps and signs between their transactions.
 */
#include "cancellation/historic/PreparacaoCancelamentoHistorico.h"

#include <QTime>

#include "cancellation/historic/internal/Historico.h"
#include "foundation/core/Hash.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/core/RelogioPrograma.h"

namespace Kestro::PDV::Cancelamento {

using namespace BancoDados;
using namespace Interno;
using namespace Fiscal;
using Vendas::TUnidadeTrabalho;
namespace E = EstadoCancelamentoNFCe;

namespace {

const QString ProvaAusente = QStringLiteral("Consulta nao comprova a autorizacao do evento historico");

// The event as an NFC-e cancellation order, from the historic order and its event row.
TPedidoCancelamentoNFCe EventoDoPedido(const TPedidoCancelamentoHistorico& p) {
    // Copies only what the order itself fixes. Protocol, event time, hash and state stay unset
    // here: Reservar takes the first two from the query and the clock, and Carregar reads all four
    // from the row. Both start from this function, so a change here also changes how rows already
    // stored are rebuilt and compared with their hash.
    TPedidoCancelamentoNFCe e;
    e.ID = p.Solicitacao.ID;
    e.IDDocumento = p.Origem.ID;
    e.Terminal = p.Solicitacao.Terminal;
    e.Operador = p.Solicitacao.Operador;
    e.Justificativa = p.Solicitacao.Justificativa;
    e.CNPJ = p.Origem.CNPJ;
    e.UF = p.Origem.UF;
    e.Chave = p.Origem.Chave;
    e.Ambiente = p.Origem.Ambiente;
    e.Sequencia = 1;
    return e;
}

} // namespace

// The null test sits in the first initialiser because FConexao is the first member declared, so it
// runs before the two journals are built and before leitorConsulta and validador are moved from.
// Reordering the members in the class would break that.
TPreparacoesCancelamentoHistoricoFireDAC::TPreparacoesCancelamentoHistoricoFireDAC(
    std::shared_ptr<TConexao> conexao, std::shared_ptr<ILeitorDocumentoHistorico> leitorDocumento,
    std::shared_ptr<ILeitorConsultaHistorica> leitorConsulta,
    std::shared_ptr<IValidadorPedidoCancelamentoNFCe> validador)
    : FConexao(conexao && leitorDocumento && leitorConsulta && validador
                   ? conexao
                   : throw EArgumentNilException(QStringLiteral("Conexao/Leitor/Validador"))),
      FPedidos(conexao, leitorDocumento), FConsultas(conexao, leitorDocumento), FLeitor(std::move(leitorConsulta)),
      FValidador(std::move(validador)) {}

// Loads the query by ID and compares it with what the caller holds. Every mismatch ends in the
// same message, so the text doesn't tell which check failed. Carregar uses it for the stored
// proofs, AutorizacaoAtual for the newest query.
void TPreparacoesCancelamentoHistoricoFireDAC::ConferirProvaAutorizacao(TUnidadeTrabalho& u, const QString& consulta,
                                                                        const QString& hash, const QString& pedido,
                                                                        const QString& protocolo) {
    if (consulta.isEmpty()) Operacao(ProvaAusente);
    const TConsultaHistorica c = FConsultas.Carregar(u, consulta);
    if (c.Estado != u"RESPONDIDA") Operacao(ProvaAusente);
    // The answer is read again through FLeitor instead of relying on the query's own columns, so
    // the situation and protocol compared below come from the reply. The state test comes first,
    // so a query without an answer never gets here.
    const TRetornoConsultaHistorica r = FConsultas.ObterRetorno(u, c.ID, *FLeitor);
    if (c.Pedido != pedido || c.XMLHash != hash || r.Situacao != chAutorizacaoInformada || r.Protocolo != protocolo)
        Operacao(ProvaAusente);
}

// Finds the newest query of the order and demands that it prove the authorisation. The query's own
// hash and protocol are passed as the expected values, so what is really tested is that it is
// answered, belongs to this order, reports an authorisation and carries the same protocol as its
// reply.
TConsultaHistorica TPreparacoesCancelamentoHistoricoFireDAC::AutorizacaoAtual(TUnidadeTrabalho& u,
                                                                              const TPedidoCancelamentoHistorico& p) {
    const std::optional<TConsultaHistorica> q = FConsultas.Ultima(u, p.Solicitacao.ID);
    if (!q) Operacao(QStringLiteral("Consulte a situacao fiscal antes de preparar o cancelamento historico"));
    ConferirProvaAutorizacao(u, q->ID, q->XMLHash, p.Solicitacao.ID, q->Protocolo);
    // An original XML without a protocol can't contradict the query, so the comparison is skipped
    // and the queried protocol is taken. With a protocol in both, they must be equal.
    if (!p.Origem.Protocolo.isEmpty() && p.Origem.Protocolo != q->Protocolo)
        Operacao(QStringLiteral("Protocolo consultado diverge do XML original"));
    return *q;
}

TPreparacaoCancelamentoHistorico TPreparacoesCancelamentoHistoricoFireDAC::Carregar(const QString& pedido) {
    TUnidadeTrabalho u(*FConexao, nullptr, TOpcoesTransacao::Leitura());
    return Carregar(u, pedido);
}

// Rebuilds the event from the order and its row, then refuses it unless everything still agrees:
// the validator's rules, the order's hash, the event's own signature, the reservation proof and
// the fields its state allows. The other methods rely on this, so a check removed here is lost for
// reservation, preparation and sending alike.
TPreparacaoCancelamentoHistorico TPreparacoesCancelamentoHistoricoFireDAC::Carregar(TUnidadeTrabalho& u,
                                                                                    const QString& pedido) {
    const TPedidoCancelamentoHistorico p = FPedidos.Carregar(u, pedido);
    const auto r = u.Registro(QStringLiteral("select PEDIDO_HASH, ID_CONSULTA, CONSULTA_HASH, PROTOCOLO_AUTORIZACAO, "
                                             "DATA_EVENTO, EVENTO_HASH, ESTADO, XML_PREPARADO, XML_HASH, PREPARADA_EM, "
                                             "ID_CONS_VALIDACAO, CONS_VALIDACAO_HASH from TB_PDV_CANCEL_HIST_EVT where "
                                             "ID_PEDIDO = :P"),
                              {{"P", p.Solicitacao.ID}});
    if (!r) Argumento(QStringLiteral("Evento historico ainda nao reservado"));
    TPreparacaoCancelamentoHistorico c;
    c.Pedido = EventoDoPedido(p);
    c.Pedido.ProtocoloAutorizacao = r->Texto("PROTOCOLO_AUTORIZACAO");
    c.Pedido.DataEvento = r->DataHora("DATA_EVENTO");
    c.Pedido.Hash = r->Texto("EVENTO_HASH");
    c.Pedido.Estado = r->Texto("ESTADO");
    c.Pedido.XMLPreparado = r->Texto("XML_PREPARADO");
    c.Pedido.XMLHash = r->Texto("XML_HASH");
    c.Pedido.PreparadaEm = r->DataHora("PREPARADA_EM");
    c.PedidoHistoricoHash = r->Texto("PEDIDO_HASH");
    c.Consulta = r->Texto("ID_CONSULTA");
    c.ConsultaHash = r->Texto("CONSULTA_HASH");
    c.ConsultaValidacao = r->Texto("ID_CONS_VALIDACAO");
    c.ConsultaValidacaoHash = r->Texto("CONS_VALIDACAO_HASH");
    FValidador->ValidarPedido(c.Pedido);
    // EVENTO_HASH is written once at reservation and not updated by Preparar, yet it is compared
    // in both states. Assinatura must therefore give the same value before and after the state,
    // XML and preparation time are filled in.
    if (c.PedidoHistoricoHash != p.Hash || c.Pedido.Hash != c.Pedido.Assinatura())
        Operacao(QStringLiteral("Evento historico diverge do pedido preservado"));
    ConferirProvaAutorizacao(u, c.Consulta, c.ConsultaHash, p.Solicitacao.ID, c.Pedido.ProtocoloAutorizacao);
    // Two states are accepted. A requested event must have all five preparation columns null, so a
    // half-written preparation is refused instead of being taken for a fresh reservation.
    if (c.Pedido.Estado != E::Preparado) {
        if (c.Pedido.Estado != E::Solicitado || !r->Nulo("XML_PREPARADO") || !r->Nulo("XML_HASH") ||
            !r->Nulo("PREPARADA_EM") || !r->Nulo("ID_CONS_VALIDACAO") || !r->Nulo("CONS_VALIDACAO_HASH"))
            Operacao(QStringLiteral("Evento sem preparacao possui dados de envio"));
    } else {
        // Trimming serves only the emptiness test; the hash covers the text exactly as stored, so
        // even one changed space makes the load fail.
        if (c.Pedido.XMLPreparado.trimmed().isEmpty() || Sha256Hex(c.Pedido.XMLPreparado) != c.Pedido.XMLHash ||
            !Preenchida(c.Pedido.PreparadaEm))
            Operacao(QStringLiteral("Preparacao historica perdeu integridade"));
        // The second proof may be a different query from the first, but it must carry the same
        // protocol. A query that proves another protocol can't support this event.
        ConferirProvaAutorizacao(u, c.ConsultaValidacao, c.ConsultaValidacaoHash, p.Solicitacao.ID,
                                 c.Pedido.ProtocoloAutorizacao);
    }
    return c;
}

// Creates the row on the first call and finds it on later ones. It refuses to run inside an open
// transaction because its commit has to stand by itself, before anything is signed.
TPreparacaoCancelamentoHistorico TPreparacoesCancelamentoHistoricoFireDAC::Reservar(const QString& pedido) {
    ExigirSemTransacao(*FConexao, QStringLiteral("Reserva do evento exige transacao propria"));
    TUnidadeTrabalho u(*FConexao, nullptr);
    const TPedidoCancelamentoHistorico p = FPedidos.Bloquear(u, pedido, true);
    const TConsultaHistorica q = AutorizacaoAtual(u, p);
    // The authorisation is proved again even when the row exists; only the insert is skipped. This
    // is what keeps the first event time and protocol on a repeated call.
    if (!u.Registro(QStringLiteral("select ID_PEDIDO from TB_PDV_CANCEL_HIST_EVT where ID_PEDIDO = :P"),
                    {{"P", p.Solicitacao.ID}})) {
        TPedidoCancelamentoNFCe e = EventoDoPedido(p);
        e.ProtocoloAutorizacao = q.Protocolo;
        // The event is written to the second, on the program's clock (the state's).
        QDateTime agora = Kestro::Relogio::Agora();
        // QTime built from three parts has zero milliseconds, so 14:05:09.730 is reserved as
        // 14:05:09.000.
        agora.setTime(QTime(agora.time().hour(), agora.time().minute(), agora.time().second()));
        e.DataEvento = agora;
        FValidador->ValidarPedido(e);
        // ESTADO is not in the column list, so the table has to supply it. The load below refuses
        // the row unless it comes back as requested with no preparation data.
        u.Executar(QStringLiteral("insert into TB_PDV_CANCEL_HIST_EVT (ID_PEDIDO, PEDIDO_HASH, ID_CONSULTA, "
                                  "CONSULTA_HASH, PROTOCOLO_AUTORIZACAO, DATA_EVENTO, EVENTO_HASH) values (:P, :PH, "
                                  ":Q, :QH, :PR, :D, :EH)"),
                   {{"P", p.Solicitacao.ID},
                    {"PH", p.Hash},
                    {"Q", q.ID},
                    {"QH", q.XMLHash},
                    {"PR", q.Protocolo},
                    {"D", e.DataEvento},
                    {"EH", e.Assinatura()}});
    }
    const TPreparacaoCancelamentoHistorico r = Carregar(u, p.Solicitacao.ID);
    // Matters for a row that already existed: if it was reserved under one protocol and the newest
    // query now proves another, the old event must not go on.
    if (r.Pedido.ProtocoloAutorizacao != q.Protocolo)
        Operacao(QStringLiteral("Autorizacao mudou apos reserva do evento"));
    u.Confirmar();
    // Placed after the commit: a stop here leaves the reservation stored, and the next call finds
    // it and continues with the same event.
    PontoFalha("cancelamento_historico.evento_reservado");
    return r;
}

TPreparacaoCancelamentoHistorico
TPreparacoesCancelamentoHistoricoFireDAC::Preparar(const QString& pedido, const QString& xml,
                                                   IGatewayCancelamentoNFCe* validador) {
    ExigirSemTransacao(*FConexao, QStringLiteral("Preparacao exige transacao propria"));
    if (!validador) throw EArgumentNilException(QStringLiteral("Validador"));
    if (xml.trimmed().isEmpty()) Argumento(QStringLiteral("Evento preparado vazio"));
    // This load uses a read transaction of its own that ends before the validator is called, so no
    // transaction of this method is open during validation. The price is that the row may change
    // meanwhile, which is why it is loaded and compared again below.
    const TPreparacaoCancelamentoHistorico c = Carregar(pedido);
    TPedidoCancelamentoNFCe candidato = c.Pedido;
    candidato.Estado = E::Preparado;
    candidato.XMLPreparado = xml;
    candidato.XMLHash = Sha256Hex(xml);
    // Validates a copy that already looks prepared, with state, XML and hash set, so a refusal
    // leaves the row untouched.
    validador->Validar(candidato);

    TUnidadeTrabalho u(*FConexao, nullptr);
    const TPedidoCancelamentoHistorico p = FPedidos.Bloquear(u, pedido, true);
    const TConsultaHistorica q = AutorizacaoAtual(u, p);
    TPreparacaoCancelamentoHistorico r = Carregar(u, p.Solicitacao.ID);
    if (r.Pedido.Hash != c.Pedido.Hash || q.Protocolo != candidato.ProtocoloAutorizacao)
        Operacao(QStringLiteral("Contexto mudou durante a validacao do evento"));
    // Storing is idempotent. A requested event receives the XML; an event already prepared with
    // identical XML is returned unchanged; different XML is refused and the first one stays.
    if (r.Pedido.Estado != E::Preparado) {
        u.Executar(QStringLiteral("update TB_PDV_CANCEL_HIST_EVT set ESTADO = 'PREPARADO', XML_PREPARADO = :X, "
                                  "XML_HASH = :H, PREPARADA_EM = current_timestamp, ID_CONS_VALIDACAO = :Q, "
                                  "CONS_VALIDACAO_HASH = :QH where ID_PEDIDO = :P and ESTADO = 'SOLICITADO'"),
                   {{"X", xml}, {"H", candidato.XMLHash}, {"Q", q.ID}, {"QH", q.XMLHash}, {"P", p.Solicitacao.ID}});
        // Reloading before the commit recomputes the XML hash from the stored text and checks the
        // new validation proof.
        r = Carregar(u, p.Solicitacao.ID);
    } else if (r.Pedido.XMLPreparado != xml) {
        Operacao(QStringLiteral("Outra preparacao historica ja foi preservada"));
    }
    u.Confirmar();
    return r;
}

// Runs in the caller's transaction and leaves the commit to it, so the proof and the caller's own
// writes stand or fall together. The query returned may be newer than the one stored at
// preparation, provided it proves the same protocol.
TConsultaHistorica
TPreparacoesCancelamentoHistoricoFireDAC::RevalidarAutorizacao(TUnidadeTrabalho& u,
                                                               const TPedidoCancelamentoNFCe& evento) {
    if (!u.Ativa()) Operacao(QStringLiteral("Revalidacao exige transacao da tentativa"));
    const TPedidoCancelamentoHistorico p = FPedidos.Bloquear(u, evento.ID, true);
    const TPreparacaoCancelamentoHistorico c = Carregar(u, p.Solicitacao.ID);
    const TConsultaHistorica q = AutorizacaoAtual(u, p);
    // The caller's event may have been loaded earlier, so its hash, XML and protocol are compared
    // with the row as it is now; only the stored, prepared XML may go out.
    if (c.Pedido.Estado != E::Preparado || c.Pedido.Hash != evento.Hash || c.Pedido.XMLHash != evento.XMLHash ||
        c.Pedido.XMLPreparado != evento.XMLPreparado || q.Protocolo != evento.ProtocoloAutorizacao)
        Operacao(QStringLiteral("Evento mudou antes do envio historico"));
    return q;
}

TPrepararCancelamentoHistorico::TPrepararCancelamentoHistorico(
    std::shared_ptr<IPreparacoesCancelamentoHistorico> registro, std::shared_ptr<IPrepararCancelamentoNFCe> assinador,
    std::shared_ptr<IGatewayCancelamentoNFCe> validador)
    : FRegistro(std::move(registro)), FAssinador(std::move(assinador)), FValidador(std::move(validador)) {
    if (!FRegistro || !FAssinador || !FValidador)
        throw EArgumentNilException(QStringLiteral("Registro/Assinador/Validador"));
}

// A prepared event returns before the signer is reached. If a run stops after signing but before
// storing, the next one signs again from the same reserved content, since Reservar keeps the row.
TPreparacaoCancelamentoHistorico TPrepararCancelamentoHistorico::Executar(const QString& pedido) {
    const TPreparacaoCancelamentoHistorico r = FRegistro->Reservar(pedido);
    if (r.Pedido.Estado == E::Preparado) return r;
    if (r.Pedido.Estado != E::Solicitado)
        Operacao(QStringLiteral("Estado invalido para preparar cancelamento historico"));
    const QString xml = FAssinador->Preparar(r.Pedido);
    return FRegistro->Preparar(pedido, xml, FValidador.get());
}

} // namespace Kestro::PDV::Cancelamento
