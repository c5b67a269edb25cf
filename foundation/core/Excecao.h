#pragma once
// Root of every exception the program raises. Messages are Portuguese texts
// meant for the operator; what() carries them as UTF-8.
#include <QString>
#include <stdexcept>

namespace Kestro {

class Exception : public std::runtime_error {
public:
    explicit Exception(const QString& mensagem);
    const QString& Mensagem() const noexcept { return FMensagem; }

private:
    QString FMensagem;
};

// Declares an exception class deriving from Base with the inherited constructor.
#define KESTRO_DECLARAR_EXCECAO(Nome, Base) \
    class Nome : public Base {              \
    public:                                 \
        using Base::Base;                   \
    }

// Counterparts of the runtime failures the whole program shares: a bad or
// missing argument, an operation not allowed in the current state, a text
// that does not convert, and the silent abort (the operator gave up; callers
// stop without showing a message).
KESTRO_DECLARAR_EXCECAO(EArgumentException, Exception);
KESTRO_DECLARAR_EXCECAO(EArgumentNilException, EArgumentException);
KESTRO_DECLARAR_EXCECAO(EInvalidOpException, Exception);
KESTRO_DECLARAR_EXCECAO(EConvertError, Exception);
KESTRO_DECLARAR_EXCECAO(EAbort, Exception);

// The operator's text of any exception: the Portuguese message of ours,
// what() of anything else.
QString MensagemExcecao(const std::exception& e);
// The class name of an exception without namespaces ("EArgumentException").
QString NomeClasseExcecao(const std::exception& e);

} // namespace Kestro
