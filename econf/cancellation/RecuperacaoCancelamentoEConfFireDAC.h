#pragma once
// The recovery of a cancellation (event 110751) whose send left the outcome
// unknown, duplicate or interrupted: a classified query proving exactly the
// reserved cancellation registered is written once as a recovery and moves
// the cancellation to REGISTRADO or SEM_VINCULO; a registration already
// known is confirmed or upgraded, never contradicted or downgraded. The flow
// is the recovery's port over the query journal, this store and the
// cancellation journal.
//
// Thread: main; a connection of the caller's own.
#include <memory>

#include "econf/cancellation/CancelamentoEConf.h"
#include "econf/cancellation/ConsultaCancelamentoEConfFireDAC.h"
#include "econf/cancellation/JournalCancelamentoEConf.h"

namespace Kestro::PDV::Fiscal {

class TRecuperacaoCancelamentoEConfFireDAC {
public:
    // EArgumentNilException "Conexao".
    TRecuperacaoCancelamentoEConfFireDAC(std::shared_ptr<BancoDados::TConexao> conexao,
                                         std::shared_ptr<IValidadorPedidoEConf> original,
                                         std::shared_ptr<IValidadorPedidoCancelamentoEConf> validador);
    TRecuperacaoCancelamentoEConf Carregar(const QString& id);
    // A query already applied gives its recovery back; "Recuperacao do
    // cancelamento EConf nao pode rebaixar registro vinculado" and the other
    // refusals write nothing.
    TRecuperacaoCancelamentoEConf Aplicar(const QString& idConsulta);

private:
    std::shared_ptr<BancoDados::TConexao> FConexao;
    TJournalCancelamentoEConf FOrigem;
    TConsultaCancelamentoEConfFireDAC FConsultas;
};

class TFluxoRecuperacaoCancelamentoEConf final : public IFluxoRecuperacaoCancelamentoEConf {
public:
    TFluxoRecuperacaoCancelamentoEConf(std::shared_ptr<BancoDados::TConexao> conexao,
                                       std::shared_ptr<IValidadorPedidoEConf> original,
                                       std::shared_ptr<IValidadorPedidoCancelamentoEConf> validador);
    TConsultaCancelamentoEConf Iniciar(const QString& idTentativa, const QString& idConsulta,
                                       IValidadorXMLCancelamentoEConf* validador) override;
    TConsultaCancelamentoEConf Carregar(const QString& id) override;
    TConsultaCancelamentoEConf Capturar(const QString& id, const QString& xml, const QString& erro) override;
    TConsultaCancelamentoEConf Classificar(const QString& id, ILeitorConsultaCancelamentoEConf* leitor) override;
    TRecuperacaoCancelamentoEConf Aplicar(const QString& idConsulta) override;
    TSituacaoCancelamentoEConf Situacao(const QString& idTentativa) override;

private:
    TConsultaCancelamentoEConfFireDAC FConsultas;
    TRecuperacaoCancelamentoEConfFireDAC FRecuperacoes;
    TJournalCancelamentoEConf FOrigem;
};

} // namespace Kestro::PDV::Fiscal
