/*
 * Turns the client size into a unit and the unit into pixel rectangles for the command tiles and
 * the keypad, keeping no state between calls.
 */
#include "checkout/LayoutTelaPrincipal.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace Kestro::PDV::Apresentacao {

namespace {
// Windows' MulDiv: a x b / c rounded half away from zero.
int Proporcao(int64_t a, int64_t b, int64_t c) {
    // The product is taken in 64 bits so that it does not overflow. Half of c is added before
    // dividing: 12 x 150 / 96 = 18.75 gives 19.
    const int64_t n = a * b;
    const int64_t q = (std::abs(n) + c / 2) / c;
    return int(n < 0 ? -q : q);
}
} // namespace

int UnidadeVisual(int larguraCliente, int alturaCliente) {
    // A 1920 x 1080 client gives 183 by width and 150 by height, so u is 150.
    return std::max(55, std::min(Proporcao(larguraCliente, 96, 1008), Proporcao(alturaCliente, 96, 690)));
}

int MedidaVisual(int valor, int unidade) { return Proporcao(valor, unidade, 96); }

int AlturaComandos(int u) {
    const int G = MedidaVisual(12, u), P = MedidaVisual(8, u), h = MedidaVisual(71, u);
    return 2 * G + 3 * h + 2 * P;
}

QRect RetanguloComando(int i, int larguraDireita, int u) {
    const int G = MedidaVisual(12, u), P = MedidaVisual(8, u), h = MedidaVisual(71, u);
    const int W = larguraDireita - 2 * G - P;
    const int w = W / 2;
    return QRect((i % 2) * (P + w) + G, (i / 2) * (P + h) + G, w, h);
}

QRect RetanguloTecla(int i, int larguraDireita, int u) {
    const int P = MedidaVisual(8, u), g = MedidaVisual(5, u), L = MedidaVisual(62, u);
    const int margens = 2 * MedidaVisual(4, u);
    const int k = (larguraDireita - margens - 2 * P - 3 * g - L) / 3;
    const int c = i % 4, r = i / 4;
    // The top is scaled as one value, so rounding errors do not add up from row to row.
    return QRect(P + c * (k + g), MedidaVisual(48 * r + 9, u), c == 3 ? L : k, MedidaVisual(44, u));
}

} // namespace Kestro::PDV::Apresentacao
