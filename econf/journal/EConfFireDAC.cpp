/*
 * Keeps EConf requests, their signed XML and their send attempts in the database, and checks
 * stored hashes and columns when a request is loaded from its rows. Solicitar reserves a request,
 * GravarXML stores its XML, and IniciarTentativa, CapturarRetorno and ClassificarRetorno carry one
 * send. TRegistroEConfFireDAC opens a transaction or takes the caller's, TOperacoesEConf does the
 * request's work inside it, and the attempt steps go to a shared journal template through
 * TTentativasEConf. Within a read-only snapshot, a per-thread memo lets repeated loads share rows
 * already read. XML is validated before the write locks are taken and compared again under them.
 */
#include "econf/journal/EConfFireDAC.h"

#include <QHash>
#include <QSet>
#include <cmath>

#include "econf/EConfJSON.h"
#include "econf/LeitorRecuperacaoEConf.h"
#include "econf/TransacaoEConf.h"
#include "econf/journal/TentativaJournalEConf.h"
#include "fiscal_files/ProvaDiaPagamento.h"
#include "fiscal_files/RecebimentosSC.h"
#include "fiscal_files/VinculoFiscalRecebimentoSC.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/startup/DadosTerminal.h"
#include "nfce/document/CodigosUF.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "sale/VendaJSON.h"

