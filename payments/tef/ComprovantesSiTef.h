#pragma once
// The two receipt copies of an approved SiTef payment (via 1 the customer's,
// via 2 the shop's), kept in TB_PDV_TEF_IMPRESSAO bound by a hash to the
// authorization they came from, and printed under print reservations:
//   PENDENTE -> IMPRIMINDO (a 36-character attempt key, RESERVADA_ATE = the
//   database clock + 120 s) -> CONFIRMADA (the printer took the text) or
//   INCERTA (it raised, or the reservation expired: "Reserva expirou;
//   verificar papel").
// A copy is printed by itself at most once; an uncertain one again only on
// an explicit reprint; every attempt is a row of TB_PDV_TEF_IMP_TENTATIVA
// whose result is written once. The print evidence (the earliest confirmed
// attempt of each copy, "SITEF_IMPRESSAO") is what the confirmation of the
// payment stores and compares again.
//
// Every step runs in a transaction of its own that first locks the sale row
// (REVISAO set to itself) with no wait: two terminals or two runs never work
// on one sale's copies at once, the second fails at once. Printing happens
// between two transactions. Main thread only. Refusals are
// EComprovanteSiTef; database errors propagate after the rollback.
//
// The reversal receipts run the same engine over tables of their own: the
// four virtual operations are the only points where a subclass differs.
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/database/Conexao.h"
#include "payments/tef/AutorizacaoSiTef.h"
#include "printing/ImpressoraTexto.h"
#include "sale/ServicoVendas.h"

