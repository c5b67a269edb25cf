/*
 * Keeps the local record of a 562 conflict and carries out its outcomes in the database. A query
 * is opened by IniciarConsulta562 and closed by ConcluirConsulta562 under the same attempt id;
 * after that the sale is either linked to the authorised key or issued again through the stored
 * procedure. The methods guard against stale callers by comparing state, empty worker and
 * reservation version on the queue row. Where both are locked here, the queue row is locked before
 * the document, an order new code should keep to avoid deadlocks. Work done on a caller's unit is
 * left for that caller to commit.
 */
#include "nfce/corrections/Consultas562FireDAC.h"
#include "foundation/core/PontoFalha.h"

#include "foundation/core/Excecao.h"
#include "foundation/database/ErroBanco.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Fiscal::Correcoes {
namespace {

using Vendas::TUnidadeTrabalho;

// Seconds added to the database clock to give RESERVADA_ATE. A query whose answer never arrives
// stops blocking its document once that time passes.
constexpr int ReservaConsulta562 = 300;
constexpr int IntervaloConsulta562 = 61;

// Accepts ASCII digits only, where QChar::isDigit would also take digits of other scripts. Empty
// text is refused.
bool SoDigitos(const QString& t) {
    for (QChar c : t)
        if (c < u'0' || c > u'9') return false;
    return !t.isEmpty();
}

// The queue row and its document as read under lock, so the values hold until the transaction
// ends. Null CSTAT and AMBIENTE become 0, which matches neither status 562 nor an accepted
// environment.
struct TSituacao562 {
    QString Pendencia, Estado, Trabalhador, EstadoDocumento, Mensagem, XML, Chave, CNPJ;
    int64_t Versao = 0;
    int CStat = 0;
    int Ambiente = 0;
};

// The queue row of the document, then the document, both locked.
TSituacao562 Travar(TUnidadeTrabalho& u, const QString& documento) {
    // Read without a lock, only to learn which queue row to lock. The document's own fields are
    // read further down, after both locks are possible in the right order.
    const auto d0 = u.Registro(QStringLiteral("select ID_PENDENCIA from TB_PDV_FISCAL_DOCUMENTO where ID = :D"),
                               {{"D", documento}});
    if (!d0) throw EReservaFiscal(QStringLiteral("Documento 562 nao encontrado"));
    // In Firebird `with lock` holds the row until commit or rollback, so a worker cannot reserve
    // it between the checks and the write.
    const auto p = u.Registro(QStringLiteral("select ID, ESTADO, VERSAO_RESERVA, RESERVADA_POR from TB_PDV_FISCAL_PENDENCIA "
                                             "where ID = :P with lock"),
                              {{"P", d0->Texto("ID_PENDENCIA")}});
    if (!p) throw EReservaFiscal(QStringLiteral("Pendencia 562 nao encontrada"));
    const auto d = u.Registro(QStringLiteral("select ESTADO, CSTAT, AMBIENTE, MENSAGEM, XML_PREPARADO, CHAVE, CNPJ "
                                             "from TB_PDV_FISCAL_DOCUMENTO where ID = :D with lock"),
                              {{"D", documento}});
    if (!d) throw EReservaFiscal(QStringLiteral("Documento 562 nao encontrado"));
    TSituacao562 s;
    s.Pendencia = p->Texto("ID");
    s.Estado = p->Texto("ESTADO");
    s.Versao = p->Inteiro64("VERSAO_RESERVA");
    s.Trabalhador = p->Texto("RESERVADA_POR");
    s.EstadoDocumento = d->Texto("ESTADO");
    s.CStat = d->Nulo("CSTAT") ? 0 : d->Inteiro("CSTAT");
    s.Ambiente = d->Nulo("AMBIENTE") ? 0 : d->Inteiro("AMBIENTE");
    s.Mensagem = d->Texto("MENSAGEM");
    s.XML = d->Texto("XML_PREPARADO");
    s.Chave = d->Texto("CHAVE");
    s.CNPJ = d->Texto("CNPJ");
    return s;
}

// Counts UTF-16 units. Used to keep messages within the 1000 that the updates below write.
QString Cortar(const QString& t, int n) { return t.size() > n ? t.left(n) : t; }

} // namespace

TConsultas562FireDAC::TConsultas562FireDAC(std::shared_ptr<BancoDados::TConexao> conexao) : FConexao(std::move(conexao)) {
    if (!FConexao) throw EArgumentNilException(QStringLiteral("Conexao"));
}

