/*
 * Logs a given line once per process and refuses operations by exception; RegistrarIndisponivel
 * goes through RegistrarUmaVez, so both draw on the same set of lines already seen.
 */
#include "composition/Indisponivel.h"

#include <QSet>
#include <mutex>

#include "foundation/log/RegistroLog.h"

namespace Kestro::PDV::Composicao {

void RegistrarUmaVez(const QString& linha) {
    static std::mutex trava;
    static QSet<QString> registrados;
    {
        // The lock covers lookup and insert together; the log is written after it is released.
        std::lock_guard lock(trava);
        if (registrados.contains(linha)) return;
        registrados.insert(linha);
    }
    Infraestrutura::RegistrarLogPDV(linha, QStringLiteral("COMPOSICAO"));
}

void RegistrarIndisponivel(const QString& servico) {
    RegistrarUmaVez(servico + QStringLiteral(" nao faz parte desta versao"));
}

void RecusarIndisponivel(const QString& operacao) {
    throw EOperacaoIndisponivel(operacao + QStringLiteral(" indisponivel nesta versao"));
}

} // namespace Kestro::PDV::Composicao
