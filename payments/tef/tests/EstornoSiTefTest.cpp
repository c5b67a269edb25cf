// The reversal's journal on a migrated database (request, document, start,
// answer, finalisation), its receipt store beside the authorization's, the
// library adapters over the simulator and hand-made CliSiTef responses, and
// the backup marking's refusals.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "payments/tef/AdaptadoresEstornoSiTefKac.h"
#include "payments/tef/CliSiTef.h"
#include "payments/tef/ComprovantesEstornoSiTef.h"
#include "payments/tef/EstornoSiTef.h"
#include "payments/tef/tests/EstornoSiTefTeste.h"

using namespace Kestro::PDV;
using namespace Kestro::PDV::TEF;
using namespace Kestro::PDV::TEF::Teste;
using Vendas::EConflitoVenda;
using Vendas::EVenda;

namespace {

// A CliSiTef response of a reversal, as the component holds it.
std::unique_ptr<TKacTEFRespCliSiTef> RespostaCliSiTef(const QString& documento, const QDateTime& momento,
                                                      const QString& nsuOriginal = QStringLiteral("000123")) {
    // The entries are written raw into Conteudo. Document and moment come in as separate
    // arguments, so a test can pair a document with the moment it was built from or give the
    // reserved one.
    auto r = std::make_unique<TKacTEFRespCliSiTef>();
    r->Conteudo.GravaInformacao(899, 100, QStringLiteral("CNC"));
    r->Conteudo.GravaInformacao(899, 102, documento);
    r->Conteudo.GravaInformacao(899, 106, momento.toString(QStringLiteral("yyyyMMddHHmmss")));
    // The same function number that TEstornarSiTefKac::Funcao gives for the started credit request
    // of the fixture.
    r->Conteudo.GravaInformacao(899, 110, QStringLiteral("210"));
    r->Conteudo.GravaInformacao(899, 105, QStringLiteral("True"));
    r->Conteudo.GravaInformacao(899, 103, QStringLiteral("10000"));
    r->Conteudo.GravaInformacao(133, 0, QStringLiteral("SITEFEST000900"));
    r->Conteudo.GravaInformacao(134, 0, QStringLiteral("000900"));
    r->Conteudo.GravaInformacao(156, 0, QStringLiteral("REDE"));
    r->Conteudo.GravaInformacao(105, 0, QStringLiteral("20260321090005"));
    r->Conteudo.GravaInformacao(515, 0, QStringLiteral("20032026"));
    // Ties the answer to the payment being reversed. With the default 000123 it correlates with
    // the fixture's authorization; with 000999 it is refused even though document and moment fit.
    r->Conteudo.GravaInformacao(516, 0, nsuOriginal);
    r->Conteudo.GravaInformacao(121, 0, QStringLiteral("ESTORNO VIA CLIENTE"));
    r->Conteudo.GravaInformacao(122, 0, QStringLiteral("ESTORNO VIA LOJA"));
    // Has to come after the entries: a test that adds one later, as the one with code 130 does,
    // calls it again before reading.
    r->ConteudoToProperty();
    return r;
}

} // namespace

