/*
 * Stores cancellation requests and the journal of their attempts, and marks the fiscal document
 * cancelled once an answer proves it. A request goes from SOLICITADO to PREPARADO, is TRANSMITINDO
 * while an attempt is open, and ends confirmed, rejected or unknown; from unknown a new attempt
 * may start. Provar rebuilds a request from its row and checks its hashes and signatures before
 * anything is decided on it. Work that depends on the document locks sale, pendency, document and
 * request in that order, and checks again under the locks what it had read before them.
 */
#include "nfce/regularization/cancelamento/RegistroCancelamentoNFCeFireDAC.h"

#include <QUuid>
#include <cstdlib>

#include "foundation/core/Excecao.h"
#include "foundation/core/Hash.h"
#include "foundation/core/RelogioPrograma.h"
#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/CodigosUF.h"
#include "nfce/document/TextoXml.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Fiscal {

using namespace BancoDados;
using Vendas::TUnidadeTrabalho;
namespace E = EstadoCancelamentoNFCe;

namespace {

[[noreturn]] void Operacao(const QString& texto) { throw EInvalidOpException(texto); }
[[noreturn]] void Argumento(const QString& texto) { throw EArgumentException(texto); }

bool Digitos(const QString& t) { return NFe::EhSomenteDigitos(t); }

// The epoch and anything before it count as no date, so a zeroed timestamp cannot stand for a
// proven time.
bool Valida(const QDateTime& d) { return d.isValid() && d.toMSecsSinceEpoch() > 0; }
TValor Nulo() { return TValor(); }
TValor DataOuNulo(const QDateTime& d) { return Valida(d) ? TValor(d) : TValor(); }

QString NormalizarVenda(const QString& venda) {
    const QString t = venda.trimmed();
    if (t.isEmpty() || t.size() > 36)
        Argumento(QStringLiteral("Identificacao da venda invalida"));
    // Shorter ids pass trimmed but otherwise unchanged. One of 36 characters must be a UUID and
    // comes back in upper case without braces, so two spellings of the same id find the same sale.
    if (t.size() < 36)
        return t;
    const QUuid u = QUuid::fromString(t);
    if (u.isNull())
        Argumento(QStringLiteral("Identificacao da venda invalida"));
    return u.toString(QUuid::WithoutBraces).toUpper();
}

// Called first by the methods that must own their transaction: inside a caller's transaction, a
// later rollback could undo a record they had already reported as stored.
void ExigirSemTransacao(TConexao& c, const char* texto) {
    if (c.EmTransacao())
        Operacao(QString::fromLatin1(texto));
}

// Rebuilds the operator's command from the stored request, so that its signature can be compared
// with COMANDO_HASH or with that of a repeated command.
TSolicitacaoCancelamentoNFCe SolicitacaoDoPedido(const TPedidoCancelamentoNFCe& p) {
    TSolicitacaoCancelamentoNFCe s;
    s.ID = p.ID;
    s.IDDocumento = p.IDDocumento;
    s.Terminal = p.Terminal;
    s.Operador = p.Operador;
    s.Justificativa = p.Justificativa;
    return s;
}

bool EstadoConhecido(const QString& e) {
    return e == E::Solicitado || e == E::Preparado || e == E::Transmitindo || e == E::Desconhecido ||
           e == E::Confirmado || e == E::Rejeitado;
}

// The document, its pendency and sale as read together with the database time.
std::optional<TRegistro> LerContexto(TUnidadeTrabalho& u, const QString& documento) {
    // LIVRE is 1 when the pendency has no reservation or the reservation has run out. The
    // comparison uses the server's clock, so terminals with different clocks agree on it.
    return u.Registro(
        QStringLiteral("select D.ID_PENDENCIA, D.ESTADO, D.CSTAT, D.XML_AUTORIZADO, D.AUTORIZADO_EM, D.CHAVE, "
                       "D.PROTOCOLO, D.CNPJ, D.AMBIENTE, D.SERIE, D.NUMERO, D.TP_EMISSAO, D.CNF, D.EMISSAO, "
                       "P.ID_VENDA, P.ESTADO as P_ESTADO, case when P.RESERVADA_ATE is null or P.RESERVADA_ATE <= "
                       "current_timestamp then 1 else 0 end as LIVRE, V.TERMINAL, V.ESTADO as V_ESTADO "
                       "from TB_PDV_FISCAL_DOCUMENTO D join TB_PDV_FISCAL_PENDENCIA P "
                       "on P.ID = D.ID_PENDENCIA join TB_PDV_VENDA V on V.ID = P.ID_VENDA where D.ID = :D"),
        {{"D", documento}});
}

// The state text alone does not count: the document also needs status 100 or 150, its authorised
// XML and the time of authorisation.
bool Autorizado(const TRegistro& r) {
    const int cstat = r.Inteiro("CSTAT");
    return r.Texto("ESTADO") == u"AUTORIZADO" && (cstat == 100 || cstat == 150) &&
           !r.Texto("XML_AUTORIZADO").trimmed().isEmpty() && Valida(r.DataHora("AUTORIZADO_EM"));
}

// Another authorised document of the pendency, or an unfinished cancellation
// by substitution naming the document: both are regularised first.
void ExigirSemOutraRegularizacao(TUnidadeTrabalho& u, const QString& pendencia, const QString& documento,
                                 const QString& outraAutorizacao, const QString& substituicao) {
    if (u.Registro(QStringLiteral("select count(*) from TB_PDV_FISCAL_DOCUMENTO where ID_PENDENCIA = :P and ID <> "
                                  ":D and ESTADO = 'AUTORIZADO'"),
                   {{"P", pendencia}, {"D", documento}})
            ->Inteiro(0) != 0)
        Operacao(outraAutorizacao);
    // The document may play either part in a substitution, the note to be cancelled or the one
    // that replaces it, so both columns are searched.
    if (u.Registro(QStringLiteral("select count(*) from TB_PDV_CANCEL_SUBST where ESTADO <> 'CONFIRMADO' and "
                                  "(ID_DOCUMENTO = :D or ID_SUBSTITUTA = :D)"),
                   {{"D", documento}})
            ->Inteiro(0) != 0)
        Operacao(substituicao);
}

// Sale, pendency, document, request, in this order, without waiting.
void TravarContextoCancelamento(TUnidadeTrabalho& u, const QString& id) {
    const QString faltando = QStringLiteral("Contexto de cancelamento nao encontrado");
    // This first read takes no lock and only finds the ids, because locking has to begin at the
    // sale. Each row is compared with them once it is locked, since a link may have changed in
    // between.
    const auto c = u.Registro(QStringLiteral("select C.ID_VENDA, C.ID_DOCUMENTO, D.ID_PENDENCIA from "
                                             "TB_PDV_CANCEL_NFCE C join TB_PDV_FISCAL_DOCUMENTO D on D.ID = "
                                             "C.ID_DOCUMENTO where C.ID = :I"),
                              {{"I", id}});
    if (!c)
        Operacao(faltando);
    const QString venda = c->Texto("ID_VENDA"), documento = c->Texto("ID_DOCUMENTO"),
                  pendencia = c->Texto("ID_PENDENCIA");
    // Solicitar and Preparar take their locks in the same order. Another order in one of them
    // could leave two operations on one sale holding rows that the other needs.
    if (!u.Registro(QStringLiteral("select ID from TB_PDV_VENDA where ID = :V with lock"), {{"V", venda}}))
        Operacao(faltando);
    const auto p = u.Registro(QStringLiteral("select ID_VENDA from TB_PDV_FISCAL_PENDENCIA where ID = :P with lock"),
                              {{"P", pendencia}});
    if (!p)
        Operacao(faltando);
    if (p->Texto("ID_VENDA") != venda)
        Operacao(QStringLiteral("Pendencia pertence a outra venda"));
    const auto d = u.Registro(
        QStringLiteral("select ID_PENDENCIA from TB_PDV_FISCAL_DOCUMENTO where ID = :D with lock"), {{"D", documento}});
    if (!d)
        Operacao(faltando);
    if (d->Texto("ID_PENDENCIA") != pendencia)
        Operacao(QStringLiteral("Vinculo do documento alterado"));
    const auto r = u.Registro(
        QStringLiteral("select ID_VENDA, ID_DOCUMENTO from TB_PDV_CANCEL_NFCE where ID = :I with lock"), {{"I", id}});
    if (!r)
        Operacao(faltando);
    if (r->Texto("ID_VENDA") != venda || r->Texto("ID_DOCUMENTO") != documento)
        Operacao(QStringLiteral("Vinculo do pedido alterado"));
}

// Marks the document cancelled and closes its prints, in the caller's transaction.
void PublicarNoDocumentoFiscal(TUnidadeTrabalho& u, const TPedidoCancelamentoNFCe& p) {
    // Demands an open unit and a confirmed request, so that the cancelled document and the
    // request's decision are committed or rolled back together.
    if (!u.Ativa() || p.Estado != E::Confirmado)
        Operacao(QStringLiteral("Publicacao exige confirmacao na transacao fiscal"));
    const auto d = u.Registro(
        QStringLiteral("select D.ESTADO, D.CHAVE, D.CNPJ, D.AMBIENTE, D.PROTOCOLO, D.CSTAT, D.AUTORIZADO_EM, "
                       "D.XML_AUTORIZADO, P.ID_VENDA, V.TERMINAL from TB_PDV_FISCAL_DOCUMENTO D join "
                       "TB_PDV_FISCAL_PENDENCIA P on P.ID = D.ID_PENDENCIA join TB_PDV_VENDA V on V.ID = P.ID_VENDA "
                       "where D.ID = :D"),
        {{"D", p.IDDocumento}});
    const int cstat = d ? d->Inteiro("CSTAT") : 0;
    // CANCELADO is accepted beside AUTORIZADO because publication may run again for the same
    // request; the first update below then matches no row. The other fields tie the document to
    // the very authorisation that the request names.
    if (!d || d->Texto("ID_VENDA") != p.IDVenda || d->Inteiro("TERMINAL") != p.Terminal ||
        (d->Texto("ESTADO") != u"AUTORIZADO" && d->Texto("ESTADO") != u"CANCELADO") || d->Texto("CHAVE") != p.Chave ||
        d->Texto("CNPJ") != p.CNPJ || d->Inteiro("AMBIENTE") != p.Ambiente ||
        d->Texto("PROTOCOLO") != p.ProtocoloAutorizacao || (cstat != 100 && cstat != 150) ||
        !Valida(d->DataHora("AUTORIZADO_EM")) || d->Texto("XML_AUTORIZADO").trimmed().isEmpty())
        Operacao(QStringLiteral("Documento nao corresponde a autorizacao cancelada"));
    u.Executar(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set ESTADO = 'CANCELADO' where ID = :D and ESTADO <> "
                              "'CANCELADO'"),
               {{"D", p.IDDocumento}});
    // A print attempt still running ends as INCERTA and not as failed, because paper may already
    // have come out. Where the document has a confirmed print, its attempts are left alone.
    u.Executar(QStringLiteral("update TB_PDV_FISCAL_IMP_TENTATIVA T set ESTADO = 'INCERTA', FINALIZADA_EM = "
                              "current_timestamp, ULTIMO_ERRO = 'NFC-e cancelada durante impressao; verificar papel "
                              "emitido' where T.ID_DOCUMENTO = :D and T.ESTADO = 'INICIADA' and not exists (select 1 "
                              "from TB_PDV_FISCAL_IMPRESSAO I where I.ID_DOCUMENTO = T.ID_DOCUMENTO and I.ESTADO = "
                              "'CONFIRMADA')"),
               {{"D", p.IDDocumento}});
    // Prints already CONFIRMADA or CANCELADA are skipped, so a repeated publication neither raises
    // VERSAO nor moves CANCELADA_EM a second time.
    u.Executar(QStringLiteral("update TB_PDV_FISCAL_IMPRESSAO set ESTADO = 'CANCELADA', CANCELADA_EM = "
                              "current_timestamp, VERSAO = VERSAO + 1, RESERVADA_ATE = null, ULTIMO_ERRO = 'NFC-e "
                              "cancelada; fila de impressao encerrada' where ID_DOCUMENTO = :D and ESTADO not in "
                              "('CONFIRMADA', 'CANCELADA')"),
               {{"D", p.IDDocumento}});
}

