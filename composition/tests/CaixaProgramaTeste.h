#pragma once
// The checkout as an operator reaches it in the program's tests: the day
// opened, the main window shown and started, a sale opened with F12.
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <memory>

#include "cash/AberturaDiaFireDAC.h"
#include "checkout/TelaAberturaVenda.h"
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

} // namespace Kestro::Teste
