// The journal of every call to the tax authority (started before the call,
// concluded once after it), the release of a queue row, its completion and
// the return of a row whose document never left the terminal.
#include <atomic>

#include "foundation/core/RelogioPrograma.h"
#include "foundation/database/ErroBanco.h"
#include "foundation/log/RegistroLog.h"
#include "nfce/emission/InutilizacaoNFCe.h"
#include "nfce/emission/RegrasInutilizacao.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/queue/RecuperacaoNFCe.h"
#include "nfce/queue/internal/ArmazenamentoFiscalInterno.h"

namespace Kestro::PDV::Fiscal {

using namespace BancoDados;
using Vendas::TUnidadeTrabalho;
namespace E = EstadoDocumentoFiscal;

namespace {

// Shared by the whole process, hence atomic. It goes to RegistrarUmaVez together with the message
// about the missing stock capture.
std::atomic_bool GCapturaEstoqueRegistrada{false};

// The same three codes appear in ClassificarConsultaRegularizacao and in the exclusion list of
// RegistrarDecisaoNumeracao; a change here must be carried to both.
bool Autorizacao(int cstat) { return cstat == 100 || cstat == 120 || cstat == 150; }

} // namespace

// Returns true when a new attempt was journaled and false when this attempt id was already there
// for the same document and action. Refusals are thrown. The method's own checks come before its
// first write, and the reservation is held through all of it by ComReserva.
bool TArmazenamentoFiscalFireDAC::IniciarTentativa(const TReservaFiscal& reserva, const QString& idDocumento,
                                                   const QString& idTentativa, const QString& acao) {
    if ((acao != AcaoEnviar && acao != AcaoConsultar) || idTentativa.trimmed().isEmpty() || idTentativa.size() > 36)
        throw EDocumentoFiscal(QStringLiteral("Tipo ou identidade da tentativa invalido"));
    const bool enviar = acao == AcaoEnviar;
    bool iniciada = false;
    FImpl->ComReserva(reserva, "fila.iniciar_tentativa", [&](TUnidadeTrabalho& u) {
        const TDocumentoFiscal d = FImpl->LerDaPendencia(u, reserva, idDocumento);
        if (d.Reconstruir)
            throw EDocumentoFiscal(QStringLiteral("Snapshot comercial foi invalidado"));
        // An automatic worker gets at most three queries per document, counted over the document's
        // whole life and not over a time window; the fourth is refused. Queries by other workers
        // are not counted. The SQL spells the prefix out, so it must agree with
        // PrefixoTrabalhadorAutoreg for the count to cover the same workers.
        if (!enviar && reserva.Trabalhador.startsWith(PrefixoTrabalhadorAutoreg) &&
            u.Registro(QStringLiteral("select count(*) from TB_PDV_FISCAL_TENTATIVA where ID_DOCUMENTO = :D and ACAO = "
                                      "'CONSULTAR' and TRABALHADOR starting with 'AUTOREG-'"),
                       {{"D", d.ID}})
                    ->Inteiro(0) >= 3)
            throw EDocumentoFiscal(
                QStringLiteral("Limite de tentativas automaticas atingido. Consulte a manutencao de NFC-e."));
        // Sending the original after a substitute exists could leave the same sale authorised
        // under two keys. Querying it stays allowed, because that is how its outcome becomes
        // known.
        if (enviar && FImpl->Substituido(u, d.ID))
            throw EDocumentoFiscal(
                QStringLiteral("Documento substituido nao pode ser retransmitido; regularize a original"));
        // An offline document is transmitted only after its contingency print was confirmed.
        // Queries are not held back by this.
        if (enviar && d.TipoEmissao == TipoEmissaoOffline && !d.ImpressaoOfflineConfirmadaEm.isValid())
            throw EDocumentoFiscal(QStringLiteral("Confirme a impressao da contingencia antes de transmitir"));
        // If the sale changed after the document was prepared, the stored XML describes another
        // revision. This applies to queries as well as sends.
        if (FImpl->RevisaoVenda(u, reserva.IDVenda) != d.RevisaoVenda)
            throw EDocumentoFiscal(QStringLiteral("Documento nao representa a revisao comercial atual"));
        const auto existente =
            u.Registro(QStringLiteral("select ID_DOCUMENTO, ACAO from TB_PDV_FISCAL_TENTATIVA where ID = :T"),
                       {{"T", idTentativa}});
        // Makes the call repeatable: the same id with the same document and action returns without
        // a second row and without raising TENTATIVAS, and iniciada stays false. The same id for
        // anything else is an error.
        if (existente) {
            if (existente->Texto("ID_DOCUMENTO") == d.ID && existente->Texto("ACAO") == acao)
                return;
            throw EDocumentoFiscal(QStringLiteral("Tentativa ja pertence a outra operacao"));
        }
        // Both actions need the prepared XML. A send also needs the state PREPARADO, unless
        // PodeReenviarOffline allows it, so a normal document left in TRANSMITINDO or DESCONHECIDO
        // has to be queried and cannot simply be sent again.
        if (d.XMLPreparado.isEmpty() || (enviar && d.Estado != E::Preparado && !d.PodeReenviarOffline()))
            throw EDocumentoFiscal(QStringLiteral("Documento nao permite esta tentativa; consultar envio incerto"));

        // Comes after the test for a repeated id, so repeating an attempt already journaled
        // returns before the limit is looked at.
        VerificarLimiteComunicacaoFiscal(u, d.Chave, d.CNPJ, d.Ambiente, acao);
        // The query of a document refused whole with 656 only leads to sending it
        // again: it waits for the sending pause too, so nothing reaches the
        // authority before the pause ends.
        if (!enviar && d.Estado == E::Rejeitado && d.CStat == 656)
            VerificarLimiteComunicacaoFiscal(u, d.Chave, d.CNPJ, d.Ambiente, AcaoEnviar);
        // The row keeps the exact XML of this attempt, which RetomarPreparacaoLocal later compares
        // with the document's. CONCLUIDA_EM is not set here; it is ConcluirTentativa that fills
        // it.
        u.Executar(QStringLiteral("insert into TB_PDV_FISCAL_TENTATIVA (ID, ID_DOCUMENTO, ACAO, XML_ENVIADO, "
                                  "VERSAO_RESERVA, TRABALHADOR) values (:T, :D, :A, :X, :V, :W)"),
                   {{"T", idTentativa},
                    {"D", d.ID},
                    {"A", acao},
                    {"X", d.XMLPreparado},
                    {"V", reserva.Versao},
                    {"W", reserva.Trabalhador}});
        // The key begins with the state code, and 42 is Santa Catarina. The capture receives the
        // attempt id, so it runs after the insert, in the same unit of work. Without a configured
        // capture the send goes on and only the message is handed over for logging. Offline sends
        // and queries take no capture.
        if (enviar && d.TipoEmissao == TipoEmissaoNormal && d.Chave.startsWith(u"42")) {
            if (FImpl->Opcoes.CapturarEstoqueSC)
                FImpl->Opcoes.CapturarEstoqueSC(u, idTentativa);
            else
                RegistrarUmaVez(GCapturaEstoqueRegistrada,
                                QStringLiteral("Captura do estoque SC da tentativa fiscal indisponivel nesta versao"));
        }
        // Set before the call to the authority, so a terminal that stops halfway leaves the
        // document visibly open. EnvioNaoRecebido and the query count in Liberar rely on this
        // state, and the check above refuses a second normal send while it lasts. A query leaves
        // the state as it was.
        if (enviar)
            u.Executar(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set ESTADO = 'TRANSMITINDO' where ID = :D"),
                       {{"D", d.ID}});
        // Sends and queries raise the same counter.
        u.Executar(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set TENTATIVAS = TENTATIVAS + 1 where ID = :P"),
                   {{"P", reserva.IDPendencia}});
        iniciada = true;
    });
    return iniciada;
}

// Works in two stages: the answer is checked against the attempt and the document and written to
// the journal, then the document moves if the answer justifies it. The journal comes first because
// an answer that leaves the document unchanged must still be kept as evidence. Numbering
// decisions, the regime block and printing follow from the new state.
void TArmazenamentoFiscalFireDAC::ConcluirTentativa(const TReservaFiscal& reserva, const QString& idTentativa,
                                                    const TRetornoFiscal& r) {
    // Serves as the journal's RESULTADO and, further down, as the document's new ESTADO unless the
    // result is remapped.
    const QString resultado = NomeTipoRetornoFiscal(r.Tipo);
    FImpl->ComReserva(reserva, "fila.concluir_tentativa", [&](TUnidadeTrabalho& u) {
        const auto t = u.Registro(
            QStringLiteral(
                "select ID_DOCUMENTO, ACAO, CONCLUIDA_EM, RESULTADO, CSTAT, CHAVE_RETORNO, PROTOCOLO_RETORNO, "
                "XML_RETORNO, FALHA_COMUNICACAO, CODIGO_HTTP, CODIGO_INTERNO from TB_PDV_FISCAL_TENTATIVA "
                "where ID = :T"),
            {{"T", idTentativa}});
        if (!t)
            throw EDocumentoFiscal(QStringLiteral("Tentativa nao encontrada"));
        // The document is the one named by the journal row, read through the reservation, and not
        // one chosen by the caller.
        const TDocumentoFiscal d = FImpl->LerDaPendencia(u, reserva, t->Texto("ID_DOCUMENTO"));
        const QString acao = t->Texto("ACAO");

        // This result puts the document back to PREPARADO, where it may be sent again. It is
        // therefore accepted only for a send and only without any sign of contact: a single HTTP
        // or internal code is enough to refuse it.
        if (r.Tipo == rfNaoEnviado &&
            (acao != AcaoEnviar || r.CStat != 0 || !r.XML.isEmpty() || !r.Protocolo.isEmpty() || r.FalhaComunicacao ||
             r.CodigoHTTP != 0 || r.CodigoInterno != 0))
            throw EDocumentoFiscal(QStringLiteral("Nao enviado exige prova local sem retorno fiscal"));
        // The first recorded result stands. If CSTAT 217 was stored and a later call brings 100
        // for the same attempt, the call throws; a new answer needs an attempt of its own.
        if (!t->Nulo("CONCLUIDA_EM")) {
            // The same evidence again changes nothing (the message is not compared).
            if (t->Texto("RESULTADO") == resultado && t->Inteiro("CSTAT") == r.CStat &&
                t->Texto("CHAVE_RETORNO") == r.Chave && t->Texto("PROTOCOLO_RETORNO") == r.Protocolo &&
                t->Texto("XML_RETORNO") == r.XML && (t->Inteiro("FALHA_COMUNICACAO") == 1) == r.FalhaComunicacao &&
                t->Inteiro("CODIGO_HTTP") == r.CodigoHTTP && t->Inteiro("CODIGO_INTERNO") == r.CodigoInterno)
                return;
            throw EDocumentoFiscal(QStringLiteral("Resultado de tentativa ja registrado"));
        }
        // An empty key passes, since a time-out brings no key at all. A key that is present must
        // be the document's.
        if (!r.Chave.isEmpty() && r.Chave != d.Chave)
            throw EDocumentoFiscal(QStringLiteral("Retorno pertence a outra chave"));
        // Stricter than the test above: here an empty key is refused too. RecebidoEm must be valid
        // because it becomes AUTORIZADO_EM.
        if (r.Tipo == rfAutorizado && (r.XML.isEmpty() || r.Protocolo.isEmpty() || r.Chave != d.Chave ||
                                       !r.RecebidoEm.isValid() || !Autorizacao(r.CStat)))
            throw EDocumentoFiscal(QStringLiteral("Autorizacao sem identidade, XML ou protocolo coerentes"));
        // A rejection without a positive code, or with one of the authorisation codes, is not
        // accepted as a rejection.
        if (r.Tipo == rfRejeitado && (r.CStat <= 0 || Autorizacao(r.CStat)))
            throw EDocumentoFiscal(QStringLiteral("Rejeicao exige retorno fiscal explicito"));
        // An authorised document may be confirmed again, but only under the protocol it already
        // has.
        if (d.Estado == E::Autorizado && r.Tipo == rfAutorizado && r.Protocolo != d.Protocolo)
            throw EDocumentoFiscal(QStringLiteral("Protocolo autorizado nao pode ser substituido"));

        // An empty XML is stored as null, which RetomarPreparacaoLocal reads as length zero. The
        // completion time comes from the database clock.
        u.Executar(
            QStringLiteral("update TB_PDV_FISCAL_TENTATIVA set CONCLUIDA_EM = current_timestamp, RESULTADO = :R, "
                           "CSTAT = :CSTAT, MENSAGEM = :MSG, XML_RETORNO = :X, CHAVE_RETORNO = :K, "
                           "PROTOCOLO_RETORNO = :PROT, FALHA_COMUNICACAO = :F, CODIGO_HTTP = :HTTP, "
                           "CODIGO_INTERNO = :INT where ID = :T"),
            {{"R", resultado},
             {"CSTAT", r.CStat},
             {"MSG", Cortar(r.Mensagem, 1000)},
             {"X", r.XML.isEmpty() ? TValor() : TValor(r.XML)},
             {"K", r.Chave},
             {"PROT", r.Protocolo},
             {"F", r.FalhaComunicacao ? 1 : 0},
             {"HTTP", r.CodigoHTTP},
             {"INT", r.CodigoInterno},
             {"T", idTentativa}});

        // Decide whether the document moves.
        if (d.Estado == E::Autorizado)
            return;
        // An inconclusive query must not wipe out a known rejection: ESTADO, CSTAT and the message
        // stay. ClassificarConsultaRegularizacao needs exactly this, since it looks for a rejected
        // document with 297 or 656 before allowing the same XML to go out again.
        if (d.Estado == E::Rejeitado && acao == AcaoConsultar &&
            (r.Tipo == rfDesconhecido || r.Tipo == rfNaoLocalizado)) {
            // The one exception is an offline document refused with 656 whose query brings a clean
            // 217 for its own key. It leaves the rejection and becomes DESCONHECIDO. Any protocol,
            // transport failure, internal code or HTTP code other than 0 or 200 keeps it rejected.
            const bool pausaOffline217 = d.TipoEmissao == TipoEmissaoOffline && d.CStat == 656 &&
                                         r.Tipo == rfNaoLocalizado && r.CStat == 217 && r.Chave == d.Chave &&
                                         !r.XML.isEmpty() && r.Protocolo.isEmpty() && !r.FalhaComunicacao &&
                                         r.CodigoInterno == 0 && (r.CodigoHTTP == 0 || r.CodigoHTTP == 200);
            if (!pausaOffline217)
                return;
        }
        QString estado = resultado;
        // Not found is a result, not a document state: the outcome stays open as DESCONHECIDO,
        // with the code kept in CSTAT. RegistrarDecisaoNumeracao and FinalizarDispensaNumeracao
        // both look for that state.
        if (r.Tipo == rfNaoLocalizado)
            estado = E::Desconhecido;
        // Back to the state from which IniciarTentativa accepts a send, because nothing left the
        // terminal.
        if (r.Tipo == rfNaoEnviado)
            estado = E::Preparado;
        // XML_AUTORIZADO, PROTOCOLO and AUTORIZADO_EM are written only here. The other branch
        // leaves those columns untouched.
        if (r.Tipo == rfAutorizado)
            u.Executar(
                QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set ESTADO = :E, CSTAT = :CSTAT, MENSAGEM = :MSG, "
                               "XML_AUTORIZADO = :X, PROTOCOLO = :PROT, AUTORIZADO_EM = :EM where ID = :D"),
                {{"E", estado},
                 {"CSTAT", r.CStat},
                 {"MSG", Cortar(r.Mensagem, 1000)},
                 {"X", r.XML},
                 {"PROT", r.Protocolo},
                 {"EM", r.RecebidoEm},
                 {"D", d.ID}});
        else
            u.Executar(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set ESTADO = :E, CSTAT = :CSTAT, MENSAGEM = :MSG "
                                      "where ID = :D"),
                       {{"E", estado}, {"CSTAT", r.CStat}, {"MSG", Cortar(r.Mensagem, 1000)}, {"D", d.ID}});

        // Must follow both updates above: the decision's query requires the attempt to be
        // concluded as NAO_LOCALIZADO and the document to be DESCONHECIDO already. Called earlier,
        // it would find no row and decide nothing.
        if (r.Tipo == rfNaoLocalizado && r.CStat == 217)
            FImpl->RegistrarDecisaoNumeracao(u, d.ID, idTentativa);
        // An authorisation that turns up for this document shows its number was used, so a
        // decision about the unused number no longer holds.
        if (r.Tipo == rfAutorizado)
            FImpl->SuperarDecisaoNumeracao(u, d.ID);
        if (r.Tipo == rfRejeitado && r.CStat == 180)
            // The regime rejection blocks the issuer's new emissions until a
            // supervisor releases it.
            u.Executar(
                QStringLiteral("insert into TB_PDV_BLOQUEIO_NFCE_180 (CNPJ, AMBIENTE, CHAVE) values (:C, :A, :K)"),
                {{"C", d.CNPJ}, {"A", d.Ambiente}, {"K", d.Chave}});
        // A corrected offline document no longer matches the contingency receipt printed before
        // the correction. A print attempt still marked INICIADA is closed as INCERTA first, and
        // then the print row is queued again.
        if (r.Tipo == rfAutorizado && d.TipoEmissao == TipoEmissaoOffline &&
            u.Registro(QStringLiteral("select first 1 1 from TB_PDV_FISCAL_CORRECAO where ID_DOCUMENTO = :D"),
                       {{"D", d.ID}})) {
            // The DANFE of the corrected, authorised XML must be printed.
            u.Executar(QStringLiteral("update TB_PDV_FISCAL_IMP_TENTATIVA set ESTADO = 'INCERTA', FINALIZADA_EM = "
                                      "current_timestamp, ULTIMO_ERRO = 'Correcao autorizada; emitir DANFE autorizado' "
                                      "where ID_DOCUMENTO = :D and TIPO = 'CONTINGENCIA' and ESTADO = 'INICIADA'"),
                       {{"D", d.ID}});
            // The existing print row is reused instead of adding a second one. Its attempt,
            // reservation and confirmation are cleared and VERSAO goes up, so it stands as a new
            // pending print due at once.
            u.Executar(QStringLiteral("update TB_PDV_FISCAL_IMPRESSAO set TIPO = 'AUTORIZADA', ESTADO = 'PENDENTE', "
                                      "VERSAO = VERSAO + 1, ID_TENTATIVA = null, RESERVADA_ATE = null, CONFIRMADA_EM = "
                                      "null, PROXIMA_EXECUCAO = current_timestamp, ULTIMO_ERRO = 'NFC-e corrigida "
                                      "autorizada: imprimir DANFE correspondente' where ID_DOCUMENTO = :D and TIPO = "
                                      "'CONTINGENCIA'"),
                       {{"D", d.ID}});
        }
        // Receives only the document's id, so it has to run after the document row holds its new
        // state.
        FImpl->ProjetarDocumentoNoCupom(u, d.ID);
        // Queues the first print of an authorised document. One already printed offline is left
        // out, as is one replaced by a substitute, and the not exists test keeps a document from
        // getting a second print row.
        if (r.Tipo == rfAutorizado && !d.ImpressaoOfflineEm.isValid())
            u.Executar(
                QStringLiteral("insert into TB_PDV_FISCAL_IMPRESSAO (ID_DOCUMENTO) select D.ID from "
                               "TB_PDV_FISCAL_DOCUMENTO D where D.ID = :D and not ") +
                    DocumentoSubstituido(u"D") +
                    QStringLiteral(" and not exists (select 1 from TB_PDV_FISCAL_IMPRESSAO I where I.ID_DOCUMENTO = "
                                   ":D)"),
                {{"D", d.ID}});
    });
}

