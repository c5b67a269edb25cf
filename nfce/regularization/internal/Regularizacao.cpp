/*
 * Gives the regularisation steps their common helpers for failure handling, single database
 * statements, queue rows and JSON text. Reopening a queue row goes through the single-statement
 * helper, so its updates commit one by one and not as a unit. The helpers keep no state between
 * calls; the connection comes from the caller.
 */
#include "nfce/regularization/internal/Regularizacao.h"

#include "foundation/database/Transacao.h"
#include "nfce/emission/DocumentosFiscais.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/queue/ProcessarNFCe.h"

namespace Kestro::PDV::Fiscal {

void LiberarERelancar(std::exception_ptr original, const std::function<void()>& liberar, const QString& prefixo) {
    QString falha;
    try {
        liberar();
    } catch (const std::exception& e) {
        falha = MensagemExcecao(e);
    }
    // The text stays null unless the release threw, so null selects the unchanged original.
    if (falha.isNull())
        std::rethrow_exception(original);
    RelancarComAcrescimo(original, prefixo + falha);
}

void ExecutarAvulso(BancoDados::TConexao& conexao, const QString& sql, BancoDados::TListaParametros parametros) {
    BancoDados::TTransacao t = conexao.IniciarTransacao();
    // If the statement throws, Confirmar() is not reached and the exception goes to the caller.
    t.Executar(sql, parametros);
    t.Confirmar();
}

QString NovaIdentidadeRegularizacao() { return NovoIdentificadorFiscal(); }

void ReabrirPendenciaRegularizacao(BancoDados::TConexao& conexao, const QString& idPendencia, bool somenteConsulta) {
    ExecutarAvulso(conexao,
                   QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'AGUARDANDO', PROXIMA_EXECUCAO = "
                                  "current_timestamp where ID = :P and ESTADO = 'INTERVENCAO'"),
                   {{"P", idPendencia}});
    // The first update skips rows that were already waiting, perhaps with a later due time; this
    // one catches them. Rows in any other state match neither update.
    if (somenteConsulta)
        ExecutarAvulso(conexao,
                       QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set PROXIMA_EXECUCAO = current_timestamp where "
                                      "ID = :P and ESTADO = 'AGUARDANDO'"),
                       {{"P", idPendencia}});
}

// The JSON string form the stored signatures were computed over.
QString TextoJSONInutilizacao(const QString& t) {
    QString r = QStringLiteral("\"");
    for (const QChar c : t) {
        switch (c.unicode()) {
        case '"': r += QStringLiteral("\\\""); break;
        case '\\': r += QStringLiteral("\\\\"); break;
        case '\b': r += QStringLiteral("\\b"); break;
        case '\t': r += QStringLiteral("\\t"); break;
        case '\n': r += QStringLiteral("\\n"); break;
        case '\f': r += QStringLiteral("\\f"); break;
        case '\r': r += QStringLiteral("\\r"); break;
        default:
            if (c.unicode() < 32 || c.unicode() > 127)
                r += QStringLiteral("\\u") + QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
            else
                r += c;
        }
    }
    return r + u'"';
}

} // namespace Kestro::PDV::Fiscal
