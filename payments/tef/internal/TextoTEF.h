#pragma once
// Number and text forms shared by the TEF component and its CliSiTef back end.
#include <QByteArray>
#include <QString>

#include "foundation/core/Currency.h"

namespace Kestro::PDV::TEF::Interno {

// Two decimals, decimal comma: "1234,50".
QString ValorDuasCasas(Kestro::Currency valor);
// Two decimals, decimal comma and dot thousands separator: "1.234,50".
QString ValorComMilhar(Kestro::Currency valor);
// The system's 8-bit code page, both ways.
QByteArray Para8Bits(const QString& texto);
QString De8Bits(const QByteArray& bytes);
// Without the trailing blanks (and zero bytes) of a library buffer.
QByteArray SemBrancosFinais(QByteArray bytes);
// A fixed-size buffer's text: its bytes up to the first zero, at most `tamanho`.
QByteArray AteZero(const char* buffer, int tamanho);
// Cut or padded with blanks to `largura`.
QString AjustarLargura(const QString& texto, int largura);

} // namespace Kestro::PDV::TEF::Interno
