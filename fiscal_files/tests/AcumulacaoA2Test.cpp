// The A2 daily totals over a sale of the real sale service authorised by the
// SEFAZ simulator: 45.00 paid with cash 30.00 and 20.00 (5.00 of change).
#include <gtest/gtest.h>

#include "fiscal_files/AcumulacaoA2FireDAC.h"
#include "nfce/document/FusoHorarioUF.h"
#include "sale/VendaJSON.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/FixtureVendaSefaz.h"
#include "testsupport/fiscal/VendaComercialAutorizada.h"
#include "testsupport/fiscal/VendaNFCeTeste.h"
#include "testsupport/sale/VendaTesteUtil.h"

namespace Kestro::PDV::Fiscal {
namespace {

using Kestro::Teste::MensagemDaFalha;
using Vendas::Teste::M;

// Fixture that leaves one concluded and authorised sale, VA2, with payments P1 and P2 approved and
// nothing yet in the A2 tables. Each test then drives registration, write-off and listing through
// FA2 and checks the outcome both in the returned values and directly in the tables. P1 brings in
// 30.00 whole; P2 hands over 20.00 and gives 5.00 back, so its net is 15.00. The day FDia is taken
// from P1's stored approval time, so the listings do not depend on the clock at the moment of the
// check.
class AcumulacaoA2 : public Kestro::Teste::FixtureVendaSefaz {
protected:
    void SetUp() override {
        FixtureVendaSefaz::SetUp();
        Vendas::TServicoVendas& s = *FLoja.Servico;
        const QString v = QStringLiteral("VA2");
        s.Abrir(v, QStringLiteral("AB-VA2"), Vendas::Teste::Terminal, Vendas::Teste::Operador, 3);
        // Nine units at 5.00 make the sale 45.00. After P1 pays 30.00 only 15.00 is open, which is
        // why the 20.00 of P2 yields 5.00 of change.
        s.AdicionarItem(v, QStringLiteral("IT-VA2"), Kestro::Teste::ItemVendaNFCe(QStringLiteral("1"), "9", "5.00"));
        s.IniciarPagamentos(v, QStringLiteral("INI-VA2"));
        PagarDinheiro(s, v, QStringLiteral("P1"), "30", 2);
        PagarDinheiro(s, v, QStringLiteral("P2"), "20", 1);
        (void)s.Concluir(v, QStringLiteral("FIM-VA2"), false);
        // The counter is raised before it is used, so the first test emits from 1100, the next
        // from 1200 and so on. It is static and therefore shared with the derived fixture too.
        FDocumento = Kestro::Teste::EmitirVendaConcluida(ParametrosBanco(), v, Base(), FNumero += 100).Documento;
        FA2 = std::make_unique<TAcumulacaoA2FireDAC>(FLoja.Conexao);
        // The approval's day in SP, the NFC-e's state.
        FDia = QDateTime(
            NFe::DiaNaUF(QStringLiteral("SP"),
                         Valor(QStringLiteral("select APROVADO_EM from TB_PDV_PAGAMENTO where ID = 'P1'")).ComoDataHora()),
            QTime(0, 0));
    }
    // Sums the whole table without a day filter, which is enough because the tests register only
    // payments of one sale. SQL gives null, not zero, for a sum over no rows, so a test that
    // expects an empty table counts rows instead.
    Currency Total() { return Valor(QStringLiteral("select sum(VALOR) from TB_PDV_A2_DIARIO")).ComoMoeda(); }
    // The payment cancelled financially, in its row and in the sale snapshot alike.
    void CancelarFinanceiramente(const QString& pagamento) {
        // The snapshot is decoded, changed and written back whole, so the other payment keeps its
        // state. Neither statement sets REVISAO, and an ID that is not in the sale changes
        // nothing.
        Vendas::TDadosVenda d = Vendas::VendaDeJSON(
            Valor(QStringLiteral("select DADOS_HISTORICOS from TB_PDV_VENDA where ID = 'VA2'")).ComoTexto());
        for (Vendas::TPagamentoVenda& p : d.Pagamentos)
            if (p.ID == pagamento) p.Estado = Vendas::TEstadoPagamento::epCancelado;
        Sql(QStringLiteral("update TB_PDV_VENDA set DADOS_HISTORICOS = :D where ID = 'VA2'"),
            {{"D", Vendas::VendaParaJSON(d)}});
        Sql(QStringLiteral("update TB_PDV_PAGAMENTO set ESTADO = 'CANCELADO' where ID = :P"), {{"P", pagamento}});
    }

