// A till sale and a REST sale of the real program beside 1,000 and beside
// 120,000 stored sales and coupons (the terminal's own, other terminals' and
// earlier years', numbered NFC-e and non-fiscal coupons, REST orders), on
// the schema as it is ("agora") and on the schema before the coupon indices
// of the highest number and COO ("antes": those indices inactive in the same
// databases), every NFC-e authorised by the SEFAZ simulator answering at
// once. Each round starts the program on each of the four databases in turn
// and makes --vendas till sales and as many REST sales alternately (the
// first of each kind not counted), so that the machine's drift meets all
// alike; the yardstick of each round is the 1,000 database of the same road.
// Prints per round and road the median of each kind at each size and their
// ratio, then the medians and spreads over the rounds.
//
// Then the lookups alone, the statement of before on the schema of before
// against the current one, on the databases of each size with the programs
// stopped: records read and median time of --repeticoes runs (the REST
// repeat check for an order never stored, as each new sale asks). The statements
// whose text changed (the open sales, the REST repeat check) only show here:
// the program's road carries the current text on both schemas.
//
//   kestro_composition_venda_acervo_benchmark [--rodadas N] [--vendas N] [--repeticoes N]
//                                             [--acervo 1000,120000] [--pasta DIR]
// (default 5 rounds of 8 sales of each kind; --pasta keeps the databases there.)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

#include "composition/ModuloPDV.h"
#include "composition/tests/ProgramaRESTFiscalTeste.h"
#include "foundation/database/Transacao.h"
#include "nfce/queue/ProcessarNFCe.h"
#include "sale/PedidosVenda.h"
#include "testsupport/database/LeiturasTabela.h"
#include "testsupport/fiscal/VendaNFCeTeste.h"
#include "testsupport/sale/VendaTesteUtil.h"
#include "testsupport/sale/store/AcervoVendas.h"

using namespace Kestro;
using namespace Kestro::Teste;
using namespace Kestro::PDV;

namespace {

// The indices the lookups of the highest number and COO walk; the road
// "antes" has them inactive (the program's start-up completes only missing objects).
const QStringList IndicesNovos = {QStringLiteral("IX_CUPOM_ECF_COO_DESC"), QStringLiteral("IX_CUPOM_DFE_NUMERO_DESC")};

double Mediana(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QString Faixa(std::vector<double> v, int casas = 1) {
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    return QStringLiteral("%1-%2").arg(v.front(), 0, 'f', casas).arg(v.back(), 0, 'f', casas);
}

struct TBase {
    int Acervo = 0;
    bool Antes = false;
    QString Pasta;   // the program's configuration folder
    QString Arquivo; // its database
    TAcervoSemeado Semeado;
    [[nodiscard]] QString Nome() const { return QStringLiteral("%1 %2").arg(Antes ? "antes" : "agora").arg(Acervo); }
};

void AtivarIndices(const TBancoTeste& banco, bool ativos) {
    BancoDados::TConexao c = banco.Conectar();
    for (const QString& i : IndicesNovos) {
        BancoDados::TTransacao tx = c.IniciarTransacao();
        tx.Executar(QStringLiteral("alter index ") + i +
                    (ativos ? QStringLiteral(" active") : QStringLiteral(" inactive")));
        tx.Confirmar();
    }
}

// A REST call from a thread of its own while the main thread serves the program.
TRespostaREST ChamarServindo(int porta, const QByteArray& corpo) {
    TRespostaREST r;
    std::atomic<bool> pronto = false;
    std::thread t([&] {
        r = ChamarDeOutraThread(porta, "POST", QStringLiteral("/api/venda"), corpo);
        pronto = true;
    });
    while (!pronto)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    t.join();
    return r;
}

// The checkout's road of a sale without its window: the command service's
// opening, items, cash payment and conclusion, then the NFC-e of the sale.
bool VendaBalcao(PDV::Composicao::TDtmPDV& pdv, const QString& id) {
    Vendas::TServicoVendas& s = pdv.VendasComerciais();
    Vendas::TPedidoAberturaVenda abertura = Vendas::TPedidoAberturaVenda::Iniciar(QUuid::createUuid(), 1, 1, 3);
    abertura.ID = id;
    abertura.Chave = QStringLiteral("AB-") + id;
    s.Abrir(abertura);
    for (int i = 1; i <= 5; ++i)
        s.AdicionarItem(id, QStringLiteral("IT%1-").arg(i) + id, ItemVendaNFCe(QString::number(i), "1", "8.46"));
    s.IniciarPagamentos(id, QStringLiteral("INI-") + id);
    const QString pg = QStringLiteral("PG-") + id;
    s.CriarPagamento(id, QStringLiteral("CRIAR-") + pg,
                     Vendas::Teste::Pagamento(pg, Vendas::TMeioPagamentoVenda::mpDinheiro, "42.30", 1));
    s.IniciarProcessamentoPagamento(id, QStringLiteral("PROC-") + pg, pg);
    s.AtualizarPagamento(id, QStringLiteral("APROVA-") + pg, pg, Vendas::TEstadoPagamento::epAprovado, QString(),
                         QString());
    (void)s.Concluir(id, QStringLiteral("FIM-") + id, false);
    return pdv.ProcessarNFCeComercial(id).Situacao == Fiscal::pnAutorizada;
}

// One lookup, the statement of before and the current one.
struct TConsulta {
    const char* Nome;
    QString Antes, Agora;
    QStringList Tabelas;
};

} // namespace

int Executar(QApplication& app);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        return Executar(app);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "falha: %s\n", e.what());
        return 1;
    }
}

