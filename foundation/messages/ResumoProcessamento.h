#pragma once
// Outcome counters of a batch, filled by batch operations and shown with
// TMensagemControl::ShowResultado.
#include <QString>

namespace Kestro::PDV::Aplicacao {

enum TResultadoItemProcessamento : int { riSucesso, riAviso, riErro };

struct TResumoProcessamento {
    qint32 Total = 0;
    qint32 Sucessos = 0;
    qint32 Avisos = 0;
    qint32 Erros = 0;
    QString Ocorrencias;  // one line per occurrence, CR LF between lines

    // Adds quantidade to Total and to the counter of resultado; a non-empty
    // descricao becomes a new line. Negative quantities or an overflowing Total
    // raise "Quantidade de processamento invalida." and change nothing.
    void Incluir(TResultadoItemProcessamento resultado, qint32 quantidade, const QString& descricao);
    // Raises "Contagens do processamento inconsistentes." unless all counters are
    // at least 0 and Sucessos + Avisos + Erros = Total.
    void Validar() const;
};

} // namespace Kestro::PDV::Aplicacao
