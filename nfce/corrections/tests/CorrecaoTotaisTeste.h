#pragma once
// The operator's totals correction of a sale as the maintenance screen's
// dialog runs it through the data module: a new request for the sale's
// rejected document by the sale's operator with the reason typed, the
// corrected XML recalculated from the sale's items on an NF-e component of
// its own pointed at the SEFAZ simulator.
#include <QString>
#include <functional>
#include <memory>

#include "nfce/corrections/CorrecaoTotaisNFCeFireDAC.h"
#include "nfce/corrections/PreparacaoXMLCorrigido.h"
#include "nfce/emission/gateway/GatewayKacNFe.h"
#include "nfce/queue/emission/EmissaoVendaFireDAC.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "sale/store/ArmazenamentoVendaFireDAC.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/ComponenteNFCeTeste.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

namespace Kestro::PDV::Fiscal::Teste {

inline const QString MotivoCorrecaoTotais = QStringLiteral("Total do XML divergente dos itens da venda");

class TCorrecaoTotaisOperador {
public:
    // `url`: the simulator's address without its service path; `doTerminal`,
    // when given, configures the component instead (a fiscal terminal's row)
    // when it answers true.
    TCorrecaoTotaisOperador(const QString& url, const QString& pastaDocumentos,
                            const std::function<bool(TKacNFe&)>& doTerminal = {}) {
        if (!doTerminal || !doTerminal(FComponente))
            Kestro::Teste::ConfigurarComponenteNFCeTeste(FComponente, url, 3000, NFe::tzPCN,
                                                         Kestro::Teste::PastaSchemas());
        FComponente.Configuracoes().Arquivos().PathNFe = pastaDocumentos;
        FGateway = std::make_shared<TGatewayKacNFe>(&FComponente, DadosEmissaoDoDocumento);
    }
    // "Recalcular totais", confirmed and authorised.
    Correcoes::TResultadoCorrecaoTotaisNFCe Corrigir(const std::shared_ptr<BancoDados::TConexao>& conexao,
                                                     const QString& venda, const QString& documento) {
        auto vendas = std::make_shared<Vendas::TServicoVendas>(std::make_shared<Vendas::TArmazenamentoVendaFireDAC>(
            conexao, Vendas::TValidarNovaVenda{}, nullptr, Vendas::Teste::CadeiaProjecao(true)));
        Correcoes::TPedidoCorrecaoTotaisNFCe pedido =
            Correcoes::TPedidoCorrecaoTotaisNFCe::CriarComercial(venda, documento, Vendas::Teste::Operador);
        pedido.Motivo = MotivoCorrecaoTotais;
        // The data module clears the interactive component before and after.
        FComponente.NotasFiscais().Clear();
        struct TLimpar {
            TKacNFe& C;
            ~TLimpar() { C.NotasFiscais().Clear(); }
        } limpar{FComponente};
        return Correcoes::TCorrecaoTotaisNFCeFireDAC(conexao, vendas, FGateway,
                                                     [this](const TDocumentoFiscal& d, Currency total) {
                                                         return Correcoes::PrepararCorrecaoXML(&FComponente, d, {},
                                                                                               total);
                                                     })
            .Executar(pedido);
    }

private:
    TKacNFe FComponente;
    std::shared_ptr<TGatewayKacNFe> FGateway;
};

} // namespace Kestro::PDV::Fiscal::Teste
