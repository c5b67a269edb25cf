/*
 * Filters the text of written fields and converts between Unicode and Windows-1252, next to small
 * trimming, digit and padding helpers. NormalizarTextoXml hands plain text back at once when
 * TextoSimples accepts it; other text passes through accent removal, blank merging, line-break
 * replacement and trimming, in that order. Accent removal goes through ParaWindows1252 and a table
 * indexed by the resulting byte, so the code page decides which letters have a base form. The
 * tables are constant and no state is kept between calls.
 */
#include "nfce/document/TextoXml.h"

#include <QList>
#include <array>

namespace Kestro::PDV::Fiscal::NFe {

namespace {

// Code points of the bytes 0x80-0x9F of Windows-1252 (the five undefined
// bytes map to the C1 control of the same value, as Windows does).
constexpr std::array<char16_t, 32> k1252{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Codes 0-7F and A0-FF have the same value in the code page, so only bytes 80-9F need the table:
// the euro sign 20AC is at index 0 and gives byte 80.
char ByteWindows1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (std::size_t i = 0; i < k1252.size(); ++i)
        if (k1252[i] == c)
            return char(0x80 + i);
    return '?';
}

// Base letter of the Windows-1252 letters 0xC0-0xFF.
constexpr const char* kSemAcento = "AAAAAAACEEEEIIII"  // C0-CF
                                   "DNOOOOOx0UUUUYbB"  // D0-DF
                                   "aaaaaaaceeeeiiii"  // E0-EF
                                   "onooooo/0uuuuyby"; // F0-FF

} // namespace

QString Aparar(const QString& s) {
    qsizetype ini = 0, fim = s.size();
    while (ini < fim && s[ini].unicode() <= 32)
        ++ini;
    // The test against ini comes first, so a text of blanks only stops with both ends equal and
    // gives an empty text.
    while (fim > ini && s[fim - 1].unicode() <= 32)
        --fim;
    if (ini == 0 && fim == s.size())
        return s;
    return s.mid(ini, fim - ini);
}

QString ApenasNumeros(const QString& s) {
    QString r;
    for (QChar c : s)
        if (c >= u'0' && c <= u'9')
            r += c;
    return r;
}

bool EhSomenteDigitos(const QString& s) {
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QString ApenasLetrasENumeros(const QString& s) {
    QString r;
    for (QChar c : s)
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
            r += c;
    return r;
}

// With width 4 and "0", "7" becomes "0007". The early return also keeps the pad count above zero.
QString PreencherEsquerda(const QString& s, int tamanho, QChar c, bool cortar) {
    if (s.size() >= tamanho)
        return cortar ? s.left(tamanho) : s;
    return QString(tamanho - s.size(), c) + s;
}

QByteArray ParaWindows1252(const QString& s) {
    QByteArray r;
    r.reserve(s.size());
    // Going through UCS-4 makes a surrogate pair one character, so an emoji gives one "?" and not
    // two.
    for (char32_t c : s.toUcs4())
        r.append(ByteWindows1252(c));
    return r;
}

QString DeWindows1252(const QByteArray& b) {
    QString r;
    r.reserve(b.size());
    for (char ch : b) {
        // char may be signed; without the cast, bytes from 80 up could turn negative and miss the
        // range test.
        const auto u = static_cast<unsigned char>(ch);
        r += (u >= 0x80 && u < 0xA0) ? QChar(k1252[u - 0x80]) : QChar(u);
    }
    return r;
}

namespace {

// Printable ASCII with single inner blanks: text the filter leaves as it is.
bool TextoSimples(const QString& texto, bool retirarEspacos) {
    const qsizetype n = texto.size();
    if (n == 0)
        return true;
    const QChar* c = texto.constData();
    if (c[0].unicode() == u' ' || c[n - 1].unicode() == u' ')
        return false;
    bool espaco = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = c[i].unicode();
        if (u < 32 || u > 126)
            return false;
        if (u == u' ' && espaco && retirarEspacos)
            return false;
        espaco = u == u' ';
    }
    return true;
}

} // namespace

QString NormalizarTextoXml(bool retirarEspacos, const QString& texto, bool retirarAcentos,
                           bool substituirQuebrasLinha, const QString& quebraLinha) {
    // The shortcut holds only while no later step would change such a text, so a new step in this
    // filter needs a matching test in TextoSimples.
    if (TextoSimples(texto, retirarEspacos))
        return texto;
    QString r = texto;
    if (retirarAcentos) {
        const QByteArray ansi = ParaWindows1252(texto);
        r.clear();
        r.reserve(ansi.size());
        for (char ch : ansi) {
            const auto u = static_cast<unsigned char>(ch);
            // É is byte C9, so index 9 of the table gives "E".
            if (u >= 0xC0)
                r += QLatin1Char(kSemAcento[u - 0xC0]);
            else if ((u >= 32 && u <= 126) || u == 8 || u == 10 || u == 13)
                r += QLatin1Char(char(u));
            else
                r += u' ';
        }
    }
    // Comes after accent removal, because that step can create blanks, for example from a no-break
    // space.
    if (retirarEspacos && r.contains(u' ')) {
        // Runs of blanks to one, in one pass.
        QString unico;
        unico.reserve(r.size());
        for (QChar c : r)
            if (c != u' ' || unico.isEmpty() || unico.back() != u' ')
                unico += c;
        r = unico;
    }
    // A text of blanks and breaks only is left to the final trim, which empties it; replaced here,
    // it would become a row of QuebraLinha.
    if (substituirQuebrasLinha && !Aparar(r).isEmpty() && (r.contains(u'\r') || r.contains(u'\n'))) {
        // CR LF, CR and LF each become one QuebraLinha.
        QString trocado;
        trocado.reserve(r.size());
        for (qsizetype i = 0; i < r.size(); ++i) {
            const QChar c = r[i];
            if (c == u'\r' || c == u'\n') {
                trocado += quebraLinha;
                // Skips the LF of a pair, so CR LF between "A" and "B" gives "A;B" and not "A;;B".
                if (c == u'\r' && i + 1 < r.size() && r[i + 1] == u'\n')
                    ++i;
            } else {
                trocado += c;
            }
        }
        r = trocado;
    }
    return Aparar(r);
}

} // namespace Kestro::PDV::Fiscal::NFe
