// Soak of the fiscal queue: 500 sales concluded through the sale service on
// two terminals sharing the loopback Firebird server are worked off by one
// fiscal scheduler per terminal (the application's event loop answering
// their questions), each running the emission of the sale over an NF-e
// component against the SEFAZ simulator answering a mix of authorisations,
// time-outs, answers lost after the request was processed, requests dropped
// or failed (HTTP 500) before it processed them, 108 and 656. A 108, or a
// send the query then proves never arrived, opens the contingency and the
// sale goes on through an offline substitute, authorised once its DANFE is
// printed; a 656 pauses the row for
// an hour and the query that follows, answered "not found", sends the sale to
// intervention, where the maintenance's regularisation queries it again and
// sends the same XML once more. At the end every sale is concluded but those
// a kill left with an unsettled original, no sale changed after its conclusion, no
// number is used twice, and no document reached the authority again after a
// send it may have received.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QThread>
#include <QUuid>
#include <cstdio>
#include <random>

#include "foundation/database/Transacao.h"
#include "nfce/emission/gateway/GatewayKacNFe.h"
#include "nfce/queue/AgendadorFiscal.h"
#include "nfce/queue/ExecutorFila.h"
#include "nfce/printing/ImpressaoNFCeFireDAC.h"
#include "nfce/queue/LoteFiscal.h"
#include "nfce/queue/emission/EmissaoVendaFireDAC.h"
#include "nfce/queue/tests/EmissaoSoak.h"
#include "nfce/regularization/kac/GatewayNFCeComRegularizacao.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "sale/ServicoVendas.h"
#include "sale/store/ArmazenamentoVendaFireDAC.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/database/EsquemaTeste.h"
#include "testsupport/database/ServidorFirebird.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/fiscal/ComponenteNFCeTeste.h"
#include "testsupport/fiscal/VendaNFCeTeste.h"
#include "testsupport/sale/store/BancoVendaTeste.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using Kestro::Teste::TBancoFiscalTeste;

constexpr int TotalVendas = 500;
constexpr int TerminalA = 3;
constexpr int TerminalB = 4;
constexpr int Operador = 7;

const QString TextoPausa656 = QStringLiteral("A pausa terminou, mas a NFC-e normal nao foi localizada. ");
const QString TextoDiscoCheio = QStringLiteral("No space left on device");
// The disk is full for a few seconds of the run: every write of a normal
// document before its send fails as the engine reports it.
constexpr qint64 DiscoCheioDeMs = 12000;
constexpr qint64 DiscoCheioAteMs = 18000;

// A full disk stands in for the engine's own failure: while the switch is on,
// creating a normal document or storing its signed XML fails, before anything
// leaves the terminal.
void PrepararDiscoCheio(TBancoFiscalTeste& dados) {
    dados.Sql(QStringLiteral("create table TB_TESTE_DISCO (CHEIO smallint not null)"));
    dados.Sql(QStringLiteral("insert into TB_TESTE_DISCO (CHEIO) values (0)"));
    dados.Sql(QStringLiteral("create exception E_TESTE_DISCO_CHEIO 'I/O error during \"write\" operation for file "
                             "\"kestro.fdb\" - Error while trying to write to file - No space left on device'"));
    dados.Sql(QStringLiteral(
        "create trigger TR_TESTE_DISCO_CHEIO for TB_PDV_FISCAL_DOCUMENTO before insert or update as begin if "
        "(new.TP_EMISSAO = 1 and (inserting or (new.XML_PREPARADO is not null and old.XML_PREPARADO is null)) and "
        "exists (select 1 from TB_TESTE_DISCO where CHEIO = 1)) then exception E_TESTE_DISCO_CHEIO; end"));
}

// The queue process of terminal B, killed (SIGKILL) at random moments and
// started again at once; the rows it held come back once their lease ends
// (aged in the database: the lease is minutes long).
class TProcessoFila {
public:
    TProcessoFila(const BancoDados::TParametrosConexao& parametros, const QString& urlBase, int terminal)
        : FTerminal(terminal), FSorteio(20261227u) {
        FArgumentos = {parametros.Banco, parametros.Usuario, parametros.ConjuntoCaracteres, urlBase,
                       QString::number(terminal)};
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("KESTRO_SOAK_SENHA"), parametros.Senha);
        FProcesso.setProcessEnvironment(ambiente);
        FProcesso.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        Iniciar();
    }
    ~TProcessoFila() { Parar(); }

    // Kills the process when its time came, and starts it again.
    void Rodar(TBancoFiscalTeste& dados) {
        if (FProcesso.state() != QProcess::Running) {
            ADD_FAILURE() << "o processo da fila terminou sozinho: " << FProcesso.exitCode() << ' '
                          << FProcesso.readAllStandardOutput().toStdString();
        } else if (FVida.elapsed() < FMorteEmMs) {
            (void)FProcesso.readAllStandardOutput();
            return;
        }
        Parar();
        ++Mortes;
        if (dados.Contar(QStringLiteral("TB_PDV_FISCAL_PENDENCIA"), DoTerminal(), {{"T", FTerminal}}) > 0)
            ++MortesNoMeio;
        // Before the new process starts, so that no live lease ends.
        for (int i = 0; i < 100 && !Liberar(dados); ++i)
            QThread::msleep(50);
        Iniciar();
    }
    void Parar() {
        if (FProcesso.state() == QProcess::NotRunning)
            return;
        FProcesso.kill();
        FProcesso.waitForFinished(10000);
    }

    int Mortes = 0;
    int MortesNoMeio = 0;

