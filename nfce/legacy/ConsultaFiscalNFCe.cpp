/*
 * Finds legacy NFC-e coupons by SQL conditions built as text, and reads them as the offline
 * sending queue, the maintenance list, reports and a diagnosis of a key's origin. Small fragments
 * correlated to the coupon alias C are joined into larger conditions, so aliases and named
 * parameters such as :AMB must exist in whichever query embeds them. The maintenance list can be
 * read at once or on a background thread with its own connection; that thread and the list's
 * copies share one state guarded by a mutex, and rows are handed out in parts while reading goes
 * on. Apart from marking a queued coupon for review, nothing here writes to the database.
 */
#include "nfce/legacy/ConsultaFiscalNFCe.h"

#include <QLocale>
#include <QStringDecoder>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "foundation/core/LeituraArquivo.h"
#include "foundation/database/ErroBanco.h"
#include "foundation/database/Transacao.h"
#include "nfce/queue/FilaFiscal.h"
#include "nfce/legacy/CupomLegado.h"
#include "nfce/xml/KacXmlDocument.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Fiscal {

using namespace BancoDados;
using Vendas::TUnidadeTrabalho;

namespace {

// Called first by the queue methods, before they open their own unit of work: a transaction
// already running on the connection is refused, as is a terminal of zero or less.
void ExigirConexaoFila(BancoDados::TConexao& conexao, int terminal) {
    if (terminal <= 0)
        throw EArgumentException(QStringLiteral("Conexao e terminal obrigatorios para a fila offline"));
    if (conexao.EmTransacao())
        throw EInvalidOpException(QStringLiteral("Fila offline exige conexao sem transacao"));
}

// The sale's queue row of the coupon C (aliases V and P).
const QString FilaCupom = QStringLiteral(
    " from TB_PDV_VENDA V join TB_PDV_FISCAL_PENDENCIA P on P.ID_VENDA = V.ID where V.LEGADO_ECF = C.ECF and "
    "V.LEGADO_EMISSAO = C.DT_EMISSAO");
// The queue row's document that no other replaces (DY).
const QString DocumentoPrincipal = QStringLiteral(
    " join TB_PDV_FISCAL_DOCUMENTO DY on DY.ID_PENDENCIA = P.ID and not exists (select 1 from TB_PDV_FISCAL_DOCUMENTO "
    "DZ where DZ.ID_ORIGINAL = DY.ID)");
// Repeats FilaCupom instead of extending it, because the document's join has to come before the
// where. It is built from DocumentoPrincipal at start-up, so it must stay below that constant.
const QString FilaCupomComDocumento = QStringLiteral(
    " from TB_PDV_VENDA V join TB_PDV_FISCAL_PENDENCIA P on P.ID_VENDA = V.ID") + DocumentoPrincipal +
    QStringLiteral(" where V.LEGADO_ECF = C.ECF and V.LEGADO_EMISSAO = C.DT_EMISSAO");
// Refers to P, so it only fits inside a query over the queue row. A passed deadline is not enough:
// the row also needs an offline document with a confirmed print that is still in one of the four
// open states. A null deadline makes the comparison unknown, and the case in MensagemFilaCupom
// then takes its else.
const QString PrazoExcedido = QStringLiteral(
    "(P.PRAZO_TRANSMISSAO <= current_timestamp and exists (select 1 from TB_PDV_FISCAL_DOCUMENTO DX where "
    "DX.ID_PENDENCIA = P.ID and DX.TP_EMISSAO = 9 and DX.IMPRESSAO_OFFLINE_CONF_EM is not null and DX.ESTADO in "
    "('PREPARADO', 'REJEITADO', 'DESCONHECIDO', 'TRANSMITINDO')))");

// The maintenance list joins the coupon's sale once (CV): a coupon without one
// skips every lookup of the sale's queue row; elsewhere the lookups stand alone.
QString Existe(bool juntada, const QString& corpo) {
    // With the join, a coupon without a sale gives false here, true in NaoExiste and null in
    // SeHaVenda, the same results the bare lookups would give. The joined form may only be used in
    // a query that declares CV.
    const QString e = QStringLiteral("exists (select 1") + corpo + u')';
    return juntada ? QStringLiteral("(CV.ID is not null and ") + e + u')' : e;
}
QString NaoExiste(bool juntada, const QString& corpo) {
    const QString e = QStringLiteral("not exists (select 1") + corpo + u')';
    return juntada ? QStringLiteral("(CV.ID is null or ") + e + u')' : e;
}
// The case has no else on purpose: without a sale it yields null, and the coalesce around it moves
// on to its next source.
QString SeHaVenda(bool juntada, const QString& valor) {
    return juntada ? QStringLiteral("(case when CV.ID is not null then ") + valor + QStringLiteral(" end)") : valor;
}

// EmissaoExata keeps the timestamp as the database writes it, since MarcarRevisaoFilaOfflineLegada
// finds the coupon again by that text. SerieAusente records a null series apart from series 0,
// which is a series in real use.
TCupomOfflineLegado CupomDe(const TRegistro& r) {
    TCupomOfflineLegado c;
    c.Emissao = r.DataHora("DT_EMISSAO");
    c.EmissaoExata = r.Texto("EXATA").trimmed();
    c.XML = r.Texto("DFE_XML");
    c.Chave = r.Texto("DFE_CHAVE");
    c.MensagemStatus = r.Texto("DFE_STATUS_MSG");
    c.Numero = r.Inteiro("DFE_NUMERO");
    c.Serie = r.Inteiro("DFE_SERIE");
    c.Operador = r.Inteiro("ID_OPERADOR");
    c.Status = r.Inteiro("DFE_STATUS");
    c.Total = r.Moeda("VL_TOTAL");
    c.SerieAusente = r.Nulo("DFE_SERIE");
    return c;
}

// Must start with exactly "select " (7 characters): ListarFilaOfflineLegada cuts those off to put
// its own "select first 10 " in front.
const QString ColunasFila = QStringLiteral(
    "select C.DT_EMISSAO, trim(cast(C.DT_EMISSAO as varchar(30))) as EXATA, C.DFE_XML, C.DFE_CHAVE, "
    "C.DFE_STATUS_MSG, C.DFE_NUMERO, C.DFE_SERIE, C.ID_OPERADOR, C.DFE_STATUS, C.VL_TOTAL from TB_CUPOM C ");

} // namespace

