/*
 * Checks its arguments alone: nothing is contacted or opened, and an address or path of only
 * spaces counts as empty.
 */
#include "checkout/OperacoesTelaPrincipal.h"

namespace Kestro::PDV::Apresentacao {

bool ImagemProdutoDisponivel(bool utilizaImagemProduto, bool integracaoRetaguarda, const QString& ip,
                             const QString& caminho) {
    return utilizaImagemProduto && integracaoRetaguarda && !ip.trimmed().isEmpty() && !caminho.trimmed().isEmpty();
}

} // namespace Kestro::PDV::Apresentacao