private:
    static QString DoTerminal() {
        return QStringLiteral(
            "ESTADO = 'PROCESSANDO' and ID_VENDA in (select ID from TB_PDV_VENDA where TERMINAL = :T)");
    }
    // The dead process's leases end (false while another writer holds a row).
    bool Liberar(TBancoFiscalTeste& dados) {
        try {
            dados.Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set RESERVADA_ATE = dateadd(-1 second to "
                                     "current_timestamp) where RESERVADA_ATE > current_timestamp and ") +
                          DoTerminal(),
                      {{"T", FTerminal}});
            return true;
        } catch (const BancoDados::EBancoDados&) {
            return false;
        }
    }
    void Iniciar() {
        FProcesso.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kestro_nfce_queue_soak_terminal"),
                        FArgumentos);
        EXPECT_TRUE(FProcesso.waitForStarted(10000));
        FVida.start();
        FMorteEmMs = std::uniform_int_distribution<int>(1500, 6000)(FSorteio);
    }

    const int FTerminal;
    QStringList FArgumentos;
    QProcess FProcesso;
    QElapsedTimer FVida;
    int FMorteEmMs = 0;
    std::mt19937 FSorteio;
};

// The operator processes again every sale the full disk sent to a person:
// its row goes back to the queue and the sale goes on from there.
int ProcessarDeNovoDiscoCheio(TBancoFiscalTeste& dados, const std::shared_ptr<IExecutorFilaFiscal>& executor) {
    QStringList vendas;
    {
        auto conexao = dados.NovaConexao();
        BancoDados::TTransacao tx = conexao->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        auto r = tx.Consultar(QStringLiteral("select ID_VENDA from TB_PDV_FISCAL_PENDENCIA where ESTADO = "
                                             "'INTERVENCAO' and ULTIMO_ERRO containing :T"),
                              {{"T", TextoDiscoCheio}});
        while (r.Proximo())
            vendas << r.Texto(0);
        tx.Desfazer();
    }
    const auto conexao = dados.NovaConexao();
    for (const QString& venda : vendas) {
        try {
            (void)ExecutarVendaDaFila(conexao, executor, venda, QUuid::createUuid(), false, false,
                                      [] { return Operador; });
        } catch (const Kestro::Exception& e) {
            std::printf("[SOAK] venda %s processada de novo: %s\n", qPrintable(venda), qPrintable(e.Mensagem()));
        }
    }
    return static_cast<int>(vendas.size());
}

// Both terminals with their day open, a product and cash.
void PrepararLoja(TBancoFiscalTeste& dados) {
    for (const int t : {TerminalA, TerminalB}) {
        dados.Sql(QStringLiteral("insert into TB_ECF (ECF_ID, TIPO) values (:T, 'NFCE')"), {{"T", t}});
        dados.Sql(QStringLiteral("insert into TB_ECF_MOVIMENTO (ID_MOVIMENTO, DIA_ABERTO, DATA_ATUAL, ID_OPERADOR) "
                                 "values (:T, 'S', :D, :O)"),
                  {{"T", t}, {"D", QDate::currentDate()}, {"O", Operador}});
        dados.Sql(QStringLiteral("insert into TB_ECF_CONFIGURACAO (ID_CONFIGURACAO, APP_TIPO, CONTROLAR_TURNO) values "
                                 "(:T, 'NFCE', 'N')"),
                  {{"T", t}});
    }
    dados.Sql(QStringLiteral("insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, UNIDADE, VL_UNITARIO, QT_ESTOQUE) values "
                             "(10, 'Produto 10', 'UN', 10, 100000)"));
    dados.Sql(
        QStringLiteral("insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO) values (1, 'DINHEIRO', 1)"));
}

