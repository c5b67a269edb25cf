/*
 * Keeps the database record of manual requests to void a range of NFC-e numbers, together with
 * each attempt to send them. A request starts as Solicitado, is fixed to one XML in Preparado,
 * becomes Transmitindo when an attempt opens, and leaves it as Homologado, Rejeitado or
 * Desconhecido, which may be sent again; an unprepared one can be archived instead. The caller
 * does the sending between IniciarEnvio and ConcluirEnvio. RecuperarEnvio closes an expired
 * attempt, and ReconciliarRetornoTardio applies an answer that came later. Changes to an existing
 * request lock its row, then reread it through Ler, which rechecks state and hashes.
 */
#include "nfce/regularization/InutilizacaoManualFireDAC.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "foundation/core/Excecao.h"
#include "foundation/core/Hash.h"
#include "foundation/core/RelogioPrograma.h"
#include "nfce/regularization/internal/Regularizacao.h"

namespace Kestro::PDV::Fiscal {

using namespace BancoDados;
namespace EM = EstadoInutilizacaoManual;

namespace {

// Deadline in seconds for attempts whose RESERVADA_ATE is null, counted from INICIADA_EM.
// IniciarEnvio writes its own deadline, so only rows without one fall back to this.
// ConsultaTentativa and ListarTentativas share it so that the listed deadline agrees with the one
// that recovery tests.
constexpr int SegundosPadraoTentativa = 120;

// The text ends up in the journal that gets hashed, so a change of format or precision would make
// a repeated answer differ from the digest already stored.
QString Numero(double v) { return QString::number(v, 'g', 15); }

// Day count since 30 December 1899, the time as fraction.
double DiasDesde1899(const QDateTime& d) {
    // A missing receipt time becomes 0, which keeps the journal field a plain number.
    if (!d.isValid())
        return 0;
    // Noon on 1 January 1900 gives 2.5: two whole days after the base date plus 43200000 /
    // 86400000. Date and time are taken as they stand in the value, without a zone conversion.
    static const QDate base(1899, 12, 30);
    return double(base.daysTo(d.date())) + double(d.time().msecsSinceStartOfDay()) / 86400000.0;
}

// An invalid date is bound as an empty TValor instead of being passed on as a date.
TValor DataOuNulo(const QDateTime& d) { return d.isValid() ? TValor(d) : TValor(); }

// A null column comes back as a null QString, which Qt compares as equal to an empty one. Where
// null and empty must be told apart, as in the consistency checks of Ler, the code asks Nulo
// directly.
QString Texto(const TRegistro& r, const char* c) { return r.Nulo(c) ? QString() : r.Texto(c); }

// Ler refuses rows in a state not listed here, so a new state has to be added before rows carrying
// it can be loaded or listed.
bool EstadoConhecido(const QString& e) {
    return e == EM::Solicitado || e == EM::Preparado || e == EM::Transmitindo || e == EM::Desconhecido ||
           e == EM::Homologado || e == EM::Rejeitado || e == EM::Arquivado;
}

// Borrows the normalisation of a whole request through a throwaway object, so an id given by a
// caller takes the same form as the one Solicitar stored. Attempt ids go through it too.
QString NormalizarID(const QString& id) {
    TPedidoInutilizacaoManual p;
    p.ID = id;
    return p.Normalizado().ID;
}

// The public methods commit on their own, so joining a transaction already open on the connection
// would mix their commit with the caller's work. Refusing keeps each operation a unit.
TTransacao Abrir(TConexao& c, const char* mensagemTransacaoAtiva) {
    if (c.EmTransacao())
        throw EInvalidOpException(QString::fromLatin1(mensagemTransacaoAtiva));
    return c.IniciarTransacao(TOpcoesTransacao::Padrao());
}

// The lock lasts until the transaction ends. False means there is no such row, which Solicitar
// uses to tell a new id from a repeated one.
bool Travar(TTransacao& tx, const QString& id) {
    return tx
        .ConsultarRegistro(QStringLiteral("select ID from TB_PDV_INUT_MANUAL where ID = :ID with lock"), {{"ID", id}})
        .has_value();
}

// Called before Ler, so that the state which is then read cannot be changed by another transaction
// until this one ends.
void ExigirTravado(TTransacao& tx, const QString& id) {
    if (!Travar(tx, id))
        throw EInvalidOpException(QStringLiteral("Pedido nao encontrado"));
}

// Loads a request and throws if its columns contradict each other, so callers can act on the state
// alone. It reads inside the caller's transaction and therefore sees updates not yet committed.
// The writing methods call it again after their update, and a bad result then throws before
// Confirmar is reached.
TInutilizacaoManual Ler(TTransacao& tx, const QString& idBruto) {
    const QString id = NormalizarID(idBruto);
    const auto r =
        tx.ConsultarRegistro(QStringLiteral("select * from TB_PDV_INUT_MANUAL where ID = :ID"), {{"ID", id}});
    if (!r)
        throw EArgumentException(QStringLiteral("Pedido de inutilizacao nao encontrado"));
    TInutilizacaoManual m;
    m.Pedido.ID = Texto(*r, "ID");
    m.Pedido.CNPJ = Texto(*r, "CNPJ");
    m.Pedido.UF = Texto(*r, "UF");
    m.Pedido.Ambiente = r->Inteiro("AMBIENTE");
    m.Pedido.Terminal = r->Inteiro("TERMINAL");
    m.Pedido.Operador = r->Inteiro("OPERADOR");
    m.Pedido.Faixa.Ano = r->Inteiro("ANO");
    m.Pedido.Faixa.Serie = r->Inteiro("SERIE");
    m.Pedido.Faixa.NumeroInicial = r->Inteiro("NUM_INICIAL");
    m.Pedido.Faixa.NumeroFinal = r->Inteiro("NUM_FINAL");
    m.Pedido.Faixa.Justificativa = Texto(*r, "JUSTIFICATIVA");
    m.Estado = Texto(*r, "ESTADO");
    m.Hash = Texto(*r, "PEDIDO_HASH");
    m.CriadaEm = r->DataHora("CRIADA_EM");
    m.PreparadaEm = r->DataHora("PREPARADA_EM");
    m.XMLPreparado = Texto(*r, "XML_PREPARADO");
    m.XMLHash = Texto(*r, "XML_HASH");
    m.Protocolo = Texto(*r, "PROTOCOLO");
    m.HomologadaEm = r->DataHora("HOMOLOGADA_EM");
    m.ArquivadaEm = r->DataHora("ARQUIVADA_EM");
    m.OperadorArquivamento = r->Inteiro("ARQUIVADA_POR");
    m.MotivoArquivamento = Texto(*r, "ARQUIVADA_MOTIVO");
    if (!EstadoConhecido(m.Estado))
        throw EInvalidOpException(
            QStringLiteral("Estado de inutilizacao manual ainda nao suportado por este registro"));
    // Validated as of the creation time and not of the current clock, so an old request remains
    // loadable. ProtegerFaixa and IniciarEnvio validate against the present time where that
    // matters.
    m.Pedido.Validar(m.CriadaEm);
    // The signature is recomputed from the columns just read and compared with the hash saved on
    // insertion, so a signed field altered in the table makes the row unloadable. Solicitar does
    // not write MODELO, so the 65 must come from the table itself.
    if (r->Inteiro("MODELO") != 65 || m.Pedido.Assinatura() != m.Hash)
        throw EInvalidOpException(QStringLiteral("Pedido de inutilizacao diverge da assinatura persistida"));
    // These are the two states without a prepared XML. Archived belongs here because
    // ArquivarSolicitacao accepts only requests still in Solicitado.
    const bool semPreparo = m.Estado == EM::Solicitado || m.Estado == EM::Arquivado;
    if (!semPreparo) {
        // From Preparado onwards the XML, its date and its hash must all be present, and the hash
        // is recomputed from the stored text. A changed text thus stops the request before it can
        // be sent or concluded.
        if (m.XMLPreparado.trimmed().isEmpty() || !m.PreparadaEm.isValid() || Sha256Hex(m.XMLPreparado) != m.XMLHash)
            throw EInvalidOpException(QStringLiteral("XML preparado diverge da integridade persistida"));
    } else if (!r->Nulo("XML_PREPARADO") || !r->Nulo("XML_HASH") || !r->Nulo("PREPARADA_EM")) {
        // The columns are tested for null and not for blank text, so even an empty value counts as
        // a trace of preparation.
        throw EInvalidOpException(QStringLiteral("Pedido solicitado possui preparacao inconsistente"));
    }
    if (m.Estado == EM::Arquivado) {
        // The minimum of 15 characters matches the one ArquivarSolicitacao demands; lowering only
        // one of the two would create archived rows that cannot be read back.
        if (!m.ArquivadaEm.isValid() || m.OperadorArquivamento < 1 || m.MotivoArquivamento.trimmed().size() < 15)
            throw EInvalidOpException(QStringLiteral("Arquivamento sem auditoria completa"));
    } else if (!r->Nulo("ARQUIVADA_EM") || !r->Nulo("ARQUIVADA_POR") || !r->Nulo("ARQUIVADA_MOTIVO")) {
        // The rule also holds the other way: a request that is not archived may carry no archiving
        // data at all.
        throw EInvalidOpException(QStringLiteral("Auditoria de arquivamento em estado invalido"));
    }
    // Done last, so the checks above judge the fields as they were stored.
    m.Pedido = m.Pedido.Normalizado();
    return m;
}

// Which state an answer proves, or why it proves nothing.
QString Classificar(const TInutilizacaoManual& m, const TRetornoInutilizacaoNFCe& r) {
    const TPedidoInutilizacaoManual& p = m.Pedido;
    // Both definitive results must name exactly the requested range. With a request for 10 to 12,
    // an answer for 10 to 11 throws and does not close it. An unknown answer skips the test,
    // because the one built by RecuperarEnvio fills in no identity.
    if (r.Tipo == riHomologado || r.Tipo == riRejeitado) {
        if (r.XML.trimmed().isEmpty() || r.CNPJ != p.CNPJ || r.UF != p.UF || r.Ambiente != p.Ambiente ||
            r.Ano != p.Faixa.Ano || r.Serie != p.Faixa.Serie || r.NumeroInicial != p.Faixa.NumeroInicial ||
            r.NumeroFinal != p.Faixa.NumeroFinal || r.Modelo != 65)
            throw EInvalidOpException(QStringLiteral("Retorno nao comprova identidade da faixa"));
    }
    switch (r.Tipo) {
    case riDesconhecido: return EM::Desconhecido;
    case riHomologado:
        // Success needs one of two status codes, a protocol of 15 or 17 characters and a valid
        // receipt time; lacking any of them it throws instead of falling back to unknown.
        if ((r.CStat != 102 && r.CStat != 563) || (r.Protocolo.size() != 15 && r.Protocolo.size() != 17) ||
            !r.RecebidoEm.isValid())
            throw EInvalidOpException(QStringLiteral("Homologacao sem prova fiscal"));
        // Compares with the ASCII range because QChar::isDigit would also accept digits of other
        // scripts.
        for (const QChar c : r.Protocolo)
            if (c < u'0' || c > u'9')
                throw EInvalidOpException(QStringLiteral("Protocolo fiscal invalido"));
        return EM::Homologado;
    case riRejeitado:
        // 563 lies above 200 but counts as proof of success in the case above, so it is excluded
        // here; otherwise one code could lead to two opposite states. 199 throws, 200 and 562
        // pass.
        if (r.CStat < 200 || r.CStat == 563)
            throw EInvalidOpException(QStringLiteral("Rejeicao invalida"));
        return EM::Rejeitado;
    // riNaoEnviado ends up here. Given to ConcluirEnvio, it throws before anything is written, so
    // the attempt stays open until it is concluded or recovered.
    default: throw EInvalidOpException(QStringLiteral("Tipo de retorno nao suportado"));
    }
}

void AtualizarResultado(TTransacao& tx, const QString& id, const QString& resultado,
                        const TRetornoInutilizacaoNFCe& r) {
    // Only a homologation leaves a protocol and date on the request. For other results both are
    // written as empty values, while the attempt row keeps what the answer contained.
    const bool homologado = r.Tipo == riHomologado;
    tx.Executar(QStringLiteral("update TB_PDV_INUT_MANUAL set ESTADO = :E, PROTOCOLO = :P, HOMOLOGADA_EM = :H "
                               "where ID = :ID"),
                {{"E", resultado},
                 {"P", homologado ? TValor(r.Protocolo) : TValor()},
                 {"H", homologado ? DataOuNulo(r.RecebidoEm) : TValor()},
                 {"ID", id}});
}

// Numbers of the range must be behind the counter and free of documents,
// legacy coupons and legacy voidings; a single number whose only document is
// the abandoned reservation of a cancelled sale of this terminal is allowed,
// and so is one whose only document, a normal NFC-e of a cancelled sale of
// this terminal never authorised, was proven never received: its last
// attempt a clean query answered 217 for its key.
void ProtegerFaixa(TTransacao& tx, const TPedidoInutilizacaoManual& bruto) {
    // The lock taken below must last until the state change is committed, so the check makes sense
    // only inside the transaction that also writes Preparado.
    if (!tx.Ativa())
        throw EInvalidOpException(QStringLiteral("Protecao da faixa exige transacao do preparador"));
    // With read committed, the queries that run after the counter lock is obtained see what others
    // committed in the meantime. A snapshot taken at the start would miss a document inserted
    // while waiting.
    if (tx.Opcoes().Isolamento != TIsolamento::LeituraConfirmada)
        throw EInvalidOpException(QStringLiteral("Protecao da faixa exige isolamento read committed"));
    const TPedidoInutilizacaoManual p = bruto.Normalizado();
    p.Validar(Kestro::Relogio::Agora());
    const TFaixaInutilizacaoNFCe& f = p.Faixa;
    // Locking the counter row holds back any transaction that needs to update the same counter
    // until the preparation commits or fails.
    const auto num = tx.ConsultarRegistro(
        QStringLiteral("select ULTIMO_NUMERO from TB_PDV_FISCAL_NUMERACAO where CNPJ = :C and AMBIENTE = :A and "
                       "SERIE = :S with lock"),
        {{"C", p.CNPJ}, {"A", p.Ambiente}, {"S", f.Serie}});
    // Without a counter row there is nothing to prove that the numbers were already passed, so the
    // range is refused.
    if (!num)
        throw EInvalidOpException(QStringLiteral("Numeracao precisa ser inicializada e reconciliada"));
    // The last number may equal the counter: with ULTIMO_NUMERO at 50, the range 48 to 50 passes
    // and 48 to 51 is refused, since 51 has yet to be handed out.
    if (num->Inteiro64("ULTIMO_NUMERO") < f.NumeroFinal)
        throw EInvalidOpException(QStringLiteral("Faixa futura nao permite inutilizacao; reconciliar a numeracao"));

    // These three identify the one document and legacy coupon that the later checks may overlook.
    // While reserva is empty there is no exemption.
    QString reserva;
    QString ecfReserva;
    QDateTime emissaoReserva;
    // Exemptions exist only for a single number. The range 7 to 7 is examined here, but 7 to 8 is
    // blocked by a document on 7 even if that document would qualify alone.
    if (f.NumeroInicial == f.NumeroFinal) {
        // The number's only document, when it is of a kind allowed here.
        const auto documentoAdmitido = [&](const QString& sql, const QString& ambiguo) {
            // Both queries take the same parameters and return the same three columns, so one
            // lambda serves them.
            TResultado r = tx.Consultar(sql, {{"C", p.CNPJ},
                                              {"A", p.Ambiente},
                                              {"S", f.Serie},
                                              {"N", f.NumeroInicial},
                                              {"ANO", f.Ano},
                                              {"T", p.Terminal}});
            // The queries fetch at most two rows, enough to notice that the link between document,
            // sale and coupon is not unique. In that case it throws, so values taken from the
            // second row are never used.
            int encontrados = 0;
            while (r.Proximo()) {
                ++encontrados;
                reserva = r.Texto("ID");
                ecfReserva = r.Texto("LEGADO_ECF");
                emissaoReserva = r.DataHora("LEGADO_EMISSAO");
            }
            if (encontrados > 1)
                throw EInvalidOpException(ambiguo);
        };
        // First case: a reservation that never went further. It needs no key, status, XML or
        // attempt, a suspended pending entry without tries, and a sale and coupon both cancelled.
        // The pair of conditions on TB_PDV_FISCAL_RASCUNHO demands at least one linked draft and
        // not a single one that progressed beyond RESERVADO.
        documentoAdmitido(
            QStringLiteral(
                "select first 2 D.ID, V.LEGADO_ECF, V.LEGADO_EMISSAO from TB_PDV_FISCAL_DOCUMENTO D "
                "join TB_PDV_FISCAL_PENDENCIA P on P.ID = D.ID_PENDENCIA join TB_PDV_VENDA V on V.ID = P.ID_VENDA "
                "join TB_CUPOM C on C.ECF = V.LEGADO_ECF and C.DT_EMISSAO = V.LEGADO_EMISSAO "
                "where D.CNPJ = :C and D.AMBIENTE = :A and D.SERIE = :S and D.NUMERO = :N and "
                "extract(year from D.EMISSAO) = :ANO and D.ESTADO = 'RESERVADO' and D.TP_EMISSAO = 1 and "
                "D.ID_ORIGINAL is null and D.RECONSTRUIR = 1 and coalesce(D.CHAVE, '') = '' and D.CSTAT is null and "
                "coalesce(D.PROTOCOLO, '') = '' and D.XML_PREPARADO is null and D.XML_AUTORIZADO is null and "
                "D.AUTORIZADO_EM is null and D.INICIO_CONTINGENCIA is null and D.IMPRESSAO_OFFLINE_EM is null and "
                "D.IMPRESSAO_OFFLINE_CONF_EM is null and P.ESTADO = 'SUSPENSA' and coalesce(P.TENTATIVAS, 0) = 0 and "
                "P.RESERVADA_ATE is null and P.RESERVADA_POR is null and V.ESTADO = 'CANCELADA' and "
                "V.TERMINAL = :T and C.SITUACAO = 'C' and C.CANCELADO = 'S' and C.DFE_MODELO = 65 and "
                "C.DFE_SERIE = :S and C.DFE_NUMERO = :N and coalesce(C.DFE_CHAVE, '') = '' and "
                "C.DFE_STATUS is null and coalesce(C.DFE_PROTOCOLO, '') = '' and C.DFE_XML is null and "
                "C.DFE_CANC_CSTAT is null and coalesce(C.DFE_CANC_NPROT, '') = '' and C.DFE_CANC_XML is null and "
                "not exists (select 1 from TB_PDV_FISCAL_DOCUMENTO O where O.ID_PENDENCIA = D.ID_PENDENCIA and "
                "O.ID <> D.ID) and "
                "not exists (select 1 from TB_PDV_FISCAL_TENTATIVA T where T.ID_DOCUMENTO = D.ID) and "
                "exists (select 1 from TB_PDV_FISCAL_RASCUNHO R join TB_PDV_REABERTURA B on B.ID = R.ID_REABERTURA "
                "where R.ID_DOCUMENTO = D.ID and B.ID_VENDA = V.ID) and "
                "not exists (select 1 from TB_PDV_FISCAL_RASCUNHO R join TB_PDV_REABERTURA B on B.ID = "
                "R.ID_REABERTURA where R.ID_DOCUMENTO = D.ID and B.ID_VENDA = V.ID and (R.ESTADO <> 'RESERVADO' or "
                "coalesce(R.CHAVE, '') <> '' or R.CSTAT is not null or R.XML_PREPARADO is not null or "
                "R.INICIO_CONTINGENCIA is not null))"),
            QStringLiteral("Reserva abandonada com vinculo ambiguo"));
        // Second case: a document with a 44-character key and unknown outcome. An attempt with a
        // protocol or one of the listed status codes rules it out. The 217 query must be complete,
        // free of communication errors and the latest attempt: if it began at 10:00, another begun
        // at 10:00 or 10:05 cancels the proof, because the comparison includes equal times.
        if (reserva.isEmpty())
            documentoAdmitido(
                QStringLiteral(
                    "select first 2 D.ID, V.LEGADO_ECF, V.LEGADO_EMISSAO from TB_PDV_FISCAL_DOCUMENTO D "
                    "join TB_PDV_FISCAL_PENDENCIA P on P.ID = D.ID_PENDENCIA join TB_PDV_VENDA V on V.ID = "
                    "P.ID_VENDA join TB_CUPOM C on C.ECF = V.LEGADO_ECF and C.DT_EMISSAO = V.LEGADO_EMISSAO "
                    "where D.CNPJ = :C and D.AMBIENTE = :A and D.SERIE = :S and D.NUMERO = :N and "
                    "extract(year from D.EMISSAO) = :ANO and D.ESTADO = 'DESCONHECIDO' and D.TP_EMISSAO = 1 and "
                    "D.ID_ORIGINAL is null and char_length(coalesce(D.CHAVE, '')) = 44 and coalesce(D.PROTOCOLO, "
                    "'') = '' and D.XML_AUTORIZADO is null and D.AUTORIZADO_EM is null and D.INICIO_CONTINGENCIA "
                    "is null and D.IMPRESSAO_OFFLINE_EM is null and D.IMPRESSAO_OFFLINE_CONF_EM is null and "
                    "P.RESERVADA_ATE is null and P.RESERVADA_POR is null and V.ESTADO = 'CANCELADA' and "
                    "V.TERMINAL = :T and C.SITUACAO = 'C' and C.CANCELADO = 'S' and C.DFE_MODELO = 65 and "
                    "C.DFE_SERIE = :S and C.DFE_NUMERO = :N and coalesce(C.DFE_CHAVE, '') = '' and "
                    "C.DFE_STATUS is null and coalesce(C.DFE_PROTOCOLO, '') = '' and C.DFE_XML is null and "
                    "C.DFE_CANC_CSTAT is null and coalesce(C.DFE_CANC_NPROT, '') = '' and C.DFE_CANC_XML is null "
                    "and not exists (select 1 from TB_PDV_FISCAL_DOCUMENTO O where O.ID_PENDENCIA = "
                    "D.ID_PENDENCIA and O.ID <> D.ID) and not exists (select 1 from TB_PDV_FISCAL_DOCUMENTO O "
                    "where O.ID_ORIGINAL = D.ID) and not exists (select 1 from TB_PDV_FISCAL_TENTATIVA T where "
                    "T.ID_DOCUMENTO = D.ID and (T.CSTAT in (100, 120, 150, 204, 205, 301, 302, 303, 539) or "
                    "coalesce(T.PROTOCOLO_RETORNO, '') <> '')) and exists (select 1 from TB_PDV_FISCAL_TENTATIVA "
                    "T where T.ID_DOCUMENTO = D.ID and T.ACAO = 'CONSULTAR' and T.RESULTADO = 'NAO_LOCALIZADO' "
                    "and T.CSTAT = 217 and T.CONCLUIDA_EM is not null and T.CHAVE_RETORNO = D.CHAVE and "
                    "T.XML_RETORNO is not null and coalesce(T.FALHA_COMUNICACAO, 0) = 0 and "
                    "coalesce(T.CODIGO_INTERNO, 0) = 0 and coalesce(T.CODIGO_HTTP, 0) in (0, 200) and not "
                    "exists (select 1 from TB_PDV_FISCAL_TENTATIVA L where L.ID_DOCUMENTO = D.ID and L.ID <> "
                    "T.ID and L.INICIADA_EM >= T.INICIADA_EM))"),
                QStringLiteral("Documento nao recebido com vinculo ambiguo"));
    }
    // Whatever its state, any document other than the exempt one blocks the range. There is no
    // condition on the year, unlike in the exemption queries, so the same series and number from
    // another year blocks as well. The lowest number found is the one reported.
    if (const auto d = tx.ConsultarRegistro(
            QStringLiteral("select first 1 ID from TB_PDV_FISCAL_DOCUMENTO where CNPJ = :C and AMBIENTE = :A and "
                           "SERIE = :S and NUMERO between :I and :F and ID <> :R order by NUMERO, ID"),
            {{"C", p.CNPJ},
             {"A", p.Ambiente},
             {"S", f.Serie},
             {"I", f.NumeroInicial},
             {"F", f.NumeroFinal},
             {"R", reserva}}))
        throw EInvalidOpException(QStringLiteral("Faixa contem documento fiscal reservado ou emitido: ") +
                                  d->Texto("ID"));
    // A coupon without a model is counted as model 65. :TEM makes the exemption explicit: at 0 the
    // bracket is false even though :D is null, so the NOT is true. Without that term a null date
    // could make the NOT unknown, and SQL would then silently drop a coupon that should block.
    if (tx.ConsultarRegistro(
            QStringLiteral("select first 1 1 from TB_CUPOM where coalesce(DFE_MODELO, 65) = 65 and DFE_SERIE = :S and "
                           "DFE_NUMERO between :I and :F and not (ECF = :E and DT_EMISSAO = :D and :TEM = 1)"),
            {{"S", f.Serie},
             {"I", f.NumeroInicial},
             {"F", f.NumeroFinal},
             {"E", reserva.isEmpty() ? TValor(0) : TValor(ecfReserva.toInt())},
             {"D", DataOuNulo(emissaoReserva)},
             {"TEM", reserva.isEmpty() ? 0 : 1}}))
        throw EInvalidOpException(
            QStringLiteral("Faixa contem numeracao no acervo legado; reconciliar antes de inutilizar"));
    // Two ranges overlap when each starts no later than the other ends: a stored 10 to 20
    // conflicts with 18 to 25, as 10 <= 25 and 20 >= 18. Legacy rows with missing or inverted
    // limits count as conflicts throughout the series, because their extent cannot be known.
    if (tx.ConsultarRegistro(
            QStringLiteral("select first 1 1 from TB_NFE_INUTILIZACAO where SERIE = :S and (NUM_INICIAL is null or "
                           "NUM_FINAL is null or NUM_INICIAL > NUM_FINAL or (NUM_INICIAL <= :F and NUM_FINAL >= :I))"),
            {{"S", f.Serie}, {"I", f.NumeroInicial}, {"F", f.NumeroFinal}}))
        throw EInvalidOpException(QStringLiteral("Faixa conflita com historico legado de inutilizacao; reconciliar"));
}

QString ConsultaTentativa(bool travar) {
    // Expiry is decided by the database clock, so terminals with different clocks agree on it.
    // Attempt and request are both in the filter, which makes an attempt of another request look
    // like a missing one. The read-only pass of ReconciliarRetornoTardio asks for the row without
    // the lock.
    return QStringLiteral("select T.*, case when coalesce(T.RESERVADA_ATE, dateadd(%1 second to T.INICIADA_EM)) <= "
                          "current_timestamp then 1 else 0 end as EXPIRADA from TB_PDV_INUT_MAN_TENT T where T.ID = :T "
                          "and T.ID_PEDIDO = :P%2")
        .arg(SegundosPadraoTentativa)
        .arg(travar ? QStringLiteral(" with lock") : QString());
}

} // namespace

// The connection is shared with the caller, so the methods check whether a transaction is already
// running on it.
TRegistroInutilizacaoManualFireDAC::TRegistroInutilizacaoManualFireDAC(std::shared_ptr<TConexao> conexao)
    : FConexao(std::move(conexao)) {
    // Rejected here once, because the methods use the pointer without testing it.
    if (!FConexao)
        throw EArgumentNilException(QStringLiteral("Conexao"));
}

// Produces the exact text whose SHA-256 decides whether two answers are the same. Order of fields,
// spacing and number format are therefore part of the stored data: changing them would make
// repeats of old answers look different.
QString TRegistroInutilizacaoManualFireDAC::TextoDiario(const TRetornoInutilizacaoNFCe& r) {
    // The text is assembled by hand because QJsonObject would sort the keys. Strings go into the
    // second half through the arg overload that replaces all markers at once, so a "%2" inside a
    // message or XML is not mistaken for a marker.
    return QStringLiteral("{\"tipo\":%1,\"cstat\":%2,\"ambiente\":%3,\"ano\":%4,\"modelo\":%5,\"serie\":%6,"
                          "\"inicio\":%7,\"fim\":%8,\"recebido\":%9,\"correlacionada\":%10,")
               .arg(static_cast<int>(r.Tipo))
               .arg(r.CStat)
               .arg(r.Ambiente)
               .arg(r.Ano)
               .arg(r.Modelo)
               .arg(r.Serie)
               .arg(r.NumeroInicial)
               .arg(r.NumeroFinal)
               .arg(Numero(DiasDesde1899(r.RecebidoEm)))
               .arg(r.IdentidadeCorrelacionada ? 1 : 0) +
           QStringLiteral("\"cnpj\":%1,\"uf\":%2,\"protocolo\":%3,\"mensagem\":%4,\"xml\":%5}")
               .arg(TextoJSONInutilizacao(r.CNPJ), TextoJSONInutilizacao(r.UF), TextoJSONInutilizacao(r.Protocolo),
                    TextoJSONInutilizacao(r.Mensagem), TextoJSONInutilizacao(r.XML));
}

// The read transaction ends before the result is returned and no lock remains, so the request may
// change right afterwards. Preparar and ReconciliarRetornoTardio therefore compare it with a
// second read under lock.
TInutilizacaoManual TRegistroInutilizacaoManualFireDAC::Carregar(const QString& id) {
    const QString normalizado = NormalizarID(id);
    if (FConexao->EmTransacao())
        throw EInvalidOpException(QStringLiteral("Leitura exige transacao propria"));
    TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Leitura());
    TInutilizacaoManual m = Ler(tx, normalizado);
    tx.Confirmar();
    return m;
}

