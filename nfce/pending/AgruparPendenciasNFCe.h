#pragma once
// Why NFC-e are still pending, for the NFC-e maintenance screen: a short
// cause label from the status code (or, without one, from the message), the
// pending NFC-e grouped by that label with a count and the oldest of each
// group, and how often each product recurs. Pure functions; any thread.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace Kestro::PDV::Fiscal {

struct TNotaPendenteNFCe {
    int Codigo = 0; // cStat; 0 or negative when there is none
    int Numero = 0;
    int Serie = 0;
    int Terminal = 0;
    QDateTime Emissao; // invalid: no emission
    QString Mensagem;
};

struct TGrupoPendenciaNFCe {
    QString Causa;
    int Quantidade = 0;
    TNotaPendenteNFCe MaisAntiga;
};

struct TGrupoProdutoNFCe {
    QString Produto;
    int Quantidade = 0;
};

// A code of 0 or less is looked for in the message: three digits at its very
// start, or after the word "cStat" (any case, an optional ":" or "=").
[[nodiscard]] QString CausaPendenciaNFCe(int codigo, const QString& mensagem);
// Groups in the order their labels first appear; the oldest emission wins
// (no emission counts as the oldest), the first on a tie.
[[nodiscard]] QList<TGrupoPendenciaNFCe> AgruparPendenciasNFCe(const QList<TNotaPendenteNFCe>& notas);
// Each distinct product text (exact comparison) in order of first appearance.
[[nodiscard]] QList<TGrupoProdutoNFCe> AgruparProdutosNFCe(const QStringList& produtos);

} // namespace Kestro::PDV::Fiscal
