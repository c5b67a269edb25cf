#pragma once
// What the program does with a subsystem that is not part of this build: a
// module or service the program calls by itself (at start-up, on a timer, at
// shutdown) does nothing and leaves one log line per service; an operation an
// operator starts is refused with "<operação> indisponivel nesta versao".
// Never a silent success. Any thread.
#include <QString>

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Composicao {

// An operation refused because its subsystem is missing from this version.
KESTRO_DECLARAR_EXCECAO(EOperacaoIndisponivel, EInvalidOpException);

// Logs "<servico> nao faz parte desta versao" the first time a service is
// named in the process; later calls with the same name log nothing.
void RegistrarIndisponivel(const QString& servico);
// Logs the line the first time it is given in the process (a service of this
// version that the settings leave off, which is no missing part).
void RegistrarUmaVez(const QString& linha);

// Raises EOperacaoIndisponivel "<operacao> indisponivel nesta versao".
[[noreturn]] void RecusarIndisponivel(const QString& operacao);

} // namespace Kestro::PDV::Composicao