// Can be repeated with the same id and data: the second call returns the existing request, in
// whatever state it has reached by then.
TInutilizacaoManual TRegistroInutilizacaoManualFireDAC::Solicitar(const TPedidoInutilizacaoManual& pedido) {
    const TPedidoInutilizacaoManual p = pedido.Normalizado();
    p.Validar(Kestro::Relogio::Agora());
    // Taken from the normalised request, the same form that is inserted below, so differences
    // removed by normalisation do not count as different data.
    const QString assinatura = p.Assinatura();
    TTransacao tx = Abrir(*FConexao, "Solicitacao exige transacao propria");
    // Writing this row makes requests for the same CNPJ, environment, year and series run one
    // after another. Without it two transactions could both find no overlap and both insert, as
    // neither sees the other's uncommitted row.
    tx.Executar(
        QStringLiteral("update or insert into TB_PDV_INUT_MAN_LOCK (CNPJ, AMBIENTE, ANO, SERIE) values (:C, :A, "
                       ":ANO, :S) matching (CNPJ, AMBIENTE, ANO, SERIE)"),
        {{"C", p.CNPJ}, {"A", p.Ambiente}, {"ANO", p.Faixa.Ano}, {"S", p.Faixa.Serie}});
    // The id is looked up before the overlap query, which would otherwise find the request itself
    // and reject a legitimate repeat.
    if (Travar(tx, p.ID)) {
        TInutilizacaoManual existente = Ler(tx, p.ID);
        if (existente.Hash != assinatura)
            throw EInvalidOpException(QStringLiteral("Identificacao reutilizada com dados diferentes"));
        tx.Confirmar();
        return existente;
    }
    // Archived requests free their numbers; all other states, rejected ones included, keep them
    // taken. An existing 5 to 9 blocks a new 9 to 12, since 5 <= 12 and 9 >= 9.
    if (const auto outro = tx.ConsultarRegistro(
            QStringLiteral("select first 1 ID from TB_PDV_INUT_MANUAL where CNPJ = :C and AMBIENTE = :A and ANO = :ANO "
                           "and SERIE = :S and ESTADO <> 'ARQUIVADO' and NUM_INICIAL <= :F and NUM_FINAL >= :I "
                           "order by CRIADA_EM, ID"),
            {{"C", p.CNPJ},
             {"A", p.Ambiente},
             {"ANO", p.Faixa.Ano},
             {"S", p.Faixa.Serie},
             {"I", p.Faixa.NumeroInicial},
             {"F", p.Faixa.NumeroFinal}}))
        throw EInvalidOpException(QStringLiteral("Faixa ja possui pedido: ") + outro->Texto("ID"));
    // ESTADO, MODELO and CRIADA_EM are not set here and come from the table. The read that follows
    // depends on them being filled in.
    tx.Executar(QStringLiteral("insert into TB_PDV_INUT_MANUAL (ID, CNPJ, UF, AMBIENTE, ANO, SERIE, NUM_INICIAL, "
                               "NUM_FINAL, JUSTIFICATIVA, TERMINAL, OPERADOR, PEDIDO_HASH) values (:ID, :C, :UF, :A, "
                               ":ANO, :S, :I, :F, :J, :T, :O, :H)"),
                {{"ID", p.ID},
                 {"C", p.CNPJ},
                 {"UF", p.UF},
                 {"A", p.Ambiente},
                 {"ANO", p.Faixa.Ano},
                 {"S", p.Faixa.Serie},
                 {"I", p.Faixa.NumeroInicial},
                 {"F", p.Faixa.NumeroFinal},
                 {"J", p.Faixa.Justificativa},
                 {"T", p.Terminal},
                 {"O", p.Operador},
                 {"H", assinatura}});
    // Reading the row back proves that the stored values still give the signature. A text changed
    // on its way into the table would throw here, before the commit.
    TInutilizacaoManual m = Ler(tx, p.ID);
    tx.Confirmar();
    return m;
}