// The request and attempt of an operation that reads an answer, normalised,
// on a connection without a transaction and with a reader.
std::pair<QString, QString> AlvoLeitura(TConexao& c, const QString& id, const QString& tentativa,
                                        const char* semTransacao, ILeitorRetornoCancelamentoNFCe* leitor) {
    std::pair<QString, QString> alvo{NormalizarIdentificacaoPedido(id), NormalizarIdentificacaoPedido(tentativa)};
    ExigirSemTransacao(c, semTransacao);
    if (!leitor)
        throw EArgumentNilException(QStringLiteral("Leitor"));
    return alvo;
}

// The request takes the classification, with the cancellation's protocol
// and registration time only when confirmed.
void GravarDecisaoPedido(TUnidadeTrabalho& u, const QString& id, const QString& resultado,
                         const TRetornoCancelamentoSubstituicao& r) {
    // The nulls are needed as much as the values: Provar refuses a request that is not confirmed
    // but has a cancellation protocol or time.
    const bool confirmado = resultado == E::Confirmado;
    u.Executar(QStringLiteral("update TB_PDV_CANCEL_NFCE set ESTADO = :E, PROTOCOLO_CANCELAMENTO = :P, CANCELADA_EM = "
                              ":C where ID = :I"),
               {{"E", resultado},
                {"P", confirmado ? TValor(r.Protocolo) : Nulo()},
                {"C", confirmado ? TValor(r.RegistradoEm) : Nulo()},
                {"I", id}});
}

// Copies the row without checking it; TentativasProvadas compares the XML and the hashes before it
// calls this.
TTentativaCancelamentoNFCe Tentativa(const TRegistro& r) {
    TTentativaCancelamentoNFCe t;
    t.ID = r.Texto("ID");
    t.Acao = r.Texto("ACAO");
    t.IniciadaEm = r.DataHora("INICIADA_EM");
    t.ReservadaAte = r.DataHora("RESERVADA_ATE");
    t.ConcluidaEm = r.DataHora("CONCLUIDA_EM");
    t.RecuperadaEm = r.DataHora("RECUPERADA_EM");
    t.Resultado = r.Texto("RESULTADO");
    t.XMLRetorno = r.Texto("XML_RETORNO");
    t.RetornoTardio = r.Texto("RETORNO_TARDIO");
    t.RetornoTardioEm = r.DataHora("RET_TARDIO_EM");
    t.ReconciliadaEm = r.DataHora("TARD_RECON_EM");
    t.ResultadoTardio = r.Texto("RESULTADO_TARDIO");
    return t;
}

// A late answer as the journal holds it, with the outcome of an earlier reconciliation if there
// was one. ReconciliarRetornoTardio reads it twice, first without and then with a lock, and
// compares the two.
struct TDiarioTardio {
    QString XML, Hash, Acao;
    QDateTime Reconciliada;
    QString ResultadoTardio;
};

// Gives the late answer of an attempt that recovery had closed. With travar the row stays locked
// until the unit ends, so what was compared is still true when the reconciliation is written.
TDiarioTardio ConferirDiarioTardio(TUnidadeTrabalho& u, const TPedidoCancelamentoNFCe& p, const QString& tentativa,
                                   bool travar) {
    const auto t = u.Registro(
        QStringLiteral("select ACAO, XML_ENVIADO, XML_ENV_HASH, RECUPERADA_EM, RETORNO_TARDIO, RET_TARDIO_HASH, "
                       "RET_TARDIO_EM, TARD_RECON_EM, RESULTADO_TARDIO from TB_PDV_CANCEL_NFCE_TENT where ID = :T and "
                       "ID_PEDIDO = :I") +
            (travar ? QStringLiteral(" with lock") : QString()),
        {{"T", tentativa}, {"I", p.ID}});
    // RETORNO_TARDIO itself is not tested, because a late answer may be empty. The hash column
    // tells that one was stored, since even an empty text has a hash.
    if (!t || t->Nulo("RECUPERADA_EM") || t->Nulo("RET_TARDIO_EM") || t->Nulo("RET_TARDIO_HASH"))
        Operacao(QStringLiteral("Tentativa nao possui resposta tardia recuperada"));
    TDiarioTardio d{t->Texto("RETORNO_TARDIO"), t->Texto("RET_TARDIO_HASH"), t->Texto("ACAO"),
                    t->DataHora("TARD_RECON_EM"), t->Texto("RESULTADO_TARDIO")};
    // The attempt must have sent exactly the prepared XML. Otherwise its answer would speak about
    // another event than the one the request now holds.
    if (t->Texto("XML_ENVIADO") != p.XMLPreparado || t->Texto("XML_ENV_HASH") != p.XMLHash ||
        Sha256Hex(d.XML) != d.Hash)
        Operacao(QStringLiteral("Diario tardio diverge da preparacao ou perdeu integridade"));
    return d;
}

TRetornoCancelamentoSubstituicao Ler(ILeitorRetornoCancelamentoNFCe& leitor, const TPedidoCancelamentoNFCe& p,
                                     const QString& xml, bool consulta, const char* alterou) {
    TRetornoCancelamentoSubstituicao r = leitor.Interpretar(p, xml, consulta);
    // The text that is stored or proven must be the text received, byte for byte in its hash. A
    // reader that trims or reformats r.XML is therefore refused.
    if (r.XML != xml)
        Operacao(QString::fromLatin1(alterou));
    return r;
}