    QString FDocumento;
    std::unique_ptr<TAcumulacaoA2FireDAC> FA2;
    // Midnight of the approval day. The periods are half open, so the day itself is FDia up to
    // FDia.addDays(1), with the end left out.
    QDateTime FDia;
    static inline int FNumero = 1000; // the simulator remembers every number it saw
};

// The steps build on each other, so their order matters: the total goes from 30.00 to 45.00 and
// back to 30.00 as P2 is registered and written off.
TEST_F(AcumulacaoA2, RegistroIdempotenteBaixaETotais) {
    const TVinculoFiscalRecebimentoSC p1 = FA2->Registrar(QStringLiteral("P1"), FDocumento);
    EXPECT_EQ(p1.Recebido, M("30"));
    EXPECT_EQ(p1.Movimento.Valor, M("30"));
    // A repeated registration hands back the same movement and adds nothing: still one row and
    // 30.00, not 60.00.
    EXPECT_EQ(FA2->Registrar(QStringLiteral("P1"), FDocumento).Movimento.Valor, M("30"));
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_A2_RECEBIMENTO")), 1);
    EXPECT_EQ(Total(), M("30"));
    const TVinculoFiscalRecebimentoSC p2 = FA2->Registrar(QStringLiteral("P2"), FDocumento);
    // Only the net enters the total: 20.00 received less 5.00 of change is 15.00, and 30.00 plus
    // 15.00 gives 45.00.
    EXPECT_EQ(p2.Troco, M("5"));
    EXPECT_EQ(Total(), M("45"));
    EXPECT_EQ(Valor(QStringLiteral("select LIQUIDO from TB_PDV_A2_RECEBIMENTO where ID_PAGAMENTO = 'P2'")).ComoMoeda(),
              M("15"));
    EXPECT_EQ(Valor(QStringLiteral("select ATIVO from TB_PDV_A2_RECEBIMENTO where ID_PAGAMENTO = 'P2'")).ComoInteiro(),
              1);
    EXPECT_EQ(Valor(QStringLiteral("select char_length(HASH_XML) from TB_PDV_A2_RECEBIMENTO where ID_PAGAMENTO = 'P2'"))
                  .ComoInteiro(),
              64);

    // Both payments share day, means and document type, so they come back as a single line of
    // 45.00. The size is asserted because the lines below index the list.
    const QList<TPagamentoArquivoSC> dia = FA2->ListarConferido(FDia, FDia.addDays(1));
    ASSERT_EQ(dia.size(), 1);
    EXPECT_EQ(dia[0].Data, FDia);
    EXPECT_EQ(dia[0].Meio, QStringLiteral("01"));
    EXPECT_EQ(dia[0].TipoDocumento, 1);
    EXPECT_TRUE(dia[0].Intermediador.isEmpty());
    EXPECT_EQ(dia[0].Valor, M("45"));
    EXPECT_TRUE(FA2->Listar(FDia.addDays(1), FDia.addDays(2)).isEmpty());

    // The write-off follows the financial cancellation and cannot go ahead of it: while P2 is
    // still approved the call is refused.
    EXPECT_EQ(MensagemDaFalha([&] { (void)FA2->Cancelar(QStringLiteral("P2")); }),
              QStringLiteral("A2 exige cancelamento financeiro confirmado"));
    CancelarFinanceiramente(QStringLiteral("P2"));
    // True means that this call wrote the receipt off; the second call returns false. The total
    // loses the net 15.00 once, 45.00 to 30.00; a second deduction would leave 15.00.
    EXPECT_TRUE(FA2->Cancelar(QStringLiteral("P2")));
    EXPECT_EQ(Total(), M("30"));
    EXPECT_FALSE(FA2->Cancelar(QStringLiteral("P2")));
    EXPECT_EQ(Total(), M("30"));
    // A write-off keeps the receipt's row and only clears its ATIVO mark.
    EXPECT_EQ(Valor(QStringLiteral("select ATIVO from TB_PDV_A2_RECEBIMENTO where ID_PAGAMENTO = 'P2'")).ComoInteiro(),
              0);
    // QList::value returns a default element for an empty list, so a missing line fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(FA2->ListarConferido(FDia, FDia.addDays(1)).value(0).Valor, M("30"));
    // A written-off receipt cannot be registered again.
    EXPECT_EQ(MensagemDaFalha([&] { (void)FA2->Registrar(QStringLiteral("P2"), FDocumento); }).left(21),
              QStringLiteral("Pagamento P2: Somente"));
}

TEST_F(AcumulacaoA2, TotalEditadoPeriodoEConferencia) {
    // This listing compares the approved payments with the receipts, so it must run before the
    // registrations below to find P1 missing.
    EXPECT_EQ(MensagemDaFalha([&] { (void)FA2->ListarConferido(FDia, FDia.addDays(1)); }),
              QStringLiteral("P1: Recebimento aprovado ausente do A2"));
    (void)FA2->Registrar(QStringLiteral("P1"), FDocumento);
    (void)FA2->Registrar(QStringLiteral("P2"), FDocumento);
    // Starting at ten in the morning cuts a day in two; the next case, with start equal to end,
    // covers no day at all. Both get the same refusal.
    EXPECT_EQ(MensagemDaFalha([&] { (void)FA2->Listar(FDia.addSecs(10 * 3600), FDia.addDays(1)); }),
              QStringLiteral("Periodo A2 exige dias completos e fim exclusivo"));
    EXPECT_EQ(MensagemDaFalha([&] { (void)FA2->Listar(FDia, FDia); }),
              QStringLiteral("Periodo A2 exige dias completos e fim exclusivo"));
    {
        // The transaction is opened on the very connection FA2 uses. Registrar and Listar need to
        // start their own, so they refuse to join this one; the block ends its lifetime before the
        // snapshot below is opened.
        BancoDados::TTransacao aberta = FLoja.Conexao->IniciarTransacao();
        EXPECT_EQ(MensagemDaFalha([&] { (void)FA2->Registrar(QStringLiteral("P1"), FDocumento); }),
                  QStringLiteral("Acumulacao A2 exige transacao propria"));
        EXPECT_EQ(MensagemDaFalha([&] { (void)FA2->Listar(FDia, FDia.addDays(1)); }),
                  QStringLiteral("Leitura A2 exige transacao propria"));
        // Here the caller's transaction is accepted as an argument, but an ordinary one does not
        // do: it has to be a read-only snapshot, as in the next block.
        EXPECT_EQ(MensagemDaFalha([&] { (void)FA2->ListarNoSnapshot(aberta, FDia, FDia.addDays(1)); }),
                  QStringLiteral("Leitura A2 compartilhada exige snapshot somente leitura"));
    }
    {
        BancoDados::TTransacao snapshot =
            FLoja.Conexao->IniciarTransacao({BancoDados::TIsolamento::Instantaneo, true, 0});
        EXPECT_EQ(FA2->ListarNoSnapshot(snapshot, FDia, FDia.addDays(1)).value(0).Valor, M("45"));
    }

    // Somebody edits the total by hand: every later write and listing refuses.
    Sql(QStringLiteral("update TB_PDV_A2_DIARIO set VALOR = VALOR + 1"));
    // The stored total is now 46.00 while the active receipts still add up to 45.00.
    const QString diverge = QStringLiteral("Total A2 diverge dos recebimentos preservados");
    // P1 is already registered and would add nothing, yet the total is checked on this path as
    // well.
    EXPECT_EQ(MensagemDaFalha([&] { (void)FA2->Registrar(QStringLiteral("P1"), FDocumento); }), diverge);
    EXPECT_EQ(MensagemDaFalha([&] { (void)FA2->Listar(FDia, FDia.addDays(1)); }), diverge);
    // Cancelled financially first, so that the refusal below comes from the total and not from a
    // missing cancellation.
    CancelarFinanceiramente(QStringLiteral("P2"));
    EXPECT_EQ(MensagemDaFalha([&] { (void)FA2->Cancelar(QStringLiteral("P2")); }), diverge);
    // The refused write-off left the receipt active, so nothing of it was kept by halves.
    EXPECT_EQ(Valor(QStringLiteral("select ATIVO from TB_PDV_A2_RECEBIMENTO where ID_PAGAMENTO = 'P2'")).ComoInteiro(),
              1);
    // Brings the total back to 45.00; otherwise the divergence could hide the refusal tested next.
    Sql(QStringLiteral("update TB_PDV_A2_DIARIO set VALOR = VALOR - 1"));

    // A payment older than the approval-time column, without a day proof.
    Sql(QStringLiteral("update TB_PDV_PAGAMENTO set APROVADO_EM = null where ID = 'P1'"));
    // The period lies a month before the sale, and P1 is still reported: without an approval time
    // it cannot be said to fall outside any period.
    EXPECT_EQ(MensagemDaFalha([&] { (void)FA2->ListarConferido(FDia.addDays(-30), FDia.addDays(-29)); }),
              QStringLiteral("P1: Recebimento sem data de aprovacao exige conciliacao"));
}

} // namespace
} // namespace Kestro::PDV::Fiscal

