#pragma once
// The fiscal document store over the local Firebird database: queue leases,
// number counters, NFC-e documents, the journal of every transmission and
// query, releases and completion of queue rows, and the tax authority's rate
// guard.
//
// Transactions: every operation under a lease runs whole in one read
// committed, no-wait transaction that first proves the lease with a
// compare-and-set touch of the queue row; anything refused rolls back, so no
// number is consumed, no XML stored and no coupon changed by a failed call.
// Operations without a lease run in a transaction of their own; plain reads
// use a short read-only one. Every timestamp and time window comes from the
// database clock.
//
// Thread: the thread that owns the connection; every member blocks on the
// database. Raises EReservaFiscal, EDocumentoFiscal (and
// EComunicacaoFiscalAdiada from the rate guard), EArgumentException for bad
// arguments of the class routines and BancoDados::EBancoDados for database
// failures (a row locked by another worker among them).
#include <QString>
#include <QStringView>
#include <functional>
#include <memory>

#include "foundation/database/Conexao.h"
#include "nfce/emission/DocumentosFiscais.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Fiscal {

using Vendas::TUnidadeTrabalho;

// Queue row states (column ESTADO of TB_PDV_FISCAL_PENDENCIA).
namespace EstadoPendenciaFiscal {
inline constexpr QLatin1String Pendente{"PENDENTE"};
inline constexpr QLatin1String Processando{"PROCESSANDO"};
inline constexpr QLatin1String Aguardando{"AGUARDANDO"};
inline constexpr QLatin1String Intervencao{"INTERVENCAO"};
inline constexpr QLatin1String Suspensa{"SUSPENSA"};
inline constexpr QLatin1String Concluida{"CONCLUIDA"};
} // namespace EstadoPendenciaFiscal

// Marker of rows kept away from automatic regularisation.
inline constexpr QLatin1String MarcadorAutoreg{"[AUTOREG] "};

// Captures the stock position of a send attempt for the state's stock file,
// inside the attempt's transaction (fiscal files of Santa Catarina).
using TCapturarEstoqueTentativa = std::function<void(TUnidadeTrabalho& unidade, const QString& idTentativa)>;

struct TOpcoesArmazenamentoFiscal {
    // Empty until the fiscal files are built: the capture is skipped and
    // logged once.
    TCapturarEstoqueTentativa CapturarEstoqueSC;
};