// The request's attempts newest first (all of them for a limit below 1),
// each checked against the prepared XML and its stored hashes.
QList<TTentativaCancelamentoNFCe> TentativasProvadas(TUnidadeTrabalho& u, const TPedidoCancelamentoNFCe& p,
                                                     int limite) {
    // ID after INICIADA_EM keeps the order fixed when two attempts share a start time.
    // IniciarTentativa passes -1 to see the whole journal, because a cut list could hide an open
    // attempt.
    const auto linhas =
        limite < 1 ? u.Linhas(QStringLiteral("select * from TB_PDV_CANCEL_NFCE_TENT where ID_PEDIDO = :I order by "
                                             "INICIADA_EM desc, ID"),
                              {{"I", p.ID}})
                   : u.Linhas(QStringLiteral("select first (:L) * from TB_PDV_CANCEL_NFCE_TENT where ID_PEDIDO = :I "
                                             "order by INICIADA_EM desc, ID"),
                              {{"L", limite}, {"I", p.ID}});
    QList<TTentativaCancelamentoNFCe> tentativas;
    // One bad row fails the whole listing, so no caller decides on a journal that is only partly
    // proven.
    for (const TRegistro& r : linhas) {
        if (r.Texto("XML_ENVIADO") != p.XMLPreparado || r.Texto("XML_ENV_HASH") != p.XMLHash)
            Operacao(QStringLiteral("Historico diverge da preparacao"));
        // An open attempt has no answer hash yet, so this check waits for CONCLUIDA_EM. An attempt
        // closed by recovery passes it with the hash of the empty text.
        if (!r.Nulo("CONCLUIDA_EM") && Sha256Hex(r.Texto("XML_RETORNO")) != r.Texto("RETORNO_HASH"))
            Operacao(QStringLiteral("Retorno fiscal historico perdeu integridade"));
        if (!r.Nulo("RET_TARDIO_HASH") && Sha256Hex(r.Texto("RETORNO_TARDIO")) != r.Texto("RET_TARDIO_HASH"))
            Operacao(QStringLiteral("Retorno tardio perdeu integridade"));
        tentativas.append(Tentativa(r));
    }
    return tentativas;
}

} // namespace

// Turns the reader's result into the state to be stored, or raises when the result claims more
// than it proves. It writes nothing itself, so callers can use it both before and under their
// locks.
QString ClassificarRetornoCancelamento(const TPedidoCancelamentoNFCe& p, const TRetornoCancelamentoSubstituicao& r) {
    // Unknown leaves before the correlation, because an empty or unreadable answer has no key to
    // compare. A confirmation or rejection must name the request's key, environment, event type
    // and sequence.
    if (r.Tipo == rcDesconhecido)
        return QString(E::Desconhecido);
    if (r.XML.trimmed().isEmpty() || r.Chave != p.Chave || r.Ambiente != p.Ambiente ||
        r.TipoEvento != TipoEventoCancelamentoNFCe || r.Sequencia != p.Sequencia)
        Operacao(QStringLiteral("Retorno nao correlacionado ao evento"));
    if (r.Tipo == rcConfirmado) {
        // 135 is a registered event and 155 a cancellation accepted after the deadline. Either one
        // still needs the registration time and a protocol of 15 or 17 digits.
        if ((r.CStat != 135 && r.CStat != 155) || (r.Protocolo.size() != 15 && r.Protocolo.size() != 17) ||
            !Valida(r.RegistradoEm))
            Operacao(QStringLiteral("Confirmacao sem prova fiscal"));
        if (!Digitos(r.Protocolo))
            Operacao(QStringLiteral("Protocolo de cancelamento invalido"));
        return QString(E::Confirmado);
    }
    if (r.Tipo == rcRejeitado) {
        // 573 reports a duplicate event, so the cancellation may already be registered and must
        // not end as rejected. For example, a rejection with 501 passes, while one with 573 or 135
        // raises.
        if (r.CStat < 200 || r.CStat == 573)
            Operacao(QStringLiteral("Rejeicao invalida"));
        return QString(E::Rejeitado);
    }
    Operacao(QStringLiteral("Retorno sem decisao fiscal comprovada"));
}

TRegistroCancelamentoNFCeFireDAC::TRegistroCancelamentoNFCeFireDAC(
    std::shared_ptr<TConexao> conexao, std::shared_ptr<IValidadorPedidoCancelamentoNFCe> validador)
    : FConexao(std::move(conexao)), FValidador(std::move(validador)) {
    if (!FConexao || !FValidador)
        throw EArgumentNilException(QStringLiteral("Conexao e validador local"));
}

// Loads a request in the caller's unit and releases it only when state, prepared XML and
// signatures agree. Solicitar, Preparar, GravarConclusao and ReconciliarRetornoTardio call it
// again after writing, so a write that breaks one of these rules raises before the commit.
TPedidoCancelamentoNFCe TRegistroCancelamentoNFCeFireDAC::Provar(TUnidadeTrabalho& u, const QString& idBruto) {
    const QString id = NormalizarIdentificacaoPedido(idBruto);
    const auto r = u.Registro(QStringLiteral("select * from TB_PDV_CANCEL_NFCE where ID = :I"), {{"I", id}});
    if (!r)
        Argumento(QStringLiteral("Pedido de cancelamento nao encontrado"));
    TPedidoCancelamentoNFCe p;
    p.ID = r->Texto("ID");
    p.IDDocumento = r->Texto("ID_DOCUMENTO");
    p.IDVenda = r->Texto("ID_VENDA");
    p.Terminal = r->Inteiro("TERMINAL");
    p.Operador = r->Inteiro("OPERADOR");
    p.CNPJ = r->Texto("CNPJ");
    p.UF = r->Texto("UF");
    p.Ambiente = r->Inteiro("AMBIENTE");
    p.Chave = r->Texto("CHAVE");
    p.ProtocoloAutorizacao = r->Texto("PROTOCOLO_AUTORIZACAO");
    p.Sequencia = r->Inteiro("SEQUENCIA");
    p.DataEvento = r->DataHora("DATA_EVENTO");
    p.Justificativa = r->Texto("JUSTIFICATIVA");
    p.Hash = r->Texto("PEDIDO_HASH");
    p.Estado = r->Texto("ESTADO");
    p.CriadaEm = r->DataHora("CRIADA_EM");
    p.XMLPreparado = r->Texto("XML_PREPARADO");
    p.XMLHash = r->Texto("XML_HASH");
    p.PreparadaEm = r->DataHora("PREPARADA_EM");
    p.ProtocoloCancelamento = r->Texto("PROTOCOLO_CANCELAMENTO");
    p.CanceladaEm = r->DataHora("CANCELADA_EM");

    if (p.IDVenda.trimmed().isEmpty())
        Operacao(QStringLiteral("Cancelamento comercial sem identidade da venda"));
    // Protocol and cancellation time belong to the confirmed state alone: any other state must
    // have neither, and the confirmed one must have both.
    if (p.Estado != E::Confirmado) {
        if (!p.ProtocoloCancelamento.isEmpty() || !r->Nulo("CANCELADA_EM"))
            Operacao(QStringLiteral("Pedido nao confirmado possui protocolo de cancelamento"));
    } else if ((p.ProtocoloCancelamento.size() != 15 && p.ProtocoloCancelamento.size() != 17) ||
               !Valida(p.CanceladaEm)) {
        Operacao(QStringLiteral("Cancelamento confirmado sem protocolo ou data"));
    }
    // The same pairing holds for the preparation. In Solicitado the XML, its hash and its time
    // must all be absent; in any later state the XML must be there and still give the stored hash.
    if (p.Estado != E::Solicitado) {
        if (p.XMLPreparado.isEmpty() || !Valida(p.PreparadaEm) || Sha256Hex(p.XMLPreparado) != p.XMLHash)
            Operacao(QStringLiteral("XML de cancelamento persistido inconsistente"));
    } else if (!p.XMLPreparado.isEmpty() || !p.XMLHash.isEmpty() || !r->Nulo("PREPARADA_EM")) {
        Operacao(QStringLiteral("Pedido sem preparacao possui XML"));
    }
    // Two signatures are checked: COMANDO_HASH against the operator's command rebuilt from the
    // row, and PEDIDO_HASH against the request as a whole. A signed column changed directly in the
    // table makes the request unusable here.
    TSolicitacaoCancelamentoNFCe s = SolicitacaoDoPedido(p);
    s = s.Normalizado();
    s.Validar();
    FValidador->ValidarPedido(p);
    if (!EstadoConhecido(p.Estado) || r->Inteiro("TIPO_EVENTO") != TipoEventoCancelamentoNFCe ||
        p.Hash != p.Assinatura() || r->Texto("COMANDO_HASH") != s.Assinatura())
        Operacao(QStringLiteral("Pedido de cancelamento diverge do contexto persistido"));
    return p;
}

// The result is a picture taken without locks. Methods that go on to write load the request again
// with Provar once they hold its row.
TPedidoCancelamentoNFCe TRegistroCancelamentoNFCeFireDAC::Carregar(const QString& id) {
    TUnidadeTrabalho u(*FConexao, nullptr, TOpcoesTransacao::Leitura());
    return Provar(u, id);
}