namespace Kestro::PDV::Fiscal {
namespace {

// Registers P1 normally, lets another process die while registering P2, and then checks that the
// receipt and the total were left as they were before P2.
TEST_F(AcumulacaoA2, MortoDentroDoRegistroNaoDeixaRecebimentoNemTotal) {
    (void)FA2->Registrar(QStringLiteral("P1"), FDocumento);
    // The embedded engine holds the file for one process at a time.
    FA2.reset();
    // FA2 was built on the shop's connection and so is released first. The shop and the reading
    // connection must both let go before the child process can open the database.
    FLoja = {};
    FLeitura->Fechar();
    const Kestro::Teste::TExecucaoArmada r = Kestro::Teste::ExecutarComPontoFalha(
        QStringLiteral("kestro_fiscal_files_registro_a2_interrompido"),
        {ParametrosBanco().Banco, QStringLiteral("P2"), FDocumento}, QStringLiteral("a2.registrar"));
    // If the process did not die at the point, the counts below would prove nothing, so the test
    // stops here and prints its output and the points it passed.
    ASSERT_TRUE(r.Morto) << r.Saida.toStdString() << r.Pontos.join(u' ').toStdString();
    FLeitura->Abrir();
    // The one receipt is P1's, registered before the crash, and the total is still its 30.00.
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_A2_RECEBIMENTO")), 1);
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_A2_RECEBIMENTO"), QStringLiteral("ID_PAGAMENTO = 'P2'")), 0);
    EXPECT_EQ(Total(), M("30"));
    // The interrupted registration runs again whole.
    FLoja = NovaLoja();
    // The former object went with the old connection, so a new one is built on the reopened shop.
    FA2 = std::make_unique<TAcumulacaoA2FireDAC>(FLoja.Conexao);
    EXPECT_EQ(FA2->Registrar(QStringLiteral("P2"), FDocumento).Movimento.Valor, M("15"));
    EXPECT_EQ(Total(), M("45"));
}

} // namespace
} // namespace Kestro::PDV::Fiscal

