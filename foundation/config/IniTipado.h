#pragma once
// Typed reads and writes over the text operations of an INI-like store, as the
// configuration has always done them: integers as decimal text, Booleans
// written "1"/"0" and read as integers (non-zero is true), floats as text.
#include <QString>

namespace Kestro::PDV::Configuracao {

class TIniTipado {
public:
    virtual ~TIniTipado() = default;

    virtual QString ReadString(const QString& secao, const QString& chave, const QString& padrao) const = 0;
    virtual void WriteString(const QString& secao, const QString& chave, const QString& valor) = 0;
    virtual bool ValueExists(const QString& secao, const QString& chave) const = 0;

    // Decimal text with '.' or ','; the default when the text is not a number.
    virtual double ReadFloat(const QString& secao, const QString& chave, double padrao) const;
    // Writes the invariant text (decimal point).
    virtual void WriteFloat(const QString& secao, const QString& chave, double valor);

    // Decimal, or hexadecimal after "$"/"0x"; the default otherwise.
    int ReadInteger(const QString& secao, const QString& chave, int padrao) const;
    void WriteInteger(const QString& secao, const QString& chave, int valor);
    bool ReadBool(const QString& secao, const QString& chave, bool padrao) const;
    void WriteBool(const QString& secao, const QString& chave, bool valor);
};

} // namespace Kestro::PDV::Configuracao
