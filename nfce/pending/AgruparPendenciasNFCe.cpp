/*
 * Turns pending NFC-e into cause labels and counts how often each label or product occurs. The
 * label from CausaPendenciaNFCe is itself the group key, so codes that share a label share a
 * group: 108 and 109 are counted together. Both grouping functions fill a list, which keeps the
 * order of first appearance, and a hash from text to list position, which avoids searching the
 * list for each item.
 */
#include "nfce/pending/AgruparPendenciasNFCe.h"

#include <QHash>
#include <QRegularExpression>
#include <limits>

namespace Kestro::PDV::Fiscal {

namespace {

// An emission as the day count it was: no emission is the earliest.
qint64 Instante(const QDateTime& emissao) {
    return emissao.isValid() ? emissao.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

} // namespace

QString CausaPendenciaNFCe(int codigo, const QString& mensagem) {
    if (codigo <= 0) {
        // The boundary after the digits rejects longer numbers: "778 - NCM" and "cStat: 778" both
        // give 778, while "1234" gives nothing and leaves the code as it was.
        static const QRegularExpression padrao(QStringLiteral(R"((?:^\s*|\bcStat\s*[:=]?\s*)(\d{3})\b)"),
                                               QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = padrao.match(mensagem);
        if (m.hasMatch())
            codigo = m.captured(1).toInt();
    }
    switch (codigo) {
    case 0:
    case -1:
    case 100:
    case 150:
        return QStringLiteral("Aguardando ou sem causa identificada");
    case 108:
    case 109:
        return QStringLiteral("Indisponibilidade SEFAZ");
    case 180:
        return QStringLiteral("180 - Regime tributario");
    case 392:
        return QStringLiteral("392 - Dados do cartao");
    case 656:
        return QStringLiteral("656 - Consumo indevido");
    case 778:
        return QStringLiteral("778 - NCM");
    case 806:
        return QStringLiteral("806 - CEST");
    default:
        // Both ends belong to the range, so 296 is a certificate problem and 297 becomes "297 -
        // Retorno fiscal".
        if (codigo >= 280 && codigo <= 296)
            return QStringLiteral("Certificado digital");
        return QStringLiteral("%1 - Retorno fiscal").arg(codigo);
    }
}

QList<TGrupoPendenciaNFCe> AgruparPendenciasNFCe(const QList<TNotaPendenteNFCe>& notas) {
    QList<TGrupoPendenciaNFCe> grupos;
    QHash<QString, qsizetype> indice;
    for (const TNotaPendenteNFCe& nota : notas) {
        const QString causa = CausaPendenciaNFCe(nota.Codigo, nota.Mensagem);
        const auto existente = indice.constFind(causa);
        if (existente == indice.cend()) {
            // The size is read before the append, so it is the position the new group will take.
            // Groups are never removed or reordered here, which keeps stored positions valid.
            indice.insert(causa, grupos.size());
            grupos.append({causa, 1, nota});
            continue;
        }
        // The reference points into the list and is used only until the end of this round, before
        // another append could move the elements.
        TGrupoPendenciaNFCe& grupo = grupos[*existente];
        ++grupo.Quantidade;
        if (!grupo.MaisAntiga.Emissao.isValid() || Instante(grupo.MaisAntiga.Emissao) > Instante(nota.Emissao))
            grupo.MaisAntiga = nota;
    }
    return grupos;
}

QList<TGrupoProdutoNFCe> AgruparProdutosNFCe(const QStringList& produtos) {
    QList<TGrupoProdutoNFCe> grupos;
    QHash<QString, qsizetype> indice;
    for (const QString& produto : produtos) {
        const auto existente = indice.constFind(produto);
        if (existente == indice.cend()) {
            indice.insert(produto, grupos.size());
            grupos.append({produto, 1});
        } else {
            ++grupos[*existente].Quantidade;
        }
    }
    return grupos;
}

} // namespace Kestro::PDV::Fiscal
