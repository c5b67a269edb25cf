/*
 * Moves one cancellation request forward by a step and words its answers for the operator. A step
 * first settles old attempts, late answers and a confirmation, and only then opens a new attempt,
 * calls the gateway and concludes it. The state lives in the register and not in the processor, so
 * the request is loaded again after each stage that may have changed it. The attempt is stored
 * before the network call, so a crash in between leaves an open attempt for a later step to
 * recover.
 */
#include "nfce/regularization/cancelamento/ProcessarCancelamentoNFCe.h"

#include "foundation/core/Excecao.h"
#include "foundation/core/PontoFalha.h"

namespace Kestro::PDV::Fiscal {

namespace E = EstadoCancelamentoNFCe;

TProcessadorCancelamentoNFCe::TProcessadorCancelamentoNFCe(std::shared_ptr<IRegistroCancelamentoNFCe> registro,
                                                           std::shared_ptr<IGatewayCancelamentoNFCe> gateway,
                                                           std::shared_ptr<ILeitorRetornoCancelamentoNFCe> leitor)
    : FRegistro(std::move(registro)), FGateway(std::move(gateway)), FLeitor(std::move(leitor)) {
    if (!FRegistro || !FGateway || !FLeitor)
        throw EArgumentNilException(QStringLiteral("Registro, gateway e leitor fiscal"));
}

TPedidoCancelamentoNFCe TProcessadorCancelamentoNFCe::Processar(const QString& id, const QString& tentativa) {
    TPedidoCancelamentoNFCe p = FRegistro->Carregar(id);
    if (p.Estado == E::Transmitindo) {
        // The register concludes only attempts whose reservation ran out.
        for (const TTentativaCancelamentoNFCe& t : FRegistro->ListarTentativas(p.ID, 500))
            if (!t.ConcluidaEm.isValid())
                (void)FRegistro->RecuperarTentativa(p.ID, t.ID);
        p = FRegistro->Carregar(p.ID);
    }
    // A late answer can turn an unknown outcome into a confirmed one, so this runs before the
    // state is judged.
    for (const TTentativaCancelamentoNFCe& t : FRegistro->ListarTentativas(p.ID, 500))
        if (t.RetornoTardioEm.isValid() && !t.ReconciliadaEm.isValid())
            (void)FRegistro->ReconciliarRetornoTardio(p.ID, t.ID, FLeitor.get());
    p = FRegistro->Carregar(p.ID);
    if (p.Estado == E::Confirmado)
        return FRegistro->PublicarConfirmacao(p.ID, FLeitor.get());
    // Preparado means a first send, and Desconhecido lets the journal choose between a new send
    // and a query. The remaining states return here, Transmitindo included while its attempt is
    // still reserved.
    bool envio = p.Estado == E::Preparado;
    if (p.Estado == E::Desconhecido)
        envio = PodeReenviarCancelamentoNFCe(p, FRegistro->ListarTentativas(p.ID, 500));
    else if (!envio)
        return p;
    // Runs before the attempt is recorded, so a refusal leaves state and journal untouched.
    FGateway->Validar(p);
    // False means this attempt is already in the journal, so the network call is not repeated.
    if (!FRegistro->IniciarTentativa(p.ID, tentativa,
                                     envio ? QString(AcaoEnvioCancelamento) : QString(AcaoConsultaCancelamento),
                                     ReservaTentativaCancelamentoNFCe))
        return FRegistro->Carregar(p.ID);
    PontoFalha("cancelamento_nfce.tentativa_gravada");
    p = FRegistro->Carregar(p.ID);
    QString xml;
    try {
        xml = (envio ? FGateway->Transmitir(p) : FGateway->Consultar(p)).XML;
    } catch (const std::exception&) {
        // Nothing proven: recorded as an empty answer, so the next step queries.
        xml.clear();
    }
    PontoFalha("cancelamento_nfce.retorno_recebido");
    // Only the raw answer reaches the register, which reads it with its own reader.
    return FRegistro->ConcluirTentativa(p.ID, tentativa, xml, FLeitor.get());
}

QString DescreverRetornoCancelamentoNFCe(const TPedidoCancelamentoNFCe& pedido,
                                         const QList<TTentativaCancelamentoNFCe>& tentativas,
                                         ILeitorRetornoCancelamentoNFCe& leitor) {
    for (const TTentativaCancelamentoNFCe& t : tentativas) {
        // A late answer takes the place of the empty text that recovery stored.
        const QString xml = t.RetornoTardioEm.isValid() ? t.RetornoTardio : t.XMLRetorno;
        if (xml.isEmpty())
            continue;
        const TRetornoCancelamentoSubstituicao r = leitor.Interpretar(pedido, xml, t.Acao == AcaoConsultaCancelamento);
        if (r.CStat != 0 || !r.Mensagem.isEmpty())
            return QStringLiteral("Retorno de ") + t.IniciadaEm.toString(QStringLiteral("dd/MM/yyyy hh:mm")) +
                   QStringLiteral(": ") + QString::number(r.CStat) + QStringLiteral(" - ") + r.Mensagem;
    }
    return QStringLiteral("Nenhum retorno fiscal conclusivo registrado.");
}

} // namespace Kestro::PDV::Fiscal
