/*
 * Pins down the text that each sale command signs, by comparing the program's signature with the
 * SHA-256 of a JSON array written out by hand. The array starts with a tag for the command and its
 * form, followed by the values as strings in a fixed order. Larger commands are signed in stages,
 * where a later array holds the hash of an earlier one instead of its fields. A change of order,
 * number format or tag therefore fails here.
 */
#include <gtest/gtest.h>

#include "foundation/core/Hash.h"
#include "sale/AssinaturasVenda.h"
#include "testsupport/sale/VendaTesteUtil.h"

using namespace Kestro::PDV::Vendas;
using namespace Kestro::PDV::Vendas::Teste;

namespace {

// The expected signature of a JSON text written out by hand (independent of
// the program's writer): %1, %2 are replaced by earlier stages' signatures.
QString H(const char* texto, const QString& a = {}, const QString& b = {}) {
    // QString::arg replaces the lowest-numbered marker left, so the first call fills %1 and the
    // second %2. The inserted hashes are hexadecimal and can't bring in a marker of their own. An
    // empty argument leaves the text untouched.
    QString t = QString::fromUtf8(texto);
    if (!a.isEmpty()) t = t.arg(a);
    if (!b.isEmpty()) t = t.arg(b);
    return Kestro::Sha256Hex(t.toUtf8());
}

// No two fields share a value, so swapping any pair of them changes the signed text.
TConsumidorVenda Consumidor() {
    return {5, "Ana", "123", "t", "e", "c", "b", "ci", "SC", "88"};
}

// An approved payment with its external identification and recovery data filled in. The quotes
// inside the recovery JSON make the signatures prove that they escape nested text.
TPagamentoVenda PagamentoAssinado() {
    TPagamentoVenda p = Pagamento("P1", TMeioPagamentoVenda::mpPOS, "12.5", 4);
    p.Estado = TEstadoPagamento::epAprovado;
    p.IdentificacaoExterna = "NSU9";
    p.DadosRecuperacao = "{\"a\":1}";
    return p;
}

// Must match Item("I1", "1.5", "9.99") field by field, as the tests of items, opening and import
// all rest on it. Numbers are written without padding and a false flag as "False".
const char* const ItemSimples =
    R"(["ADICIONAR_ITEM","I1","10","78910","Produto 10","UN","1.5","9.99","0","0","False","0","0","","T","0","0","","",""])";

} // namespace

TEST(AssinaturaComando, ValoresConhecidos) {
    // Literal digests, unlike the tests that go through H. Since H uses the program's own hash
    // function, only fixed values like these would notice a fault in that function.
    EXPECT_EQ(AssinaturaConcluir(false), QStringLiteral("ef4bd62a96a28317ac1dc62bbbeb2cb90d7a35d303a802bbe49852c5f5aebfbf"));
    EXPECT_EQ(AssinaturaCancelarItem("abc"),
              QStringLiteral("db9aea16d3041cebec319e7dd1b8dd8b225fffeba18cfc3b8c3894b34de7c725"));
    EXPECT_EQ(TextoAssinatura("CANCELAR_ITEM", {"a\"/ç"}), QStringLiteral(R"(["CANCELAR_ITEM","a\"/\u00E7"])"));
    EXPECT_EQ(TextoAssinatura("X", {}), QStringLiteral(R"(["X"])"));
}