// Decides which legacy coupons may still be sent automatically. An error count above zero takes a
// coupon out, except when it has an operator and its status, or a message prefix under status 0 or
// -1, points to 532. The message test at the top closes that exception for coupons already marked
// for review, so its prefix must match the text MarcarRevisaoFilaOfflineLegada writes, character
// for character. A coupon with a sale linked to it is left out, because the sale's own queue
// handles it. Whoever embeds this must bind :AMB.
QString CondicaoFilaOfflineLegada() {
    return QStringLiteral(
               "(C.SITUACAO = 'F' and C.DFE_MODELO = 65 and coalesce(C.DFE_NFCE_OFFLINE, 'N') = 'S' and "
               "coalesce(C.CANCELADO, 'N') <> 'S' and coalesce(trim(C.DFE_PROTOCOLO), '') = '' and "
               "coalesce(C.DFE_STATUS_MSG, '') not starting with 'NFC-e legada (cStat 532): Fila requer revisao:' and "
               "(coalesce(C.DFE_ERRO_COUNT, 0) <= 0 or (coalesce(C.ID_OPERADOR, 0) > 0 and (coalesce(C.DFE_STATUS, "
               "0) = 532 or (coalesce(C.DFE_STATUS, 0) in (0, -1) and (coalesce(C.DFE_STATUS_MSG, '') starting with "
               "'NFC-e legada (cStat 532):' or coalesce(C.DFE_STATUS_MSG, '') starting with '532 -'))))) and "
               "not exists (select 1 from TB_PDV_VENDA QV where QV.LEGADO_ECF = C.ECF and QV.LEGADO_EMISSAO = "
               "C.DT_EMISSAO) and not ") +
           CondicaoCancelamentoHistorico(QStringLiteral("C")) +
           // The twin of the same key is found through the key's index alone: "+ 0" keeps the
           // terminal's indexes out, whose bitmap would read every coupon of the terminal.
           QStringLiteral(
               " and char_length(C.DFE_CHAVE) = 44 and not exists (select 1 from TB_CUPOM QD where QD.DFE_CHAVE = "
               "C.DFE_CHAVE and QD.ECF + 0 = C.ECF and QD.DT_EMISSAO <> C.DT_EMISSAO) and not exists (select 1 from "
               "TB_PDV_FISC_LEG_RES QR where QR.CHAVE = C.DFE_CHAVE and QR.AMBIENTE = :AMB and QR.TERMINAL = C.ECF "
               "and QR.EMISSAO = C.DT_EMISSAO and QR.INTERVENCAO = 1))");
}

// Returns at most 10 coupons, oldest first, strictly after the timestamp text in `apos`; passing
// the EmissaoExata of the last coupon received brings the next page. The text is cast inside SQL
// so that no fraction of a second is lost on the way, which could repeat or skip a coupon.
QList<TCupomOfflineLegado> ListarFilaOfflineLegada(TConexao& conexao, int terminal, const QString& apos,
                                                   int ambiente) {
    ExigirConexaoFila(conexao, terminal);
    TUnidadeTrabalho u(conexao, nullptr, TOpcoesTransacao::Leitura());
    // A blank cursor starts from the beginning of the queue.
    const QString cursor = apos.trimmed().isEmpty() ? InicioFilaOfflineLegada : apos.trimmed();
    QList<TCupomOfflineLegado> r;
    for (const TRegistro& l :
         u.Linhas(QStringLiteral("select first 10 ") + ColunasFila.mid(7) +
                      QStringLiteral("where C.ECF = :T and C.DT_EMISSAO > cast(cast(:APOS as varchar(30)) as "
                                     "timestamp) and ") +
                      CondicaoFilaOfflineLegada() + QStringLiteral(" order by C.DT_EMISSAO"),
                  {{"T", terminal}, {"APOS", cursor}, {"AMB", ambiente}}))
        r << CupomDe(l);
    return r;
}

// Tests a single coupon by the same condition as the listing, so a key listed earlier can be
// checked again just before it is used.
bool CupomNaFilaOfflineLegada(TConexao& conexao, int terminal, const QString& chave, int ambiente) {
    ExigirConexaoFila(conexao, terminal);
    TUnidadeTrabalho u(conexao, nullptr, TOpcoesTransacao::Leitura());
    return u
        .Registro(QStringLiteral("select first 1 1 from TB_CUPOM C where C.ECF = :T and C.DFE_CHAVE = :K and ") +
                      CondicaoFilaOfflineLegada(),
                  {{"T", terminal}, {"K", chave}, {"AMB", ambiente}})
        .has_value();
}

// Takes a coupon out of automatic sending and leaves the reason in its message. It writes only if
// the coupon is still as the listing saw it and no live reservation holds its key; otherwise it
// returns silently, and the caller is not told that nothing was marked.
void MarcarRevisaoFilaOfflineLegada(TConexao& conexao, int terminal, int ambiente, int cstat,
                                    const TCupomOfflineLegado& c, const QString& motivo) {
    ExigirConexaoFila(conexao, terminal);
    QString texto = QStringLiteral("Fila requer revisao: ") + motivo;
    // With cstat 532 and reason X the text becomes "NFC-e legada (cStat 532): Fila requer revisao:
    // X", the prefix CondicaoFilaOfflineLegada excludes; with 0 it stays "Fila requer revisao: X".
    // The reason is inserted last, so a percent sign in it is not taken for a placeholder.
    if (cstat != 0)
        texto = QStringLiteral("NFC-e legada (cStat %1): %2").arg(cstat).arg(texto);
    TUnidadeTrabalho u(conexao, nullptr);
    // Compare-and-set on what the listing saw; the XML is compared here, not in SQL.
    const auto atual = u.Registro(
        QStringLiteral("select C.DFE_XML from TB_CUPOM C where C.ECF = :T and C.DT_EMISSAO = ") + SqlEmissaoExata +
            QStringLiteral(" and C.DFE_CHAVE = :K and C.SITUACAO = 'F' and coalesce(C.CANCELADO, 'N') <> 'S' and "
                           "coalesce(trim(C.DFE_PROTOCOLO), '') = '' and coalesce(C.DFE_STATUS, 0) = :ST and "
                           "coalesce(C.DFE_STATUS_MSG, '') = :M and not exists (select 1 from TB_PDV_FISC_LEG_RES R "
                           "where R.CHAVE = C.DFE_CHAVE and R.AMBIENTE = :AMB and R.TOKEN is not null and "
                           "R.RESERVADA_ATE > current_timestamp) with lock"),
        {{"T", terminal}, {"EXATA", c.EmissaoExata}, {"K", c.Chave}, {"ST", c.Status}, {"M", c.MensagemStatus},
         {"AMB", ambiente}});
    // A coupon listed with an empty XML counts as unchanged only while the column is null; any
    // other XML must be equal character by character. Returning here leaves the unit unconfirmed,
    // with nothing written.
    if (!atual || (c.XML.isEmpty() ? !atual->Nulo("DFE_XML") : atual->Texto("DFE_XML") != c.XML))
        return;
    // The error count of 1 fails the "<= 0" test of the queue condition and also brings the coupon
    // into maintenance filter 4. DFE_STATUS is left as it was. The text is cut to 200 characters
    // from the right, so the prefix that the queue condition looks for survives.
    u.Executar(QStringLiteral("update TB_CUPOM set DFE_STATUS_MSG = :M, DFE_ERRO_COUNT = 1 where ECF = :T and "
                              "DT_EMISSAO = ") +
                   SqlEmissaoExata,
               {{"M", texto.left(200)}, {"T", terminal}, {"EXATA", c.EmissaoExata}});
    u.Confirmar();
}

// The fragment starts at "from" and ends inside its where: callers put "exists (select 1" before
// it and may append further " and ..." tests, as OrigemIntervencaoDoCupom does.
QString OrigemFilaDoCupom() { return FilaCupom; }
QString OrigemIntervencaoDoCupom() { return FilaCupom + QStringLiteral(" and P.ESTADO = 'INTERVENCAO'"); }

// The corrections of a legacy NFC-e come with the restoration area; until
// its tables exist no coupon has one.
QString CondicaoCorrecaoLegadaPendente() { return QStringLiteral("(1=0)"); }

