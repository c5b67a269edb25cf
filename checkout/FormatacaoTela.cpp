#include "checkout/FormatacaoTela.h"

#include <algorithm>

namespace Kestro::PDV::Apresentacao {

QString FormatarDecimalTela(Kestro::Currency valor, int casasMin, int casasMax, bool agrupar, const QLocale& local) {
    casasMax = std::clamp(casasMax, 0, 4);
    casasMin = std::clamp(casasMin, 0, casasMax);
    int64_t bruto = valor.Raw();
    const bool negativo = bruto < 0;
    uint64_t absoluto = negativo ? uint64_t(-(bruto + 1)) + 1 : uint64_t(bruto);
    uint64_t passo = 1;
    for (int i = casasMax; i < 4; ++i)
        passo *= 10;
    absoluto = (absoluto + passo / 2) / passo; // half away from zero
    uint64_t divisor = 1;
    for (int i = 0; i < casasMax; ++i)
        divisor *= 10;
    const uint64_t inteiro = absoluto / divisor;
    QString fracao =
        casasMax > 0 ? QString::number(absoluto % divisor).rightJustified(casasMax, QLatin1Char('0')) : QString();
    while (fracao.size() > casasMin && fracao.endsWith(QLatin1Char('0')))
        fracao.chop(1);

    QString digitos = QString::number(inteiro);
    if (agrupar) {
        const QString separador = local.groupSeparator();
        for (int i = digitos.size() - 3; i > 0; i -= 3)
            digitos.insert(i, separador);
    }
    QString texto = digitos;
    if (!fracao.isEmpty()) texto += local.decimalPoint() + fracao;
    if (negativo && absoluto != 0) texto.prepend(local.negativeSign());
    return texto;
}

} // namespace Kestro::PDV::Apresentacao
