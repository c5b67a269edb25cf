/*
 * Exercises the origin import from the reading of the DAVs to the stored sale, over a real test
 * database, plus the batch assembly alone on in-memory data. The fixture's closures share one
 * command, one pending item reading and one sale, so a second import in a test meets the state
 * left by the first. Preparo builds the closures anew for each call, while FImportar is looked up
 * when an import runs; a test can therefore replace it to simulate a lost answer or a refusal.
 */
#include <gtest/gtest.h>

#include "checkout/origens/ImportacaoOrigemCheckout.h"
#include "foundation/core/Identificador.h"
#include "foundation/database/ErroBanco.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

using namespace Kestro::PDV::Vendas;
using namespace Kestro::PDV::Vendas::Teste;
using Kestro::Currency;

namespace {

// Two DAVs of customer 5 with 3 units of product 10 each, over the real store.
class ImportacaoOrigem : public FixtureVenda {
protected:
    // The base fixture must come first, because the statements below need its database and its
    // product rows.
    void SetUp() override {
        FixtureVenda::SetUp();
        Sql("insert into TB_CLIENTE (ID_CLIENTE, NOME, CPF_CNPJ) values (5, 'MARIA', '52998224725')");
        // A stock of 5 covers the 3 units of either DAV but not the 6 of both, so only a check
        // that adds up the whole batch can refuse.
        Sql("update TB_PRODUTO set QT_ESTOQUE = 5, PESADO = 'N', ALIQUOTA_TIPO = 'T', ALIQUOTA_VALOR = 17");
        for (int dav : {41, 42}) {
            Sql("insert into TB_DAV (ID_DAV, SITUACAO, ID_CLIENTE, ID_VENDEDOR) values (:D, 'L', 5, 9)", {{"D", dav}});
            Sql("insert into TB_DAV_ITEM (ID_DAV, ID_ITEM, ID_PRODUTO, QUANTIDADE, VL_UNITARIO) values (:D, 1, 10, 3, 10)",
                {{"D", dav}});
        }
        FVenda = Kestro::NovoIdentificador();
        FLoja.Servico->Abrir(FVenda, QStringLiteral("AB-") + FVenda, Terminal, Operador, 1);
    }

    // The closures capture the fixture, so the result must not outlive the test. Retomar,
    // AbrirVendaOrigem and Selecionar stay empty because VendaSelecionada always names the sale
    // opened in SetUp.
    TPreparoImportacaoOrigem Preparo(bool exigirSaldo) {
        TPreparoImportacaoOrigem p;
        p.Comando = &FComando;
        p.InclusaoPendente = &FInclusao;
        p.Tipo = QStringLiteral("DAV");
        p.CNPJEmpresa = QStringLiteral("12.345.678/0001-95");
        p.Ler = [this](const QString& tipo, int id, const TEnriquecerItemLoteOrigem& enriquecer) {
            return LerDocumentoOrigem(*FLeitura, [this]() -> Kestro::BancoDados::TConexao& { return *FLeitura; }, tipo,
                                      id, enriquecer);
        };
        // exigirSaldo is captured by value, since the closure runs after Preparo has returned. The
        // fiscal capture is a stub that writes the product number, {"p":10} for product 10, which
        // lets a test see that the captured text reached the sale. The empty last argument means
        // that no grid chooser is available.
        p.Enriquecer = [this, exigirSaldo](TItemVenda& item, TEstoqueImportacaoOrigem& estoque) {
            Kestro::BancoDados::TTransacao tx = FLeitura->IniciarTransacao();
            const auto produto = tx.ConsultarRegistro("select * from TB_PRODUTO where ID_PRODUTO = :P",
                                                      {{"P", item.IDProduto}});
            EnriquecerItemImportado(item, estoque, LerProdutoPedido(produto, item.IDProduto), exigirSaldo,
                                    [](int p, const QString&) { return QStringLiteral("{\"p\":%1}").arg(p); }, {});
        };
        p.Obter.VendaSelecionada = [this] { return FVenda; };
        p.Obter.Recuperar = [this](const QString& id) { return FLoja.Servico->Recuperar(id); };
        p.VerificarEstado = [] {};
        // FImportar is reached through the fixture at the moment of the call, so a replacement
        // made by a test is the one used. FMostrada receives the sale that would be shown.
        p.Confirmar = [this] {
            FComando.ProjetarImportacaoPendente(FImportar, FVenda, [this](const TDadosVenda& d) { FMostrada = d; });
        };
        return p;
    }

