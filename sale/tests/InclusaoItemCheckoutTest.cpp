/*
 * Drives the checkout's reading loop through lost answers, refusals and a change of sale, and
 * checks that one reading never becomes two items. A reading is first prepared under a command
 * key, then sent, then projected; until its answer arrives it stays pending, and the next reading
 * has to settle it before selling. The fixture joins the loop to the service through three
 * callbacks, and the in-memory store can commit a write and still report a lost connection.
 */
#include <gtest/gtest.h>

#include <memory>

#include "sale/InclusaoItemCheckout.h"
#include "sale/ServicoVendas.h"
#include "testsupport/sale/ArmazenamentoVendaMemoria.h"
#include "testsupport/sale/VendaTesteUtil.h"

using namespace Kestro::PDV::Vendas;
using namespace Kestro::PDV::Vendas::Teste;

namespace {

// The checkout's reading loop over the real command service and an
// in-memory store that can lose the answer of a committed write.
class InclusaoItemCheckoutTest : public ::testing::Test {
protected:
    // Declared before the service because members are built in declaration order and the service
    // takes this pointer. The test keeps its own share so it can make the store lose answers.
    std::shared_ptr<TArmazenamentoVendaMemoria> Loja = std::make_shared<TArmazenamentoVendaMemoria>();
    TServicoVendas Servico{Loja, [] { return Momento(); }};
    std::unique_ptr<TInclusaoItemCheckout> Inclusao;  // created on the first inclusion
    QString Selecionada = QStringLiteral("V1");
    QList<TItemVenda> Projetados;
    int Chaves = 0;

    // The pending key travels as the command, which lets the service recognise a repeated send.
    // When the answer is lost the exception leaves before dados is assigned.
    TAdicionarItemCheckout Adicionar = [this](const QString& venda, const QString& comando, TDadosVenda& dados,
                                              const TItemVenda& item) {
        dados = Servico.AdicionarItem(venda, comando, item);
    };
    TProjetarInclusaoCheckout Projetar = [this](const TDadosVenda&, const TItemVenda& item) {
        Projetados.append(item);
    };
    // Lets the loop ask whether the sale that owns a pending inclusion can still receive it.
    TRecuperarEstadoVenda Estado = [this](const QString& venda) { return Servico.Recuperar(venda).Estado; };

    void SetUp() override { Servico.Abrir("V1", "AB-V1", 3, 7, 1); }

    // One typed line; true when it was sold as a new reading.
    bool Ler(const QString& linha, const TItemVenda& item) {
        QString entrada;
        // Dereferences Inclusao, which is null until the first reading, so IniciarLeitura must not
        // call this when it was given a null pointer.
        const auto confirmar = [this] { Inclusao->ProjetarInclusaoPendente(Adicionar, Projetar); };
        // False means that the line was the repetition of a pending reading, already settled by
        // confirmar. Going on would sell it a second time.
        if (!TInclusaoItemCheckout::IniciarLeitura(Inclusao.get(), [this] { return Selecionada; }, {}, entrada,
                                                   confirmar, Estado, true, Currency(), linha))
            return false;
        if (!Inclusao)
            Inclusao = std::make_unique<TInclusaoItemCheckout>([this] { return QStringLiteral("CMD-%1").arg(++Chaves); });
        // Preparing comes before sending so that the key and item are already held if the send
        // throws. The next reading can then repeat the same command.
        Inclusao->Preparar(Selecionada, entrada, item);
        Inclusao->ProjetarInclusaoPendente(Adicionar, Projetar);
        return true;
    }

    // The item goes out without an ID; the command key supplies it.
    static TItemVenda SemId(const char* quantidade) {
        TItemVenda i = Item(QString(), quantidade, "4.50");
        return i;
    }
};

} // namespace

