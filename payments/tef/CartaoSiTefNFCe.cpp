/*
 * Derives the card data of a fiscal document from a confirmed SiTef payment and uses it to check,
 * and on request correct, the payment group of an NFC-e. DadosCartaoSiTefNFCe trusts no single
 * copy: payment, stored authorization and raw response must agree before any field is taken.
 * ConferirPagamentoSiTefXML builds on that result, compares it with the XML and changes only the
 * acquirer CNPJ and the authorization code.
 */
#include "payments/tef/CartaoSiTefNFCe.h"

#include <QLocale>

#include "nfce/document/ConversaoNFeItens.h"
#include "nfce/document/ValidadorDocumentos.h"
#include "nfce/emission/assembly/ArredondamentoFiscal.h"
#include "nfce/legacy/ConferenciaXMLLegado.h"
#include "payments/internal/JsonPagamento.h"
#include "payments/tef/AutorizacaoSiTef.h"
#include "sale/TextoValores.h"

namespace Kestro::PDV::TEF {

using Fiscal::TDadosCartaoNFCe;
using Vendas::EVenda;
using Vendas::TEstadoPagamento;
using Vendas::TMeioPagamentoVenda;
using Vendas::TPagamentoVenda;
namespace J = Pagamentos::Interno;
namespace N = Fiscal::NFe;

namespace {

// The acquirer of the homologation environment when the response names none.
const QString CNPJHomologacao = QStringLiteral("12345678000195");

// Refusals about the payment are EVenda and those about the XML are EInvalidOpException, so
// callers can tell them apart.
[[noreturn]] void Recusar(const char* mensagem) { throw EVenda(QString::fromUtf8(mensagem)); }
[[noreturn]] void RecusarXML(const char* mensagem) { throw EInvalidOpException(QString::fromUtf8(mensagem)); }

// "valor" of the response record in the invariant form, equal to the authorization's.
bool MesmoValor(const J::TValorJson& resposta, Currency valor) {
    // A missing or malformed value counts as different, so it ends in the caller's refusal instead
    // of a parsing error.
    try {
        return J::Valor(resposta, u"valor") == valor;
    } catch (const Kestro::Exception&) {
        return false;
    }
}

} // namespace

TDadosCartaoNFCe DadosCartaoSiTefNFCe(const QString& Venda, const TPagamentoVenda& Pagamento, bool Homologacao) {
    if (Venda.isEmpty() || Pagamento.ID.isEmpty() || Pagamento.Meio != TMeioPagamentoVenda::mpSiTef ||
        Pagamento.Estado != TEstadoPagamento::epAprovado)
        Recusar("Dados fiscais SiTef exigem pagamento aprovado da venda");
    const TDadosAutorizacaoSiTef a = TDadosAutorizacaoSiTef::DeJSON(Pagamento.DadosRecuperacao);
    a.Pedido.Conferir({Venda, Pagamento});
    // Approval of the payment is not enough: the record must be in the confirmed phase and carry
    // the payment's own NSU and value.
    if (a.Fase != QLatin1String(FaseConfirmada) || a.NSU != Pagamento.IdentificacaoExterna ||
        a.Valor != Pagamento.Valor)
        Recusar("Autorizacao SiTef diverge do recebimento confirmado");

    const std::optional<J::TValorJson> resposta = J::LerObjeto(a.RespostaOriginal);
    if (!resposta) Recusar("Resposta fiscal SiTef ilegivel");
    const J::TValorJson& r = *resposta;
    // Turns a missing or unreadable member into an empty optional. Compared with a plain text that
    // is always unequal, so an absent "nsu" is refused below just like a wrong one.
    const auto texto = [&r](QStringView chave) {
        try {
            return std::optional<QString>(J::Texto(r, chave));
        } catch (const Kestro::Exception&) {
            return std::optional<QString>();
        }
    };
    if (!J::OrigemVersao1(r, u"KAC_SITEF") || texto(u"documento") != a.Pedido.Documento ||
        texto(u"data_documento") != a.Pedido.DataFiscal.toString(QStringLiteral("yyyyMMddHHmmss")) ||
        texto(u"nsu") != a.NSU || texto(u"rede") != a.Rede || texto(u"autorizacao") != a.CodigoAutorizacao ||
        !MesmoValor(r, a.Valor))
        Recusar("Resposta fiscal SiTef pertence a outra operacao");

    TDadosCartaoNFCe cartao;
    cartao.Bandeira = texto(u"bandeira_fiscal").value_or(QString());
    cartao.CNPJAdquirente = texto(u"cnpj_credenciadora").value_or(QString()).trimmed();
    // The acquirer is looked up in order: its own member, then "campo_950", then the fixed CNPJ,
    // which applies only in homologation. A response with just "campo_950" uses that one even in
    // homologation.
    if (cartao.CNPJAdquirente.isEmpty()) cartao.CNPJAdquirente = texto(u"campo_950").value_or(QString()).trimmed();
    if (cartao.CNPJAdquirente.isEmpty() && Homologacao) cartao.CNPJAdquirente = CNPJHomologacao;
    bool conhecida = false;
    const N::TBandeiraCartao bandeira = N::StrToBandeiraCartao(conhecida, cartao.Bandeira);
    // The length is checked as well as the lookup, so only a two-character code that is known and
    // not the "none" value passes.
    if (cartao.Bandeira.size() != 2 || !conhecida || bandeira == N::bcNenhum)
        Recusar("Bandeira fiscal ausente ou invalida na resposta SiTef");
    if (cartao.CNPJAdquirente.isEmpty() || !N::ValidarCNPJ(cartao.CNPJAdquirente))
        Recusar("CNPJ da credenciadora ausente ou invalido na resposta SiTef");
    cartao.IDPagamento = Pagamento.ID;
    // DeJSON has already limited the type to "C" or "D", so everything other than "C" here is
    // debit: "C" gives "03" and "D" gives "04".
    cartao.TipoFiscal = a.Tipo == u"C" ? QStringLiteral("03") : QStringLiteral("04");
    cartao.Autorizacao = a.CodigoAutorizacao;
    cartao.Integrado = true;
    return cartao;
}

QString ConferirPagamentoSiTefXML(N::TNFe& NFe, const Vendas::TDadosVenda& Venda, bool Corrigir, Currency Total) {
    Fiscal::ConferirTotalEPagamentosNFe(&NFe, Total);
    // Exactly one payment on each side is what makes it sound to pair the first payment with group
    // 0 below.
    if (Venda.Pagamentos.size() != 1 || NFe.pag.Count() != 1)
        RecusarXML("Mais de um pagamento ou transacao ausente. Confira o vinculo com o supervisor.");
    const TPagamentoVenda& pagamento = Venda.Pagamentos.first();
    // Passing false rules out the fixed homologation CNPJ, so a correction can only use an
    // acquirer named in the response.
    const TDadosCartaoNFCe confirmado = DadosCartaoSiTefNFCe(Venda.ID, pagamento, false);
    N::TpagCollectionItem& grupo = NFe.pag.Items(0);

    bool tipoConhecido = false;
    const N::TTipoPagamento tipo = N::StrToFormaPagamento(tipoConhecido, confirmado.TipoFiscal);
    // The XML amount is rounded to two decimals before the exact comparison with the payment. A
    // difference in type, integration or amount is refused, never corrected.
    if (!tipoConhecido || grupo.tPag != tipo || grupo.tpIntegra != N::tiPagIntegrado ||
        Fiscal::ArredondarNBR5891(grupo.vPag.ToCurrency(), 2) != pagamento.Valor ||
        confirmado.Autorizacao.trimmed().isEmpty())
        RecusarXML("Tipo, integracao, valor ou autorizacao nao comprovados na transacao SiTef.");
    if (N::BandeiraCartaoToStr(grupo.tBand) != confirmado.Bandeira)
        RecusarXML("Bandeira da transacao SiTef diverge da NFC-e original.");
    // Refuses only when both fields already match; if just one differs, the check goes on.
    if (grupo.CNPJ == confirmado.CNPJAdquirente && grupo.cAut == confirmado.Autorizacao)
        RecusarXML("XML e SiTef ja correspondem. Confira o retorno da SEFAZ com o supervisor.");

    // Built before the assignment below, so the summary shows the XML values as they were even
    // when they are then replaced.
    const QString resumo =
        QStringLiteral("XML: credenciadora %1, autorizacao %2. SiTef confirmado: credenciadora %3, autorizacao %4, "
                       "valor %5.")
            .arg(grupo.CNPJ, grupo.cAut, confirmado.CNPJAdquirente, confirmado.Autorizacao,
                 Vendas::FormatarMoeda(pagamento.Valor, QLocale()));
    // Without Corrigir the caller gets the same summary and both fields keep their values, which
    // allows a preview before the change.
    if (Corrigir) {
        grupo.CNPJ = confirmado.CNPJAdquirente;
        grupo.cAut = confirmado.Autorizacao;
    }
    return resumo;
}

} // namespace Kestro::PDV::TEF
