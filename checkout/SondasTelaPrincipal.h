#pragma once
// The probes behind the checkout's footer: the back-office server's TCP
// reachability, the network, the receipt printer's status on a short-lived
// clone of the configured printer, and the collection of a finished probe by
// the main thread's timers (a future is never read before it has finished,
// so a timer tick never blocks).
#include <QFuture>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

#include "foundation/core/Excecao.h"
#include "printing/TiposPosPrinter.h"

namespace Kestro::PDV::Impressao {
class TKacPosPrinter;
}

namespace Kestro::PDV::Apresentacao {

// False for a blank host or a port outside 1..65535; otherwise whether a TCP
// connection is made within the time-out; false on any failure. Blocks (any thread).
[[nodiscard]] bool ServidorAcessivel(const QString& host, int porta, int tempoLimiteMs);
// A network interface other than loopback is up and has an address.
[[nodiscard]] bool InternetConectada();
// The computer's name, at most 15 characters; empty when unknown.
[[nodiscard]] QString NomeComputador();

// The footer text of a printer status, first that applies.
[[nodiscard]] QString TextoStatusImpressora(const Impressao::TKacPosPrinterStatus& status);
// A started probe (thread pool) of a clone of the printer: its footer text,
// "Sem resposta" when reading fails.
[[nodiscard]] QFuture<QString> IniciarConsultaStatusPosPrinter(const Impressao::TKacPosPrinter& impressora);
// The printer may be probed without competing with printing.
[[nodiscard]] bool PodeConsultarPosPrinter(const Impressao::TKacPosPrinter& impressora);

// A finished future's value into `valor` (the default and `falha` with the
// message when it failed or was cancelled), the variable emptied: true.
// A running one: false and nothing changes.
template <class T>
bool ColherConsulta(std::optional<QFuture<T>>& consulta, T& valor, const T& padrao,
                    const std::function<void(const QString&)>& falha = {}) {
    if (!consulta) return false;
    if (!consulta->isFinished()) return false;
    try {
        consulta->waitForFinished(); // raises what the task raised (it has finished: no wait)
        if (consulta->isCanceled() || consulta->resultCount() == 0) throw EAbort(QStringLiteral("Consulta cancelada"));
        valor = consulta->result();
    } catch (const std::exception& e) {
        valor = padrao;
        if (falha) falha(MensagemExcecao(e));
    } catch (...) {
        valor = padrao;
        if (falha) falha(QStringLiteral("Falha desconhecida"));
    }
    consulta.reset();
    return true;
}

} // namespace Kestro::PDV::Apresentacao
