// Cost of registering an item at the till, as the operator sees it: the
// typed code is in the entry field, Enter is pressed, and the time runs
// until the product was looked up, the command journaled in Firebird (with
// the legacy coupon projection), the sale read again for the item grid and
// the grid and totals painted (the window's pending events run).
// Embedded database with forced writes on, a catalogue of N products with an
// EAN each, one sale of K items; median and 99th percentile per item, and
// the same for every 20 items in order (a cost that grows with the
// sale shows there), and the product table's reads without an index.
//
// With --carga-depois-da-consulta the catalogue is loaded through the
// window's own connection after a first lookup on the empty catalogue.
//
//   kestro_checkout_entrada_bench [--produtos N] [--itens K] [--sem-escrita-sincrona]
//                                 [--carga-depois-da-consulta] [--scripts PASTA]
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "checkout/entrada/tests/JanelaEntradaTeste.h"
#include "foundation/database/Transacao.h"
#include "sale/ServicoVendas.h"
#include "sale/lookup/ConsultaProdutoFireDAC.h"
#include "sale/store/ArmazenamentoVendaFireDAC.h"
#include "testsupport/database/BancoTeste.h"
#include "testsupport/sale/store/BancadaItens.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

using namespace Kestro;
using namespace Kestro::BancoDados;
using namespace Kestro::PDV::Vendas;

namespace {

void Preparar(TConexao& c, const QString& scripts) {
    // The schema as the test templates make it, on a database with forced writes on.
    Kestro::Teste::ModeloDeScripts(QStringLiteral("bancada"), scripts, {QStringLiteral("UP*.SQL")}).Preparar(c);
    TTransacao tx = c.IniciarTransacao();
    tx.Executar(QStringLiteral("insert into TB_ECF (ECF_ID, TIPO) values (3, 'NFCE')"));
    tx.Executar(QStringLiteral("insert into TB_ECF_MOVIMENTO (ID_MOVIMENTO, DIA_ABERTO, DATA_ATUAL, ID_OPERADOR) "
                               "values (3, 'S', :D, 7)"),
                {{"D", PDV::Vendas::Teste::DiaMovimento()}});
    tx.Confirmar();
}

int64_t LeiturasSemIndice(TConexao& c) {
    TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
    const TValor v = tx.ConsultarValor(QStringLiteral(
        "select coalesce(sum(R.MON$RECORD_SEQ_READS), 0) from MON$TABLE_STATS T "
        "join MON$RECORD_STATS R on R.MON$STAT_ID = T.MON$RECORD_STAT_ID "
        "join MON$ATTACHMENTS A on A.MON$STAT_ID = T.MON$STAT_ID "
        "where A.MON$ATTACHMENT_ID = current_connection and T.MON$TABLE_NAME starting with 'TB_PRODUTO'"));
    tx.Confirmar();
    return v.ComoInteiro64();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const PDV::Vendas::Teste::TOpcoesBancada opcoes = PDV::Vendas::Teste::LerOpcoesBancada(app.arguments());
    const int produtos = opcoes.Produtos, itens = opcoes.Itens;
    const bool escritaSincrona = opcoes.EscritaSincrona;
    const QString scripts = opcoes.Scripts.isEmpty() ? QStringLiteral(KESTRO_SCRIPTS_PADRAO) : opcoes.Scripts;
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QTemporaryDir pasta;
    TParametrosConexao parametros;
    parametros.Banco = pasta.filePath(QStringLiteral("BENCH.FDB"));
    TOpcoesCriacaoBanco criacao;
    criacao.EscritaSincrona = escritaSincrona;
    TConexao::CriarBanco(parametros, criacao);
    {
        TConexao c(parametros);
        c.Abrir();
        QElapsedTimer t;
        t.start();
        Preparar(c, scripts);
        if (!opcoes.CargaDepoisDaConsulta) PDV::Vendas::Teste::CadastrarCatalogo(c, 1, produtos);
        std::printf("catalogo: %d produtos em %.1f s; escrita sincrona %s%s\n", produtos, t.elapsed() / 1000.0,
                    escritaSincrona ? "ligada" : "desligada",
                    opcoes.CargaDepoisDaConsulta ? "; carga depois da primeira consulta" : "");
    }

    auto conexao = std::make_shared<TConexao>(parametros);
    conexao->Abrir();
    if (opcoes.CargaDepoisDaConsulta) {
        (void)TConsultaProdutoFireDAC(conexao).AbrirProdutoPorCodigo(PDV::Vendas::Teste::EANCatalogo(1));
        PDV::Vendas::Teste::CadastrarCatalogo(*conexao, 1, produtos);
    }
    auto loja = std::make_shared<TArmazenamentoVendaFireDAC>(conexao, TValidarNovaVenda{}, nullptr,
                                                             PDV::Vendas::Teste::CadeiaProjecao(true));
    const QDateTime agora(PDV::Vendas::Teste::DiaMovimento(), QTime(10, 0));
    auto servico = std::make_shared<TServicoVendas>(loja, [agora] { return agora; });
    servico->Abrir(QStringLiteral("V1"), QStringLiteral("AB-V1"), 3, 7, 1);
    PDV::Teste::TJanelaEntradaTeste janela(servico, conexao, parametros);
    janela.Selecionada = QStringLiteral("V1");
    janela.show();
    QApplication::processEvents();

    std::mt19937 aleatorio(20260320);
    std::uniform_int_distribution<int> escolha(1, produtos);
    std::vector<double> tempos;
    const int64_t leiturasAntes = LeiturasSemIndice(*conexao);
    for (int i = 0; i < itens; ++i) {
        const QString linha =
            (i % 7 == 0 ? QStringLiteral("2*") : QString()) + PDV::Vendas::Teste::EANCatalogo(escolha(aleatorio));
        QTest::keyClicks(janela.Digitacao, linha);
        QElapsedTimer t;
        t.start();
        QTest::keyClick(janela.Digitacao, Qt::Key_Return);
        QApplication::processEvents();  // what is still to paint of the grid and the totals
        tempos.push_back(double(t.nsecsElapsed()) / 1e6);
        if (janela.Itens.size() != i + 1) {
            std::fprintf(stderr, "item %d nao registrado\n", i + 1);
            return 1;
        }
    }
    const int64_t leiturasDepois = LeiturasSemIndice(*conexao);
    PDV::Vendas::Teste::ImprimirTemposPorItem(tempos);
    std::printf("\nleituras sem indice de TB_PRODUTO* na venda: %lld\n",
                static_cast<long long>(leiturasDepois - leiturasAntes));
    return 0;
}
