/*
 * Converts money to and from locale text and colours a label as result or error for the
 * cancellation screens.
 */
#include "cancellation/screens/TelaComum.h"

#include <QPalette>

#include "sale/TextoValores.h"

namespace Kestro::PDV::Cancelamento {

QString TextoMoeda(Currency valor) { return Vendas::FormatarMoeda(valor, QLocale()); }

std::optional<Currency> LerMoedaLocal(const QString& texto) {
    const QLocale local;
    QString t = texto.trimmed();
    if (t.isEmpty()) return std::nullopt;
    // Group separators go first: in pt-BR "1.234,50" becomes "1234,50", then "1234.50"; the other
    // order would also strip the new decimal point.
    t.remove(local.groupSeparator());
    t.replace(local.decimalPoint(), QStringLiteral("."));
    return Currency::FromString(t);
}

void MostrarResultado(QLabel* rotulo, const QString& texto, bool erro) {
    rotulo->setText(texto);
    QPalette p = rotulo->palette();
    p.setColor(QPalette::WindowText, erro ? QColor(Qt::red) : QPalette().color(QPalette::WindowText));
    rotulo->setPalette(p);
    rotulo->setProperty("erro", erro);
}

} // namespace Kestro::PDV::Cancelamento