// Registers the cancellation of one document, or returns the request already stored for it. The
// command may be repeated after a lost reply, since a matching repeat inserts nothing.
TPedidoCancelamentoNFCe TRegistroCancelamentoNFCeFireDAC::Solicitar(const TSolicitacaoCancelamentoNFCe& original) {
    TSolicitacaoCancelamentoNFCe s = original;
    s = s.Normalizado();
    s.Validar();
    if (s.IDDocumento.isEmpty())
        Argumento(QStringLiteral("Documento fiscal nao encontrado"));
    ExigirSemTransacao(*FConexao, "Solicitacao exige transacao propria");
    TUnidadeTrabalho u(*FConexao, nullptr);
    // Read without a lock, only to learn which sale and pendency to lock first. LerContexto reads
    // the link again later and a difference raises.
    const auto vinculo = u.Registro(QStringLiteral("select D.ID_PENDENCIA, P.ID_VENDA from TB_PDV_FISCAL_DOCUMENTO D "
                                                   "join TB_PDV_FISCAL_PENDENCIA P on P.ID = D.ID_PENDENCIA where "
                                                   "D.ID = :D"),
                                    {{"D", s.IDDocumento}});
    if (!vinculo)
        Argumento(QStringLiteral("Documento fiscal nao encontrado"));
    const QString pendencia = vinculo->Texto("ID_PENDENCIA"), venda = vinculo->Texto("ID_VENDA");
    if (!u.Registro(QStringLiteral("select ID from TB_PDV_VENDA where ID = :V with lock"), {{"V", venda}}))
        Operacao(QStringLiteral("Venda fiscal nao encontrada"));
    if (!u.Registro(QStringLiteral("select ID from TB_PDV_FISCAL_PENDENCIA where ID = :P with lock"),
                    {{"P", pendencia}}))
        Operacao(QStringLiteral("Pendencia fiscal nao encontrada"));
    if (!u.Registro(QStringLiteral("select ID from TB_PDV_FISCAL_DOCUMENTO where ID = :D with lock"),
                    {{"D", s.IDDocumento}}))
        Operacao(QStringLiteral("Documento fiscal desapareceu"));
    // Looked up by the request's id and then by the document, so both a repeated command and a new
    // command for the same document find the stored request.
    auto existente = u.Registro(QStringLiteral("select ID from TB_PDV_CANCEL_NFCE where ID = :I with lock"),
                                {{"I", s.ID}});
    if (!existente)
        existente = u.Registro(QStringLiteral("select ID from TB_PDV_CANCEL_NFCE where ID_DOCUMENTO = :D with lock"),
                               {{"D", s.IDDocumento}});
    if (existente) {
        const TPedidoCancelamentoNFCe p = Provar(u, existente->Texto("ID"));
        // The id is levelled before the comparison. A second command that differs only in its id
        // gets the stored request back; a difference in any other signed field raises and names
        // the existing request.
        TSolicitacaoCancelamentoNFCe mesma = s;
        mesma.ID = p.ID;
        TSolicitacaoCancelamentoNFCe gravada = SolicitacaoDoPedido(p);
        gravada = gravada.Normalizado();
        if (mesma.Assinatura() != gravada.Assinatura())
            Operacao(QStringLiteral("Documento ja possui pedido com outro contexto: ") + p.ID);
        u.Confirmar();
        return p;
    }
    // Read only now that sale, pendency and document are locked, so the states checked below hold
    // until the commit.
    const auto c = LerContexto(u, s.IDDocumento);
    if (!c || c->Texto("ID_PENDENCIA") != pendencia || c->Texto("ID_VENDA") != venda)
        Operacao(QStringLiteral("Vinculo fiscal alterado"));
    if (c->Inteiro("TERMINAL") != s.Terminal || c->Texto("V_ESTADO") != u"CONCLUIDA")
        Operacao(QStringLiteral("Venda nao concluida ou pertence a outro terminal"));
    // A pendency that is unfinished or still reserved may be in the hands of another process that
    // changes the document, so the cancellation has to wait.
    if (c->Texto("P_ESTADO") != u"CONCLUIDA" || c->Inteiro("LIVRE") != 1)
        Operacao(QStringLiteral("Regularize ou aguarde processamento fiscal antes do cancelamento"));
    if (!Autorizado(*c))
        Operacao(QStringLiteral("Documento nao possui autorizacao fiscal registrada"));
    TPedidoCancelamentoNFCe p;
    p.ID = s.ID;
    p.IDDocumento = s.IDDocumento;
    p.IDVenda = venda;
    p.Terminal = s.Terminal;
    p.Operador = s.Operador;
    p.CNPJ = c->Texto("CNPJ");
    p.Ambiente = c->Inteiro("AMBIENTE");
    p.Chave = c->Texto("CHAVE");
    p.ProtocoloAutorizacao = c->Texto("PROTOCOLO");
    // The state comes from the key and not from the configuration: a key beginning with 35 belongs
    // to SP.
    p.UF = NFe::CUFtoUF(p.Chave.left(2).toInt());
    // The insert below writes this 1 as a literal, so the two must stay equal or the stored row no
    // longer matches the signed request.
    p.Sequencia = 1;
    // The event's time is the program's clock (the state's), to the second; not the database server's.
    QDateTime agora = Kestro::Relogio::Agora();
    // 14:03:27.581 becomes 14:03:27. No fraction is left that signing and storing could round
    // differently, which would break the signature when the row is read back.
    agora.setTime(QTime(agora.time().hour(), agora.time().minute(), agora.time().second()));
    p.DataEvento = agora;
    p.Justificativa = s.Justificativa;
    p.Estado = QString(E::Solicitado);
    FValidador->ValidarPedido(p);
    const QString& k = p.Chave;
    // Checks the key against the document's own columns, with positions counted from zero. Series
    // 1, number 1234, emission type 1 and code 5678 must read 001 at 22, 000001234 at 25, 1 at 34
    // and 00005678 at 35.
    if (k.mid(22, 3) != QStringLiteral("%1").arg(c->Inteiro("SERIE"), 3, 10, QChar(u'0')) ||
        k.mid(25, 9) != QStringLiteral("%1").arg(c->Inteiro("NUMERO"), 9, 10, QChar(u'0')) ||
        k.mid(34, 1) != QString::number(c->Inteiro("TP_EMISSAO")) ||
        k.mid(35, 8) != QStringLiteral("%1").arg(c->Inteiro("CNF"), 8, 10, QChar(u'0')) ||
        !NFe::MesDaChaveConfere(k, c->DataHora("EMISSAO")))
        Operacao(QStringLiteral("Chave diverge da identidade do documento autorizado"));
    ExigirSemOutraRegularizacao(u, pendencia, p.IDDocumento, QStringLiteral("Venda possui outra autorizacao para regularizar"),
                                QStringLiteral("Documento possui cancelamento por substituicao em tratamento"));
    // Signed last, when every field of the request has its final value; a field changed after this
    // would make Provar refuse the row.
    p.Hash = p.Assinatura();
    // ESTADO and CRIADA_EM are not in the list and are left to the table. The Provar that follows
    // refuses the row if its state is not a known one.
    u.Executar(QStringLiteral("insert into TB_PDV_CANCEL_NFCE (ID, ID_DOCUMENTO, ID_VENDA, TERMINAL, OPERADOR, CNPJ, "
                              "UF, AMBIENTE, CHAVE, PROTOCOLO_AUTORIZACAO, SEQUENCIA, DATA_EVENTO, JUSTIFICATIVA, "
                              "COMANDO_HASH, PEDIDO_HASH) values (:I, :D, :V, :T, :O, :C, :UF, :A, :K, :PROT, 1, :DE, "
                              ":J, :CH, :PH)"),
               {{"I", p.ID},
                {"D", p.IDDocumento},
                {"V", p.IDVenda},
                {"T", p.Terminal},
                {"O", p.Operador},
                {"C", p.CNPJ},
                {"UF", p.UF},
                {"A", p.Ambiente},
                {"K", p.Chave},
                {"PROT", p.ProtocoloAutorizacao},
                {"DE", p.DataEvento},
                {"J", p.Justificativa},
                {"CH", s.Assinatura()},
                {"PH", p.Hash}});
    // Returns what the database holds and not what was built in memory, so a value that a column
    // cut or rounded shows up before the commit.
    const TPedidoCancelamentoNFCe gravado = Provar(u, p.ID);
    u.Confirmar();
    return gravado;
}

// Finds the sale's request for one terminal. A sale without one gives an empty request, which
// callers recognise by its empty ID; a sale of another terminal raises as not found.
TPedidoCancelamentoNFCe TRegistroCancelamentoNFCeFireDAC::PorVenda(const QString& vendaBruta, int terminal) {
    const QString venda = NormalizarVenda(vendaBruta);
    if (terminal < 1 || terminal > 32767)
        Argumento(QStringLiteral("Terminal invalido"));
    TUnidadeTrabalho u(*FConexao, nullptr, TOpcoesTransacao::Leitura());
    const auto v = u.Registro(QStringLiteral("select TERMINAL from TB_PDV_VENDA where ID = :V"), {{"V", venda}});
    if (!v || v->Inteiro("TERMINAL") != terminal)
        Argumento(QStringLiteral("Venda nao encontrada neste terminal"));
    const auto pedidos =
        u.Linhas(QStringLiteral("select ID from TB_PDV_CANCEL_NFCE where ID_VENDA = :V"), {{"V", venda}});
    if (pedidos.isEmpty())
        return {};
    // Several requests for one sale are not resolved by taking the newest or the first: the call
    // raises and leaves the choice to a person.
    if (pedidos.size() > 1)
        Operacao(QStringLiteral("Venda possui varios pedidos fiscais de cancelamento; requer analise"));
    const TPedidoCancelamentoNFCe p = Provar(u, pedidos.front().Texto("ID"));
    if (p.IDVenda != venda || p.Terminal != terminal)
        Operacao(QStringLiteral("Pedido diverge da venda/terminal"));
    return p;
}

