// Throughput of the fiscal queue against the SEFAZ simulator answering at
// once: N concluded sales with their queue rows are each taken through the
// processing of one NFC-e (lease, number, XML, journaled send, answer,
// completion) on the embedded database, and the time per document is split
// into the simulator's round trip, the XML preparation and the fiscal store,
// whose steps also give the pages the engine wrote for each.
//
//   kestro_nfce_queue_bench [--linhas N] [--sem-escrita-sincrona] [--pasta DIR] [--marcar-passos]
//
// --pasta keeps the database in DIR; --marcar-passos writes "passo <name>" to
// stderr after each operation of the store, so that a trace of the system
// calls puts each page the engine wrote under its step (paginas_por_passo.py
// reads such a trace and the kept database and tells the pages apart).
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <vector>

#include "foundation/database/Conexao.h"
#include "foundation/database/Transacao.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/queue/FilaFiscal.h"
#include "nfce/queue/ProcessarNFCe.h"
#include "testsupport/fiscal/ArmazenamentoFiscalObservado.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/fiscal/GatewayNFCeSimulador.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

using namespace Kestro;
using namespace Kestro::BancoDados;
using namespace Kestro::PDV::Fiscal;

namespace {

// The value below which the fraction p of the samples lies.
double Percentil(std::vector<double> amostras, double p) {
    if (amostras.empty())
        return 0;
    const size_t i = std::min(amostras.size() - 1, size_t(std::lround(p * double(amostras.size() - 1))));
    std::nth_element(amostras.begin(), amostras.begin() + ptrdiff_t(i), amostras.end());
    return amostras[i];
}

// N concluded sales, their queue rows (due, created an hour ago) and the counter.
QStringList CriarFila(TConexao& c, int linhas) {
    QStringList pendencias;
    TTransacao tx = c.IniciarTransacao();
    TComando venda(tx,
                   QStringLiteral("insert into TB_PDV_VENDA (ID, CHAVE_COMANDO, TERMINAL, ID_OPERADOR, ESTADO, "
                                  "CRIADA_EM, DADOS_HISTORICOS, REVISAO, TOTAL) values (:ID, :ID, 3, 7, 'CONCLUIDA', "
                                  "current_timestamp, '{\"versao\":2}', 1, 10)"));
    TComando fila(tx, QStringLiteral("insert into TB_PDV_FISCAL_PENDENCIA (ID, ID_VENDA, CRIADA_EM, PROXIMA_EXECUCAO) "
                                     "values (:ID, :V, dateadd(-1 hour to current_timestamp), dateadd(-1 hour to "
                                     "current_timestamp))"));
    for (int i = 0; i < linhas; ++i) {
        const QString v = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const QString p = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        venda.Definir(QStringLiteral("ID"), v);
        venda.Executar();
        fila.Definir(QStringLiteral("ID"), p);
        fila.Definir(QStringLiteral("V"), v);
        fila.Executar();
        pendencias << p;
    }
    tx.Executar(QStringLiteral("insert into TB_PDV_FISCAL_NUMERACAO (CNPJ, AMBIENTE, SERIE, ULTIMO_NUMERO) values "
                               "(:C, 2, 1, 0)"),
                {{"C", Kestro::Teste::CNPJFiscalTeste}});
    tx.Confirmar();
    return pendencias;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser opcoes;
    const QCommandLineOption linhasOpcao(QStringLiteral("linhas"), QStringLiteral("queue rows"), QStringLiteral("N"),
                                         QStringLiteral("10000"));
    const QCommandLineOption assincrona(QStringLiteral("sem-escrita-sincrona"), QStringLiteral("forced writes off"));
    const QCommandLineOption pastaOpcao(QStringLiteral("pasta"), QStringLiteral("keep the database in this folder"),
                                        QStringLiteral("DIR"));
    const QCommandLineOption marcar(QStringLiteral("marcar-passos"),
                                    QStringLiteral("write \"passo <name>\" to stderr after each store operation"));
    opcoes.addOptions({linhasOpcao, assincrona, pastaOpcao, marcar});
    opcoes.process(app);
    const int linhas = opcoes.value(linhasOpcao).toInt();
    const bool sincrona = !opcoes.isSet(assincrona);

    // The program's schema on a database with forced writes as the terminal's
    // own (the test templates have them off).
    QTemporaryDir temporaria;
    const QString pasta = opcoes.isSet(pastaOpcao) ? opcoes.value(pastaOpcao) : temporaria.path();
    QDir().mkpath(pasta);
    TParametrosConexao p;
    p.Banco = QDir(pasta).filePath(QStringLiteral("fila.fdb"));
    QFile::remove(p.Banco);
    TOpcoesCriacaoBanco criacao;
    criacao.EscritaSincrona = sincrona;
    TConexao::CriarBanco(p, criacao);
    auto conexao = std::make_shared<TConexao>(p);
    conexao->Abrir();
    Kestro::Teste::ModeloEsquema().Preparar(*conexao);
    const QStringList pendencias = CriarFila(*conexao, linhas);

    QElapsedTimer selecao;
    selecao.start();
    const int admitidas = int(SelecionarEntradasFila(*conexao, 3).size());
    const double msSelecao = double(selecao.nsecsElapsed()) / 1e6;

    Kestro::Teste::TSimuladorSefaz sefaz;
    Kestro::Teste::TOpcoesGatewaySimulador g;
    g.UrlBase = sefaz.Url(QStringLiteral("X"));
    g.UrlBase.chop(QStringLiteral("X.asmx").size());
    auto gateway = std::make_shared<Kestro::Teste::TGatewayNFCeSimulador>(g);
    auto armazenamento = std::make_shared<Kestro::Teste::TArmazenamentoFiscalObservado>(
        std::make_shared<TArmazenamentoFiscalFireDAC>(conexao));
    if (opcoes.isSet(marcar))
        armazenamento->AposOperacao = [](QStringView operacao, const QString&) {
            // One unbuffered write per step: the trace shows it between the engine's page writes.
            const QByteArray linha = "passo " + operacao.toLatin1() + '\n';
            (void)!::write(STDERR_FILENO, linha.constData(), size_t(linha.size()));
        };
    TProcessarNFCe processar(armazenamento, gateway, NovoIdentificadorFiscal);

    std::vector<double> total, loja;
    int autorizadas = 0;
    QElapsedTimer relogio;
    relogio.start();
    for (const QString& pendencia : pendencias) {
        TPedidoProcessamentoNFCe pedido;
        pedido.IDPendencia = pendencia;
        pedido.Trabalhador = QStringLiteral("BENCH");
        pedido.UF = QStringLiteral("SP");
        pedido.NovoDocumento = Kestro::Teste::NovoDocumentoTeste();
        pedido.IntervaloReconsulta = 30;
        const double lojaAntes = armazenamento->Ms();
        QElapsedTimer r;
        r.start();
        if (processar.Executar(pedido).Situacao == pnAutorizada)
            ++autorizadas;
        total.push_back(double(r.nsecsElapsed()) / 1e6);
        loja.push_back(armazenamento->Ms() - lojaAntes);
    }
    const double segundos = double(relogio.nsecsElapsed()) / 1e9;
    const double n = double(pendencias.size());
    std::printf("%d linhas da fila (%s), %d autorizadas, %.1f s: %.1f documentos/s\n", linhas,
                sincrona ? "escrita sincrona" : "sem escrita sincrona", autorizadas, segundos, n / segundos);
    std::printf("selecao da fila com %d linhas pendentes: %.1f ms (%d entradas)\n", linhas, msSelecao, admitidas);
    std::printf("por documento (media): total %.2f ms = simulador %.2f + preparo do XML %.2f + armazenamento %.2f + "
                "processamento %.2f\n",
                segundos * 1000 / n, gateway->MsNoSimulador() / n, gateway->MsPreparacao() / n, armazenamento->Ms() / n,
                (segundos * 1000 - gateway->MsNoSimulador() - gateway->MsPreparacao() - armazenamento->Ms()) / n);
    std::printf("fora do simulador por documento: %.2f ms\n", (segundos * 1000 - gateway->MsNoSimulador()) / n);
    std::printf("%-22s %10s %10s %10s\n", "", "mediana ms", "p99 ms", "max ms");
    std::printf("%-22s %10.2f %10.2f %10.2f\n", "documento inteiro", Percentil(total, 0.5), Percentil(total, 0.99),
                Percentil(total, 1));
    std::printf("%-22s %10.2f %10.2f %10.2f\n", "armazenamento", Percentil(loja, 0.5), Percentil(loja, 0.99),
                Percentil(loja, 1));
    qint64 paginas = 0;
    for (auto it = armazenamento->MsPorOperacao().begin(); it != armazenamento->MsPorOperacao().end(); ++it) {
        const qint64 p = armazenamento->PaginasPorOperacao().value(it.key());
        paginas += p;
        std::printf("  %-22s %8.2f ms %8.2f paginas gravadas por documento\n", qPrintable(it.key()), it.value() / n,
                    double(p) / n);
    }
    std::printf("paginas gravadas pelo armazenamento por documento: %.2f\n", double(paginas) / n);
    armazenamento.reset();
    conexao->Fechar();
    return autorizadas == linhas ? 0 : 1;
}
