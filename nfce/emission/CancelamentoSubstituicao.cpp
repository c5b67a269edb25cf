/*
 * Turns a cancellation outcome into its fixed upper-case name; a value outside the enumeration
 * passes the switch and gives a null QString.
 */
#include "nfce/emission/CancelamentoSubstituicao.h"

namespace Kestro::PDV::Fiscal {

QString NomeTipoRetornoCancelamento(TTipoRetornoCancelamento tipo) {
    switch (tipo) {
    case rcDesconhecido: return QStringLiteral("DESCONHECIDO");
    case rcConfirmado: return QStringLiteral("CONFIRMADO");
    case rcRejeitado: return QStringLiteral("REJEITADO");
    case rcNaoEnviado: return QStringLiteral("NAO_ENVIADO");
    }
    return {};
}

} // namespace Kestro::PDV::Fiscal
