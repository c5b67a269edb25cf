// The document cancellation entry over a scripted flow: which road each
// document takes, what each answer must belong to, and the outcomes.
#include <gtest/gtest.h>

#include <QStringList>
#include <cmath>
#include <limits>

#include "cancellation/historic/FluxoCancelamentoDocumento.h"
#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Cancelamento {
namespace {

using Vendas::TDadosVenda;
using Vendas::TEstadoVenda;

// The 345 ms matter: the historic road compares the emission to the millisecond, and a case below
// moves it by 1 ms to get a refusal.
const QDateTime Emissao(QDate(2024, 5, 10), QTime(14, 30, 12, 345));
// 26 characters, inside the accepted 15 to 255, so a test using it can only fail for another
// reason.
const QString Motivo = QStringLiteral("Cliente desistiu da compra");

// Answers what it is told to and logs each call.
struct TFluxoRoteiro : IFluxoCancelamentoDocumento {
    // One entry per call, in call order, holding the method name and its main arguments. Tests
    // read the last entry to see where a road stopped and the size to see how short it was.
    QStringList Chamadas;
    // Legado leaves this default-constructed, with an empty ID, and that answer is what leads the
    // flow to the historic road instead of the native one.
    TDadosVenda VendaAtual;
    // Kept apart from VendaAtual so that a test can script an edit cancellation that returns
    // without having cancelled the sale.
    TEstadoVenda EstadoAposEdicao = TEstadoVenda::evCancelada;
    TPedidoFiscal Nativo;
    TResultadoCancelamentoVenda ResultadoNativo;
    TPedidoCancelamentoHistorico PedidoHist;
    TResultadoCancelamentoHistorico ResultadoHist;
    TSituacaoConclusaoHistorica Situacao;
    // The order the conclusion claims to be for. It is scripted rather than copied from the
    // argument, so a conclusion of some other order can be answered.
    QString Concluido;

