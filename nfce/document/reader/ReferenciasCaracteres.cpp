/*
 * Decodes references in a single pass from left to right. DecodificarReferenciasCaracteres cuts
 * out the text between an "&" and the next ";" and gives it to Resolver, which computes numeric
 * forms itself and looks up names in the table of Nomes. Resolver answers 0 for "not a reference",
 * which is free for that use because CaractereValido refuses code 0. Decoded text is not scanned
 * again, so one call removes one level of escaping: "&amp;lt;" becomes "&lt;".
 */
#include "nfce/document/reader/ReferenciasCaracteres.h"

#include <QHash>

namespace Kestro::PDV::Fiscal::NFe {

namespace {

// The names the readers decode: XML's own, the Latin-1 letters with
// accents and cedilla, and a few signs.
const QHash<QString, char32_t> &Nomes() {
    static const QHash<QString, char32_t> t = [] {
        QHash<QString, char32_t> h{
            {QStringLiteral("nbsp"), U' '},   {QStringLiteral("amp"), U'&'},    {QStringLiteral("lt"), U'<'},
            {QStringLiteral("gt"), U'>'},     {QStringLiteral("quot"), U'"'},   {QStringLiteral("apos"), U'\''},
            {QStringLiteral("cent"), 0xA2},   {QStringLiteral("pound"), 0xA3},  {QStringLiteral("yen"), 0xA5},
            {QStringLiteral("euro"), 0x20AC}, {QStringLiteral("copy"), 0xA9},   {QStringLiteral("reg"), 0xAE},
            {QStringLiteral("Ccedil"), 0xC7}, {QStringLiteral("ccedil"), 0xE7},
        };
        // Vowels of Latin-1 by accent: grave, acute, circumflex, tilde, diaeresis.
        struct TForma {
            // The letters and codes run in parallel, and the loop below ends at the zero that
            // closes `vogais`, so `codigos` needs at least as many entries. For {"tilde", "AON"},
            // index 2 joins "N" and "tilde" into "Ntilde" with code 0xD1.
            const char *sufixo;
            const char *vogais;
            const char32_t *codigos;
        };
        static const char32_t graveU[] = {0xC0, 0xC8, 0xCC, 0xD2, 0xD9};
        static const char32_t graveL[] = {0xE0, 0xE8, 0xEC, 0xF2, 0xF9};
        static const char32_t agudoU[] = {0xC1, 0xC9, 0xCD, 0xD3, 0xDA, 0xDD};
        static const char32_t agudoL[] = {0xE1, 0xE9, 0xED, 0xF3, 0xFA, 0xFD};
        static const char32_t circU[] = {0xC2, 0xCA, 0xCE, 0xD4, 0xDB};
        static const char32_t circL[] = {0xE2, 0xEA, 0xEE, 0xF4, 0xFB};
        static const char32_t tilU[] = {0xC3, 0xD5, 0xD1};
        static const char32_t tilL[] = {0xE3, 0xF5, 0xF1};
        static const char32_t tremaU[] = {0xC4, 0xCB, 0xCF, 0xD6, 0xDC};
        static const char32_t tremaL[] = {0xE4, 0xEB, 0xEF, 0xF6, 0xFC, 0xFF};
        const TForma formas[] = {
            {"grave", "AEIOU", graveU},  {"grave", "aeiou", graveL}, {"acute", "AEIOUY", agudoU},
            {"acute", "aeiouy", agudoL}, {"circ", "AEIOU", circU},   {"circ", "aeiou", circL},
            {"tilde", "AON", tilU},      {"tilde", "aon", tilL},     {"uml", "AEIOU", tremaU},
            {"uml", "aeiouy", tremaL},
        };
        for (const auto &f : formas)
            for (int i = 0; f.vogais[i]; ++i)
                h.insert(QChar(QLatin1Char(f.vogais[i])) + QString::fromLatin1(f.sufixo), f.codigos[i]);
        return h;
    }();
    return t;
}

bool CaractereValido(uint c) { return c > 0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

// The character of a reference's body ("amp", "#233", "#xE9"), or 0.
char32_t Resolver(QStringView corpo) {
    if (corpo.startsWith(u'#')) {
        const bool hexa = corpo.size() > 1 && (corpo[1] == u'x' || corpo[1] == u'X');
        const QStringView digitos = corpo.mid(hexa ? 2 : 1);
        // "#" and "#x" alone have no digits. Eight digits fit in 32 bits in either base, so longer
        // runs are refused before conversion.
        if (digitos.isEmpty() || digitos.size() > 8)
            return 0;
        for (QChar c : digitos) {
            const bool ok =
                hexa ? c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f') : (c >= u'0' && c <= u'9');
            // QChar::isDigit also accepts digits of other scripts, so the hexadecimal branch needs
            // the ASCII limit.
            if (!ok || c.unicode() > 127)
                return 0;
        }
        bool ok = false;
        const uint valor = digitos.toUInt(&ok, hexa ? 16 : 10);
        return ok && CaractereValido(valor) ? char32_t(valor) : 0;
    }
    return Nomes().value(corpo.toString(), 0);
}

} // namespace

QString DecodificarReferenciasCaracteres(const QString &texto) {
    if (!texto.contains(u'&'))
        return texto;
    QString r;
    r.reserve(texto.size());
    qsizetype i = 0;
    while (i < texto.size()) {
        const qsizetype amp = texto.indexOf(u'&', i);
        if (amp < 0)
            break;
        r += QStringView(texto).mid(i, amp - i);
        const qsizetype fim = texto.indexOf(u';', amp + 1);
        if (fim < 0) {
            // With no ";" left, no later "&" can resolve either; the final append copies the tail,
            // "&" included.
            i = amp;
            break;
        }
        const char32_t c = Resolver(QStringView(texto).mid(amp + 1, fim - amp - 1));
        if (c == 0) {
            // Not a reference: the "&" stays and the scan goes on after it.
            r += u'&';
            // In "a & b &lt; c" the first body is " b &lt", which fails; resuming right after the
            // "&" still lets "&lt;" be decoded.
            i = amp + 1;
            continue;
        }
        r += QString::fromUcs4(&c, 1);
        i = fim + 1;
    }
    r += QStringView(texto).mid(i);
    return r;
}

} // namespace Kestro::PDV::Fiscal::NFe
