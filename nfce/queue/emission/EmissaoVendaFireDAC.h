#pragma once
// TEmissaoVendaFireDAC: the emission step of one concluded sale. Given the
// sale it finds its queue row and current fiscal document, checks that sale,
// row and document still agree, captures the emission context and the card
// data when the document must be built, seeds the number counter, chooses
// normal or offline emission and runs the processing of one NFC-e as often as
// one step needs: a send, an immediate query after a failed send, an offline
// substitute after a failed query. A sale of the integration web service
// never goes offline.
//
// Thread: the caller's, with the caller's connection (it must have no open
// transaction). Rule violations are EDocumentoFiscal; store and gateway
// exceptions pass unchanged. No queue row is released here: the processing
// releases what it leased.
#include <QString>
#include <functional>
#include <memory>

#include "foundation/database/Conexao.h"
#include "nfce/emission/GatewayNFCe.h"
#include "nfce/emission/context/DadosEmissaoNFCe.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/queue/ProcessarNFCe.h"

namespace Kestro::PDV::Vendas {
class TServicoVendas;
}

namespace Kestro::PDV::Fiscal {

class TArmazenamentoFiscalFireDAC;

// The card data of an approved electronic payment of the sale (its ID first).
using TCapturarCartaoEmissao = std::function<TDadosCartaoNFCe(const QString& venda, const Vendas::TPagamentoVenda&)>;

class TEmissaoVendaFireDAC {
public:
    // EArgumentNilException "Dependencias da emissao comercial obrigatorias".
    TEmissaoVendaFireDAC(std::shared_ptr<BancoDados::TConexao> conexao, std::shared_ptr<Vendas::TServicoVendas> vendas,
                         std::shared_ptr<IGatewayNFCe> gateway, TCapturarContextoEmissao contexto,
                         TCapturarCartaoEmissao cartao, TOpcoesArmazenamentoFiscal opcoesArmazenamento = {});
    ~TEmissaoVendaFireDAC();

    [[nodiscard]] TResultadoProcessamentoNFCe Executar(const QString& venda, const QString& trabalhador,
                                                       bool somenteConsulta = false,
                                                       bool regularizarSelecionada = false,
                                                       bool recomporXMLAusente = false,
                                                       TPrepararReassinaturaNFCe prepararReassinatura = {});

    // Seconds until a query after an open outcome.
    static constexpr int IntervaloReconsulta = 30;
    // The reason an offline period opened by a failed query starts with.
    static constexpr char MotivoContingencia[] = "Problemas tecnicos de comunicacao com a SEFAZ: ";

private:
    struct TPendencia;
    TResultadoProcessamentoNFCe ProcessarPedido(TPedidoProcessamentoNFCe pedido, int terminal);
    TResultadoProcessamentoNFCe Processar(const TPedidoProcessamentoNFCe& pedido);
    void AnteciparConsulta(const QString& pendencia, const QString& documento);
    // True for a normal document whose send was refused into contingency
    // (108, 109) and which, still open, has no offline substitute yet.
    [[nodiscard]] bool ContingenciaInterrompida(const QString& documento);
    // Records the cancellation by substitution the row's pair of authorised
    // NFC-e owes and prepares its event when the gateway can.
    void SolicitarCancelamentoSubstituicao(const QString& pendencia, const QString& original);

    std::shared_ptr<BancoDados::TConexao> FConexao;
    std::shared_ptr<Vendas::TServicoVendas> FVendas;
    std::shared_ptr<TArmazenamentoFiscalFireDAC> FFiscal;
    std::shared_ptr<IGatewayNFCe> FGateway;
    TCapturarContextoEmissao FContexto;
    TCapturarCartaoEmissao FCartao;
};

// The emission data of a stored document for the gateway: its fiscal context
// decoded and proved to be the reserved sale's ("Contexto fiscal pertence a
// outra venda" otherwise, as EPreparacaoNFCe).
[[nodiscard]] TDadosEmissaoNFCe DadosEmissaoDoDocumento(const TDocumentoFiscal& documento);

} // namespace Kestro::PDV::Fiscal
