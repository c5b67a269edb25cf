// The audited transaction behind RestaurarXMLLegado.
#include <QRegularExpression>

#include "foundation/core/Excecao.h"
#include "foundation/core/Hash.h"
#include "foundation/core/Identificador.h"
#include "foundation/core/RelogioPrograma.h"
#include "nfce/corrections/GuardasCorrecaoXML.h"
#include "nfce/corrections/RestauracaoXMLLegado.h"
#include "nfce/emission/GatewayNFCe.h"
#include "nfce/legacy/ConferenciaXMLLegado.h"
#include "nfce/legacy/CupomLegado.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Fiscal::Correcoes {

using namespace BancoDados;
using Vendas::TUnidadeTrabalho;

namespace {

// Shared by the statements on the coupon; whoever appends it must bind both T and EXATA.
const QString CupomDaEmissao = QStringLiteral(" where ECF = :T and DT_EMISSAO = ") + SqlEmissaoExata;

// Throws, so the line after a call runs only when the check passed. Inside Executar the exception
// leaves the unit of work unconfirmed, and nothing written so far remains.
void Recusar(const QString& mensagem) { throw EInvalidOpException(mensagem); }

// The coupon as it stood when locked. The checks compare the request with this copy and do not
// read the fields again, which holds because the lock lasts until the transaction ends.
struct TCupomTravado {
    QString XML, Chave, Protocolo, Offline, Situacao, Cancelado, Mensagem;
    int Modelo = 0, Numero = 0, Serie = 0, Status = 0, Operador = 0;
    Currency Total;
    [[nodiscard]] bool Finalizado() const { return Situacao == u"F"; }
    [[nodiscard]] bool Cancelado_() const { return Cancelado == u"S"; }
    [[nodiscard]] bool EhOffline() const { return Offline == u"S"; }
};

// One restoration inside one unit of work, meant for a single Executar call. It keeps references
// to the unit of work and the request, so both must outlive it. The two hashes are taken once,
// from the request's texts, and serve the audit row, the journal and the recognition of a
// repetition.
class TRestauracao {
public:
    TRestauracao(TUnidadeTrabalho& u, const TPedidoRestauracaoXML& p, const QString& exata)
        : U(u), P(p), Exata(exata), HashAnterior(Sha256Hex(p.Anterior)), HashRecuperado(Sha256Hex(p.Recuperado)) {}