// One payment takes one request and one document. Repeating either step with equal data is
// accepted and journals nothing, while different data is refused as a conflict.
TEST_F(EstornoSiTef, SolicitacaoUnicaComDocumentoProprio) {
    // The two leading spaces are there to be trimmed: the stored reason equals Motivo, and the
    // later call without spaces finds the same request.
    const TSolicitacaoCancelamentoSiTef s = Estornos->Solicitar(Venda, PG, 7, QStringLiteral("  ") + Motivo);
    EXPECT_EQ(s.Fase, QStringLiteral("SOLICITADA"));
    EXPECT_EQ(s.Motivo, Motivo);
    // The payment becomes pending cancellation with the request alone, before a document is
    // reserved or the library is called.
    const Vendas::TPagamentoVenda p = Pagamento(PG);
    EXPECT_EQ(p.Estado, TEstadoPagamento::epCancelamentoPendente);
    // The authorization part stays exactly as it was.
    EXPECT_TRUE(
        p.DadosRecuperacao.startsWith(Original.left(Original.size() - 1) + QStringLiteral(",\"cancelamento\":")));
    // Same sale, payment, number and trimmed reason return the existing request with its ID
    // instead of opening a second one. Changing just the reason, or 7 to 8, is a conflict.
    EXPECT_EQ(Estornos->Solicitar(Venda, PG, 7, Motivo).ID, s.ID);
    EXPECT_RECUSA((void)Estornos->Solicitar(Venda, PG, 7, QStringLiteral("Outro motivo")), EConflitoVenda,
                  "Cancelamento ja solicitado com outros dados");
    EXPECT_RECUSA((void)Estornos->Solicitar(Venda, PG, 8, Motivo), EConflitoVenda,
                  "Cancelamento ja solicitado com outros dados");
    // Four calls to Solicitar so far, two accepted and two refused, and one journaled command.
    EXPECT_EQ(Comandos(QStringLiteral("SITEF_ESTORNO_SOLICITAR:")), 1);

    // The texts fail under three messages. 0x1F and +12 are forms that a C-style integer parse can
    // accept, so they show that only plain digits count as numeric; ABC, 0 and the thirteen digits
    // fall under the document/date message.
    const struct {
        const char* documento;
        const char* erro;
    } casos[] = {
        {"000000000123", "Estorno exige documento proprio"}, {"1234567890123", "Documento/data do estorno invalidos"},
        {"ABC", "Documento/data do estorno invalidos"},      {"0", "Documento/data do estorno invalidos"},
        {"0x1F", "Documento do estorno deve ser numerico"},  {"+12", "Documento do estorno deve ser numerico"}};
    const QString documentoOriginal = s.Autorizacao.Pedido.Documento;
    for (const auto& c : casos) {
        // The first row is a marker, not a document: the authorization's own document is known
        // only at run time and takes its place, to show that a reversal may not reuse it.
        const QString documento =
            QLatin1String(c.documento) == u"000000000123" ? documentoOriginal : QString::fromLatin1(c.documento);
        SCOPED_TRACE(c.documento);
        // A refused document reserves nothing. The request still accepts 200000000001 after all
        // six refusals.
        EXPECT_RECUSA((void)Estornos->Preparar(Venda, PG, documento, Agora), EVenda, c.erro);
    }
    (void)Estornos->Preparar(Venda, PG, QStringLiteral("200000000001"), Agora);
    // The first accepted document stays for good. Otherwise a later answer could belong to a
    // number that the journal no longer holds.
    EXPECT_RECUSA((void)Estornos->Preparar(Venda, PG, QStringLiteral("200000000002"), Agora), EConflitoVenda,
                  "Documento do estorno ja reservado");
    // The same document again with the same moment writes nothing.
    (void)Estornos->Preparar(Venda, PG, QStringLiteral("200000000001"), Agora);
    // Nine calls to Preparar in this test: seven refused, one that wrote and one repeat that found
    // its own data.
    EXPECT_EQ(Comandos(QStringLiteral("SITEF_ESTORNO_PREPARAR:")), 1);
}

// Two registers over the same database stand for two runs of the same reversal. The journal
// decides which of them may call the library, so the decision does not depend on anything held in
// memory.
TEST_F(EstornoSiTef, DuasExecucoesFazemUmaChamada) {
    (void)Estornos->Solicitar(Venda, PG, 7, Motivo);
    (void)Estornos->Preparar(Venda, PG, QStringLiteral("200000000001"), Agora);
    // It shares the fixture's id counter, so the two registers never offer the same id and the
    // second start cannot pass for a repeat of the first.
    const auto outro = NovoRegistro();
    TSolicitacaoCancelamentoSiTef primeira, segunda;
    // The result is the permission to call the library: true for the caller that wrote the start,
    // false without an exception for whoever comes later.
    EXPECT_TRUE(Estornos->Iniciar(Venda, PG, primeira));
    EXPECT_FALSE(outro->Iniciar(Venda, PG, segunda));
    EXPECT_EQ(Comandos(QStringLiteral("SITEF_ESTORNO_INICIAR:")), 1);
    // Before the start this very call was an accepted repeat. Afterwards even equal data is
    // refused, because the library may already be working with the document.
    EXPECT_RECUSA((void)Estornos->Preparar(Venda, PG, QStringLiteral("200000000001"), Agora), EVenda,
                  "Estorno iniciado nao permite redefinir documento/data");

    // Started without an answer: the step calls nothing more.
    struct TNuncaChamado final : IAutorizarEstornoSiTef {
        TRespostaEstornoSiTef Autorizar(const TSolicitacaoCancelamentoSiTef&) override {
            // Records a failure instead of throwing, so a step that swallowed exceptions would
            // still be caught.
            ADD_FAILURE() << "a biblioteca foi chamada de novo";
            return {};
        }
    };
    // The step runs on the second register, which did not win the start. It must find the started
    // reversal without an answer and return false rather than try again.
    TAutorizarCancelamentoSiTef passo(outro, std::make_shared<TNuncaChamado>());
    TRespostaEstornoSiTef r;
    EXPECT_FALSE(passo.Executar(Venda, PG, r));
}

