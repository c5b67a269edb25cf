/*
 * Builds report lines by cutting and padding text to a width counted in QString characters, so
 * columns line up only in a fixed-pitch font.
 */
#include "cash/internal/TextoRelatorio.h"

#include "cash/ComprovanteCaixa.h"

namespace Kestro::PDV::Caixa::Interno {

QString JuntarLinhas(const QStringList& linhas) {
    QString t;
    for (const QString& l : linhas)
        t += l + QStringLiteral("\r\n");
    return t;
}

void AdicionarLinhaValor(QStringList& linhas, const QString& rotulo, const QString& valor, int colunas) {
    if (colunas <= 0) {
        linhas << rotulo + QStringLiteral(": ") + valor;
        return;
    }
    // With 20 columns, "Total" and "12,50" leave 20 - 5 - 5 = 10 blanks; 0 or less sends the value
    // to a second line.
    const qsizetype brancos = colunas - rotulo.size() - valor.size();
    if (brancos >= 1) {
        linhas << rotulo + QString(brancos, u' ') + valor;
        return;
    }
    linhas << rotulo;
    // A value wider than the line gets no padding and is kept whole, so no digit is lost.
    linhas << QString(qMax<qsizetype>(0, colunas - valor.size()), u' ') + valor;
}

QString Esquerda(const QString& texto, int n) { return texto.left(n).leftJustified(n, u' '); }

QString Direita(const QString& texto, int n) { return texto.left(n).rightJustified(n, u' '); }

QString Regua(int colunas, QChar c) { return QString(colunas < 1 ? 32 : colunas, c); }

QString Valor(Kestro::Currency valor) { return ValorComprovante(valor); }

} // namespace Kestro::PDV::Caixa::Interno
