/*
 * Builds its SQL from shared text fragments and runs it in short read-only transactions to tell
 * the checkout what a terminal still owes fiscally. The fragments fix the aliases P (queue row), V
 * (sale) and C (legacy coupon) and the parameter :T, so a query that joins them must keep those
 * names. The legacy part passes through TrechoCupomLegado, which blanks it in a database without
 * TB_CUPOM. The two summaries fill different fields of the same structure. A summary may use
 * several transactions, so its figures need not describe the same instant.
 */
#include "nfce/pending/ResumoPendenciasFiscais.h"

#include "foundation/core/Excecao.h"
#include "foundation/database/Transacao.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"

namespace Kestro::PDV::Fiscal {

using namespace BancoDados;

namespace {

// The terminal's concluded sales with their queue rows.
const QString VendasDoTerminal = QStringLiteral(
    " from TB_PDV_FISCAL_PENDENCIA P join TB_PDV_VENDA V on V.ID = P.ID_VENDA where V.TERMINAL = :T and V.ESTADO = "
    "'CONCLUIDA' ");
// The text carries no leading "and" and needs the alias P, so the caller supplies the connective.
const QString FilaAberta = QStringLiteral("P.ESTADO in ('PENDENTE', 'PROCESSANDO', 'AGUARDANDO', 'INTERVENCAO')");
// A print not confirmed of an authorised document no substitute replaces.
QString ImpressaoNaoConfirmada() {
    // Correlated with the outer query through P.ID. The alias handed to DocumentoSubstituido must
    // stay equal to the one of the document joined here, or the replaced-document test would refer
    // to another table.
    return QStringLiteral("exists (select 1 from TB_PDV_FISCAL_IMPRESSAO I join TB_PDV_FISCAL_DOCUMENTO D on D.ID = "
                          "I.ID_DOCUMENTO where D.ID_PENDENCIA = P.ID and D.ESTADO = 'AUTORIZADO' and I.ESTADO <> "
                          "'CONFIRMADA' and not ") +
           DocumentoSubstituido(u"D") + u')';
}
// The parentheses hold the "or" inside the terminal and CONCLUIDA conditions of VendasDoTerminal;
// without them a print of another terminal would match. Both tests are conditions and not joins,
// so a row that is open and also has two unconfirmed prints still counts once.
QString ComPendencia() {
    return QStringLiteral("and (") + FilaAberta + QStringLiteral(" or ") + ImpressaoNaoConfirmada() + u')';
}

// A legacy NFC-e coupon of the terminal, finished, that no current sale projects.
const QString CupomLegado = QStringLiteral(
    " from TB_CUPOM C where C.ECF = :T and C.SITUACAO = 'F' and C.DFE_MODELO = 65 and not exists (select 1 from "
    "TB_PDV_VENDA LV where LV.LEGADO_ECF = C.ECF and LV.LEGADO_EMISSAO = C.DT_EMISSAO) ");
// Null, empty and blank protocols are treated alike.
const QString SemProtocolo = QStringLiteral("coalesce(trim(C.DFE_PROTOCOLO), '') = ''");

// Must run before the connection pointer is dereferenced; callers that receive a pointer start
// with it.
void ExigirArgumentos(TConexao* conexao, int terminal) {
    if (!conexao || terminal <= 0)
        throw EArgumentException(QStringLiteral("Conexao e terminal obrigatorios para consultar pendencias"));
}

// Runs one read in a short read-only transaction.
template <typename F>
auto Ler(TConexao& conexao, F&& f) {
    TTransacao tx = conexao.IniciarTransacao(TOpcoesTransacao::Leitura());
    // The result is held by value before the transaction ends. A callback must return something,
    // since a void result could not be stored here.
    auto r = f(tx);
    tx.Desfazer();
    return r;
}

// Expects a query that yields one number and has :T as its only parameter.
int Contar(TConexao& conexao, const QString& sql, int terminal) {
    return Ler(conexao, [&](TTransacao& tx) { return tx.ConsultarValor(sql, {{"T", terminal}}).ComoInteiro(); });
}

} // namespace

// Firebird refuses to prepare a statement that names a missing table, even inside a subquery, so
// the presence of TB_CUPOM is settled before the text is joined to a query. It opens its own
// transaction, and callers use it before starting theirs.
QString TrechoCupomLegado(TConexao& conexao, const QString& sql) {
    const bool existe = Ler(conexao, [](TTransacao& tx) {
        return tx.ConsultarValor(QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = "
                                                "'TB_CUPOM'"))
                   .ComoInteiro() > 0;
    });
    return existe ? sql : QString();
}

// Counts queue rows, including those no longer open whose authorised document still has an
// unconfirmed print.
int ContarPendenciasFilaTerminal(TConexao& conexao, int terminal) {
    return Contar(conexao, QStringLiteral("select count(*)") + VendasDoTerminal + ComPendencia(), terminal);
}

