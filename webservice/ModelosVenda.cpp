/*
 * Converts an integrated sale to and from JSON and carries the fiscal XML as Base64 text. Items
 * and payments take the field lists of the product and payment-form models and add their own sale
 * fields. A sale is read in two steps: its plain fields through the table, then the nested
 * customer, items, payments, coupon and NFC-e, each by its own DeJson. ParaJson writes the same
 * keys back, and an item's total is computed at that moment.
 */
#include "webservice/ModelosVenda.h"

#include "sale/Valores.h"

namespace Kestro::PDV::IntegracaoWS {

const std::vector<TCampo<TVendaItem>>& TVendaItem::Campos() {
    using I = TVendaItem;
    static const std::vector<TCampo<I>> campos = [] {
        // Instantiated for TVendaItem, not TProduto, so that base fields and sale fields can share
        // one vector.
        std::vector<TCampo<I>> c = CamposProduto<I>();
        c.push_back(Campo<I>("VendaQuantidade", &I::VendaQuantidade));
        c.push_back(Campo<I>("VendaDesconto", &I::VendaDesconto));
        c.push_back(Campo<I>("VendaAcrescimo", &I::VendaAcrescimo));
        // VendaTotal is a method, not a member, so the written total follows the item's current
        // amounts and a total sent in a request has nowhere to be stored.
        c.push_back(CampoCalculado<I>("VendaTotal", TTipoCampo::Numero, [](const I& i) { return i.VendaTotal(); }));
        return c;
    }();
    return campos;
}

// Example: quantity 2 at 3.50 with discount 1.00 and surcharge 0.50 gives 7.00 - 1.00 + 0.50 =
// 6.50. With a zero quantity or price the product is skipped, and discount and surcharge still
// count.
Currency TVendaItem::VendaTotal() const {
    Currency bruto;
    if (!VendaQuantidade.IsZero() && !VL_UNITARIO.IsZero()) {
        // The helper receives magnitudes and the sign is put back afterwards, so a negative
        // quantity rounds to the same amount as the positive one.
        const auto absoluto = [](Currency v) { return v.IsNegative() ? -v : v; };
        bruto = Vendas::ValorQuantidadePreco(absoluto(VendaQuantidade), absoluto(VL_UNITARIO));
        // True when exactly one factor is negative: -2 at 3.50 gives -7.00, while -2 at -3.50
        // stays 7.00.
        if (VendaQuantidade.IsNegative() != VL_UNITARIO.IsNegative()) bruto = -bruto;
    }
    return bruto - VendaDesconto + VendaAcrescimo;
}

TVendaItem TVendaItem::DeJson(const QJsonObject& json) {
    TVendaItem i = LerModelo<TVendaItem>(json);
    // The item binds to the TProduto& parameter, so the lists it inherits are filled directly.
    LerProduto(i, json);
    return i;
}

QJsonObject TVendaItem::ParaJson() const {
    QJsonObject j = EscreverModelo(*this);
    EscreverListasProduto(*this, j);
    return j;
}

const std::vector<TCampo<TVendaPagamento>>& TVendaPagamento::Campos() {
    using P = TVendaPagamento;
    static const std::vector<TCampo<P>> campos = [] {
        // The payment's JSON is flat: "valorpago" and "observacao" stand beside the payment-form
        // keys, not in a nested object.
        std::vector<TCampo<P>> c = CamposFinalizadora<P>();
        c.push_back(Campo<P>("ValorPago", &P::ValorPago));
        c.push_back(Campo<P>("Observacao", &P::Observacao));
        return c;
    }();
    return campos;
}

QString XMLEmBase64(const QByteArray& xml, TFormaBase64 forma) {
    const QByteArray b64 = xml.toBase64();
    if (forma == TFormaBase64::UmaLinha) return QString::fromLatin1(b64);
    QString linhas;
    // Room for the text plus two characters per full line. 60 bytes of XML give 80 characters, so
    // 80 + 2 = 82 are reserved, which is exactly 76 + CR LF + 4.
    linhas.reserve(b64.size() + b64.size() / 76 * 2);
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        // The break goes before each line but the first, so the text does not end in CR LF. Empty
        // XML gives an empty string.
        if (i > 0) linhas += QStringLiteral("\r\n");
        linhas += QString::fromLatin1(b64.mid(i, 76));
    }
    return linhas;
}

QByteArray XMLDeBase64(const QString& base64) {
    QByteArray b = base64.toLatin1();
    // Taking out both characters makes the two forms equal before decoding. fromBase64 in its
    // default mode skips characters it does not know instead of reporting them, so a damaged text
    // yields wrong bytes and no error.
    b.replace('\r', QByteArray()).replace('\n', QByteArray());
    return QByteArray::fromBase64(b);
}