namespace Kestro::PDV::Fiscal {
namespace {

TEST_F(AcumulacaoA2, NovoRecebimentoSomenteNoDocumentoPrincipal) {
    // A contingency document of the same pendency comes before the normal one.
    Sql(QStringLiteral("insert into TB_PDV_FISCAL_DOCUMENTO (ID, ID_PENDENCIA, TP_EMISSAO) select 'CONT-VA2', "
                       "ID_PENDENCIA, 9 from TB_PDV_FISCAL_DOCUMENTO where ID = :D"),
        {{"D", FDocumento}});
    // The document was accepted as principal in the other tests; it is refused here only because
    // CONT-VA2 now shares its pendency.
    EXPECT_EQ(MensagemDaFalha([&] { (void)FA2->Registrar(QStringLiteral("P1"), FDocumento); }),
              QStringLiteral("Novo recebimento A2 exige documento fiscal principal"));
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_A2_RECEBIMENTO")), 0);
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_A2_DIARIO")), 0);
    EXPECT_EQ(MensagemDaFalha([&] { (void)FA2->Registrar(QStringLiteral("P1"), QStringLiteral("NENHUM")); }),
              QStringLiteral("Pendencia fiscal nao encontrada para A2"));
    EXPECT_EQ(MensagemDaFalha([&] { (void)FA2->Registrar(QStringLiteral(" "), FDocumento); }),
              QStringLiteral("Pagamento obrigatorio para A2"));
    // CONT-VA2 is still in place, yet the message is about the payment: it is looked up before the
    // document's rank is judged.
    EXPECT_EQ(MensagemDaFalha([&] { (void)FA2->Registrar(QStringLiteral("P9"), FDocumento); }),
              QStringLiteral("Pagamento nao encontrado para A2"));
    // The checkout holding the sale: the registration fails at once, nothing written.
    BancoDados::TTransacao caixa = FLeitura->IniciarTransacao();
    // Setting REVISAO to itself changes no data but locks the sale's row until this transaction
    // ends.
    caixa.Executar(QStringLiteral("update TB_PDV_VENDA set REVISAO = REVISAO where ID = 'VA2'"));
    EXPECT_TRUE(MensagemDaFalha([&] {
                    (void)FA2->Registrar(QStringLiteral("P1"), FDocumento);
                }).startsWith(QStringLiteral("Registro bloqueado")));
    caixa.Desfazer();
}

} // namespace
} // namespace Kestro::PDV::Fiscal

