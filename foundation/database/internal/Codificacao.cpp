/*
 * Translates between QString and the bytes of a database character set, which is picked by name or
 * by numeric id. One table serves WIN1252 in both directions. Decoding always returns a text,
 * whereas encoding to a single-byte set gives nothing at the first character that does not fit, so
 * no text is altered silently.
 */
#include "foundation/database/internal/Codificacao.h"

#include <QStringDecoder>
#include <array>

namespace Kestro::BancoDados::Interno {

namespace {

// WIN1252 0x80..0x9F; the five undefined bytes map to the C1 controls, as
// Windows does, so every byte decodes and encodes back to itself.
constexpr std::array<char16_t, 32> Win1252Alto = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::optional<char> Win1252DeUnicode(char16_t c) {
    // These codes equal their byte. The rest are looked up by position: 0x20AC is at index 0 and
    // gives byte 0x80.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return char(c);
    for (size_t i = 0; i < Win1252Alto.size(); ++i)
        if (Win1252Alto[i] == c) return char(0x80 + i);
    return std::nullopt;
}

} // namespace

std::optional<TConjunto> ConjuntoPorNome(const QString& nome) {
    const QString n = nome.trimmed().toUpper();
    if (n == u"UTF8" || n == u"UTF-8" || n == u"UNICODE_FSS") return TConjunto::Utf8;
    // A blank name counts as NONE, while an unknown one returns nothing so that the caller can
    // tell them apart.
    if (n == u"WIN1252" || n == u"NONE" || n.isEmpty()) return TConjunto::Win1252;
    if (n == u"ISO8859_1" || n == u"LATIN1") return TConjunto::Latin1;
    return std::nullopt;
}

TConjunto ConjuntoPorId(unsigned id, TConjunto padrao) {
    switch (id) {
    case CsUtf8:
    case CsUnicodeFss: return TConjunto::Utf8;
    case CsWin1252: return TConjunto::Win1252;
    case CsIso8859_1: return TConjunto::Latin1;
    // CsNone, CsOctets and CsAscii also end here.
    default: return padrao;
    }
}

QString Decodificar(QByteArrayView bytes, TConjunto conjunto) {
    switch (conjunto) {
    case TConjunto::Utf8: return QString::fromUtf8(bytes);
    case TConjunto::Latin1: return QString::fromLatin1(bytes);
    case TConjunto::Win1252: {
        // One byte gives one character, so the size is known and the loop fills every position
        // left uninitialized.
        QString r(bytes.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            // char may be signed; without the cast, bytes from 0x80 up could turn negative and
            // miss the table.
            const auto b = uchar(bytes[i]);
            r[i] = (b >= 0x80 && b < 0xA0) ? QChar(Win1252Alto[b - 0x80]) : QChar(b);
        }
        return r;
    }
    }
    return {};
}

std::optional<QByteArray> Codificar(const QString& texto, TConjunto conjunto) {
    if (conjunto == TConjunto::Utf8) return texto.toUtf8();
    QByteArray r;
    r.reserve(texto.size());
    // Walks UTF-16 units; a character outside the basic plane arrives as two surrogates, which
    // neither single-byte set holds.
    for (const QChar c : texto) {
        if (conjunto == TConjunto::Latin1) {
            if (c.unicode() > 0xFF) return std::nullopt;
            r.append(char(c.unicode()));
        } else {
            const auto b = Win1252DeUnicode(c.unicode());
            if (!b) return std::nullopt;
            r.append(*b);
        }
    }
    return r;
}

bool Utf8Valido(const QByteArray& bytes) {
    QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a lazy result; converting it to QString is what runs the decoder and sets
    // the error flag.
    const QString s = d.decode(bytes);
    return !d.hasError();
}

QString DecodificarMensagem(const QByteArray& bytes) {
    // UTF-8 must be tried first, because WIN1252 accepts any bytes and would never reveal a wrong
    // guess.
    return Utf8Valido(bytes) ? QString::fromUtf8(bytes) : Decodificar(bytes, TConjunto::Win1252);
}

} // namespace Kestro::BancoDados::Interno
