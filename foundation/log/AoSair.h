#pragma once
// The closing step of a scope that must run however the scope ends: ending a
// wait window, clearing a component's documents, restoring a flag or a
// setting. Such a step runs in a guard's destructor, where an exception ends
// the program, and it often calls what the compiler cannot see into (a
// closure, another unit), so its failure is written to the program's log and
// goes no further. A step whose failure the operator must see (a reload, a
// refresh that reads the database) does not belong here: it runs after the
// scope's work, outside any destructor.
//
//   ~TFim() { Infraestrutura::ExecutarAoSair("espera da manutencao", [this] { ConcluirEspera(Id); }); }
#include <functional>

namespace Kestro::PDV::Infraestrutura {

// Runs `passo`; a failure is logged as "Falha ao encerrar <onde>: <classe> - <mensagem>". Any thread.
void ExecutarAoSair(const char* onde, const std::function<void()>& passo) noexcept;

} // namespace Kestro::PDV::Infraestrutura