// Goes from argument checks to locks, to the comparison with the caller's snapshot, to the checks
// for repeated, running and too frequent queries, and last to the insert. A false return or an
// exception leaves before Confirmar, so only a true result goes with a new journal row.
bool TConsultas562FireDAC::IniciarConsulta562(const QString& documento, const QString& tentativa, const QString& chave,
                                              const QString& xmlOriginal, int64_t versao, int ambiente) {
    // Checked before the unit of work opens, so a malformed call takes no locks.
    if (documento.isEmpty() || tentativa.size() != 36 || chave.size() != 44 || xmlOriginal.isEmpty() ||
        (ambiente != 1 && ambiente != 2))
        throw EDocumentoFiscal(QStringLiteral("Contexto da consulta 562 invalido"));
    if (!SoDigitos(chave)) throw EDocumentoFiscal(QStringLiteral("Chave da consulta 562 invalida"));
    if (FConexao->EmTransacao()) throw EReservaFiscal(QStringLiteral("Operacao fiscal exige transacao propria"));
    TUnidadeTrabalho u(*FConexao, nullptr);
    const TSituacao562 s = Travar(u, documento);
    // The whole snapshot has to match, not only the version. The key must be the last 44
    // characters of the stored rejection, share the first 35 with the document's key yet differ
    // from it, and carry the document's CNPJ in characters 7 to 20. A caller therefore cannot have
    // an arbitrary key queried.
    const bool mesma = s.EstadoDocumento == QLatin1String("REJEITADO") && s.CStat == 562 && s.Ambiente == ambiente &&
                       s.Estado == QLatin1String("INTERVENCAO") && s.Versao == versao && s.Trabalhador.isEmpty() &&
                       s.Mensagem.trimmed().right(44) == chave && s.XML == xmlOriginal &&
                       s.Chave.left(35) == chave.left(35) && s.Chave != chave && s.CNPJ == chave.mid(6, 14);
    if (!mesma) throw EReservaFiscal(QStringLiteral("Pendencia 562 mudou antes da consulta"));
    // Looked up before the running and interval checks: a repeat of the same attempt gets a plain
    // false and not a request to wait, and an id reused for another document or key is reported as
    // an error.
    if (const auto existente = u.Registro(
            QStringLiteral("select ID_DOCUMENTO, CHAVE_CONSULTADA from TB_PDV_FISC_CONS_562 where ID = :T"),
            {{"T", tentativa}})) {
        if (existente->Texto("ID_DOCUMENTO") == documento && existente->Texto("CHAVE_CONSULTADA") == chave) return false;
        throw EDocumentoFiscal(QStringLiteral("Consulta 562 pertence a outro contexto"));
    }
    // Only unanswered queries with a live reservation count. An answered one no longer blocks
    // here, though its start still counts for the interval below.
    if (u.Registro(QStringLiteral("select count(*) from TB_PDV_FISC_CONS_562 where ID_DOCUMENTO = :D and "
                                  "CONCLUIDA_EM is null and RESERVADA_ATE > current_timestamp"),
                   {{"D", documento}})
            ->Inteiro(0) > 0)
        return false;
    // Placed before the insert, so a query held back by the limit leaves no journal row behind.
    VerificarLimiteComunicacaoFiscal(u, chave, s.CNPJ, ambiente, QStringLiteral("CONSULTAR"));
    // Seconds since the latest start, by the database clock.
    const auto ultima = u.Registro(QStringLiteral("select datediff(millisecond from max(INICIADA_EM) to current_timestamp) "
                                                  "from TB_PDV_FISC_CONS_562 where ID_DOCUMENTO = :D"),
                                   {{"D", documento}});
    // With no earlier query max() runs over no rows and gives null, and the first query of a
    // document goes ahead without a wait.
    if (ultima && !ultima->Nulo(0)) {
        const int64_t decorrido = ultima->Inteiro64(0);
        if (decorrido < 60 * 1000) {
            // Adding 999 before the integer division rounds the wait up to whole seconds. With
            // 20500 ms elapsed, 61000 - 20500 + 999 = 41499, which gives 41 for the 40.5 seconds
            // left.
            const int espera = static_cast<int>((IntervaloConsulta562 * 1000 - decorrido + 999) / 1000);
            throw EComunicacaoFiscalAdiada(espera, QStringLiteral("Aguarde o intervalo da consulta da chave divergente."));
        }
    }
    // XML_ORIGEM and VERSAO_RESERVA are stored so that ConcluirConsulta562 can tell whether the
    // document or the queue row changed while the answer was on its way. INICIADA_EM, which the
    // interval check reads, is not supplied here and has to be filled by the database.
    u.Executar(QStringLiteral("insert into TB_PDV_FISC_CONS_562 (ID, ID_DOCUMENTO, VERSAO_RESERVA, CHAVE_CONSULTADA, "
                              "CNPJ, AMBIENTE, RESERVADA_ATE, XML_ORIGEM) values (:T, :D, :V, :C, :J, :A, "
                              "dateadd(%1 second to current_timestamp), :X)")
                   .arg(ReservaConsulta562),
               {{"T", tentativa}, {"D", documento}, {"V", versao}, {"C", chave}, {"J", s.CNPJ}, {"A", ambiente},
                {"X", xmlOriginal}});
    // Committed before returning true: the caller goes to the network next, and the attempt must
    // already be on record if the process stops there.
    u.Confirmar();
    PontoFalha("correcao.consulta_562.iniciada");
    return true;
}

