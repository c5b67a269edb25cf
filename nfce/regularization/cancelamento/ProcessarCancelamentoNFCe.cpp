#include "nfce/regularization/cancelamento/ProcessarCancelamentoNFCe.h"

#include <QUuid>

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Fiscal {

namespace E = EstadoCancelamentoNFCe;

TProcessadorCancelamentoNFCe::TProcessadorCancelamentoNFCe(std::shared_ptr<IRegistroCancelamentoNFCe> registro,
                                                           std::shared_ptr<IPrepararCancelamentoNFCe> preparar,
                                                           std::shared_ptr<IGatewayCancelamentoNFCe> gateway,
                                                           std::shared_ptr<ILeitorRetornoCancelamentoNFCe> leitor)
    : FRegistro(std::move(registro)), FPreparar(std::move(preparar)), FGateway(std::move(gateway)),
      FLeitor(std::move(leitor)) {
    if (!FRegistro || !FPreparar || !FGateway || !FLeitor)
        throw EArgumentNilException(QStringLiteral("Registro, preparacao, gateway e leitor"));
}

TPedidoCancelamentoNFCe TProcessadorCancelamentoNFCe::Processar(const QString& id) {
    TPedidoCancelamentoNFCe p = FRegistro->Carregar(id);
    if (p.Estado == E::Solicitado)
        p = FRegistro->Preparar(p.ID, FPreparar->Preparar(p), FGateway.get());
    if (p.Estado == E::Transmitindo) {
        for (const TTentativaCancelamentoNFCe& t : FRegistro->ListarTentativas(p.ID, 500))
            if (!t.ConcluidaEm.isValid())
                (void)FRegistro->RecuperarTentativa(p.ID, t.ID);
        p = FRegistro->Carregar(p.ID);
    }
    for (const TTentativaCancelamentoNFCe& t : FRegistro->ListarTentativas(p.ID, 500))
        if (t.RetornoTardioEm.isValid() && !t.ReconciliadaEm.isValid())
            (void)FRegistro->ReconciliarRetornoTardio(p.ID, t.ID, FLeitor.get());
    p = FRegistro->Carregar(p.ID);
    if (p.Estado == E::Confirmado)
        return FRegistro->PublicarConfirmacao(p.ID, FLeitor.get());
    if (p.Estado != E::Preparado && p.Estado != E::Desconhecido)
        return p;
    const bool envio = p.Estado == E::Preparado;
    FGateway->Validar(p);
    const QString tentativa = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (!FRegistro->IniciarTentativa(p.ID, tentativa,
                                     envio ? QString(AcaoEnvioCancelamento) : QString(AcaoConsultaCancelamento),
                                     ReservaTentativaCancelamentoNFCe))
        return FRegistro->Carregar(p.ID);
    QString xml;
    try {
        xml = (envio ? FGateway->Transmitir(p) : FGateway->Consultar(p)).XML;
    } catch (const std::exception&) {
        // Nothing proven: recorded as an empty answer, so the next step queries.
        xml.clear();
    }
    return FRegistro->ConcluirTentativa(p.ID, tentativa, xml, FLeitor.get());
}

} // namespace Kestro::PDV::Fiscal
