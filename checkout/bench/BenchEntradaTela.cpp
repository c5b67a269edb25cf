// Cost of registering an item at the checkout window itself: the typed code
// is in the window's entry field, Enter is pressed, and the time runs until
// the product was looked up, the command journaled in Firebird (with the
// legacy coupon projection), the window's coupon datasets and grid refreshed
// and the grid and totals painted (the window's pending events run).
// The window's test records over an embedded database (forced writes on
// unless asked otherwise), a catalogue of N products with an EAN each, one
// sale of K items; median and 99th percentile per item, and the same for
// every 20 items in order (a cost that grows with the sale shows there).
//
//   kestro_checkout_tela_bench [--produtos N] [--itens K] [--sem-escrita-sincrona]
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <firebird/Interface.h>
#include <random>
#include <vector>

#include "checkout/TelaPrincipal.h"
#include "foundation/messages/Control.h"
#include "testsupport/checkout/TelaPrincipalTeste.h"
#include "testsupport/sale/store/BancadaItens.h"

using namespace Kestro;
using namespace Kestro::BancoDados;
using namespace Kestro::PDV::Apresentacao;

namespace {

// The test database is a copy of a template made without forced writes; an
// attachment of this process (the engine's lock holder) turns them on.
void LigarEscritaSincrona(const QString& banco) {
    Firebird::IMaster* master = Firebird::fb_get_master_interface();
    Firebird::ThrowStatusWrapper st(master->getStatus());
    try {
        Firebird::IXpbBuilder* dpb =
            master->getUtilInterface()->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
        dpb->insertInt(&st, isc_dpb_force_write, 1);
        Firebird::IProvider* provedor = master->getDispatcher();
        const QByteArray caminho = banco.toUtf8();
        Firebird::IAttachment* att =
            provedor->attachDatabase(&st, caminho.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        att->detach(&st);
        dpb->dispose();
        provedor->release();
    } catch (const Firebird::FbException& e) {
        char texto[512];
        master->getUtilInterface()->formatStatus(texto, sizeof texto, e.getStatus());
        std::fprintf(stderr, "escrita sincrona: %s\n", texto);
        std::exit(1);
    }
    st.dispose();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const PDV::Vendas::Teste::TOpcoesBancada opcoes = PDV::Vendas::Teste::LerOpcoesBancada(app.arguments());
    const int produtos = opcoes.Produtos, itens = opcoes.Itens;
    const bool escritaSincrona = opcoes.EscritaSincrona;
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    Mensagens::TMensagemControl::DefinirTerminando(false);

    PDV::Apresentacao::Teste::TTelaPrincipalTeste ambiente;
    QElapsedTimer relogio;
    relogio.start();
    ambiente.Sql(
        QStringLiteral("update TB_PRODUTO set ALIQUOTA_TIPO = 'T ', ALIQUOTA_VALOR = 18, TIPO_PRODUCAO = 'T'"));
    PDV::Vendas::Teste::CadastrarCatalogo(*ambiente.ConexaoVendas, 1000, produtos);
    if (escritaSincrona) LigarEscritaSincrona(ambiente.Conexao.Banco.Parametros().Banco);
    std::printf("catalogo: %d produtos em %.1f s; escrita sincrona %s\n", produtos, relogio.elapsed() / 1000.0,
                escritaSincrona ? "ligada" : "desligada");

    (void)ambiente.AbrirVenda();
    std::unique_ptr<TFrmKestroVevUVU> tela = ambiente.CriarTela();
    tela->DefinirArgumentos({QStringLiteral("Kestro_VevUvu")});
    tela->setWindowFlags(tela->windowFlags() | Qt::FramelessWindowHint);
    tela->resize(1008, 690);
    bool iniciada = false;
    QObject::connect(tela.get(), &TFrmKestroVevUVU::Iniciada, [&iniciada] { iniciada = true; });
    tela->show();
    relogio.restart();
    while (!iniciada && relogio.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    auto* grade = tela->findChild<QTableView*>(QStringLiteral("gridItens"));
    if (!iniciada || !tela->EntradaItem() || !grade) {
        std::fprintf(stderr, "a janela nao ficou pronta para vender\n");
        return 1;
    }

    std::mt19937 aleatorio(20260320);
    std::uniform_int_distribution<int> escolha(1000, 1000 + produtos - 1);
    std::vector<double> tempos;
    for (int i = 0; i < itens; ++i) {
        const QString linha =
            (i % 7 == 0 ? QStringLiteral("2*") : QString()) + PDV::Vendas::Teste::EANCatalogo(escolha(aleatorio));
        QTest::keyClicks(tela->Digitacao(), linha);
        QElapsedTimer t;
        t.start();
        QTest::keyClick(tela->Digitacao(), Qt::Key_Return);
        QApplication::processEvents(); // what is still to paint of the grid and the totals
        tempos.push_back(double(t.nsecsElapsed()) / 1e6);
        if (grade->model()->rowCount() != i + 1) {
            std::fprintf(stderr, "item %d nao registrado\n", i + 1);
            return 1;
        }
    }
    PDV::Vendas::Teste::ImprimirTemposPorItem(tempos);
    tela->SetDesligarComputador(true);
    tela->close();
    tela.reset();
    QCoreApplication::processEvents();
    return 0;
}
