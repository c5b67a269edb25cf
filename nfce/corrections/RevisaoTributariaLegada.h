#pragma once
// The data module's pieces of the tax review of rejected NFC-e: the fiscal
// document a legacy coupon's regularisation works on, and the evidence of a
// card-data examination. No database, no component.
#include <QString>

#include "nfce/emission/DocumentosFiscais.h"
#include "nfce/legacy/CupomLegado.h"

namespace Kestro::PDV::Fiscal::Correcoes {

// The coupon as a rejected document of the establishment and environment.
// EDocumentoFiscal "Regularizacao exige cupom rejeitado, sem protocolo e com
// numero e serie comprovados", "A regularizacao pertence ao terminal de
// origem do cupom", "Confira a modalidade de emissao do cupom".
TDocumentoFiscal DocumentoParaRevisaoTributariaLegada(const TCupomLegadoConsulta& cupom, int terminal,
                                                      const QString& cnpj, int ambiente);

// SHA-256 (lower-case hex) of the prepared XML followed by the examination text.
[[nodiscard]] QString EvidenciaPagamento392(const QString& xmlPreparado, const QString& exame);

} // namespace Kestro::PDV::Fiscal::Correcoes
