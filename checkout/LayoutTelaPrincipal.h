#pragma once
// The checkout window's one scaling rule and the geometry derived from it:
// every size is the design value at 1008 x 690 scaled by the unit u.
#include <QRect>

namespace Kestro::PDV::Apresentacao {

// u = max(55, min(w x 96 / 1008, h x 96 / 690)), each a rounded MulDiv.
[[nodiscard]] int UnidadeVisual(int larguraCliente, int alturaCliente);
// valor x u / 96, rounded.
[[nodiscard]] int MedidaVisual(int valor, int unidade);

// Command tile i (0 to 5) inside the tiles panel of the right column whose
// client width is given: two columns, three rows, gap 12 u, spacing 8 u.
[[nodiscard]] QRect RetanguloComando(int indice, int larguraDireita, int unidade);
[[nodiscard]] int AlturaComandos(int unidade);
// Key i (0 to 15) of the keypad panel, 4 x 4, the last column narrower.
[[nodiscard]] QRect RetanguloTecla(int indice, int larguraDireita, int unidade);

} // namespace Kestro::PDV::Apresentacao
