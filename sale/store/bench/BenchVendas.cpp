// Throughput of the sale store on the embedded database: opens, fills with
// 20 items, pays in cash and concludes (NFC-e, taxes deferred until the
// conclusion) N sales through the command service, and reports the median
// and the 99th percentile time per command kind and per sale.
//
//   kestro_sale_store_bench [--vendas N] [--sem-escrita-sincrona] [--scripts PASTA]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "foundation/database/Conexao.h"
#include "foundation/database/ScriptSql.h"
#include "foundation/database/Transacao.h"
#include "sale/ServicoVendas.h"
#include "sale/Valores.h"
#include "sale/store/ArmazenamentoVendaFireDAC.h"
#include "sale/store/EstoqueVenda.h"
#include "sale/store/TributosCupom.h"

using namespace Kestro;
using namespace Kestro::BancoDados;
using namespace Kestro::PDV::Vendas;

namespace {

constexpr int Terminal = 1;
constexpr int Itens = 20;

// ICMS at 18 % on the item total, as a stand-in for the NFC-e item assembly.
TTributosItemCupom Tributos(const TItemVenda& item, const QDateTime&, bool, bool) {
    TTributosItemCupom t;
    t.CFOP = QStringLiteral("5102");
    t.ICMSOrigem = QStringLiteral("0");
    t.ICMSCST = QStringLiteral("00");
    t.ICMSBase = item.Total();
    t.ICMSAliquota = Currency::FromInt(18);
    const auto q = MultiplicarDividir(item.Total().Raw(), 18, 100);
    t.ICMSValor = Currency::FromRaw(q.Quociente - q.Quociente % 100);
    t.PISCST = t.COFINSCST = QStringLiteral("07");
    return t;
}

void Preparar(TConexao& c, const QString& scripts) {
    const QDir dir(scripts);
    std::vector<TScriptSql> lista;
    QStringList nomes = dir.entryList({QStringLiteral("UP*.SQL")}, QDir::Files);
    nomes.sort(Qt::CaseInsensitive);
    for (const QString& n : nomes) lista.push_back({n, LerArquivoScript(dir.filePath(n))});
    TExecutorScript(TOpcoesScript{}).Executar(c, lista).ExigirSucesso();
    TTransacao tx = c.IniciarTransacao();
    tx.Executar(QStringLiteral("insert into TB_ECF (ECF_ID, TIPO) values (1, 'NFCE')"));
    tx.Executar(
        QStringLiteral("insert into TB_ECF_MOVIMENTO (ID_MOVIMENTO, DIA_ABERTO, DATA_ATUAL) values "
                       "(1, 'S', CURRENT_DATE)"));
    tx.Executar(
        QStringLiteral("insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO) values (1, 'DINHEIRO', 1)"));
    for (int p = 1; p <= Itens; ++p)
        tx.Executar(QStringLiteral("insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, UNIDADE, VL_UNITARIO, QT_ESTOQUE) "
                                   "values (:P, 'Produto', 'UN', 1, 1000000)"),
                    {{"P", p}});
    tx.Confirmar();
}

struct TAmostras {
    std::vector<double> Ms;
    void Somar(double ms) { Ms.push_back(ms); }
    double Percentil(double p) {
        std::sort(Ms.begin(), Ms.end());
        const size_t i = std::min(Ms.size() - 1, size_t(p * double(Ms.size() - 1) + 0.5));
        return Ms[i];
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int vendas = 1000;
    bool sincrona = true;
    QString scripts = QStringLiteral(KESTRO_SCRIPTS_PADRAO);
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--vendas" && i + 1 < args.size())
            vendas = args[++i].toInt();
        else if (args[i] == u"--sem-escrita-sincrona")
            sincrona = false;
        else if (args[i] == u"--scripts" && i + 1 < args.size())
            scripts = args[++i];
    }

    QTemporaryDir pasta;
    TParametrosConexao p;
    p.Banco = pasta.filePath(QStringLiteral("bench.fdb"));
    TOpcoesCriacaoBanco criacao;
    criacao.EscritaSincrona = sincrona;
    TConexao::CriarBanco(p, criacao);
    auto conexao = std::make_shared<TConexao>(p);
    conexao->Abrir();
    Preparar(*conexao, scripts);

