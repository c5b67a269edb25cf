/*
 * Keeps the request for a cancellation by substitution and the journal of its attempts, from
 * finding an authorised pair to recording the answer. Solicitar creates the request, GravarXML
 * attaches the XML and moves SOLICITADO to PREPARADO, Iniciar opens a journal row and Concluir
 * closes it and sets the request's state. The first two use a unit of work of their own; the
 * attempt methods run under the queue lease, whose version ties an attempt to the lease it began
 * under. Iniciar and Reenvio share one resend decision, so advice given earlier is proved again
 * before a send is journaled.
 */
#include "nfce/regularization/CancelamentoSubstituicaoFireDAC.h"

#include <limits>

#include "foundation/core/Excecao.h"
#include "foundation/core/PontoFalha.h"
#include "nfce/document/TextoXml.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/regularization/ProcessarCancelamento.h"
#include "nfce/regularization/ReenvioAposAusencia.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Fiscal {

using namespace BancoDados;
using Vendas::TUnidadeTrabalho;
namespace EC = EstadoCancelamentoSubstituicao;

namespace {

// The join brings in the document's ID_PENDENCIA, which the attempt methods compare with the
// lease.
TDadosCancelamentoSubstituicao Ler(TUnidadeTrabalho& u, const QString& original) {
    TDadosCancelamentoSubstituicao d;
    const auto r = u.Registro(
        QStringLiteral("select C.*, D.ID_PENDENCIA from TB_PDV_CANCEL_SUBST C join TB_PDV_FISCAL_DOCUMENTO D on D.ID "
                       "= C.ID_DOCUMENTO where C.ID_DOCUMENTO = :D"),
        {{"D", original}});
    // Without a row the result stays default: Iniciar refuses the empty IDOriginal, and Reenvio,
    // finding no undecided state, keeps its default.
    if (!r)
        return d;
    d.IDOriginal = r->Texto("ID_DOCUMENTO");
    d.IDSubstituta = r->Texto("ID_SUBSTITUTA");
    d.IDPendencia = r->Texto("ID_PENDENCIA");
    d.CNPJ = r->Texto("CNPJ");
    d.ChaveOriginal = r->Texto("CHAVE_ORIGINAL");
    d.ChaveSubstituta = r->Texto("CHAVE_SUBSTITUTA");
    d.ProtocoloOriginal = r->Texto("PROTOCOLO_ORIGINAL");
    d.Justificativa = r->Texto("JUSTIFICATIVA");
    d.Estado = r->Texto("ESTADO");
    d.XMLPreparado = r->Texto("XML_PREPARADO");
    d.Ambiente = r->Inteiro("AMBIENTE");
    d.TipoEvento = r->Inteiro("TIPO_EVENTO");
    d.Sequencia = r->Inteiro("SEQUENCIA");
    d.DataEvento = r->DataHora("DATA_EVENTO");
    return d;
}

// The request's journal as the resend rule reads it, in the lease's
// transaction.
QList<TTentativaEventoJornal> LerJornal(TUnidadeTrabalho& u, const QString& original, int64_t versao) {
    // Rows come oldest first, with ID breaking ties so the order is stable. RESERVADA_ATE is
    // computed, not stored: with a lease of 300 s, an attempt begun at 10:00:00 is held until
    // 10:05:00 at the latest.
    QList<TTentativaEventoJornal> jornal;
    const QList<TRegistro> linhas = u.Linhas(
        QStringLiteral("select ACAO, INICIADA_EM, dateadd(:S second to INICIADA_EM) as RESERVADA_ATE, CONCLUIDA_EM, "
                       "XML_RETORNO, VERSAO_RESERVA from TB_PDV_CANCEL_TENTATIVA where ID_DOCUMENTO = :D order by "
                       "INICIADA_EM, ID"),
        {{"D", original}, {"S", TProcessarCancelamento::SegundosReserva}});
    for (const TRegistro& r : linhas) {
        TTentativaEventoJornal t;
        t.Envio = r.Texto("ACAO") == AcaoCancelar;
        t.IniciadaEm = r.DataHora("INICIADA_EM");
        t.ReservadaAte = r.DataHora("RESERVADA_ATE");
        // An invalid time marks the attempt as still open.
        t.ConcluidaEm = r.Nulo("CONCLUIDA_EM") ? QDateTime() : r.DataHora("CONCLUIDA_EM");
        // Its worker lost the lease: it can no longer record an answer.
        if (!t.ConcluidaEm.isValid() && r.Inteiro64("VERSAO_RESERVA") != versao)
            t.ConcluidaEm = t.ReservadaAte;
        t.Retorno = r.Texto("XML_RETORNO");
        jornal.append(t);
    }
    return jornal;
}

// Asks the same rule twice to tell two refusals apart. With the cap on sends lifted, a refusal
// means the journal gives no ground for sending again, so the answer is to query. If only the real
// cap refuses, the ground exists but the sends are used up, which gives rcnEsgotado.
TReenvioCancelamento DecidirReenvio(const TDadosCancelamentoSubstituicao& d,
                                    const QList<TTentativaEventoJornal>& jornal) {
    const TEventoProcurado evento{d.ChaveOriginal, d.Ambiente, TipoEventoCancelamentoSubstituicao};
    if (!PodeReenviarAposAusencia(jornal, evento, std::numeric_limits<int>::max()))
        return rcnConsultar;
    return PodeReenviarAposAusencia(jornal, evento, EnviosCancelamentoSubstituicao) ? rcnReenviar : rcnEsgotado;
}

// Accepts 15 or 17 digits; 16 digits or an empty text fail.
bool ProtocoloNumerico(const QString& p) { return (p.size() == 15 || p.size() == 17) && NFe::EhSomenteDigitos(p); }

// Maps every invalid time to the same empty value, so an absent time in the database compares
// equal to an absent time in an answer.
QDateTime Registrado(const QDateTime& d) { return d.isValid() ? d : QDateTime(); }

} // namespace