// Follows one reversal from its answer to the start of the finalisation. Each stage needs what the
// one before it persisted: the answer gives the copies, and the printed copies give the evidence.
TEST_F(EstornoSiTef, RespostaImutavelEViasIndependentes) {
    const TSolicitacaoCancelamentoSiTef s = Iniciada();
    TRespostaEstornoSiTef r = Resposta(s);
    TRespostaEstornoSiTef outraReserva = r;
    // Only the token differs, so the refusal comes from the reservation and not from the content
    // of the answer.
    outraReserva.Solicitacao.Token = QStringLiteral("00000000-0000-0000-0009-000000000001");
    EXPECT_RECUSA((void)Estornos->RegistrarResposta(outraReserva), EConflitoVenda,
                  "Resposta do estorno pertence a outra solicitacao ou reserva");
    (void)Estornos->RegistrarResposta(r);
    EXPECT_EQ(Estornos->RegistrarResposta(r).DadosRecuperacao, Pagamento(PG).DadosRecuperacao);
    TRespostaEstornoSiTef outra = r;
    // One changed field is enough. The stored answer is compared as a whole, not just by its
    // request.
    outra.NSU = QStringLiteral("000901");
    EXPECT_RECUSA((void)Estornos->RegistrarResposta(outra), EConflitoVenda, "Resposta do estorno e imutavel");
    EXPECT_EQ(Comandos(QStringLiteral("SITEF_ESTORNO_RESPOSTA:")), 1);

    // The reversal's copies: the authorization's stay as they were.
    const int tentativasAutorizacao =
        Valor(QStringLiteral("select count(*) from TB_PDV_TEF_IMP_TENTATIVA")).ComoInteiro();
    // Takes the texts from the answer registered above, which is why the answer has to be stored
    // first. Both copies begin as PENDENTE.
    const std::vector<TComprovanteSiTef> vias =
        EstornoComprovantes->Preparar(Venda, PG, Vendas::Teste::Terminal, QString());
    ASSERT_EQ(vias.size(), 2u);
    EXPECT_EQ(vias[0].Texto, QStringLiteral("ESTORNO VIA CLIENTE"));
    EXPECT_EQ(vias[0].Estado, QStringLiteral("PENDENTE"));
    EXPECT_EQ(ImprimirEstorno(ViaClienteSiTef), TSituacaoViaSiTef::vsConfirmada);
    EXPECT_TRUE(Impressora.Recebeu("ESTORNO VIA CLIENTE"));
    TSolicitacaoCancelamentoSiTef finalizando;
    // One confirmed copy is not enough: the store copy is still pending here, and the same call
    // succeeds once it is printed too.
    EXPECT_RECUSA((void)Estornos->IniciarFinalizacao(Venda, PG, EstornoComprovantes.get(), finalizando),
                  EComprovanteSiTef, "As duas vias exigem evidencia persistida de impressao");
    EXPECT_EQ(ImprimirEstorno(ViaLojaSiTef), TSituacaoViaSiTef::vsConfirmada);
    EXPECT_EQ(Valor(QStringLiteral("select count(*) from TB_PDV_TEF_IMP_TENTATIVA")).ComoInteiro(),
              tentativasAutorizacao);
    EXPECT_EQ(Comprovantes->Carregar(Venda, PG, Vendas::Teste::Terminal).size(), 2u);
    // The reversal's attempts go to a table of their own, one row for each printed copy. The
    // authorization's count, taken before printing, has not moved.
    EXPECT_EQ(Valor(QStringLiteral("select count(*) from TB_PDV_TEF_EST_TENT")).ComoInteiro(), 2);

    // Same contract as Iniciar: true for the one call that reserves the finalisation, false for a
    // repeat, so the library is asked to finalise once.
    ASSERT_TRUE(Estornos->IniciarFinalizacao(Venda, PG, EstornoComprovantes.get(), finalizando));
    EXPECT_TRUE(finalizando.EvidenciaImpressao.contains(QStringLiteral("SITEF_ESTORNO_IMPRESSAO")));
    EXPECT_FALSE(Estornos->IniciarFinalizacao(Venda, PG, EstornoComprovantes.get(), finalizando));
    // A copy reprints once the confirmation started; the backup cannot be marked yet.
    EXPECT_EQ(ImprimirEstorno(ViaClienteSiTef, true), TSituacaoViaSiTef::vsConfirmada);
    // The request was loaded after its finalisation started but before any result was journaled,
    // and marking the local backup depends on that result.
    EXPECT_RECUSA((void)TRecuperarEstornoSiTefKac::MarcarEstornoLocal(Estornos->Carregar(Venda, PG), Config),
                  EConciliacaoSiTef, "Backup do estorno exige conclusao persistida");
    // Neither printing nor reserving the finalisation cancels the payment. That change comes with
    // Confirmar.
    EXPECT_EQ(Pagamento(PG).Estado, TEstadoPagamento::epCancelamentoPendente);
}

