#pragma once
// When an NFC-e number may be voided at the tax authority at all, per state
// and date, and what a range of numbers to void must look like. Applied by
// every voiding: the numbering decision of a replaced number, the automatic
// voiding and the manual voiding of a range.
//
// Plain functions; any thread.
#include <QDateTime>
#include <QString>

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Fiscal {

// A voiding does not apply for the state on that date.
KESTRO_DECLARAR_EXCECAO(EInutilizacaoNaoAplicavel, Exception);

// Only MG, GO, SP, SC and PR (trimmed, any case) have a rule; SP voids only
// before 1 November 2026 00:00 on São Paulo's clock, the others always.
// EArgumentException "Data da solicitacao obrigatoria" for an invalid date,
// "UF sem regra de inutilizacao verificada neste PDV" for another state.
[[nodiscard]] bool InutilizacaoAplicavel(const QString& uf, const QDateTime& data);
// The same, raising EInutilizacaoNaoAplicavel when it does not apply.
void ExigirInutilizacaoAplicavel(const QString& uf, const QDateTime& data);

// A range of numbers of one year and series.
struct TFaixaInutilizacaoNFCe {
    int Ano = 0; // four digits
    int Serie = 0;
    int NumeroInicial = 0;
    int NumeroFinal = 0;
    QString Justificativa;

    // The rule of the state at the date, then the range (the year not after
    // the date's on the state's clock): EArgumentException
    // "Ano da inutilizacao invalido", "Serie deve estar entre 0 e 999",
    // "Faixa de numeros da inutilizacao invalida", "Faixa limitada a 10000
    // numeros por pedido", "Justificativa deve ter entre 15 e 255
    // caracteres", "Justificativa possui caractere de controle invalido".
    void Validar(const QString& unidadeFederativa, const QDateTime& dataSolicitacao) const;
};

} // namespace Kestro::PDV::Fiscal
