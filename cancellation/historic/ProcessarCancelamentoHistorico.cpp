/*
 * Takes a historic cancellation as far as one run can and reports where it stopped. Control passes
 * through confirmation, last attempt, origins, status query, preparation and sending, and returns
 * early as soon as a result is settled. The journals hold the progress between runs; this object
 * keeps just its ports and the terminal, environment and CNPJ that an order must match.
 */
#include "cancellation/historic/ProcessarCancelamentoHistorico.h"

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Cancelamento {

using namespace Fiscal;

namespace {

const QString Confirmado =
    QStringLiteral("Cancelamento fiscal confirmado. Conciliacao financeira e conclusao comercial pendentes.");

} // namespace

TProcessarCancelamentoHistorico::TProcessarCancelamentoHistorico(
    int terminal, int ambiente, const QString& cnpj, std::shared_ptr<IPreservarOrigensHistoricas> origens,
    std::shared_ptr<IRegistroConsultaHistorica> consultas, std::shared_ptr<IGatewayConsultaHistorica> gatewayConsulta,
    std::shared_ptr<ILeitorConsultaHistorica> leitorConsulta,
    std::shared_ptr<IPreparacoesCancelamentoHistorico> preparacoes,
    std::shared_ptr<IPrepararCancelamentoNFCe> assinador, std::shared_ptr<IGatewayCancelamentoNFCe> gatewayEvento,
    std::shared_ptr<IEnvioCancelamentoHistorico> envios)
    : FOrigens(std::move(origens)), FConsultas(std::move(consultas)), FGatewayConsulta(std::move(gatewayConsulta)),
      FLeitorConsulta(std::move(leitorConsulta)), FPreparacoes(std::move(preparacoes)),
      FAssinador(std::move(assinador)), FGatewayEvento(std::move(gatewayEvento)), FEnvios(std::move(envios)),
      FTerminal(terminal), FAmbiente(ambiente), FCNPJ(cnpj) {
    // Tests the members, not the parameters, because the parameters have already been moved from.
    if (!FOrigens || !FConsultas || !FGatewayConsulta || !FLeitorConsulta || !FPreparacoes || !FAssinador ||
        !FGatewayEvento || !FEnvios)
        throw EArgumentNilException(QStringLiteral("Portas do cancelamento historico"));
    // The CNPJ is checked for length only, 14 characters; its digits are not verified here.
    if (FTerminal <= 0 || (FAmbiente != 1 && FAmbiente != 2) || FCNPJ.size() != 14)
        throw EArgumentException(QStringLiteral("Contexto do cancelamento historico invalido"));
}

TResultadoCancelamentoHistorico
TProcessarCancelamentoHistorico::Executar(const QString& pedido, const QString& consulta, const QString& envio) {
    TResultadoCancelamentoHistorico r;
    const TPedidoCancelamentoHistorico p = FConsultas->Pedido(pedido);
    if (p.Solicitacao.Terminal != FTerminal || p.Origem.CNPJ != FCNPJ || p.Origem.Ambiente != FAmbiente)
        throw EInvalidOpException(QStringLiteral("Cancelamento historico pertence a outro contexto"));
    // From here on the ID comes from the loaded order, not from the caller's text, so each journal
    // gets the same spelling.
    const QString id = p.Solicitacao.ID;
    // Asked before anything else, so running a confirmed order again neither queries nor sends.
    if (FEnvios->TentarObterConfirmacao(id, r.Prova)) {
        r.Estado = fhFiscalConfirmado;
        r.Mensagem = Confirmado;
        return r;
    }
    // An event that had an attempt only gets further attempts.
    r.Tentativa = FEnvios->Ultima(id);
    // An empty ID means no attempt exists. Once there is one, origins, query and preparation are
    // skipped, `consulta` goes unused and r.Consulta keeps its defaults.
    if (r.Tentativa.ID.isEmpty()) {
        // Runs before the query and again on each run until an attempt exists, so it must accept
        // an order whose origins are already preserved.
        FOrigens->PrepararOrigens(id);
        r.Consulta = TProcessarConsultaHistorica(FConsultas, FGatewayConsulta, FLeitorConsulta).Executar(id, consulta);
        // An unanswered query and an answered but undetermined one are treated alike: nothing is
        // prepared, and a later run may query again.
        if (r.Consulta.Estado != u"RESPONDIDA" || r.Consulta.Situacao == chIndefinida) {
            r.Estado = fhConsultaPendente;
            r.Mensagem = QStringLiteral("Consulta fiscal pendente. ") + r.Consulta.Erro;
            return r;
        }
        if (r.Consulta.Situacao == chNaoLocalizada) {
            r.Estado = fhNaoLocalizada;
            r.Mensagem = QStringLiteral("Documento nao localizado. XML e pendencia preservados para analise fiscal.");
            return r;
        }
        // A reported cancellation is not a confirmation: r.Prova stays unfilled, and no second
        // event is prepared for the document.
        if (r.Consulta.Situacao == chCancelamentoInformado) {
            r.Estado = fhCancelamentoInformado;
            r.Mensagem =
                QStringLiteral("SEFAZ informa cancelamento; falta recuperar a prova do evento para conciliacao.");
            return r;
        }
        (void)TPrepararCancelamentoHistorico(FPreparacoes, FAssinador, FGatewayEvento).Executar(id);
    }
    // Reached with a newly prepared event or with an earlier attempt. The result replaces the
    // attempt read above.
    r.Tentativa = TEnviarCancelamentoHistorico(FEnvios, FGatewayEvento).Executar(id, envio);
    // The journal decides the outcome, not the attempt's own state, so success is reported only
    // when a stored proof can be returned.
    if (FEnvios->TentarObterConfirmacao(id, r.Prova)) {
        r.Estado = fhFiscalConfirmado;
        r.Mensagem = Confirmado;
        return r;
    }
    r.Estado = fhEventoPendente;
    r.Mensagem = QStringLiteral("Evento pendente: ") + r.Tentativa.Estado + QStringLiteral(" / ") +
                 r.Tentativa.Resultado + QStringLiteral(". ") + r.Tentativa.Erro;
    // Zero adds no status line. A CStat of 999 with the reason "texto" would append "999 - texto"
    // on a new line.
    if (r.Tentativa.CStat != 0)
        r.Mensagem +=
            QStringLiteral("\r\n") + QString::number(r.Tentativa.CStat) + QStringLiteral(" - ") + r.Tentativa.Motivo;
    return r;
}

} // namespace Kestro::PDV::Cancelamento
