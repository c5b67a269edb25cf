/*
 * Reserves the cancellation of a registered EConf and keeps its signed XML, so that a repeated
 * call finds the stored request instead of making a second one. Solicitar writes the reservation;
 * GravarXML adds the XML and moves the row from RESERVADO to PREPARADO. Both lock the original
 * request before the cancellation and return what LerCancelamento reads back. That read checks
 * hashes, identity and the evidence of the original registration, so a row that does not verify
 * raises and undoes the step. Plain loads run the same checks in a snapshot.
 */
#include "econf/cancellation/CancelamentoEConfFireDAC.h"

#include <QSet>
#include <cmath>

#include "econf/EConfJSON.h"
#include "econf/LeitorRecuperacaoEConf.h"
#include "econf/TransacaoEConf.h"
#include "econf/journal/EConfFireDAC.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/startup/DadosTerminal.h"

namespace Kestro::PDV::Fiscal {

using BancoDados::TIsolamento;
using BancoDados::TTransacao;
using Infraestrutura::EDatabaseError;

namespace {

// A row in any other state is refused when read. NAO_REGISTRADO is the one that no longer blocks a
// new cancellation of the same request.
const QSet<QString> Estados = {QStringLiteral("RESERVADO"),    QStringLiteral("PREPARADO"),
                               QStringLiteral("TRANSMITINDO"), QStringLiteral("DESCONHECIDO"),
                               QStringLiteral("REGISTRADO"),   QStringLiteral("SEM_VINCULO"),
                               QStringLiteral("REJEITADO"),    QStringLiteral("DUPLICIDADE"),
                               QStringLiteral("NAO_REGISTRADO")};

// The serials count days, so 2e-8 is about 1.7 ms, room for rounding between the JSON's number and
// the timestamp column. A NaN or infinite value on either side never compares equal.
bool DatasIguais(double a, double b) { return std::isfinite(a) && std::fabs(a - b) <= 2e-8; }

QString TextoOuVazio(const BancoDados::TRegistro& l, const char* coluna) {
    return l.Nulo(coluna) ? QString() : l.Texto(coluna);
}

// Writing the state over itself changes nothing but holds the row against other writers until the
// transaction ends; as these transactions do not wait, a competing one fails at once. A count
// other than 1 means there is no such row and raises the caller's message.
void TravarCancelamento(TTransacao& tx, const QString& id, const QString& mensagem) {
    if (tx.Executar(QStringLiteral("update TB_PDV_ECONF_CANCELAMENTO set ESTADO = ESTADO where ID = :ID"),
                    {{"ID", id}}) != 1)
        throw EDatabaseError(mensagem);
}

QString PedidoDoCancelamento(TTransacao& tx, const QString& id) {
    const auto l = tx.ConsultarRegistro(
        QStringLiteral("select ID_PEDIDO from TB_PDV_ECONF_CANCELAMENTO where ID = :ID"), {{"ID", id}});
    return l ? l->Texto("ID_PEDIDO") : QString();
}

} // namespace

TRegistroCancelamentoEConfFireDAC::TRegistroCancelamentoEConfFireDAC(
    std::shared_ptr<BancoDados::TConexao> conexao, std::shared_ptr<IValidadorPedidoEConf> original,
    std::shared_ptr<IValidadorPedidoCancelamentoEConf> validador)
    : FConexao(std::move(conexao)), FOriginal(std::move(original)), FValidador(std::move(validador)) {
    if (!FConexao || !FOriginal || !FValidador)
        throw EArgumentNilException(QStringLiteral("Conexao e validadores locais do cancelamento EConf"));
}

void TRegistroCancelamentoEConfFireDAC::TravarPedidoOriginal(TTransacao& tx, const QString& idPedido) {
    // The same no-change update as in TravarCancelamento. Steps that need both locks take this one
    // first; with a fixed order, two of them cannot hold one row each and want the other's.
    if (tx.Executar(QStringLiteral("update TB_PDV_ECONF_PEDIDO set ESTADO = ESTADO where ID = :ID"),
                    {{"ID", idPedido}}) != 1)
        throw EDatabaseError(QStringLiteral("Pedido EConf original nao encontrado"));
}

TSituacaoEConf TRegistroCancelamentoEConfFireDAC::CarregarOriginalConfirmado(TTransacao& tx, const QString& idPedido,
                                                                             const QString& idTentativa,
                                                                             const QString& idRecuperacao) {
    TRegistroEConfFireDAC original(FConexao, FOriginal);
    TSituacaoEConf s;
    s.Tentativa = original.CarregarTentativaNaTransacao(tx, idTentativa);
    if (s.Tentativa.IDPedido != idPedido) throw EDatabaseError(QStringLiteral("Tentativa pertence a outro EConf"));
    // A registration proved by a query has its evidence in the recovery, one proved by its own
    // answer in the attempt's result. The ID passed in decides, so a stored reservation is checked
    // against the evidence it was made from.
    if (!idRecuperacao.isEmpty()) {
        s.Recuperacao = LerRecuperacaoEConf(tx, idRecuperacao, s.Tentativa);
        s.Retorno = s.Recuperacao.Retorno;
    } else {
        s.Retorno = original.CarregarResultadoNaTransacao(tx, idTentativa).Retorno;
    }
    ConferirRetornoEConf(s.Tentativa.Preparado.Pedido, s.Retorno);
    // Both registered outcomes can be cancelled, with the link or without it; anything else stops
    // here.
    if (s.Retorno.Tipo != TTipoRetornoEConf::reRegistradoVinculado &&
        s.Retorno.Tipo != TTipoRetornoEConf::reRegistradoSemVinculo)
        throw EDatabaseError(QStringLiteral("Cancelamento exige registro confirmado do EConf original"));
    s.Estado = TipoRetornoEConfParaEstado(s.Retorno.Tipo);
    return s;
}

void TRegistroCancelamentoEConfFireDAC::ConferirOriginal(const TPedidoCancelamentoEConf& c,
                                                         const TSituacaoEConf& original) {
    // The validator sees the cancellation alone; the comparison after it ties it to one
    // registration, down to the protocol in the evidence. The right key with another protocol is
    // still refused.
    FValidador->Validar(c);
    const TPedidoEConf& o = original.Tentativa.Preparado.Pedido;
    if (c.IDPedidoEConf != o.ID || c.CNPJ != o.CNPJ || c.UF != o.UF || c.Chave != o.Chave || c.Ambiente != o.Ambiente ||
        c.Terminal != o.Terminal || c.SequenciaOriginal != o.Sequencia ||
        c.ProtocoloEConf != original.Retorno.Protocolo)
        throw EDatabaseError(QStringLiteral("Cancelamento diverge do EConf original confirmado"));
}

TCancelamentoEConfLido TRegistroCancelamentoEConfFireDAC::LerCancelamento(TTransacao& tx, const QString& id) {
    TLeituraUnicaPedidosEConf::TMemo* memo = TLeituraUnicaPedidosEConf::Memo(tx);
    // A cancellation already verified in this transaction comes from the memo, without its rows
    // and hashes being gone through again; the comparison with the original still runs.
    if (const std::any* lido = TLeituraUnicaPedidosEConf::Lido(memo, "TB_PDV_ECONF_CANCELAMENTO", id)) {
        const auto& r = std::any_cast<const TCancelamentoEConfLido&>(*lido);
        ConferirOriginal(r.Preparado.Pedido, r.Original);
        return r;
    }
    TCancelamentoEConfLido r = LerCancelamentoConferido(tx, id);
    // Reached only when the full check did not raise, so a damaged cancellation is not remembered
    // as read.
    TLeituraUnicaPedidosEConf::Guardar(memo, "TB_PDV_ECONF_CANCELAMENTO", id, r);
    return r;
}

namespace {

// A cancellation's row and its signed XML, as each load reads them.
const QString ColunasCancelamento = QStringLiteral(
    "c.ID_PEDIDO, c.ID_TENTATIVA, c.ID_RECUPERACAO, c.CHAVE, c.AMBIENTE, c.SEQUENCIA, c.DATA_EVENTO, c.DADOS_PEDIDO, "
    "c.HASH_PEDIDO, c.HASH_SOLICITACAO, c.DADOS_RESULTADO, c.HASH_RESULTADO, c.HASH_XML_ORIGEM, c.ESTADO, "
    "c.ID_RECUPERACAO_CANCELAMENTO");
// This same text is handed to LerEmConjunto and to Linha, and the bulk select shares the column
// list, so a row has the same columns whichever way it was read.
const QString SqlCancelamento = QStringLiteral("select ") + ColunasCancelamento +
                                QStringLiteral(" from TB_PDV_ECONF_CANCELAMENTO c where c.ID = :ID");
const QString ColunasXMLCancelamento = QStringLiteral("x.XML_ASSINADO, x.HASH_XML, x.PREPARADO_EM");
const QString SqlXMLCancelamento = QStringLiteral("select ") + ColunasXMLCancelamento +
                                   QStringLiteral(" from TB_PDV_ECONF_CAN_XML x where x.ID_CANCELAMENTO = :ID");

} // namespace

void TRegistroCancelamentoEConfFireDAC::LerEmConjuntoNaTransacao(TTransacao& tx, const TEscopoPedidosEConf& escopo) {
    // Reads the rows and the signed XMLs of a whole scope in two queries. K_LEITURA carries the
    // cancellation's ID, and the scope's condition gets the request column put into its
    // placeholder. The IDs found first go into the second pass, where a RESERVADO cancellation has
    // no XML row.
    const QStringList cancelamentos =
        TLeituraUnicaPedidosEConf::LerEmConjunto(tx, SqlCancelamento,
                                                 QStringLiteral("select c.ID as K_LEITURA, ") + ColunasCancelamento +
                                                     QStringLiteral(" from TB_PDV_ECONF_CANCELAMENTO c where ") +
                                                     escopo.Condicao.arg(QStringLiteral("c.ID_PEDIDO")),
                                                 escopo);
    (void)TLeituraUnicaPedidosEConf::LerEmConjunto(
        tx, SqlXMLCancelamento,
        QStringLiteral("select x.ID_CANCELAMENTO as K_LEITURA, ") + ColunasXMLCancelamento +
            QStringLiteral(" from TB_PDV_ECONF_CANCELAMENTO c left join TB_PDV_ECONF_CAN_XML x on "
                           "x.ID_CANCELAMENTO = c.ID where ") +
            escopo.Condicao.arg(QStringLiteral("c.ID_PEDIDO")) + QStringLiteral(" and x.ID_CANCELAMENTO is not null"),
        escopo, cancelamentos);
}

TCancelamentoEConfLido TRegistroCancelamentoEConfFireDAC::LerCancelamentoConferido(TTransacao& tx, const QString& id) {
    const auto l = TLeituraUnicaPedidosEConf::Linha(tx, SqlCancelamento, id);
    if (!l) throw EDatabaseError(QStringLiteral("Pedido de cancelamento EConf nao encontrado"));
    const QString dados = l->Texto("DADOS_PEDIDO");
    const QString resultado = l->Texto("DADOS_RESULTADO");
    // Both stored texts must match their hashes before the JSON among them is parsed.
    if (HashTextoEConf(dados) != l->Texto("HASH_PEDIDO") || HashTextoEConf(resultado) != l->Texto("HASH_RESULTADO"))
        throw EDatabaseError(QStringLiteral("Hash do cancelamento EConf ou da evidencia divergente"));
    TCancelamentoEConfLido r;
    TPedidoCancelamentoEConf& p = r.Preparado.Pedido;
    p = CancelamentoEConfDeJSON(dados);
    r.Estado = l->Texto("ESTADO");
    r.IDTentativaOriginal = l->Texto("ID_TENTATIVA");
    r.IDRecuperacaoOriginal = TextoOuVazio(*l, "ID_RECUPERACAO");
    r.IDRecuperacaoCancelamento = TextoOuVazio(*l, "ID_RECUPERACAO_CANCELAMENTO");
    // The columns repeat what the JSON says; a difference means that just one side was changed.
    // The request hash is made again from the parsed request.
    if (p.ID != id || l->Texto("ID_PEDIDO") != p.IDPedidoEConf || l->Texto("CHAVE") != p.Chave ||
        l->Inteiro("AMBIENTE") != p.Ambiente || l->Inteiro("SEQUENCIA") != p.Sequencia ||
        !DatasIguais(SerialDeDataHora(l->DataHora("DATA_EVENTO")), p.DataEvento) ||
        HashSolicitacaoCancelamentoEConf(p) != l->Texto("HASH_SOLICITACAO") || !Estados.contains(r.Estado))
        throw EDatabaseError(QStringLiteral("Identidade da reserva de cancelamento EConf divergente"));
    r.Original = CarregarOriginalConfirmado(tx, p.IDPedidoEConf, r.IDTentativaOriginal, r.IDRecuperacaoOriginal);
    ConferirOriginal(p, r.Original);
    // The evidence copied into the reservation has to equal, character by character, the
    // original's outcome turned into JSON again, and the XML hash that of the original attempt.
    if (l->Texto("HASH_XML_ORIGEM") != r.Original.Tentativa.HashXML ||
        resultado != RetornoEConfParaJSON(r.Original.Retorno))
        throw EDatabaseError(QStringLiteral("Evidencia de registro original diverge da reserva de cancelamento"));
    const auto x = TLeituraUnicaPedidosEConf::Linha(tx, SqlXMLCancelamento, id);
    // State and XML go together: a RESERVADO row must have none, and a row in another state must
    // have one.
    if (r.Estado == QLatin1String(EstadoEConfReservado)) {
        if (x) throw EDatabaseError(QStringLiteral("Cancelamento reservado ja possui XML inconsistente"));
        return r;
    }
    if (!x) throw EDatabaseError(QStringLiteral("Cancelamento preparado sem XML preservado"));
    r.Preparado.XML = x->Texto("XML_ASSINADO");
    r.Preparado.Hash = x->Texto("HASH_XML");
    r.Preparado.PreparadoEm = x->Nulo("PREPARADO_EM") ? 0 : SerialDeDataHora(x->DataHora("PREPARADO_EM"));
    if (r.Preparado.XML.isEmpty() || r.Preparado.PreparadoEm <= 0 ||
        r.Preparado.Hash != HashTextoEConf(r.Preparado.XML))
        throw EDatabaseError(QStringLiteral("XML do cancelamento diverge do hash preservado"));
    return r;
}

TPedidoCancelamentoEConf TRegistroCancelamentoEConfFireDAC::Solicitar(const TPedidoCancelamentoEConf& pedido) {
    // The ID is what recognises a repeated call, so one with spaces around it is refused rather
    // than trimmed.
    if (pedido.ID.trimmed().isEmpty() || pedido.ID.trimmed() != pedido.ID || pedido.ID.size() > 36 ||
        pedido.IDPedidoEConf.trimmed().isEmpty() || pedido.IDPedidoEConf.size() > 36)
        throw EArgumentException(
            QStringLiteral("Identifique o pedido de cancelamento e o EConf original, ate 36 caracteres"));
    TPedidoCancelamentoEConf resultado;
    ExecutarTransacaoEConf(FConexao.get(), true, [&](TTransacao& tx) {
        // Looked up before any lock, because the row tells which original has to be locked first.
        const QString existente = PedidoDoCancelamento(tx, pedido.ID);
        if (!existente.isEmpty()) {
            // A repeated call: the stored request, nothing written.
            TravarPedidoOriginal(tx, existente);
            TravarCancelamento(tx, pedido.ID, QStringLiteral("Cancelamento EConf nao encontrado ao retomar"));
            const TPedidoCancelamentoEConf guardado = LerCancelamento(tx, pedido.ID).Preparado.Pedido;
            // A caller repeating its first request still has 0 in sequence and date, and that
            // passes; values it does give must be the stored ones. The same ID with other content
            // is refused through the request hash.
            if ((pedido.Sequencia != 0 && pedido.Sequencia != guardado.Sequencia) ||
                (pedido.DataEvento != 0 && !DatasIguais(pedido.DataEvento, guardado.DataEvento)) ||
                HashSolicitacaoCancelamentoEConf(pedido) != HashSolicitacaoCancelamentoEConf(guardado))
                throw EDatabaseError(QStringLiteral("Identificador de cancelamento reutilizado com outro pedido"));
            resultado = guardado;
            return;
        }
        if (pedido.Sequencia != 0 || pedido.DataEvento != 0)
            throw EArgumentException(QStringLiteral("Sequencia e data do cancelamento sao reservadas no banco"));
        TravarPedidoOriginal(tx, pedido.IDPedidoEConf);
        // Under the original's lock: two terminals cannot reserve two open
        // cancellations (one closed as never registered no longer counts).
        if (tx.ConsultarRegistro(
                QStringLiteral("select first 1 ID from TB_PDV_ECONF_CANCELAMENTO where ID_PEDIDO = :P and ESTADO <> "
                               "'NAO_REGISTRADO'"),
                {{"P", pedido.IDPedidoEConf}}))
            throw EDatabaseError(QStringLiteral("Ja existe cancelamento reservado; retome o pedido preservado"));
        // The evidence has to come from a single send, so no attempt and more than one are both
        // refused.
        BancoDados::TResultado tentativas =
            tx.Consultar(QStringLiteral("select ID from TB_PDV_ECONF_TENTATIVA where ID_PEDIDO = :P"),
                         {{"P", pedido.IDPedidoEConf}});
        QStringList ids;
        while (tentativas.Proximo())
            ids.append(tentativas.Registro().Texto("ID"));
        if (ids.isEmpty()) throw EDatabaseError(QStringLiteral("EConf original nao possui tentativa de envio"));
        if (ids.size() > 1) throw EDatabaseError(QStringLiteral("EConf original possui tentativas ambiguas"));
        // Empty without a current recovery. It decides which evidence is checked now and is stored
        // in the row, so later reads use the same.
        const QString recuperacao =
            TRegistroEConfFireDAC(FConexao, FOriginal).CarregarSituacaoNaTransacao(tx, ids.front()).Recuperacao.ID;
        const TSituacaoEConf original = CarregarOriginalConfirmado(tx, pedido.IDPedidoEConf, ids.front(), recuperacao);
        TPedidoCancelamentoEConf p = pedido;
        // Counts on from the highest sequence of this key and environment, starting at 1. One
        // closed as NAO_REGISTRADO keeps its number: after 1 closed that way comes 2. The
        // original's lock keeps two terminals from computing the same one.
        p.Sequencia = tx.ConsultarValor(QStringLiteral("select coalesce(max(SEQUENCIA), 0) + 1 from "
                                                       "TB_PDV_ECONF_CANCELAMENTO where CHAVE = :C and AMBIENTE = :A"),
                                        {{"C", p.Chave}, {"A", p.Ambiente}})
                          .ComoInteiro();
        // The event's time is the program's clock (the state's), not the database server's.
        const QDateTime agora = Kestro::Relogio::Agora();
        // One instant goes into the JSON as a serial and into the column as a timestamp; two
        // readings of the clock could differ by more than DatasIguais allows.
        p.DataEvento = SerialDeDataHora(agora);
        ConferirOriginal(p, original);
        const QString dados = CancelamentoEConfParaJSON(p);
        const QString evidencia = RetornoEConfParaJSON(original.Retorno);
        // ESTADO is not in the list, so the table supplies it; without an XML the read below
        // accepts RESERVADO alone. An absent recovery is stored as null.
        tx.Executar(
            QStringLiteral("insert into TB_PDV_ECONF_CANCELAMENTO (ID, ID_PEDIDO, ID_TENTATIVA, "
                           "ID_RECUPERACAO, CHAVE, AMBIENTE, SEQUENCIA, DATA_EVENTO, DADOS_PEDIDO, HASH_PEDIDO, "
                           "HASH_SOLICITACAO, DADOS_RESULTADO, HASH_RESULTADO, HASH_XML_ORIGEM) values (:ID, "
                           ":P, :T, :R, :C, :A, :S, :D, :DP, :HP, :HS, :DR, :HR, :HX)"),
            {{"ID", p.ID},
             {"P", p.IDPedidoEConf},
             {"T", ids.front()},
             {"R", recuperacao.isEmpty() ? BancoDados::TValor() : BancoDados::TValor(recuperacao)},
             {"C", p.Chave},
             {"A", p.Ambiente},
             {"S", p.Sequencia},
             {"D", agora},
             {"DP", dados},
             {"HP", HashTextoEConf(dados)},
             {"HS", HashSolicitacaoCancelamentoEConf(p)},
             {"DR", evidencia},
             {"HR", HashTextoEConf(evidencia)},
             {"HX", original.Tentativa.HashXML}});
        // Reads the new row back through all the checks inside the same transaction; if it does
        // not verify, the insert is rolled back.
        resultado = LerCancelamento(tx, p.ID).Preparado.Pedido;
    });
    return resultado;
}

TPedidoCancelamentoEConf TRegistroCancelamentoEConfFireDAC::Carregar(const QString& id) {
    TPedidoCancelamentoEConf p;
    ExecutarTransacaoEConf(FConexao.get(), false,
                           [&](TTransacao& tx) { p = LerCancelamento(tx, id).Preparado.Pedido; });
    return p;
}

TXMLPreparadoCancelamentoEConf TRegistroCancelamentoEConfFireDAC::CarregarXML(const QString& id) {
    TXMLPreparadoCancelamentoEConf p;
    ExecutarTransacaoEConf(FConexao.get(), false, [&](TTransacao& tx) { p = LerCancelamento(tx, id).Preparado; });
    return p;
}

TXMLPreparadoCancelamentoEConf TRegistroCancelamentoEConfFireDAC::CarregarXMLNaTransacao(TTransacao& tx,
                                                                                         const QString& id) {
    if (!tx.Ativa())
        throw EInvalidOpException(QStringLiteral("Leitura composta de cancelamento exige transacao ativa"));
    const auto& o = tx.Opcoes();
    // What is read here must hold still while the caller combines it with other reads. A writing
    // read committed transaction locks original and cancellation first; a snapshot needs no lock;
    // any other kind, such as read committed and read-only, is refused.
    if (o.Isolamento == TIsolamento::LeituraConfirmada && !o.SomenteLeitura) {
        const QString original = PedidoDoCancelamento(tx, id);
        if (original.isEmpty()) throw EDatabaseError(QStringLiteral("Cancelamento EConf nao encontrado"));
        TravarPedidoOriginal(tx, original);
        TravarCancelamento(tx, id, QStringLiteral("Cancelamento EConf nao encontrado"));
    } else if (o.Isolamento != TIsolamento::Instantaneo) {
        throw EInvalidOpException(QStringLiteral("Leitura composta exige snapshot ou escrita com bloqueio"));
    }
    return LerCancelamento(tx, id).Preparado;
}

TXMLPreparadoCancelamentoEConf TRegistroCancelamentoEConfFireDAC::GravarXML(const QString& id, const QString& xml,
                                                                            IValidadorXMLCancelamentoEConf* validador) {
    if (!validador) throw EArgumentNilException(QStringLiteral("Validador XML do cancelamento EConf"));
    if (xml.trimmed().isEmpty()) throw EArgumentException(QStringLiteral("XML assinado do cancelamento obrigatorio"));
    // Read in a transaction of its own, over before the validation starts. The request is
    // therefore compared again once the locks are held, as the XML was validated against this
    // reading.
    const TPedidoCancelamentoEConf antes = Carregar(id);
    // Schema and signature before any lock.
    validador->Validar(antes, xml);
    TXMLPreparadoCancelamentoEConf resultado;
    ExecutarTransacaoEConf(FConexao.get(), true, [&](TTransacao& tx) {
        TravarPedidoOriginal(tx, antes.IDPedidoEConf);
        TravarCancelamento(tx, id, QStringLiteral("Cancelamento EConf nao encontrado ao preparar"));
        const TXMLPreparadoCancelamentoEConf atual = LerCancelamento(tx, id).Preparado;
        if (CancelamentoEConfParaJSON(atual.Pedido) != CancelamentoEConfParaJSON(antes))
            throw EDatabaseError(QStringLiteral("Pedido de cancelamento mudou durante a validacao do XML"));
        // Repeating the call with the same XML returns the stored one and writes nothing; a
        // different XML is refused, so the one preserved first is not replaced.
        if (!atual.XML.isEmpty()) {
            if (atual.XML != xml) throw EDatabaseError(QStringLiteral("Cancelamento ja possui outro XML preservado"));
            resultado = atual;
            return;
        }
        tx.Executar(QStringLiteral("insert into TB_PDV_ECONF_CAN_XML (ID_CANCELAMENTO, XML_ASSINADO, HASH_XML) values "
                                   "(:ID, :X, :H)"),
                    {{"ID", id}, {"X", xml}, {"H", HashTextoEConf(xml)}});
        // The condition on RESERVADO lets this change of state happen once; if no row is updated,
        // the XML inserted just above is rolled back with it.
        if (tx.Executar(QStringLiteral("update TB_PDV_ECONF_CANCELAMENTO set ESTADO = 'PREPARADO' where ID = :ID and "
                                       "ESTADO = 'RESERVADO'"),
                        {{"ID", id}}) != 1)
            throw EDatabaseError(QStringLiteral("Estado do cancelamento mudou durante preparacao"));
        resultado = LerCancelamento(tx, id).Preparado;
    });
    return resultado;
}

} // namespace Kestro::PDV::Fiscal
