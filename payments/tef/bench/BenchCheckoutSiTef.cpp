// Cost of a SiTef card payment at the checkout (not a test: run it by hand).
// N sales of one item, each paid by one card payment through the checkout
// run over the real adapters, the CliSiTef simulator answering at once, the
// receipt store and the receipt printer on a loopback capturing port. Each
// payment's time is split, exclusively (a nested call is not counted twice),
// into:
//   sale commands   the sale store's operations (journal, projections)
//   receipt store   the receipt rows, reservations and evidence
//   library calls   the TEF component with the CliSiTef library (the
//                   simulator runs in-process: its call log and state file
//                   are counted here, so the figure is an upper bound)
//   printer         the text printer's work and the loopback port
//   checkout        what is left: the checkout, gateway and records
// The program's own time is the total less the printer.
//
//   KESTRO_BINARY_DIR=build/dev KESTRO_SOURCE_DIR=. build/dev/bin/kestro_payments_sitef_bench [--pagamentos N]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <vector>

#include "payments/tef/AdaptadoresSiTefKac.h"
#include "payments/tef/CheckoutSiTef.h"
#include "payments/tef/tests/SiTefTeste.h"
#include "testsupport/clisitef_simulator/ComponenteTEFTeste.h"

namespace Kestro::PDV::TEF::Teste {
namespace {

// cQuantidade is not a category but the count that sizes the arrays, so it must stay last. The
// order must match NomesCategoria, which is indexed by these values.
enum TCategoria { cCheckout, cVendas, cComprovantes, cBiblioteca, cImpressora, cQuantidade };
const char* const NomesCategoria[] = {"checkout", "sale commands", "receipt store", "library calls", "printer"};

// Exclusive time per category: entering a category pauses the one it was called from.
class TCronometro {
public:
    // The clock runs for the object's whole life; intervals are differences between readings, so
    // it is never restarted.
    TCronometro() { FRelogio.start(); }
    // Charges the time so far to the category on top of the stack, then makes c the running one.
    // With checkout entered at 0, sales entered at 10 and left at 14, and checkout left at 20,
    // checkout gets 16 and sales 4.
    void Entrar(TCategoria c) {
        Acumular();
        FPilha.push_back(c);
    }
    // Accumulates before popping, so the interval goes to the category being left. The stack must
    // not be empty here; TMedida guarantees the pairing.
    void Sair() {
        Acumular();
        FPilha.pop_back();
    }
    // Returns the sums and zeroes them for the next payment. It does not close an open interval,
    // so the benchmark calls it only when no TMedida is alive.
    std::array<qint64, cQuantidade> Tomar() {
        const auto r = FNs;
        FNs = {};
        return r;
    }

private:
    void Acumular() {
        const qint64 agora = FRelogio.nsecsElapsed();
        // With an empty stack the time belongs to nobody and is dropped, but the mark still
        // advances, so idle time is not charged to the next category.
        if (!FPilha.empty()) FNs[FPilha.back()] += agora - FMarca;
        FMarca = agora;
    }
    QElapsedTimer FRelogio;
    std::vector<TCategoria> FPilha;
    std::array<qint64, cQuantidade> FNs{};
    qint64 FMarca = 0;
};

// Ties Entrar and Sair to a scope, so the stack is also restored when the measured call throws or
// returns early.
class TMedida {
public:
    TMedida(TCronometro& c, TCategoria categoria) : FC(c) { FC.Entrar(categoria); }
    ~TMedida() { FC.Sair(); }
    // A copy would call Sair a second time in its destructor and pop a category it never entered.
    TMedida(const TMedida&) = delete;
    TMedida& operator=(const TMedida&) = delete;

private:
    TCronometro& FC;
};

// Passes each call unchanged to the real store and charges it to the sale commands. The
// measurement lives until after the return expression has been evaluated, so the whole call is
// counted.
class TArmazenamentoMedido final : public Vendas::IArmazenamentoVenda {
public:
    TArmazenamentoMedido(std::shared_ptr<Vendas::IArmazenamentoVenda> real, TCronometro& c)
        : FReal(std::move(real)), FC(c) {}
    Vendas::TDadosVenda Criar(const Vendas::TDadosVenda& d) override {
        const TMedida m(FC, cVendas);
        return FReal->Criar(d);
    }
    Vendas::TDadosVenda CriarIntegrada(const Vendas::TDadosVenda& d, const QString& a) override {
        const TMedida m(FC, cVendas);
        return FReal->CriarIntegrada(d, a);
    }
    Vendas::TDadosVenda ReabrirAntesEnvio(const Vendas::TPedidoReaberturaVenda& p) override {
        const TMedida m(FC, cVendas);
        return FReal->ReabrirAntesEnvio(p);
    }
    Vendas::TDadosVenda Carregar(const QString& id) override {
        const TMedida m(FC, cVendas);
        return FReal->Carregar(id);
    }
    QList<Vendas::TDadosVenda> EmAndamento(int terminal) override {
        const TMedida m(FC, cVendas);
        return FReal->EmAndamento(terminal);
    }
    // Whatever the store runs of acao inside this call is charged here too, unless it enters
    // another measured object.
    Vendas::TDadosVenda Alterar(const QString& id, const QString& chave, const QString& assinatura,
                                const Vendas::TAlteracaoVenda& acao) override {
        const TMedida m(FC, cVendas);
        return FReal->Alterar(id, chave, assinatura, acao);
    }

private:
    std::shared_ptr<Vendas::IArmazenamentoVenda> FReal;
    // Held by reference, as in the other wrappers, so the stopwatch must outlive them.
    TCronometro& FC;
};

// One wrapper serves three interfaces over the same real object, so scheduling, printing and
// evidence share a single category.
class TComprovantesMedidos final : public IImprimirComprovanteSiTef,
                                   public IVerificarImpressaoSiTef,
                                   public IAgendarComprovantesSiTef {
public:
    TComprovantesMedidos(std::shared_ptr<TComprovantesSiTefFireDAC> real, TCronometro& c)
        : FReal(std::move(real)), FC(c) {}
    void Agendar(const TDadosAutorizacaoSiTef& a) override {
        const TMedida m(FC, cComprovantes);
        FReal->Agendar(a);
    }
    // The printer is passed on as received. When it is a TImpressoraMedida, its calls pause this
    // category, and the receipt store keeps only its own work.
    TSituacaoViaSiTef Imprimir(const TPedidoImpressaoSiTef& p, Impressao::IImpressoraTexto* i) override {
        const TMedida m(FC, cComprovantes);
        return FReal->Imprimir(p, i);
    }
    QString EvidenciaImpressao(const QString& venda, const QString& pagamento, int terminal) override {
        const TMedida m(FC, cComprovantes);
        return FReal->EvidenciaImpressao(venda, pagamento, terminal);
    }

private:
    std::shared_ptr<TComprovantesSiTefFireDAC> FReal;
    TCronometro& FC;
};

// Innermost of the measurements: the time spent here is taken out of the receipt store or the
// checkout, whichever called it.
class TImpressoraMedida final : public Impressao::IImpressoraTexto {
public:
    TImpressoraMedida(std::shared_ptr<Impressao::IImpressoraTexto> real, TCronometro& c)
        : FReal(std::move(real)), FC(c) {}
    void Validar(const QString& t) override {
        const TMedida m(FC, cImpressora);
        FReal->Validar(t);
    }
    void Imprimir(const QString& t) override {
        const TMedida m(FC, cImpressora);
        FReal->Imprimir(t);
    }

private:
    std::shared_ptr<Impressao::IImpressoraTexto> FReal;
    TCronometro& FC;
};

// Authorisation and finalisation, in the next class, share the library category, so the report
// shows their sum for each payment.
class TAutorizadorMedido final : public IAutorizadorPagamentoSiTef {
public:
    TAutorizadorMedido(std::shared_ptr<IAutorizadorPagamentoSiTef> real, TCronometro& c)
        : FReal(std::move(real)), FC(c) {}
    TDadosAutorizacaoSiTef Autorizar(const Pagamentos::TPedidoPagamento& p) override {
        const TMedida m(FC, cBiblioteca);
        return FReal->Autorizar(p);
    }

private:
    std::shared_ptr<IAutorizadorPagamentoSiTef> FReal;
    TCronometro& FC;
};

class TFinalizadorMedido final : public IFinalizarPagamentoSiTef {
public:
    TFinalizadorMedido(std::shared_ptr<IFinalizarPagamentoSiTef> real, TCronometro& c)
        : FReal(std::move(real)), FC(c) {}
    TResultadoFinalizacaoSiTef Finalizar(const TDadosAutorizacaoSiTef& a) override {
        const TMedida m(FC, cBiblioteca);
        return FReal->Finalizar(a);
    }

private:
    std::shared_ptr<IFinalizarPagamentoSiTef> FReal;
    TCronometro& FC;
};

// "--pagamentos 50" gives 50; without the option, or with it as the last argument, the count is
// 200.
int Pagamentos() {
    const QStringList args = QCoreApplication::arguments();
    const qsizetype i = args.indexOf(QStringLiteral("--pagamentos"));
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : 200;
}

double Ms(qint64 ns) { return static_cast<double>(ns) / 1e6; }

// Takes the vector by value because it sorts it, leaving the caller's samples in payment order. It
// needs at least one sample. For 200 samples the median is index 100, the p95 index 190 and the
// maximum index 199.
void Relatar(const char* nome, std::vector<qint64> v) {
    std::sort(v.begin(), v.end());
    qint64 soma = 0;
    for (const qint64 x : v)
        soma += x;
    const auto n = static_cast<qint64>(v.size());
    std::printf("  %-16s mean %8.2f ms   median %8.2f ms   p95 %8.2f ms   max %8.2f ms\n", nome, Ms(soma / n),
                Ms(v[static_cast<size_t>(n / 2)]), Ms(v[static_cast<size_t>(n * 95 / 100)]), Ms(v.back()));
}

// Adds nothing to the fixture, but gives the benchmark a test suite name of its own.
class BenchCheckoutSiTef : public FixtureSiTef {};

TEST_F(BenchCheckoutSiTef, PagamentosComCartao) {
    const int n = Pagamentos();
    // Applies to every product row, so selling the same item n times does not depend on the stock
    // the fixture loaded.
    Sql(QStringLiteral("update TB_PRODUTO set QT_ESTOQUE = 1000000"));
    QJsonArray roteiros;
    // One approved script per payment, each with its own six-digit number: i = 0 gives "000001".
    for (int i = 0; i < n; ++i)
        roteiros << RoteiroPagamentoAprovado(3, QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0')));
    Ambiente.Cenario(QJsonObject{{"funcoes", roteiros}});
    const std::unique_ptr<TSiTefComercial> sessao = SessaoTeste(Config);

    // Declared before the wrappers and the checkout, so it is destroyed after them and their
    // references stay valid.
    TCronometro c;
    const auto armazenamento = std::make_shared<TArmazenamentoMedido>(FLoja.Armazenamento, c);
    // The service works on the measured store, so its store operations are counted even when the
    // checkout is what calls them.
    const auto servico = std::make_shared<Vendas::TServicoVendas>(armazenamento, [this] { return FAgora; });
    const auto comprovantes =
        std::make_shared<TComprovantesMedidos>(std::make_shared<TComprovantesSiTefFireDAC>(FLoja.Conexao), c);
    TDependenciasCheckoutSiTef d;
    const std::shared_ptr<BancoDados::TConexao> conexao = FLoja.Conexao;
    // Captures the shared pointer by value, which keeps the connection alive as long as the
    // callback.
    d.EmTransacao = [conexao] { return conexao->EmTransacao(); };
    d.Agenda = comprovantes;
    d.Verificador = comprovantes;
    d.Comprovantes = comprovantes;
    d.Servico = servico;
    // Both adapters receive a raw pointer to the same session, which sessao owns; it is declared
    // earlier and so outlives the checkout.
    d.Autorizador = std::make_shared<TAutorizadorMedido>(std::make_shared<TAutorizarSiTefKac>(sessao.get(), Config), c);
    d.Finalizador = std::make_shared<TFinalizadorMedido>(std::make_shared<TFinalizarSiTefKac>(sessao.get(), Config), c);
    d.Impressora = std::make_shared<TImpressoraMedida>(Impressora.Texto, c);
    TProcessarCheckoutSiTef checkout(std::move(d));

    std::array<std::vector<qint64>, cQuantidade> partes;
    std::vector<qint64> totais, proprios;
    for (int i = 0; i < n; ++i) {
        // Every identifier and key below derives from the sale's name, such as "AB-B0" and
        // "PG-B0", so no two iterations share one.
        const QString venda = QStringLiteral("B%1").arg(i);
        servico->Abrir(venda, QStringLiteral("AB-") + venda, Vendas::Teste::Terminal, Vendas::Teste::Operador, 1);
        servico->AdicionarItem(venda, QStringLiteral("IT-") + venda,
                               Vendas::Teste::ItemFiscal(QStringLiteral("I1"), "1", "100", 10));
        servico->IniciarPagamentos(venda, QStringLiteral("INI-") + venda);
        TDadosPedidoSiTef novo =
            PedidoTeste(Config, "100", OperacaoSiTefCredito, QStringLiteral("PG-") + venda).SemVinculoDeRota();
        novo.Venda = venda;
        // The sale and the document number must be set before the preparation below, which takes
        // the request as its input.
        novo.Documento = ProximoDocumentoSiTef(FLoja.Conexao.get());
        const TDadosPedidoSiTef pedido = PrepararPedidoSiTefSessao(*sessao, novo, Config);
        (void)c.Tomar();

        // Started after the setup, whose store time Tomar has just discarded, so neither the total
        // nor the parts include opening the sale or preparing the request.
        QElapsedTimer relogio;
        relogio.start();
        Pagamentos::TResultadoProcessamentoPagamento r;
        {
            // The outermost category: it collects whatever no wrapper claims. The block ends
            // before Tomar, so the last interval is already accumulated when the sums are read.
            const TMedida m(c, cCheckout);
            r = checkout.Executar(pedido.CriarPedido(), Vendas::Teste::Operador);
        }
        const qint64 total = relogio.nsecsElapsed();
        // Stops the benchmark at the first payment not approved, so the figures describe approved
        // payments only; the message shows its index.
        ASSERT_EQ(r.Situacao, Pagamentos::TSituacaoPagamento::ppAprovado) << i;
        const auto ns = c.Tomar();
        for (int k = 0; k < cQuantidade; ++k)
            partes[static_cast<size_t>(k)].push_back(ns[static_cast<size_t>(k)]);
        totais.push_back(total);
        // Printer time is exclusive, so a total of 30 ms with 12 ms in the printer leaves 18 ms.
        proprios.push_back(total - ns[cImpressora]);
    }
    // Checks that every approved payment was also confirmed in the simulator. A mismatch fails the
    // test but still lets the report print.
    EXPECT_EQ(Ambiente.Transacoes(QStringLiteral("confirmada")).size(), n);

    std::printf("%d SiTef card payments (simulator answering at once, loopback capturing printer):\n", n);
    Relatar("total", totais);
    Relatar("program's own", proprios);
    // Each category is sorted on its own, so the means add up to roughly the total, but the
    // medians and percentiles need not.
    for (int k = 0; k < cQuantidade; ++k)
        Relatar(NomesCategoria[k], partes[static_cast<size_t>(k)]);
}

} // namespace
} // namespace Kestro::PDV::TEF::Teste