    // Returns VendaAtual whatever terminal was asked for, which leaves it to the flow to notice a
    // sale of another terminal.
    TDadosVenda Venda(int terminal, const QDateTime& emissao) override {
        Chamadas << QStringLiteral("Venda %1 %2").arg(terminal).arg(emissao.toString(Qt::ISODateWithMs));
        return VendaAtual;
    }
    TDadosVenda CancelarEdicao(const TDadosVenda& venda, const QString& motivo) override {
        Chamadas << QStringLiteral("CancelarEdicao %1 [%2]").arg(venda.ID, motivo);
        // Works on a copy, so only the returned sale changes state and VendaAtual still shows what
        // the first query answered.
        TDadosVenda d = venda;
        d.Estado = EstadoAposEdicao;
        return d;
    }
    TPedidoFiscal PedidoNativo(const QString& venda, const QString& motivo) override {
        Chamadas << QStringLiteral("PedidoNativo %1 [%2]").arg(venda, motivo);
        return Nativo;
    }
    TResultadoCancelamentoVenda ProcessarNativo(const QString& pedido) override {
        Chamadas << QStringLiteral("ProcessarNativo ") + pedido;
        return ResultadoNativo;
    }
    // The emission is neither logged nor used here. Whether the order belongs to the document is
    // decided by the flow, from Origem.EmissaoOriginal in the answer.
    TPedidoCancelamentoHistorico PedidoHistorico(int terminal, const QDateTime&, const QString& motivo) override {
        Chamadas << QStringLiteral("PedidoHistorico %1 [%2]").arg(terminal).arg(motivo);
        return PedidoHist;
    }
    TResultadoCancelamentoHistorico ProcessarHistorico(const QString& pedido) override {
        Chamadas << QStringLiteral("ProcessarHistorico ") + pedido;
        return ResultadoHist;
    }
    TSituacaoConclusaoHistorica SituacaoHistorica(const QString& pedido) override {
        Chamadas << QStringLiteral("SituacaoHistorica ") + pedido;
        return Situacao;
    }
    TConclusaoHistorica ConcluirHistorico(const QString& pedido) override {
        Chamadas << QStringLiteral("ConcluirHistorico ") + pedido;
        TConclusaoHistorica c;
        c.Pedido = Concluido;
        return c;
    }
};

// A concluded native sale whose order and coordinator agree with it.
TFluxoRoteiro VendaNativa(TEstadoVenda estado, TSituacaoCancelamentoVenda situacao) {
    TFluxoRoteiro f;
    f.VendaAtual.ID = QStringLiteral("VENDA-1");
    f.VendaAtual.Terminal = 7;
    f.VendaAtual.Estado = estado;
    f.Nativo.ID = QStringLiteral("PEDIDO-N");
    // The flow demands that the order names this sale and this terminal and has an ID of its own;
    // losing any of the three gives "Pedido fiscal diverge da venda".
    f.Nativo.IDVenda = f.VendaAtual.ID;
    f.Nativo.Terminal = 7;
    f.ResultadoNativo.Situacao = situacao;
    // A copy taken once Nativo is complete. Later changes to f.Nativo do not reach it, so a test
    // can spoil the order and the coordinator's result separately.
    f.ResultadoNativo.Fiscal = f.Nativo;
    f.ResultadoNativo.Venda = f.VendaAtual;
    // A concluded result must carry a cancelled sale, while a pending one keeps the state
    // received: evConcluida with cvFiscalPendente stays evConcluida.
    f.ResultadoNativo.Venda.Estado = situacao == cvConcluido ? TEstadoVenda::evCancelada : estado;
    return f;
}

// A legacy document whose historic order is proven.
TFluxoRoteiro Legado(bool podeConcluir) {
    // The same order ID goes into the request, the proof, the situation and the conclusion,
    // because the flow compares it at each of these steps. Changing one of them alone is enough
    // for a refusal.
    TFluxoRoteiro f;
    f.PedidoHist.Solicitacao.ID = QStringLiteral("PEDIDO-H");
    f.PedidoHist.Solicitacao.Terminal = 7;
    f.PedidoHist.Origem.EmissaoOriginal = Emissao;
    f.ResultadoHist.Estado = fhFiscalConfirmado;
    f.ResultadoHist.Mensagem = QStringLiteral("Cancelamento confirmado");
    f.ResultadoHist.Prova.Pedido.ID = QStringLiteral("PEDIDO-H");
    f.Situacao.Pedido = QStringLiteral("PEDIDO-H");
    f.Situacao.FiscalConfirmado = true;
    f.Situacao.PodeConcluir = podeConcluir;
    // Filled even when podeConcluir is true. The flow then answers its own closing text, so
    // finding this one there would show that the wrong message was passed on.
    f.Situacao.Mensagem = QStringLiteral("Devolucoes ainda nao cobrem o liquido integral da venda");
    f.Concluido = QStringLiteral("PEDIDO-H");
    return f;
}

TEST(FluxoCancelamentoDocumento, ArgumentosRecusadosSemChamada) {
    const QString faixa = QStringLiteral("Informe documento exato e motivo do cancelamento");
    const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    // The reason is measured after trimming: 14 letters with two spaces on each side make 18
    // characters and are still refused, while 15 and 255 pass and 256 does not. Terminals run from
    // 1 to 32767. An emission at the zero moment, before it or invalid is refused.
    const struct {
        int Terminal;
        QString Motivo;
        QDateTime Emissao;
        bool Aceito;
    } casos[] = {
        {7, QString(14, QLatin1Char('m')), Emissao, false},
        {7, QStringLiteral("  ") + QString(14, QLatin1Char('m')) + QStringLiteral("  "), Emissao, false},
        {7, QString(15, QLatin1Char('m')), Emissao, true},
        {7, QString(255, QLatin1Char('m')), Emissao, true},
        {7, QString(256, QLatin1Char('m')), Emissao, false},
        {0, Motivo, Emissao, false},
        {32768, Motivo, Emissao, false},
        {32767, Motivo, Emissao, true},
        {7, Motivo, zero, false},
        {7, Motivo, zero.addDays(-1), false},
        {7, Motivo, QDateTime(), false}, // what a NaN emission becomes
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 / %2 / %3")
                         .arg(c.Terminal)
                         .arg(c.Motivo.size())
                         .arg(c.Emissao.toString())
                         .toStdString());
        // An already cancelled sale is the shortest road, a single query and then dcConcluido, so
        // accepted arguments need no further scripting.
        TFluxoRoteiro f = VendaNativa(TEstadoVenda::evCancelada, cvConcluido);
        // The sale has to follow the terminal of the case, or the accepted 32767 would be refused
        // as a sale of another terminal.
        f.VendaAtual.Terminal = c.Terminal;
        if (c.Aceito) {
            EXPECT_EQ(ProcessarCancelamentoDocumento(&f, c.Terminal, c.Motivo, c.Emissao).Situacao, dcConcluido);
        } else {
            // Caught by hand because the text is compared as well as the type. Bad arguments raise
            // EArgumentException, whereas answers that do not match raise EInvalidOpException.
            try {
                (void)ProcessarCancelamentoDocumento(&f, c.Terminal, c.Motivo, c.Emissao);
                ADD_FAILURE() << "aceito";
            } catch (const EArgumentException& e) {
                EXPECT_EQ(e.Mensagem(), faixa);
            }
            // The refusal must come before the flow is touched: not even the sale is queried with
            // bad arguments.
            EXPECT_TRUE(f.Chamadas.isEmpty());
        }
    }
    EXPECT_THROW((void)ProcessarCancelamentoDocumento(nullptr, 7, Motivo, Emissao), EArgumentNilException);
}

