/*
 * Turns receipt text into the bytes sent for the chosen code page. ConverterParaPaginaCodigo picks
 * the route: Windows-1252 through the shared codec, UTF-8 through Qt, the four CP pages through
 * iconv, and no page through accent removal. NomeIconv must name a page before ConverterIconv can
 * serve it, so a new page needs an entry there. No state is kept between calls; each iconv
 * descriptor lives within one conversion.
 */
#include "printing/CodigoPagina.h"

#include <cerrno>
#include <iconv.h>

#include "foundation/config/CodificacaoTexto.h"

namespace Kestro::PDV::Impressao {

namespace {

const char* NomeIconv(TKacPosPaginaCodigo pagina) {
    switch (pagina) {
    case pc437: return "CP437";
    case pc850: return "CP850";
    case pc852: return "CP852";
    case pc860: return "CP860";
    default: return nullptr;
    }
}

QByteArray ConverterIconv(const QString& texto, const char* destino) {
    iconv_t cd = ::iconv_open(destino, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw EPosPrinterException(QStringLiteral("Página de código não disponível: %1").arg(QLatin1String(destino)));
    QByteArray saida;
    // One character at a time, so a character the page lacks becomes '?' alone.
    for (qsizetype i = 0; i < texto.size(); ++i) {
        qsizetype n = 1;
        // A character outside the basic plane takes two UTF-16 units; both must go to toUtf8
        // together, and i then skips the second, so one such character gives one '?' rather than
        // two.
        if (texto[i].isHighSurrogate() && i + 1 < texto.size())
            n = 2;
        QByteArray entrada = texto.mid(i, n).toUtf8();
        i += n - 1;
        char buffer[16];
        char* pe = entrada.data();
        size_t le = static_cast<size_t>(entrada.size());
        char* ps = buffer;
        size_t ls = sizeof buffer;
        if (::iconv(cd, &pe, &le, &ps, &ls) == static_cast<size_t>(-1)) {
            saida += '?';
            ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
            continue;
        }
        saida.append(buffer, static_cast<qsizetype>(sizeof buffer - ls));
    }
    ::iconv_close(cd);
    return saida;
}

char SemAcento(unsigned char b) {
    // Entry 0 stands for byte 192: 'ç' is 231 in Windows-1252, so entry 39 gives 'c'.
    static const char alto[] = "AAAAAAACEEEEIIIIDNOOOOOx0UUUUYbBaaaaaaaceeeeiiiionooooo/0uuuuyby";
    return b >= 192 ? alto[b - 192] : static_cast<char>(b);
}

} // namespace

QByteArray RemoverAcentos(const QString& texto) {
    QByteArray bytes = Infraestrutura::CodificacaoWin1252()->Codificar(texto);
    for (char& c : bytes) {
        c = SemAcento(static_cast<unsigned char>(c));
        const auto b = static_cast<unsigned char>(c);
        if (b != 8 && b != 10 && b != 13 && (b < 32 || b > 126))
            c = ' ';
    }
    return bytes;
}

QByteArray ConverterParaPaginaCodigo(const QString& texto, TKacPosPaginaCodigo pagina) {
    switch (pagina) {
    case pcNone: return RemoverAcentos(texto);
    case pcUTF8: return texto.toUtf8();
    case pc1252: return Infraestrutura::CodificacaoWin1252()->Codificar(texto);
    default: return ConverterIconv(texto, NomeIconv(pagina));
    }
}

} // namespace Kestro::PDV::Impressao
