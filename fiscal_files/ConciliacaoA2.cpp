/*
 * Settles the A2 entries of a terminal's sales in two layers. ProcessarTerminal selects the due
 * sales, hands each to SincronizarVenda and stores what is still pending, together with a retry
 * time. SincronizarVenda reads the payments of one sale, ends that read and then routes each
 * payment by its state to the accumulator or to the pending list. Both work through a series of
 * short transactions on one connection, so neither may be entered with a transaction open. The
 * revision stored with each outcome decides whether a settled sale is looked at again.
 */
#include "fiscal_files/ConciliacaoA2.h"

#include "fiscal_files/AcumulacaoA2FireDAC.h"
#include "fiscal_files/ArquivoSC2026.h"
#include "fiscal_files/RecebimentosSC.h"
#include "foundation/core/Excecao.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Fiscal {

using BancoDados::TRegistro;
using BancoDados::TTransacao;
using Vendas::TEstadoPagamento;

namespace {

const QString Separador = QStringLiteral(" | ");

QString Falha(const std::exception& e) { return NomeClasseExcecao(e) + QStringLiteral(": ") + MensagemExcecao(e); }

} // namespace

TConciliacaoA2FireDAC::TConciliacaoA2FireDAC(std::shared_ptr<BancoDados::TConexao> Conexao)
    : FConexao(std::move(Conexao)) {
    if (!FConexao) throw EArgumentNilException(QStringLiteral("Conexao"));
}

TResultadoConciliacaoA2 TConciliacaoA2FireDAC::SincronizarVenda(const QString& IDVenda) {
    TResultadoConciliacaoA2 resultado;
    const QString venda = IDVenda.trimmed();
    if (venda.isEmpty()) throw EArgumentException(QStringLiteral("Venda obrigatoria para conciliacao A2"));
    if (FConexao->EmTransacao()) throw EArquivoSC2026(QStringLiteral("Conciliacao A2 exige conexao sem transacao"));
    QList<TRecebimentoPersistidoSC> pagamentos;
    {
        TTransacao tx = FConexao->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        // The sale is looked up on its own because the join below returns no rows both for an
        // unknown sale and for a sale without payments. The first is an error; the second ends in
        // an empty result with nothing pending.
        if (!tx.ConsultarRegistro(QStringLiteral("select ID from TB_PDV_VENDA where ID = :V"), {{"V", venda}}))
            throw EArquivoSC2026(QStringLiteral("Venda nao encontrada para conciliacao A2"));
        QList<TRegistro> linhas;
        BancoDados::TResultado r = tx.Consultar(
            QStringLiteral("select ") + ColunasRecebimentoPersistidoSC() +
                QStringLiteral(" from TB_PDV_PAGAMENTO p join TB_PDV_VENDA v on v.ID = p.ID_VENDA where p.ID_VENDA = "
                               ":V order by p.ID"),
            {{"V", venda}});
        // The rows are copied out and converted inside this block, so the result set and the read
        // transaction are gone before the accumulator uses the same connection.
        while (r.Proximo())
            linhas.append(r.Registro());
        pagamentos = LerRecebimentosPersistidosSC(linhas);
    }
    TAcumulacaoA2FireDAC a2(FConexao);
    for (const TRecebimentoPersistidoSC& p : std::as_const(pagamentos)) {
        const QString id = p.Pagamento.ID;
        const auto pendencia = [&](const QString& motivo) {
            resultado.Pendencias.append(id + QStringLiteral(": ") + motivo);
        };
        // The try covers a single payment: an exception becomes its pending entry and the loop
        // goes on with the next payment.
        try {
            switch (p.Pagamento.Estado) {
            case TEstadoPagamento::epEmProcessamento:
            case TEstadoPagamento::epResultadoDesconhecido:
            case TEstadoPagamento::epCancelamentoPendente:
                // A pending entry is more than information: ProcessarTerminal stores the number of
                // entries, and a number above zero makes the sale due again after the wait.
                pendencia(QStringLiteral("Pagamento ainda sem resultado financeiro definitivo"));
                break;
            case TEstadoPagamento::epAprovado: {
                if (p.EstadoVenda != Vendas::TEstadoVenda::evConcluida) {
                    pendencia(QStringLiteral("Venda ainda nao concluida"));
                    break;
                }
                QString documento;
                {
                    TTransacao tx = FConexao->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
                    const auto recebimento = tx.ConsultarRegistro(
                        QStringLiteral("select ID_DOCUMENTO from TB_PDV_A2_RECEBIMENTO where ID_PAGAMENTO = :P"),
                        {{"P", id}});
                    // A receipt already recorded decides the document, so a repeated run passes
                    // the same one even if the sale has gained another since. Without a receipt,
                    // the document with the highest TP_EMISSAO is taken; of two rows with 1 and 9,
                    // the one with 9.
                    if (recebimento) {
                        documento = recebimento->Texto("ID_DOCUMENTO");
                    } else if (const auto d = tx.ConsultarRegistro(
                                   QStringLiteral("select first 1 d.ID from TB_PDV_FISCAL_DOCUMENTO d join "
                                                  "TB_PDV_FISCAL_PENDENCIA f on f.ID = d.ID_PENDENCIA where "
                                                  "f.ID_VENDA = :V order by d.TP_EMISSAO desc"),
                                   {{"V", venda}})) {
                        documento = d->Texto("ID");
                    }
                }
                if (documento.isEmpty()) {
                    pendencia(QStringLiteral("Venda ainda sem documento fiscal"));
                    break;
                }
                (void)a2.Registrar(id, documento);
                // Reached only when Registrar did not throw. Its return value is dropped, so this
                // counts payments checked in this run, including those recorded by an earlier one.
                ++resultado.Conferidos;
                break;
            }
            case TEstadoPagamento::epCancelado:
                // A false return adds neither a cancellation nor a pending entry, so it does not
                // keep the sale in the retry cycle.
                if (a2.Cancelar(id)) ++resultado.Cancelamentos;
                break;
            case TEstadoPagamento::epCriado:
            // Created and refused payments have nothing to accumulate or write off, and they leave
            // no pending entry.
            case TEstadoPagamento::epRecusado: break;
            }
        } catch (const std::exception& e) {
            pendencia(Falha(e));
        }
    }
    return resultado;
}

