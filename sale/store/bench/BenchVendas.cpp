// Cost of the sale store on the embedded database, through the command
// service with the composition's projection chain (NFC-e, taxes deferred
// until the conclusion):
//  1. N sales of 20 items (open, items, cash payment, conclusion): median and
//     99th percentile per command kind and per sale;
//  2. M sales of 200 items: the cost of registering the item at positions 1,
//     2, 20, 100 and 200, of every item registration, and of the whole sale;
//  3. one more sale of 20 and one of 200 items measured command by command:
//     statements run, pages written (the process's bytes written around the
//     command alone) and pages fetched (the store attachment's monitoring
//     counter, read between commands).
//
//   kestro_sale_store_bench [--vendas N] [--vendas-grandes M] [--itens-grandes K]
//                           [--sem-escrita-sincrona] [--tributos-imediatos] [--scripts PASTA]
//
// --tributos-imediatos projects the item taxes on every command, as a
// terminal in NFC-e mode that may not defer them does.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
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
constexpr int ItensVendaPequena = 20;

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

void Preparar(TConexao& c, const QString& scripts, int produtos) {
    TExecutorScript(TOpcoesScript{}).Executar(c, LerScriptsAtualizacao(scripts)).ExigirSucesso();
    TTransacao tx = c.IniciarTransacao();
    tx.Executar(QStringLiteral("insert into TB_ECF (ECF_ID, TIPO) values (1, 'NFCE')"));
    tx.Executar(
        QStringLiteral("insert into TB_ECF_MOVIMENTO (ID_MOVIMENTO, DIA_ABERTO, DATA_ATUAL) values "
                       "(1, 'S', CURRENT_DATE)"));
    tx.Executar(
        QStringLiteral("insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO) values (1, 'DINHEIRO', 1)"));
    for (int p = 1; p <= produtos; ++p)
        tx.Executar(QStringLiteral("insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, UNIDADE, VL_UNITARIO, QT_ESTOQUE) "
                                   "values (:P, 'Produto', 'UN', 1, 1000000)"),
                    {{"P", p}});
    tx.Confirmar();
}

struct TAmostras {
    std::vector<double> Ms;
    void Somar(double ms) { Ms.push_back(ms); }
    double Percentil(double p) {
        if (Ms.empty()) return 0;
        std::sort(Ms.begin(), Ms.end());
        const size_t i = std::min(Ms.size() - 1, size_t(std::lround(p * double(Ms.size() - 1))));
        return Ms[i];
    }
};

void Linha(const QString& nome, TAmostras& a) {
    std::printf("%-22s %10.2f %10.2f %8zu\n", qPrintable(nome), a.Percentil(0.5), a.Percentil(0.99), a.Ms.size());
}

void Cabecalho(const char* titulo) {
    std::printf("\n%s\n%-22s %10s %10s %8s\n", titulo, "comando", "mediana ms", "p99 ms", "amostras");
}

TItemVenda ItemBench(const QString& venda, int posicao, int produto) {
    TItemVenda item;
    item.ID = QStringLiteral("%1-%2").arg(venda).arg(posicao);
    item.IDProduto = produto;
    item.Codigo = QStringLiteral("7890000%1").arg(produto, 3, 10, QChar(u'0'));
    item.Descricao = QStringLiteral("Produto %1").arg(produto);
    item.Unidade = QStringLiteral("UN");
    item.Quantidade = Currency::FromInt(1);
    item.Unitario = Currency::FromInt(1 + posicao % 20);
    item.AliquotaTipo = QStringLiteral("T");
    item.DadosFiscais = QStringLiteral("{}");
    return item;
}

// Pages written and fetched: the bytes the process wrote, in pages (the
// embedded engine writes whole pages; nothing else writes meanwhile but the
// few bytes its threads signal each other with) and the fetch counter of the
// store's attachment in the monitoring tables, read in a transaction of its
// own on a second connection, outside the measured command.
struct TPaginas {
    int64_t Escritas = 0;
    int64_t Lidas = 0;
};

int64_t BytesEscritos() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& linha : io.readAll().split('\n'))
        if (linha.startsWith("wchar:")) return linha.mid(6).trimmed().toLongLong();
    return 0;
}

int64_t Paginas(int64_t bytes) { return (bytes + 4096) / 8192; }

int64_t Anexo(TConexao& conexao) {
    TTransacao tx = conexao.IniciarTransacao(TOpcoesTransacao::Leitura());
    const int64_t id = tx.ConsultarValor(QStringLiteral("select CURRENT_CONNECTION from RDB$DATABASE")).ComoInteiro64();
    tx.Confirmar();
    return id;
}

TPaginas LerPaginas(TConexao& monitor, int64_t anexo) {
    TTransacao tx = monitor.IniciarTransacao(TOpcoesTransacao::Leitura());
    const auto r = tx.ConsultarRegistro(
        QStringLiteral("select S.MON$PAGE_FETCHES from MON$ATTACHMENTS A join MON$IO_STATS S "
                       "on S.MON$STAT_ID = A.MON$STAT_ID where A.MON$ATTACHMENT_ID = :A"),
        {{"A", anexo}});
    tx.Confirmar();
    return {BytesEscritos(), r ? r->Inteiro64("MON$PAGE_FETCHES") : 0};
}

