#pragma once
// A SiTef authorization between CliSiTef's approval and the confirmation
// that makes it a charge. It lives in the payment's recovery text
// ("SITEF_AUTORIZACAO") in three phases, each written on the sale through the
// sale command service before the next outside call:
//   "AUTORIZADA"  "SITEF_AUTORIZAR:" + payment    epResultadoDesconhecido, NSU
//   "CONFIRMANDO" "SITEF_CONFIRMAR:" + token      epResultadoDesconhecido
//   "CONFIRMADA"  "SITEF_CNF_RESULTADO:" + payment epAprovado
// A stop in "CONFIRMANDO" never calls the CliSiTef confirmation a second
// time here: the recovery settles it. Every write is a compare-and-set on the
// payment as last read; a repeated Registrar or Confirmar with the same
// evidence returns the stored payment.
//
// Main thread only. Refusals are EVenda or EConflitoVenda and write nothing.
#include <QDateTime>
#include <QString>
#include <memory>

#include "payments/PedidoPagamento.h"
#include "payments/tef/SessaoSiTef.h"
#include "sale/ServicoVendas.h"

namespace Kestro::PDV::TEF {

inline constexpr char FaseAutorizada[] = "AUTORIZADA";
inline constexpr char FaseConfirmando[] = "CONFIRMANDO";
inline constexpr char FaseConfirmada[] = "CONFIRMADA";

struct TDadosAutorizacaoSiTef {
    TDadosPedidoSiTef Pedido;  // the request it answers, with its route
    QString NSU;               // host NSU, 1..30
    QString Rede;              // acquirer network
    QString CodigoAutorizacao; // 1..30
    QString Tipo;              // "C" credit, "D" debit
    QString RespostaOriginal;  // the KAC_SITEF record of the CliSiTef response
    QString ComprovanteCliente;
    QString ComprovanteLoja;
    QString Fase = QString::fromLatin1(FaseAutorizada);
    QString TokenConfirmacao;    // empty in "AUTORIZADA", else the reservation's 36-character GUID
    QString CodigoFinalizacao;   // at most 30, may be empty
    int32_t IndicePagamento = 0; // 0: not set
    QDateTime DataHost;
    QDateTime ConfirmadaEm;                // set exactly in "CONFIRMADA"
    QString ConfirmacaoOriginal;           // the SITEF_CONFIRMACAO that proved it, exactly in "CONFIRMADA"
    Currency Valor;                        // equal to Pedido.Valor
    Currency Saque, Desconto, TaxaServico; // always 0 in a valid record, never written

    // "Indice ou codigo de finalizacao SiTef invalido", "Autorizacao SiTef sem
    // identidade ou evidencia completa", "Tipo de autorizacao SiTef
    // divergente", "Valores da autorizacao exigem conciliacao antes de
    // confirmar", "Fase ou reserva da confirmacao SiTef invalida",
    // "Comprovacao da confirmacao SiTef invalida".
    void Validar() const;
    // Validar; the SITEF_AUTORIZACAO text.
    [[nodiscard]] QString ParaJSON() const;
    // The text with the phase "AUTORIZADA" and no confirmation: the same in
    // every phase, the basis of the receipts' authorization hash.
    [[nodiscard]] QString IdentidadeAutorizacao() const;
    // "Autorizacao SiTef ilegivel", "Versao da autorizacao SiTef nao
    // suportada"; the request read with its own reader; then Validar.
    [[nodiscard]] static TDadosAutorizacaoSiTef DeJSON(const QString& texto);
    // A recovery text (also inside a failure record) holding a SITEF_AUTORIZACAO; never raises.
    [[nodiscard]] static bool ContemAutorizacao(const QString& texto);

    bool operator==(const TDadosAutorizacaoSiTef&) const = default;
};

// The proof that a confirmation happened.
struct TDadosComprovacaoSiTef {
    TDadosAutorizacaoSiTef Autorizacao; // in "CONFIRMANDO"
    bool FinalizacaoExecutada = false;
    bool ComprovantesImpressos = false;
    QDateTime FinalizadaEm;
    QString Evidencia;          // what the CliSiTef confirmation left
    QString EvidenciaImpressao; // the receipt store's print evidence

