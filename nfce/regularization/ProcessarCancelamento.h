#pragma once
// The settlement of a sale left with two authorised NFC-e by offline
// contingency: the original is withdrawn by the cancellation-by-substitution
// event (110112) once the substitute's offline print is confirmed; and the
// preparation of the voiding XML of a replaced number that must be voided.
//
// Thread: the emission step's, with its own connection and no open
// transaction. Blocks on the database and the network.
#include <QString>
#include <functional>
#include <memory>

#include "foundation/database/Conexao.h"
#include "nfce/emission/CancelamentoSubstituicao.h"
#include "nfce/emission/GatewayNFCe.h"
#include "nfce/queue/ProcessarNFCe.h"

namespace Kestro::PDV::Fiscal {

enum class TSituacaoCancelamento {
    scOcupado,    // no lease; nothing done
    scConfirmado, // the original is cancelled and the pendency concluded
    scAguardando, // the pendency waits for a later step
    scIntervencao,
};
using enum TSituacaoCancelamento;

struct TResultadoProcessamentoCancelamento {
    TSituacaoCancelamento Situacao = scOcupado;
    QString Mensagem;
};

// One step of a cancellation by substitution under the pendency's lease:
// send the event (PREPARADO) or query it (TRANSMITINDO, DESCONHECIDO).
class TProcessarCancelamento {
public:
    // EArgumentNilException "Dependencias do cancelamento".
    TProcessarCancelamento(std::shared_ptr<IArmazenamentoFiscal> fiscal,
                           std::shared_ptr<IArmazenamentoTentativasCancelamento> tentativas,
                           std::shared_ptr<IGatewayCancelamentoSubstituicao> gateway,
                           std::function<QString()> gerarIdentidade);

    [[nodiscard]] TResultadoProcessamentoCancelamento Executar(const QString& pendencia, const QString& original,
                                                               const QString& trabalhador, bool somenteConsulta);

    static constexpr int SegundosReserva = 300;

private:
    std::shared_ptr<IArmazenamentoFiscal> FFiscal;
    std::shared_ptr<IArmazenamentoTentativasCancelamento> FTentativas;
    std::shared_ptr<IGatewayCancelamentoSubstituicao> FGateway;
    std::function<QString()> FGerarIdentidade;
};

// When the sale's current document is an authorised offline substitute of an
// original: queries first while the original's outcome is open, else creates
// and prepares the request and runs one step. False when it does not apply.
[[nodiscard]] bool RegularizarCancelamentoSubstituicao(const std::shared_ptr<BancoDados::TConexao>& conexao,
                                                       const std::shared_ptr<IArmazenamentoFiscal>& fiscal,
                                                       const std::shared_ptr<IGatewayNFCe>& gateway,
                                                       TResultadoProcessamentoNFCe& resultado, bool somenteConsulta,
                                                       const QString& trabalhador, const TDocumentoFiscal& documento);

// Prepares and stores the voiding XML of the document's PENDENTE decision
// when the gateway offers IPrepararInutilizacaoNFCe and no worker holds the
// row; a failure sends the pendency to intervention with its reason and is
// raised again. EDocumentoFiscal "Preparacao exige conexao sem transacao".
void PrepararInutilizacaoPendente(const std::shared_ptr<BancoDados::TConexao>& conexao,
                                  const std::shared_ptr<IGatewayNFCe>& gateway, const QString& idDocumento);

} // namespace Kestro::PDV::Fiscal
