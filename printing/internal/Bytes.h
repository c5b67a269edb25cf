/*
 * Packs integers into raw byte strings and tests bits in received ones. Packing keeps just the low
 * bits that fit and reports no overflow, so a range has to be enforced beforehand, for instance
 * with the clamp at the end.
 */
#pragma once
// Byte-string helpers of the command sets.
#include <QByteArray>
#include <cstdint>
#include <initializer_list>

namespace Kestro::PDV::Impressao::Interno {

inline QByteArray Bytes(std::initializer_list<int> valores) {
    QByteArray r;
    r.reserve(static_cast<qsizetype>(valores.size()));
    for (int v : valores)
        r += static_cast<char>(v & 0xFF);
    return r;
}
inline QByteArray Byte(int v) { return QByteArray(1, static_cast<char>(v & 0xFF)); }
// Low byte first: 300 (0x012C) becomes 2C 01. Bits above the sixteenth are dropped, so 65536 gives
// 00 00.
inline QByteArray LE16(qint64 v) { return Bytes({static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF)}); }
inline QByteArray LE32(qint64 v) {
    return Bytes({static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF),
                  static_cast<int>((v >> 24) & 0xFF)});
}
// A reply too short to hold the byte reads as bit clear, so false does not prove the byte arrived.
// Bit 0 is the least significant; indice must not be negative.
inline bool BitLigado(const QByteArray& r, int indice, int bit) {
    return r.size() > indice && (static_cast<unsigned char>(r[indice]) & (1u << bit)) != 0;
}
inline int Limitar(int v, int minimo, int maximo) { return v < minimo ? minimo : (v > maximo ? maximo : v); }

} // namespace Kestro::PDV::Impressao::Interno
