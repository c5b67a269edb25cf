// "Filtrar" of the NFC-e maintenance window over three months of a terminal
// with 30,000 coupons, on the embedded database, on the main thread as at the
// till: the click to the painted grid, and to the last row read, the list
// read as the window shows it against the whole list read at the click
// (interleaved rounds, medians of five). Then the same period inside a year:
// "--antigos M" adds M coupons over the nine months before it (default
// 90,000: a table of 120,000; 0 skips it).
// Last the query alone and the plans as the server prepares them.
//
//   kestro_fiscal_maintenance_filtrar_bench [--cupons N] [--antigos M] [--filtro K] [--scripts PASTA]
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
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

void Migrar(TConexao& c, const QString& scripts) {
    TExecutorScript(TOpcoesScript{}).Executar(c, LerScriptsAtualizacao(scripts)).ExigirSucesso();
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int cupons = 30000, antigos = 90000, filtro = 0;
    QString scripts = QStringLiteral(KESTRO_SCRIPTS_PADRAO);
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--cupons")
            cupons = args[++i].toInt();
        else if (args[i] == u"--antigos")
            antigos = args[++i].toInt();
        else if (args[i] == u"--filtro")
            filtro = args[++i].toInt();
        else if (args[i] == u"--scripts")
            scripts = args[++i];
    }

    QTemporaryDir pasta;
    TParametrosConexao p;
    p.Banco = pasta.filePath(QStringLiteral("bench.fdb"));
    TConexao::CriarBanco(p, TOpcoesCriacaoBanco{});
    auto conexao = std::make_unique<TConexao>(p);
    conexao->Abrir();
    Migrar(*conexao, scripts);

    // The terminal's coupons over 90 days, newest today; one in ten offline,
    // one in fifty still unsent; the older ones over the nine months before.
    const QDate hoje = QDate::currentDate();
    const auto carregar = [&](int de, int ate, bool periodo) {
        QElapsedTimer carga;
        carga.start();
        TTransacao tx = conexao->IniciarTransacao();
        for (int i = de; i < ate; ++i) {
            const QDateTime emissao =
                periodo ? QDateTime(hoje.addDays(-(i % 90)), QTime(8, 0)).addSecs((i / 90) * 20 % 36000)
                        : QDateTime(hoje.addDays(-95 - (i % 270)), QTime(8, 0)).addSecs((i / 270) * 20 % 36000);
            const bool offline = i % 10 == 0;
            const bool enviada = i % 50 != 0;
            tx.Executar(
                QStringLiteral("insert into TB_CUPOM (ECF, DT_EMISSAO, SITUACAO, ENVIADO, SINCRONIZADO, "
                               "DFE_MODELO, DFE_NUMERO, DFE_SERIE, DFE_CHAVE, DFE_NFCE_OFFLINE, DFE_PROTOCOLO, "
                               "DFE_STATUS, DFE_XML, VL_TOTAL, NOME) values (7, :D, 'F', 'S', 'S', 65, :N, 1, "
                               ":K, :O, :P, :S, '<NFe/>', 25.90, 'CONSUMIDOR')"),
                {{"D", emissao},
                 {"N", i + 1},
                 {"K", QStringLiteral("4226121122233300018165001%1").arg(i + 1, 19, 10, QLatin1Char('0'))},
                 {"O", offline ? QStringLiteral("S") : QStringLiteral("N")},
                 {"P", enviada ? TValor(QStringLiteral("14226000%1").arg(i, 7, 10, QLatin1Char('0'))) : TValor()},
                 {"S", enviada ? 100 : 0}});
        }
        tx.Confirmar();
        std::printf("carga: %d cupons em %.1f s\n", ate - de, double(carga.elapsed()) / 1000.0);
    };
    carregar(0, cupons, true);

    // The window of each road: the list read as shown, or whole at the click (as before).
    TConexao* x = conexao.get();
    const auto contexto = [&](bool inteira) {
        Manutencao::TContextoTelaManutencaoNFCe c;
        c.AbrirCupons = [x, inteira](int f, const QString& chave, const QDate& i, const QDate& fim) {
            return inteira ? TListaManutencaoNFCe(ConsultarManutencaoNFCe(*x, f, i, fim, chave, 2))
                           : AbrirListaManutencaoNFCe(*x, f, i, fim, chave, 2);
        };
        c.BuscarVendaComercial = [x](int terminal, const QDateTime& emissao) {
            return BuscarVendaComercialDoCupom(*x, terminal, emissao);
        };
        c.LerXMLCupom = [x](int terminal, const QDateTime& emissao) { return LerXMLCupomLegado(*x, terminal, emissao); };
        c.ConsultarCalendario = [](int) { return TCalendarioFiscal{}; };
        c.CalcularPrazo = [](const TCalendarioFiscal& cal, const QString& xml, const QDateTime& agora) {
            return CalcularPrazoOfflineDaNFCe(cal, xml, agora);
        };
        return c;
    };
    Manutencao::TFrmNFCeManutencao antes(nullptr, contexto(true));
    Manutencao::TFrmNFCeManutencao agora(nullptr, contexto(false));
    for (auto* tela : {&antes, &agora}) {
        tela->resize(1280, 800);
        tela->show();
    }
    QApplication::processEvents();

    const auto medir = [&](const char* rotulo) {
        struct TTempos {
            std::vector<double> Pintada, Todas;
        } tempos[2];
        int linhas = 0;
        for (int r = 0; r < 5; ++r)
            for (int k = 0; k < 2; ++k) {
                Manutencao::TFrmNFCeManutencao& tela = k == 0 ? antes : agora;
                tela.CbxTipoFiltro->setCurrentIndex(filtro);
                tela.edtDataInicial->setDate(hoje.addMonths(-3).addDays(1));
                tela.edtDataFinal->setDate(hoje);
                QElapsedTimer t;
                t.start();
                tela.btnFiltrar->click();
                tela.GridNFCe->viewport()->repaint();
                tempos[k].Pintada.push_back(double(t.nsecsElapsed()) / 1e6);
                while (tela.TimerLeitura->isActive())
                    QApplication::processEvents(QEventLoop::AllEvents, 50);
                tempos[k].Todas.push_back(double(t.nsecsElapsed()) / 1e6);
                linhas = tela.GridNFCe->rowCount();
            }
        const auto mediana = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        std::printf("Filtrar (tipo %d, tres meses, %s): %d linhas\n", filtro, rotulo, linhas);
        for (int k = 0; k < 2; ++k)
            std::printf("  %-28s clique -> grade pintada %5.0f ms, -> todas as linhas lidas %5.0f ms\n",
                        k == 0 ? "lista inteira no clique:" : "lista lida ao mostrar:", mediana(tempos[k].Pintada),
                        mediana(tempos[k].Todas));
        return mediana(tempos[1].Pintada);
    };
    const double so = medir("so o periodo");
    if (antigos > 0) {
        carregar(cupons, cupons + antigos, false);
        const double ano = medir("dentro do ano");
        std::printf("grade pintada dentro do ano / so o periodo: %.2f\n", ano / so);
    }

    // What the click waits for in the data layer: the list's own connection,
    // its first rows and its count, then the first screenful handed out.
    std::vector<double> abertura, primeiras;
    for (int r = 0; r < 5; ++r) {
        QElapsedTimer t;
        t.start();
        TListaManutencaoNFCe lista =
            AbrirListaManutencaoNFCe(*conexao, filtro, hoje.addMonths(-3).addDays(1), hoje, {}, 2);
        abertura.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        (void)lista.Proximas(80);
        primeiras.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::vector<double> ligacao, contagem;
    for (int r = 0; r < 5; ++r) {
        QElapsedTimer t;
        t.start();
        TConexao propria(conexao->Parametros());
        propria.Abrir();
        ligacao.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        TTransacao tx = propria.IniciarTransacao({TIsolamento::Instantaneo, true, 0});
        const QString sql = MontarContagemManutencaoNFCe(filtro, false);
        const QDateTime inicio(hoje.addMonths(-3).addDays(1), QTime(0, 0)), fim(hoje.addDays(1), QTime(0, 0));
        if (sql.contains(u":AMB"))
            (void)tx.ConsultarValor(sql, {{"DTINI", inicio}, {"DTFIM", fim}, {"AMB", 2}});
        else
            (void)tx.ConsultarValor(sql, {{"DTINI", inicio}, {"DTFIM", fim}});
        contagem.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ligacao.begin(), ligacao.end());
    std::sort(contagem.begin(), contagem.end());
    std::sort(abertura.begin(), abertura.end());
    std::sort(primeiras.begin(), primeiras.end());
    std::printf("abrir a lista (conexao propria, primeiras linhas, contagem): mediana %.0f ms; as 80 da grade: "
                "%.0f ms\n",
                abertura[2], primeiras[2]);
    std::printf("dela: a conexao propria %.1f ms, a contagem %.1f ms\n", ligacao[2], contagem[2]);
    int linhas = 0;
    std::vector<double> consulta;
    for (int r = 0; r < 5; ++r) {
        QElapsedTimer t;
        t.start();
        linhas = int(ConsultarManutencaoNFCe(*conexao, filtro, hoje.addMonths(-3).addDays(1), hoje, {}, 2).size());
        consulta.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(consulta.begin(), consulta.end());
    std::printf("so a consulta: %d linhas, mediana %.0f ms (min %.0f, max %.0f)\n", linhas, consulta[2],
                consulta.front(), consulta.back());

    // The plan, with the statement prepared by the server's own tool.
    conexao.reset();
    QString sql = MontarContagemManutencaoNFCe(filtro, false) + QStringLiteral(";\n") +
                  MontarConsultaManutencaoNFCe(filtro, false);
    sql.replace(QRegularExpression(QStringLiteral(":[A-Z]+")), QStringLiteral("?"));
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), p.Banco});
    isql.waitForStarted();
    isql.write(("SET PLANONLY ON;\n" + sql + ";\n").toUtf8());
    isql.closeWriteChannel();
    isql.waitForFinished(60000);
    std::printf("%s%s\n", isql.readAllStandardOutput().constData(), isql.readAllStandardError().constData());
    return 0;
}