// Binds the request to one XML for good. It reads the request, validates without a transaction,
// then locks and confirms that nothing relevant changed in between.
TInutilizacaoManual TRegistroInutilizacaoManualFireDAC::Preparar(const QString& idBruto, const QString& xml,
                                                                 IValidadorInutilizacaoManual& validador) {
    if (FConexao->EmTransacao())
        throw EInvalidOpException(QStringLiteral("Preparacao exige transacao propria"));
    if (xml.trimmed().isEmpty())
        throw EArgumentException(QStringLiteral("XML preparado vazio"));
    const QString id = NormalizarID(idBruto);
    const TInutilizacaoManual antes = Carregar(id);
    if (antes.Estado == EM::Arquivado)
        throw EInvalidOpException(QStringLiteral("Solicitacao arquivada nao permite preparacao"));
    // Runs with no transaction open, so a slow validation holds no lock on the request or the
    // counter.
    validador.Validar(antes.Pedido, xml);
    TTransacao tx = Abrir(*FConexao, "Preparacao exige transacao propria");
    if (!Travar(tx, id))
        throw EInvalidOpException(QStringLiteral("Pedido de inutilizacao desapareceu"));
    const TInutilizacaoManual agora = Ler(tx, id);
    // The validator judged the request as first read, so its verdict counts only if the signature
    // is still the same.
    if (agora.Hash != antes.Hash)
        throw EInvalidOpException(QStringLiteral("Pedido alterado durante preparacao"));
    if (agora.Estado == EM::Arquivado)
        throw EInvalidOpException(QStringLiteral("Solicitacao foi arquivada durante preparacao"));
    // Another call may have prepared it already. The identical XML makes this a harmless repeat
    // that returns the current state, even after sending; a text differing by one character is
    // refused, because attempts are compared against the stored one.
    if (agora.Estado != EM::Solicitado) {
        if (agora.XMLPreparado != xml)
            throw EInvalidOpException(QStringLiteral("XML preparado e imutavel"));
        tx.Confirmar();
        return agora;
    }
    // Must share the transaction of the update below, so the counter stays locked until Preparado
    // is visible to others.
    ProtegerFaixa(tx, agora.Pedido);
    // The state is repeated in the condition and exactly one row must change, so an update that
    // matched nothing cannot pass for success.
    if (tx.Executar(QStringLiteral("update TB_PDV_INUT_MANUAL set ESTADO = 'PREPARADO', XML_PREPARADO = :X, XML_HASH = "
                                   ":H, PREPARADA_EM = current_timestamp where ID = :ID and ESTADO = 'SOLICITADO'"),
                    {{"X", xml}, {"H", Sha256Hex(xml)}, {"ID", id}}) != 1)
        throw EInvalidOpException(QStringLiteral("Pedido nao permite preparacao"));
    TInutilizacaoManual m = Ler(tx, id);
    tx.Confirmar();
    return m;
}

