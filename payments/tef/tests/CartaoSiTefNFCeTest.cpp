// The NFC-e card group of a confirmed SiTef payment and the comparison of
// an NFC-e's card payment with that transaction, as tables of cases over a
// confirmed payment and a filled document.
#include <QLocale>
#include <gtest/gtest.h>

#include "nfce/document/ConversaoNFeItens.h"
#include "payments/tef/CartaoSiTefNFCe.h"
#include "payments/tef/tests/SiTefTeste.h"
#include "sale/JsonCompacto.h"
#include "testsupport/nfce/DocumentoNFeTeste.h"

namespace Kestro::PDV::TEF::Teste {
namespace {

using Fiscal::TDadosCartaoNFCe;
using Vendas::EVenda;
namespace N = Fiscal::NFe;

// The KAC_SITEF record of a response, with the members the test changes.
struct TRespostaTeste {
    QString Origem = QStringLiteral("KAC_SITEF");
    int Versao = 1;
    QString Documento, DataDocumento, NSU = QStringLiteral("000123"), Rede = QStringLiteral("REDE"),
                                      Autorizacao = QStringLiteral("AUT999"), Valor;
    std::optional<QString> Bandeira = QStringLiteral("01"), CNPJ = QStringLiteral("01027058000191"),
                           Campo950 = QStringLiteral("01027058000191");

