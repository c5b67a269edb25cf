/*
 * Turns fixed-point money and quantities into display text with the separators of a locale.
 * FormatarMoeda is a thin layer over FormatarNumero: it asks for two fixed decimals and grouping,
 * then moves the sign in front of the currency symbol.
 */
#include "sale/TextoValores.h"

#include <algorithm>

namespace Kestro::PDV::Vendas {

QString FormatarNumero(Currency valor, int casasMinimas, int casasMaximas, bool milhar, const QLocale& formato) {
    casasMaximas = std::clamp(casasMaximas, 0, 4);
    casasMinimas = std::clamp(casasMinimas, 0, casasMaximas);
    const bool negativo = valor.IsNegative();
    // Magnitude of the raw value; the minimum int64 has no positive form.
    const unsigned long long bruto =
        negativo ? 0ULL - static_cast<unsigned long long>(valor.Raw()) : static_cast<unsigned long long>(valor.Raw());
    unsigned long long divisor = 1;
    for (int i = casasMaximas; i < 4; ++i) divisor *= 10;
    // Adding half the divisor before the integer division sends halves away from zero: 1.2350 with
    // two decimals is raw 12350, divisor 100, and 12400 / 100 gives 124.
    const unsigned long long n = (bruto + divisor / 2) / divisor;
    unsigned long long escala = 1;
    for (int i = 0; i < casasMaximas; ++i) escala *= 10;

    QString inteiro = QString::number(n / escala);
    if (milhar && !formato.groupSeparator().isEmpty()) {
        const QString separador = formato.groupSeparator();
        for (qsizetype i = inteiro.size() - 3; i > 0; i -= 3) inteiro.insert(i, separador);
    }
    // Left padding keeps the zeros after the point: 1.05 leaves 5 here, which must read 05.
    QString fracao = casasMaximas > 0 ? QString::number(n % escala).rightJustified(casasMaximas, u'0') : QString();
    while (fracao.size() > casasMinimas && fracao.endsWith(u'0')) fracao.chop(1);
    QString texto = fracao.isEmpty() ? inteiro : inteiro + formato.decimalPoint() + fracao;
    // A negative value that rounds to zero is written without a sign.
    if (negativo && n != 0) texto.prepend(formato.negativeSign());
    return texto;
}

QString FormatarMoeda(Currency valor, const QLocale& formato) {
    const QString numero = FormatarNumero(valor, 2, 2, true, formato);
    return numero.startsWith(u'-') ? QStringLiteral("-R$ ") + numero.mid(1) : QStringLiteral("R$ ") + numero;
}

} // namespace Kestro::PDV::Vendas
