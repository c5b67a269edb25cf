// The non-fiscal sale receipt: the tag text the receipt printer receives
// (tag translation off on a file port) against a golden buffer, the cases
// that change its lines, and the Epson bytes on a loopback printer.
#include <gtest/gtest.h>

#include <QFile>

#include "printing/PosPrinter.h"
#include "printing/fiscal/ImpressoNFeNaoFiscal.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/printing/PerifericoTeste.h"
#include "testsupport/sale/VendaTesteUtil.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using namespace Vendas;
using Vendas::Teste::Aprovar;
using Vendas::Teste::Item;
using Vendas::Teste::M;
using Vendas::Teste::Pagamento;
using Vendas::Teste::VendaVazia;

Infraestrutura::TEmitenteNFCe Emitente() {
    Infraestrutura::TEmitenteNFCe e;
    e.CNPJ = QStringLiteral("11222333000181");
    e.IE = QStringLiteral("111111111111");
    e.RazaoSocial = QStringLiteral("EMPRESA TESTE LTDA");
    e.Fantasia = QStringLiteral("MERCADO TESTE");
    e.Telefone = QStringLiteral("1133334444");
    e.CEP = 1001000;
    e.Logradouro = QStringLiteral("RUA DAS FLORES");
    e.Numero = QStringLiteral("100");
    e.Complemento = QStringLiteral("LOJA 2");
    e.Bairro = QStringLiteral("CENTRO");
    e.CodigoMunicipio = 3550308;
    e.Municipio = QStringLiteral("SAO PAULO");
    e.UF = QStringLiteral("SP");
    e.CRT = 1;
    return e;
}

// A concluded sale: coffee with a discount, a product whose name is a
// printer tag, a cancelled item, a two-line description with a surcharge;
// cash with change, a manual credit card, and a method named with tags.
TDadosVenda Venda(TFinalidadeVenda finalidade, bool cancelar = false) {
    TDadosVenda d = VendaVazia(QStringLiteral("2F1C9A40-1B7E-4C55-9D3A-6E2B8F0A7C11"));
    d.Finalidade = finalidade;
    TVenda v(d);
    TItemVenda cafe = Item(QStringLiteral("I1"), "1", "10.00", 1001);
    cafe.Descricao = QStringLiteral("CAFE TORRADO 500G");
    v.AdicionarItem(cafe);
    v.DefinirAjusteItem(QStringLiteral("I1"), M("1.00"), {});
    TItemVenda gaveta = Item(QStringLiteral("I2"), "2", "2.75", 2002);
    gaveta.Descricao = QStringLiteral("PAO </abre_gaveta>FRANCES");
    v.AdicionarItem(gaveta);
    v.AdicionarItem(Item(QStringLiteral("I3"), "1", "99.00", 3003));
    v.CancelarItem(QStringLiteral("I3"));
    TItemVenda queijo = Item(QStringLiteral("I4"), "0.5", "40.00", 4004);
    queijo.Descricao = QStringLiteral("QUEIJO MINAS\r\nFRESCAL KG");
    queijo.Unidade = QStringLiteral(" KG ");
    v.AdicionarItem(queijo);
    v.DefinirAjusteItem(QStringLiteral("I4"), {}, M("0.50"));
    v.IniciarPagamentos();
    Aprovar(v, Pagamento(QStringLiteral("P1"), TMeioPagamentoVenda::mpCreditoManual, "10.00", 3));
    Aprovar(v, Pagamento(QStringLiteral("P2"), TMeioPagamentoVenda::mpPOS, "5.00", 7));
    Aprovar(v, Pagamento(QStringLiteral("P3"), TMeioPagamentoVenda::mpDinheiro, "25.00", 1));
    if (finalidade == TFinalidadeVenda::fvNaoFiscal)
        v.ConcluirNaoFiscal();
    else
        v.Concluir(true);
    TDadosVenda r = v.Dados();
    if (cancelar) r.Estado = TEstadoVenda::evCancelada;
    return r;
}

QString Finalizadora(int id) {
    switch (id) {
    case 1: return QStringLiteral("DINHEIRO");
    case 3: return QStringLiteral("<b>CARTAO</b> CREDITO\r\nLOJA");
    default: return {};
    }
}

class ComprovanteNaoFiscal : public ::testing::Test {
protected:
    void SetUp() override {
        FPasta = Kestro::Teste::NovaPastaTemporaria();
        FImpressora.SetModelo(Impressao::ppEscPosEpson);
        FImpressora.SetPorta(QStringLiteral("FILE:") + FPasta + QStringLiteral("/saida.txt"));
        FImpressora.ControlePorta = true;
        FImpressora.SetTraduzirTags(false);
        FImpressora.PaginaDeCodigo = Impressao::pcUTF8;
    }
    QString Imprimir(const TDadosVenda& venda, int cupom = 45) {
        QFile::remove(FPasta + QStringLiteral("/saida.txt"));
        TImpressoNFeNaoFiscal::ImprimirVendaRetaguarda(venda, Emitente(), FImpressora, cupom, Finalizadora);
        QFile f(FPasta + QStringLiteral("/saida.txt"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        // Each transmission opens with the model's initialisation (ESC 2).
        return QString::fromUtf8(f.readAll().replace("\x1b\x32", ""));
    }

    QString FPasta;
    Impressao::TKacPosPrinter FImpressora;
};

TEST_F(ComprovanteNaoFiscal, VendaNaoFiscalIgualAoGolden) {
    const QString texto = Imprimir(Venda(TFinalidadeVenda::fvNaoFiscal));
    const QString arquivo = Kestro::Teste::PastaFontes() + QStringLiteral("/printing/fiscal/tests/golden/"
                                                                          "comprovante-nao-fiscal.txt");
    if (qEnvironmentVariableIntValue("KESTRO_ATUALIZAR_GOLDEN") == 1) {
        QFile g(arquivo);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write(texto.toUtf8());
    }
    QFile g(arquivo);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly)) << arquivo.toStdString();
    EXPECT_EQ(texto.toStdString(), QString::fromUtf8(g.readAll()).toStdString());
    EXPECT_EQ(texto.count(QStringLiteral("NAO E DOCUMENTO FISCAL")), 2);
    EXPECT_FALSE(texto.contains(QStringLiteral("abre_gaveta>")));
    EXPECT_FALSE(texto.contains(QStringLiteral("<b>")));
    EXPECT_TRUE(texto.endsWith(QStringLiteral("\n</corte>")));
}

