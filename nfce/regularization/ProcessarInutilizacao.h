#pragma once
// The voiding of a replaced number under the lease of the sale's queue row:
// a fresh protocol query of the original must prove again that the number
// was never used (217, or 206 for a repetition), then the prepared voiding
// XML is sent once per attempt and its outcome recorded. An open outcome is
// never resent blindly: each repetition comes after its own query.
//
// Thread: the emission step's, with its own connection and no open
// transaction. Blocks on the database and the network.
#include <QString>
#include <functional>
#include <memory>

#include "foundation/database/Conexao.h"
#include "nfce/emission/GatewayNFCe.h"
#include "nfce/emission/InutilizacaoNFCe.h"
#include "nfce/queue/ProcessarNFCe.h"

namespace Kestro::PDV::Fiscal {

class TProcessarInutilizacao {
public:
    // EArgumentNilException "Dependencias da inutilizacao" when one is missing.
    TProcessarInutilizacao(std::shared_ptr<IArmazenamentoFiscal> fiscal,
                           std::shared_ptr<IArmazenamentoInutilizacaoNFCe> armazenamento,
                           std::shared_ptr<IGatewayNFCe> consulta, std::shared_ptr<IGatewayInutilizacaoNFCe> gateway,
                           std::function<QString()> gerarIdentidade);

    // `somenteConsulta`: the run may query but must not send.
    [[nodiscard]] TResultadoProcessamentoInutilizacao Executar(const QString& pendencia, const QString& original,
                                                               const QString& trabalhador, bool somenteConsulta);

    static constexpr int SegundosReserva = 300;

private:
    std::shared_ptr<IArmazenamentoFiscal> FFiscal;
    std::shared_ptr<IArmazenamentoInutilizacaoNFCe> FArmazenamento;
    std::shared_ptr<IGatewayNFCe> FConsulta;
    std::shared_ptr<IGatewayInutilizacaoNFCe> FGateway;
    std::function<QString()> FGerarIdentidade;
};

// Finishes a sale whose main document is an authorised offline substitute
// with a voiding or dispensed decision of its original. False when the sale
// is none of this step's business (the caller goes on); true with
// `resultado` filled. `gateway` is asked for IGatewayInutilizacaoNFCe.
[[nodiscard]] bool RegularizarInutilizacaoOriginal(const std::shared_ptr<BancoDados::TConexao>& conexao,
                                                   const std::shared_ptr<IArmazenamentoFiscal>& fiscal,
                                                   const std::shared_ptr<IGatewayNFCe>& gateway,
                                                   const TDocumentoFiscal& documento, const QString& trabalhador,
                                                   bool somenteConsulta, TResultadoProcessamentoNFCe& resultado);

} // namespace Kestro::PDV::Fiscal
