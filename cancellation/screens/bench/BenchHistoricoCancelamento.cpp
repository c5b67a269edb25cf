// Cost of the sales history at the checkout, on an embedded database of the
// real schema: a busy terminal (7) with N concluded sales spread over the
// last 366 days and, beside it, a quiet terminal (8) with Q sales over the
// same days. The history of each searches that whole period (the 200 newest
// shown); the time runs from the search to the list painted (the window's
// pending events run). The query the history used before (its boundary
// walked the moment's index over every terminal's period, then read the
// period again when the terminal had fewer than 200) and the current one are
// timed in interleaved rounds; their lists must be equal. Median and maximum
// of R searches per road.
//
//   kestro_cancelamento_historico_bench [--vendas N] [--poucas Q] [--repeticoes R]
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
#include "sale/store/UnidadeTrabalho.h"
#include "testsupport/database/BancoTeste.h"
#include "testsupport/database/EsquemaTeste.h"

using namespace Kestro;
using PDV::Vendas::TResumoVendaPDV;

namespace {

// The history's query as it was: "+ 0" kept the terminal's index out, and the
// boundary walked the moment's descending index over every terminal.
QList<TResumoVendaPDV> ConsultaAnterior(BancoDados::TConexao& conexao, int terminal, int maximo,
                                        const QDateTime& inicio, const QDateTime& fim) {
    PDV::Vendas::TUnidadeTrabalho u(conexao, nullptr);
    const QString doTerminal = QStringLiteral("B.TERMINAL + 0 = :T and B.ESTADO in ('CONCLUIDA', 'CANCELADA') and "
                                              "B.CRIADA_EM >= :INICIO and B.CRIADA_EM < :FIM");
    const QString limite = QStringLiteral("(select first 1 skip (:N - 1) B.CRIADA_EM from TB_PDV_VENDA B where ") +
                           doTerminal + QStringLiteral(" order by B.CRIADA_EM desc)");
    const auto linhas =
        u.Linhas(QStringLiteral("select first (:N) V.ID, V.ESTADO, V.TERMINAL, V.ID_OPERADOR, V.CRIADA_EM, V.TOTAL, "
                                "coalesce(C.DFE_NUMERO, 0) as DFE_NUMERO, coalesce(C.DFE_SERIE, 0) as DFE_SERIE "
                                "from TB_PDV_VENDA V left join TB_CUPOM C on C.ECF = V.LEGADO_ECF "
                                "and C.DT_EMISSAO = V.LEGADO_EMISSAO where V.TERMINAL + 0 = :T "
                                "and V.ESTADO in ('CONCLUIDA', 'CANCELADA') and V.CRIADA_EM >= coalesce(") +
                     limite + QStringLiteral(", :INICIO) and V.CRIADA_EM < :FIM order by V.CRIADA_EM desc, V.ID"),
                 {{"N", maximo},
                  {"T", terminal},
                  {"INICIO", QDateTime(inicio.date(), QTime(0, 0))},
                  {"FIM", QDateTime(fim.date().addDays(1), QTime(0, 0))}});
    QList<TResumoVendaPDV> r;
    for (const BancoDados::TRegistro& l : linhas)
        r.append({l.Texto("ID"), l.Texto("ESTADO"), l.Inteiro("TERMINAL"), l.Inteiro("ID_OPERADOR"),
                  l.Inteiro("DFE_NUMERO"), l.Inteiro("DFE_SERIE"), l.DataHora("CRIADA_EM"), l.Moeda("TOTAL")});
    return r;
}

QStringList Ids(const QList<TResumoVendaPDV>& l) {
    QStringList r;
    for (const TResumoVendaPDV& v : l)
        r << v.ID + u'/' + v.CriadaEm.toString(Qt::ISODateWithMs);
    return r;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int vendas = 100000, poucas = 150, repeticoes = 20;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--vendas")) vendas = args[i + 1].toInt();
        if (args[i] == QLatin1String("--poucas")) poucas = args[i + 1].toInt();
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
        const auto vender = [&](int terminal, int i, int de) {
            tx.Executar(QStringLiteral("insert into TB_PDV_VENDA (ID, CHAVE_COMANDO, TERMINAL, ID_OPERADOR, ESTADO, "
                                       "CRIADA_EM, DADOS_HISTORICOS, TOTAL) values (:ID, :CHAVE, :T, 1, :ESTADO, :EM, "
                                       "'{}', :TOTAL)"),
                        {{"ID", QStringLiteral("%1-%2").arg(terminal).arg(i, 34, 10, QChar(u'0'))},
                         {"CHAVE", QStringLiteral("ABRIR-%1-%2").arg(terminal).arg(i)},
                         {"T", terminal},
                         {"ESTADO", i % 10 == 0 ? QStringLiteral("CANCELADA") : QStringLiteral("CONCLUIDA")},
                         {"EM", agora.addSecs(-static_cast<qint64>(i) * 366 * 86400 / de)},
                         {"TOTAL", Currency::FromInt(10 + i % 90)}});
        };
        for (int i = 0; i < vendas; ++i)
            vender(7, i, vendas);
        for (int i = 0; i < poucas; ++i)
            vender(8, i, poucas);
        tx.Confirmar();
    }
    std::printf("carga: %d vendas do terminal 7 e %d do terminal 8 em %lld ms\n", vendas, poucas,
                static_cast<long long>(carga.elapsed()));