int Executar(QApplication& app) {
    const QStringList args = app.arguments();
    const auto opcao = [&](const char* nome, int padrao) {
        const qsizetype i = args.indexOf(QString::fromLatin1(nome));
        return i >= 0 && i + 1 < args.size() ? std::max(1, args.at(i + 1).toInt()) : padrao;
    };
    const int rodadas = opcao("--rodadas", 5);
    const int vendas = opcao("--vendas", 8);
    const int repeticoes = opcao("--repeticoes", 20);
    QList<int> acervos{1000, 120000};
    if (const qsizetype n = args.indexOf(QStringLiteral("--acervo")); n >= 0 && n + 1 < args.size()) {
        acervos.clear();
        for (const QString& a : args.at(n + 1).split(u','))
            acervos << std::max(3, a.toInt());
    }
    QString guardar;
    if (const qsizetype n = args.indexOf(QStringLiteral("--pasta")); n >= 0 && n + 1 < args.size()) {
        guardar = args.at(n + 1);
        QDir().mkpath(guardar);
    }

    TSimuladorSefaz sefaz;
    // Each database: the demonstration shop made fiscal, its day opened, its
    // past sown, numbered in a range of its own (one simulator for all).
    std::vector<TBase> bases;
    int faixa = 0;
    for (const int acervo : acervos)
        for (const bool antes : {true, false}) {
            TBase b;
            b.Acervo = acervo;
            b.Antes = antes;
            QElapsedTimer t;
            t.start();
            {
                TProgramaRESTFiscal p(1, &sefaz);
                b.Arquivo = p.T.Banco.Caminho();
                b.Pasta = p.T.Config.Pasta;
                BancoDados::TConexao c = p.T.Banco.Conectar();
                TAcervoVendas a;
                a.Quantidade = acervo;
                a.PrimeiroNumero = 1000000 * ++faixa;
                a.Ate = QDateTime::currentDateTime().addDays(-1);
                a.Prefixo = QStringLiteral("ACERVO%1").arg(faixa);
                b.Semeado = SemearAcervoVendas(c, a);
                {
                    // A shop with a past has its counter at the series' last number.
                    BancoDados::TTransacao tx = c.IniciarTransacao();
                    tx.Executar(QStringLiteral("update TB_PDV_FISCAL_NUMERACAO set ULTIMO_NUMERO = :N where SERIE = 1"),
                                {{"N", b.Semeado.MaiorNumeroProprio}});
                    tx.Confirmar();
                }
                c.Fechar();
                if (!p.IniciarComDia()) {
                    std::fprintf(stderr, "programa nao iniciou: %s\n", qPrintable(p.T.Erros.join(u'\n')));
                    return 1;
                }
            }
            if (antes) AtivarIndices(TBancoTeste::Existente(b.Arquivo), false);
            std::printf("base %s: %.1f s\n", qPrintable(b.Nome()), t.elapsed() / 1000.0);
            std::fflush(stdout);
            bases.push_back(std::move(b));
        }

    // medianas[kind][base] over the rounds
    std::map<QString, std::map<QString, std::vector<double>>> medianas;
    std::map<QString, std::vector<double>> razoes;
    std::printf("\n%-7s %-14s %14s %14s\n", "rodada", "base", "balcao med ms", "REST med ms");
    int n = 0;
    for (int rodada = 1; rodada <= rodadas; ++rodada) {
        std::map<QString, double> desta[2];
        for (const TBase& b : bases) {
            TProgramaRESTFiscal p(TBancoTeste::Existente(b.Arquivo), 1, b.Pasta, sefaz);
            if (!p.Reiniciar()) {
                std::fprintf(stderr, "programa nao reiniciou: %s\n", qPrintable(p.T.Erros.join(u'\n')));
                return 1;
            }
            PDV::Composicao::TDtmPDV& pdv = *p.Modulos().PDV;
            std::vector<double> balcao, rest;
            for (int v = 0; v <= vendas; ++v) {
                const QString id = QStringLiteral("B%1-%2").arg(rodada).arg(++n);
                QElapsedTimer t;
                t.start();
                if (!VendaBalcao(pdv, id)) {
                    std::fprintf(stderr, "venda de balcao %s sem autorizacao\n", qPrintable(id));
                    return 1;
                }
                if (v > 0) balcao.push_back(t.nsecsElapsed() / 1e6);
                const QString pedido = QStringLiteral("R%1-%2").arg(rodada).arg(++n);
                t.start();
                const TRespostaREST r = ChamarServindo(p.Modulos().Webservice->Porta(), CorpoVendaFiscal(pedido, 5));
                if (r.Status != 200) {
                    std::fprintf(stderr, "venda REST %s: %d %s\n", qPrintable(pedido), r.Status,
                                 r.Corpo.left(300).constData());
                    return 1;
                }
                if (v > 0) rest.push_back(t.nsecsElapsed() / 1e6);
            }
            desta[0][b.Nome()] = Mediana(balcao);
            desta[1][b.Nome()] = Mediana(rest);
            medianas[QStringLiteral("balcao")][b.Nome()].push_back(Mediana(balcao));
            medianas[QStringLiteral("REST")][b.Nome()].push_back(Mediana(rest));
            std::printf("%-7d %-14s %14.1f %14.1f\n", rodada, qPrintable(b.Nome()), Mediana(balcao), Mediana(rest));
            std::fflush(stdout);
        }
        // The yardstick: the smallest past of the same road, this round.
        for (const TBase& b : bases) {
            if (b.Acervo == acervos.front()) continue;
            const QString base = QStringLiteral("%1 %2").arg(b.Antes ? "antes" : "agora").arg(acervos.front());
            for (int k = 0; k < 2; ++k)
                razoes[QStringLiteral("%1 %2").arg(k == 0 ? "balcao" : "REST", b.Nome())].push_back(desta[k][b.Nome()] /
                                                                                                    desta[k][base]);
        }
    }
    std::printf("\nmedianas das rodadas (faixa entre as rodadas)\n");
    for (const auto& [tipo, porBase] : medianas)
        for (const auto& [base, v] : porBase)
            std::printf("  %-7s %-14s %8.1f ms (%s)\n", qPrintable(tipo), qPrintable(base), Mediana(v),
                        qPrintable(Faixa(v)));
    std::printf("razao de cada rodada sobre a base de %d da mesma estrada (mediana, faixa)\n", acervos.front());
    for (const auto& [nome, v] : razoes)
        std::printf("  %-22s %6.2fx (%s)\n", qPrintable(nome), Mediana(v), qPrintable(Faixa(v, 2)));

    // The lookups alone.
    const QString pendencia =
        QStringLiteral("left join TB_PDV_FISCAL_PENDENCIA P on P.ID_VENDA = V.ID "
                       "left join TB_PDV_FISCAL_DOCUMENTO D on D.ID_PENDENCIA = P.ID and not exists (select 1 from "
                       "TB_PDV_FISCAL_DOCUMENTO O where O.ID_ORIGINAL = D.ID) "
                       "left join TB_PDV_FISCAL_IMPRESSAO I on I.ID_DOCUMENTO = D.ID where C.ECF = :T and "
                       "C.CEGID_TICKET = :P");
    const QString repeticao =
        QStringLiteral(
            "select first 1 V.ID, D.ID, V.ESTADO, D.ESTADO, I.ESTADO, (select count(*) from TB_PDV_FISCAL_TENTATIVA T "
            "where T.ID_DOCUMENTO = D.ID and T.ACAO = 'ENVIAR' and T.RESULTADO = 'AUTORIZADO'), (select count(*) from "
            "TB_PDV_CANCEL_NFCE X where X.ID_DOCUMENTO = D.ID) from TB_CUPOM C join TB_PDV_VENDA V on V.LEGADO_ECF = "
            "C.ECF and V.LEGADO_EMISSAO = C.DT_EMISSAO and V.DADOS_HISTORICOS containing '\"integracao\":' ") +
        pendencia;
    const QList<TConsulta> consultas = {
        {"maior numero NFC-e da serie",
         QStringLiteral("select coalesce(max(DFE_NUMERO), 0) from TB_CUPOM where DFE_MODELO = 65 and DFE_SERIE = :T"),
         {},
         {QStringLiteral("TB_CUPOM")}},
        {"maior COO do terminal",
         QStringLiteral("select max(COO) from TB_CUPOM where ECF = :T"),
         {},
         {QStringLiteral("TB_CUPOM")}},
        {"venda aberta do terminal",
         QStringLiteral("select first 1 ID from TB_PDV_VENDA where TERMINAL = :T and ESTADO in ('EDICAO', "
                        "'PAGAMENTO') and ID <> :P"),
         QStringLiteral("select first 1 ID from TB_PDV_VENDA where ((TERMINAL = :T and ESTADO = 'EDICAO') or "
                        "(TERMINAL = :T and ESTADO = 'PAGAMENTO')) and ID <> :P"),
         {QStringLiteral("TB_PDV_VENDA")}},
        {"vendas em andamento",
         QStringLiteral("select ID, DADOS_HISTORICOS from TB_PDV_VENDA where TERMINAL = :T and ESTADO in ('EDICAO', "
                        "'PAGAMENTO') order by CRIADA_EM, ID"),
         QStringLiteral("select ID, DADOS_HISTORICOS from TB_PDV_VENDA where ((TERMINAL = :T and ESTADO = 'EDICAO') "
                        "or (TERMINAL = :T and ESTADO = 'PAGAMENTO')) order by CRIADA_EM, ID"),
         {QStringLiteral("TB_PDV_VENDA")}},
        {"pedido REST repetido",
         repeticao,
         repeticao + QStringLiteral(" plan join (join (join (join (C index (IX_CUPOM_CEGID_TICKET), V index "
                                    "(IX_PDV_VENDA_LEGADO)), P index (UQ_PDV_FISCAL_PENDENCIA_VENDA)), D index "
                                    "(FK_PDV_FISCAL_DOCUMENTO_PEND)), I index (PK_PDV_FISCAL_IMPRESSAO))"),
         {QStringLiteral("TB_PDV_VENDA"), QStringLiteral("TB_CUPOM")}},
    };
    std::printf("\nconsultas sozinhas: registros lidos, mediana de %d execucoes\n%-28s %-14s %10s %10s\n", repeticoes,
                "consulta", "base", "lidos", "ms");
    for (const TConsulta& q : consultas)
        for (const TBase& b : bases) {
            const QString sql = b.Antes || q.Agora.isEmpty() ? q.Antes : q.Agora;
            BancoDados::TConexao c = TBancoTeste::Existente(b.Arquivo).Conectar();
            std::vector<double> ms;
            int64_t lidos = 0;
            for (int i = 0; i < repeticoes; ++i) {
                int64_t antes = 0;
                for (const QString& t : q.Tabelas)
                    antes += LeiturasTabela(c, t);
                QElapsedTimer t;
                t.start();
                BancoDados::TTransacao tx = c.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
                BancoDados::TResultado r = sql.contains(QStringLiteral(":P"))
                                               ? tx.Consultar(sql, {{"T", 1}, {"P", QStringLiteral("PEDIDO-NOVO")}})
                                               : tx.Consultar(sql, {{"T", 1}});
                while (r.Proximo()) {}
                tx.Desfazer();
                ms.push_back(t.nsecsElapsed() / 1e6);
                int64_t depois = 0;
                for (const QString& tabela : q.Tabelas)
                    depois += LeiturasTabela(c, tabela);
                lidos = depois - antes;
            }
            std::printf("%-28s %-14s %10lld %10.3f\n", q.Nome, qPrintable(b.Nome()), static_cast<long long>(lidos),
                        Mediana(ms));
        }
    if (!guardar.isEmpty())
        for (const TBase& b : bases)
            QFile::copy(b.Arquivo, guardar + QStringLiteral("/%1.fdb").arg(QString(b.Nome()).replace(u' ', u'_')));
    return 0;
}
