// The program's fiscal stores and scheduler with the Santa Catarina opening
// stock: the send attempt of the queue's store photographs the register, the
// print store's seam is filled, the scheduler's stock step consolidates the
// day once the NFC-e is authorised, and its A2 step stops with the scheduler.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>

#include "composition/AgendadorFiscalPDV.h"
#include "composition/fiscal/EmissaoFiscalPDV.h"
#include "nfce/queue/AgendadorFiscal.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/fiscal/GatewayRoteiro.h"

namespace Kestro::PDV::Composicao::Teste {
namespace {

// The queue step finds nothing to send here.
class TExecutorSemFila final : public Fiscal::IExecutorFilaFiscal {
public:
    // The single sale of this test is authorised before the scheduler starts, so a call here means
    // the queue step picked up work it should not see. The empty result exists just to satisfy the
    // return type; the recorded failure is what counts.
    Fiscal::TResultadoProcessamentoNFCe Executar(const std::shared_ptr<BancoDados::TConexao>&, const QString&,
                                                 const QString&, bool) override {
        ADD_FAILURE() << "fila sem venda pendente executada";
        return {};
    }
};

TEST(EstoqueSCPDV, EnvioCapturaEAgendadorConsolidaODia) {
    Kestro::Teste::TBancoTeste banco = Kestro::Teste::TBancoTeste::Novo(Kestro::Teste::ModeloEsquema());
    Kestro::Teste::TBancoFiscalTeste dados(banco.Parametros());
    // The table is emptied first, so the SC row is the one company that the stores and the
    // scheduler can find.
    dados.Sql(QStringLiteral("delete from TB_EMPRESA"));
    dados.Sql(QStringLiteral("insert into TB_EMPRESA (ID_EMPRESA, RAZAO_SOCIAL, CNPJ, UF) values (1, 'Loja SC', :C, "
                             "'SC')"),
              {{"C", Kestro::Teste::CNPJFiscalTeste}});
    // Three products with a stock of 10 each. The capture below must yield one candidate with
    // three items, one per product row.
    for (int i = 1; i <= 3; ++i)
        dados.Sql(QStringLiteral("insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, UNIDADE, VL_UNITARIO, QT_ESTOQUE) "
                                 "values (:I, 'Produto', 'UN', 1, 10)"),
                  {{"I", i}});
    dados.SemearNumeracao(0);
    EXPECT_TRUE(OpcoesImpressaoNFCePDV().CapturarEstoqueImpressaoSC);

    Fiscal::TArmazenamentoFiscalFireDAC loja(dados.NovaConexao(), OpcoesArmazenamentoFiscalPDV());
    Fiscal::Teste::TGatewayRoteiro sefaz;
    // 42 is the IBGE code of Santa Catarina and has to agree with the UF of the company row above.
    sefaz.CodigoUF = 42;
    const Kestro::Teste::TVendaFiscalTeste venda = dados.VendaConcluida();
    Fiscal::TReservaFiscal reserva;
    // The order of the next calls matters: the reservation is passed to the document, the XML and
    // the attempt, and the document's ID to the last two. ASSERT stops the test here because the
    // rest is meaningless without a reservation.
    ASSERT_TRUE(loja.TentarReservar(venda.Pendencia, QStringLiteral("FILA"), 300, reserva));
    const Fiscal::TDocumentoFiscal d = loja.ObterOuCriarDocumento(reserva, Kestro::Teste::NovoDocumentoTeste());
    const Fiscal::TXMLPreparadoFiscal x = sefaz.Preparar(d);
    loja.GravarXMLPreparado(reserva, d.ID, x.Chave, x.XML);
    const QString tentativa = Fiscal::NovoIdentificadorFiscal();
    ASSERT_TRUE(loja.IniciarTentativa(reserva, d.ID, tentativa, Fiscal::AcaoEnviar));
    // Nothing has been transmitted yet, so these rows can come from no later step than the start
    // of the attempt.
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_ESTOQUE_CANDIDATO")), 1);
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_ESTOQUE_CAND_ITEM")), 3);

    const Fiscal::TOpcoesAgendadorFiscal agendador = OpcoesAgendadorFiscalPDV();
    ASSERT_TRUE(agendador.ConciliacaoEstoque);
    // The attempt is still open, without an answer from SEFAZ. The stock step must report that it
    // is waiting instead of consolidating the day.
    EXPECT_EQ(
        agendador.ConciliacaoEstoque(dados.NovaConexao(), Kestro::Teste::TerminalFiscalTeste, QStringLiteral("SC"), {}),
        QStringLiteral("Abertura aguarda prova fiscal ou de impressao de tentativa anterior"));
    // The answer is queued before Transmitir runs as an argument of ConcluirTentativa, which then
    // closes the attempt as authorised.
    sefaz.Respostas.push_back(Fiscal::Teste::Autorizada());
    loja.ConcluirTentativa(reserva, tentativa, sefaz.Transmitir(loja.CarregarDocumento(d.ID)));
    // Moves the next run one second into the past, so that the second call is due now and the test
    // need not wait.
    dados.Sql(
        QStringLiteral("update TB_PDV_ESTOQUE_CONC set PROXIMA_EXECUCAO = dateadd(-1 second to current_timestamp)"));
    EXPECT_EQ(
        agendador.ConciliacaoEstoque(dados.NovaConexao(), Kestro::Teste::TerminalFiscalTeste, QStringLiteral("SC"), {}),
        QString());
    // The empty text alone would prove little, since the call for SP below returns it too. This
    // row shows that the day was consolidated.
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_ESTOQUE_POSICAO")), 1);
    // Another state's scheduler does nothing.
    EXPECT_EQ(agendador.ConciliacaoEstoque(nullptr, Kestro::Teste::TerminalFiscalTeste, QStringLiteral("SP"), {}),
              QString());
    // The A2 step of the same scheduler takes the concluded sale once.
    ASSERT_TRUE(agendador.ConciliacaoA2);
    // No connection is passed, so the answer has to come from the state alone.
    EXPECT_EQ(agendador.ConciliacaoA2(nullptr, Kestro::Teste::TerminalFiscalTeste, QStringLiteral("SP"), {}),
              QString());
    // Run by the scheduler, it takes the scheduler's stop: the checkout takes
    // the turn back as the step begins, and the step reads no sale.
    {
        // Declared before `ciclo`, whose callbacks hold them by reference, so they are destroyed
        // after it.
        std::atomic_bool permitir{true};
        std::atomic_int passos{0};
        Fiscal::TOpcoesAgendadorFiscal opcoes = OpcoesAgendadorFiscalPDV();
        // The capture copies the real step before the assignment replaces it, so the wrapper calls
        // the original and not itself. Permission is withdrawn before that call, so the real step
        // starts with the stop already requested.
        opcoes.ConciliacaoA2 = [a2 = opcoes.ConciliacaoA2, &permitir,
                                &passos](const std::shared_ptr<BancoDados::TConexao>& c, int terminal,
                                         const QString& uf, const std::function<bool()>& parar) {
            permitir = false;
            ++passos;
            return a2(c, terminal, uf, parar);
        };
        Fiscal::TAgendadorFiscal ciclo(
            banco.Parametros(), Kestro::Teste::TerminalFiscalTeste, std::make_shared<TExecutorSemFila>(), 30000,
            QStringLiteral("SC"), [&permitir] { return permitir.load(); }, std::move(opcoes));
        QElapsedTimer relogio;
        relogio.start();
        while (ciclo.Ciclos() < 1 && relogio.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_EQ(ciclo.Ciclos(), 1);
        // Proves that the step did run. Without this, the zero rows checked after the block could
        // just mean that it was skipped.
        EXPECT_EQ(passos, 1);
    }
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_A2_CONCILIACAO")), 0);
    (void)agendador.ConciliacaoA2(dados.NovaConexao(), Kestro::Teste::TerminalFiscalTeste, QStringLiteral("SC"), {});
    // The same sale, now without a stop condition, takes the count from 0 to 1: the stopped run
    // had left it available.
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_A2_CONCILIACAO")), 1);
}

} // namespace
} // namespace Kestro::PDV::Composicao::Teste