namespace Kestro::PDV::Fiscal {

using BancoDados::TIsolamento;
using BancoDados::TRegistro;
using BancoDados::TTransacao;
using Infraestrutura::EDatabaseError;

namespace {

// States in which a request must have its XML row. The reserved state is left out because
// LerPedidoConferido handles it first, with the opposite rule; a state in neither group is refused
// when the request is loaded.
const QSet<QString> EstadosPreparados = {QStringLiteral("PREPARADO"),    QStringLiteral("TRANSMITINDO"),
                                         QStringLiteral("DESCONHECIDO"), QStringLiteral("REGISTRADO"),
                                         QStringLiteral("SEM_VINCULO"),  QStringLiteral("REJEITADO"),
                                         QStringLiteral("DUPLICIDADE"),  QStringLiteral("NAO_REGISTRADO")};

// Compares the event date kept in the request's JSON with the one read from its column, which need
// not give back the very same double. A difference of 1e-8 passes; 3e-8 is refused.
bool DatasIguais(double a, double b) { return std::fabs(a - b) <= 2e-8; }

// Runs an update that assigns a column to itself: no value changes, but the transaction now holds
// the row as a writer until it ends. The count must be exactly 1, so a missing row is an error
// here rather than a lock on nothing.
void Tocar(TTransacao& tx, const QString& sql, const QString& id, const QString& mensagem) {
    if (tx.Executar(sql, {{"ID", id}}) != 1) throw EDatabaseError(mensagem);
}

void TocarVenda(TTransacao& tx, const QString& venda) {
    Tocar(tx, QStringLiteral("update TB_PDV_VENDA set REVISAO = REVISAO where ID = :ID"), venda,
          QStringLiteral("Venda EConf nao encontrada"));
}

void TocarDocumento(TTransacao& tx, const QString& documento) {
    Tocar(tx, QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set ESTADO = ESTADO where ID = :ID"), documento,
          QStringLiteral("Documento EConf nao encontrado"));
}

void TocarPedido(TTransacao& tx, const QString& id, const QString& mensagem) {
    Tocar(tx, QStringLiteral("update TB_PDV_ECONF_PEDIDO set ESTADO = ESTADO where ID = :ID"), id, mensagem);
}

// Existe stays false for a reserved request. PreparadoEm is 0 when the column is null, which the
// loader then refuses.
struct TLinhaXML {
    bool Existe = false;
    QString XML, Hash;
    double PreparadoEm = 0;
};

// What one load of a request yields, and what the memo keeps. IDVenda comes from the row, not from
// the request's JSON, and is checked against the sale preserved as origin.
struct TPedidoLido {
    TPedidoEConf Pedido;
    QString Estado;
    QString IDVenda;
    TLinhaXML XML;
};

TDocumentoFiscal CarregarDocumento(const std::shared_ptr<BancoDados::TConexao>& conexao, const QString& id) {
    return TArmazenamentoFiscalFireDAC(conexao).CarregarDocumento(id);
}

// The authorised NFC-e of the request, of the same company, key, environment and UF.
void ExigirNFCeAutorizada(const TPedidoEConf& p, const TDocumentoFiscal& d) {
    // Both the document's state and its status code must say authorised (100 or 150), with XML and
    // protocol present. The UF is taken from the first two digits of the key: a key starting with
    // 42 needs a request whose UF is SC.
    if (d.Estado != u"AUTORIZADO" || d.XMLAutorizado.isEmpty() || (d.CStat != 100 && d.CStat != 150) ||
        d.Protocolo.isEmpty() || d.CNPJ != p.CNPJ || d.Chave != p.Chave || d.Ambiente != p.Ambiente ||
        NFe::CUFtoUF(p.Chave.left(2).toInt()) != p.UF)
        throw EDatabaseError(QStringLiteral("EConf exige NFC-e autorizada do mesmo estabelecimento e ambiente"));
}

// No payment row at all.
class ERecebimentoAusenteEConf : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

} // namespace

// Belongs to one transaction, known by its address. Pedidos and Lidos hold finished loads that can
// be handed out repeatedly; Linhas and Respondidas hold raw rows that are used up once by Linha.
struct TLeituraUnicaPedidosEConf::TMemo {
    const TTransacao* Transacao = nullptr;
    QHash<QString, TPedidoLido> Pedidos;
    QHash<QString, std::any> Lidos; // by table and ID
    // The rows passes read at once, by a loader's statement and key, and the
    // keys such a pass answers (with a row or without).
    QHash<QString, QHash<QString, TRegistro>> Linhas;
    // Being listed here without a row in Linhas means "known to have no row", which spares the
    // loader a query. Not being listed means nothing is known and the database must be asked.
    QHash<QString, QSet<QString>> Respondidas;
};

namespace {
// The memo in force on this thread, set and put back by TLeituraUnicaPedidosEConf. Loaders reach
// it without a parameter, and loads on other threads do not see it.
thread_local TLeituraUnicaPedidosEConf::TMemo* GMemoPedidos = nullptr;

TLeituraUnicaPedidosEConf::TMemo* MemoDa(const TTransacao& tx) {
    // The address must match, so a load through a second transaction on the same thread gets null
    // and reads its own rows instead of those of another snapshot.
    return GMemoPedidos != nullptr && GMemoPedidos->Transacao == &tx ? GMemoPedidos : nullptr;
}
} // namespace

// For a transaction that writes or is not a snapshot, FMemo stays null and the memo in force is
// left as it was; the loads then simply query. Otherwise the new memo takes over and FAnterior
// remembers the outer one, so nested scopes must end in reverse order.
TLeituraUnicaPedidosEConf::TLeituraUnicaPedidosEConf(const TTransacao& tx) : FAnterior(GMemoPedidos) {
    // Only a read-only snapshot sees the same rows for its whole life.
    if (tx.Opcoes().Isolamento != TIsolamento::Instantaneo || !tx.Opcoes().SomenteLeitura) return;
    FMemo = std::make_unique<TMemo>();
    FMemo->Transacao = &tx;
    GMemoPedidos = FMemo.get();
}

TLeituraUnicaPedidosEConf::~TLeituraUnicaPedidosEConf() {
    // A scope that installed no memo must not touch the pointer, since it changed nothing.
    if (FMemo) GMemoPedidos = FAnterior;
}

TLeituraUnicaPedidosEConf::TMemo* TLeituraUnicaPedidosEConf::Memo(const TTransacao& tx) { return MemoDa(tx); }

namespace {
// The table is part of the key so that equal IDs of two tables stay apart: "A/1" and "B/1" are
// separate entries.
QString ChaveLido(const char* tabela, const QString& id) { return QLatin1String(tabela) + u'/' + id; }
} // namespace

// Null means either no memo or nothing kept, and the caller loads in both cases. The pointer goes
// into the hash itself, so copy the value before a later Guardar, whose insertion may move the
// entries.
const std::any* TLeituraUnicaPedidosEConf::Lido(TMemo* memo, const char* tabela, const QString& id) {
    if (memo == nullptr) return nullptr;
    const auto lido = memo->Lidos.constFind(ChaveLido(tabela, id));
    return lido == memo->Lidos.cend() ? nullptr : &*lido;
}

void TLeituraUnicaPedidosEConf::Guardar(TMemo* memo, const char* tabela, const QString& id, std::any lido) {
    if (memo != nullptr) memo->Lidos.insert(ChaveLido(tabela, id), std::move(lido));
}

// Runs `conjunto` once and files its rows under `sql`, the text of the loader's single-key
// statement, which is not executed here. `conjunto` must return K_LEITURA holding the value the
// loader will pass as its key. Without a memo it does nothing and returns an empty list, and the
// loaders fall back to one query per key.
QStringList TLeituraUnicaPedidosEConf::LerEmConjunto(TTransacao& tx, const QString& sql, const QString& conjunto,
                                                     const TEscopoPedidosEConf& escopo, const QStringList& semLinha) {
    TMemo* memo = MemoDa(tx);
    if (memo == nullptr) return {};
    BancoDados::TComando comando = tx.Preparar(conjunto);
    const QStringList nomes = comando.NomesParametros();
    // One scope serves several statements, and a statement need not name each of its parameters;
    // only those it names are set.
    for (const auto& [nome, valor] : escopo.Parametros)
        if (nomes.contains(nome)) comando.Definir(nome, valor);
    BancoDados::TResultado r = comando.Abrir();
    QHash<QString, TRegistro>& linhas = memo->Linhas[sql];
    QSet<QString>& respondidas = memo->Respondidas[sql];
    QStringList chaves;
    while (r.Proximo()) {
        TRegistro l = r.Registro();
        // The key is taken out before the row is moved into the hash, because the moved-from
        // record can no longer be read.
        const QString chave = l.Texto("K_LEITURA");
        linhas.insert(chave, std::move(l));
        respondidas.insert(chave);
        chaves << chave;
    }
    // Marks keys as answered even if the statement gave no row for them. For example, a reserved
    // request has no XML row; listed here, its load learns that from the memo without another
    // query.
    for (const QString& chave : semLinha)
        respondidas.insert(chave);
    return chaves;
}

// Drops what was read but leaves the memo in force, so the next loads go to the database and are
// kept afresh.
void TLeituraUnicaPedidosEConf::Esquecer(const TTransacao& tx) {
    if (TMemo* memo = MemoDa(tx)) {
        memo->Pedidos.clear();
        memo->Lidos.clear();
        memo->Linhas.clear();
        memo->Respondidas.clear();
    }
}

// Gives the row read in advance, or queries by :ID. `sql` must be the same text the advance pass
// was filed under, otherwise the prepared row is not found and a query runs.
std::optional<TRegistro> TLeituraUnicaPedidosEConf::Linha(TTransacao& tx, const QString& sql, const QString& chave) {
    if (TMemo* memo = MemoDa(tx)) {
        const auto respondidas = memo->Respondidas.find(sql);
        // Removing the key makes each prepared answer good for one use: the first call for a key
        // takes the row out of the memo, and a second call for it queries the database.
        if (respondidas != memo->Respondidas.end() && respondidas->remove(chave)) {
            QHash<QString, TRegistro>& linhas = memo->Linhas[sql];
            const auto l = linhas.find(chave);
            // The key was answered and has no row, so absence is returned without asking the
            // database.
            if (l == linhas.end()) return std::nullopt;
            TRegistro r = std::move(*l);
            linhas.erase(l);
            return r;
        }
    }
    return tx.ConsultarRegistro(sql, {{"ID", chave}});
}

// Reads a payment with its sale and makes sure its day is proven. A dated approval is enough by
// itself; otherwise a proof of the day must exist, or the call fails with the caller's own text
// `semDia`. A missing payment raises a class of its own, so that callers can tell it from a
// missing proof.
TRecebimentoPersistidoSC LerRecebimentoComprovadoEConf(TTransacao& tx, const QString& pagamento,
                                                       const QString& semDia) {
    const auto linha = tx.ConsultarRegistro(QStringLiteral("select ") + ColunasRecebimentoPersistidoSC() +
                                                QStringLiteral(" from TB_PDV_PAGAMENTO p join TB_PDV_VENDA v on v.ID = "
                                                               "p.ID_VENDA where p.ID = :P"),
                                            {{"P", pagamento}});
    if (!linha) throw ERecebimentoAusenteEConf(QStringLiteral("Recebimento de SC nao encontrado"));
    TRecebimentoPersistidoSC r = LerRecebimentoPersistidoSC(*linha);
    if (!r.AprovacaoDatada) {
        const TProvaDiaPagamentoManual prova = CarregarProvaDiaPagamento(tx, pagamento);
        if (!prova.Comprovada) throw EDatabaseError(semDia);
        // The proof's ID is kept so that the link row can record which proof gave the day. The
        // proof gives only a date, hence midnight as its time.
        r.IDProvaDia = prova.Pagamento;
        r.DiaProvenienteDoJournal = QDateTime(prova.Dia, QTime(0, 0));
    }
    return r;
}

// A request's row and its signed XML, as each request's load reads them.
const QString ColunasPedido = QStringLiteral(
    "p.ID_DOCUMENTO, p.ID_VENDA, p.CNPJ, p.AMBIENTE, p.CHAVE, p.SEQUENCIA, p.TERMINAL, p.OPERADOR, p.DATA_EVENTO, "
    "p.HASH_SOLICITACAO, p.DADOS_PEDIDO, p.HASH_PEDIDO, p.DADOS_ORIGEM, p.HASH_ORIGEM, p.ESTADO");
// This text is also the memo's key for request rows: LerEmConjuntoNaTransacao files under it and
// LerPedidoConferido looks it up, so both must go on using this constant. It is built from
// ColunasPedido, which has to be defined above it in this file to be initialised first.
const QString SqlPedido =
    QStringLiteral("select ") + ColunasPedido + QStringLiteral(" from TB_PDV_ECONF_PEDIDO p where p.ID = :ID");
const QString ColunasXMLPedido = QStringLiteral("x.XML_ASSINADO, x.HASH_XML, x.PREPARADO_EM");
const QString SqlXMLPedido =
    QStringLiteral("select ") + ColunasXMLPedido + QStringLiteral(" from TB_PDV_ECONF_XML x where x.ID_PEDIDO = :ID");

// The request's reads and writes, run in the transaction the caller passes. The validator is held
// by reference and must outlive the object.
class TOperacoesEConf {
public:
    TOperacoesEConf(const std::shared_ptr<BancoDados::TConexao>& conexao, IValidadorPedidoEConf& validador)
        : FConexao(conexao), FValidador(validador) {}

