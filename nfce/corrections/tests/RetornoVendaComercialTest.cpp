// The data module's return of a sale to item editing and its reopening
// before sending, over an in-memory sale that the services change as the
// sale store would.
#include <gtest/gtest.h>

#include <thread>

#include "foundation/core/Hash.h"
#include "nfce/corrections/RetornoVendaComercial.h"
#include "sale/RetornoItens.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal::Correcoes {
namespace {

using namespace Vendas;
using Kestro::Teste::MensagemDaFalha;

// Drives the two sale-return functions against one sale held in memory, whose service callbacks
// change that sale and record what they were asked to do. A test sets the starting state, passes
// Servicos() to the function, then reads the sale, the supervisor counter and the recorded reasons
// and keys. The callbacks capture this object by pointer, so it must outlive the services it hands
// out.
struct TVendaEmMemoria {
    TDadosVenda Venda;
    int Supervisor = 0;
    bool SupervisorAceita = true;
    QStringList Motivos, Chaves;

    TVendaEmMemoria() {
        Venda.ID = "V1";
        Venda.Estado = TEstadoVenda::evEmPagamento;
        for (const char* id : {"P1", "P2"}) {
            TPagamentoVenda p;
            p.ID = id;
            p.Meio = TMeioPagamentoVenda::mpSiTef;
            p.Estado = TEstadoPagamento::epAprovado;
            Venda.Pagamentos << p;
        }
    }
    TServicosRetornoVenda Servicos() {
        TServicosRetornoVenda s;
        s.Recuperar = [this](const QString&) { return Venda; };
        // Counts the request even when the answer is a refusal, so a test can tell one approval
        // from one per payment.
        s.ValidarSupervisor = [this] { ++Supervisor; return SupervisorAceita; };
        // The reason is recorded before the payment is looked up, so an attempt with an unknown id
        // would still show up in Motivos.
        s.EstornarSiTef = [this](const QString&, const QString& pagamento, const QString& motivo) {
            Motivos << motivo;
            for (auto& p : Venda.Pagamentos)
                if (p.ID == pagamento) {
                    p.Estado = TEstadoPagamento::epCancelado;
                    return p;
                }
            return TPagamentoVenda{};
        };
        s.RetornarEdicao = [this](const QString&, const QString& chave) {
            Chaves << chave;
            Venda.Estado = TEstadoVenda::evEmEdicao;
            return Venda;
        };
        s.ReabrirAntesEnvio = [this](const TPedidoReaberturaVenda& p) {
            Chaves << p.Chave;
            Venda.Estado = TEstadoVenda::evEmPagamento;
            return Venda;
        };
        s.SelecionarVenda = [](const QString&) {};
        return s;
    }
};

TEST(RetornoVendaComercial, SupervisorUmaVezEMotivoCortado) {
    TVendaEmMemoria m;
    m.SupervisorAceita = false;
    EXPECT_EQ(MensagemDaFalha([&] { RetornarItensComercial(m.Servicos(), "V1", "CMD", "troca de item", true); }),
              "Retorno aos itens nao autorizado; pagamentos preservados");
    // The refusal has to come before the first reversal: neither payment may have left the
    // approved state.
    EXPECT_EQ(m.Venda.Pagamentos[0].Estado, TEstadoPagamento::epAprovado);
    EXPECT_EQ(m.Venda.Pagamentos[1].Estado, TEstadoPagamento::epAprovado);

    QString foraDaInterface;
    // Runs off the main thread with the last argument false. The join comes before the result is
    // read, and the empty Motivos covers the refusal above as well.
    std::thread([&] {
        foraDaInterface = MensagemDaFalha([&] { RetornarItensComercial(m.Servicos(), "V1", "CMD", "troca", false); });
    }).join();
    EXPECT_EQ(foraDaInterface, "Retome no PDV para estornar SiTef antes de editar itens");
    EXPECT_TRUE(m.Motivos.isEmpty());

    m.SupervisorAceita = true;
    // Drops the request counted during the refused call.
    m.Supervisor = 0;
    const TDadosVenda d = RetornarItensComercial(m.Servicos(), "V1", "CMD", QString(250, 'm'), true);
    EXPECT_EQ(d.Estado, TEstadoVenda::evEmEdicao);
    EXPECT_EQ(m.Supervisor, 1);
    // The 250-character reason reaches each of the two reversals cut to 200.
    EXPECT_EQ(m.Motivos, QStringList({QString(200, 'm'), QString(200, 'm')}));
    // A single key shows that the two refused calls never reached RetornarEdicao.
    EXPECT_EQ(m.Chaves, QStringList{Sha256Hex(QString("RETORNAR_ITENS:CMD"))});
}

TEST(RetornoVendaComercial, ReaberturaParaEditarUsaDuasChaves) {
    TVendaEmMemoria m;
    m.Venda.Estado = TEstadoVenda::evConcluida;
    TPedidoReaberturaVenda pedido;
    pedido.IDVenda = "V1";
    pedido.Chave = "REABRIR-1";
    pedido.Motivo = "Cliente trocou o produto";
    pedido.Operador = 7;
    pedido.EditarItens = true;
    EXPECT_EQ(ReabrirAntesEnvioComercial(m.Servicos(), pedido, false).Estado, TEstadoVenda::evEmEdicao);
    // One request key yields two different hashes because each step adds its own prefix; the list
    // order proves that reopening runs before the return to editing.
    EXPECT_EQ(m.Chaves, QStringList({Sha256Hex(QString("REABRIR_PAGAMENTO:REABRIR-1")),
                                     Sha256Hex(QString("RETORNAR_ITENS:REABRIR-1"))}));
    EXPECT_EQ(m.Supervisor, 0);
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Correcoes