namespace Kestro::PDV::TEF {

using Impressao::EComprovanteSiTef;
using Impressao::IImpressoraTexto;

inline constexpr int ViaClienteSiTef = 1;
inline constexpr int ViaLojaSiTef = 2;

// One stored copy.
struct TComprovanteSiTef {
    QString Venda;
    QString Pagamento;
    QString HashAutorizacao; // 64 lower-case hex digits
    QString Texto;
    QString Estado; // "PENDENTE", "IMPRIMINDO", "CONFIRMADA", "INCERTA"
    int Via = 0;
    int Terminal = 0;
    QDateTime PrimeiraConfirmacaoEm; // invalid while never confirmed
};

// A request to print one copy.
struct TPedidoImpressaoSiTef {
    QString Venda;
    QString Pagamento;
    QString Chave; // the attempt key: a new 36-character GUID per attempt
    int Terminal = 0;
    int Via = 0;
    int Operador = 0;
    bool Reimpressao = false; // asked for by the operator
};

// A reservation handed back when a print may start.
struct TReservaImpressaoSiTef {
    QString Venda;
    QString Pagamento;
    QString Tentativa;
    int Terminal = 0;
    int Via = 0;
    int64_t Versao = 0;
};

enum class TSituacaoViaSiTef {
    vsIniciada,   // reserved: printing may start
    vsConfirmada, // printed (before or now)
    vsIncerta,    // an earlier print's outcome is unknown; nothing printed now
    vsOcupada     // another print of the copy holds a live reservation; nothing printed now
};

class IImprimirComprovanteSiTef {
public:
    virtual ~IImprimirComprovanteSiTef() = default;
    virtual TSituacaoViaSiTef Imprimir(const TPedidoImpressaoSiTef& pedido, IImpressoraTexto* impressora) = 0;
};

class IAgendarComprovantesSiTef {
public:
    virtual ~IAgendarComprovantesSiTef() = default;
    // Creates both copies of a just recorded authorization (or checks them).
    virtual void Agendar(const TDadosAutorizacaoSiTef& autorizacao) = 0;
};

class TComprovantesSiTefFireDAC : public IImprimirComprovanteSiTef,
                                  public IVerificarImpressaoSiTef,
                                  public IAgendarComprovantesSiTef {
public:
    // The connection is not owned and must stay open; null: EArgumentNilException "Conexao".
    explicit TComprovantesSiTefFireDAC(std::shared_ptr<BancoDados::TConexao> conexao);
    ~TComprovantesSiTefFireDAC() override;

    // Validar, the hash of the identity rendering, Preparar.
    void Agendar(const TDadosAutorizacaoSiTef& autorizacao) override;
    // Creates both copies once, between authorization and confirmation, or
    // checks the stored ones; an empty hash skips its comparison.
    std::vector<TComprovanteSiTef> Preparar(const QString& venda, const QString& pagamento, int terminal,
                                            const QString& hashEsperado);
    // The stored copies ordered by via, only when the payment belongs to the
    // sale and the sale to the terminal (empty otherwise).
    [[nodiscard]] std::vector<TComprovanteSiTef> Carregar(const QString& venda, const QString& pagamento, int terminal);
    // One copy through ImprimirViaSiTef ("Impressora", "Impressao exige transacao propria").
    TSituacaoViaSiTef Imprimir(const TPedidoImpressaoSiTef& pedido, IImpressoraTexto* impressora) override;
    // Takes the reservation; `reserva` is filled only for vsIniciada.
    TSituacaoViaSiTef Iniciar(const TPedidoImpressaoSiTef& pedido, TReservaImpressaoSiTef& reserva);
    void Confirmar(const TReservaImpressaoSiTef& reserva);
    // The error is kept cut to 1000 characters.
    void RegistrarFalha(const TReservaImpressaoSiTef& reserva, const QString& erro);
    // The evidence JSON of both copies; the same data always gives the same text.
    QString EvidenciaImpressao(const QString& venda, const QString& pagamento, int terminal) override;

    // The copy checked against the authorization stored now.
    [[nodiscard]] TComprovanteSiTef CarregarVia(const QString& venda, const QString& pagamento, int via, int terminal);

protected:
    // Where the reversal receipts differ.
    virtual QString OrigemEvidencia() const { return QStringLiteral("SITEF_IMPRESSAO"); }
    virtual QString TabelaVias() const { return QStringLiteral("TB_PDV_TEF_IMPRESSAO"); }
    virtual QString TabelaTentativas() const { return QStringLiteral("TB_PDV_TEF_IMP_TENTATIVA"); }
    // From the payment's recovery text: the authorization's hash, both copy
    // texts, and whether the copies may be created now.
    virtual void LerComprovacao(const Vendas::TDadosVenda& venda, const Pagamentos::TPedidoPagamento& pedido,
                                int terminal, QString& hash, QString& viaCliente, QString& viaLoja, bool& podeCriar);

private:
    struct TLeitura;
    std::vector<TComprovanteSiTef> CarregarNa(BancoDados::TTransacao& tx, const QString& venda,
                                              const QString& pagamento, int terminal);
    TComprovanteSiTef CarregarViaNa(BancoDados::TTransacao& tx, const QString& venda, const QString& pagamento, int via,
                                    int terminal);
    TLeitura Ler(const QString& venda, const QString& pagamento, int terminal);
    void Finalizar(const TReservaImpressaoSiTef& reserva, const QString& resultado, const QString& erro);
    template <typename F>
    auto NaVenda(const QString& venda, int terminal, F&& corpo);

    std::shared_ptr<BancoDados::TConexao> FConexao;
    std::unique_ptr<Vendas::TServicoVendas> FVendas; // reads only
};

// The print of one copy over a store's four steps: load and check the copy,
// the printer's Validar (a refusal reserves nothing), the reservation (any
// answer but vsIniciada is returned at once), the print (a raise is recorded
// as uncertain and raised again), the confirmation.
using TCarregarViaSiTef =
    std::function<TComprovanteSiTef(const QString& venda, const QString& pagamento, int via, int terminal)>;
TSituacaoViaSiTef
ImprimirViaSiTef(const TPedidoImpressaoSiTef& pedido, IImpressoraTexto& impressora,
                 const std::function<void(const TReservaImpressaoSiTef&, const QString&)>& registrarFalha,
                 const std::function<void(const TReservaImpressaoSiTef&)>& confirmar,
                 const std::function<TSituacaoViaSiTef(const TPedidoImpressaoSiTef&, TReservaImpressaoSiTef&)>& iniciar,
                 const TCarregarViaSiTef& carregarVia);

// At start-up, once the single-instance guard proved the earlier copy of the
// program gone: the copy reservations it held on this terminal (a card
// payment's, a reversal's, an administrative operation's) lapse now instead
// of after their 120 s, so the next request finds the copy uncertain at once.
// The number of copies released.
int ExpirarReservasViasSiTefInstanciaAnterior(BancoDados::TConexao& conexao, int terminal);

} // namespace Kestro::PDV::TEF