bool TConsultas562FireDAC::ConcluirConsulta562(const QString& tentativa, const TRetornoFiscal& r) {
    if (FConexao->EmTransacao()) throw EReservaFiscal(QStringLiteral("Operacao fiscal exige transacao propria"));
    TUnidadeTrabalho u(*FConexao, nullptr);
    // An unlocked read to find the document. Travar then locks queue row and document, and the
    // journal row is locked last.
    const auto doc = u.Registro(QStringLiteral("select ID_DOCUMENTO from TB_PDV_FISC_CONS_562 where ID = :T"),
                                {{"T", tentativa}});
    if (!doc) throw EDocumentoFiscal(QStringLiteral("Consulta 562 nao encontrada"));
    const TSituacao562 s = Travar(u, doc->Texto(0));
    const auto q = u.Registro(
        QStringLiteral("select CHAVE_CONSULTADA, VERSAO_RESERVA, XML_ORIGEM, CONCLUIDA_EM, XML_RETORNO, CSTAT, PROTOCOLO, "
                       "iif(RESERVADA_ATE > current_timestamp, 1, 0) as VIGENTE from TB_PDV_FISC_CONS_562 "
                       "where ID = :T with lock"),
        {{"T", tentativa}});
    // An answer with a blank key is refused here too, and nothing is recorded for it.
    if (q->Texto("CHAVE_CONSULTADA") != r.Chave)
        throw EDocumentoFiscal(QStringLiteral("Retorno da consulta 562 pertence a outra chave"));
    // The answer counts as current only while its reservation lasts and the queue row is
    // untouched. One that arrives 301 seconds after the start is still recorded, but the result is
    // false.
    const bool atual = q->Inteiro("VIGENTE") == 1 && s.Versao == q->Inteiro64("VERSAO_RESERVA") &&
                       s.Estado == QLatin1String("INTERVENCAO") && s.Trabalhador.isEmpty() &&
                       s.EstadoDocumento == QLatin1String("REJEITADO") && s.CStat == 562;
    // The version covers the queue row; this covers the document, whose XML must still be the one
    // the query started from.
    const bool resultado = atual && q->Texto("XML_ORIGEM") == s.XML;
    // A repeated delivery with the same XML, status and protocol is accepted without writing. The
    // result is worked out afresh, so a repeat after the reservation has lapsed gives false even
    // if the first gave true. A different answer never replaces the recorded one.
    if (!q->Nulo("CONCLUIDA_EM")) {
        const int cstat = q->Nulo("CSTAT") ? 0 : q->Inteiro("CSTAT");
        if (q->Texto("XML_RETORNO") == r.XML && cstat == r.CStat && q->Texto("PROTOCOLO") == r.Protocolo)
            return resultado;
        throw EDocumentoFiscal(QStringLiteral("Resposta 562 ja gravada com outro conteudo"));
    }
    // Recorded even when the situation changed: the answer is evidence.
    u.Executar(QStringLiteral("update TB_PDV_FISC_CONS_562 set CONCLUIDA_EM = current_timestamp, XML_RETORNO = :X, "
                              "CSTAT = :S, PROTOCOLO = :P, MENSAGEM = :M where ID = :T"),
               {{"X", r.XML}, {"S", r.CStat}, {"P", r.Protocolo}, {"M", Cortar(r.Mensagem, 1000)}, {"T", tentativa}});
    u.Confirmar();
    PontoFalha("correcao.consulta_562.concluida");
    return resultado;
}