TEST(FluxoCancelamentoDocumento, RotasNativas) {
    {
        // A sale still in payment has no fiscal document to cancel, so it takes the CancelarEdicao
        // road and the result carries no order.
        TFluxoRoteiro f = VendaNativa(TEstadoVenda::evEmPagamento, cvConcluido);
        const auto r =
            ProcessarCancelamentoDocumento(&f, 7, QStringLiteral("  ") + Motivo + QStringLiteral(" "), Emissao);
        EXPECT_EQ(r.Situacao, dcConcluido);
        EXPECT_EQ(r.Mensagem, QStringLiteral("Venda em edicao cancelada."));
        EXPECT_TRUE(r.Pedido.isEmpty());
        // The trimmed reason is the one passed on.
        EXPECT_EQ(f.Chamadas.last(), QStringLiteral("CancelarEdicao VENDA-1 [") + Motivo + QStringLiteral("]"));
        // Must return silently for a concluded result; an exception here would fail the test.
        r.ExigirConcluido();
    }
    {
        TFluxoRoteiro f = VendaNativa(TEstadoVenda::evCancelada, cvConcluido);
        const auto r = ProcessarCancelamentoDocumento(&f, 7, Motivo, Emissao);
        EXPECT_EQ(r.Mensagem, QStringLiteral("Venda ja cancelada antes da emissao."));
        // The sale query alone settles it. The coordinator's scripted result is not consulted for
        // a sale that is already cancelled.
        EXPECT_EQ(f.Chamadas.size(), 1);
    }
    // How the coordinator's state becomes the document's outcome. The operator's text is fixed for
    // each state, and the fiscal order's ID goes along in the three cases.
    const struct {
        TSituacaoCancelamentoVenda Coordenador;
        TSituacaoCancelamentoDocumento Situacao;
        const char* Mensagem;
    } saidas[] = {
        {cvFiscalPendente, dcFiscalPendente, "Retome a consulta fiscal do pedido persistido."},
        {cvPagamentosPendentes, dcDevolucoesPendentes, "Concilie as devolucoes no PDV."},
        {cvConcluido, dcConcluido, "Cancelamento comercial concluido."},
    };
    for (const auto& s : saidas) {
        SCOPED_TRACE(s.Mensagem);
        // Only a concluded sale gets as far as the fiscal order: evEmPagamento and evCancelada
        // were settled earlier, as the blocks above show.
        TFluxoRoteiro f = VendaNativa(TEstadoVenda::evConcluida, s.Coordenador);
        const auto r = ProcessarCancelamentoDocumento(&f, 7, Motivo, Emissao);
        EXPECT_EQ(r.Situacao, s.Situacao);
        EXPECT_EQ(r.Mensagem, QString::fromLatin1(s.Mensagem));
        EXPECT_EQ(r.Pedido, QStringLiteral("PEDIDO-N"));
        if (s.Situacao == dcConcluido) {
            r.ExigirConcluido();
        } else {
            try {
                r.ExigirConcluido();
                ADD_FAILURE() << "concluido";
            } catch (const EInvalidOpException& e) {
                // The exception joins the order's ID and the outcome's message, for example
                // "Cancelamento pendente (PEDIDO-N): Concilie as devolucoes no PDV."
                EXPECT_EQ(e.Mensagem(), QStringLiteral("Cancelamento pendente (PEDIDO-N): ") + r.Mensagem);
            }
        }
    }
}

