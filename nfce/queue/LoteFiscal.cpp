/*
 * Runs the selected queue rows through the executor and writes on a row what needs attention.
 * Processar binds the connection and the executor into a set of functions and hands them, with the
 * rows, to ProcessarLoteFiscal, which reaches the database only through that set. Rows are
 * selected once, before the first runs, so the later writes test version and state and leave alone
 * a row that has moved on. ExecutarCicloFiscal gathers the errors of the successive steps in one
 * text. The worker identifiers built at the end matter to the SQL here, which counts automatic
 * queries by their prefix.
 */
#include "nfce/queue/LoteFiscal.h"

#include <atomic>

#include "foundation/core/Excecao.h"
#include "foundation/core/Identificador.h"
#include "foundation/database/Transacao.h"
#include "foundation/log/RegistroLog.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/queue/ProcessarEmissaoFila.h"

namespace Kestro::PDV::Fiscal {

using namespace BancoDados;

namespace {

QString TextoExcecao(const std::exception& e) { return NomeClasseExcecao(e) + QStringLiteral(": ") + MensagemExcecao(e); }

// One statement in a transaction of its own (read committed, no wait).
void ExecutarComando(TConexao& conexao, const QString& sql, TListaParametros parametros) {
    // A statement that throws leaves before Confirmar, so nothing of it is committed.
    TTransacao tx = conexao.IniciarTransacao();
    tx.Executar(sql, parametros);
    tx.Confirmar();
}

// Automatic queries of one document by regularisation workers.
const QString ConsultasAutomaticas = QStringLiteral(
    "(select count(*) from TB_PDV_FISCAL_TENTATIVA QA where QA.ID_DOCUMENTO = D.ID and QA.ACAO = 'CONSULTAR' and "
    "QA.TRABALHADOR starting with 'AUTOREG-')");

} // namespace

// Each entry has its own try, so one failure does not cost the others their turn. Of three
// entries, one authorised, one ending in intervention and one meeting a lock conflict, Processadas
// is 3 and Erros 1.
TResultadoLoteFiscal ProcessarLoteFiscal(const QVector<TEntradaFilaFiscal>& entradas, const QString& trabalhador,
                                         const TOperacoesLoteFiscal& o, const std::function<bool()>& parar) {
    TResultadoLoteFiscal lote;
    for (const TEntradaFilaFiscal& entrada : entradas) {
        if (parar && parar())
            break;
        try {
            TResultadoProcessamentoNFCe r;
            // Both the mark on the row and the operation are needed; a marked row goes the normal
            // way when the executor offers no regularisation.
            if (entrada.Regularizar && o.Regularizar) {
                // A new identifier for each entry lets RegistrarResultadoRegularizacao tell the
                // queries of this run from those of earlier ones.
                const QString w = o.IdentificarRegularizacao();
                r = o.Regularizar(entrada.Venda, w, entrada.Operador);
                // Only these two outcomes need a note on the row. If the write itself throws, the
                // entry is handled below like a failed run.
                if (r.Situacao == pnAguardandoConsulta || r.Situacao == pnIntervencao)
                    o.RegistrarResultadoRegularizacao(entrada, w, r.Mensagem);
            } else {
                r = o.ProcessarVenda(entrada.Venda, trabalhador);
            }
            if (r.Situacao == pnIntervencao) {
                ++lote.Erros;
                lote.UltimoErro = r.Mensagem;
            }
        } catch (const std::exception& e) {
            // A counter or contingency row another terminal is writing is no
            // cause for an operator: the row stays due for the next batch.
            if (const auto* banco = dynamic_cast<const EBancoDados*>(&e); banco && banco->ConflitoBloqueio()) {
                // Counted here because the continue skips the increment at the end of the loop.
                ++lote.Processadas;
                continue;
            }
            ++lote.Erros;
            lote.UltimoErro = TextoExcecao(e);
            // A row another worker holds (or a database gone) must not end
            // the batch: the row keeps what its lease left.
            try {
                // Tried once: a failure to write goes to RegistrarFalhaRecuperacao, and the entry
                // still counts as one error.
                o.RegistrarFalha(entrada, lote.UltimoErro);
            } catch (const std::exception& falha) {
                RegistrarFalhaRecuperacao(QStringLiteral("Registro da falha da fila fiscal da venda ") + entrada.Venda,
                                          falha);
            }
        }
        ++lote.Processadas;
    }
    return lote;
}

TResultadoLoteFiscal TFilaFiscalFireDAC::Processar(const std::shared_ptr<TConexao>& conexao, int terminal,
                                                   const QString& trabalhador,
                                                   const std::shared_ptr<IExecutorFilaFiscal>& executor,
                                                   const std::function<bool()>& parar) {
    if (!conexao || !executor || terminal <= 0 || trabalhador.trimmed().isEmpty() || trabalhador.size() > 36)
        throw EArgumentException(QStringLiteral("Parametros da fila fiscal invalidos"));
    // Each queue write opens a transaction of its own on this connection.
    if (conexao->EmTransacao())
        throw EInvalidOpException(QStringLiteral("Fila exige conexao sem transacao"));

    TOperacoesLoteFiscal o;
    // The references captured here and below stay valid because the batch ends before this method
    // returns. The false asks for a full run, not a query only.
    o.ProcessarVenda = [&](const QString& venda, const QString& w) {
        return executor->Executar(conexao, venda, w, false);
    };
    // An executor without this interface leaves Regularizar empty, which the batch reads as "not
    // offered".
    if (auto regularizacao = std::dynamic_pointer_cast<IExecutorRegularizacaoSelecionada>(executor))
        o.Regularizar = [regularizacao, &conexao](const QString& venda, const QString& w, int operador) {
            return regularizacao->RegularizarSelecionada(conexao, venda, w, operador);
        };
    o.IdentificarRegularizacao = [] { return NovoTrabalhadorRegularizacao(); };
    o.RegistrarResultadoRegularizacao = [&](const TEntradaFilaFiscal& e, const QString& w, const QString& m) {
        RegistrarResultadoRegularizacao(*conexao, e, w, m);
    };
    o.RegistrarFalha = [&](const TEntradaFilaFiscal& e, const QString& m) { RegistrarFalha(*conexao, e, m); };

    const QVector<TEntradaFilaFiscal> entradas = SelecionarEntradasFila(*conexao, terminal, parar);
    return ProcessarLoteFiscal(entradas, trabalhador, o, parar);
}

// Applies only to a row nobody holds, in intervention, or waiting with a rejected document that
// has used up its three automatic queries; a waiting row below that limit keeps its schedule. The
// version may have changed during the run itself: selected at 4 and now at 5, the row is still
// accepted if an attempt of worker W carries version 5. Once another worker has taken it to 6,
// nothing is written.
void TFilaFiscalFireDAC::RegistrarResultadoRegularizacao(TConexao& conexao, const TEntradaFilaFiscal& e,
                                                        const QString& w, const QString& m) {
    // The order of the cases decides the text: first, no query by this worker; then the limit;
    // then the message of the run. With two earlier automatic queries and one from this run the
    // count is 3, so the limit text replaces the message.
    ExecutarComando(
        conexao,
        QStringLiteral(
            "update TB_PDV_FISCAL_PENDENCIA P set P.ESTADO = 'INTERVENCAO', P.PROXIMA_EXECUCAO = dateadd(5 minute to "
            "current_timestamp), P.ULTIMO_ERRO = case when not exists (select 1 from TB_PDV_FISCAL_TENTATIVA T join "
            "TB_PDV_FISCAL_DOCUMENTO D on D.ID = T.ID_DOCUMENTO where D.ID_PENDENCIA = P.ID and T.ACAO = 'CONSULTAR' "
            "and T.TRABALHADOR = :W) then :SEM_CONSULTA when exists (select 1 from TB_PDV_FISCAL_DOCUMENTO D where "
            "D.ID_PENDENCIA = P.ID and ") +
            ConsultasAutomaticas +
            QStringLiteral(" >= 3) then :LIMITE else :M end where P.ID = :ID and P.RESERVADA_POR is null and "
                           "(P.ESTADO = 'INTERVENCAO' or (P.ESTADO = 'AGUARDANDO' and exists (select 1 from "
                           "TB_PDV_FISCAL_DOCUMENTO D where D.ID_PENDENCIA = P.ID and D.ESTADO = 'REJEITADO' and ") +
            ConsultasAutomaticas +
            QStringLiteral(" >= 3))) and (P.VERSAO_RESERVA = :V or exists (select 1 from TB_PDV_FISCAL_TENTATIVA T "
                           "join TB_PDV_FISCAL_DOCUMENTO D on D.ID = T.ID_DOCUMENTO where D.ID_PENDENCIA = P.ID and "
                           "T.TRABALHADOR = :W and T.VERSAO_RESERVA = P.VERSAO_RESERVA))"),
        {{"W", w},
         {"SEM_CONSULTA",
          MarcarRegularizacaoAutomatica(QStringLiteral("Consulta nao realizada. Consulte a manutencao de NFC-e."))},
         {"LIMITE",
          MarcarRegularizacaoAutomatica(QStringLiteral("Limite de tentativas atingido. Consulte a manutencao de NFC-e."))},
         {"M", m.left(1000)},
         {"ID", e.ID},
         {"V", e.Versao}});
}

// The two updates differ in the states they accept: a regularisation may overwrite the error of a
// row already in intervention, a normal run may not. The marker is put in front before the cut to
// 1000 characters, so a long message loses its tail and keeps the marker.
void TFilaFiscalFireDAC::RegistrarFalha(TConexao& conexao, const TEntradaFilaFiscal& e, const QString& m) {
    // A failure after the lease changed the version, and leaves the row to
    // the release of the processing.
    if (e.Regularizar)
        ExecutarComando(conexao,
                        QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'INTERVENCAO', ULTIMO_ERRO = :M "
                                       "where ID = :ID and VERSAO_RESERVA = :V and RESERVADA_POR is null and ESTADO in "
                                       "('PENDENTE', 'AGUARDANDO', 'INTERVENCAO')"),
                        {{"M", MarcarRegularizacaoAutomatica(m).left(1000)}, {"ID", e.ID}, {"V", e.Versao}});
    else
        ExecutarComando(conexao,
                        QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'INTERVENCAO', ULTIMO_ERRO = :M "
                                       "where ID = :ID and VERSAO_RESERVA = :V and ESTADO in ('PENDENTE', "
                                       "'AGUARDANDO')"),
                        {{"M", m.left(1000)}, {"ID", e.ID}, {"V", e.Versao}});
}

