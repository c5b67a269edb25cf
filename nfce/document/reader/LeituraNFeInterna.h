#pragma once
// Shared by the source files of the NF-e reader only.
#include <QString>

namespace Kestro::PDV::Fiscal::NFe::Leitura {

// A lenient code: the list conversion with its flag ignored (an unknown
// text, the empty one included, gives the list's first value).
template <typename E> E Leniente(E (*conversao)(bool &, const QString &), const QString &texto) {
    bool ok = false;
    return conversao(ok, texto);
}

} // namespace Kestro::PDV::Fiscal::NFe::Leitura