// A key's query budget per hour: the whole journal of a waiting document
// with many recent queries moves an hour back, keeping its order.
void EnvelhecerConsultas(TBancoFiscalTeste& dados) {
    dados.Sql(QStringLiteral(
        "update TB_PDV_FISCAL_TENTATIVA set INICIADA_EM = dateadd(-1 hour to INICIADA_EM), CONCLUIDA_EM = dateadd(-1 "
        "hour to CONCLUIDA_EM) where ID_DOCUMENTO in (select ID_DOCUMENTO from TB_PDV_FISCAL_TENTATIVA where ACAO = "
        "'CONSULTAR' and INICIADA_EM > dateadd(-1 hour to current_timestamp) group by ID_DOCUMENTO having count(*) > "
        "5) and ID_DOCUMENTO in (select D.ID from TB_PDV_FISCAL_DOCUMENTO D join TB_PDV_FISCAL_PENDENCIA P on P.ID = "
        "D.ID_PENDENCIA where P.ESTADO = 'AGUARDANDO')"));
}

// Stands in for the passing of time the test cannot wait for: the issuer's
// one-hour pause after a 656 and the growing waits of rows with open
// outcomes. A row being worked is left alone (it is PROCESSANDO).
void Envelhecer(TBancoFiscalTeste& dados) {
    try {
        dados.Sql(QStringLiteral("update TB_PDV_FISCAL_TENTATIVA set CONCLUIDA_EM = dateadd(-2 hour to CONCLUIDA_EM) "
                                 "where CSTAT = 656 and CONCLUIDA_EM > dateadd(-1 hour to current_timestamp)"));
        EnvelhecerConsultas(dados);
        dados.Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set PROXIMA_EXECUCAO = current_timestamp where "
                                 "ESTADO = 'AGUARDANDO' and PROXIMA_EXECUCAO > dateadd(1 second to current_timestamp)"));
    } catch (const BancoDados::EBancoDados&) {
        // A row locked by a worker: the next round ages it.
    }
}

// The operator's terminal prints the DANFE of every offline document waiting
// for it (the queue sends an offline NFC-e only once its print is confirmed).
// The printer is off for the first print of every seventh sale: that print
// stays uncertain, nothing prints it again by itself, and the operator's
// reprint of a later round confirms it.
int ImprimirOffline(TBancoFiscalTeste& dados, TImpressaoNFCeFireDAC& impressao, int& desligadas) {
    QList<QPair<QString, int>> vendas;
    {
        auto conexao = dados.NovaConexao();
        BancoDados::TTransacao tx = conexao->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        auto r = tx.Consultar(QStringLiteral(
            "select P.ID_VENDA, V.TERMINAL from TB_PDV_FISCAL_DOCUMENTO D join TB_PDV_FISCAL_PENDENCIA P on P.ID = "
            "D.ID_PENDENCIA join TB_PDV_VENDA V on V.ID = P.ID_VENDA where D.TP_EMISSAO = 9 and D.ESTADO = "
            "'PREPARADO' and D.IMPRESSAO_OFFLINE_CONF_EM is null and P.ESTADO = 'AGUARDANDO'"));
        while (r.Proximo())
            vendas.append({r.Texto(0), r.Inteiro(1)});
        tx.Desfazer();
    }
    int impressas = 0;
    // A row a worker is writing to (or one a killed process's transaction
    // still holds until the server sees it gone) is left for the next round,
    // which ages it back to due.
    const auto liberar = [&dados](const QString& venda) {
        try {
            dados.Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set PROXIMA_EXECUCAO = current_timestamp where "
                                     "ID_VENDA = :V and ESTADO = 'AGUARDANDO'"),
                      {{"V", venda}});
        } catch (const BancoDados::EBancoDados&) {}
    };
    for (const auto& [venda, terminal] : vendas) {
        // As at the checkout, the print comes before the queue takes the sale:
        // the row is kept from the workers while it prints.
        try {
            dados.Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set PROXIMA_EXECUCAO = dateadd(1 hour to "
                                     "current_timestamp) where ID_VENDA = :V and ESTADO = 'AGUARDANDO'"),
                      {{"V", venda}});
        } catch (const BancoDados::EBancoDados&) {
            continue;
        }
        if (dados.Contar(QStringLiteral("TB_PDV_FISCAL_PENDENCIA"),
                         QStringLiteral("ID_VENDA = :V and ESTADO = 'AGUARDANDO' and PROXIMA_EXECUCAO > "
                                        "dateadd(1 minute to current_timestamp)"),
                         {{"V", venda}}) != 1)
            continue;
        try {
            const TDocumentoImpressaoNFCe doc = impressao.Documento(venda, terminal);
            const bool incerta =
                dados.Contar(QStringLiteral("TB_PDV_FISCAL_IMPRESSAO"),
                             QStringLiteral("ID_DOCUMENTO = :D and ESTADO = 'INCERTA'"), {{"D", doc.ID}}) > 0;
            TReservaImpressaoNFCe reserva;
            const TResultadoImpressaoNFCe inicio = impressao.Iniciar(
                doc, TPedidoImpressaoNFCe::Criar(venda, terminal, incerta, QUuid::createUuid()), reserva);
            if (inicio.Situacao != ipIniciada) {
                // A print whose confirmation failed (a worker held the row)
                // keeps its reservation for 300 s before it turns uncertain:
                // that time passes here.
                if (inicio.Situacao == ipOcupada) {
                    try {
                        dados.Sql(QStringLiteral("update TB_PDV_FISCAL_IMPRESSAO set RESERVADA_ATE = dateadd(-1 "
                                                 "second to current_timestamp) where ID_DOCUMENTO = :D and ESTADO = "
                                                 "'IMPRIMINDO'"),
                                  {{"D", doc.ID}});
                    } catch (const BancoDados::EBancoDados&) {}
                }
                liberar(venda);
                continue;
            }
            if (!incerta && qHash(venda) % 7 == 0) {
                impressao.RegistrarFalha(reserva, QStringLiteral("Impressora Desligada"));
                ++desligadas;
                liberar(venda);
                continue;
            }
            impressao.Confirmar(reserva);
            ++impressas;
            EnvelhecerConsultas(dados);
            liberar(venda);
        } catch (const Kestro::Exception& e) {
            std::printf("[SOAK] impressao offline de %s adiada: %s\n", qPrintable(venda), qPrintable(e.Mensagem()));
            liberar(venda);
        }
    }
    return impressas;
}

