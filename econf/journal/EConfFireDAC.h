#pragma once
// The database journal of the reconciliation event 110750: the request with
// its links to the proven payments and a copy of the sale it came from, and
// the signed event XML kept exactly once. Nothing is trusted on load: every
// read recomputes the stored documents' hashes and compares the identity
// columns with the request document, so a row changed behind the program's
// back stops every later step with a message.
//
// Every operation is one short transaction of its own (ExecutarTransacaoEConf)
// or, ending in NaTransacao, runs in the caller's. Row locks are touch
// updates in the order sale, fiscal document, request; states move only by
// updates guarded by the old state.
//
// Thread: main; a connection of the caller's own.
#include <QList>
#include <QString>
#include <any>
#include <memory>
#include <optional>
#include <utility>

#include "econf/EConf.h"
#include "fiscal_files/RecebimentosSC.h"
#include "foundation/database/Conexao.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Fiscal {

// A payment of the sale read as a persisted receipt (checked against the
// sale snapshot); an approval without a trustworthy time takes the day of
// its registered proof, and without one raises EDatabaseError `semDia`.
[[nodiscard]] TRecebimentoPersistidoSC LerRecebimentoComprovadoEConf(BancoDados::TTransacao& tx,
                                                                     const QString& pagamento, const QString& semDia);

// The requests of a listing: a condition over the column that names a row's
// request (written %1, so that each pass puts its own indexed column there)
// and its parameters.
struct TEscopoPedidosEConf {
    QString Condicao;
    QList<std::pair<QString, BancoDados::TValor>> Parametros;
};

// While alive, a read-only snapshot `tx` checks each request's, each send
// attempt's and each result's stored evidence once, of either event: a
// listing reaches the same rows through several loaders. Each loader still runs its own validator; elsewhere (any
// other transaction) it does nothing.
class TLeituraUnicaPedidosEConf {
public:
    explicit TLeituraUnicaPedidosEConf(const BancoDados::TTransacao& tx);
    ~TLeituraUnicaPedidosEConf();
    TLeituraUnicaPedidosEConf(const TLeituraUnicaPedidosEConf&) = delete;
    TLeituraUnicaPedidosEConf& operator=(const TLeituraUnicaPedidosEConf&) = delete;

    struct TMemo;
    // The scope's memo of `tx`, or null.
    static TMemo* Memo(const BancoDados::TTransacao& tx);
    // A row of table `tabela` already checked in `memo`'s snapshot, or null.
    static const std::any* Lido(TMemo* memo, const char* tabela, const QString& id);
    static void Guardar(TMemo* memo, const char* tabela, const QString& id, std::any lido);

    // A loader's statement `sql`, which reads one row by the key bound as
    // :ID, answered at once for many keys: `conjunto` gives the same columns
    // after the key (named K_LEITURA) for the requests of `escopo`. Within the
    // snapshot each key the pass read, and each of `semLinha` it did not, is
    // then answered from it, once; elsewhere, or for any other key, the
    // loader runs its statement. Returns the keys read.
    static QStringList LerEmConjunto(BancoDados::TTransacao& tx, const QString& sql, const QString& conjunto,
                                     const TEscopoPedidosEConf& escopo, const QStringList& semLinha = {});
    // Drops what the snapshot's memo holds: the rows a listing checked in
    // parts are checked again if read again.
    static void Esquecer(const BancoDados::TTransacao& tx);
    // A loader's row of `sql` for `chave`: from a pass of LerEmConjunto, or by the statement.
    static std::optional<BancoDados::TRegistro> Linha(BancoDados::TTransacao& tx, const QString& sql,
                                                      const QString& chave);

private:
    std::unique_ptr<TMemo> FMemo;
    TMemo* FAnterior = nullptr;
};

class TRegistroEConfFireDAC {
public:
    // EArgumentNilException "Conexao e validador local EConf".
    TRegistroEConfFireDAC(std::shared_ptr<BancoDados::TConexao> conexao,
                          std::shared_ptr<IValidadorPedidoEConf> validador);

