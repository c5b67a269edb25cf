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
#include "foundation/database/Transacao.h"
#include "foundation/messages/Control.h"
#include "testsupport/checkout/TelaPrincipalTeste.h"

using namespace Kestro;
using namespace Kestro::BancoDados;
using namespace Kestro::PDV::Apresentacao;

namespace {

QString EAN(int produto) { return QStringLiteral("789%1").arg(produto, 10, 10, QChar(u'0')); }

void Catalogo(TConexao& c, int produtos) {
    TTransacao tx = c.IniciarTransacao();
    tx.Executar(QStringLiteral("update TB_PRODUTO set ALIQUOTA_TIPO = 'T ', ALIQUOTA_VALOR = 18, TIPO_PRODUCAO = 'T'"));
    TComando p = tx.Preparar(QStringLiteral(
        "insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, UNIDADE, VL_UNITARIO, QT_ESTOQUE, ALIQUOTA_TIPO, "
        "ALIQUOTA_VALOR, TIPO_PRODUCAO, REFERENCIA, CFOP) values (:I, :D, 'UN', :V, 1000000, 'T ', 18, 'T', :R, 5102)"));
    TComando e = tx.Preparar(QStringLiteral("insert into TB_PRODUTO_EAN (ID_PRODUTO, EAN) values (:I, :E)"));
    for (int i = 1000; i < 1000 + produtos; ++i) {
        p.Definir("I", i);
        p.Definir("D", QStringLiteral("PRODUTO %1").arg(i));
        p.Definir("V", Currency::FromScaled(100 + i % 5000, 2));
        p.Definir("R", QStringLiteral("R%1").arg(i));
        p.Executar();
        e.Definir("I", i);
        e.Definir("E", EAN(i));
        e.Executar();
    }
    tx.Confirmar();
}

// The test database is a copy of a template made without forced writes; an
// attachment of this process (the engine's lock holder) turns them on.
void LigarEscritaSincrona(const QString& banco) {
    Firebird::IMaster* master = Firebird::fb_get_master_interface();
    Firebird::ThrowStatusWrapper st(master->getStatus());
    try {
        Firebird::IXpbBuilder* dpb = master->getUtilInterface()->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0);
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

double Percentil(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int produtos = 50000, itens = 200;
    bool escritaSincrona = true;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--produtos" && i + 1 < args.size()) produtos = args[++i].toInt();
        else if (args[i] == u"--itens" && i + 1 < args.size()) itens = args[++i].toInt();
        else if (args[i] == u"--sem-escrita-sincrona") escritaSincrona = false;
    }
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    Mensagens::TMensagemControl::DefinirTerminando(false);

    PDV::Apresentacao::Teste::TTelaPrincipalTeste ambiente;
    QElapsedTimer relogio;
    relogio.start();
    Catalogo(*ambiente.ConexaoVendas, produtos);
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
        const QString linha = (i % 7 == 0 ? QStringLiteral("2*") : QString()) + EAN(escolha(aleatorio));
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
    std::printf("\n%-24s %10s %10s %8s\n", "itens", "mediana ms", "p99 ms", "amostras");
    const auto linha = [](const char* nome, const std::vector<double>& v) {
        std::printf("%-24s %10.2f %10.2f %8zu\n", nome, Percentil(v, 0.5), Percentil(v, 0.99), v.size());
    };
    linha("todos", tempos);
    for (size_t de = 0; de < tempos.size(); de += 20) {
        const std::vector<double> faixa(tempos.begin() + long(de), tempos.begin() + long(std::min(de + 20, tempos.size())));
        const QByteArray nome = QStringLiteral("itens %1-%2").arg(de + 1).arg(de + faixa.size()).toLatin1();
        linha(nome.constData(), faixa);
    }
    tela->SetDesligarComputador(true);
    tela->close();
    tela.reset();
    QCoreApplication::processEvents();
    return 0;
}