TResultadoLoteA2 TConciliacaoA2FireDAC::ProcessarTerminal(const QString& UnidadeFederativa, int Terminal,
                                                          const std::function<bool()>& Parar) {
    TResultadoLoteA2 resultado;
    // Another state returns zeros before the terminal and the connection are checked, so those
    // errors can arise only for SC.
    if (UnidadeFederativa.trimmed().toUpper() != u"SC") return resultado;
    if (Terminal < 1) throw EArgumentException(QStringLiteral("Terminal obrigatorio para conciliacao A2"));
    if (FConexao->EmTransacao()) throw EArquivoSC2026(QStringLiteral("Lote A2 exige conexao sem transacao"));
    struct TEntrada {
        QString ID;
        int Revisao = 0;
    };
    QList<TEntrada> vendas;
    // Shared by the batch selection and the error lookup at the end, so both consider the same
    // sales. The exists branch keeps a sale that has a receipt, whatever its state is now.
    const QString vendasDoLote = QStringLiteral(
        "(v.ESTADO in ('CONCLUIDA', 'CANCELADA') or exists (select 1 from TB_PDV_A2_RECEBIMENTO r where r.ID_VENDA "
        "= v.ID))");
    {
        TTransacao tx = FConexao->IniciarTransacao();
        // A sale is due when it has no stored outcome, when its revision differs from the stored
        // one, or when it has pending entries and its wait is over. A sale settled at revision 4
        // is skipped until it reaches 5, and is then due at once. Ordering by next run, or by
        // creation for a sale never tried, moves a failing sale behind older work.
        BancoDados::TResultado r = tx.Consultar(
            QStringLiteral("select first 10 v.ID, v.REVISAO from TB_PDV_VENDA v left join TB_PDV_A2_CONCILIACAO c on "
                           "c.ID_VENDA = v.ID where v.TERMINAL = :T and ") +
                vendasDoLote +
                QStringLiteral(" and (c.ID_VENDA is null or c.REVISAO_VENDA <> v.REVISAO or (c.PENDENCIAS > 0 and "
                               "c.PROXIMA_EXECUCAO <= current_timestamp)) order by coalesce(c.PROXIMA_EXECUCAO, "
                               "v.CRIADA_EM), v.ID"),
            {{"T", Terminal}});
        while (r.Proximo())
            vendas.append({r.Registro().Texto("ID"), r.Registro().Inteiro("REVISAO")});
        tx.Confirmar();
    }
    for (const TEntrada& e : std::as_const(vendas)) {
        // Stopping leaves the remaining sales without a new row, so they stay due for the next
        // batch.
        if (Parar && Parar()) break;
        QStringList pendencias;
        try {
            pendencias = SincronizarVenda(e.ID).Pendencias;
        } catch (const std::exception& x) {
            // A failure of the whole sale counts as one pending entry, which schedules a retry
            // just like a pending payment.
            pendencias = {Falha(x)};
        }
        // Only the text is cut to 1000 characters; the stored count comes from the full list.
        const QString texto = pendencias.join(Separador).left(1000);
        {
            TTransacao tx = FConexao->IniciarTransacao();
            // The revision written is the one read at selection, not the current one. If the sale
            // moves from 4 to 5 while it is being processed, the row says 4, the revisions differ
            // and the next batch takes the sale again.
            tx.Executar(QStringLiteral("update or insert into TB_PDV_A2_CONCILIACAO (ID_VENDA, REVISAO_VENDA, "
                                       "PENDENCIAS, ULTIMO_ERRO, TENTADO_EM, PROXIMA_EXECUCAO) values (:V, :R, :N, :E, "
                                       "current_timestamp, dateadd(60 second to current_timestamp)) matching "
                                       "(ID_VENDA)"),
                        {{"V", e.ID}, {"R", e.Revisao}, {"N", static_cast<int>(pendencias.size())}, {"E", texto}});
            tx.Confirmar();
        }
        ++resultado.Processadas;
        if (!pendencias.isEmpty()) {
            ++resultado.Pendentes;
            resultado.UltimoErro = texto;
        }
    }
    // With no pending sale in this batch, the error of the longest-waiting stored one is reported.
    // UltimoErro can therefore be filled while Pendentes is 0.
    if (resultado.UltimoErro.isEmpty()) {
        TTransacao tx = FConexao->IniciarTransacao();
        const auto r = tx.ConsultarRegistro(
            QStringLiteral("select first 1 c.ULTIMO_ERRO from TB_PDV_A2_CONCILIACAO c join TB_PDV_VENDA v on v.ID = "
                           "c.ID_VENDA where v.TERMINAL = :T and c.PENDENCIAS > 0 and ") +
                vendasDoLote + QStringLiteral(" order by c.TENTADO_EM, c.ID_VENDA"),
            {{"T", Terminal}});
        if (r) resultado.UltimoErro = r->Texto("ULTIMO_ERRO");
        tx.Confirmar();
    }
    return resultado;
}

} // namespace Kestro::PDV::Fiscal
