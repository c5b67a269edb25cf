/*
 * Writes compact JSON straight into a text or byte buffer and reads JSON text into a tree of
 * TValorJson values. The writer keeps one flag per open container plus a mark for a key just
 * written, and AntesDoValor derives the commas from them. It relies on the caller to pair each
 * start with its end and to follow each key with one value. The reader walks the text once by
 * position and throws at the first error. Escrever sends a tree back through the writer, with
 * numbers as their original text.
 */
#include "sale/JsonCompacto.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <type_traits>

namespace Kestro::PDV::Vendas {

namespace {

// The overloads for QString and QByteArray let the templates below be written once for both
// outputs.
void Ascii(QString& saida, QLatin1StringView texto) { saida += texto; }
// QByteArray::append of a pointer and length goes through insert: a single
// character, and a resize and copy, are much cheaper.
void Ascii(QByteArray& saida, QLatin1StringView texto) {
    if (texto.size() == 1) {
        saida.append(texto.front().toLatin1());
        return;
    }
    const qsizetype antes = saida.size();
    saida.resize(antes + texto.size());
    std::memcpy(saida.data() + antes, texto.data(), size_t(texto.size()));
}

// A run of characters below 128.
void Trecho(QString& saida, const QChar* p, qsizetype n) { saida.append(p, n); }
// The cast narrows each UTF-16 unit to one byte, which loses nothing because AcrescentarTextoJson
// ends a run at the first unit from 128 up.
void Trecho(QByteArray& saida, const QChar* p, qsizetype n) {
    const qsizetype antes = saida.size();
    saida.resize(antes + n);
    char* d = saida.data() + antes;
    const char16_t* u = reinterpret_cast<const char16_t*>(p);
    for (qsizetype i = 0; i < n; ++i)
        d[i] = char(u[i]);
}

// Appends the quoted, escaped form of a text; runs of characters that need
// no escape go in one piece (the stored snapshot is written on every command).
template <typename TSaida>
void AcrescentarTextoJson(TSaida& saida, QStringView texto) {
    static const char Hex[] = "0123456789ABCDEF";
    Ascii(saida, QLatin1StringView("\""));
    const QChar* p = texto.data();
    const qsizetype n = texto.size();
    // Start of the run not yet written. For a"b the quote at index 1 writes out "a", moves the
    // start to 2 and adds its escape; "b" follows after the loop.
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i].unicode();
        if (u >= 32 && u < 128 && u != u'"' && u != u'\\') continue;
        if (i > inicio) Trecho(saida, p + inicio, i - inicio);
        inicio = i + 1;
        switch (u) {
        case u'"': Ascii(saida, QLatin1StringView("\\\"")); continue;
        case u'\\': Ascii(saida, QLatin1StringView("\\\\")); continue;
        case 8: Ascii(saida, QLatin1StringView("\\b")); continue;
        case 9: Ascii(saida, QLatin1StringView("\\t")); continue;
        case 10: Ascii(saida, QLatin1StringView("\\n")); continue;
        case 12: Ascii(saida, QLatin1StringView("\\f")); continue;
        case 13: Ascii(saida, QLatin1StringView("\\r")); continue;
        default: break;
        }
        const char escape[] = {'\\', 'u', Hex[(u >> 12) & 0xF], Hex[(u >> 8) & 0xF], Hex[(u >> 4) & 0xF], Hex[u & 0xF]};
        Ascii(saida, QLatin1StringView(escape, sizeof escape));
    }
    if (n > inicio) Trecho(saida, p + inicio, n - inicio);
    Ascii(saida, QLatin1StringView("\""));
}

} // namespace

QString TextoJson(QStringView texto) {
    QString saida;
    // Room for the text and its two quotes; escapes make the string grow beyond it.
    saida.reserve(texto.size() + 2);
    AcrescentarTextoJson(saida, texto);
    return saida;
}

// Runs before each key and value. A value after a key needs no comma, since the key has already
// written it. In {"a":1,"b":2} the first key only clears the container's flag, 1 uses up
// FAposChave, and the second key finds the flag cleared and writes the comma.
template <typename TSaida>
void TEscritorJsonEm<TSaida>::AntesDoValor() {
    if (FAposChave) {
        FAposChave = false;
        return;
    }
    // With no container open, at the top level, there is nothing to separate.
    if (!FPrimeiro.isEmpty()) {
        if (!FPrimeiro.last()) Ascii(FTexto, QLatin1StringView(","));
        FPrimeiro.last() = false;
    }
}

