/*
 * Checks TStatusPDV, a summary of the terminal, its day, the operator and the selected sale, along
 * with its JSON form. Projetar builds it from data at hand and refuses combinations that
 * contradict each other, while Consultar first loads the sale through a callback.
 * ConsultarStatusPDVHTTP lets another thread ask for the status but runs the callback on the main
 * thread, so its test keeps an event loop running there while a worker waits for the answer.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>

#include "foundation/core/Excecao.h"
#include "sale/StatusPDV.h"
#include "testsupport/sale/VendaTesteUtil.h"

namespace Kestro::PDV::IntegracaoComercial {
namespace {

using namespace Vendas;
using namespace Vendas::Teste;
using Caixa::TEstadoDia;

// The defaults form a coherent open day on terminal 3, so a test case names just the part it wants
// to break.
TEstadoDia Dia(int terminal = 3, bool existe = true, bool aberto = true,
               QDateTime movimento = QDateTime(QDate(2026, 3, 20), QTime(0, 0))) {
    return {terminal, existe, aberto, movimento};
}

TEST(StatusPDV, RecusaContextoIncoerente) {
    struct Caso {
        const char* nome;
        TEstadoDia dia;
        int operador;
        int terminalVenda;
        int operadorVenda;
        const char* mensagem;
    };
    // A default-constructed QDateTime is null and stands for a day without a movement date.
    const QDateTime nenhum;
    // The first row breaks several rules at once, with terminal 0, an open day that does not exist
    // and a negative operator. It expects the terminal message, which fixes that check as the
    // first.
    const Caso casos[] = {
        {"terminal 0 antes de tudo", Dia(0, false, true, nenhum), -1, 3, 7,
         "Configure o numero do caixa antes de operar."},
        {"dia aberto sem data", Dia(3, true, true, nenhum), 0, 3, 7, "Contexto do status comercial inconsistente"},
        {"data sem movimento", Dia(3, false, false), 0, 3, 7, "Contexto do status comercial inconsistente"},
        {"operador negativo", Dia(), -1, 3, 7, "Contexto do status comercial inconsistente"},
        {"data antes do dia zero", Dia(3, true, false, QDateTime(QDate(1899, 1, 1), QTime(0, 0))), 0, 3, 7,
         "Contexto do status comercial inconsistente"},
        {"venda de outro terminal", Dia(), 5, 4, 7, "Venda selecionada pertence a outro contexto"},
        {"venda sem operador", Dia(), 5, 3, 0, "Venda selecionada pertence a outro contexto"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TDadosVenda venda = VendaVazia();
        venda.Terminal = c.terminalVenda;
        venda.Operador = c.operadorVenda;
        EXPECT_RECUSA(TStatusPDV::Projetar(c.dia, c.operador, venda), EArgumentException, c.mensagem);
    }
}

TEST(StatusPDV, JsonSemOperadorNemVenda) {
    // Operator 0 means nobody is logged in and is written as null, as is the missing date; only
    // negative numbers are refused.
    const TStatusPDV s = TStatusPDV::Projetar(Dia(3, true, false, QDateTime()), 0);
    EXPECT_EQ(Utf8(StatusPDVParaJSON(s)),
              R"({"versao":1,"terminal":3,"operador":null,"dia":{"existe":true,"aberto":false,"movimento":null},)"
              R"("venda":null})");
}

TEST(StatusPDV, VendaEmPagamentoContaSoPendentesDeConciliacao) {
    TVenda v = VendaEmPagamento({Item(QStringLiteral("I1"), "1", "10")});
    TPagamentoVenda desconhecido = Pagamento(QStringLiteral("P1"), TMeioPagamentoVenda::mpPOS, "4", 2);
    v.CriarPagamento(desconhecido);
    v.IniciarProcessamentoPagamento(desconhecido.ID);
    // Left with an unknown result, this payment is the one that must be counted as needing
    // reconciliation.
    v.AtualizarPagamento(desconhecido.ID, TEstadoPagamento::epResultadoDesconhecido, QString(), QString());
    TDadosVenda d = v.Dados();
    // An approved payment next to it is not counted.
    TPagamentoVenda aprovado = Pagamento(QStringLiteral("P2"), TMeioPagamentoVenda::mpDinheiro, "6");
    aprovado.Estado = TEstadoPagamento::epAprovado;
    // Added straight to the data, without the creation and processing steps. 4 + 6 matches the 10
    // of the sale.
    d.Pagamentos.append(aprovado);
    d.Revisao = 4;

    int chamadas = 0;
    const TStatusPDV s = TStatusPDV::Consultar(Dia(), 7, d.ID, [&](const QString& id) {
        ++chamadas;
        EXPECT_EQ(id, d.ID);
        return d;
    });
    EXPECT_EQ(chamadas, 1);
    EXPECT_EQ(Utf8(StatusPDVParaJSON(s)),
              R"({"versao":1,"terminal":3,"operador":7,"dia":{"existe":true,"aberto":true,"movimento":"2026-03-20"},)"
              R"("venda":{"id":"V1","estado":"PAGAMENTO","operador":7,"revisao":4,"pagamentosAConciliar":1}})");

    // Nothing selected: the loader is not called.
    (void)TStatusPDV::Consultar(Dia(), 7, QString(), [&](const QString&) {
        ++chamadas;
        return d;
    });
    EXPECT_EQ(chamadas, 1);
}

TEST(StatusPDV, ConsultaHttpRodaNaThreadPrincipal) {
    // An empty callback is refused at once. This call is made on the main thread with no event
    // loop running.
    EXPECT_RECUSA(ConsultarStatusPDVHTTP({}), EInvalidOpException, "Consulta de status do PDV nao configurada");

    QThread* principal = QCoreApplication::instance()->thread();
    // The flags are atomic because both threads use them. The two strings are plain and are read
    // after the join.
    std::atomic<bool> naPrincipal{false};
    QString json;
    QString erro;
    std::atomic<bool> fim{false};
    std::thread trabalhador([&] {
        json = ConsultarStatusPDVHTTP([&] {
            naPrincipal = QThread::currentThread() == principal;
            return TStatusPDV::Projetar(Dia(3, false, false, QDateTime()), 0);
        });
        // An exception thrown by the callback on the main thread must reach the worker that asked,
        // with its type and message intact.
        try {
            (void)ConsultarStatusPDVHTTP([]() -> TStatusPDV { throw EVenda(QStringLiteral("falha do status")); });
        } catch (const EVenda& e) {
            erro = e.Mensagem();
        }
        fim = true;
    });
    // The loop has to run before the join: the worker waits for the main thread to execute its
    // callback, so joining first would leave both waiting forever.
    QEventLoop laco;
    QTimer espera;
    QObject::connect(&espera, &QTimer::timeout, [&] {
        // Polls the flag every 5 ms, so the loop is ended from its own thread and cannot miss a
        // worker that finished before exec started.
        if (fim) laco.quit();
    });
    espera.start(5);
    laco.exec();
    trabalhador.join();
    EXPECT_TRUE(naPrincipal);
    EXPECT_TRUE(json.contains(QStringLiteral("\"operador\":null")));
    EXPECT_EQ(erro, QStringLiteral("falha do status"));
}

} // namespace
} // namespace Kestro::PDV::IntegracaoComercial
