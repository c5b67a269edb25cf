// A day in the demonstration shop as an operator lives it: the program
// started as "/DEMO" starts it (the real composition and the real checkout
// window, offscreen), driven by keys alone through every window it opens:
// the day opened with its fund, sales typed by the README's codes (a
// quantity, a weight, a scale label, an item cancelled), a price check left
// with Esc, cash with change and PIX (its QR code read back with zbarimg), a
// withdrawal, a supply, the shift and the day closed, and the program closed
// with Alt+F4. The receipt file and the tables are read afterwards.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>

#include "checkout/TelaFechamentoVenda.h"
#include "checkout/TelaPrincipal.h"
#include "composition/LojaDemonstracao.h"
#include "composition/ProgramaPDV.h"
#include "composition/tests/ProgramaTeste.h"
#include "foundation/database/Transacao.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/janelas/JanelasTeste.h"
#include "testsupport/janelas/RoteiroTeclado.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Composicao;
using namespace Kestro::Teste;
using namespace Kestro::Mensagens::Teste;

namespace {

const QString SenhaOperador = QStringLiteral("1234");
const QString SenhaSupervisor = QStringLiteral("4321");

// The demonstration passwords in the environment while the test runs.
struct TSenhasNoAmbiente {
    TSenhasNoAmbiente() {
        qputenv(VariavelSenhaOperadorDemonstracao, SenhaOperador.toUtf8());
        qputenv(VariavelSenhaSupervisorDemonstracao, SenhaSupervisor.toUtf8());
    }
    ~TSenhasNoAmbiente() {
        qunsetenv(VariavelSenhaOperadorDemonstracao);
        qunsetenv(VariavelSenhaSupervisorDemonstracao);
    }
};

QString Valor(const TProgramaTeste& t, const QString& sql, BancoDados::TListaParametros parametros = {}) {
    BancoDados::TConexao c(t.Banco.Parametros());
    c.Abrir();
    BancoDados::TTransacao tx = c.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    BancoDados::TResultado r = tx.Consultar(sql, std::move(parametros));
    return r.Proximo() ? r.Texto(0).trimmed() : QString();
}

QString LerArquivo(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

QString LerQRCode(const QImage& imagem) {
    const QString arquivo = NovaPastaTemporaria() + QStringLiteral("/pix.png");
    if (!imagem.save(arquivo)) return {};
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), arquivo});
    zbar.waitForFinished(20000);
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

// A message window answered with its default button.
void Confirmar(TRoteiroTeclado& r, const QString& texto) {
    r.Em(texto, [](QWidget*) { Pressionar(Qt::Key_Return); });
}

} // namespace

