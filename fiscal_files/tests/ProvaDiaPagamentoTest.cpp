// The payment-day proof over payments made through the real sale service and
// the manual payment step, so the journal's signatures are the service's own.
#include <gtest/gtest.h>

#include "fiscal_files/ProvaDiaPagamento.h"
#include "fiscal_files/tests/FixturePagamentoManual.h"
#include "payments/PagamentoManual.h"
#include "payments/ProcessarPagamento.h"
#include "sale/VendaJSON.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal {
namespace {

using BancoDados::TTransacao;
using Kestro::Teste::MensagemDaFalha;
using Vendas::TMeioPagamentoVenda;
using Vendas::TPagamentoVenda;
using Vendas::Teste::M;

using Teste::Hora;

// Fixture that offers two ways to the same proof. Analisar and Carregar go through the database,
// while PagamentoDoSnapshot and Comandos fetch the raw payment and journal so that a test can
// alter copies and give them to the analysis in memory.
class ProvaDiaPagamento : public Teste::FixturePagamentoManual {
protected:
    // Takes the payment from the JSON kept in the sale, not from the payment table, because the
    // analysis in memory works on that snapshot.
    TPagamentoVenda PagamentoDoSnapshot(const QString& venda, const QString& pagamento) {
        const auto d = Vendas::VendaDeJSON(
            Valor(QStringLiteral("select DADOS_HISTORICOS from TB_PDV_VENDA where ID = :V"), {{"V", venda}})
                .ComoTexto());
        for (const TPagamentoVenda& p : d.Pagamentos)
            if (p.ID == pagamento) return p;
        // A method that returns a value cannot use a fatal assertion, so it records the failure
        // and hands back an empty payment.
        ADD_FAILURE() << "pagamento fora do snapshot";
        return {};
    }
    // Returns the whole journal of the sale, not just the commands of one payment. The query sets
    // no order, so callers look commands up by key.
    QList<TComandoProvaPagamento> Comandos(const QString& venda) {
        QList<TComandoProvaPagamento> c;
        TTransacao tx = FLeitura->IniciarTransacao();
        BancoDados::TResultado r = tx.Consultar(
            QStringLiteral("select CHAVE, ASSINATURA, EXECUTADO_EM, REVISAO from TB_PDV_COMANDO where ID_VENDA = :V"),
            {{"V", venda}});
        while (r.Proximo())
            c.append({r.Registro().Texto("CHAVE"), r.Registro().Texto("ASSINATURA"),
                      r.Registro().DataHora("EXECUTADO_EM"), r.Registro().Inteiro("REVISAO")});
        return c;
    }
    // Uses a snapshot transaction, one of the kinds the analysis accepts. Nothing is written, so
    // it is never confirmed.
    TProvaDiaPagamentoManual Analisar(const QString& pagamento) {
        TTransacao tx = FLoja.Conexao->IniciarTransacao(BancoDados::TOpcoesTransacao::Instantaneo());
        return AnalisarProvaDiaPagamento(tx, pagamento);
    }
    // Reads the registered proof, which is checked again against the journal, in contrast to
    // Analisar, which needs no registration.
    TProvaDiaPagamentoManual Carregar(const QString& pagamento) {
        TTransacao tx = FLoja.Conexao->IniciarTransacao();
        return CarregarProvaDiaPagamento(tx, pagamento);
    }
};

TEST_F(ProvaDiaPagamento, DiaComprovadoPelosComandosDoServico) {
    Pagar(QStringLiteral("V1"), QStringLiteral("P1"), TMeioPagamentoVenda::mpDinheiro);
    // The three times are those of creation, processing and confirmation, in this order. Fixed
    // values keep the test independent of the moment it runs.
    Horarios(QStringLiteral("V1"), QStringLiteral("P1"), "2026-03-20T10:00:00", "2026-03-20T10:01:00",
             "2026-03-20T10:02:00");
    const TProvaDiaPagamentoManual a = Analisar(QStringLiteral("P1"));
    ASSERT_TRUE(a.Comprovada) << a.Motivo.toStdString();
    EXPECT_EQ(a.Venda, QStringLiteral("V1"));
    EXPECT_EQ(a.Dia, QDate(2026, 3, 20));
    // The proven interval opens with the processing at 10:01, not with the creation at 10:00, and
    // closes with the confirmation at 10:02.
    EXPECT_EQ(a.InicioProcessamento, Hora("2026-03-20T10:01:00"));
    EXPECT_EQ(a.ComandoConfirmadoEm, Hora("2026-03-20T10:02:00"));
    EXPECT_EQ(a.Criacao.Chave, QStringLiteral("PAG_CRIAR:P1"));
    EXPECT_EQ(a.Confirmacao.Chave, QStringLiteral("PAG_RESPOSTA_V2:P1"));
    // Processing must be the revision right after the creation in the sale's history.
    EXPECT_EQ(a.Processamento.Revisao, a.Criacao.Revisao + 1);

    // The same journal and payment, each case changing one thing.
    const TPagamentoVenda pago = PagamentoDoSnapshot(QStringLiteral("V1"), QStringLiteral("P1"));
    const QList<TComandoProvaPagamento> diario = Comandos(QStringLiteral("V1"));
    // Returns a reference so that a case can edit the command in place. A missing key throws,
    // since otherwise a case could pass without having changed anything.
    const auto comando = [](QList<TComandoProvaPagamento>& c, const QString& chave) -> TComandoProvaPagamento& {
        for (TComandoProvaPagamento& x : c)
            if (x.Chave == chave) return x;
        throw std::runtime_error("comando ausente");
    };
    // Processing is found by its prefix, the other two by their full keys. The cases show that the
    // chain has to be consecutive: 5, 6, 7 is accepted, while 5, 6, 8 leaves room for another
    // command in between and is refused.
    const auto Revisoes = [&](QList<TComandoProvaPagamento>& c, int criacao, int processamento, int confirmacao) {
        comando(c, QStringLiteral("PAG_CRIAR:P1")).Revisao = criacao;
        for (auto& x : c)
            if (x.Chave.startsWith(QStringLiteral("PAG_INICIAR:"))) x.Revisao = processamento;
        comando(c, QStringLiteral("PAG_RESPOSTA_V2:P1")).Revisao = confirmacao;
    };
    // Edits the recovery JSON as plain text. If the searched text were not there nothing would
    // change, and the case would fail because the payment would still be proven.
    const auto recuperacao = [](TPagamentoVenda& p, const char* de, const char* para) {
        p.DadosRecuperacao.replace(QString::fromLatin1(de), QString::fromLatin1(para));
    };
    struct TCaso {
        const char* Nome;
        std::function<void(TPagamentoVenda&, QList<TComandoProvaPagamento>&)> Alterar;
        bool Comprovada;
        QString Motivo;
    };
    // Every break in the chain gives this same reason; only a midnight crossing, a missing field
    // and an unreadable value have messages of their own.
    const QString semCadeia = QStringLiteral("Pagamento manual sem cadeia de comandos comprovada");
    const std::vector<TCaso> casos = {
        {"como gravado", [](auto&, auto&) {}, true, {}},
        {"cruza meia-noite",
         [&](auto&, auto& c) {
             // Processing at 23:59:59 and confirmation at 00:00:01 are two seconds apart but on
             // different dates. The chain is intact, so the refusal concerns the day alone.
             comando(c, QStringLiteral("PAG_CRIAR:P1")).ExecutadoEm = Hora("2026-03-20T23:59:58");
             for (auto& x : c)
                 if (x.Chave.startsWith(QStringLiteral("PAG_INICIAR:"))) x.ExecutadoEm = Hora("2026-03-20T23:59:59");
             comando(c, QStringLiteral("PAG_RESPOSTA_V2:P1")).ExecutadoEm = Hora("2026-03-21T00:00:01");
         },
         false, QStringLiteral("Intervalo de aprovacao cruza meia-noite; dia nao comprovado")},
        {"revisoes 5, 6, 8", [&](auto&, auto& c) { Revisoes(c, 5, 6, 8); }, false, semCadeia},
        {"revisoes 5, 6, 7", [&](auto&, auto& c) { Revisoes(c, 5, 6, 7); }, true, {}},
        {"cartao", [](auto& p, auto&) { p.Meio = TMeioPagamentoVenda::mpSiTef; }, false, semCadeia},
        {"conciliacao em dobro",
         [&](auto&, auto& c) {
             // A copy of the confirmation under another key gives the journal two responses, and
             // the analysis does not choose between them.
             TComandoProvaPagamento d = comando(c, QStringLiteral("PAG_RESPOSTA_V2:P1"));
             d.Chave = QStringLiteral("PAG_RESPOSTA_V2:OUTRA");
             c.append(d);
         },
         false, semCadeia},
        {"nao confirmado", [&](auto& p, auto&) { recuperacao(p, "\"confirmado\":true", "\"confirmado\":false"); },
         false, semCadeia},
        {"versao 2", [&](auto& p, auto&) { recuperacao(p, "\"versao\":1", "\"versao\":2"); }, false, semCadeia},
        {"sem valor", [&](auto& p, auto&) { recuperacao(p, "\"valor\":", "\"outro\":"); }, false,
         QStringLiteral("Prova manual incompleta: Campo JSON ausente: valor")},
        {"valor ilegivel", [&](auto& p, auto&) { recuperacao(p, "\"valor\":\"10.5\"", "\"valor\":\"dez\""); }, false,
         QStringLiteral("Prova manual invalida: 'dez' nao e um valor monetario valido")},
        {"valor diferente", [&](auto& p, auto&) { p.Valor = M("10.51"); }, false, semCadeia},
        {"com intermediador que o diario nao assinou",
         [](auto& p, auto&) {
             // The journal's creation command was signed without an intermediary, so adding one to
             // the payment makes the signatures disagree.
             p.Intermediador = {QStringLiteral("MKT"), QStringLiteral("Loja"), QStringLiteral("12345678000199"),
                                QStringLiteral("E1"), 1};
         },
         false, semCadeia},
        {"processamento antes da criacao",
         [&](auto&, auto& c) { comando(c, QStringLiteral("PAG_CRIAR:P1")).ExecutadoEm = Hora("2026-03-20T10:01:30"); },
         false, semCadeia},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        // Each case works on its own copies, so one alteration cannot leak into the next.
        TPagamentoVenda p = pago;
        QList<TComandoProvaPagamento> c = diario;
        caso.Alterar(p, c);
        const TProvaDiaPagamentoManual r = TProvaDiaPagamentoManual::Analisar(QStringLiteral("V1"), p, c);
        EXPECT_EQ(r.Comprovada, caso.Comprovada);
        EXPECT_EQ(r.Motivo, caso.Motivo);
        // The payment is identified even in a refusal, but the day is filled in only when the
        // proof holds, so a refused result cannot be mistaken for a dated one.
        EXPECT_EQ(r.Pagamento, QStringLiteral("P1"));
        EXPECT_EQ(r.Dia.isValid(), r.Comprovada);
    }
}

TEST_F(ProvaDiaPagamento, IntermediadorEDesfazimento) {
    const Vendas::TIdentidadeIntermediadorPagamento mkt{QStringLiteral("MKT"), QStringLiteral("Loja Virtual"),
                                                        QStringLiteral("12345678000199"), QStringLiteral("E1"), 2};
    // The identity given here becomes part of the signature the service writes in the journal.
    Pagar(QStringLiteral("V1"), QStringLiteral("P1"), TMeioPagamentoVenda::mpPixManual, mkt);
    const TProvaDiaPagamentoManual com = Analisar(QStringLiteral("P1"));
    ASSERT_TRUE(com.Comprovada) << com.Motivo.toStdString();
    // Without the identity the plain creation signature is looked for and missing.
    TPagamentoVenda sem = PagamentoDoSnapshot(QStringLiteral("V1"), QStringLiteral("P1"));
    // The reverse of the intermediary case above: here the journal signed an identity that the
    // payment no longer shows.
    sem.Intermediador = {};
    EXPECT_FALSE(
        TProvaDiaPagamentoManual::Analisar(QStringLiteral("V1"), sem, Comandos(QStringLiteral("V1"))).Comprovada);

    // An undone cash payment is proven from the approval it had.
    Pagar(QStringLiteral("V2"), QStringLiteral("P2"), TMeioPagamentoVenda::mpDinheiro);
    // Read before the undoing because the service asks for the payment as it was approved; it is
    // read again afterwards to get the undone form.
    const TPagamentoVenda aprovado = PagamentoDoSnapshot(QStringLiteral("V2"), QStringLiteral("P2"));
    (void)FLoja.Servico->DesfazerManualAntesEnvio(QStringLiteral("V2"), QStringLiteral("DESF-P2"), aprovado,
                                                  Vendas::Teste::Operador, M("0"), QStringLiteral("recibo"));
    const TPagamentoVenda desfeito = PagamentoDoSnapshot(QStringLiteral("V2"), QStringLiteral("P2"));
    // Makes sure the payment really carries the mark of the undoing, otherwise the proof below
    // would be that of an ordinary approved payment.
    ASSERT_TRUE(desfeito.DadosRecuperacao.contains(QStringLiteral("DESFAZIMENTO_MANUAL_ANTES_ENVIO")));
    const TProvaDiaPagamentoManual d = Analisar(QStringLiteral("P2"));
    EXPECT_TRUE(d.Comprovada) << d.Motivo.toStdString();
    // Evidence of another sale or value proves nothing.
    TPagamentoVenda outro = desfeito;
    // Only the sale named inside the evidence changes; the journal is still that of V2, and the
    // mismatch alone breaks the proof.
    outro.DadosRecuperacao.replace(QStringLiteral("\"venda\":\"V2\""), QStringLiteral("\"venda\":\"V9\""));
    EXPECT_EQ(TProvaDiaPagamentoManual::Analisar(QStringLiteral("V2"), outro, Comandos(QStringLiteral("V2"))).Motivo,
              QStringLiteral("Pagamento manual sem cadeia de comandos comprovada"));
}

TEST_F(ProvaDiaPagamento, RegistroUnicoConferidoAVidaToda) {
    Pagar(QStringLiteral("V1"), QStringLiteral("P1"), TMeioPagamentoVenda::mpDinheiro);
    Horarios(QStringLiteral("V1"), QStringLiteral("P1"), "2026-03-20T10:00:00", "2026-03-20T10:01:00",
             "2026-03-20T10:02:00");
    const TProvaDiaPagamentoManual antes = Carregar(QStringLiteral("P1"));
    // A missing registration is not an error: the result comes back unproven with a reason, and
    // the sale is left empty.
    EXPECT_FALSE(antes.Comprovada);
    EXPECT_EQ(antes.Motivo, QStringLiteral("Prova de dia ainda nao registrada"));
    EXPECT_EQ(antes.Pagamento, QStringLiteral("P1"));
    EXPECT_TRUE(antes.Venda.isEmpty());

    // The last argument is the terminal. Terminal 4 does not own this payment, and the refusal
    // comes before any row is written.
    EXPECT_EQ(MensagemDaFalha([&] { (void)GravarProvaDiaPagamento(FLoja.Conexao.get(), QStringLiteral("P1"), 4); }),
              QStringLiteral("Pagamento pertence a outro terminal"));
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_PAG_DIA_PROVA")), 0);
    // Spaces around the identifier are trimmed, so this and the next call refer to the same
    // payment.
    EXPECT_TRUE(
        GravarProvaDiaPagamento(FLoja.Conexao.get(), QStringLiteral(" P1 "), Vendas::Teste::Terminal).Comprovada);
    // Zero is accepted where 4 was refused, so it asks for no terminal check. Registering again
    // finds the existing proof, and the table stays with one row.
    EXPECT_TRUE(GravarProvaDiaPagamento(FLoja.Conexao.get(), QStringLiteral("P1"), 0).Comprovada);
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_PAG_DIA_PROVA")), 1);
    EXPECT_EQ(Valor(QStringLiteral("select VERSAO from TB_PDV_PAG_DIA_PROVA")).ComoInteiro(), 1);
    EXPECT_EQ(Valor(QStringLiteral("select DIA from TB_PDV_PAG_DIA_PROVA")).ComoData(), QDate(2026, 3, 20));
    const TProvaDiaPagamentoManual carregada = Carregar(QStringLiteral("P1"));
    EXPECT_TRUE(carregada.Comprovada);
    EXPECT_EQ(carregada.ComandoConfirmadoEm, Hora("2026-03-20T10:02:00"));

    // Somebody edits a journal row: the day is still provable, but not the registered proof.
    Sql(QStringLiteral("update TB_PDV_COMANDO set REGISTRADO_EM = :H where CHAVE = 'PAG_RESPOSTA_V2:P1'"),
        {{"H", Hora("2026-03-20T10:03:00")}});
    const QString diverge = QStringLiteral("Prova de dia registrada diverge dos comandos preservados");
    // Moving the confirmation from 10:02 to 10:03 keeps the day of 20 March, but the registered
    // proof includes the commands' times and not only the day. Loading and registering again both
    // refuse it.
    EXPECT_EQ(MensagemDaFalha([&] { (void)Carregar(QStringLiteral("P1")); }), diverge);
    EXPECT_EQ(MensagemDaFalha([&] { (void)GravarProvaDiaPagamento(FLoja.Conexao.get(), QStringLiteral("P1"), 0); }),
              diverge);
    // A day no longer proven fails the load too.
    Sql(QStringLiteral("update TB_PDV_COMANDO set REGISTRADO_EM = :H where CHAVE = 'PAG_RESPOSTA_V2:P1'"),
        {{"H", Hora("2026-03-21T00:00:01")}});
    EXPECT_EQ(MensagemDaFalha([&] { (void)Carregar(QStringLiteral("P1")); }), diverge);
    // The refusals neither delete nor replace the registered row, so the original proof is
    // preserved.
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_PAG_DIA_PROVA")), 1);
}

// Commands run from 23:38 to 23:40 of 31 December on the state's clock prove
// that day, in an SP and in an AM shop, whatever zone the computer runs in
// (each a child process with its own database); a proof registered before on
// the computer's calendar keeps its day, and one of neither day is refused.
TEST_F(ProvaDiaPagamento, DiaNoCalendarioDoEstadoEmQualquerFusoDoComputador) {
    // The parent process only launches the children and returns; the rest of the test runs in each
    // child, under its own time zone.
    if (Kestro::Teste::RodarEmCadaFusoDoComputador()) return;
    struct TCaso {
        const char* UF;
        const char* Offset;
    };
    for (const TCaso c : {TCaso{"SP", "-03:00"}, TCaso{"AM", "-04:00"}}) {
        SCOPED_TRACE(c.UF);
        // Both shops are tested in the same database, so the state becomes part of the identifiers
        // to keep the sales apart.
        const QString venda = QStringLiteral("V-") + QLatin1String(c.UF);
        const QString pagamento = QStringLiteral("P-") + QLatin1String(c.UF);
        Sql(QStringLiteral("update TB_EMPRESA set UF = :UF"), {{"UF", QString::fromLatin1(c.UF)}});
        Pagar(venda, pagamento, TMeioPagamentoVenda::mpDinheiro);
        // Builds, for AM, 2026-12-31T23:40:00-04:00, which in UTC is already 03:40 on 1 January. A
        // day taken from UTC would therefore be wrong.
        const auto hora = [&](const char* h) { return QStringLiteral("2026-12-31T%1:00%2").arg(h, c.Offset); };
        // The byte arrays need names because Horarios receives bare pointers into them.
        const QByteArray criacao = hora("23:38").toLatin1(), processamento = hora("23:39").toLatin1(),
                         confirmacao = hora("23:40").toLatin1();
        Horarios(venda, pagamento, criacao.constData(), processamento.constData(), confirmacao.constData());
        const TProvaDiaPagamentoManual a = Analisar(pagamento);
        ASSERT_TRUE(a.Comprovada) << a.Motivo.toStdString();
        EXPECT_EQ(a.Dia, QDate(2026, 12, 31));
        EXPECT_EQ(a.ComandoConfirmadoEm, Hora(confirmacao.constData()));

        EXPECT_EQ(GravarProvaDiaPagamento(FLoja.Conexao.get(), pagamento, 0).Dia, QDate(2026, 12, 31));
        EXPECT_EQ(Valor(QStringLiteral("select DIA from TB_PDV_PAG_DIA_PROVA where ID_PAGAMENTO = :P"),
                        {{"P", pagamento}})
                      .ComoData(),
                  QDate(2026, 12, 31));

        // Registered on the computer's calendar before: kept; on another day: refused.
        const QDate doComputador = Hora(confirmacao.constData()).toLocalTime().date();
        // Rewrites only the registered day and leaves the journal as it is, to imitate proofs
        // registered under another calendar.
        const auto registrada = [&](const QDate& dia) {
            Sql(QStringLiteral("update TB_PDV_PAG_DIA_PROVA set DIA = :D where ID_PAGAMENTO = :P"),
                {{"D", dia}, {"P", pagamento}});
        };
        registrada(doComputador);
        // On a computer set to UTC this is 1 January 2027, one day after the state's. The
        // registered day is returned as it stands, and registering again does not correct it.
        EXPECT_EQ(Carregar(pagamento).Dia, doComputador);
        EXPECT_EQ(GravarProvaDiaPagamento(FLoja.Conexao.get(), pagamento, 0).Dia, doComputador);
        // 30 December is neither the state's day nor the computer's in any zone, since the
        // confirmation falls on 31 December or 1 January wherever it is read.
        registrada(QDate(2026, 12, 30));
        EXPECT_EQ(MensagemDaFalha([&] { (void)Carregar(pagamento); }),
                  QStringLiteral("Prova de dia registrada diverge dos comandos preservados"));
    }
    // No issuing state: no day.
    Sql(QStringLiteral("delete from TB_EMPRESA"));
    // Without a company row there is no state and so no calendar to read the day on. It is
    // returned as a reason and not thrown.
    EXPECT_EQ(Analisar(QStringLiteral("P-SP")).Motivo, QStringLiteral("Estado emissor do pagamento desconhecido"));
}

TEST_F(ProvaDiaPagamento, RecusasDeTransacaoEDeDados) {
    Pagar(QStringLiteral("V1"), QStringLiteral("P1"), TMeioPagamentoVenda::mpDinheiro);
    BancoDados::TConexao& c = *FLoja.Conexao;
    // A transaction that was never started.
    TTransacao inativa;
    EXPECT_EQ(MensagemDaFalha([&] { (void)AnalisarProvaDiaPagamento(inativa, QStringLiteral("P1")); }),
              QStringLiteral("Leitura da prova exige transacao ativa"));
    {
        // A plain read-only transaction neither keeps a stable view nor can lock the sale, so the
        // sale and its journal could be read at different moments.
        TTransacao leitura = c.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        EXPECT_EQ(MensagemDaFalha([&] { (void)AnalisarProvaDiaPagamento(leitura, QStringLiteral("P1")); }),
                  QStringLiteral("Prova exige snapshot ou leitura com venda travada"));
    }
    {
        // Read committed read-write locks the sale: another connection cannot change it meanwhile.
        TTransacao tx = c.IniciarTransacao();
        EXPECT_TRUE(AnalisarProvaDiaPagamento(tx, QStringLiteral("P1")).Comprovada);
        EXPECT_EQ(MensagemDaFalha([&] { (void)AnalisarProvaDiaPagamento(tx, QStringLiteral("  ")); }),
                  QStringLiteral("Pagamento obrigatorio"));
        // In this mode the sale must be found first in order to be locked, so an unknown payment
        // is reported as having no sale.
        EXPECT_EQ(MensagemDaFalha([&] { (void)AnalisarProvaDiaPagamento(tx, QStringLiteral("P9")); }),
                  QStringLiteral("Pagamento sem venda para conferir prova"));
        // The same connection already has a transaction open, and the registration insists on
        // controlling its own.
        EXPECT_EQ(MensagemDaFalha([&] { (void)GravarProvaDiaPagamento(&c, QStringLiteral("P1"), 0); }),
                  QStringLiteral("Registro de prova exige transacao propria"));
        // The other shop's connection runs into the lock still held by tx, so this check has to
        // stay inside the block. Only the beginning of the message is compared.
        const TLoja outra = NovaLoja();
        EXPECT_TRUE(MensagemDaFalha([&] {
                        (void)GravarProvaDiaPagamento(outra.Conexao.get(), QStringLiteral("P1"), 0);
                    }).startsWith(QStringLiteral("Registro bloqueado")));
    }
    EXPECT_EQ(MensagemDaFalha([] { (void)GravarProvaDiaPagamento(nullptr, QStringLiteral("P1"), 0); }),
              QStringLiteral("Conexao"));
    {
        TTransacao tx = c.IniciarTransacao(BancoDados::TOpcoesTransacao::Instantaneo());
        // With a snapshot the same unknown payment gets a different message from the one in the
        // locking mode above.
        EXPECT_EQ(MensagemDaFalha([&] { (void)AnalisarProvaDiaPagamento(tx, QStringLiteral("P9")); }),
                  QStringLiteral("Pagamento nao encontrado para prova historica"));
    }
    EXPECT_EQ(MensagemDaFalha([&] { (void)GravarProvaDiaPagamento(&c, QStringLiteral("P9"), 0); }),
              QStringLiteral("Pagamento sem venda para registrar prova"));
    // The payment row edited away from the snapshot.
    Sql(QStringLiteral("update TB_PDV_PAGAMENTO set VALOR = 11 where ID = 'P1'"));
    // The table now says 11 while the sale's snapshot keeps the original value. The disagreement
    // raises an error and is not returned as a mere lack of proof.
    EXPECT_EQ(MensagemDaFalha([&] { (void)Analisar(QStringLiteral("P1")); }),
              QStringLiteral("Pagamento normalizado diverge do snapshot da venda"));
}

} // namespace
} // namespace Kestro::PDV::Fiscal