TPedidoCancelamentoNFCe TRegistroCancelamentoNFCeFireDAC::SolicitarPorVenda(
    const QString& vendaBruta, const TSolicitacaoCancelamentoNFCe& original) {
    TSolicitacaoCancelamentoNFCe s = original;
    s = s.Normalizado();
    if (!s.IDDocumento.isEmpty())
        Argumento(QStringLiteral("Solicitacao por venda resolve o documento no banco"));
    ExigirSemTransacao(*FConexao, "Solicitacao exige transacao propria");
    const QString venda = NormalizarVenda(vendaBruta);
    const TPedidoCancelamentoNFCe existente = PorVenda(venda, s.Terminal);
    // An existing request supplies its own document. Without this a repeat would fail once the
    // document is CANCELADO, because the search below finds only AUTORIZADO ones.
    if (!existente.ID.isEmpty()) {
        s.IDDocumento = existente.IDDocumento;
    } else {
        TUnidadeTrabalho u(*FConexao, nullptr, TOpcoesTransacao::Leitura());
        const auto docs = u.Linhas(
            QStringLiteral("select D.ID from TB_PDV_FISCAL_DOCUMENTO D join TB_PDV_FISCAL_PENDENCIA P on P.ID = "
                           "D.ID_PENDENCIA join TB_PDV_VENDA V on V.ID = P.ID_VENDA where P.ID_VENDA = :V and "
                           "V.TERMINAL = :T and V.ESTADO = 'CONCLUIDA' and D.ESTADO = 'AUTORIZADO'"),
            {{"V", venda}, {"T", s.Terminal}});
        // Exactly one authorised document is needed. None means the sale still has fiscal work to
        // finish, and two would leave open which one the operator meant.
        if (docs.isEmpty())
            Operacao(QStringLiteral("Venda sem documento autorizado; retome ou regularize a pendencia fiscal"));
        if (docs.size() > 1)
            Operacao(QStringLiteral("Venda possui mais de uma autorizacao; regularize antes de cancelar"));
        s.IDDocumento = docs.front().Texto("ID");
    }
    // The search held no lock and its unit has ended, so Solicitar locks the rows and checks the
    // whole context again.
    return Solicitar(s);
}

QList<TPedidoCancelamentoNFCe> TRegistroCancelamentoNFCeFireDAC::Listar(int terminal, bool somentePendentes,
                                                                        int limite) {
    if (terminal < 1 || terminal > 32767 || limite < 1 || limite > 500)
        Argumento(QStringLiteral("Filtro de cancelamentos invalido"));
    TUnidadeTrabalho u(*FConexao, nullptr, TOpcoesTransacao::Leitura());
    // With P = 0 all requests of the terminal are listed. With P = 1 a request drops out only when
    // it is CONFIRMADO, its sale is CANCELADA and its commercial record has a completion time. A
    // confirmed request whose sale is still CONCLUIDA therefore stays listed. The oldest come
    // first, so the limit cuts off the newest.
    const auto ids = u.Linhas(
        QStringLiteral("select first (:L) C.ID from TB_PDV_CANCEL_NFCE C join TB_PDV_VENDA V on V.ID = C.ID_VENDA "
                       "where C.TERMINAL = :T and V.TERMINAL = :T and (:P = 0 or C.ESTADO <> 'CONFIRMADO' or "
                       "V.ESTADO <> 'CANCELADA' or not exists (select 1 from TB_PDV_CANCEL_COMERCIAL M where "
                       "M.ID_PEDIDO = C.ID and M.CONCLUIDA_EM is not null)) order by C.CRIADA_EM, C.ID"),
        {{"L", limite}, {"T", terminal}, {"P", somentePendentes ? 1 : 0}});
    QList<TPedidoCancelamentoNFCe> pedidos;
    // A single request that fails Provar stops the whole list with its exception; none is left out
    // silently.
    for (const TRegistro& r : ids)
        pedidos.append(Provar(u, r.Texto("ID")));
    return pedidos;
}

// Stores the event's XML and moves the request to PREPARADO. The gateway judges the XML before any
// row is locked, so its work does not hold up others; the price is that the request must be proven
// again under the locks.
TPedidoCancelamentoNFCe TRegistroCancelamentoNFCeFireDAC::Preparar(const QString& idBruto, const QString& xml,
                                                                   IGatewayCancelamentoNFCe* validador) {
    if (!validador)
        throw EArgumentNilException(QStringLiteral("Validador"));
    ExigirSemTransacao(*FConexao, "Preparacao exige transacao propria");
    const TPedidoCancelamentoNFCe antes = Carregar(idBruto);
    if (xml.trimmed().isEmpty())
        Argumento(QStringLiteral("XML preparado vazio"));
    // A repeat with the same XML changes nothing but is still validated. Another XML is refused,
    // since attempts and answers are tied to the first one by its hash.
    if (antes.Estado == E::Preparado) {
        if (antes.XMLPreparado != xml)
            Operacao(QStringLiteral("Pedido ja preparado com outro XML"));
        validador->Validar(antes);
        return antes;
    }
    // The validator gets a copy that already looks prepared. Its XMLHash and PreparadaEm are not
    // filled in, as the update below sets them in the row.
    TPedidoCancelamentoNFCe candidato = antes;
    candidato.Estado = QString(E::Preparado);
    candidato.XMLPreparado = xml;
    validador->Validar(candidato);

    TUnidadeTrabalho u(*FConexao, nullptr);
    const QString faltando = QStringLiteral("Contexto fiscal nao encontrado");
    if (!u.Registro(QStringLiteral("select ID from TB_PDV_VENDA where ID = :V with lock"), {{"V", antes.IDVenda}}))
        Operacao(faltando);
    // Read without a lock, because the pendency has to be locked before the document and its id is
    // known only from here. The context read further down compares the link again.
    const auto doc = u.Registro(QStringLiteral("select ID_PENDENCIA from TB_PDV_FISCAL_DOCUMENTO where ID = :D"),
                                {{"D", antes.IDDocumento}});
    if (!doc)
        Operacao(faltando);
    const QString pendencia = doc->Texto("ID_PENDENCIA");
    if (!u.Registro(QStringLiteral("select ID from TB_PDV_FISCAL_PENDENCIA where ID = :P with lock"),
                    {{"P", pendencia}}) ||
        !u.Registro(QStringLiteral("select ID from TB_PDV_FISCAL_DOCUMENTO where ID = :D with lock"),
                    {{"D", antes.IDDocumento}}) ||
        !u.Registro(QStringLiteral("select ID from TB_PDV_CANCEL_NFCE where ID = :I with lock"), {{"I", antes.ID}}))
        Operacao(faltando);
    TPedidoCancelamentoNFCe p = Provar(u, antes.ID);
    // The gateway's verdict was about the request loaded earlier. If the signature differs now,
    // that verdict does not cover this request.
    if (p.Hash != antes.Hash)
        Operacao(QStringLiteral("Pedido alterado durante validacao"));
    if (p.Estado != E::Preparado) {
        const auto c = LerContexto(u, p.IDDocumento);
        if (!c || c->Texto("ID_VENDA") != p.IDVenda || c->Texto("ID_PENDENCIA") != pendencia ||
            c->Inteiro("TERMINAL") != p.Terminal || c->Texto("V_ESTADO") != u"CONCLUIDA" ||
            c->Texto("P_ESTADO") != u"CONCLUIDA" || !Autorizado(*c) || c->Texto("CHAVE") != p.Chave ||
            c->Texto("PROTOCOLO") != p.ProtocoloAutorizacao || c->Texto("CNPJ") != p.CNPJ ||
            c->Inteiro("AMBIENTE") != p.Ambiente || c->Inteiro("LIVRE") != 1)
            Operacao(QStringLiteral("Autorizacao ou venda alterada antes de preparar cancelamento"));
        ExigirSemOutraRegularizacao(u, pendencia, p.IDDocumento, QStringLiteral("Outra autorizacao exige regularizacao"),
                                    QStringLiteral("Substituicao fiscal em tratamento"));
        // The state in the where clause admits only a SOLICITADO request. One that is
        // TRANSMITINDO, or already has an outcome, updates no row, and the count other than 1
        // raises.
        if (u.Executar(QStringLiteral("update TB_PDV_CANCEL_NFCE set ESTADO = 'PREPARADO', XML_PREPARADO = :X, "
                                      "XML_HASH = :H, PREPARADA_EM = current_timestamp where ID = :I and ESTADO = "
                                      "'SOLICITADO'"),
                       {{"X", xml}, {"H", Sha256Hex(xml)}, {"I", p.ID}}) != 1)
            Operacao(QStringLiteral("Preparacao concorrente"));
        p = Provar(u, p.ID);
    } else if (p.XMLPreparado != xml) {
        // Another call prepared the request between the first load and the lock. With the same XML
        // its result is simply returned; with another one the first stays.
        Operacao(QStringLiteral("Outra preparacao foi persistida"));
    }
    u.Confirmar();
    return p;
}

