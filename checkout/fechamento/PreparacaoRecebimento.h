#pragma once
// What the payment screen must settle before it takes money: the receipt
// preparation (consumer, global adjustment, value to charge), the checks
// before receiving, the values summary, and the retained payment attempt.
// The command key of a preparation or a payment is chosen once and kept
// until the outcome is known, so a repetition after a failure of uncertain
// outcome replays the same command instead of creating a second one.
// No screen and no database: values and callables in. Main thread.
#include <QString>
#include <functional>

#include "foundation/core/Currency.h"
#include "payments/PedidoPagamento.h"
#include "sale/DadosVenda.h"
#include "sale/PedidosVenda.h"
#include "sale/ServicoVendas.h"

namespace Kestro::PDV::Vendas {

struct TEntradaPreparacaoRecebimento {
    QString Venda;
    QString Documento; // CPF or CNPJ as typed
    QString Nome;
    Currency Total;    // value to charge, as typed
    Currency Subtotal; // sale total before the global adjustment
};

struct TResumoValoresCheckout {
    Currency Total;
    Currency Diferenca;
    Currency Saldo;
    Currency Troco;
    int Sinal = 0; // 0 none, 1 discount, 2 surcharge
};

struct TValoresVenda {
    Currency Total;
    Currency Subtotal;
    Currency Diferenca;
};

// EVenda "Venda sem valor para pagamento" / "CPF/CNPJ inválido. ..." / the
// supervisor refusal of a changed global adjustment.
[[nodiscard]] TPedidoPreparacaoPagamentos
MontarPedidoPreparacao(const TDadosVenda& dados, const TEntradaPreparacaoRecebimento& entrada,
                       const std::function<QString()>& novaChave,
                       const std::function<bool(const QString&)>& documentoValido,
                       const std::function<bool()>& autorizarSupervisor);

class TPreparacaoRecebimentoCheckout {
public:
    // A rule refusal (EVenda) or a conflict (EConflitoVenda, after atualizar)
    // drops the request; any other failure keeps it for the next call.
    void Executar(const std::function<TPedidoPreparacaoPagamentos()>& montarPedido,
                  const std::function<void(const TPedidoPreparacaoPagamentos&)>& gravar,
                  const std::function<void()>& atualizar);
    [[nodiscard]] bool Pendente() const { return FPendente; }
    [[nodiscard]] const TPedidoPreparacaoPagamentos& Pedido() const { return FPedido; }

private:
    bool FPendente = false;
    TPedidoPreparacaoPagamentos FPedido;
};

// Empty, or made only of zeros and separators.
[[nodiscard]] bool DocumentoAusente(const QString& documento);
void ExigirIdentificacaoConsumidor(const QString& documento, const QString& mensagem, Currency valorCobrar,
                                   Currency limite);
void ExigirSemPendencia(const std::function<QString()>& consultar);
void ValidarRecebimentoConsumidor(const QString& documento, bool semEmissaoImediata, Currency valorCobrar,
                                  Currency limite, const std::function<bool(const QString&)>& documentoValido,
                                  const std::function<void()>& validarTotalFiscal,
                                  const std::function<QString()>& pendenciasConfiguracao);
// EVenda "Cliente nao liberado para crediario" for any situation but "L".
void ValidarCrediarioCliente(const QString& situacao);
// Store credit, or a form that asks for a customer, on a sale without one:
// Selecionar lets the operator choose; none chosen (or an identifier below
// 1) gives false. Otherwise ConferirVenda, the situation for store credit,
// the document and CEP reduced to digits, Identificar, and true. True at
// once when no customer is needed or the sale has one.
[[nodiscard]] bool ExigirClienteDaForma(bool crediario, bool solicitarCliente, int idCliente,
                                        const std::function<bool(TConsumidorVenda&, QString& situacao)>& selecionar,
                                        const std::function<void()>& conferirVenda,
                                        const std::function<QString(const QString&)>& somenteDigitos,
                                        const std::function<void(const TConsumidorVenda&)>& identificar);

[[nodiscard]] TValoresVenda CalcularValoresVenda(const TDadosVenda& dados);
[[nodiscard]] Currency CalcularPagoVenda(const TDadosVenda& dados);
[[nodiscard]] TResumoValoresCheckout CalcularResumoPagamento(Currency valorCobrar, Currency subtotal, Currency pago);

class TTentativaPagamentoCheckout {
public:
    void Registrar(const Pagamentos::TPedidoPagamento& pedido, int forma, Currency valor,
                   const TIdentidadeIntermediadorPagamento& intermediador);
    // Reloads the sale, resumes its unfinished local payments, reloads it
    // again and picks up an unresolved SiTef payment as the attempt.
    void Recarregar(TDadosVenda& dados, const std::function<TDadosVenda()>& recuperar,
                    const std::function<void(const QList<TPagamentoVenda>&)>& retomarLocais);
    void RecarregarVenda(TDadosVenda& dados, const std::shared_ptr<TServicoVendas>& servico, const QString& venda);
    void TratarResultado(Pagamentos::TSituacaoPagamento situacao, const std::function<void()>& atualizar);
    // False: repeat the pending attempt (same form and value). True: a new one may start.
    [[nodiscard]] bool ValidarInicio(int forma, Currency valor, const std::function<QString()>& pendenciasFiscais,
                                     const std::function<bool()>& formaDisponivel,
                                     const std::function<bool()>& formaPOS,
                                     const std::function<bool()>& exigeSupervisor,
                                     const std::function<bool()>& autorizarSupervisor) const;
    using TExecutarPedido =
        std::function<Pagamentos::TResultadoProcessamentoPagamento(const Pagamentos::TPedidoPagamento&)>;
    void Executar(const TExecutarPedido& executarSiTef, const TExecutarPedido& executarLocal,
                  const std::function<void()>& atualizar);
    void Encerrar() { FPendente = false; }
    [[nodiscard]] bool UsaSiTef() const { return FPedido.Pagamento.Meio == TMeioPagamentoVenda::mpSiTef; }
    [[nodiscard]] QString IDPagamento() const { return FPedido.Pagamento.ID; }
    [[nodiscard]] bool Pendente() const { return FPendente; }
    [[nodiscard]] int Forma() const { return FForma; }
    [[nodiscard]] Currency Valor() const { return FValor; }
    [[nodiscard]] const Pagamentos::TPedidoPagamento& Pedido() const { return FPedido; }

private:
    Pagamentos::TPedidoPagamento FPedido;
    bool FPendente = false;
    int FForma = 0;
    Currency FValor;
};

} // namespace Kestro::PDV::Vendas
