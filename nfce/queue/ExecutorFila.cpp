/*
 * Builds one run of the fiscal queue from what the factory returns and hands its steps, as
 * callbacks, to ProcessarEmissaoFila, which decides when each is called. The three run entry
 * points differ only in the mode flags, the operator and the authorisation callback they pass to
 * ExecutarInterno. Optional steps that the factory leaves empty fall back to a neutral result and
 * one log line. The database questions asked between steps each use their own short read
 * transaction, and the closing step runs when the run is left, by return or by exception.
 */
#include "nfce/queue/ExecutorFila.h"

#include <atomic>

#include "foundation/core/Excecao.h"
#include "foundation/database/Transacao.h"
#include "foundation/log/RegistroLog.h"
#include "nfce/queue/LoteFiscal.h"
#include "nfce/queue/ProcessarEmissaoFila.h"

namespace Kestro::PDV::Fiscal {

using namespace BancoDados;

namespace {

// exchange sets the flag and returns its old value in one atomic step, so of several concurrent
// callers just one writes the line. The flags passed in live at namespace scope, hence one line
// per process and step, not per run or executor.
void RegistrarUmaVez(std::atomic_bool& registrado, const QString& etapa) {
    if (!registrado.exchange(true))
        Infraestrutura::RegistrarLogPDV(etapa + QStringLiteral(" indisponivel nesta versao"),
                                        QStringLiteral("FILA FISCAL"));
}
std::atomic_bool GDataRegistrada{false};
std::atomic_bool GTotaisRegistrados{false};
std::atomic_bool GConflitoRegistrado{false};
std::atomic_bool GLegadoRegistrado{false};

TValor Ler(TConexao& conexao, const QString& sql, TListaParametros parametros) {
    TTransacao tx = conexao.IniciarTransacao(TOpcoesTransacao::Leitura());
    TValor v = tx.ConsultarValor(sql, parametros);
    tx.Desfazer();
    return v;
}

// Runs the factory's closing step when the run ends.
struct TEncerramento {
    // A reference, not a copy: the TExecucaoFila that owns the function must outlive this object.
    const std::function<void()>& Encerrar;
    ~TEncerramento() {
        if (!Encerrar)
            return;
        // A destructor is noexcept by default, so an exception leaving it would terminate the
        // program; a failed closing step is logged instead and the run's own result or error
        // stands.
        try {
            Encerrar();
        } catch (const std::exception& e) {
            RegistrarFalhaRecuperacao(QStringLiteral("Encerramento da execucao da fila fiscal"), e);
        }
    }
};

} // namespace

TExecutorFila::TExecutorFila(TCriarExecucaoFila criar, bool correcaoAutomatica)
    : FCriar(std::move(criar)), FCorrecaoAutomatica(correcaoAutomatica) {
    // Tests the member because the parameter has already been moved from.
    if (!FCriar)
        throw EArgumentNilException(QStringLiteral("Configuracao e captura fiscal obrigatorias"));
}

TResultadoProcessamentoNFCe TExecutorFila::Executar(const std::shared_ptr<TConexao>& conexao, const QString& venda,
                                                    const QString& trabalhador, bool somenteConsulta) {
    return ExecutarInterno(conexao, venda, trabalhador, somenteConsulta, false, 0, {});
}

// Runs with somenteConsulta and regularizarSelecionada both true. Operator 0 is refused here,
// before the factory is called; 1 is the lowest accepted.
TResultadoProcessamentoNFCe TExecutorFila::RegularizarSelecionada(const std::shared_ptr<TConexao>& conexao,
                                                                  const QString& venda, const QString& trabalhador,
                                                                  int operador) {
    if (operador < 1)
        throw EArgumentException(QStringLiteral("Operador obrigatorio para regularizacao"));
    return ExecutarInterno(conexao, venda, trabalhador, true, true, operador, {});
}

TResultadoProcessamentoNFCe TExecutorFila::ReassinarSelecionada(const std::shared_ptr<TConexao>& conexao,
                                                                const QString& venda, const QString& trabalhador,
                                                                int operador,
                                                                const TAutorizarReassinaturaNFCe& autorizar) {
    // An empty callback must be refused here: ExecutarInterno would take it as a plain
    // regularisation and run without re-signing.
    if (operador <= 0 || !autorizar)
        throw EArgumentException(QStringLiteral("Operador e supervisao obrigatorios para reassinar"));
    return ExecutarInterno(conexao, venda, trabalhador, true, true, operador, autorizar);
}

QString TExecutorFila::ProcessarLegado(const std::shared_ptr<TConexao>&, int, const std::function<bool()>&) {
    RegistrarUmaVez(GLegadoRegistrado, QStringLiteral("Envio offline das NFC-e legadas"));
    return {};
}

TResultadoProcessamentoNFCe TExecutorFila::ExecutarInterno(const std::shared_ptr<TConexao>& conexao,
                                                           const QString& venda, const QString& trabalhador,
                                                           bool somenteConsulta, bool regularizarSelecionada,
                                                           int operador, const TAutorizarReassinaturaNFCe& autorizar) {
    if (!conexao)
        throw EArgumentNilException(QStringLiteral("Conexao"));
    // Must be declared before the guard below: locals are destroyed in reverse order, so
    // x.Encerrar still exists when the guard calls it.
    const TExecucaoFila x = FCriar(conexao);
    const TEncerramento encerramento{x.Encerrar};
    // Checked after the guard exists, so a run without an emission step is still closed.
    if (!x.Emitir)
        throw EArgumentNilException(QStringLiteral("Emissao da fila"));

    TPrepararReassinaturaNFCe reassinatura;
    // Stays empty unless re-signing was requested, which is how the emission step can tell the two
    // apart.
    if (autorizar)
        reassinatura = [&](const TDocumentoFiscal& documento) {
            TReassinaturaNFCe r;
            r.Operador = autorizar(documento);
            // Authorisation comes first: an operator of 0 or less returns a blank result and
            // nothing is signed. A missing Reassinar therefore raises only after approval.
            if (r.Operador <= 0)
                return TReassinaturaNFCe{};
            if (!x.Reassinar)
                throw EDocumentoFiscal(QStringLiteral("Reassinatura indisponivel neste componente"));
            r.XML = x.Reassinar(documento);
            return r;
        };

    // These callbacks capture locals and parameters by reference, so they must not be kept beyond
    // this call.
    TOperacoesEmissaoFila o;
    o.RegularizarData = [&] {
        if (x.RegularizarData)
            return x.RegularizarData(venda, trabalhador, operador);
        RegistrarUmaVez(GDataRegistrada, QStringLiteral("Regularizacao automatica da data fiscal (704)"));
        return TResultadoEtapaEmissaoFila{};
    };
    o.RecalcularTotais = [&] {
        if (x.RecalcularTotais)
            return x.RecalcularTotais(venda);
        RegistrarUmaVez(GTotaisRegistrados, QStringLiteral("Correcao automatica de totais"));
        return TResultadoEtapaEmissaoFila{};
    };
    // Without a check from the factory the answer is false, the same as when a check finds nothing
    // to report.
    o.ConferirConflito = [&](bool comConsulta) {
        if (x.ConferirConflito)
            return x.ConferirConflito(venda, comConsulta);
        RegistrarUmaVez(GConflitoRegistrado, QStringLiteral("Conferencia de conflito de chave (562)"));
        return false;
    };
    // Recomposing a missing XML needs automatic correction on and q false; with correction on and
    // q true the fifth argument is false.
    o.Emitir = [&](bool q, bool s) {
        return x.Emitir(venda, trabalhador, q, s, FCorrecaoAutomatica && !q, reassinatura);
    };
    // Asks the database for the document's present state; state and status must both match, so a
    // REJEITADO row with another CSTAT gives false.
    o.DocumentoRejeitado = [&](const QString& documento, int status) {
        return Ler(*conexao,
                   QStringLiteral("select count(*) from TB_PDV_FISCAL_DOCUMENTO where ID = :D and ESTADO = "
                                  "'REJEITADO' and CSTAT = :S"),
                   {{"D", documento}, {"S", status}})
                   .ComoInteiro() == 1;
    };
    // Without a document ID the error is looked up by sale; with one, through the queue row that
    // owns the document.
    o.LerDiagnosticoConflito = [&](const QString& documento) {
        if (documento.isEmpty())
            return Ler(*conexao, QStringLiteral("select ULTIMO_ERRO from TB_PDV_FISCAL_PENDENCIA where ID_VENDA = :V"),
                       {{"V", venda}})
                .ComoTexto();
        return Ler(*conexao,
                   QStringLiteral("select P.ULTIMO_ERRO from TB_PDV_FISCAL_PENDENCIA P join TB_PDV_FISCAL_DOCUMENTO D "
                                  "on D.ID_PENDENCIA = P.ID where D.ID = :D"),
                   {{"D", documento}})
            .ComoTexto();
    };
    // For other workers the && stops before the query and the limit never applies. Only CONSULTAR
    // attempts by AUTOREG- workers count: two recorded give false, three give true.
    o.AtingiuLimiteAutomatico = [&](const QString& documento) {
        return TrabalhadorRegularizacaoAutomatica(trabalhador) &&
               Ler(*conexao,
                   QStringLiteral("select count(*) from TB_PDV_FISCAL_TENTATIVA where ID_DOCUMENTO = :D and ACAO = "
                                  "'CONSULTAR' and TRABALHADOR starting with 'AUTOREG-'"),
                   {{"D", documento}})
                       .ComoInteiro() > 2;
    };
    // The result is complete before the guard is destroyed, so the closing step runs after the
    // last emission step.
    return ProcessarEmissaoFila(somenteConsulta, regularizarSelecionada, FCorrecaoAutomatica, x.TransportesSimulados,
                                o);
}

} // namespace Kestro::PDV::Fiscal