// Only a confirmation journaled before its call closes a reversal, and only
// with a proof of the stored answer and of the original NSU.
TEST_F(EstornoSiTef, ConfirmacaoExigeReservaRespostaEProvaDoOriginal) {
    // This snapshot is taken before the answer exists. The first case uses it as it is, and a
    // later one takes the original NSU from it.
    const TSolicitacaoCancelamentoSiTef iniciada = Iniciada();
    const TRespostaEstornoSiTef resposta = Resposta(iniciada);
    // A proof carries the request it was made from, so each case can hand over a fresh, stale or
    // altered snapshot. Its moment defaults to Agora and matters only in the last case.
    const auto prova = [&](const TSolicitacaoCancelamentoSiTef& s, const QString& nsu, const QDateTime& em = Agora) {
        TComprovacaoEstornoSiTef p;
        p.Solicitacao = s;
        p.EstornoConcluido = true;
        p.NSUEstorno = nsu;
        p.Rede = s.Autorizacao.Rede;
        p.Valor = s.Autorizacao.Valor;
        p.FinalizadaEm = em;
        p.ResultadoOriginal = QStringLiteral(R"({"origem":"KAC_SITEF_ESTORNO_FINALIZACAO"})");
        return p;
    };
    // The payment's NSU replaced and put back through the service, as another writer could.
    const auto trocarNSU = [&](const QString& nsu) {
        // The recovery data is passed back as read, so only the NSU and the state of the payment
        // change. The NSU is also part of the command's key, which makes the swap and the swap
        // back two distinct commands.
        const Vendas::TPagamentoVenda p = Pagamento(PG);
        (void)Servico()->ConciliarPagamento(Venda, QStringLiteral("TROCA-NSU-") + nsu, p,
                                            TEstadoPagamento::epResultadoDesconhecido, nsu, p.DadosRecuperacao);
    };
    // Goes the whole way to a reserved finalisation: copies prepared, both printed, then the
    // reservation that Confirmar looks for.
    const auto finalizar = [&] {
        (void)EstornoComprovantes->Preparar(Venda, PG, Vendas::Teste::Terminal, QString());
        for (const int via : {ViaClienteSiTef, ViaLojaSiTef})
            EXPECT_EQ(ImprimirEstorno(via), TSituacaoViaSiTef::vsConfirmada);
        TSolicitacaoCancelamentoSiTef f;
        EXPECT_TRUE(Estornos->IniciarFinalizacao(Venda, PG, EstornoComprovantes.get(), f));
    };
    // The cases are steps over one reversal, not independent samples. Each starts from what the
    // earlier ones left behind, so reordering or removing one changes the meaning of those after
    // it.
    const struct {
        const char* Caso;
        // Antes and Prova are closures because the proof has to be built after the state was
        // changed; a value in the table would be read before the first case ran.
        std::function<void()> Antes;
        std::function<TComprovacaoEstornoSiTef()> Prova;
        const char* Erro; // empty: accepted
    } casos[] = {
        {"em execucao sem resposta", [] {}, [&] { return prova(iniciada, QStringLiteral("000900")); },
         "Estorno nao possui reserva de finalizacao"},
        {"em execucao com resposta", [&] { (void)Estornos->RegistrarResposta(resposta); },
         [&] { return prova(Estornos->Carregar(Venda, PG), QStringLiteral("000900")); },
         "Estorno nao possui reserva de finalizacao"},
        {"outro NSU de estorno", finalizar,
         [&] { return prova(Estornos->Carregar(Venda, PG), QStringLiteral("000901")); },
         "Prova diverge da resposta persistida do estorno"},
        {"pagamento com outro NSU",
         [&] {
             // From here Carregar refuses the payment, so the proof of this case is read straight
             // from the stored JSON. That lets it reach the NSU check inside Confirmar.
             trocarNSU(QStringLiteral("000555"));
             // Loading checks the payment's NSU (and the sale's terminal) against the request.
             EXPECT_RECUSA((void)Estornos->Carregar(Venda, PG), EConflitoVenda,
                           "Solicitacao diverge do recebimento original");
         },
         [&] { return prova(TSolicitacaoCancelamentoSiTef::DeJSON(Pagamento(PG).DadosRecuperacao), "000900"); },
         "NSU original diverge da prova do estorno"},
        {"prova da resposta", [&] { trocarNSU(iniciada.Autorizacao.NSU); },
         [&] { return prova(Estornos->Carregar(Venda, PG), QStringLiteral("000900")); }, ""},
        {"outra prova depois", [] {},
         [&] {
             // The reversal is concluded by now. Its phase and conclusion are taken back by hand
             // so that the proof looks like the accepted one, with a moment one second later. That
             // second alone makes it another result.
             TSolicitacaoCancelamentoSiTef s = Estornos->Carregar(Venda, PG);
             s.Fase = QStringLiteral("FINALIZANDO");
             s.ConcluidaEm = {};
             s.Comprovacao.clear();
             return prova(s, QStringLiteral("000900"), Agora.addSecs(1));
         },
         "Estorno ja possui outro resultado"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Caso);
        c.Antes();
        const TComprovacaoEstornoSiTef p = c.Prova();
        if (*c.Erro) {
            // Read after Antes, which may itself write, so the comparison covers Confirmar alone.
            const QString antes = Pagamento(PG).DadosRecuperacao;
            EXPECT_EQ(Kestro::Teste::MensagemDaFalha([&] { (void)Estornos->Confirmar(Venda, PG, p); }),
                      QString::fromLatin1(c.Erro));
            EXPECT_EQ(Pagamento(PG).DadosRecuperacao, antes); // nothing written
        } else {
            EXPECT_EQ(Estornos->Confirmar(Venda, PG, p).Estado, TEstadoPagamento::epCancelado);
            // The same proof again changes nothing.
            EXPECT_EQ(Estornos->Confirmar(Venda, PG, p).Estado, TEstadoPagamento::epCancelado);
        }
    }
    // Seven calls to Confirmar, five refused and two with the accepted proof, leave a single
    // result in the journal.
    EXPECT_EQ(Comandos(QStringLiteral("SITEF_ESTORNO_RESULTADO:")), 1);
}

