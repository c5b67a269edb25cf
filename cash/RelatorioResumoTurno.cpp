/*
 * Builds the shift summary by putting questions to a set of callbacks and appending fixed-width
 * lines to the caller's list. The main function writes the shift's identification, the sales and
 * the withdrawals, hands the same list to the card and discount helpers, and then closes with the
 * cash total and the operator's count. The order of the calls is the order on paper. Sales and
 * withdrawals are totalled once, and the same two amounts serve both their own sections and the
 * final total.
 */
#include "cash/RelatorioResumoTurno.h"

#include "cash/FechamentoTurno.h"
#include "cash/internal/TextoRelatorio.h"
#include "printing/ImpressoraTexto.h"

namespace Kestro::PDV::Caixa {

using namespace Interno;

namespace {

const QString Tracos(46, u'-');

QString Limpo(const QString& t) { return Impressao::LimparTextoComprovante(t); }
QString Quantia(Currency v) { return ValorComMilhar(v); }
// An invalid moment gives an empty string, so its label then prints with nothing after it.
QString Momento(const QDateTime& m) { return m.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")); }

void Cartoes(const TTurnoInfo& t, const TConsultasRelatorioResumoTurno& c, QStringList& l) {
    const auto linha = [&l](const TCartaoResumoTurno& k) {
        // The widths 23, 8, 6 and 9 fill the 46 columns. Names are cleaned before they are fitted,
        // so removing characters cannot shift the columns after them.
        l << Esquerda(Limpo(k.Administradora), 23) + Esquerda(Limpo(k.Tipo), 8) + Esquerda(k.Quantidade, 6) +
                 Direita(Quantia(k.Valor), 9);
    };
    const QList<TCartaoResumoTurno> debito = c.ListarCartoes(t, QStringLiteral("D"));
    // Count and value are asked for even when no debit rows exist, because the general card total
    // further down adds them to the credit figures.
    const int qd = c.GetTotalTicketCartoes(t, QStringLiteral("D"));
    const Currency vd = c.GetTotalCartoes(t, QStringLiteral("D"));
    if (!debito.isEmpty()) {
        l << Tracos << QStringLiteral("TOTALIZAÇÃO DOS CARTÕES") << Tracos
          << QStringLiteral("REDE                TIPO   QUANT      VALOR R$");
        for (const auto& k : debito)
            linha(k);
        l << QString()
          << QStringLiteral("TOTAL CARTAO DÉBITO") + Direita(QString::number(qd), 15) + Direita(Quantia(vd), 12)
          << QStringLiteral(" ");
    }
    const QList<TCartaoResumoTurno> credito = c.ListarCartoes(t, QStringLiteral("C"));
    // Without credit rows the section ends here, so the general total is printed only when there
    // is credit; debit alone shows just its own total.
    if (credito.isEmpty()) return;
    const int qc = c.GetTotalTicketCartoes(t, QStringLiteral("C"));
    const Currency vc = c.GetTotalCartoes(t, QStringLiteral("C"));
    for (const auto& k : credito)
        linha(k);
    l << QString()
      << QStringLiteral("TOTAL CARTÃO CRÉDITO") + Direita(QString::number(qc), 12) + Direita(Quantia(vc), 12)
      << QString()
      << QStringLiteral("TOTAL GERAL CARTÕES") + Direita(QString::number(qc + qd), 13) + Direita(Quantia(vc + vd), 12)
      << QStringLiteral(" ");
}

void Descontos(const TTurnoInfo& t, const TConsultasRelatorioResumoTurno& c, QStringList& l) {
    const Currency itens = c.GetTotalDescontosItens(t);
    const Currency cupom = c.GetTotalDescontosCupom(t);
    // The heading appears only if at least one of the two lines below will follow it. With 0 per
    // item and 5.00 on the total, the heading and the second line are printed.
    if (itens.Raw() <= 0 && cupom.Raw() <= 0) return;
    l << Tracos << QStringLiteral("DESCONTOS") << Tracos;
    if (itens.Raw() > 0) l << QStringLiteral("* TOTAL CONCEDIDO POR ITEM") + Direita(Quantia(itens), 20);
    if (cupom.Raw() > 0) l << QStringLiteral("* TOTAL CONCEDIDO NO TOTAL") + Direita(Quantia(cupom), 20) << QString();
}

} // namespace

// Lines are added after whatever the list already holds, and an exception from a callback leaves
// those added so far. Each callback is called without a test, so all of them must be set: an empty
// std::function throws std::bad_function_call.
void MontarRelatorioResumoTurno(const TTurnoInfo& t, const TConsultasRelatorioResumoTurno& c, QStringList& l) {
    const int n = t.Numero;
    // A valid closing moment is the only sign of a closed shift; it decides the situation line and
    // whether the closing data is shown.
    const bool fechado = t.DT_Fechamento.isValid();
    l << Tracos;
    l << QStringLiteral("TURNO NUMERO.......: %1").arg(n);
    l << (fechado ? QStringLiteral("SITUACAO...........: TURNO FECHADO")
                  : QStringLiteral("SITUACAO...........: TURNO ABERTO"));
    l << QStringLiteral("ESTACAO............: ") + Limpo(t.Estacao);
    l << QStringLiteral("DATA ABERTURA......: ") + Momento(t.DT_Abertura);
    l << QStringLiteral("SUPERVISOR ABERTURA: ") + Limpo(t.SuperVisor);
    l << QStringLiteral("OPERADOR ABERTURA..: ") + Limpo(t.Operador);
    if (fechado) {
        l << QStringLiteral("DATA FECHAMENTO....: ") + Momento(t.DT_Fechamento);
        if (!t.SuperVisor_Fech.trimmed().isEmpty())
            l << QStringLiteral("SUPERVISOR FECHAMENTO: ") + Limpo(t.SuperVisor_Fech);
    }
    l << Tracos << QStringLiteral("           RESUMO DO TURNO DE CAIXA") << Tracos;

    l << QStringLiteral("VENDAS") << Tracos
      << QStringLiteral("ESPECIE") + QString(29, u' ') + QStringLiteral("VALOR R$");
    for (const auto& m : c.ListarVendas(n, TTipoLancamento::TVenda))
        l << QStringLiteral("+ ") + Esquerda(Limpo(m.Especie), 28) + Direita(Quantia(m.Valor), 16);
    // The total is a separate question, not the sum of the rows just listed, and nothing here
    // compares the two.
    const Currency venda = c.TotalTipo(n, TTipoLancamento::TVenda);
    l << QStringLiteral("= TOTAL VENDA") + Direita(Quantia(venda), 33) << QString();

    l << Tracos << QStringLiteral("SANGRIAS") << Tracos
      << QStringLiteral("ESPECIE") + QString(26, u' ') + QStringLiteral("VALOR R$");
    for (const auto& m : c.ListarVendas(n, TTipoLancamento::TSangria))
        l << QStringLiteral("+ ") + Esquerda(Limpo(m.Especie), 23) + Direita(Quantia(m.Valor), 21);
    const Currency sangria = c.TotalTipo(n, TTipoLancamento::TSangria);
    l << QStringLiteral("= TOTAL SANGRIA") + Direita(Quantia(sangria), 31) << QStringLiteral(" ");

    Cartoes(t, c, l);
    Descontos(t, c, l);

    const Currency suprimento = c.TotalTipo(n, TTipoLancamento::TSuprimento);
    const Currency recebimentos = c.TotalTipo(n, TTipoLancamento::TRecebimento);
    const Currency troco = c.TotalTipo(n, TTipoLancamento::TTroco);
    const Currency cancelamentos = c.TotalTipo(n, TTipoLancamento::TCancelamento);
    l << Tracos << QStringLiteral("TOTALIZACAO") << Tracos;
    l << QStringLiteral("+ TOTAL VENDA") + Direita(Quantia(venda), 33);
    l << QStringLiteral("+ TOTAL SUPRIMENTO") + Direita(Quantia(suprimento), 28);
    l << QStringLiteral("+ TOTAL RECEBIMENTOS") + Direita(Quantia(recebimentos), 26) << QString();
    l << QStringLiteral("- TOTAL TROCO") + Direita(Quantia(troco), 33);
    l << QStringLiteral("- TOTAL CANCELAMENTOS") + Direita(Quantia(cancelamentos), 25);
    l << QStringLiteral("- TOTAL SANGRIA") + Direita(Quantia(sangria), 31) << QStringLiteral(" ");
    // Outgoing amounts must arrive as positive values, since they are subtracted here. Sales 500,
    // supply 100, receipts 50, cancellations 30, change 20 and withdrawals 200 give 650 - 250 =
    // 400.
    l << QStringLiteral("= TOTAL FINAL") +
             Direita(Quantia(suprimento + venda + recebimentos - (cancelamentos + troco + sangria)), 33);

    const TConferenciaTurno conferencia = c.ConsultarConferencia(n);
    // A turn number above 0 marks a count that was really stored; otherwise the section is left
    // out.
    if (conferencia.Turno > 0) {
        l << QString() << Tracos << QStringLiteral("CONFERENCIA DO OPERADOR") << Tracos;
        QString texto = MontarRelatorioConferencia(conferencia, 42);
        // Removes the CR LF that the text is expected to end with; otherwise the split would add
        // an empty last line.
        texto.chop(2);
        l << texto.split(QStringLiteral("\r\n"));
    }
    l << QStringLiteral(" ") << QStringLiteral(" ");
}

} // namespace Kestro::PDV::Caixa