    int terminal = 7;
    bool anterior = false;
    PDV::Cancelamento::TFrmHistoricoCancelamentoVenda tela(
        nullptr,
        [&](const QDate& inicio, const QDate& fim) {
            const QDateTime de(inicio, QTime(0, 0)), ate(fim, QTime(0, 0));
            return anterior ? ConsultaAnterior(conexao, terminal, 200, de, ate)
                            : PDV::Vendas::ConsultarVendasTerminal(conexao, terminal, 200, de, ate);
        },
        [](const QString&) { return false; });
    tela.FInicio->setDate(QDate::currentDate().addDays(-365)); // 366 days with today
    tela.show();
    QApplication::processEvents();

    const QDateTime de(QDate::currentDate().addDays(-365), QTime(0, 0)), ate(QDate::currentDate(), QTime(0, 0));
    int falhas = 0;
    for (const int t : {8, 7}) {
        if (Ids(ConsultaAnterior(conexao, t, 200, de, ate)) !=
            Ids(PDV::Vendas::ConsultarVendasTerminal(conexao, t, 200, de, ate))) {
            std::printf("terminal %d: as listas das duas consultas diferem\n", t);
            ++falhas;
        }
        terminal = t;
        std::vector<qint64> tempos[2];
        int linhas = 0;
        for (int r = 0; r < repeticoes; ++r)
            for (int k = 0; k < 2; ++k) {
                anterior = k == 0;
                QElapsedTimer c;
                c.start();
                tela.Buscar();
                tela.FLista->viewport()->repaint();
                QApplication::processEvents();
                tempos[k].push_back(c.nsecsElapsed() / 1000);
                linhas = tela.FLista->topLevelItemCount();
            }
        std::printf("terminal %d (%d vendas no ano), historico de 366 dias: %d linhas\n", t, t == 7 ? vendas : poucas,
                    linhas);
        for (int k = 0; k < 2; ++k) {
            std::sort(tempos[k].begin(), tempos[k].end());
            std::printf("  %-22s mediana %6.1f ms, maximo %6.1f ms (%d buscas)\n",
                        k == 0 ? "consulta anterior:" : "consulta atual:", tempos[k][tempos[k].size() / 2] / 1000.0,
                        tempos[k].back() / 1000.0, repeticoes);
        }
    }
    return falhas == 0 ? 0 : 1;
}