// Closed NFC-e coupons without a protocol that no reconciliation row covers. Cancellation is not
// looked at here; PrecisaAcao tests it on its own.
QString CondicaoPendenciaLegada() {
    return QStringLiteral("(C.SITUACAO = 'F' and C.DFE_MODELO = 65 and coalesce(trim(C.DFE_PROTOCOLO), '') = '' and "
                          "not exists (select 1 from TB_CONCILIACAO_CUPOM_NFCE CC where CC.ECF_ORIGEM = C.ECF and "
                          "CC.EMISSAO_ORIGEM = C.DT_EMISSAO))");
}

namespace {

// The outer parentheses belong to the contract of these builders: the result is joined with "and"
// or put after "case when", and without them the inner "or" would bind wrongly.
QString PendenciaFiscal(bool juntada) {
    return u'(' +
           Existe(juntada, FilaCupom + QStringLiteral(
                                           " and P.ESTADO in ('PENDENTE', 'AGUARDANDO', 'PROCESSANDO', 'INTERVENCAO')")) +
           QStringLiteral(" or ") + CondicaoPendenciaLegada() + QStringLiteral(" or ") +
           CondicaoCorrecaoLegadaPendente() + u')';
}

// Looks only at the document that no other replaces, so an unfinished print of a replaced document
// does not count.
QString DANFEPendente(bool juntada) {
    return u'(' +
           Existe(juntada, FilaCupomComDocumento +
                               QStringLiteral(" and DY.ESTADO = 'AUTORIZADO' and exists (select 1 from "
                                              "TB_PDV_FISCAL_IMPRESSAO IY where IY.ID_DOCUMENTO = DY.ID and IY.ESTADO "
                                              "in ('PENDENTE', 'IMPRIMINDO', 'INCERTA'))")) +
           QStringLiteral(" or ") + CondicaoCorrecaoLegadaPendente() + u')';
}

// True for a coupon that will not settle by itself, for one of three causes: a sale in
// intervention that the queue cannot regularise, a pending legacy coupon that automatic sending no
// longer takes, or a print of uncertain outcome. For example, a legacy coupon with error count 0
// that meets the queue condition needs no one; once marked for review with cstat 0 under status 0,
// it leaves the queue and shows up here. It embeds the queue condition and therefore needs :AMB.
QString PrecisaAcao(bool juntada) {
    return QStringLiteral("(coalesce(C.CANCELADO, 'N') <> 'S' and (") +
           Existe(juntada, OrigemIntervencaoDoCupom() + QStringLiteral(" and not (") + RegularizacaoFilaDisponivel() +
                               u')') +
           QStringLiteral(" or (") + NaoExiste(juntada, FilaCupom) + QStringLiteral(" and ") +
           CondicaoPendenciaLegada() + QStringLiteral(" and not ") + CondicaoFilaOfflineLegada() +
           QStringLiteral(") or ") +
           Existe(juntada, FilaCupomComDocumento +
                               QStringLiteral(" and exists (select 1 from TB_PDV_FISCAL_IMPRESSAO IY where "
                                              "IY.ID_DOCUMENTO = DY.ID and IY.ESTADO = 'INCERTA')")) +
           QStringLiteral(" or ") + CondicaoCorrecaoLegadaPendente() + QStringLiteral("))");
}

} // namespace

QString CondicaoPendenciaFiscal() { return PendenciaFiscal(false); }

QString CondicaoDANFEPendente() { return DANFEPendente(false); }

// Always the unjoined form, for queries that have C but not CV. Unlike PrecisaAcao, it also counts
// interventions that the queue could regularise.
QString CondicaoIntervencaoOuCorrecao() {
    return QStringLiteral("(exists (select 1") + OrigemIntervencaoDoCupom() + QStringLiteral(") or ") +
           CondicaoCorrecaoLegadaPendente() + u')';
}

QString CondicaoPrecisaAcao() { return PrecisaAcao(false); }

// A scalar subquery that yields null unless the queue row is in intervention, is past its
// deadline, or is still open although a replacing document was authorised. A waiting row past its
// deadline with the error "sem resposta" gives "Meta operacional de reenvio ultrapassada. sem
// resposta"; one in intervention with a blank error, not past the deadline, gives "Pendencia
// fiscal: Regularizacao da nota original pendente".
QString MensagemFilaCupom() {
    return QStringLiteral(
               "(select first 1 left(case when ") +
           PrazoExcedido +
           QStringLiteral(
               " then 'Meta operacional de reenvio ultrapassada. ' || coalesce(P.ULTIMO_ERRO, '') else 'Pendencia "
               "fiscal: ' || coalesce(nullif(trim(P.ULTIMO_ERRO), ''), 'Regularizacao da nota original pendente') "
               "end, 300)") +
           FilaCupom +
           QStringLiteral(" and (P.ESTADO = 'INTERVENCAO' or (P.ESTADO in ('AGUARDANDO', 'PROCESSANDO', 'PENDENTE') "
                          "and ") +
           PrazoExcedido +
           QStringLiteral(") or (P.ESTADO in ('AGUARDANDO', 'PROCESSANDO') and exists (select 1 from "
                          "TB_PDV_FISCAL_DOCUMENTO DS where DS.ID_PENDENCIA = P.ID and DS.ID_ORIGINAL is not null "
                          "and DS.ESTADO = 'AUTORIZADO'))))");
}

// Writes the quotes too, with the month first, the order Firebird expects when the separator is a
// slash: 5 March becomes '03/05/' followed by the year.
QString DataParaSQL(const QDate& d) { return u'\'' + d.toString(QStringLiteral("MM/dd/yyyy")) + u'\''; }
QString DataHoraParaSQL(const QDateTime& d) {
    // The C locale keeps digits and separators the same whatever the machine's regional settings.
    return u'\'' + QLocale::c().toString(d, QStringLiteral("MM/dd/yyyy HH:mm:ss")) + u'\'';
}
// Gives a dot and two decimals without grouping, as SQL needs: 1234.5 becomes 1234.50.
QString ValorParaSQL(double v) { return QString::number(v, 'f', 2); }

// Values outside 0 to 10 fall back to 0, which adds no condition beyond the period and the
// document model.
int NormalizarFiltroManutencaoNFCe(int filtro) { return filtro >= 0 && filtro <= 10 ? filtro : 0; }

namespace {
// The coupons of the list (from and where), shared by the list and its count.
QString OrigemManutencao(int filtro, bool comChave, bool juntada);
} // namespace