    TPedidoLido LerPedido(TTransacao& tx, const QString& id) {
        TLeituraUnicaPedidosEConf::TMemo* memo = MemoDa(tx);
        if (memo != nullptr) {
            const auto lido = memo->Pedidos.constFind(id);
            if (lido != memo->Pedidos.cend()) {
                // The memo belongs to the transaction while the validator belongs to this object,
                // so a kept request may have been accepted by another validator. It is therefore
                // validated again before being handed out.
                FValidador.Validar(lido->Pedido);
                return *lido;
            }
        }
        TPedidoLido r = LerPedidoConferido(tx, id);
        // Reached only when the load raised nothing, so a refused request is not kept and the next
        // call checks it again.
        if (memo != nullptr) memo->Pedidos.insert(id, r);
        return r;
    }

    // Loads a request and refuses it if its parts disagree: first the hashes of both JSON texts,
    // then the request against its columns, then its state against the presence of XML. The
    // request handed back is the one parsed from JSON; the columns serve only as a cross-check.
    TPedidoLido LerPedidoConferido(TTransacao& tx, const QString& id) {
        const auto l = TLeituraUnicaPedidosEConf::Linha(tx, SqlPedido, id);
        if (!l) throw EDatabaseError(QStringLiteral("Pedido EConf nao encontrado"));
        const QString dados = l->Texto("DADOS_PEDIDO");
        const QString origem = l->Texto("DADOS_ORIGEM");
        if (HashTextoEConf(dados) != l->Texto("HASH_PEDIDO") || HashTextoEConf(origem) != l->Texto("HASH_ORIGEM"))
            throw EDatabaseError(QStringLiteral("Hash do pedido EConf ou da origem divergente"));
        TPedidoLido r;
        r.Pedido = PedidoEConfDeJSON(dados);
        FValidador.Validar(r.Pedido);
        const TPedidoEConf& p = r.Pedido;
        r.IDVenda = l->Texto("ID_VENDA");
        bool vendaConfere = false;
        // An origin that cannot be parsed as a sale counts as one that does not match, so it ends
        // in the same identity error below instead of a parsing error.
        try {
            vendaConfere = Vendas::VendaDeJSON(origem).ID == r.IDVenda;
        } catch (const Exception&) {
            vendaConfere = false;
        }
        if (p.ID != id || p.IDDocumento != l->Texto("ID_DOCUMENTO") || p.CNPJ != l->Texto("CNPJ") ||
            p.Chave != l->Texto("CHAVE") || p.Ambiente != l->Inteiro("AMBIENTE") ||
            p.Sequencia != l->Inteiro("SEQUENCIA") || p.Terminal != l->Inteiro("TERMINAL") ||
            p.Operador != l->Inteiro("OPERADOR") ||
            !DatasIguais(p.DataEvento, SerialDeDataHora(l->DataHora("DATA_EVENTO"))) ||
            HashSolicitacaoEConf(p) != l->Texto("HASH_SOLICITACAO") || !vendaConfere)
            throw EDatabaseError(QStringLiteral("Identidade do pedido EConf diverge da origem preservada"));
        r.Estado = l->Texto("ESTADO");
        const auto x = TLeituraUnicaPedidosEConf::Linha(tx, SqlXMLPedido, id);
        // State and XML must agree both ways: a reserved request with an XML row is refused, and
        // so is a prepared one without it. Anything that changes the state or adds the XML must do
        // both in one transaction.
        if (r.Estado == QLatin1String(EstadoEConfReservado)) {
            if (x) throw EDatabaseError(QStringLiteral("Pedido EConf reservado ja possui XML inconsistente"));
            return r;
        }
        if (!EstadosPreparados.contains(r.Estado)) throw EDatabaseError(QStringLiteral("Estado EConf nao reconhecido"));
        if (!x) throw EDatabaseError(QStringLiteral("Pedido EConf preparado sem XML"));
        r.XML.Existe = true;
        r.XML.XML = x->Texto("XML_ASSINADO");
        r.XML.Hash = x->Texto("HASH_XML");
        r.XML.PreparadoEm = x->Nulo("PREPARADO_EM") ? 0 : SerialDeDataHora(x->DataHora("PREPARADO_EM"));
        if (r.XML.XML.isEmpty() || r.XML.PreparadoEm <= 0 || r.XML.Hash != HashTextoEConf(r.XML.XML))
            throw EDatabaseError(QStringLiteral("XML EConf preservado diverge do hash"));
        return r;
    }

