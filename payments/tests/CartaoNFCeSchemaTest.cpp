// The card data of approved POS payments written into the NFC-e card group
// by the document writer, signed with the test certificate and checked
// against the published schema with xmllint.
#include <gtest/gtest.h>

#include "nfce/document/ConversaoNFeItens.h"
#include "testsupport/nfce/AssinaturaNFeTeste.h"
#include "testsupport/nfce/DocumentoNFeTeste.h"
#include "testsupport/nfce/EscritaNFeTeste.h"
#include "payments/PagamentoPOS.h"
#include "payments/tests/PagamentosTeste.h"

namespace Kestro::PDV::Pagamentos {
namespace {

using namespace Fiscal::NFe;
using namespace Fiscal::NFe::Teste;

// A POS receipt approved by its provider, as the sale stores it.
TPagamentoVenda Aprovado(const QString& id, const char* tipo, const char* tipoFiscal, const char* bandeira,
                         const char* valor, const char* cnpj, bool integrado) {
    TDadosPagamentoPOS d = Teste::ComprovantePOS(valor);
    d.Tipo = QString::fromLatin1(tipo);
    d.TipoFiscal = QString::fromLatin1(tipoFiscal);
    d.NSU = QStringLiteral("NSU-") + id;
    // No hyphen here, unlike the NSU and the key, so id "P1" gives "AUTP1", the cAut the test
    // looks for in the XML.
    d.Autorizacao = QStringLiteral("AUT") + id;
    d.Bandeira = QString::fromLatin1(bandeira);
    // The fiscal brand is derived from the display name: "Master Card" ends up as tBand 02, "amex"
    // as 03 and "Alelo" as 10.
    d.BandeiraFiscal = BandeiraFiscalPOS(d.Bandeira);
    d.CNPJAdquirente = QString::fromLatin1(cnpj);
    d.Integrado = integrado;
    const TPedidoPagamento pedido = d.CriarPedido(QStringLiteral("V1"), id, QStringLiteral("K-") + id, 2);
    const TResultadoGatewayPagamento r = TGatewayPagamentoPOS().Executar(pedido);
    // The stored payment is the request's own payment with the gateway's state, external
    // identification and recovery data laid over it. The card data is later read back from this
    // record alone, so the three copies must come after Executar.
    TPagamentoVenda p = pedido.Pagamento;
    p.Estado = r.Estado;
    p.IdentificacaoExterna = r.Externo;
    p.DadosRecuperacao = r.Recuperacao;
    return p;
}

// One detPag with the card group from the card data.
void AdicionarCartao(TNFe& nfe, const TPagamentoVenda& pagamento) {
    // Returns nothing because the fatal ASSERT checks need a void function. A failed one leaves
    // only this helper, and the test body goes on.
    const TDadosCartaoNFCe c = DadosCartaoPOSNFCe(pagamento);
    bool ok = false;
    TpagCollectionItem& pag = nfe.pag.New();
    pag.tPag = StrToFormaPagamento(ok, c.TipoFiscal);
    ASSERT_TRUE(ok) << c.TipoFiscal.toStdString();
    pag.vPag = TDecimal::FromCurrency(pagamento.Valor);
    // The flag becomes tpIntegra 1 when integrated and 2 when not.
    pag.tpIntegra = c.Integrado ? tiPagIntegrado : tiPagNaoIntegrado;
    pag.CNPJ = c.CNPJAdquirente;
    pag.tBand = StrToBandeiraCartao(ok, c.Bandeira);
    ASSERT_TRUE(ok) << c.Bandeira.toStdString();
    pag.cAut = c.Autorizacao;
}

TEST(CartaoNFCeSchema, GrupoDoCartaoValidaNoSchema) {
    // The typical sale of 15.50: credit of 10.00 and meal voucher of 5.50,
    // then a debit of the whole on an integrated terminal.
    TNFe mista;
    PreencherVendaTipica(mista);
    // The typical sale comes with its own payment data. Clearing it and the change leaves only the
    // card payments added below, whose sum matches the sale total.
    mista.pag.Clear();
    mista.pag.vTroco = TDecimal();
    AdicionarCartao(mista, Aprovado("P1", "C", "", "Master Card", "10.00", "11222333000181", false));
    // The fiscal type is given here as "11", while the other two payments leave it empty and have
    // it derived from the type, "D" giving tPag 04. The CNPJ is empty, so the expected card group
    // has no CNPJ element at all.
    AdicionarCartao(mista, Aprovado("P2", "V", "11", "Alelo", "5.50", "", true));
    TNFe debito;
    PreencherVendaTipica(debito);
    debito.pag.Clear();
    debito.pag.vTroco = TDecimal();
    AdicionarCartao(debito, Aprovado("P3", "D", "", "amex", "15.50", "11444777000161", true));

    const TEscrita escrita = Escrever(mista);
    EXPECT_EQ(Fragmento(escrita.Xml, QStringLiteral("card")),
              "<card><tpIntegra>2</tpIntegra><CNPJ>11222333000181</CNPJ><tBand>02</tBand><cAut>AUTP1</cAut></card>");
    EXPECT_TRUE(escrita.Xml.contains("<detPag><tPag>11</tPag><vPag>5.50</vPag><card><tpIntegra>1</tpIntegra>"
                                     "<tBand>10</tBand><cAut>AUTP2</cAut></card></detPag>"))
        << escrita.Xml.toStdString();
    EXPECT_TRUE(escrita.Alertas.isEmpty()) << escrita.Alertas.join('\n').toStdString();
    const TEscrita escritaDebito = Escrever(debito);
    // The match stops after tBand, so the authorisation code of this payment is not compared here.
    EXPECT_TRUE(escritaDebito.Xml.contains("<tPag>04</tPag><vPag>15.50</vPag><card><tpIntegra>1</tpIntegra>"
                                           "<CNPJ>11444777000161</CNPJ><tBand>03</tBand>"))
        << escritaDebito.Xml.toStdString();

    // Each signed document is validated under its own name, and the result maps that name to its
    // messages, empty when the schema accepts it.
    const std::map<QString, QString> erros = ValidarComXmllint(
        {{QStringLiteral("mista"), Assinar(escrita.Xml)}, {QStringLiteral("debito"), Assinar(escritaDebito.Xml)}},
        "nfe_v4.00.xsd");
    for (const auto& [nome, mensagens] : erros) EXPECT_TRUE(mensagens.isEmpty()) << nome.toStdString() << ": "
                                                                                 << mensagens.toStdString();
    // An empty map would let the loop above pass without checking anything, so the count is pinned
    // too.
    EXPECT_EQ(erros.size(), 2u);
}

} // namespace
} // namespace Kestro::PDV::Pagamentos
