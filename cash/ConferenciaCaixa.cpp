/*
 * Checks a cash count, reads the amounts typed into it and formats them for display. Typed text
 * passes through a strict reader, and the accepted values go into a copy of a base count. The
 * caller then runs Validar on that copy, since reading the values does not do so.
 */
#include "cash/ConferenciaCaixa.h"

#include <QRegularExpression>

namespace Kestro::PDV::Caixa {

const QString MensagemDiferencaExigeSupervisor = QStringLiteral("Diferenca de caixa exige autorizacao do supervisor");

namespace {

// 0.005 in units of 1/10000.
constexpr int64_t LimiteDiferenca = 50;

} // namespace

// Forms offset each other: a surplus of 10,00 in one and a shortage of 10,00 in another total
// zero, so no reason is demanded.
Currency TConferenciaTurno::Diferenca() const {
    Currency total;
    for (const TConferenciaFormaTurno& f : Formas)
        total += f.Diferenca();
    return total;
}

// The limit counts on both sides: raw 50 and -50 are significant, 49 is not.
bool DiferencaSignificativa(Currency Diferenca) {
    const int64_t d = Diferenca.Raw();
    return (d < 0 ? -d : d) >= LimiteDiferenca;
}

bool TConferenciaTurno::PossuiDiferenca() const { return DiferencaSignificativa(Diferenca()); }

void TConferenciaTurno::Validar() const {
    if (Terminal <= 0 || Turno < 0 || Operador <= 0)
        throw EArgumentException(QStringLiteral("Identificacao da conferencia invalida"));
    for (const TConferenciaFormaTurno& f : Formas)
        if (f.Codigo.trimmed().isEmpty())
            throw EArgumentException(QStringLiteral("Forma de pagamento invalida na conferencia"));
    // The minimum applies to the trimmed reason, but the maximum below counts surrounding blanks
    // too.
    if (PossuiDiferenca() && Motivo.trimmed().size() < 5)
        throw EArgumentException(QStringLiteral("Informe o motivo da diferenca do caixa (minimo de 5 caracteres)"));
    if (Motivo.size() > 500)
        throw EArgumentException(QStringLiteral("Motivo da diferenca deve ter no maximo 500 caracteres"));
}

std::optional<Currency> LerValorConferido(const QString& Texto) {
    // Accepts 12 and 12, and ,5 and -3,1234; refuses a lone comma, a plus sign and 1.234,50.
    static const QRegularExpression forma(QStringLiteral("^-?(\\d+(,\\d{0,4})?|,\\d{1,4})$"));
    const QString t = Texto.trimmed();
    if (!forma.match(t).hasMatch()) return std::nullopt;
    return Currency::FromString(t);
}

QString ValorComMilhar(Currency Valor) {
    int64_t bruto = Valor.Raw();
    const bool negativo = bruto < 0;
    if (negativo) bruto = -bruto;
    // Half away from zero at the third decimal.
    const int64_t centavos = (bruto + 50) / 100;
    QString inteiro = QString::number(centavos / 100);
    // Works from the right, so an insertion never shifts the positions still to come: 1234567
    // becomes 1234.567, then 1.234.567.
    for (qsizetype i = inteiro.size() - 3; i > 0; i -= 3)
        inteiro.insert(i, u'.');
    // The sign goes when the amount rounds to zero: raw -49 shows 0,00, raw -50 shows -0,01.
    return QStringLiteral("%1%2,%3")
        .arg(negativo && centavos > 0 ? QStringLiteral("-") : QString(), inteiro)
        .arg(centavos % 100, 2, 10, QLatin1Char('0'));
}

// Formatting twice is harmless: 1.234,50 is refused by the reader and so comes back unchanged.
QString FormatarValorConferido(const QString& Texto) {
    const QString t = Texto.trimmed();
    const auto valor = LerValorConferido(t);
    return valor ? ValorComMilhar(*valor) : t;
}

TConferenciaTurno LerConferenciaInformada(const TConferenciaTurno& Base, const std::function<QString(int)>& LerValor,
                                          const QString& Motivo, bool Exigir) {
    TConferenciaTurno c = Base;
    c.Motivo = Motivo.trimmed();
    for (int i = 0; i < c.Formas.size(); ++i) {
        // Changes the copy only; Base keeps its values even when a later form raises.
        TConferenciaFormaTurno& f = c.Formas[i];
        const QString texto = LerValor(i).trimmed();
        if (texto.isEmpty()) {
            if (Exigir) throw EArgumentException(QStringLiteral("Informe o valor conferido para ") + f.Descricao);
            continue;
        }
        const auto valor = LerValorConferido(texto);
        if (valor)
            f.Conferido = *valor;
        else if (Exigir)
            throw EArgumentException(QStringLiteral("Valor conferido invalido para ") + f.Descricao);
    }
    return c;
}

} // namespace Kestro::PDV::Caixa
