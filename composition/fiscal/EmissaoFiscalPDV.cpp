/*
 * Assembles what a sale needs to become an NFC-e: the gateway, the card data of its payments and
 * the store options. CriarEmissaoVendaPDV joins these pieces into one emission object over the
 * caller's connection. The print options are built apart, for the print store, and differ from the
 * emission's in one argument of the stock capture.
 */
#include "composition/fiscal/EmissaoFiscalPDV.h"

#include "fiscal_files/PosicaoEstoqueSC.h"
#include "nfce/emission/validation/GatewayNFCeValidacao.h"
#include "nfce/regularization/kac/GatewayNFCeComRegularizacao.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "payments/PagamentoPOS.h"
#include "payments/ValidacaoTransportes.h"
#include "payments/tef/CartaoSiTefNFCe.h"

namespace Kestro::PDV::Composicao {

using namespace Fiscal;

// The real gateway is built in both cases. In simulated mode it is handed, with the fixture, to
// the validation gateway, so callers hold the same interface either way.
std::shared_ptr<IGatewayNFCe> CriarGatewayNFCePDV(const std::shared_ptr<BancoDados::TConexao>& conexao,
                                                  TKacNFe& componente, const QString& executavel) {
    auto real = std::make_shared<TGatewayNFCeComRegularizacao>(componente);
    if (!Pagamentos::TransportesSimulados(conexao.get(), executavel))
        return real;
    return std::make_shared<TGatewayNFCeValidacao>(
        std::make_shared<Pagamentos::TFixtureValidacaoTransportes>(conexao, executavel), real, &componente);
}

// `homologacao` matters only for SiTef; a POS payment gives the same data in both environments.
// Any other means raises instead of returning an empty card group.
TDadosCartaoNFCe DadosCartaoEmissaoPDV(bool homologacao, const QString& venda,
                                       const Vendas::TPagamentoVenda& pagamento) {
    if (pagamento.Meio == Vendas::TMeioPagamentoVenda::mpPOS)
        return Pagamentos::DadosCartaoPOSNFCe(pagamento);
    if (pagamento.Meio == Vendas::TMeioPagamentoVenda::mpSiTef)
        return TEF::DadosCartaoSiTefNFCe(venda, pagamento, homologacao);
    throw EInvalidOpException(QStringLiteral("Dados fiscais do cartao TEF indisponivel nesta versao"));
}

TOpcoesArmazenamentoFiscal OpcoesArmazenamentoFiscalPDV() {
    TOpcoesArmazenamentoFiscal o;
    // The capture runs on the unit of work's own connection and transaction, so it belongs to the
    // same transaction as the attempt. Its result is discarded, but an exception leaves the
    // closure and reaches the store.
    o.CapturarEstoqueSC = [](Vendas::TUnidadeTrabalho& u, const QString& tentativa) {
        (void)TPosicaoEstoqueSCFireDAC(&u.Conexao()).CapturarTentativaNoSnapshot(u.Transacao(), tentativa, false);
    };
    return o;
}

TOpcoesImpressaoNFCe OpcoesImpressaoNFCePDV() {
    TOpcoesImpressaoNFCe o;
    // Same capture as for emission, with the last argument true instead of false; keep the two
    // apart when changing either.
    o.CapturarEstoqueImpressaoSC = [](Vendas::TUnidadeTrabalho& u, const QString& tentativa) {
        (void)TPosicaoEstoqueSCFireDAC(&u.Conexao()).CapturarTentativaNoSnapshot(u.Transacao(), tentativa, true);
    };
    return o;
}

std::unique_ptr<TEmissaoVendaFireDAC> CriarEmissaoVendaPDV(const std::shared_ptr<BancoDados::TConexao>& conexao,
                                                            const std::shared_ptr<Vendas::TServicoVendas>& vendas,
                                                            TKacNFe& componente, TCapturarContextoEmissao contexto,
                                                            const QString& executavel) {
    // The environment of the component the emission runs on, read at each payment.
    TKacNFe* nfe = &componente;
    // The closure keeps a plain pointer to the component, so the component must outlive the
    // returned object. Reading the environment inside the closure means that a reconfiguration
    // between two payments is seen by the second one.
    return std::make_unique<TEmissaoVendaFireDAC>(
        conexao, vendas, CriarGatewayNFCePDV(conexao, componente, executavel), std::move(contexto),
        [nfe](const QString& venda, const Vendas::TPagamentoVenda& pagamento) {
            return DadosCartaoEmissaoPDV(nfe->Configuracoes().WebServices().Ambiente == NFe::taHomologacao, venda,
                                         pagamento);
        },
        OpcoesArmazenamentoFiscalPDV());
}

} // namespace Kestro::PDV::Composicao