int ContarPendenciasCupomLegado(TConexao* conexao, int terminal) {
    ExigirArgumentos(conexao, terminal);
    // A coupon is open when it has no protocol, or when an authorised correction of it has an
    // unconfirmed print or a concluded attempt with one of the three listed return codes. A coupon
    // with a protocol whose correction has two unconfirmed prints counts once, because the tests
    // are "exists".
    const QString sql = TrechoCupomLegado(
        *conexao,
        QStringLiteral("select count(*)") + CupomLegado + QStringLiteral("and (") + SemProtocolo +
            QStringLiteral(
                " or exists (select 1 from TB_PDV_LEG_DOC_CORR K where K.TERMINAL = C.ECF and K.EMISSAO_ORIGINAL = "
                "C.DT_EMISSAO and K.ESTADO = 'AUTORIZADO' and (exists (select 1 from TB_PDV_LEG_IMPRESSAO LI where "
                "LI.ID_DOCUMENTO = K.ID and LI.ESTADO <> 'CONFIRMADA') or exists (select 1 from TB_PDV_FISC_LEG_TENT "
                "LT where LT.CHAVE = K.CHAVE and LT.AMBIENTE = K.AMBIENTE and LT.CONCLUIDA_EM is not null and "
                "LT.CSTAT in (101, 151, 155)))))"));
    // Empty text means the table is absent; the answer is then 0 and no count is run.
    return sql.isEmpty() ? 0 : Contar(*conexao, sql, terminal);
}

int ContarPendenciasFiscaisTerminal(TConexao& conexao, int terminal) {
    // The two counts do not overlap: CupomLegado leaves out a coupon whose terminal and emission a
    // row of TB_PDV_VENDA already refers to.
    return ContarPendenciasFilaTerminal(conexao, terminal) + ContarPendenciasCupomLegado(&conexao, terminal);
}

TResumoPendenciaFiscal ResumirPendenciasFiscaisTerminal(TConexao* conexao, int terminal) {
    ExigirArgumentos(conexao, terminal);
    TResumoPendenciaFiscal resumo;
    resumo.Quantidade = ContarPendenciasFiscaisTerminal(*conexao, terminal);

    // Sales and legacy coupons of the terminal whose sends were rejected in
    // the last 30 minutes with the code their document still carries.
    QString pares = QStringLiteral(
        "select 'V' || V.ID as ITEM, T.CSTAT as CODIGO from TB_PDV_FISCAL_TENTATIVA T join TB_PDV_FISCAL_DOCUMENTO D "
        "on D.ID = T.ID_DOCUMENTO join TB_PDV_FISCAL_PENDENCIA P on P.ID = D.ID_PENDENCIA join TB_PDV_VENDA V on V.ID "
        "= P.ID_VENDA where V.TERMINAL = :T and V.ESTADO = 'CONCLUIDA' and ") +
                     FilaAberta +
                     QStringLiteral(
                         " and T.ACAO = 'ENVIAR' and T.RESULTADO = 'REJEITADO' and T.CONCLUIDA_EM > dateadd(-30 "
                         "minute to current_timestamp) and D.ESTADO = 'REJEITADO' and D.CSTAT = T.CSTAT");
    // The prefixes 'V' and 'C' keep a sale and a coupon from being taken as the same ITEM when
    // distinct items are counted. Here RESULTADO is a number, not the word used in the first half.
    // A coupon with DFE_STATUS -1 accepts the code of the attempt; another status must equal it.
    pares += TrechoCupomLegado(
        *conexao, QStringLiteral(" union all select 'C' || cast(C.DT_EMISSAO as varchar(30)), LT.CSTAT from "
                                 "TB_PDV_FISC_LEG_TENT LT join TB_PDV_FISC_LEG_RES LR on LR.CHAVE = LT.CHAVE and "
                                 "LR.AMBIENTE = LT.AMBIENTE join TB_CUPOM C on C.ECF = LR.TERMINAL and C.DT_EMISSAO = "
                                 "LR.EMISSAO where C.ECF = :T and C.SITUACAO = 'F' and coalesce(C.CANCELADO, 'N') <> "
                                 "'S' and C.DFE_MODELO = 65 and ") +
                      SemProtocolo +
                      QStringLiteral(" and not exists (select 1 from TB_PDV_VENDA LV where LV.LEGADO_ECF = C.ECF and "
                                     "LV.LEGADO_EMISSAO = C.DT_EMISSAO) and LT.ACAO = 'ENVIAR' and LT.RESULTADO = 1 "
                                     "and LT.CONCLUIDA_EM > dateadd(-30 minute to current_timestamp) and "
                                     "(C.DFE_STATUS = -1 or C.DFE_STATUS = LT.CSTAT)"));

    Ler(*conexao, [&](TTransacao& tx) {
        // RDB$DATABASE has exactly one row, so a record comes back even when the three subqueries
        // find nothing, and it is read without a test. The next run leaves INTERVENCAO rows out,
        // while the last error is taken from the newest row that has one, whatever its queue
        // state.
        const auto r = tx.ConsultarRegistro(
            QStringLiteral("select (select min(P.PROXIMA_EXECUCAO)") + VendasDoTerminal +
                QStringLiteral("and P.ESTADO in ('PENDENTE', 'AGUARDANDO', 'PROCESSANDO')) as PROXIMA, (select "
                               "max(D.AUTORIZADO_EM) from TB_PDV_FISCAL_DOCUMENTO D join TB_PDV_FISCAL_PENDENCIA P "
                               "on P.ID = D.ID_PENDENCIA join TB_PDV_VENDA V on V.ID = P.ID_VENDA where V.TERMINAL "
                               "= :T and D.ESTADO = 'AUTORIZADO') as AUTORIZACAO, (select first 1 trim(P.ULTIMO_ERRO)") +
                VendasDoTerminal +
                QStringLiteral("and coalesce(trim(P.ULTIMO_ERRO), '') <> '' order by P.CRIADA_EM desc, P.ID desc) as "
                               "ERRO from RDB$DATABASE"),
            {{"T", terminal}});
        resumo.ProximaExecucao = r->DataHora("PROXIMA");
        resumo.UltimaAutorizacao = r->DataHora("AUTORIZACAO");
        resumo.UltimoErro = r->Texto("ERRO").trimmed();
        // Counts distinct items, not attempts. With code 778 on sale 10 three times and on sale 11
        // once, the result is 778 with 2; sale 10 alone would give 1 and no row. The code with
        // more items wins, and on a tie the lower code.
        const auto repetida = tx.ConsultarRegistro(
            QStringLiteral("select first 1 CODIGO, count(distinct ITEM) as ITENS from (") + pares +
                QStringLiteral(") X where CODIGO > 0 and CODIGO <> 656 group by CODIGO having count(distinct ITEM) "
                               ">= 2 order by 2 desc, 1"),
            {{"T", terminal}});
        // Without a repeated code there is no row, and both fields keep their initial values.
        if (repetida) {
            resumo.CodigoRejeicaoRepetida = repetida->Inteiro("CODIGO");
            resumo.VendasComRejeicaoRepetida = repetida->Inteiro("ITENS");
        }
        // Only satisfies Ler, which stores what the callback returns; the real results went into
        // resumo.
        return 0;
    });
    return resumo;
}

