/*
 * Runs the emission step once for a sale that is already concluded, over a connection and a sale
 * service of its own. The step is given the service, a gateway around the NF-e component and two
 * callbacks, one for the issuer's context and one for card data. The document is then loaded by
 * the ID in the result, so key and protocol come from the store.
 */
#include "testsupport/fiscal/VendaComercialAutorizada.h"

#include <gtest/gtest.h>

#include "nfce/emission/gateway/GatewayKacNFe.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/queue/emission/EmissaoVendaFireDAC.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/ComponenteNFCeTeste.h"
#include "testsupport/fiscal/VendaNFCeTeste.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

namespace Kestro::Teste {

using namespace PDV;

TNFCeAutorizadaTeste EmitirVendaConcluida(const BancoDados::TParametrosConexao& banco, const QString& venda,
                                          const QString& urlBase, int ultimoNumero,
                                          Fiscal::TSituacaoProcessamentoNFCe esperada,
                                          const std::function<bool(Fiscal::TKacNFe&)>& doTerminal) {
    auto conexao = std::make_shared<BancoDados::TConexao>(banco);
    conexao->Abrir();
    auto servico = std::make_shared<Vendas::TServicoVendas>(std::make_shared<Vendas::TArmazenamentoVendaFireDAC>(
        conexao, Vendas::TValidarNovaVenda{}, nullptr, Vendas::Teste::CadeiaProjecao(true)));
    // The gateway gets this object's address; declared before the emission step, it is destroyed
    // after it.
    Fiscal::TKacNFe nfe;
    // An empty doTerminal and one that answers false both lead to the test configuration, the only
    // place where urlBase is used.
    if (!doTerminal || !doTerminal(nfe))
        ConfigurarComponenteNFCeTeste(nfe, urlBase, 5000, Fiscal::NFe::tzPCN, PastaSchemas());
    Fiscal::TEmissaoVendaFireDAC emissao(
        conexao, servico, std::make_shared<Fiscal::TGatewayKacNFe>(&nfe, Fiscal::DadosEmissaoDoDocumento),
        [ultimoNumero] {
            return Fiscal::TContextoEmissaoVenda::ParaPDV(EmitenteNFCeTeste(), QStringLiteral("1.0.0"), false, 1,
                                                          ultimoNumero);
        },
        [](const QString&, const Vendas::TPagamentoVenda& p) {
            Fiscal::TDadosCartaoNFCe c;
            // Only the ID ties the card data to its payment; the rest is the same for each.
            c.IDPagamento = p.ID;
            c.TipoFiscal = QStringLiteral("03");
            c.Bandeira = QStringLiteral("01");
            c.Autorizacao = QStringLiteral("123456");
            return c;
        });
    const Fiscal::TResultadoProcessamentoNFCe r = emissao.Executar(venda, Fiscal::NovoIdentificadorFiscal());
    // Another outcome fails the test with the emission's message, yet the document is still loaded
    // and returned.
    EXPECT_EQ(r.Situacao, esperada) << r.Mensagem.toStdString();
    const Fiscal::TDocumentoFiscal d = Fiscal::TArmazenamentoFiscalFireDAC(conexao).CarregarDocumento(r.IDDocumento);
    return {d.ID, d.Chave, d.Protocolo};
}

} // namespace Kestro::Teste