// True tells the caller to send the stored XML now. False means this attempt id was registered
// before, so a repeated call does not lead to a second transmission.
bool TRegistroInutilizacaoManualFireDAC::IniciarEnvio(const QString& idBruto, const QString& tentativaBruta,
                                                      int segundos) {
    if (segundos < 30 || segundos > 3600)
        throw EArgumentException(QStringLiteral("Prazo de envio invalido"));
    const QString id = NormalizarID(idBruto);
    const QString tentativa = NormalizarID(tentativaBruta);
    TTransacao tx = Abrir(*FConexao, "Envio exige transacao propria");
    ExigirTravado(tx, id);
    const TInutilizacaoManual m = Ler(tx, id);
    // Checked before the state, since the first call already moved the request to Transmitindo and
    // a repeat would otherwise throw below instead of returning false.
    if (const auto t = tx.ConsultarRegistro(QStringLiteral("select ID_PEDIDO from TB_PDV_INUT_MAN_TENT where ID = :T"),
                                            {{"T", tentativa}})) {
        if (t->Texto("ID_PEDIDO") != id)
            throw EInvalidOpException(QStringLiteral("Tentativa pertence a outro pedido"));
        tx.Confirmar();
        return false;
    }
    // Desconhecido is accepted so that the same XML can be sent again under a new attempt id.
    // Rejected and homologated requests cannot be resent.
    if (m.Estado != EM::Preparado && m.Estado != EM::Desconhecido)
        throw EInvalidOpException(QStringLiteral("Pedido nao permite novo envio"));
    m.Pedido.Validar(Kestro::Relogio::Agora());
    // Only one attempt may be open per request. An abandoned one has to be closed by
    // RecuperarEnvio first, even after its deadline has passed.
    if (tx.ConsultarRegistro(
            QStringLiteral("select first 1 1 from TB_PDV_INUT_MAN_TENT where ID_PEDIDO = :P and CONCLUIDA_EM is null"),
            {{"P", id}}))
        throw EInvalidOpException(QStringLiteral("Pedido possui envio sem conclusao"));
    // The XML and hash are copied into the attempt, so that Concluir can later prove what this
    // attempt was meant to send. The seconds are placed in the SQL text as an integer already
    // limited to 30 to 3600.
    tx.Executar(QStringLiteral("insert into TB_PDV_INUT_MAN_TENT (ID, ID_PEDIDO, XML_ENVIADO, XML_ENV_HASH, "
                               "RESERVADA_ATE) values (:T, :P, :X, :H, dateadd(%1 second to current_timestamp))")
                    .arg(segundos),
                {{"T", tentativa}, {"P", id}, {"X", m.XMLPreparado}, {"H", m.XMLHash}});
    // Attempt and state are committed together, before the caller sends. If the program stops
    // during transmission, the open attempt remains as evidence that something may have gone out.
    tx.Executar(QStringLiteral("update TB_PDV_INUT_MANUAL set ESTADO = 'TRANSMITINDO' where ID = :ID"), {{"ID", id}});
    tx.Confirmar();
    return true;
}