TCancelamentoSubstituicaoFireDAC::TCancelamentoSubstituicaoFireDAC(std::shared_ptr<TConexao> conexao)
    : FConexao(std::move(conexao)) {
    if (!FConexao)
        throw EArgumentNilException(QStringLiteral("Conexao"));
}

bool TCancelamentoSubstituicaoFireDAC::Solicitar(const QString& pendencia) {
    if (pendencia.trimmed().isEmpty())
        throw EArgumentException(QStringLiteral("Pendencia obrigatoria"));
    // Inside a caller's transaction, a later rollback could undo a request already reported as
    // recorded.
    if (FConexao->EmTransacao())
        throw EDocumentoFiscal(QStringLiteral("Solicitacao exige transacao propria"));
    TUnidadeTrabalho u(*FConexao, nullptr);
    // The row lock is held until the unit of work ends, so the state checked below cannot be
    // changed by another connection before the request is written.
    const auto p = u.Registro(
        QStringLiteral("select ID, ESTADO, RESERVADA_ATE from TB_PDV_FISCAL_PENDENCIA where ID = :P with lock"),
        {{"P", pendencia}});
    if (!p)
        throw EDocumentoFiscal(QStringLiteral("Pendencia nao encontrada"));
    if (p->Texto("ESTADO") == u"PROCESSANDO")
        throw EReservaFiscal(QStringLiteral("Aguarde o processamento fiscal antes de solicitar regularizacao"));
    // Original and substitute must share pendency, CNPJ and environment and belong to a concluded
    // sale. The last condition drops a substitute that was itself the original of a further
    // document.
    const auto pares = u.Linhas(
        QStringLiteral("select O.ID, O.CHAVE, O.PROTOCOLO, O.CNPJ, O.AMBIENTE, S.ID as SUBSTITUTA, S.CHAVE as "
                       "CHAVE_SUBSTITUTA, V.ID_OPERADOR from TB_PDV_FISCAL_DOCUMENTO O join TB_PDV_FISCAL_PENDENCIA P "
                       "on P.ID = O.ID_PENDENCIA join TB_PDV_VENDA V on V.ID = P.ID_VENDA and V.ESTADO = 'CONCLUIDA' "
                       "join TB_PDV_FISCAL_DOCUMENTO S on S.ID_ORIGINAL = O.ID where O.ID_PENDENCIA = :P and "
                       "O.ESTADO = 'AUTORIZADO' and S.ESTADO = 'AUTORIZADO' and O.TP_EMISSAO = 1 and S.TP_EMISSAO = 9 "
                       "and S.ID_PENDENCIA = O.ID_PENDENCIA and S.CNPJ = O.CNPJ and S.AMBIENTE = O.AMBIENTE and "
                       "S.IMPRESSAO_OFFLINE_CONF_EM is not null and not exists (select 1 from "
                       "TB_PDV_FISCAL_DOCUMENTO R where R.ID_ORIGINAL = S.ID)"),
        {{"P", pendencia}});
    // Having no pair is a normal outcome, not an error: the unit of work is closed, nothing is
    // written and the caller gets false.
    if (pares.isEmpty()) {
        u.Confirmar();
        return false;
    }
    // Two authorised substitutes of one original, or two such originals in the pendency, give two
    // rows; neither is chosen.
    if (pares.size() > 1)
        throw EDocumentoFiscal(QStringLiteral("Par de substituicao ambiguo"));
    const TRegistro& par = pares.front();
    if (par.Texto("CHAVE").size() != 44 || par.Texto("CHAVE_SUBSTITUTA").size() != 44 ||
        par.Texto("PROTOCOLO").isEmpty())
        throw EDocumentoFiscal(QStringLiteral("Original ou substituta sem identidade fiscal completa"));
    // A repeated call for the same pair finds the row, changes nothing and still returns true.
    // Only the substitute, both keys and the protocol are compared; operator and justification do
    // not count as a divergence.
    if (const auto existente = u.Registro(
            QStringLiteral("select ID_SUBSTITUTA, CHAVE_ORIGINAL, CHAVE_SUBSTITUTA, PROTOCOLO_ORIGINAL from "
                           "TB_PDV_CANCEL_SUBST where ID_DOCUMENTO = :D"),
            {{"D", par.Texto("ID")}})) {
        if (existente->Texto("ID_SUBSTITUTA") != par.Texto("SUBSTITUTA") ||
            existente->Texto("CHAVE_ORIGINAL") != par.Texto("CHAVE") ||
            existente->Texto("CHAVE_SUBSTITUTA") != par.Texto("CHAVE_SUBSTITUTA") ||
            existente->Texto("PROTOCOLO_ORIGINAL") != par.Texto("PROTOCOLO"))
            throw EDocumentoFiscal(QStringLiteral("Solicitacao existente diverge da identidade fiscal persistida"));
    } else {
        // Copies the identity as it is now; Iniciar later checks this copy against the documents.
        // State, event type, sequence and event date are not given here, so they come from the
        // table's own definition.
        u.Executar(QStringLiteral("insert into TB_PDV_CANCEL_SUBST (ID_DOCUMENTO, ID_SUBSTITUTA, CHAVE_ORIGINAL, "
                                  "CHAVE_SUBSTITUTA, PROTOCOLO_ORIGINAL, CNPJ, AMBIENTE, OPERADOR, JUSTIFICATIVA) "
                                  "values (:D, :S, :KO, :KS, :PROT, :C, :A, :OP, :J)"),
                   {{"D", par.Texto("ID")},
                    {"S", par.Texto("SUBSTITUTA")},
                    {"KO", par.Texto("CHAVE")},
                    {"KS", par.Texto("CHAVE_SUBSTITUTA")},
                    {"PROT", par.Texto("PROTOCOLO")},
                    {"C", par.Texto("CNPJ")},
                    {"A", par.Inteiro("AMBIENTE")},
                    {"OP", par.Inteiro("ID_OPERADOR")},
                    {"J", QString(JustificativaCancelamentoSubstituicao)}});
    }
    u.Confirmar();
    // Comes after the commit: an interruption here leaves the request stored, and the next call
    // takes the existing-row branch.
    PontoFalha("substituicao.solicitada");
    return true;
}