TEST_F(InclusaoItemCheckoutTest, RespostaPerdidaEMesmaLeituraIncluemUmItem) {
    Loja->PerderRespostas(1);
    // The store commits the item and then loses the answer, so the caller sees a failure although
    // the item exists.
    EXPECT_THROW(Ler("3*789", SemId("3")), EConexaoPerdida);
    ASSERT_TRUE(Inclusao->Pendente());
    EXPECT_EQ(Servico.Recuperar("V1").Itens.size(), 1);  // it did commit

    // The same line is taken as a retry: CMD-1 is sent again, the service adds nothing, and the
    // item is projected now for the first time.
    EXPECT_FALSE(Ler("3*789", SemId("3")));
    const TDadosVenda d = Servico.Recuperar("V1");
    ASSERT_EQ(d.Itens.size(), 1);
    EXPECT_EQ(d.Itens[0].ID, QStringLiteral("CMD-1"));  // the key became the item ID
    ASSERT_EQ(Projetados.size(), 1);
    EXPECT_EQ(Projetados[0].ID, QStringLiteral("CMD-1"));
    EXPECT_FALSE(Inclusao->Pendente());
    // A second key here would mean that the retry was treated as a new sale.
    EXPECT_EQ(Chaves, 1);
}

TEST_F(InclusaoItemCheckoutTest, OutraLeituraConfirmaAPendenteAntesDeVender) {
    Loja->PerderRespostas(1);
    EXPECT_THROW(Ler("789", SemId("1")), EConexaoPerdida);
    // A different line settles the pending one first, then sells its own item. That gives
    // quantities 1 and 2, in the order they were read.
    EXPECT_TRUE(Ler("2*789", SemId("2")));
    const TDadosVenda d = Servico.Recuperar("V1");
    ASSERT_EQ(d.Itens.size(), 2);
    EXPECT_EQ(d.Itens[0].Quantidade, M("1"));
    EXPECT_EQ(d.Itens[1].Quantidade, M("2"));
    EXPECT_EQ(Projetados.size(), 2);
}

TEST_F(InclusaoItemCheckoutTest, PendenciaDeOutraVendaAbertaBloqueiaAteEncerrar) {
    Loja->PerderRespostas(1);
    EXPECT_THROW(Ler("789", SemId("1")), EConexaoPerdida);
    Servico.Abrir("V2", "AB-V2", 4, 7, 1);
    // V1 stays open with its inclusion unsettled while the operator moves to V2. The reading must
    // be refused without touching V2.
    Selecionada = "V2";
    EXPECT_RECUSA(Ler("789", SemId("1")), EConflitoVenda,
                  "Há uma inclusão anterior pendente em outra venda. Para continuar, retome essa venda e repita a "
                  "leitura do produto pendente. A leitura atual não foi registrada; depois de resolver a pendência, "
                  "digite-a novamente.");
    EXPECT_TRUE(Servico.Recuperar("V2").Itens.isEmpty());

    Servico.Cancelar("V1", "CANC", 7, "troca de caixa");
    EXPECT_TRUE(Ler("789", SemId("1")));  // the pending one can no longer apply
    EXPECT_EQ(Servico.Recuperar("V2").Itens.size(), 1);
    // The item committed before the lost answer is still in V1: cancelling the sale does not
    // remove it, and the dropped inclusion is not sent again.
    EXPECT_EQ(Servico.Recuperar("V1").Itens.size(), 1);
}

TEST_F(InclusaoItemCheckoutTest, RecusaDaRegraNaoDeixaPendencia) {
    TItemVenda servico = SemId("1");
    servico.AliquotaTipo = "SN";
    EXPECT_RECUSA(Ler("555", servico), EVenda, "NFC-e nao admite item de servico");
    // A refused rule is a definite answer, unlike a lost connection, so nothing stays pending and
    // the next reading goes ahead.
    EXPECT_FALSE(Inclusao->Pendente());
    EXPECT_TRUE(Ler("555", SemId("1")));
    EXPECT_EQ(Servico.Recuperar("V1").Itens.size(), 1);
}

