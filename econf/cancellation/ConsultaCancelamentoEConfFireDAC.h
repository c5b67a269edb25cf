#pragma once
// The journal of the queries of a cancellation's send attempt (event
// 110751): a query is committed as started before the authority is asked,
// its raw answer captured before anything reads it, then classified. A
// query proves a registration or nothing, never a rejection, and never
// allows a second send. A cancellation has at most one open query.
//
// Thread: main; a connection of the caller's own.
#include <memory>

#include "econf/cancellation/CancelamentoEConf.h"
#include "econf/cancellation/JournalCancelamentoEConf.h"

namespace Kestro::PDV::Fiscal {

class TConsultaCancelamentoEConfFireDAC {
public:
    // EArgumentNilException "Conexao".
    TConsultaCancelamentoEConfFireDAC(std::shared_ptr<BancoDados::TConexao> conexao,
                                      std::shared_ptr<IValidadorPedidoEConf> original,
                                      std::shared_ptr<IValidadorPedidoCancelamentoEConf> validador);

    // "Consulta de cancelamento EConf ja iniciada ou pendente; recuperar
    // evidencia antes de outra consulta" for a used identifier or an open query.
    TConsultaCancelamentoEConf Iniciar(const QString& idTentativa, const QString& idConsulta,
                                       IValidadorXMLCancelamentoEConf* validador);
    TConsultaCancelamentoEConf Carregar(const QString& id);
    // A writing transaction locks the original request and the cancellation.
    TConsultaCancelamentoEConf CarregarNaTransacao(BancoDados::TTransacao& tx, const QString& id);
    // The same texts again are harmless; others "Consulta de cancelamento EConf
    // ja possui outra resposta preservada".
    TConsultaCancelamentoEConf Capturar(const QString& id, const QString& xml, const QString& erro);
    // EArgumentException "Consulta de cancelamento EConf nao comprova rejeicao
    // ou autoriza reenvio" for a reader answering a rejection or a duplicate.
    TConsultaCancelamentoEConf Classificar(const QString& id, ILeitorConsultaCancelamentoEConf* leitor);

private:
    std::shared_ptr<BancoDados::TConexao> FConexao;
    TJournalCancelamentoEConf FOrigem;
};

} // namespace Kestro::PDV::Fiscal