    // The coupon is locked first, then checked, then written, so what was checked cannot change
    // before the writes. DecidirRetomada must run before Repetir and before the journal update,
    // since both depend on Retomar.
    QString Executar() {
        LerCupom();
        ConferirIdentidade();
        ConferirPorTipo();
        // A correction that succeeded reset the coupon's status: its repetition
        // is proven by the audit row, not by a rejection the coupon no longer shows.
        const bool repeticao = C.XML == P.Recuperado;
        if (!repeticao) {
            ConferirResultadoFiscal();
            ConferirItemRejeitado();
        }
        DecidirRetomada();
        ConferirOrigemPropria();
        if (repeticao)
            return Repetir();
        // Catches a coupon changed between the building of the request and the lock: if the screen
        // showed XML A and the row now holds B, writing over B would lose it.
        if (C.XML != P.Anterior)
            Recusar(QStringLiteral("XML mudou; atualize a consulta antes de recuperar"));
        ConferirCFOP382();
        // An offline correction is stored under the id the request brought, because a repetition
        // is compared with that id. The other kinds get a new one.
        const QString id = EhCorrecaoOffline(P) ? P.PedidoID : NovoIdentificador();
        RegistrarAuditoria(id);
        // Exactly one row must change. Zero or several means the emission does not identify the
        // coupon, and the exception also undoes the audit row just inserted.
        if (U.Executar(QStringLiteral("update TB_CUPOM set DFE_XML = :X, ENVIADO = 'N', SINCRONIZADO = 'N'") +
                           CupomDaEmissao,
                       {{"X", P.Recuperado}, {"T", P.Terminal}, {"EXATA", Exata}}) != 1)
            Recusar(QStringLiteral("Recuperacao exige uma unica origem"));
        // Runs after the coupon has its new XML but in the same transaction, so a refusal by the
        // journal takes the coupon's update back too.
        AtualizarJournalDaRestauracao();
        AtualizarStatusDoCupom(true);
        if (EhCorrecaoOffline(P))
            RegistrarCorrecaoOffline();
        return id;
    }

private:
    // The lock clause holds the row until the transaction ends. A null number, series, status or
    // operator is read as 0, which the later checks treat as absent or as no status.
    void LerCupom() {
        const auto r = U.Registro(QStringLiteral("select DFE_MODELO, DFE_XML, DFE_CHAVE, DFE_NUMERO, DFE_SERIE, "
                                                 "DFE_PROTOCOLO, DFE_STATUS, ID_OPERADOR, DFE_NFCE_OFFLINE, VL_TOTAL, "
                                                 "SITUACAO, CANCELADO, DFE_STATUS_MSG from TB_CUPOM") +
                                      CupomDaEmissao + QStringLiteral(" with lock"),
                                  {{"T", P.Terminal}, {"EXATA", Exata}});
        if (!r)
            Recusar(QStringLiteral("Origem nao encontrada"));
        C.XML = r->Texto("DFE_XML");
        C.Chave = r->Texto("DFE_CHAVE").trimmed();
        C.Protocolo = r->Texto("DFE_PROTOCOLO").trimmed();
        C.Offline = r->Texto("DFE_NFCE_OFFLINE").trimmed();
        C.Situacao = r->Texto("SITUACAO").trimmed();
        C.Cancelado = r->Texto("CANCELADO").trimmed();
        C.Mensagem = r->Texto("DFE_STATUS_MSG");
        C.Modelo = r->Nulo("DFE_MODELO") ? 0 : r->Inteiro("DFE_MODELO");
        C.Numero = r->Nulo("DFE_NUMERO") ? 0 : r->Inteiro("DFE_NUMERO");
        C.Serie = r->Nulo("DFE_SERIE") ? 0 : r->Inteiro("DFE_SERIE");
        C.Status = r->Nulo("DFE_STATUS") ? 0 : r->Inteiro("DFE_STATUS");
        C.Operador = r->Nulo("ID_OPERADOR") ? 0 : r->Inteiro("ID_OPERADOR");
        C.Total = r->Moeda("VL_TOTAL");
        // The queue works only offline coupons never cancelled in the historic flow.
        if (P.Automatica &&
            (!C.EhOffline() ||
             U.Registro(QStringLiteral("select 1 from TB_CUPOM C where C.ECF = :T and C.DT_EMISSAO = ") +
                            SqlEmissaoExata + QStringLiteral(" and ") +
                            CondicaoCancelamentoHistorico(QStringLiteral("C")),
                        {{"T", P.Terminal}, {"EXATA", Exata}})))
            Recusar(QStringLiteral("Origem nao encontrada"));
    }

    void ConferirIdentidade() const {
        // Number and series are compared only when the coupon has them above 0: a null number
        // passes, while 1520 against a requested 1521 is refused. Key and protocol must match
        // exactly, so a protocol that arrived meanwhile stops a request made without one.
        if (C.Modelo != 65 || C.Chave != P.Chave || (C.Numero > 0 && C.Numero != P.Numero) ||
            (C.Serie > 0 && C.Serie != P.Serie) || C.Protocolo != P.Protocolo)
            Recusar(QStringLiteral("Identidade da origem mudou; atualize a consulta"));
    }

