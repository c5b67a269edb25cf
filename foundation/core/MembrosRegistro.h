#pragma once
// The member table of a record of closures, written once next to the record:
//
//     KESTRO_MEMBROS_REGISTRO(TOperacoesBalancaTela, Inicializar, Ativar, ...)
//
// declares VisitarMembros(registro, visitar), which calls visitar(name,
// member) for every member in the table. The table is checked by the
// compiler against the record: it binds the record with a structured binding
// of exactly the names given (a member added to the record and not to the
// table, a name given twice or a name that is no member does not compile).
// ParaCadaMembro walks a record and the records it holds and tells, for every
// closure and pointer, whether it is filled, so whoever hands a record out can
// refuse an incomplete one. Plain values (texts, styles) count as filled.
#include <QString>
#include <QStringList>
#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>

#define KESTRO_MEMBROS_PARENTESES ()
// Up to 256 members: each level rescans four times the one below it.
#define KESTRO_MEMBROS_EXPANDIR(...)                                                                                   \
    KESTRO_MEMBROS_EXPANDIR4(KESTRO_MEMBROS_EXPANDIR4(KESTRO_MEMBROS_EXPANDIR4(KESTRO_MEMBROS_EXPANDIR4(__VA_ARGS__))))
#define KESTRO_MEMBROS_EXPANDIR4(...)                                                                                  \
    KESTRO_MEMBROS_EXPANDIR3(KESTRO_MEMBROS_EXPANDIR3(KESTRO_MEMBROS_EXPANDIR3(KESTRO_MEMBROS_EXPANDIR3(__VA_ARGS__))))
#define KESTRO_MEMBROS_EXPANDIR3(...)                                                                                  \
    KESTRO_MEMBROS_EXPANDIR2(KESTRO_MEMBROS_EXPANDIR2(KESTRO_MEMBROS_EXPANDIR2(KESTRO_MEMBROS_EXPANDIR2(__VA_ARGS__))))
#define KESTRO_MEMBROS_EXPANDIR2(...)                                                                                  \
    KESTRO_MEMBROS_EXPANDIR1(KESTRO_MEMBROS_EXPANDIR1(KESTRO_MEMBROS_EXPANDIR1(KESTRO_MEMBROS_EXPANDIR1(__VA_ARGS__))))
#define KESTRO_MEMBROS_EXPANDIR1(...) __VA_ARGS__
#define KESTRO_MEMBROS_CADA(macro, ...) __VA_OPT__(KESTRO_MEMBROS_EXPANDIR(KESTRO_MEMBROS_CADA_AUX(macro, __VA_ARGS__)))
#define KESTRO_MEMBROS_CADA_AUX(macro, a, ...)                                                                         \
    macro(a) __VA_OPT__(KESTRO_MEMBROS_CADA_DE_NOVO KESTRO_MEMBROS_PARENTESES(macro, __VA_ARGS__))
#define KESTRO_MEMBROS_CADA_DE_NOVO() KESTRO_MEMBROS_CADA_AUX
#define KESTRO_MEMBROS_VISITAR(membro) visitar(#membro, registro.membro);

#define KESTRO_MEMBROS_REGISTRO(Tipo, ...)                                                                             \
    inline void ConferirTabelaMembros(const Tipo& registro) { [[maybe_unused]] const auto& [__VA_ARGS__] = registro; } \
    template <class TVisitar>                                                                                          \
    void VisitarMembros(const Tipo& registro, TVisitar&& visitar) {                                                    \
        KESTRO_MEMBROS_CADA(KESTRO_MEMBROS_VISITAR, __VA_ARGS__)                                                       \
    }

namespace Kestro {

namespace Detalhe {

template <class T>
concept RegistroComMembros = requires(const T& r) {
    VisitarMembros(r, [](const char*, const auto&) {});
};

template <class T>
struct EhFuncao : std::false_type {};
template <class R, class... A>
struct EhFuncao<std::function<R(A...)>> : std::true_type {};
template <class T>
struct EhPonteiroPartilhado : std::false_type {};
template <class T>
struct EhPonteiroPartilhado<std::shared_ptr<T>> : std::true_type {};

template <class T, class TAnotar>
void PercorrerMembros(const QString& nome, const T& valor, TAnotar& anotar) {
    if constexpr (RegistroComMembros<T>) {
        VisitarMembros(valor, [&](const char* membro, const auto& m) {
            PercorrerMembros(nome.isEmpty() ? QString::fromLatin1(membro) : nome + u'.' + QLatin1String(membro), m,
                             anotar);
        });
    } else if constexpr (EhFuncao<T>::value || EhPonteiroPartilhado<T>::value || std::is_pointer_v<T>) {
        anotar(nome, bool(valor));
    } else {
        anotar(nome, true);
    }
}

} // namespace Detalhe

// Calls anotar("Member.Member", filled) for every member of the record and of
// the records it holds, in the tables' order, each name after the prefix.
template <class T, class TAnotar>
void ParaCadaMembro(const T& registro, TAnotar&& anotar, const QString& prefixo = {}) {
    Detalhe::PercorrerMembros(prefixo, registro, anotar);
}

// The names of the empty closures and null pointers among them.
template <class T>
[[nodiscard]] QStringList ListarMembrosVazios(const T& registro, const QString& prefixo = {}) {
    QStringList vazios;
    ParaCadaMembro(
        registro,
        [&vazios](const QString& nome, bool preenchido) {
            if (!preenchido) vazios << nome;
        },
        prefixo);
    return vazios;
}

} // namespace Kestro