// Expects a refusal with exactly this text. An exception of another type is not caught here and
// fails the calling test, so an argument error cannot pass for a mismatch.
void EsperarRecusa(TFluxoRoteiro& f, const char* mensagem, const QDateTime& emissao = Emissao) {
    try {
        (void)ProcessarCancelamentoDocumento(&f, 7, Motivo, emissao);
        ADD_FAILURE() << "aceito: " << mensagem;
    } catch (const EInvalidOpException& e) {
        EXPECT_EQ(e.Mensagem(), QString::fromLatin1(mensagem));
    }
}

TEST(FluxoCancelamentoDocumento, RespostasDeOutroDocumento) {
    using TAjuste = void (*)(TFluxoRoteiro&);
    // One changed answer per row, in the order the flow meets them: first the native road, then
    // the historic one. The lambdas capture nothing, which is what lets them convert to the plain
    // function pointer TAjuste.
    const struct {
        const char* Mensagem;
        bool Nativa;
        TAjuste Ajuste;
    } casos[] = {
        {"Venda pertence a outro terminal", true, [](TFluxoRoteiro& f) { f.VendaAtual.Terminal = 8; }},
        {"Venda nao foi cancelada", true,
         [](TFluxoRoteiro& f) {
             // Both states are needed. The first sends the flow to CancelarEdicao and the second
             // makes that call come back with the sale still open; with the first alone the
             // cancellation would succeed.
             f.VendaAtual.Estado = TEstadoVenda::evEmEdicao;
             f.EstadoAposEdicao = TEstadoVenda::evEmEdicao;
         }},
        {"Pedido fiscal diverge da venda", true, [](TFluxoRoteiro& f) { f.Nativo.IDVenda = QStringLiteral("OUTRA"); }},
        {"Pedido fiscal diverge da venda", true, [](TFluxoRoteiro& f) { f.Nativo.Terminal = 8; }},
        {"Pedido fiscal diverge da venda", true, [](TFluxoRoteiro& f) { f.Nativo.ID.clear(); }},
        {"Resultado de outro cancelamento", true,
         [](TFluxoRoteiro& f) { f.ResultadoNativo.Fiscal.ID = QStringLiteral("OUTRO"); }},
        {"Resultado de outro cancelamento", true,
         [](TFluxoRoteiro& f) { f.ResultadoNativo.Venda.ID = QStringLiteral("OUTRA"); }},
        {"Conclusao sem venda cancelada", true,
         [](TFluxoRoteiro& f) { f.ResultadoNativo.Venda.Estado = TEstadoVenda::evConcluida; }},
        {"Pedido historico diverge do documento", false,
         [](TFluxoRoteiro& f) { f.PedidoHist.Origem.EmissaoOriginal = Emissao.addMSecs(1); }},
        {"Pedido historico diverge do documento", false,
         [](TFluxoRoteiro& f) { f.PedidoHist.Solicitacao.Terminal = 8; }},
        {"Pedido historico diverge do documento", false, [](TFluxoRoteiro& f) { f.PedidoHist.Solicitacao.ID.clear(); }},
        {"Prova fiscal de outro pedido historico", false,
         [](TFluxoRoteiro& f) { f.ResultadoHist.Prova.Pedido.ID = QStringLiteral("OUTRO"); }},
        {"Situacao historica de outro pedido", false,
         [](TFluxoRoteiro& f) { f.Situacao.Pedido = QStringLiteral("OUTRO"); }},
        {"Conclusao de outro pedido historico", false, [](TFluxoRoteiro& f) { f.Concluido = QStringLiteral("OUTRO"); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Mensagem);
        // Without the adjustment either script runs to dcConcluido, so the refusal can only come
        // from the answer that was changed.
        TFluxoRoteiro f = c.Nativa ? VendaNativa(TEstadoVenda::evConcluida, cvConcluido) : Legado(true);
        c.Ajuste(f);
        EsperarRecusa(f, c.Mensagem);
    }
}

TEST(FluxoCancelamentoDocumento, RotaHistorica) {
    {
        TFluxoRoteiro f = Legado(true);
        // The fiscal side is not confirmed, so the run ends at ProcessarHistorico: the situation
        // is not queried, and the operator reads the message of that result unchanged.
        f.ResultadoHist.Estado = fhEventoPendente;
        f.ResultadoHist.Mensagem = QStringLiteral("Evento aguardando retorno");
        const auto r = ProcessarCancelamentoDocumento(&f, 7, Motivo, Emissao);
        EXPECT_EQ(r.Situacao, dcFiscalPendente);
        EXPECT_EQ(r.Mensagem, QStringLiteral("Evento aguardando retorno"));
        EXPECT_EQ(r.Pedido, QStringLiteral("PEDIDO-H"));
        EXPECT_EQ(f.Chamadas.last(), QStringLiteral("ProcessarHistorico PEDIDO-H"));
    }
    {
        // Fiscal side confirmed but PodeConcluir false: the outcome is pending refunds, with the
        // reason taken from the situation.
        TFluxoRoteiro f = Legado(false);
        const auto r = ProcessarCancelamentoDocumento(&f, 7, Motivo, Emissao);
        EXPECT_EQ(r.Situacao, dcDevolucoesPendentes);
        EXPECT_EQ(r.Mensagem, QStringLiteral("Devolucoes ainda nao cobrem o liquido integral da venda"));
        // Searches the whole log rather than its last entry, since a conclusion requested at any
        // point would be wrong here.
        EXPECT_FALSE(f.Chamadas.join(QLatin1Char('|')).contains(QStringLiteral("ConcluirHistorico")));
    }
    {
        TFluxoRoteiro f = Legado(true);
        const auto r = ProcessarCancelamentoDocumento(&f, 7, Motivo, Emissao);
        EXPECT_EQ(r.Situacao, dcConcluido);
        // The flow's own text, not Situacao.Mensagem, which in this script still speaks of refunds
        // that do not cover the sale.
        EXPECT_EQ(r.Mensagem, QStringLiteral("Cancelamento comercial historico concluido."));
        EXPECT_EQ(f.Chamadas.last(), QStringLiteral("ConcluirHistorico PEDIDO-H"));
    }
    {
        // Already concluded: the situation's message, no second conclusion.
        TFluxoRoteiro f = Legado(false);
        // A conclusion already on record outweighs PodeConcluir, which is false here: the outcome
        // is dcConcluido, although nothing more may be concluded.
        f.Situacao.Conclusao.Pedido = QStringLiteral("PEDIDO-H");
        f.Situacao.Mensagem = QStringLiteral("Cancelamento historico concluido");
        const auto r = ProcessarCancelamentoDocumento(&f, 7, Motivo, Emissao);
        EXPECT_EQ(r.Situacao, dcConcluido);
        EXPECT_EQ(r.Mensagem, QStringLiteral("Cancelamento historico concluido"));
        EXPECT_EQ(f.Chamadas.last(), QStringLiteral("SituacaoHistorica PEDIDO-H"));
    }
}

} // namespace
} // namespace Kestro::PDV::Cancelamento
