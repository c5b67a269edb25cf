/*
 * Checks the rules for reopening a sale at three points: the request and the conditions it
 * accepts, the resumption at the checkout, and the dialog that asks for the reason. The request's
 * validators receive facts already read, such as states and counts, and throw when one forbids the
 * change, so no store is needed here. The dialog test passes callbacks that count and record, to
 * show that a failed request is repeated as it was and not built again.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "sale/PedidosVenda.h"
#include "sale/ReaberturaVenda.h"
#include "testsupport/sale/VendaTesteUtil.h"

using namespace Kestro::PDV::Vendas;
using namespace Kestro::PDV::Vendas::Teste;

TEST(ReaberturaVenda, PedidoPorFalhaGuardaOComecoDaFalha) {
    const TPedidoReaberturaVenda p =
        TPedidoReaberturaVenda::PorFalhaAntesDoEnvio("V1", "K", QString(249, u'a') + QStringLiteral("bXYZ"), 7);
    // The limit applies to the failure text and not to the whole reason: 249 letters plus "b" make
    // the 250 kept, and "XYZ" is cut. The 25-character introduction comes on top of that.
    EXPECT_EQ(p.Motivo, QStringLiteral("Falha anterior ao envio: ") + QString(249, u'a') + u'b');
    EXPECT_TRUE(p.EditarItens);
    EXPECT_FALSE(p.EncerrarREST);
    EXPECT_EQ(p.Operador, 7);
}

TEST(ReaberturaVenda, RegrasConferidasPeloArmazenamento) {
    TPedidoReaberturaVenda reabrir = TPedidoReaberturaVenda::ParaEditarItens("V1", "K", "motivo", 7);
    TPedidoReaberturaVenda encerrar = reabrir;
    encerrar.EditarItens = false;
    encerrar.EncerrarREST = true;
    // Asks for editing and closing at once, a combination that is refused even for a REST sale.
    TPedidoReaberturaVenda ambos = encerrar;
    ambos.EditarItens = true;

    // An empty origin is a sale that did not come from REST; it may be reopened for editing but
    // not closed this way.
    EXPECT_NO_THROW(reabrir.ValidarOrigem(""));
    EXPECT_NO_THROW(encerrar.ValidarOrigem("PED-1"));
    EXPECT_RECUSA(encerrar.ValidarOrigem(""), EConflitoVenda, "Encerramento fiscal exclusivo da venda REST");
    EXPECT_RECUSA(ambos.ValidarOrigem("PED-1"), EConflitoVenda, "Encerramento fiscal exclusivo da venda REST");

    EXPECT_NO_THROW(reabrir.ValidarOutraVendaAberta(TOrigemVendaAberta::vaNenhuma));
    EXPECT_RECUSA(reabrir.ValidarOutraVendaAberta(TOrigemVendaAberta::vaVendaComercial), EConflitoVenda,
                  "Existe outra venda em andamento no terminal");
    EXPECT_RECUSA(reabrir.ValidarOutraVendaAberta(TOrigemVendaAberta::vaCupomLegado), EConflitoVenda,
                  "Existe cupom comercial aberto no terminal");
    EXPECT_RECUSA(reabrir.ValidarDiaAberto(false), EConflitoVenda, "Dia fechado nao permite reabrir venda");

    const QDateTime dia20 = Momento(20, 23);
    // The day is compared and the hour is not: hour 23 matches a movement that began at hour 0 of
    // the same day.
    EXPECT_NO_THROW(reabrir.ValidarMovimento(true, dia20, Momento(20, 0)));
    EXPECT_RECUSA(reabrir.ValidarMovimento(true, dia20, Momento(21, 0)), EConflitoVenda,
                  "Venda nao pertence ao movimento comercial aberto");
    // Without an open movement the request is refused even though the dates are equal.
    EXPECT_RECUSA(reabrir.ValidarMovimento(false, dia20, dia20), EConflitoVenda,
                  "Venda nao pertence ao movimento comercial aberto");

    EXPECT_NO_THROW(reabrir.ValidarPendenciaFiscal("PROCESSANDO", false));
    // The flag matters together with the state: PENDENTE passes with it and PROCESSANDO does not.
    // CONCLUIDA is refused even without it.
    EXPECT_NO_THROW(reabrir.ValidarPendenciaFiscal("PENDENTE", true));
    EXPECT_RECUSA(reabrir.ValidarPendenciaFiscal("PROCESSANDO", true), EConflitoVenda,
                  "Aguarde o processamento fiscal em andamento");
    EXPECT_RECUSA(reabrir.ValidarPendenciaFiscal("CONCLUIDA", false), EConflitoVenda,
                  "Ja houve processamento fiscal externo; consulte ou regularize a nota");

    // Two attempts, both registered, with one uncertain: the final true is what lets the uncertain
    // one pass.
    EXPECT_NO_THROW(reabrir.ValidarTentativasFiscais(2, 2, 1, true));
    // The first case has an attempt that was not registered, 1 of 2. The second has them all
    // registered, but one is uncertain and the flag is false.
    for (const auto& [total, registradas, incertas] : {std::tuple{2, 1, 0}, std::tuple{1, 1, 1}})
        EXPECT_RECUSA(reabrir.ValidarTentativasFiscais(total, registradas, incertas, false), EConflitoVenda,
                      "Envio iniciado ou resultado incerto; consulte ou regularize a nota");

    struct Caso { const TPedidoReaberturaVenda* pedido; const char* estado; bool ausencia, offline, autorizada, recusa; };
    const Caso documentos[] = {
        {&reabrir, "RESERVADO", false, false, false, false},
        {&reabrir, "PREPARADO", false, false, false, false},
        {&reabrir, "ENVIADO", true, false, false, false},
        {&reabrir, "REJEITADO", false, false, false, true},
        {&encerrar, "REJEITADO", false, false, false, false},
        {&reabrir, "ENVIADO", false, false, false, true},
        {&reabrir, "PREPARADO", true, true, false, true},
        {&reabrir, "PREPARADO", true, false, true, true},
    };
    // A sent document passes only with its absence confirmed. A rejected one blocks editing but
    // not closing. Offline issue or an authorization refuses even a PREPARADO document whose
    // absence was confirmed.
    for (const Caso& c : documentos) {
        const auto validar = [&] { c.pedido->ValidarDocumentoFiscal(c.estado, c.ausencia, c.offline, c.autorizada); };
        if (c.recusa)
            EXPECT_RECUSA(validar(), EConflitoVenda,
                          "Documento emitido ou com resultado fiscal incerto nao permite reabertura");
        else
            EXPECT_NO_THROW(validar()) << c.estado;
    }
}

TEST(ReaberturaVenda, RetomadaNoCheckout) {
    const auto semCupom = [] { return false; };
    const auto comCupom = [] { return true; };
    EXPECT_NO_THROW(ValidarRetomadaVenda("V1", "", 3, 3, 7, semCupom));
    // Resuming the sale that is already selected is accepted with an open coupon; with no sale
    // selected the same coupon blocks it.
    EXPECT_NO_THROW(ValidarRetomadaVenda("V1", "V1", 3, 3, 7, comCupom));
    // The two terminal numbers must agree; here they are 2 and 3.
    EXPECT_RECUSA(ValidarRetomadaVenda("V1", "", 2, 3, 7, semCupom), Kestro::Exception,
                  "Retome a venda no terminal de origem");
    EXPECT_RECUSA(ValidarRetomadaVenda("V1", "", 3, 3, 0, semCupom), Kestro::Exception,
                  "Entre com o operador antes de retomar a venda");
    EXPECT_RECUSA(ValidarRetomadaVenda("V1", "V2", 3, 3, 7, semCupom), Kestro::Exception,
                  "Conclua ou retome a venda ja selecionada antes de reabrir outra");
    EXPECT_RECUSA(ValidarRetomadaVenda("V1", "", 3, 3, 7, comCupom), Kestro::Exception,
                  "Existe cupom aberto no checkout");
}

TEST(ReaberturaVenda, DialogoReusaOPedidoGuardado) {
    int perguntas = 0;
    int chaves = 0;
    QList<TPedidoReaberturaVenda> executados;
    QString resposta = QStringLiteral("cliente trocou o item");
    bool confirma = true;
    // The callbacks ask for the reason, confirm, create the key and execute. A null answer stands
    // for a closed question, while blanks are an answer, which is then refused.
    const TDialogoReabertura dialogo{
        [&](QString& motivo) { ++perguntas; motivo = resposta; return !resposta.isNull(); },
        [&] { return confirma; },
        [&] { return QStringLiteral("CHAVE-%1").arg(++chaves); },
        [&](const TPedidoReaberturaVenda& p) {
            // Recorded before the throw, so the failed first attempt counts as well.
            executados.append(p);
            if (executados.size() == 1) throw EConflitoVenda("falhou");
        }};

    // Kept by the caller between calls: it is empty before the first one and holds the built
    // request after a failure.
    TPedidoReaberturaVenda pedido;
    EXPECT_THROW(SolicitarReaberturaVenda(pedido, "V1", 7, dialogo), EConflitoVenda);
    EXPECT_TRUE(SolicitarReaberturaVenda(pedido, "V1", 7, dialogo));  // retry: same request, no new question
    EXPECT_EQ(perguntas, 1);
    ASSERT_EQ(executados.size(), 2);
    // The retry must carry the first key, so that both attempts stand for the same command. A new
    // key would make it a different request.
    EXPECT_EQ(executados[1].Chave, QStringLiteral("CHAVE-1"));
    EXPECT_EQ(executados[1].Assinatura(), executados[0].Assinatura());
    EXPECT_TRUE(executados[1].EditarItens);

    // An empty request, so the dialog starts again with the question instead of reusing the one
    // for V1.
    TPedidoReaberturaVenda outro;
    resposta = QStringLiteral("   ");
    EXPECT_RECUSA(SolicitarReaberturaVenda(outro, "V2", 7, dialogo), Kestro::Exception,
                  "Informe o motivo da reabertura");
    resposta = QStringLiteral("motivo");
    confirma = false;
    // Declining the confirmation is not an error: the call returns false and nothing is executed.
    EXPECT_FALSE(SolicitarReaberturaVenda(outro, "V2", 7, dialogo));
    resposta = QString();
    EXPECT_FALSE(SolicitarReaberturaVenda(outro, "V2", 7, dialogo));
    // Still the two attempts for V1: a blank reason, a declined confirmation and a closed question
    // do not reach the execution callback.
    EXPECT_EQ(executados.size(), 2);
}