// XML is a plain text entry: the table does not encode it, so whoever fills the member must pass
// the result of XMLEmBase64.
const std::vector<TCampo<TVendaNFCe>>& TVendaNFCe::Campos() {
    using N = TVendaNFCe;
    static const std::vector<TCampo<N>> campos = {
        Campo<N>("Serie", &N::Serie),
        Campo<N>("Numero", &N::Numero),
        Campo<N>("Offline", &N::Offline),
        Campo<N>("Protocolo", &N::Protocolo),
        Campo<N>("DtHrProtocolo", &N::DtHrProtocolo),
        Campo<N>("CStat", &N::CStat),
        Campo<N>("XMotivo", &N::XMotivo),
        Campo<N>("XML", &N::XML, "XML fiscal em Base64, quando disponivel"),
        Campo<N>("NumeroSerieSAT", &N::NumeroSerieSAT),
        Campo<N>("Chave", &N::Chave),
    };
    return campos;
}

const std::vector<TCampo<TVendaECF>>& TVendaECF::Campos() {
    using E = TVendaECF;
    static const std::vector<TCampo<E>> campos = {
        Campo<E>("Sequencial", &E::Sequencial),
        Campo<E>("Numero_Serie", &E::Numero_Serie),
        Campo<E>("NumCRZ", &E::NumCRZ),
        Campo<E>("NumCRO", &E::NumCRO),
        Campo<E>("Marca", &E::Marca),
        Campo<E>("Modelo", &E::Modelo),
        Campo<E>("Numero_Proprietarios", &E::Numero_Proprietarios),
        Campo<E>("MF_Adicional", &E::MF_Adicional),
        Campo<E>("Versao_Firmware", &E::Versao_Firmware),
        Campo<E>("DtHr_Instalacao", &E::DtHr_Instalacao),
        Campo<E>("CNIEE", &E::CNIEE),
        Campo<E>("COO_Cupom", &E::COO_Cupom),
        Campo<E>("CCF_Cupom", &E::CCF_Cupom),
        Campo<E>("DtFiscal", &E::DtFiscal),
        Campo<E>("DtEmissao", &E::DtEmissao),
        Campo<E>("DtFinal", &E::DtFinal),
        Campo<E>("EmitirZAutomatico", &E::EmitirZAutomatico),
    };
    return campos;
}

// Holds only the plain fields; DeJson and ParaJson below handle the five nested parts by hand.
const std::vector<TCampo<TVenda>>& TVenda::Campos() {
    using V = TVenda;
    static const std::vector<TCampo<V>> campos = {
        Campo<V>("IDVenda", &V::IDVenda),
        Campo<V>("CNPJEmpresa", &V::CNPJEmpresa),
        Campo<V>("Cancelado", &V::Cancelado),
        Campo<V>("LojaID", &V::LojaID),
        Campo<V>("PosID", &V::PosID),
        Campo<V>("CaixaID", &V::CaixaID),
        Campo<V>("Operador", &V::Operador),
        Campo<V>("ValorSubtotal", &V::ValorSubtotal),
        Campo<V>("ValorAcrescimo", &V::ValorAcrescimo),
        Campo<V>("ValorDesconto", &V::ValorDesconto),
        Campo<V>("ValorTotal", &V::ValorTotal),
        Campo<V>("ValorPago", &V::ValorPago),
        Campo<V>("ValorTroco", &V::ValorTroco),
        Campo<V>("Rodape", &V::Rodape),
    };
    return campos;
}

TVenda TVenda::DeJson(const QJsonObject& json) {
    TVenda v = LerModelo<TVenda>(json);
    const auto objeto = [&json](const char* chave) {
        const QString k = QString::fromLatin1(chave);
        const QJsonValue valor = json.value(k);
        // A missing key and an explicit null both count as an empty object; other values go to
        // ObjetoJson together with the key.
        return valor.isUndefined() || valor.isNull() ? QJsonObject() : ObjetoJson(valor, k);
    };
    const QJsonObject cliente = objeto("cliente");
    // An empty "cliente" is treated like a missing one, and the customer stays as constructed.
    if (!cliente.isEmpty()) v.Cliente = TCliente::DeJson(cliente);
    v.Itens = LerLista<TVendaItem>(json, "itens", TVendaItem::DeJson);
    v.Pagamentos = LerLista<TVendaPagamento>(json, "pagamentos", TVendaPagamento::DeJson);
    // An empty object is passed on here, which gives a part made of defaults.
    v.ECF = TVendaECF::DeJson(objeto("ecf"));
    v.NFCe = TVendaNFCe::DeJson(objeto("nfce"));
    return v;
}

// Inserts all five nested keys without a condition, so a sale without a customer still shows
// "cliente" with default values.
QJsonObject TVenda::ParaJson() const {
    QJsonObject j = EscreverModelo(*this);
    j.insert(QStringLiteral("cliente"), Cliente.ParaJson());
    j.insert(QStringLiteral("itens"), EscreverLista(Itens));
    j.insert(QStringLiteral("pagamentos"), EscreverLista(Pagamentos));
    j.insert(QStringLiteral("ecf"), ECF.ParaJson());
    j.insert(QStringLiteral("nfce"), NFCe.ParaJson());
    return j;
}

} // namespace Kestro::PDV::IntegracaoWS