// Gives the row back to the queue, either waiting for its next run or held for intervention. The
// interval is in seconds, from 0 to 86400, which is one day. Zero skips the query floor and makes
// the row due at once, and intervention skips the floor as well.
void TArmazenamentoFiscalFireDAC::Liberar(const TReservaFiscal& reserva, const QString& motivo, int intervaloSegundos,
                                          bool intervencao, bool bloquearRegularizacaoAutomatica) {
    if (intervaloSegundos < 0 || intervaloSegundos > 86400)
        throw EReservaFiscal(QStringLiteral("Intervalo de reprocessamento invalido"));
    FImpl->ComReserva(reserva, "fila.liberar", [&](TUnidadeTrabalho& u) {
        int espera = intervaloSegundos;
        // An original whose substitute is settled is what the row queries now.
        if (!intervencao && espera > 0) {
            // Counts the queries of the last hour on the row's documents that are still open. An
            // original is left out while its substitute is neither AUTORIZADO nor REJEITADO. The
            // left join makes a document without queries count as zero.
            const int consultas =
                u.Registro(
                     QStringLiteral("select count(T.ID) from TB_PDV_FISCAL_DOCUMENTO D left join "
                                    "TB_PDV_FISCAL_TENTATIVA T on T.ID_DOCUMENTO = D.ID and T.ACAO = 'CONSULTAR' "
                                    "and T.INICIADA_EM > dateadd(-3600 second to current_timestamp) where "
                                    "D.ID_PENDENCIA = :P and D.ESTADO in ('DESCONHECIDO', 'TRANSMITINDO') and not "
                                    "exists (select 1 from TB_PDV_FISCAL_DOCUMENTO O where O.ID_ORIGINAL = D.ID and "
                                    "O.ESTADO not in ('AUTORIZADO', 'REJEITADO'))"),
                     {{"P", reserva.IDPendencia}})
                    ->Inteiro(0);
            // With four queries in the last hour and a requested interval of 60, the row waits 480
            // seconds.
            espera = EsperaMinimaReconsulta(consultas, espera);
        }
        // The marker goes in front before the text is cut to 1000 characters, so a long reason
        // loses its end and never the marker.
        const QString texto = Cortar(bloquearRegularizacaoAutomatica ? MarcadorAutoreg + motivo : motivo, 1000);
        // Clearing RESERVADA_POR ends the worker's hold. RetomarPreparacaoLocal accepts only rows
        // in INTERVENCAO with this column null.
        u.Executar(
            QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ESTADO = :E, PROXIMA_EXECUCAO = "
                           "dateadd(cast(:S as integer) second to current_timestamp), RESERVADA_POR = null, "
                           "RESERVADA_ATE = null, ULTIMO_ERRO = :MSG where ID = :P"),
            {{"E", QString(intervencao ? EstadoPendenciaFiscal::Intervencao : EstadoPendenciaFiscal::Aguardando)},
             {"S", espera},
             {"MSG", texto},
             {"P", reserva.IDPendencia}});
    });
}

