#include "foundation/core/Excecao.h"

namespace Kestro {

Exception::Exception(const QString& mensagem)
    : std::runtime_error(mensagem.toStdString()), FMensagem(mensagem) {}

QString MensagemExcecao(const std::exception& e) {
    if (const auto* k = dynamic_cast<const Exception*>(&e)) return k->Mensagem();
    return QString::fromUtf8(e.what());
}

} // namespace Kestro
