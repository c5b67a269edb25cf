/*
 * Splits a store-credit amount into dated instalments, checks the split, and decides whether and
 * how a payment form may be used. The list from CalcularParcelas can go to ConferirParcelas, which
 * adds it up again on its own. The form rules turn on the same Tipo number in three separate
 * switches, so a new number has to be considered in each of them. Nothing is kept between calls.
 */
#include "checkout/fechamento/ParcelamentoCrediario.h"

#include "foundation/commercial/ComercialModelos.h"

namespace Kestro::PDV::Pagamentos {

using Vendas::EVenda;
using Vendas::TMeioPagamentoVenda;

QList<TParcelaCrediario> CalcularParcelas(const TPlanoParcelamento& plano, Currency valor, const QDate& hoje) {
    QList<TParcelaCrediario> parcelas;
    const int n = plano.Quantidade;
    if (n <= 0)
        return parcelas;
    const Currency parcela = Comercial::ArredondarABNT(Currency::FromRaw(valor.Raw() / n));
    // What rounding left over, with its sign: 100.00 in 3 gives 33.33 each and 0.01 over, 200.00
    // in 3 gives 66.67 each and -0.01.
    const Currency diferenca = valor - Currency::FromRaw(parcela.Raw() * n);
    QDate vencimento = plano.PrimeiraAVista == QLatin1String("S") ? hoje : hoje.addDays(plano.Intervalo);
    for (int i = 1; i <= n; ++i) {
        if (vencimento.dayOfWeek() == Qt::Sunday)
            vencimento = vencimento.addDays(1);
        Currency v = parcela;
        // A value other than S or N adds the difference nowhere, and ConferirParcelas then refuses
        // a split that is a cent off.
        if ((i == 1 && plano.Diferenca1Parcela == QLatin1String("S")) ||
            (i == n && plano.Diferenca1Parcela == QLatin1String("N")))
            v += diferenca;
        parcelas.append({vencimento, v});
        vencimento = vencimento.addDays(plano.Intervalo);
    }
    return parcelas;
}

void ConferirParcelas(const QList<TParcelaCrediario>& parcelas, Currency valor) {
    if (valor <= Currency() || parcelas.isEmpty())
        throw EVenda(QStringLiteral("Nenhuma parcela foi informada, não é possível continuar."));
    Currency soma;
    for (const TParcelaCrediario& p : parcelas)
        soma += p.Valor;
    if (Comercial::ArredondarABNT(soma) != Comercial::ArredondarABNT(valor))
        throw EVenda(QStringLiteral("Valor total do parcelamento não corresponde ao valor informado na finalizadora!."));
}

TMeioPagamentoVenda MeioPagamentoFinalizadora(const TFormaPagamentoCheckout& forma) {
    switch (forma.Tipo) {
    case 1: return TMeioPagamentoVenda::mpDinheiro;
    case 2: return TMeioPagamentoVenda::mpCheque;
    case 3: {
        if (forma.SolicitarTEF == QLatin1String("S"))
            return TMeioPagamentoVenda::mpSiTef;
        // "03" and "04" become 3 and 4; a blank or non-numeric code becomes 0 and ends in the
        // exception, not in an assumed card type.
        const int codigo = forma.CodigoFiscal.trimmed().toInt();
        if (codigo == 3) return TMeioPagamentoVenda::mpCreditoManual;
        if (codigo == 4) return TMeioPagamentoVenda::mpDebitoManual;
        throw EVenda(QStringLiteral("Configure o meio fiscal de credito ou debito na finalizadora"));
    }
    case 5: return TMeioPagamentoVenda::mpCrediario;
    case 6: return TMeioPagamentoVenda::mpAlimentacao;
    case 7: return TMeioPagamentoVenda::mpPOS;
    case 8: return TMeioPagamentoVenda::mpPixManual;
    // Type 4 and unknown numbers count as cash here, while FormaPagamentoDisponivel answers false
    // for them.
    default: return TMeioPagamentoVenda::mpDinheiro;
    }
}

TFluxoPagamento FluxoPagamentoFinalizadora(const TFormaPagamentoCheckout& forma) {
    switch (forma.Tipo) {
    case 3: return forma.SolicitarTEF == QLatin1String("S") ? TFluxoPagamento::fpSiTef : TFluxoPagamento::fpManual;
    case 5: return TFluxoPagamento::fpCrediario;
    case 7: return TFluxoPagamento::fpPOS;
    case 8: return TFluxoPagamento::fpPix;
    default: return TFluxoPagamento::fpManual;
    }
}

bool FormaPagamentoDisponivel(const TFormaPagamentoCheckout& forma, bool siTef, bool digitarPOS) {
    switch (forma.Tipo) {
    case 1: case 2: case 5: case 6: case 8: return true;
    case 3: return forma.SolicitarTEF == QLatin1String("S") ? siTef : true;
    case 7: return digitarPOS;
    default: return false;
    }
}

QString ValidarNovaFormaPagamento(const QList<int>& formasUsadas, int forma, Currency saldo) {
    QList<int> distintas;
    for (int f : formasUsadas)
        if (!distintas.contains(f))
            distintas.append(f);
    // Repeats count once: forms 1, 2, 2, 3 are three distinct ones, so a fourth may still enter.
    if (distintas.size() >= 4 && !distintas.contains(forma))
        return QStringLiteral("Informe no máximo 4 formas de pagamento diferentes!");
    if (saldo <= Currency())
        return QStringLiteral("Não existe mais saldo a pagar, não é possível adicionar novas formas de pagamento!");
    return {};
}

void ValidarTroco(bool permiteTroco, Currency valor, Currency saldo, Currency limiteTroco) {
    if (valor <= Currency() || saldo <= Currency())
        throw EVenda(QStringLiteral("Informe valor positivo e saldo a pagar"));
    if (valor > saldo && !permiteTroco)
        throw EVenda(QStringLiteral("Forma de pagamento nao permite troco"));
    // Below the balance the difference is negative and passes a limit of zero or more. 50.00
    // against 42.50 needs a limit of at least 7.50; a limit of zero refuses all change.
    if (valor - saldo > limiteTroco)
        throw EVenda(QStringLiteral("Troco excede o limite da finalizadora"));
}

void ValidarValorSiTef(Currency valor, Currency saldo) {
    if (valor > saldo) throw EVenda(QStringLiteral("Pagamento SiTef nao permite troco"));
}

int OperacaoSiTefPelaDescricao(const QString& descricao) {
    const QString d = Comercial::RemoverAcentos(descricao).toUpper();
    // Accents and case are gone by now, so "Crédito" matches; a description naming both gives
    // credit, tested first.
    if (d.contains(QLatin1String("CREDITO"))) return 3;
    if (d.contains(QLatin1String("DEBITO"))) return 2;
    return 0;
}

// Code 3 sets Credito and TipoFixo, 4 only TipoFixo, 11 only Alimentacao; other codes leave all
// three false.
TClassificacaoCartaoPOS ClassificarCartaoPOS(int codigoFiscal) {
    return {codigoFiscal == 3, codigoFiscal == 3 || codigoFiscal == 4, codigoFiscal == 11};
}

} // namespace Kestro::PDV::Pagamentos
