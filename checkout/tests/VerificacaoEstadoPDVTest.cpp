/*
 * Checks the guards that let a checkout or cash operation go on or refuse it with a fixed message.
 * For the state guard, plain values in TFatos become callbacks in Fatos, and Gate runs the check
 * and flattens the outcome into one string, so a table row covers exception type and text
 * together. The screen-closing and cash guards are called directly, with counters or constant
 * lambdas in place of the real screen and sale.
 */
#include <gtest/gtest.h>

#include "cash/FechamentoTurno.h"
#include "checkout/VerificacaoEstadoPDV.h"
#include "foundation/core/Excecao.h"
#include "sale/DadosVenda.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro::PDV::Caixa;
using Kestro::PDV::Vendas::EConflitoVenda;
using Kestro::PDV::Vendas::EVenda;
using Kestro::PDV::Vendas::TOrigemVendaAberta;

namespace {

// The defaults describe a terminal on which a sale can be opened: day open, not blocked, operator
// 7. Each case overrides only the facts it is about.
struct TFatos {
    bool vendaAberta = false, cupomAberto = true, diaFechado = false, bloqueado = false;
    int virada = 0, operador = 7;
};

// The initialiser is positional, so its order must follow the members of TFatosEstadoPDV; swapping
// two of the bool facts would still compile. Each lambda copies f, so the result may outlive the
// argument.
TFatosEstadoPDV Fatos(const TFatos& f) {
    return {[f] { return f.vendaAberta; }, [f] { return f.cupomAberto; }, [f] { return f.diaFechado; },
            [f] { return f.virada; },      [f] { return f.bloqueado; },   [f] { return f.operador; }};
}

// The message of the first unmet condition, or "" when all hold.
std::string Gate(const TEstadosPDV& v, const TFatos& f) {
    // Handlers are tried in order, so a conflict is labelled before the EVenda handler is
    // considered. An exception of another type escapes and fails the test.
    try {
        VerificarEstadosPDV(v, Fatos(f));
        return "";
    } catch (const EConflitoVenda& e) {
        return "conflito: " + e.Mensagem().toStdString();
    } catch (const EVenda& e) {
        return "venda: " + e.Mensagem().toStdString();
    }
}

TEST(VerificarEstadosPDV, PrimeiraCondicaoNaOrdemDaEnumeracao) {
    // The order in which a set is written carries no weight. todas names the coupon conditions
    // last, yet the cases below expect them to be reported before a closed day or a blocked
    // terminal.
    const TEstadosPDV abrirVenda = {TEstadoPDV::estDiaFechado, TEstadoPDV::estPDVBloqueado,
                                    TEstadoPDV::estOperadorInformado};
    const TEstadosPDV todas = {TEstadoPDV::estOperadorInformado, TEstadoPDV::estPDVBloqueado, TEstadoPDV::estDiaFechado,
                               TEstadoPDV::estCupomAberto, TEstadoPDV::estCupomFechado};
    const std::string dia = "venda: O dia está fechado, para continuar efetue a abertura do dia";
    const std::string virada = "venda: O movimento do dia anterior esta aberto. Confira e confirme o fechamento do "
                               "dia antes de continuar.";
    const std::string operador = "venda: Operador não informado, efetua a entrada do operador antes de continuar.";
    struct Caso {
        const char* nome;
        TEstadosPDV verificacoes;
        TFatos fatos;
        std::string esperado;
    };
    // Most rows break two conditions at once to show which is reported: a closed day with operator
    // 0 gives the day message. A virada of 1 or 2 gives the same text, and a condition left out of
    // the set is ignored even when its fact is bad.
    const Caso casos[] = {
        {"tudo certo", abrirVenda, {}, ""},
        {"dia fechado antes do operador", abrirVenda, {.diaFechado = true, .operador = 0}, dia},
        {"virada pendente antes do operador", abrirVenda, {.virada = 2, .operador = 0}, virada},
        {"movimento inconsistente", abrirVenda, {.virada = 1}, virada},
        {"bloqueado antes do operador",
         abrirVenda,
         {.bloqueado = true, .operador = 0},
         "venda: PDV bloqueado, não é possível continuar"},
        {"sem operador", abrirVenda, {.operador = 0}, operador},
        {"condicoes nao pedidas nao contam", {TEstadoPDV::estPDVBloqueado}, {.diaFechado = true, .operador = 0}, ""},
        {"cupom aberto no caixa",
         todas,
         {.vendaAberta = true, .diaFechado = true},
         "conflito: Cupom fiscal aberto, feche ou cancele o cupom fiscal atual antes de continuar."},
        {"nenhum cupom aberto",
         todas,
         {.cupomAberto = false, .bloqueado = true},
         "conflito: O cupom fiscal deve estar aberto para se utilizar esta opção."},
    };
    for (const auto& c : casos)
        EXPECT_EQ(Gate(c.verificacoes, c.fatos), c.esperado) << c.nome;
}

TEST(VerificarEstadosPDV, FatosLidosNoMomentoDaVerificacao) {
    int operador = 0;
    TFatosEstadoPDV f = Fatos({});
    // Fatos would freeze the operator in a copy, so this callback is replaced by one that reads
    // the local variable. The same f then refuses with 0 and passes with 12, which shows that
    // nothing is cached between checks.
    f.CodigoOperador = [&] { return operador; };
    EXPECT_THROW(VerificarEstadosPDV({TEstadoPDV::estOperadorInformado}, f), EVenda);
    operador = 12;
    EXPECT_NO_THROW(VerificarEstadosPDV({TEstadoPDV::estOperadorInformado}, f));
}

TEST(PodeFecharTela, VendaAbertaRecusaEConfirmacaoNaoSeRepete) {
    int avisos = 0, perguntas = 0;
    // confirmado is the caller's flag: PodeFecharTela both reads and sets it, so it has to survive
    // from one call to the next. The lambdas capture by reference so that each step can change the
    // answers.
    bool aberta = true, resposta = true, confirmado = false;
    auto fechar = [&](bool desligar) {
        return PodeFecharTela(
            desligar, confirmado, [&] { return aberta; }, [&] { ++avisos; },
            [&] {
                ++perguntas;
                return resposta;
            });
    };
    // With a sale open the user is warned and the question is not reached.
    EXPECT_FALSE(fechar(false));
    EXPECT_EQ(avisos, 1);
    EXPECT_EQ(perguntas, 0);
    EXPECT_TRUE(fechar(true)) << "a shutdown closes without questions";
    aberta = false;
    // A refused question leaves confirmado false, so the next attempt asks again. The refusal and
    // the later acceptance make the two questions counted at the end.
    resposta = false;
    EXPECT_FALSE(fechar(false));
    EXPECT_FALSE(confirmado);
    resposta = true;
    EXPECT_TRUE(fechar(false));
    EXPECT_TRUE(fechar(false));
    EXPECT_EQ(perguntas, 2) << "once confirmed, closing again asks nothing";
}

TEST(ExigenciasDoCaixa, MensagensPorSituacao) {
    // Both obstacles are present here, and the blocked terminal is reported before the open sale.
    EXPECT_RECUSA(ExigirCaixaLivre(true, [] { return true; }), Kestro::EInvalidOpException, "PDV bloqueado");
    EXPECT_RECUSA(ExigirCaixaLivre(false, [] { return true; }), Kestro::EInvalidOpException,
                  "Conclua ou cancele a venda antes da operacao de caixa");
    EXPECT_NO_THROW(ExigirCaixaLivre(false, [] { return false; }));

    // The second argument tells a shift closing (true) from a day closing (false). For a
    // commercial sale it changes the operation named; for a legacy coupon it decides whether the
    // text is limited to the terminal.
    EXPECT_RECUSA(ExigirSemVendaAberta(TOrigemVendaAberta::vaVendaComercial, true), Kestro::EInvalidOpException,
                  "Conclua ou cancele a venda antes de fechar o turno");
    EXPECT_RECUSA(ExigirSemVendaAberta(TOrigemVendaAberta::vaVendaComercial, false), Kestro::EInvalidOpException,
                  "Conclua ou cancele a venda antes de fechar o dia");
    EXPECT_RECUSA(ExigirSemVendaAberta(TOrigemVendaAberta::vaCupomLegado, true), Kestro::EInvalidOpException,
                  "Existe cupom comercial aberto no terminal");
    EXPECT_RECUSA(ExigirSemVendaAberta(TOrigemVendaAberta::vaCupomLegado, false), Kestro::EInvalidOpException,
                  "Existe cupom comercial aberto");
    EXPECT_NO_THROW(ExigirSemVendaAberta(TOrigemVendaAberta::vaNenhuma, true));
}

} // namespace
