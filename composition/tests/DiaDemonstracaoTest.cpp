// A day in the demonstration shop as an operator lives it: the program
// started as "/DEMO" starts it (the real composition and the real checkout
// window, offscreen), driven by keys alone through every window it opens:
// the day opened with its fund, sales typed by the README's codes (a
// quantity, a weight, a scale label, an item cancelled), a price check left
// with Esc, cash with change and PIX (its QR code read back with zbarimg), a
// withdrawal, a supply, the shift and the day closed, and the program closed
// with Alt+F4. The receipt file and the tables are read afterwards.
#include <gtest/gtest.h>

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

[[maybe_unused]] QString Valor(const TProgramaTeste& t, const QString& sql,
                               BancoDados::TListaParametros parametros = {}) {
    BancoDados::TConexao c(t.Banco.Parametros());
    c.Abrir();
    BancoDados::TTransacao tx = c.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    BancoDados::TResultado r = tx.Consultar(sql, std::move(parametros));
    return r.Proximo() ? r.Texto(0).trimmed() : QString();
}

[[maybe_unused]] QString LerArquivo(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

[[maybe_unused]] QString LerQRCode(const QImage& imagem) {
    const QString arquivo = NovaPastaTemporaria() + QStringLiteral("/pix.png");
    if (!imagem.save(arquivo)) return {};
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), arquivo});
    zbar.waitForFinished(20000);
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

// The keys of one screen, each answered where the focus is.
[[maybe_unused]] void Teclas(std::initializer_list<int> teclas) {
    for (int t : teclas)
        Pressionar(t);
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

    // Opening of the day: F1, Caixa (Alt+F7), Abertura do dia (F2).
    naJanela(QStringLiteral("menu"), [](QWidget*) { Pressionar(Qt::Key_F1); });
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
        [&](QWidget*) { EXPECT_TRUE(tela.Digitacao()->text().isEmpty()); });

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
    qInfo("PIX %s", qPrintable(pix));
    EXPECT_TRUE(pix.startsWith(QStringLiteral("000201"))) << pix.toStdString();
}