TEST_F(ComprovanteNaoFiscal, LinhasQueMudamComAVenda) {
    // Cancelled: the mark closes the information block.
    QString texto = Imprimir(Venda(TFinalidadeVenda::fvNaoFiscal, true));
    EXPECT_TRUE(texto.contains(QStringLiteral("Terminal: 3\nVENDA CANCELADA\n---")));
    // The cancelled item is left out and the numbers stay consecutive.
    EXPECT_TRUE(texto.contains(QStringLiteral("</ae><c>003 7894004 QUEIJO")));
    EXPECT_FALSE(texto.contains(QStringLiteral("7893003")));
    // The method the lookup does not know prints its identifier.
    EXPECT_TRUE(texto.contains(QStringLiteral("<c>Finalizadora 7 ")));
    // Its angle brackets removed, its line break a blank.
    EXPECT_TRUE(texto.contains(QStringLiteral("<c>bCARTAO/b CREDITO  LOJA ")));

    // Issued by the back office: standard descriptions, card through POS as "Cartao".
    texto = Imprimir(Venda(TFinalidadeVenda::fvNFCe), 0);
    EXPECT_TRUE(texto.contains(QStringLiteral("<c>Cartão de Crédito ")));
    EXPECT_TRUE(texto.contains(QStringLiteral("<c>Cartao ")));
    EXPECT_TRUE(texto.contains(QStringLiteral("<c>Dinheiro ")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Venda: 2F1C9A40-1B7E-4C55-9D3A-6E2B8F0A7C11\nEmissao fiscal pela "
                                              "retaguarda\n")));

    // No discount: no "Desconto" line.
    TDadosVenda simples = VendaVazia();
    simples.Finalidade = TFinalidadeVenda::fvNaoFiscal;
    TVenda v(simples);
    v.AdicionarItem(Item(QStringLiteral("I1"), "1", "3.00"));
    v.IniciarPagamentos();
    Aprovar(v, Pagamento(QStringLiteral("P1"), TMeioPagamentoVenda::mpDinheiro, "3.00"));
    v.ConcluirNaoFiscal();
    texto = Imprimir(v.Dados());
    EXPECT_FALSE(texto.contains(QStringLiteral("Desconto")));
    EXPECT_FALSE(texto.contains(QStringLiteral("Acréscimo")));
    EXPECT_FALSE(texto.contains(QStringLiteral("Troco")));

    EXPECT_RECUSA(Imprimir(Venda(TFinalidadeVenda::fvNaoFiscal), 0), EVenda,
                  "Numero do cupom nao fiscal nao encontrado");
    Infraestrutura::TEmitenteNFCe crt5 = Emitente();
    crt5.CRT = 5;
    NFe::TNFe nota;
    EXPECT_RECUSA(
        TImpressoNFeNaoFiscal::MontarComprovanteRetaguarda(nota, Venda(TFinalidadeVenda::fvNaoFiscal), crt5, 1),
        EArgumentException, "CRT nao suportado");
}

TEST(ComprovanteNaoFiscalEpson, DadosNaoViramComandos) {
    Impressao::Teste::TImpressoraTcpTeste periferico;
    Impressao::TKacPosPrinter impressora;
    impressora.SetModelo(Impressao::ppEscPosEpson);
    impressora.SetPorta(periferico.Porta());
    impressora.ControlePorta = true;
    TImpressoNFeNaoFiscal::ImprimirVendaRetaguarda(Venda(TFinalidadeVenda::fvNaoFiscal), Emitente(), impressora, 45,
                                                   Finalizadora);
    ASSERT_TRUE(periferico.AguardarSilencio());
    const QByteArray r = periferico.Recebido();
    // The product named "</abre_gaveta>" opened no drawer; one cut, at the end.
    EXPECT_FALSE(r.contains(Impressao::Teste::Hex("1B 70")));
    EXPECT_EQ(r.count(Impressao::Teste::Hex("1D 56 00")), 1);
    EXPECT_TRUE(r.endsWith(Impressao::Teste::Hex("1D 56 00")));
    EXPECT_TRUE(r.contains("PAO /abre_gavetaFRANCES"));
    // "NAO E DOCUMENTO FISCAL" in expanded type (ESC ! with bit 5).
    EXPECT_TRUE(r.contains("NAO E DOCUMENTO FISCAL"));
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