class TArmazenamentoFiscalFireDAC final : public IArmazenamentoFiscal,
                                          public IHistoricoContingenciaFiscal,
                                          public IRegularizacaoSelecionadaFiscal {
public:
    // EArgumentNilException "Conexao" without a connection. The connection is
    // never opened, closed or shared by the store.
    explicit TArmazenamentoFiscalFireDAC(std::shared_ptr<BancoDados::TConexao> conexao,
                                         TOpcoesArmazenamentoFiscal opcoes = {});
    ~TArmazenamentoFiscalFireDAC() override;

    void InicializarNumeracao(const QString& cnpj, int ambiente, int serie, int ultimo) override;
    [[nodiscard]] bool TentarReservar(const QString& idPendencia, const QString& trabalhador, int segundos,
                                      TReservaFiscal& reserva) override;
    TDocumentoFiscal ObterOuCriarDocumento(const TReservaFiscal& reserva, const TNovoDocumentoFiscal& novo) override;
    TDocumentoFiscal CarregarDocumento(const QString& id) override;
    TDocumentoFiscal DocumentoPrincipal(const TReservaFiscal& reserva) override;
    void IniciarImpressaoOffline(const TReservaFiscal& reserva, const QString& idDocumento) override;
    void GravarXMLPreparado(const TReservaFiscal& reserva, const QString& idDocumento, const QString& chave,
                            const QString& xml) override;
    [[nodiscard]] bool IniciarTentativa(const TReservaFiscal& reserva, const QString& idDocumento,
                                        const QString& idTentativa, const QString& acao) override;
    void ConcluirTentativa(const TReservaFiscal& reserva, const QString& idTentativa,
                           const TRetornoFiscal& retorno) override;
    void Liberar(const TReservaFiscal& reserva, const QString& motivo, int intervaloSegundos, bool intervencao,
                 bool bloquearRegularizacaoAutomatica) override;
    void ConcluirPendencia(const TReservaFiscal& reserva) override;

    [[nodiscard]] bool TemDuplicidade(const QString& idDocumento) override;
    // A normal document rejected whole (297 or 656) back to PREPARADO with
    // the same XML, after the audited 217 query `idConsulta` of its key,
    // the last attempt of the document; the operator (from the worker
    // "OP<n>-...", none for the queue's own) and the query are kept in
    // TB_PDV_FISCAL_CORRECAO.
    // EDocumentoFiscal when anything changed since the query.
    void PrepararReenvio(const TReservaFiscal& reserva, const TDocumentoFiscal& documento,
                         const QString& idConsulta) override;

    // The document of the sale's queue row that no other document replaces:
    // EDocumentoFiscal "Venda sem documento fiscal preparado" or "Documento
    // principal ambiguo".
    static QString LocalizarDocumentoPrincipalDaVenda(BancoDados::TConexao& conexao, const QString& venda);
    // Puts an INTERVENCAO row back to AGUARDANDO, due now, when its normal
    // document provably never left the terminal (no attempt, or only clean
    // not-sent proofs), or, with an empty `documento`, when the row has no
    // document at all. Own transaction.
    static bool RetomarPreparacaoLocal(const std::shared_ptr<BancoDados::TConexao>& conexao, const QString& venda,
                                       const QString& documento, int terminal);

private:
    class TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// Runs `acao` in one read committed, no-wait transaction of the connection
// after proving the lease: EArgumentNilException "Conexao/Acao",
// EReservaFiscal "Operacao fiscal exige transacao propria" on a connection
// already in a transaction, EReservaFiscal "Reserva fiscal ausente, expirada
// ou substituida" when the row is no longer held by this reservation (or its
// sale is no longer concluded). Commits after the action; any exception rolls
// back and passes on. `comandos` (may be null) caches the statements.
void ExecutarComReservaFiscal(BancoDados::TConexao& conexao, const TReservaFiscal& reserva,
                              const std::function<void(TUnidadeTrabalho&)>& acao,
                              Vendas::TComandosPreparados* comandos = nullptr);

// The tax authority's rate guard, inside the caller's writing transaction,
// right before a transmission or query is journaled: one decision at a time
// (the lock of TB_PDV_FISC_LIM_TRAVA), a pause of 3601 s after a 656 of the
// issuer and environment for the same action, and at most 8 queries of a key
// in the last hour. Returns when the call may start; raises
// EComunicacaoFiscalAdiada with the wait otherwise, EInvalidOpException
// "Limites fiscais exigem a transacao da reserva" outside a transaction and
// "Trava de comunicacao fiscal nao inicializada" without the lock row.
void VerificarLimiteComunicacaoFiscal(TUnidadeTrabalho& unidade, const QString& chave, const QString& cnpj,
                                      int ambiente, const QString& acao);

// Writes the rate guard's lock row when it is missing, in a transaction of
// its own: a database that got the table from the schema completion at
// start-up gets objects but not their fixed rows. The fiscal start-up calls it.
void GarantirTravaComunicacaoFiscal(BancoDados::TConexao& conexao);

// Copies the document into its sale's legacy coupon row, inside the
// caller's writing transaction: nothing when the sale has no coupon link or
// the document was replaced; EDocumentoFiscal "Vinculo do cupom incompleto"
// or "Cupom da projecao fiscal nao encontrado" otherwise. The store's own
// operations call it; so do the corrections that change a document outside
// a lease.
void ProjetarDocumentoFiscalNoCupom(TUnidadeTrabalho& unidade, const QString& idDocumento);

// SQL conditions over a document alias `d` of TB_PDV_FISCAL_DOCUMENTO. A
// rejected substitute of an original the authority authorised replaces
// nothing: the sale stands on the original and the substitute is set aside.
// DocumentoSubstituido: another document replaces `d`.
// SubstitutaSemEfeito: `d` is such a set-aside substitute.
// DocumentoCorrente: neither, the document the sale stands on.
QString DocumentoSubstituido(QStringView d);
QString SubstitutaSemEfeito(QStringView d);
QString DocumentoCorrente(QStringView d);

// A new GUID text of 36 characters without braces.
QString NovoIdentificadorFiscal();

} // namespace Kestro::PDV::Fiscal