    QString Texto() const {
        Vendas::TEscritorJson e;
        e.IniciarObjeto();
        e.Membro(u"origem", Origem);
        e.Membro(u"versao", Versao);
        e.Membro(u"documento", Documento);
        e.Membro(u"data_documento", DataDocumento);
        e.Membro(u"nsu", NSU);
        e.Membro(u"rede", Rede);
        e.Membro(u"autorizacao", Autorizacao);
        e.Membro(u"valor", Valor);
        if (Bandeira) e.Membro(u"bandeira_fiscal", *Bandeira);
        if (CNPJ) e.Membro(u"cnpj_credenciadora", *CNPJ);
        if (Campo950) e.Membro(u"campo_950", *Campo950);
        e.FimObjeto();
        return e.Resultado();
    }
};

// A payment of the request confirmed in SiTef, its response record adjusted by `mudar`.
TPagamentoVenda Confirmado(const TDadosPedidoSiTef& pedido, const std::function<void(TRespostaTeste&)>& mudar = {},
                           const std::function<void(TDadosAutorizacaoSiTef&)> mudarAutorizacao = {}) {
    TRespostaTeste r;
    r.Documento = pedido.Documento;
    r.DataDocumento = pedido.DataFiscal.toString(QStringLiteral("yyyyMMddHHmmss"));
    r.Valor = pedido.Valor.TextoInvariante();
    if (mudar) mudar(r);
    TDadosAutorizacaoSiTef a = AutorizacaoTeste(pedido);
    a.RespostaOriginal = r.Texto();
    a = NaFase(a, "CONFIRMADA");
    if (mudarAutorizacao) mudarAutorizacao(a);
    TPagamentoVenda p = pedido.CriarPedido().Pagamento;
    p.Estado = TEstadoPagamento::epAprovado;
    p.IdentificacaoExterna = a.NSU;
    p.DadosRecuperacao = a.ParaJSON();
    return p;
}

TEST(CartaoSiTefNFCe, DadosFiscaisDaTransacaoConfirmada) {
    const TDadosPedidoSiTef credito = PedidoTeste(ConfiguracaoFixa());
    const TDadosPedidoSiTef debito = PedidoTeste(ConfiguracaoFixa(), "100", OperacaoSiTefDebito);
    const TDadosCartaoNFCe esperado{QStringLiteral("PG-1"),           QStringLiteral("03"),     QStringLiteral("01"),
                                    QStringLiteral("01027058000191"), QStringLiteral("AUT999"), true};
    EXPECT_EQ(DadosCartaoSiTefNFCe(QStringLiteral("V1"), Confirmado(credito), false), esperado);
    TDadosCartaoNFCe deDebito = esperado;
    deDebito.TipoFiscal = QStringLiteral("04");
    EXPECT_EQ(DadosCartaoSiTefNFCe(QStringLiteral("V1"), Confirmado(debito), false), deDebito);

    // The acquirer: cnpj_credenciadora, else campo_950, else (homologation only) the test CNPJ.
    const auto semCNPJ = [](TRespostaTeste& r) { r.CNPJ.reset(); };
    const auto so950 = [](TRespostaTeste& r) {
        r.CNPJ = QString();
        r.Campo950 = QStringLiteral(" 11222333000181 ");
    };
    const auto nenhum = [](TRespostaTeste& r) {
        r.CNPJ.reset();
        r.Campo950.reset();
    };
    EXPECT_EQ(DadosCartaoSiTefNFCe(QStringLiteral("V1"), Confirmado(credito, so950), false).CNPJAdquirente,
              QStringLiteral("11222333000181"));
    EXPECT_EQ(DadosCartaoSiTefNFCe(QStringLiteral("V1"), Confirmado(credito, semCNPJ), false).CNPJAdquirente,
              QStringLiteral("01027058000191"));
    EXPECT_EQ(DadosCartaoSiTefNFCe(QStringLiteral("V1"), Confirmado(credito, nenhum), true).CNPJAdquirente,
              QStringLiteral("12345678000195"));

    const char* aprovado = "Dados fiscais SiTef exigem pagamento aprovado da venda";
    const char* diverge = "Autorizacao SiTef diverge do recebimento confirmado";
    const char* outra = "Resposta fiscal SiTef pertence a outra operacao";
    const char* bandeira = "Bandeira fiscal ausente ou invalida na resposta SiTef";
    const char* cnpj = "CNPJ da credenciadora ausente ou invalido na resposta SiTef";
    struct TCaso {
        const char* nome;
        QString venda;
        TPagamentoVenda pagamento;
        bool homologacao;
        const char* recusa;
    };
    const QString v1 = QStringLiteral("V1");
    TPagamentoVenda pendente = Confirmado(credito);
    pendente.Estado = TEstadoPagamento::epResultadoDesconhecido;
    TPagamentoVenda pos = Confirmado(credito);
    pos.Meio = Vendas::TMeioPagamentoVenda::mpPOS;
    TPagamentoVenda outroNSU = Confirmado(credito);
    outroNSU.IdentificacaoExterna = QStringLiteral("000124");
    const TCaso casos[] = {
        {"sem venda", QString(), Confirmado(credito), false, aprovado},
        {"nao aprovado", v1, pendente, false, aprovado},
        {"outro meio", v1, pos, false, aprovado},
        {"so autorizada", v1, Confirmado(credito, {}, [](auto& a) { a = NaFase(a, "AUTORIZADA"); }), false, diverge},
        {"outro nsu", v1, outroNSU, false, diverge},
        {"resposta ilegivel", v1, Confirmado(credito, {}, [](auto& a) { a.RespostaOriginal = QStringLiteral("x"); }),
         false, "Resposta fiscal SiTef ilegivel"},
        {"outra origem", v1, Confirmado(credito, [](auto& r) { r.Origem = QStringLiteral("POS_MANUAL"); }), false,
         outra},
        {"versao 2", v1, Confirmado(credito, [](auto& r) { r.Versao = 2; }), false, outra},
        {"outro documento", v1, Confirmado(credito, [](auto& r) { r.Documento = QStringLiteral("100000000002"); }),
         false, outra},
        {"outro momento", v1, Confirmado(credito, [](auto& r) { r.DataDocumento = QStringLiteral("20260320101531"); }),
         false, outra},
        {"outra rede", v1, Confirmado(credito, [](auto& r) { r.Rede = QStringLiteral("CIELO"); }), false, outra},
        {"outro codigo", v1, Confirmado(credito, [](auto& r) { r.Autorizacao = QStringLiteral("AUT998"); }), false,
         outra},
        {"outro valor", v1, Confirmado(credito, [](auto& r) { r.Valor = QStringLiteral("99.99"); }), false, outra},
        {"sem bandeira", v1, Confirmado(credito, [](auto& r) { r.Bandeira.reset(); }), false, bandeira},
        {"bandeira desconhecida", v1, Confirmado(credito, [](auto& r) { r.Bandeira = QStringLiteral("98"); }), false,
         bandeira},
        {"bandeira de um digito", v1, Confirmado(credito, [](auto& r) { r.Bandeira = QStringLiteral("1"); }), false,
         bandeira},
        {"sem credenciadora em producao", v1, Confirmado(credito, nenhum), false, cnpj},
        {"cnpj invalido", v1, Confirmado(credito, [](auto& r) { r.CNPJ = QStringLiteral("01027058000192"); }), true,
         cnpj},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_RECUSA((void)DadosCartaoSiTefNFCe(c.venda, c.pagamento, c.homologacao), EVenda, c.recusa);
    }
    EXPECT_RECUSA((void)DadosCartaoSiTefNFCe(QStringLiteral("V2"), Confirmado(credito), false), EVenda,
                  "Identidade SiTef diverge do pagamento persistido");
}

// The typical sale of 15.50 paid by one integrated credit card group.
N::TNFe NotaComCartao(const char* cnpj, const char* autorizacao) {
    N::TNFe nfe;
    N::Teste::PreencherVendaTipica(nfe);
    nfe.pag.Clear();
    nfe.pag.vTroco = N::TDecimal();
    N::TpagCollectionItem& pag = nfe.pag.New();
    pag.tPag = N::fpCartaoCredito;
    pag.vPag = N::Teste::D("15.50");
    pag.tpIntegra = N::tiPagIntegrado;
    pag.CNPJ = QString::fromLatin1(cnpj);
    pag.tBand = N::bcVisa;
    pag.cAut = QString::fromLatin1(autorizacao);
    return nfe;
}

TEST(CartaoSiTefNFCe, ConferenciaECorrecaoDoXML) {
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const TDadosPedidoSiTef pedido = PedidoTeste(ConfiguracaoFixa(), "15.50");
    Vendas::TDadosVenda venda;
    venda.ID = QStringLiteral("V1");
    venda.Pagamentos = {Confirmado(pedido)};
    const Currency total = Vendas::Teste::M("15.50");

    N::TNFe nfe = NotaComCartao("11222333000181", "AUTXML");
    const QString resumo = QStringLiteral("XML: credenciadora 11222333000181, autorizacao AUTXML. SiTef confirmado: "
                                          "credenciadora 01027058000191, autorizacao AUT999, valor R$ 15,50.");
    EXPECT_EQ(ConferirPagamentoSiTefXML(nfe, venda, false, total), resumo);
    EXPECT_EQ(nfe.pag.Items(0).CNPJ, QStringLiteral("11222333000181")); // examined, not changed
    EXPECT_EQ(ConferirPagamentoSiTefXML(nfe, venda, true, total), resumo);
    EXPECT_EQ(nfe.pag.Items(0).CNPJ, QStringLiteral("01027058000191"));
    EXPECT_EQ(nfe.pag.Items(0).cAut, QStringLiteral("AUT999"));
    EXPECT_RECUSA((void)ConferirPagamentoSiTefXML(nfe, venda, true, total), EInvalidOpException,
                  "XML e SiTef ja correspondem. Confira o retorno da SEFAZ com o supervisor.");

    const char* vinculo = "Mais de um pagamento ou transacao ausente. Confira o vinculo com o supervisor.";
    const char* tipo = "Tipo, integracao, valor ou autorizacao nao comprovados na transacao SiTef.";
    struct TCaso {
        const char* nome;
        std::function<void(N::TNFe&, Vendas::TDadosVenda&)> mudar;
        const char* recusa;
    };
    const TCaso casos[] = {
        {"sem pagamento na venda", [](auto&, auto& v) { v.Pagamentos.clear(); }, vinculo},
        {"dois pagamentos na venda", [](auto&, auto& v) { v.Pagamentos.append(v.Pagamentos.first()); }, vinculo},
        {"dois grupos no XML",
         [](auto& n, auto&) {
             n.pag.Items(0).vPag = N::Teste::D("10.00");
             N::TpagCollectionItem& outro = n.pag.New();
             outro = n.pag.Items(0);
             outro.vPag = N::Teste::D("5.50");
         },
         vinculo},
        {"debito no XML", [](auto& n, auto&) { n.pag.Items(0).tPag = N::fpCartaoDebito; }, tipo},
        {"nao integrado", [](auto& n, auto&) { n.pag.Items(0).tpIntegra = N::tiPagNaoIntegrado; }, tipo},
        {"outra bandeira", [](auto& n, auto&) { n.pag.Items(0).tBand = N::bcMasterCard; },
         "Bandeira da transacao SiTef diverge da NFC-e original."},
        {"total divergente", [](auto& n, auto&) { n.Total.ICMSTot.vNF = N::Teste::D("15.40"); },
         "Total fiscal diverge da venda registrada; revise a origem sem alterar pagamentos"},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        N::TNFe n = NotaComCartao("11222333000181", "AUTXML");
        Vendas::TDadosVenda v = venda;
        c.mudar(n, v);
        const N::TNFe antes = n;
        EXPECT_RECUSA((void)ConferirPagamentoSiTefXML(n, v, true, total), EInvalidOpException, c.recusa);
        EXPECT_EQ(n.pag.Items(0).CNPJ, antes.pag.Items(0).CNPJ); // nothing written before every check passed
        EXPECT_EQ(n.pag.Items(0).cAut, antes.pag.Items(0).cAut);
    }
    // The payment's value against vPag rounded by ABNT NBR 5891: 15.505 is 15.50.
    N::TNFe arredondada = NotaComCartao("11222333000181", "AUTXML");
    arredondada.pag.Items(0).vPag = N::Teste::D("15.505");
    EXPECT_EQ(ConferirPagamentoSiTefXML(arredondada, venda, false, total), resumo);
}

} // namespace
} // namespace Kestro::PDV::TEF::Teste
