#pragma once
// The day opened at the checkout window by keys, as the README's day does it:
// from the menu (F1 already pressed), Caixa (Alt+F7), Abertura do dia (F2), a
// fund of 50,00 in cash, both questions answered with their default.
#include <QString>

#include "testsupport/janelas/RoteiroTeclado.h"

namespace Kestro::Teste {

inline void AbrirDiaComFundoPorTeclado(Mensagens::Teste::TRoteiroTeclado& r) {
    using namespace Mensagens::Teste;
    r.Em(QStringLiteral("Caixa"), [](QWidget*) { Pressionar(Qt::Key_F7, Qt::AltModifier); });
    r.Em(QStringLiteral("Abertura do dia"), [](QWidget*) { Pressionar(Qt::Key_F2); });
    r.Em(QStringLiteral("Abertura do caixa"), [](QWidget*) {
        Pressionar(Qt::Key_A, Qt::ControlModifier);
        Digitar(QStringLiteral("50,00"));
        Pressionar(Qt::Key_Tab);
        Pressionar(Qt::Key_Down);
        Pressionar(Qt::Key_F12);
    });
    for (const char* pergunta :
         {"Deseja efetuar a abertura do caixa com fundo de R$ 50,00?", "Abertura do caixa confirmada."})
        r.Em(QString::fromUtf8(pergunta), [](QWidget*) { Pressionar(Qt::Key_Return); });
}

} // namespace Kestro::Teste