// Opens an attempt and moves the request to TRANSMITINDO in one commit. True lets the caller go to
// the network; false says that this attempt was recorded by an earlier call and must not be sent
// again.
bool TRegistroCancelamentoNFCeFireDAC::IniciarTentativa(const QString& idBruto, const QString& tentativaBruta,
                                                        const QString& acao, int segundos) {
    const QString id = NormalizarIdentificacaoPedido(idBruto);
    const QString tentativa = NormalizarIdentificacaoPedido(tentativaBruta);
    // A reservation lasts between 30 seconds and one hour. If it were shorter than the network
    // call, recovery could close an attempt whose answer is still on its way.
    if ((acao != AcaoEnvioCancelamento && acao != AcaoConsultaCancelamento) || segundos < 30 || segundos > 3600)
        Argumento(QStringLiteral("Acao ou prazo invalido"));
    ExigirSemTransacao(*FConexao, "Tentativa exige transacao propria");
    TUnidadeTrabalho u(*FConexao, nullptr);
    // This lock puts the attempts of one request in a queue: without it two calls could both find
    // the journal without an open attempt and both insert one.
    if (!u.Registro(QStringLiteral("select ID from TB_PDV_CANCEL_NFCE where ID = :I with lock"), {{"I", id}}))
        Argumento(QStringLiteral("Pedido nao encontrado"));
    const TPedidoCancelamentoNFCe p = Provar(u, id);
    if (const auto t = u.Registro(QStringLiteral("select ID_PEDIDO, ACAO from TB_PDV_CANCEL_NFCE_TENT where ID = :T"),
                                  {{"T", tentativa}})) {
        // The same id for the same request and action is a repeat and gives false; the same id
        // used for another request or action raises.
        if (t->Texto("ID_PEDIDO") == id && t->Texto("ACAO") == acao) {
            u.Confirmar();
            return false;
        }
        Operacao(QStringLiteral("Tentativa pertence a outro contexto"));
    }
    const QList<TTentativaCancelamentoNFCe> jornal = TentativasProvadas(u, p, -1);
    // A second send goes out only on the journal's proof that the first never arrived.
    const bool reenvio =
        p.Estado == E::Desconhecido && acao == AcaoEnvioCancelamento && PodeReenviarCancelamentoNFCe(p, jornal);
    // Three openings are allowed: a send from Preparado, a query from Desconhecido, and a send
    // from Desconhecido when the journal permits it. A confirmed or rejected request opens no
    // further attempt.
    if (!((p.Estado == E::Preparado && acao == AcaoEnvioCancelamento) || reenvio ||
          (p.Estado == E::Desconhecido && acao == AcaoConsultaCancelamento)))
        Operacao(QStringLiteral("Estado exige envio inicial ou consulta do resultado desconhecido"));
    // At most one attempt may be open, because its conclusion decides the state of the whole
    // request.
    for (const TTentativaCancelamentoNFCe& t : jornal)
        if (!t.ConcluidaEm.isValid())
            Operacao(QStringLiteral("Outra tentativa ainda ativa"));
    // The prepared XML and its hash are copied into the attempt. Conclusion, listing and
    // confirmation compare this copy with the request, so an answer stays tied to what was sent.
    u.Executar(QStringLiteral("insert into TB_PDV_CANCEL_NFCE_TENT (ID, ID_PEDIDO, ACAO, XML_ENVIADO, XML_ENV_HASH, "
                              "RESERVADA_ATE) values (:T, :I, :A, :X, :H, dateadd(:S second to current_timestamp))"),
               {{"T", tentativa}, {"I", id}, {"A", acao}, {"X", p.XMLPreparado}, {"H", p.XMLHash}, {"S", segundos}});
    u.Executar(QStringLiteral("update TB_PDV_CANCEL_NFCE set ESTADO = 'TRANSMITINDO' where ID = :I"), {{"I", id}});
    u.Confirmar();
    return true;
}

// Stores the answer to an attempt. The reader works before the locks are taken, and
// GravarConclusao then classifies its result against the request as proven under them.
TPedidoCancelamentoNFCe TRegistroCancelamentoNFCeFireDAC::ConcluirTentativa(const QString& idBruto,
                                                                            const QString& tentativaBruta,
                                                                            const QString& xml,
                                                                            ILeitorRetornoCancelamentoNFCe* leitor) {
    const auto [id, tentativa] = AlvoLeitura(*FConexao, idBruto, tentativaBruta, "Conclusao exige transacao propria", leitor);
    const TPedidoCancelamentoNFCe p = Carregar(id);
    QString acao;
    {
        TUnidadeTrabalho u(*FConexao, nullptr, TOpcoesTransacao::Leitura());
        const auto t = u.Registro(
            QStringLiteral("select ACAO from TB_PDV_CANCEL_NFCE_TENT where ID = :T and ID_PEDIDO = :I"),
            {{"T", tentativa}, {"I", id}});
        if (!t)
            Argumento(QStringLiteral("Tentativa nao pertence ao pedido"));
        // The action comes from the journal and not from the caller. It tells the reader whether
        // the text answers a query or a send.
        acao = t->Texto("ACAO");
    }
    const TRetornoCancelamentoSubstituicao r =
        Ler(*leitor, p, xml, acao == AcaoConsultaCancelamento, "Leitor alterou a prova fiscal");
    return GravarConclusao(id, tentativa, false, r);
}

// Closes an attempt nobody will finish by concluding it with an empty result, which leaves the
// outcome unknown. While the reservation still runs, GravarConclusao returns the request
// unchanged.
TPedidoCancelamentoNFCe TRegistroCancelamentoNFCeFireDAC::RecuperarTentativa(const QString& idBruto,
                                                                             const QString& tentativaBruta) {
    return GravarConclusao(NormalizarIdentificacaoPedido(idBruto), NormalizarIdentificacaoPedido(tentativaBruta), true,
                           TRetornoCancelamentoSubstituicao());
}

// Call it only when no other process of the terminal is at work: it ends the reservation of every
// open attempt there, including one that is still waiting for the authority. An answer that came
// after that would be filed as late.
int TRegistroCancelamentoNFCeFireDAC::RecuperarTentativasInstanciaAnterior(int terminal) {
    ExigirSemTransacao(*FConexao, "Recuperacao exige transacao propria");
    QList<std::pair<QString, QString>> abertas;
    {
        // The dead copy's reservations end now; the conclusion below is the recovery's own.
        TUnidadeTrabalho u(*FConexao, nullptr);
        // The select and the update share this condition, so the reservations that are cut belong
        // to the attempts collected in the list.
        const QString destas = QStringLiteral(
            "T.CONCLUIDA_EM is null and exists (select 1 from TB_PDV_CANCEL_NFCE C where C.ID = T.ID_PEDIDO and "
            "C.TERMINAL = :T)");
        for (const TRegistro& r :
             u.Linhas(QStringLiteral("select T.ID_PEDIDO, T.ID from TB_PDV_CANCEL_NFCE_TENT T where ") + destas +
                          QStringLiteral(" with lock"),
                      {{"T", terminal}}))
            abertas.append({r.Texto("ID_PEDIDO"), r.Texto("ID")});
        // The new limit is the current time, which GravarConclusao already takes as expired
        // because it compares with <=. Reservations that had run out keep their old limit.
        u.Executar(QStringLiteral("update TB_PDV_CANCEL_NFCE_TENT T set T.RESERVADA_ATE = current_timestamp where "
                                  "T.RESERVADA_ATE > current_timestamp and ") +
                       destas,
                   {{"T", terminal}});
        // Committed before the loop, because each recovery insists on a transaction of its own and
        // needs these row locks released.
        u.Confirmar();
    }
    // Each attempt is settled by itself. If one raises, those before it stay concluded, and the
    // rest stay open with an expired reservation for a later step to pick up.
    for (const auto& [pedido, tentativa] : abertas)
        (void)RecuperarTentativa(pedido, tentativa);
    return int(abertas.size());
}