TResultadoProcessamentoNFCe ExecutarVendaDaFila(const std::shared_ptr<TConexao>& conexao,
                                                const std::shared_ptr<IExecutorFilaFiscal>& executor,
                                                const QString& venda, const QUuid& guid, bool somenteConsulta,
                                                bool regularizar, const std::function<int()>& operador) {
    if (!executor)
        throw EArgumentNilException(QStringLiteral("Executor"));
    if (regularizar) {
        auto regularizacao = std::dynamic_pointer_cast<IExecutorRegularizacaoSelecionada>(executor);
        if (!regularizacao)
            throw EDocumentoFiscal(QStringLiteral("Regularizacao fiscal indisponivel"));
        // Without a callback the operator is 0, which IdentificarTrabalhadorOperador refuses, so
        // no regularisation runs without a named operator.
        const int op = operador ? operador() : 0;
        return regularizacao->RegularizarSelecionada(conexao, venda, IdentificarTrabalhadorOperador(op, guid), op);
    }
    // Without braces the GUID text has exactly 36 characters, the longest worker the batch
    // accepts.
    return executor->Executar(conexao, venda, guid.toString(QUuid::WithoutBraces).toUpper(), somenteConsulta);
}

QString ExecutarCicloFiscal(const QString& uf, const std::function<bool()>& parar, const TEtapasCicloFiscal& etapas) {
    // An empty parar means go on. The queue step below starts without asking it.
    const auto continuar = [&] { return !(parar && parar()); };
    QString erro;
    try {
        // Only the last message of the batch is kept; its counters are not used here.
        if (etapas.Fila)
            erro = etapas.Fila().UltimoErro;
    } catch (const std::exception& e) {
        erro = TextoExcecao(e);
    }
    const bool sc = uf.trimmed().compare(QStringLiteral("SC"), Qt::CaseInsensitive) == 0;
    if (sc && etapas.A2 && continuar()) {
        QString x;
        try {
            x = etapas.A2();
        } catch (const std::exception& e) {
            x = TextoExcecao(e);
        }
        // Trimming before each label keeps single spaces between steps: "E: a" from the queue and
        // "b" from A2 give "E: a A2: b". A step that answers with an empty text adds nothing.
        if (!x.isEmpty())
            erro = erro.trimmed() + QStringLiteral(" A2: ") + x;
    }
    if (sc && etapas.Estoque && continuar()) {
        try {
            const QString x = etapas.Estoque();
            if (!x.isEmpty())
                erro = erro.trimmed() + QStringLiteral(" Estoque: ") + x;
        } catch (const std::exception& e) {
            erro = erro.trimmed() + QStringLiteral(" Estoque: ") + TextoExcecao(e);
        }
    }
    if (etapas.Legado && continuar()) {
        try {
            // The step receives parar so that it can stop midway. Its own text is added without a
            // label; only an exception gets one.
            const QString x = etapas.Legado(parar);
            if (!x.isEmpty())
                erro = erro.trimmed() + QStringLiteral(" ") + x;
        } catch (const std::exception& e) {
            erro = erro.trimmed() + QStringLiteral(" Offline legado: ") + MensagemExcecao(e);
        }
    }
    return erro;
}

