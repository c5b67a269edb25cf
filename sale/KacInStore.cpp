/*
 * Cuts a scale label into code, weight, total and check digit by where each letter stands in a
 * configured mask, and turns the result into the code and quantity of an item entry. The mask has
 * to be set first, since splitting raises while it is shorter than 13 characters. A split that
 * passes the checks overwrites the decoder's fields, so one label's values must be read before the
 * next is split.
 */
#include "sale/KacInStore.h"

#include "foundation/core/Excecao.h"
#include "sale/Valores.h"
#include "sale/ValoresItemDigitado.h"

namespace Kestro::PDV::Vendas {

namespace {

// The field's digits as a number; 0 when they are not all digits.
int64_t Numero(const QString& digitos) {
    if (digitos.isEmpty() || ContemNaoDigito(digitos)) return 0;
    bool ok = false;
    const qlonglong n = digitos.toLongLong(&ok);
    return ok ? n : 0;
}

// Digits of one letter of the mask: from its first occurrence, as many as it appears.
QString Campo(const QString& mascara, const QString& etiqueta, QChar letra) {
    const qsizetype inicio = mascara.indexOf(letra);
    if (inicio < 0) return {};
    // With the mask "2CCCCPPPPPPPD", label 2012300015002 gives "0123" for C (start 1, count 4) and
    // "0001500" for P, which is 1.500 kg. The letters of one field must stand together, because
    // the count covers the whole mask.
    return etiqueta.mid(inicio, mascara.count(letra));
}

} // namespace

bool DigitoEAN13Valido(const QString& codigo) {
    if (codigo.size() != 13 || ContemNaoDigito(codigo)) return false;
    int soma = 0;
    for (int i = 0; i < 12; ++i) soma += (codigo[i].unicode() - u'0') * (i % 2 == 0 ? 1 : 3);
    // The outer remainder turns 10 into 0 when the sum is a multiple of ten. For 201230001500 the
    // sum is 28, so the digit is 2.
    return (10 - soma % 10) % 10 == codigo[12].unicode() - u'0';
}

void TKacInStore::SetCodificacao(const QString& mascara) {
    FCodificacao = mascara;
    const qsizetype c = mascara.indexOf(u'C');
    FPrefixo = c < 0 ? QString() : mascara.left(c);
}

void TKacInStore::Desmembrar(const QString& etiqueta) {
    if (FCodificacao.size() < 13) throw Kestro::Exception(QStringLiteral("Codificação inválida!"));
    if (etiqueta.size() < 13) throw Kestro::Exception(QStringLiteral("Código EAN13 inválido!"));
    if (!DigitoEAN13Valido(etiqueta.left(13)))
        throw Kestro::Exception(QStringLiteral("Digito verificador do código EAN13 inválido!"));

    FCodigo.clear();
    FDV.clear();
    FPeso = Currency();
    FTotal = Currency();
    if (FCodificacao.contains(u'C')) FCodigo = Campo(FCodificacao, etiqueta, u'C');
    // Weight in thousandths of a kilogram, total in cents.
    if (FCodificacao.contains(u'P')) FPeso = Currency::FromScaled(Numero(Campo(FCodificacao, etiqueta, u'P')), 3);
    if (FCodificacao.contains(u'T')) FTotal = Currency::FromScaled(Numero(Campo(FCodificacao, etiqueta, u'T')), 2);
    if (OnGetPrecoUnitario) {
        Currency preco;
        OnGetPrecoUnitario(FCodigo, preco);
        if (preco > Currency()) {
            // A weight on the label wins: the total is then recomputed from it, even when the mask
            // also carries a total.
            if (FPeso > Currency())
                FTotal = ValorQuantidadePreco(FPeso, preco);
            else if (FTotal > Currency())
                FPeso = QuocienteArredondado(FTotal, preco, 4);
        }
    }
    FDV = etiqueta.right(1);
}

TDecomposicaoQuantidade LerEtiquetaBalanca(TKacInStore& decodificador, const QString& etiqueta) {
    decodificador.Desmembrar(etiqueta);
    TDecomposicaoQuantidade d;
    const QString codigo = decodificador.Codigo();
    d.Codigo = codigo.isEmpty() || ContemNaoDigito(codigo) ? QStringLiteral("0") : QString::number(Numero(codigo));
    const Currency peso = ArredondarQuantidade(decodificador.Peso());
    // A label with neither a weight nor a price to derive it from counts as one unit.
    d.Quantidade = peso > Currency() ? peso : Currency::FromInt(1);
    return d;
}

} // namespace Kestro::PDV::Vendas
