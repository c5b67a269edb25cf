#include "foundation/messages/ResumoProcessamento.h"

#include <limits>

#include "foundation/messages/Excecoes.h"

namespace Kestro::PDV::Aplicacao {

void TResumoProcessamento::Incluir(TResultadoItemProcessamento resultado, qint32 quantidade, const QString& descricao) {
    if (quantidade < 0 || qint64(Total) + quantidade > std::numeric_limits<qint32>::max())
        throw Mensagens::EArgumentException(QStringLiteral("Quantidade de processamento invalida."));
    Total += quantidade;
    switch (resultado) {
    case riSucesso: Sucessos += quantidade; break;
    case riAviso: Avisos += quantidade; break;
    case riErro: Erros += quantidade; break;
    }
    if (!descricao.isEmpty()) {
        if (!Ocorrencias.isEmpty()) Ocorrencias += QStringLiteral("\r\n");
        Ocorrencias += descricao;
    }
}

void TResumoProcessamento::Validar() const {
    const bool ok = Total >= 0 && Sucessos >= 0 && Avisos >= 0 && Erros >= 0 &&
                    qint64(Sucessos) + Avisos + Erros == Total;
    if (!ok) throw Mensagens::EArgumentException(QStringLiteral("Contagens do processamento inconsistentes."));
}

} // namespace Kestro::PDV::Aplicacao
