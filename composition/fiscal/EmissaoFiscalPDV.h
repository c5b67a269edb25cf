#pragma once
// The terminal's road from a concluded sale to its NFC-e as the data module
// builds it for each run: the gateway over the interactive NF-e component,
// or, with PDV_VALIDACAO_TRANSPORTES=1 over the synthetic fixture, the
// validation gateway in front of it; the card data of the sale's electronic
// payments; and the emission of the sale over the caller's connection.
//
// Thread: the main thread (the interactive component is its own).
#include <QString>
#include <memory>

#include "foundation/database/Conexao.h"
#include "nfce/emission/GatewayNFCe.h"
#include "nfce/printing/ImpressaoNFCeFireDAC.h"
#include "nfce/queue/emission/EmissaoVendaFireDAC.h"

namespace Kestro::PDV::Vendas {
class TServicoVendas;
}
namespace Kestro::PDV::Fiscal {
class TKacNFe;
}

namespace Kestro::PDV::Composicao {

// The gateway of one run. Raises the fixture's failure when the validation
// mode is asked on anything but the synthetic fixture.
[[nodiscard]] std::shared_ptr<Fiscal::IGatewayNFCe> CriarGatewayNFCePDV(
    const std::shared_ptr<BancoDados::TConexao>& conexao, Fiscal::TKacNFe& componente, const QString& executavel);

// The NFC-e card group of an approved electronic payment of the sale: POS
// payments from their receipt, SiTef ones from their confirmed transaction
// (Homologacao: the NF-e component works in homologation); the other
// electronic means raise "Dados fiscais do cartao TEF indisponivel nesta versao".
[[nodiscard]] Fiscal::TDadosCartaoNFCe DadosCartaoEmissaoPDV(bool homologacao, const QString& venda,
                                                             const Vendas::TPagamentoVenda& pagamento);

// The fiscal store's and the print store's options of the program: the
// Santa Catarina opening stock captured inside each attempt's transaction
// (the stores call it only for keys of that state).
[[nodiscard]] Fiscal::TOpcoesArmazenamentoFiscal OpcoesArmazenamentoFiscalPDV();
[[nodiscard]] Fiscal::TOpcoesImpressaoNFCe OpcoesImpressaoNFCePDV();

// The emission step of the sale's run (its store with OpcoesArmazenamentoFiscalPDV).
[[nodiscard]] std::unique_ptr<Fiscal::TEmissaoVendaFireDAC> CriarEmissaoVendaPDV(
    const std::shared_ptr<BancoDados::TConexao>& conexao, const std::shared_ptr<Vendas::TServicoVendas>& vendas,
    Fiscal::TKacNFe& componente, Fiscal::TCapturarContextoEmissao contexto, const QString& executavel);

} // namespace Kestro::PDV::Composicao
