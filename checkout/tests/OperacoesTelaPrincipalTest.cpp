/*
 * Checks, without building a window, the rule that decides whether product images can be shown and
 * the default state of the records handed to the checkout window. The rule runs over a table of
 * inputs; the records are just default-constructed, copied and read, so no operation stored in
 * them is called.
 */
#include <gtest/gtest.h>

#include "checkout/OperacoesTelaPrincipal.h"

using namespace Kestro::PDV::Apresentacao;

TEST(ImagemProdutoDisponivel, ExigeAsDuasOpcoesEEnderecoECaminhoNaoEmBranco) {
    struct Caso {
        bool imagem, retaguarda;
        const char* ip;
        const char* caminho;
        bool esperado;
    };
    // Each of the four rows after the first breaks one condition of the first row, so its false
    // result has a single cause. The blank strings hold spaces and a tab, which a plain test for
    // emptiness would let through.
    const Caso casos[] = {
        {true, true, "10.0.0.5", "/dados/RETAGUARDA.FDB", true},
        {false, true, "10.0.0.5", "/dados/RETAGUARDA.FDB", false},
        {true, false, "10.0.0.5", "/dados/RETAGUARDA.FDB", false},
        {true, true, "   ", "/dados/RETAGUARDA.FDB", false},
        {true, true, "10.0.0.5", " \t", false},
        {true, true, "", "", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(
            ImagemProdutoDisponivel(c.imagem, c.retaguarda, QString::fromLatin1(c.ip), QString::fromLatin1(c.caminho)),
            c.esperado)
            << c.imagem << c.retaguarda << " [" << c.ip << "] [" << c.caminho << "]";
}

// The composition copies the records into the window: every one of them must
// be a plain value even where it only names another area's types.
TEST(OperacoesTelaPrincipal, RegistrosSaoValoresCopiaveisComCamposVazios) {
    // A const object without an initializer compiles only if its type gives every field a default,
    // so these declarations already check part of the rule.
    const TEstadoVCLTelaPrincipal estado;
    const TRelogioTelaPrincipal relogio;
    const TConfiguracaoIntegracaoTela integracao;
    const TConfiguracaoTerminalTela terminal;
    const TOperacoesCaixaTela caixa;
    const TOperacoesTerminalTela operacoesTerminal;
    const TOperacoesDocumentosTela documentos;
    const TOperacoesFinanceiroTela financeiro;
    const TOperacoesEdicaoVendaTela edicao;
    const TOperacoesCatalogoTela catalogo;
    const TOperacoesDadosTela dados;
    const TOperacoesBalancaTela balanca;
    const TOperacoesFiscalTelaPrincipal fiscal;
    const TOperacoesTEFTelaPrincipal tef;
    const TDependenciasRetaguardaTela retaguarda;
    // Taking a const record by value forces its copy constructor, so a move-only field would stop
    // this test from compiling.
    auto copia = [](auto registro) { return registro; };
    EXPECT_FALSE(copia(estado).FormularioAtivo);
    EXPECT_FALSE(copia(relogio).Agora);
    EXPECT_FALSE(copia(integracao).UsaREST);
    EXPECT_FALSE(copia(terminal).Numero);
    EXPECT_FALSE(copia(caixa).ProcessarVirada);
    EXPECT_FALSE(copia(operacoesTerminal).LimparDiretorio);
    EXPECT_FALSE(copia(documentos).GerarSped);
    EXPECT_FALSE(copia(financeiro).MostrarPagamento);
    EXPECT_FALSE(copia(edicao).AdicionarItem);
    EXPECT_FALSE(copia(catalogo).CriarBuscaProduto);
    // Unlike the other records, this one is checked for a default that is true.
    EXPECT_TRUE(copia(dados).EstiloCancelado.Riscado);
    EXPECT_FALSE(copia(balanca).LerEtiqueta);
    EXPECT_FALSE(copia(fiscal).ResumoFila);
    EXPECT_FALSE(copia(tef).ConsultarPendencia);
    EXPECT_FALSE(copia(retaguarda).LerEstado);
}
