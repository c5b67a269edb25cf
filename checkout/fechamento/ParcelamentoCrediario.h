#pragma once
// The instalment split of a store-credit payment (a plan of TB_PARCELAMENTO)
// and the payment-form rules of the payment screen. Pure: values in, values
// or EVenda out.
#include <QDate>
#include <QList>
#include <QString>

#include "foundation/core/Currency.h"
#include "sale/DadosVenda.h"
#include "sale/store/FinalizadorasCupom.h"

namespace Kestro::PDV::Pagamentos {

using Vendas::TParcelaCrediario;

// One row of TB_PARCELAMENTO.
struct TPlanoParcelamento {
    int ID = 0;
    QString Descricao;
    QString PrimeiraAVista;   // "S": the first instalment is due today
    QString Diferenca1Parcela; // "S": rounding difference on the first instalment, "N": on the last
    int Quantidade = 0;
    int Intervalo = 0; // days
};

// Each instalment is the amount / n rounded to cents (ABNT); the difference
// goes to the first or last one; a due date on a Sunday moves to Monday and
// the following dates keep the shift. Empty for n <= 0.
[[nodiscard]] QList<TParcelaCrediario> CalcularParcelas(const TPlanoParcelamento& plano, Currency valor,
                                                        const QDate& hoje);
// Confirming a plan: "Nenhuma parcela foi informada, não é possível continuar." /
// "Valor total do parcelamento não corresponde ao valor informado na finalizadora!." (EVenda).
void ConferirParcelas(const QList<TParcelaCrediario>& parcelas, Currency valor);

// A payment form (PR_FINALIZADORA_CONS row) as the payment screen uses it.
struct TFormaPagamentoCheckout {
    int ID = 0;
    QString Descricao;
    int Tipo = 0;
    QString SolicitarTEF;
    QString SolicitarSupervisor;
    QString SolicitarCliente;
    QString PermitirTroco;
    Currency MaximoTroco;
    QString CodigoFiscal; // NFC-e payment code ("03", "04", ...)
};

enum class TFluxoPagamento { fpManual, fpSiTef, fpPOS, fpPix, fpCrediario };

[[nodiscard]] Vendas::TMeioPagamentoVenda MeioPagamentoFinalizadora(const TFormaPagamentoCheckout& forma);
[[nodiscard]] TFluxoPagamento FluxoPagamentoFinalizadora(const TFormaPagamentoCheckout& forma);
[[nodiscard]] bool FormaPagamentoDisponivel(const TFormaPagamentoCheckout& forma, bool siTef, bool digitarPOS);

// "Informe no máximo 4 formas de pagamento diferentes!" when four different
// forms are used and this one is not among them; "Não existe mais saldo a
// pagar, não é possível adicionar novas formas de pagamento!" without balance.
// Empty when the form may be used.
[[nodiscard]] QString ValidarNovaFormaPagamento(const QList<int>& formasUsadas, int forma, Currency saldo);
// EVenda "Informe valor positivo e saldo a pagar" / "Forma de pagamento nao
// permite troco" / "Troco excede o limite da finalizadora" (a change equal
// to the limit passes).
void ValidarTroco(bool permiteTroco, Currency valor, Currency saldo, Currency limiteTroco);
// A card charge gives no change: a value above the balance raises EVenda
// "Pagamento SiTef nao permite troco".
void ValidarValorSiTef(Currency valor, Currency saldo);
// 3 credit, 2 debit, 0 the operator chooses.
[[nodiscard]] int OperacaoSiTefPelaDescricao(const QString& descricao);

struct TClassificacaoCartaoPOS {
    bool Credito = false;
    bool TipoFixo = false;
    bool Alimentacao = false;
};
[[nodiscard]] TClassificacaoCartaoPOS ClassificarCartaoPOS(int codigoFiscal);

} // namespace Kestro::PDV::Pagamentos
