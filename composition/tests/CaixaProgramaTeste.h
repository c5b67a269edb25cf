#pragma once
// The checkout as an operator reaches it in the program's tests: the day
// opened, the main window shown and started, a sale opened with F12.
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <memory>

#include "cash/AberturaDiaFireDAC.h"
#include "checkout/TelaAberturaVenda.h"
#include "checkout/TelaFechamentoVenda.h"
#include "checkout/TelaPrincipal.h"
#include "composition/tests/ProgramaTeste.h"
#include "testsupport/janelas/JanelasTeste.h"

namespace Kestro::Teste {

// The demonstration operator (1) opens the day with supervisor 2, cash fund 1.
inline void AbrirDiaDemonstracao(TProgramaTeste& t, const QString& dia = QStringLiteral("DIA-DEMONSTRACAO")) {
    auto conexao = std::make_shared<BancoDados::TConexao>(t.Banco.Parametros());
    conexao->Abrir();
    const QDateTime agora = QDateTime::currentDateTime();
    (void)PDV::Caixa::TArmazenamentoAberturaDiaFireDAC(conexao, [agora] {
        return agora;
    }).Abrir(PDV::Caixa::TPedidoAberturaDia::Criar(dia, {}, 1, 1, 2, Currency::FromInt(50), false, [] { return 1; }));
}

// Shows the main window as the program starts it and waits (10 s at most)
// until it has started and is the active window.
inline bool MostrarTelaPrincipal(PDV::Apresentacao::TFrmKestroVevUVU& tela) {
    tela.DefinirArgumentos({QStringLiteral("Kestro_VevUvu")});
    bool iniciada = false;
    const QMetaObject::Connection c =
        QObject::connect(&tela, &PDV::Apresentacao::TFrmKestroVevUVU::Iniciada, [&iniciada] { iniciada = true; });
    tela.show();
    tela.activateWindow();
    QElapsedTimer relogio;
    relogio.start();
    while ((!iniciada || QApplication::activeWindow() != &tela) && relogio.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QObject::disconnect(c);
    return iniciada;
}

// F12 without a sale: the opening dialog, confirmed as proposed. True when it opened.
inline bool AbrirVendaPorF12(PDV::Apresentacao::TFrmKestroVevUVU& tela) {
    bool abriu = false;
    Mensagens::Teste::AoAbrir<PDV::Apresentacao::TFrmCupomAbertura>([&](PDV::Apresentacao::TFrmCupomAbertura* d) {
        abriu = true;
        Mensagens::Teste::Tecla(d, Qt::Key_F12);
    });
    tela.Acao(QStringLiteral("actCupomAbrirFechar"))->trigger();
    return abriu;
}

struct TVendaEmDinheiro {
    QString Venda, PrimeiraForma, EstadoFinal, Troco;
};

// F12, two of the first product (27.90) and 60,00 in cash at F1, the summary
// closed with Enter: the sale as the operator concludes it.
inline TVendaEmDinheiro VenderEmDinheiro(PDV::Apresentacao::TFrmKestroVevUVU& tela, PDV::Composicao::TModulosPDV& m) {
    TVendaEmDinheiro r;
    // F12 without a sale: the opening dialog of the composition, confirmed as proposed.
    EXPECT_TRUE(AbrirVendaPorF12(tela));
    r.Venda = m.Selecao.ID();
    if (r.Venda.isEmpty()) return r;

    // Two of the first product (27.90) typed at the entry field.
    QTest::keyClicks(tela.Digitacao(), QStringLiteral("2*1"));
    QTest::keyClick(tela.Digitacao(), Qt::Key_Return);
    EXPECT_EQ(m.PDV->VendasComerciais().Recuperar(r.Venda).Itens.size(), 1);

    Mensagens::Teste::AoAbrir<PDV::Apresentacao::TFrmCupomFechamento>([&](PDV::Apresentacao::TFrmCupomFechamento* f) {
        Mensagens::Teste::Tecla(f, Qt::Key_F12);
        ASSERT_EQ(f->Pagina(), PDV::Vendas::TPaginaFechamento::pfPagamento);
        r.PrimeiraForma = f->BotoesFormas.value(0) ? f->BotoesFormas[0]->text() : QString();
        f->edtValorFormaPagamento->setText(QStringLiteral("60,00"));
        Mensagens::Teste::Tecla(f, Qt::Key_F1);
        Mensagens::Teste::Quando([f] { return f->lblEstadoFinal->text() == QStringLiteral("Venda concluída"); },
                                 [&, f] {
                                     r.EstadoFinal = f->lblEstadoFinal->text();
                                     r.Troco = f->lblTrocoFinal->text();
                                     Mensagens::Teste::Tecla(f, Qt::Key_Return);
                                 });
    });
    tela.Acao(QStringLiteral("actCupomAbrirFechar"))->trigger();
    return r;
}

} // namespace Kestro::Teste