TEST(DiaDemonstracao, UmDiaInteiroNaJanelaRealSoComTeclas) {
    TSenhasNoAmbiente senhas;
    TProgramaTeste t(false);
    t.Argumentos = {QStringLiteral("/DEMO")};
    TProgramaPDV programa(t.Opcoes());
    ASSERT_TRUE(programa.Iniciar()) << t.Erros.join(u'\n').toStdString();
    TModulosPDV& m = programa.Modulos();
    ASSERT_NE(m.Tela, nullptr);
    Apresentacao::TFrmKestroVevUVU& tela = *m.Tela;
    bool iniciada = false;
    QObject::connect(&tela, &Apresentacao::TFrmKestroVevUVU::Iniciada, [&iniciada] { iniciada = true; });
    const QStringList codigos = CodigosProdutosDemonstracao();
    ASSERT_EQ(codigos.size(), 20);
    QString pix;

    TRoteiroTeclado r(QStringLiteral("dia-demonstracao"));
    const auto principal = [&] {
        // Ready for the next key: on top, nothing modal, not busy with a reading.
        return iniciada && QApplication::activeWindow() == &tela && !QApplication::activeModalWidget() &&
               tela.isEnabled() && (!tela.Digitacao()->isVisible() || tela.Digitacao()->isEnabled());
    };
    const auto naJanela = [&](const QString& descricao, std::function<void(QWidget*)> acao) {
        r.Quando(descricao, principal, std::move(acao));
    };

    // Opening of the day: F1, Caixa (Alt+F7), Abertura do dia (F2). The window
    // opened maximised (no full-screen setting in the demonstration terminal).
    naJanela(QStringLiteral("menu"), [&](QWidget*) {
        EXPECT_TRUE(tela.windowState() & Qt::WindowMaximized);
        EXPECT_FALSE(tela.windowState() & Qt::WindowFullScreen);
        Pressionar(Qt::Key_F1);
    });
    r.Em(QStringLiteral("Caixa"), [](QWidget*) { Pressionar(Qt::Key_F7, Qt::AltModifier); });
    r.Em(QStringLiteral("Abertura do dia"), [](QWidget*) { Pressionar(Qt::Key_F2); });
    r.Em(QStringLiteral("Abertura do caixa"), [](QWidget*) {
        Pressionar(Qt::Key_A, Qt::ControlModifier);
        Digitar(QStringLiteral("50,00"));
        Pressionar(Qt::Key_Tab);
        Pressionar(Qt::Key_Down);
        Pressionar(Qt::Key_F12);
    });
    Confirmar(r, QStringLiteral("Deseja efetuar a abertura do caixa com fundo de R$ 50,00?"));
    Confirmar(r, QStringLiteral("Abertura do caixa confirmada."));

    // A price check with no sale (Ctrl+C): the card, then Esc leaves it (and never the program).
    naJanela(QStringLiteral("consulta de preco"), [&](QWidget*) {
        Pressionar(Qt::Key_C, Qt::ControlModifier);
        Digitar(codigos[0]);
        Pressionar(Qt::Key_Return);
    });
    r.Quando(
        QStringLiteral("cartao da consulta"),
        [&] { return principal() && JanelaMostra(&tela, QStringLiteral("pressione Esc para sair")); },
        [&](QWidget*) {
            SalvarCaptura(tela, QStringLiteral("dia-demonstracao-consulta.png"));
            Pressionar(Qt::Key_Escape);
        });
    r.Quando(
        QStringLiteral("consulta encerrada"),
        [&] { return principal() && !JanelaMostra(&tela, QStringLiteral("pressione Esc para sair")); },
        [&](QWidget*) {
            EXPECT_TRUE(tela.Digitacao()->text().isEmpty());
            // Esc on the window itself (nothing focused) never asks to close the program.
            QTest::keyClick(&tela, Qt::Key_Escape);
        });

    // First sale: F12 opens it; two of a product, a weight, a scale label, an item cancelled, cash with change.
    naJanela(QStringLiteral("abrir venda"), [](QWidget*) { Pressionar(Qt::Key_F12); });
    r.Em(QStringLiteral("Abrir cupom"), [](QWidget*) { Pressionar(Qt::Key_F12); });
    naJanela(QStringLiteral("itens"), [&](QWidget*) {
        for (const QString& linha : {QStringLiteral("2*") + codigos[0], QStringLiteral("0,750*") + codigos[19],
                                     QStringLiteral("2002000013965"), codigos[1]}) {
            Digitar(linha);
            Pressionar(Qt::Key_Return);
        }
    });
    // The product search (F3) shows whole descriptions; Esc goes back.
    naJanela(QStringLiteral("busca de produto"), [](QWidget*) { Pressionar(Qt::Key_F3); });
    r.EmTitulo(QStringLiteral("Buscar produto"), [](QWidget*) { Digitar(QStringLiteral("BANANA")); });
    r.Quando(
        QStringLiteral("produtos encontrados"),
        [] {
            auto* grade =
                QApplication::activeWindow()
                    ? QApplication::activeWindow()->findChild<QAbstractItemView*>(QStringLiteral("gridProduto"))
                    : nullptr;
            return grade && grade->model()->rowCount() > 0;
        },
        [](QWidget* janela) {
            SalvarCaptura(*janela, QStringLiteral("dia-demonstracao-busca.png"));
            Pressionar(Qt::Key_Escape);
        });
    naJanela(QStringLiteral("cancelar item"), [&](QWidget*) {
        SalvarCaptura(tela, QStringLiteral("dia-demonstracao-itens.png"));
        Pressionar(Qt::Key_R, Qt::ControlModifier);
    });
    r.Em(QStringLiteral("Cancelar item"), [](QWidget*) {
        Pressionar(Qt::Key_End, Qt::ControlModifier);
        Pressionar(Qt::Key_F12);
    });
    r.Em(QStringLiteral("Confirma o cancelamento do item \"004\""), [](QWidget*) {
        SalvarCaptura(*QApplication::activeWindow(), QStringLiteral("dia-demonstracao-confirma-cancelamento.png"));
        Pressionar(Qt::Key_S);
    });
    r.Quando(
        QStringLiteral("item cancelado na lista"),
        [] { return JanelaMostra(QApplication::activeWindow(), QStringLiteral("Cancelar item")); },
        [](QWidget* janela) {
            SalvarCaptura(*janela, QStringLiteral("dia-demonstracao-cancelar-item.png"));
            Pressionar(Qt::Key_Escape);
        });

    // 75,00 received with 100,00 in cash: 25,00 of change.
    naJanela(QStringLiteral("receber"), [&](QWidget*) {
        SalvarCaptura(tela, QStringLiteral("dia-demonstracao-venda.png"));
        Pressionar(Qt::Key_F12);
    });
    r.Em(QStringLiteral("Pagamentos da venda"), [](QWidget*) { Pressionar(Qt::Key_F12); });
    r.Quando(
        QStringLiteral("pagina de pagamento"),
        [] {
            auto* f = qobject_cast<Apresentacao::TFrmCupomFechamento*>(QApplication::activeWindow());
            return f && f->Pagina() == Vendas::TPaginaFechamento::pfPagamento;
        },
        [](QWidget*) {
            Digitar(QStringLiteral("100,00"));
            Pressionar(Qt::Key_F1);
        });
    QString trocoDinheiro;
    r.Em(QStringLiteral("Venda concluída"), [&](QWidget* janela) {
        trocoDinheiro = static_cast<Apresentacao::TFrmCupomFechamento*>(janela)->lblTrocoFinal->text();
        SalvarCaptura(*janela, QStringLiteral("dia-demonstracao-troco.png"));
        Pressionar(Qt::Key_Return);
    });

    // Second sale, paid by PIX (F2): its QR code shows the static BR Code of the shop's key.
    naJanela(QStringLiteral("segunda venda"), [](QWidget*) { Pressionar(Qt::Key_F12); });
    r.Em(QStringLiteral("Abrir cupom"), [](QWidget*) { Pressionar(Qt::Key_F12); });
    naJanela(QStringLiteral("item da segunda venda"), [&](QWidget*) {
        Digitar(codigos[2]);
        Pressionar(Qt::Key_Return);
    });
    naJanela(QStringLiteral("receber por pix"), [](QWidget*) { Pressionar(Qt::Key_F12); });
    r.Em(QStringLiteral("Pagamentos da venda"), [](QWidget*) { Pressionar(Qt::Key_F12); });
    r.Quando(
        QStringLiteral("pagina de pagamento da segunda venda"),
        [] {
            auto* f = qobject_cast<Apresentacao::TFrmCupomFechamento*>(QApplication::activeWindow());
            return f && f->Pagina() == Vendas::TPaginaFechamento::pfPagamento;
        },
        [](QWidget* janela) {
            SalvarCaptura(*janela, QStringLiteral("dia-demonstracao-formas.png"));
            Pressionar(Qt::Key_F2);
        });
    r.Em(QStringLiteral("Recebimento por Pix manual"), [&](QWidget* janela) {
        auto* qr = janela->findChild<QLabel*>(QStringLiteral("ImgQRCode"));
        if (qr) pix = LerQRCode(qr->pixmap().toImage());
        SalvarCaptura(*janela, QStringLiteral("dia-demonstracao-pix.png"));
        Pressionar(Qt::Key_F12);
    });
    r.Em(QStringLiteral("Venda concluída"), [](QWidget*) { Pressionar(Qt::Key_Return); });

    // A withdrawal of 30,00 in cash (F1, Caixa, Sangria de caixa).
    naJanela(QStringLiteral("menu da sangria"), [](QWidget*) { Pressionar(Qt::Key_F1); });
    r.Em(QStringLiteral("Caixa"), [](QWidget*) { Pressionar(Qt::Key_F7, Qt::AltModifier); });
    r.Em(QStringLiteral("Sangria de caixa"), [](QWidget*) { Pressionar(Qt::Key_F5); });
    r.EmTitulo(QStringLiteral("Sangria de caixa"), [](QWidget* janela) {
        SalvarCaptura(*janela, QStringLiteral("dia-demonstracao-sangria-antes.png"));
        Digitar(QStringLiteral("30,00"));
        Pressionar(Qt::Key_Return);
        SalvarCaptura(*janela, QStringLiteral("dia-demonstracao-sangria.png"));
        Pressionar(Qt::Key_F12);
    });
    Confirmar(r, QStringLiteral("Sangria de caixa gravada com sucesso."));

    // A supply of 20,00 (F1, Caixa, Suprimento de caixa).
    naJanela(QStringLiteral("menu do suprimento"), [](QWidget*) { Pressionar(Qt::Key_F1); });
    r.Em(QStringLiteral("Caixa"), [](QWidget*) { Pressionar(Qt::Key_F7, Qt::AltModifier); });
    r.Em(QStringLiteral("Suprimento de caixa"), [](QWidget* janela) {
        SalvarCaptura(*janela, QStringLiteral("dia-demonstracao-menu-caixa.png"));
        Pressionar(Qt::Key_F6);
    });
    r.EmTitulo(QStringLiteral("Suprimento de caixa"), [](QWidget* janela) {
        SalvarCaptura(*janela, QStringLiteral("dia-demonstracao-suprimento.png"));
        Pressionar(Qt::Key_A, Qt::ControlModifier);
        Digitar(QStringLiteral("20,00"));
        Pressionar(Qt::Key_F12);
    });
    r.Em(QStringLiteral("Suprimento de caixa gravado com sucesso."), [](QWidget* janela) {
        SalvarCaptura(*janela, QStringLiteral("dia-demonstracao-suprimento-fim.png"));
        Pressionar(Qt::Key_Return);
    });

    // The day closed (F1, Caixa, Fechamento do dia).
    naJanela(QStringLiteral("menu do fechamento"), [](QWidget*) { Pressionar(Qt::Key_F1); });
    r.Em(QStringLiteral("Caixa"), [](QWidget*) { Pressionar(Qt::Key_F7, Qt::AltModifier); });
    r.Em(QStringLiteral("Fechamento do dia"), [](QWidget*) { Pressionar(Qt::Key_F10); });
    r.EmTitulo(QStringLiteral("Fechamento do dia"), [](QWidget*) {
        // The counted cash and PIX typed in the "Conferido" column, then the responsibility box.
        Pressionar(Qt::Key_Right);
        Pressionar(Qt::Key_Right);
        Digitar(QStringLiteral("115,00"));
        Pressionar(Qt::Key_Down);
        Digitar(QStringLiteral("4,99"));
        Pressionar(Qt::Key_C, Qt::AltModifier);
    });
    r.Quando(
        QStringLiteral("valores conferidos"),
        [] {
            auto* marcado =
                QApplication::activeWindow()
                    ? QApplication::activeWindow()->findChild<QAbstractButton*>(QStringLiteral("chkConferido"))
                    : nullptr;
            return marcado && marcado->isChecked();
        },
        [](QWidget* janela) {
            SalvarCaptura(*janela, QStringLiteral("dia-demonstracao-fechamento.png"));
            Pressionar(Qt::Key_F12);
        });

    r.Em(QStringLiteral("Deseja realmente fechar o movimento do dia?"), [](QWidget*) { Pressionar(Qt::Key_S); });
    Confirmar(r, QStringLiteral("Fechamento financeiro confirmado."));

    // Closing: Alt+F4 and the question answered with its default (Sim).
    naJanela(QStringLiteral("fechar"), [&](QWidget*) {
        SalvarCaptura(tela, QStringLiteral("dia-demonstracao-fim.png"));
        Pressionar(Qt::Key_F4, Qt::AltModifier);
    });
    Confirmar(r, QStringLiteral("Deseja realmente fechar o aplicativo?"));

    r.Iniciar();
    // The program's own loop until its window closes (a failed step ends it too).
    EXPECT_EQ(programa.ExecutarLaco(), 0);
    EXPECT_TRUE(r.Concluido()) << r.Executados().join(u'\n').toStdString();
    EXPECT_EQ(trocoDinheiro, QStringLiteral("R$ 25,00"));
    // The shop's static PIX code: its CNPJ key, the amount, its name and city.
    EXPECT_TRUE(pix.startsWith(QStringLiteral("000201"))) << pix.toStdString();
    for (const char* campo :
         {"0014BR.GOV.BCB.PIX011411222333000181", "54044.99", "5917LOJA DEMONSTRACAO", "6009SAO PAULO"})
        EXPECT_TRUE(pix.contains(QLatin1String(campo))) << campo << " em " << pix.toStdString();

    // The tables: two sales concluded, the cancelled item kept as cancelled, the
    // cash operations, and the day closed.
    EXPECT_EQ(Valor(t, QStringLiteral("select list(TOTAL || '/' || TROCO, ' ') from (select TOTAL, TROCO from "
                                      "TB_PDV_VENDA where ESTADO = 'CONCLUIDA' order by CRIADA_EM)")),
              QStringLiteral("75.00/25.00 4.99/0.00"));
    EXPECT_EQ(Valor(t, QStringLiteral("select count(*) from TB_CUPOM_ITEM where CANCELADO = 'S' and ID_PRODUTO = 2")),
              QStringLiteral("1"));
    EXPECT_EQ(
        Valor(t, QStringLiteral("select list(TIPO, ' ') from (select TIPO from TB_PDV_CAIXA order by CRIADA_EM)")),
        QStringLiteral("SP SG SP"));
    EXPECT_EQ(Valor(t, QStringLiteral("select DIA_ABERTO from TB_ECF_MOVIMENTO where ID_MOVIMENTO = 1")),
              QStringLiteral("N"));

    // What the receipt printer got, in order: the fund, both receipts, the
    // withdrawal, the supply and the day's summary with its conference.
    const QString recibos = LerArquivo(t.Config.Pasta + QStringLiteral("/impressao-demonstracao.txt"));
    qsizetype posicao = 0;
    for (const char* trecho : {"SUPRIMENTO",
                               "DINHEIRO: 50,00",
                               "COMPROVANTE DE VENDA",
                               "ARROZ BRANC 2 UN X 27,90 55,80",
                               "BANANA PRA 0,75 KG X 6,98 5,24",
                               "BANANA PRATA KG         2 KG X 6,98 13,96",
                               "Valor total R$",
                               "75,00",
                               "Troco R$",
                               "25,00",
                               "ACUCAR REFINA 1 UN X 4,99 4,99",
                               "PIX",
                               "SANGRIA",
                               "DINHEIRO: 30,00",
                               "SUPRIMENTO",
                               "DINHEIRO: 20,00",
                               "RESUMO DO MOVIMENTO",
                               "Saldo do movimento",
                               "119,99",
                               "DIFERENCA TOTAL:",
                               "0,00"}) {
        const qsizetype achado = recibos.indexOf(QLatin1String(trecho), posicao);
        EXPECT_GE(achado, 0) << "falta \"" << trecho << "\" depois da posicao " << posicao << " em:\n"
                             << recibos.toStdString();
        if (achado < 0) break;
        posicao = achado + qsizetype(qstrlen(trecho));
    }
    // The cancelled item is not on the receipt.
    EXPECT_FALSE(recibos.contains(QStringLiteral("FEIJAO")));
}
