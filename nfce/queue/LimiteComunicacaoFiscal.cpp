// The tax authority's rate guard over every journal of outside calls: this
// store's, the legacy NFC-e journal's, the queries of historic cancellations
// and of the rejection 562.
#include <algorithm>

#include "foundation/database/ErroBanco.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"

namespace Kestro::PDV::Fiscal {

using namespace BancoDados;
using Vendas::TUnidadeTrabalho;

namespace {

// Seconds from now until the moment M of the subquery plus 3601 s, rounded
// up, within 1..86400; 0 when the subquery has no moment.
int Espera(TUnidadeTrabalho& u, const QString& subconsulta, TListaParametros parametros) {
    // An aggregate over no rows still gives one row with M null; the outer filter drops it, so an
    // empty window comes back as no record. The callers look back 3600 s, and the extra second
    // puts the wait just past the edge of that window.
    const auto r =
        u.Registro(QStringLiteral("select datediff(millisecond from current_timestamp to dateadd(3601 second "
                                  "to M)) from (") +
                       subconsulta + QStringLiteral(") X where M is not null"),
                   parametros);
    if (!r || r->Nulo(0))
        return 0;
    const int64_t ms = r->Inteiro64(0);
    // Adding 999 before the division rounds up: 1500 ms gives 2 s. A moment already past is lifted
    // to 1, since 0 is kept for "no moment".
    return int(std::clamp<int64_t>((ms + 999) / 1000, 1, 86400));
}

} // namespace

// Returns silently when the call may go out and throws EComunicacaoFiscalAdiada with the seconds
// to wait when it may not. It only reads the journals; recording the start is left to the caller.
void VerificarLimiteComunicacaoFiscal(TUnidadeTrabalho& u, const QString& chave, const QString& cnpj, int ambiente,
                                      const QString& acao) {
    // The row lock below lasts as long as the transaction that takes it, so the caller's must
    // already be open.
    if (!u.Ativa())
        throw EInvalidOpException(QStringLiteral("Limites fiscais exigem a transacao da reserva"));
    std::optional<TRegistro> trava;
    try {
        // Every check passes through this one row, so two terminals cannot both see seven starts
        // and go ahead side by side.
        trava = u.Registro(QStringLiteral("select ID from TB_PDV_FISC_LIM_TRAVA where ID = 1 with lock"));
    } catch (const EBancoDados& e) {
        // A lock held elsewhere means a short wait, so it becomes a delay of 1 s; other database
        // errors go on unchanged.
        if (e.ConflitoBloqueio())
            throw EComunicacaoFiscalAdiada(1, QStringLiteral("Outra intencao fiscal esta sendo gravada; aguarde."));
        throw;
    }
    // With no row there is nothing to lock, so the call is refused. GarantirTravaComunicacaoFiscal
    // writes it.
    if (!trava)
        throw EInvalidOpException(QStringLiteral("Trava de comunicacao fiscal nao inicializada"));

    const bool consulta = acao == AcaoConsultar;

    // Pause after an improper-use answer (656) of the issuer and environment.
    QString ultima656 = QStringLiteral(
        "select max(T.CONCLUIDA_EM) as M from TB_PDV_FISCAL_TENTATIVA T join TB_PDV_FISCAL_DOCUMENTO D on D.ID = "
        "T.ID_DOCUMENTO where T.CSTAT = 656 and T.CONCLUIDA_EM > dateadd(-3600 second to current_timestamp) and "
        "T.ACAO = :ACAO and D.CNPJ = :CNPJ and D.AMBIENTE = :AMB");
    ultima656 += QStringLiteral(
        " union all select max(LT.CONCLUIDA_EM) from TB_PDV_FISC_LEG_TENT LT join TB_PDV_FISC_LEG_RES LR on "
        "LR.CHAVE = LT.CHAVE and LR.AMBIENTE = LT.AMBIENTE where LT.CSTAT = 656 and LT.CONCLUIDA_EM > "
        "dateadd(-3600 second to current_timestamp) and LT.ACAO = :ACAO and LR.CNPJ = :CNPJ and LR.AMBIENTE = "
        ":AMB");
    if (consulta) {
        // Ends in "and " so that each branch below adds its own condition. One row holds two pairs
        // of status and moment, and either can bring the pause.
        const QString historico = QStringLiteral(
            " from TB_PDV_CANCEL_HIST_CONS HC join TB_PDV_CANCEL_HIST H on H.ID = HC.ID_PEDIDO join "
            "TB_PDV_DOCUMENTO_HIST DH on DH.ID = H.ID_DOCUMENTO where DH.CNPJ = :CNPJ and DH.AMBIENTE = :AMB and ");
        ultima656 += QStringLiteral(" union all select max(HC.CONCLUIDA_EM)") + historico +
                     QStringLiteral("HC.CSTAT = 656 and HC.CONCLUIDA_EM > dateadd(-3600 second to current_timestamp)");
        ultima656 += QStringLiteral(" union all select max(HC.TARDIO_EM)") + historico +
                     QStringLiteral("HC.TARDIO_CSTAT = 656 and HC.TARDIO_EM > dateadd(-3600 second to "
                                    "current_timestamp)");
        ultima656 += QStringLiteral(
            " union all select max(C.CONCLUIDA_EM) from TB_PDV_FISC_CONS_562 C where C.CSTAT = 656 and C.CONCLUIDA_EM "
            "> dateadd(-3600 second to current_timestamp) and C.CNPJ = :CNPJ and C.AMBIENTE = :AMB");
    }
    // The outer max takes the latest 656 of all branches and ignores their nulls: with answers 50
    // and 10 minutes old, the wait is 3601 - 600 = 3001 s.
    const int pausa = Espera(u, QStringLiteral("select max(M) as M from (") + ultima656 + QStringLiteral(") Y"),
                             {{"ACAO", acao}, {"CNPJ", cnpj}, {"AMB", ambiente}});
    if (pausa > 0)
        throw EComunicacaoFiscalAdiada(pausa, QStringLiteral("Servico fiscal ") + acao +
                                                  QStringLiteral(" pausado por consumo indevido (656). Venda e "
                                                                 "pagamento preservados."));
    if (!consulta)
        return;

    // Query budget of the key: at most 8 starts in the last hour.
    // From the documents of the key to their attempts (the outer join keeps
    // that order whatever the statistics say).
    QString inicios = QStringLiteral(
        "select T.INICIADA_EM as I from TB_PDV_FISCAL_DOCUMENTO D left join TB_PDV_FISCAL_TENTATIVA T on "
        "T.ID_DOCUMENTO = D.ID and T.ACAO = 'CONSULTAR' where D.CHAVE = :K and D.AMBIENTE = :AMB and T.INICIADA_EM > "
        "dateadd(-3600 second to current_timestamp)");
    inicios += QStringLiteral(" union all select LT.INICIADA_EM from TB_PDV_FISC_LEG_TENT LT where LT.CHAVE = :K and "
                              "LT.AMBIENTE = :AMB and LT.ACAO = 'CONSULTAR' and LT.INICIADA_EM > "
                              "dateadd(-3600 second to current_timestamp)");
    inicios += QStringLiteral(" union all select HC.INICIADA_EM from TB_PDV_CANCEL_HIST_CONS HC join "
                              "TB_PDV_CANCEL_HIST H on H.ID = HC.ID_PEDIDO join TB_PDV_DOCUMENTO_HIST DH on DH.ID = "
                              "H.ID_DOCUMENTO where DH.CHAVE = :K and DH.AMBIENTE = :AMB and HC.INICIADA_EM > "
                              "dateadd(-3600 second to current_timestamp)");
    inicios +=
        QStringLiteral(" union all select C.INICIADA_EM from TB_PDV_FISC_CONS_562 C where C.CHAVE_CONSULTADA = :K "
                       "and C.AMBIENTE = :AMB and C.INICIADA_EM > dateadd(-3600 second to current_timestamp)");
    // count(*) gives a row even over nothing, so the record is read without a test. Starts are
    // counted, so an attempt without an answer uses budget too.
    const auto contagem = u.Registro(QStringLiteral("select count(*) from (") + inicios + QStringLiteral(") X"),
                                     {{"K", chave}, {"AMB", ambiente}});
    // With seven starts in the window this query may be the eighth; with eight it must wait.
    if (contagem->Inteiro(0) > 7) {
        // The oldest start leaves the window first, hence min: if it was 3000 s ago, the wait is
        // 601 s.
        const int espera = Espera(u, QStringLiteral("select min(I) as M from (") + inicios + QStringLiteral(") Y"),
                                  {{"K", chave}, {"AMB", ambiente}});
        throw EComunicacaoFiscalAdiada(std::max(espera, 1));
    }
}

// Can be run again at no cost: the select gives one row to insert, or none when the lock row
// exists. A unique key violation means the row is there, which is all the check needs.
void GarantirTravaComunicacaoFiscal(TConexao& conexao) {
    try {
        TUnidadeTrabalho u(conexao, nullptr);
        u.Executar(QStringLiteral("insert into TB_PDV_FISC_LIM_TRAVA (ID) select 1 from RDB$DATABASE where not exists "
                                  "(select 1 from TB_PDV_FISC_LIM_TRAVA where ID = 1)"));
        u.Confirmar();
    } catch (const EBancoDados& e) {
        if (!e.ViolacaoChaveUnica())
            throw; // another terminal wrote it meanwhile
    }
}

} // namespace Kestro::PDV::Fiscal