template <typename TSaida>
void TEscritorJsonEm<TSaida>::IniciarObjeto() {
    AntesDoValor();
    Ascii(FTexto, QLatin1StringView("{"));
    // Pushed after AntesDoValor, so the comma is decided by the enclosing container and the new
    // one starts with its own flag.
    FPrimeiro.append(true);
}

template <typename TSaida>
void TEscritorJsonEm<TSaida>::FimObjeto() {
    Ascii(FTexto, QLatin1StringView("}"));
    // Returns to the enclosing container, whose flag was cleared when this one started, so its
    // next value gets a comma. The list must not be empty here, hence the strict pairing.
    FPrimeiro.removeLast();
}

template <typename TSaida>
void TEscritorJsonEm<TSaida>::IniciarLista() {
    AntesDoValor();
    Ascii(FTexto, QLatin1StringView("["));
    FPrimeiro.append(true);
}

template <typename TSaida>
void TEscritorJsonEm<TSaida>::FimLista() {
    Ascii(FTexto, QLatin1StringView("]"));
    FPrimeiro.removeLast();
}

template <typename TSaida>
void TEscritorJsonEm<TSaida>::Chave(QStringView nome) {
    AntesDoValor();
    AcrescentarTextoJson(FTexto, nome);
    Ascii(FTexto, QLatin1StringView(":"));
    // Set only after the key is written; set earlier, it would be used up by the key's own
    // AntesDoValor.
    FAposChave = true;
}

template <typename TSaida>
void TEscritorJsonEm<TSaida>::Texto(QStringView valor) {
    AntesDoValor();
    AcrescentarTextoJson(FTexto, valor);
}

template <typename TSaida>
void TEscritorJsonEm<TSaida>::Numero(int64_t valor) {
    AntesDoValor();
    // The longest int64, -9223372036854775808, takes 20 characters, so to_chars can't run out of
    // room.
    char digitos[24];
    const auto fim = std::to_chars(digitos, digitos + sizeof digitos, valor).ptr;
    Ascii(FTexto, QLatin1StringView(digitos, fim - digitos));
}

template <typename TSaida>
void TEscritorJsonEm<TSaida>::Logico(bool valor) {
    AntesDoValor();
    Ascii(FTexto, valor ? QLatin1StringView("true") : QLatin1StringView("false"));
}

template <typename TSaida>
void TEscritorJsonEm<TSaida>::Nulo() {
    AntesDoValor();
    Ascii(FTexto, QLatin1StringView("null"));
}

// The text goes in as it stands, so it must already be one complete value in the compact ASCII
// form.
template <typename TSaida>
void TEscritorJsonEm<TSaida>::Bruto(const TSaida& json) {
    AntesDoValor();
    if constexpr (std::is_same_v<TSaida, QByteArray>)
        Ascii(FTexto, QLatin1StringView(json));
    else
        FTexto += json;
}

// The member definitions live in this file, so these are the output types that can be linked;
// another one needs its own line here and in the header.
template class TEscritorJsonEm<QString>;
template class TEscritorJsonEm<QByteArray>;

// The reader keeps repeated names, and the first one wins here. Values other than objects have no
// members and give null.
const TValorJson* TValorJson::Membro(QStringView nome) const {
    for (const auto& [chave, valor] : FMembros)
        if (chave == nome) return &valor;
    return nullptr;
}

// "12" is accepted, while "1.0", "1e3" and 9223372036854775808 return false and leave valor
// untouched.
bool TValorJson::Inteiro(int64_t& valor) const {
    if (FTipo != TTipo::Numero) return false;
    bool ok = false;
    const qlonglong v = FTexto.toLongLong(&ok, 10);
    if (!ok) return false;
    valor = v;
    return true;
}