    // Reserves a request (sequence and event time from the database) or
    // resumes the one stored under its ID. "Ja existe pedido EConf pendente
    // para a chave; retome o pedido preservado", "Identificador EConf
    // reutilizado com outro pedido", "Reserva EConf informada diverge do
    // pedido preservado"; EArgumentException "Sequencia e data EConf sao
    // reservadas no banco".
    TPedidoEConf Solicitar(const TPedidoEConf& pedido);
    TPedidoEConf Carregar(const QString& id);
    // EInvalidOpException "Leitura composta EConf exige transacao ativa" or
    // "Leitura composta EConf exige snapshot ou escrita com bloqueio"; a
    // writing transaction locks the request row first.
    TPedidoEConf CarregarNaTransacao(BancoDados::TTransacao& tx, const QString& id);
    // Reads at once, for a listing's snapshot, what the loaders of the
    // requests of `escopo` then check: the requests, their signed XML, send
    // attempts and results (TLeituraUnicaPedidosEConf::LerEmConjunto).
    static void LerEmConjuntoNaTransacao(BancoDados::TTransacao& tx, const TEscopoPedidosEConf& escopo);
    // The request, and its origin as it stands now equal to what was reserved:
    // "Origem financeira ou fiscal mudou apos reservar EConf" and the links' messages.
    TPedidoEConf ConferirOrigem(const QString& id);
    // XML empty when none is preserved.
    TXMLPreparadoEConf CarregarXML(const QString& id);
    // Preserves the signed XML once, after the validator accepted it for the
    // stored request (outside the writing transaction); the same XML again
    // gives the preserved row, another "Pedido EConf ja possui outro XML preservado".
    TXMLPreparadoEConf GravarXML(const QString& id, const QString& xml, IValidadorXMLEConf* validador);

    // The send attempts of the request, one per request. Every load re-checks
    // the attempt against the request's state, its captured answer's hash and
    // the preserved XML ("Estado da tentativa EConf diverge do pedido", "Hash
    // do retorno EConf divergente", "Tentativa EConf diverge do XML
    // preparado", "Referencia corrente da recuperacao EConf divergente").

    // Validates the preserved XML (outside the transaction), re-checks the
    // origin, moves the request PREPARADO -> TRANSMITINDO and inserts the
    // attempt INICIADA. EArgumentException "Identificador da tentativa EConf
    // obrigatorio, ate 36 caracteres"; "EConf ainda nao preparado", "EConf ja
    // possui envio iniciado; conciliar antes de reenviar".
    TTentativaEConf IniciarTentativa(const QString& idPedido, const QString& idTentativa,
                                     IValidadorXMLEConf* validador);
    TTentativaEConf CarregarTentativa(const QString& id);
    // As CarregarNaTransacao: a writing transaction locks the attempt's request first.
    TTentativaEConf CarregarTentativaNaTransacao(BancoDados::TTransacao& tx, const QString& id);
    // Keeps the raw answer and failure text before anything reads them; the
    // same again is harmless, another "Tentativa EConf ja possui outro retorno preservado".
    TTentativaEConf CapturarRetorno(const QString& id, const QString& xml, const QString& erro);
    // Interprets the captured answer (outside the transaction) and stores the
    // result once; without a current recovery the request takes its state.
    TResultadoEConf ClassificarRetorno(const QString& idTentativa, ILeitorRetornoEConf* leitor);
    TResultadoEConf CarregarResultado(const QString& idTentativa);
    TResultadoEConf CarregarResultadoNaTransacao(BancoDados::TTransacao& tx, const QString& idTentativa);
    // The request of an attempt whose two sends never answered, closed as
    // never registered once a later query showed the NFC-e without the
    // event (TentativaJournalEConf::EncerrarNaoRegistrado): a new request
    // for the key may then be reserved. EInvalidOpException otherwise.
    void EncerrarNaoRegistrado(const QString& idTentativa);
    TSituacaoEConf CarregarSituacao(const QString& idTentativa);
    TSituacaoEConf CarregarSituacaoNaTransacao(BancoDados::TTransacao& tx, const QString& idTentativa);

private:
    std::shared_ptr<BancoDados::TConexao> FConexao;
    std::shared_ptr<IValidadorPedidoEConf> FValidador;
};

} // namespace Kestro::PDV::Fiscal