    // The tests add up rather than exclude each other: an automatic request for an original copy
    // passes through the operator, status, and total and situation checks. They also run on a
    // repetition, before the XML is compared.
    void ConferirPorTipo() const {
        const bool total = C.Total == P.TotalOriginal;
        const bool vigente = C.Finalizado() && !C.Cancelado_();
        if (P.Automatica && C.Operador != P.Operador)
            Recusar(QStringLiteral("Operador da venda mudou durante a recuperacao automatica"));
        if (P.Automatica && P.ExigeCopiaOriginal && !StatusLegadoAdmiteRecuperacao(C.Status, C.Mensagem))
            Recusar(QStringLiteral("Estado fiscal mudou e exige conferencia antes de recuperar"));
        if (P.ExigeCopiaOriginal && !(total && vigente))
            Recusar(QStringLiteral("Cupom, situacao ou valor mudou durante a recuperacao do XML"));
        if (EhPedidoJournal(P) && !(P.Anterior.trimmed().isEmpty() && vigente))
            Recusar(QStringLiteral("Recuperacao do journal exige cupom finalizado e sem XML gravado"));
        if (EhReassinatura(P) && !(P.Protocolo.isEmpty() && ChaveOffline(P.Chave) && total && vigente && C.EhOffline()))
            Recusar(QStringLiteral("Cupom deixou de ser elegivel para reassinatura"));
        if (EhCorrecaoOffline(P) && !(total && C.Finalizado() && C.EhOffline()))
            Recusar(QStringLiteral("Cupom, valor ou modalidade mudou durante a correcao"));
        // The modality must agree both ways: an offline request on an online coupon is refused,
        // and so is the reverse.
        if (EhRegularizacaoCRT(P) && !(total && vigente && C.EhOffline() == P.RegularizacaoCRT180Offline))
            Recusar(QStringLiteral("Cupom legado, valor ou modalidade mudou durante a regularizacao"));
        if (EhCorrecaoTributaria(P) && !(total && vigente))
            Recusar(QStringLiteral("Cupom mudou durante a correcao tributaria"));
    }

    // Skipped on a repetition, because the first run may have reset the status to 0 and the
    // comparison would then refuse a request that had succeeded.
    void ConferirResultadoFiscal() const {
        if (!EhCorrecao(P))
            return;
        if (EhRevisaoTotais(P))
            ExigirRejeicaoDeTotais(P.StatusRevisao);
        // Regularisations and tax corrections take the rejection from the status and message
        // together; totals revisions and offline corrections compare the stored status as it is.
        const int atual =
            EhRegularizacaoCRT(P) || EhCorrecaoTributaria(P) ? RejeicaoTratavelLegada(C.Status, C.Mensagem) : C.Status;
        if (atual != P.StatusRevisao)
            Recusar(QStringLiteral("Resultado fiscal mudou; repita a consulta antes de revisar"));
    }

    // Only an offline coupon without protocol, with the caller asking for it, can go back to the
    // queue. A tax correction for 532, 778 or 806 restarts at status 0; a recovered original copy
    // keeps the status code extracted from the coupon. A 382 correction is not resumed here.
    void DecidirRetomada() {
        if (!P.RetomarEnvio || !P.Protocolo.isEmpty() || !ChaveOffline(P.Chave) || !C.EhOffline())
            return;
        const int s = P.StatusRevisao;
        if (EhCorrecaoTributaria(P) && (s == 532 || s == 778 || s == 806)) {
            Retomar = true;
            StatusRetomada = 0;
        } else if (P.ExigeCopiaOriginal && !EhCorrecao(P) && !EhReassinatura(P) &&
                   StatusLegadoAdmiteRecuperacao(C.Status, C.Mensagem)) {
            Retomar = true;
            StatusRetomada = ExtrairCStatLegado(C.Status, C.Mensagem);
        }
    }

    void ConferirItemRejeitado() const {
        if (!EhCorrecaoTributaria(P) || (P.StatusRevisao != 778 && P.StatusRevisao != 806))
            return;
        static const QRegularExpression item(QStringLiteral("nItem\\s*:\\s*(\\d+)"),
                                             QRegularExpression::CaseInsensitiveOption);
        // The item is read from the rejection text: "nItem: 3" captures 3 and must equal
        // ItemClassificacao. A message without an item is refused. A number too large for int
        // converts to 0, which cannot match because the earlier checks require at least 1.
        const QRegularExpressionMatch m = item.match(C.Mensagem);
        if (!m.hasMatch() || m.captured(1).toInt() != P.ItemClassificacao)
            Recusar(QStringLiteral("O item rejeitado mudou; confira a proposta novamente"));
    }

    // Runs for repetitions as well. A coupon tied to a native sale, or to a preserved document, is
    // refused whatever the kind of request, so this path does not rewrite XML that belongs to
    // another flow.
    void ConferirOrigemPropria() {
        if (U.Registro(
                QStringLiteral("select first 1 1 from TB_PDV_VENDA where LEGADO_ECF = :T and LEGADO_EMISSAO = ") +
                    SqlEmissaoExata,
                {{"T", P.Terminal}, {"EXATA", Exata}}))
            Recusar(QStringLiteral("Venda nativa usa seu proprio fluxo fiscal"));
        if (U.Registro(QStringLiteral("select first 1 1 from TB_PDV_DOCUMENTO_HIST where TERMINAL = :T and "
                                      "EMISSAO_ORIGINAL = ") +
                           SqlEmissaoExata,
                       {{"T", P.Terminal}, {"EXATA", Exata}}))
            Recusar(QStringLiteral("Documento preservado exige analise da origem historica"));
    }

