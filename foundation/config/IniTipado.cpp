/*
 * Builds the typed accessors on top of the virtual text operations, so a derived store supplies
 * strings and inherits numbers and switches. The numeric reads ask for an empty default and trim
 * the result, so a missing key, a blank value and an unparsable one all end in the caller's
 * default.
 */
#include "foundation/config/IniTipado.h"

#include "foundation/config/NumerosTexto.h"

namespace Kestro::PDV::Configuracao {

double TIniTipado::ReadFloat(const QString& secao, const QString& chave, double padrao) const {
    const QString texto = ReadString(secao, chave, QString()).trimmed();
    if (texto.isEmpty()) return padrao;
    return DecimalDeTextoLivre(texto).value_or(padrao);
}

void TIniTipado::WriteFloat(const QString& secao, const QString& chave, double valor) {
    WriteString(secao, chave, TextoDecimalInvariante(valor));
}

int TIniTipado::ReadInteger(const QString& secao, const QString& chave, int padrao) const {
    const QString texto = ReadString(secao, chave, QString()).trimmed();
    if (texto.isEmpty()) return padrao;
    return InteiroDeTexto(texto).value_or(padrao);
}

void TIniTipado::WriteInteger(const QString& secao, const QString& chave, int valor) {
    WriteString(secao, chave, QString::number(valor));
}

bool TIniTipado::ReadBool(const QString& secao, const QString& chave, bool padrao) const {
    // Stored "2" or "$1" gives true and "0" false; a word such as "S" is no integer and gives
    // `padrao`.
    return ReadInteger(secao, chave, padrao ? 1 : 0) != 0;
}

void TIniTipado::WriteBool(const QString& secao, const QString& chave, bool valor) {
    WriteString(secao, chave, valor ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace Kestro::PDV::Configuracao