// Closes the row only when the sale has exactly one valid authorised document and nothing left to
// regularise. Both conditions are read and the row is updated under the same reservation.
void TArmazenamentoFiscalFireDAC::ConcluirPendencia(const TReservaFiscal& reserva) {
    FImpl->ComReserva(reserva, "fila.concluir_pendencia", [&](TUnidadeTrabalho& u) {
        // PRINCIPAIS counts authorised documents that were not replaced. ABERTOS counts those
        // still unsettled, and a replaced original counts there even when authorised, until it is
        // CANCELADO or REGULARIZADO. An original left DESCONHECIDO beside its authorised
        // substitute thus gives 1 and 1 and blocks completion; once the original is REGULARIZADO
        // the second figure falls to 0.
        const auto situacao = u.Registro(
            QStringLiteral("select sum(case when D.ESTADO = 'AUTORIZADO' and not ") + DocumentoSubstituido(u"D") +
                QStringLiteral(" then 1 else 0 end) as PRINCIPAIS, sum(case when not ") + SubstitutaSemEfeito(u"D") +
                QStringLiteral(" and (D.ESTADO not in ('AUTORIZADO', 'CANCELADO', 'REGULARIZADO') or (") +
                DocumentoSubstituido(u"D") +
                QStringLiteral(" and D.ESTADO not in ('CANCELADO', 'REGULARIZADO'))) then 1 else 0 end) as ABERTOS "
                               "from TB_PDV_FISCAL_DOCUMENTO D where D.ID_PENDENCIA = :P"),
            {{"P", reserva.IDPendencia}});
        // Two unreplaced authorised documents are refused just like none.
        if (situacao->Inteiro("PRINCIPAIS") != 1)
            throw EDocumentoFiscal(QStringLiteral("Documento principal ainda nao autorizado"));
        if (situacao->Inteiro("ABERTOS") != 0)
            throw EDocumentoFiscal(QStringLiteral("Existe documento original pendente de regularizacao"));
        u.Executar(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'CONCLUIDA', RESERVADA_POR = null, "
                                  "RESERVADA_ATE = null, ULTIMO_ERRO = null where ID = :P"),
                   {{"P", reserva.IDPendencia}});
    });
}