// Takes everything the supervisor's screen and the proof established and checks it again under
// lock before writing. The link, document, coupon, print row and queue row change in one
// transaction, so a failure at any step leaves the sale in conflict as before.
void TConsultas562FireDAC::VincularChave562(const QString& venda, const QString& documento,
                                            const QString& chaveRejeitada, const QString& xmlRejeitado,
                                            const QString& motivo, int64_t versao, int terminal, int operador,
                                            const TRetornoFiscal& r) {
    // Trimmed before it is measured, so blanks cannot bring a reason up to the 15 characters
    // required. The trimmed text is also what gets stored.
    const QString motivoLimpo = motivo.trimmed();
    if (operador < 1 || motivoLimpo.size() < 15 || motivoLimpo.size() > 255 || r.Tipo != rfAutorizado ||
        r.CStat != 100 || chaveRejeitada.size() != 44 || r.Chave.size() != 44 || chaveRejeitada == r.Chave ||
        chaveRejeitada.left(35) != r.Chave.left(35) || r.XML.isEmpty() || r.Protocolo.isEmpty() ||
        !r.RecebidoEm.isValid())
        throw EDocumentoFiscal(QStringLiteral("Evidencia fiscal incompleta para confirmar vinculo"));
    if (FConexao->EmTransacao())
        throw EReservaFiscal(QStringLiteral("Operacao fiscal exige transacao propria"));
    TUnidadeTrabalho u(*FConexao, nullptr);
    // State, version and empty worker are part of the locking select, so no row found means the
    // situation has moved on since the supervisor saw it.
    const auto p = u.Registro(QStringLiteral("select ID from TB_PDV_FISCAL_PENDENCIA where ID_VENDA = :V and "
                                             "ESTADO = 'INTERVENCAO' and VERSAO_RESERVA = :VER and RESERVADA_POR is "
                                             "null with lock"),
                              {{"V", venda}, {"VER", versao}});
    if (!p)
        throw EDocumentoFiscal(QStringLiteral("Pendencia mudou durante a consulta; atualize a tela"));
    const QString pendencia = p->Texto(0);
    // The document, still the rejected one the supervisor saw, alone on its
    // row, and the authorised key on no other terminal's or emission's coupon.
    (void)u.Registro(QStringLiteral("select ID from TB_PDV_FISCAL_DOCUMENTO where ID = :D with lock"),
                     {{"D", documento}});
    // A separate select, because Firebird does not allow `with lock` on a join; the document was
    // locked just above. The document must be the only one of its queue row, with no authorisation
    // and no offline print. `is distinct from` treats null as a value, so a coupon that holds the
    // key with a null ECF also blocks the link.
    const auto d = u.Registro(
        QStringLiteral(
            "select D.XML_PREPARADO, D.MENSAGEM from TB_PDV_FISCAL_DOCUMENTO D join TB_PDV_VENDA V on V.ID = :V "
            "where D.ID = :D and D.ID_PENDENCIA = :P and V.ESTADO = 'CONCLUIDA' and V.LEGADO_ECF = :T and "
            "D.ESTADO = 'REJEITADO' and D.CSTAT = 562 and D.TP_EMISSAO = 1 and D.CHAVE = :K and D.XML_AUTORIZADO "
            "is null and D.PROTOCOLO is null and D.IMPRESSAO_OFFLINE_EM is null and (select count(*) from "
            "TB_PDV_FISCAL_DOCUMENTO O where O.ID_PENDENCIA = :P) = 1 and not exists (select 1 from TB_CUPOM C "
            "where C.DFE_CHAVE = :A and (C.ECF is distinct from V.LEGADO_ECF or C.DT_EMISSAO is distinct from "
            "V.LEGADO_EMISSAO))"),
        {{"V", venda}, {"D", documento}, {"P", pendencia}, {"T", terminal}, {"K", chaveRejeitada}, {"A", r.Chave}});
    // The last 44 characters of the stored message tie the link to the key the rejection named,
    // not merely to one with the same first 35 characters.
    if (!d || d->Texto("XML_PREPARADO") != xmlRejeitado || d->Texto("MENSAGEM").trimmed().right(44) != r.Chave)
        throw EDocumentoFiscal(QStringLiteral("Documento mudou ou a chave ja pertence a outro cupom"));
    // Keeps the rejected key, XML and message, which the update that follows overwrites in the
    // document.
    u.Executar(QStringLiteral("insert into TB_PDV_VINCULO_562 (ID_DOCUMENTO, CHAVE_REJEITADA, XML_REJEITADO, "
                              "MENSAGEM_REJEICAO, CHAVE_AUTORIZADA, PROTOCOLO, OPERADOR, MOTIVO) values (:D, :K, :X, "
                              ":M, :A, :PROT, :O, :MOT)"),
               {{"D", documento},
                {"K", chaveRejeitada},
                {"X", xmlRejeitado},
                {"M", d->Texto("MENSAGEM")},
                {"A", r.Chave},
                {"PROT", r.Protocolo},
                {"O", operador},
                {"MOT", motivoLimpo}});
    // CNF is characters 36 to 43 of the key, leaving out the final check digit; "00012345" becomes
    // 12345. State, month, issuer, series and number need no update, since the first 35 characters
    // were checked to be equal.
    u.Executar(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set CHAVE = :A, CNF = :CNF, ESTADO = 'AUTORIZADO', "
                              "CSTAT = 100, MENSAGEM = :M, XML_PREPARADO = :X, XML_AUTORIZADO = :X, PROTOCOLO = :PROT, "
                              "AUTORIZADO_EM = :EM where ID = :D"),
               {{"A", r.Chave},
                {"CNF", r.Chave.mid(35, 8).toInt()},
                {"M", Cortar(r.Mensagem, 1000)},
                {"X", r.XML},
                {"PROT", r.Protocolo},
                {"EM", r.RecebidoEm},
                {"D", documento}});
    // Called after the document's update and on the same unit of work, so the coupon is brought in
    // line with the new key and commits or fails with it.
    ProjetarDocumentoFiscalNoCupom(u, documento);
    // RDB$DATABASE has exactly one row, so the select yields one document id, or none when a print
    // row already exists.
    u.Executar(QStringLiteral("insert into TB_PDV_FISCAL_IMPRESSAO (ID_DOCUMENTO) select :D from RDB$DATABASE where "
                              "not exists (select 1 from TB_PDV_FISCAL_IMPRESSAO where ID_DOCUMENTO = :D)"),
               {{"D", documento}});
    // Any screen or worker still holding the old version is refused.
    u.Executar(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'CONCLUIDA', ULTIMO_ERRO = null, "
                              "VERSAO_RESERVA = VERSAO_RESERVA + 1 where ID = :P"),
               {{"P", pendencia}});
    u.Confirmar();
    PontoFalha("correcao.vinculo_562.gravado");
}