TEST(AssinaturaComando, CadaComandoAssinaSeusValoresNaOrdem) {
    TItemVenda item = Item("I1", "1.5", "9.99");
    TItemVenda itemGrade = item;
    // The grade is signed as "12:1.5;" around the plain item's hash, so an item without a grade
    // keeps the simple form.
    itemGrade.Grade = {{12, M("1.5")}};
    const QString hItem = H(ItemSimples);

    // Three variants of one set of links, one for each form. With neither additional DAVs nor an
    // integration the short VINCULOS form is used, additional DAVs bring in the list "101:102:",
    // and the integration code is appended last.
    TVinculosVenda davs;
    davs.Vendedor = 2;
    davs.DAV = 10;
    davs.PreVenda = 3;
    davs.DAVsAdicionais = {101, 102};
    TVinculosVenda integrados = davs;
    integrados.Integracao = "PED-1";
    TVinculosVenda simples = davs;
    simples.DAVsAdicionais.clear();

    TPedidoPreparacaoPagamentos preparo;
    preparo.ID = "V1";
    preparo.Chave = "K";
    preparo.RevisaoEsperada = 4;
    preparo.Consumidor = Consumidor();
    preparo.Desconto = M("1");
    preparo.Acrescimo = M("0.25");

    TPagamentoVenda comIntermediador = Pagamento("P2", TMeioPagamentoVenda::mpPixManual, "3");
    comIntermediador.Intermediador = {"MKT", "Loja", "12345678000199", "E1", 2};

    const TPagamentoVenda antes = PagamentoAssinado();
    const QString hConsumidor = H(R"(["IDENTIFICAR_CONSUMIDOR","5","Ana","123","t","e","c","b","ci","SC","88"])");

    struct Caso { const char* nome; QString obtida; QString esperada; };
    // Amounts lose trailing zeros (1.50 is signed as 1.5) and states go in as numbers, such as 3
    // for approved and 6 for cancelled. A revision of -1 means none and keeps the older consumer
    // form. Trimming differs by command: the manual undo trims its receipt text and the fiscal
    // link is trimmed and uppercased, but the sale's cancellation keeps the leading space of "
    // desistiu".
    const Caso casos[] = {
        {"item", AssinaturaItem(item), hItem},
        {"item com grade", AssinaturaItem(itemGrade), H(R"(["ADICIONAR_ITEM_GRADE_V1","%1","12:1.5;"])", hItem)},
        {"ajustar item", AssinaturaAjustarItem("I1", 4, M("1.50"), M("0")), H(R"(["AJUSTAR_ITEM_V1","I1","4","1.5","0"])")},
        {"ajuste global", AssinaturaAjusteGlobal(M("1"), M("0.50")), H(R"(["AJUSTE_GLOBAL","1","0.5"])")},
        {"consumidor", AssinaturaIdentificarConsumidor(Consumidor(), -1), hConsumidor},
        {"consumidor com revisao", AssinaturaIdentificarConsumidor(Consumidor(), 3),
         H(R"(["IDENTIFICAR_CONSUMIDOR_V2","%1","3"])", hConsumidor)},
        {"vinculos", AssinaturaVinculos(simples), H(R"(["VINCULOS","2","10","3"])")},
        {"vinculos com DAVs", AssinaturaVinculos(davs), H(R"(["VINCULOS_DAVS_V1","2","10","3","101:102:"])")},
        {"vinculos integrados", AssinaturaVinculos(integrados),
         H(R"(["VINCULOS_INTEGRADOS_V1","2","10","3","101:102:","PED-1"])")},
        {"preparar pagamentos", AssinaturaPrepararPagamentos(preparo),
         H(R"(["PREPARAR_PAGAMENTOS_V1","V1","4","5","Ana","123","t","e","c","b","ci","SC","88","1","0.25"])")},
        {"iniciar pagamentos", AssinaturaIniciarPagamentos(), H(R"(["INICIAR_PAGAMENTOS"])")},
        {"retornar edicao", AssinaturaRetornarEdicao(), H(R"(["RETORNAR_EDICAO"])")},
        {"criar pagamento", AssinaturaCriarPagamento(Pagamento("P1", TMeioPagamentoVenda::mpPOS, "12.5", 4)),
         H(R"(["CRIAR_PAGAMENTO","P1","CP-P1","4","3","12.5","0","",""])")},
        {"criar pagamento com intermediador", AssinaturaCriarPagamento(comIntermediador),
         H(R"(["CRIAR_PAGAMENTO_INTERMEDIADOR_V1","P2","CP-P2","1","1","3","0","","","MKT","Loja","12345678000199","E1","2"])")},
        {"iniciar processamento", AssinaturaIniciarProcessamentoPagamento("P1"),
         H(R"(["INICIAR_PROCESSAMENTO_PAGAMENTO","P1"])")},
        {"atualizar pagamento", AssinaturaAtualizarPagamento("P1", TEstadoPagamento::epAprovado, "N", "R"),
         H(R"(["ATUALIZAR_PAGAMENTO","P1","3","N","R"])")},
        {"conciliar", AssinaturaConciliarPagamento(antes, TEstadoPagamento::epCancelado, "N2", "R2"),
         H(R"(["CONCILIAR_PAGAMENTO_V1","P1","3","NSU9","{\"a\":1}","6","N2","R2"])")},
        {"solicitar cancelamento", AssinaturaSolicitarCancelamentoPagamento(antes, "R3"),
         H(R"(["SOLICITAR_CANCELAMENTO_PAGAMENTO","P1","NSU9","{\"a\":1}","R3"])")},
        {"revalidar", AssinaturaRevalidarPagamentoCriado(antes, "R4"),
         H(R"(["REVALIDAR_PAGAMENTO_CRIADO","P1","{\"a\":1}","R4"])")},
        {"desfazer manual", AssinaturaDesfazerManualAntesEnvio(antes, 7, M("0.50"), "  recibo 12 "),
         H(R"(["DESFAZER_MANUAL_ANTES_ENVIO","P1","CP-P1","3","4","12.5","{\"a\":1}","NSU9","7","0.5","recibo 12"])")},
        {"vincular cancelamento fiscal", AssinaturaVincularCancelamentoFiscal(" ab-cd "),
         H(R"(["VINCULAR_CANCELAMENTO_FISCAL","AB-CD"])")},
        {"cancelamento nao fiscal", AssinaturaSolicitarCancelamentoNaoFiscal(" ab ", 9, " motivo "),
         H(R"(["SOLICITAR_CANCELAMENTO_NAO_FISCAL","AB","9","motivo"])")},
        {"concluir retaguarda", AssinaturaConcluir(true), H(R"(["CONCLUIR_RETAGUARDA"])")},
        {"concluir nao fiscal", AssinaturaConcluirNaoFiscal(), H(R"(["CONCLUIR_NAO_FISCAL"])")},
        {"cancelar venda", AssinaturaCancelarVenda(7, " desistiu"), H(R"(["CANCELAR_VENDA","7"," desistiu"])")},
    };
    // EXPECT lets the remaining cases run after a mismatch, and the name tells which command
    // changed.
    for (const Caso& c : casos) EXPECT_EQ(c.obtida, c.esperada) << c.nome;
}

TEST(AssinaturaComando, AberturaEmEstagios) {
    // The identifier is given in lowercase with braces. The ID must come out in uppercase without
    // them, and the key starts out equal to it.
    TPedidoAberturaVenda p = TPedidoAberturaVenda::Iniciar(QUuid("{0f8fad5b-d9cb-469f-a165-70867728950e}"), 3, 7, 1);
    EXPECT_EQ(p.ID, QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
    EXPECT_EQ(p.Chave, p.ID);
    p.Consumidor = Consumidor();
    p.Vinculos.Vendedor = 2;
    const QString hV1 = H(R"(["ABERTURA_V1","3","7","1","5","Ana","123","t","e","c","b","ci","SC","88","2","0","0"])");
    EXPECT_EQ(p.Assinatura(), hV1);

    TPedidoAberturaVenda d = p;
    d.Vinculos.DAVsAdicionais = {11};
    // In this form the customer code comes after the document.
    EXPECT_EQ(d.Assinatura(),
              H(R"(["ABERTURA_DAVS_V1","3","7","1","Ana","123","5","t","e","c","b","ci","SC","88","2","0","0","11:"])"));

    // Each addition wraps the previous hash: PED-1 goes around the basic opening, and the further
    // information around that result. An opening without them keeps the plain V1 signature.
    TPedidoAberturaVenda i = p;
    i.Vinculos.Integracao = "PED-1";
    i.InformacoesAdicionais = "Entrega";
    const QString hIntegrada = H(R"(["ABERTURA_INTEGRADA_V1","%1","PED-1"])", hV1);
    EXPECT_EQ(i.Assinatura(), H(R"(["ABERTURA_INFORMACOES_V1","%1","Entrega"])", hIntegrada));
    // The ID and the key are never part of it.
    i.ID = "OUTRO";
    i.Chave = "OUTRA";
    EXPECT_EQ(i.Assinatura(), H(R"(["ABERTURA_INFORMACOES_V1","%1","Entrega"])", hIntegrada));

    // The opening's signature is joined with the two adjustments first, and the item's hash is
    // added in a stage after that.
    const QString hAbrir = H(R"(["ABRIR_INTEGRADA_V1","%1","0.5","0"])", i.Assinatura());
    EXPECT_EQ(AssinaturaAbrirIntegrada(i, {Item("I1", "1.5", "9.99")}, M("0.5"), M("0")),
              H(R"(["ITEM_ABERTURA_INTEGRADA_V1","%1","%2"])", hAbrir, H(ItemSimples)));
    // An opening request rebuilt from a stored sale has to sign the same as the original one. This
    // relies on VendaVazia having the terminal 3, operator 7 and the value 1 used above.
    EXPECT_EQ(TPedidoAberturaVenda::DaVenda([] {
                  TDadosVenda v = VendaVazia();
                  v.Consumidor = Consumidor();
                  v.Vinculos.Vendedor = 2;
                  return v;
              }())
                  .Assinatura(),
              hV1);
}

TEST(AssinaturaComando, ImportacaoEmEstagios) {
    TVinculosVenda v;
    v.DAV = 10;
    v.DAVsAdicionais = {11};
    v.Integracao = "PED-1";
    // The stages have a fixed order: origin and consumer, integration, adjustment, then the item.
    // Each holds the hash before it, so a change in an early stage alters the final signature as
    // well.
    const QString h1 = H(R"(["IMPORTAR_ORIGEM_V1","4","0","0","10","11:","5","Ana","123","t","e","c","b","ci","SC","88"])");
    const QString h2 = H(R"(["IMPORTAR_INTEGRACAO_V1","%1","PED-1"])", h1);
    const QString h3 = H(R"(["AJUSTE_INTEGRADO_V1","%1","1","0"])", h2);
    const QString h4 = H(R"(["ITEM_ORIGEM_V1","%1","%2"])", h3, H(ItemSimples));
    EXPECT_EQ(AssinaturaImportacao(4, v, Consumidor(), {Item("I1", "1.5", "9.99")}, true, M("1"), M("0")), h4);

    TItemVenda servico = Item("S", "1", "1");
    // This rate type marks the item as a service, which makes the import fail with an exception
    // instead of returning a signature.
    servico.AliquotaTipo = "SI";
    EXPECT_RECUSA((void)AssinaturaImportacao(4, v, Consumidor(), {servico}, false, {}, {}), EVenda,
                  "Importacao NFC-e nao admite item de servico");
}

TEST(AssinaturaComando, ReaberturaEEncerramento) {
    // The key K1 appears in none of the expected texts, so a request signs the same under any key.
    TPedidoReaberturaVenda r = TPedidoReaberturaVenda::ParaEditarItens("V1", "K1", "Troca de item", 7);
    EXPECT_EQ(r.Assinatura(), H(R"(["REABRIR_ANTES_ENVIO_V1","V1","7","Troca de item","True"])"));
    r.EditarItens = false;
    EXPECT_EQ(r.Assinatura(), H(R"(["REABRIR_ANTES_ENVIO_V1","V1","7","Troca de item","False"])"));
    // Closing takes precedence over the choice of destination: the tag changes and the True or
    // False of EditarItens leaves the text.
    r.EncerrarREST = true;
    EXPECT_EQ(r.Assinatura(), H(R"(["ENCERRAR_REST_V1","V1","7","Troca de item"])"));
}