// Moves a row from INTERVENCAO back to AGUARDANDO when the records prove that nothing was sent.
// True means exactly one row was changed; false means the proof failed or the row was not in the
// expected state. An empty documento stands for a sale stopped before its first document.
bool TArmazenamentoFiscalFireDAC::RetomarPreparacaoLocal(const std::shared_ptr<TConexao>& conexao, const QString& venda,
                                                         const QString& documento, int terminal) {
    if (!conexao || venda.trimmed().isEmpty() || terminal <= 0)
        throw EArgumentException(QStringLiteral("Identificacao da retomada local invalida"));
    // The work below opens its own transaction through EmTransacaoPropria, so the caller must not
    // have one running on this connection.
    if (conexao->EmTransacao())
        throw EDocumentoFiscal(QStringLiteral("Retomada local exige conexao sem transacao"));
    TArmazenamentoFiscalFireDAC armazenamento(conexao);
    try {
        if (documento.trimmed().isEmpty())
            // Stopped before its first document: no number was taken and
            // nothing can have left the terminal.
            return armazenamento.FImpl->EmTransacaoPropria([&](TUnidadeTrabalho& u) {
                return u.Executar(
                           QStringLiteral(
                               "update TB_PDV_FISCAL_PENDENCIA P set P.ESTADO = 'AGUARDANDO', P.PROXIMA_EXECUCAO = "
                               "current_timestamp where P.ESTADO = 'INTERVENCAO' and P.RESERVADA_POR is null and "
                               "P.ID_VENDA = :V and exists (select 1 from TB_PDV_VENDA V where V.ID = P.ID_VENDA and "
                               "V.TERMINAL = :T and V.ESTADO = 'CONCLUIDA') and not exists (select 1 from "
                               "TB_PDV_FISCAL_DOCUMENTO D where D.ID_PENDENCIA = P.ID)"),
                           {{"V", venda}, {"T", terminal}}) == 1;
            });
        return armazenamento.FImpl->EmTransacaoPropria([&](TUnidadeTrabalho& u) {
            // The selected value is not used; the statement is there for its lock. Queue row,
            // document and attempts are locked in that order and stay locked until the transaction
            // ends, so the proof gathered below still holds when the row is updated. Another order
            // in other code could lead to deadlocks.
            u.Registro(QStringLiteral("select P.ID from TB_PDV_FISCAL_PENDENCIA P where P.ID = (select D.ID_PENDENCIA "
                                      "from TB_PDV_FISCAL_DOCUMENTO D where D.ID = :D) with lock"),
                       {{"D", documento}});
            const auto doc = u.Registro(
                QStringLiteral("select CHAVE, XML_PREPARADO from TB_PDV_FISCAL_DOCUMENTO where ID = :D with lock"),
                {{"D", documento}});
            if (!doc)
                return false;
            const QString chave = doc->Texto("CHAVE"), xml = doc->Texto("XML_PREPARADO");
            const auto tentativas =
                u.Linhas(QStringLiteral("select ACAO, CONCLUIDA_EM, RESULTADO, CSTAT, FALHA_COMUNICACAO, CODIGO_HTTP, "
                                        "CODIGO_INTERNO, PROTOCOLO_RETORNO, coalesce(char_length(XML_RETORNO), 0) as "
                                        "TAMANHO_RETORNO, CHAVE_RETORNO, XML_ENVIADO from TB_PDV_FISCAL_TENTATIVA "
                                        "where ID_DOCUMENTO = :D with lock"),
                         {{"D", documento}});
            // Every attempt must prove on its own that nothing left. A document without attempts
            // passes, because there is nothing to disprove it.
            for (const TRegistro& t : tentativas) {
                // Asks of the stored row what ConcluirTentativa demanded for rfNaoEnviado, and
                // also that the key and the XML be those the document has now. An attempt without
                // CONCLUIDA_EM fails, since its call may have reached the authority. A query fails
                // by its action alone.
                const bool provaLimpa = chave.size() == 44 && !xml.isEmpty() && t.Texto("ACAO") == AcaoEnviar &&
                                        !t.Nulo("CONCLUIDA_EM") && t.Texto("RESULTADO") == u"NAO_ENVIADO" &&
                                        t.Inteiro("CSTAT") == 0 && t.Inteiro("FALHA_COMUNICACAO") == 0 &&
                                        t.Inteiro("CODIGO_HTTP") == 0 && t.Inteiro("CODIGO_INTERNO") == 0 &&
                                        t.Texto("PROTOCOLO_RETORNO").isEmpty() && t.Inteiro("TAMANHO_RETORNO") == 0 &&
                                        t.Texto("CHAVE_RETORNO") == chave && t.Texto("XML_ENVIADO") == xml;
                if (!provaLimpa)
                    return false;
            }
            // The remaining conditions sit in the update itself: same sale and terminal, same sale
            // revision, a normal document still RESERVADO or PREPARADO, and no substitute, print
            // or authorisation. If one of them fails, no row changes and the result is false.
            return u.Executar(
                       QStringLiteral(
                           "update TB_PDV_FISCAL_PENDENCIA P set P.ESTADO = 'AGUARDANDO', P.PROXIMA_EXECUCAO = "
                           "current_timestamp where P.ESTADO = 'INTERVENCAO' and P.RESERVADA_POR is null and "
                           "P.ID_VENDA = :V and exists (select 1 from TB_PDV_FISCAL_DOCUMENTO D join TB_PDV_VENDA V on "
                           "V.ID = P.ID_VENDA where D.ID = :D and D.ID_PENDENCIA = P.ID and V.TERMINAL = :T and "
                           "V.ESTADO = 'CONCLUIDA' and V.REVISAO = D.REVISAO_VENDA and D.ESTADO in ('RESERVADO', "
                           "'PREPARADO') and D.TP_EMISSAO = 1 and D.RECONSTRUIR = 0 and D.ID_ORIGINAL is null and "
                           "D.IMPRESSAO_OFFLINE_EM is null and D.IMPRESSAO_OFFLINE_CONF_EM is null and "
                           "coalesce(D.PROTOCOLO, '') = '' and coalesce(char_length(D.XML_AUTORIZADO), 0) = 0 and not "
                           "exists (select 1 from TB_PDV_FISCAL_DOCUMENTO O where O.ID_ORIGINAL = D.ID) and not exists "
                           "(select 1 from TB_PDV_FISCAL_IMPRESSAO I where I.ID_DOCUMENTO = D.ID))"),
                       {{"V", venda}, {"D", documento}, {"T", terminal}}) == 1;
        });
    } catch (const EReservaFiscal&) {
        // A reservation conflict only means the row cannot be resumed now. Other exceptions go on
        // to the caller.
        return false;
    }
}