// The sequence of copies and finalisation is driven through closures, so no printer or database
// step hides where it stops.
TEST_F(EstornoSiTef, RespostaSemConfirmacaoExigeConciliacao) {
    TRespostaEstornoSiTef r = Resposta(Iniciada());
    r.PrecisaConfirmacao = false;
    TOperacoesViasEstornoSiTef op;
    // Every closure counts its call. Zero after the refusal shows that an answer without pending
    // confirmation stops before the copies are even prepared.
    int chamadas = 0;
    op.Preparar = [&] { ++chamadas; };
    op.Imprimir = [&](int) { return ++chamadas > 0; };
    op.Finalizar = [&] { return ++chamadas > 0; };
    EXPECT_RECUSA(ConcluirViasEstornoSiTef(r, op), EConciliacaoSiTef,
                  "Resposta do estorno exige conciliacao especifica antes da finalizacao");
    EXPECT_EQ(chamadas, 0);
    r.PrecisaConfirmacao = true;
    // Just copy 1 prints. Finalizar would still report success, so the refusal can only come from
    // the missing copy.
    op.Imprimir = [&](int via) { return via == 1; };
    EXPECT_RECUSA(ConcluirViasEstornoSiTef(r, op), EConciliacaoSiTef,
                  "Confira as vias do estorno e use reimpressao explicita antes de retomar");
}

