#include "composition/Indisponivel.h"

#include <QSet>
#include <mutex>

#include "foundation/log/RegistroLog.h"

namespace Kestro::PDV::Composicao {

void RegistrarIndisponivel(const QString& servico) {
    static std::mutex trava;
    static QSet<QString> registrados;
    {
        std::lock_guard lock(trava);
        if (registrados.contains(servico)) return;
        registrados.insert(servico);
    }
    Infraestrutura::RegistrarLogPDV(servico + QStringLiteral(" nao faz parte desta versao"),
                                    QStringLiteral("COMPOSICAO"));
}

void RecusarIndisponivel(const QString& operacao) {
    throw EOperacaoIndisponivel(operacao + QStringLiteral(" indisponivel nesta versao"));
}

} // namespace Kestro::PDV::Composicao
