/*
 * Cuts a text into copies at its mark lines and sends them to the printer one by one, with an
 * optional separation step in between.
 */
#include "cash/RelatorioRemoto.h"

#include <QRegularExpression>

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Caixa {

QStringList SepararViasRelatorio(const QString& Texto) {
    // CR LF comes first among the alternatives, so a Windows line end counts as one break, not as
    // two with a blank line between.
    static const QRegularExpression quebra(QStringLiteral("\r\n|\r|\n"));
    QStringList partes;
    QString atual;
    const auto fechar = [&] {
        if (!atual.trimmed().isEmpty()) partes.append(atual);
        atual.clear();
    };
    QStringList linhas = Texto.split(quebra);
    // A text ending in a line break has no further line.
    if (!linhas.isEmpty() && linhas.last().isEmpty()) linhas.removeLast();
    for (const QString& linha : linhas) {
        // The whole line is dropped, along with anything else written on it: "A", "x /corte", "B"
        // gives the parts "A" and "B".
        if (linha.toUpper().contains(QStringLiteral("/CORTE"))) {
            fechar();
            continue;
        }
        atual += linha + QStringLiteral("\r\n");
    }
    fechar();
    return partes;
}

TProcessarRelatorioRemoto::TProcessarRelatorioRemoto(std::shared_ptr<IImpressoraCaixa> Impressora,
                                                     std::function<void()> SepararVias)
    : FImpressora(std::move(Impressora)), FSepararVias(std::move(SepararVias)) {
    if (!FImpressora) throw EArgumentNilException(QStringLiteral("Impressora"));
}

void TProcessarRelatorioRemoto::Executar(const QString& Texto) {
    const QStringList partes = SepararViasRelatorio(Texto);
    // An exception from the printer ends the loop, leaving the later parts unprinted.
    for (qsizetype i = 0; i < partes.size(); ++i) {
        FImpressora->Imprimir(partes[i]);
        if (i + 1 < partes.size() && FSepararVias) FSepararVias();
    }
}

} // namespace Kestro::PDV::Caixa