TDadosCancelamentoSubstituicao TCancelamentoSubstituicaoFireDAC::Carregar(const QString& original) {
    TUnidadeTrabalho u(*FConexao, nullptr, TOpcoesTransacao::Leitura());
    return Ler(u, original);
}

// Allows one transition only, SOLICITADO to PREPARADO, with the row locked between the check and
// the update.
void TCancelamentoSubstituicaoFireDAC::GravarXML(const QString& original, const QString& xml) {
    if (xml.trimmed().isEmpty())
        throw EDocumentoFiscal(QStringLiteral("XML do cancelamento obrigatorio"));
    if (FConexao->EmTransacao())
        throw EDocumentoFiscal(QStringLiteral("Preparacao exige transacao propria"));
    TUnidadeTrabalho u(*FConexao, nullptr);
    const auto r = u.Registro(
        QStringLiteral("select ESTADO, XML_PREPARADO from TB_PDV_CANCEL_SUBST where ID_DOCUMENTO = :D with lock"),
        {{"D", original}});
    if (!r)
        throw EDocumentoFiscal(QStringLiteral("Solicitacao de cancelamento nao encontrada"));
    // Makes a retry harmless while the request is still PREPARADO. The comparison is on the exact
    // text, so an XML signed anew that differs in one character is refused below.
    if (r->Texto("ESTADO") == EC::Preparado && r->Texto("XML_PREPARADO") == xml) {
        u.Confirmar();
        return;
    }
    // Once a send has begun the stored XML must remain the one that was sent, so even the
    // identical XML is refused in TRANSMITINDO or DESCONHECIDO.
    if (r->Texto("ESTADO") != EC::Solicitado || !r->Texto("XML_PREPARADO").isEmpty())
        throw EDocumentoFiscal(QStringLiteral("XML do cancelamento ja preparado ou envio iniciado"));
    // XML and state change in one statement, so this step cannot leave PREPARADO without its XML.
    u.Executar(QStringLiteral("update TB_PDV_CANCEL_SUBST set XML_PREPARADO = :X, ESTADO = 'PREPARADO' where "
                              "ID_DOCUMENTO = :D"),
               {{"X", xml}, {"D", original}});
    u.Confirmar();
    PontoFalha("substituicao.preparada");
}

