// "Mark all" by the header of the NFC-e maintenance grid, on the embedded
// database: a terminal with 1,000 coupons a day over 30 days, periods of N
// days filtered in the window (N thousand rows), the whole list read before
// the click, so that the click is the marking itself. The road before (every
// row's cells made, and each row's check asking the menu to count the marks
// of every row again) is replayed on a grid of the same rows and cells beside
// the window; both roads in interleaved rounds up to --antigo-ate rows (its
// time grows with the square of the rows), the current one alone beyond;
// medians of 3, the marks compared.
//
//   kestro_fiscal_maintenance_marcar_bench [--dias "2,4,30"] [--antigo-ate 4000] [--scripts PASTA]
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "fiscal_maintenance/telas/TelaManutencaoNFCe.h"
#include "foundation/database/ScriptSql.h"
#include "foundation/database/Transacao.h"
#include "nfce/legacy/ConsultaFiscalNFCe.h"
#include "nfce/legacy/OperacoesNFCeLegada.h"

using namespace Kestro;
using namespace Kestro::BancoDados;
using namespace Kestro::PDV::Fiscal;

namespace {

// The vector comes by value, so sorting leaves the caller's samples in their order. With three
// rounds the result is index 1, the middle one; an even count would give the upper of the two
// middles. At least one sample is needed, which is why main tests antes before asking for its
// median.
double Mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The marking as it was: the header made every row's eight cells, and each
// check it set reached the menu's refresh, which counted the marked rows of
// the whole grid again.
int MarcarComoAntes(QTableWidget& grade, const QList<TRegistro>& cupons) {
    // Drops the items of the round before, so that every replay pays again for making all the
    // cells.
    grade.clear();
    grade.setRowCount(int(cupons.size()));
    for (int i = 0; i < grade.rowCount(); ++i) {
        const TRegistro& r = cupons[i];
        // The index here is the grid column. Column 0 has no text because it shows only the check
        // box.
        const QString valores[8] = {QString(),
                                    r.Texto("SITUACAO"),
                                    r.DataHora("DT_EMISSAO").toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
                                    QString::number(r.Inteiro("DFE_NUMERO")),
                                    QString::number(r.Inteiro("DFE_SERIE")),
                                    r.Moeda("VL_TOTAL").TextoInvariante(),
                                    r.Texto("NOME"),
                                    r.Texto("CPF_CNPJ")};
        for (int c = 7; c >= 0; --c) {
            auto* item = new QTableWidgetItem(valores[c]);
            item->setBackground(i % 2 ? QColor(0xED, 0xF4, 0xF9) : QColor(Qt::white));
            if (c == 0) {
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
                // Set while the item is still outside the grid and before the connection below
                // exists, so filling causes no count.
                item->setCheckState(Qt::Unchecked);
            }
            grade.setItem(i, c, item);
        }
    }
    int ultimaContagem = 0;
    // Visits every row at each call and skips hidden ones. One call per row checked makes the
    // total quadratic: 4,000 rows cost 4,000 x 4,000 = 16 million visits.
    const auto contar = [&] {
        int n = 0;
        for (int i = 0; i < grade.rowCount(); ++i)
            if (const QTableWidgetItem* item = grade.item(i, 0);
                item && item->checkState() == Qt::Checked && !grade.isRowHidden(i))
                ++n;
        return n;
    };
    // Connected only after the fill, so just the check changes below are heard. The lambda holds
    // references to locals of this function, so the connection must be cut before returning: the
    // grid outlives the call and is used again in the next round.
    const QMetaObject::Connection c = QObject::connect(&grade, &QTableWidget::itemChanged, [&](QTableWidgetItem* item) {
        if (item->column() == 0) ultimaContagem = contar();
    });
    // The header toggles: it marks unless every row is marked already. The rows were just made
    // unchecked, so this replay marks; with no rows both sides are 0 and the loop does nothing.
    const bool marcar = contar() != grade.rowCount();
    for (int i = 0; i < grade.rowCount(); ++i)
        grade.item(i, 0)->setCheckState(marcar ? Qt::Checked : Qt::Unchecked);
    QObject::disconnect(c);
    // The count left by the last itemChanged, hence the number of rows marked at the end. The
    // caller compares it with the rows of the window.
    return ultimaContagem;
}

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication is built, since the platform plugin is chosen there. With it
    // the bench runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<int> dias = {2, 4, 30};
    int antigoAte = 4000;
    QString scripts = QStringLiteral(KESTRO_SCRIPTS_PADRAO);
    const QStringList args = app.arguments();
    // The bound keeps one argument in reserve for the value, so an option given last with nothing
    // after it is ignored.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--dias") {
            dias.clear();
            for (const QString& d : args[++i].split(u','))
                dias << d.toInt();
        } else if (args[i] == u"--antigo-ate")
            antigoAte = args[++i].toInt();
        else if (args[i] == u"--scripts")
            scripts = args[++i];
    }
    // One load serves every period. With 2, 4 and 30 it is 30 days, 30,000 coupons, and the
    // shorter periods only filter them.
    const int diasCarga = *std::max_element(dias.begin(), dias.end());

    // Declared before the connection, so it is destroyed after it and the directory is removed
    // once the database is closed.
    QTemporaryDir pasta;
    TParametrosConexao p;
    p.Banco = pasta.filePath(QStringLiteral("bench.fdb"));
    TConexao::CriarBanco(p, TOpcoesCriacaoBanco{});
    TConexao conexao(p);
    conexao.Abrir();
    TExecutorScript(TOpcoesScript{}).Executar(conexao, LerScriptsAtualizacao(scripts)).ExigirSucesso();
    const QDate hoje = QDate::currentDate();
    {
        QElapsedTimer carga;
        carga.start();
        TTransacao tx = conexao.IniciarTransacao();
        // i / 1000 is the number of days back and i % 1000 the place within the day, 30 seconds
        // apart from 08:00. Coupon 2,500 falls two days ago at 12:10, and the last of a day at
        // 16:19:30, so no day spills into the next. The key is 25 fixed digits plus i + 1 padded
        // to 19, which makes 44 and keeps each one distinct.
        for (int i = 0; i < diasCarga * 1000; ++i)
            tx.Executar(QStringLiteral("insert into TB_CUPOM (ECF, DT_EMISSAO, SITUACAO, ENVIADO, SINCRONIZADO, "
                                       "DFE_MODELO, DFE_NUMERO, DFE_SERIE, DFE_CHAVE, DFE_NFCE_OFFLINE, DFE_PROTOCOLO, "
                                       "DFE_STATUS, DFE_XML, VL_TOTAL, NOME) values (7, :D, 'F', 'S', 'S', 65, :N, 1, "
                                       ":K, 'N', :P, 100, '<NFe/>', 25.90, 'CONSUMIDOR')"),
                        {{"D", QDateTime(hoje.addDays(-(i / 1000)), QTime(8, 0)).addSecs(i % 1000 * 30)},
                         {"N", i + 1},
                         {"K", QStringLiteral("4226121122233300018165001%1").arg(i + 1, 19, 10, QLatin1Char('0'))},
                         {"P", QStringLiteral("14226000%1").arg(i, 7, 10, QLatin1Char('0'))}});
        tx.Confirmar();
        std::printf("carga: %d cupons em %.1f s\n", diasCarga * 1000, double(carga.elapsed()) / 1000.0);
    }

    Manutencao::TContextoTelaManutencaoNFCe c;
    TConexao* x = &conexao;
    c.AbrirCupons = [x](int f, const QString& chave, const QDate& i, const QDate& fim) {
        return AbrirListaManutencaoNFCe(*x, f, i, fim, chave, 2);
    };
    c.BuscarVendaComercial = [x](int terminal, const QDateTime& emissao) {
        return BuscarVendaComercialDoCupom(*x, terminal, emissao);
    };
    c.ConsultarCalendario = [](int) { return TCalendarioFiscal{}; };
    c.CalcularPrazo = [](const TCalendarioFiscal& cal, const QString& xml, const QDateTime& agora) {
        return CalcularPrazoOfflineDaNFCe(cal, xml, agora);
    };
    Manutencao::TFrmNFCeManutencao tela(nullptr, c);
    tela.resize(1280, 800);
    tela.show();
    QTableWidget anterior(0, 8);
    anterior.resize(1280, 600);
    anterior.show();
    // Lets both windows handle their show events now, so that this work stays out of the first
    // timed round.
    QApplication::processEvents();

    int falhas = 0;
    for (const int d : dias) {
        tela.CbxTipoFiltro->setCurrentIndex(0);
        // Both ends count: d = 2 starts yesterday and ends today, which gives 2,000 rows.
        tela.edtDataInicial->setDate(hoje.addDays(1 - d));
        tela.edtDataFinal->setDate(hoje);
        tela.btnFiltrar->click();
        // The click only starts the reading. Events are pumped until the reading timer stops,
        // because rowCount and the marking must see the complete list.
        while (tela.TimerLeitura->isActive())
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        const int linhas = tela.GridNFCe->rowCount();
        std::vector<double> marcar, desmarcar, antes;
        // Each round ends with the window's rows unmarked, so the next one starts from the same
        // state.
        for (int r = 0; r < 3; ++r) {
            if (linhas <= antigoAte) {
                QElapsedTimer t;
                t.start();
                const int marcadas = MarcarComoAntes(anterior, tela.Cupons());
                // repaint draws at once, while update would leave the drawing to the event loop,
                // outside the measured time.
                anterior.viewport()->repaint();
                antes.push_back(double(t.nsecsElapsed()) / 1e6);
                if (marcadas != linhas) ++falhas;
            }
            QElapsedTimer t;
            t.start();
            // Emitting the header's signal stands for the mouse click. The first emission marks
            // all the rows and the second, below, unmarks them.
            tela.GridNFCe->horizontalHeader()->sectionClicked(0);
            tela.GridNFCe->viewport()->repaint();
            marcar.push_back(double(t.nsecsElapsed()) / 1e6);
            if (tela.LinhasMarcadas().size() != linhas) ++falhas;
            // Restarted after the check of the marks, so LinhasMarcadas is in neither time.
            t.restart();
            tela.GridNFCe->horizontalHeader()->sectionClicked(0);
            tela.GridNFCe->viewport()->repaint();
            desmarcar.push_back(double(t.nsecsElapsed()) / 1e6);
            if (!tela.LinhasMarcadas().isEmpty()) ++falhas;
        }
        std::printf("marcar todas, %d linhas:\n", linhas);
        if (!antes.empty()) std::printf("  %-26s %8.1f ms\n", "como antes (marcar):", Mediana(antes));
        // Milliseconds times 1,000 over the rows gives microseconds per row: 12 ms for 4,000 rows
        // is 3 us.
        std::printf("  %-26s %8.1f ms (%.2f us por linha); desmarcar %.1f ms\n", "atual (marcar):", Mediana(marcar),
                    Mediana(marcar) * 1000.0 / linhas, Mediana(desmarcar));
    }
    if (falhas) std::printf("%d marcacoes diferentes do esperado\n", falhas);
    // A wrong number of marks makes the process fail, so a fast but incomplete marking can't pass
    // as a good result.
    return falhas == 0 ? 0 : 1;
}
