/*
 * Turns the facts of the terminal into what the checkout window should enable and say. The
 * functions hold no state and do not call one another, so the window can run them in whatever
 * order it needs, on each refresh. Most are chains of early returns in which the first match wins,
 * so the order of the tests is part of the rule. The command flags are instead built from a few
 * shared conditions.
 */
#include "checkout/EstadoTelaPrincipal.h"

#include <QStringList>

namespace Kestro::PDV::Apresentacao {

TComandosTela CalcularComandosTela(const TFatosComandosTela& f) {
    const bool L = f.Bloqueado, A = f.CupomAberto, DA = f.DiaAberto, DAP = f.DiaAnteriorPendente;
    const bool PO = f.PossuiOperador, CO = f.CaixaOcupado, CT = f.ControlaTurno;
    const int T = f.TurnoAberto;
    // The three gates build on each other: CL needs the terminal neither locked nor held by the
    // integration, LV also needs a free till, and H tolerates an occupied till as long as no
    // operator is in, so that one can still enter.
    const bool CL = !L && !f.BloqueiaComandos;
    const bool LV = CL && !CO;
    const bool H = CL && !(CO && PO);
    // A sale the till opened before the integration took the terminal is still
    // paid, cancelled and closed here: nothing else could end it.
    const bool CV = CL || (!L && A);

    TComandosTela c;
    // Leaving or locking the program depends on the open sale alone, so both stay enabled on a
    // locked terminal.
    c.FecharPrograma = c.BloquearPdv = !A;
    c.MenuFiscal = f.NFCeHabilitada;
    c.ConsultarProdutoTela = c.ProcurarProduto = c.ProcurarCliente = c.AtualizarTabelaIBPT = c.GavetaAbrir = !L;
    c.AtualizarDadosPDV = !L && f.UsaRetaguarda;
    c.TEFAdministracao = !L && !A && f.TEFDisponivel && !f.BloqueiaComandos;
    // A previous day still pending stops sales, even with an operator in.
    c.CupomAbrirFechar = c.CancelarCupom = CV && DA && !DAP && PO;
    c.RegistrarPreVenda = c.RegistrarDAV = CL && DA && !DAP && PO && !f.ImportandoOrigem && f.AceitaOrigem;
    c.CancelarItem = c.DescontoItemVendido = c.RepetirUltimoItem = CL && DA && A;
    // With shift control this opens a shift, so what counts is that none is open, not whether the
    // day is.
    c.AbrirDia = CT ? (LV && T == 0) : (LV && !DA);
    // Without shifts, a pending previous day keeps a new operator out but lets one already in
    // leave.
    c.OperadorEntrarSair = CT ? (H && T > 0) : (H && DA && (!DAP || PO));
    // With shifts the operator must have left first. Without them an operator is required, except
    // for a pending day, which can be closed with nobody in; otherwise it would be stuck, since
    // entering is disabled then.
    c.FecharDia = DA && LV && (CT ? !PO : (PO || DAP));
    c.ExibirConsultaTurnos = CL && CT;
    c.ExibirTurnoAtual = DA && LV && T > 0;
    c.FecharTurno = DA && LV && T > 0 && !PO;
    c.CaixaSangria = c.CaixaSuprimento = DA && LV && PO;
    c.ReimprimirFechamentoDia = LV && !f.ImprimindoFechamento;
    c.FlashMovimentoArquivo = c.FlashMovimento = !L && !CO;
    c.Opcoes = !L;
    c.LegendaAbrirDia = CT ? QStringLiteral("Abertura do Turno") : QStringLiteral("Abertura do dia");
    return c;
}

TAvisoCaixaSemCupom ClassificarCaixaSemCupom(bool bloqueado, bool diaAnteriorPendente, bool diaAberto,
                                             bool possuiOperador, const QDate& dataMovimento, const QDate& dataCivil) {
    const QString marrom = QStringLiteral("#864F2E");
    // The lock hides the other notices, including a pending day.
    if (bloqueado) return {QStringLiteral("PDV bloqueado"), QString(), QStringLiteral("#A4263C"), QString()};
    // Tested before diaAberto because a pending day may also count as open, and would then read as
    // free for sales.
    if (diaAnteriorPendente)
        return {QStringLiteral("Fechamento do dia pendente"),
                QStringLiteral("Confira o movimento de ") + dataMovimento.toString(QStringLiteral("dd/MM/yyyy")) +
                    QStringLiteral(" e feche o dia antes de novas vendas."),
                marrom, QStringLiteral("FECHAMENTO DO DIA PENDENTE")};
    if (diaAberto && possuiOperador)
        return {QStringLiteral("Caixa livre"), QStringLiteral("Pode iniciar outra venda."), QStringLiteral("#216047"),
                QString()};
    if (diaAberto)
        return {QStringLiteral("Caixa fechado"), QStringLiteral("Entre com um operador para iniciar."), marrom,
                QString()};
    // No movement date counts as earlier than today.
    if (!dataMovimento.isValid() || dataMovimento < dataCivil)
        return {QStringLiteral("Abra o dia"), QStringLiteral("Efetue a abertura do dia para iniciar as vendas."),
                marrom, QStringLiteral("Efetue a abertura do dia")};
    // Reached only when the day is not open and its movement date is today or later, so this date
    // has already been worked.
    return {QStringLiteral("Dia fechado"), QString(), marrom, QStringLiteral("DIA FECHADO")};
}

QString SituacaoIndicadorCaixa(bool diaAberto, bool bloqueado, bool possuiOperador) {
    // Here a closed day outranks the lock, the reverse of ClassificarCaixaSemCupom: a locked
    // terminal with no open day reads "Caixa fechado".
    if (!diaAberto) return QStringLiteral("Caixa fechado");
    if (bloqueado) return QStringLiteral("PDV bloqueado");
    return possuiOperador ? QStringLiteral("Caixa aberto") : QStringLiteral("Sem operador");
}

TRegraModoOffline RegraModoOffline(bool usaREST, bool forcarOffline, bool modoOffline) {
    // REST outranks the forced mode, so with both set the switch is disabled, not forced off-line.
    if (usaREST) return TRegraModoOffline::roDesabilitarPorREST;
    if (forcarOffline) return TRegraModoOffline::roForcadoOffline;
    if (modoOffline) return TRegraModoOffline::roEmOffline;
    return TRegraModoOffline::roNada;
}

QString TextoAvisoCertificado(int dias) {
    // 31 days give no notice, 30 give the first one.
    if (dias >= 31) return QString();
    // A certificate already past its date reads as expired, not as "-3 days".
    if (dias <= 0) return QStringLiteral("CERTIFICADO DIGITAL VENCIDO. RENOVE EM /CONFIG.");
    if (dias == 1) return QStringLiteral("CERTIFICADO DIGITAL VENCE EM 1 DIA. EFETUE A RENOVACAO.");
    return QStringLiteral("CERTIFICADO DIGITAL VENCE EM %1 DIAS. EFETUE A RENOVACAO.").arg(dias);
}

bool ImpressoraEmFalha(const QString& texto) {
    static const QStringList falhas = {QStringLiteral("Sem papel"),    QStringLiteral("Pouco papel"),
                                       QStringLiteral("Tampa aberta"), QStringLiteral("Offline"),
                                       QStringLiteral("Erro"),         QStringLiteral("Sem resposta")};
    // The whole text must match, case included: "Erro" counts, "erro" or "Erro 5" does not.
    return falhas.contains(texto);
}

} // namespace Kestro::PDV::Apresentacao
