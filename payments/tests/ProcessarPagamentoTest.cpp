// The generic payment step and the reconciliation over the real sale store:
// what each command stores, what a provider failure leaves behind, and that
// a repeated or stale call never calls the provider twice.
#include <gtest/gtest.h>

#include "foundation/core/Identificador.h"
#include "payments/FalhaPagamento.h"
#include "payments/PagamentoManual.h"
#include "payments/ProcessarPagamento.h"
#include "payments/tests/ProvedoresTeste.h"
#include "sale/JsonCompacto.h"

namespace Kestro::PDV::Pagamentos::Teste {
namespace {

using E = TEstadoPagamento;
using S = TSituacaoPagamento;
using M_ = TMeioPagamentoVenda;

// Sequencia() feeds both builders below from the fixture's one counter, so start and query keys in
// a test share a single run of numbers. Tests that check an exact PAG_INICIAR or PAG_CONSULTA key
// depend on how many numbers were drawn before it.
class ProcessarPagamentoTest : public FixturePagamento {
protected:
    // The command key follows from the id, so asking twice for the same id and value gives the
    // same request, while two ids give two keys. The sale totals 100, so several payments of the
    // default 10 fit in one test.
    TPedidoPagamento Dinheiro(const QString& id, const char* valor = "10") {
        return CriarPedidoPagamentoManual(Venda, id, QStringLiteral("CK-") + id, {}, M(valor), M_::mpDinheiro, 1);
    }
    // Wraps the real manual provider, so approvals come from its own reading of the record and not
    // from a canned answer, while the wrapper's counters show whether it was reached.
    std::shared_ptr<TProvedorTeste> Manual() { return TProvedorTeste::Sobre(std::make_shared<TGatewayPagamentoManual>()); }
    // Builds a new processor on each call. What a second call knows about a payment therefore has
    // to come from the store, as it would after a restart.
    TProcessarPagamento Processador(std::shared_ptr<IGatewayPagamento> g) {
        return TProcessarPagamento(Servico(), std::move(g), Sequencia());
    }
    TConciliarPagamento Conciliador(std::shared_ptr<IConsultaPagamento> c) {
        return TConciliarPagamento(Servico(), std::move(c), Sequencia());
    }
    // Leaves the payment as an interrupted run would: created and started.
    void Iniciado(const TPedidoPagamento& p) {
        // The creation key has the same form as the one the payment step writes, PAG_CRIAR plus
        // the payment ID.
        Servico()->CriarPagamento(Venda, QStringLiteral("PAG_CRIAR:") + p.Pagamento.ID, p.Pagamento);
        // The X- start key is made by hand and draws no number from Sequencia(), so it cannot
        // match a generated key and does not shift the later ones.
        Servico()->IniciarProcessamentoPagamento(Venda, QStringLiteral("PAG_INICIAR:X-") + p.Pagamento.ID,
                                                 p.Pagamento.ID);
    }
    // Reads one member of a recovery record. A missing member gives a marker text instead of an
    // empty string, so a test that expects "" also proves that the member is there.
    static QString Membro(const QString& json, const char16_t* nome) {
        const Vendas::TValorJson v = Vendas::TValorJson::Ler(json);
        // The pointer leads into v, so the text has to be taken before v goes out of scope.
        const Vendas::TValorJson* m = v.Membro(QStringView(nome));
        return m ? m->Texto() : QStringLiteral("<ausente>");
    }
};

// Follows one payment through creation, start and answer, then sends the same request again to
// show that the provider is not reached twice.
TEST_F(ProcessarPagamentoTest, CriaIniciaChamaERegistraCadaPassoSobSuaChave) {
    auto provedor = Manual();
    const TPedidoPagamento pedido = Dinheiro(QStringLiteral("P1"));
    const TResultadoProcessamentoPagamento r = Processador(provedor).Executar(pedido);
    EXPECT_EQ(r.Situacao, S::ppAprovado);
    EXPECT_EQ(r.Pagamento.Estado, E::epAprovado);
    EXPECT_EQ(r.Dados.Pagamentos.size(), 1);
    EXPECT_EQ(provedor->Execucoes, 1);
    // The provider saw the request as it came in, still epCriado.
    EXPECT_EQ(provedor->Pedidos.at(0), pedido);
    EXPECT_EQ(EstadoGravado("P1"), "APROVADO");
    EXPECT_EQ(RecuperacaoGravada("P1"), pedido.Pagamento.DadosRecuperacao);
    // Creation and answer are keyed by the payment ID, the start by a generated identity. This is
    // the first number drawn in the test, hence the key ending in 1.
    for (const char* chave : {"PAG_CRIAR:P1", "PAG_INICIAR:00000000-0000-0000-0000-000000000001", "PAG_RESPOSTA_V2:P1"})
        EXPECT_EQ(Contar("TB_PDV_COMANDO", "CHAVE = :C", {{"C", QString::fromLatin1(chave)}}), 1) << chave;

    // A double click sends the same request again: replayed, not paid twice.
    const TResultadoProcessamentoPagamento de_novo = Processador(provedor).Executar(pedido);
    EXPECT_EQ(de_novo.Situacao, S::ppAprovado);
    EXPECT_EQ(de_novo.Dados.Pagamentos.size(), 1);
    // Still 1 although a second processor ran: the approval came from the stored payment, not from
    // another provider call.
    EXPECT_EQ(provedor->Execucoes, 1);
}

// Refusal has to come before the first write. A request without a usable identity could not be
// found again after an interruption, so nothing may be left in the command table for it.
TEST_F(ProcessarPagamentoTest, PedidoSemIdentidadeEstavelRecusadoAntesDeQualquerComando) {
    const int comandos = Contar("TB_PDV_COMANDO");
    struct TCaso {
        const char* Nome;
        std::function<void(TPedidoPagamento&)> Estragar;
    };
    // Each case spoils one field of a request that is otherwise valid, so the refusal can only
    // come from that field. The ID of 37 characters is one over the accepted length, and the last
    // two cases show that a new request must arrive as epCriado.
    const TCaso casos[] = {
        {"sem venda", [](TPedidoPagamento& p) { p.Venda.clear(); }},
        {"sem pagamento", [](TPedidoPagamento& p) { p.Pagamento.ID.clear(); }},
        {"id de 37", [](TPedidoPagamento& p) { p.Pagamento.ID = QString(37, u'A'); }},
        {"ja aprovado", [](TPedidoPagamento& p) { p.Pagamento.Estado = E::epAprovado; }},
        {"em processamento", [](TPedidoPagamento& p) { p.Pagamento.Estado = E::epEmProcessamento; }},
    };
    // One provider serves the refused cases and the accepted one, so its final count of 1 also
    // proves that no refused request reached it.
    auto provedor = Manual();
    for (const TCaso& c : casos) {
        TPedidoPagamento p = Dinheiro(QStringLiteral("P1"));
        c.Estragar(p);
        try {
            (void)Processador(provedor).Executar(p);
            // Reached only when the request was accepted. An exception of another type would leave
            // the loop and fail the test as well.
            ADD_FAILURE() << c.Nome;
        } catch (const EArgumentException& e) {
            EXPECT_EQ(e.Mensagem(), "Pedido de pagamento incompleto ou sem identidade estavel") << c.Nome;
        }
    }
    // 36 characters are fine.
    EXPECT_EQ(Processador(provedor).Executar(Dinheiro(QString(36, u'B'))).Situacao, S::ppAprovado);
    // The three new commands are the creation, start and answer of the accepted payment; the five
    // refusals added none.
    EXPECT_EQ(Contar("TB_PDV_COMANDO"), comandos + 3);
    EXPECT_EQ(provedor->Execucoes, 1);
}

// Once the provider has been called, an exception does not tell whether the money moved. The
// payment therefore ends as unknown and not as refused, and its recovery text becomes a failure
// record that still carries the original request.
TEST_F(ProcessarPagamentoTest, ProvedorQueFalhaDeixaResultadoDesconhecidoComRegistroDeFalha) {
    // The text has 22 + 3000 = 3022 characters. With the 21 of "EInvalidOpException: " in front it
    // reaches 3043, well past the 2000 that the record keeps.
    const QString longa = QStringLiteral("Terminal sem resposta ") + QString(3000, u'x');
    auto provedor = TProvedorTeste::Falhando<EInvalidOpException>(longa);
    const TPedidoPagamento pedido = Dinheiro(QStringLiteral("P1"));
    const TResultadoProcessamentoPagamento r = Processador(provedor).Executar(pedido);
    EXPECT_EQ(r.Situacao, S::ppConciliacao);
    EXPECT_EQ(r.Pagamento.Estado, E::epResultadoDesconhecido);
    EXPECT_EQ(EstadoGravado("P1"), "DESCONHECIDO");
    const QString falha = RecuperacaoGravada("P1");
    // Stops the test here if the text is not a failure record, since the reads below parse it as
    // one.
    ASSERT_TRUE(EhFalhaPagamento(falha)) << falha.toStdString();
    EXPECT_EQ(Membro(falha, u"pedido_original"), pedido.Pagamento.DadosRecuperacao);
    // Present but empty: the provider raised before it gave an answer.
    EXPECT_EQ(Membro(falha, u"resposta_original"), "");
    const QString erro = Membro(falha, u"erro");
    // The limit covers the class name and the message together, and the cut falls at the end, so
    // the start of the error stays readable.
    EXPECT_EQ(erro.size(), 2000);
    EXPECT_TRUE(erro.startsWith("EInvalidOpException: Terminal sem resposta xxx")) << erro.left(60).toStdString();
    // Fixes the order of the first members and the absence of spaces, which a check by member name
    // would not notice.
    EXPECT_TRUE(falha.startsWith(R"({"versao_falha_pagamento":1,"pedido_original":")")) << falha.left(80).toStdString();

    // Reconciled by a provider that fails again: still one level deep.
    const TResultadoProcessamentoPagamento c =
        Conciliador(TProvedorTeste::Falhando<EInvalidOpException>(QStringLiteral("ainda fora"))).Executar(Venda, "P1");
    EXPECT_EQ(c.Situacao, S::ppConciliacao);
    const QString segunda = RecuperacaoGravada("P1");
    // The second failure takes the original request out of the first record and stores it again
    // with the new error. If it wrapped the whole record instead, each failed reconciliation would
    // add a level and bury the request deeper.
    EXPECT_EQ(Membro(segunda, u"pedido_original"), pedido.Pagamento.DadosRecuperacao);
    EXPECT_EQ(Membro(segunda, u"erro"), "EInvalidOpException: ainda fora");
    EXPECT_FALSE(EhFalhaPagamento(Membro(segunda, u"pedido_original")));

    // The manual provider reads its record through the failure and approves.
    const TResultadoProcessamentoPagamento ok = Conciliador(Manual()).Executar(Venda, "P1");
    EXPECT_EQ(ok.Situacao, S::ppAprovado);
    // The approval puts the plain request back as recovery text, so no trace of the two failures
    // remains in the row.
    EXPECT_EQ(RecuperacaoGravada("P1"), pedido.Pagamento.DadosRecuperacao);
}

// Here the provider does answer, but with a state that the payment step does not accept. The
// outcome is as open as after an exception, except that there is now an answer to preserve next to
// the error.
TEST_F(ProcessarPagamentoTest, RespostaForaDoPermitidoEhTratadaComoFalha) {
    for (const E estado : {E::epCancelado, E::epCriado, E::epCancelamentoPendente}) {
        // The ID comes from the number of the state, so each round pays under its own keys within
        // the same sale.
        const QString id = QStringLiteral("P%1").arg(static_cast<int>(estado));
        auto provedor = std::make_shared<TProvedorTeste>([estado](const TPedidoPagamento&) {
            return TResultadoGatewayPagamento{estado, QStringLiteral("NSU-9"), QStringLiteral("{\"r\":1}")};
        });
        const TResultadoProcessamentoPagamento r = Processador(provedor).Executar(Dinheiro(id, "1"));
        EXPECT_EQ(r.Situacao, S::ppConciliacao);
        EXPECT_EQ(r.Pagamento.Estado, E::epResultadoDesconhecido);
        // The provider's reference and answer are kept in the record.
        EXPECT_EQ(r.Pagamento.IdentificacaoExterna, "NSU-9");
        EXPECT_EQ(Membro(r.Pagamento.DadosRecuperacao, u"resposta_original"), "{\"r\":1}");
        EXPECT_EQ(Membro(r.Pagamento.DadosRecuperacao, u"erro"),
                  "EArgumentException: Resposta de pagamento invalida; concilie a tentativa");
        // Settle it so the next payment may start.
        EXPECT_EQ(Conciliador(Manual()).Executar(Venda, id).Situacao, S::ppAprovado);
    }
}

// RetomarCriado may call the provider only for a payment that is still epCriado. The counter is
// checked after each step because an extra call could charge the customer twice.
TEST_F(ProcessarPagamentoTest, RetomadaNaoChamaOProvedorDeUmPagamentoJaIniciadoOuResolvido) {
    auto provedor = Manual();
    ASSERT_EQ(Processador(provedor).Executar(Dinheiro(QStringLiteral("P1"))).Situacao, S::ppAprovado);
    EXPECT_EQ(Processador(provedor).RetomarCriado(Venda, "P1").Situacao, S::ppAprovado);
    EXPECT_EQ(provedor->Execucoes, 1);

    // P2 was started and has no recorded answer, so nobody can tell whether the provider acted.
    // Resuming it reports ppConciliacao and leaves the state as it was.
    Iniciado(Dinheiro(QStringLiteral("P2")));
    const TResultadoProcessamentoPagamento r = Processador(provedor).RetomarCriado(Venda, "P2");
    EXPECT_EQ(r.Situacao, S::ppConciliacao);
    EXPECT_EQ(r.Pagamento.Estado, E::epEmProcessamento);
    EXPECT_EQ(provedor->Execucoes, 1);

    // Another payment may not start while P2 is open; its provider is not called.
    const TResultadoProcessamentoPagamento outro = Processador(provedor).Executar(Dinheiro(QStringLiteral("P3")));
    // P3 is stored but its start is refused, so it stays epCriado. That is what allows it to be
    // resumed further down without a reconciliation.
    EXPECT_EQ(outro.Situacao, S::ppConciliacao);
    EXPECT_EQ(outro.Pagamento.Estado, E::epCriado);
    EXPECT_EQ(provedor->Execucoes, 1);

    // The reconciliation settles P2; then P3 resumes from where it stopped.
    EXPECT_EQ(Conciliador(provedor).Executar(Venda, "P2").Situacao, S::ppAprovado);
    // Settling P2 went through the query port, so it counts here and not in Execucoes.
    EXPECT_EQ(provedor->Consultas, 1);
    EXPECT_EQ(Processador(provedor).RetomarCriado(Venda, "P3").Situacao, S::ppAprovado);
    // The two executions are those of P1 and P3; P2 was settled without one.
    EXPECT_EQ(provedor->Execucoes, 2);
    // An ID that the sale does not contain raises an error instead of creating a payment.
    try {
        (void)Processador(provedor).RetomarCriado(Venda, "P9");
        ADD_FAILURE();
    } catch (const Vendas::EVenda& e) {
        EXPECT_EQ(e.Mensagem(), "Pagamento nao encontrado depois do comando");
    }
}

// Stages a race on the answer key: the second run writes between our start and our answer, which
// is exactly while the provider function is running.
TEST_F(ProcessarPagamentoTest, RespostaGravadaPorOutraExecucaoPrevalece) {
    // While the provider works, another run (another connection) records a
    // refusal under the payment's answer key; ours then meets a changed
    // payment and returns what is stored.
    TLoja outra = NovaLoja();
    auto provedor = std::make_shared<TProvedorTeste>([&](const TPedidoPagamento& p) {
        // Reads the payment again because p still carries the epCriado state from before the
        // start, while the row has moved on. P1 is the sale's only payment, hence position 0.
        const TDadosVenda d = outra.Servico->Recuperar(Venda);
        outra.Servico->ConciliarPagamento(Venda, QStringLiteral("PAG_RESPOSTA_V2:") + p.Pagamento.ID,
                                          d.Pagamentos.at(0), E::epRecusado, QString(), QStringLiteral("{\"o\":2}"));
        // The approval arrives after the refusal has been stored, so it must change neither the
        // state nor the recovery text.
        return TResultadoGatewayPagamento{E::epAprovado, QString(), QString()};
    });
    const TResultadoProcessamentoPagamento r = Processador(provedor).Executar(Dinheiro(QStringLiteral("P1")));
    EXPECT_EQ(r.Situacao, S::ppRecusado);
    EXPECT_EQ(r.Pagamento.DadosRecuperacao, "{\"o\":2}");
    EXPECT_EQ(EstadoGravado("P1"), "RECUSADO");
}

// Covers what a query may do to a payment: nothing when it is resolved, keep stored data when the
// answer is empty, cancel it, or leave it unknown when the answer is not acceptable.
TEST_F(ProcessarPagamentoTest, ConciliacaoSoConsultaPagamentoEmAberto) {
    auto provedor = Manual();
    ASSERT_EQ(Processador(provedor).Executar(Dinheiro(QStringLiteral("P1"))).Situacao, S::ppAprovado);
    EXPECT_EQ(Conciliador(provedor).Executar(Venda, "P1").Situacao, S::ppAprovado);
    // P1 was already approved, so the stored result is returned without asking the provider.
    EXPECT_EQ(provedor->Consultas, 0);

    // An answer without reference or recovery keeps the stored ones.
    TPedidoPagamento p2 = Dinheiro(QStringLiteral("P2"));
    // Gives the payment a reference of its own, so that keeping it can be told apart from having
    // none.
    p2.Pagamento.IdentificacaoExterna = QStringLiteral("REF-2");
    Iniciado(p2);
    auto vazio = std::make_shared<TProvedorTeste>(
        [](const TPedidoPagamento&) { return TResultadoGatewayPagamento{E::epRecusado, QString(), QString()}; });
    const TResultadoProcessamentoPagamento r = Conciliador(vazio).Executar(Venda, "P2");
    EXPECT_EQ(r.Situacao, S::ppRecusado);
    EXPECT_EQ(r.Pagamento.IdentificacaoExterna, "REF-2");
    EXPECT_EQ(r.Pagamento.DadosRecuperacao, p2.Pagamento.DadosRecuperacao);
    // The start of P1 drew number 1. Its reconciliation drew none, and Iniciado writes its own
    // key, so the first real query gets number 2.
    EXPECT_EQ(Contar("TB_PDV_COMANDO", "CHAVE = 'PAG_CONSULTA:00000000-0000-0000-0000-000000000002'"), 1);

    // A cancellation from the query passes through the unknown state.
    Iniciado(Dinheiro(QStringLiteral("P3")));
    auto cancela = std::make_shared<TProvedorTeste>(
        [](const TPedidoPagamento&) { return TResultadoGatewayPagamento{E::epCancelado, QString(), QString()}; });
    // The same epCancelado counts as a failure when it answers the payment step, but a query may
    // report it.
    EXPECT_EQ(Conciliador(cancela).Executar(Venda, "P3").Situacao, S::ppCancelado);

    // A query may not answer "created".
    Iniciado(Dinheiro(QStringLiteral("P4")));
    auto invalido = std::make_shared<TProvedorTeste>(
        [](const TPedidoPagamento&) { return TResultadoGatewayPagamento{E::epCriado, QString(), QString()}; });
    const TResultadoProcessamentoPagamento c = Conciliador(invalido).Executar(Venda, "P4");
    // The refused answer leaves the payment open as unknown, with the reason in its record,
    // instead of taking it back to epCriado, from where it could be charged again.
    EXPECT_EQ(c.Pagamento.Estado, E::epResultadoDesconhecido);
    EXPECT_EQ(Membro(c.Pagamento.DadosRecuperacao, u"erro"), "EArgumentException: Resultado da consulta invalido");

    // An empty payment ID is refused as an argument error, unlike an unknown one, which the sale
    // reports as EVenda.
    try {
        (void)Conciliador(provedor).Executar(Venda, QString());
        ADD_FAILURE();
    } catch (const EArgumentException& e) {
        EXPECT_EQ(e.Mensagem(), "Identidade do pagamento obrigatoria");
    }
}

// The checks sit in the constructors, so a missing service or provider shows up before any payment
// is touched.
TEST_F(ProcessarPagamentoTest, DependenciasObrigatorias) {
    auto provedor = Manual();
    EXPECT_THROW((void)TProcessarPagamento(nullptr, provedor), EArgumentNilException);
    EXPECT_THROW((void)TProcessarPagamento(Servico(), nullptr), EArgumentNilException);
    EXPECT_THROW((void)TConciliarPagamento(nullptr, provedor), EArgumentNilException);
    try {
        (void)TConciliarPagamento(Servico(), nullptr);
        ADD_FAILURE();
    } catch (const EArgumentNilException& e) {
        EXPECT_EQ(e.Mensagem(), "Servico e consulta obrigatorios");
    }
    // Without a generator every start takes a fresh GUID.
    TProcessarPagamento padrao(Servico(), provedor);
    // Must succeed before the key is read, since the start command exists only if the payment ran.
    ASSERT_EQ(padrao.Executar(Dinheiro(QStringLiteral("P1"))).Situacao, S::ppAprovado);
    // One payment was started in this test, so the prefix matches a single key.
    const QString chave = Valor("select CHAVE from TB_PDV_COMANDO where CHAVE starting with 'PAG_INICIAR:'").ComoTexto();
    // "PAG_INICIAR:" has 12 characters; what follows is the generated identity.
    EXPECT_TRUE(IdentificadorValido(chave.mid(12))) << chave.toStdString();
}

} // namespace
} // namespace Kestro::PDV::Pagamentos::Teste
