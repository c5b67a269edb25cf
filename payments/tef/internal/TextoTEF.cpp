/*
 * Builds the text forms the TEF code exchanges: amounts in the Brazilian locale, text in the
 * system's 8-bit code page, and buffer contents trimmed, padded or cut at a zero byte.
 */
#include "payments/tef/internal/TextoTEF.h"

#include <QLocale>
#include <algorithm>

#include "foundation/config/CodificacaoTexto.h"
#include "sale/TextoValores.h"

namespace Kestro::PDV::TEF::Interno {

namespace {
const QLocale& Brasil() {
    static const QLocale l(QLocale::Portuguese, QLocale::Brazil);
    return l;
}
} // namespace

QString ValorDuasCasas(Kestro::Currency valor) { return Vendas::FormatarNumero(valor, 2, 2, false, Brasil()); }

QString ValorComMilhar(Kestro::Currency valor) { return Vendas::FormatarNumero(valor, 2, 2, true, Brasil()); }

QByteArray Para8Bits(const QString& texto) { return Infraestrutura::CodificacaoPadraoSistema()->Codificar(texto); }

QString De8Bits(const QByteArray& bytes) { return Infraestrutura::CodificacaoPadraoSistema()->Decodificar(bytes); }

QByteArray SemBrancosFinais(QByteArray bytes) {
    // The empty test comes first because back() needs at least one byte; a buffer of blanks ends
    // empty.
    while (!bytes.isEmpty() && (bytes.back() == ' ' || bytes.back() == '\0'))
        bytes.chop(1);
    return bytes;
}

QByteArray AteZero(const char* buffer, int tamanho) {
    // A negative size counts as zero; cast to unsigned it would become a huge limit.
    return QByteArray(buffer, static_cast<qsizetype>(qstrnlen(buffer, static_cast<unsigned>(std::max(tamanho, 0)))));
}

// leftJustified() alone does not shorten, so left() cuts first: width 3 turns "ABCDE" into "ABC"
// and "AB" into "AB ".
QString AjustarLargura(const QString& texto, int largura) { return texto.left(largura).leftJustified(largura, u' '); }

} // namespace Kestro::PDV::TEF::Interno