    // Writing (at reservation) or checking (afterwards) the request's links.
    void VincularPagamentos(TTransacao& tx, const TPedidoEConf& p, const TDocumentoFiscal& documento, bool gravar) {
        // Guards against the same payment being listed twice in one request, which would otherwise
        // be linked under two positions. An empty ID is refused by the same test.
        QSet<QString> vistos;
        int ordem = 0;
        for (const TPagamentoEConf& g : p.Pagamentos) {
            // Positions start at 1 and follow the request's list: three payments are stored as
            // ORDEM 1, 2 and 3. The later check looks rows up by position, so the order of the
            // list must not change between writing and checking.
            ++ordem;
            if (g.IDPagamento.isEmpty() || vistos.contains(g.IDPagamento))
                throw EDatabaseError(QStringLiteral("Identifique cada pagamento EConf uma unica vez"));
            vistos.insert(g.IDPagamento);
            TRecebimentoPersistidoSC r;
            try {
                // Only the missing payment is caught and reworded. The error for a day without
                // proof passes through with its own text.
                r = LerRecebimentoComprovadoEConf(tx, g.IDPagamento,
                                                  QStringLiteral("Pagamento EConf sem dia comprovado registrado"));
            } catch (const ERecebimentoAusenteEConf&) {
                throw EDatabaseError(QStringLiteral("Pagamento EConf pertence a outra venda ou terminal"));
            }
            if (r.Terminal != p.Terminal || r.IDVenda != documento.IDVenda)
                throw EDatabaseError(QStringLiteral("Pagamento EConf pertence a outra venda ou terminal"));
            const TVinculoFiscalRecebimentoSC v = TVinculoFiscalRecebimentoSC::Conferir(r, documento);
            // A new request takes the day on the issuing state's calendar; a
            // stored one keeps the day it was stored with.
            const QDate dia = gravar ? r.DiaApuracao().date() : DataHoraDeSerial(g.DataPagamento).date();
            // Comparing with midnight of `dia` also refuses a payment date that carries a time:
            // for a stored request, 14:30 yields that same day, but its serial differs from the
            // one at 00:00. DiaRegistradoConfere is asked in both modes, so a stored day is still
            // checked against the receipt.
            if (g.Valor != v.Recebido || g.Meio != v.Movimento.Meio ||
                g.DataPagamento != SerialDeDataHora(QDateTime(dia, QTime(0, 0))) || !r.DiaRegistradoConfere(dia))
                throw EDatabaseError(QStringLiteral("Valor, meio ou dia EConf diverge do pagamento comprovado"));
            // The institution is optional: empty passes, but one that is given must be the
            // intermediary recorded with the payment.
            if (!g.CNPJInstituicao.isEmpty() && g.CNPJInstituicao != r.Pagamento.Intermediador.CNPJ)
                throw EDatabaseError(QStringLiteral("Instituicao EConf diverge do intermediador preservado"));
            // A dated approval has no proof ID and is stored as SQL null; the check further down
            // reads that null back as an empty string to compare it.
            const BancoDados::TValor prova =
                r.IDProvaDia.isEmpty() ? BancoDados::TValor() : BancoDados::TValor(r.IDProvaDia);
            if (gravar) {
                // The insert selects from the payment so that the database copies APROVADO_EM
                // straight from its row, without passing through a program date. If the payment is
                // gone, the select gives no row, the count is 0 and the reservation fails.
                if (tx.Executar(
                        QStringLiteral("insert into TB_PDV_ECONF_PAGAMENTO (ID_PEDIDO, ID_PAGAMENTO, ORDEM, "
                                       "DIA, VALOR, MEIO, APROVADO_EM, ID_PROVA_DIA) select :PED, p.ID, :N, "
                                       ":DIA, :V, :M, p.APROVADO_EM, :PROVA from TB_PDV_PAGAMENTO p where p.ID = :P"),
                        {{"PED", p.ID},
                         {"N", ordem},
                         {"DIA", dia},
                         {"V", g.Valor},
                         {"M", g.Meio},
                         {"PROVA", prova},
                         {"P", g.IDPagamento}}) != 1)
                    throw EDatabaseError(QStringLiteral("Pagamento EConf desapareceu durante a vinculacao"));
                continue;
            }
            const auto e = tx.ConsultarRegistro(
                QStringLiteral("select e.ID_PAGAMENTO, e.DIA, e.VALOR, e.MEIO, e.APROVADO_EM, e.ID_PROVA_DIA, case "
                               "when e.APROVADO_EM = p.APROVADO_EM then 1 else 0 end as HORARIO_IGUAL from "
                               "TB_PDV_ECONF_PAGAMENTO e left join TB_PDV_PAGAMENTO p on p.ID = e.ID_PAGAMENTO "
                               "where e.ID_PEDIDO = :PED and e.ORDEM = :N"),
                {{"PED", p.ID}, {"N", ordem}});
            // The last test refuses both mismatches at once: a null approval time although the
            // payment is dated, and a stored time although it is not.
            if (!e || e->Texto("ID_PAGAMENTO") != g.IDPagamento || e->Data("DIA") != dia ||
                e->Moeda("VALOR") != g.Valor || e->Texto("MEIO") != g.Meio ||
                (e->Nulo("ID_PROVA_DIA") ? QString() : e->Texto("ID_PROVA_DIA")) != r.IDProvaDia ||
                e->Nulo("APROVADO_EM") == r.AprovacaoDatada)
                throw EDatabaseError(QStringLiteral("Vinculo de pagamento EConf diverge da origem"));
            // Asked only for dated approvals, because comparing two nulls in SQL is not true and
            // HORARIO_IGUAL would be 0 for a payment that rightly has no time.
            if (r.AprovacaoDatada && e->Inteiro("HORARIO_IGUAL") != 1)
                throw EDatabaseError(QStringLiteral("Horario original do pagamento EConf divergente"));
        }
        // The loop finds missing or changed links but not extra ones. With two payments and three
        // link rows, positions 1 and 2 match and only the count, 3 against 2, shows the
        // difference.
        if (!gravar &&
            tx.ConsultarValor(QStringLiteral("select count(*) from TB_PDV_ECONF_PAGAMENTO where ID_PEDIDO = :PED"),
                              {{"PED", p.ID}})
                    .ComoInteiro() != p.Pagamentos.size())
            throw EDatabaseError(QStringLiteral("Quantidade de vinculos EConf divergente"));
    }