    void ConferirCFOP382() {
        if (!EhCorrecaoTributaria(P) || P.StatusRevisao != 382)
            return;
        TDocumentoFiscal d;
        d.Chave = P.Chave;
        d.XMLPreparado = P.Anterior;
        // The items are listed through the same unit of work, so they are read within the
        // transaction that holds the coupon locked. The document carries just the key and the
        // previous XML, and the resulting CFOPs are checked against the proposed XML.
        const QList<int> cfops = ListarCFOPItensCupom(U, d, P.Terminal, P.Emissao, true);
        ConferirCFOPDaProposta(P.Recuperado, std::vector<int>(cfops.begin(), cfops.end()));
    }

    // Empty protocol, previous XML, motive and proposed hash are stored as null. HASH_ANTERIOR is
    // filled even then, with the hash of the empty text, so Repetir can find the row of a coupon
    // that had no XML.
    void RegistrarAuditoria(const QString& id) {
        U.Executar(
            QStringLiteral("insert into TB_PDV_XML_RESTAURACAO (ID, TERMINAL, EMISSAO_ORIGINAL, OPERADOR, "
                           "REGISTRADA_EM, CNPJ, AMBIENTE, CHAVE, NUMERO, SERIE, PROTOCOLO_REGISTRO, "
                           "ARQUIVO_ORIGEM, XML_ANTERIOR, XML_RECUPERADO, HASH_ANTERIOR, HASH_RECUPERADO, MOTIVO, "
                           "HASH_PROPOSTO, CSTAT_REJEICAO) values (:ID, :T, ") +
                SqlEmissaoExata +
                QStringLiteral(", :OP, :EM, :CNPJ, :A, :K, :N, :S, :PR, :ARQ, :XA, :XR, :HA, :HR, :M, :HP, :CS)"),
            {{"ID", id},
             {"T", P.Terminal},
             {"EXATA", Exata},
             {"OP", P.Operador},
             {"EM", Kestro::Relogio::Agora()},
             {"CNPJ", P.CNPJ},
             {"A", P.Ambiente},
             {"K", P.Chave},
             {"N", P.Numero},
             {"S", P.Serie},
             {"PR", P.Protocolo.isEmpty() ? TValor() : TValor(P.Protocolo)},
             {"ARQ", P.Arquivo},
             {"XA", P.Anterior.isEmpty() ? TValor() : TValor(P.Anterior)},
             {"XR", P.Recuperado},
             {"HA", HashAnterior},
             {"HR", HashRecuperado},
             {"M", P.Motivo.isEmpty() ? TValor() : TValor(P.Motivo)},
             {"HP", P.HashProposto.isEmpty() ? TValor() : TValor(P.HashProposto)},
             {"CS", P.StatusRevisao}});
    }

    // Only a resumed communication on a repetition (`completo` false).
    void AtualizarStatusDoCupom(bool completo) {
        if (completo && P.Automatica)
            U.Executar(QStringLiteral("update TB_CUPOM set DFE_ERRO_COUNT = 0") + CupomDaEmissao,
                       {{"T", P.Terminal}, {"EXATA", Exata}});
        // The order counts when a tax correction is also resumed: for 532 this writes status 0
        // with its own message, then the block below replaces the message and zeroes the error
        // count.
        if (completo && (EhRegularizacaoCRT(P) || EhCorrecaoTributaria(P)))
            Status(0, QStringLiteral("Correcao tributaria auditada; aguarda consulta e envio"), false);
        if (Retomar)
            Status(StatusRetomada, QStringLiteral("XML auditado; aguarda consulta e envio pela fila fiscal"), true);
    }

