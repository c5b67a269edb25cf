#pragma once
// A window that waits for work another thread does, without standing still:
// the event loop turns (paints, timers) while the operator's keys and clicks
// wait for it, then reach the window in their order.
//
// Thread: main.
#include <functional>

namespace Kestro::PDV::Apresentacao {

// Runs the event loop without user input until `pronta` holds (asked every
// `intervaloMs` milliseconds); at once when it already does. `pronta` must not raise.
void AguardarSemEntrada(const std::function<bool()>& pronta, int intervaloMs = 5);

} // namespace Kestro::PDV::Apresentacao
