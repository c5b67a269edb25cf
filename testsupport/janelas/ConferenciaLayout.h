#pragma once
// What an operator would see wrong in a window as it is drawn now: a part
// outside its screen, a horizontal scroll bar, a text cut (a label, a
// button, a group or column title, a read-only or masked field, a combo's
// choice, the title bar) or a control pushed out of its panel. Each problem
// is one line naming the widget, for a test to print.
#include <QStringList>

class QWidget;

namespace Kestro::Mensagens::Teste {

// The problems of a shown window; empty when there are none.
[[nodiscard]] QStringList ProblemasDeLayout(QWidget* janela);

// How a widget is named in those lines: its class and object name, or its
// text, and the chain of named parents up to the window.
[[nodiscard]] QString NomeWidget(const QWidget* w);

} // namespace Kestro::Mensagens::Teste