// Records what happens to the number of an original that was never received and whose sale was
// settled by a substitute. ConcluirTentativa calls it for every 217, so finding nothing to decide
// is normal and returns quietly. The query rules out originals with any attempt that hints at a
// registered key, and any with another attempt started at or after this query, because the 217
// would then no longer be the last word.
void TArmazenamentoFiscalFireDAC::TImpl::RegistrarDecisaoNumeracao(TUnidadeTrabalho& u, const QString& idOriginal,
                                                                   const QString& idTentativa) {
    // The decision has to stand or fall with the query's conclusion, so it never opens a
    // transaction of its own.
    if (!u.Ativa())
        throw EDocumentoFiscal(QStringLiteral("Decisao exige a transacao da consulta fiscal"));
    // Only a normal original whose outcome stayed open, replaced by an
    // authorised offline substitute with its print confirmed, proved not
    // received by a clean 217 that nothing came after.
    const auto s = u.Registro(
        QStringLiteral(
            "select O.CHAVE, O.CNPJ, O.AMBIENTE, O.SERIE, O.NUMERO, O.EMISSAO, O.PROTOCOLO, "
            "coalesce(char_length(O.XML_AUTORIZADO), 0) as TAMANHO_AUTORIZADO, S.ID as SUBSTITUTA, S.CHAVE as "
            "CHAVE_SUBSTITUTA, T.XML_RETORNO, V.ID_OPERADOR "
            "from TB_PDV_FISCAL_DOCUMENTO O "
            "join TB_PDV_FISCAL_PENDENCIA P on P.ID = O.ID_PENDENCIA "
            "join TB_PDV_VENDA V on V.ID = P.ID_VENDA and V.ESTADO = 'CONCLUIDA' "
            "join TB_PDV_FISCAL_DOCUMENTO S on S.ID_ORIGINAL = O.ID and S.ESTADO = 'AUTORIZADO' and S.TP_EMISSAO = 9 "
            "and S.IMPRESSAO_OFFLINE_CONF_EM is not null and S.ID_PENDENCIA = O.ID_PENDENCIA and S.CNPJ = O.CNPJ "
            "and S.AMBIENTE = O.AMBIENTE and not exists (select 1 from TB_PDV_FISCAL_DOCUMENTO R where "
            "R.ID_ORIGINAL = S.ID) "
            "join TB_PDV_FISCAL_TENTATIVA T on T.ID = :T and T.ID_DOCUMENTO = O.ID and T.ACAO = 'CONSULTAR' and "
            "T.RESULTADO = 'NAO_LOCALIZADO' and T.CSTAT = 217 and T.CONCLUIDA_EM is not null and T.CHAVE_RETORNO = "
            "O.CHAVE and coalesce(T.FALHA_COMUNICACAO, 0) = 0 and coalesce(T.CODIGO_INTERNO, 0) = 0 and "
            "coalesce(T.CODIGO_HTTP, 0) in (0, 200) and coalesce(T.PROTOCOLO_RETORNO, '') = '' "
            "where O.ID = :D and O.ESTADO = 'DESCONHECIDO' and O.TP_EMISSAO = 1 and O.IMPRESSAO_OFFLINE_EM is null "
            "and not exists (select 1 from TB_PDV_FISCAL_TENTATIVA X where X.ID_DOCUMENTO = O.ID and X.CSTAT in "
            "(100, 120, 150, 204, 205, 301, 302, 303, 539)) "
            "and not exists (select 1 from TB_PDV_FISCAL_TENTATIVA X where X.ID_DOCUMENTO = O.ID and X.ID <> T.ID "
            "and X.INICIADA_EM >= T.INICIADA_EM)"),
        {{"D", idOriginal}, {"T", idTentativa}});
    // Typical for a 217 that arrives while the original has no authorised substitute yet. Nothing
    // is recorded for this attempt.
    if (!s)
        return;
    // Any trace of an authorisation on the original stops the decision. The query's XML must exist
    // because it is stored with the decision as XML_CONSULTA.
    if (!s->Texto("PROTOCOLO").isEmpty() || s->Inteiro("TAMANHO_AUTORIZADO") > 0 || s->Texto("XML_RETORNO").isEmpty())
        return;
    const QString chave = s->Texto("CHAVE"), substituta = s->Texto("SUBSTITUTA"),
                  chaveSubstituta = s->Texto("CHAVE_SUBSTITUTA");
    const QString uf = UFDaChaveNFCe(chave);
    // The decision's moment and the state's rules go by the program's clock (the state's).
    const QDateTime agora = Kestro::Relogio::Agora();
    // A state without a rule fails the conclusion of the query.
    const bool inutilizar = InutilizacaoAplicavel(uf, agora);
    // A document has one decision, locked here so that two conclusions cannot both work on it.
    const auto existente =
        u.Registro(QStringLiteral("select ID_SUBSTITUTA, CHAVE_ORIGINAL, CHAVE_SUBSTITUTA from TB_PDV_REG_NUMERACAO "
                                  "where ID_DOCUMENTO = :D with lock"),
                   {{"D", idOriginal}});
    if (existente) {
        // A later 217 must find the same substitute and the same keys. A difference means the link
        // changed after the decision, and the exception stops the conclusion.
        if (existente->Texto("ID_SUBSTITUTA") != substituta || existente->Texto("CHAVE_ORIGINAL") != chave ||
            existente->Texto("CHAVE_SUBSTITUTA") != chaveSubstituta)
            throw EDocumentoFiscal(QStringLiteral("Decisao de numeracao diverge do vinculo persistido"));
        // Needed on a repeat too: ConcluirTentativa has just put the document back to
        // DESCONHECIDO, and this call returns a waived one to REGULARIZADO.
        FinalizarDispensaNumeracao(u, idOriginal);
        return;
    }
    // The flag inutilizar chooses ACAO, REGRA, ESTADO and JUSTIFICATIVA together, so these four
    // columns always tell the same story: pending with a justification, or waived with a null one.
    // A key starting with 4225 gives ANO 2025.
    u.Executar(
        QStringLiteral("insert into TB_PDV_REG_NUMERACAO (ID_DOCUMENTO, ID_SUBSTITUTA, ID_CONSULTA, CHAVE_ORIGINAL, "
                       "CHAVE_SUBSTITUTA, CNPJ, AMBIENTE, UF, ANO, SERIE, NUMERO, OPERADOR, DECIDIDA_EM, ACAO, REGRA, "
                       "ESTADO, XML_CONSULTA, JUSTIFICATIVA) values (:D, :S, :T, :KO, :KS, :C, :A, :UF, :ANO, :SERIE, "
                       ":N, :OP, :EM, :ACAO, :REGRA, :E, :X, :J)"),
        {{"D", idOriginal},
         {"S", substituta},
         {"T", idTentativa},
         {"KO", chave},
         {"KS", chaveSubstituta},
         {"C", s->Texto("CNPJ")},
         {"A", s->Inteiro("AMBIENTE")},
         {"UF", uf},
         // The year the key carries: the emission's on the clock it was written with.
         {"ANO", 2000 + chave.mid(2, 2).toInt()},
         {"SERIE", s->Inteiro("SERIE")},
         {"N", s->Inteiro("NUMERO")},
         {"OP", s->Inteiro("ID_OPERADOR")},
         {"EM", agora},
         {"ACAO", QString(inutilizar ? AcaoInutilizar : AcaoDispensada)},
         {"REGRA", QString(inutilizar ? RegraInutilizar : RegraDispensa)},
         {"E", QString(inutilizar ? EstadoDecisaoNumeracao::Pendente : EstadoDecisaoNumeracao::Dispensada)},
         {"X", s->Texto("XML_RETORNO")},
         {"J", inutilizar ? TValor(QString(JustificativaInutilizacaoDecidida)) : TValor()}});
    // Called for both outcomes; its filters let it change something only when the number was
    // waived.
    FinalizarDispensaNumeracao(u, idOriginal);
}

