/*
 * Sends a prepared cancellation event to the authority, or asks about it, and journals each
 * attempt so that an interrupted call can be resumed. Executar reads the event, commits a
 * reservation through Reservar, makes one gateway call outside any transaction and hands the exact
 * answer to Concluir. Stored results are not taken at face value: Carregar checks the hashes again
 * and has the reader interpret a concluded answer once more whenever an attempt is loaded.
 * Reservar and Concluir both take the order's lock before they write, and the proof of
 * cancellation is searched for in the answers of the whole journal.
 */
#include "cancellation/historic/EnvioCancelamentoHistorico.h"

#include "cancellation/historic/internal/Historico.h"
#include "foundation/core/Hash.h"
#include "foundation/core/PontoFalha.h"
#include "nfce/document/TextoXml.h"
#include "nfce/regularization/ReenvioAposAusencia.h"

#include <limits>

namespace Kestro::PDV::Cancelamento {

using namespace BancoDados;
using namespace Interno;
using namespace Fiscal;
using Vendas::TUnidadeTrabalho;

namespace {

// These values are stored in ACAO and compared on load. The count of sends in Reservar spells
// 'ENVIO' out in its SQL, so a change here must be made there too.
const QString Envio = QStringLiteral("ENVIO");
const QString Consulta = QStringLiteral("CONSULTA");

// Also used by ObterConfirmacao for the order's identity, which is therefore refused with the
// attempt's message.
QString NormalizarTentativa(const QString& id) {
    return NormalizarIdentidadeHistorica(id, QStringLiteral("Identidade da tentativa de evento invalida"));
}

} // namespace

// Turns a reading into the RESULTADO of the journal, or throws when the answer proves neither
// outcome. Concluir calls it before writing, so a refused answer leaves the row as it was;
// Carregar calls it again to check the stored result.
QString ClassificarRetornoEventoHistorico(const TPedidoCancelamentoNFCe& e, const TRetornoCancelamentoSubstituicao& a,
                                          const QString& xml) {
    // The hash and the proof are taken from the raw text, so the reading must be of exactly that
    // text.
    if (a.XML != xml) Operacao(QStringLiteral("Leitor alterou a evidencia fiscal"));
    // Tested before the correlation, because an answer that could not be understood, or never
    // came, has no key or sequence to compare. Any other type with blank XML is refused below.
    if (a.Tipo == rcDesconhecido) return QStringLiteral("DESCONHECIDO");
    if (xml.trimmed().isEmpty() || a.Chave != e.Chave || a.Ambiente != e.Ambiente ||
        a.TipoEvento != TipoEventoCancelamentoNFCe || a.Sequencia != 1)
        Operacao(QStringLiteral("Retorno nao correlacionado ao evento historico"));
    if (a.Tipo == rcConfirmado) {
        // A confirmation needs all three: an accepted status, a protocol of 15 or 17 characters
        // and a registration time. For example, 135 with a 16-digit protocol throws instead of
        // being stored as confirmed.
        if ((a.CStat != 135 && a.CStat != 155) || (a.Protocolo.size() != 15 && a.Protocolo.size() != 17) ||
            !Preenchida(a.RegistradoEm))
            Operacao(QStringLiteral("Cancelamento historico sem prova fiscal"));
        if (!NFe::EhSomenteDigitos(a.Protocolo)) Operacao(QStringLiteral("Protocolo de cancelamento invalido"));
        return QStringLiteral("CONFIRMADO");
    }
    // Only an explicit rejection from 200 upwards counts, and 573 is excluded. So 220 read as a
    // rejection gives REJEITADO, while 199 or 573 throws and decides nothing.
    if (a.Tipo != rcRejeitado || a.CStat < 200 || a.CStat == 573)
        Operacao(QStringLiteral("Retorno sem decisao fiscal comprovada"));
    return QStringLiteral("REJEITADO");
}

// The check sits in the first initialiser because FConexao is declared first and the other members
// are built from the same connection. The connection and document reader are copied since two
// journals share them; retorno is moved only by the last member, after it was tested.
TEnviosCancelamentoHistoricoFireDAC::TEnviosCancelamentoHistoricoFireDAC(
    std::shared_ptr<TConexao> conexao, std::shared_ptr<ILeitorDocumentoHistorico> documento,
    std::shared_ptr<ILeitorConsultaHistorica> consulta, std::shared_ptr<IValidadorPedidoCancelamentoNFCe> meta,
    std::shared_ptr<ILeitorRetornoCancelamentoNFCe> retorno)
    : FConexao(conexao && retorno ? conexao : throw EArgumentNilException(QStringLiteral("Conexao/Leitor"))),
      FPreparos(conexao, documento, std::move(consulta), std::move(meta)), FPedidos(conexao, documento),
      FLeitor(std::move(retorno)) {}

// Gives the event only once its preparation is finished; its XML and hash are what a reservation
// copies and Executar compares.
TPedidoCancelamentoNFCe TEnviosCancelamentoHistoricoFireDAC::Pedido(const QString& id) {
    const TPreparacaoCancelamentoHistorico p = FPreparos.Carregar(id);
    if (p.Pedido.Estado != EstadoCancelamentoNFCe::Preparado)
        Operacao(QStringLiteral("Evento historico ainda nao preparado"));
    return p.Pedido;
}

// The reader is told whether the text answers a query or a send. An answer must therefore be read
// again with the ACAO of its own attempt, as Carregar and ProcurarConfirmacao do.
TRetornoCancelamentoSubstituicao TEnviosCancelamentoHistoricoFireDAC::Interpretar(const TPedidoCancelamentoNFCe& e,
                                                                                  const QString& xml,
                                                                                  const QString& acao) {
    return FLeitor->Interpretar(e, xml, acao == Consulta);
}

TTentativaEventoHistorico TEnviosCancelamentoHistoricoFireDAC::Carregar(const QString& id) {
    TUnidadeTrabalho u(*FConexao, nullptr, TOpcoesTransacao::Leitura());
    return Carregar(u, id);
}

// Loads a row inside the caller's transaction and proves it against the order, the prepared event
// and its own hashes. A row that fails any check throws and is not returned in part, so one
// damaged attempt also stops Tentativas and the search for proof.
TTentativaEventoHistorico TEnviosCancelamentoHistoricoFireDAC::Carregar(TUnidadeTrabalho& u, const QString& idBruto) {
    const QString id = NormalizarTentativa(idBruto);
    const auto r = u.Registro(
        QStringLiteral("select ID, ID_PEDIDO, PEDIDO_HASH, EVENTO_HASH, VERSAO, ACAO, ENVIO_UNICO, ID_CONS_AUT, "
                       "CONS_AUT_HASH, ESTADO, RESULTADO, INICIADA_EM, RESERVADA_ATE, CONCLUIDA_EM, XML_ENVIADO, "
                       "XML_ENV_HASH, XML_RETORNO, XML_HASH, ERRO, XML_TARDIO, TARDIO_HASH, TARDIO_EM, ERRO_TARDIO "
                       "from TB_PDV_CANCEL_HIST_TENT where ID = :I"),
        {{"I", id}});
    if (!r) Argumento(QStringLiteral("Tentativa historica nao encontrada"));
    TTentativaEventoHistorico t;
    t.ID = r->Texto("ID");
    t.Pedido = r->Texto("ID_PEDIDO");
    t.PedidoHash = r->Texto("PEDIDO_HASH");
    t.EventoHash = r->Texto("EVENTO_HASH");
    t.Versao = r->Inteiro64("VERSAO");
    t.Acao = r->Texto("ACAO");
    t.EnvioUnico = r->Inteiro("ENVIO_UNICO");
    t.Estado = r->Texto("ESTADO");
    t.Resultado = r->Texto("RESULTADO");
    t.IniciadaEm = r->DataHora("INICIADA_EM");
    t.ReservadaAte = r->DataHora("RESERVADA_ATE");
    t.ConcluidaEm = r->DataHora("CONCLUIDA_EM");
    t.TardiaEm = r->DataHora("TARDIO_EM");
    t.XMLPreparado = r->Texto("XML_ENVIADO");
    t.XMLPreparadoHash = r->Texto("XML_ENV_HASH");
    t.XMLRetorno = r->Texto("XML_RETORNO");
    t.XMLHash = r->Texto("XML_HASH");
    t.Erro = r->Texto("ERRO");
    t.XMLTardio = r->Texto("XML_TARDIO");

    const TPreparacaoCancelamentoHistorico preparo = FPreparos.Carregar(u, t.Pedido);
    if (preparo.Pedido.Estado != EstadoCancelamentoNFCe::Preparado)
        Operacao(QStringLiteral("Evento historico ainda nao preparado"));
    const TPedidoCancelamentoNFCe& e = preparo.Pedido;
    const TPedidoCancelamentoHistorico pedido = FPedidos.Carregar(u, t.Pedido);
    const bool envio = t.Acao == Envio;
    // A send carries its number, from 1 up; its authorisation proof is checked further down. A
    // query must have all three send columns null, not merely zero or empty.
    const bool acao =
        envio ? t.EnvioUnico >= 1
              : (t.Acao == Consulta && r->Nulo("ENVIO_UNICO") && r->Nulo("ID_CONS_AUT") && r->Nulo("CONS_AUT_HASH"));
    const bool estado = t.Estado == u"RESERVADA" || t.Estado == u"CONCLUIDA" || t.Estado == u"EXPIRADA";
    // The row must still match the order and event it was reserved for, and its sent XML must
    // match both the event and its hash. The last test ties CONCLUIDA_EM to the state: it is null
    // exactly while the attempt is RESERVADA, so an EXPIRADA row without that time is refused as
    // well.
    if (t.PedidoHash != pedido.Hash || t.EventoHash != e.Hash || t.Versao <= 0 || t.XMLPreparado != e.XMLPreparado ||
        t.XMLPreparadoHash != e.XMLHash || Sha256Hex(t.XMLPreparado) != t.XMLPreparadoHash || !acao || !estado ||
        !Preenchida(t.IniciadaEm) || !(t.IniciadaEm < t.ReservadaAte) ||
        (t.Estado == u"RESERVADA") != t.ConcluidaEm.isNull())
        Operacao(QStringLiteral("Contexto da tentativa historica perdeu integridade"));
    if (envio) {
        // Whatever the proof check throws is replaced by one refusal, so callers see an attempt
        // that lost its authorisation and not the inner cause.
        try {
            FPreparos.ConferirProvaAutorizacao(u, r->Texto("ID_CONS_AUT"), r->Texto("CONS_AUT_HASH"),
                                               pedido.Solicitacao.ID, e.ProtocoloAutorizacao);
        } catch (const Kestro::Exception&) {
            Operacao(QStringLiteral("Tentativa de envio sem autorizacao correlacionada"));
        }
    }
    // Reserved and expired attempts hold no regular answer and must stay DESCONHECIDO. An answer
    // that came after expiry does not change RESULTADO; it lives in the late columns and is found
    // by ProcurarConfirmacao.
    if (t.Estado != u"CONCLUIDA") {
        if (t.Resultado != u"DESCONHECIDO" || !r->Nulo("XML_RETORNO") || !r->Nulo("XML_HASH"))
            Operacao(QStringLiteral("Tentativa sem conclusao possui resposta"));
    } else {
        if (t.XMLHash != Sha256Hex(t.XMLRetorno)) Operacao(QStringLiteral("Resposta do evento perdeu integridade"));
        const TRetornoCancelamentoSubstituicao a = Interpretar(e, t.XMLRetorno, t.Acao);
        // The result is derived again from the stored XML, so a RESULTADO edited to CONFIRMADO
        // over a rejection is refused here.
        if (ClassificarRetornoEventoHistorico(e, a, t.XMLRetorno) != t.Resultado)
            Operacao(QStringLiteral("Resumo diverge da evidencia fiscal"));
        // Status and message have no column in this query. They come from the new reading, and
        // stay 0 and empty for an attempt that is not concluded.
        t.CStat = a.CStat;
        t.Motivo = a.Mensagem;
    }
    // TARDIO_EM marks whether a late answer was received: without it the other late columns must
    // be null, and with it the attempt must be EXPIRADA and the hash must match.
    if (t.TardiaEm.isNull()) {
        if (!r->Nulo("XML_TARDIO") || !r->Nulo("TARDIO_HASH") || !r->Nulo("ERRO_TARDIO"))
            Operacao(QStringLiteral("Resposta tardia sem recebimento"));
    } else if (t.Estado != u"EXPIRADA" || r->Texto("TARDIO_HASH") != Sha256Hex(t.XMLTardio)) {
        Operacao(QStringLiteral("Resposta tardia do evento perdeu integridade"));
    }
    return t;
}

// Ascending VERSAO is the attempt order on which the choice of the first confirmation depends.
// Each row goes through the full Carregar, which loads the preparation and the order again.
QList<TTentativaEventoHistorico> TEnviosCancelamentoHistoricoFireDAC::Tentativas(TUnidadeTrabalho& u,
                                                                                 const QString& pedido) {
    QList<TTentativaEventoHistorico> r;
    for (const TRegistro& l : u.Linhas(QStringLiteral("select ID from TB_PDV_CANCEL_HIST_TENT where ID_PEDIDO = :P "
                                                      "order by VERSAO"),
                                       {{"P", pedido}}))
        r << Carregar(u, l.Texto("ID"));
    return r;
}

// Searches every attempt for a confirmed answer, the regular one before the late one. It reads to
// the end even after a find, to compare the other confirmations. When nothing is found it returns
// false and leaves prova untouched.
bool TEnviosCancelamentoHistoricoFireDAC::ProcurarConfirmacao(TUnidadeTrabalho& u, const QString& pedido,
                                                              TConfirmacaoCancelamentoNFCe& prova) {
    const TPreparacaoCancelamentoHistorico preparo = FPreparos.Carregar(u, pedido);
    if (preparo.Pedido.Estado != EstadoCancelamentoNFCe::Preparado)
        Operacao(QStringLiteral("Evento historico ainda nao preparado"));
    const TPedidoCancelamentoNFCe& e = preparo.Pedido;
    TConfirmacaoCancelamentoNFCe achada;
    achada.Pedido = e;
    bool encontrou = false;
    for (const TTentativaEventoHistorico& t : Tentativas(u, e.ID)) {
        for (const bool tardia : {false, true}) {
            const QString& xml = tardia ? t.XMLTardio : t.XMLRetorno;
            // Attempts without an answer are skipped before the reader is called; most attempts
            // have at least one of the two texts empty.
            if (xml.isEmpty()) continue;
            const TRetornoCancelamentoSubstituicao a = Interpretar(e, xml, t.Acao);
            if (ClassificarRetornoEventoHistorico(e, a, xml) != u"CONFIRMADO") continue;
            // The first confirmation is kept and later ones only have to agree. If attempt 1 was
            // confirmed by a late answer and attempt 2 by a query, the proof names attempt 1 with
            // RespostaTardia set, and attempt 2 must show the same protocol and registration time
            // or the search throws.
            if (!encontrou) {
                encontrou = true;
                achada.Retorno = a;
                achada.IDTentativa = t.ID;
                achada.XML = xml;
                achada.XMLHash = Sha256Hex(xml);
                achada.Consulta = t.Acao == Consulta;
                achada.RespostaTardia = tardia;
            } else if (a.Protocolo != achada.Retorno.Protocolo || a.RegistradoEm != achada.Retorno.RegistradoEm) {
                Operacao(QStringLiteral("Confirmacoes historicas divergentes"));
            }
        }
    }
    if (encontrou) prova = achada;
    return encontrou;
}

// The asking form of ObterConfirmacao: no attempts, an active reservation or no proof give false.
// Integrity failures and divergent confirmations still throw.
bool TEnviosCancelamentoHistoricoFireDAC::TentarObterConfirmacao(const QString& pedido,
                                                                 TConfirmacaoCancelamentoNFCe& prova) {
    TUnidadeTrabalho u(*FConexao, nullptr, TOpcoesTransacao::Leitura());
    const TPedidoCancelamentoHistorico p = FPedidos.Carregar(u, pedido);
    const auto n = u.Registro(QStringLiteral("select count(*), sum(case when ESTADO = 'RESERVADA' then 1 else 0 end) "
                                             "from TB_PDV_CANCEL_HIST_TENT where ID_PEDIDO = :P"),
                              {{"P", p.Solicitacao.ID}});
    // The count is tested first because the sum over no rows is null in SQL. A row still marked
    // RESERVADA blocks the answer even if its time has passed, since expiry is applied by Reservar
    // and not here.
    if (n->Inteiro(0) == 0 || n->Inteiro(1) > 0) return false;
    return ProcurarConfirmacao(u, p.Solicitacao.ID, prova);
}

// The demanding form: an active attempt or missing proof throws. It looks for the reservation
// first, since that attempt's answer may still be on its way.
TConfirmacaoCancelamentoNFCe TEnviosCancelamentoHistoricoFireDAC::ObterConfirmacao(const QString& pedidoBruto) {
    const QString pedido = NormalizarTentativa(pedidoBruto);
    TUnidadeTrabalho u(*FConexao, nullptr, TOpcoesTransacao::Leitura());
    if (u.Registro(QStringLiteral("select first 1 1 from TB_PDV_CANCEL_HIST_TENT where ID_PEDIDO = :P and ESTADO = "
                                  "'RESERVADA'"),
                   {{"P", pedido}}))
        Operacao(QStringLiteral("Aguarde ou recupere a tentativa ativa antes de concluir"));
    TConfirmacaoCancelamentoNFCe prova;
    if (!ProcurarConfirmacao(u, pedido, prova))
        Operacao(QStringLiteral("Cancelamento historico ainda sem prova fiscal"));
    return prova;
}

// The attempt with the highest VERSAO, or a default one with an empty ID when the order has none.
TTentativaEventoHistorico TEnviosCancelamentoHistoricoFireDAC::Ultima(const QString& pedido) {
    TUnidadeTrabalho u(*FConexao, nullptr, TOpcoesTransacao::Leitura());
    const TPedidoCancelamentoHistorico p = FPedidos.Carregar(u, pedido);
    const auto r = u.Registro(QStringLiteral("select first 1 ID from TB_PDV_CANCEL_HIST_TENT where ID_PEDIDO = :P "
                                             "order by VERSAO desc"),
                              {{"P", p.Solicitacao.ID}});
    return r ? Carregar(u, r->Texto("ID")) : TTentativaEventoHistorico();
}

// Returns the attempt to work with; Nova is true only for a row inserted by this call, and only
// then may the caller communicate. The order of the choices matters: an attempt already in the
// journal first, then one that holds the proof, and a new one last.
TTentativaEventoHistorico TEnviosCancelamentoHistoricoFireDAC::Reservar(const QString& pedido,
                                                                        const QString& tentativaBruta, int segundos) {
    const QString tentativa = NormalizarTentativa(tentativaBruta);
    if (segundos < 30 || segundos > 3600) Argumento(QStringLiteral("Prazo de tentativa invalido"));
    // The reservation must be committed before the gateway is called. Inside an outer transaction
    // it could still be rolled back after the event had left.
    ExigirSemTransacao(*FConexao, QStringLiteral("Reserva do envio exige transacao propria"));
    TUnidadeTrabalho u(*FConexao, nullptr);
    // The order is locked before the journal is read, so the version, the send count and the
    // insert below rest on one view of it.
    const TPedidoCancelamentoHistorico p = FPedidos.Bloquear(u, pedido, true);
    const QString id = p.Solicitacao.ID;
    const TPreparacaoCancelamentoHistorico preparo = FPreparos.Carregar(u, id);
    if (preparo.Pedido.Estado != EstadoCancelamentoNFCe::Preparado)
        Operacao(QStringLiteral("Evento historico ainda nao preparado"));
    const TPedidoCancelamentoNFCe& e = preparo.Pedido;
    const TReservasDiario diario(QStringLiteral("TB_PDV_CANCEL_HIST_TENT"));
    // Runs before the lookup, so that a reservation past its time is not handed back as the live
    // attempt.
    diario.Expirar(u, id);
    TTentativaEventoHistorico r;
    TConfirmacaoCancelamentoNFCe prova;
    if (const QString existente =
            diario.Existente(u, id, tentativa, QStringLiteral("Chave de tentativa pertence a outro pedido"));
        !existente.isEmpty()) {
        r = Carregar(u, existente);
    } else if (ProcurarConfirmacao(u, id, prova)) {
        // The cancellation is already proven, so the attempt that proved it is returned and no
        // further call is made.
        r = Carregar(u, prova.IDTentativa);
    } else {
        const int64_t versao = diario.ProximaVersao(u, id, QStringLiteral("Versao de tentativa invalida"));
        // The first attempt sends; a later one sends again only on the journal's proof that nothing arrived.
        bool envio = versao == 1;
        if (!envio) {
            // The decision sees every earlier attempt with its times and both answers, so a late
            // answer counts as well. If absence is not proven, version 2 becomes a query.
            QList<TTentativaEventoJornal> jornal;
            for (const TTentativaEventoHistorico& t : Tentativas(u, id))
                jornal.append(
                    {t.Acao == Envio, t.IniciadaEm, t.ReservadaAte, t.ConcluidaEm, t.XMLRetorno, t.XMLTardio});
            // No cap, as the native cancellation: two sends cut before they left would
            // otherwise leave the sale uncancellable with its NFC-e authorised.
            envio = PodeReenviarAposAusencia(jornal, {e.Chave, e.Ambiente, TipoEventoCancelamentoNFCe},
                                             std::numeric_limits<int>::max());
        }
        // Left unset for a query, so the insert stores nulls, which Carregar requires of a
        // CONSULTA row.
        TValor envioUnico, consulta, consultaHash;
        if (envio) {
            const TConsultaHistorica q = FPreparos.RevalidarAutorizacao(u, e);
            // Numbers sends, not attempts: with a send at version 1 and a query at version 2, a
            // new send at version 3 gets ENVIO_UNICO 2. The authorisation is proven again just
            // above, and its query's identity and hash are stored with the send.
            envioUnico = u.Registro(QStringLiteral("select count(*) from TB_PDV_CANCEL_HIST_TENT where ID_PEDIDO = "
                                                   ":P and ACAO = 'ENVIO'"),
                                    {{"P", id}})
                             ->Inteiro(0) +
                         1;
            consulta = q.ID;
            consultaHash = q.XMLHash;
        }
        // State, result and start time are not given here, yet Carregar demands valid ones, so the
        // table itself must fill them in. The deadline uses the database clock: 120 seconds from
        // 10:00:00 gives 10:02:00.
        u.Executar(
            QStringLiteral("insert into TB_PDV_CANCEL_HIST_TENT (ID, ID_PEDIDO, PEDIDO_HASH, EVENTO_HASH, VERSAO, "
                           "ACAO, ENVIO_UNICO, ID_CONS_AUT, CONS_AUT_HASH, XML_ENVIADO, XML_ENV_HASH, "
                           "RESERVADA_ATE) values (:I, :P, :PH, :EH, :V, :A, :EU, :Q, :QH, :X, :XH, dateadd(:S "
                           "second to current_timestamp))"),
            {{"I", tentativa},
             {"P", id},
             {"PH", p.Hash},
             {"EH", e.Hash},
             {"V", versao},
             {"A", envio ? Envio : Consulta},
             {"EU", envioUnico},
             {"Q", consulta},
             {"QH", consultaHash},
             {"X", e.XMLPreparado},
             {"XH", e.XMLHash},
             {"S", segundos}});
        // Reading the row back proves it by the same rules as any later load, before it is
        // committed.
        r = Carregar(u, tentativa);
        r.Nova = true;
    }
    u.Confirmar();
    // Reached after the commit: a stop here leaves a reservation whose call was not made, which a
    // later call to Reservar has to deal with.
    if (r.Nova) PontoFalha("cancelamento_historico.envio_reservado");
    return r;
}

// Records an answer once. The reading and classification come before the write transaction, so a
// refusal throws with nothing written. Repeating the call with the same XML changes nothing and
// returns the stored attempt.
TTentativaEventoHistorico TEnviosCancelamentoHistoricoFireDAC::Concluir(const QString& idBruto, const QString& xml,
                                                                        const QString& erro) {
    ExigirSemTransacao(*FConexao, QStringLiteral("Resposta do evento exige transacao propria"));
    const TTentativaEventoHistorico t = Carregar(idBruto);
    const TPedidoCancelamentoNFCe e = Pedido(t.Pedido);
    const QString resultado = ClassificarRetornoEventoHistorico(e, Interpretar(e, xml, t.Acao), xml);
    const QString h = Sha256Hex(xml);

    TUnidadeTrabalho u(*FConexao, nullptr);
    (void)FPedidos.Bloquear(u, t.Pedido, false);
    // The attempt is read again under the lock because it may have been expired or concluded since
    // the first load; the state found now decides where the answer goes.
    const TTentativaEventoHistorico atual = Carregar(u, t.ID);
    if (atual.EventoHash != t.EventoHash || atual.PedidoHash != t.PedidoHash)
        Operacao(QStringLiteral("Contexto mudou durante recebimento do evento"));
    if (atual.Estado == u"RESERVADA") {
        u.Executar(QStringLiteral("update TB_PDV_CANCEL_HIST_TENT set ESTADO = 'CONCLUIDA', RESULTADO = :R, "
                                  "CONCLUIDA_EM = current_timestamp, XML_RETORNO = :X, XML_HASH = :H, ERRO = :E where "
                                  "ID = :I and ESTADO = 'RESERVADA'"),
                   {{"R", resultado}, {"X", xml}, {"H", h}, {"E", TextoErro(erro)}, {"I", t.ID}});
    } else if (atual.Estado == u"CONCLUIDA") {
        // A replay is accepted only with identical text. The error text is not compared, so the
        // first one recorded stays.
        if (atual.XMLRetorno != xml || atual.XMLHash != h)
            Operacao(QStringLiteral("Tentativa ja possui outro retorno"));
    } else if (atual.TardiaEm.isNull()) {
        // The reservation ran out before the answer came. The answer is kept beside the expired
        // state without touching RESULTADO, and can still prove the cancellation.
        u.Executar(QStringLiteral("update TB_PDV_CANCEL_HIST_TENT set XML_TARDIO = :X, TARDIO_HASH = :H, TARDIO_EM = "
                                  "current_timestamp, ERRO_TARDIO = :E where ID = :I and TARDIO_EM is null"),
                   {{"X", xml}, {"H", h}, {"E", TextoErro(erro)}, {"I", t.ID}});
    } else if (atual.XMLTardio != xml || Sha256Hex(atual.XMLTardio) != h) {
        Operacao(QStringLiteral("Tentativa ja possui outro retorno tardio"));
    }
    // Checks the written row in full before the commit, so a row that Carregar would refuse is not
    // committed.
    const TTentativaEventoHistorico resultadoFinal = Carregar(u, t.ID);
    PontoFalha("cancelamento_historico.retorno_escrito");
    u.Confirmar();
    return resultadoFinal;
}

TEnviarCancelamentoHistorico::TEnviarCancelamentoHistorico(std::shared_ptr<IEnvioCancelamentoHistorico> registro,
                                                           std::shared_ptr<IGatewayCancelamentoNFCe> gateway)
    : FRegistro(std::move(registro)), FGateway(std::move(gateway)) {
    if (!FRegistro || !FGateway) throw EArgumentNilException(QStringLiteral("Registro/Gateway"));
}

// Runs one attempt from start to record. With an attempt that already existed it returns the
// journal's row as it stands, without a call.
TTentativaEventoHistorico TEnviarCancelamentoHistorico::Executar(const QString& pedido, const QString& tentativa) {
    const TPedidoCancelamentoNFCe e = FRegistro->Pedido(pedido);
    // Comes before the reservation, so an event refused here uses up no version in the journal.
    FGateway->Validar(e);
    const TTentativaEventoHistorico r = FRegistro->Reservar(pedido, tentativa, ReservaEventoHistorico);
    if (!r.Nova) return r;
    TRetornoCancelamentoSubstituicao a;
    QString erro;
    // From here on a reservation is committed, so failures become text in erro, a stays empty and
    // the attempt is still concluded below.
    try {
        // The event was read before the reservation was made. If the two differ, nothing is sent
        // and the reason goes into the journal.
        if (e.Hash != r.EventoHash || e.XMLPreparado != r.XMLPreparado || e.XMLHash != r.XMLPreparadoHash)
            Operacao(QStringLiteral("Evento mudou antes da comunicacao"));
        if (r.Acao == Envio)
            a = FGateway->Transmitir(e);
        else if (r.Acao == Consulta)
            a = FGateway->Consultar(e);
        else
            Operacao(QStringLiteral("Acao de evento historico invalida"));
        // A call that failed without an answer leaves its reason in the journal.
        if (a.XML.trimmed().isEmpty()) erro = a.Mensagem;
    } catch (const std::exception& ex) {
        erro = TextoFalha(ex);
    }
    PontoFalha("cancelamento_historico.retorno_recebido");
    // Outside the try block: if Concluir refuses the answer, the exception reaches the caller and
    // the attempt stays RESERVADA until a later Reservar expires it.
    return FRegistro->Concluir(r.ID, a.XML, erro);
}

} // namespace Kestro::PDV::Cancelamento