    // Compares the sale, the authorised XML and the assembly data as they are now with the hashes
    // taken at reservation, then checks the payment links without writing. LerPedido looks only at
    // the request's own copy of the sale, so it does not notice a later change in the sale itself.
    void ConferirOrigemPreservada(TTransacao& tx, const TPedidoEConf& p) {
        if (!tx.Ativa()) throw EInvalidOpException(QStringLiteral("Conferencia EConf exige transacao"));
        const TDocumentoFiscal documento = CarregarDocumento(FConexao, p.IDDocumento);
        ExigirNFCeAutorizada(p, documento);
        const auto l = tx.ConsultarRegistro(
            QStringLiteral("select e.HASH_ORIGEM, e.HASH_XML, e.HASH_MONTAGEM, v.DADOS_HISTORICOS from "
                           "TB_PDV_ECONF_PEDIDO e left join TB_PDV_VENDA v on v.ID = e.ID_VENDA where e.ID = :ID"),
            {{"ID", p.ID}});
        // The left join keeps the request's row when the sale is gone, so that case arrives as a
        // null DADOS_HISTORICOS and gets the same refusal as a changed sale.
        if (!l || l->Nulo("DADOS_HISTORICOS") ||
            l->Texto("HASH_ORIGEM") != HashTextoEConf(l->Texto("DADOS_HISTORICOS")) ||
            l->Texto("HASH_XML") != HashTextoEConf(documento.XMLAutorizado) ||
            l->Texto("HASH_MONTAGEM") != HashTextoEConf(documento.DadosMontagem))
            throw EDatabaseError(QStringLiteral("Origem financeira ou fiscal mudou apos reservar EConf"));
        VincularPagamentos(tx, p, documento, false);
    }

    // Creates the request with its sequence, date, origin hashes and payment links, all in the
    // caller's transaction. The caller must leave sequence and date at 0, because both are
    // assigned here.
    TPedidoEConf Reservar(TTransacao& tx, const TPedidoEConf& pedido) {
        if (pedido.Sequencia != 0 || pedido.DataEvento != 0)
            throw EArgumentException(QStringLiteral("Sequencia e data EConf sao reservadas no banco"));
        const TDocumentoFiscal documento = CarregarDocumento(FConexao, pedido.IDDocumento);
        // The locks come before the search for an open request and the sequence calculation. Taken
        // later, two reservations for the same document could both find no open request and work
        // out the same number.
        TocarVenda(tx, documento.IDVenda);
        TocarDocumento(tx, documento.ID);
        ExigirNFCeAutorizada(pedido, documento);
        // One open request per key: one closed as never registered no longer counts.
        if (tx.ConsultarRegistro(QStringLiteral("select first 1 ID from TB_PDV_ECONF_PEDIDO where CHAVE = :C and "
                                                "AMBIENTE = :A and ESTADO <> 'NAO_REGISTRADO'"),
                                 {{"C", documento.Chave}, {"A", documento.Ambiente}}))
            throw EDatabaseError(
                QStringLiteral("Ja existe pedido EConf pendente para a chave; retome o pedido preservado"));
        TPedidoEConf p = pedido;
        // Requests closed as not registered still count here, though they do not block a new one:
        // if sequence 1 was closed that way, the next request gets 2. With no earlier request,
        // coalesce gives 0 + 1 = 1.
        p.Sequencia = tx.ConsultarValor(QStringLiteral("select coalesce(max(SEQUENCIA), 0) + 1 from "
                                                       "TB_PDV_ECONF_PEDIDO where CHAVE = :C and AMBIENTE = :A"),
                                        {{"C", documento.Chave}, {"A", documento.Ambiente}})
                          .ComoInteiro();
        // The event's time is the program's clock (the state's), not the database server's.
        const QDateTime agora = Kestro::Relogio::Agora();
        // The same instant goes into the JSON here and into the DATA_EVENTO column below; loading
        // the request compares the two.
        p.DataEvento = SerialDeDataHora(agora);
        // Validation has to wait until sequence and date are filled in, so that the validator sees
        // the request exactly as it will be stored and loaded.
        FValidador.Validar(p);
        const auto venda = tx.ConsultarRegistro(
            QStringLiteral("select DADOS_HISTORICOS from TB_PDV_VENDA where ID = :V and TERMINAL = :T"),
            {{"V", documento.IDVenda}, {"T", p.Terminal}});
        if (!venda) throw EDatabaseError(QStringLiteral("Venda EConf pertence a outro terminal"));
        const QString origem = venda->Texto("DADOS_HISTORICOS");
        const QString dados = PedidoEConfParaJSON(p);
        // ESTADO is not among the columns, so the initial state is left to the table. The hashes
        // written here are the reference for later checks by LerPedidoConferido and
        // ConferirOrigemPreservada.
        tx.Executar(QStringLiteral("insert into TB_PDV_ECONF_PEDIDO (ID, ID_DOCUMENTO, ID_VENDA, CNPJ, AMBIENTE, "
                                   "CHAVE, SEQUENCIA, TERMINAL, OPERADOR, DATA_EVENTO, HASH_SOLICITACAO, "
                                   "DADOS_PEDIDO, HASH_PEDIDO, DADOS_ORIGEM, HASH_ORIGEM, HASH_XML, HASH_MONTAGEM) "
                                   "values (:ID, :DOC, :V, :CNPJ, :A, :C, :S, :T, :O, :D, :HS, :DP, :HP, :DO, :HO, "
                                   ":HX, :HM)"),
                    {{"ID", p.ID},
                     {"DOC", documento.ID},
                     {"V", documento.IDVenda},
                     {"CNPJ", documento.CNPJ},
                     {"A", documento.Ambiente},
                     {"C", documento.Chave},
                     {"S", p.Sequencia},
                     {"T", p.Terminal},
                     {"O", p.Operador},
                     {"D", agora},
                     {"HS", HashSolicitacaoEConf(p)},
                     {"DP", dados},
                     {"HP", HashTextoEConf(dados)},
                     {"DO", origem},
                     {"HO", HashTextoEConf(origem)},
                     {"HX", HashTextoEConf(documento.XMLAutorizado)},
                     {"HM", HashTextoEConf(documento.DadosMontagem)}});
        VincularPagamentos(tx, p, documento, true);
        return p;
    }

    // The locks of a write, in the order sale, fiscal document, request.
    void TravarPedido(TTransacao& tx, const QString& idDocumento, const QString& id) {
        // The document is loaded first because it tells which sale to lock. Reservar takes sale
        // and document in the same order; keeping to it stops two writers from each holding the
        // row the other waits for.
        const TDocumentoFiscal documento = CarregarDocumento(FConexao, idDocumento);
        TocarVenda(tx, documento.IDVenda);
        TocarDocumento(tx, documento.ID);
        TocarPedido(tx, id, QStringLiteral("Pedido EConf nao encontrado"));
    }