// The deadline is not tested on this path, so an answer that arrives late is still accepted as
// long as nobody has recovered the attempt.
TInutilizacaoManual TRegistroInutilizacaoManualFireDAC::ConcluirEnvio(const QString& id, const QString& tentativa,
                                                                      const TRetornoInutilizacaoNFCe& retorno) {
    return Concluir(id, tentativa, retorno, false);
}

// Closes an abandoned attempt with an invented unknown answer, which moves the request to
// Desconhecido and allows a new send. Before the deadline it changes nothing and returns the
// request as it is.
TInutilizacaoManual TRegistroInutilizacaoManualFireDAC::RecuperarEnvio(const QString& id, const QString& tentativa) {
    TRetornoInutilizacaoNFCe r;
    r.Tipo = riDesconhecido;
    r.Mensagem = QStringLiteral("Prazo de envio expirado sem conclusao; resultado fiscal desconhecido");
    return Concluir(id, tentativa, r, true);
}

TInutilizacaoManual TRegistroInutilizacaoManualFireDAC::Concluir(const QString& idBruto, const QString& tentativaBruta,
                                                                 const TRetornoInutilizacaoNFCe& r, bool recuperacao) {
    const QString id = NormalizarID(idBruto);
    const QString tentativa = NormalizarID(tentativaBruta);
    // The digest covers the full answer, while the message and protocol columns below are cut to
    // 1000 and 50 characters. Comparing those columns could miss a difference.
    const QString diario = TextoDiario(r);
    const QString digest = Sha256Hex(diario);
    TTransacao tx = Abrir(*FConexao, "Conclusao exige transacao propria");
    ExigirTravado(tx, id);
    TInutilizacaoManual m = Ler(tx, id);
    // The request row is locked before the attempt row, the same order as in
    // ReconciliarRetornoTardio, so the two cannot block each other crosswise.
    const auto t = tx.ConsultarRegistro(ConsultaTentativa(true), {{"T", tentativa}, {"P", id}});
    if (!t)
        throw EInvalidOpException(QStringLiteral("Tentativa nao pertence ao pedido"));
    // An answer only counts for the XML that was prepared, so a mismatch stops it before it can
    // affect the request.
    if (Texto(*t, "XML_ENVIADO") != m.XMLPreparado || Texto(*t, "XML_ENV_HASH") != m.XMLHash)
        throw EInvalidOpException(QStringLiteral("XML da tentativa diverge da preparacao"));
    if (t->Nulo("CONCLUIDA_EM")) {
        // Asking too early is not an error: the sender may still be waiting for its answer, so the
        // attempt stays open.
        if (recuperacao && t->Inteiro("EXPIRADA") != 1) {
            tx.Confirmar();
            return m;
        }
        if (m.Estado != EM::Transmitindo)
            throw EInvalidOpException(QStringLiteral("Pedido nao possui envio ativo"));
        // Classified before the first update, so an answer that proves nothing throws with the
        // attempt still open.
        const QString resultado = Classificar(m, r);
        // RETORNO_HASH is the digest of the whole journal text, not of XML_RETORNO alone.
        // RECUPERADA_EM is set only by a recovery and later marks a real answer for this attempt
        // as late.
        tx.Executar(QStringLiteral("update TB_PDV_INUT_MAN_TENT set CONCLUIDA_EM = current_timestamp, RESULTADO = :R, "
                                   "XML_RETORNO = :X, RETORNO_HASH = :H, CSTAT = :CS, MENSAGEM = :M, PROTOCOLO = :P, "
                                   "RECEBIDO_EM = :RE, IDENT_CORRELACIONADA = :IC, RECUPERADA_EM = case when :REC = 1 "
                                   "then current_timestamp else RECUPERADA_EM end where ID = :T"),
                    {{"R", resultado},
                     {"X", r.XML},
                     {"H", digest},
                     {"CS", r.CStat},
                     {"M", r.Mensagem.left(1000)},
                     {"P", r.Protocolo.left(50)},
                     {"RE", DataOuNulo(r.RecebidoEm)},
                     {"IC", r.IdentidadeCorrelacionada ? 1 : 0},
                     {"REC", recuperacao ? 1 : 0},
                     {"T", tentativa}});
        // Changes the request in the same transaction as the attempt, so there is never a finished
        // attempt whose request still says Transmitindo.
        AtualizarResultado(tx, id, resultado, r);
        m = Ler(tx, id);
        tx.Confirmar();
        return m;
    }
    // The attempt is already closed, so a second recovery has nothing to do. A real answer is
    // either a repeat, which must match the stored digest, or the first answer after a recovery,
    // which is stored as late. The request keeps its state here; ReconciliarRetornoTardio is what
    // applies it.
    if (!recuperacao) {
        if (t->Nulo("RECUPERADA_EM")) {
            if (Texto(*t, "RETORNO_HASH") != digest)
                throw EInvalidOpException(QStringLiteral("Tentativa ja concluida com outro retorno"));
        } else if (t->Nulo("RET_TARDIO_HASH")) {
            // The complete journal is kept along with its digest, so that the XML can be
            // interpreted again later and any change to the text noticed.
            tx.Executar(QStringLiteral("update TB_PDV_INUT_MAN_TENT set RETORNO_TARDIO = :D, RET_TARDIO_HASH = :H, "
                                       "RET_TARDIO_EM = current_timestamp where ID = :T"),
                        {{"D", diario}, {"H", digest}, {"T", tentativa}});
        } else if (Texto(*t, "RET_TARDIO_HASH") != digest) {
            throw EInvalidOpException(QStringLiteral("Resposta tardia ja registrada com outro conteudo"));
        }
    }
    tx.Confirmar();
    return m;
}

