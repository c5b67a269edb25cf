#pragma once
// Sending of one concluded or cancelled coupon of the local database
// (TB_CUPOM and its children) to the back office, in one back-office
// transaction under a revision the back office reserves for this
// installation and sale: the header, its key, the sale's origin, items,
// grids, stock movements, payment forms, receivables, the cancellation event
// and the card data. A revision the back office already applied is only
// confirmed; a historic coupon the back office holds is adopted, never
// duplicated. Any failure rolls the back-office transaction back and leaves
// the local coupon pending.
//
// Thread: the round's. Both connections are the round's own; the local one
// reads in short read-only transactions and confirms on its own.
#include <QDateTime>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "backoffice/HistoricoCartao.h"
#include "foundation/core/Currency.h"
#include "foundation/database/Comando.h"
#include "foundation/database/Resultado.h"
#include "foundation/database/Transacao.h"

namespace Kestro::BancoDados {
class TConexao;
}

namespace Kestro::PDV::IntegracaoRetaguarda {

// The receivable defaults of the back-office user "INTEGRACAO".
struct TParametrosFinanceirosCupom {
    int IDNatureza = 0;
    QString JuroTipo, JuroTipoTaxa, DescontoTipo;
    Currency JuroValor, DescontoValor;
};

// Once per round, on the back office (a read transaction of its own).
[[nodiscard]] TParametrosFinanceirosCupom LerParametrosFinanceiros(BancoDados::TConexao& remoto);

// The tax situation of an item: "T" with its rate in hundredths on four
// digits (18.00 -> "1800"), other longer types their first character, a
// one-character or empty type as it is.
[[nodiscard]] QString SituacaoTributariaItem(const QString& tipo, Currency valor);
// False only for a cancelled item of a coupon with an NFC-e XML of model 65.
[[nodiscard]] bool MovimentaEstoque(bool possuiXML, int dfeModelo, bool itemCancelado);

// The selection of the pending coupons of every terminal, in sending order:
// VW_CUPOM with the exchange columns of TB_CUPOM.
[[nodiscard]] QString SqlCuponsPendentes();

// Crash points of a send: the revision reserved inside the back office's
// transaction, the back office committed before the local confirmation.
inline constexpr char PassoRevisaoReservada[] = "retaguarda.revisao_reservada";
inline constexpr char PassoRetaguardaConfirmada[] = "retaguarda.confirmada";

// Time spent on each database, summed over the coupons of a round.
struct TTemposEnvio {
    std::chrono::nanoseconds Local{0}, Retaguarda{0};
};

// Rows read whole, walked like a cursor.
class TLinhas {
public:
    explicit TLinhas(std::vector<BancoDados::TRegistro> linhas) : FLinhas(std::move(linhas)) {}
    bool Proximo() { return ++FAtual < FLinhas.size(); }
    const BancoDados::TRegistro& Atual() const { return FLinhas.at(FAtual); }
    QString Texto(const BancoDados::TColunaRef& c) const { return Atual().Texto(c); }
    int32_t Inteiro(const BancoDados::TColunaRef& c) const { return Atual().Inteiro(c); }
    int64_t Inteiro64(const BancoDados::TColunaRef& c) const { return Atual().Inteiro64(c); }
    Currency Moeda(const BancoDados::TColunaRef& c) const { return Atual().Moeda(c); }
    bool Nulo(const BancoDados::TColunaRef& c) const { return Atual().Nulo(c); }

private:
    std::vector<BancoDados::TRegistro> FLinhas;
    size_t FAtual = size_t(-1);
};

class TEnvioCupons {
public:
    // `local` and `remoto` open; `instalacao` the identity of this installation.
    TEnvioCupons(BancoDados::TConexao& local, BancoDados::TConexao& remoto, QString instalacao,
                 TParametrosFinanceirosCupom financeiro);
    ~TEnvioCupons();

    // One coupon row of SqlCuponsPendentes(). Raises what failed, after
    // rolling the back-office transaction back.
    void EnviarCupomFiscal(const BancoDados::TRegistro& cupom);
    // Rolls back an open back-office transaction (the round's undo).
    void Desfazer();

    // After each coupon confirmed locally.
    std::function<void()> AoConfirmar;
    // Where the time on each database is summed, when set.
    TTemposEnvio* Tempos = nullptr;

private:
    struct TEstado;
    void GravarRevisao(const BancoDados::TRegistro& cupom, TEstado& e);
    void ConfirmarRevisao(const BancoDados::TRegistro& cupom, TEstado& e);
    void ResolverCupomRetaguarda(const BancoDados::TRegistro& cupom, TEstado& e);
    void GravarCabecalhoCupom(const BancoDados::TRegistro& cupom, const TEstado& e);
    void RegistrarChaveCupom(const QString& chave, int64_t idCupom);
    void RegistrarOrigemVenda(TEstado& e);
    void ReservarRevisao(TEstado& e);
    void EnviarItens(const BancoDados::TRegistro& cupom, const TEstado& e);
    void EnviarGrades(const BancoDados::TRegistro& cupom, const TEstado& e);
    void EnviarFinalizadorasCupom(const BancoDados::TRegistro& cupom, const TEstado& e);
    void EnviarParcelasCupom(const BancoDados::TRegistro& cupom, const TEstado& e);
    void ExcluirParcelasCupom(int64_t idCupom);
    void EnviarCancelamentoCupom(const BancoDados::TRegistro& cupom, int64_t idCupom);
    void EnviarCartoesCupom(int ecf, const QDateTime& emissao, int64_t idCupom);
    void ProjetarFinanceiro(int64_t idCupom, const QString& pagamento, Currency valor, bool cancelado,
                            const THistoricoCartaoRetaguarda& historico);
    void ConferirRecebimentosCupom(int ecf, const QDateTime& emissao, int64_t idCupom);
    void ConfirmarRevisaoLocal(const QString& venda, int64_t revisao);

    // Prepared once per round: on the back office (run on the coupon's
    // transaction) and on the local database (run on its read transaction).
    BancoDados::TComando& Remoto(const QString& sql);
    BancoDados::TComando& Local(const QString& sql);
    int64_t ExecutarRemoto(const QString& sql, BancoDados::TListaParametros parametros);
    TLinhas Ler(BancoDados::TComando& comando);
    TLinhas ConsultarRemoto(const QString& sql, BancoDados::TListaParametros parametros);
    TLinhas ConsultarLocal(const QString& sql, BancoDados::TListaParametros parametros);
    std::vector<BancoDados::TRegistro> LerLocal(const QString& sql, BancoDados::TListaParametros parametros);
    BancoDados::TTransacao& Leitura();

    BancoDados::TConexao& FLocal;
    BancoDados::TConexao& FRemoto;
    QString FInstalacao;
    TParametrosFinanceirosCupom FFinanceiro;
    BancoDados::TTransacao FTx;      // the coupon's back-office transaction
    BancoDados::TTransacao FLeitura; // the coupon's local reads
    std::map<QString, BancoDados::TComando> FRemotos, FLocais;
};

} // namespace Kestro::PDV::IntegracaoRetaguarda
