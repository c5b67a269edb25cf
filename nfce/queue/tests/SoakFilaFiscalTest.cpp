// Soak of the fiscal queue: 500 concluded sales of two terminals sharing the
// loopback Firebird server are worked off by one fiscal scheduler per
// terminal (the application's event loop answering their questions) against
// the SEFAZ simulator answering a mix of authorisations, time-outs, answers
// lost after the request was processed, 108 and 656. At the end every sale
// whose request the authority processed is authorised; a sale whose send was
// refused whole (108, 656) is left, unauthorised, to the contingency of the
// emission or the maintenance's regularisation (in SP a normal NFC-e is only
// queried after an open outcome); no number is used twice, and no document
// reached the authority again after a send it may have received.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QThread>
#include <cstdio>

#include "foundation/database/Transacao.h"
#include "nfce/queue/AgendadorFiscal.h"
#include "nfce/queue/tests/ExecutorSimulador.h"
#include "testsupport/database/EsquemaTeste.h"
#include "testsupport/database/ServidorFirebird.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using Kestro::Teste::TBancoFiscalTeste;

constexpr int Vendas = 500;
constexpr int TerminalA = Kestro::Teste::TerminalFiscalTeste;
constexpr int TerminalB = Kestro::Teste::TerminalFiscalTeste + 1;

// An open row of a sale whose send the authority refused whole.
const QString RecusadaInteira = QStringLiteral(
    "P.ESTADO <> 'CONCLUIDA' and exists (select 1 from TB_PDV_FISCAL_DOCUMENTO D join TB_PDV_FISCAL_TENTATIVA T on "
    "T.ID_DOCUMENTO = D.ID where D.ID_PENDENCIA = P.ID and T.ACAO = 'ENVIAR' and T.CSTAT in (108, 656))");

// Stands in for the passing of time the test cannot wait for: the issuer's
// one-hour pause after a 656 and the growing waits of rows with open
// outcomes. A row being worked is left alone (it is PROCESSANDO).
void Envelhecer(TBancoFiscalTeste& dados) {
    try {
        dados.Sql(QStringLiteral("update TB_PDV_FISCAL_TENTATIVA set CONCLUIDA_EM = dateadd(-2 hour to CONCLUIDA_EM) "
                                 "where CSTAT = 656 and CONCLUIDA_EM > dateadd(-1 hour to current_timestamp)"));
        dados.Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set PROXIMA_EXECUCAO = current_timestamp where "
                                 "ESTADO = 'AGUARDANDO' and PROXIMA_EXECUCAO > dateadd(1 second to current_timestamp)"));
    } catch (const BancoDados::EBancoDados&) {
        // A row locked by a worker: the next round ages it.
    }
}

