#include "foundation/core/Excecao.h"

namespace Kestro {

Exception::Exception(const QString& mensagem)
    : std::runtime_error(mensagem.toStdString()), FMensagem(mensagem) {}

} // namespace Kestro