void TValorJson::Escrever(TEscritorJson& escritor) const {
    switch (FTipo) {
    case TTipo::Nulo: escritor.Nulo(); break;
    case TTipo::Logico: escritor.Logico(FLogico); break;
    // Written from the original text, so 1.50 stays 1.50 instead of becoming 1.5.
    case TTipo::Numero: escritor.Bruto(FTexto); break;
    case TTipo::Texto: escritor.Texto(FTexto); break;
    case TTipo::Lista:
        escritor.IniciarLista();
        for (const auto& e : FElementos) e.Escrever(escritor);
        escritor.FimLista();
        break;
    case TTipo::Objeto:
        escritor.IniciarObjeto();
        for (const auto& [chave, valor] : FMembros) {
            escritor.Chave(chave);
            valor.Escrever(escritor);
        }
        escritor.FimObjeto();
        break;
    }
}

// Recursive-descent reader of RFC 8259 text.
class TLeitorJson {
public:
    explicit TLeitorJson(const QString& texto) : FTexto(texto) {}

    TValorJson Documento() {
        TValorJson v = Valor(0);
        Espacos();
        // Only blanks may follow the value: "{} x" fails at position 3.
        if (FPos != FTexto.size()) Falhar();
        return v;
    }

private:
    // Bounds the recursion of Valor. The outermost value has depth 0, so a value may sit inside 64
    // containers, and one inside 65 is refused.
    static constexpr int ProfundidadeMaxima = 64;

    // The position counts UTF-16 units from 0 and is where the reader stood when it gave up.
    [[noreturn]] void Falhar() const { throw EConvertError(QStringLiteral("JSON invalido na posicao %1").arg(FPos)); }

    void Espacos() {
        while (FPos < FTexto.size()) {
            const QChar c = FTexto[FPos];
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') break;
            ++FPos;
        }
    }

    // Moves the position only on a full match, so callers can try one literal after another.
    bool Consumir(QStringView literal) {
        if (QStringView(FTexto).mid(FPos).startsWith(literal)) {
            FPos += literal.size();
            return true;
        }
        return false;
    }

    TValorJson Valor(int profundidade) {
        if (profundidade > ProfundidadeMaxima) Falhar();
        Espacos();
        if (FPos >= FTexto.size()) Falhar();
        TValorJson v;
        const QChar c = FTexto[FPos];
        if (c == u'{') {
            v.FTipo = TValorJson::TTipo::Objeto;
            ++FPos;
            Espacos();
            if (Consumir(u"}")) return v;
            for (;;) {
                Espacos();
                // Also reached after a comma, so {"a":1,} fails: a key has to follow.
                if (FPos >= FTexto.size() || FTexto[FPos] != u'"') Falhar();
                QString chave = Cadeia();
                Espacos();
                if (!Consumir(u":")) Falhar();
                // Nested values are read by recursion one level deeper; chave is moved from only
                // once Valor has returned.
                v.FMembros.emplace_back(std::move(chave), Valor(profundidade + 1));
                Espacos();
                if (Consumir(u",")) continue;
                if (Consumir(u"}")) return v;
                Falhar();
            }
        }
        if (c == u'[') {
            v.FTipo = TValorJson::TTipo::Lista;
            ++FPos;
            Espacos();
            if (Consumir(u"]")) return v;
            for (;;) {
                // After a comma this needs a value, so in [1,] the bracket falls through to
                // Numero, which rejects it.
                v.FElementos.push_back(Valor(profundidade + 1));
                Espacos();
                if (Consumir(u",")) continue;
                if (Consumir(u"]")) return v;
                Falhar();
            }
        }
        if (c == u'"') {
            v.FTipo = TValorJson::TTipo::Texto;
            v.FTexto = Cadeia();
            return v;
        }
        if (Consumir(u"true")) {
            v.FTipo = TValorJson::TTipo::Logico;
            v.FLogico = true;
            return v;
        }
        if (Consumir(u"false")) {
            v.FTipo = TValorJson::TTipo::Logico;
            return v;
        }
        // Nulo is the default type, so v needs no change; likewise "false" above leaves FLogico at
        // its default.
        if (Consumir(u"null")) return v;
        // Whatever matched nothing above has to be a number, and Numero fails on any other
        // character.
        v.FTipo = TValorJson::TTipo::Numero;
        v.FTexto = Numero();
        return v;
    }

