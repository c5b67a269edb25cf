/*
 * Decides which rows of the emission queue a terminal may work on, and keeps the rejection-180
 * block of an issuer. The conditions are plain SQL text over the aliases P (queue row) and V
 * (sale), so the same rule can be set into a selection, an update or a listing. The selection has
 * the database work out each condition as a 0/1 column and then decides row by row in C++. It only
 * reads: it takes no lease and hands on the version it saw. Releasing a block rereads it first and
 * goes ahead only if it is still the one the supervisor was shown.
 */
#include "nfce/queue/FilaFiscal.h"

#include "foundation/core/PontoFalha.h"

#include "foundation/core/Excecao.h"
#include "foundation/database/Transacao.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/queue/ProcessarEmissaoFila.h"

namespace Kestro::PDV::Fiscal {

using namespace BancoDados;
using Vendas::TUnidadeTrabalho;

// The enclosing query must have the sale under the alias V. The inner aliases AP, AD and AO avoid
// P, which callers already use, and the outer parentheses let the text be joined with further
// conditions. For example, an integration sale whose normal document is DESCONHECIDO and has no
// substitute is admitted, while one whose document is still PREPARADO is not.
QString VendaAdmiteFila() {
    // Sales of the integration web service carry the member "integracao" in
    // their snapshot and are left to that service, but for a normal send whose
    // outcome is open: the queue queries it (it never sends or goes offline
    // for them), or nothing would after the request that made it died; and
    // for one authorised whose task a stop left open: the queue concludes it.
    return QStringLiteral(
        "(V.ESTADO = 'CONCLUIDA' and (position('\"integracao\":' in coalesce(V.DADOS_HISTORICOS, '')) = 0 or "
        "exists (select 1 from TB_PDV_FISCAL_PENDENCIA AP join TB_PDV_FISCAL_DOCUMENTO AD on AD.ID_PENDENCIA = "
        "AP.ID where AP.ID_VENDA = V.ID and AD.TP_EMISSAO = 1 and AD.ESTADO in ('TRANSMITINDO', 'DESCONHECIDO', "
        "'AUTORIZADO') "
        "and not exists (select 1 from TB_PDV_FISCAL_DOCUMENTO AO where AO.ID_ORIGINAL = AD.ID))))");
}

// Works only through the columns that SelecionarEntradasFila tests, so the released rows come up
// in the ordinary selection. The first update leaves the state at PROCESSANDO and just ends the
// lease; the second moves PENDENTE to AGUARDANDO, because only PENDENTE carries the 30-second
// wait.
int ExpirarReservasFilaInstanciaAnterior(TConexao& conexao, int terminal) {
    TTransacao tx = conexao.IniciarTransacao();
    const int64_t n = tx.Executar(
        QStringLiteral("update TB_PDV_FISCAL_PENDENCIA P set P.RESERVADA_ATE = current_timestamp where "
                       "P.ESTADO = 'PROCESSANDO' and P.RESERVADA_ATE > current_timestamp and exists (select 1 from "
                       "TB_PDV_VENDA V where V.ID = P.ID_VENDA and V.TERMINAL = :T)"),
        {{"T", terminal}});
    // A sale the dead copy concluded but never took to its emission: its
    // checkout is gone, so the 30 s left to it are no reason to wait.
    const int64_t m = tx.Executar(
        QStringLiteral("update TB_PDV_FISCAL_PENDENCIA P set P.ESTADO = 'AGUARDANDO', P.PROXIMA_EXECUCAO = "
                       "current_timestamp where P.ESTADO = 'PENDENTE' and exists (select 1 from TB_PDV_VENDA V "
                       "where V.ID = P.ID_VENDA and V.TERMINAL = :T and ") +
            VendaAdmiteFila() + QStringLiteral(")"),
        {{"T", terminal}});
    // Both updates are confirmed together. They start from different states, so no row is counted
    // twice in the sum.
    tx.Confirmar();
    return int(n + m);
}

// Needs both P and V. A 704 rejection counts only while no correction is recorded for it, a 297
// without that test. The limit is on queries made by AUTOREG- workers: with two recorded the row
// is still available, with three it is not. The coalesce matters because a null error would make
// the prefix test unknown, and the row would be lost.
QString RegularizacaoDisponivel() {
    return QStringLiteral(
        "(V.ID_OPERADOR > 0 and coalesce(P.ULTIMO_ERRO, '') not starting with '[AUTOREG]' and exists (select 1 from "
        "TB_PDV_FISCAL_DOCUMENTO RD where RD.ID_PENDENCIA = P.ID and RD.ESTADO = 'REJEITADO' and RD.TP_EMISSAO = 1 and "
        "(RD.CSTAT = 297 or (RD.CSTAT = 704 and not exists (select 1 from TB_PDV_FISCAL_CORRECAO RC where "
        "RC.ID_DOCUMENTO = RD.ID and RC.CSTAT_REJEICAO = 704))) and (select count(*) from TB_PDV_FISCAL_TENTATIVA RT "
        "where RT.ID_DOCUMENTO = RD.ID and RT.ACAO = 'CONSULTAR' and RT.TRABALHADOR starting with 'AUTOREG-') < 3))");
}

// The mark [CHAVE562] is looked for both alone and behind [AUTOREG], since a prefix test for one
// form does not match the other. No operator is required here, unlike RegularizacaoDisponivel.
QString ConflitoDisponivel() {
    return QStringLiteral(
        "(coalesce(P.ULTIMO_ERRO, '') not starting with '[CHAVE562]' and coalesce(P.ULTIMO_ERRO, '') not starting with "
        "'[AUTOREG] [CHAVE562]' and exists (select 1 from TB_PDV_FISCAL_DOCUMENTO CD where CD.ID_PENDENCIA = P.ID and "
        "CD.ESTADO = 'REJEITADO' and CD.CSTAT = 562))");
}

// Admits only a normal document that has its 44-character key and assembly data but no XML, and
// shows no trace of use: no protocol, status, attempt, print or substitute. The revision must
// equal the sale's, otherwise the XML would be rebuilt under that key from a sale that has since
// changed.
QString RecomposicaoDisponivel() {
    return QStringLiteral(
        "(coalesce(P.ULTIMO_ERRO, '') not starting with 'Recomposicao de XML exige revisao: ' and exists (select 1 "
        "from TB_PDV_FISCAL_DOCUMENTO XD where XD.ID_PENDENCIA = P.ID and XD.ESTADO = 'PREPARADO' and XD.TP_EMISSAO = "
        "1 "
        "and XD.RECONSTRUIR = 0 and XD.ID_ORIGINAL is null and XD.REVISAO_VENDA = V.REVISAO and "
        "XD.IMPRESSAO_OFFLINE_EM is null and coalesce(XD.CSTAT, 0) = 0 and char_length(XD.CHAVE) = 44 and "
        "coalesce(char_length(trim(XD.DADOS_MONTAGEM)), 0) > 0 and coalesce(char_length(trim(XD.XML_PREPARADO)), 0) = "
        "0 "
        "and coalesce(char_length(trim(XD.XML_AUTORIZADO)), 0) = 0 and coalesce(trim(XD.PROTOCOLO), '') = '' and not "
        "exists (select 1 from TB_PDV_FISCAL_TENTATIVA XT where XT.ID_DOCUMENTO = XD.ID) and not exists (select 1 from "
        "TB_PDV_FISCAL_IMPRESSAO XI where XI.ID_DOCUMENTO = XD.ID) and not exists (select 1 from "
        "TB_PDV_FISCAL_DOCUMENTO XO where XO.ID_ORIGINAL = XD.ID)))");
}

// SS is the substitute and SO the original it points to. ULTIMO_ERRO is compared as a whole text
// in the first case, so the message stored in the row and the one here must stay identical.
QString SubstituicaoDisponivel() {
    // Left in intervention by an earlier run with its substitute authorised:
    // the original still to settle, or its cancellation by substitution
    // asked for and never prepared. The emission's round takes it on.
    return QStringLiteral(
        "(exists (select 1 from TB_PDV_FISCAL_DOCUMENTO SS join TB_PDV_FISCAL_DOCUMENTO SO on SO.ID = SS.ID_ORIGINAL "
        "where SS.ID_PENDENCIA = P.ID and SS.ESTADO = 'AUTORIZADO' and SS.TP_EMISSAO = 9 and ((SO.ESTADO in "
        "('TRANSMITINDO', 'DESCONHECIDO', 'AUTORIZADO') and coalesce(P.ULTIMO_ERRO, '') = 'Existe documento original "
        "pendente de regularizacao') or exists (select 1 from TB_PDV_CANCEL_SUBST SC where SC.ID_DOCUMENTO = SO.ID and "
        "SC.ESTADO = 'SOLICITADO' and coalesce(char_length(SC.XML_PREPARADO), 0) = 0))))");
}

// The inner parentheses hold the three alternatives together. As "and" binds tighter than "or" in
// SQL, without them a conflict or a recomposition would admit a sale that VendaAdmiteFila refuses.
QString RegularizacaoFilaDisponivel() {
    return QStringLiteral("(") + VendaAdmiteFila() + QStringLiteral(" and (") + RegularizacaoDisponivel() +
           QStringLiteral(" or ") + ConflitoDisponivel() + QStringLiteral(" or ") + RecomposicaoDisponivel() +
           QStringLiteral("))");
}

QVector<TEntradaFilaFiscal> SelecionarEntradasFila(TConexao& conexao, int terminal,
                                                   const std::function<bool()>& parar) {
    // An SQL condition may come out unknown because of a null; "case" then takes the "else"
    // branch, so unknown reads as 0.
    const auto indicador = [](const QString& condicao) {
        return QStringLiteral("case when ") + condicao + QStringLiteral(" then 1 else 0 end");
    };
    // The time comes from the database as AGORA, so due times and leases are compared with the
    // clock that wrote them and not with the workstation's. Rows without a deadline sort last, and
    // the ID settles ties.
    const QString sql =
        QStringLiteral("select P.ID, P.ID_VENDA, P.VERSAO_RESERVA, V.ID_OPERADOR, P.ESTADO, P.CRIADA_EM, "
                       "P.PROXIMA_EXECUCAO, P.RESERVADA_ATE, current_timestamp as AGORA, ") +
        indicador(VendaAdmiteFila()) + QStringLiteral(" as VENDA_ADMITE_FILA, ") +
        indicador(RegularizacaoDisponivel()) + QStringLiteral(" as REGULARIZACAO_DISPONIVEL, ") +
        indicador(ConflitoDisponivel()) + QStringLiteral(" as CONFLITO_DISPONIVEL, ") +
        indicador(RecomposicaoDisponivel()) + QStringLiteral(" as RECOMPOSICAO_DISPONIVEL, ") +
        indicador(SubstituicaoDisponivel()) +
        QStringLiteral(" as SUBSTITUICAO_DISPONIVEL from TB_PDV_FISCAL_PENDENCIA P join TB_PDV_VENDA V on V.ID = "
                       "P.ID_VENDA where V.TERMINAL = :T and P.ESTADO in ('PENDENTE', 'AGUARDANDO', 'PROCESSANDO', "
                       "'INTERVENCAO') order by case when P.PRAZO_TRANSMISSAO is null then 1 else 0 end, "
                       "P.PRAZO_TRANSMISSAO, P.PROXIMA_EXECUCAO, P.ID");
    QVector<TEntradaFilaFiscal> entradas;
    TTransacao tx = conexao.IniciarTransacao(TOpcoesTransacao::Leitura());
    TResultado r = tx.Consultar(sql, {{"T", terminal}});
    // The limit and `parar` are tested before the next row is fetched. The limit counts admitted
    // rows, which is why it stands here and not in the SQL: ten refused rows at the front must not
    // hide an admitted eleventh.
    while (entradas.size() < 10 && !(parar && parar()) && r.Proximo()) {
        if (r.Inteiro("VENDA_ADMITE_FILA") != 1)
            continue;
        const QDateTime agora = r.DataHora("AGORA");
        // A null next execution is never due.
        const bool devida = !r.Nulo("PROXIMA_EXECUCAO") && r.DataHora("PROXIMA_EXECUCAO") <= agora;
        const QString estado = r.Texto("ESTADO");
        // Each state has its own test. PROCESSANDO ignores the due time and looks only at the
        // lapsed lease, while INTERVENCAO must be due and also have one of the four remedies
        // available.
        bool admitida = false;
        // The comparison is strict: at exactly 30000 ms after creation the row still waits, at
        // 30001 ms it is admitted.
        if (estado == EstadoPendenciaFiscal::Pendente)
            // A freshly concluded sale is left to the checkout for 30 seconds.
            admitida = devida && !r.Nulo("CRIADA_EM") && r.DataHora("CRIADA_EM").msecsTo(agora) > 30000;
        else if (estado == EstadoPendenciaFiscal::Aguardando)
            admitida = devida;
        else if (estado == EstadoPendenciaFiscal::Processando)
            admitida = !r.Nulo("RESERVADA_ATE") && r.DataHora("RESERVADA_ATE") <= agora;
        else if (estado == EstadoPendenciaFiscal::Intervencao)
            admitida = devida && (r.Inteiro("REGULARIZACAO_DISPONIVEL") == 1 || r.Inteiro("CONFLITO_DISPONIVEL") == 1 ||
                                  r.Inteiro("RECOMPOSICAO_DISPONIVEL") == 1 ||
                                  r.Inteiro("SUBSTITUICAO_DISPONIVEL") == 1);
        if (!admitida)
            continue;
        // Only the regularisation condition sets the last member. A row admitted for a conflict, a
        // recomposition or a substitution alone goes out as a normal run.
        entradas.append({r.Texto("ID"), r.Texto("ID_VENDA"), r.Inteiro64("VERSAO_RESERVA"), r.Inteiro("ID_OPERADOR"),
                         r.Inteiro("REGULARIZACAO_DISPONIVEL") == 1});
    }
    // The cursor is closed before its transaction ends; as nothing was written, the transaction is
    // undone.
    r.Fechar();
    tx.Desfazer();
    return entradas;
}

QString TBloqueioFiscal180::Mensagem() const {
    if (Quantidade <= 0)
        return {};
    return QStringLiteral("Vendas fiscais bloqueadas pela rejeicao 180 (regime tributario). Chave %1, em %2. Na "
                          "Manutenção de NFC-e, use Localizar nota do bloqueio fiscal e copie o diagnóstico para o "
                          "suporte. Após o atendimento, o supervisor pode liberar o caixa.")
        .arg(Chave, DetectadoEm.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
}

namespace {

// The text shown comes from the oldest unreleased row, while the count and highest ID cover all of
// them. With rows 5 and 7 open, the key is that of 5, Quantidade is 2 and AteID is 7. An aggregate
// without grouping gives one row even for an empty set, so the second read needs no test.
TBloqueioFiscal180 LerBloqueio(TUnidadeTrabalho& u, const QString& cnpj, int ambiente) {
    TBloqueioFiscal180 b;
    const auto primeiro =
        u.Registro(QStringLiteral("select first 1 CHAVE, DETECTADO_EM from TB_PDV_BLOQUEIO_NFCE_180 "
                                  "where CNPJ = :C and AMBIENTE = :A and LIBERADO_EM is null order by ID"),
                   {{"C", cnpj}, {"A", ambiente}});
    if (!primeiro)
        return b;
    b.Chave = primeiro->Texto("CHAVE");
    b.DetectadoEm = primeiro->DataHora("DETECTADO_EM");
    const auto resumo =
        u.Registro(QStringLiteral("select count(*), max(ID) from TB_PDV_BLOQUEIO_NFCE_180 where CNPJ = :C "
                                  "and AMBIENTE = :A and LIBERADO_EM is null"),
                   {{"C", cnpj}, {"A", ambiente}});
    b.Quantidade = resumo->Inteiro(0);
    b.AteID = resumo->Inteiro64(1);
    return b;
}

} // namespace

TBloqueioFiscal180 CarregarBloqueioFiscal180(TConexao& conexao, const QString& cnpj, int ambiente) {
    TUnidadeTrabalho u(conexao, nullptr, TOpcoesTransacao::Leitura());
    return LerBloqueio(u, cnpj, ambiente);
}

void LiberarBloqueioFiscal180(TConexao& conexao, const QString& cnpj, int ambiente, const TBloqueioFiscal180& bloqueio,
                              int supervisor, const QString& chamado) {
    const QString referencia = chamado.trimmed();
    // The reference is measured after trimming: 120 characters pass, 121 do not, and blanks alone
    // count as empty.
    if (supervisor <= 0 || referencia.isEmpty() || referencia.size() > 120 || bloqueio.Quantidade <= 0)
        throw EArgumentException(
            QStringLiteral("A liberacao exige supervisor, bloqueio ativo e referencia do atendimento "
                           "de suporte (ate 120 caracteres)"));
    if (conexao.EmTransacao())
        throw EInvalidOpException(QStringLiteral("A liberacao do bloqueio fiscal exige transacao propria"));
    TUnidadeTrabalho u(conexao, nullptr);
    // Compares what was loaded with what is there now. If 2 rows up to ID 7 were shown and row 8
    // has appeared since, 3 and 8 no longer match and nothing is released.
    const TBloqueioFiscal180 atual = LerBloqueio(u, cnpj, ambiente);
    if (atual.AteID != bloqueio.AteID || atual.Quantidade != bloqueio.Quantidade)
        throw EInvalidOpException(QStringLiteral("O bloqueio fiscal mudou. Confira a ocorrencia antes de liberar."));
    // The bound on ID keeps a rejection recorded after the reading above out of the release, so it
    // goes on blocking.
    const int64_t liberados = u.Executar(
        QStringLiteral("update TB_PDV_BLOQUEIO_NFCE_180 set LIBERADO_EM = current_timestamp, SUPERVISOR = :S, "
                       "CHAMADO = :CH where CNPJ = :C and AMBIENTE = :A and LIBERADO_EM is null and ID <= :ATE"),
        {{"S", supervisor}, {"CH", referencia}, {"C", cnpj}, {"A", ambiente}, {"ATE", bloqueio.AteID}});
    // A different count means another release got to some of the rows first; the exception leaves
    // before Confirmar.
    if (liberados != bloqueio.Quantidade)
        throw EInvalidOpException(QStringLiteral("O bloqueio fiscal mudou durante a liberacao."));
    u.Confirmar();
    PontoFalha("fila.bloqueio_180.liberado");
}

} // namespace Kestro::PDV::Fiscal