// Covers the adapters' pure rules, with requests altered in memory: function number, finalisation
// parameters, matching an answer to its request and reading it.
TEST_F(EstornoSiTef, FuncaoParametrosECorrelacaoDaBiblioteca) {
    TSolicitacaoCancelamentoSiTef s = Iniciada();
    EXPECT_EQ(TEstornarSiTefKac::Funcao(s), 210);
    // Each variant is a copy of the started request with one trait changed. The credit request
    // gives 210, a card marked as typed in the original answer gives 201, and debit gives 211.
    TSolicitacaoCancelamentoSiTef digitado = s;
    digitado.Autorizacao.RespostaOriginal = QStringLiteral(R"({"origem":"KAC_SITEF","cartao_digitado":true})");
    EXPECT_EQ(TEstornarSiTefKac::Funcao(digitado), 201);
    TSolicitacaoCancelamentoSiTef debito = s;
    // Type and operation change together, so the request describes a debit payment consistently.
    debito.Autorizacao.Tipo = QStringLiteral("D");
    debito.Autorizacao.Pedido.Operacao = OperacaoSiTefDebito;
    EXPECT_EQ(TEstornarSiTefKac::Funcao(debito), 211);

    // Put in the finalising phase by hand, which spares this test the printing that the register
    // would demand.
    TSolicitacaoCancelamentoSiTef finalizando = s;
    finalizando.Fase = QStringLiteral("FINALIZANDO");
    finalizando.TokenFinalizacao = QStringLiteral("00000000-0000-0000-0009-000000000002");
    finalizando.EvidenciaImpressao = QStringLiteral("{}");
    for (const int indice : {0, 3}) {
        TRespostaEstornoSiTef r = Resposta(s);
        r.IndicePagamento = indice;
        // The index reaches Parametros through the JSON of the stored answer. Index 0 yields an
        // empty text, and index 3 yields {NumeroPagamentoCupom=3}.
        finalizando.RespostaEstorno = r.ParaJSON();
        EXPECT_EQ(TFinalizarEstornoSiTefKac::Parametros(finalizando),
                  indice ? QStringLiteral("{NumeroPagamentoCupom=3}") : QString());
    }

    // The library numbers a cancellation from its own moment: up to 5 seconds after the reserved one.
    const auto propria = [](const QDateTime& m) {
        // Agora, 21 March 2026 at 09:00:00, gives 260321090000123, which shares nothing with the
        // reserved 200000000001. Only moment and original NSU can link such an answer.
        return m.toString(QStringLiteral("yyMMddHHmmss")) + QStringLiteral("123");
    };
    EXPECT_TRUE(CorrelacionarRespostaEstornoSiTef(s, *RespostaCliSiTef(QStringLiteral("200000000001"), Agora)));
    // The limit itself is accepted: 260321090005123 still matches, and one second more does not.
    EXPECT_TRUE(CorrelacionarRespostaEstornoSiTef(s, *RespostaCliSiTef(propria(Agora.addSecs(5)), Agora.addSecs(5))));
    EXPECT_FALSE(CorrelacionarRespostaEstornoSiTef(s, *RespostaCliSiTef(propria(Agora.addSecs(6)), Agora.addSecs(6))));
    EXPECT_FALSE(
        CorrelacionarRespostaEstornoSiTef(s, *RespostaCliSiTef(propria(Agora), Agora, QStringLiteral("000999"))));

    // Reading keeps the number the library chose. DocumentoConfirmacao returns 260321090000123
    // here, not the document reserved in the journal.
    const TRespostaEstornoSiTef lida =
        LerRespostaEstornoSiTef(s, RespostaCliSiTef(propria(Agora), Agora).get(), Config);
    EXPECT_EQ(lida.NSU, QStringLiteral("000900"));
    EXPECT_EQ(lida.DocumentoConfirmacao(), propria(Agora));
    EXPECT_TRUE(lida.PrecisaConfirmacao);
    // An otherwise valid answer with one additional amount. It correlates with the request but is
    // refused on reading, since its total is no longer just the reversed value.
    auto comSaque = RespostaCliSiTef(propria(Agora), Agora);
    comSaque->Conteudo.GravaInformacao(130, 0, QStringLiteral("500"));
    comSaque->ConteudoToProperty();
    EXPECT_RECUSA((void)LerRespostaEstornoSiTef(s, comSaque.get(), Config), EVenda,
                  "Estorno com valores adicionais exige conciliacao");

    // Two files of the working folder for one reversal are left for analysis.
    QDir().mkpath(Config.DiretorioTrabalho);
    // Both files hold the same answer, and equal content does not settle it: two matches are
    // refused whatever they say. Each QFile closes at the end of its turn, so the bytes are on
    // disk before the search.
    for (const char* nome : {"/Kac_001.tef", "/Kac_002.tef"}) {
        QFile f(Config.DiretorioTrabalho + QLatin1String(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(RespostaCliSiTef(propria(Agora), Agora)->Conteudo.ParaBytes());
    }
    TRespostaEstornoSiTef achada;
    EXPECT_RECUSA((void)RecuperarEstornoLocalSiTef(s, Config, achada), EConciliacaoSiTef,
                  "Varias respostas locais para o mesmo estorno; exige analise");
    // The refusal left Kac_001 in place, so with a single match the same call recovers it.
    QFile::remove(Config.DiretorioTrabalho + QStringLiteral("/Kac_002.tef"));
    ASSERT_TRUE(RecuperarEstornoLocalSiTef(s, Config, achada));
    EXPECT_EQ(achada.NSU, QStringLiteral("000900"));
}

// Runs the library adapter over the simulator. A refused cancellation must leave the session with
// its usual cancellation code and must not be sent twice.
TEST_F(EstornoSiTef, CodigoDeCancelamentoVoltaQuandoABibliotecaRecusa) {
    const TSolicitacaoCancelamentoSiTef solicitada = Estornos->Solicitar(Venda, PG, 7, Motivo);
    const std::unique_ptr<TSiTefComercial> sessao = SessaoTeste(Config);
    // Starts from the original order so that the payment data agree, drops the route binding and
    // takes a new document, as a reversal may not use the authorization's.
    TDadosPedidoSiTef novo = solicitada.Autorizacao.Pedido.SemVinculoDeRota();
    novo.Documento = QStringLiteral("200000000001");
    // The session prepares the order before the journal reserves it, so Preparar receives the same
    // document and fiscal date that the library will get.
    const TDadosPedidoSiTef preparado = PrepararPedidoSiTefReservado(*sessao, novo, Config);
    (void)Estornos->Preparar(Venda, PG, preparado.Documento, preparado.DataFiscal);
    TSolicitacaoCancelamentoSiTef s;
    ASSERT_TRUE(Estornos->Iniciar(Venda, PG, s));
    // A cast to a reference throws if the session runs another back end, so the test cannot go on
    // with a null pointer.
    auto& cliSiTef = dynamic_cast<TKacTEFAPIClassCliSiTef&>(sessao->BackEnd());
    TEstornarSiTefKac estornar(sessao.get(), Config);
    // No script serves the cancellation: the library refuses it.
    EXPECT_RECUSA((void)estornar.Autorizar(s), EConciliacaoSiTef,
                  "Estorno sem resultado comprovado; nao repetir automaticamente");
    // The call itself went out as 210, as the log shows below. The session outlives this call, so
    // a code left behind would serve later cancellations too.
    EXPECT_EQ(cliSiTef.OperacaoCancelamento, 200);
    // The adapter remembers its attempt: a second call on the same object is refused before it
    // reaches the library.
    EXPECT_RECUSA((void)estornar.Autorizar(s), EConciliacaoSiTef, "Estorno ja iniciado; recupere resultado");
    int cancelamentos = 0;
    // The comparison adds 1 for each entry with function 210 and 0 for the others, so other
    // interactive calls in the log do not disturb the count.
    for (const QJsonObject& l : Ambiente.Chamadas(QStringLiteral("IniciaFuncaoSiTefInterativo")))
        cancelamentos +=
            l.value(QStringLiteral("argumentos")).toObject().value(QStringLiteral("funcao")).toInt() == 210;
    EXPECT_EQ(cancelamentos, 1);
}

// Breaks one condition of the execution context at a time and puts it right before the next, so
// each message belongs to a single cause.
TEST_F(EstornoSiTef, GuardasDaExecucaoEmOrdem) {
    const Vendas::TDadosVenda emPagamento = Servico()->Recuperar(Venda);
    // The working copy is altered by the cases; emPagamento stays untouched and restores it.
    Vendas::TDadosVenda venda = emPagamento;
    TContextoPreparacaoEstornoSiTef c;
    c.NaThreadDaInterface = true;
    int operador = 7;
    bool fiscal = false;
    QString pedidoNFCe, selecionada = Venda;
    // The closures read the locals by reference, so changing a variable between two calls is
    // enough to change what the context reports.
    c.LerOperador = [&] { return operador; };
    c.LerTerminal = [] { return Vendas::Teste::Terminal; };
    c.RecuperarVenda = [&](const QString&) { return venda; };
    c.ProcessamentoFiscalAtivo = [&] { return fiscal; };
    c.EstadoCancelamento = [&](const QString&) { return pedidoNFCe; };
    c.VendaSelecionada = [&] { return selecionada; };
    Pagamentos::TResultadoProcessamentoPagamento r;
    int terminal = 0;
    const auto validar = [&](const QString& v = Venda, const QString& p = PG) {
        ValidarContextoEstornoSiTef(v, p, c, r, terminal);
    };

    c.NaThreadDaInterface = false;
    EXPECT_RECUSA(validar(), EConciliacaoSiTef, "Estorno exige thread da interface");
    c.NaThreadDaInterface = true;
    c.OperacaoSiTefAtiva = true;
    EXPECT_RECUSA(validar(), EConciliacaoSiTef, "Operacao SiTef em andamento");
    c.OperacaoSiTefAtiva = false;
    EXPECT_RECUSA(validar(QString()), EConciliacaoSiTef, "Informe a venda do estorno");
    operador = 0;
    EXPECT_RECUSA(validar(), EConciliacaoSiTef, "Identifique o operador");
    operador = 7;
    fiscal = true;
    EXPECT_RECUSA(validar(), EConciliacaoSiTef, "Aguarde o processamento fiscal");
    fiscal = false;
    venda.Terminal = 4;
    EXPECT_RECUSA(validar(), EConciliacaoSiTef, "Estorno exige pagamento aberto ou venda concluida deste terminal");
    venda = emPagamento;
    // A concluded sale needs a cancellation request of its NFC-e that is still PREPARADO. No
    // request and one already TRANSMITIDO are refused alike.
    venda.Estado = Vendas::TEstadoVenda::evConcluida;
    EXPECT_RECUSA(validar(), EConciliacaoSiTef, "Estorno exige pedido de cancelamento da NFC-e");
    pedidoNFCe = QStringLiteral("TRANSMITIDO");
    EXPECT_RECUSA(validar(), EConciliacaoSiTef, "Estorno exige pedido de cancelamento da NFC-e");
    pedidoNFCe = QStringLiteral("PREPARADO");
    selecionada = QStringLiteral("OUTRA");
    EXPECT_NO_THROW(validar()); // a concluded sale need not be the selected one
    // Same selection as in the accepted call above, but with the payment open again. The selected
    // sale matters in this state.
    venda = emPagamento;
    EXPECT_RECUSA(validar(), EConciliacaoSiTef, "Selecione a venda do estorno");
    selecionada = Venda;
    EXPECT_RECUSA(validar(Venda, QStringLiteral("PG-X")), EConciliacaoSiTef, "Pagamento nao permite estorno SiTef");
    // An unknown payment and a known one in the wrong state give the same message, so a caller
    // cannot tell them apart by it.
    venda.Pagamentos.front().Estado = TEstadoPagamento::epRecusado;
    EXPECT_RECUSA(validar(), EConciliacaoSiTef, "Pagamento nao permite estorno SiTef");
    venda = emPagamento;
    // Called without a macro: an exception here fails the test. It also fills the outputs r and
    // terminal, which the refused calls were not checked for.
    validar();
    EXPECT_EQ(r.Pagamento.ID, PG);
    EXPECT_EQ(terminal, Vendas::Teste::Terminal);
}