namespace {

// The returned function keeps a reference to the flag, so the flag must outlive it; the callers
// pass globals. exchange sets the flag and reads its old value in one step, so two threads cannot
// both log. The empty text tells the cycle there was no error.
std::function<QString()> EtapaIndisponivel(std::atomic_bool& registrada, const QString& etapa) {
    return [&registrada, etapa] {
        if (!registrada.exchange(true))
            Infraestrutura::RegistrarLogPDV(etapa + QStringLiteral(" indisponivel nesta versao"),
                                            QStringLiteral("FILA FISCAL"));
        return QString();
    };
}

// One flag for each step, so that the first log of one does not silence the other.
std::atomic_bool GConciliacaoA2Registrada{false};
std::atomic_bool GEstoqueRegistrado{false};

} // namespace

std::function<QString()> EtapaConciliacaoA2Indisponivel() {
    return EtapaIndisponivel(GConciliacaoA2Registrada, QStringLiteral("Conciliacao A2 do ciclo fiscal"));
}

std::function<QString()> EtapaEstoqueIndisponivel() {
    return EtapaIndisponivel(GEstoqueRegistrado, QStringLiteral("Conciliacao de estoque do ciclo fiscal"));
}

// A missing callback counts as the cautious answer, except that without AgendadorAtivo the
// scheduler is taken as stopped: no application type or no EmHomologacao in local validation
// refuses the start.
bool IniciarFilaFiscal(const TInicioFilaFiscal& i) {
    if (i.AgendadorAtivo && i.AgendadorAtivo())
        return false;
    const QString tipo = i.TipoAplicativo ? i.TipoAplicativo() : QString();
    if (tipo.trimmed().compare(QStringLiteral("NFCE"), Qt::CaseInsensitive) != 0)
        return false;
    if (i.ValidacaoLocal && i.ValidacaoLocal()) {
        // The callback, when given, replaces the reading of the environment variable.
        const QString variavel = i.VariavelValidacaoFila ? i.VariavelValidacaoFila()
                                                          : qEnvironmentVariable("PDV_VALIDACAO_FILA_FISCAL");
        if (variavel != u"1" || !(i.EmHomologacao && i.EmHomologacao()))
            return false;
    }
    if (i.IniciarAgendador)
        i.IniciarAgendador();
    if (i.IniciarTimerImpressao)
        i.IniciarTimerImpressao();
    return true;
}