TEST(SoakFilaFiscal, QuinhentasVendasDeDoisTerminaisAutorizadasSemNumeroRepetidoNemReenvio) {
    const BancoDados::TParametrosConexao parametros = Kestro::Teste::NovoBancoRemoto(Kestro::Teste::ModeloEsquema());
    TBancoFiscalTeste dados(parametros);
    dados.SemearNumeracao(0);
    for (int i = 0; i < Vendas; ++i) {
        Kestro::Teste::TOpcoesVendaFiscal o;
        o.Terminal = i % 2 ? TerminalB : TerminalA;
        (void)dados.VendaConcluida(o);
    }
    // Concluded more than 10 s ago: the batch picks them.
    dados.Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set CRIADA_EM = dateadd(-1 minute to current_timestamp), "
                             "PROXIMA_EXECUCAO = current_timestamp"));

    Kestro::Teste::TSimuladorSefaz sefaz;
    sefaz.Misturar(QStringLiteral("autorizacao"),
                   {{QStringLiteral("normal"), 70},
                    {QStringLiteral("atraso-2500"), 8},
                    {QStringLiteral("fechar"), 8},
                    {QStringLiteral("108"), 7},
                    {QStringLiteral("656"), 7}},
                   20261227);
    TOpcoesExecutorSimulador opcoes;
    opcoes.Gateway.UrlBase = sefaz.Url(QStringLiteral("X"));
    opcoes.Gateway.UrlBase.chop(QStringLiteral("X.asmx").size());
    opcoes.Gateway.TempoLimiteMs = 1000;
    opcoes.IntervaloReconsulta = 1;

    QElapsedTimer relogio;
    relogio.start();
    int concluidas = 0, recusadas = 0;
    {
        TAgendadorFiscal a(parametros, TerminalA, ExecutorSimulador(opcoes), 100, QStringLiteral("SP"),
                           [] { return true; });
        TAgendadorFiscal b(parametros, TerminalB, ExecutorSimulador(opcoes), 100, QStringLiteral("SP"),
                           [] { return true; });
        QElapsedTimer ronda;
        ronda.start();
        int estaveis = 0;
        while (relogio.elapsed() < 180000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
            if (ronda.elapsed() < 300)
                continue;
            ronda.restart();
            Envelhecer(dados);
            concluidas = dados.Contar(QStringLiteral("TB_PDV_FISCAL_PENDENCIA"), QStringLiteral("ESTADO = 'CONCLUIDA'"));
            recusadas = dados.Contar(QStringLiteral("TB_PDV_FISCAL_PENDENCIA P"), RecusadaInteira);
            estaveis = concluidas + recusadas == Vendas ? estaveis + 1 : 0;
            if (estaveis == 3)
                break;
        }
        // A cycle reports its last intervention too: the only one this mix may leave
        // is the 656 pause ending without the document; anything else is a fault.
        for (const TAgendadorFiscal* agendador : {&a, &b}) {
            const QString erro = agendador->UltimoErro();
            EXPECT_TRUE(erro.isEmpty() || erro.startsWith(QStringLiteral("A pausa terminou, mas a NFC-e normal nao foi "
                                                                         "localizada.")))
                << erro.toStdString();
        }
    }
    const double segundos = relogio.elapsed() / 1000.0;

    // The run's figures.
    concluidas = dados.Contar(QStringLiteral("TB_PDV_FISCAL_PENDENCIA"), QStringLiteral("ESTADO = 'CONCLUIDA'"));
    recusadas = dados.Contar(QStringLiteral("TB_PDV_FISCAL_PENDENCIA P"), RecusadaInteira);
    std::printf("[SOAK] %d vendas em %.1f s: %d autorizadas (%.1f/s), %d recusadas inteiras em aberto; %d requisicoes "
                "ao simulador\n",
                Vendas, segundos, concluidas, concluidas / segundos, recusadas, sefaz.Requisicoes());
    {
        auto conexao = dados.NovaConexao();
        BancoDados::TTransacao tx = conexao->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        auto r = tx.Consultar(QStringLiteral("select ACAO, RESULTADO, CSTAT, count(*) from TB_PDV_FISCAL_TENTATIVA "
                                             "group by 1, 2, 3 order by 1, 2, 3"));
        while (r.Proximo())
            std::printf("[SOAK] %s %s %d: %d\n", qPrintable(r.Texto(0)), qPrintable(r.Texto(1)), r.Inteiro(2),
                        r.Inteiro(3));
        auto s = tx.Consultar(QStringLiteral("select ESTADO, count(*), max(ULTIMO_ERRO) from TB_PDV_FISCAL_PENDENCIA "
                                             "where ESTADO <> 'CONCLUIDA' group by 1"));
        while (s.Proximo())
            std::printf("[SOAK] em aberto: %s (%d): %s\n", qPrintable(s.Texto(0)), s.Inteiro(1), qPrintable(s.Texto(2)));
    }

    ASSERT_EQ(concluidas + recusadas, Vendas);
    EXPECT_GT(recusadas, 0) << "o mix deveria recusar algumas vendas inteiras";
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_FISCAL_DOCUMENTO"), QStringLiteral("ESTADO = 'AUTORIZADO'")),
              concluidas);
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_FISCAL_PENDENCIA"), QStringLiteral("ESTADO = 'PROCESSANDO'")), 0);
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_FISCAL_DOCUMENTO")), Vendas);
    // Every number once, none skipped.
    EXPECT_EQ(dados.Valor(QStringLiteral("select count(distinct NUMERO) from TB_PDV_FISCAL_DOCUMENTO")).ComoInteiro(),
              Vendas);
    EXPECT_EQ(dados.Valor(QStringLiteral("select max(NUMERO) from TB_PDV_FISCAL_DOCUMENTO")).ComoInteiro(), Vendas);
    // Time-outs and answers lost after processing were settled by queries.
    EXPECT_GT(dados.Contar(QStringLiteral("TB_PDV_FISCAL_TENTATIVA"),
                           QStringLiteral("ACAO = 'CONSULTAR' and RESULTADO = 'AUTORIZADO'")),
              0);
    // A second send of a received document would have been answered as a duplicate.
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_FISCAL_TENTATIVA"), QStringLiteral("CSTAT in (204, 539)")), 0);

    // Per document: what reached the authority is what the journal holds, and
    // a send follows an earlier one only when the authority proved it had
    // nothing (a 656 batch answer, or a query answered "not found").
    auto conexao = dados.NovaConexao();
    BancoDados::TTransacao tx = conexao->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    auto r = tx.Consultar(QStringLiteral(
        "select D.ID, D.CHAVE, T.ACAO, T.RESULTADO, T.CSTAT from TB_PDV_FISCAL_DOCUMENTO D join "
        "TB_PDV_FISCAL_TENTATIVA T on T.ID_DOCUMENTO = D.ID order by D.ID, T.INICIADA_EM"));
    QHash<QString, QString> chaves;
    QHash<QString, int> envios;
    QString anterior, ultimo;
    int reenviosIndevidos = 0, reenvios = 0;
    while (r.Proximo()) {
        const QString id = r.Texto(0);
        const QString acao = r.Texto(2);
        const QString passo = acao + u' ' + r.Texto(3) + u' ' + QString::number(r.Inteiro(4));
        chaves[id] = r.Texto(1);
        if (id != anterior)
            ultimo.clear();
        if (acao == u"ENVIAR") {
            ++envios[id];
            if (!ultimo.isEmpty()) {
                ++reenvios;
                if (ultimo != u"ENVIAR REJEITADO 656" && !ultimo.startsWith(u"CONSULTAR NAO_LOCALIZADO")) {
                    ++reenviosIndevidos;
                    ADD_FAILURE() << "reenvio depois de " << ultimo.toStdString() << " em " << id.toStdString();
                }
            }
        }
        ultimo = passo;
        anterior = id;
    }
    tx.Desfazer();
    int divergentes = 0;
    for (auto it = chaves.cbegin(); it != chaves.cend(); ++it)
        if (sefaz.RequisicoesAutorizacao(it.value()) != envios.value(it.key()))
            ++divergentes;
    std::printf("[SOAK] %d reenvios permitidos, %d indevidos, %d documentos com contagem divergente\n", reenvios,
                reenviosIndevidos, divergentes);
    EXPECT_EQ(reenviosIndevidos, 0);
    EXPECT_EQ(divergentes, 0);
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
