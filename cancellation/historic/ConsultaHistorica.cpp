/*
 * Journals status queries of a historic order and proves each row again whenever it is read.
 * Executar drives one run: it reserves a row through Reservar, calls the gateway outside any
 * journal transaction and hands the text, or the failure, to Concluir. Both writers reload the row
 * through Carregar before confirming, so one set of integrity checks covers reads and writes. The
 * ESTADO column decides the path: a reserved row takes the answer, an answered one accepts only
 * the same text, and an expired one keeps it in the separate late columns.
 */
#include "cancellation/historic/ConsultaHistorica.h"

#include "cancellation/historic/internal/Historico.h"
#include "foundation/core/Hash.h"
#include "foundation/core/PontoFalha.h"
#include "nfce/document/TextoXml.h"
#include "nfce/emission/DocumentosFiscais.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"

namespace Kestro::PDV::Cancelamento {

using namespace BancoDados;
using namespace Interno;
using namespace Fiscal;
using Vendas::TUnidadeTrabalho;

namespace {

QString NormalizarConsulta(const QString& id) {
    return NormalizarIdentidadeHistorica(id, QStringLiteral("Identidade de consulta invalida"));
}

// The trailing space matters, because Carregar appends its where clause directly to this text.
const QString Colunas = QStringLiteral(
    "select ID, ID_PEDIDO, PEDIDO_HASH, ESTADO, XML_RETORNO, XML_HASH, PROTOCOLO, XML_TARDIO, TARDIO_HASH, ERRO, "
    "ERRO_TARDIO, VERSAO, RESULTADO, CSTAT, TARDIO_CSTAT, INICIADA_EM, RESERVADA_ATE, CONCLUIDA_EM, TARDIO_EM from "
    "TB_PDV_CANCEL_HIST_CONS ");

} // namespace

// Checks that the reader's classification agrees with its own status code. It runs before an
// answer is stored and again when ObterRetorno interprets the stored text, so both moments obey
// the same rules.
void ConferirRetornoConsultaHistorica(const TRetornoConsultaHistorica& r, const QString& xml) {
    // The reader must hand back exactly the text it was given. Blank text is accepted only as
    // chIndefinida, which is how Concluir can record a call that brought no answer.
    if (r.XML != xml || (r.Situacao != chIndefinida && xml.trimmed().isEmpty()))
        Operacao(QStringLiteral("Leitor alterou ou classificou prova ausente"));
    switch (r.Situacao) {
    case chAutorizacaoInformada:
        // Code 100 with a 15-digit protocol passes; code 100 with 16 characters, or code 101 with
        // a valid protocol, is refused.
        if ((r.CStat != 100 && r.CStat != 150) || (r.Protocolo.size() != 15 && r.Protocolo.size() != 17))
            Operacao(QStringLiteral("Consulta sem protocolo de autorizacao"));
        if (!NFe::EhSomenteDigitos(r.Protocolo)) Operacao(QStringLiteral("Protocolo invalido"));
        break;
    case chCancelamentoInformado:
        if (r.CStat != 101 && r.CStat != 151) Operacao(QStringLiteral("Cancelamento sem retorno correspondente"));
        break;
    case chNaoLocalizada:
        if (r.CStat != 217) Operacao(QStringLiteral("Ausencia sem retorno correspondente"));
        break;
    case chIndefinida: break;
    }
}

// The connection is copied into FConexao before being moved into FPedidos. This relies on FConexao
// being declared first in the class, since members are initialised in declaration order.
TConsultasHistoricasFireDAC::TConsultasHistoricasFireDAC(std::shared_ptr<TConexao> conexao,
                                                         std::shared_ptr<ILeitorDocumentoHistorico> leitorDocumento)
    : FConexao(conexao ? conexao : throw EArgumentNilException(QStringLiteral("Conexao"))),
      FPedidos(std::move(conexao), std::move(leitorDocumento)) {}

TPedidoCancelamentoHistorico TConsultasHistoricasFireDAC::Pedido(const QString& id) { return FPedidos.Carregar(id); }

TConsultaHistorica TConsultasHistoricasFireDAC::Carregar(const QString& id) {
    TUnidadeTrabalho u(*FConexao, nullptr, TOpcoesTransacao::Leitura());
    return Carregar(u, id);
}

// Loads a row and refuses it unless its state, times, hashes and order agree. The other methods
// rely on this, so a new column or state must be reflected in these checks too.
TConsultaHistorica TConsultasHistoricasFireDAC::Carregar(TUnidadeTrabalho& u, const QString& idBruto) {
    const QString id = NormalizarConsulta(idBruto);
    const auto r = u.Registro(Colunas + QStringLiteral("where ID = :I"), {{"I", id}});
    if (!r) Argumento(QStringLiteral("Consulta historica nao encontrada"));
    TConsultaHistorica c;
    c.ID = r->Texto("ID");
    c.Pedido = r->Texto("ID_PEDIDO");
    c.PedidoHash = r->Texto("PEDIDO_HASH");
    c.Estado = r->Texto("ESTADO");
    c.XML = r->Texto("XML_RETORNO");
    c.XMLHash = r->Texto("XML_HASH");
    c.Protocolo = r->Texto("PROTOCOLO");
    c.XMLTardio = r->Texto("XML_TARDIO");
    c.Erro = r->Texto("ERRO");
    c.ErroTardio = r->Texto("ERRO_TARDIO");
    c.Versao = r->Inteiro64("VERSAO");
    c.CStat = r->Inteiro("CSTAT");
    c.CStatTardio = r->Inteiro("TARDIO_CSTAT");
    c.IniciadaEm = r->DataHora("INICIADA_EM");
    c.ReservadaAte = r->DataHora("RESERVADA_ATE");
    c.ConcluidaEm = r->DataHora("CONCLUIDA_EM");
    c.TardiaEm = r->DataHora("TARDIO_EM");
    // The order is read in the same unit of work, so its hash is compared with PEDIDO_HASH as this
    // transaction sees both.
    const TPedidoCancelamentoHistorico pedido = FPedidos.Carregar(u, c.Pedido);

    // This call also fills c.Situacao, so it must run before the checks below that read it.
    const bool situacao = SituacaoConsultaHistoricaDeTexto(r->Texto("RESULTADO"), c.Situacao);
    const bool estado = c.Estado == u"RESERVADA" || c.Estado == u"RESPONDIDA" || c.Estado == u"EXPIRADA";
    // The order hash is frozen at reservation; a query whose order has since changed no longer
    // loads. The deadline must lie strictly after the start.
    if (!situacao || c.PedidoHash != pedido.Hash || c.Versao <= 0 || !Preenchida(c.IniciadaEm) ||
        !(c.IniciadaEm < c.ReservadaAte) || !estado)
        Operacao(QStringLiteral("Contexto de consulta historica inconsistente"));
    // The hash is recomputed from the stored text. A row in another state must hold no trace of a
    // result, so a partly written answer cannot pass as a reservation.
    if (c.Estado == u"RESPONDIDA") {
        if (!Preenchida(c.ConcluidaEm) || c.XMLHash != Sha256Hex(c.XML))
            Operacao(QStringLiteral("Resposta historica perdeu integridade"));
    } else if (!c.XML.isEmpty() || !c.XMLHash.isEmpty() || !c.Protocolo.isEmpty() || c.Situacao != chIndefinida ||
               c.CStat != 0) {
        Operacao(QStringLiteral("Consulta nao respondida possui resultado"));
    }
    // Holds in both directions: a reserved row has no conclusion time, while an answered or
    // expired one must have it.
    if ((c.Estado == u"RESERVADA") != c.ConcluidaEm.isNull())
        Operacao(QStringLiteral("Estado da consulta diverge da conclusao"));
    // Without a receipt time every late column must be empty. With one, the row must be expired
    // and TARDIO_HASH must match the late text, even when that text is empty because the call
    // failed.
    if (c.TardiaEm.isNull()) {
        if (c.CStatTardio != 0 || !c.XMLTardio.isEmpty() || !r->Texto("TARDIO_HASH").isEmpty() ||
            !c.ErroTardio.isEmpty())
            Operacao(QStringLiteral("Resposta tardia sem registro de recebimento"));
    } else if (c.Estado != u"EXPIRADA" || !Preenchida(c.TardiaEm) ||
               r->Texto("TARDIO_HASH") != Sha256Hex(c.XMLTardio)) {
        Operacao(QStringLiteral("Resposta tardia perdeu integridade"));
    }
    return c;
}

// Finds only the ID here and loads through Carregar, so the newest row gets the full checks; an
// inconsistent one raises instead of falling back to an older version.
std::optional<TConsultaHistorica> TConsultasHistoricasFireDAC::Ultima(TUnidadeTrabalho& u, const QString& pedido) {
    const auto r = u.Registro(QStringLiteral("select first 1 ID from TB_PDV_CANCEL_HIST_CONS where ID_PEDIDO = :P "
                                             "order by VERSAO desc"),
                              {{"P", pedido}});
    if (!r) return std::nullopt;
    return Carregar(u, r->Texto("ID"));
}

TRetornoConsultaHistorica TConsultasHistoricasFireDAC::ObterRetorno(const QString& id,
                                                                    ILeitorConsultaHistorica* leitor) {
    if (!leitor) throw EArgumentNilException(QStringLiteral("Leitor"));
    TUnidadeTrabalho u(*FConexao, nullptr, TOpcoesTransacao::Leitura());
    return ObterRetorno(u, id, *leitor);
}

// Interprets the stored text again instead of trusting the columns, then requires situation, code
// and protocol to match what was recorded. A reader that starts classifying differently is
// therefore refused for rows already answered.
TRetornoConsultaHistorica TConsultasHistoricasFireDAC::ObterRetorno(TUnidadeTrabalho& u, const QString& id,
                                                                    ILeitorConsultaHistorica& leitor) {
    const TConsultaHistorica c = Carregar(u, id);
    if (c.Estado != u"RESPONDIDA") Operacao(QStringLiteral("Consulta ainda sem resposta atual"));
    const TRetornoConsultaHistorica r = leitor.Interpretar(FPedidos.Carregar(u, c.Pedido), c.XML);
    ConferirRetornoConsultaHistorica(r, c.XML);
    if (r.Situacao != c.Situacao || r.CStat != c.CStat || r.Protocolo != c.Protocolo)
        Operacao(QStringLiteral("Classificacao persistida diverge da resposta fiscal"));
    return r;
}

// The attempt's identity becomes the row's ID, which makes a repeated call with the same attempt
// find its row instead of creating another.
TConsultaHistorica TConsultasHistoricasFireDAC::Reservar(const QString& pedido, const QString& tentativaBruta,
                                                         int segundos) {
    const QString tentativa = NormalizarConsulta(tentativaBruta);
    if (segundos < 30 || segundos > 3600) Argumento(QStringLiteral("Prazo de consulta invalido"));
    ExigirSemTransacao(*FConexao, QStringLiteral("Reserva de consulta exige transacao propria"));
    TUnidadeTrabalho u(*FConexao, nullptr);
    const TPedidoCancelamentoHistorico p = FPedidos.Bloquear(u, pedido, true);
    const QString id = p.Solicitacao.ID;
    const TReservasDiario diario(QStringLiteral("TB_PDV_CANCEL_HIST_CONS"));
    // Expiry comes before the search for an existing row, so an overdue reservation does not count
    // as live.
    diario.Expirar(u, id);
    TConsultaHistorica r;
    if (const QString existente =
            diario.Existente(u, id, tentativa, QStringLiteral("Tentativa pertence a outro pedido"));
        !existente.isEmpty()) {
        r = Carregar(u, existente);
    } else {
        // The limit is checked only when a new row is about to be made; getting an existing one
        // back does not pass through it. A refusal leaves by exception before the insert.
        Fiscal::VerificarLimiteComunicacaoFiscal(u, p.Origem.Chave, p.Origem.CNPJ, p.Origem.Ambiente,
                                                 QString(Fiscal::AcaoConsultar));
        const int64_t versao = diario.ProximaVersao(u, id, QStringLiteral("Versao de consulta invalida"));
        // The deadline comes from the database clock: with 120 seconds, a row inserted at 10:00:00
        // is reserved until 10:02:00. Columns not listed here are left to the table, and the
        // reload below checks the outcome.
        u.Executar(QStringLiteral("insert into TB_PDV_CANCEL_HIST_CONS (ID, ID_PEDIDO, PEDIDO_HASH, VERSAO, "
                                  "RESERVADA_ATE) values (:I, :P, :H, :V, dateadd(:S second to current_timestamp))"),
                   {{"I", tentativa}, {"P", id}, {"H", p.Hash}, {"V", versao}, {"S", segundos}});
        r = Carregar(u, tentativa);
        // Set only in memory and only on this branch; Executar takes it as permission to call the
        // gateway.
        r.Nova = true;
    }
    u.Confirmar();
    if (r.Nova) PontoFalha("cancelamento_historico.consulta_reservada");
    return r;
}

// Interprets the answer before opening the writing transaction, then locks the order and reads the
// row again, because either may have changed in between.
TConsultaHistorica TConsultasHistoricasFireDAC::Concluir(const QString& idBruto, const QString& xml,
                                                         ILeitorConsultaHistorica* leitor, const QString& erro) {
    ExigirSemTransacao(*FConexao, QStringLiteral("Resposta de consulta exige transacao propria"));
    if (!leitor) throw EArgumentNilException(QStringLiteral("Leitor"));
    const TConsultaHistorica c = Carregar(idBruto);
    const TRetornoConsultaHistorica r = leitor->Interpretar(FPedidos.Carregar(c.Pedido), xml);
    ConferirRetornoConsultaHistorica(r, xml);
    const QString h = Sha256Hex(xml);

    TUnidadeTrabalho u(*FConexao, nullptr);
    const TPedidoCancelamentoHistorico p = FPedidos.Bloquear(u, c.Pedido, false);
    if (p.Hash != c.PedidoHash) Operacao(QStringLiteral("Contexto da resposta mudou"));
    const TConsultaHistorica atual = Carregar(u, c.ID);
    // The state is taken from the fresh read, not from c: a reservation that expired during the
    // call goes to the late branch.
    if (atual.Estado == u"RESERVADA") {
        u.Executar(QStringLiteral("update TB_PDV_CANCEL_HIST_CONS set ESTADO = 'RESPONDIDA', CONCLUIDA_EM = "
                                  "current_timestamp, RESULTADO = :R, CSTAT = :C, PROTOCOLO = :PR, XML_RETORNO = :X, "
                                  "XML_HASH = :H, ERRO = :E where ID = :I and ESTADO = 'RESERVADA'"),
                   {{"R", TextoSituacaoConsultaHistorica(r.Situacao)},
                    {"C", r.CStat},
                    {"PR", r.Protocolo},
                    {"X", xml},
                    {"H", h},
                    {"E", TextoErro(erro)},
                    {"I", c.ID}});
    } else if (atual.Estado == u"RESPONDIDA") {
        // Repeating the same answer writes nothing and returns the stored row.
        if (atual.XML != xml || atual.XMLHash != h) Operacao(QStringLiteral("Tentativa ja tem outro retorno"));
    } else if (atual.TardiaEm.isNull()) {
        // State, result and protocol stay untouched; only the late text, its hash, code, error and
        // receipt time are kept.
        u.Executar(QStringLiteral("update TB_PDV_CANCEL_HIST_CONS set XML_TARDIO = :X, TARDIO_HASH = :H, TARDIO_EM = "
                                  "current_timestamp, ERRO_TARDIO = :E, TARDIO_CSTAT = :C where ID = :I and TARDIO_EM "
                                  "is null"),
                   {{"X", xml}, {"H", h}, {"E", TextoErro(erro)}, {"C", r.CStat}, {"I", c.ID}});
    } else if (atual.XMLTardio != xml || Sha256Hex(atual.XMLTardio) != h || atual.CStatTardio != r.CStat) {
        // The first late answer stands. An identical repeat passes without writing.
        Operacao(QStringLiteral("Consulta ja possui outra resposta tardia"));
    }
    // Loaded before Confirmar, so a row that fails the integrity checks raises before it is
    // confirmed.
    const TConsultaHistorica resultado = Carregar(u, c.ID);
    u.Confirmar();
    return resultado;
}

TProcessarConsultaHistorica::TProcessarConsultaHistorica(std::shared_ptr<IRegistroConsultaHistorica> registro,
                                                         std::shared_ptr<IGatewayConsultaHistorica> gateway,
                                                         std::shared_ptr<ILeitorConsultaHistorica> leitor)
    : FRegistro(std::move(registro)), FGateway(std::move(gateway)), FLeitor(std::move(leitor)) {
    if (!FRegistro || !FGateway || !FLeitor) throw EArgumentNilException(QStringLiteral("Registro/Gateway/Leitor"));
}

TConsultaHistorica TProcessarConsultaHistorica::Executar(const QString& pedido, const QString& tentativa) {
    const TPedidoCancelamentoHistorico p = FRegistro->Pedido(pedido);
    // Runs before the reservation, so a refusal here leaves no row waiting for an answer.
    FGateway->Validar(p);
    const TConsultaHistorica r = FRegistro->Reservar(p.Solicitacao.ID, tentativa, ReservaConsultaHistorica);
    // An existing row may belong to a run still in progress, so it is returned in whatever state
    // it has, possibly still RESERVADA.
    if (!r.Nova) return r;
    QString xml, erro;
    // A failure inside becomes empty text plus an error message, and Concluir still closes the
    // reservation with it. The reader must then classify the empty text as chIndefinida.
    try {
        if (r.Pedido != p.Solicitacao.ID || r.PedidoHash != p.Hash)
            Operacao(QStringLiteral("Pedido mudou antes da consulta"));
        xml = FGateway->Consultar(p);
    } catch (const std::exception& e) {
        xml.clear();
        erro = TextoFalha(e);
    }
    // Outside the try on purpose of order: a refusal from Concluir reaches the caller and is not
    // recorded as a failed call.
    return FRegistro->Concluir(r.ID, xml, FLeitor.get(), erro);
}

} // namespace Kestro::PDV::Cancelamento
