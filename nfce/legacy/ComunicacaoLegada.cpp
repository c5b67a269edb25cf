/*
 * Recovers NFC-e of old coupons in TB_CUPOM by querying the tax authority, sending again where a
 * query proved the note absent, and writing the result back. Reservar takes a 300-second lease in
 * TB_PDV_FISC_LEG_RES, and its handle carries token, version and XML hash. Later writes go through
 * ComReserva, which proves the lease again inside a short transaction of its own. Around each
 * gateway call Iniciar records the attempt and Concluir its answer, so an interrupted exchange
 * stays visible in TB_PDV_FISC_LEG_TENT. ConfirmarAutorizacao then updates the coupon, and Liberar
 * ends the lease and sets the next permitted run. Recuperar and ConsultarManual run this sequence
 * from start to end.
 */
#include "nfce/legacy/ComunicacaoLegada.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>

#include "foundation/core/Hash.h"
#include "foundation/core/Identificador.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/database/ErroBanco.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/queue/RecuperacaoNFCe.h"
#include "nfce/legacy/CupomLegado.h"

namespace Kestro::PDV::Fiscal {

using namespace BancoDados;
using Vendas::TUnidadeTrabalho;

namespace {

const QString OcupadaAutomatica = QStringLiteral("Aguarde a reserva ativa ou o horario agendado da comunicacao.");

bool SoDigitos(const QString& t) {
    // Compares with ASCII 0 to 9, since QChar's own digit test also admits digits of other
    // scripts. An empty text counts as true, so the length has to be checked apart, as Reservar
    // does.
    return std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The row of TB_PDV_FISC_LEG_RES the handle denotes.
#define CHAVE_RESERVA(r) {{"K", (r).Chave}, {"A", (r).Ambiente}}

// Turns an exception of the gateway into an unknown outcome, so that Concluir can still close the
// attempt. The key is filled in to tie the answer to the lease, and the message keeps the
// exception's class name.
TRetornoFiscal RetornoDeExcecao(const QString& chave, const std::exception& e) {
    TRetornoFiscal r;
    r.Tipo = rfDesconhecido;
    r.Chave = chave;
    r.Mensagem = NomeClasseExcecao(e) + QStringLiteral(": ") + MensagemExcecao(e);
    return r;
}

bool EmissaoOffline(const TDocumentoFiscal& d) {
    // Index 34 of the 44-digit key is the emission type, and 9 marks offline contingency. The
    // length test must come before at(34), which requires a valid index.
    return d.TipoEmissao == TipoEmissaoOffline && d.Chave.size() == 44 && d.Chave.at(34) == u'9';
}

} // namespace

// Returns the element as raw text, both tags included, or an empty string when either tag is
// missing. ConsultarManual compares two such texts, so even a difference in white space counts as
// different content.
QString ElementoInfNFe(const QString& xml) {
    // The lookahead demands a space, a slash or a closing bracket after the name; without it
    // infNFeSupl would match too. The optional prefix is captured because the closing tag must
    // carry the same one.
    static const QRegularExpression abre(QStringLiteral("<([A-Za-z_][\\w.-]*:)?infNFe(?=[\\s>/])"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = abre.match(xml);
    if (!m.hasMatch())
        return {};
    const QRegularExpression fecha(QStringLiteral("</") + QRegularExpression::escape(m.captured(1)) +
                                       QStringLiteral("infNFe\\s*>"),
                                   QRegularExpression::CaseInsensitiveOption);
    const auto f = fecha.match(xml, m.capturedEnd());
    if (!f.hasMatch())
        return {};
    return xml.mid(m.capturedStart(), f.capturedEnd() - m.capturedStart());
}

TComunicacaoLegada::TComunicacaoLegada(std::shared_ptr<TConexao> conexao) : FConexao(std::move(conexao)) {
    if (!FConexao)
        throw EArgumentNilException(QStringLiteral("Conexao"));
}

// The steps here commit by themselves. Inside a caller's transaction, a later rollback could take
// back the record of an attempt whose request had already gone out.
void TComunicacaoLegada::ExigirSemTransacao() const {
    if (FConexao->EmTransacao())
        throw EReservaFiscal(QStringLiteral("Recuperacao legada exige transacao propria"));
}

// Takes the lease on one key and environment, creating its row on first use. False means that the
// lease is not available now: held by another, not yet due, stopped for intervention, or lost in a
// lock conflict. An invalid identity or a changed origin raises instead.
bool TComunicacaoLegada::Reservar(const QString& chave, const QString& cnpj, const QString& xml, int ambiente,
                                  int terminal, const QDateTime& emissao, TReservaComunicacaoLegada& reserva,
                                  bool consultaManual) {
    // Cleared first, so that after false or an exception the caller holds an empty handle, which
    // ComReserva refuses for its missing token.
    reserva = {};
    // Positions 6 to 19 of the key are the issuer's CNPJ and must equal the one given. The
    // terminal is limited to the range of a 16-bit integer.
    if (chave.size() != 44 || cnpj.size() != 14 || chave.mid(6, 14) != cnpj || xml.isEmpty() ||
        (ambiente != 1 && ambiente != 2) || terminal < 1 || terminal > 32767 || !emissao.isValid())
        throw EDocumentoFiscal(QStringLiteral("Identidade legada invalida"));
    if (!SoDigitos(chave))
        throw EDocumentoFiscal(QStringLiteral("Chave legada invalida"));
    ExigirSemTransacao();

    TReservaComunicacaoLegada r;
    r.Chave = chave;
    r.CNPJ = cnpj;
    r.XML = xml;
    r.Hash = Sha256Hex(xml);
    r.Ambiente = ambiente;
    r.Terminal = terminal;
    r.Emissao = emissao;
    r.Token = NovoIdentificador();
    // Finds the coupon before the transaction opens and keeps its emission as text. Later
    // statements identify the coupon by this text, not by the QDateTime.
    r.EmissaoTexto = LocalizarCupomLegado(*FConexao, terminal, chave, {}, emissao, xml);

    try {
        TUnidadeTrabalho u(*FConexao, nullptr);
        // The row lock holds off other processes between this reading and the update below. On
        // first use there is no row to lock; two simultaneous inserts then end in a key violation,
        // which the handler turns into false.
        const auto linha = u.Registro(
            QStringLiteral("select CNPJ, TERMINAL, EMISSAO, trim(cast(EMISSAO as varchar(30))) as EXATA, XML_HASH, "
                           "INTERVENCAO, VERSAO, case when TOKEN is not null and RESERVADA_ATE > current_timestamp "
                           "then 1 else 0 end as ATIVA from TB_PDV_FISC_LEG_RES where CHAVE = :K and AMBIENTE = :A "
                           "with lock"),
            CHAVE_RESERVA(r));
        if (linha) {
            // Kept in the handle because Liberar overwrites INTERVENCAO; callers use it to
            // preserve a stop that was there before.
            r.IntervencaoInicial = linha->Inteiro("INTERVENCAO") == 1;
            // The lease row is bound to one XML, issuer, terminal and emission. Any difference
            // means that the attempts on record belong to another state of the coupon, so nothing
            // may be sent on their strength.
            if (linha->Texto("XML_HASH") != r.Hash || linha->Texto("CNPJ") != cnpj ||
                linha->Inteiro("TERMINAL") != terminal || linha->DataHora("EMISSAO") != emissao)
                throw EDocumentoFiscal(
                    QStringLiteral("Origem ou XML legado mudou; confira o historico antes de comunicar"));
            const QString anterior = linha->Texto("EXATA").trimmed();
            // QDateTime stops at milliseconds while a Firebird timestamp keeps ten-thousandths of
            // a second. 10:15:00.1230 and 10:15:00.1234 can thus pass the comparison above and
            // differ in this text alone.
            if (anterior != r.EmissaoTexto) {
                const bool tentativas =
                    u.Registro(QStringLiteral("select first 1 1 from TB_PDV_FISC_LEG_TENT where CHAVE = :K and "
                                              "AMBIENTE = :A"),
                               CHAVE_RESERVA(r))
                        .has_value();
                // The stored emission may be corrected solely while nothing depends on it: no live
                // lease and no attempt on record.
                if (linha->Inteiro("ATIVA") == 1 || tentativas)
                    throw EReservaFiscal(QStringLiteral(
                        "Data exata do cupom diverge do historico; confira a origem antes de comunicar"));
                // Logs the old and the new value with the version before the change, in the same
                // transaction as the correction.
                u.Executar(QStringLiteral("insert into TB_PDV_LEG_PRECISAO (ID, CHAVE, AMBIENTE, TERMINAL, "
                                          "VERSAO_ANTERIOR, ANTERIOR, EXATA, XML_HASH) values (:ID, :K, :A, :T, :V, "
                                          ":ANT, :EXATA, :H)"),
                           {{"ID", NovoIdentificador()},
                            {"K", chave},
                            {"A", ambiente},
                            {"T", terminal},
                            {"V", linha->Inteiro64("VERSAO")},
                            {"ANT", anterior},
                            {"EXATA", r.EmissaoTexto},
                            {"H", r.Hash}});
                // Raising VERSAO and clearing the token invalidates older handles, as ComReserva
                // compares both.
                u.Executar(QStringLiteral("update TB_PDV_FISC_LEG_RES set EMISSAO = ") + SqlEmissaoExata +
                               QStringLiteral(", VERSAO = VERSAO + 1, TOKEN = null, RESERVADA_ATE = null where "
                                              "CHAVE = :K and AMBIENTE = :A"),
                           {{"EXATA", r.EmissaoTexto}, {"K", chave}, {"A", ambiente}});
            }
        } else {
            // PROXIMA_EXECUCAO and INTERVENCAO are not given here. The update below tests both,
            // and a null would fail its conditions, so the table's defaults have to make a new row
            // due at once.
            u.Executar(QStringLiteral("insert into TB_PDV_FISC_LEG_RES (CHAVE, AMBIENTE, CNPJ, TERMINAL, EMISSAO, "
                                      "XML_HASH) values (:K, :A, :C, :T, ") +
                           SqlEmissaoExata + QStringLiteral(", :H)"),
                       {{"K", chave}, {"A", ambiente}, {"C", cnpj}, {"T", terminal}, {"EXATA", r.EmissaoTexto},
                        {"H", r.Hash}});
        }
        // The lease is granted by this single conditional update: no unexpired lease, the
        // scheduled time reached, and no pending intervention unless the request is manual. A
        // manual request skips the intervention flag but not the waiting time. With VERSAO 4 the
        // row goes to 5 and stays reserved for 300 seconds by the database's clock.
        const int64_t n = u.Executar(
            QStringLiteral("update TB_PDV_FISC_LEG_RES set VERSAO = VERSAO + 1, TOKEN = :TOK, RESERVADA_ATE = "
                           "dateadd(300 second to current_timestamp) where CHAVE = :K and AMBIENTE = :A and "
                           "(RESERVADA_ATE is null or RESERVADA_ATE <= current_timestamp) and PROXIMA_EXECUCAO <= "
                           "current_timestamp and (INTERVENCAO = 0 or :M = 1)"),
            {{"TOK", r.Token}, {"K", chave}, {"A", ambiente}, {"M", consultaManual ? 1 : 0}});
        if (n != 1)
            return false;
        // Read after the update and in the same transaction, so the handle carries the raised
        // version that ComReserva will demand.
        r.Versao = u.Registro(QStringLiteral("select VERSAO from TB_PDV_FISC_LEG_RES where CHAVE = :K and "
                                             "AMBIENTE = :A"),
                              CHAVE_RESERVA(r))
                       ->Inteiro64(0);
        u.Confirmar();
    } catch (const EBancoDados& e) {
        // Lock conflicts and duplicate keys mean that another process got there first, an ordinary
        // refusal. Other database errors go on to the caller.
        if (e.ConflitoBloqueio() || e.ViolacaoChaveUnica())
            return false;
        throw;
    }
    PontoFalha("legado.reservada");
    reserva = r;
    return true;
}

// Runs the action in one transaction that first proves the lease. An exception from the action
// skips Confirmar; a plain return inside the action leaves the action alone, and Confirmar still
// runs. The action must not call another method that goes through ComReserva, since
// ExigirSemTransacao refuses an open transaction.
void TComunicacaoLegada::ComReserva(const TReservaComunicacaoLegada& r,
                                    const std::function<void(TUnidadeTrabalho&)>& acao) {
    // The hash is recomputed from the XML, which catches a handle whose XML was altered without
    // its hash.
    if (r.Token.isEmpty() || r.Hash != Sha256Hex(r.XML))
        throw EReservaFiscal(QStringLiteral("Reserva legada perdeu integridade"));
    ExigirSemTransacao();
    TUnidadeTrabalho u(*FConexao, nullptr);
    // Setting VERSAO to itself changes no value, but the write locks the row for the rest of the
    // transaction and counts the match. Token, version, hash, origin and expiry are tested
    // together; an update count other than 1 means that the lease ran out or passed to another.
    const int64_t n = u.Executar(
        QStringLiteral("update TB_PDV_FISC_LEG_RES set VERSAO = VERSAO where CHAVE = :K and AMBIENTE = :A and TOKEN "
                       "= :TOK and VERSAO = :V and XML_HASH = :H and TERMINAL = :T and EMISSAO = ") +
            SqlEmissaoExata + QStringLiteral(" and CNPJ = :C and RESERVADA_ATE > current_timestamp"),
        {{"K", r.Chave},
         {"A", r.Ambiente},
         {"TOK", r.Token},
         {"V", r.Versao},
         {"H", r.Hash},
         {"T", r.Terminal},
         {"EXATA", r.EmissaoTexto},
         {"C", r.CNPJ}});
    if (n != 1)
        throw EReservaFiscal(QStringLiteral("Reserva legada expirada ou substituida"));
    acao(u);
    u.Confirmar();
}

// Locks the coupon and proves that it is still the one leased. Leitura asks for model 65, the same
// key and XML hash, and no sale in TB_PDV_VENDA linked to it. Completar adds that it is closed as
// F and not cancelled, now or in the history. Pendente further requires a blank protocol. A failed
// condition raises EReservaFiscal.
void TComunicacaoLegada::ConferirCupomLegado(TUnidadeTrabalho& u, const TReservaComunicacaoLegada& r,
                                             TModoCupom modo) {
    const TListaParametros cupom{{"T", r.Terminal}, {"EXATA", r.EmissaoTexto}};
    const QString onde = QStringLiteral(" from TB_CUPOM C where C.ECF = :T and C.DT_EMISSAO = ") + SqlEmissaoExata;
    const auto c = u.Registro(QStringLiteral("select C.DFE_CHAVE, C.DFE_XML, C.SITUACAO, C.CANCELADO, "
                                             "C.DFE_PROTOCOLO, C.DFE_MODELO") +
                                  onde + QStringLiteral(" with lock"),
                              cupom);
    // The null test comes first, and each later block runs only while valido holds, so c is not
    // dereferenced when the coupon is missing.
    bool valido = c && c->Inteiro("DFE_MODELO") == 65 && c->Texto("DFE_CHAVE") == r.Chave &&
                  Sha256Hex(c->Texto("DFE_XML")) == r.Hash;
    if (valido)
        valido = !u.Registro(QStringLiteral("select first 1 1 from TB_PDV_VENDA V join TB_CUPOM C on V.LEGADO_ECF = "
                                            "C.ECF and V.LEGADO_EMISSAO = C.DT_EMISSAO where C.ECF = :T and "
                                            "C.DT_EMISSAO = ") +
                                 SqlEmissaoExata,
                             cupom);
    if (valido && modo != TModoCupom::Leitura) {
        valido = c->Texto("SITUACAO") == u"F" && c->Texto("CANCELADO") != u"S" &&
                 !u.Registro(QStringLiteral("select 1") + onde + QStringLiteral(" and ") +
                                 CondicaoCancelamentoHistorico(QStringLiteral("C")),
                             cupom);
        if (valido && modo == TModoCupom::Pendente)
            valido = c->Texto("DFE_PROTOCOLO").trimmed().isEmpty();
    }
    if (!valido)
        throw EReservaFiscal(QStringLiteral("Cupom legado alterado, autorizado ou reservado a outro fluxo"));
}

// Tells whether the latest attempt proves that the authority does not know this very XML. That
// takes a finished query with status 217, the matching key, a stored answer, no protocol and no
// transport failure. HTTP code 0 is accepted beside 200. An attempt without CONCLUIDA_EM, as an
// interruption leaves it, gives false and so leads to a fresh query.
bool TComunicacaoLegada::ConsultaConclusiva217(TUnidadeTrabalho& u, const TReservaComunicacaoLegada& r) {
    if (!u.Ativa())
        throw EReservaFiscal(QStringLiteral("Conferencia de consulta exige reserva transacional"));
    const auto t = u.Registro(
        QStringLiteral("select first 1 ACAO, CONCLUIDA_EM, CSTAT, RESULTADO, CHAVE_RETORNO, XML_ENVIADO, XML_RETORNO, "
                       "PROTOCOLO, FALHA_COMUNICACAO, CODIGO_INTERNO, CODIGO_HTTP, VERSAO from TB_PDV_FISC_LEG_TENT "
                       "where CHAVE = :K and AMBIENTE = :A order by VERSAO desc, INICIADA_EM desc, ID desc"),
        CHAVE_RESERVA(r));
    // Nulls are tested apart from values, so that a column never filled is not taken for a zero
    // that means no failure.
    if (!t || t->Texto("ACAO") != AcaoConsultar || t->Nulo("CONCLUIDA_EM") || t->Inteiro("CSTAT") != 217 ||
        t->Nulo("RESULTADO") || t->Inteiro("RESULTADO") != int(rfNaoLocalizado) || t->Texto("CHAVE_RETORNO") != r.Chave ||
        t->Texto("XML_ENVIADO") != r.XML || t->Texto("XML_RETORNO").isEmpty() || !t->Texto("PROTOCOLO").isEmpty() ||
        t->Nulo("FALHA_COMUNICACAO") || t->Inteiro("FALHA_COMUNICACAO") != 0 || t->Nulo("CODIGO_INTERNO") ||
        t->Inteiro("CODIGO_INTERNO") != 0 || t->Nulo("CODIGO_HTTP") ||
        (t->Inteiro("CODIGO_HTTP") != 0 && t->Inteiro("CODIGO_HTTP") != 200))
        return false;
    // A query and a send may share a version and even a start time, and the order then falls to
    // the ID, which says nothing about sequence. A send under the query's version therefore voids
    // the proof, whichever row came first.
    return !u.Registro(QStringLiteral("select first 1 1 from TB_PDV_FISC_LEG_TENT where CHAVE = :K and AMBIENTE = :A "
                                      "and ACAO = 'ENVIAR' and VERSAO = :V"),
                       {{"K", r.Chave}, {"A", r.Ambiente}, {"V", t->Inteiro64("VERSAO")}});
}

// Records the attempt before anything goes out. True means that a new row was written and the
// caller may communicate. False means that the same ID already exists for this key, environment
// and action, so the exchange must not be repeated.
bool TComunicacaoLegada::Iniciar(const TReservaComunicacaoLegada& r, const QString& id, const QString& acao,
                                 bool conferirOrigem) {
    if (id.trimmed().isEmpty() || id.size() > 36 || (acao != AcaoConsultar && acao != AcaoEnviar))
        throw EDocumentoFiscal(QStringLiteral("Tentativa legada invalida"));
    bool inserida = false;
    ComReserva(r, [&](TUnidadeTrabalho& u) {
        // A query needs the coupon's identity alone; a send also needs it closed, not cancelled
        // and without a protocol.
        if (conferirOrigem)
            ConferirCupomLegado(u, r, acao == AcaoConsultar ? TModoCupom::Leitura : TModoCupom::Pendente);
        if (const auto existente = u.Registro(
                QStringLiteral("select CHAVE, AMBIENTE, ACAO from TB_PDV_FISC_LEG_TENT where ID = :ID"), {{"ID", id}})) {
            if (existente->Texto("CHAVE") == r.Chave && existente->Inteiro("AMBIENTE") == r.Ambiente &&
                existente->Texto("ACAO") == acao)
                return;
            throw EDocumentoFiscal(QStringLiteral("Tentativa pertence a outra comunicacao"));
        }
        // Runs in the same transaction and before the insert, so an attempt refused here leaves no
        // row.
        VerificarLimiteComunicacaoFiscal(u, r.Chave, r.CNPJ, r.Ambiente, acao);
        if (acao == AcaoEnviar) {
            if (!ConsultaConclusiva217(u, r))
                throw EDocumentoFiscal(QStringLiteral(
                    "Envio legado exige consulta conclusiva 217 do mesmo snapshot, sem tentativa posterior"));
            // Bars a further send for good once an attempt of this key and environment got one of
            // the listed codes, whatever its version. It also allows one send per lease version.
            if (u.Registro(QStringLiteral("select first 1 1 from TB_PDV_FISC_LEG_TENT where CHAVE = :K and AMBIENTE = "
                                          ":A and (CSTAT in (100, 150, 204, 539) or (ACAO = 'ENVIAR' and VERSAO = "
                                          ":V))"),
                           {{"K", r.Chave}, {"A", r.Ambiente}, {"V", r.Versao}}))
                throw EDocumentoFiscal(QStringLiteral("Historico legado exige regularizacao, nao novo envio"));
            // The same XML is not sent again after a rejection, except after 656. RESULTADO holds
            // the number of the answer's type, so the literal 1 depends on the order of that
            // enumeration.
            for (const TRegistro& x :
                 u.Linhas(QStringLiteral("select XML_ENVIADO from TB_PDV_FISC_LEG_TENT where CHAVE = :K and AMBIENTE "
                                         "= :A and ACAO = 'ENVIAR' and RESULTADO = 1 and (CSTAT is null or CSTAT <> "
                                         "656)"),
                          CHAVE_RESERVA(r)))
                if (x.Texto("XML_ENVIADO") == r.XML)
                    throw EDocumentoFiscal(QStringLiteral("XML ja rejeitado; corrija a causa antes de reenviar"));
        }
        u.Executar(QStringLiteral("insert into TB_PDV_FISC_LEG_TENT (ID, CHAVE, AMBIENTE, VERSAO, ACAO, XML_ENVIADO) "
                                  "values (:ID, :K, :A, :V, :AC, :X)"),
                   {{"ID", id}, {"K", r.Chave}, {"A", r.Ambiente}, {"V", r.Versao}, {"AC", acao}, {"X", r.XML}});
        inserida = true;
    });
    if (inserida) PontoFalha("legado.tentativa_iniciada");
    return inserida;
}

// Stores the answer of an attempt begun under this same lease version. It must run before
// ConfirmarAutorizacao, which looks for the concluded row.
void TComunicacaoLegada::Concluir(const TReservaComunicacaoLegada& r, const QString& id, const TRetornoFiscal& ret) {
    // An empty key is accepted for answers other than an authorisation. An authorisation must
    // bring the leased key, status 100 or 150, a protocol and the XML.
    if ((!ret.Chave.isEmpty() && ret.Chave != r.Chave) ||
        (ret.Tipo == rfAutorizado && (ret.Chave != r.Chave || (ret.CStat != 100 && ret.CStat != 150) ||
                                      ret.Protocolo.isEmpty() || ret.XML.isEmpty())))
        throw EDocumentoFiscal(QStringLiteral("Retorno legado sem identidade ou autorizacao comprovada"));
    // Cut once here, because the same shortened text is both stored and compared when the call is
    // repeated; comparing the full text would make a long message look different.
    const QString mensagem = ret.Mensagem.left(1000);
    ComReserva(r, [&](TUnidadeTrabalho& u) {
        const auto t = u.Registro(
            QStringLiteral("select CONCLUIDA_EM, CSTAT, RESULTADO, XML_RETORNO, CHAVE_RETORNO, PROTOCOLO, MENSAGEM, "
                           "FALHA_COMUNICACAO, CODIGO_HTTP, CODIGO_INTERNO from TB_PDV_FISC_LEG_TENT where ID = :ID and "
                           "CHAVE = :K and AMBIENTE = :A and VERSAO = :V"),
            {{"ID", id}, {"K", r.Chave}, {"A", r.Ambiente}, {"V", r.Versao}});
        if (!t)
            throw EDocumentoFiscal(QStringLiteral("Tentativa legada nao pertence a reserva"));
        // Repeating the call with identical data does nothing; with other data it raises, so a
        // recorded answer is not replaced.
        if (!t->Nulo("CONCLUIDA_EM")) {
            if (t->Inteiro("CSTAT") != ret.CStat || t->Inteiro("RESULTADO") != int(ret.Tipo) ||
                t->Texto("XML_RETORNO") != ret.XML || t->Texto("CHAVE_RETORNO") != ret.Chave ||
                t->Texto("PROTOCOLO") != ret.Protocolo || t->Texto("MENSAGEM") != mensagem ||
                (t->Inteiro("FALHA_COMUNICACAO") != 0) != ret.FalhaComunicacao ||
                t->Inteiro("CODIGO_HTTP") != ret.CodigoHTTP || t->Inteiro("CODIGO_INTERNO") != ret.CodigoInterno)
                throw EDocumentoFiscal(QStringLiteral("Resultado legado ja confirmado com outros dados"));
            return;
        }
        u.Executar(QStringLiteral("update TB_PDV_FISC_LEG_TENT set CONCLUIDA_EM = current_timestamp, CSTAT = :CS, "
                                  "RESULTADO = :R, XML_RETORNO = :X, CHAVE_RETORNO = :CR, PROTOCOLO = :P, MENSAGEM = "
                                  ":M, FALHA_COMUNICACAO = :F, CODIGO_HTTP = :H, CODIGO_INTERNO = :I where ID = :ID"),
                   {{"CS", ret.CStat},
                    {"R", int(ret.Tipo)},
                    {"X", ret.XML},
                    {"CR", ret.Chave},
                    {"P", ret.Protocolo},
                    {"M", mensagem},
                    {"F", ret.FalhaComunicacao ? 1 : 0},
                    {"H", ret.CodigoHTTP},
                    {"I", ret.CodigoInterno},
                    {"ID", id}});
        // A conclusive rejection shows on the coupon, while it is still the
        // very coupon the lease vouches for.
        if (ret.Tipo == rfRejeitado && ret.CStat > 199 && ret.CStat != 656 && ret.Chave == r.Chave &&
            !ret.FalhaComunicacao && (ret.CodigoHTTP == 0 || ret.CodigoHTTP == 200) && ret.CodigoInterno == 0) {
            const TListaParametros cupom{{"T", r.Terminal}, {"EXATA", r.EmissaoTexto}};
            const QString onde = QStringLiteral(" from TB_CUPOM C where C.ECF = :T and C.DT_EMISSAO = ") +
                                 SqlEmissaoExata;
            // Applies much the same conditions as the Pendente check, but as a filter: a coupon
            // that no longer qualifies is left alone and the attempt is still concluded. A
            // rejection 225 reaches this point, a 656 does not.
            const auto c = u.Registro(
                QStringLiteral("select C.DFE_XML") + onde +
                    QStringLiteral(" and C.SITUACAO = 'F' and C.DFE_MODELO = 65 and C.DFE_CHAVE = :K and "
                                   "coalesce(trim(C.DFE_PROTOCOLO), '') = '' and not exists (select 1 from "
                                   "TB_PDV_VENDA V where V.LEGADO_ECF = C.ECF and V.LEGADO_EMISSAO = C.DT_EMISSAO) "
                                   "and not ") +
                    CondicaoCancelamentoHistorico(QStringLiteral("C")),
                {{"T", r.Terminal}, {"EXATA", r.EmissaoTexto}, {"K", r.Chave}});
            // The full XML is compared here, since the query above matched the key and not the
            // content.
            if (c && c->Texto("DFE_XML") == r.XML)
                u.Executar(QStringLiteral("update TB_CUPOM set DFE_STATUS = :CS, DFE_STATUS_MSG = :M, ENVIADO = 'N', "
                                          "SINCRONIZADO = 'N' where ECF = :T and DT_EMISSAO = ") +
                               SqlEmissaoExata,
                           {{"CS", ret.CStat}, {"M", ret.Mensagem.left(200)}, {"T", r.Terminal},
                            {"EXATA", r.EmissaoTexto}});
        }
    });
    PontoFalha("legado.tentativa_concluida");
}

// Gives the lease back and sets when the next one may be taken. Clearing the token makes the
// handle useless, so this has to be the last step. With intervencao set, automatic requests are
// refused until a release clears it; a manual one may still proceed once the wait is over.
void TComunicacaoLegada::Liberar(const TReservaComunicacaoLegada& r, const QString& motivo, int segundos,
                                 bool intervencao) {
    // The wait is limited to one day, 86400 seconds, and zero means at once.
    if (segundos < 0 || segundos > 86400)
        throw EArgumentException(QStringLiteral("Espera legada invalida"));
    ComReserva(r, [&](TUnidadeTrabalho& u) {
        u.Executar(QStringLiteral("update TB_PDV_FISC_LEG_RES set TOKEN = null, RESERVADA_ATE = null, "
                                  "PROXIMA_EXECUCAO = dateadd(:S second to current_timestamp), ULTIMO_ERRO = :M, "
                                  "INTERVENCAO = :I where CHAVE = :K and AMBIENTE = :A"),
                   {{"S", segundos}, {"M", motivo.left(1000)}, {"I", intervencao ? 1 : 0}, {"K", r.Chave},
                    {"A", r.Ambiente}});
    });
    PontoFalha("legado.liberada");
}

void TComunicacaoLegada::RegistrarDiagnostico(const TReservaComunicacaoLegada& r, const QString& motivo,
                                              bool intervencao) {
    ComReserva(r, [&](TUnidadeTrabalho& u) {
        // Demands a pending coupon, so the reason cannot overwrite the status text of one that has
        // received a protocol in the meantime.
        ConferirCupomLegado(u, r, TModoCupom::Pendente);
        u.Executar(QStringLiteral("update TB_CUPOM set DFE_STATUS_MSG = :M, DFE_ERRO_COUNT = :E where ECF = :T and "
                                  "DT_EMISSAO = ") +
                       SqlEmissaoExata,
                   {{"M", motivo.left(200)}, {"E", intervencao ? 1 : 0}, {"T", r.Terminal}, {"EXATA", r.EmissaoTexto}});
    });
    PontoFalha("legado.diagnostico_registrado");
}

// Writes a proven authorisation to the coupon. Without a protocol on the coupon it fills
// everything in. With the same protocol it either does nothing or, if completarXML is set,
// replaces an XML that lacks the protocol. The handle is updated too, so the lease can still be
// released afterwards.
void TComunicacaoLegada::ConfirmarAutorizacao(TReservaComunicacaoLegada& r, const TRetornoFiscal& ret,
                                              bool completarXML) {
    if (ret.Tipo != rfAutorizado || (ret.CStat != 100 && ret.CStat != 150) || ret.Chave != r.Chave ||
        ret.Protocolo.isEmpty() || ret.XML.isEmpty() || !ret.RecebidoEm.isValid())
        throw EDocumentoFiscal(QStringLiteral("Autorizacao legada nao comprovada"));
    bool gravou = false;
    ComReserva(r, [&](TUnidadeTrabalho& u) {
        // The answer must already be on record under this lease version, and XML, protocol and
        // status must match it. RESULTADO 0 selects by the number of the answer's type, so this
        // depends on the enumeration's order as well.
        const auto t = u.Registro(
            QStringLiteral("select first 1 XML_RETORNO, PROTOCOLO, CSTAT from TB_PDV_FISC_LEG_TENT where CHAVE = :K and "
                           "AMBIENTE = :A and VERSAO = :V and CONCLUIDA_EM is not null and RESULTADO = 0 order by "
                           "INICIADA_EM desc, ID desc"),
            {{"K", r.Chave}, {"A", r.Ambiente}, {"V", r.Versao}});
        if (!t || t->Texto("XML_RETORNO") != ret.XML || t->Texto("PROTOCOLO") != ret.Protocolo ||
            t->Inteiro("CSTAT") != ret.CStat)
            throw EDocumentoFiscal(QStringLiteral("Autorizacao sem tentativa legada confirmada"));
        // The light check comes first because the stricter mode depends on the protocol read
        // below. It also locks the coupon and proves that the row exists, which is why c is used
        // without a null test.
        ConferirCupomLegado(u, r, TModoCupom::Leitura);
        const TListaParametros cupom{{"T", r.Terminal}, {"EXATA", r.EmissaoTexto}};
        const auto c = u.Registro(QStringLiteral("select DFE_PROTOCOLO, DFE_STATUS, DFE_NFCE_OFFLINE, CANCELADO, "
                                                 "DFE_XML from TB_CUPOM where ECF = :T and DT_EMISSAO = ") +
                                      SqlEmissaoExata,
                                  cupom);
        TModoCupom modo = TModoCupom::Pendente;
        const QString protocolo = c->Texto("DFE_PROTOCOLO").trimmed();
        if (!protocolo.isEmpty()) {
            if (protocolo != ret.Protocolo)
                throw EDocumentoFiscal(QStringLiteral("Protocolo retornado diverge da autorizacao gravada"));
            if (!completarXML || c->Texto("DFE_XML").contains(QStringLiteral("<nProt>")))
                return; // already authorised and complete: nothing to write
            // The XML is completed solely for an offline coupon that is not cancelled and whose
            // recorded status equals the one returned.
            if (c->Inteiro("DFE_STATUS") != ret.CStat || c->Texto("DFE_NFCE_OFFLINE") != u"S" ||
                c->Texto("CANCELADO") == u"S")
                throw EDocumentoFiscal(QStringLiteral("Cupom com protocolo fora do fluxo de complemento do XML"));
            modo = TModoCupom::Completar;
        }
        ConferirCupomLegado(u, r, modo);
        // Number and series are cut from the key: the nine digits from index 25 and the three from
        // index 22. 000012345 becomes 12345 and 001 becomes 1. ENVIADO and SINCRONIZADO go back to
        // N along with the new content.
        const int64_t n = u.Executar(
            QStringLiteral("update TB_CUPOM set DFE_XML = :X, DFE_CHAVE = :K, DFE_NUMERO = :N, DFE_SERIE = :S, "
                           "DFE_PROTOCOLO = :P, DFE_DTHRPROTOCOLO = :RE, DFE_STATUS = :CS, DFE_STATUS_MSG = :M, "
                           "DFE_ERRO_COUNT = 0, ENVIADO = 'N', SINCRONIZADO = 'N' where ECF = :T and DT_EMISSAO = ") +
                SqlEmissaoExata,
            {{"X", ret.XML},
             {"K", r.Chave},
             {"N", r.Chave.mid(25, 9).toInt()},
             {"S", r.Chave.mid(22, 3).toInt()},
             {"P", ret.Protocolo},
             {"RE", ret.RecebidoEm},
             {"CS", ret.CStat},
             {"M", ret.Mensagem.left(200)},
             {"T", r.Terminal},
             {"EXATA", r.EmissaoTexto}});
        if (n != 1)
            throw EReservaFiscal(QStringLiteral("Cupom legado ausente ao confirmar"));
        // A correction waiting for this authorisation (the restoration area's table).
        if (u.TabelaExiste(QStringLiteral("TB_PDV_LEG_DOC_CORR"))) {
            // A correction is closed only if its prepared XML is the leased one, as one prepared
            // with other content was not what got authorised.
            for (const TRegistro& cr : u.Linhas(
                     QStringLiteral("select ID, XML_PREPARADO from TB_PDV_LEG_DOC_CORR where CHAVE = :K and AMBIENTE "
                                    "= :A and TERMINAL = :T and EMISSAO_ORIGINAL = ") +
                         SqlEmissaoExata + QStringLiteral(" and ESTADO = 'AGUARDANDO_AUTORIZACAO'"),
                     {{"K", r.Chave}, {"A", r.Ambiente}, {"T", r.Terminal}, {"EXATA", r.EmissaoTexto}}))
                if (cr.Texto("XML_PREPARADO") == r.XML)
                    u.Executar(QStringLiteral("update TB_PDV_LEG_DOC_CORR set ESTADO = 'AUTORIZADO', XML_AUTORIZADO = "
                                              ":X, PROTOCOLO = :P where ID = :ID"),
                               {{"X", ret.XML}, {"P", ret.Protocolo}, {"ID", cr.Texto("ID")}});
        }
        // The coupon now holds the authorised XML, so the lease row must carry its hash; otherwise
        // the next Reservar would report a changed origin.
        u.Executar(QStringLiteral("update TB_PDV_FISC_LEG_RES set XML_HASH = :H where CHAVE = :K and AMBIENTE = :A"),
                   {{"H", Sha256Hex(ret.XML)}, {"K", r.Chave}, {"A", r.Ambiente}});
        gravou = true;
    });
    if (gravou) PontoFalha("legado.autorizacao_confirmada");
    // The handle follows after the commit. With the old hash, the ComReserva inside Liberar would
    // find no matching row. When nothing was written, the old values still match and stay.
    if (gravou) {
        r.XML = ret.XML;
        r.Hash = Sha256Hex(ret.XML);
    }
}

// Counts the queries begun within the last 3600 seconds, unfinished ones included. A count always
// yields one row, so the result is dereferenced directly.
int TComunicacaoLegada::ConsultasRecentes(const QString& chave, int ambiente) {
    TUnidadeTrabalho u(*FConexao, nullptr, TOpcoesTransacao::Leitura());
    return u.Registro(QStringLiteral("select count(*) from TB_PDV_FISC_LEG_TENT where CHAVE = :K and AMBIENTE = :A "
                                     "and ACAO = 'CONSULTAR' and INICIADA_EM > dateadd(-3600 second to "
                                     "current_timestamp)"),
                      {{"K", chave}, {"A", ambiente}})
        ->Inteiro(0);
}

// Explains to the user why a manual reservation failed. If the row is missing, or neither a wait
// nor a lease is in force any more, the obstacle was a passing dispute and the text says so.
QString TComunicacaoLegada::TextoReservaOcupada(const QString& chave, int ambiente) {
    const QString disputa =
        QStringLiteral("Outro processo esta disputando a reserva da NFC-e. Tente novamente em instantes.");
    try {
        TUnidadeTrabalho u(*FConexao, nullptr, TOpcoesTransacao::Leitura());
        const auto r = u.Registro(
            QStringLiteral("select PROXIMA_EXECUCAO, RESERVADA_ATE, ULTIMO_ERRO, case when PROXIMA_EXECUCAO > "
                           "current_timestamp then 1 else 0 end as AGUARDA, case when TOKEN is not null and "
                           "RESERVADA_ATE > current_timestamp then 1 else 0 end as ARRENDADA from TB_PDV_FISC_LEG_RES "
                           "where CHAVE = :K and AMBIENTE = :A"),
            {{"K", chave}, {"A", ambiente}});
        if (!r || (r->Inteiro("AGUARDA") == 0 && r->Inteiro("ARRENDADA") == 0))
            return disputa;
        // The later of the two times counts: with the next run at 10:01:00 and a lease until
        // 10:04:30, the text names 10:04:30. An expired or released lease is ignored.
        QDateTime quando = r->DataHora("PROXIMA_EXECUCAO");
        if (r->Inteiro("ARRENDADA") == 1 && r->DataHora("RESERVADA_ATE") > quando)
            quando = r->DataHora("RESERVADA_ATE");
        QString t = QStringLiteral("Nova tentativa a partir de ") +
                    QLocale::c().toString(quando, QStringLiteral("dd/MM/yyyy HH:mm:ss")) + u'.';
        if (!r->Texto("ULTIMO_ERRO").isEmpty())
            t += QStringLiteral("\r\nUltimo resultado: ") + r->Texto("ULTIMO_ERRO");
        return t;
    } catch (const EBancoDados&) {
        // The text is mere information, so a database error here gives the general message instead
        // of an exception.
        return disputa;
    }
}

QString TComunicacaoLegada::RecuperarOffline(const TDocumentoFiscal& d, int terminal, const QDateTime& emissao,
                                             const std::shared_ptr<IGatewayNFCe>& g,
                                             const TValidarAutorizacaoLegada& va, const TValidarEnvioLegado& ve) {
    return Recuperar(d, terminal, emissao, g, va, ve, false);
}

// The manual flag lets the run ignore a pending intervention, skips the stop for tax rejections
// and the offline condition, and gives a detailed text when the lease is taken.
QString TComunicacaoLegada::ReenviarManual(const TDocumentoFiscal& d, int terminal, const QDateTime& emissao,
                                           const std::shared_ptr<IGatewayNFCe>& g, const TValidarAutorizacaoLegada& va,
                                           const TValidarEnvioLegado& ve) {
    return Recuperar(d, terminal, emissao, g, va, ve, true);
}

// Queries first and sends only after a 217, then records, confirms and releases. Returns an empty
// text on success and otherwise the reason, which is also stored on the coupon and in the lease
// row. A lost lease raises EReservaFiscal.
QString TComunicacaoLegada::Recuperar(const TDocumentoFiscal& d, int terminal, const QDateTime& emissao,
                                      const std::shared_ptr<IGatewayNFCe>& gateway,
                                      const TValidarAutorizacaoLegada& validarAutorizacao,
                                      const TValidarEnvioLegado& validarEnvio, bool manual) {
    if (!gateway || !validarAutorizacao || !validarEnvio)
        throw EArgumentNilException(QStringLiteral("Gateway/Validador"));
    TReservaComunicacaoLegada r;
    if (!Reservar(d.Chave, d.CNPJ, d.XMLPreparado, d.Ambiente, terminal, emissao, r, manual))
        return manual ? TextoReservaOcupada(d.Chave, d.Ambiente) : OcupadaAutomatica;

    if (!manual) {
        bool tributaria = false;
        // Read under the lease, and by key as well, so that the decision rests on the coupon that
        // was reserved.
        ComReserva(r, [&](TUnidadeTrabalho& u) {
            const auto c = u.Registro(QStringLiteral("select DFE_STATUS, DFE_STATUS_MSG from TB_CUPOM where ECF = :T "
                                                     "and DT_EMISSAO = ") +
                                          SqlEmissaoExata + QStringLiteral(" and DFE_CHAVE = :K"),
                                      {{"T", r.Terminal}, {"EXATA", r.EmissaoTexto}, {"K", r.Chave}});
            tributaria = c && RejeicaoTratavelLegada(c->Inteiro("DFE_STATUS"), c->Texto("DFE_STATUS_MSG")) != 0;
        });
        if (tributaria) {
            const QString m = QStringLiteral(
                "Rejeicao tributaria legada exige conferir a propria venda na manutencao de NFC-e.");
            // Zero seconds with intervention: waiting would not help, but a manual request may
            // start at once.
            Liberar(r, m, 0, true);
            return m;
        }
    }

    int espera = 60;
    bool intervencao = false;
    bool falhaPreparacao = false;
    QString motivo;
    // One complete exchange: record the attempt, call the gateway, record the answer. The gateway
    // is called between two transactions, so no database lock is held during the communication.
    const auto trocar = [&](const QString& acao) {
        if (acao == AcaoEnviar) {
            // Both validations run before Iniciar, so a document refused here leaves no attempt on
            // record.
            gateway->ValidarPreparado(d);
            validarEnvio();
        }
        const QString id = NovoIdentificador();
        if (!Iniciar(r, id, acao, true))
            throw EDocumentoFiscal(QStringLiteral("Comunicacao legada ja iniciada"));
        TRetornoFiscal ret;
        try {
            // An exception still becomes a recorded answer. EPreparacaoNFCe is caught first
            // because it means that nothing was sent: a local problem that calls for intervention
            // and not for a mere retry.
            ret = acao == AcaoConsultar ? gateway->Consultar(d) : gateway->Transmitir(d);
        } catch (const EPreparacaoNFCe& e) {
            falhaPreparacao = true;
            ret = RetornoDeExcecao(r.Chave, e);
        } catch (const std::exception& e) {
            ret = RetornoDeExcecao(r.Chave, e);
        }
        PontoFalha("legado.retorno_recebido");
        Concluir(r, id, ret);
        return ret;
    };
    try {
        if (!manual && !EmissaoOffline(d))
            throw EDocumentoFiscal(QStringLiteral("Recuperacao automatica legada exige NFC-e offline"));
        bool conclusiva = false;
        // An earlier run may have stopped between the 217 and the send. Its query still counts if
        // nothing followed it, which saves a second query.
        ComReserva(r, [&](TUnidadeTrabalho& u) { conclusiva = ConsultaConclusiva217(u, r); });
        TRetornoFiscal ret;
        if (conclusiva) {
            ret = trocar(AcaoEnviar);
        } else {
            ret = trocar(AcaoConsultar);
            // The send happens under the same lease version as the query, and Iniciar checks the
            // recorded 217 once more.
            if (ret.Tipo == rfNaoLocalizado && ret.CStat == 217)
                ret = trocar(AcaoEnviar);
        }
        if (ret.Tipo != rfAutorizado) {
            motivo = QStringLiteral("NFC-e legada (cStat %1): %2").arg(ret.CStat).arg(ret.Mensagem);
            // Rejections, local preparation failures and configuration errors do not go away by
            // waiting, so they stop the automatic runs. Other failures are simply tried again.
            intervencao = (ret.Tipo == rfRejeitado && ret.CStat != 656) || falhaPreparacao ||
                          FalhaConfiguracaoComunicacao(ret.CodigoHTTP, ret.CodigoInterno);
            if (intervencao)
                motivo += u' ' + OrientacaoRejeicaoNFCe(ret.CStat);
            // Waits at least 60 seconds, and longer if the number of queries in the last hour
            // demands it.
            espera = std::max(60, EsperaMinimaReconsulta(ConsultasRecentes(r.Chave, r.Ambiente), 60));
            if (ret.CStat == 656) {
                // One second more than the hour over which ConsultasRecentes counts. The
                // intervention flag keeps the value it had before this run.
                espera = 3601;
                intervencao = r.IntervencaoInicial;
            }
        } else {
            // The caller's validation comes before the coupon is written; if it raises, the
            // authorisation stays recorded as an attempt while the coupon remains unchanged.
            validarAutorizacao(ret);
            ConfirmarAutorizacao(r, ret, false);
            espera = 0;
        }
    } catch (const EReservaFiscal&) {
        // The lease is no longer proven, so neither diagnosis nor release could succeed; the row
        // is left to its holder or to its expiry.
        throw;
    } catch (const EComunicacaoFiscalAdiada& e) {
        motivo = e.Mensagem();
        // The communication limit supplies the wait itself, and no intervention is set.
        espera = e.Segundos();
    } catch (const EBancoDados& e) {
        // The answer may have arrived without being stored. A retry after 60 seconds can settle
        // that through a new query, so no intervention is asked for.
        motivo = QStringLiteral("Gravacao fiscal legada pendente: ") + e.Mensagem();
        intervencao = false;
        espera = 60;
    } catch (const std::exception& e) {
        motivo = QStringLiteral("NFC-e legada: ") + MensagemExcecao(e);
        intervencao = true;
        espera = 60;
    }
    // After an authorisation the reason is empty and this is skipped; the Pendente check inside
    // would refuse a coupon that now has a protocol.
    if (!motivo.isEmpty())
        RegistrarDiagnostico(r, motivo, intervencao);
    Liberar(r, motivo, espera, intervencao);
    return motivo;
}

// Makes a single query under a manual lease and does not send, whatever the answer. Failures after
// the lease is taken come back as an unknown result with a message, except a lost lease, which
// raises.
TRetornoFiscal TComunicacaoLegada::ConsultarManual(const TDocumentoFiscal& documento, int terminal,
                                                   const QDateTime& emissao,
                                                   const std::shared_ptr<IGatewayNFCe>& gateway,
                                                   const TValidarAutorizacaoLegada& validarAutorizacao,
                                                   bool completarXML, const QString& xmlReassinado) {
    TRetornoFiscal resultado;
    resultado.Tipo = rfDesconhecido;
    resultado.Chave = documento.Chave;
    if (!gateway || !validarAutorizacao)
        throw EArgumentNilException(QStringLiteral("Gateway/Validador"));
    TDocumentoFiscal copia = documento;
    if (!xmlReassinado.isEmpty()) {
        // A newly signed XML is accepted for the query if its infNFe text equals the stored one
        // and the note is offline; the signature lies outside that element. It cannot be combined
        // with completing the XML.
        const QString original = ElementoInfNFe(documento.XMLPreparado);
        if (completarXML || !EmissaoOffline(documento) || original.isEmpty() ||
            original != ElementoInfNFe(xmlReassinado))
            throw EDocumentoFiscal(QStringLiteral(
                "A consulta com reassinatura exige a mesma NFC-e offline e o mesmo conteudo fiscal"));
        copia.XMLPreparado = xmlReassinado;
    }
    TReservaComunicacaoLegada r;
    // The lease is taken on the stored XML, not on the newly signed one, because the coupon and
    // the lease row carry the hash of the stored one. Only the gateway sees the copy.
    if (!Reservar(documento.Chave, documento.CNPJ, documento.XMLPreparado, documento.Ambiente, terminal, emissao, r,
                  true)) {
        resultado.Mensagem = TextoReservaOcupada(documento.Chave, documento.Ambiente);
        return resultado;
    }
    try {
        const QString id = NovoIdentificador();
        if (!Iniciar(r, id, AcaoConsultar, true))
            throw EDocumentoFiscal(QStringLiteral("Consulta ja iniciada"));
        bool falhaPreparacao = false;
        try {
            resultado = gateway->Consultar(copia);
        } catch (const EPreparacaoNFCe& e) {
            falhaPreparacao = true;
            resultado = RetornoDeExcecao(r.Chave, e);
        } catch (const std::exception& e) {
            resultado = RetornoDeExcecao(r.Chave, e);
        }
        PontoFalha("legado.retorno_recebido");
        Concluir(r, id, resultado);
        // A flag set before this query survives it, even when the outcome is merely unknown; a
        // confirmed authorisation is what clears it.
        bool intervencao = r.IntervencaoInicial || (resultado.Tipo == rfRejeitado && resultado.CStat != 656) ||
                           falhaPreparacao ||
                           FalhaConfiguracaoComunicacao(resultado.CodigoHTTP, resultado.CodigoInterno);
        if (resultado.Tipo == rfAutorizado) {
            validarAutorizacao(resultado);
            ConfirmarAutorizacao(r, resultado, completarXML);
            intervencao = false;
        }
        Liberar(r, resultado.Mensagem, resultado.CStat == 656 ? 3601 : 60, intervencao);
    } catch (const EReservaFiscal&) {
        throw;
    } catch (const EComunicacaoFiscalAdiada& e) {
        // The type is reset because the failure may come after an authorised answer, and the
        // caller must not take that answer for a confirmed one.
        resultado.Tipo = rfDesconhecido;
        resultado.Mensagem = e.Mensagem();
        Liberar(r, e.Mensagem(), e.Segundos(), r.IntervencaoInicial);
    } catch (const std::exception& e) {
        resultado.Tipo = rfDesconhecido;
        resultado.Mensagem = QStringLiteral("Consulta nao concluida: ") + MensagemExcecao(e);
        // Database errors end here too, so unlike Recuperar this path asks for intervention after
        // them.
        Liberar(r, resultado.Mensagem, 60, true);
    }
    return resultado;
}

} // namespace Kestro::PDV::Fiscal
