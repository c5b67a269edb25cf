/*
 * Turns a payment's recovery text into card data and, for SiTef, into a checked instalment plan.
 * LerHistoricoCartao decides between a manual POS capture and a SiTef authorisation and keeps the
 * raw SiTef answer in the result. CompletarBandeiraSiTef and LerParcelasCartao then parse that
 * kept answer again, so it has to be filled before either is called. Missing brand data degrades
 * to empty text, while an inconsistent instalment plan raises EConvertError.
 */
#include "backoffice/HistoricoCartao.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "foundation/core/Excecao.h"
#include "payments/FalhaPagamento.h"
#include "payments/PagamentoPOS.h"
#include "payments/tef/AutorizacaoSiTef.h"
#include "payments/tef/EstornoSiTef.h"

namespace Kestro::PDV::IntegracaoRetaguarda {

namespace {

// Malformed text and valid JSON that is not an object, such as an array, both give false, and
// `objeto` then keeps its previous content.
bool ObjetoJSON(const QString& texto, QJsonObject& objeto) {
    QJsonParseError erro{};
    const QJsonDocument doc = QJsonDocument::fromJson(texto.toUtf8(), &erro);
    if (erro.error != QJsonParseError::NoError || !doc.isObject()) return false;
    objeto = doc.object();
    return true;
}

// A field may arrive as text or as a number. A number is written without decimals or exponent, so
// 123456 gives "123456"; leading zeros survive only in text. Booleans, null and missing keys give
// an empty string.
QString TextoJSON(const QJsonValue& v) {
    if (v.isString()) return v.toString();
    if (v.isDouble()) return QString::number(v.toDouble(), 'f', 0);
    return {};
}

[[noreturn]] void Recusar(const char* texto) { throw EConvertError(QString::fromUtf8(texto)); }

} // namespace

THistoricoCartaoRetaguarda LerHistoricoCartao(const QString& recuperacao, bool cancelado) {
    THistoricoCartaoRetaguarda h;
    const QString texto = Pagamentos::ExtrairPedidoOriginal(recuperacao);
    QJsonObject objeto;
    const bool json = ObjetoJSON(texto, objeto);
    // The origin is looked up in the extracted original request, while the SiTef readers below
    // take the whole recovery text. `cancelado` has no effect on a POS capture.
    if (json && objeto.value(QStringLiteral("origem")).toString() == QLatin1StringView("POS_MANUAL")) {
        const auto pos = Pagamentos::TDadosPagamentoPOS::DeJSON(texto);
        h.Meio = QStringLiteral("POS");
        h.Tipo = pos.Tipo;
        h.NSU = pos.NSU;
        h.Autorizacao = pos.Autorizacao;
        h.Rede = pos.Adquirente;
        h.Bandeira = pos.Bandeira;
        h.CNPJ = pos.CNPJAdquirente;
        return h;
    }
    // Neither kind of record: `h` goes back with an empty Meio, and LerParcelasCartao answers that
    // with an empty list.
    if (!TEF::TDadosAutorizacaoSiTef::ContemAutorizacao(recuperacao)) return h;
    const auto autorizacao = TEF::TDadosAutorizacaoSiTef::DeJSON(recuperacao);
    // A reversal number is read only for a cancelled payment whose record holds a cancellation
    // object with a proof; otherwise NSUEstorno stays empty.
    if (cancelado && json && objeto.value(QStringLiteral("cancelamento")).isObject()) {
        const auto solicitacao = TEF::TSolicitacaoCancelamentoSiTef::DeJSON(recuperacao);
        if (!solicitacao.Comprovacao.isEmpty())
            h.NSUEstorno = TEF::TComprovacaoEstornoSiTef::DeJSON(solicitacao.Comprovacao).NSUEstorno;
    }
    h.Meio = QStringLiteral("SITEF");
    h.RespostaSiTef = autorizacao.RespostaOriginal;
    h.Tipo = autorizacao.Tipo;
    h.NSU = autorizacao.NSU;
    h.Autorizacao = autorizacao.CodigoAutorizacao;
    h.Rede = autorizacao.Rede;
    // Must follow the assignment of RespostaSiTef, which it parses.
    CompletarBandeiraSiTef(h);
    return h;
}

void CompletarBandeiraSiTef(THistoricoCartaoRetaguarda& h) {
    QJsonObject resposta;
    // Clearing here keeps values of an earlier fill from surviving an unreadable answer.
    if (!ObjetoJSON(h.RespostaSiTef, resposta)) {
        h.Bandeira.clear();
        h.CNPJ.clear();
        return;
    }
    h.Bandeira = TextoJSON(resposta.value(QStringLiteral("bandeira_fiscal")));
    h.CNPJ = TextoJSON(resposta.value(QStringLiteral("cnpj_credenciadora"))).trimmed();
    if (h.CNPJ.isEmpty()) h.CNPJ = TextoJSON(resposta.value(QStringLiteral("campo_950"))).trimmed();
    // A CNPJ sent as a number loses a leading zero, comes out with 13 digits and is dropped here
    // rather than stored short.
    if (h.CNPJ.size() != 14) h.CNPJ.clear();
}

std::vector<TParcelaCartaoRetaguarda> LerParcelasCartao(const THistoricoCartaoRetaguarda& h, Currency valorPagamento) {
    std::vector<TParcelaCartaoRetaguarda> parcelas;
    if (h.Meio != QLatin1StringView("SITEF")) return parcelas;
    QJsonObject resposta;
    if (!ObjetoJSON(h.RespostaSiTef, resposta)) return parcelas;
    // Zero stands for no declared count, which also covers a missing or non-numeric field.
    const int quantidade = resposta.value(QStringLiteral("quantidade_parcelas")).toInt(0);
    const QJsonArray lista = resposta.value(QStringLiteral("parcelas")).toArray();
    const auto n = int(lista.size());
    // Three declared with two listed is refused; none declared with two listed is accepted. A
    // declared count of one with an empty list also passes and yields no plan.
    if (n > 0 && quantidade > 0 && quantidade != n) Recusar("Quantidade de parcelas SiTef divergente.");
    if (n == 0 && quantidade > 1) Recusar("Resposta SiTef sem os detalhes das parcelas.");
    Currency soma;
    for (const QJsonValue& elemento : lista) {
        if (!elemento.isObject()) Recusar("Valor ou vencimento de parcela SiTef invalido.");
        const QJsonObject p = elemento.toObject();
        for (const char* chave : {"valor", "vencimento", "nsu"})
            if (!p.contains(QLatin1StringView(chave))) Recusar("Valor ou vencimento de parcela SiTef invalido.");
        TParcelaCartaoRetaguarda parcela;
        const QJsonValue valor = p.value(QStringLiteral("valor"));
        // Invariant format: a point, never a comma.
        const QString textoValor = valor.isString() ? valor.toString() : QString::number(valor.toDouble(), 'f', 4);
        // A JSON number 33.33 becomes "33.3300" whatever the locale. Text such as "33,33" is
        // refused before conversion instead of being interpreted.
        const auto lido = textoValor.contains(u',') ? std::nullopt : Currency::FromString(textoValor);
        if (!lido) Recusar("Valor ou vencimento de parcela SiTef invalido.");
        parcela.Valor = *lido;
        const QString vencimento = p.value(QStringLiteral("vencimento")).toString();
        // A date that is not JSON text reads as empty and fails the length test. Zero and negative
        // amounts are refused too.
        if (vencimento.size() != 8 || parcela.Valor <= Currency())
            Recusar("Valor ou vencimento de parcela SiTef invalido.");
        parcela.Vencimento = QDate::fromString(vencimento, QStringLiteral("yyyyMMdd"));
        // Eight characters are not enough: "20250230" has the right length but names no real day.
        if (!parcela.Vencimento.isValid()) Recusar("Valor ou vencimento de parcela SiTef invalido.");
        parcela.NSU = TextoJSON(p.value(QStringLiteral("nsu")));
        soma += parcela.Valor;
        parcelas.push_back(parcela);
    }
    // No rounding tolerance: 33.33 + 33.33 + 33.34 matches a payment of 100.00, three times 33.33
    // does not.
    if (n > 0 && soma != valorPagamento) Recusar("Soma das parcelas SiTef diverge do pagamento.");
    return parcelas;
}

} // namespace Kestro::PDV::IntegracaoRetaguarda