// Stops in the reverse order of IniciarFilaFiscal; an empty callback is skipped.
void PararFilaFiscal(const std::function<void()>& pararTimerImpressao, const std::function<void()>& pararAgendador) {
    if (pararTimerImpressao)
        pararTimerImpressao();
    if (pararAgendador)
        pararAgendador();
}

// The comparison is case-sensitive. The prefix must stay equal to the 'AUTOREG-' written in the
// SQL of ConsultasAutomaticas, or the limit of three would stop counting these workers.
bool TrabalhadorRegularizacaoAutomatica(const QString& trabalhador) {
    return trabalhador.startsWith(PrefixoTrabalhadorAutoreg);
}

QString NovoTrabalhadorRegularizacao() {
    return (PrefixoTrabalhadorAutoreg + NovoIdentificador()).left(36);
}

QString IdentificarTrabalhadorOperador(int operador, const QUuid& guid) {
    if (operador <= 0)
        throw EDocumentoFiscal(QStringLiteral("Operador obrigatorio para regularizacao fiscal"));
    // The braced GUID has 38 characters, so the cut always removes its end: operator 7 gives
    // "OP7-" and the first 32 of them. The "OP" start also keeps these queries out of the
    // automatic limit.
    return (QStringLiteral("OP") + QString::number(operador) + u'-' + guid.toString(QUuid::WithBraces).toUpper()).left(36);
}

QString MarcarRegularizacaoAutomatica(const QString& texto) { return MarcadorAutoreg + texto; }

QString MarcarConflito562(const QString& texto) { return QStringLiteral("[CHAVE562] ") + texto; }

} // namespace Kestro::PDV::Fiscal