// Builds the list's select; without a key it expects :DTINI and :DTFIM, with one :CHAVE, and in
// both cases :AMB, which arrives through the PRECISA_ACAO column. The same `juntada` must go to
// the column conditions and to OrigemManutencao, because the joined forms name the alias CV that
// only the latter declares.
QString MontarConsultaManutencaoNFCe(int filtro, bool comChave) {
    filtro = NormalizarFiltroManutencaoNFCe(filtro);
    constexpr bool juntada = true;
    // Null when the coupon's current document has no unfinished print, so the message column then
    // falls through to its next source.
    const QString mensagemImpressao = SeHaVenda(
        juntada,
        QStringLiteral("(select first 1 left(case IY.ESTADO when 'INCERTA' then 'Impressao incerta: ' when "
                       "'IMPRIMINDO' then 'Impressao em andamento: ' else 'Impressao pendente: ' end || "
                       "coalesce(IY.ULTIMO_ERRO, ''), 300)") +
        QStringLiteral(" from TB_PDV_VENDA V join TB_PDV_FISCAL_PENDENCIA P on P.ID_VENDA = V.ID") +
        DocumentoPrincipal +
        QStringLiteral(" join TB_PDV_FISCAL_IMPRESSAO IY on IY.ID_DOCUMENTO = DY.ID where V.LEGADO_ECF = C.ECF and "
                       "V.LEGADO_EMISSAO = C.DT_EMISSAO and IY.ESTADO in ('PENDENTE', 'IMPRIMINDO', 'INCERTA'))"));
    QString sql = QStringLiteral(
        "select C.ECF, C.COO, C.CCF, C.SITUACAO, C.ID_PREVENDA, C.DT_EMISSAO, C.VL_DESCONTO, C.VL_TOTAL, C.CPF_CNPJ, "
        "C.SINCRONIZADO, C.ENVIADO, C.NOME, C.DFE_MODELO, C.DFE_NUMERO, C.DFE_SERIE, C.DFE_NUM_SERIE_SAT, "
        "C.DFE_CHAVE, C.DFE_NFCE_OFFLINE, C.DFE_STATUS, ");
    sql += QStringLiteral("case when ") + PendenciaFiscal(juntada) + QStringLiteral(" then 1 else 0 end as PENDENCIA_FISCAL, ");
    sql += QStringLiteral("case when ") + DANFEPendente(juntada) + QStringLiteral(" then 1 else 0 end as DANFE_PENDENTE, ");
    sql += QStringLiteral("case when ") + PrecisaAcao(juntada) + QStringLiteral(" then 1 else 0 end as PRECISA_ACAO, ");
    // The list's message is the first non-null of four: the queue's message, the print's, the
    // queue row's last error and the coupon's own. It goes out under the coupon's column name
    // DFE_STATUS_MSG, so readers of the row see the combined text, not the stored one.
    sql += QStringLiteral("cast(left(coalesce(") + SeHaVenda(juntada, MensagemFilaCupom()) + QStringLiteral(", ") +
           mensagemImpressao + QStringLiteral(", ") +
           SeHaVenda(juntada, QStringLiteral("(select first 1 left(P.ULTIMO_ERRO, 300)") + FilaCupom +
                                  QStringLiteral(" and P.ULTIMO_ERRO is not null)")) +
           QStringLiteral(", nullif(C.DFE_STATUS_MSG, '')), 300) as varchar(300)) as DFE_STATUS_MSG, ");
    // The newest current document with a positive code wins, then the coupon's own status, then 0.
    // A coupon whose document has code 0 and whose DFE_STATUS is 204 therefore shows 204.
    sql += QStringLiteral("coalesce(") +
           SeHaVenda(juntada, QStringLiteral("(select first 1 DY.CSTAT") + FilaCupomComDocumento +
                                  QStringLiteral(" and DY.CSTAT > 0 order by DY.EMISSAO desc, DY.ID)")) +
           QStringLiteral(", nullif(C.DFE_STATUS, 0), 0) as CAUSA_CSTAT, ");
    sql += QStringLiteral("C.DFE_PROTOCOLO, C.DFE_DTHRPROTOCOLO, case when C.DFE_XML is null or char_length(C.DFE_XML) "
                          "= 0 then 0 else 1 end as POSSUI_XML");
    // A search by key is left unordered; by period, the newest coupon comes first.
    return sql + OrigemManutencao(filtro, comChave, juntada) + (comChave ? QString() : QStringLiteral(" order by C.DT_EMISSAO desc"));
}

// Takes its rows from the same OrigemManutencao as the list, so both count the same coupons.
// Parameters differ, though: with filter 1 the text has no :AMB, while the list's text has, so
// values must be bound by the names actually present.
QString MontarContagemManutencaoNFCe(int filtro, bool comChave) {
    // Without the sale's join: the conditions look the sale up only where they need it.
    return QStringLiteral("select count(*)") +
           OrigemManutencao(NormalizarFiltroManutencaoNFCe(filtro), comChave, false);
}

namespace {

// Ends in an open where clause to which only "order by" may be added. The period is half open:
// :DTFIM is the first moment that no longer belongs to it.
QString OrigemManutencao(int filtro, bool comChave, bool juntada) {
    // One lookup of the coupon's sale per row; the primary key gives at most one.
    QString sql = juntada ? QStringLiteral(" from TB_CUPOM C left join TB_PDV_VENDA CV on CV.ID = (select first 1 "
                                           "VX.ID from TB_PDV_VENDA VX where VX.LEGADO_ECF = C.ECF and "
                                           "VX.LEGADO_EMISSAO = C.DT_EMISSAO) where ")
                          : QStringLiteral(" from TB_CUPOM C where ");
    // With a key, filter and period are ignored. A coupon that carries the key itself matches
    // directly; one whose key is blank is still found through a document of its sale or through a
    // legacy reservation that has the key.
    if (comChave)
        return sql + QStringLiteral(
                         "((C.DFE_MODELO = 65 and C.DFE_CHAVE = :CHAVE) or (coalesce(trim(C.DFE_CHAVE), '') = '' and "
                         "(exists (select 1 from TB_PDV_VENDA V join TB_PDV_FISCAL_PENDENCIA P on P.ID_VENDA = V.ID "
                         "join TB_PDV_FISCAL_DOCUMENTO DK on DK.ID_PENDENCIA = P.ID where V.LEGADO_ECF = C.ECF and "
                         "V.LEGADO_EMISSAO = C.DT_EMISSAO and DK.CHAVE = :CHAVE) or (C.DFE_MODELO = 65 and exists "
                         "(select 1 from TB_PDV_FISC_LEG_RES LK where LK.TERMINAL = C.ECF and LK.EMISSAO = "
                         "C.DT_EMISSAO and LK.CHAVE = :CHAVE)))))");
    sql += QStringLiteral("C.DT_EMISSAO >= :DTINI and C.DT_EMISSAO < :DTFIM and ");
    // Filter 7 is the only one for model 99. The others take model 65 and also coupons of any
    // model that have a sale linked by terminal and emission.
    sql += filtro == 7 ? QStringLiteral("C.DFE_MODELO = 99")
                       : QStringLiteral("(C.DFE_MODELO = 65 or ") +
                             (juntada ? QStringLiteral("CV.ID is not null")
                                      : QStringLiteral("exists (select 1 from TB_PDV_VENDA VX where VX.LEGADO_ECF = "
                                                       "C.ECF and VX.LEGADO_EMISSAO = C.DT_EMISSAO)")) +
                             u')';
    // Series 0 counts: documents issued there before each terminal took its own series.
    const QString emitida = QStringLiteral(" and C.DFE_SERIE >= 0 and C.DFE_NUMERO > 0 and C.SITUACAO = 'F' and "
                                           "C.DFE_NFCE_OFFLINE = ");
    switch (filtro) {
    // `emitida` ends in an open comparison, so each case that uses it has to supply the 'N' or 'S'
    // first.
    case 1: sql += emitida + QStringLiteral("'N'"); break;
    case 2: sql += emitida + QStringLiteral("'S'"); break;
    case 3:
        sql += emitida + QStringLiteral("'S' and (coalesce(trim(C.DFE_PROTOCOLO), '') = '' or ") +
               CondicaoCorrecaoLegadaPendente() + u')';
        break;
    case 4:
        // Also catches closed coupons that never received a number, even with an error count of
        // zero.
        sql += QStringLiteral(" and C.SITUACAO = 'F' and (C.DFE_ERRO_COUNT > 0 or C.DFE_NUMERO is null or ") +
               Existe(juntada, OrigemIntervencaoDoCupom()) + QStringLiteral(" or ") + CondicaoCorrecaoLegadaPendente() +
               u')';
        break;
    case 5: sql += QStringLiteral(" and C.SITUACAO = 'A'"); break;
    case 6:
        sql += QStringLiteral(" and coalesce(C.DFE_CHAVE, '') <> '' and (C.DFE_XML is null or char_length(C.DFE_XML) "
                              "= 0 or C.DFE_XML containing '\?\?\?\?')");
        break;
    case 8: sql += QStringLiteral(" and ") + PendenciaFiscal(juntada); break;
    case 9: sql += QStringLiteral(" and ") + PrecisaAcao(juntada); break;
    case 10: sql += QStringLiteral(" and ") + DANFEPendente(juntada); break;
    // Filters 0 and 7 add nothing to what was chosen above.
    default: break;
    }
    return sql;
}

} // namespace

