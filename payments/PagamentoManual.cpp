/*
 * Handles payments the operator confirms by hand, with no outside provider to ask. Creating a
 * request writes the confirmation as a JSON record into the payment's recovery text; the gateway
 * later approves the payment only if that record still matches it. Executar and Consultar run the
 * same check, so querying again repeats the answer as long as the payment is unchanged. Store
 * credit also carries its instalments in the record, and ParcelasCrediario checks them both at
 * creation and at confirmation.
 */
#include "payments/PagamentoManual.h"

#include "payments/FalhaPagamento.h"
#include "payments/internal/JsonPagamento.h"
#include "payments/internal/PedidoCriado.h"
#include "sale/Valores.h"

namespace Kestro::PDV::Pagamentos {

using M = TMeioPagamentoVenda;
using Vendas::EValorVenda;
using Vendas::EVenda;
namespace J = Interno;

namespace {

const QString OrigemManual = QStringLiteral("PAGAMENTO_MANUAL");

// Amounts are written as locale-independent text, so the record reads back the same under other
// regional settings. Instalments passed for a means other than mpCrediario are ignored.
QString RegistroManual(TMeioPagamentoVenda meio, Currency valor, const QList<TParcelaCrediario>& parcelas) {
    Vendas::TEscritorJson e;
    J::IniciarRegistro(e, OrigemManual);
    // The means is stored as its enum number, so renumbering the enum would make records already
    // stored disagree with their payments.
    J::Escrever(e, u"meio", static_cast<int>(meio));
    J::Escrever(e, u"valor", valor.TextoInvariante());
    J::EscreverLogico(e, u"confirmado", true);
    if (meio == M::mpCrediario) {
        e.Chave(u"parcelas");
        e.IniciarLista();
        for (const TParcelaCrediario& p : parcelas) {
            e.IniciarObjeto();
            J::Escrever(e, u"valor", p.Valor.TextoInvariante());
            J::Escrever(e, u"vencimento", J::DiaSerial(p.Vencimento));
            e.FimObjeto();
        }
        e.FimLista();
    }
    e.FimObjeto();
    return e.Resultado();
}

TResultadoGatewayPagamento ConfirmarPagamentoManual(const TPedidoPagamento& pedido) {
    const TPagamentoVenda& p = pedido.Pagamento;
    if (!MeioPagamentoManual(p.Meio)) throw EVenda(QStringLiteral("Meio de pagamento manual invalido"));
    // A payment that failed earlier may hold a failure record here; unwrapping it brings back the
    // manual confirmation inside.
    const std::optional<J::TValorJson> registro = J::LerObjeto(ExtrairPedidoOriginal(p.DadosRecuperacao));
    if (!registro) throw EVenda(QStringLiteral("Confirmacao manual ausente"));
    const bool confere = J::Texto(*registro, u"origem") == OrigemManual && J::Inteiro(*registro, u"versao") == 1 &&
                         J::Logico(*registro, u"confirmado") &&
                         J::Inteiro(*registro, u"meio") == static_cast<int>(p.Meio) &&
                         J::Valor(*registro, u"valor") == p.Valor;
    if (!confere) throw EVenda(QStringLiteral("Confirmacao manual diverge do pagamento"));
    // Called only for the exceptions it raises on bad instalments; the list itself is not needed.
    if (p.Meio == M::mpCrediario) (void)ParcelasCrediario(p);
    // The returned text is built from the unwrapped record, so an earlier failure wrapper is not
    // carried into the result.
    return {TEstadoPagamento::epAprovado, p.IdentificacaoExterna, J::Compacto(*registro)};
}

} // namespace

bool MeioPagamentoManual(TMeioPagamentoVenda Meio) {
    // There is no default case, so a compiler can warn when a new payment means is left out. The
    // return after the switch covers values outside the enum.
    switch (Meio) {
    case M::mpDinheiro:
    case M::mpPixManual:
    case M::mpCheque:
    case M::mpAlimentacao:
    case M::mpCrediario:
    case M::mpCreditoManual:
    case M::mpDebitoManual: return true;
    case M::mpSiTef:
    case M::mpPOS:
    case M::mpOutros: return false;
    }
    return false;
}

TPedidoPagamento CriarPedidoPagamentoManual(const QString& Venda, const QString& Pagamento, const QString& Chave,
                                            const QList<TParcelaCrediario>& Parcelas, Currency Valor,
                                            TMeioPagamentoVenda Meio, int32_t Finalizadora) {
    Vendas::ValidarValorMonetario(Valor);
    if (Venda.isEmpty() || Pagamento.isEmpty() || Chave.isEmpty() || Finalizadora <= 0 || Valor.Raw() <= 0 ||
        !MeioPagamentoManual(Meio))
        throw EVenda(QStringLiteral("Pedido manual de pagamento invalido"));
    TPedidoPagamento pedido = Interno::PedidoCriado(Venda, Pagamento, Chave, Finalizadora, Meio, Valor, QString(),
                                                    RegistroManual(Meio, Valor, Parcelas));
    // Reads the instalments back from the record just written, so a request that confirmation
    // would refuse for its instalments is not handed out.
    if (Meio == M::mpCrediario) (void)ParcelasCrediario(pedido.Pagamento);
    return pedido;
}

TPedidoPagamento CriarPedidoPagamentoManualCheckout(const QString& Venda, int32_t Finalizadora,
                                                    TMeioPagamentoVenda Meio,
                                                    const QList<TParcelaCrediario>& Parcelas,
                                                    const TGerarIdentidade& GerarChave, Currency Valor) {
    // Two separate statements fix the order: the first generated value identifies the payment, the
    // second is the key. As arguments of one call, their order would be unspecified.
    const QString pagamento = GerarChave();
    const QString chave = GerarChave();
    return CriarPedidoPagamentoManual(Venda, pagamento, chave, Parcelas, Valor, Meio, Finalizadora);
}

// Returns the instalments in recorded order, provided they add up exactly to the payment. For
// 100.00, instalments of 33.33, 33.33 and 33.34 pass, while three of 33.33 give 99.99 and are
// refused.
QList<TParcelaCrediario> ParcelasCrediario(const TPagamentoVenda& Pagamento) {
    const std::optional<J::TValorJson> registro = J::LerObjeto(ExtrairPedidoOriginal(Pagamento.DadosRecuperacao));
    if (!registro) throw EVenda(QStringLiteral("Parcelamento de crediario ausente"));
    const J::TValorJson& lista = J::Membro(*registro, u"parcelas");
    // Having no instalments is a sale error the operator can correct, so it raises EVenda; a field
    // of another type means a malformed record and raises EConvertError.
    if (lista.Tipo() == J::TValorJson::TTipo::Nulo || (lista.EhLista() && lista.Elementos().empty()))
        throw EVenda(QStringLiteral("Informe as parcelas do crediario"));
    if (!lista.EhLista()) throw EConvertError(QStringLiteral("Registro de pagamento sem campo valido: parcelas"));
    QList<TParcelaCrediario> parcelas;
    Currency soma;
    for (const J::TValorJson& item : lista.Elementos()) {
        if (!item.EhObjeto()) throw EConvertError(QStringLiteral("Registro de pagamento sem campo valido: parcelas"));
        const Currency valor = J::Valor(item, u"valor");
        const int64_t vencimento = J::Inteiro(item, u"vencimento");
        const QDate data = J::DataDoDiaSerial(vencimento);
        bool valida = valor.Raw() > 0 && vencimento > 0 && data.isValid();
        // An amount outside the monetary rules is turned into the same instalment error as a zero
        // amount or a bad date, so callers see one message for all three.
        try {
            Vendas::ValidarValorMonetario(valor);
        } catch (const EValorVenda&) {
            valida = false;
        }
        if (!valida) throw EVenda(QStringLiteral("Parcela de crediario invalida"));
        parcelas.append({data, valor});
        soma += valor;
    }
    if (soma != Pagamento.Valor) throw EVenda(QStringLiteral("Parcelas divergem do valor do crediario"));
    return parcelas;
}

TResultadoGatewayPagamento TGatewayPagamentoManual::Executar(const TPedidoPagamento& Pedido) {
    return ConfirmarPagamentoManual(Pedido);
}

TResultadoGatewayPagamento TGatewayPagamentoManual::Consultar(const TPedidoPagamento& Persistido) {
    return ConfirmarPagamentoManual(Persistido);
}

} // namespace Kestro::PDV::Pagamentos