TEST(SoakFilaFiscal, QuinhentasVendasDeDoisTerminaisAutorizadasSemNumeroRepetidoNemReenvio) {
    const BancoDados::TParametrosConexao parametros = Kestro::Teste::NovoBancoRemoto(Kestro::Teste::ModeloEsquema());
    TBancoFiscalTeste dados(parametros);
    PrepararLoja(dados);
    {
        const auto servico = ServicoVendas(dados.NovaConexao());
        for (int i = 0; i < TotalVendas; ++i)
            Kestro::Teste::ConcluirVendaNFCe(*servico, QStringLiteral("SOAK-%1").arg(i, 3, 10, QLatin1Char('0')),
                                             i % 2 ? TerminalB : TerminalA, Operador);
    }
    ASSERT_EQ(dados.Contar(QStringLiteral("TB_PDV_FISCAL_PENDENCIA")), TotalVendas);
    PrepararDiscoCheio(dados);
    // Concluded more than 10 s ago: the batch picks them.
    dados.Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set CRIADA_EM = dateadd(-1 minute to current_timestamp), "
                             "PROXIMA_EXECUCAO = current_timestamp"));

    Kestro::Teste::TSimuladorSefaz sefaz;
    sefaz.Misturar(QStringLiteral("autorizacao"),
                   {{QStringLiteral("normal"), 62},
                    {QStringLiteral("atraso-2500"), 8},
                    {QStringLiteral("fechar"), 8},
                    {QStringLiteral("descartar"), 4},
                    {QStringLiteral("http500"), 4},
                    {QStringLiteral("108"), 7},
                    {QStringLiteral("656"), 7}},
                   20261227);
    const QString urlBase = sefaz.Url().left(sefaz.Url().lastIndexOf(u'/') + 1);

    QElapsedTimer relogio;
    relogio.start();
    int concluidas = 0, intervencoes = 0, impressasOffline = 0, desligadas = 0, mortes = 0, mortesNoMeio = 0;
    int processadasDeNovo = 0;
    {
        TImpressaoNFCeFireDAC impressao(dados.NovaConexao());
        const std::shared_ptr<IExecutorFilaFiscal> operador = ExecutorEmissao(urlBase);
        TAgendadorFiscal a(parametros, TerminalA, ExecutorEmissao(urlBase), 100, QStringLiteral("SP"),
                           [] { return true; });
        TProcessoFila b(parametros, urlBase, TerminalB);
        QElapsedTimer ronda;
        ronda.start();
        int estaveis = 0;
        bool discoCheio = false, discoLiberado = false;
        while (relogio.elapsed() < 240000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
            b.Rodar(dados);
            if (ronda.elapsed() < 300)
                continue;
            ronda.restart();
            if (!discoCheio && relogio.elapsed() >= DiscoCheioDeMs) {
                dados.Sql(QStringLiteral("update TB_TESTE_DISCO set CHEIO = 1"));
                discoCheio = true;
            }
            if (discoCheio && !discoLiberado && relogio.elapsed() >= DiscoCheioAteMs) {
                dados.Sql(QStringLiteral("update TB_TESTE_DISCO set CHEIO = 0"));
                discoLiberado = true;
            }
            Envelhecer(dados);
            impressasOffline += ImprimirOffline(dados, impressao, desligadas);
            if (discoLiberado)
                processadasDeNovo += ProcessarDeNovoDiscoCheio(dados, operador);
            concluidas = dados.Contar(QStringLiteral("TB_PDV_FISCAL_PENDENCIA"), QStringLiteral("ESTADO = 'CONCLUIDA'"));
            intervencoes =
                dados.Contar(QStringLiteral("TB_PDV_FISCAL_PENDENCIA"), QStringLiteral("ESTADO = 'INTERVENCAO'"));
            estaveis = discoLiberado && concluidas + intervencoes == TotalVendas ? estaveis + 1 : 0;
            if (estaveis == 3)
                break;
        }
        b.Parar();
        mortes = b.Mortes;
        mortesNoMeio = b.MortesNoMeio;
        // A cycle reports its last intervention too: the only ones this mix may
        // leave are the 656 pause ending without the document, the full disk
        // (processed again above) and an original a kill left unsettled
        // (counted below); anything else is a fault.
        const QString erro = a.UltimoErro();
        EXPECT_TRUE(erro.isEmpty() || erro.startsWith(TextoPausa656) || erro.contains(TextoDiscoCheio) ||
                    erro.contains(QStringLiteral("Existe documento original pendente de regularizacao")))
            << erro.toStdString();
    }
    const double segundos = relogio.elapsed() / 1000.0;

    // The sales whose normal send got 656 and whose query after the pause found nothing.
    const QString Pausa656 = QStringLiteral(
        "exists (select 1 from TB_PDV_FISCAL_DOCUMENTO D join TB_PDV_FISCAL_TENTATIVA T on T.ID_DOCUMENTO = D.ID where "
        "D.ID_PENDENCIA = P.ID and D.TP_EMISSAO = 1 and T.ACAO = 'ENVIAR' and T.CSTAT = 656 and exists (select 1 from "
        "TB_PDV_FISCAL_TENTATIVA Q where Q.ID_DOCUMENTO = D.ID and Q.ACAO = 'CONSULTAR' and Q.CSTAT = 217 and "
        "Q.INICIADA_EM > T.INICIADA_EM))");

    // The support technician's regularisation, from the NFC-e maintenance, of
    // every sale the 656 pause left unfound: the queue's selected
    // regularisation queries the normal NFC-e again; the authority refused the
    // document whole and confirms it has no such key, so the audited query
    // makes the same signed XML sendable and it goes out once: authorised.
    QStringList pausadas;
    {
        auto conexao = dados.NovaConexao();
        BancoDados::TTransacao tx = conexao->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        auto r = tx.Consultar(QStringLiteral("select P.ID_VENDA from TB_PDV_FISCAL_PENDENCIA P where P.ESTADO = "
                                             "'INTERVENCAO' and ") +
                              Pausa656);
        while (r.Proximo())
            pausadas << r.Texto(0);
        tx.Desfazer();
    }
    {
        // The authority answers normally again.
        sefaz.Misturar(QStringLiteral("autorizacao"), {{QStringLiteral("normal"), 100}}, 20261227);
        const std::shared_ptr<IExecutorFilaFiscal> manutencao = ExecutorEmissao(urlBase);
        const auto conexao = dados.NovaConexao();
        for (const QString& venda : pausadas) {
            const TResultadoProcessamentoNFCe r = ExecutarVendaDaFila(conexao, manutencao, venda, QUuid::createUuid(),
                                                                      true, true, [] { return Operador; });
            EXPECT_EQ(r.Situacao, pnAutorizada) << venda.toStdString() << ": " << r.Mensagem.toStdString();
        }
    }
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_FISCAL_TENTATIVA"),
                           QStringLiteral("ACAO = 'CONSULTAR' and CSTAT = 217 and TRABALHADOR starting with :O"),
                           {{"O", QStringLiteral("OP%1-").arg(Operador)}}),
              pausadas.size());
    std::printf("[SOAK] manutencao: %lld vendas da pausa do 656 consultadas e reenviadas uma vez\n",
                static_cast<long long>(pausadas.size()));

    const QString Pendencias = QStringLiteral("TB_PDV_FISCAL_PENDENCIA P");
    const QString Contingencia = QStringLiteral(
        "exists (select 1 from TB_PDV_FISCAL_DOCUMENTO D where D.ID_PENDENCIA = P.ID and D.TP_EMISSAO = 9 and "
        "D.ESTADO = 'AUTORIZADO')");
    const QString Substituta = QStringLiteral(
        "exists (select 1 from TB_PDV_FISCAL_DOCUMENTO D where D.ID_PENDENCIA = P.ID and D.TP_EMISSAO = 9 and "
        "D.ID_ORIGINAL is not null and D.ESTADO = 'AUTORIZADO')");
    const QString Recusa108 = QStringLiteral(
        "exists (select 1 from TB_PDV_FISCAL_DOCUMENTO D join TB_PDV_FISCAL_TENTATIVA T on T.ID_DOCUMENTO = D.ID where "
        "D.ID_PENDENCIA = P.ID and D.TP_EMISSAO = 1 and T.ACAO = 'ENVIAR' and T.CSTAT = 108)");

    // Left by a kill: the substitute authorised, the original's open outcome
    // not yet settled by its numbering decision. The row is with a person,
    // with its cause; it is counted and shown, not settled here.
    const QString OriginalPendente = QStringLiteral(
        "P.ESTADO = 'INTERVENCAO' and P.ULTIMO_ERRO starting with 'Existe documento original pendente de "
        "regularizacao'");

    // The run's figures.
    concluidas = dados.Contar(QStringLiteral("TB_PDV_FISCAL_PENDENCIA"), QStringLiteral("ESTADO = 'CONCLUIDA'"));
    intervencoes = dados.Contar(QStringLiteral("TB_PDV_FISCAL_PENDENCIA"), QStringLiteral("ESTADO = 'INTERVENCAO'"));
    const int esperadas656 = dados.Contar(Pendencias, Pausa656);
    const int originaisPendentes = dados.Contar(Pendencias, OriginalPendente);
    const int recusas108 = dados.Contar(Pendencias, Recusa108);
    const int porContingencia = dados.Contar(Pendencias, QStringLiteral("P.ESTADO = 'CONCLUIDA' and ") + Contingencia);
    const int porSubstituta = dados.Contar(Pendencias, QStringLiteral("P.ESTADO = 'CONCLUIDA' and ") + Substituta);
    const int periodos = dados.Contar(QStringLiteral("TB_PDV_CONTINGENCIA"));
    // Sends the authority never got, proved by a query: replaced offline.
    const int perdidas = dados.Contar(
        Pendencias, QStringLiteral("P.ESTADO = 'CONCLUIDA' and ") + Substituta +
                        QStringLiteral(" and exists (select 1 from TB_PDV_FISCAL_DOCUMENTO D join "
                                       "TB_PDV_FISCAL_TENTATIVA T on T.ID_DOCUMENTO = D.ID where D.ID_PENDENCIA = "
                                       "P.ID and D.TP_EMISSAO = 1 and T.ACAO = 'CONSULTAR' and T.CSTAT = 217)"));
    std::printf("[SOAK] %d vendas em %.1f s: %d autorizadas (%.1f/s), %d em intervencao (%d esperadas pela pausa do "
                "656); %d requisicoes ao simulador\n",
                TotalVendas, segundos, concluidas, concluidas / segundos, intervencoes, esperadas656,
                sefaz.Requisicoes());
    std::printf("[SOAK] contingencia: %d vendas com recusa 108, %d autorizadas por substituta offline, %d autorizadas "
                "offline ao todo, %d impressoes offline confirmadas, %d periodos de contingencia\n",
                recusas108, porSubstituta, porContingencia, impressasOffline, periodos);
    std::printf("[SOAK] envios perdidos antes da SEFAZ: %d vendas autorizadas pela substituta offline; %d DANFE "
                "offline incertos com a impressora desligada, reimpressos\n",
                perdidas, desligadas);
    std::printf("[SOAK] processo da fila do terminal %d morto %d vezes (%d com venda em processamento); disco cheio "
                "por %lld s: %d vendas em intervencao processadas de novo pelo operador\n",
                TerminalB, mortes, mortesNoMeio, static_cast<long long>((DiscoCheioAteMs - DiscoCheioDeMs) / 1000),
                processadasDeNovo);
    std::printf("[SOAK] %d vendas em intervencao com o original pendente de regularizacao e a substituta autorizada\n",
                originaisPendentes);
    {
        auto conexao = dados.NovaConexao();
        BancoDados::TTransacao tx = conexao->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        auto r = tx.Consultar(QStringLiteral("select ACAO, RESULTADO, CSTAT, count(*) from TB_PDV_FISCAL_TENTATIVA "
                                             "group by 1, 2, 3 order by 1, 2, 3"));
        while (r.Proximo())
            std::printf("[SOAK] %s %s %d: %d\n", qPrintable(r.Texto(0)), qPrintable(r.Texto(1)), r.Inteiro(2),
                        r.Inteiro(3));
        auto s = tx.Consultar(QStringLiteral("select ESTADO, count(*), substring(ULTIMO_ERRO from 1 for 160) from "
                                             "TB_PDV_FISCAL_PENDENCIA where ESTADO <> 'CONCLUIDA' group by 1, 3"));
        while (s.Proximo())
            std::printf("[SOAK] em aberto: %s (%d): %s\n", qPrintable(s.Texto(0)), s.Inteiro(1), qPrintable(s.Texto(2)));
        auto d = tx.Consultar(QStringLiteral("select TP_EMISSAO, iif(ID_ORIGINAL is null, 'N', 'S'), ESTADO, count(*) "
                                             "from TB_PDV_FISCAL_DOCUMENTO group by 1, 2, 3"));
        while (d.Proximo())
            std::printf("[SOAK] documentos tipo %d substituta %s %s: %d\n", d.Inteiro(0), qPrintable(d.Texto(1)),
                        qPrintable(d.Texto(2)), d.Inteiro(3));
        auto c = tx.Consultar(QStringLiteral("select count(*), count(ENCERRADA_EM) from TB_PDV_CONTINGENCIA"));
        if (c.Proximo())
            std::printf("[SOAK] periodos de contingencia: %d abertos, %d encerrados\n", c.Inteiro(0) - c.Inteiro(1),
                        c.Inteiro(1));
        tx.Desfazer();
    }

    {
        // The journal of every sale left open for another reason than the pause of a 656.
        auto conexao = dados.NovaConexao();
        BancoDados::TTransacao tx = conexao->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        auto r = tx.Consultar(QStringLiteral("select P.ID_VENDA, D.TP_EMISSAO, D.ESTADO, T.ACAO, T.RESULTADO, T.CSTAT "
                                             "from TB_PDV_FISCAL_PENDENCIA P join TB_PDV_FISCAL_DOCUMENTO D on "
                                             "D.ID_PENDENCIA = P.ID left join TB_PDV_FISCAL_TENTATIVA T on "
                                             "T.ID_DOCUMENTO = D.ID where P.ESTADO <> 'CONCLUIDA' and not ") +
                              Pausa656 + QStringLiteral(" order by P.ID_VENDA, T.INICIADA_EM"));
        while (r.Proximo())
            std::printf("[SOAK] aberta %s: tipo %d %s | %s %s %d\n", qPrintable(r.Texto(0)), r.Inteiro(1),
                        qPrintable(r.Texto(2)), qPrintable(r.Texto(3)), qPrintable(r.Texto(4)), r.Inteiro(5));
        tx.Desfazer();
    }

    // Every sale is authorised, normally, through its substitute or, after
    // the pause of a 656 left it unfound, by the maintenance's one re-send.
    ASSERT_EQ(concluidas + intervencoes, TotalVendas);
    EXPECT_GT(esperadas656, 0) << "o mix deveria pausar algumas vendas com 656";
    EXPECT_GT(porSubstituta, 0) << "o mix deveria levar vendas com 108 a contingencia";
    EXPECT_GT(perdidas, 0) << "o mix deveria perder envios antes da SEFAZ";
    EXPECT_GT(desligadas, 0) << "a impressora deveria desligar em algumas vendas";
    EXPECT_GT(mortesNoMeio, 0) << "o processo da fila deveria morrer com vendas em processamento";
    EXPECT_GT(processadasDeNovo, 0) << "o disco cheio deveria levar vendas a intervencao";
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_FISCAL_PENDENCIA"), QStringLiteral("ULTIMO_ERRO containing :T"),
                           {{"T", TextoDiscoCheio}}),
              0);
    EXPECT_EQ(intervencoes, originaisPendentes);
    EXPECT_EQ(esperadas656, pausadas.size());
    EXPECT_EQ(dados.Contar(Pendencias, OriginalPendente + QStringLiteral(" and not ") + Substituta), 0);
    // Every other sale is concluded: its original, where one was replaced offline, regularised.
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_FISCAL_DOCUMENTO D"),
                           QStringLiteral("exists (select 1 from TB_PDV_FISCAL_DOCUMENTO S where S.ID_ORIGINAL = D.ID) "
                                          "and D.ESTADO not in ('REGULARIZADO', 'CANCELADO') and not exists (select 1 "
                                          "from TB_PDV_FISCAL_PENDENCIA P where P.ID = D.ID_PENDENCIA and ") +
                               OriginalPendente + u')'),
              0);
    EXPECT_EQ(dados.Contar(Pendencias, QStringLiteral("not ") + Pausa656 +
                                           QStringLiteral(" and not exists (select 1 from TB_PDV_FISCAL_DOCUMENTO D "
                                                          "where D.ID_PENDENCIA = P.ID and D.ESTADO = 'AUTORIZADO')")),
              0);
    EXPECT_EQ(dados.Contar(Pendencias, QStringLiteral("P.ESTADO = 'CONCLUIDA' and ") + Pausa656), esperadas656);
    // Each by exactly one send after the maintenance's audited query, recorded with its operator.
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_FISCAL_TENTATIVA E"),
                           QStringLiteral("E.ACAO = 'ENVIAR' and E.RESULTADO = 'AUTORIZADO' and exists (select 1 from "
                                          "TB_PDV_FISCAL_TENTATIVA Q where Q.ID_DOCUMENTO = E.ID_DOCUMENTO and "
                                          "Q.ACAO = 'CONSULTAR' and Q.CSTAT = 217 and Q.TRABALHADOR starting with :O "
                                          "and Q.INICIADA_EM < E.INICIADA_EM)"),
                           {{"O", QStringLiteral("OP%1-").arg(Operador)}}),
              esperadas656);
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_FISCAL_CORRECAO"),
                           QStringLiteral("CSTAT_REJEICAO = 656 and OPERADOR = :O"), {{"O", Operador}}),
              esperadas656);
    // A 108 is settled through the contingency, never by a second send of the same document.
    EXPECT_EQ(dados.Contar(Pendencias, Recusa108 + QStringLiteral(" and P.ESTADO = 'CONCLUIDA' and not ") + Substituta),
              0);
    EXPECT_EQ(dados.Contar(Pendencias, QStringLiteral("P.ESTADO = 'CONCLUIDA' and not exists (select 1 from "
                                                      "TB_PDV_FISCAL_DOCUMENTO D where D.ID_PENDENCIA = P.ID and "
                                                      "D.ESTADO = 'AUTORIZADO')")),
              0);
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_FISCAL_PENDENCIA"), QStringLiteral("ESTADO = 'PROCESSANDO'")), 0);
    // No sale changed after its conclusion (neither items nor payment): every
    // document was assembled from the sale's one concluded revision.
    EXPECT_EQ(
        dados.Contar(QStringLiteral("TB_PDV_VENDA V"),
                     QStringLiteral("V.ESTADO = 'CONCLUIDA' and not exists (select 1 from TB_PDV_FISCAL_DOCUMENTO D "
                                    "join TB_PDV_FISCAL_PENDENCIA P on P.ID = D.ID_PENDENCIA where P.ID_VENDA = "
                                    "V.ID and D.REVISAO_VENDA <> V.REVISAO)")),
        TotalVendas);
    // Every number once.
    EXPECT_EQ(dados.Valor(QStringLiteral("select count(distinct NUMERO) from TB_PDV_FISCAL_DOCUMENTO")).ComoInteiro(),
              dados.Contar(QStringLiteral("TB_PDV_FISCAL_DOCUMENTO")));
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
        "select D.ID, D.CHAVE, T.ACAO, T.RESULTADO, T.CSTAT, T.CONCLUIDA_EM from TB_PDV_FISCAL_DOCUMENTO D join "
        "TB_PDV_FISCAL_TENTATIVA T on T.ID_DOCUMENTO = D.ID order by D.ID, T.INICIADA_EM"));
    QHash<QString, QString> chaves;
    QHash<QString, int> envios, enviosAbertos;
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
            if (r.Nulo(5))
                ++enviosAbertos[id];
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
    // A send journaled by a process killed before its answer was recorded may
    // have died before the request left it: the authority has at most the journal's
    // sends and misses none but those.
    for (auto it = chaves.cbegin(); it != chaves.cend(); ++it) {
        const int recebidas = sefaz.RequisicoesAutorizacao(it.value());
        if (recebidas > envios.value(it.key()) || recebidas < envios.value(it.key()) - enviosAbertos.value(it.key()))
            ++divergentes;
    }
    std::printf("[SOAK] %d documentos, %d reenvios permitidos, %d indevidos, %d documentos com contagem divergente\n",
                dados.Contar(QStringLiteral("TB_PDV_FISCAL_DOCUMENTO")), reenvios, reenviosIndevidos, divergentes);
    EXPECT_EQ(reenviosIndevidos, 0);
    EXPECT_EQ(divergentes, 0);
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
