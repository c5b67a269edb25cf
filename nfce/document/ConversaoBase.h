#pragma once
// The two kinds of conversion between a coded field's enumeration and the
// code text the XML carries.
//
// Table conversions index a constant table of codes by ordinal; reading is
// exact (letter case counts) and either reports through a flag or raises
// EKacException "Valor string inválido para <Tipo>: <texto>".
//
// List conversions pair a list of codes with a list of values: writing
// takes the code of the LAST pair holding the value (empty when none);
// reading ignores letter case, takes the FIRST matching pair, and otherwise
// gives the first value of the list with the flag false. They never raise.
#include <QString>
#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <type_traits>

#include "nfce/xml/KacExcecao.h"

namespace Kestro::PDV::Fiscal::NFe {

// Raises EKacException "Valor string inválido para <tipo>: <texto>".
[[noreturn]] void ErroValorInvalido(const char* tipo, const QString& texto);

template <typename E>
QString EnumeradoToStr(E valor, std::span<const char* const> codigos,
                       std::type_identity_t<std::span<const E>> valores) {
    QString r;
    const std::size_t n = std::min(codigos.size(), valores.size());
    for (std::size_t i = 0; i < n; ++i)
        if (valores[i] == valor)
            r = QString::fromUtf8(codigos[i]);
    return r;
}

template <typename E>
E StrToEnumerado(bool& ok, const QString& texto, std::span<const char* const> codigos,
                 std::type_identity_t<std::span<const E>> valores) {
    ok = false;
    const std::size_t n = std::min(codigos.size(), valores.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (QString::compare(texto, QString::fromUtf8(codigos[i]), Qt::CaseInsensitive) == 0) {
            ok = true;
            return valores[i];
        }
    }
    return valores.empty() ? E{} : valores[0];
}

// A list conversion: codes and values paired by position.
template <typename E, std::size_t N>
struct TListaConversao {
    std::array<const char*, N> Codigos;
    std::array<E, N> Valores;

    QString ToStr(E v) const { return EnumeradoToStr<E>(v, Codigos, Valores); }
    E StrTo(bool& ok, const QString& s) const { return StrToEnumerado<E>(ok, s, Codigos, Valores); }
};

// A table conversion: the code of each value at its ordinal.
template <typename E, std::size_t N>
struct TTabelaConversao {
    const char* Tipo;
    std::array<const char*, N> Codigos;

    QString ToStr(E v) const {
        const auto i = static_cast<std::size_t>(v);
        return i < N ? QString::fromUtf8(Codigos[i]) : QString();
    }
    // When nothing matches the flag is false and the value is the first one.
    E StrTo(bool& ok, const QString& s) const {
        for (std::size_t i = 0; i < N; ++i) {
            if (s == QString::fromUtf8(Codigos[i])) {
                ok = true;
                return static_cast<E>(i);
            }
        }
        ok = false;
        return static_cast<E>(0);
    }
    E StrTo(const QString& s) const {
        bool ok = false;
        const E v = StrTo(ok, s);
        if (!ok)
            ErroValorInvalido(Tipo, s);
        return v;
    }
};

} // namespace Kestro::PDV::Fiscal::NFe
