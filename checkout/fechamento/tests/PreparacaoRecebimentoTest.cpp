/*
 * Exercises the steps between a finished sale and its payment: building the preparation request,
 * sending it with a key that survives a connection failure, checking the consumer, and starting,
 * repeating or resuming a payment attempt. Services, supervisor and document check are passed in
 * as lambdas, so the tests need no database or terminal, and counters in those lambdas show
 * whether a step ran. The common thread is which failures keep the pending request or attempt for
 * a repeat and which ones drop it. Refusals are compared with their full message text.
 */
#include <gtest/gtest.h>

#include "checkout/fechamento/PreparacaoRecebimento.h"
#include "foundation/core/Excecao.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/sale/VendaTesteUtil.h"

using namespace Kestro::PDV::Vendas;
using namespace Kestro::PDV::Vendas::Teste;
using Kestro::PDV::Pagamentos::TPedidoPagamento;
using Kestro::PDV::Pagamentos::TSituacaoPagamento;

namespace {

TEST(PreparacaoRecebimento, PedidoComAjusteEDocumento) {
    TDadosVenda dados = VendaVazia();
    dados.Revisao = 4;
    int supervisor = 0;
    // Captures dados by reference, so a change to the sale between calls reaches the next request.
    // The document check accepts bare digits alone, which proves that the punctuation is removed
    // before it is called.
    auto montar = [&](const char* total, const QString& documento, bool autoriza) {
        return MontarPedidoPreparacao(
            dados, {dados.ID, documento, QStringLiteral("MARIA"), M(total), M("100")}, [] { return QStringLiteral("K1"); },
            [](const QString& d) { return d == QLatin1String("52998224725"); },
            [&] { ++supervisor; return autoriza; });
    };
    const TPedidoPreparacaoPagamentos p = montar("99.99", QStringLiteral("529.982.247-25"), true);
    EXPECT_EQ(p.Chave, QStringLiteral("K1"));
    EXPECT_EQ(p.RevisaoEsperada, 4);
    EXPECT_EQ(p.Consumidor.Documento, QStringLiteral("52998224725"));
    // The sale is worth 100 and the operator asked for 99.99; the difference of 0.01 becomes a
    // discount and the surcharge stays zero.
    EXPECT_EQ(p.Desconto, M("0.01"));
    EXPECT_EQ(p.Acrescimo, M("0"));
    EXPECT_EQ(supervisor, 1);
    // The sale already holds that discount: no supervisor any more.
    dados.DescontoGlobal = M("0.01");
    (void)montar("99.99", QString(), false);
    EXPECT_EQ(supervisor, 1);
    // Going above 100 is an adjustment too, and here the supervisor says no.
    EXPECT_RECUSA(montar("100.50", QString(), false), EVenda,
                  "Não é possível continuar sem que um supervisor libere a opção de desconto/acrescimo no total.");
    // 0.004 is less than half a cent and counts as no amount, even with the supervisor agreeing.
    EXPECT_RECUSA(montar("0.004", QString(), true), EVenda, "Venda sem valor para pagamento");
    EXPECT_RECUSA(montar("99.99", QStringLiteral("111.111.111-12"), true), EVenda,
                  "CPF/CNPJ inválido. Volte à identificação do consumidor, corrija o documento e retome o fechamento.");
    // The check lambda would refuse these zeros, so an all-zero document is treated as no document
    // given, unlike the invalid one above.
    EXPECT_NO_THROW((void)montar("99.99", QStringLiteral("000.000.000-00"), true));
}

TEST(PreparacaoRecebimento, ChaveRetidaAteOResultado) {
    TPreparacaoRecebimentoCheckout preparacao;
    int chaves = 0, atualizacoes = 0;
    QStringList gravadas;
    auto montar = [&] {
        TPedidoPreparacaoPagamentos p;
        p.Chave = QStringLiteral("K%1").arg(++chaves);
        return p;
    };
    auto atualizar = [&] { ++atualizacoes; };
    // A connection failure keeps the request: the retry sends the same key.
    EXPECT_THROW(preparacao.Executar(montar, [&](const auto& p) { gravadas << p.Chave; throw Kestro::Exception(QStringLiteral("rede")); }, atualizar),
                 Kestro::Exception);
    EXPECT_TRUE(preparacao.Pendente());
    preparacao.Executar(montar, [&](const auto& p) { gravadas << p.Chave; }, atualizar);
    // Two sends but one key: montar did not run again for the retry, otherwise the second entry
    // would be K2.
    EXPECT_EQ(gravadas, QStringList({QStringLiteral("K1"), QStringLiteral("K1")}));
    EXPECT_FALSE(preparacao.Pendente());
    // The connection failure caused no refresh; the single one comes from the successful retry.
    EXPECT_EQ(atualizacoes, 1);
    // A rule refusal or a conflict drops it: the next one gets a new key.
    EXPECT_THROW(preparacao.Executar(montar, [](const auto&) { throw EConflitoVenda(QStringLiteral("revisao")); }, atualizar),
                 EConflitoVenda);
    EXPECT_EQ(atualizacoes, 2);
    EXPECT_FALSE(preparacao.Pendente());
    preparacao.Executar(montar, [&](const auto& p) { gravadas << p.Chave; }, atualizar);
    // K2 went to the attempt refused by the conflict, so the next request is the third one built.
    EXPECT_EQ(gravadas.last(), QStringLiteral("K3"));
}

TEST(PreparacaoRecebimento, ResumoEIdentificacao) {
    // The arguments are the total, the sale amount and the amount received. The half cent in
    // 95.005 does not round up. The difference is 95 - 100 = -5 and the change 100 - 95 = 5. In
    // the calls below 110 - 20 leaves 90 to pay, and Sinal turns from 1 to 2 because the total is
    // now above the sale amount.
    const TResumoValoresCheckout r = CalcularResumoPagamento(M("95.005"), M("100"), M("100"));
    EXPECT_EQ(r.Total, M("95"));
    EXPECT_EQ(r.Diferenca, M("-5"));
    EXPECT_EQ(r.Troco, M("5"));
    EXPECT_EQ(r.Saldo, M("0"));
    EXPECT_EQ(r.Sinal, 1);
    EXPECT_EQ(CalcularResumoPagamento(M("110"), M("100"), M("20")).Saldo, M("90"));
    EXPECT_EQ(CalcularResumoPagamento(M("110"), M("100"), M("20")).Sinal, 2);

    const char* msg = "Identifique o consumidor antes de receber esta venda.";
    auto receber = [&](const QString& documento, const char* valor) {
        ValidarRecebimentoConsumidor(documento, true, M(valor), M("3000"),
                                     [](const QString& d) { return d == QLatin1String("52998224725"); }, {}, {});
    };
    // The limit itself already requires identification: 3000 is refused and 2999.99 passes. Zeros
    // count as unidentified here as well.
    EXPECT_RECUSA(receber(QString(), "3000"), EVenda, msg);
    EXPECT_RECUSA(receber(QStringLiteral("000.000.000-00"), "3500"), EVenda, msg);
    EXPECT_NO_THROW(receber(QString(), "2999.99"));
    EXPECT_NO_THROW(receber(QStringLiteral("529.982.247-25"), "5000"));
    // A document that was typed has to be valid even for an amount far below the limit.
    EXPECT_RECUSA(receber(QStringLiteral("123"), "10"), EVenda, "Confira o CPF ou CNPJ do consumidor antes de receber.");
    // With immediate emission the configuration problems stop the payment.
    EXPECT_RECUSA(ValidarRecebimentoConsumidor(QString(), false, M("10"), M("3000"), {}, [] {},
                                               [] { return QStringLiteral("Certificado vencido"); }),
                  EVenda, "Certificado vencido");
    EXPECT_RECUSA(ValidarCrediarioCliente(QStringLiteral("B")), EVenda, "Cliente nao liberado para crediario");
}

TEST(TentativaPagamento, RepeticaoRecusasEResultado) {
    TTentativaPagamentoCheckout t;
    auto sim = [] { return true; };
    auto nao = [] { return false; };
    auto semPendencia = [] { return QString(); };
    EXPECT_TRUE(t.ValidarInicio(1, M("10"), semPendencia, sim, nao, nao, nao));
    EXPECT_RECUSA((void)t.ValidarInicio(1, M("10"), [] { return QStringLiteral("NCM"); }, sim, nao, nao, nao), EVenda,
                  "Corrija os dados fiscais antes de receber:\r\nNCM");
    // The first two answers decide the message: no and yes asks for the POS setting to be enabled,
    // while no and no reports the form as unavailable.
    EXPECT_RECUSA((void)t.ValidarInicio(7, M("10"), semPendencia, nao, sim, nao, nao), EVenda,
                  "Habilite Digitar dados do POS em /CONFIG, Pagamentos, POS e cadastros");
    EXPECT_RECUSA((void)t.ValidarInicio(9, M("10"), semPendencia, nao, nao, nao, nao), EVenda,
                  "Forma de pagamento indisponivel nesta operacao");
    // A yes from the third callback ends the start with EAbort and not with a rule refusal, so a
    // caller can tell the two apart.
    EXPECT_THROW((void)t.ValidarInicio(1, M("10"), semPendencia, sim, nao, sim, nao), Kestro::EAbort);

    TPedidoPagamento pedido{QStringLiteral("V1"), Pagamento(QStringLiteral("P1"), TMeioPagamentoVenda::mpDinheiro, "10")};
    t.Registrar(pedido, 1, M("10"), {});
    EXPECT_FALSE(t.ValidarInicio(1, M("10"), semPendencia, sim, nao, nao, nao)); // repeat the same attempt
    EXPECT_RECUSA((void)t.ValidarInicio(2, M("10"), semPendencia, sim, nao, nao, nao), EVenda,
                  "Repita a tentativa anterior para verificar o pagamento");

    int atualizacoes = 0;
    auto resultado = [](TSituacaoPagamento s) {
        Kestro::PDV::Pagamentos::TResultadoProcessamentoPagamento r;
        r.Situacao = s;
        return r;
    };
    // Reconciliation leaves the attempt pending, since the outcome is still open; a refusal
    // settles it and frees the operator to choose another form. The two runs together cause one
    // refresh.
    EXPECT_RECUSA(t.Executar({}, [&](const auto&) { return resultado(TSituacaoPagamento::ppConciliacao); }, [&] { ++atualizacoes; }),
                  EVenda, "Pagamento precisa de conciliacao antes de continuar");
    EXPECT_TRUE(t.Pendente());
    EXPECT_RECUSA(t.Executar({}, [&](const auto&) { return resultado(TSituacaoPagamento::ppRecusado); }, [&] { ++atualizacoes; }),
                  EVenda, "Pagamento recusado. Escolha como receber o saldo.");
    EXPECT_FALSE(t.Pendente());
    EXPECT_EQ(atualizacoes, 1);
}

TEST(TentativaPagamento, RecargaAssumeSiTefPendente) {
    TTentativaPagamentoCheckout t;
    TDadosVenda venda = VendaVazia();
    TPagamentoVenda sitef = Pagamento(QStringLiteral("S1"), TMeioPagamentoVenda::mpSiTef, "25", 4);
    sitef.Estado = TEstadoPagamento::epResultadoDesconhecido;
    // Of the two payments, the SiTef one with an unknown result is the one taken over; the cash
    // payment is left alone.
    venda.Pagamentos = {Pagamento(QStringLiteral("D1"), TMeioPagamentoVenda::mpDinheiro, "5"), sitef};
    TDadosVenda dados;
    int retomadas = 0;
    t.Recarregar(dados, [&] { return venda; }, [&](const auto&) { ++retomadas; });
    EXPECT_EQ(retomadas, 1);
    EXPECT_TRUE(t.Pendente());
    EXPECT_TRUE(t.UsaSiTef());
    EXPECT_EQ(t.IDPagamento(), QStringLiteral("S1"));
    EXPECT_RECUSA((void)t.ValidarInicio(1, M("25"), {}, [] { return true; }, [] { return false; }, [] { return false; },
                                        [] { return false; }),
                  EVenda,
                  "Existe um pagamento SiTef pendente nesta venda. Use Verificar TEF antes de receber em dinheiro ou por "
                  "outra forma de pagamento.");
    // The copy gets its own ID, making two separate open SiTef payments. With more than one there
    // is no single attempt to resume, so the reload itself refuses.
    venda.Pagamentos.append(sitef);
    venda.Pagamentos.last().ID = QStringLiteral("S2");
    EXPECT_RECUSA(t.Recarregar(dados, [&] { return venda; }, [](const auto&) {}), EVenda,
                  "Existem varios pagamentos SiTef pendentes; concilie antes de cobrar novamente");
}

} // namespace
