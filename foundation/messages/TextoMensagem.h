#pragma once
// How the text of a simple dialog or wait is split for display: details from
// "Detalhes:", <br> tags as lines, a blank line separating the guidance.
#include <QString>

namespace Kestro::Mensagens {

struct TTextoMensagem {
    QString Descricao;
    QString TituloOrientacao;
    QString TextoOrientacao;
    QString Detalhes;  // starts with "Detalhes:" when present
};

TTextoMensagem DividirTextoMensagem(const QString& texto);

// State line of an operation wait: "Decorrido %ds", plus " - restante estimado
// %ds" while 0 < progresso < total (elapsed x remaining / done, halves to even).
QString TextoTempoEspera(qint64 decorridoMs, int progresso, int total);

} // namespace Kestro::Mensagens
