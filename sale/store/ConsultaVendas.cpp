/*
 * Answers questions about the stored sales of one terminal: whether something is open, which sale
 * owns a coupon, which sales ended in a period and which concluded sales have an unfinished
 * cancellation. The functions that take a connection open a unit of work for the single call and
 * return plain values that outlive it. The open-sale check can also run inside a caller's unit of
 * work and so take part in its transaction. Nothing here writes to the database.
 */
#include "sale/store/ConsultaVendas.h"

#include "foundation/core/Excecao.h"
#include "foundation/core/Identificador.h"
#include "sale/store/internal/VendasAbertas.h"

namespace Kestro::PDV::Vendas {

using BancoDados::TRegistro;

// Sales are searched before legacy coupons, so when both are open the answer names the sale.
TOrigemVendaAberta ExisteVendaAbertaNoTerminal(TUnidadeTrabalho& u, int terminal, const QString& ignorar) {
    if (u.Registro(QStringLiteral("select first 1 ID from TB_PDV_VENDA where ") + Interno::FiltroVendasAbertasTerminal +
                       QStringLiteral(" and ID <> :I"),
                   {{"T", terminal}, {"I", ignorar}}))
        return TOrigemVendaAberta::vaVendaComercial;
    // The ignored sale's own coupon does not count as another open coupon.
    if (u.Registro(QStringLiteral("select first 1 C.ECF from TB_CUPOM C where C.ECF = :T and C.SITUACAO = 'A' "
                                  "and not exists (select 1 from TB_PDV_VENDA V where V.ID = :I "
                                  "and V.LEGADO_ECF = C.ECF and V.LEGADO_EMISSAO = C.DT_EMISSAO)"),
                   {{"T", terminal}, {"I", ignorar}}))
        return TOrigemVendaAberta::vaCupomLegado;
    return TOrigemVendaAberta::vaNenhuma;
}

TOrigemVendaAberta ExisteVendaAbertaNoTerminal(BancoDados::TConexao& conexao, int terminal, const QString& ignorar) {
    TUnidadeTrabalho u(conexao, nullptr);
    return ExisteVendaAbertaNoTerminal(u, terminal, ignorar);
}

QString VendaDoCupomLegado(BancoDados::TConexao& conexao, int terminal, const QDateTime& emissao) {
    TUnidadeTrabalho u(conexao, nullptr);
    const auto linhas =
        u.Linhas(QStringLiteral("select first 2 ID from TB_PDV_VENDA where LEGADO_ECF = :E and LEGADO_EMISSAO = :D"),
                 {{"E", terminal}, {"D", emissao}});
    // Refuses to choose between two sales with the same coupon key; no match gives an empty
    // string.
    if (linhas.size() > 1) throw Kestro::Exception(QStringLiteral("Vinculo comercial ambiguo"));
    return linhas.isEmpty() ? QString() : linhas.first().Texto("ID");
}

QList<TResumoVendaPDV> ConsultarVendasTerminal(BancoDados::TConexao& conexao, int terminal, int maximo,
                                               const QDateTime& inicio, const QDateTime& fim) {
    // A start at or before this day zero, the value of an unset date in Delphi, is refused like an
    // invalid one.
    const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    constexpr qint64 msDia = 86400000;
    // The length is measured on the moments as given, while the query below widens them to whole
    // days.
    if (terminal < 1 || terminal > 32767 || maximo < 1 || maximo > 500 || !inicio.isValid() || !fim.isValid() ||
        inicio <= zero || inicio > fim || inicio.msecsTo(fim) > 366 * msDia)
        throw EArgumentException(QStringLiteral("Informe terminal e periodo validos, de ate um ano"));

    TUnidadeTrabalho u(conexao, nullptr);
    // The N-th newest moment of the terminal is found walking its own
    // (terminal, moment) index; only the sales from it on (its ties included,
    // or the whole period when it holds fewer) are read and sorted. Neither
    // walk reads another terminal's sales nor this terminal's older years.
    // The plans are fixed: the optimiser would otherwise take the moment's
    // own index and read every terminal's period.
    const QString doTerminal = QStringLiteral(
        "B.TERMINAL = :T and B.ESTADO in ('CONCLUIDA', 'CANCELADA') and B.CRIADA_EM >= :INICIO and B.CRIADA_EM < :FIM");
    // Skips N - 1 rows to land on the N-th newest: with 50 asked for, 49 are skipped. A period
    // holding only 30 sales gives null, and the coalesce below then starts from INICIO.
    const QString limite =
        QStringLiteral("(select first 1 skip (:N - 1) B.CRIADA_EM from TB_PDV_VENDA B where ") + doTerminal +
        QStringLiteral(" plan (B order IX_PDV_VENDA_TERMINAL_CRIADA) order by B.TERMINAL desc, B.CRIADA_EM desc)");
    // The limit lets ties in and `first` cuts them again. With N = 2 and sales at 12:00, 11:00 and
    // 11:00 the limit is 11:00, three rows are read and the lower ID of the tied pair stays. The
    // left join keeps sales without a coupon, with number and series 0.
    const auto linhas = u.Linhas(
        QStringLiteral("select first (:N) V.ID, V.ESTADO, V.TERMINAL, V.ID_OPERADOR, V.CRIADA_EM, V.TOTAL, "
                       "coalesce(C.DFE_NUMERO, 0) as DFE_NUMERO, coalesce(C.DFE_SERIE, 0) as DFE_SERIE "
                       "from TB_PDV_VENDA V left join TB_CUPOM C on C.ECF = V.LEGADO_ECF "
                       "and C.DT_EMISSAO = V.LEGADO_EMISSAO where V.TERMINAL = :T "
                       "and V.ESTADO in ('CONCLUIDA', 'CANCELADA') and V.CRIADA_EM >= coalesce(") +
            limite +
            QStringLiteral(", :INICIO) and V.CRIADA_EM < :FIM plan sort (join (V index (IX_PDV_VENDA_TERMINAL_CRIADA), "
                           "C index (PK_CUPOM))) order by V.CRIADA_EM desc, V.ID"),
        {{"N", maximo},
         {"T", terminal},
         {"INICIO", QDateTime(inicio.date(), QTime(0, 0))},
         {"FIM", QDateTime(fim.date().addDays(1), QTime(0, 0))}});
    QList<TResumoVendaPDV> resultado;
    // The values fill TResumoVendaPDV by position. Neighbouring integers such as number and series
    // would still compile if swapped, so a change to the struct's field order must be repeated
    // here.
    for (const TRegistro& r : linhas)
        resultado.append({r.Texto("ID"), r.Texto("ESTADO"), r.Inteiro("TERMINAL"), r.Inteiro("ID_OPERADOR"),
                          r.Inteiro("DFE_NUMERO"), r.Inteiro("DFE_SERIE"), r.DataHora("CRIADA_EM"), r.Moeda("TOTAL")});
    return resultado;
}

namespace {

// The sales of the terminal (":T") a query lists by ID.
QStringList VendasDaConsulta(BancoDados::TConexao& conexao, const QString& sql, int terminal) {
    // The query passed in may use no parameter but :T and must return a column named ID; its order
    // is kept.
    TUnidadeTrabalho u(conexao, nullptr);
    QStringList r;
    for (const TRegistro& l : u.Linhas(sql, {{"T", terminal}}))
        r << l.Texto("ID");
    return r;
}

// A sale with two pending reversals joins twice, and `distinct` makes it one row. CRIADA_EM is
// selected for the ordering and does not split a sale, as it has one value per sale.
const QString SqlEstornoPendente =
    QStringLiteral("select distinct V.ID, V.CRIADA_EM from TB_PDV_PAGAMENTO P join TB_PDV_VENDA V on V.ID = "
                   "P.ID_VENDA where P.ESTADO = 'CANCELAMENTO_PENDENTE' and V.TERMINAL = :T and V.ESTADO = "
                   "'CONCLUIDA' order by V.CRIADA_EM, V.ID");
// Ordered by the time of the request, so the cancellation waiting longest comes first, whatever
// the age of the sale.
const QString SqlCancelamentoNaoFiscalAberto =
    QStringLiteral("select V.ID from TB_PDV_CANCEL_NFISCAL C join TB_PDV_VENDA V on V.ID = C.ID_VENDA where "
                   "C.CONCLUIDA_EM is null and C.TERMINAL = :T and V.ESTADO = 'CONCLUIDA' order by "
                   "C.SOLICITADA_EM, V.ID");

} // namespace

QStringList VendasConcluidasComEstornoPendente(BancoDados::TConexao& conexao, int terminal) {
    return VendasDaConsulta(conexao, SqlEstornoPendente, terminal);
}

// A request leaves this list when its CONCLUIDA_EM is filled or when its sale is no longer
// concluded.
QStringList VendasConcluidasComCancelamentoNaoFiscalAberto(BancoDados::TConexao& conexao, int terminal) {
    return VendasDaConsulta(conexao, SqlCancelamentoNaoFiscalAberto, terminal);
}

QString NovoID() { return NovoIdentificador(); }

} // namespace Kestro::PDV::Vendas
