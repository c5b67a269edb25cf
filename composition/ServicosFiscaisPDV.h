#pragma once
// The NFC-e emission subsystem as the central PDV module takes it: the
// configuration of its two NF-e components from the terminal's rows (the
// interactive one, then the fiscal queue's as its copy), with the secret
// columns opened through the installation's credentials; the certificate
// check when a sale is opened; the numbering of the offline switch.
#include <memory>

#include "composition/ServicosExternosPDV.h"
#include "composition/fiscal/ProcessamentoNFCeComercial.h"
#include "composition/fiscal/VerificacoesFiscaisVenda.h"
#include "nfce/queue/ExecutorFila.h"
#include "nfce/corrections/RevisaoTributariaNFCe.h"
#include "nfce/legacy/OperacoesNFCeLegada.h"

namespace Kestro::PDV::Configuracao {
class TConfigFile;
}

namespace Kestro::PDV::Composicao {

// ServicosExternosPadrao with the NFC-e configuration of this build. `config`
// (null: the program's global one) must outlive the module.
[[nodiscard]] TServicosExternosPDV ServicosExternosNFCe(Configuracao::TConfigFile* config = nullptr);

// The sale's fiscal checks over the module's records and components; the
// module must outlive it.
[[nodiscard]] std::unique_ptr<TVerificacoesFiscaisVenda> CriarVerificacoesFiscais(TDtmPDV& pdv);

// The module's commercial NFC-e processing (emission and query of a sale
// through the emission of a sale over its connection, sale service and
// interactive component), on the module's busy flags.
[[nodiscard]] std::unique_ptr<TProcessamentoNFCeComercial> CriarProcessamentoNFCe(
    TDtmPDV& pdv, Fiscal::TProcessamentoFiscalEmAndamento& andamento);

// A new open connection of the module's persistence with its session key.
[[nodiscard]] std::shared_ptr<BancoDados::TConexao> NovaConexaoPDV(TDtmPDV& pdv);

// The taxation correction's reads of a legacy coupon on the connection: its
// item CFOPs (read with lock, in item order) and a product's NCM or CEST.
[[nodiscard]] Fiscal::Correcoes::TOperacoesCorrecaoTributaria
OperacoesTributariasCupomLegado(BancoDados::TConexao& conexao, const Fiscal::TDocumentoFiscal& documento, int terminal,
                                const QDateTime& emissao);

// The module's legacy NFC-e operations over its interactive component, its
// connections and its terminal (the module must outlive them). What this
// build lacks stays empty: the operation that needs it raises "<operacao>
// indisponivel nesta versao".
[[nodiscard]] Fiscal::TDependenciasNFCeLegada DependenciasNFCeLegada(TDtmPDV& pdv);

// The fiscal cycle's legacy offline step for TExecutorFila, over the queue's
// NF-e component (the scheduler's thread) for the emission context's issuer,
// the environment from the component; the queue cursor lives as long as the
// returned step. Never touches the main thread's connection or widgets.
[[nodiscard]] Fiscal::TProcessarLegadoFila ProcessamentoLegadoFilaPDV(Fiscal::TKacNFe& componente,
                                                                      const QString& cnpjEmitente);

} // namespace Kestro::PDV::Composicao