// One sale: open, `itens` items, a cash payment of `pago`, conclusion. Every
// command goes through `medir` with its kind and the item position (0 for
// the other commands).
using TMedir = std::function<void(const char* nome, int posicao, const std::function<void()>& comando)>;

void Vender(TServicoVendas& servico, const QString& id, int itens, Currency pago, const TMedir& medir) {
    medir("Abrir", 0, [&] { servico.Abrir(id, id, Terminal, 7, 1); });
    for (int i = 1; i <= itens; ++i) {
        const TItemVenda item = ItemBench(id, i, i);
        medir("AdicionarItem", i, [&] { servico.AdicionarItem(id, item.ID, item); });
    }
    medir("IniciarPagamentos", 0, [&] { servico.IniciarPagamentos(id, id + "-INI"); });
    TPagamentoVenda pg;
    pg.ID = id + "-PG";
    pg.ChaveComando = id + "-PG";
    pg.IDFinalizadora = 1;
    pg.Valor = pago;
    medir("CriarPagamento", 0, [&] { servico.CriarPagamento(id, id + "-CRIAR", pg); });
    medir("IniciarProcessamento", 0, [&] { servico.IniciarProcessamentoPagamento(id, id + "-PROC", pg.ID); });
    medir("AtualizarPagamento", 0, [&] {
        servico.AtualizarPagamento(id, id + "-APROVA", pg.ID, TEstadoPagamento::epAprovado, QString(), QString());
    });
    medir("Concluir", 0, [&] { servico.Concluir(id, id + "-FIM", false); });
}