    // A reserved request raises no error here: its XML and hash come back empty, and callers that
    // need a prepared request must test for that, as IniciarTentativa does.
    static TXMLPreparadoEConf XMLPreparado(const TPedidoLido& l) {
        TXMLPreparadoEConf r;
        r.Pedido = l.Pedido;
        r.XML = l.XML.XML;
        r.Hash = l.XML.Hash;
        r.PreparadoEm = l.XML.PreparadoEm;
        return r;
    }

    TXMLPreparadoEConf LerXMLPreparado(TTransacao& tx, const QString& id) { return XMLPreparado(LerPedido(tx, id)); }

    using TTentativaLida = TentativaJournalEConf::TLida<TTentativaEConf>;
    TTentativaLida LerTentativa(TTransacao& tx, const QString& id);
    TResultadoEConf LerResultado(TTransacao& tx, const QString& id);
    TSituacaoEConf LerSituacao(TTransacao& tx, const QString& id);

    std::shared_ptr<BancoDados::TConexao> FConexao;
    IValidadorPedidoEConf& FValidador;
};

namespace {

// Finds the request of an attempt without loading the attempt, so that the request can be locked
// before the attempt is read.
QString PedidoDaTentativa(TTransacao& tx, const QString& id) {
    const auto l = tx.ConsultarRegistro(QStringLiteral("select ID_PEDIDO from TB_PDV_ECONF_TENTATIVA where ID = :ID"),
                                        {{"ID", id}});
    if (!l) throw EDatabaseError(QStringLiteral("Tentativa EConf nao encontrada"));
    return l->Texto("ID_PEDIDO");
}

// The send attempts of event 110750 over their request.
struct TTentativasEConf : JournalEConf::TTabelasEConf {
    using Tentativa = TTentativaEConf;
    using Resultado = TResultadoEConf;
    using Situacao = TSituacaoEConf;
    using Contexto = TOperacoesEConf;
    using Leitor = ILeitorRetornoEConf;
    static constexpr auto IDOrigem = &TTentativaEConf::IDPedido;
    static inline const TentativaJournalEConf::TTextos Textos = {
        .NaoEncontrada = QStringLiteral("Tentativa EConf nao encontrada"),
        .EstadoDivergente = QStringLiteral("Estado da tentativa EConf diverge do pedido"),
        .HashRetorno = QStringLiteral("Hash do retorno EConf divergente"),
        .XMLDivergente = QStringLiteral("Tentativa EConf diverge do XML preparado"),
        .RecuperacaoDivergente = QStringLiteral("Referencia corrente da recuperacao EConf divergente"),
        .ResultadoAusente = QStringLiteral("Resultado EConf ainda nao classificado"),
        .HashResultado = QStringLiteral("Hash do resultado EConf ou vinculo ao retorno divergente"),
        .ClassificacaoDivergente = QStringLiteral("Classificacao preservada diverge do resultado EConf"),
        .OutroRetorno = QStringLiteral("Tentativa EConf ja possui outro retorno preservado"),
        .MudouCaptura = QStringLiteral("Tentativa EConf mudou durante captura"),
        .OrigemMudouCaptura = QStringLiteral("Pedido EConf mudou durante captura"),
        .Leitor = QStringLiteral("Leitor do retorno EConf"),
        .SemResposta = QStringLiteral("Tentativa EConf sem resposta capturada para classificar"),
        .LeitorOutraResposta = QStringLiteral("Leitor EConf devolveu outra resposta"),
        .MudouClassificacao = QStringLiteral("Tentativa EConf mudou durante a classificacao"),
        .OutroResultado = QStringLiteral("Tentativa EConf ja possui outro resultado preservado"),
        .OrigemMudouClassificacao = QStringLiteral("Pedido EConf mudou durante a classificacao"),
        .LeituraSemTransacao = QStringLiteral("Leitura composta EConf exige transacao ativa"),
        .LeituraSemBloqueio = QStringLiteral("Leitura composta EConf exige snapshot ou escrita com bloqueio"),
        .EnvioIniciado = QStringLiteral("EConf ja possui envio iniciado; conciliar antes de reenviar"),
    };

    static TXMLPreparadoEConf CarregarXML(Contexto& op, TTransacao& tx, const QString& idPedido) {
        return op.LerXMLPreparado(tx, idPedido);
    }
    static TRecuperacaoEConf LerRecuperacao(TTransacao& tx, const QString& id, const TTentativaEConf& t) {
        return LerRecuperacaoEConf(tx, id, t);
    }
    // Writing the request's row locks it against a concurrent send or query.
    static QString TravarTentativa(Contexto&, TTransacao& tx, const QString& id) {
        // The request's ID is read before its lock, since the attempt is what names the row to
        // lock. Sale and document are not locked on this path.
        const QString pedido = PedidoDaTentativa(tx, id);
        TocarPedido(tx, pedido, QStringLiteral("Pedido EConf nao encontrado"));
        return pedido;
    }
    static void TravarClassificacao(Contexto&, TTransacao& tx, const TTentativaEConf& t) {
        TocarPedido(tx, t.IDPedido, QStringLiteral("Pedido EConf nao encontrado"));
    }
    static bool MesmoPedido(const TTentativaEConf&, const TTentativaEConf&) { return true; }
    static void Conferir(const TPedidoEConf& p, const TRetornoEConf& r) { ConferirRetornoEConf(p, r); }
};

using Journal = TentativaJournalEConf::TJournal<TTentativasEConf>;

// The attempts' journal over a request context of its own, for one call.
struct TJournalDoPedido {
    // Op is built first and then passed to the journal, so a copy could leave J tied to the Op of
    // another object; that is why copying is disabled. Used as a temporary, it lives until the end
    // of the statement that calls through it.
    TJournalDoPedido(const std::shared_ptr<BancoDados::TConexao>& conexao, IValidadorPedidoEConf& validador)
        : Op(conexao, validador), J(conexao.get(), Op) {}
    TJournalDoPedido(const TJournalDoPedido&) = delete;
    TJournalDoPedido& operator=(const TJournalDoPedido&) = delete;
    Journal* operator->() { return &J; }