// Turns a stored late answer into a result for the request. It reads the journal, interprets it
// without a transaction, then locks everything and checks that both sides are still what was
// interpreted.
TInutilizacaoManual
TRegistroInutilizacaoManualFireDAC::ReconciliarRetornoTardio(const QString& idBruto, const QString& tentativaBruta,
                                                             ILeitorRetornoInutilizacaoManual& leitor) {
    if (FConexao->EmTransacao())
        throw EInvalidOpException(QStringLiteral("Reconciliacao exige transacao propria"));
    const QString id = NormalizarID(idBruto);
    const QString tentativa = NormalizarID(tentativaBruta);
    const TInutilizacaoManual antes = Carregar(id);
    QString diario;
    QString hashTardio;
    {
        // The block ends this read transaction before the reader is called and before Abrir, which
        // refuses to start while another is active.
        TTransacao leitura = FConexao->IniciarTransacao(TOpcoesTransacao::Leitura());
        const auto t = leitura.ConsultarRegistro(ConsultaTentativa(false), {{"T", tentativa}, {"P", id}});
        // Both marks are needed: the attempt was closed by recovery and an answer came in
        // afterwards.
        if (!t || t->Nulo("RECUPERADA_EM") || t->Nulo("RETORNO_TARDIO"))
            throw EInvalidOpException(QStringLiteral("Tentativa nao possui resposta tardia para reconciliar"));
        if (Texto(*t, "XML_ENVIADO") != antes.XMLPreparado || Texto(*t, "XML_ENV_HASH") != antes.XMLHash)
            throw EInvalidOpException(QStringLiteral("Resposta tardia nao pertence a preparacao"));
        diario = Texto(*t, "RETORNO_TARDIO");
        hashTardio = Texto(*t, "RET_TARDIO_HASH");
        leitura.Confirmar();
    }
    // The digest is checked before parsing, so an altered journal is reported as such and not as
    // bad JSON.
    if (Sha256Hex(diario) != hashTardio)
        throw EInvalidOpException(QStringLiteral("Diario tardio perdeu integridade"));
    const QJsonDocument doc = QJsonDocument::fromJson(diario.toUtf8());
    if (!doc.isObject())
        throw EInvalidOpException(QStringLiteral("Diario tardio invalido"));
    // Only the XML is taken from the journal. Status, protocol and range come from interpreting it
    // again, so the summary fields stored beside it carry no weight.
    const QJsonValue xmlJson = doc.object().value(QStringLiteral("xml"));
    if (!xmlJson.isString())
        throw EInvalidOpException(QStringLiteral("Diario tardio nao possui XML"));
    const QString xml = xmlJson.toString();
    const TRetornoInutilizacaoNFCe r = leitor.Interpretar(antes, xml, true);
    // A result that settles nothing leaves the late answer unapplied, so the call can be made
    // again later.
    if (r.Tipo == riDesconhecido || r.Tipo == riNaoEnviado)
        return Carregar(id);
    // Ensures the result rests on the stored XML and not on some other text the reader may have
    // returned.
    if (r.XML != xml)
        throw EInvalidOpException(QStringLiteral("Leitor retornou prova diferente do XML tardio"));
    const QString resultado = Classificar(antes, r);

    TTransacao tx = Abrir(*FConexao, "Reconciliacao exige transacao propria");
    ExigirTravado(tx, id);
    TInutilizacaoManual m = Ler(tx, id);
    // The classification above used the first read, so it holds only while request and prepared
    // XML are unchanged.
    if (m.Hash != antes.Hash || m.XMLHash != antes.XMLHash)
        throw EInvalidOpException(QStringLiteral("Preparacao mudou durante reconciliacao"));
    const auto t = tx.ConsultarRegistro(ConsultaTentativa(true), {{"T", tentativa}, {"P", id}});
    if (!t || Texto(*t, "RET_TARDIO_HASH") != hashTardio || Texto(*t, "RETORNO_TARDIO") != diario)
        throw EInvalidOpException(QStringLiteral("Resposta tardia mudou durante reconciliacao"));
    // Returns without change if the answer was applied before, or if a newer attempt is under way,
    // whose own conclusion must come first.
    if (!t->Nulo("RET_TARDIO_APLICADO_EM") || m.Estado == EM::Transmitindo) {
        tx.Confirmar();
        return m;
    }
    // A later attempt may have been homologated already. The late answer must then confirm the
    // same protocol; a rejection or another protocol is a contradiction for a person to examine. A
    // request in Rejeitado is never overturned here and throws.
    if (m.Estado == EM::Homologado) {
        if (resultado != EM::Homologado || r.Protocolo != m.Protocolo)
            throw EInvalidOpException(QStringLiteral("Resposta tardia conflita com homologacao existente"));
    } else if (m.Estado != EM::Desconhecido) {
        throw EInvalidOpException(QStringLiteral("Pedido exige analise antes de reconciliar resposta tardia"));
    }
    if (tx.ConsultarRegistro(
            QStringLiteral("select first 1 1 from TB_PDV_INUT_MAN_TENT where ID_PEDIDO = :P and CONCLUIDA_EM is null"),
            {{"P", id}})) {
        tx.Confirmar();
        return m;
    }
    // An existing homologation keeps its own data, and only the attempt is marked below.
    // Desconhecido takes on the result of the late answer.
    if (m.Estado != EM::Homologado)
        AtualizarResultado(tx, id, resultado, r);
    // Committed together with the request's new state; this mark is what makes a repeated call
    // return early.
    tx.Executar(QStringLiteral("update TB_PDV_INUT_MAN_TENT set RET_TARDIO_APLICADO_EM = current_timestamp, "
                               "RET_TARDIO_RESULTADO = :R where ID = :T"),
                {{"R", resultado}, {"T", tentativa}});
    m = Ler(tx, id);
    tx.Confirmar();
    return m;
}

