#pragma once
// The supervised correction of a legacy NFC-e issued offline and then
// rejected: the authority is asked again first (an authorisation found ends
// it with nothing changed); only a clean 217 lets a corrected XML under the
// same key replace the coupon's, through the audited restoration, to wait
// for its authorisation and the corrected DANFE. Sale and payments are never
// touched.
//
// Thread: the main thread, with a connection of its own outside any
// transaction and the interactive component behind the gateway.
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

#include "foundation/database/Conexao.h"
#include "nfce/emission/GatewayNFCe.h"
#include "nfce/corrections/CorrecaoTotaisNFCeFireDAC.h"
#include "nfce/corrections/PedidoCorrecaoTotais.h"

namespace Kestro::PDV::Fiscal::Correcoes {

// EArgumentNilException "Dependencias da correcao legada obrigatorias";
// EDocumentoFiscal "Correcao exige conexao livre", "Selecione uma NFC-e
// offline legada rejeitada sem autorizacao ou duplicidade", "Pedido de
// correcao ja registrado com outro contexto ou arquivo", "Cupom mudou antes
// da correcao legada", "Correcao nao pode alterar chave"; the request's and
// the guards' errors. `preparar` builds the corrected XML from the document
// and the coupon's total (the request is the caller's to capture).
[[nodiscard]] TResultadoCorrecaoTotaisNFCe
CorrigirNFCeOfflineLegada(const std::shared_ptr<BancoDados::TConexao>& conexao, const TPedidoCorrecaoTotaisNFCe& pedido,
                          const TDocumentoFiscal& documento, int terminal, const QDateTime& emissao,
                          const std::shared_ptr<IGatewayNFCe>& gateway, const TPrepararCorrecaoTotais& preparar,
                          const std::function<void(const TRetornoFiscal&)>& validarAutorizacao);

// The coupon's correction that is not "SUBSTITUIDO" (its ID), or empty.
[[nodiscard]] QString LocalizarCorrecaoLegada(BancoDados::TConexao& conexao, int terminal, const QString& chave,
                                              const QString& xml, const QDateTime& emissao);

} // namespace Kestro::PDV::Fiscal::Correcoes