// The null test sits in the initialiser because FLeitura is built from FConexao; FConexao must
// stay declared before FLeitura. Both share the same connection.
TTentativasCancelamentoFireDAC::TTentativasCancelamentoFireDAC(std::shared_ptr<TConexao> conexao)
    : FConexao(conexao ? conexao : throw EArgumentNilException(QStringLiteral("Conexao"))), FLeitura(FConexao) {}

TDadosCancelamentoSubstituicao TTentativasCancelamentoFireDAC::Carregar(const QString& original) {
    return FLeitura.Carregar(original);
}

// Returns true only when this call wrote the journal row. False means the same attempt was already
// recorded, so the caller can tell a repeat from a new start.
bool TTentativasCancelamentoFireDAC::Iniciar(const TReservaFiscal& reserva, const QString& original,
                                             const QString& tentativa, const QString& acao) {
    if (tentativa.trimmed().isEmpty() || (acao != AcaoCancelar && acao != AcaoConsultar))
        throw EDocumentoFiscal(QStringLiteral("Identidade ou acao da tentativa invalida"));
    bool iniciada = false;
    ExecutarComReservaFiscal(*FConexao, reserva, [&](TUnidadeTrabalho& u) {
        const TDadosCancelamentoSubstituicao d = Ler(u, original);
        // Covers a missing request, a document of another pendency and a request without XML; the
        // XML is copied into the journal below.
        if (d.IDOriginal.isEmpty() || d.IDPendencia != reserva.IDPendencia || d.XMLPreparado.isEmpty())
            throw EDocumentoFiscal(QStringLiteral("Solicitacao nao pertence a reserva ou nao possui XML"));
        // The attempt identifier makes the call repeatable: same document, action and lease
        // version return quietly. The same identifier under a newer lease is refused, so a new
        // lease needs a new identifier.
        if (const auto t = u.Registro(
                QStringLiteral("select ID_DOCUMENTO, ACAO, VERSAO_RESERVA from TB_PDV_CANCEL_TENTATIVA where ID = :T"),
                {{"T", tentativa}})) {
            if (t->Texto("ID_DOCUMENTO") == original && t->Texto("ACAO") == acao &&
                t->Inteiro64("VERSAO_RESERVA") == reserva.Versao)
                return;
            throw EDocumentoFiscal(QStringLiteral("Tentativa pertence a outra operacao"));
        }
        // A send has begun and its outcome is not known. A query is valid only here; a send is
        // valid from PREPARADO, or here when the journal allows it. So a query in PREPARADO
        // raises, and so does a send in DESCONHECIDO while DecidirReenvio answers rcnConsultar.
        const bool indeciso = d.Estado == EC::Transmitindo || d.Estado == EC::Desconhecido;
        // A send again only on the journal's proof, proved once more here.
        const bool estadoValido =
            acao == AcaoCancelar
                ? d.Estado == EC::Preparado ||
                      (indeciso && DecidirReenvio(d, LerJornal(u, original, reserva.Versao)) == rcnReenviar)
                : indeciso;
        if (!estadoValido)
            throw EDocumentoFiscal(QStringLiteral("Estado do cancelamento exige outra acao"));
        // Reads the pair again, since the documents may have changed after the request copied
        // their keys and protocol.
        const auto par = u.Registro(
            QStringLiteral("select count(*) from TB_PDV_FISCAL_DOCUMENTO O join TB_PDV_FISCAL_DOCUMENTO S on S.ID = "
                           ":S and S.ID_ORIGINAL = O.ID where O.ID = :D and O.ID_PENDENCIA = :P and S.ID_PENDENCIA = "
                           ":P and O.ESTADO = 'AUTORIZADO' and S.ESTADO = 'AUTORIZADO' and O.CHAVE = :KO and S.CHAVE "
                           "= :KS and O.PROTOCOLO = :PROT and S.IMPRESSAO_OFFLINE_CONF_EM is not null"),
            {{"S", d.IDSubstituta},
             {"D", original},
             {"P", reserva.IDPendencia},
             {"KO", d.ChaveOriginal},
             {"KS", d.ChaveSubstituta},
             {"PROT", d.ProtocoloOriginal}});
        // A count always yields a row, so no null test is needed. Both IDs are fixed, so 1 means
        // every condition holds and 0 that at least one no longer does.
        if (par->Inteiro(0) != 1)
            throw EDocumentoFiscal(QStringLiteral("Vinculo autorizado diverge do pedido de cancelamento"));
        // The row starts with no conclusion time. If the worker dies after the commit, this open
        // row is what shows that a send may have gone out.
        u.Executar(QStringLiteral("insert into TB_PDV_CANCEL_TENTATIVA (ID, ID_DOCUMENTO, VERSAO_RESERVA, ACAO, "
                                  "XML_ENVIADO) values (:T, :D, :V, :A, :X)"),
                   {{"T", tentativa}, {"D", original}, {"V", reserva.Versao}, {"A", acao}, {"X", d.XMLPreparado}});
        // A query leaves the request's state as it was.
        if (acao == AcaoCancelar)
            u.Executar(QStringLiteral("update TB_PDV_CANCEL_SUBST set ESTADO = 'TRANSMITINDO' where ID_DOCUMENTO = :D"),
                       {{"D", original}});
        PontoFalha("substituicao.tentativa_escrita");
        iniciada = true;
    });
    return iniciada;
}