    auto projecao = std::make_shared<TProjecaoEstoqueVenda>(
        std::make_shared<TProjecaoTributosCupom>([] { return true; }, Tributos));
    // One sale every 30 s of the terminal's clock, as at a real checkout: a
    // faster pace would only measure the walk over emission seconds taken.
    QDateTime relogio = QDateTime(QDate::currentDate(), QTime(8, 0));
    TServicoVendas servico(
        std::make_shared<TArmazenamentoVendaFireDAC>(conexao, TValidarNovaVenda{}, nullptr, projecao),
        [&relogio] { return relogio; });

    QMap<QString, TAmostras> porComando;
    TAmostras todos, porVenda;
    QElapsedTimer total;
    total.start();
    for (int v = 0; v < vendas; ++v) {
        const QString id = QStringLiteral("V%1").arg(v);
        relogio = relogio.addSecs(30);
        QElapsedTimer relogioVenda;
        relogioVenda.start();
        const auto medir = [&](const char* nome, const auto& comando) {
            QElapsedTimer r;
            r.start();
            comando();
            const double ms = double(r.nsecsElapsed()) / 1e6;
            porComando[QString::fromLatin1(nome)].Somar(ms);
            todos.Somar(ms);
        };
        medir("Abrir", [&] { servico.Abrir(id, id, Terminal, 7, 1); });
        for (int i = 1; i <= Itens; ++i) {
            TItemVenda item;
            item.ID = QStringLiteral("%1-%2").arg(id).arg(i);
            item.IDProduto = i;
            item.Codigo = QStringLiteral("78900000%1").arg(i, 2, 10, QChar(u'0'));
            item.Descricao = QStringLiteral("Produto %1").arg(i);
            item.Unidade = QStringLiteral("UN");
            item.Quantidade = Currency::FromInt(1);
            item.Unitario = Currency::FromInt(i);
            item.AliquotaTipo = QStringLiteral("T");
            item.DadosFiscais = QStringLiteral("{}");
            medir("AdicionarItem", [&] { servico.AdicionarItem(id, item.ID, item); });
        }
        medir("IniciarPagamentos", [&] { servico.IniciarPagamentos(id, id + "-INI"); });
        TPagamentoVenda pg;
        pg.ID = id + "-PG";
        pg.ChaveComando = id + "-PG";
        pg.IDFinalizadora = 1;
        pg.Valor = Currency::FromInt(250);
        medir("CriarPagamento", [&] { servico.CriarPagamento(id, id + "-CRIAR", pg); });
        medir("IniciarProcessamento", [&] { servico.IniciarProcessamentoPagamento(id, id + "-PROC", pg.ID); });
        medir("AtualizarPagamento", [&] {
            servico.AtualizarPagamento(id, id + "-APROVA", pg.ID, TEstadoPagamento::epAprovado, QString(), QString());
        });
        medir("Concluir", [&] { servico.Concluir(id, id + "-FIM", false); });
        porVenda.Somar(double(relogioVenda.nsecsElapsed()) / 1e6);
    }

    std::printf("%d vendas de %d itens (%s), %.1f s no total\n", vendas, Itens,
                sincrona ? "escrita sincrona" : "sem escrita sincrona", double(total.elapsed()) / 1000.0);
    std::printf("%-22s %10s %10s %8s\n", "comando", "mediana ms", "p99 ms", "amostras");
    for (auto it = porComando.begin(); it != porComando.end(); ++it)
        std::printf("%-22s %10.2f %10.2f %8zu\n", qPrintable(it.key()), it->Percentil(0.5), it->Percentil(0.99),
                    it->Ms.size());
    std::printf("%-22s %10.2f %10.2f %8zu\n", "(todos os comandos)", todos.Percentil(0.5), todos.Percentil(0.99),
                todos.Ms.size());
    std::printf("%-22s %10.2f %10.2f %8zu\n", "(venda inteira)", porVenda.Percentil(0.5), porVenda.Percentil(0.99),
                porVenda.Ms.size());
    conexao->Fechar();
    return 0;
}