// Withdraws a request that was never prepared, which frees its numbers for a new one. A repeat by
// the same operator with the same reason returns the archived request.
TInutilizacaoManual TRegistroInutilizacaoManualFireDAC::ArquivarSolicitacao(const QString& idBruto, int terminal,
                                                                            int operador, const QString& motivoBruto) {
    const QString id = NormalizarID(idBruto);
    const QString motivo = motivoBruto.trimmed();
    // The reason is measured after trimming, so blanks cannot make up the 15 characters; the
    // trimmed text is also what gets stored and compared on a repeat.
    if (terminal < 1 || operador < 1 || motivo.size() < 15 || motivo.size() > 255)
        throw EArgumentException(QStringLiteral("Operador, terminal ou motivo de arquivamento invalido"));
    TTransacao tx = Abrir(*FConexao, "Arquivamento exige transacao propria");
    ExigirTravado(tx, id);
    TInutilizacaoManual m = Ler(tx, id);
    if (m.Pedido.Terminal != terminal)
        throw EInvalidOpException(QStringLiteral("Pedido pertence a outro terminal"));
    if (m.Estado == EM::Arquivado) {
        if (m.OperadorArquivamento != operador || m.MotivoArquivamento.trimmed() != motivo)
            throw EInvalidOpException(QStringLiteral("Arquivamento ja registrado com outros dados"));
        tx.Confirmar();
        return m;
    }
    if (m.Estado != EM::Solicitado)
        throw EInvalidOpException(QStringLiteral("Somente solicitacao sem preparacao pode ser arquivada"));
    // Any attempt, finished or not, rules out archiving, since freeing the numbers would be wrong
    // if something might have been sent.
    if (tx.ConsultarRegistro(QStringLiteral("select first 1 1 from TB_PDV_INUT_MAN_TENT where ID_PEDIDO = :P"),
                             {{"P", id}}))
        throw EInvalidOpException(QStringLiteral("Solicitacao possui historico de envio; exige analise"));
    // The condition on the state and the count of one row ensure that only a request still in
    // Solicitado is archived.
    if (tx.Executar(QStringLiteral("update TB_PDV_INUT_MANUAL set ESTADO = 'ARQUIVADO', ARQUIVADA_EM = "
                                   "current_timestamp, ARQUIVADA_POR = :O, ARQUIVADA_MOTIVO = :M where ID = :ID and "
                                   "ESTADO = 'SOLICITADO'"),
                    {{"O", operador}, {"M", motivo}, {"ID", id}}) != 1)
        throw EInvalidOpException(QStringLiteral("Solicitacao nao permite arquivamento"));
    m = Ler(tx, id);
    tx.Confirmar();
    return m;
}