// The reconciliation over the same sale, on a connection of its own as the
// fiscal scheduler has, against the checkout's.
#include "fiscal_files/ConciliacaoA2.h"

namespace Kestro::PDV::Fiscal {
namespace {

// Adds the reconciliation to the same sale. It works on a second connection, so that a transaction
// on the shop's connection acts as a competing checkout and not as an open transaction of its own.
class ConciliacaoA2 : public AcumulacaoA2 {
protected:
    void SetUp() override {
        AcumulacaoA2::SetUp();
        FAgendador = std::make_shared<BancoDados::TConexao>(ParametrosBanco());
        FAgendador->Abrir();
        FConciliacao = std::make_unique<TConciliacaoA2FireDAC>(FAgendador);
    }
    // Runs one batch for the test terminal. The state goes in lower case and is still taken as SC;
    // an empty function means that nothing asks the batch to stop.
    TResultadoLoteA2 Lote(const std::function<bool()>& parar = {}) {
        return FConciliacao->ProcessarTerminal(QStringLiteral("sc"), Vendas::Teste::Terminal, parar);
    }
    // Moves both times 61 seconds into the past, just beyond the 60-second wait, so the tests need
    // not sleep.
    void Envelhecer() {
        Sql(QStringLiteral("update TB_PDV_A2_CONCILIACAO set PROXIMA_EXECUCAO = dateadd(-61 second to "
                           "PROXIMA_EXECUCAO), TENTADO_EM = dateadd(-61 second to TENTADO_EM)"));
    }

