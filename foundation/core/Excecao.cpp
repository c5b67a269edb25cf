/*
 * Keeps the message both as a QString and as UTF-8 in the standard base, and obtains the
 * operator's text and class name from a std::exception.
 */
#include "foundation/core/Excecao.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace Kestro {

Exception::Exception(const QString& mensagem)
    : std::runtime_error(mensagem.toStdString()), FMensagem(mensagem) {}

QString MensagemExcecao(const std::exception& e) {
    if (const auto* k = dynamic_cast<const Exception*>(&e)) return k->Mensagem();
    return QString::fromUtf8(e.what());
}

QString NomeClasseExcecao(const std::exception& e) {
    const char* bruto = typeid(e).name();
    int estado = 0;
    // __cxa_demangle returns malloc memory, hence std::free; if it fails, the raw type name is
    // used.
    std::unique_ptr<char, void (*)(void*)> legivel(abi::__cxa_demangle(bruto, nullptr, nullptr, &estado), std::free);
    QString nome = QString::fromLatin1(estado == 0 && legivel ? legivel.get() : bruto);
    const qsizetype fim = nome.lastIndexOf(QStringLiteral("::"));
    return fim >= 0 ? nome.mid(fim + 2) : nome;
}

} // namespace Kestro
