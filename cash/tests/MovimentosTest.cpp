// The rules of a cash request, its lines, their financial origin and the
// customer-receipt context: pure values, no database.
#include <gtest/gtest.h>

#include <functional>

#include "cash/Movimentos.h"
#include "cash/tests/CaixaTeste.h"
#include "payments/Intermediadores.h"
#include "sale/Valores.h"

namespace Kestro::PDV::Caixa::Teste {
namespace {

// A withdrawal that passes every rule, with two different forms adding up to 15.50. The tests
// start from it and break one thing at a time, so a refusal can be traced to that change. The ID
// has 36 characters, and one more is already refused.
TPedidoOperacaoCaixa Valido() {
    TPedidoOperacaoCaixa p;
    p.ID = QStringLiteral("0B8E5C9A-1D2E-4F60-8A7B-9C0D1E2F3A4B");
    p.Chave = QStringLiteral("SANGRIA-1");
    p.Terminal = 3;
    p.Operador = 7;
    p.Tipo = TTipoOperacaoCaixa::ocSangria;
    p.Linhas = {{1, QStringLiteral("DINHEIRO"), C("10.50"), {}}, {2, QStringLiteral("CHEQUE"), C("5"), {}}};
    return p;
}

// An identity complete enough to be accepted for a manual PIX. The same value is refused for cash,
// so the refusal there is about the kind of payment and not the data.
TIdentidadeIntermediadorPagamento Intermediador() {
    return {QStringLiteral("PIX1"), QStringLiteral("Banco Pix"), QStringLiteral("11222333000181"),
            QStringLiteral("LOJA-9"), 1};
}

// Customer 42 with titles 5 and 7. The receipt text includes carriage return, line feed and tab on
// purpose: these are allowed, unlike other control characters.
TContextoRecebimentoCliente Contexto() {
    return {42, {5, 7}, QStringLiteral("RECEBIMENTO\r\n\tTitulo 5\n")};
}

TEST(Movimentos, PedidoInvalidoRecusadoComAMensagemDaRegra) {
    // Each case changes a fresh valid request and names the message it must produce.
    struct TCaso {
        const char* Nome;
        std::function<void(TPedidoOperacaoCaixa&)> Alterar;
        const char* Mensagem;
    };
    // Several values lie just past an accepted size: 37 characters, 65, 101, and terminal 32768.
    // The repeated form keeps the description CHEQUE, which shows that the number alone decides
    // what counts as a repetition.
    const std::vector<TCaso> casos = {
        {"sem linhas (sangria toda em zero)", [](auto& p) { p.Linhas.clear(); }, "Operacao de caixa invalida"},
        {"ID de 37", [](auto& p) { p.ID += u'X'; }, "Operacao de caixa invalida"},
        {"chave de 65", [](auto& p) { p.Chave = QString(65, u'K'); }, "Operacao de caixa invalida"},
        {"chave em branco", [](auto& p) { p.Chave = QStringLiteral("  "); }, "Operacao de caixa invalida"},
        {"terminal 32768", [](auto& p) { p.Terminal = 32768; }, "Operacao de caixa invalida"},
        {"sem operador", [](auto& p) { p.Operador = 0; }, "Operacao de caixa invalida"},
        {"turno negativo", [](auto& p) { p.Turno = -1; }, "Operacao de caixa invalida"},
        {"finalizadora repetida com outra descricao",
         [](auto& p) { p.Linhas[1].Finalizadora = 1; }, "Finalizadora repetida na operacao"},
        {"descricao de 101", [](auto& p) { p.Linhas[0].Descricao = QString(101, u'D'); },
         "Lancamento de caixa invalido"},
        {"valor zero", [](auto& p) { p.Linhas[0].Valor = {}; }, "Lancamento de caixa invalido"},
        {"tres casas", [](auto& p) { p.Linhas[0].Valor = C("1.005"); },
         "Valor deve ser positivo ou zero com duas casas decimais"},
        {"total acima do limite em centavos",
         [](auto& p) {
             // The first line is at the limit by itself and valid. One more cent on the second
             // line takes only the sum over it.
             p.Linhas[0].Valor = Vendas::CentavosParaValor(Vendas::MaximoCentavos);
             p.Linhas[1].Valor = C("0.01");
         },
         "Total da operacao excede o limite monetario"},
        {"contexto de titulos numa sangria", [](auto& p) { p.Recebimento = Contexto(); },
         "Contexto de titulos exige recebimento de cliente"},
        {"origem financeira numa sangria",
         [](auto& p) { p.Linhas[0].OrigemFinanceira = {QStringLiteral("01"), {}, C("20"), C("9.50")}; },
         "Origem financeira exige recebimento de cliente"},
    };
    for (const TCaso& c : casos) {
        TPedidoOperacaoCaixa p = Valido();
        c.Alterar(p);
        // The rules throw different types, so the common base is expected and the message tells
        // them apart.
        EXPECT_EQ(Recusa<Kestro::Exception>([&] { ValidarPedidoOperacaoCaixa(p); }), c.Mensagem) << c.Nome;
    }
    // The baseline must pass unchanged, or the refusals above would prove nothing.
    EXPECT_NO_THROW(ValidarPedidoOperacaoCaixa(Valido()));
    TPedidoOperacaoCaixa limite = Valido();
    // The limit is inclusive: exactly the maximum is accepted as a total.
    limite.Linhas = {{1, QStringLiteral("DINHEIRO"), Vendas::CentavosParaValor(Vendas::MaximoCentavos), {}}};
    EXPECT_NO_THROW(ValidarPedidoOperacaoCaixa(limite));
}

TEST(Movimentos, OrigemManualDeDinheiroEPix) {
    // By default there is no intermediary and the state is MG, where the cash cases need neither.
    // In the calls below, type 1 is cash and type 8 is manual PIX.
    const auto preparar = [](int tipo, const char* recebido, const char* liquido, bool permitir, const char* limite,
                             const TIdentidadeIntermediadorPagamento& id = {}, const QString& uf = QStringLiteral("MG")) {
        return TOrigemFinanceiraCaixa::PrepararManual(uf, tipo, C(recebido), C(liquido), permitir, C(limite), id);
    };
    // Received 50 for a net of 30 gives change of 20. The limit is also 20, so reaching it is
    // allowed.
    const TOrigemFinanceiraCaixa dinheiro = preparar(1, "50", "30", true, "20");
    EXPECT_EQ(dinheiro.MeioFiscal, QStringLiteral("01"));
    EXPECT_EQ(dinheiro.Troco, C("20"));
    // One message covers two causes: change not permitted for the form, and change above its
    // limit, here 20 against 19.99.
    const char* troco = "Troco nao permitido ou acima do limite da finalizadora";
    EXPECT_EQ(Recusa<EArgumentException>([&] { (void)preparar(1, "50", "30", false, "20"); }), troco);
    EXPECT_EQ(Recusa<EArgumentException>([&] { (void)preparar(1, "50", "30", true, "19.99"); }), troco);
    // A negative limit is an error of its own and is not treated as a limit that was exceeded.
    EXPECT_EQ(Recusa<EArgumentException>([&] { (void)preparar(1, "50", "30", true, "-1"); }),
              "Limite de troco invalido");
    // No change is involved here, so the refusal is about type 3 itself.
    EXPECT_EQ(Recusa<EArgumentException>([&] { (void)preparar(3, "30", "30", true, "0"); }),
              "Origem manual exige dinheiro ou Pix manual");
    // The change of 1 is within the limit of 5 and permitted by the flag, but it is still refused
    // because PIX cannot give change.
    EXPECT_EQ(Recusa<EArgumentException>([&] { (void)preparar(8, "31", "30", true, "5", Intermediador()); }),
              "Troco somente pode ser registrado para dinheiro");
    EXPECT_EQ(Recusa<EArgumentException>([&] { (void)preparar(1, "30", "30", true, "0", Intermediador()); }),
              "Dinheiro nao deve possuir intermediador");
    // In Santa Catarina a manual PIX carries its intermediary.
    EXPECT_EQ(Recusa<Pagamentos::EIntermediador>([&] {
                  (void)preparar(8, "30", "30", false, "0", {}, QStringLiteral(" sc "));
              }),
              "Selecione o intermediador antes de iniciar este pagamento.");
    // With the intermediary the same payment is accepted, and its fiscal code is 20 where cash has
    // 01.
    const TOrigemFinanceiraCaixa pix = preparar(8, "30", "30", false, "0", Intermediador(), QStringLiteral("SC"));
    EXPECT_EQ(pix.MeioFiscal, QStringLiteral("20"));
    EXPECT_TRUE(pix.Troco.IsZero());

    // Built directly so that Validar can be tried without the preparation step. It starts with 10
    // received and no change, so the net of 10 matches and only the one-digit code is wrong.
    TOrigemFinanceiraCaixa o{QStringLiteral("1"), {}, C("10"), {}};
    EXPECT_EQ(Recusa<EArgumentException>([&] { o.Validar(C("10")); }),
              "Meio fiscal do recebimento deve ter dois digitos");
    // The length is right now, so the letter is what gets refused.
    o.MeioFiscal = QStringLiteral("0A");
    EXPECT_EQ(Recusa<EArgumentException>([&] { o.Validar(C("10")); }),
              "Meio fiscal do recebimento deve conter somente digitos");
    o.MeioFiscal = QStringLiteral("01");
    // 10 received less 0 of change is 10, which does not match a posted value of 9.
    EXPECT_EQ(Recusa<EArgumentException>([&] { o.Validar(C("9")); }), "Recebido menos troco diverge do valor lancado");
    // Change equal to the amount received leaves a net of 0. That would match the posted zero, but
    // the values are refused before the match can help.
    o.Troco = C("10");
    EXPECT_EQ(Recusa<EArgumentException>([&] { o.Validar({}); }), "Valores da origem financeira invalidos");
    // An origin with nothing filled in is valid and means that the line has no financial origin.
    EXPECT_NO_THROW(TOrigemFinanceiraCaixa{}.Validar({}));
}

TEST(Movimentos, ContextoDoRecebimentoEValorDaCelula) {
    EXPECT_NO_THROW(Contexto().Validar());
    // An empty context is valid too, because operations other than customer receipts carry none.
    // Once any part is filled in, the rest becomes required.
    EXPECT_NO_THROW(TContextoRecebimentoCliente{}.Validar());
    struct TCaso {
        TContextoRecebimentoCliente Contexto;
        const char* Mensagem;
    };
    // Titles must be positive and distinct, and a text of only spaces and line breaks counts as
    // missing. In the last case the literal is split after \x1b because E is a hexadecimal digit
    // and would otherwise be read as part of the escape.
    const std::vector<TCaso> casos = {
        {{42, {5, 7, 5}, QStringLiteral("x")}, "Titulo repetido no recebimento"},
        {{42, {0}, QStringLiteral("x")}, "Titulo do recebimento invalido"},
        {{42, {}, QStringLiteral("x")}, "Contexto do recebimento de cliente incompleto"},
        {{42, {5}, QStringLiteral(" \r\n")}, "Contexto do recebimento de cliente incompleto"},
        {{42, {5}, QStringLiteral("VIA\x1b" "E")}, "Comprovante do recebimento contem comando de controle"},
    };
    for (const TCaso& c : casos)
        EXPECT_EQ(Recusa<EArgumentException>([&] { c.Contexto.Validar(); }), c.Mensagem) << c.Mensagem;

    // A null cell and an empty text are both read as zero.
    EXPECT_TRUE(TContextoRecebimentoCliente::ValorNumerico(QVariant()).IsZero());
    EXPECT_TRUE(TContextoRecebimentoCliente::ValorNumerico(QVariant(QString())).IsZero());
    EXPECT_EQ(TContextoRecebimentoCliente::ValorNumerico(QVariant(12.5)), C("12.5"));
    EXPECT_EQ(TContextoRecebimentoCliente::ValorNumerico(QVariant(7)), C("7"));
    // A third decimal place is refused instead of being rounded to cents.
    EXPECT_EQ(Recusa<Vendas::EValorVenda>([] { (void)TContextoRecebimentoCliente::ValorNumerico(QVariant(10.005)); }),
              "Valor deve ser positivo ou zero com duas casas decimais");
    // Text with content is not parsed, even when it looks like an amount, because its decimal
    // separator would have to be guessed.
    EXPECT_EQ(Recusa<EConflitoCaixa>(
                  [] { (void)TContextoRecebimentoCliente::ValorNumerico(QVariant(QStringLiteral("10,00"))); }),
              "Valor do recebimento deve ser numerico");
}

TEST(Movimentos, CriacaoRetiradaESessaoDoRecebimento) {
    // Counts how often the shift is asked for, to show that an operation which does not need one
    // does not look it up.
    int consultas = 0;
    // Returns a callback that answers with shift n. The counter is shared by reference, but n must
    // be copied because it ends when this outer call returns.
    const auto turno = [&consultas](int n) {
        return [&consultas, n] {
            ++consultas;
            return n;
        };
    };
    // The flag before the callback says whether a shift is required. It is false here, so the
    // shift stays 0 although the callback would have answered 9.
    const auto sem = TPedidoOperacaoCaixa::Criar(QStringLiteral("ID"), QStringLiteral("K"),
                                                 TTipoOperacaoCaixa::ocSangria, 3, 7, 0, false, turno(9));
    EXPECT_EQ(sem.Turno, 0);
    EXPECT_EQ(consultas, 0);
    EXPECT_EQ(TPedidoOperacaoCaixa::Criar(QStringLiteral("ID"), QStringLiteral("K"), TTipoOperacaoCaixa::ocSangria, 3,
                                          7, 0, true, turno(9))
                  .Turno,
              9);
    // A required shift that comes back as 0 means none is open, and the request is not created.
    EXPECT_EQ(Recusa<EInvalidOpException>([&] {
                  (void)TPedidoOperacaoCaixa::Criar(QStringLiteral("ID"), QStringLiteral("K"),
                                                    TTipoOperacaoCaixa::ocSangria, 3, 7, 0, true, turno(0));
              }),
              "Abra o turno antes da movimentacao");

    TPedidoOperacaoCaixa p = sem;
    // A withdrawal of zero adds no line, so a form left at zero does not turn into an invalid
    // entry later.
    p.AdicionarRetirada(1, QStringLiteral("DINHEIRO"), C("0"), C("100"));
    EXPECT_TRUE(p.Linhas.isEmpty());
    // The whole balance may be withdrawn: 100 of 100 passes, while 50.01 of 50 below does not and
    // leaves the list as it was.
    p.AdicionarRetirada(1, QStringLiteral("DINHEIRO"), C("100"), C("100"));
    EXPECT_EQ(Recusa<Kestro::Exception>([&] { p.AdicionarRetirada(2, QStringLiteral("PIX"), C("50.01"), C("50")); }),
              "Retirada superior ao saldo disponivel da finalizadora.");
    ASSERT_EQ(p.Linhas.size(), 1);
    // Replaces the existing line instead of adding a second one. The description is set to
    // DINHEIRO whatever number the form has.
    p.DefinirMovimentoEmDinheiro(4, C("12"));
    ASSERT_EQ(p.Linhas.size(), 1);
    EXPECT_EQ(p.Linhas[0].Finalizadora, 4);
    EXPECT_EQ(p.Linhas[0].Descricao, QStringLiteral("DINHEIRO"));

    // A receipt without its context is refused, even though terminal 3 and operator 7 both match
    // the session.
    TPedidoOperacaoCaixa r = sem;
    r.Tipo = TTipoOperacaoCaixa::ocRecebimentoCliente;
    const char* sessao = "Recebimento exige contexto, operador e terminal original";
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { r.ValidarRecebimentoNaSessao([] { return 3; }, [] { return 7; }); }),
              sessao);
    r.Recebimento = Contexto();
    EXPECT_NO_THROW(r.ValidarRecebimentoNaSessao([] { return 3; }, [] { return 7; }));
    // The receipt was made for terminal 3, so a session on terminal 4 cannot carry it on. A
    // session without an operator gets the same message.
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { r.ValidarRecebimentoNaSessao([] { return 4; }, [] { return 7; }); }),
              sessao);
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { r.ValidarRecebimentoNaSessao([] { return 3; }, [] { return 0; }); }),
              sessao);
}