    // Against the authorization as stored now: EConflitoVenda "Comprovacao
    // SiTef diverge da autorizacao ou reserva" (phase, token or identity);
    // EVenda "Confirmacao SiTef exige finalizacao executada e comprovantes impressos".
    void Conferir(const TDadosAutorizacaoSiTef& atual) const;
    // Conferir against its own authorization; the SITEF_CONFIRMACAO text.
    [[nodiscard]] QString ParaJSON() const;
};

struct TResultadoFinalizacaoSiTef {
    bool Executada = false;
    QDateTime FinalizadaEm;
    QString Evidencia;
};

// The proof of a confirmation the library executed over a reserved authorization, both copies printed.
[[nodiscard]] TDadosComprovacaoSiTef ComprovacaoFinalizada(const TDadosAutorizacaoSiTef& reservada,
                                                           const TResultadoFinalizacaoSiTef& resultado,
                                                           const QString& evidenciaImpressao);

// Proves both receipt copies of a payment were printed on the terminal.
// Main thread; reads the database; raises "As duas vias exigem evidencia
// persistida de impressao" when one was never confirmed as printed.
class IVerificarImpressaoSiTef {
public:
    virtual ~IVerificarImpressaoSiTef() = default;
    virtual QString EvidenciaImpressao(const QString& venda, const QString& pagamento, int terminal) = 0;
};

// Confirms the transaction in CliSiTef. Main thread; calls the library.
class IFinalizarPagamentoSiTef {
public:
    virtual ~IFinalizarPagamentoSiTef() = default;
    virtual TResultadoFinalizacaoSiTef Finalizar(const TDadosAutorizacaoSiTef& autorizacao) = 0;
};

class TRegistroAutorizacaoSiTef {
public:
    // A missing service: EArgumentNilException "Servico". Without a token
    // source every reservation takes a new random GUID.
    explicit TRegistroAutorizacaoSiTef(std::shared_ptr<Vendas::TServicoVendas> servico,
                                       std::shared_ptr<IVerificarImpressaoSiTef> comprovantes = {},
                                       Pagamentos::TGerarIdentidade gerarToken = {});

    // Records a new authorization ("AUTORIZADA", no token); the payment as stored.
    // "Registrar exige autorizacao sem confirmacao iniciada", "Autorizacao
    // SiTef ja registrada com outra evidencia", "Pagamento nao permite
    // registrar autorizacao SiTef", "Pedido SiTef mudou antes da autorizacao".
    Vendas::TPagamentoVenda Registrar(const TDadosAutorizacaoSiTef& dados);
    // The authorization on the payment, checked against it ("NSU SiTef diverge do pagamento").
    [[nodiscard]] TDadosAutorizacaoSiTef Carregar(const QString& venda, const QString& id);
    // Reserves the confirmation ("CONFIRMANDO" under a new token). False when
    // it was reserved before or the payment changed meanwhile (nothing
    // written); "Pagamento SiTef nao aguarda confirmacao", "Configure a
    // verificacao persistida dos comprovantes SiTef", "Comprovantes SiTef sem evidencia".
    [[nodiscard]] bool IniciarConfirmacao(const QString& venda, const QString& id, QString& token);
    // A confirmation reserved before whose outcome is open ("CONFIRMANDO"),
    // reserved again under a new token for one more call; false when it is
    // not in that phase or changed meanwhile (nothing written).
    [[nodiscard]] bool RenovarConfirmacao(const QString& venda, const QString& id, QString& token);
    // Records the confirmation proved by `prova`; the payment as stored.
    // "Comprovantes SiTef divergem da evidencia persistida", "Confirmacao
    // SiTef ja possui outra evidencia", "Pagamento SiTef nao permite confirmar recebimento".
    Vendas::TPagamentoVenda Confirmar(const QString& venda, const QString& id, const TDadosComprovacaoSiTef& prova);

private:
    struct TCarregada;
    TCarregada CarregarComPagamento(const QString& venda, const QString& id);
    // The command written, then the named crash point of that step.
    Vendas::TPagamentoVenda Gravar(const QString& venda, const QString& comando, const Vendas::TPagamentoVenda& antes,
                                   Vendas::TEstadoPagamento estado, const TDadosAutorizacaoSiTef& dados,
                                   const char* ponto);

    std::shared_ptr<Vendas::TServicoVendas> FServico;
    std::shared_ptr<IVerificarImpressaoSiTef> FComprovantes;
    Pagamentos::TGerarIdentidade FGerarToken;
};

// Reservation, CliSiTef confirmation and its record, once per payment.
class TConfirmarPagamentoSiTef {
public:
    // All three required: EArgumentNilException "Registro/Comprovantes/Finalizador".
    TConfirmarPagamentoSiTef(std::shared_ptr<TRegistroAutorizacaoSiTef> registro,
                             std::shared_ptr<IVerificarImpressaoSiTef> comprovantes,
                             std::shared_ptr<IFinalizarPagamentoSiTef> finalizador);

    // True when confirmed (now or before); false when a confirmation reserved
    // earlier is open, the reservation was lost or the library did not
    // confirm (the payment stays "CONFIRMANDO" for the recovery). The
    // finaliser's own failures propagate after the reservation. Not
    // re-entrant: EVenda "Confirmacao SiTef em andamento".
    bool Executar(const QString& venda, const QString& pagamento);

private:
    std::shared_ptr<TRegistroAutorizacaoSiTef> FRegistro;
    std::shared_ptr<IVerificarImpressaoSiTef> FComprovantes;
    std::shared_ptr<IFinalizarPagamentoSiTef> FFinalizador;
    bool FExecutando = false;
};

} // namespace Kestro::PDV::TEF