// Closes an open attempt and passes its outcome to the request and, when confirmed, to the
// document, all in one commit. For an attempt already closed it accepts the same answer again,
// files a late one or raises.
TPedidoCancelamentoNFCe TRegistroCancelamentoNFCeFireDAC::GravarConclusao(const QString& id, const QString& tentativa,
                                                                          bool recuperacao,
                                                                          const TRetornoCancelamentoSubstituicao& r) {
    const QString hash = Sha256Hex(r.XML);
    ExigirSemTransacao(*FConexao, "Conclusao exige transacao propria");
    TUnidadeTrabalho u(*FConexao, nullptr);
    TravarContextoCancelamento(u, id);
    TPedidoCancelamentoNFCe p = Provar(u, id);
    // EXPIRADA is worked out by the server, whose clock also set the reservation, so the
    // terminal's clock plays no part.
    const auto t = u.Registro(
        QStringLiteral("select XML_ENVIADO, XML_ENV_HASH, CONCLUIDA_EM, RECUPERADA_EM, XML_RETORNO, RETORNO_HASH, "
                       "RETORNO_TARDIO, RET_TARDIO_HASH, case when RESERVADA_ATE <= current_timestamp then 1 else 0 "
                       "end as EXPIRADA from TB_PDV_CANCEL_NFCE_TENT where ID = :T and ID_PEDIDO = :I with lock"),
        {{"T", tentativa}, {"I", id}});
    if (!t)
        Argumento(QStringLiteral("Tentativa nao pertence ao pedido"));
    if (t->Texto("XML_ENVIADO") != p.XMLPreparado || t->Texto("XML_ENV_HASH") != p.XMLHash)
        Operacao(QStringLiteral("Tentativa diverge do XML preparado"));
    if (t->Nulo("CONCLUIDA_EM")) {
        // Only recovery has to wait for the reservation to end. A real answer is accepted even
        // after that moment, as long as recovery has not closed the attempt first.
        if (recuperacao && t->Inteiro("EXPIRADA") != 1) {
            u.Confirmar();
            return p;
        }
        if (p.Estado != E::Transmitindo)
            Operacao(QStringLiteral("Pedido nao possui tentativa ativa"));
        // A result without proof raises here, before anything is written. The attempt stays open
        // and recovery can close it once its reservation ends.
        const QString resultado = ClassificarRetornoCancelamento(p, r);
        const bool confirmado = resultado == E::Confirmado;
        // RECUPERADA_EM stays null unless REC is 1, and that mark is what later lets an answer in
        // as late. The cut to 17 characters never touches a confirmed protocol, since
        // classification admits only 15 or 17 digits there.
        u.Executar(QStringLiteral("update TB_PDV_CANCEL_NFCE_TENT set CONCLUIDA_EM = current_timestamp, RECUPERADA_EM "
                                  "= case when :REC = 1 then current_timestamp end, RESULTADO = :R, XML_RETORNO = :X, "
                                  "RETORNO_HASH = :H, CSTAT = :C, PROTOCOLO = :P, REGISTRADO_EM = :E where ID = :T"),
                   {{"REC", recuperacao ? 1 : 0},
                    {"R", resultado},
                    {"X", r.XML},
                    {"H", hash},
                    {"C", r.CStat},
                    {"P", r.Protocolo.left(17)},
                    {"E", DataOuNulo(r.RegistradoEm)},
                    {"T", tentativa}});
        GravarDecisaoPedido(u, id, resultado, r);
        // Loaded again so that the publication below receives the confirmed state and protocol as
        // just written, and not the request from before the decision.
        p = Provar(u, id);
        if (confirmado)
            PublicarNoDocumentoFiscal(u, p);
        u.Confirmar();
        return p;
    }
    // Recovery has nothing to do on a closed attempt. Suppose recovery closes one after 120
    // seconds and its answer comes at 130: RECUPERADA_EM is set and RET_TARDIO_HASH is null, so
    // the text is stored as late. The same text once more changes nothing, while a different one
    // raises.
    if (!recuperacao) {
        if (t->Nulo("RECUPERADA_EM")) {
            // The attempt was closed by its own answer. A second delivery of that answer is
            // accepted, but another text is refused because the request's state rests on the
            // first.
            if (t->Texto("RETORNO_HASH") != hash || t->Texto("XML_RETORNO") != r.XML)
                Operacao(QStringLiteral("Tentativa ja concluida com outro retorno"));
        } else if (t->Nulo("RET_TARDIO_HASH")) {
            // Concluded by recovery: the answer is late and waits for reconciliation.
            u.Executar(QStringLiteral("update TB_PDV_CANCEL_NFCE_TENT set RETORNO_TARDIO = :X, RET_TARDIO_HASH = :H, "
                                      "RET_TARDIO_EM = current_timestamp where ID = :T"),
                       {{"X", r.XML}, {"H", hash}, {"T", tentativa}});
        } else if (t->Texto("RET_TARDIO_HASH") != hash || t->Texto("RETORNO_TARDIO") != r.XML) {
            Operacao(QStringLiteral("Resposta tardia ja registrada com outro conteudo"));
        }
    }
    // A late answer is only filed here and the request comes back with its state unchanged;
    // ReconciliarRetornoTardio decides what the answer means.
    u.Confirmar();
    return p;
}

// Lets a late answer decide the request after all. It reads and classifies the answer without
// locks, then locks the context, proves request and journal again, and writes only if both are
// still what the reader saw.
TPedidoCancelamentoNFCe TRegistroCancelamentoNFCeFireDAC::ReconciliarRetornoTardio(
    const QString& idBruto, const QString& tentativaBruta, ILeitorRetornoCancelamentoNFCe* leitor) {
    const auto [id, tentativa] =
        AlvoLeitura(*FConexao, idBruto, tentativaBruta, "Reconciliacao exige transacao propria", leitor);
    const TPedidoCancelamentoNFCe lido = Carregar(id);
    TDiarioTardio diario;
    {
        TUnidadeTrabalho u(*FConexao, nullptr, TOpcoesTransacao::Leitura());
        diario = ConferirDiarioTardio(u, lido, tentativa, false);
    }
    const TRetornoCancelamentoSubstituicao r =
        Ler(*leitor, lido, diario.XML, diario.Acao == AcaoConsultaCancelamento, "Leitor alterou a prova tardia");
    const QString resultado = ClassificarRetornoCancelamento(lido, r);
    // An answer that proves nothing is not marked as reconciled. The request stays as it is, and a
    // later step of the processor tries the same answer again.
    if (resultado == E::Desconhecido)
        return lido;
    TUnidadeTrabalho u(*FConexao, nullptr);
    TravarContextoCancelamento(u, id);
    TPedidoCancelamentoNFCe p = Provar(u, id);
    if (p.Hash != lido.Hash || p.XMLHash != lido.XMLHash || p.XMLPreparado != lido.XMLPreparado)
        Operacao(QStringLiteral("Pedido alterado durante leitura da prova tardia"));
    const TDiarioTardio travado = ConferirDiarioTardio(u, p, tentativa, true);
    if (travado.Hash != diario.Hash || travado.XML != diario.XML || travado.Acao != diario.Acao)
        Operacao(QStringLiteral("Diario tardio alterado durante validacao"));
    // Another call reconciled this answer first. The repeat passes only when it reaches the same
    // result.
    if (Valida(travado.Reconciliada)) {
        if (travado.ResultadoTardio != resultado)
            Operacao(QStringLiteral("Reconciliacao anterior diverge da prova"));
        u.Confirmar();
        return p;
    }
    // The conclusion of an open attempt demands the state Transmitindo, so a decision written now
    // would make that conclusion fail.
    const bool aberta = u.Registro(QStringLiteral("select count(*) from TB_PDV_CANCEL_NFCE_TENT where ID_PEDIDO = :I "
                                                  "and CONCLUIDA_EM is null"),
                                   {{"I", id}})
                            ->Inteiro(0) != 0;
    if (aberta || p.Estado == E::Transmitindo) {
        // Reconciled by a later run, once the open attempt is settled.
        u.Confirmar();
        return p;
    }
    if (p.Estado != E::Desconhecido && p.Estado != E::Confirmado && p.Estado != E::Rejeitado)
        Operacao(QStringLiteral("Pedido nao permite reconciliacao"));
    const bool confirmado = resultado == E::Confirmado;
    // A stored confirmation is final: a late rejection is then noted on the attempt only, and a
    // late confirmation must carry the same protocol. From Desconhecido or Rejeitado the late
    // answer sets the new state, so a rejected request can still become confirmed.
    if (p.Estado != E::Confirmado) {
        GravarDecisaoPedido(u, id, resultado, r);
    } else if (confirmado && r.Protocolo != p.ProtocoloCancelamento) {
        Operacao(QStringLiteral("Protocolo tardio diverge da confirmacao existente"));
    }
    u.Executar(QStringLiteral("update TB_PDV_CANCEL_NFCE_TENT set TARD_RECON_EM = current_timestamp, "
                              "RESULTADO_TARDIO = :R where ID = :T"),
               {{"R", resultado}, {"T", tentativa}});
    p = Provar(u, id);
    // Asks for the request's state and not for this answer's result. A late rejection beside an
    // earlier confirmation thus publishes again, which the publication accepts for a document
    // already CANCELADO.
    if (p.Estado == E::Confirmado)
        PublicarNoDocumentoFiscal(u, p);
    u.Confirmar();
    return p;
}