QList<TTentativaInutilizacaoManual> TRegistroInutilizacaoManualFireDAC::ListarTentativas(const QString& idBruto) {
    const QString id = NormalizarID(idBruto);
    if (FConexao->EmTransacao())
        throw EInvalidOpException(QStringLiteral("Leitura exige transacao propria"));
    TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Leitura());
    // Called for its checks alone: an unknown id throws here instead of looking like a request
    // without attempts.
    Ler(tx, id);
    QList<TTentativaInutilizacaoManual> lista;
    // PRAZO uses the same fallback as ConsultaTentativa, so the time shown is the one recovery
    // goes by. The newest attempt comes first, with the id deciding between equal times.
    TResultado r = tx.Consultar(
        QStringLiteral("select ID, RESULTADO, MENSAGEM, INICIADA_EM, CONCLUIDA_EM, coalesce(RESERVADA_ATE, dateadd(%1 "
                       "second to INICIADA_EM)) as PRAZO, RET_TARDIO_EM, RET_TARDIO_APLICADO_EM from "
                       "TB_PDV_INUT_MAN_TENT where ID_PEDIDO = :P order by INICIADA_EM desc, ID")
            .arg(SegundosPadraoTentativa),
        {{"P", id}});
    while (r.Proximo()) {
        TTentativaInutilizacaoManual t;
        t.ID = r.Texto("ID");
        t.Resultado = Texto(r, "RESULTADO");
        t.Mensagem = Texto(r, "MENSAGEM");
        t.IniciadaEm = r.DataHora("INICIADA_EM");
        t.ConcluidaEm = r.DataHora("CONCLUIDA_EM");
        t.ReservaAte = r.DataHora("PRAZO");
        // Received and applied are separate: true here with TardioAplicado false marks an answer
        // still waiting for ReconciliarRetornoTardio.
        t.TemRetornoTardio = !r.Nulo("RET_TARDIO_EM");
        t.TardioAplicado = !r.Nulo("RET_TARDIO_APLICADO_EM");
        lista.append(t);
    }
    tx.Confirmar();
    return lista;
}

QList<TInutilizacaoManual> TRegistroInutilizacaoManualFireDAC::Listar(int terminal, bool somentePendentes, int limite) {
    // The limit goes into the SQL text as a number, so its range is checked beforehand.
    if (terminal < 1 || limite < 1 || limite > 500)
        throw EArgumentException(QStringLiteral("Filtro de pedidos invalido"));
    if (FConexao->EmTransacao())
        throw EInvalidOpException(QStringLiteral("Leitura exige transacao propria"));
    TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Leitura());
    QStringList ids;
    {
        // Pending means anything not homologated or archived, so rejected requests are included.
        // With :P at 0 the filter is off.
        TResultado r = tx.Consultar(
            QStringLiteral(
                "select first %1 ID from TB_PDV_INUT_MANUAL where TERMINAL = :T and (:P = 0 or ESTADO not in "
                "('HOMOLOGADO', 'ARQUIVADO')) order by CRIADA_EM desc, ID")
                .arg(limite),
            {{"T", terminal}, {"P", somentePendentes ? 1 : 0}});
        // The ids are collected first, so this result is finished before Ler runs its own queries
        // in the same transaction.
        while (r.Proximo())
            ids.append(r.Texto("ID"));
    }
    QList<TInutilizacaoManual> lista;
    // Each row passes the full checks of Ler, so one inconsistent request makes the whole listing
    // throw instead of being left out.
    for (const QString& id : ids)
        lista.append(Ler(tx, id));
    tx.Confirmar();
    return lista;
}

// Unlike the other methods it works in a transaction supplied by the caller and does not commit
// it, since the returned result is still to be read. The caller has to keep that transaction open
// until then.
TResultado TRegistroInutilizacaoManualFireDAC::AbrirHistorico(TTransacao* consulta, const QString& cnpj, int ambiente) {
    if (!consulta || !consulta->Ativa())
        throw EArgumentNilException(QStringLiteral("Consulta e conexao do historico obrigatorias"));
    // Joins legacy voidings with homologated manual ones. A legacy row is left out when a manual
    // one matches in protocol, year, series and both limits, so the same voiding is not shown
    // twice. CNPJ and environment restrict only the manual rows; the legacy side is not filtered
    // by them. The sort uses column positions because the union has two sources: date, series,
    // first number, last number, protocol.
    return consulta->Consultar(
        QStringLiteral(
            "select coalesce(L.DTHRRECBTO, L.DTHR_CADASTRO) as DTHR_CADASTRO, L.ANO, L.NUM_INICIAL, L.NUM_FINAL, "
            "L.SERIE, cast(L.JUSTIFICATIVA as varchar(255)) as JUSTIFICATIVA, L.PROTOCOLO, L.DTHRRECBTO, L.XML "
            "from TB_NFE_INUTILIZACAO L where not exists (select 1 from TB_PDV_INUT_MANUAL M where M.CNPJ = :C and "
            "M.AMBIENTE = :A and M.ESTADO = 'HOMOLOGADO' and M.PROTOCOLO = L.PROTOCOLO and M.ANO = L.ANO and "
            "M.SERIE = L.SERIE and M.NUM_INICIAL = L.NUM_INICIAL and M.NUM_FINAL = L.NUM_FINAL) "
            "union all "
            "select coalesce(M.HOMOLOGADA_EM, M.CRIADA_EM), M.ANO, M.NUM_INICIAL, M.NUM_FINAL, M.SERIE, "
            "cast(M.JUSTIFICATIVA as varchar(255)), M.PROTOCOLO, M.HOMOLOGADA_EM, M.XML_PREPARADO from "
            "TB_PDV_INUT_MANUAL M where M.CNPJ = :C and M.AMBIENTE = :A and M.ESTADO = 'HOMOLOGADO' "
            "order by 1 desc, 5 desc, 3 desc, 4 desc, 7 desc"),
        {{"C", cnpj.trimmed()}, {"A", ambiente}});
}

} // namespace Kestro::PDV::Fiscal