// Does not commit: the caller's unit of work decides, and an exception from here should lead it to
// roll back.
void ResolverConflitoNumeracao(Vendas::TUnidadeTrabalho& u, const QString& venda, int terminal, int operador,
                               const QString& acao, const QString& justificativa) {
    BancoDados::TRegistro r;
    try {
        r = u.Transacao().ExecutarRetornando(
            QStringLiteral("execute procedure PDV_RESOLVER_CONFLITO(:V, :T, :O, :A, :J)"),
            {{"V", venda}, {"T", terminal}, {"O", operador}, {"A", acao}, {"J", justificativa.left(1000)}});
    } catch (const BancoDados::EBancoDados& e) {
        // The procedure's own refusal: the line after the exception's name.
        static constexpr intptr_t ExcecaoDoProcedimento = 335544517; // isc_except
        // Firebird puts a dash before the continuation lines of an error. For "exception 5",
        // "-EX_PDV_CONFLITO_NUMERACAO", "-Venda ja resolvida", one dash is removed from each of
        // the last two, the name is found at index 1 and the text for the user at index 2.
        QStringList linhas = e.TextoMotor().split(QLatin1Char('\n'));
        for (QString& l : linhas)
            if (l.startsWith(QLatin1Char('-')))
                l.remove(0, 1);
        const qsizetype i = linhas.indexOf(QStringLiteral("EX_PDV_CONFLITO_NUMERACAO"));
        // Both the engine code and the exception's name are required, with a line after the name.
        // Other database errors, such as a lock conflict, go on unchanged so callers can still
        // tell them apart.
        if (e.TemCodigo(ExcecaoDoProcedimento) && i >= 0 && i + 1 < linhas.size())
            throw EDocumentoFiscal(linhas[i + 1].trimmed());
        throw;
    }
    // The procedure may return no document, and then there is no coupon to bring up to date.
    if (!r.Nulo("ID_DOCUMENTO"))
        ProjetarDocumentoFiscalNoCupom(u, r.Texto("ID_DOCUMENTO"));
}

