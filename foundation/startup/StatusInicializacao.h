#pragma once
// Progress of the program's start-up, shown by the splash: the text of the
// current step and the highest stage reached (0 to 5), plus the editor hook
// that "/CONFIG" opens. Program-wide state; the callbacks run synchronously on
// the thread that reports (the main thread during start-up).
#include <QString>
#include <functional>

namespace Kestro::PDV::Infraestrutura {

class TDtmConexao;

// Stores both callbacks (either may be empty) and resets the stage to 0.
void ConfigurarStatusInicializacao(std::function<void(const QString&)> aoInformar, std::function<void()> aoConcluir);
// Raises the stage to `etapa` when higher, writes "SPLASH " + texto to the
// validation trace and passes the text to the callback.
void InformarStatusInicializacao(const QString& texto, int etapa);
int EtapaStatusInicializacao();
// Calls the conclusion callback (the splash steps aside before a modal editor).
void ConcluirStatusInicializacao();

// "/CONFIG" editor: receives the connection module, answers whether start-up goes on.
using TEditorConfiguracaoInicial = std::function<bool(TDtmConexao&)>;
void ConfigurarEditorConfiguracaoInicial(TEditorConfiguracaoInicial editor);
TEditorConfiguracaoInicial EditorConfiguracaoInicial();

} // namespace Kestro::PDV::Infraestrutura
