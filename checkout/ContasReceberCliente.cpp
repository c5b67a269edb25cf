/*
 * Works out interest, discount and total of receivable titles for a given day, and lays out the
 * text of the receipt. CalcularCamposTitulo applies the interest and discount rules and writes the
 * answers into the title; MontarComprovanteRecebimento only reads and sums those fields, so they
 * must be filled before it runs. Amounts stay in fixed-point integers except for compound
 * interest, which passes through long double. Nothing is kept between calls.
 */
#include "checkout/ContasReceberCliente.h"

#include <QLocale>
#include <QStringList>
#include <cmath>
#include <limits>

#include "checkout/FormatacaoTela.h"
#include "sale/Valores.h"

namespace Kestro::PDV::Pagamentos {

namespace {

// Fixed to Brazilian format, so the proof looks the same whatever the system locale is.
const QLocale LocalTela(QLocale::Portuguese, QLocale::Brazil);

const QString EstouroJuros = QStringLiteral("O valor calculado dos juros excede o limite monetário suportado.");

// valor x percentual / 100, four decimals, half to even.
Currency Percentual(Currency valor, Currency percentual) {
    // The sign is set aside and the division done on magnitudes, so negative values round
    // symmetrically to positive ones.
    const bool negativo = valor.IsNegative() != percentual.IsNegative();
    const int64_t a = valor.IsNegative() ? -valor.Raw() : valor.Raw();
    const int64_t b = percentual.IsNegative() ? -percentual.Raw() : percentual.Raw();
    const int64_t divisor = 100 * Currency::Escala;
    const Vendas::TQuocienteResto q = Vendas::MultiplicarDividir(a, b, divisor);
    int64_t r = q.Quociente;
    // Comparing twice the remainder with the divisor finds the half exactly: a quotient of 2 with
    // half left stays 2, while 3 with half left becomes 4.
    if (2 * q.Resto > divisor || (2 * q.Resto == divisor && (r % 2) != 0)) ++r;
    return Currency::FromRaw(negativo ? -r : r);
}

QString Moeda(Currency v) { return Apresentacao::FormatarMoedaTela(v, LocalTela); }

// Left part at the left edge, right part at the right edge of w columns.
QString Linha(const QString& esquerda, const QString& direita, int w) {
    // At least one space separates the parts, so an overlong pair runs past w instead of being cut
    // or joined.
    const int espacos = std::max<int>(1, w - int(esquerda.size()) - int(direita.size()));
    return esquerda + QString(espacos, QLatin1Char(' ')) + direita;
}

QString Centralizado(const QString& texto, int w) {
    const int margem = std::max<int>(0, (w - int(texto.size())) / 2);
    return QString(margem, QLatin1Char(' ')) + texto;
}

} // namespace

Currency CalcularJurosTitulo(const TTituloReceber& t, const QDate& hoje) {
    const Currency base = t.Valor - t.Amortizado;
    if (base <= Currency() || !t.Vencimento.isValid() || hoje <= t.Vencimento) return {};
    QDate fim = t.Quitacao.isValid() ? t.Quitacao : hoje;
    // A settlement before the due date counts zero days, which the minimum below turns into one
    // period.
    if (fim < t.Vencimento) fim = t.Vencimento;
    const int64_t dias = t.Vencimento.daysTo(fim);
    // A month counts 30.4375 days.
    int64_t periodos = t.TipoTaxaJuro == QLatin1String("M") ? (dias * 10000) / 304375 : dias;
    // Only whole months count, but the first is charged at once: 20 days give 0 and become 1, 60
    // days give 1, 61 days give 2.
    if (periodos < 1) periodos = 1;
    if (t.TipoJuro == QLatin1String("P")) {
        // Turns the percentage into a fraction: 2% becomes 0.02. Over two periods the factor is
        // 1.02 squared minus 1, or 0.0404, so a base of 100.00 yields 4.04.
        const long double taxa = static_cast<long double>(t.ValorJuro.Raw()) / (100.0L * Currency::Escala);
        const long double juros =
            static_cast<long double>(base.Raw()) * (std::pow(1.0L + taxa, static_cast<long double>(periodos)) - 1.0L);
        // Must come before llround, whose result is unspecified when the value does not fit the
        // integer.
        if (!std::isfinite(juros) || std::fabs(juros) >= static_cast<long double>(std::numeric_limits<int64_t>::max()))
            throw EEstouroMonetario(EstouroJuros);
        return Currency::FromRaw(static_cast<int64_t>(std::llround(juros)));
    }
    if (t.TipoJuro == QLatin1String("V")) {
        int64_t bruto = 0;
        // ValorJuro is an amount per period here, independent of the base: 1.50 over 3 periods is
        // 4.50.
        if (__builtin_mul_overflow(t.ValorJuro.Raw(), periodos, &bruto)) throw EEstouroMonetario(EstouroJuros);
        return Currency::FromRaw(bruto);
    }
    // Other interest types charge nothing.
    return {};
}

Currency CalcularDescontoTitulo(const TTituloReceber& t, const QDate& hoje) {
    // The discount day itself still qualifies; it lapses the day after.
    if (!t.VencimentoDesconto.isValid() || t.VencimentoDesconto < hoje) return {};
    // A discount date later than a valid due date voids the discount altogether.
    if (t.Valor <= Currency() || t.ValorDesconto.IsZero() || (t.Vencimento.isValid() && t.VencimentoDesconto > t.Vencimento))
        return {};
    // The percentage applies to the full title value, not to what is left after amortization.
    return t.TipoDesconto == QLatin1String("P") ? Percentual(t.Valor, t.ValorDesconto) : t.ValorDesconto;
}

void CalcularCamposTitulo(TTituloReceber& t, const QDate& hoje) {
    // Cleared first, so a title in another situation ends with zeros rather than results of an
    // earlier call.
    t.Juros = t.Descontos = t.Total = Currency();
    if (t.Situacao == QLatin1String("A")) {
        t.Juros = CalcularJurosTitulo(t, hoje);
        t.Descontos = CalcularDescontoTitulo(t, hoje);
        // For example 100.00 with 20.00 amortized, 0.00 in Restante, 3.00 interest and 5.00
        // discount totals 78.00.
        t.Total = t.Valor - t.Amortizado - t.Restante + t.Juros - t.Descontos;
    } else if (t.Situacao == QLatin1String("L")) {
        // For a settled title the stored fields are taken as final amounts: no type, rate or date
        // is looked at.
        t.Juros = t.ValorJuro;
        t.Descontos = t.ValorDesconto;
        t.Total = t.Valor - t.Amortizado - t.Restante + t.ValorJuro - t.ValorDesconto;
    }
}

QString TextoTitulosSelecionados(int quantidade) {
    if (quantidade <= 0) return QStringLiteral("Nenhum título selecionado...");
    if (quantidade == 1) return QStringLiteral("1 título selecionado.");
    return QString::number(quantidade) + QStringLiteral(" títulos selecionados.");
}

QString MontarComprovanteRecebimento(const TDadosComprovanteRecebimento& d) {
    const int w = d.Colunas;
    QStringList l;
    const auto par = [&](const QString& esquerda, const QString& direita) { l << Linha(esquerda, direita, w); };
    l << Centralizado(QStringLiteral("RECEBIMENTO CLIENTE NO PDV"), w) << QString(w, QLatin1Char('-'));
    par(QStringLiteral("Cliente:"), QString::number(d.Cliente));
    par(QStringLiteral("Nome:"), d.Nome);
    l << QString(w, QLatin1Char('='));
    // Negative widths pad on the right and positive ones on the left, so the headings are
    // left-aligned over right-aligned numbers in columns of the same width.
    par(QStringLiteral("%1 %2 %3").arg(QStringLiteral("Lancam."), -9).arg(QStringLiteral("Emissao"), -10).arg(
            QStringLiteral("Documento")),
        QStringLiteral("V.Total"));
    l << QString(w, QLatin1Char('-'));
    Currency original, juros, descontos;
    for (const TTituloReceber& t : d.Titulos) {
        // Documento is substituted last, so a "%1" inside it is printed as it is and not taken for
        // a marker.
        par(QStringLiteral("%1 %2 %3")
                .arg(QString::number(t.ID), 9)
                .arg(t.Emissao.toString(QStringLiteral("dd/MM/yyyy")), 10)
                .arg(t.Documento),
            Moeda(t.Total));
        // Sums the full title values, before any amortization.
        original += t.Valor;
        juros += t.Juros;
        descontos += t.Descontos;
    }
    l << QString(w, QLatin1Char('-'));
    par(QStringLiteral("Quant.Titulos:"), QString::number(d.Titulos.size()));
    par(QStringLiteral("Valor Original:"), Moeda(original));
    if (juros > Currency()) par(QStringLiteral("Valor Juros:"), Moeda(juros));
    if (descontos > Currency()) par(QStringLiteral("Valor Descontos:"), Moeda(descontos));
    // Taken from the caller, not from the sums above.
    par(QStringLiteral("Valor Total:"), Moeda(d.Total));
    l << QString();
    par(QStringLiteral("Data Pagamento:"), d.DataPagamento.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
    par(QStringLiteral("Operador:"), d.Operador);
    par(QStringLiteral("Forma Pagamento:"), d.FormaPagamento);
    par(QStringLiteral("Valor Pago:"), Moeda(d.ValorPago));
    // Change wins over a remaining balance; at most one of the two lines is printed.
    if (d.Troco > Currency())
        par(QStringLiteral("Valor Troco:"), Moeda(d.Troco));
    else if (d.Restante > Currency())
        par(QStringLiteral("Valor Restante:"), Moeda(d.Restante));
    // The blank lines leave room to sign above the rule.
    l << QString() << QString() << QString() << QString(w, QLatin1Char('-'))
      << Centralizado(QStringLiteral("assinatura"), w) << QStringLiteral("Operacao: ") + d.Operacao;
    return l.join(QLatin1Char('\n'));
}

} // namespace Kestro::PDV::Pagamentos