TEST(Movimentos, RecebimentoPendenteLocalizadoSoComAMesmaIdentidade) {
    // The request to look for. The two stored operations below are copies of it, so only what is
    // changed in them can decide the match.
    TPedidoOperacaoCaixa r = Valido();
    r.Tipo = TTipoOperacaoCaixa::ocRecebimentoCliente;
    r.Recebimento = Contexto();
    TOperacaoCaixa outro;
    outro.Pedido = r;
    // The same ID, key and amounts but another customer, which is enough to make it a different
    // receipt.
    outro.Pedido.Recebimento.Cliente = 43;
    TOperacaoCaixa mesmo;
    mesmo.Pedido = r;
    // Marks this operation so the test can tell that the one found is this one and that its stored
    // data comes with it.
    mesmo.Impressao = QStringLiteral("INCERTA");
    TOperacaoCaixa achado;
    // The wrong candidate comes first, so the search has to pass over it and go on.
    EXPECT_TRUE(LocalizarRecebimentoPendente(r, {outro, mesmo}, achado));
    EXPECT_EQ(achado.Impressao, QStringLiteral("INCERTA"));
    EXPECT_FALSE(LocalizarRecebimentoPendente(r, {outro}, achado));
    // The result still held the earlier match. A failed search must empty it, or the caller could
    // carry on with an operation that was not found.
    EXPECT_TRUE(achado.Pedido.ID.isEmpty());
    TPedidoOperacaoCaixa sangria = r;
    sangria.Tipo = TTipoOperacaoCaixa::ocSangria;
    // The same data as a withdrawal finds nothing: the lookup is for customer receipts.
    EXPECT_FALSE(LocalizarRecebimentoPendente(sangria, {mesmo}, achado));
}

} // namespace
} // namespace Kestro::PDV::Caixa::Teste
