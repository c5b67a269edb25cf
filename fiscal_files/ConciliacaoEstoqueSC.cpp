/*
 * Consolidates opening stock for one terminal, one CNPJ and day at a time. The due days are copied
 * out of a first transaction; each is then consolidated and its outcome recorded in one shared
 * transaction, so both are kept or neither is. An exception discards that work, and a second
 * transaction records the error instead. The recorded next run keeps a waiting or failed day out
 * of the selection until its wait is over.
 */
#include "fiscal_files/ConciliacaoEstoqueSC.h"

#include "fiscal_files/PosicaoEstoqueSC.h"
#include "foundation/core/Excecao.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Fiscal {

using BancoDados::TTransacao;

namespace {

struct TEntradaEstoqueSC {
    QString CNPJ;
    QString Documento;
    QDate Dia;
};

// Keeps one row per CNPJ and day, overwritten at each attempt. An empty message replaces the error
// of an earlier attempt once the day is consolidated. The caller confirms the transaction.
void Registrar(TTransacao& tx, const TEntradaEstoqueSC& e, const QString& mensagem) {
    tx.Executar(QStringLiteral("update or insert into TB_PDV_ESTOQUE_CONC (CNPJ, DIA, PROXIMA_EXECUCAO, ATUALIZADA_EM, "
                               "ULTIMO_ERRO) values (:C, :D, dateadd(60 second to current_timestamp), "
                               "current_timestamp, :E) matching (CNPJ, DIA)"),
                {{"C", e.CNPJ}, {"D", e.Dia}, {"E", mensagem.left(1000)}});
}

} // namespace

TResultadoConciliacaoEstoqueSC ConciliarEstoqueSC(BancoDados::TConexao* conexao, const QString& unidadeFederativa,
                                                  int terminal, const std::function<bool()>& parar) {
    TResultadoConciliacaoEstoqueSC resultado;
    if (unidadeFederativa.trimmed().toUpper() != u"SC") return resultado;
    if (!conexao || terminal < 1) throw EArgumentException(QStringLiteral("Conexao e terminal obrigatorios"));
    if (conexao->EmTransacao())
        throw EInvalidOpException(QStringLiteral("Conciliacao de estoque exige transacao propria"));

    QList<TEntradaEstoqueSC> dias;
    {
        TTransacao tx = conexao->IniciarTransacao();
        // Grouping turns several candidates of one day into a single entry, represented by the
        // smallest document ID. The position is matched by CNPJ and day without the terminal, so
        // one created through another terminal also takes the day off this list.
        BancoDados::TResultado r = tx.Consultar(
            QStringLiteral("select first 10 c.CNPJ, c.DIA, min(c.ID_DOCUMENTO) as DOCUMENTO from "
                           "TB_PDV_ESTOQUE_CANDIDATO c where c.TERMINAL = :T and not exists (select 1 from "
                           "TB_PDV_ESTOQUE_POSICAO p where p.CNPJ = c.CNPJ and p.DIA = c.DIA) and not exists (select 1 "
                           "from TB_PDV_ESTOQUE_CONC k where k.CNPJ = c.CNPJ and k.DIA = c.DIA and k.PROXIMA_EXECUCAO "
                           "> current_timestamp) group by c.CNPJ, c.DIA order by c.DIA, c.CNPJ"),
            {{"T", terminal}});
        while (r.Proximo())
            dias.append({r.Registro().Texto("CNPJ"), r.Registro().Texto("DOCUMENTO"), r.Registro().Data("DIA")});
        tx.Confirmar();
    }

    TPosicaoEstoqueSCFireDAC posicoes(conexao);
    for (const TEntradaEstoqueSC& dia : std::as_const(dias)) {
        if (parar && parar()) break;
        ++resultado.Processadas;
        try {
            TTransacao tx = conexao->IniciarTransacao();
            // False means the day must wait, which is not an error: the transaction is still
            // confirmed, so the reason and the next run are stored.
            const bool consolidada = posicoes.ConsolidarNoSnapshot(tx, dia.Documento);
            const QString mensagem =
                consolidada ? QString()
                            : QStringLiteral("Abertura aguarda prova fiscal ou de impressao de tentativa anterior");
            Registrar(tx, dia, mensagem);
            tx.Confirmar();
            // Counted after Confirmar, so a day whose commit throws is counted under Erros and not
            // under Pendentes as well.
            if (!consolidada) {
                ++resultado.Pendentes;
                resultado.UltimoErro = mensagem;
            }
        } catch (const std::exception& e) {
            // The day's transaction is gone with its scope; the error is kept
            // in a transaction of its own.
            const QString mensagem = NomeClasseExcecao(e) + QStringLiteral(": ") + MensagemExcecao(e);
            ++resultado.Erros;
            resultado.UltimoErro = mensagem;
            TTransacao tx = conexao->IniciarTransacao();
            Registrar(tx, dia, mensagem);
            tx.Confirmar();
        }
    }
    return resultado;
}

} // namespace Kestro::PDV::Fiscal