    bool Digito() const { return FPos < FTexto.size() && FTexto[FPos] >= u'0' && FTexto[FPos] <= u'9'; }

    QString Numero() {
        const qsizetype inicio = FPos;
        if (FPos < FTexto.size() && FTexto[FPos] == u'-') ++FPos;
        if (!Digito()) Falhar();
        // A leading zero stands alone: in 01 the number ends after 0, and the caller then fails on
        // the 1.
        if (FTexto[FPos] == u'0') {
            ++FPos;
        } else {
            while (Digito()) ++FPos;
        }
        if (FPos < FTexto.size() && FTexto[FPos] == u'.') {
            ++FPos;
            if (!Digito()) Falhar();
            while (Digito()) ++FPos;
        }
        if (FPos < FTexto.size() && (FTexto[FPos] == u'e' || FTexto[FPos] == u'E')) {
            ++FPos;
            if (FPos < FTexto.size() && (FTexto[FPos] == u'+' || FTexto[FPos] == u'-')) ++FPos;
            if (!Digito()) Falhar();
            while (Digito()) ++FPos;
        }
        // The number is returned as written, sign, fraction and exponent included, without being
        // converted.
        return FTexto.mid(inicio, FPos - inicio);
    }

    QString Cadeia() {
        ++FPos;  // opening quote
        // A text without escapes (nearly all of them) is taken in one piece.
        const qsizetype inicio = FPos;
        while (FPos < FTexto.size()) {
            const char16_t u = FTexto[FPos].unicode();
            if (u == u'"') {
                QString texto = FTexto.mid(inicio, FPos - inicio);
                ++FPos;
                return texto;
            }
            // Leaves the quick loop without moving on, so the slower loop below starts at this
            // very character, with the part before it already in saida. In ab\nc that part is
            // "ab"; the escape and "c" are added one by one.
            if (u == u'\\' || u < 32) break;
            ++FPos;
        }
        QString saida = FTexto.mid(inicio, FPos - inicio);
        while (FPos < FTexto.size()) {
            const QChar c = FTexto[FPos++];
            if (c == u'"') return saida;
            // Raw control characters aren't allowed inside a string; they have to come as escapes.
            if (c.unicode() < 32) Falhar();
            if (c != u'\\') {
                saida += c;
                continue;
            }
            if (FPos >= FTexto.size()) Falhar();
            const QChar e = FTexto[FPos++];
            switch (e.unicode()) {
            case u'"': saida += u'"'; break;
            case u'\\': saida += u'\\'; break;
            case u'/': saida += u'/'; break;
            case u'b': saida += QChar(8); break;
            case u'f': saida += QChar(12); break;
            case u'n': saida += QChar(10); break;
            case u'r': saida += QChar(13); break;
            case u't': saida += QChar(9); break;
            case u'u': {
                // The position is already past the u, so four more characters must remain.
                if (FPos + 4 > FTexto.size()) Falhar();
                char16_t codigo = 0;
                for (qsizetype k = 0; k < 4; ++k) {
                    const char16_t h = FTexto[FPos + k].unicode();
                    int digito;
                    if (h >= u'0' && h <= u'9') digito = h - u'0';
                    else if (h >= u'a' && h <= u'f') digito = h - u'a' + 10;
                    else if (h >= u'A' && h <= u'F') digito = h - u'A' + 10;
                    else Falhar();
                    // Builds the unit digit by digit: 00E9 gives 0, 0, 14, then 14 * 16 + 9 = 233.
                    codigo = char16_t(codigo * 16 + digito);
                }
                FPos += 4;
                // One unit per escape; the two halves of a surrogate pair come from two escapes
                // and join in saida.
                saida += QChar(codigo);
                break;
            }
            default: Falhar();
            }
        }
        // The text ended before the closing quote.
        Falhar();
    }

    // Held by reference, so the text must outlive the reader.
    const QString& FTexto;
    qsizetype FPos = 0;
};

// The reader lives only for this expression, and the returned tree owns its strings, so json
// needn't outlive the call.
TValorJson TValorJson::Ler(const QString& json) { return TLeitorJson(json).Documento(); }

} // namespace Kestro::PDV::Vendas