    // The error count is left alone unless zerarErros asks for it.
    void Status(int status, const QString& mensagem, bool zerarErros) {
        U.Executar(QStringLiteral("update TB_CUPOM set DFE_STATUS = :ST, DFE_STATUS_MSG = :M") +
                       (zerarErros ? QStringLiteral(", DFE_ERRO_COUNT = 0") : QString()) + CupomDaEmissao,
                   {{"T", P.Terminal}, {"EXATA", Exata}, {"M", mensagem}, {"ST", status}});
    }

    void RegistrarCorrecaoOffline() {
        // Earlier corrections still awaiting authorisation are retired before the insert; done
        // afterwards, the update could also catch the new row.
        U.Executar(QStringLiteral("update TB_PDV_LEG_DOC_CORR set ESTADO = 'SUBSTITUIDO' where CHAVE = :K and AMBIENTE "
                                  "= :A and TERMINAL = :T and EMISSAO_ORIGINAL = ") +
                       SqlEmissaoExata + QStringLiteral(" and ESTADO = 'AGUARDANDO_AUTORIZACAO'"),
                   {{"K", P.Chave}, {"A", P.Ambiente}, {"T", P.Terminal}, {"EXATA", Exata}});
        U.Executar(QStringLiteral("insert into TB_PDV_LEG_DOC_CORR (ID, TERMINAL, EMISSAO_ORIGINAL, CHAVE, CNPJ, "
                                  "AMBIENTE, NUMERO, SERIE, XML_PREPARADO) values (:ID, :T, ") +
                       SqlEmissaoExata + QStringLiteral(", :K, :CNPJ, :A, :N, :S, :X)"),
                   {{"ID", P.PedidoID},
                    {"T", P.Terminal},
                    {"EXATA", Exata},
                    {"K", P.Chave},
                    {"CNPJ", P.CNPJ},
                    {"A", P.Ambiente},
                    {"N", P.Numero},
                    {"S", P.Serie},
                    {"X", P.Recuperado}});
        // The print reservation points to the correction by the request's id, so the correction
        // row is inserted first.
        U.Executar(QStringLiteral("insert into TB_PDV_LEG_IMPRESSAO (ID_DOCUMENTO) values (:ID)"),
                   {{"ID", P.PedidoID}});
        // The journal update that ran before set INTERVENCAO to 1, as it does for a request
        // neither automatic nor resumed. This clears it and makes the note due now, so it must
        // stay after that update.
        U.Executar(QStringLiteral("update TB_PDV_FISC_LEG_RES set INTERVENCAO = 0, PROXIMA_EXECUCAO = "
                                  "current_timestamp where CHAVE = :K and AMBIENTE = :A"),
                   {{"K", P.Chave}, {"A", P.Ambiente}});
        Status(0, QStringLiteral("Correcao offline auditada; aguarda autorizacao e novo DANFE"), true);
    }

    QString Repetir() {
        // The hashes find the candidate and the full texts confirm it. If the same pair was
        // restored more than once, the newest row answers.
        const auto a =
            U.Registro(QStringLiteral("select first 1 ID, XML_ANTERIOR, XML_RECUPERADO, MOTIVO, HASH_PROPOSTO, "
                                      "CSTAT_REJEICAO from TB_PDV_XML_RESTAURACAO where TERMINAL = :T and "
                                      "EMISSAO_ORIGINAL = ") +
                           SqlEmissaoExata +
                           QStringLiteral(" and HASH_ANTERIOR = :HA and HASH_RECUPERADO = :HR order by "
                                          "REGISTRADA_EM desc, ID"),
                       {{"T", P.Terminal}, {"EXATA", Exata}, {"HA", HashAnterior}, {"HR", HashRecuperado}});
        if (!a || a->Texto("XML_ANTERIOR") != P.Anterior || a->Texto("XML_RECUPERADO") != P.Recuperado)
            Recusar(QStringLiteral("XML ja modificado sem recuperacao correspondente"));
        // The same XML pair is not enough for an offline correction: a second request with another
        // id, motive or proposed hash is refused instead of being reported as done.
        if (EhCorrecaoOffline(P) && (a->Texto("ID") != P.PedidoID || a->Texto("MOTIVO") != P.Motivo ||
                                     a->Texto("HASH_PROPOSTO") != P.HashProposto))
            Recusar(QStringLiteral("Correcao ja registrada com outro pedido ou arquivo"));
        if (EhRegularizacaoCRT(P) && (a->Texto("MOTIVO") != P.Motivo || a->Texto("HASH_PROPOSTO") != P.HashProposto ||
                                      a->Inteiro("CSTAT_REJEICAO") != P.StatusRevisao))
            Recusar(QStringLiteral("Regularizacao ja registrada com outro motivo ou XML"));
        // The journal is brought in line again even on a repetition. If it already holds the new
        // hash, at most its intervention flag changes; the coupon's status is then touched only
        // for a resumed sending.
        AtualizarJournalDaRestauracao();
        AtualizarStatusDoCupom(false);
        return a->Texto("ID");
    }