// Reads the whole result before returning, on the caller's connection. A non-blank key takes
// precedence, and the dates are then not used.
QList<TRegistro> ConsultarManutencaoNFCe(TConexao& conexao, int filtro, const QDate& inicial, const QDate& final_,
                                         const QString& chave, int ambiente) {
    TUnidadeTrabalho u(conexao, nullptr, TOpcoesTransacao::Leitura());
    if (!chave.trimmed().isEmpty())
        return u.Linhas(MontarConsultaManutencaoNFCe(filtro, true), {{"CHAVE", chave.trimmed()}, {"AMB", ambiente}});
    // Both dates count in full: from the 1st to the 3rd means from midnight of the 1st up to, but
    // not including, midnight of the 4th. Adding a day avoids losing coupons issued in the last
    // second of the period.
    return u.Linhas(MontarConsultaManutencaoNFCe(filtro, false), {{"DTINI", QDateTime(inicial, QTime(0, 0))},
                                                                  {"DTFIM", QDateTime(final_.addDays(1), QTime(0, 0))},
                                                                  {"AMB", ambiente}});
}

// A list over rows already in memory; the size is taken before the rows are moved into the reader.
// The reader consumes its own rows, so a copy of such a list advances on its own, unlike copies of
// a list with a thread, which share one position.
TListaManutencaoNFCe::TListaManutencaoNFCe(QList<TRegistro> linhas) : FQuantidade(int(linhas.size())) {
    FLeitor = [linhas = std::move(linhas)](int maximo) mutable {
        // `first` requires a count within the list's size, hence the minimum; the last part simply
        // comes out shorter.
        QList<TRegistro> parte = linhas.first(std::min<qsizetype>(maximo, linhas.size()));
        linhas.remove(0, parte.size());
        return parte;
    };
}

// The reader must return fewer rows than asked for only at its end: Proximas takes a short part as
// the end and does not call it again.
TListaManutencaoNFCe::TListaManutencaoNFCe(int quantidade, TLeitor leitor)
    : FQuantidade(quantidade), FLeitor(std::move(leitor)) {}

// The reading thread of a list and what it shares with the list's copies;
// the last copy stops it (interrupting the statement it runs) and joins it.
struct TListaManutencaoNFCe::TLeitura {
    // Guards the fields below except Parar, which is atomic, and Encerrada, which only the
    // consuming side touches.
    std::mutex Mutex;
    std::condition_variable Sinal;
    QList<TRegistro> Prontas; // read, not yet handed out
    // Quantidade means something only once Aberta is true. Lidas counts rows delivered so far,
    // including those already handed out, and becomes the total when no count was supplied.
    int Quantidade = 0, Lidas = 0;
    // Aberta says the total is settled, Fim that no further row will come. Fim is set together
    // with Aberta, but a long list is Aberta well before Fim.
    bool Aberta = false, Fim = false;
    std::exception_ptr Erro;
    std::atomic_bool Parar{false};
    // Not owned: it points to the thread's local connection and must be withdrawn before that
    // connection is destroyed.
    TConexao* Conexao = nullptr;
    std::thread Thread;
    // Written by Tomar and read without the mutex by Pendente, Prontas and the reading methods, so
    // a list and its copies must be used from one thread.
    bool Encerrada = false; // the caller was handed the end (or the failure)

    // Parar is set before the interruption so that the thread, when its statement fails, already
    // knows it was told to stop. The mutex is held while interrupting so that the connection
    // cannot be withdrawn and destroyed meanwhile, and it is released before the join because the
    // thread still needs it for its final Mudar; joining under the lock would deadlock.
    ~TLeitura() {
        Parar = true;
        {
            std::lock_guard l(Mutex);
            if (Conexao)
                Conexao->Interromper();
        }
        if (Thread.joinable())
            Thread.join();
    }

    // The change is made under the lock and the waiters are woken after its release, so they do
    // not wake only to wait for it. Any change to a field tested by a wait has to go through here.
    void Mudar(const std::function<void()>& mudar) {
        {
            std::lock_guard l(Mutex);
            mudar();
        }
        Sinal.notify_all();
    }

    // Up to `maximo` of the rows read; the failure, once, when it came.
    QList<TRegistro> Tomar(int maximo) {
        // A failure takes precedence over rows still waiting, which are dropped. The exchange
        // clears the stored exception, so it is raised a single time, and Encerrada makes later
        // calls return empty.
        if (Erro) {
            Encerrada = true;
            Prontas.clear();
            std::rethrow_exception(std::exchange(Erro, nullptr));
        }
        QList<TRegistro> parte = Prontas.first(std::min<qsizetype>(maximo, Prontas.size()));
        Prontas.remove(0, parte.size());
        // Only a short part closes the list. With 25 rows in parts of 10 the third part has 5 and
        // closes it; with 30 the third is full, and a fourth, empty call is needed.
        if (Fim && Prontas.isEmpty() && parte.size() < maximo)
            Encerrada = true;
        return parte;
    }
};

// Wakes the waiters at each row, so a consumer waiting for a part goes on as soon as enough rows
// have arrived.
void TListaManutencaoNFCe::TEntrega::Linha(TRegistro linha) {
    FLeitura.Mudar([&] {
        FLeitura.Prontas << std::move(linha);
        ++FLeitura.Lidas;
    });
}

// Settles the total while rows are still being read, which releases whoever waits in Quantidade.
void TListaManutencaoNFCe::TEntrega::Contagem(int quantidade) {
    FLeitura.Mudar([&] {
        FLeitura.Quantidade = quantidade;
        FLeitura.Aberta = true;
    });
}

bool TListaManutencaoNFCe::TEntrega::Parar() const { return FLeitura.Parar; }

// Registers the connection the destructor may interrupt, or withdraws it with null. Since it takes
// the mutex, once the call with null returns no interruption is running on that connection or can
// still begin.
void TListaManutencaoNFCe::TEntrega::Interromper(TConexao* conexao) {
    std::lock_guard l(FLeitura.Mutex);
    FLeitura.Conexao = conexao;
}

