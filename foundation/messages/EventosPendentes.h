#pragma once
// Lets a busy routine on the main thread paint and run what is pending
// (timers, sockets, window changes) without handing out the operator's keys
// and clicks: they stay queued, in order, for the event loop. A key taken in
// the middle of the routine would reach a window that is disabled, blocked by
// a wait or about to clear its field, and be lost (a scanner's first digits
// right after a dialog closes, Ctrl+X right after a sale ends).
namespace Kestro::Mensagens {

// Main thread.
void ProcessarEventosSemEntrada();

} // namespace Kestro::Mensagens