    void AtualizarJournalDaRestauracao() {
        // The row is locked, so the reservation and version read here stay true until the update.
        // RESERVADA is 1 only while a token exists and its time has not run out; an expired
        // reservation does not block.
        const auto r =
            U.Registro(QStringLiteral("select TERMINAL, EMISSAO, CNPJ, XML_HASH, VERSAO, INTERVENCAO, "
                                      "iif(TOKEN is not null and RESERVADA_ATE > current_timestamp, 1, 0) as "
                                      "RESERVADA from TB_PDV_FISC_LEG_RES where CHAVE = :K and AMBIENTE = :A "
                                      "with lock"),
                       {{"K", P.Chave}, {"A", P.Ambiente}});
        const bool automaticaOuRetomada = P.Automatica || Retomar;
        if (!r) {
            // Corrections, re-signatures and journal requests rest on what the journal recorded,
            // so they cannot start from an empty one. A plain restoration opens the row itself,
            // flagged for intervention unless automatic or resumed.
            if (EhCorrecao(P) || EhReassinatura(P) || EhPedidoJournal(P))
                Recusar(QStringLiteral("A operacao exige historico persistido da mesma nota"));
            U.Executar(QStringLiteral("insert into TB_PDV_FISC_LEG_RES (CHAVE, AMBIENTE, CNPJ, TERMINAL, EMISSAO, "
                                      "XML_HASH, INTERVENCAO) values (:K, :A, :CNPJ, :T, ") +
                           SqlEmissaoExata + QStringLiteral(", :H, :I)"),
                       {{"K", P.Chave},
                        {"A", P.Ambiente},
                        {"CNPJ", P.CNPJ},
                        {"T", P.Terminal},
                        {"EXATA", Exata},
                        {"H", HashRecuperado},
                        {"I", automaticaOuRetomada ? 0 : 1}});
            return;
        }
        if (r->Inteiro("TERMINAL") != P.Terminal || r->DataHora("EMISSAO") != P.Emissao ||
            r->Texto("CNPJ").trimmed() != P.CNPJ)
            Recusar(QStringLiteral("Origem do journal diverge da restauracao"));
        // A communication in progress is using the old XML; swapping it now would let the answer
        // arrive for a text the journal no longer holds.
        if (r->Inteiro("RESERVADA") == 1)
            Recusar(QStringLiteral("Aguarde a comunicacao fiscal antes de alterar o XML"));
        const bool autorizadoJournal = P.Arquivo == OrigemJournalAutorizadoLegado;
        // A manual change asks for intervention (1) and a resumed one clears it (0). An automatic
        // one keeps an existing 1, except for a tax correction or an authorised journal copy,
        // which set 0.
        int intervencao = 1;
        if (Retomar)
            intervencao = 0;
        else if (P.Automatica)
            intervencao = r->Inteiro("INTERVENCAO") == 1 && !EhCorrecaoTributaria(P) && !autorizadoJournal ? 1 : 0;

        // The journal already has this XML, so there is nothing to prove and the version stays. An
        // authorised journal copy goes on regardless, because it must match the recorded return
        // each time.
        if (r->Texto("XML_HASH") == HashRecuperado && !autorizadoJournal) {
            if (Retomar)
                U.Executar(QStringLiteral("update TB_PDV_FISC_LEG_RES set INTERVENCAO = 0 where CHAVE = :K and "
                                          "AMBIENTE = :A and INTERVENCAO <> 0"),
                           {{"K", P.Chave}, {"A", P.Ambiente}});
            return;
        }
        // The proof uses the hash and version from before the update, so it has to come first.
        ProvarTroca(r->Texto("XML_HASH"), r->Inteiro64("VERSAO"));
        // Raising VERSAO makes earlier queries stop counting as proof: one made at version 4 says
        // nothing once the row is at 5. With MANTER = 1 a next run ten minutes ahead is kept;
        // otherwise, or if that time has passed, it becomes now.
        U.Executar(QStringLiteral("update TB_PDV_FISC_LEG_RES set XML_HASH = :H, VERSAO = VERSAO + 1, TOKEN = null, "
                                  "RESERVADA_ATE = null, INTERVENCAO = :I, ULTIMO_ERRO = :E, PROXIMA_EXECUCAO = "
                                  "iif(:MANTER = 1 and PROXIMA_EXECUCAO > current_timestamp, PROXIMA_EXECUCAO, "
                                  "current_timestamp) where CHAVE = :K and AMBIENTE = :A"),
                   {{"H", HashRecuperado},
                    {"I", intervencao},
                    {"E", QStringLiteral("XML atualizado por restauracao auditada; consulte antes de reenviar")},
                    {"MANTER", automaticaOuRetomada ? 1 : 0},
                    {"K", P.Chave},
                    {"A", P.Ambiente}});
    }