// Starts `leitura` on a new thread and returns at once. Exceptions are caught inside the thread,
// since one leaving a thread function would end the process, and reach the consumer through Tomar.
TListaManutencaoNFCe TListaManutencaoNFCe::EmThread(std::function<void(TEntrega&)> leitura) {
    TListaManutencaoNFCe lista;
    lista.FLeitura = std::make_shared<TLeitura>();
    // A raw pointer on purpose: a shared one held by the thread would keep the state alive, and
    // its destructor, which is what stops the thread, would not run when the last list goes away.
    TLeitura* l = lista.FLeitura.get(); // the thread ends before its owner
    l->Thread = std::thread([l, leitura = std::move(leitura)] {
        TEntrega entrega(*l);
        try {
            leitura(entrega);
            l->Mudar([&] {
                l->Conexao = nullptr;
                // Without a call to Contagem the rows delivered are the total.
                if (!l->Aberta)
                    l->Quantidade = l->Lidas;
                l->Aberta = l->Fim = true;
            });
        } catch (...) {
            l->Mudar([&] {
                l->Conexao = nullptr;
                // After a stop request the failure is normally the interrupted statement itself,
                // and no one is left to receive it. Aberta and Fim are set on failure too, or
                // waiting callers would never wake.
                if (!l->Parar)
                    l->Erro = std::current_exception();
                l->Aberta = l->Fim = true;
            });
        }
    });
    return lista;
}

// Blocks until the total is known. If reading failed before that, it returns 0 without raising;
// the exception comes from the next call that takes rows.
int TListaManutencaoNFCe::Quantidade() const {
    if (!FLeitura)
        return FQuantidade;
    std::unique_lock l(FLeitura->Mutex);
    FLeitura->Sinal.wait(l, [&] { return FLeitura->Aberta; });
    return FLeitura->Quantidade;
}

// True does not promise another row: after a last part that was exactly full, the next call
// returns none and only then does this turn false.
bool TListaManutencaoNFCe::Pendente() const { return FLeitura ? !FLeitura->Encerrada : bool(FLeitor); }

// Tells whether Quantidade would answer without waiting, so an interface can ask first.
bool TListaManutencaoNFCe::Aberta() const {
    if (!FLeitura)
        return true;
    std::lock_guard l(FLeitura->Mutex);
    return FLeitura->Aberta;
}

// Uses the same test Proximas waits for: true means that asking for this many rows would not
// block, whether because they are there or because reading ended.
bool TListaManutencaoNFCe::Prontas(int quantidade) const {
    if (!FLeitura || FLeitura->Encerrada)
        return true;
    std::lock_guard l(FLeitura->Mutex);
    return FLeitura->Prontas.size() >= quantidade || FLeitura->Fim;
}

// Waits for a full part or the end of reading, so a short part does mean the end. A failure also
// ends the wait and is raised here by Tomar.
QList<TRegistro> TListaManutencaoNFCe::Proximas(int maximo) {
    if (FLeitura) {
        if (FLeitura->Encerrada || maximo <= 0)
            return {};
        std::unique_lock l(FLeitura->Mutex);
        FLeitura->Sinal.wait(l, [&] { return FLeitura->Prontas.size() >= maximo || FLeitura->Fim; });
        return FLeitura->Tomar(maximo);
    }
    if (!FLeitor || maximo <= 0)
        return {};
    QList<TRegistro> linhas = FLeitor(maximo);
    // A short part is the end: dropping the reader frees what it holds and turns Pendente false.
    if (linhas.size() < maximo)
        FLeitor = {};
    return linhas;
}

// Never waits for the thread, so an empty or short result may just mean that rows are still on
// their way; Pendente tells whether the list has ended. A list without a thread has nothing to
// wait for and goes through Proximas.
QList<TRegistro> TListaManutencaoNFCe::ProximasProntas(int maximo) {
    if (!FLeitura)
        return Proximas(maximo);
    if (FLeitura->Encerrada || maximo <= 0)
        return {};
    std::lock_guard l(FLeitura->Mutex);
    return FLeitura->Tomar(maximo);
}

// Returns before anything is read; even a failure to connect only shows when rows are taken.
// `conexao` serves just to copy its parameters, so it stays free for other work while the list is
// read. `primeiras` is how many rows may arrive before a separate count is worth running.
TListaManutencaoNFCe AbrirListaManutencaoNFCe(TConexao& conexao, int filtro, const QDate& inicial,
                                              const QDate& final_, const QString& chave, int ambiente, int primeiras) {
    const bool comChave = !chave.trimmed().isEmpty();
    const QList<TParametroNomeado> valores =
        comChave ? QList<TParametroNomeado>{{QStringLiteral("CHAVE"), chave.trimmed()}, {QStringLiteral("AMB"), ambiente}}
                 : QList<TParametroNomeado>{{QStringLiteral("DTINI"), QDateTime(inicial, QTime(0, 0))},
                                            {QStringLiteral("DTFIM"), QDateTime(final_.addDays(1), QTime(0, 0))},
                                            {QStringLiteral("AMB"), ambiente}};
    TParametrosConexao parametros = conexao.Parametros();
    // Set on the copy only, so the caller's connection keeps its own setting.
    parametros.Interrompivel = true;
    return TListaManutencaoNFCe::EmThread(
        [parametros, valores, primeiras, sql = MontarConsultaManutencaoNFCe(filtro, comChave),
         sqlContagem = MontarContagemManutencaoNFCe(filtro, comChave)](TListaManutencaoNFCe::TEntrega& entrega) {
            TConexao c(parametros);
            c.Abrir();
            // Declared after the connection and so destroyed before it: the pointer is withdrawn
            // on every way out, exceptions included, while the connection still exists.
            struct TInterrompivel {
                TListaManutencaoNFCe::TEntrega& Entrega;
                ~TInterrompivel() { Entrega.Interromper(nullptr); }
            } interrompivel{entrega};
            entrega.Interromper(&c);
            // Covers a list dropped before the connection was registered: the destructor had
            // nothing to interrupt then, but had already set Parar.
            if (entrega.Parar())
                return;
            // Snapshot: the count and every row later read see the same coupons.
            TTransacao tx = c.IniciarTransacao({TIsolamento::Instantaneo, true, 0});
            // Sets only the values whose names occur in the text, because the list and its count
            // do not use the same parameters.
            const auto preparar = [&](const QString& texto) {
                TComando comando = tx.Preparar(texto);
                const QStringList nomes = comando.NomesParametros();
                for (const TParametroNomeado& v : valores)
                    if (nomes.contains(v.first))
                        comando.Definir(v.first, v.second);
                return comando;
            };
            TComando comando = preparar(sql);
            TResultado cursor = comando.Abrir();
            int lidas = 0;
            // Parar is tested before the fetch, so no further row is requested after a stop.
            while (!entrega.Parar() && cursor.Proximo()) {
                entrega.Linha(cursor.Registro());
                // A list that ends within its first rows needs no count (a narrow
                // filter reads the period once).
                if (++lidas == primeiras + 1) {
                    // Runs once, at the first row beyond `primeiras`. With 50, a list of 50 rows
                    // ends without a count and takes its total from the rows delivered; at the
                    // 51st row the count runs while the cursor stays open.
                    TComando contagem = preparar(sqlContagem);
                    contagem.Executar();
                    entrega.Contagem(contagem.Retorno().Inteiro(0));
                }
            }
            // A stopped reading leaves without confirming; the destructors release cursor,
            // transaction and connection.
            if (entrega.Parar())
                return;
            cursor.Fechar();
            tx.Confirmar();
            // The end is told once the connection is closed.
            entrega.Interromper(nullptr);
            c.Fechar();
        });
}