    // Members are initialised in the order they are declared, so Op must stay above J.
    TOperacoesEConf Op;
    Journal J;
};

} // namespace

// This and the two methods below are defined here rather than in the class because they need
// TTentativasEConf complete, and that type in turn names TOperacoesEConf as its context.
TOperacoesEConf::TTentativaLida TOperacoesEConf::LerTentativa(TTransacao& tx, const QString& id) {
    return TentativaJournalEConf::LerTentativa<TTentativasEConf>(tx, *this, id);
}

TResultadoEConf TOperacoesEConf::LerResultado(TTransacao& tx, const QString& id) {
    return TentativaJournalEConf::LerResultado<TTentativasEConf>(tx, *this, id);
}

TSituacaoEConf TOperacoesEConf::LerSituacao(TTransacao& tx, const QString& id) {
    return TentativaJournalEConf::LerSituacao<TTentativasEConf>(tx, *this, id);
}

TRegistroEConfFireDAC::TRegistroEConfFireDAC(std::shared_ptr<BancoDados::TConexao> conexao,
                                             std::shared_ptr<IValidadorPedidoEConf> validador)
    : FConexao(std::move(conexao)), FValidador(std::move(validador)) {
    if (!FConexao || !FValidador) throw EArgumentNilException(QStringLiteral("Conexao e validador local EConf"));
}

// Reserves a request, or resumes it when its ID is already stored, so repeating the call after a
// failure returns the preserved request instead of making a second one.
TPedidoEConf TRegistroEConfFireDAC::Solicitar(const TPedidoEConf& pedido) {
    TOperacoesEConf op(FConexao, *FValidador);
    TPedidoEConf resultado;
    ExecutarTransacaoEConf(FConexao.get(), true, [&](TTransacao& tx) {
        if (!tx.ConsultarRegistro(QStringLiteral("select ID from TB_PDV_ECONF_PEDIDO where ID = :ID"),
                                  {{"ID", pedido.ID}})) {
            resultado = op.Reservar(tx, pedido);
            return;
        }
        TocarPedido(tx, pedido.ID, QStringLiteral("Pedido EConf nao encontrado ao retomar reserva"));
        const TPedidoEConf guardado = op.LerPedido(tx, pedido.ID).Pedido;
        // Zero means the caller does not know the reserved value and is accepted. With sequence 1
        // stored, a caller may pass 0 or 1, but 2 is refused.
        if ((pedido.Sequencia != 0 && pedido.Sequencia != guardado.Sequencia) ||
            (pedido.DataEvento != 0 && !DatasIguais(pedido.DataEvento, guardado.DataEvento)))
            throw EDatabaseError(QStringLiteral("Reserva EConf informada diverge do pedido preservado"));
        // The ID alone does not prove it is the same request; other contents under a known ID are
        // an error, not an update.
        if (HashSolicitacaoEConf(pedido) != HashSolicitacaoEConf(guardado))
            throw EDatabaseError(QStringLiteral("Identificador EConf reutilizado com outro pedido"));
        resultado = guardado;
    });
    return resultado;
}

TPedidoEConf TRegistroEConfFireDAC::Carregar(const QString& id) {
    TOperacoesEConf op(FConexao, *FValidador);
    TPedidoEConf p;
    ExecutarTransacaoEConf(FConexao.get(), false, [&](TTransacao& tx) { p = op.LerPedido(tx, id).Pedido; });
    return p;
}

TPedidoEConf TRegistroEConfFireDAC::CarregarNaTransacao(TTransacao& tx, const QString& id) {
    JournalEConf::ExigirLeituraComposta(tx, TTentativasEConf::Textos.LeituraSemTransacao,
                                        TTentativasEConf::Textos.LeituraSemBloqueio,
                                        [&] { TocarPedido(tx, id, QStringLiteral("Pedido EConf nao encontrado")); });
    return TOperacoesEConf(FConexao, *FValidador).LerPedido(tx, id).Pedido;
}

void TRegistroEConfFireDAC::LerEmConjuntoNaTransacao(TTransacao& tx, const TEscopoPedidosEConf& escopo) {
    // Requests are read first because their keys feed the XML pass: those without an XML row are
    // then marked as answered too. Outside a memo the passes read nothing and the later loads
    // query one by one.
    const QStringList pedidos = TLeituraUnicaPedidosEConf::LerEmConjunto(
        tx, SqlPedido,
        QStringLiteral("select p.ID as K_LEITURA, ") + ColunasPedido +
            QStringLiteral(" from TB_PDV_ECONF_PEDIDO p where ") + escopo.Condicao.arg(QStringLiteral("p.ID")),
        escopo);
    (void)TLeituraUnicaPedidosEConf::LerEmConjunto(
        tx, SqlXMLPedido,
        QStringLiteral("select x.ID_PEDIDO as K_LEITURA, ") + ColunasXMLPedido +
            QStringLiteral(" from TB_PDV_ECONF_XML x where ") + escopo.Condicao.arg(QStringLiteral("x.ID_PEDIDO")),
        escopo, pedidos);
    TentativaJournalEConf::LerEmConjunto<TTentativasEConf>(tx, escopo);
}

// Unlike Carregar, also compares the request with the sale, the document and the payments as they
// stand now, in the same transaction as the load.
TPedidoEConf TRegistroEConfFireDAC::ConferirOrigem(const QString& id) {
    TOperacoesEConf op(FConexao, *FValidador);
    TPedidoEConf p;
    ExecutarTransacaoEConf(FConexao.get(), false, [&](TTransacao& tx) {
        p = op.LerPedido(tx, id).Pedido;
        op.ConferirOrigemPreservada(tx, p);
    });
    return p;
}

TXMLPreparadoEConf TRegistroEConfFireDAC::CarregarXML(const QString& id) {
    TOperacoesEConf op(FConexao, *FValidador);
    TXMLPreparadoEConf r;
    ExecutarTransacaoEConf(FConexao.get(), false, [&](TTransacao& tx) { r = op.LerXMLPreparado(tx, id); });
    return r;
}

// Stores the signed XML of a reserved request and moves it to prepared. Calling again with the
// identical text returns what is stored; a different text is refused, so preserved XML is not
// replaced.
TXMLPreparadoEConf TRegistroEConfFireDAC::GravarXML(const QString& id, const QString& xml,
                                                    IValidadorXMLEConf* validador) {
    if (validador == nullptr) throw EArgumentNilException(QStringLiteral("Validador XML EConf"));
    if (xml.trimmed().isEmpty()) throw EArgumentException(QStringLiteral("XML EConf assinado obrigatorio"));
    // Origin check and validator run before the writing transaction, so its locks are not held
    // while the XML is validated.
    const TPedidoEConf validado = ConferirOrigem(id);
    validador->Validar(validado, xml);
    TOperacoesEConf op(FConexao, *FValidador);
    TXMLPreparadoEConf r;
    ExecutarTransacaoEConf(FConexao.get(), true, [&](TTransacao& tx) {
        op.TravarPedido(tx, validado.IDDocumento, id);
        TPedidoLido l = op.LerPedido(tx, id);
        // The validator approved the XML for the request as read earlier. If the request read
        // under the lock differs in its JSON, that approval no longer applies.
        if (PedidoEConfParaJSON(l.Pedido) != PedidoEConfParaJSON(validado))
            throw EDatabaseError(QStringLiteral("Pedido EConf mudou durante a validacao do XML"));
        op.ConferirOrigemPreservada(tx, l.Pedido);
        if (!l.XML.Existe) {
            tx.Executar(QStringLiteral("insert into TB_PDV_ECONF_XML (ID_PEDIDO, XML_ASSINADO, HASH_XML) values "
                                       "(:ID, :X, :H)"),
                        {{"ID", id}, {"X", xml}, {"H", HashTextoEConf(xml)}});
            // The condition on RESERVADO makes the count 0 if the state is no longer the expected
            // one; the error then undoes the XML insert as well, keeping state and XML in step.
            if (tx.Executar(QStringLiteral("update TB_PDV_ECONF_PEDIDO set ESTADO = 'PREPARADO' where ID = :ID and "
                                           "ESTADO = 'RESERVADO'"),
                            {{"ID", id}}) != 1)
                throw EDatabaseError(QStringLiteral("Estado EConf mudou durante preparacao"));
            // Read again because the insert does not set PREPARADO_EM here, while the result needs
            // it. The load also confirms that the new state, XML and hash agree.
            l = op.LerPedido(tx, id);
        } else if (l.XML.XML != xml) {
            throw EDatabaseError(QStringLiteral("Pedido EConf ja possui outro XML preservado"));
        }
        r = TOperacoesEConf::XMLPreparado(l);
    });
    return r;
}

// Validates the prepared XML without locks, then locks, checks that request and XML are unchanged,
// checks the origin again and opens the attempt in that same transaction.
TTentativaEConf TRegistroEConfFireDAC::IniciarTentativa(const QString& idPedido, const QString& idTentativa,
                                                        IValidadorXMLEConf* validador) {
    if (idTentativa.trimmed().isEmpty() || idTentativa.size() > 36)
        throw EArgumentException(QStringLiteral("Identificador da tentativa EConf obrigatorio, ate 36 caracteres"));
    if (validador == nullptr) throw EArgumentNilException(QStringLiteral("Validador XML EConf"));
    const TXMLPreparadoEConf validado = CarregarXML(idPedido);
    // A request that is only reserved loads without error but with empty XML, so it is stopped
    // here before reaching the validator.
    if (validado.XML.isEmpty()) throw EDatabaseError(QStringLiteral("EConf ainda nao preparado"));
    validador->Validar(validado.Pedido, validado.XML);
    TOperacoesEConf op(FConexao, *FValidador);
    Journal::TAberta r;
    ExecutarTransacaoEConf(FConexao.get(), true, [&](TTransacao& tx) {
        op.TravarPedido(tx, validado.Pedido.IDDocumento, idPedido);
        const TXMLPreparadoEConf x = op.LerXMLPreparado(tx, idPedido);
        if (x.XML != validado.XML || PedidoEConfParaJSON(x.Pedido) != PedidoEConfParaJSON(validado.Pedido))
            throw EDatabaseError(QStringLiteral("Preparacao EConf mudou durante a validacao"));
        op.ConferirOrigemPreservada(tx, x.Pedido);
        // The hash comes from the XML read under the lock and ties the attempt to that exact text.
        r = Journal(FConexao.get(), op).Abrir(tx, idPedido, idTentativa, x.Hash);
    });
    // Placed after the transaction, so at either point the attempt is already stored. The journal
    // says whether it was opened as a resend, and each case has its own point name.
    if (r.Reenvio)
        PontoFalha("econf.reenvio");
    else
        PontoFalha("econf.tentativa");
    return r.Tentativa;
}

// The request context and journal are made for this one call and dropped after it, so nothing is
// carried from one call to the next.
TTentativaEConf TRegistroEConfFireDAC::CarregarTentativa(const QString& id) {
    return TJournalDoPedido(FConexao, *FValidador)->CarregarTentativa(id);
}

// Reads in the caller's transaction. The memo hangs on the thread and transaction, not on the
// temporary journal, so successive calls in one snapshot still share their loads.
TTentativaEConf TRegistroEConfFireDAC::CarregarTentativaNaTransacao(TTransacao& tx, const QString& id) {
    return TJournalDoPedido(FConexao, *FValidador)->CarregarTentativaNaTransacao(tx, id);
}

TTentativaEConf TRegistroEConfFireDAC::CapturarRetorno(const QString& id, const QString& xml, const QString& erro) {
    // Stores the answer or the error text without interpreting it; ClassificarRetorno does that in
    // a separate step.
    const TTentativaEConf r = TJournalDoPedido(FConexao, *FValidador)->Capturar(id, xml, erro);
    PontoFalha("econf.capturada");
    return r;
}

TResultadoEConf TRegistroEConfFireDAC::ClassificarRetorno(const QString& idTentativa, ILeitorRetornoEConf* leitor) {
    return TJournalDoPedido(FConexao, *FValidador)->Classificar(idTentativa, leitor);
}

TResultadoEConf TRegistroEConfFireDAC::CarregarResultado(const QString& idTentativa) {
    return TJournalDoPedido(FConexao, *FValidador)->CarregarResultado(idTentativa);
}

TResultadoEConf TRegistroEConfFireDAC::CarregarResultadoNaTransacao(TTransacao& tx, const QString& idTentativa) {
    return TJournalDoPedido(FConexao, *FValidador)->CarregarResultadoNaTransacao(tx, idTentativa);
}

// Hands the closing of the request to the journal. Once its state is NAO_REGISTRADO, Reservar no
// longer counts it as open and a new request for the same key can be made, with the next sequence.
void TRegistroEConfFireDAC::EncerrarNaoRegistrado(const QString& idTentativa) {
    TJournalDoPedido(FConexao, *FValidador)->EncerrarNaoRegistrado(idTentativa);
    PontoFalha("econf.encerrado_nao_registrado");
}

TSituacaoEConf TRegistroEConfFireDAC::CarregarSituacao(const QString& idTentativa) {
    return TJournalDoPedido(FConexao, *FValidador)->CarregarSituacao(idTentativa);
}

TSituacaoEConf TRegistroEConfFireDAC::CarregarSituacaoNaTransacao(TTransacao& tx, const QString& idTentativa) {
    return TJournalDoPedido(FConexao, *FValidador)->CarregarSituacaoNaTransacao(tx, idTentativa);
}

} // namespace Kestro::PDV::Fiscal