    QString FVenda;
    int FChaves = 0;
    // Counted keys make a repetition visible: a second IMP-1 is the same command again, while
    // IMP-2 would be a new one.
    TImportacaoOrigemCheckout FComando{[this] { return QStringLiteral("IMP-%1").arg(++FChaves); }};
    TInclusaoItemCheckout FInclusao{[] { return Kestro::NovoIdentificador(); }};
    TImportarOrigemCheckout FImportar = [this](const QString& v, const QString& k, int r, const TVinculosVenda& vi,
                                               const TConsumidorVenda& c, const QList<TItemVenda>& i) {
        return FLoja.Servico->ImportarOrigem(v, k, r, vi, c, i);
    };
    TDadosVenda FMostrada;
};

} // namespace

// Each DAV alone would pass with 3 of 5 units; together they ask for 6 and the refusal names that
// total.
TEST_F(ImportacaoOrigem, DoisDAVsDoMesmoProdutoContamUmaVezContraOEstoque) {
    EXPECT_RECUSA(PrepararImportacaoOrigem(Preparo(true), {41, 42}), EVenda,
                  "Estoque insuficiente para o produto 10 no pedido. Total solicitado 6, disponível 5. Ajuste a "
                  "quantidade no pedido ou confira o estoque na retaguarda.");
    // A refusal must not leave a command pending, or the next import would only try to confirm it.
    EXPECT_FALSE(FComando.Pendente());
    PrepararImportacaoOrigem(Preparo(false), {41, 42});
    EXPECT_FALSE(FComando.Pendente());
    ASSERT_EQ(FMostrada.Itens.size(), 2);
    // The first DAV chosen becomes the main link and the others go to the additional list, in that
    // order.
    EXPECT_EQ(FMostrada.Vinculos.DAV, 41);
    EXPECT_EQ(FMostrada.Vinculos.DAVsAdicionais, QList<int32_t>{42});
    EXPECT_EQ(FMostrada.Vinculos.Vendedor, 9);
    EXPECT_EQ(FMostrada.Consumidor.IDCliente, 5);
    // The DAV items were inserted without a tax rate, so 17 can only come from the product row.
    EXPECT_EQ(FMostrada.Itens[0].AliquotaValor, Currency::FromInt(17));
    EXPECT_EQ(FMostrada.Itens[0].DadosFiscais, QStringLiteral("{\"p\":10}"));
    // The same DAV again is refused by its items.
    EXPECT_RECUSA(PrepararImportacaoOrigem(Preparo(false), {42}), EVenda,
                  "DAV ja importado nesta venda; use os itens gravados");
}

// Follows one import through an uncertain failure and its repetition. The first action stores the
// import under IMP-1 and then fails; the second finds it pending, sends IMP-1 again and succeeds
// without going through the selection.
TEST_F(ImportacaoOrigem, ResultadoIncertoFicaPendenteERepeteAMesmaChave) {
    int chamadas = 0;
    QStringList chaves;
    // The copy is needed because the new closure calls the real import; calling FImportar itself
    // from there would recurse without end.
    const TImportarOrigemCheckout real = FImportar;
    FImportar = [&](const QString& v, const QString& k, int r, const TVinculosVenda& vi, const TConsumidorVenda& c,
                    const QList<TItemVenda>& i) {
        chaves << k;
        // The real import runs before the exception, so the database already holds the item when
        // the caller sees a failure.
        const TDadosVenda d = real(v, k, r, vi, c, i);
        if (++chamadas == 1) throw Kestro::Exception("conexao perdida");  // committed, answer lost
        return d;
    };
    bool executando = false;
    QStringList erros;
    const auto acao = [&] {
        ExecutarImportacaoOrigemCheckout(
            &FComando, Preparo(false).Confirmar, [] {}, [&] { PrepararImportacaoOrigem(Preparo(false), {41}); },
            [&](const QString& m) { erros << m; }, [] {}, executando);
    };
    acao();
    EXPECT_EQ(erros, QStringList{QStringLiteral("conexao perdida")});
    EXPECT_TRUE(FComando.Pendente());
    acao();  // only confirms the pending import
    EXPECT_EQ(chaves, (QStringList{QStringLiteral("IMP-1"), QStringLiteral("IMP-1")}));
    EXPECT_FALSE(FComando.Pendente());
    // One item, not two: the store recognised the repeated key and did not add the DAV again.
    EXPECT_EQ(FLoja.Servico->Recuperar(FVenda).Itens.size(), 1);
    EXPECT_FALSE(executando);

    // A rule refusal clears it.
    FImportar = [](const QString&, const QString&, int, const TVinculosVenda&, const TConsumidorVenda&,
                   const QList<TItemVenda>&) -> TDadosVenda { throw EVenda(QStringLiteral("recusada")); };
    // EVenda is a definite refusal, unlike the plain exception above, so nothing remains to be
    // confirmed.
    EXPECT_RECUSA(PrepararImportacaoOrigem(Preparo(false), {42}), EVenda, "recusada");
    EXPECT_FALSE(FComando.Pendente());
}

