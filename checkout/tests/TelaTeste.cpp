/*
 * Mostrar builds the environment from FOpcoes on its first call, creates the window from it and
 * pumps events until Iniciada arrives. A later Mostrar replaces the window but keeps that
 * environment, until TearDown releases both. The free functions find a message window's children
 * by object name, and CapturarTela paints one widget over another.
 */
#include "checkout/tests/TelaTeste.h"

#include <QAbstractButton>
#include <QPlainTextEdit>

#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Apresentacao::Teste {

QString TextoMensagem(QWidget* janela) {
    QString texto;
    // Empty or absent labels add nothing, so position does not identify a field: title "A" and
    // guidance text "B" give "A|B|".
    for (const char* nome : {"lblTitulo", "lblDescricao", "lblOrientacaoTitulo", "lblOrientacaoTexto"})
        if (auto* l = janela->findChild<QLabel*>(QString::fromLatin1(nome)); l && !l->text().isEmpty())
            texto += l->text() + QLatin1Char('|');
    if (auto* d = janela->findChild<QPlainTextEdit*>(QStringLiteral("memoDetalhes")); d && !d->toPlainText().isEmpty())
        texto += d->toPlainText() + QLatin1Char('|');
    return texto;
}

void Responder(QWidget* janela, bool primario) {
    auto* b =
        janela->findChild<QAbstractButton*>(primario ? QStringLiteral("btnPrimario") : QStringLiteral("btnSecundario"));
    // A fatal assertion returns only from this function; the caller's test body continues.
    ASSERT_NE(b, nullptr);
    b->click();
}

void FixtureTela::SetUp() {
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    Mensagens::TMensagemControl::DefinirTerminando(false);
    Mensagens::TMensagemControl::DefinirOperadorMensagem(QString());
}

void FixtureTela::TearDown() {
    if (FTela) {
        FTela->SetDesligarComputador(true);
        FTela->close();
    }
    // The window goes before the environment that created it.
    FTela.reset();
    FAmbiente.reset();
    QCoreApplication::processEvents();
}

TFrmKestroVevUVU& FixtureTela::Mostrar(int largura, int altura) {
    if (!FAmbiente) FAmbiente = std::make_unique<TTelaPrincipalTeste>(FOpcoes);
    FTela = FAmbiente->CriarTela();
    FTela->DefinirArgumentos({QStringLiteral("Kestro_VevUvu")});
    FTela->setWindowFlags(FTela->windowFlags() | Qt::FramelessWindowHint);
    FTela->resize(largura, altura);
    bool iniciada = false;
    // Connected before show() so that an emission during show() still counts.
    QObject::connect(FTela.get(), &TFrmKestroVevUVU::Iniciada, [&iniciada] { iniciada = true; });
    FTela->show();
    QElapsedTimer relogio;
    relogio.start();
    while (!iniciada && relogio.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(iniciada) << "a primeira exibicao nao terminou";
    EXPECT_EQ(FTela->size(), QSize(largura, altura));
    return *FTela;
}

void FixtureTela::Processar(int ms) {
    QElapsedTimer relogio;
    relogio.start();
    // Events are pumped at least once, even with ms = 0.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (relogio.elapsed() < ms);
}

QImage CapturarTela(QWidget* tela, QWidget* sobreposta) {
    QImage imagem = tela->grab().toImage();
    if (sobreposta) {
        QPainter p(&imagem);
        // Global coordinates bridge the two widgets: an overlay at (300, 200) over a window at
        // (100, 50) is drawn at (200, 150).
        p.drawPixmap(tela->mapFromGlobal(sobreposta->mapToGlobal(QPoint(0, 0))), sobreposta->grab());
    }
    return imagem;
}

} // namespace Kestro::PDV::Apresentacao::Teste
