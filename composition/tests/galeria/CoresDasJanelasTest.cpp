// The windows whose design gives their colours keep them over the program's
// look: each one is read as drawn (its pixels), a part's background as the
// colour most of it takes and a text's ink as pixels of exactly that colour.
// The checkout window with a sale (its bands, tiles, buttons, entry, status
// bar and item grid), its notices and its homologation header; the status,
// options, about and start-up screens; the NFC-e items window. The payment
// screen's final page (FechamentoVendaTest) and the NFC-e maintenance
// window's deadline (ManutencaoNFCeTest) are read where their states are made.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QTableView>
#include <QTableWidget>

#include "checkout/GradeItensCupom.h"
#include "checkout/TelaOpcoesPDV.h"
#include "checkout/TelaSobre.h"
#include "checkout/TelaStatusTerminal.h"
#include "composition/tests/galeria/Galeria.h"
#include "fiscal_maintenance/telas/TelaItensNFCe.h"
#include "foundation/forms/FrameEntradaTouch.h"
#include "foundation/forms/PainelPDV.h"
#include "testsupport/janelas/JanelasTeste.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

namespace Kestro::PDV::Galeria {

namespace {

using Mensagens::Teste::AoAbrir;
using Mensagens::Teste::CorPredominante;
using Mensagens::Teste::PixelsDaCor;

// A part of a window and the colour its design gives it.
struct TAmostra {
    const char* Onde;
    QWidget* Widget;
    QRect Area; // in the widget's coordinates; the whole widget when empty
    QRgb Cor;
    bool Tinta = false; // a text's ink rather than the background
    int Tolerancia = 0; // per channel, for the ends of a gradient
};

void Conferir(const QList<TAmostra>& amostras) {
    for (const TAmostra& a : amostras) {
        SCOPED_TRACE(a.Onde);
        ASSERT_NE(a.Widget, nullptr);
        ASSERT_TRUE(a.Widget->isVisible());
        const QColor esperada(a.Cor);
        if (a.Tinta) {
            EXPECT_GT(PixelsDaCor(a.Widget, esperada, a.Area), 0) << "no pixel in " << esperada.name().toStdString();
            continue;
        }
        const QColor lida = CorPredominante(a.Widget, a.Area);
        const int diferenca =
            std::max({std::abs(lida.red() - esperada.red()), std::abs(lida.green() - esperada.green()),
                      std::abs(lida.blue() - esperada.blue())});
        EXPECT_LE(diferenca, a.Tolerancia)
            << lida.name().toStdString() << " instead of " << esperada.name().toStdString();
    }
}

QScreen* Tela1366() {
    for (QScreen* s : QGuiApplication::screens())
        if (s->geometry().width() == 1366) return s;
    return QGuiApplication::primaryScreen();
}

// A strip along the top or the bottom of a widget, inside its rounded corners.
QRect Topo(QWidget* w, int altura) { return QRect(12, 0, w->width() - 24, altura); }
QRect Coluna(QWidget* w, int x) { return QRect(x, w->height() / 3, 1, w->height() / 3); }

class CoresDasJanelas : public Mensagens::Teste::TesteComJanelas {
protected:
    void SetUp() override {
        TesteComJanelas::SetUp();
        // The keypad's button shows only where a touch keyboard is offered.
        Apresentacao::ConfigurarTecladoTouchDisponivel([] { return true; });
    }
    void TearDown() override {
        Apresentacao::ConfigurarTecladoTouchDisponivel(nullptr);
        TesteComJanelas::TearDown();
    }
};

TEST_F(CoresDasJanelas, JanelaDoCaixaComUmaVenda) {
    Apresentacao::Teste::TTelaPrincipalTeste checkout;
    // Four items: one cancelled, one with a discount, the last one with a surcharge.
    const QString venda = checkout.AbrirVenda();
    (void)checkout.AdicionarItem(venda, 10, "2", "27.90");
    (void)checkout.AdicionarItem(venda, 20, "1", "8.49");
    Vendas::TItemVenda desconto = Vendas::Teste::ItemFiscal(QStringLiteral("ITEM-DESCONTO"), "1", "18.90", 30);
    desconto.Descricao = QStringLiteral("CAFE TORRADO 500G");
    desconto.Desconto = Currency::Parse(u"1.00");
    (void)checkout.Servico->AdicionarItem(venda, QStringLiteral("CMD-DESCONTO"), desconto);
    Vendas::TItemVenda acrescimo = Vendas::Teste::ItemFiscal(QStringLiteral("ITEM-ACRESCIMO"), "1", "27.90", 10);
    acrescimo.Descricao = QStringLiteral("ARROZ TIPO 1 5KG");
    acrescimo.Acrescimo = Currency::Parse(u"0.50");
    (void)checkout.Servico->AdicionarItem(venda, QStringLiteral("CMD-ACRESCIMO"), acrescimo);
    (void)checkout.Servico->CancelarItemSelecionado(venda, 2, 20);
    checkout.DiasCertificado = 12; // the certificate's notice under the grid
    std::map<QString, std::shared_ptr<void>> recursos;
    auto ambiente = std::make_unique<TAmbienteGaleria>(checkout, recursos, Tela1366());
    Apresentacao::TFrmKestroVevUVU* janela = ambiente->Tela();
    Apresentacao::TFrmKestroVevUVU& tela = *janela;
    const auto filho = [&](const char* nome) { return janela->findChild<QWidget*>(QString::fromLatin1(nome)); };
    tela.activateWindow();
    QApplication::setActiveWindow(&tela);
    Assentar();

    QWidget* cabecalho = filho("FCabecalho");
    QWidget* total = filho("FTotal");
    QWidget* geral = filho("pnlGeral");
    QWidget* entrada = filho("FEntrada");
    QWidget* digitacao = filho("pnlDigitacao");
    const int acimaDaEntrada = entrada->mapTo(digitacao, QPoint(0, 0)).y();
    // The window behind the main area and the right column: the gap between them.
    const QRect vao(geral->mapTo(&tela, QPoint(geral->width(), geral->height() / 2)), QSize(4, 40));
    QList<TAmostra> amostras{
        {"fundo da janela", &tela, vao, 0xFFF2F0ED},
        {"faixa do cabecalho, inicio do degrade", cabecalho, Coluna(cabecalho, 0), 0xFF002851, false, 3},
        {"faixa do cabecalho, parte solida", cabecalho, Coluna(cabecalho, cabecalho->width() - 2), 0xFF1265A6},
        {"total, inicio do degrade", total, Coluna(total, 1), 0xFF002851, false, 3},
        {"total, fim do degrade", total, Coluna(total, total->width() - 2), 0xFF1265A6, false, 3},
        {"Receber", filho("FBotaoReceber"), {}, 0xFF087353},
        {"Status", filho("FBotaoStatus"), {}, 0xFF004080},
        {"Teclado", filho("FBotaoTeclado"), {}, 0xFFDCEBFF},
        {"Teclado, tinta", filho("FBotaoTeclado"), {}, 0xFF004080, true},
        {"faixa de informacao", filho("FFaixaInfo"), {}, 0xFFFAF8F6},
        {"titulo do cupom", filho("FTituloCupom"), {}, 0xFF102D46, true},
        {"informacao", filho("lblInformacao"), {}, 0xFF415A73, true},
        {"faixa de digitacao", digitacao, QRect(12, 0, digitacao->width() - 24, acimaDaEntrada), 0xFFF1F0EB},
        {"barra de status", filho("FFaixaContexto"), {}, 0xFFF1F0EB},
        {"indicadores", filho("FAreaIndicadores"), {}, 0xFFFFFFFF},
        {"Internet em verde", filho("lblValorRodapeInternet"), {}, 0xFF216047, true},
        {"Servidor em vermelho", filho("lblValorRodapeServidor"), {}, 0xFFB32424, true},
        {"aviso do certificado", filho("PnlAvisoCertificadoDigital"), {}, 0xFF400080},
    };
    // The six tiles, each in its background and ink (greyed while it cannot be used).
    const struct {
        const char* Nome;
        QRgb Fundo, Tinta;
    } tiles[] = {{"btnProduto", 0xFFE4EBFA, 0xFF204478}, {"btnCliente", 0xFFCDEEE1, 0xFF125844},
                 {"FBotaoItem", 0xFFFFDF9D, 0xFF673802}, {"btnPreVenda", 0xFFE8DCF9, 0xFF572B81},
                 {"btnIniciar", 0xFFE7E2D8, 0xFF40392D}, {"btnMenuFiscal", 0xFFF6D5CC, 0xFF792B20}};
    for (const auto& t : tiles) {
        QWidget* tile = filho(t.Nome);
        const bool habilitado = tile && tile->isEnabled();
        amostras << TAmostra{t.Nome, tile, {}, habilitado ? t.Fundo : 0xFFEAEEF0}
                 << TAmostra{t.Nome, tile, {}, habilitado ? t.Tinta : 0xFF666E73, true};
    }
    Conferir(amostras);

    // The entry's frame, focused and not.
    tela.Digitacao()->setFocus();
    Conferir({{"entrada com foco", entrada, Topo(entrada, 2), 0xFF1776C2}});
    tela.Digitacao()->clearFocus();
    Conferir({{"entrada sem foco", entrada, Topo(entrada, 2), 0xFF92AABD}});

    // The item grid: titles, alternating rows, the total column, the selected
    // last row with its marker, the separators, the cancelled, discounted and
    // surcharged values, and a new item's highlight.
    auto* grade = tela.findChild<QTableView*>(QStringLiteral("gridItens"));
    ASSERT_NE(grade, nullptr);
    ASSERT_EQ(grade->model()->rowCount(), 4);
    ASSERT_EQ(grade->currentIndex().row(), 3);
    QWidget* linhas = grade->viewport();
    const auto celula = [&](int linha, int coluna) { return grade->visualRect(grade->model()->index(linha, coluna)); };
    const QRect primeira = celula(0, 0);
    Conferir({
        {"titulos da grade", grade->horizontalHeader(), {}, 0xFF004080},
        {"titulos em branco", grade->horizontalHeader(), {}, 0xFFFFFFFF, true},
        {"linha impar", linhas, celula(0, 1), 0xFFF6F5F1},
        {"linha par", linhas, celula(1, 2), 0xFFFFFFFF},
        {"coluna do total", linhas, celula(1, 5), 0xFFF0EFEB},
        {"linha selecionada", linhas, celula(3, 2), 0xFFC6E6FF},
        {"total da linha selecionada", linhas, celula(3, 5), 0xFFB9DAF5},
        {"marca da selecao", linhas, QRect(primeira.left(), celula(3, 0).top() + 2, 3, primeira.height() - 4),
         0xFF0058AA},
        {"separador", linhas, QRect(celula(1, 2).left(), celula(1, 2).bottom(), celula(1, 2).width(), 1), 0xFFDFE4E8},
        {"item cancelado", linhas, celula(1, 1), 0xFF923233, true},
        {"desconto", linhas, celula(2, 3), 0xFF8A2450, true},
        {"acrescimo", linhas, celula(3, 4), 0xFF005B4A, true},
    });
    tela.RealcarItem(grade->model()->index(0, 0).data(Apresentacao::TModeloItensCupom::PapelItem).toInt());
    const QRect realcada = celula(0, 2);
    Conferir(
        {{"linha realcada", linhas, realcada.adjusted(0, 0, 0, -3), 0xFFC8F3E4},
         {"faixa do realce", linhas, QRect(realcada.left(), realcada.bottom() - 1, realcada.width(), 2), 0xFF248872}});

    // An operational notice over the sale, then the keypad in place of the tiles.
    tela.MostrarAvisoOperacional(QStringLiteral("Impressora sem papel."));
    Conferir({{"aviso operacional", filho("lblInformacao"), {}, 0xFF864F2E, true}});
    tela.AlternarTeclado();
    Assentar();
    QWidget* teclado = filho("FTeclado");
    Conferir({{"teclado numerico", teclado, Topo(teclado, 4), 0xFFE7EEF4}});
    tela.AlternarTeclado();

    // No sale: the notices by the cash register's state.
    (void)checkout.Servico->Cancelar(venda, QStringLiteral("CANCELA-CORES"), Apresentacao::Teste::OperadorTela,
                                     QStringLiteral("teste"));
    checkout.Selecao.Limpar();
    tela.AtualizarTela();
    Assentar();
    QWidget* aviso = filho("FTituloAvisoCaixa");
    ASSERT_EQ(qobject_cast<QLabel*>(aviso)->text(), QStringLiteral("Caixa livre"));
    Conferir({{"caixa livre", aviso, {}, 0xFF216047, true}});
    checkout.Modulo->RegistrarOperadorCaixa(0, 0); // the operator leaves
    tela.AtualizarTela();
    ASSERT_EQ(qobject_cast<QLabel*>(aviso)->text(), QStringLiteral("Caixa fechado"));
    Conferir({{"caixa fechado", aviso, {}, 0xFF864F2E, true}});
    tela.SetBloqueado(true);
    tela.AtualizarTela();
    ASSERT_EQ(qobject_cast<QLabel*>(aviso)->text(), QStringLiteral("PDV bloqueado"));
    Conferir({{"PDV bloqueado", aviso, {}, 0xFFA4263C, true}});
    tela.SetBloqueado(false);

    // The header of a window started in homologation.
    ambiente.reset();
    checkout.EmHomologacao = true;
    ambiente = std::make_unique<TAmbienteGaleria>(checkout, recursos, Tela1366());
    janela = ambiente->Tela();
    QWidget* cabecalhoHomologacao = filho("FCabecalho");
    QWidget* selo = filho("FIdentificacaoFiscal");
    ASSERT_TRUE(selo->isVisible());
    cabecalho = cabecalhoHomologacao;
    Conferir({{"homologacao, inicio do degrade", cabecalho, Coluna(cabecalho, 0), 0xFF6C1023, false, 3},
              {"homologacao, parte solida", cabecalho, Coluna(cabecalho, cabecalho->width() - 2), 0xFFBC263C},
              {"contorno do selo", cabecalho,
               QRect(selo->mapTo(cabecalho, QPoint(0, 0)), selo->size()).adjusted(-8, -6, 8, 6), 0xFFE8A4AC, true}});
}

// The status, options and about screens over the checkout window, and the start-up screen.
TEST_F(CoresDasJanelas, TelasAoRedorDoCaixa) {
    Apresentacao::Teste::TTelaPrincipalTeste checkout;
    std::map<QString, std::shared_ptr<void>> recursos;
    TAmbienteGaleria ambiente(checkout, recursos, Tela1366());
    Apresentacao::TFrmKestroVevUVU& tela = *ambiente.Tela();

    bool status = false;
    AoAbrir<Apresentacao::TFrmStatusTerminal>([&](Apresentacao::TFrmStatusTerminal* s) {
        status = true;
        Assentar();
        // The line of an indicator the footer shows red is drawn red; the others are not.
        Conferir({{"status", s->scbConteudo->viewport(), {}, 0xFFFFFFFF},
                  {"linha do servidor", s->lblServidor, {}, 0xFFB32424, true}});
        EXPECT_EQ(PixelsDaCor(s->lblInternet, QColor(0xB3, 0x24, 0x24)), 0);
        s->reject();
    });
    tela.MostrarStatus();
    EXPECT_TRUE(status);

    bool opcoes = false;
    AoAbrir<Apresentacao::TFrmOpcoesPDV>([&](Apresentacao::TFrmOpcoesPDV* o) {
        opcoes = true;
        Assentar();
        QList<TAmostra> amostras{{"menu de opcoes", o, Topo(o, 8), 0xFFF2F0ED}};
        const char* nomes[] = {"Venda", "Fiscal e integracao", "Caixa e manutencao", "Consultas", "Terminal"};
        const QRgb fundos[] = {0xFFE5EEF8, 0xFFE9F4ED, 0xFFE6EBEF, 0xFFF4EEF9, 0xFFE9EDF6};
        for (int g = 0; g < 5; ++g) {
            QWidget* grupo = o->Grupos().value(g);
            // The band over the group's buttons, right of its icon and title.
            amostras << TAmostra{nomes[g], grupo, QRect(grupo->width() / 2, 2, grupo->width() / 2 - 12, 8), fundos[g]}
                     << TAmostra{nomes[g], grupo, QRect(0, 0, grupo->width(), 30), 0xFF102D46, true};
        }
        Conferir(amostras);
        o->reject();
    });
    tela.MostrarMenuIniciar();
    EXPECT_TRUE(opcoes);

    // The brand band: its four colours and the accent.
    const auto faixa = [](QWidget* w, QRect area) {
        QList<TAmostra> a;
        for (const QRgb cor : {0xFFE5F3FF, 0xFFB8E1FF, 0xFF0066AE, 0xFF004887, 0xFFFA353E})
            a << TAmostra{"faixa da marca", w, area, cor, true};
        return a;
    };
    bool sobre = false;
    AoAbrir<Apresentacao::TFrmSobrePDV>([&](Apresentacao::TFrmSobrePDV* s) {
        sobre = true;
        Assentar();
        QWidget* cabecalho = s->findChild<QWidget*>(QStringLiteral("pnlCabecalho"));
        Conferir(faixa(cabecalho, {}) +
                 QList<TAmostra>{{"titulo", s->findChild<QWidget*>(QStringLiteral("lblTitulo")), {}, 0xFF103456, true},
                                 {"fundo", cabecalho, QRect(0, 0, 20, cabecalho->height()), 0xFFFFFFFF},
                                 {"rodape", s->findChild<QWidget*>(QStringLiteral("pnlRodape")), {}, 0xFFF6F9FC},
                                 {"Fechar", s->findChild<QWidget*>(QStringLiteral("btnFechar")), {}, 0xFF166AB8}});
        s->reject();
    });
    tela.SobreSistema();
    EXPECT_TRUE(sobre);

    // The start-up screen at its fourth step: the bar covers four sixths of the width.
    Apresentacao::TFrmSplash splash;
    splash.show();
    splash.ExibirEtapa(Apresentacao::TEtapaInicializacao::eiFiscal);
    Assentar();
    QWidget* nome = splash.findChild<QWidget*>(QStringLiteral("lblNomeAplicacao"));
    QWidget* direitos = splash.findChild<QWidget*>(QStringLiteral("lblDireitos"));
    const int barra = direitos->y() - 18;
    const int feito = splash.width() * 4 / 6;
    Conferir(
        faixa(&splash, QRect(0, 0, splash.width(), nome->geometry().bottom() + 12)) +
        QList<TAmostra>{{"nome", nome, {}, 0xFF103456, true},
                        {"fundo", &splash, QRect(0, nome->geometry().bottom() + 14, 20, 10), 0xFFFFFFFF},
                        {"rodape", &splash, QRect(30, barra + 6, splash.width() - 60, 8), 0xFFF7FAFD},
                        {"progresso feito", &splash, QRect(0, barra, feito, 4), 0xFF0086CE},
                        {"progresso por fazer", &splash, QRect(feito, barra, splash.width() - feito, 4), 0xFFDFEDFA}});
    splash.hide();
}

// The NFC-e items window keeps its grid's own colours over the program's look.
TEST_F(CoresDasJanelas, ItensDaNFCe) {
    Apresentacao::Teste::TTelaPrincipalTeste checkout;
    // The window lists the items of the terminal's first coupon: this sale's.
    const QString venda = checkout.AbrirVenda();
    for (const int produto : {10, 20, 30})
        (void)checkout.AdicionarItem(venda, produto, "1", "9.90");
    std::map<QString, std::shared_ptr<void>> recursos;
    TAmbienteGaleria ambiente(checkout, recursos, Tela1366());
    bool exibida = false;
    for (const TJanelaGaleria& j : JanelasFiscais()) {
        if (j.Classe != QLatin1String("TFrmNFCeItens")) continue;
        j.Abrir(ambiente, [&](QWidget* janela, const QString&) {
            exibida = true;
            auto* itens = qobject_cast<Fiscal::Manutencao::TFrmNFCeItens*>(janela);
            ASSERT_NE(itens, nullptr);
            QTableWidget* grade = itens->GridItens;
            ASSERT_GE(grade->rowCount(), 3);
            grade->clearSelection();
            grade->selectRow(2);
            Assentar();
            const auto celula = [&](int linha, int coluna) {
                return grade->visualRect(grade->model()->index(linha, coluna));
            };
            QWidget* linhas = grade->viewport();
            Conferir({{"titulos", grade->horizontalHeader(), {}, 0xFF103E69},
                      {"titulos em branco", grade->horizontalHeader(), {}, 0xFFFFFFFF, true},
                      {"primeira linha", linhas, celula(0, 2), 0xFFFFFFFF},
                      {"segunda linha", linhas, celula(1, 2), 0xFFEDF4F9},
                      {"texto", linhas, celula(0, 2), 0xFF142D45, true},
                      {"selecao", linhas, celula(2, 2), 0xFFCCE7FA}});
        });
    }
    EXPECT_TRUE(exibida);
}

} // namespace

} // namespace Kestro::PDV::Galeria
