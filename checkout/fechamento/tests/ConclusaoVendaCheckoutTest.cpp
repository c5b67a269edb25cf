/*
 * Feeds scripted answers and failures to the functions that end a sale, through lambdas that stand
 * for printing, consulting, reopening and refreshing, and checks what each one decides. The first
 * test drives MapearEmissaoFiscal from a table. The second follows the paths around it: an
 * emission that throws, the return to the items, and the later consultation of a concluded sale.
 * The last covers the decisions that come back as plain values, mostly small integer action codes,
 * so a renumbered code has to change here too. Local counters and captured strings show which
 * callbacks ran and what they received.
 */
#include <gtest/gtest.h>

#include "checkout/fechamento/ConclusaoVendaCheckout.h"
#include "nfce/printing/ImprimirNFCe.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro::PDV::Vendas;
namespace Fiscal = Kestro::PDV::Fiscal;

namespace {

// Indexes the table by the numeric value of the state, so the strings must stay in the order of
// the enumerators, and a new state needs its string here or the read goes past the end.
const char* Nome(TEstadoFiscalCheckout e) {
    static const char* nomes[] = {"fcEnviando", "fcLiberado", "fcPendente", "fcIntervencao", "fcReaberto", "fcCancelado"};
    return nomes[static_cast<int>(e)];
}

// The emission answer mapped to the checkout's state, message, error and return to the items.
TEST(ConclusaoVendaCheckout, TabelaDaRespostaDaEmissao) {
    // Script for the print callback: return normally, throw a plain Kestro::Exception, or throw
    // EPreparoImpressaoNFCe. The last two are kept apart because in contingency they end
    // differently: a plain failure goes to fcIntervencao without reopening, a preparation failure
    // to fcPendente with a request to reopen.
    enum Impressao { imOk, imFalha, imPreparo };
    // One row of the table. The fields up to aviso are inputs: the first three fill the emission
    // answer and the next three script the callbacks. From estado on they are expectations. Rows
    // are filled by position, so a field added in the middle shifts the values after it.
    struct Caso {
        Fiscal::TSituacaoProcessamentoNFCe situacao;
        Fiscal::TEncaminhamentoFiscal encaminhamento;
        QString mensagem;
        Impressao impressao;
        bool avisoFinal;
        QString aviso;
        TEstadoFiscalCheckout estado;
        QString texto;
        QString erro;
        bool reabrir;
        QString falha;
        int impressoes, acompanhamentos;
    };
    // Text expected wherever the sale is concluded but the emission is neither released nor being
    // consulted. One row also expects it as the start of the error, followed by a line break and
    // the message of the answer.
    const QString pendente = QStringLiteral("Venda concluida. NFC-e pendente de emissao.");
    // The rows come in pairs that differ in one input. For an authorised note, a final notice
    // becomes the message while the non-final "em curso" is dropped and the text stays empty. For
    // efIntervencao, a final notice serves as both message and error, and without one the error is
    // built from the pending text and "Rejeicao 778".
    const QList<Caso> casos = {
        {Fiscal::pnAutorizada, Fiscal::efImprimir, {}, imOk, true, QStringLiteral("NFC-e 12 autorizada"), fcLiberado,
         QStringLiteral("NFC-e 12 autorizada"), {}, false, {}, 1, 0},
        {Fiscal::pnAutorizada, Fiscal::efImprimir, {}, imOk, false, QStringLiteral("em curso"), fcLiberado, {}, {}, false,
         {}, 1, 0},
        {Fiscal::pnAutorizada, Fiscal::efImprimir, {}, imFalha, true, {}, fcIntervencao,
         QStringLiteral("NFC-e autorizada. Impressao pendente."),
         QStringLiteral("A NFC-e foi autorizada. Falha na impressao: sem papel"), false, {}, 1, 0},
        {Fiscal::pnContingenciaPreparada, Fiscal::efImprimir, {}, imOk, false, {}, fcLiberado,
         QStringLiteral("NFC-e em contingência. Envio automático."), {}, false, {}, 1, 0},
        {Fiscal::pnContingenciaPreparada, Fiscal::efImprimir, {}, imPreparo, false, {}, fcPendente,
         QStringLiteral("NFC-e em contingência. Envio automático."), {}, true, QStringLiteral("XML invalido"), 1, 0},
        {Fiscal::pnContingenciaPreparada, Fiscal::efImprimir, {}, imFalha, false, {}, fcIntervencao,
         QStringLiteral("Contingencia preparada. Impressao pendente ou incerta."),
         QStringLiteral("Contingencia preparada. Impressao pendente ou incerta.\r\nsem papel"), false, {}, 1, 0},
        {Fiscal::pnAguardandoConsulta, Fiscal::efConsultar, {}, imOk, false, {}, fcPendente,
         QStringLiteral("Venda concluida. Consultando a situacao da NFC-e na SEFAZ. DANFE ainda nao impresso."), {},
         false, {}, 0, 1},
        {Fiscal::pnIntervencao, Fiscal::efRetornarItens, QStringLiteral("Certificado ausente"), imOk, false, {},
         fcPendente, pendente, {}, true, QStringLiteral("Certificado ausente"), 0, 0},
        {Fiscal::pnIntervencao, Fiscal::efIntervencao, QStringLiteral("Rejeicao 778"), imOk, true,
         QStringLiteral("Rejeitada: Rejeicao 778"), fcIntervencao, QStringLiteral("Rejeitada: Rejeicao 778"),
         QStringLiteral("Rejeitada: Rejeicao 778"), false, {}, 0, 0},
        {Fiscal::pnIntervencao, Fiscal::efIntervencao, QStringLiteral("Rejeicao 778"), imOk, false, {}, fcIntervencao,
         pendente, pendente + QStringLiteral("\r\nRejeicao 778"), false, {}, 0, 0},
        {Fiscal::pnOcupada, Fiscal::efNenhum, {}, imOk, false, {}, fcPendente, pendente, {}, false, {}, 0, 0},
    };
    for (const Caso& c : casos) {
        // A fresh answer for each row, so nothing set by one case leaks into the next.
        Fiscal::TResultadoProcessamentoNFCe resposta;
        resposta.Situacao = c.situacao;
        resposta.Encaminhamento = c.encaminhamento;
        resposta.Mensagem = c.mensagem;
        int impressoes = 0, acompanhamentos = 0;
        const TTratamentoFiscalCheckout t = MapearEmissaoFiscal(
            resposta,
            [&] {
                // Counted before the throws below, so a failed print still counts as one attempt.
                // The rows with imFalha and imPreparo therefore expect 1, which also shows that
                // the mapping does not retry.
                ++impressoes;
                if (c.impressao == imFalha) throw Kestro::Exception(QStringLiteral("sem papel"));
                if (c.impressao == imPreparo) throw Fiscal::EPreparoImpressaoNFCe(QStringLiteral("XML invalido"));
            },
            [&] { ++acompanhamentos; },
            [&](bool& finalizado) { finalizado = c.avisoFinal; return c.aviso; });
        // Zero-based row number, printed when a check fails. The subtraction works because c is a
        // reference into the contiguous storage of the list; a loop that copied each case would
        // break it.
        const int linha = static_cast<int>(&c - casos.data());
        // Compares the names rather than the enum values so that a failure prints a readable
        // state. EXPECT_STREQ compares the characters, not the pointers.
        EXPECT_STREQ(Nome(t.Resultado.Estado), Nome(c.estado)) << linha;
        EXPECT_EQ(t.Resultado.Mensagem, c.texto) << linha;
        EXPECT_EQ(t.Erro, c.erro) << linha;
        EXPECT_EQ(t.TentarReabrir, c.reabrir) << linha;
        EXPECT_EQ(t.Falha, c.falha) << linha;
        // The counts matter as much as the state: an answer awaiting consultation must start the
        // follow-up once and print nothing, and the intervention rows must do neither.
        EXPECT_EQ(impressoes, c.impressoes) << linha;
        EXPECT_EQ(acompanhamentos, c.acompanhamentos) << linha;
    }
}

// Follows one failure text through the layers: what the emission throws reaches reabrir, and what
// the return to the items throws reaches the log.
TEST(ConclusaoVendaCheckout, TratamentoRetornoEConsulta) {
    QStringList erros;
    QString falhaRecebida;
    // Keeps the failure it is given and answers fcReaberto, so the checks can tell both that it
    // was called and with which cause.
    auto reabrir = [&](const QString& falha) {
        falhaRecebida = falha;
        return TResultadoFiscalCheckout{fcReaberto, QStringLiteral("ok")};
    };
    // An exception of the emission becomes the failure of the return to the items.
    const auto r = TratarEmissaoFiscalCheckout([]() -> Fiscal::TResultadoProcessamentoNFCe {
        // The lambda only throws, so its return type is written out; otherwise it would be deduced
        // as void.
        throw Kestro::Exception(QStringLiteral("banco fora"));
    }, [] {}, [] {}, reabrir, [&](const QString& e) { erros << e; }, {});
    // The state is the one reabrir returned: when the emission throws there is no answer to map.
    EXPECT_EQ(r.Estado, fcReaberto);
    EXPECT_EQ(falhaRecebida, QStringLiteral("banco fora"));
    // Mensagem is left unset on purpose of the case: the return to the items then carries a
    // general text, where the table row with "Certificado ausente" carries its own message.
    Fiscal::TResultadoProcessamentoNFCe retornar;
    retornar.Situacao = Fiscal::pnIntervencao;
    retornar.Encaminhamento = Fiscal::efRetornarItens;
    (void)TratarEmissaoFiscalCheckout([&] { return retornar; }, [] {}, [] {}, reabrir, [](const QString&) {}, {});
    // The variable still held "banco fora" from the first call, so this match also proves that
    // reabrir ran again.
    EXPECT_EQ(falhaRecebida, QStringLiteral("Falha preparando a emissao fiscal"));

    // Shared by the two calls below. The expected total of 2 means the refresh runs after a
    // successful return and after a failed one; skipping it on either path would leave 1.
    int atualizacoes = 0;
    const auto ok = RetornarItensAposFalhaFiscal(QStringLiteral("F"), [] {}, [&] { ++atualizacoes; });
    EXPECT_EQ(ok.Resultado.Estado, fcReaberto);
    EXPECT_EQ(ok.Aviso, QStringLiteral("A NFC-e nao foi enviada. A venda voltou aos itens. Confira o saldo antes de "
                                       "continuar.\r\n\r\nF"));
    // When the return itself fails, the state is fcIntervencao and the log ends with the new
    // exception, "conflito", not with the original cause "F".
    const auto falhou = RetornarItensAposFalhaFiscal(
        QStringLiteral("F"), [] { throw Kestro::Exception(QStringLiteral("conflito")); }, [&] { ++atualizacoes; });
    EXPECT_EQ(falhou.Resultado.Estado, fcIntervencao);
    EXPECT_EQ(falhou.Log, QStringLiteral("Retorno aos itens nao concluido. Verifique os pagamentos e a pendencia "
                                         "fiscal. conflito"));
    EXPECT_EQ(atualizacoes, 2);

    // Builds a fake consultation that writes its two flags and answers "m". The inner lambda
    // captures by copy because fin and lib no longer exist once the outer one has returned.
    auto consulta = [](bool fin, bool lib) {
        return [=](const QString&, bool& f, bool& l) { f = fin; l = lib; return QStringLiteral("m"); };
    };
    // The state of the sale outranks the consultation: with both flags true, a sale in edition is
    // still fcReaberto and a cancelled one fcCancelado.
    EXPECT_EQ(ConsultarSituacaoFiscalVenda({}, TEstadoVenda::evEmEdicao, consulta(true, true)).Estado, fcReaberto);
    EXPECT_EQ(ConsultarSituacaoFiscalVenda({}, TEstadoVenda::evCancelada, consulta(true, true)).Estado, fcCancelado);
    // For a concluded sale the first flag is decisive: while it is false the result is fcPendente,
    // even with the second true. Only then does the second choose between fcLiberado and
    // fcIntervencao.
    EXPECT_EQ(ConsultarSituacaoFiscalVenda({}, TEstadoVenda::evConcluida, consulta(false, true)).Estado, fcPendente);
    EXPECT_EQ(ConsultarSituacaoFiscalVenda({}, TEstadoVenda::evConcluida, consulta(true, true)).Estado, fcLiberado);
    EXPECT_EQ(ConsultarSituacaoFiscalVenda({}, TEstadoVenda::evConcluida, consulta(true, false)).Estado, fcIntervencao);

    // A released result with an empty message gets one built from the number callback, padded to
    // six digits: 42 becomes 000042.
    const auto emitida = ExecutarEmissaoCheckout([] { return TResultadoFiscalCheckout{fcLiberado, {}}; }, [] { return 42; });
    EXPECT_EQ(emitida.Mensagem, QStringLiteral("NFC-e autorizada · Nº 000042"));
}

TEST(ConclusaoVendaCheckout, FinalidadeGavetaEPaginaFinal) {
    auto vazio = [] { return QString(); };
    // The first flag false settles the answer, so the empty third callable is acceptable here.
    // With both flags true that callable decides: true gives fvNaoFiscal, false gives fvNFCe.
    EXPECT_EQ(DecidirFinalidadeVenda(false, false, {}, vazio, vazio), TFinalidadeVenda::fvNaoFiscal);
    EXPECT_EQ(DecidirFinalidadeVenda(true, true, [] { return true; }, vazio, vazio), TFinalidadeVenda::fvNaoFiscal);
    EXPECT_EQ(DecidirFinalidadeVenda(true, true, [] { return false; }, vazio, vazio), TFinalidadeVenda::fvNFCe);
    // A non-empty text from the first pending-data callback refuses the sale, and the text is
    // appended to the message so the operator sees what to correct.
    EXPECT_RECUSA((void)DecidirFinalidadeVenda(true, false, {}, [] { return QStringLiteral("NCM"); }, vazio), EVenda,
                  "Corrija os dados fiscais antes de emitir:\r\nNCM");

    // Starts false so that the later true can only come from the call. By the time the drawer
    // opens the sale is concluded, so its failure is logged and must not escape as an exception.
    bool concluindo = false;
    QString log;
    ConcluirEAbrirGaveta(concluindo, [] {}, [] { throw Kestro::Exception(QStringLiteral("porta")); },
                         [&](const QString& t) { log = t; });
    EXPECT_TRUE(concluindo);
    EXPECT_EQ(log, QStringLiteral("Venda concluida; falha ao abrir gaveta: porta"));

    using enum TPaginaFechamento;
    EXPECT_EQ(AcaoAvancarFechamento({false, pfInicio}), 0);
    EXPECT_EQ(AcaoAvancarFechamento({true, pfInicio}), 1);
    EXPECT_EQ(AcaoAvancarFechamento({true, pfPagamento}), 2);
    // On the closing page the third value is looked at first: false gives 3 whatever follows. Once
    // it is true the fiscal state decides, and the last value matters for fcIntervencao (5 or 0)
    // but does not unlock fcPendente.
    EXPECT_EQ(AcaoAvancarFechamento({true, pfFechamento, false}), 3);
    EXPECT_EQ(AcaoAvancarFechamento({true, pfFechamento, true, fcCancelado}), 4);
    EXPECT_EQ(AcaoAvancarFechamento({true, pfFechamento, true, fcIntervencao, true}), 5);
    EXPECT_EQ(AcaoAvancarFechamento({true, pfFechamento, true, fcIntervencao, false}), 0);
    EXPECT_EQ(AcaoAvancarFechamento({true, pfFechamento, true, fcPendente, true}), 0);

    using enum TTeclaFechamento;
    // The same key changes meaning with the flag and the state: Esc gives 2 with the flag true and
    // fcPendente, 1 with the flag true while sending, and 5 with the flag false.
    EXPECT_EQ(AcaoTeclaFechamento(tfEsc, true, fcPendente), 2);
    EXPECT_EQ(AcaoTeclaFechamento(tfAltF4, true, fcIntervencao), 2);
    EXPECT_EQ(AcaoTeclaFechamento(tfEnter, true, fcLiberado), 3);
    EXPECT_EQ(AcaoTeclaFechamento(tfEnter, true, fcPendente), 0);
    EXPECT_EQ(AcaoTeclaFechamento(tfF12, false, fcEnviando), 4);
    EXPECT_EQ(AcaoTeclaFechamento(tfEsc, false, fcEnviando), 5);
    EXPECT_EQ(AcaoTeclaFechamento(tfEsc, true, fcEnviando), 1);
    EXPECT_EQ(AcaoTeclaFechamento(tfFuncao, false, fcEnviando), 1);

    EXPECT_EQ(AcaoFecharFechamento(false, false, true, true, fcEnviando), 0); // Alt+F4 while sending
    EXPECT_EQ(AcaoFecharFechamento(false, false, false, true, fcPendente), 2);
    EXPECT_EQ(AcaoFecharFechamento(true, false, true, true, fcPendente), 1);

    // The expected flags are positional, so reordering fields of the same type would still compile
    // and silently change what these rows check.
    EXPECT_EQ(AparenciaResultadoFiscal(fcLiberado), (TAparenciaResultadoFiscal{false, true, true, true, true, true, true}));
    EXPECT_EQ(AparenciaResultadoFiscal(fcCancelado), (TAparenciaResultadoFiscal{false, false, true, false, false, false, false}));
    EXPECT_EQ(AparenciaResultadoFiscal(fcPendente), (TAparenciaResultadoFiscal{true, true, false, false, false, true, true}));

    // While pending, the sixth argument decides between acting (1) and waiting (0). Once released,
    // the last argument does: 1 gives 2 and 0 gives 3, unless the third flag is true, which holds
    // the timer at 0.
    EXPECT_EQ(AcaoTemporizadorResumo(false, false, false, fcPendente, true, true, 0), 1);
    EXPECT_EQ(AcaoTemporizadorResumo(false, false, false, fcPendente, true, false, 0), 0);
    EXPECT_EQ(AcaoTemporizadorResumo(false, false, false, fcLiberado, false, false, 1), 2);
    EXPECT_EQ(AcaoTemporizadorResumo(false, false, false, fcLiberado, false, false, 0), 3);
    EXPECT_EQ(AcaoTemporizadorResumo(false, false, true, fcLiberado, false, false, 0), 0);
    // Seconds in, milliseconds out, held between one second and one minute: 0 is raised to 1000,
    // and 120 gives 60000 instead of 120000.
    EXPECT_EQ(DuracaoResumoFinal(0), 1000);
    EXPECT_EQ(DuracaoResumoFinal(120), 60000);
    // The countdown rounds up, so 1001 ms shows 2 s.
    EXPECT_EQ(TextoContagemResumo(1001), QStringLiteral("Próxima venda em 2 s"));
    EXPECT_TRUE(DeveFinalizarAutomaticamente(true, false, false, false, Kestro::Currency()));
    EXPECT_FALSE(DeveFinalizarAutomaticamente(true, false, false, true, Kestro::Currency()));
}

} // namespace
