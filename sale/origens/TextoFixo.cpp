/*
 * Builds the fixed-width fields: text is cut or padded to a width, and numbers go through
 * CompletarEsquerda as digits. FormatarValorFixo first scales the raw amount with integer
 * arithmetic, then FormatarInteiroEsquerda turns it into text.
 */
#include "sale/origens/TextoFixo.h"

namespace Kestro::PDV::Vendas {

QString CompletarDireita(const QString& texto, int tamanho, QChar caractere) {
    if (tamanho <= 0) return {};
    return texto.left(tamanho).leftJustified(tamanho, caractere);
}

// A width of zero or less leaves the text whole here, whereas CompletarDireita returns an empty
// string.
QString CompletarEsquerda(const QString& texto, int tamanho, QChar caractere) {
    if (tamanho > 0 && tamanho < texto.size()) return texto.left(tamanho);
    return texto.rightJustified(tamanho, caractere);
}

QString CentralizarTexto(const QString& texto, int largura, QChar caractere) {
    const QString corte = texto.left(qMax(0, largura));
    return QString((largura - corte.size()) / 2, caractere) + corte;
}

QString FormatarInteiroEsquerda(int64_t valor, int largura, QChar caractere) {
    return CompletarEsquerda(QString::number(valor), largura, caractere);
}

QString FormatarValorFixo(int largura, int decimais, QChar caractere, Currency valor) {
    // Truncation towards zero on the raw 1/10000 count: no double involved.
    int64_t bruto = valor.Raw();
    int64_t inteiro;
    if (decimais >= 4) {
        inteiro = bruto;
        for (int i = 4; i < decimais; ++i) inteiro *= 10;
    } else {
        // 12.345 is raw 123450; two decimals give divisor 100 and 1234. Integer division drops the
        // rest, so -1.239 gives -123.
        int64_t divisor = 1;
        for (int i = decimais; i < 4; ++i) divisor *= 10;
        inteiro = bruto / divisor;
    }
    return FormatarInteiroEsquerda(inteiro, largura, caractere);
}

} // namespace Kestro::PDV::Vendas