// Both dates are inclusive, as the emission is reduced to its day before the comparison. Coupons
// without a number are left out, and rows come in series and number order.
QList<TRegistro> ConsultarRelatorioNFCe(TConexao& conexao, const QString& situacao, const QDate& inicial,
                                        const QDate& final_) {
    TUnidadeTrabalho u(conexao, nullptr, TOpcoesTransacao::Leitura());
    return u.Linhas(
        QStringLiteral("select case SITUACAO when 'A' then 'ABERTO' when 'F' then 'FECHADO' when 'C' then 'CANCELADO' "
                       "when 'X' then 'BLOQUEADO' else 'STATUS DESCONHECIDO' end as SITUACAO, DT_EMISSAO, DFE_NUMERO, "
                       "DFE_SERIE, VL_TOTAL, coalesce(NOME, 'NAO IDENTIFICADO') as CLIENTE_NOME, CPF_CNPJ as "
                       "CLIENTE_DOCUMENTO from TB_CUPOM where DFE_NUMERO is not null and cast(DT_EMISSAO as date) "
                       "between :DTINICIAL and :DTFINAL and SITUACAO = :SITUACAO order by DFE_SERIE, DFE_NUMERO"),
        {{"DTINICIAL", inicial}, {"DTFINAL", final_}, {"SITUACAO", situacao}});
}

// The tax fields come from the product register as it stands now, not from the issued document.
// The inner join leaves out an item whose product is no longer registered.
QList<TRegistro> ConsultarItensCupomNFCe(TConexao& conexao, int terminal, const QDateTime& emissao) {
    TUnidadeTrabalho u(conexao, nullptr, TOpcoesTransacao::Leitura());
    return u.Linhas(
        QStringLiteral("select C.DFE_NUMERO, C.DFE_SERIE, I.ID_ITEM, PR.ID_PRODUTO, PR.DESCRICAO, PR.CFOP, PR.NCM, "
                       "PR.CST, PR.CSOSN, PR.CEST, PR.PIS_CST, PR.PIS_BC, PR.PIS_ALIQ, PR.COFINS_CST, PR.COFINS_BC, "
                       "PR.COFINS_ALIQ from TB_CUPOM_ITEM I join TB_CUPOM C on C.ECF = I.ECF and C.DT_EMISSAO = "
                       "I.DT_EMISSAO join TB_PRODUTO PR on PR.ID_PRODUTO = I.ID_PRODUTO where I.ECF = :T and "
                       "I.DT_EMISSAO = :E order by I.ID_ITEM"),
        {{"T", terminal}, {"E", emissao}});
}