    // The journal's word that the replaced XML is not at the authority, or
    // that the new one is the XML it authorised.
    void ProvarTroca(const QString& hashJournal, int64_t versao) {
        // Two separate facts are gathered: whether any authorisation is recorded, and whether one
        // of them returned exactly this XML and key with a protocol. A request without protocol
        // accepts the recorded one; a request with one must equal it.
        bool autorizacoes = false, corresponde = false;
        for (const TRegistro& t : U.Linhas(QStringLiteral("select XML_RETORNO, CHAVE_RETORNO, PROTOCOLO from "
                                                          "TB_PDV_FISC_LEG_TENT where CHAVE = :K and AMBIENTE = :A and "
                                                          "CONCLUIDA_EM is not null and RESULTADO = 0 and CSTAT in "
                                                          "(100, 150)"),
                                           {{"K", P.Chave}, {"A", P.Ambiente}})) {
            autorizacoes = true;
            const QString protocolo = t.Texto("PROTOCOLO").trimmed();
            if (t.Texto("XML_RETORNO") == P.Recuperado && t.Texto("CHAVE_RETORNO") == P.Chave && !protocolo.isEmpty() &&
                (P.Protocolo.isEmpty() || protocolo == P.Protocolo))
                corresponde = true;
        }
        // A matching authorisation settles the question by itself, so the tests for a replaced XML
        // below are not needed.
        if (corresponde)
            return;
        if (P.Arquivo == OrigemJournalAutorizadoLegado)
            Recusar(QStringLiteral("O XML autorizado precisa corresponder ao retorno registrado no journal"));
        if (autorizacoes)
            Recusar(QStringLiteral("Existe autorizacao registrada; recupere o protocolo sem corrigir o XML"));
        // The journal must still describe the XML being replaced; otherwise the evidence below
        // would concern another text.
        if (hashJournal != HashAnterior)
            Recusar(QStringLiteral("Snapshot fiscal mudou; atualize a consulta antes de recuperar"));
        const bool enviado =
            U.Registro(QStringLiteral("select first 1 1 from TB_PDV_FISC_LEG_TENT where CHAVE = :K and "
                                      "AMBIENTE = :A and ACAO = 'ENVIAR'"),
                       {{"K", P.Chave}, {"A", P.Ambiente}})
                .has_value();
        // A plain restoration of a note with no recorded sending, in any version, needs no query.
        // Corrections and re-signatures need one even then.
        if (!EhCorrecao(P) && !EhReassinatura(P) && !enviado)
            return;
        // Only the latest query made at the current version is considered; an older favourable
        // answer cannot stand in for a newer failed one.
        const auto c = U.Registro(QStringLiteral("select first 1 CONCLUIDA_EM, RESULTADO, CSTAT, CHAVE_RETORNO, "
                                                 "XML_ENVIADO, XML_RETORNO, PROTOCOLO, FALHA_COMUNICACAO, "
                                                 "CODIGO_INTERNO, CODIGO_HTTP from TB_PDV_FISC_LEG_TENT where CHAVE = "
                                                 ":K and AMBIENTE = :A and VERSAO = :V and ACAO = 'CONSULTAR' order "
                                                 "by INICIADA_EM desc, ID desc"),
                                  {{"K", P.Chave}, {"A", P.Ambiente}, {"V", versao}});
        // Dereferences c, so it may be called only after the test for a missing row; the order of
        // the conditions below guarantees that.
        const auto zeroOuNulo = [&](const char* coluna) { return c->Nulo(coluna) || c->Inteiro(coluna) == 0; };
        // Status 217 means the authority does not have the note. It counts only if the query
        // finished, answered for this key, sent exactly the previous XML, brought a return without
        // protocol and had no communication or internal error. The HTTP code may be null, 0 or
        // 200.
        if (!c || c->Nulo("CONCLUIDA_EM") || c->Nulo("RESULTADO") || c->Inteiro("RESULTADO") != int(rfNaoLocalizado) ||
            c->Nulo("CSTAT") || c->Inteiro("CSTAT") != 217 || c->Texto("CHAVE_RETORNO") != P.Chave ||
            c->Texto("XML_ENVIADO") != P.Anterior || c->Texto("XML_RETORNO").isEmpty() ||
            !c->Texto("PROTOCOLO").trimmed().isEmpty() || !zeroOuNulo("FALHA_COMUNICACAO") ||
            !zeroOuNulo("CODIGO_INTERNO") || !(zeroOuNulo("CODIGO_HTTP") || c->Inteiro("CODIGO_HTTP") == 200))
            Recusar(QStringLiteral("Correcao exige consulta 217 conclusiva do XML anterior"));
        // Within one version, any sending or unfinished attempt cancels the proof: after a 217 at
        // version 4, a sending started at version 4 may have reached the authority.
        if (U.Registro(QStringLiteral("select first 1 1 from TB_PDV_FISC_LEG_TENT where CHAVE = :K and AMBIENTE = :A "
                                      "and VERSAO = :V and (ACAO = 'ENVIAR' or CONCLUIDA_EM is null)"),
                       {{"K", P.Chave}, {"A", P.Ambiente}, {"V", versao}}))
            Recusar(QStringLiteral("Outra tentativa sucedeu a consulta; confira o resultado antes de corrigir"));
    }

