// "Filtrar" of the NFC-e maintenance window over three months of a terminal
// with 30,000 coupons, on the embedded database, on the main thread as at the
// till: the click to the painted grid, to the last row read, and the longest
// time the window's event loop stood still meanwhile (the click included), for
// each filter kind asked. Two roads in interleaved rounds, medians of five:
// the list as it was read before (opened, counted and read in turns of at
// least 200 matching rows on the main thread, the offline queue's twin-key
// check walking the terminal's coupons) and the current one (a thread of its
// own reads ahead, the turns take what it has). Then the same period inside a
// year: "--antigos M" adds M coupons over the nine months before it (default
// 90,000: a table of 120,000; 0 skips it). At each size, the offline sender's
// pass over its whole queue, before and now. Last the plans as the server
// prepares them.
//
//   kestro_fiscal_maintenance_filtrar_bench [--cupons N] [--antigos M] [--filtros "0,8,9"] [--scripts PASTA]
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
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

// The queue rule's twin-key check as it was: the terminal first, so that the
// terminal's indexes joined the key's.
QString ComoAntes(QString sql) {
    const QString agora = QStringLiteral("QD.DFE_CHAVE = C.DFE_CHAVE and QD.ECF + 0 = C.ECF");
    if (!sql.contains(agora) && sql.contains(u"QD.")) std::printf("aviso: a condicao atual mudou de texto\n");
    return sql.replace(agora, QStringLiteral("QD.ECF = C.ECF and QD.DFE_CHAVE = C.DFE_CHAVE"));
}

// The list as it was read: a connection of its own, the first rows and the
// count in the click, the rest on the main thread as the window asked.
struct TLeituraAnterior {
    TConexao Conexao;
    TTransacao Transacao;
    TComando Comando;
    TResultado Cursor;
};

TListaManutencaoNFCe ListaAnterior(TConexao& conexao, int filtro, const QDate& inicial, const QDate& final_) {
    auto l = std::make_shared<TLeituraAnterior>(TConexao(conexao.Parametros()));
    l->Conexao.Abrir();
    l->Transacao = l->Conexao.IniciarTransacao({TIsolamento::Instantaneo, true, 0});
    const QList<TParametroNomeado> valores = {{QStringLiteral("DTINI"), QDateTime(inicial, QTime(0, 0))},
                                              {QStringLiteral("DTFIM"), QDateTime(final_.addDays(1), QTime(0, 0))},
                                              {QStringLiteral("AMB"), 2}};
    const auto preparar = [&](const QString& sql) {
        TComando c = l->Transacao.Preparar(ComoAntes(sql));
        const QStringList nomes = c.NomesParametros();
        for (const TParametroNomeado& v : valores)
            if (nomes.contains(v.first)) c.Definir(v.first, v.second);
        return c;
    };
    l->Comando = preparar(MontarConsultaManutencaoNFCe(filtro, false));
    l->Cursor = l->Comando.Abrir();
    const auto ler = [l](int maximo) {
        QList<TRegistro> linhas;
        while (linhas.size() < maximo && l->Cursor.Proximo())
            linhas << l->Cursor.Registro();
        if (linhas.size() < maximo) {
            l->Cursor.Fechar();
            l->Transacao.Confirmar();
            l->Conexao.Fechar();
        }
        return linhas;
    };
    QList<TRegistro> lidas = ler(101);
    if (lidas.size() <= 100) return TListaManutencaoNFCe(std::move(lidas));
    TComando contagem = preparar(MontarContagemManutencaoNFCe(filtro, false));
    contagem.Executar();
    const int quantidade = contagem.Retorno().Inteiro(0);
    return TListaManutencaoNFCe(quantidade, [ler, lidas = std::move(lidas)](int maximo) mutable {
        QList<TRegistro> parte = lidas.first(std::min<qsizetype>(maximo, lidas.size()));
        lidas.remove(0, parte.size());
        if (parte.size() < maximo) parte += ler(maximo - int(parte.size()));
        return parte;
    });
}

// The offline sender's listing as it was.
int ListarFilaAnterior(TConexao& conexao, const QString& apos, QString& ultima) {
    TTransacao tx = conexao.IniciarTransacao(TOpcoesTransacao::Leitura());
    TResultado r = tx.Consultar(
        QStringLiteral("select first 10 trim(cast(C.DT_EMISSAO as varchar(30))) as EXATA, C.DFE_XML, C.DFE_CHAVE, "
                       "C.DFE_STATUS_MSG, C.DFE_NUMERO, C.DFE_SERIE, C.ID_OPERADOR, C.DFE_STATUS, C.VL_TOTAL from "
                       "TB_CUPOM C where C.ECF = :T and C.DT_EMISSAO > cast(cast(:APOS as varchar(30)) as timestamp) "
                       "and ") +
            ComoAntes(CondicaoFilaOfflineLegada()) + QStringLiteral(" order by C.DT_EMISSAO"),
        {{"T", 7}, {"APOS", apos.isEmpty() ? InicioFilaOfflineLegada : apos}, {"AMB", 2}});
    int n = 0;
    while (r.Proximo()) {
        ultima = r.Texto("EXATA");
        ++n;
    }
    tx.Confirmar();
    return n;
}

double Mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int cupons = 30000, antigos = 90000;
    QList<int> filtros = {0, 8, 9};
    QString scripts = QStringLiteral(KESTRO_SCRIPTS_PADRAO);
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--cupons")
            cupons = args[++i].toInt();
        else if (args[i] == u"--antigos")
            antigos = args[++i].toInt();
        else if (args[i] == u"--filtros" || args[i] == u"--filtro") {
            filtros.clear();
            for (const QString& f : args[++i].split(u','))
                filtros << f.toInt();
        } else if (args[i] == u"--scripts")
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
    // one in fifty still unsent (in the offline queue); the older ones over
    // the nine months before.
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

    TConexao* x = conexao.get();
    const auto contexto = [&](bool anterior) {
        Manutencao::TContextoTelaManutencaoNFCe c;
        c.AbrirCupons = [x, anterior](int f, const QString& chave, const QDate& i, const QDate& fim) {
            return anterior ? ListaAnterior(*x, f, i, fim) : AbrirListaManutencaoNFCe(*x, f, i, fim, chave, 2);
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

    // The event loop's pulse: the longest gap between two of its turns.
    QElapsedTimer pulso;
    double maiorParada = 0;
    QTimer batida;
    batida.setInterval(1);
    QObject::connect(&batida, &QTimer::timeout, [&] {
        maiorParada = std::max(maiorParada, double(pulso.nsecsElapsed()) / 1e6);
        pulso.restart();
    });

    const auto medir = [&](int filtro, const char* rotulo) {
        struct TTempos {
            std::vector<double> Pintada, Todas, Parada;
        } tempos[2];
        int linhas[2] = {0, 0};
        for (int r = 0; r < 5; ++r)
            for (int k = 0; k < 2; ++k) {
                Manutencao::TFrmNFCeManutencao& tela = k == 0 ? antes : agora;
                tela.CbxTipoFiltro->setCurrentIndex(filtro);
                tela.edtDataInicial->setDate(hoje.addMonths(-3).addDays(1));
                tela.edtDataFinal->setDate(hoje);
                QApplication::processEvents();
                QElapsedTimer t;
                t.start();
                maiorParada = 0;
                pulso.start();
                batida.start();
                tela.btnFiltrar->click();
                tela.GridNFCe->viewport()->repaint();
                tempos[k].Pintada.push_back(double(t.nsecsElapsed()) / 1e6);
                while (tela.TimerLeitura->isActive())
                    QApplication::processEvents(QEventLoop::AllEvents, 5);
                tempos[k].Todas.push_back(double(t.nsecsElapsed()) / 1e6);
                batida.stop();
                maiorParada = std::max(maiorParada, double(pulso.nsecsElapsed()) / 1e6);
                tempos[k].Parada.push_back(maiorParada);
                linhas[k] = int(tela.Cupons().size());
            }
        std::printf("Filtrar (tipo %d, tres meses, %s): %d linhas (antes %d)\n", filtro, rotulo, linhas[1], linhas[0]);
        for (int k = 0; k < 2; ++k)
            std::printf("  %-10s clique -> grade pintada %5.0f ms, -> todas as linhas lidas %5.0f ms, maior parada "
                        "%5.0f ms\n",
                        k == 0 ? "antes:" : "agora:", Mediana(tempos[k].Pintada), Mediana(tempos[k].Todas),
                        Mediana(tempos[k].Parada));
        return Mediana(tempos[1].Todas);
    };
    // The offline sender walks its queue ten coupons at a time until a call gives none.
    const auto passarFila = [&](const char* rotulo) {
        std::vector<double> tempos[2];
        int listados[2] = {0, 0}, chamadas = 0;
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 2; ++k) {
                QElapsedTimer t;
                t.start();
                QString cursor;
                int n = 0, lote = 0;
                chamadas = 0;
                do {
                    ++chamadas;
                    if (k == 0) {
                        lote = ListarFilaAnterior(*conexao, cursor, cursor);
                    } else {
                        const QList<TCupomOfflineLegado> l = ListarFilaOfflineLegada(*conexao, 7, cursor, 2);
                        lote = int(l.size());
                        if (lote) cursor = l.back().EmissaoExata;
                    }
                    n += lote;
                } while (lote > 0);
                tempos[k].push_back(double(t.nsecsElapsed()) / 1e6);
                listados[k] = n;
            }
        std::printf("fila offline (%s): a passada inteira, %d cupons (antes %d) em %d chamadas: antes %.0f ms (%.2f "
                    "ms por chamada), agora %.0f ms (%.2f ms por chamada)\n",
                    rotulo, listados[1], listados[0], chamadas, Mediana(tempos[0]), Mediana(tempos[0]) / chamadas,
                    Mediana(tempos[1]), Mediana(tempos[1]) / chamadas);
    };

    QList<double> so;
    for (const int f : filtros)
        so << medir(f, "so o periodo");
    passarFila("so o periodo");
    if (antigos > 0) {
        carregar(cupons, cupons + antigos, false);
        for (int i = 0; i < filtros.size(); ++i) {
            const double ano = medir(filtros[i], "dentro do ano");
            std::printf("todas as linhas lidas dentro do ano / so o periodo (tipo %d): %.2f\n", filtros[i],
                        ano / so[i]);
        }
        passarFila("dentro do ano");
    }

    // The plans, with the statements prepared by the server's own tool.
    conexao.reset();
    QString sql;
    for (const int f : filtros)
        sql += MontarContagemManutencaoNFCe(f, false) + QStringLiteral(";\n") + MontarConsultaManutencaoNFCe(f, false) +
               QStringLiteral(";\n");
    sql.replace(QRegularExpression(QStringLiteral(":[A-Z]+")), QStringLiteral("?"));
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), p.Banco});
    isql.waitForStarted();
    isql.write(("SET PLANONLY ON;\n" + sql).toUtf8());
    isql.closeWriteChannel();
    isql.waitForFinished(60000);
    std::printf("%s%s\n", isql.readAllStandardOutput().constData(), isql.readAllStandardError().constData());
    return 0;
}
