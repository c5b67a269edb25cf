/*
 * Turns a typed POS receipt into a payment request, approves that request by rereading the receipt
 * from the payment's recovery text, and derives the NFC-e card group from it. ParaJSON produces
 * the one record that carries the receipt, and the gateway and DadosCartaoPOSNFCe get it back
 * through DeJSON. Validar runs on writing and on reading, so both directions keep the same rules.
 * The payment repeats the receipt's amount and NSU, and both readers compare these copies before
 * they answer. Nothing is kept between calls.
 */
#include "payments/PagamentoPOS.h"

#include "nfce/document/ConversaoNFeItens.h"
#include "payments/FalhaPagamento.h"
#include "payments/internal/JsonPagamento.h"
#include "payments/internal/PedidoCriado.h"
#include "sale/DataHora.h"
#include "sale/Valores.h"

namespace Kestro::PDV::Pagamentos {

using Vendas::EVenda;
namespace J = Interno;
namespace NFe = Fiscal::NFe;

namespace {

// Written into each record and demanded back by DeJSON, so changing this text would make receipts
// already stored unreadable.
const QString OrigemPOS = QStringLiteral("POS_MANUAL");

// Blanks alone count as empty, but the limit applies to the untrimmed text: an NSU of 30 digits
// plus one trailing space has 31 characters and is refused.
bool PreenchidoAte(const QString& texto, qsizetype limite) {
    return !texto.trimmed().isEmpty() && texto.size() <= limite;
}

// Accepts ASCII digits only, unlike QChar::isDigit, which takes digits of other scripts too. Empty
// text passes, so the caller has to check the length first, as Validar does with its two-character
// rule.
bool SoDigitos(const QString& texto) {
    for (QChar c : texto)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// The stored receipt of a POS payment (also inside a failure record).
TDadosPagamentoPOS ComprovanteDoPagamento(const TPagamentoVenda& p) {
    return TDadosPagamentoPOS::DeJSON(ExtrairPedidoOriginal(p.DadosRecuperacao));
}

// First call and query share this path, so asking again about the same payment repeats the same
// answer. The receipt is written anew from its fields, which turns a text wrapped in a failure
// record back into a plain receipt.
TResultadoGatewayPagamento ProcessarComprovantePOS(const TPedidoPagamento& pedido) {
    const TPagamentoVenda& p = pedido.Pagamento;
    if (p.Meio != TMeioPagamentoVenda::mpPOS) throw EVenda(QStringLiteral("Comprovante POS exige meio POS"));
    const TDadosPagamentoPOS comprovante = ComprovanteDoPagamento(p);
    // A payment without an external identity is accepted and gets the receipt's NSU through the
    // answer; one that already has an identity must match it exactly.
    if (comprovante.Valor != p.Valor || (!p.IdentificacaoExterna.isEmpty() && comprovante.NSU != p.IdentificacaoExterna))
        throw EVenda(QStringLiteral("Comprovante POS difere do pagamento persistido"));
    return {TEstadoPagamento::epAprovado, comprovante.NSU, comprovante.ParaJSON()};
}

} // namespace

void TDadosPagamentoPOS::Validar() const {
    Vendas::ValidarValorMonetario(Valor);
    // The letter and the fiscal type must agree: "V" needs "11", while "C" and "D" must leave it
    // empty because DadosCartaoPOSNFCe derives their code from the letter. "C" with "03" is
    // therefore refused.
    const bool tipoValido = (Tipo == u"V" && TipoFiscal == u"11") ||
                            ((Tipo == u"C" || Tipo == u"D") && TipoFiscal.isEmpty());
    if (Valor.Raw() <= 0 || Vendas::DataHoraParaMs(DataHora) <= 0 || !tipoValido)
        throw EVenda(QStringLiteral("Tipo, valor ou data do comprovante POS invalidos"));
    if (!PreenchidoAte(NSU, 30) || !PreenchidoAte(Autorizacao, 30))
        throw EVenda(QStringLiteral("NSU e autorizacao POS devem ser informados com ate 30 caracteres"));
    if (IDBandeira < 1 || IDAdquirente < 1 || !PreenchidoAte(Bandeira, 50) || !PreenchidoAte(Adquirente, 50) ||
        BandeiraFiscal.size() != 2)
        throw EVenda(QStringLiteral("Bandeira ou adquirente POS invalidos"));
    if (!SoDigitos(BandeiraFiscal)) throw EVenda(QStringLiteral("Codigo fiscal da bandeira invalido"));
    if (!CNPJAdquirente.isEmpty() && CNPJAdquirente.size() != 14)
        throw EVenda(QStringLiteral("Identificacao da adquirente deve conter 14 caracteres"));
}

void TDadosPagamentoPOS::AplicarIntermediador(const TIdentidadeIntermediadorPagamento& Intermediador) {
    if (!Intermediador.PossuiDados()) return;
    if (!CNPJAdquirente.isEmpty() && CNPJAdquirente != Intermediador.CNPJ)
        throw EVenda(QStringLiteral("Adquirente do comprovante POS difere do intermediador selecionado."));
    // The length is not checked here; CriarPedido validates the receipt afterwards. Applying the
    // same intermediary twice changes nothing.
    CNPJAdquirente = Intermediador.CNPJ;
}

QString TDadosPagamentoPOS::ParaJSON() const {
    // Validating before the first write keeps a broken receipt from becoming a stored record.
    Validar();
    Vendas::TEscritorJson e;
    J::IniciarRegistro(e, OrigemPOS);
    J::Escrever(e, u"tipo", Tipo);
    // This key and "integrado" are left out when they have nothing to say, and DeJSON reads both
    // with the optional readers. "cnpj_adquirente" is written even when empty, because its reader
    // requires the key.
    if (!TipoFiscal.isEmpty()) J::Escrever(e, u"tipo_fiscal", TipoFiscal);
    // Kept as text rather than a JSON number, so the amount does not depend on how a parser treats
    // fractions.
    J::Escrever(e, u"valor", Valor.TextoInvariante());
    J::Escrever(e, u"data_ms", Vendas::DataHoraParaMs(DataHora));
    J::Escrever(e, u"nsu", NSU);
    J::Escrever(e, u"autorizacao", Autorizacao);
    J::Escrever(e, u"bandeira_id", IDBandeira);
    J::Escrever(e, u"bandeira", Bandeira);
    J::Escrever(e, u"adquirente_id", IDAdquirente);
    J::Escrever(e, u"adquirente", Adquirente);
    J::Escrever(e, u"bandeira_fiscal", BandeiraFiscal);
    J::Escrever(e, u"cnpj_adquirente", CNPJAdquirente);
    if (Integrado) J::EscreverLogico(e, u"integrado", true);
    e.FimObjeto();
    return e.Resultado();
}

TPedidoPagamento TDadosPagamentoPOS::CriarPedido(const QString& Venda, const QString& Pagamento, const QString& Chave,
                                                 int32_t Finalizadora) const {
    Validar();
    if (Venda.isEmpty() || Pagamento.isEmpty() || Chave.isEmpty() || Finalizadora < 1)
        throw EVenda(QStringLiteral("Identidade estavel e finalizadora obrigatorias para POS"));
    // Amount and external identity are taken from the receipt itself, which is what lets the later
    // comparison in ProcessarComprovantePOS succeed.
    return Interno::PedidoCriado(Venda, Pagamento, Chave, Finalizadora, TMeioPagamentoVenda::mpPOS, Valor, NSU,
                                 ParaJSON());
}

TPedidoPagamento TDadosPagamentoPOS::CriarPedidoCheckout(const QString& Venda, int32_t Finalizadora,
                                                         const TIdentidadeIntermediadorPagamento& Intermediador,
                                                         const TGerarIdentidade& GerarChave) const {
    // The intermediary has to be applied before CriarPedido writes the record, or the stored
    // receipt would lack its CNPJ. Working on a copy leaves the typed receipt as it was, and a
    // mismatch raises before an identity is drawn.
    TDadosPagamentoPOS copia = *this;
    copia.AplicarIntermediador(Intermediador);
    // Two separate statements fix the order of the draws; as arguments of one call their
    // evaluation order would be unspecified in C++.
    const QString pagamento = GerarChave();
    const QString chave = GerarChave();
    TPedidoPagamento pedido = copia.CriarPedido(Venda, pagamento, chave, Finalizadora);
    pedido.Pagamento.Intermediador = Intermediador;
    return pedido;
}

TDadosPagamentoPOS TDadosPagamentoPOS::DeJSON(const QString& Texto) {
    const std::optional<J::TValorJson> o = J::LerObjeto(Texto);
    if (!o) throw EVenda(QStringLiteral("Comprovante POS invalido"));
    // Checked before the fields are read, so a record of another kind is reported as unsupported
    // and not as one with a missing key.
    if (!J::OrigemVersao1(*o, OrigemPOS)) throw EVenda(QStringLiteral("Versao do comprovante POS nao suportada"));
    TDadosPagamentoPOS d;
    d.Tipo = J::Texto(*o, u"tipo");
    d.TipoFiscal = J::TextoOpcional(*o, u"tipo_fiscal");
    d.Valor = J::Valor(*o, u"valor");
    d.DataHora = Vendas::MsParaDataHora(J::Inteiro(*o, u"data_ms"));
    d.NSU = J::Texto(*o, u"nsu");
    d.Autorizacao = J::Texto(*o, u"autorizacao");
    d.IDBandeira = J::Inteiro32(*o, u"bandeira_id");
    d.Bandeira = J::Texto(*o, u"bandeira");
    d.IDAdquirente = J::Inteiro32(*o, u"adquirente_id");
    d.Adquirente = J::Texto(*o, u"adquirente");
    d.BandeiraFiscal = J::Texto(*o, u"bandeira_fiscal");
    d.CNPJAdquirente = J::Texto(*o, u"cnpj_adquirente");
    d.Integrado = J::LogicoOpcional(*o, u"integrado");
    // Stored text meets the same rules as typed data. Tightening Validar therefore also rejects
    // older receipts that break the new rule.
    d.Validar();
    return d;
}

TResultadoGatewayPagamento TGatewayPagamentoPOS::Executar(const TPedidoPagamento& Pedido) {
    return ProcessarComprovantePOS(Pedido);
}

TResultadoGatewayPagamento TGatewayPagamentoPOS::Consultar(const TPedidoPagamento& Persistido) {
    return ProcessarComprovantePOS(Persistido);
}

// Letters outside a to z stay unchanged. " Master-card " becomes "MASTERCARD" and "American
// Express" becomes "AMERICANEXPRESS".
QString NormalizarBandeiraPOS(const QString& Bandeira) {
    QString r;
    for (QChar c : Bandeira.trimmed()) {
        if (c.isSpace() || c == u'-') continue;
        r += (c >= u'a' && c <= u'z') ? QChar(c.unicode() - u'a' + u'A') : c;
    }
    return r;
}

QString BandeiraFiscalPOS(const QString& Bandeira) {
    QString nome = NormalizarBandeiraPOS(Bandeira);
    if (nome.isEmpty()) throw EVenda(QStringLiteral("Bandeira POS nao informada"));
    // The aliases are compared after normalising, so "Diners" arrives as "DINERS" and goes on as
    // "DINERSCLUB".
    if (nome == u"MASTER")
        nome = QStringLiteral("MASTERCARD");
    else if (nome == u"AMEX")
        nome = QStringLiteral("AMERICANEXPRESS");
    else if (nome == u"DINERS")
        nome = QStringLiteral("DINERSCLUB");
    // Both sides are normalised, so spacing, hyphens and case in the descriptions do not matter.
    // The walk relies on the brand constants from bcVisa to bcOutros being consecutive.
    for (int b = NFe::bcVisa; b <= NFe::bcOutros; ++b) {
        const auto bandeira = static_cast<NFe::TBandeiraCartao>(b);
        if (NormalizarBandeiraPOS(NFe::BandeiraCartaoToDescStr(bandeira)) == nome)
            return NFe::BandeiraCartaoToStr(bandeira);
    }
    return NFe::BandeiraCartaoToStr(NFe::bcOutros);
}

TDadosCartaoNFCe DadosCartaoPOSNFCe(const TPagamentoVenda& Pagamento) {
    if (Pagamento.ID.isEmpty() || Pagamento.Meio != TMeioPagamentoVenda::mpPOS ||
        Pagamento.Estado != TEstadoPagamento::epAprovado)
        throw EVenda(QStringLiteral("Dados fiscais POS exigem pagamento aprovado"));
    const TDadosPagamentoPOS c = ComprovanteDoPagamento(Pagamento);
    // Stricter than the gateway: an empty external identity fails here, since a valid receipt has
    // an NSU.
    if (c.Valor != Pagamento.Valor || c.NSU != Pagamento.IdentificacaoExterna)
        throw EVenda(QStringLiteral("Comprovante POS diverge do pagamento aprovado"));
    bool conhecida = false;
    // Validar only asks for two digits, so a code the NFC-e table does not know is stopped at this
    // point.
    const NFe::TBandeiraCartao bandeira = NFe::StrToBandeiraCartao(conhecida, c.BandeiraFiscal);
    if (!conhecida || bandeira == NFe::bcNenhum)
        throw EVenda(QStringLiteral("Bandeira POS nao reconhecida pelo emissor"));
    // The code is derived again from the name, so neither can be changed alone. A name outside the
    // table passes only with the code of bcOutros.
    if (BandeiraFiscalPOS(c.Bandeira) != c.BandeiraFiscal)
        throw EVenda(QStringLiteral("Descricao e codigo fiscal da bandeira POS divergem"));
    TDadosCartaoNFCe cartao;
    cartao.IDPagamento = Pagamento.ID;
    // "V" brings its own "11"; of the rest, "C" gives "03" and "D" gives "04". Validar admits no
    // other letter, so the last branch can only mean debit.
    cartao.TipoFiscal = !c.TipoFiscal.isEmpty() ? c.TipoFiscal : (c.Tipo == u"C" ? QStringLiteral("03") : QStringLiteral("04"));
    cartao.Bandeira = c.BandeiraFiscal;
    cartao.CNPJAdquirente = c.CNPJAdquirente;
    cartao.Autorizacao = c.Autorizacao;
    cartao.Integrado = c.Integrado;
    return cartao;
}

} // namespace Kestro::PDV::Pagamentos