// Tries the re-emission without a supervisor, so it acts only on proof found in the local coupons.
// False means nothing was changed and the conflict is still open; a refusal by the procedure comes
// out as an exception instead.
bool ReemitirPorChaveDeOutroCupom(BancoDados::TConexao& conexao, const QString& venda, const QString& pendencia,
                                  const QString& documento, const QString& divergente, const QString& protocolo,
                                  int64_t versao) {
    // Without a protocol there is nothing to match against the other coupon's DFE_PROTOCOLO, and
    // the key alone is not taken as proof.
    if (protocolo.trimmed().isEmpty())
        return false;
    TUnidadeTrabalho u(conexao, nullptr);
    // Locks the queue row at the version the caller examined, so the proof below and the
    // re-emission apply to that same situation.
    if (!u.Registro(
            QStringLiteral("select ID from TB_PDV_FISCAL_PENDENCIA where ID = :P and ID_VENDA = :V and "
                           "VERSAO_RESERVA = :VER and ESTADO = 'INTERVENCAO' and RESERVADA_POR is null with lock"),
            {{"P", pendencia}, {"V", venda}, {"VER", versao}}))
        return false;
    // The authorised key is another coupon's: this terminal's own number
    // collided, so the sale is issued again under a new one.
    const auto prova = u.Registro(
        QStringLiteral("select V.LEGADO_ECF, V.ID_OPERADOR from TB_PDV_VENDA V join TB_PDV_FISCAL_DOCUMENTO D on "
                       "D.ID = :D and D.ID_PENDENCIA = :P where V.ID = :V and V.LEGADO_ECF is not null and "
                       "right(trim(D.MENSAGEM), 44) = :K and exists (select 1 from TB_CUPOM C "
                       "where C.DFE_CHAVE = :K and C.DFE_PROTOCOLO = :PROT and C.SITUACAO in ('F', 'C') and "
                       "(C.ECF <> V.LEGADO_ECF or C.DT_EMISSAO is distinct from V.LEGADO_EMISSAO))"),
        {{"D", documento}, {"P", pendencia}, {"V", venda}, {"K", divergente}, {"PROT", protocolo.trimmed()}});
    if (!prova)
        return false;
    // Terminal and operator are the sale's own, read with the proof, since nobody is at the
    // screen. The proof query demands a non-null LEGADO_ECF. The protocol goes into the
    // justification, so the record shows what the decision rested on.
    ResolverConflitoNumeracao(u, venda, prova->Inteiro("LEGADO_ECF"), prova->Inteiro("ID_OPERADOR"),
                              QStringLiteral("REEMITIR"),
                              QStringLiteral("Reemissao automatica: chave autorizada vinculada a outro cupom. "
                                             "Protocolo ") +
                                  protocolo.trimmed());
    // ResolverConflitoNumeracao leaves its work uncommitted; without this line the new number and
    // the requeued document would be lost.
    u.Confirmar();
    PontoFalha("correcao.reemissao_562.gravada");
    return true;
}

// The version is not raised, so a screen or query holding it stays valid. If the row has changed,
// the update touches nothing and the caller is not told. Only the marker of an
// automatic-regularisation block is kept, not its old text: the marker and its space take 10 of
// the 1000 characters, leaving 990 for the diagnostic.
void RegistrarDiagnosticoIntervencao(Vendas::TUnidadeTrabalho& u, const QString& pendencia, const QString& diagnostico,
                                     int64_t versao, int pausa) {
    // An automatic-regularisation block in front survives the new text.
    u.Executar(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set PROXIMA_EXECUCAO = dateadd(:S second to current_timestamp), "
                              "ULTIMO_ERRO = iif(ULTIMO_ERRO starting with '[AUTOREG]', :B, :D) where ID = :P and "
                              "ESTADO = 'INTERVENCAO' and RESERVADA_POR is null and VERSAO_RESERVA = :V"),
               {{"S", pausa},
                {"B", Cortar(QStringLiteral("[AUTOREG] ") + diagnostico, 1000)},
                {"D", Cortar(diagnostico, 1000)},
                {"P", pendencia},
                {"V", versao}});
}

} // namespace Kestro::PDV::Fiscal::Correcoes
