#pragma once
// Where the keyboard goes when a window becomes active. Qt gives an activated
// window without a focused control the first control of its tab order; when
// that one hands its focus to a hidden proxy (a tab widget whose bar is
// hidden) nothing takes it, the application's focus stays in the window below
// (blocked by the modal one) and every typed key is lost until a click. Here
// the window's own focused control is kept when it can still take the keys;
// otherwise the first field of its tab order, or its first button, gets them.
class QWidget;

namespace Kestro::PDV::Apresentacao {

// The control that takes the keys when `Janela` becomes active (nullptr: none can).
QWidget* ControleInicialDaJanela(QWidget* Janela);

// Makes every window of the application, when activated, take the keys at
// once as above. Main thread; calling it again does nothing.
void InstalarFocoAoAtivar();

} // namespace Kestro::PDV::Apresentacao