QList<TTentativaCancelamentoNFCe> TRegistroCancelamentoNFCeFireDAC::ListarTentativas(const QString& id, int limite) {
    if (limite < 1 || limite > 500)
        Argumento(QStringLiteral("Limite invalido"));
    TUnidadeTrabalho u(*FConexao, nullptr, TOpcoesTransacao::Leitura());
    // The request is proven in the same unit as its journal, because its XML and hash are the
    // measure for each attempt.
    return TentativasProvadas(u, Provar(u, id), limite);
}

// Finds the stored answer behind a confirmed request and has the reader interpret it anew, so the
// confirmation rests on the text and not on the state column. Every attempt marked as confirming
// must pass, including those after the match.
TConfirmacaoCancelamentoNFCe TRegistroCancelamentoNFCeFireDAC::Confirmacao(TUnidadeTrabalho& u, const QString& id,
                                                                           ILeitorRetornoCancelamentoNFCe& leitor) {
    const TPedidoCancelamentoNFCe p = Provar(u, id);
    if (p.Estado != E::Confirmado)
        Operacao(QStringLiteral("Cancelamento fiscal ainda nao confirmado"));
    // Oldest first, and both ways of confirming are selected: by the attempt's own answer or by a
    // reconciled late one.
    const auto linhas = u.Linhas(QStringLiteral("select * from TB_PDV_CANCEL_NFCE_TENT where ID_PEDIDO = :I and "
                                                "(RESULTADO = 'CONFIRMADO' or RESULTADO_TARDIO = 'CONFIRMADO') order "
                                                "by INICIADA_EM, ID"),
                                 {{"I", p.ID}});
    TConfirmacaoCancelamentoNFCe c;
    bool achada = false;
    for (const TRegistro& t : linhas) {
        if (t.Texto("XML_ENVIADO") != p.XMLPreparado || t.Texto("XML_ENV_HASH") != p.XMLHash ||
            t.Nulo("CONCLUIDA_EM"))
            Operacao(QStringLiteral("Tentativa de confirmacao diverge da preparacao"));
        // A row without a confirmed RESULTADO was selected for its RESULTADO_TARDIO. Its proof is
        // the late text, which counts only if recovery and reconciliation are both recorded.
        const bool tardia = t.Texto("RESULTADO") != E::Confirmado;
        if (tardia && (t.Nulo("RECUPERADA_EM") || t.Nulo("TARD_RECON_EM")))
            Operacao(QStringLiteral("Resposta tardia nao possui reconciliacao comprovada"));
        const QString prova = t.Texto(tardia ? "RETORNO_TARDIO" : "XML_RETORNO");
        const QString hash = t.Texto(tardia ? "RET_TARDIO_HASH" : "RETORNO_HASH");
        if (prova.trimmed().isEmpty() || Sha256Hex(prova) != hash)
            Operacao(QStringLiteral("Prova de confirmacao perdeu integridade"));
        const bool consulta = t.Texto("ACAO") == AcaoConsultaCancelamento;
        const TRetornoCancelamentoSubstituicao r = Ler(leitor, p, prova, consulta, "XML nao comprova o cancelamento registrado");
        if (r.Tipo != rcConfirmado || ClassificarRetornoCancelamento(p, r) != E::Confirmado)
            Operacao(QStringLiteral("XML nao comprova o cancelamento registrado"));
        // Several attempts may confirm the cancellation, such as a send and a later query, but
        // they must all give the one protocol that the request holds.
        if (r.Protocolo != p.ProtocoloCancelamento)
            Operacao(QStringLiteral("Prova fiscal diverge do protocolo confirmado"));
        // The stored time may come back rounded, so one millisecond of difference still matches:
        // 10:00:05.000 fits 10:00:05.001 but not 10:00:05.002. An answer with another time has
        // been checked above but is not the one returned, and after the first match no later one
        // replaces it.
        if (!achada && std::llabs(r.RegistradoEm.toMSecsSinceEpoch() - p.CanceladaEm.toMSecsSinceEpoch()) <= 1) {
            achada = true;
            c.Pedido = p;
            c.Retorno = r;
            c.IDTentativa = t.Texto("ID");
            c.XML = prova;
            c.XMLHash = hash;
            c.Consulta = consulta;
            c.RespostaTardia = tardia;
        }
    }
    if (!achada)
        Operacao(QStringLiteral("Pedido confirmado sem prova fiscal correspondente"));
    // The request is read once more after the reader has run, which catches a change that became
    // visible to this unit in the meantime. The proof would otherwise be returned for a
    // confirmation that no longer stands.
    const TPedidoCancelamentoNFCe depois = Provar(u, id);
    if (depois.Estado != E::Confirmado || depois.Hash != p.Hash || depois.XMLHash != p.XMLHash ||
        depois.ProtocoloCancelamento != p.ProtocoloCancelamento || depois.CanceladaEm != p.CanceladaEm)
        Operacao(QStringLiteral("Confirmacao alterada durante leitura da prova"));
    return c;
}

// Gives the proof without changing anything: the unit only reads, and the document is not
// published from here.
TConfirmacaoCancelamentoNFCe TRegistroCancelamentoNFCeFireDAC::ObterConfirmacao(const QString& id,
                                                                                ILeitorRetornoCancelamentoNFCe* leitor) {
    if (!leitor)
        throw EArgumentNilException(QStringLiteral("Leitor"));
    TUnidadeTrabalho u(*FConexao, nullptr, TOpcoesTransacao::Leitura());
    return Confirmacao(u, id, *leitor);
}

// Publishes a stored confirmation to the document. The processor calls it whenever it meets a
// confirmed request, so it has to bear repetition, which it does because the publication accepts a
// document already CANCELADO.
TPedidoCancelamentoNFCe TRegistroCancelamentoNFCeFireDAC::PublicarConfirmacao(const QString& idBruto,
                                                                              ILeitorRetornoCancelamentoNFCe* leitor) {
    if (!leitor)
        throw EArgumentNilException(QStringLiteral("Leitor"));
    ExigirSemTransacao(*FConexao, "Publicacao exige transacao propria");
    const QString id = NormalizarIdentificacaoPedido(idBruto);
    TUnidadeTrabalho u(*FConexao, nullptr);
    // The locks come before the proof, so neither the request nor the document can change between
    // the check and the publication.
    TravarContextoCancelamento(u, id);
    const TConfirmacaoCancelamentoNFCe c = Confirmacao(u, id, *leitor);
    PublicarNoDocumentoFiscal(u, c.Pedido);
    u.Confirmar();
    return c.Pedido;
}

// Works in the caller's unit and neither opens nor commits one, so the proof is read in the same
// transaction as the work that relies on it.
TConfirmacaoCancelamentoNFCe TRegistroCancelamentoNFCeFireDAC::ObterConfirmacaoNaUnidade(
    TUnidadeTrabalho& unidade, const QString& id, ILeitorRetornoCancelamentoNFCe& leitor) {
    return Confirmacao(unidade, id, leitor);
}

// Bridges the sale store's confirmation port to this register, so the sale's code receives a
// proven confirmation in its own types.
TConfirmacaoCancelamentoVendas::TConfirmacaoCancelamentoVendas(std::shared_ptr<TRegistroCancelamentoNFCeFireDAC> registro,
                                                               std::shared_ptr<ILeitorRetornoCancelamentoNFCe> leitor)
    : FRegistro(std::move(registro)), FLeitor(std::move(leitor)) {
    if (!FRegistro || !FLeitor)
        throw EArgumentNilException(QStringLiteral("Registro e leitor"));
}

Vendas::TConfirmacaoCancelamentoNFCe TConfirmacaoCancelamentoVendas::ObterConfirmacao(
    TUnidadeTrabalho& unidade, const QString& pedido, Vendas::ILeitorRetornoCancelamentoNFCe&) {
    // The sale store's reader port carries nothing: the answer is read by this register's own reader.
    const TConfirmacaoCancelamentoNFCe c = FRegistro->ObterConfirmacaoNaUnidade(unidade, pedido, *FLeitor);
    // Only the fields copied below reach the sale store; the state, the hashes and the attempt's
    // id stay behind. A field added to its types must be copied here too. If the proof fails, the
    // exception goes to the caller and no partial result is returned.
    Vendas::TConfirmacaoCancelamentoNFCe v;
    v.Pedido.ID = c.Pedido.ID;
    v.Pedido.IDDocumento = c.Pedido.IDDocumento;
    v.Pedido.IDVenda = c.Pedido.IDVenda;
    v.Pedido.CNPJ = c.Pedido.CNPJ;
    v.Pedido.Chave = c.Pedido.Chave;
    v.Pedido.ProtocoloAutorizacao = c.Pedido.ProtocoloAutorizacao;
    v.Pedido.Ambiente = c.Pedido.Ambiente;
    v.Pedido.Terminal = c.Pedido.Terminal;
    v.Pedido.ProtocoloCancelamento = c.Pedido.ProtocoloCancelamento;
    v.Pedido.CanceladaEm = c.Pedido.CanceladaEm;
    v.Retorno.Mensagem = c.Retorno.Mensagem;
    v.Retorno.CStat = c.Retorno.CStat;
    v.XML = c.XML;
    return v;
}

} // namespace Kestro::PDV::Fiscal