// Checks run from ownership to repetition, then terminal state, then the content of the answer;
// only after all pass are the journal, the request and the document written, in one transaction.
void TTentativasCancelamentoFireDAC::Concluir(const TReservaFiscal& reserva, const QString& tentativa,
                                              const TRetornoCancelamentoSubstituicao& r) {
    ExecutarComReservaFiscal(*FConexao, reserva, [&](TUnidadeTrabalho& u) {
        // The lock stops two connections from closing the same attempt at once.
        const auto t = u.Registro(QStringLiteral("select * from TB_PDV_CANCEL_TENTATIVA where ID = :T with lock"),
                                  {{"T", tentativa}});
        if (!t)
            throw EDocumentoFiscal(QStringLiteral("Tentativa nao encontrada"));
        const QString original = t->Texto("ID_DOCUMENTO");
        const TDadosCancelamentoSubstituicao d = Ler(u, original);
        // An attempt opened under version 4 cannot be closed under version 5. LerJornal relies on
        // this when it treats an open attempt of another version as closed.
        if (d.IDPendencia != reserva.IDPendencia || t->Inteiro64("VERSAO_RESERVA") != reserva.Versao)
            throw EReservaFiscal(QStringLiteral("Tentativa pertence a outra reserva"));
        // The name serves both as the attempt's RESULTADO and as the request's ESTADO, so it must
        // match the state constants tested here and in Iniciar.
        const QString resultado = NomeTipoRetornoCancelamento(r.Tipo);
        // Recording the same answer twice is accepted; any difference raises. The message is not
        // compared: it is stored cut to 1000 characters, so a longer one would never match.
        if (!t->Nulo("CONCLUIDA_EM")) {
            const bool igual = t->Texto("RESULTADO") == resultado && t->Texto("XML_RETORNO") == r.XML &&
                               t->Inteiro("CSTAT") == r.CStat && t->Texto("CHAVE_RETORNO") == r.Chave &&
                               t->Texto("PROTOCOLO_RETORNO") == r.Protocolo &&
                               t->Inteiro("AMBIENTE_RETORNO") == r.Ambiente &&
                               t->Inteiro("TIPO_RETORNO") == r.TipoEvento &&
                               t->Inteiro("SEQUENCIA_RETORNO") == r.Sequencia &&
                               Registrado(t->DataHora("REGISTRADO_EM")) == Registrado(r.RegistradoEm);
            if (!igual)
                throw EDocumentoFiscal(QStringLiteral("Resultado de tentativa ja registrado"));
            return;
        }
        // Another attempt may already have settled the request; a later answer must not reopen it.
        if (d.Estado == EC::Confirmado || d.Estado == EC::Rejeitado)
            throw EDocumentoFiscal(QStringLiteral("Resultado terminal do cancelamento nao pode ser substituido"));
        // A final outcome must name this very event: key, environment, type and sequence, with the
        // XML kept as evidence. Other outcomes may lack these data and skip the test.
        if ((r.Tipo == rcConfirmado || r.Tipo == rcRejeitado) &&
            (r.Chave != d.ChaveOriginal || r.Ambiente != d.Ambiente || r.TipoEvento != TipoEventoCancelamentoSubstituicao ||
             r.Sequencia != d.Sequencia || r.XML.isEmpty()))
            throw EDocumentoFiscal(QStringLiteral("Retorno nao identifica o evento solicitado"));
        // Being told it was confirmed is not enough: code 135 with a 15-digit protocol and a valid
        // time passes, while the same answer without the time raises.
        if (r.Tipo == rcConfirmado &&
            ((r.CStat != 135 && r.CStat != 155) || !ProtocoloNumerico(r.Protocolo) || !r.RegistradoEm.isValid()))
            throw EDocumentoFiscal(QStringLiteral("Confirmacao sem protocolo e registro"));
        // A rejection is terminal, so it needs a code of 200 or more other than 573: 215 passes, 0
        // and 573 raise.
        if (r.Tipo == rcRejeitado && (r.CStat < 200 || r.CStat == 573))
            throw EDocumentoFiscal(QStringLiteral("Rejeicao exige retorno explicito"));
        // This outcome returns the request to PREPARADO, from where Iniciar sends again without
        // consulting the journal. Any trace of a response therefore rules it out, and a query can
        // never report it.
        if (r.Tipo == rcNaoEnviado &&
            (t->Texto("ACAO") != AcaoCancelar || r.CStat != 0 || !r.XML.isEmpty() || !r.Protocolo.isEmpty()))
            throw EDocumentoFiscal(QStringLiteral("Nao enviado exige falha local sem resposta"));
        // An invalid registration time is stored as null, which the repeat check above reads back
        // as absent.
        u.Executar(QStringLiteral("update TB_PDV_CANCEL_TENTATIVA set CONCLUIDA_EM = current_timestamp, RESULTADO = "
                                  ":R, XML_RETORNO = :X, CSTAT = :CSTAT, MENSAGEM = :M, CHAVE_RETORNO = :K, "
                                  "PROTOCOLO_RETORNO = :PROT, AMBIENTE_RETORNO = :A, TIPO_RETORNO = :TIPO, "
                                  "SEQUENCIA_RETORNO = :SEQ, REGISTRADO_EM = :EM where ID = :T"),
                   {{"R", resultado},
                    {"X", r.XML},
                    {"CSTAT", r.CStat},
                    {"M", r.Mensagem.left(1000)},
                    {"K", r.Chave},
                    {"PROT", r.Protocolo},
                    {"A", r.Ambiente},
                    {"TIPO", r.TipoEvento},
                    {"SEQ", r.Sequencia},
                    {"EM", r.RegistradoEm.isValid() ? TValor(r.RegistradoEm) : TValor()},
                    {"T", tentativa}});
        // Not sent goes back to PREPARADO with the same XML; any other result becomes the state
        // under its own name.
        u.Executar(QStringLiteral("update TB_PDV_CANCEL_SUBST set ESTADO = :E where ID_DOCUMENTO = :D"),
                   {{"E", r.Tipo == rcNaoEnviado ? QString(EC::Preparado) : resultado}, {"D", original}});
        // Only the original is cancelled, together with the request's state, so the two cannot
        // disagree after a commit.
        if (r.Tipo == rcConfirmado)
            u.Executar(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set ESTADO = 'CANCELADO' where ID = :D"),
                       {{"D", original}});
        PontoFalha("substituicao.retorno_escrito");
    });
}

// Only advises and writes nothing. A missing request, another pendency or a state other than
// TRANSMITINDO or DESCONHECIDO leaves the default, rcnConsultar.
TReenvioCancelamento TTentativasCancelamentoFireDAC::Reenvio(const TReservaFiscal& reserva, const QString& original) {
    TReenvioCancelamento reenvio = rcnConsultar;
    ExecutarComReservaFiscal(*FConexao, reserva, [&](TUnidadeTrabalho& u) {
        const TDadosCancelamentoSubstituicao d = Ler(u, original);
        if (d.IDPendencia == reserva.IDPendencia && (d.Estado == EC::Transmitindo || d.Estado == EC::Desconhecido))
            reenvio = DecidirReenvio(d, LerJornal(u, original, reserva.Versao));
    });
    return reenvio;
}

} // namespace Kestro::PDV::Fiscal
