/*
 * Runs a closing step and turns its exceptions into a log line through Registrar, so nothing
 * leaves either noexcept function.
 */
#include "foundation/log/AoSair.h"

#include <exception>

#include "foundation/core/Excecao.h"
#include "foundation/log/RegistroLog.h"

namespace Kestro::PDV::Infraestrutura {

namespace {

void Registrar(const char* onde, const QString& falha) noexcept {
    try {
        RegistrarLogPDV(QStringLiteral("Falha ao encerrar %1: %2").arg(QString::fromUtf8(onde), falha));
    } catch (...) {
        // Without a log there is nowhere left to tell it.
    }
}

} // namespace

void ExecutarAoSair(const char* onde, const std::function<void()>& passo) noexcept {
    try {
        // An empty function is skipped silently; calling it would throw and log a failure that
        // never happened.
        if (passo) passo();
    } catch (const std::exception& e) {
        // Building the message may itself throw, and an exception leaving this function would end
        // the program.
        try {
            Registrar(onde, NomeClasseExcecao(e) + QStringLiteral(" - ") + MensagemExcecao(e));
        } catch (...) {
            Registrar(onde, QStringLiteral("excecao sem texto"));
        }
    } catch (...) {
        Registrar(onde, QStringLiteral("excecao desconhecida"));
    }
}

} // namespace Kestro::PDV::Infraestrutura