namespace {

QString TextoMomento(const QDateTime& t) {
    return QLocale::system().toString(t, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// Filled by position in DiagnosticarOrigemNFCe, so reordering the fields would put values in the
// wrong places.
struct TOrigemNFCe {
    QString Origem, Estado, Venda, Protocolo;
    int Terminal = 0, Ambiente = 0;
    bool TemXML = false;
    QDateTime UltimaConclusao;
    std::optional<TRegistro> Envio, Consulta; // MOMENTO, CSTAT, MENSAGEM
};

// Turns one origin into readable text; each sentence after the first appears only if its value
// exists, so a legacy record, which has no sale, just skips that one.
QString Paragrafo(const TOrigemNFCe& o) {
    QString t = QStringLiteral("%1, terminal %2, ambiente %3. %4.")
                    .arg(o.Origem)
                    .arg(o.Terminal)
                    .arg(o.Ambiente)
                    .arg(o.Estado.trimmed());
    if (!o.Venda.isEmpty())
        t += QStringLiteral(" Venda ") + o.Venda + u'.';
    if (o.TemXML)
        t += QStringLiteral(" Ha XML no acervo desta origem.");
    if (!o.Protocolo.trimmed().isEmpty())
        t += QStringLiteral(" Protocolo local ") + o.Protocolo.trimmed() + u'.';
    if (o.UltimaConclusao.isValid())
        t += QStringLiteral(" Última tentativa concluída em ") + TextoMomento(o.UltimaConclusao) + u'.';
    // Adds a line only when such an attempt was found. The message comes from outside and is
    // inserted last, so placeholders in it are not replaced.
    const auto tentativa = [&](const char* modelo, const std::optional<TRegistro>& r) {
        if (r)
            t += QStringLiteral("\r\n") + QString::fromUtf8(modelo)
                                              .arg(TextoMomento(r->DataHora("MOMENTO")))
                                              .arg(r->Inteiro("CSTAT"))
                                              .arg(r->Texto("MENSAGEM").trimmed());
    };
    tentativa("Envio mais recente em %1 (%2). %3", o.Envio);
    tentativa("Consulta mais recente em %1 (%2). %3", o.Consulta);
    return t;
}

} // namespace

// Gives one paragraph per record holding the key: first the sales' documents by emission, then the
// legacy reservations by environment. A key found in neither gives an empty text.
QString DiagnosticarOrigemNFCe(TConexao& conexao, const QString& chave) {
    TUnidadeTrabalho u(conexao, nullptr, TOpcoesTransacao::Leitura());
    QStringList paragrafos;
    // Template for the latest finished attempt of one action: %1 is the table and %2 the condition
    // that ties it to its owner. Attempts still running are ignored, and the higher ID decides
    // between equal times.
    const QString ultima = QStringLiteral(
        "select first 1 T.CONCLUIDA_EM as MOMENTO, T.CSTAT, T.MENSAGEM from %1 T where %2 and T.ACAO = :AC and "
        "T.CONCLUIDA_EM is not null order by T.CONCLUIDA_EM desc, T.ID desc");
    for (const TRegistro& d : u.Linhas(
             QStringLiteral("select D.ID, V.TERMINAL, D.AMBIENTE, D.ESTADO, V.ID as VENDA, D.PROTOCOLO, case when "
                            "D.XML_PREPARADO is not null or D.XML_AUTORIZADO is not null then 1 else 0 end as TEM_XML, "
                            "(select max(T.CONCLUIDA_EM) from TB_PDV_FISCAL_TENTATIVA T where T.ID_DOCUMENTO = D.ID) as "
                            "ULTIMA from TB_PDV_FISCAL_DOCUMENTO D join TB_PDV_FISCAL_PENDENCIA P on P.ID = "
                            "D.ID_PENDENCIA join TB_PDV_VENDA V on V.ID = P.ID_VENDA where D.CHAVE = :K order by "
                            "D.EMISSAO, D.ID"),
             {{"K", chave}})) {
        TOrigemNFCe o{QStringLiteral("Documento fiscal"), d.Texto("ESTADO"), d.Texto("VENDA"), d.Texto("PROTOCOLO"),
                      d.Inteiro("TERMINAL"), d.Inteiro("AMBIENTE"), d.Inteiro("TEM_XML") == 1,
                      d.DataHora("ULTIMA"), {}, {}};
        const QString sql = ultima.arg(QStringLiteral("TB_PDV_FISCAL_TENTATIVA"), QStringLiteral("T.ID_DOCUMENTO = :D"));
        o.Envio = u.Registro(sql, {{"D", d.Texto("ID")}, {"AC", QStringLiteral("ENVIAR")}});
        o.Consulta = u.Registro(sql, {{"D", d.Texto("ID")}, {"AC", QStringLiteral("CONSULTAR")}});
        paragrafos << Paragrafo(o);
    }
    // The protocol is taken only from a finished attempt that answered 100 or 150 for this same
    // key, so an answer about another key is not shown as this document's protocol.
    for (const TRegistro& r : u.Linhas(
             QStringLiteral("select R.TERMINAL, R.AMBIENTE, (select first 1 T.PROTOCOLO from TB_PDV_FISC_LEG_TENT T "
                            "where T.CHAVE = R.CHAVE and T.AMBIENTE = R.AMBIENTE and T.CONCLUIDA_EM is not null and "
                            "T.CHAVE_RETORNO = R.CHAVE and T.CSTAT in (100, 150) and coalesce(trim(T.PROTOCOLO), '') <> "
                            "'' order by T.CONCLUIDA_EM desc, T.ID desc) as PROTOCOLO, case when exists (select 1 from "
                            "TB_PDV_FISC_LEG_TENT T where T.CHAVE = R.CHAVE and T.AMBIENTE = R.AMBIENTE and "
                            "char_length(T.XML_ENVIADO) > 0) then 1 else 0 end as TEM_XML, (select max(T.CONCLUIDA_EM) "
                            "from TB_PDV_FISC_LEG_TENT T where T.CHAVE = R.CHAVE and T.AMBIENTE = R.AMBIENTE) as ULTIMA "
                            "from TB_PDV_FISC_LEG_RES R where R.CHAVE = :K order by R.AMBIENTE"),
             {{"K", chave}})) {
        TOrigemNFCe o{QStringLiteral("Historico fiscal legado"), QStringLiteral("Registro de comunicacao"), {},
                      r.Texto("PROTOCOLO"), r.Inteiro("TERMINAL"), r.Inteiro("AMBIENTE"), r.Inteiro("TEM_XML") == 1,
                      r.DataHora("ULTIMA"), {}, {}};
        // Legacy attempts have no document ID and are tied by key and environment together; the
        // key alone would mix attempts from different environments.
        const QString sql = ultima.arg(QStringLiteral("TB_PDV_FISC_LEG_TENT"),
                                       QStringLiteral("T.CHAVE = :K and T.AMBIENTE = :A"));
        o.Envio = u.Registro(sql, {{"K", chave}, {"A", o.Ambiente}, {"AC", QStringLiteral("ENVIAR")}});
        o.Consulta = u.Registro(sql, {{"K", chave}, {"A", o.Ambiente}, {"AC", QStringLiteral("CONSULTAR")}});
        paragrafos << Paragrafo(o);
    }
    return paragrafos.join(QStringLiteral("\r\n"));
}

// Selects from RDB$DATABASE, which has exactly one row, so the result exists even when both counts
// are 0 and is read without a test.
QString ResumirRegistrosCupom(TConexao& conexao, int terminal, const QString& exata) {
    TUnidadeTrabalho u(conexao, nullptr, TOpcoesTransacao::Leitura());
    const auto r = u.Registro(
        QStringLiteral("select (select count(*) from TB_CUPOM_ITEM where ECF = :T and DT_EMISSAO = ") + SqlEmissaoExata +
            QStringLiteral("), (select count(*) from TB_CUPOM_FINALIZADORA where ECF = :T and DT_EMISSAO = ") +
            SqlEmissaoExata + QStringLiteral(") from RDB$DATABASE"),
        {{"T", terminal}, {"EXATA", exata}});
    return QStringLiteral("Registros no banco para este cupom: %1 de itens e %2 de pagamentos.")
        .arg(r->Inteiro(0))
        .arg(r->Inteiro(1));
}

// Finds the XML item with the given number and returns its product code and the text of one
// element of its prod. siIdentificado only promises the code: `valor` stays empty when the element
// is absent. Both outputs are cleared first, so an early return leaves no old values.
TSituacaoItemNFCe LerProdutoDoItemXML(const QString& xml, const QString& item, const QString& elemento,
                                      QString& produto, QString& valor) {
    produto.clear();
    valor.clear();
    // Documents with a DTD or entity declarations are refused before parsing, so that no entity is
    // expanded. The upper-case copy catches any spelling and is used for this test only.
    const QString maiusculo = xml.toUpper();
    if (maiusculo.contains(QStringLiteral("<!DOCTYPE")) || maiusculo.contains(QStringLiteral("<!ENTITY")))
        return siXMLIlegivel;
    Xml::TKacXmlDocument doc;
    try {
        doc.LoadFromXml(xml);
    } catch (const std::exception&) {
        return siXMLIlegivel;
    }
    // Compares local names, so a namespace prefix makes no difference. Without a match it returns
    // an empty node, which tests false.
    const auto filho = [](const Xml::TKacXmlNode& n, const QString& nome) {
        for (const Xml::TKacXmlNode& c : n.Childrens())
            if (c.LocalName() == nome)
                return c;
        return Xml::TKacXmlNode();
    };
    Xml::TKacXmlNode no = doc.Root();
    // Accepts the document alone or wrapped with its protocol in nfeProc.
    if (no && no.LocalName() == u"nfeProc")
        no = filho(no, QStringLiteral("NFe"));
    if (no)
        no = filho(no, QStringLiteral("infNFe"));
    if (!no)
        return siItemNaoConfirmado;
    bool ok = false;
    int numero = item.trimmed().toInt(&ok);
    // Unreadable numbers become 0 here and -1 for nItem below, so two unreadable ones do not match
    // each other. Numbers are compared as integers: " 003 " finds nItem 3.
    if (!ok)
        numero = 0;
    for (const Xml::TKacXmlNode& det : no.Childrens()) {
        if (det.LocalName() != u"det")
            continue;
        bool okItem = false;
        int n = det.Attribute(QStringLiteral("nItem")).Content().trimmed().toInt(&okItem);
        if (!okItem)
            n = -1;
        if (n != numero)
            continue;
        const Xml::TKacXmlNode prod = filho(det, QStringLiteral("prod"));
        if (prod) {
            const Xml::TKacXmlNode cprod = filho(prod, QStringLiteral("cProd"));
            const Xml::TKacXmlNode v = filho(prod, elemento);
            produto = cprod ? cprod.Content().trimmed() : QString();
            valor = v ? v.Content().trimmed() : QString();
        }
        // The first item with the number decides and the search stops there; without a product
        // code it stays unconfirmed.
        return produto.isEmpty() ? siItemNaoConfirmado : siIdentificado;
    }
    return siItemNaoConfirmado;
}

// Only reads and decodes; whether the content is an authorised XML is not checked here. A file
// beyond the size limit raises EArgumentException, any other refusal EInvalidOpException with its
// own message.
QString LerXMLAutorizadoExterno(const QString& arquivo) {
    QByteArray bytes;
    try {
        bytes = LerArquivoRegular(arquivo, TamanhoMaximoXMLEntregue);
    } catch (const ERecusaArquivo& e) {
        if (e.Motivo() == TMotivoRecusaArquivo::ForaDoLimite)
            throw EArgumentException(QStringLiteral("Selecione um XML autorizado de ate 5 MB."));
        throw EInvalidOpException(e.Mensagem());
    }
    // A byte order mark decides the encoding, which covers files saved as UTF-16; without one the
    // bytes are read as UTF-8.
    if (const auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder d(*bom);
        return d.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

} // namespace Kestro::PDV::Fiscal
