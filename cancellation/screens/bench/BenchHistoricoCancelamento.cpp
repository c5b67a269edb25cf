// Cost of the sales history at the checkout: a terminal with N concluded
// sales spread over the last 366 days (an embedded database of the real
// schema), the history searching that whole period (the 200 newest shown);
// the time runs from the search to the list painted (the window's pending
// events run). Median and maximum of R searches.
//
//   kestro_cancelamento_historico_bench [--vendas N] [--repeticoes R]
#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "cancellation/screens/TelaHistoricoCancelamentoVenda.h"
#include "foundation/database/Transacao.h"
#include "sale/store/ConsultaVendas.h"
#include "testsupport/database/BancoTeste.h"
#include "testsupport/database/EsquemaTeste.h"

using namespace Kestro;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int vendas = 50000, repeticoes = 20;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--vendas")) vendas = args[i + 1].toInt();
        if (args[i] == QLatin1String("--repeticoes")) repeticoes = args[i + 1].toInt();
    }
    const Teste::TBancoTeste banco = Teste::TBancoTeste::Novo(Teste::ModeloEsquema());
    BancoDados::TConexao conexao = banco.Conectar();
    QElapsedTimer carga;
    carga.start();
    {
        // One sale every 366/N days, newest now; the states the history lists.
        BancoDados::TTransacao tx = conexao.IniciarTransacao();
        const QDateTime agora = QDateTime::currentDateTime();
        for (int i = 0; i < vendas; ++i)
            tx.Executar(QStringLiteral("insert into TB_PDV_VENDA (ID, CHAVE_COMANDO, TERMINAL, ID_OPERADOR, ESTADO, "
                                       "CRIADA_EM, DADOS_HISTORICOS, TOTAL) values (:ID, :CHAVE, 7, 1, :ESTADO, :EM, "
                                       "'{}', :TOTAL)"),
                        {{"ID", QStringLiteral("%1").arg(i, 36, 10, QChar(u'0'))},
                         {"CHAVE", QStringLiteral("ABRIR-%1").arg(i)},
                         {"ESTADO", i % 10 == 0 ? QStringLiteral("CANCELADA") : QStringLiteral("CONCLUIDA")},
                         {"EM", agora.addSecs(-static_cast<qint64>(i) * 366 * 86400 / vendas)},
                         {"TOTAL", Currency::FromInt(10 + i % 90)}});
        tx.Confirmar();
    }
    if (args.contains(QStringLiteral("--indice-composto"))) {
        BancoDados::TTransacao tx = conexao.IniciarTransacao();
        tx.Executar(
            QStringLiteral("create descending index IX_BENCH_TERMINAL_CRIADA on TB_PDV_VENDA (TERMINAL, CRIADA_EM)"));
        tx.Confirmar();
    }
    std::printf("carga: %d vendas em %lld ms\n", vendas, static_cast<long long>(carga.elapsed()));

    PDV::Cancelamento::TFrmHistoricoCancelamentoVenda tela(
        nullptr,
        [&conexao](const QDate& inicio, const QDate& fim) {
            return PDV::Vendas::ConsultarVendasTerminal(conexao, 7, 200, QDateTime(inicio, QTime(0, 0)),
                                                        QDateTime(fim, QTime(0, 0)));
        },
        [](const QString&) { return false; });
    tela.FInicio->setDate(QDate::currentDate().addDays(-365)); // 366 days with today
    tela.show();
    QApplication::processEvents();
    std::vector<qint64> tempos;
    for (int r = 0; r < repeticoes; ++r) {
        QElapsedTimer t;
        t.start();
        tela.Buscar();
        tela.FLista->viewport()->repaint();
        QApplication::processEvents();
        tempos.push_back(t.nsecsElapsed() / 1000);
    }
    std::sort(tempos.begin(), tempos.end());
    std::printf("historico de 366 dias: %d linhas; mediana %.1f ms, maximo %.1f ms (%d buscas)\n",
                tela.FLista->topLevelItemCount(), tempos[tempos.size() / 2] / 1000.0, tempos.back() / 1000.0,
                repeticoes);
    return 0;
}