    std::shared_ptr<BancoDados::TConexao> FAgendador;
    std::unique_ptr<TConciliacaoA2FireDAC> FConciliacao;
};

TEST_F(ConciliacaoA2, LoteAcumulaUmaVezERetomaAposBloqueio) {
    // A terminal of another state has nothing to reconcile, and a stop request that is already
    // true ends the batch before its first sale; neither leaves a reconciliation row.
    EXPECT_EQ(FConciliacao->ProcessarTerminal(QStringLiteral("SP"), Vendas::Teste::Terminal).Processadas, 0);
    EXPECT_EQ(Lote([] { return true; }).Processadas, 0);
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_A2_CONCILIACAO")), 0);

    // The checkout holds the sale: both payments stay pending and are retried.
    BancoDados::TTransacao caixa = FLoja.Conexao->IniciarTransacao();
    caixa.Executar(QStringLiteral("update TB_PDV_VENDA set REVISAO = REVISAO where ID = 'VA2'"));
    const TResultadoLoteA2 bloqueado = Lote();
    // The counts are of sales, not payments: one sale processed and one pending, although two
    // payments failed in it.
    EXPECT_EQ(bloqueado.Processadas, 1);
    EXPECT_EQ(bloqueado.Pendentes, 1);
    EXPECT_TRUE(bloqueado.UltimoErro.startsWith(QStringLiteral("P1: EBancoDados: Registro bloqueado")))
        << bloqueado.UltimoErro.toStdString();
    EXPECT_TRUE(bloqueado.UltimoErro.contains(QStringLiteral(" | P2: EBancoDados: ")));
    caixa.Desfazer();
    EXPECT_EQ(Lote().Processadas, 0); // before its 60 s
    // The batch did no work, yet it reports the same error, so the message outlives the run that
    // met it.
    EXPECT_EQ(Lote().UltimoErro, bloqueado.UltimoErro);
    Envelhecer();

    const TResultadoLoteA2 r = Lote();
    EXPECT_EQ(r.Processadas, 1);
    EXPECT_EQ(r.Pendentes, 0);
    EXPECT_TRUE(r.UltimoErro.isEmpty());
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_A2_RECEBIMENTO")), 2);
    EXPECT_EQ(Total(), M("45"));
    EXPECT_EQ(
        Valor(QStringLiteral("select PENDENCIAS from TB_PDV_A2_CONCILIACAO where ID_VENDA = 'VA2'")).ComoInteiro(), 0);
    // Settled at its revision: not read again until the sale changes.
    Envelhecer();
    EXPECT_EQ(Lote().Processadas, 0);
    // Puts the recorded revision one behind the sale's, the same difference a changed sale would
    // show. The sale is read again, but its two receipts are already there and the total stays
    // 45.00.
    Sql(QStringLiteral("update TB_PDV_A2_CONCILIACAO set REVISAO_VENDA = REVISAO_VENDA - 1"));
    EXPECT_EQ(Lote().Processadas, 1);
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_A2_RECEBIMENTO")), 2);
    EXPECT_EQ(Total(), M("45"));
}

// Takes a second sale, VB, through its stages and checks which reason each payment gives for
// staying pending.
TEST_F(ConciliacaoA2, PendenciasDaVenda) {
    Vendas::TServicoVendas& s = *FLoja.Servico;
    s.Abrir(QStringLiteral("VB"), QStringLiteral("AB-VB"), Vendas::Teste::Terminal, Vendas::Teste::Operador, 4);
    // Two units at 5.00 make 10.00, paid below in parts of 4.00, 3.00 and 3.00.
    s.AdicionarItem(QStringLiteral("VB"), QStringLiteral("IT-VB"),
                    Kestro::Teste::ItemVendaNFCe(QStringLiteral("1"), "2", "5.00"));
    s.IniciarPagamentos(QStringLiteral("VB"), QStringLiteral("INI-VB"));
    PagarDinheiro(s, QStringLiteral("VB"), QStringLiteral("PB1"), "4");
    const Vendas::TPagamentoVenda emCurso =
        Vendas::Teste::Pagamento(QStringLiteral("PB2"), Vendas::TMeioPagamentoVenda::mpDinheiro, "3");
    s.CriarPagamento(QStringLiteral("VB"), QStringLiteral("CRIAR-PB2"), emCurso);
    s.IniciarProcessamentoPagamento(QStringLiteral("VB"), QStringLiteral("PROC-PB2"), QStringLiteral("PB2"));
    const TResultadoConciliacaoA2 r = FConciliacao->SincronizarVenda(QStringLiteral(" VB "));
    EXPECT_EQ(r.Conferidos, 0);
    // Each payment gives its own reason, in payment order: PB1 is approved but waits for the sale
    // to be concluded, while PB2 is still being processed. The blanks around the sale's ID were
    // trimmed.
    EXPECT_EQ(r.Pendencias, (QStringList{QStringLiteral("PB1: Venda ainda nao concluida"),
                                         QStringLiteral("PB2: Pagamento ainda sem resultado financeiro definitivo")}));
    EXPECT_EQ(MensagemDaFalha([&] { (void)FConciliacao->SincronizarVenda(QStringLiteral("NENHUMA")); }),
              QStringLiteral("Venda nao encontrada para conciliacao A2"));
    EXPECT_EQ(MensagemDaFalha([&] { (void)FConciliacao->SincronizarVenda(QStringLiteral(" ")); }),
              QStringLiteral("Venda obrigatoria para conciliacao A2"));
    EXPECT_EQ(MensagemDaFalha([&] { (void)FConciliacao->ProcessarTerminal(QStringLiteral("SC"), 0); }),
              QStringLiteral("Terminal obrigatorio para conciliacao A2"));

    // A concluded sale the fiscal queue has not reached yet.
    for (const Vendas::TPagamentoVenda& p : s.Recuperar(QStringLiteral("VB")).Pagamentos)
        if (p.ID == QStringLiteral("PB2"))
            (void)s.ConciliarPagamento(QStringLiteral("VB"), QStringLiteral("CONC-PB2"), p,
                                       Vendas::TEstadoPagamento::epAprovado, QString(), QString());
    // PB2 has just been settled as approved, so 4.00 plus 3.00 leaves 3.00 open, and PB3 covers it
    // before the sale is concluded.
    PagarDinheiro(s, QStringLiteral("VB"), QStringLiteral("PB3"), "3");
    (void)s.Concluir(QStringLiteral("VB"), QStringLiteral("FIM-VB"), false);
    // With the sale concluded and all three payments approved, what is missing is the fiscal
    // document.
    const TResultadoConciliacaoA2 semDocumento = FConciliacao->SincronizarVenda(QStringLiteral("VB"));
    ASSERT_EQ(semDocumento.Pendencias.size(), 3);
    EXPECT_EQ(semDocumento.Pendencias[0], QStringLiteral("PB1: Venda ainda sem documento fiscal"));

    {
        // This transaction is on the reconciliation's own connection, unlike the checkout's lock
        // in the test above, and both entry points refuse to start inside it.
        BancoDados::TTransacao aberta = FAgendador->IniciarTransacao();
        EXPECT_EQ(MensagemDaFalha([&] { (void)FConciliacao->SincronizarVenda(QStringLiteral("VB")); }),
                  QStringLiteral("Conciliacao A2 exige conexao sem transacao"));
        EXPECT_EQ(MensagemDaFalha([&] { (void)Lote(); }), QStringLiteral("Lote A2 exige conexao sem transacao"));
    }
}

} // namespace
} // namespace Kestro::PDV::Fiscal