TEST_F(InclusaoItemCheckoutTest, ChamadasForaDaOrdem) {
    EXPECT_THROW(TInclusaoItemCheckout(nullptr), Kestro::EArgumentNilException);
    TInclusaoItemCheckout semChave([] { return QString(); });
    EXPECT_RECUSA(semChave.Preparar("V1", "1:1:0:True", SemId("1")), Kestro::EInvalidOpException,
                  "Identidade do comando ausente");
    EXPECT_FALSE(semChave.Pendente());

    TInclusaoItemCheckout inc([] { return QStringLiteral("K"); });
    EXPECT_RECUSA(inc.Preparar("", "e", SemId("1")), Kestro::EArgumentException, "Venda e entrada obrigatorias");
    TItemVenda grade = SemId("2");
    grade.Grade = {{1, M("1")}};
    // The grid holds 1 of 2 units. The refusal comes before the item is kept, which is why the
    // next Preparar succeeds.
    EXPECT_RECUSA(inc.Preparar("V1", "e", grade), EVenda, "Soma da grade difere da quantidade do item");
    inc.Preparar("V1", "e", SemId("1"));
    // Even the same sale and entry cannot be prepared twice; a pending inclusion must be executed
    // or discarded first.
    EXPECT_RECUSA(inc.Preparar("V1", "e", SemId("1")), EConflitoVenda,
                  "Confirme a inclusao anterior antes de iniciar outra");
    TDadosVenda d;
    EXPECT_RECUSA(inc.Executar(Adicionar, "V1", d, "outra"), EConflitoVenda,
                  "Há uma inclusão anterior aguardando confirmação. Retome a mesma venda e repita a leitura do "
                  "produto pendente; depois repita a nova leitura. Não tente incluir outro produto antes de "
                  "confirmar o anterior.");
    EXPECT_RECUSA(inc.Executar({}, "V1", d, "e"), Kestro::EArgumentNilException, "Servico");
    // Neither a wrong entry nor an absent service discards the pending inclusion.
    EXPECT_TRUE(inc.Pendente());
    // Discarding is tied to the sale: V2 leaves the inclusion of V1 alone.
    TInclusaoItemCheckout::DescartarPendenciaVenda(&inc, "V2");
    EXPECT_TRUE(inc.Pendente());
    TInclusaoItemCheckout::DescartarPendenciaVenda(&inc, "V1");
    EXPECT_FALSE(inc.Pendente());
    TInclusaoItemCheckout::DescartarPendenciaVenda(nullptr, "V1");

    // Starts filled to show that a refused reading clears the entry, so no old value is left for
    // the caller.
    QString entrada = "x";
    Selecionada.clear();
    EXPECT_RECUSA((void)TInclusaoItemCheckout::IniciarLeitura(nullptr, [this] { return Selecionada; }, {}, entrada,
                                                              {}, Estado, true, Currency(), "789"),
                  EVenda, "Selecione uma venda persistida para incluir produtos");
    EXPECT_TRUE(entrada.isEmpty());
}

TEST(InclusaoItemCheckout, ChaveDaEntrada) {
    // The first number is the length of the line, 5 for "3*789", so a colon typed in the line
    // cannot be confused with a separator.
    EXPECT_EQ(ChaveEntradaLeitura("3*789", true, Currency()), QStringLiteral("5:3*789:0:True"));
    EXPECT_EQ(ChaveEntradaLeitura("789", false, M("2.50")), QStringLiteral("3:789:2.5:False"));
}

TEST(InclusaoItemCheckout, RepetirLeitura) {
    int lidas = 0;
    // Zero is a valid count that reads nothing; a negative, non-numeric or empty count is refused.
    RepetirLeitura("0", [&] { ++lidas; });
    EXPECT_EQ(lidas, 0);
    RepetirLeitura("3", [&] { ++lidas; });
    EXPECT_EQ(lidas, 3);
    for (const char* ruim : {"-1", "abc", ""})
        EXPECT_RECUSA(RepetirLeitura(ruim, [] {}), Kestro::Exception, "Quantidade de vezes a repetir inválida!");
    lidas = 0;
    // The failure in the second reading stops the loop, so the remaining three do not run.
    EXPECT_THROW(RepetirLeitura("5", [&] { if (++lidas == 2) throw EVenda("parou"); }), EVenda);
    EXPECT_EQ(lidas, 2);
}

TEST(InclusaoItemCheckout, ExecutarReportandoFalha) {
    QStringList reportadas;
    const auto reportar = [&](const QString& m) { reportadas.append(m); };
    ExecutarReportandoFalha([] { throw EVenda("Venda nao esta em edicao"); }, reportar);
    ExecutarReportandoFalha([] {}, reportar);
    EXPECT_EQ(reportadas, QStringList{"Venda nao esta em edicao"});
    // Sale errors are reported and absorbed, but an abort and a foreign exception pass through
    // unreported, so the count stays at one.
    EXPECT_THROW(ExecutarReportandoFalha([] { throw Kestro::EAbort("OPERATION ABORTED"); }, reportar), Kestro::EAbort);
    EXPECT_THROW(ExecutarReportandoFalha([] { throw std::runtime_error("outro"); }, reportar), std::runtime_error);
    EXPECT_EQ(reportadas.size(), 1);
}