double Medir(const std::function<void()>& comando) {
    QElapsedTimer r;
    r.start();
    comando();
    return double(r.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int vendas = 200;
    int vendasGrandes = 20;
    int itensGrandes = 200;
    bool sincrona = true;
    bool adiarTributos = true;
    QString scripts = QStringLiteral(KESTRO_SCRIPTS_PADRAO);
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--vendas" && i + 1 < args.size())
            vendas = args[++i].toInt();
        else if (args[i] == u"--vendas-grandes" && i + 1 < args.size())
            vendasGrandes = args[++i].toInt();
        else if (args[i] == u"--itens-grandes" && i + 1 < args.size())
            itensGrandes = std::max(2, args[++i].toInt());
        else if (args[i] == u"--sem-escrita-sincrona")
            sincrona = false;
        else if (args[i] == u"--tributos-imediatos")
            adiarTributos = false;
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
    Preparar(*conexao, scripts, std::max(itensGrandes, ItensVendaPequena));
    TConexao monitor(p);
    monitor.Abrir();

    auto projecao = std::make_shared<TProjecaoEstoqueVenda>(
        std::make_shared<TProjecaoTributosCupom>([adiarTributos] { return adiarTributos; }, Tributos));
    // One sale every 30 s of the terminal's clock, as at a real checkout: a
    // faster pace would only measure the walk over emission seconds taken.
    QDateTime relogio = QDateTime(QDate::currentDate(), QTime(8, 0));
    auto armazenamento = std::make_shared<TArmazenamentoVendaFireDAC>(conexao, TValidarNovaVenda{}, nullptr, projecao);
    TServicoVendas servico(armazenamento, [&relogio] { return relogio; });
    std::printf("escrita sincrona: %s; tributos %s\n", sincrona ? "sim" : "nao",
                adiarTributos ? "adiados ate a conclusao" : "projetados a cada comando");

    // 1. Sales of 20 items.
    QMap<QString, TAmostras> porComando;
    TAmostras todos, porVenda;
    QElapsedTimer total;
    total.start();
    for (int v = 0; v < vendas; ++v) {
        relogio = relogio.addSecs(30);
        const double ms = Medir([&] {
            Vender(servico, QStringLiteral("V%1").arg(v), ItensVendaPequena, Currency::FromInt(250),
                   [&](const char* nome, int, const std::function<void()>& comando) {
                       const double t = Medir(comando);
                       porComando[QString::fromLatin1(nome)].Somar(t);
                       todos.Somar(t);
                   });
        });
        porVenda.Somar(ms);
    }
    Cabecalho(qPrintable(QStringLiteral("%1 vendas de %2 itens, %3 s no total")
                             .arg(vendas)
                             .arg(ItensVendaPequena)
                             .arg(double(total.elapsed()) / 1000.0, 0, 'f', 1)));
    for (auto it = porComando.begin(); it != porComando.end(); ++it) Linha(it.key(), *it);
    Linha(QStringLiteral("(todos os comandos)"), todos);
    Linha(QStringLiteral("(venda inteira)"), porVenda);

    // 2. Sales of 200 items: the cost by item position.
    const QList<int> posicoes = [&] {
        QList<int> l;
        for (int p : {1, 2, 20, 100, 200})
            if (p <= itensGrandes) l.append(p);
        if (!l.contains(itensGrandes)) l.append(itensGrandes);
        return l;
    }();
    QMap<int, TAmostras> porPosicao;
    TAmostras itens, concluir, vendaGrande;
    for (int v = 0; v < vendasGrandes; ++v) {
        relogio = relogio.addSecs(30);
        const double ms = Medir([&] {
            Vender(servico, QStringLiteral("G%1").arg(v), itensGrandes, Currency::FromInt(100000),
                   [&](const char* nome, int posicao, const std::function<void()>& comando) {
                       const double t = Medir(comando);
                       if (posicao > 0) {
                           itens.Somar(t);
                           if (posicoes.contains(posicao)) porPosicao[posicao].Somar(t);
                       } else if (qstrcmp(nome, "Concluir") == 0) {
                           concluir.Somar(t);
                       }
                   });
        });
        vendaGrande.Somar(ms);
    }
    Cabecalho(qPrintable(QStringLiteral("%1 vendas de %2 itens").arg(vendasGrandes).arg(itensGrandes)));
    for (auto it = porPosicao.begin(); it != porPosicao.end(); ++it)
        Linha(QStringLiteral("item %1").arg(it.key()), *it);
    Linha(QStringLiteral("(todos os itens)"), itens);
    Linha(QStringLiteral("Concluir"), concluir);
    Linha(QStringLiteral("(venda inteira)"), vendaGrande);

    // 3. Two more sales of each size, command by command: statements and
    // pages written (the bytes written around the command alone) in the
    // first, pages fetched in the second. The monitoring read starts and ends
    // a transaction of its own, whose header and TIP pages the next commit of
    // the engine would write: it is kept out of the sale whose writes count.
    const int64_t anexo = Anexo(*conexao);
    for (const int itensVenda : {ItensVendaPequena, itensGrandes}) {
        int64_t escritasItens = 0, escritasVenda = 0, comandosVenda = 0;
        const auto rotulo = [&](const char* nome, int posicao) -> QString {
            if (posicao > 0 && !(posicao <= 2 || posicao == itensVenda || posicoes.contains(posicao))) return {};
            return posicao > 0 ? QStringLiteral("item %1").arg(posicao) : QString::fromLatin1(nome);
        };
        std::printf("\ncusto por comando (venda de %d itens)\n%-22s %10s %10s\n", itensVenda, "comando", "comandos",
                    "pag.escr.");
        relogio = relogio.addSecs(30);
        const QString id = QStringLiteral("M%1").arg(itensVenda);
        Vender(servico, id, itensVenda, Currency::FromInt(100000),
               [&](const char* nome, int posicao, const std::function<void()>& comando) {
                   const int64_t antes = armazenamento->ComandosExecutados();
                   const int64_t bytes0 = BytesEscritos();
                   comando();
                   const int64_t escritas = Paginas(BytesEscritos() - bytes0);
                   escritasVenda += escritas;
                   ++comandosVenda;
                   if (posicao > 0) escritasItens += escritas;
                   const QString r = rotulo(nome, posicao);
                   if (r.isEmpty()) return;
                   std::printf("%-22s %10lld %10lld\n", qPrintable(r),
                               static_cast<long long>(armazenamento->ComandosExecutados() - antes),
                               static_cast<long long>(escritas));
                   std::fflush(stdout);
               });
        std::printf("%-22s %10s %10.1f\n", "(media dos itens)", "", double(escritasItens) / itensVenda);
        std::printf("%-22s %10s %10.1f\n", "(media da venda)", "", double(escritasVenda) / double(comandosVenda));
        std::printf("%-22s %10s %10lld\n", "(venda inteira)", "", static_cast<long long>(escritasVenda));
        TTransacao tx = monitor.IniciarTransacao(TOpcoesTransacao::Leitura());
        const auto r = tx.ConsultarRegistro(
            QStringLiteral("select octet_length(DADOS_HISTORICOS) as N from TB_PDV_VENDA where ID = :ID"),
            {{"ID", id}});
        std::printf("snapshot da venda de %d itens: %lld bytes\n", itensVenda,
                    static_cast<long long>(r ? r->Inteiro64("N") : 0));
        tx.Confirmar();
        std::printf("%-22s %10s\n", "comando", "pag.lidas");
        relogio = relogio.addSecs(30);
        Vender(servico, id + QStringLiteral("L"), itensVenda, Currency::FromInt(100000),
               [&](const char* nome, int posicao, const std::function<void()>& comando) {
                   const int64_t lidas0 = LerPaginas(monitor, anexo).Lidas;
                   comando();
                   const int64_t lidas = LerPaginas(monitor, anexo).Lidas - lidas0;
                   const QString r = rotulo(nome, posicao);
                   if (!r.isEmpty()) std::printf("%-22s %10lld\n", qPrintable(r), static_cast<long long>(lidas));
               });
        std::fflush(stdout);
    }
    monitor.Fechar();
    conexao->Fechar();
    return 0;
}
