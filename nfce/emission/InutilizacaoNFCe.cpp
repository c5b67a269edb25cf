/*
 * Gives each outcome of a voiding request its fixed text, and an empty string for a value outside
 * the enumerators.
 */
#include "nfce/emission/InutilizacaoNFCe.h"

namespace Kestro::PDV::Fiscal {

QString NomeTipoRetornoInutilizacao(TTipoRetornoInutilizacao tipo) {
    switch (tipo) {
    case riDesconhecido: return QStringLiteral("DESCONHECIDO");
    case riHomologado: return QStringLiteral("HOMOLOGADO");
    case riRejeitado: return QStringLiteral("REJEITADO");
    case riNaoEnviado: return QStringLiteral("NAO_ENVIADO");
    }
    return {};
}

} // namespace Kestro::PDV::Fiscal
