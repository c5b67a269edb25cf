#pragma once
// The day opened at the checkout window by the README's keys: its day's
// first rows, from the options (F1) to the notice that the fund is in.
#include <QString>
#include <functional>

#include "testsupport/janelas/RoteiroTeclado.h"
#include "testsupport/janelas/TeclasREADME.h"

namespace Kestro::Teste {

// `principal`: the checkout window ready for a key. `dia`: the README's day
// when the test walks on through it (its rows are taken in order), else the
// opening's rows are read here.
inline void AbrirDiaComFundoPorTeclado(Mensagens::Teste::TRoteiroTeclado& r, const std::function<bool()>& principal,
                                       Mensagens::Teste::TEstradaREADME* dia = nullptr,
                                       std::function<void()> antes = {}) {
    using namespace Mensagens::Teste;
    TEstradaREADME lida(QStringLiteral("the day"));
    TEstradaREADME& e = dia ? *dia : lida;
    r.Quando(QStringLiteral("menu"), principal, [antes, t = e.Proxima(QStringLiteral("checkout"))](QWidget*) {
        if (antes) antes();
        PressionarTeclas(t);
    });
    r.Em(QStringLiteral("Caixa"), [t = e.Proxima(QStringLiteral("options"))](QWidget*) { PressionarTeclas(t); });
    r.Em(QStringLiteral("Abertura do dia"),
         [t = e.Proxima(QStringLiteral("Caixa"))](QWidget*) { PressionarTeclas(t); });
    r.Em(QStringLiteral("Abertura do caixa"),
         [t = e.Proxima(QStringLiteral("Abertura do caixa"))](QWidget*) { PressionarTeclas(t); });
    r.Em(QStringLiteral("Deseja efetuar a abertura do caixa com fundo de R$ 50,00?"),
         [t = e.Proxima(QStringLiteral("question"))](QWidget*) { PressionarTeclas(t); });
    r.Em(QStringLiteral("Abertura do caixa confirmada."),
         [t = e.Proxima(QStringLiteral("notice"))](QWidget*) { PressionarTeclas(t); });
}

} // namespace Kestro::Teste