// Works in two steps whose order matters: the decision gets its FINALIZADA_EM, and only a decision
// with that date lets the document become REGULARIZADO.
void TArmazenamentoFiscalFireDAC::TImpl::FinalizarDispensaNumeracao(TUnidadeTrabalho& u, const QString& idOriginal) {
    if (!u.Ativa())
        throw EDocumentoFiscal(QStringLiteral("Dispensa exige a transacao da consulta fiscal"));
    // The test for null keeps the first completion time when the same decision is finalised again.
    u.Executar(QStringLiteral("update TB_PDV_REG_NUMERACAO set FINALIZADA_EM = current_timestamp where ID_DOCUMENTO "
                              "= :D and ACAO = 'DISPENSADA' and ESTADO = 'DISPENSADA' and FINALIZADA_EM is null"),
               {{"D", idOriginal}});
    // The document must still be DESCONHECIDO with CSTAT 217, so one that was authorised or
    // rejected in the meantime keeps its state.
    u.Executar(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO O set O.ESTADO = 'REGULARIZADO' where O.ID = :D and "
                              "O.ESTADO = 'DESCONHECIDO' and O.CSTAT = 217 and exists (select 1 from "
                              "TB_PDV_REG_NUMERACAO R where R.ID_DOCUMENTO = O.ID and R.ACAO = 'DISPENSADA' and "
                              "R.ESTADO = 'DISPENSADA' and R.FINALIZADA_EM is not null)"),
               {{"D", idOriginal}});
}

// Retires the decision once its document is authorised, in the same transaction as the
// authorisation, so that the two never contradict each other in the database.
void TArmazenamentoFiscalFireDAC::TImpl::SuperarDecisaoNumeracao(TUnidadeTrabalho& u, const QString& idDocumento) {
    if (!u.Ativa())
        throw EDocumentoFiscal(QStringLiteral("Superacao exige a transacao da autorizacao"));
    // Waived decisions are included, although they count as finished. A state outside the list is
    // left alone, and a document without a decision simply matches no row.
    u.Executar(QStringLiteral("update TB_PDV_REG_NUMERACAO set ESTADO = 'SUPERADA', SUPERADA_EM = current_timestamp "
                              "where ID_DOCUMENTO = :D and ESTADO in ('PENDENTE', 'PREPARADO', 'TRANSMITINDO', "
                              "'DESCONHECIDO', 'REJEITADO', 'DISPENSADA')"),
               {{"D", idDocumento}});
}

} // namespace Kestro::PDV::Fiscal
