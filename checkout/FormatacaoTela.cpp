/*
 * Converts between fixed-point money and screen text, leaving the digits to Vendas::FormatarNumero
 * and Currency::FromString.
 */
#include "checkout/FormatacaoTela.h"

#include "sale/DadosVenda.h"
#include "sale/TextoValores.h"

namespace Kestro::PDV::Apresentacao {

QString FormatarDecimalTela(Kestro::Currency valor, int casasMin, int casasMax, bool agrupar, const QLocale& local) {
    // The one number-mask rule of the checkout's screens.
    return Vendas::FormatarNumero(valor, casasMin, casasMax, agrupar, local);
}

Kestro::Currency LerMoedaTela(const QString& texto) {
    QString t = texto.trimmed();
    t.remove(QLatin1String("R$")).remove(QLatin1Char(' '));
    // Only a comma makes the dots group separators: "1.234,56" becomes "1234.56", but "1.234"
    // keeps its dot as the decimal point.
    if (t.contains(QLatin1Char(','))) {
        t.remove(QLatin1Char('.'));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    if (t.isEmpty())
        return {};
    const auto v = Kestro::Currency::FromString(t);
    // The message quotes the text as typed, not the cleaned copy.
    if (!v)
        throw Vendas::EVenda(QStringLiteral("Valor inválido: ") + texto);
    return *v;
}

} // namespace Kestro::PDV::Apresentacao