// The window's refresh after an import reads the database: when it fails
// (here after the import itself failed outside the sale's rules) its
// failure travels as any other and the program goes on; the command is free.
TEST_F(ImportacaoOrigem, FalhaDaAtualizacaoDepoisDaImportacaoNaoEncerraOPrograma) {
    bool executando = false;
    int atualizacoes = 0;
    const auto atualizar = [&] {
        ++atualizacoes;
        throw Kestro::BancoDados::EBancoDados(Kestro::BancoDados::TTipoErroBanco::FalhaConexao,
                                              QStringLiteral("conexao perdida"));
    };
    // Both the import and the refresh fail here; the refresh's exception is the one that must come
    // out.
    EXPECT_THROW(ExecutarImportacaoOrigemCheckout(
                     &FComando, [] {}, [] {}, [] { throw std::runtime_error("falha fora das regras"); },
                     [](const QString&) {}, atualizar, executando),
                 Kestro::BancoDados::EBancoDados);
    EXPECT_THROW(ExecutarImportacaoOrigemCheckout(
                     &FComando, [] {}, [] {}, [] {}, [](const QString&) {}, atualizar, executando),
                 Kestro::BancoDados::EBancoDados);
    EXPECT_EQ(atualizacoes, 2);
    // The flag has to be released even though an exception left the function, since an action that
    // finds it set does nothing.
    EXPECT_FALSE(executando);
}

// The pending reading belongs to the sale opened in SetUp, which is still open, so the import has
// to stop before reading any DAV into it.
TEST_F(ImportacaoOrigem, LeituraPendenteDeVendaAbertaBloqueia) {
    TItemVenda item = ItemFiscal(QStringLiteral("I1"), "1", "10");
    FInclusao.Preparar(FVenda, QStringLiteral("10"), item);
    EXPECT_RECUSA(PrepararImportacaoOrigem(Preparo(false), {41}), EConflitoVenda,
                  "Existe uma leitura de produto pendente. Retome a venda a que ela pertence e repita a leitura do "
                  "produto pendente. O DAV ou a pré-venda ainda não foi importado; tente importar novamente depois que "
                  "o item aparecer no cupom.");
    // The reading is still pending, yet an empty choice gets its own message, so that test comes
    // before the one for the pending reading.
    EXPECT_RECUSA(PrepararImportacaoOrigem(Preparo(false), {}), EVenda, "Selecione uma origem para importar");
}

// The document number and the company's CNPJ differ only in punctuation and must compare as equal;
// a pre-sale made out to the store itself then leaves the sale without a consumer.
TEST(LoteImportacaoOrigem, PreVendaDaPropriaEmpresaDeixaVendaSemConsumidor) {
    TDadosVenda venda;
    venda.ID = QStringLiteral("V");
    // The returned document has no items, which is why an empty enrichment closure is enough
    // below.
    const auto ler = [](const QString& tipo, int id, const TEnriquecerItemLoteOrigem&) {
        TDocumentoOrigemComercial d;
        d.Tipo = tipo;
        d.ID = id;
        d.Consumidor.Nome = QStringLiteral("LOJA");
        d.Consumidor.Documento = QStringLiteral("12345678000195");
        return d;
    };
    const TLoteImportacaoOrigem lote =
        MontarLoteImportacaoOrigem(venda, QStringLiteral("PREVENDA"), {7}, ler, {}, QStringLiteral("12.345.678/0001-95"));
    EXPECT_EQ(lote.Vinculos.PreVenda, 7);
    EXPECT_EQ(lote.Consumidor, TConsumidorVenda());
    // The sale now holds pre-sale 6, so asking for 7 must be refused instead of replacing the
    // link.
    venda.Vinculos.PreVenda = 6;
    EXPECT_RECUSA((void)MontarLoteImportacaoOrigem(venda, QStringLiteral("PREVENDA"), {7}, ler, {}, {}), EVenda,
                  "Venda ja vinculada a outra pre-venda");
}
