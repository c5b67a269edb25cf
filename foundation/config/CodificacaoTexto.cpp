/*
 * Converts between Qt's UTF-16 text and Windows-1252 bytes, with both directions using the same
 * Faixa80 table so that they stay inverse. The encoder itself is lossy; CodificarTextoSemPerda
 * makes it strict by decoding the result and comparing, and ConverterTextoAnsiSemPerda applies
 * that to the system page. RepresentavelWin1252 answers the same question per character without
 * building bytes.
 */
#include "foundation/config/CodificacaoTexto.h"

#include <array>

namespace Kestro::PDV::Infraestrutura {

namespace {

// Bytes 0x80..0x9F of Windows-1252; the undefined ones keep their C1 value.
constexpr std::array<char16_t, 32> Faixa80 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// ASCII and U+00A0 to U+00FF have the same number as their byte; the rest is searched in Faixa80.
// U+20AC is at index 0 and gives byte 0x80, while U+0080 itself is not in the table and returns
// false.
bool ByteWin1252(char16_t c, char& byte) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        byte = char(c);
        return true;
    }
    for (size_t i = 0; i < Faixa80.size(); ++i)
        if (Faixa80[i] == c) {
            byte = char(0x80 + i);
            return true;
        }
    return false;
}

class TCodificacaoWin1252 final : public ICodificacaoTexto {
public:
    QByteArray Codificar(const QString& texto) const override {
        QByteArray r;
        r.reserve(texto.size());
        for (const QChar ch : texto) {
            char b;
            r.append(ByteWin1252(ch.unicode(), b) ? b : '?');
        }
        return r;
    }
    QString Decodificar(const QByteArray& bytes) const override {
        QString r;
        r.reserve(bytes.size());
        for (const char b : bytes) {
            const auto u = static_cast<unsigned char>(b);
            r.append(QChar(u >= 0x80 && u < 0xA0 ? Faixa80[u - 0x80] : char16_t(u)));
        }
        return r;
    }
    QString Nome() const override { return QStringLiteral("WIN1252"); }
};

} // namespace

std::shared_ptr<const ICodificacaoTexto> CodificacaoWin1252() {
    static const auto instancia = std::make_shared<const TCodificacaoWin1252>();
    return instancia;
}

std::shared_ptr<const ICodificacaoTexto> CodificacaoPadraoSistema() { return CodificacaoWin1252(); }

void CodificarTextoSemPerda(const QString& texto, const ICodificacaoTexto* codificacao, QByteArray& bytes) {
    if (!codificacao) throw EArgumentNilException(QStringLiteral("Codificacao"));
    QByteArray resultado = codificacao->Codificar(texto);
    // Comparing the round trip lets a genuine '?' in the text pass, while one substituted for a
    // missing character fails. The caller's bytes are assigned only after this check, so a throw
    // leaves them unchanged.
    if (codificacao->Decodificar(resultado) != texto)
        throw EEncodingError(QStringLiteral("Texto nao representavel sem perda na codificacao solicitada."));
    bytes = std::move(resultado);
}

QByteArray ConverterTextoAnsiSemPerda(const QString& texto) {
    QByteArray bytes;
    CodificarTextoSemPerda(texto, CodificacaoPadraoSistema().get(), bytes);
    return bytes;
}

bool RepresentavelWin1252(const QString& texto) {
    char b;
    for (const QChar ch : texto)
        if (!ByteWin1252(ch.unicode(), b)) return false;
    return true;
}

} // namespace Kestro::PDV::Infraestrutura
