#pragma once
// The recovery of a send of event 110750 whose outcome is unknown,
// duplicate or interrupted: a classified query that proves exactly the
// reserved event registered is written once as a recovery and moves the
// request to REGISTRADO or SEM_VINCULO; a registration already known is
// confirmed or upgraded, never contradicted or downgraded. The recovery
// flow is its port over the query journal, this store and the request store.
//
// Thread: main; a connection of the caller's own.
#include <memory>

#include "econf/EConf.h"
#include "econf/journal/ConsultaEConfFireDAC.h"
#include "econf/journal/EConfFireDAC.h"

namespace Kestro::PDV::Fiscal {

class TRecuperacaoEConfFireDAC {
public:
    // EArgumentNilException "Conexao".
    TRecuperacaoEConfFireDAC(std::shared_ptr<BancoDados::TConexao> conexao,
                             std::shared_ptr<IValidadorPedidoEConf> validador);
    TRecuperacaoEConf Carregar(const QString& id);
    // "Consulta EConf ainda nao comprova registro para recuperar", "Situacao
    // fiscal EConf exige conciliacao propria antes de recuperar", "Protocolo
    // da consulta EConf diverge do registro preservado", "Recuperacao EConf
    // nao pode rebaixar registro vinculado"; a query already applied gives
    // its recovery back.
    TRecuperacaoEConf Aplicar(const QString& idConsulta);

private:
    std::shared_ptr<BancoDados::TConexao> FConexao;
    TRegistroEConfFireDAC FOrigem;
    TRegistroConsultaEConfFireDAC FConsultas;
};

class TFluxoRecuperacaoEConfFireDAC final : public IFluxoRecuperacaoEConf {
public:
    TFluxoRecuperacaoEConfFireDAC(std::shared_ptr<BancoDados::TConexao> conexao,
                                  std::shared_ptr<IValidadorPedidoEConf> validador);
    TConsultaEConf Iniciar(const QString& idTentativa, const QString& idConsulta,
                           IValidadorXMLEConf* validador) override;
    TConsultaEConf Carregar(const QString& id) override;
    TConsultaEConf Capturar(const QString& id, const QString& xml, const QString& erro) override;
    TConsultaEConf Classificar(const QString& id, ILeitorConsultaEConf* leitor) override;
    TRecuperacaoEConf Aplicar(const QString& idConsulta) override;
    TSituacaoEConf Situacao(const QString& idTentativa) override;

private:
    TRegistroConsultaEConfFireDAC FConsultas;
    TRecuperacaoEConfFireDAC FRecuperacoes;
    TRegistroEConfFireDAC FOrigem;
};

} // namespace Kestro::PDV::Fiscal