    TUnidadeTrabalho& U;
    const TPedidoRestauracaoXML& P;
    // The emission text returned by the prior checks. It is bound as EXATA in the statements that
    // locate the row by emission.
    const QString Exata;
    const QString HashAnterior, HashRecuperado;
    // Empty until LerCupom runs, which is why that call comes first.
    TCupomTravado C;
    // Both are set by DecidirRetomada alone; StatusRetomada has a meaning only while Retomar is
    // true.
    bool Retomar = false;
    int StatusRetomada = 0;
};

} // namespace

// The checks run before the unit of work exists, since they refuse a connection already in a
// transaction. The caller's id is assigned only after the commit, so on failure it keeps its
// former value.
void RestaurarXMLLegado(const std::shared_ptr<TConexao>& conexao, const TPedidoRestauracaoXML& pedido, QString& id) {
    const QString exata = ConferirPedidoRestauracaoXML(conexao, pedido);
    TUnidadeTrabalho u(*conexao, nullptr);
    const QString resultado = TRestauracao(u, pedido, exata).Executar();
    u.Confirmar();
    id = resultado;
}

// The connection belongs to this call and is released with its last reference, also when an
// exception leaves it. The restoration id is dropped.
void RestaurarXMLNaConexao(const QString& nomeConexao, const TPedidoRestauracaoXML& pedido) {
    const auto conexao = std::make_shared<TConexao>(TConexao::PorDefinicao(nomeConexao));
    conexao->Abrir();
    QString id;
    RestaurarXMLLegado(conexao, pedido, id);
}

std::function<void(const std::shared_ptr<TConexao>&, const TPedidoRestauracaoXML&)> PortaRestauracaoXMLLegado() {
    // The port's signature has no place for the id, so it is discarded; errors still reach the
    // caller as exceptions.
    return [](const std::shared_ptr<TConexao>& conexao, const TPedidoRestauracaoXML& pedido) {
        QString id;
        RestaurarXMLLegado(conexao, pedido, id);
    };
}

} // namespace Kestro::PDV::Fiscal::Correcoes