TResumoPendenciaFiscal ResumirVendasSemAutorizacao(TConexao* conexao, int terminal) {
    ExigirArgumentos(conexao, terminal);
    // Only the queue state matters here, so an authorised sale that merely awaits its print
    // confirmation is not included.
    QString sql = QStringLiteral("select count(*) as QUANTIDADE, coalesce(sum(V.TOTAL), 0) as VALOR") +
                  VendasDoTerminal + QStringLiteral("and ") + FilaAberta +
                  QStringLiteral(" and not exists (select 1 from TB_PDV_FISCAL_DOCUMENTO D where D.ID_PENDENCIA = "
                                 "P.ID and D.ESTADO in ('AUTORIZADO', 'CANCELADO'))");
    const QString legado = TrechoCupomLegado(
        *conexao, QStringLiteral("select count(*), coalesce(sum(C.VL_TOTAL), 0)") + CupomLegado +
                      QStringLiteral("and coalesce(C.CANCELADO, 'N') <> 'S' and ") + SemProtocolo);
    // Three sales worth 50.00 and one coupon of 10.00 become 4 and 60.00. The union takes its
    // column names from the first select, so the legacy half needs none, and the result has the
    // same two names with or without it.
    if (!legado.isEmpty())
        sql = QStringLiteral("select sum(QUANTIDADE) as QUANTIDADE, sum(VALOR) as VALOR from (") + sql +
              QStringLiteral(" union all ") + legado + QStringLiteral(") X");
    TResumoPendenciaFiscal resumo;
    Ler(*conexao, [&](TTransacao& tx) {
        // An aggregate without "group by" returns one row even over no sales, and coalesce turns
        // the missing sum into 0.
        const auto r = tx.ConsultarRegistro(sql, {{"T", terminal}});
        resumo.QuantidadeSemAutorizacao = r->Inteiro("QUANTIDADE");
        resumo.ValorSemAutorizacao = r->Valor("VALOR").ComoMoeda();
        return 0;
    });
    return resumo;
}

QString PrimeiraVendaComPendenciaFiscal(TConexao& conexao, int terminal) {
    return Ler(conexao, [&](TTransacao& tx) {
        // Looks only at the queue, so it can be empty while ContarPendenciasFiscaisTerminal is
        // above 0 because of legacy coupons.
        return tx
            .ConsultarValor(QStringLiteral("select first 1 P.ID_VENDA") + VendasDoTerminal + ComPendencia() +
                                QStringLiteral(" order by P.CRIADA_EM, P.ID"),
                            {{"T", terminal}})
            .ComoTexto();
    });
}

} // namespace Kestro::PDV::Fiscal
