#pragma once
// Digests used for command signatures, stored documents and evidence.
#include <QByteArray>
#include <QString>

namespace Kestro {

// SHA-256 of the bytes, in lower-case hexadecimal (64 characters).
QString Sha256Hex(const QByteArray& dados);
// SHA-256 of the UTF-8 form of the text, in lower-case hexadecimal.
QString Sha256Hex(const QString& texto);
QByteArray Sha256(const QByteArray& dados);
QByteArray Sha1(const QByteArray& dados);

// Compares two byte strings in time independent of where they differ.
bool IguaisTempoConstante(const QByteArray& a, const QByteArray& b);

} // namespace Kestro
