/*
 * Runs one pass over Qt's pending events, leaving user input queued.
 */
#include "foundation/messages/EventosPendentes.h"

#include <QCoreApplication>

namespace Kestro::Mensagens {

void ProcessarEventosSemEntrada() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

} // namespace Kestro::Mensagens
