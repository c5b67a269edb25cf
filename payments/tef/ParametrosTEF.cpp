/*
 * Keeps parameters as an ordered list of text lines, finding, replacing or removing them by the
 * name before the first equals sign.
 */
#include "payments/tef/ParametrosTEF.h"

#include <QRegularExpression>

namespace Kestro::PDV::TEF {

void TKacTEFParametros::SetText(const QString& texto) {
    // CR LF is tried first; otherwise one such break would split twice and add an empty line.
    static const QRegularExpression quebra(QStringLiteral("\r\n|\r|\n"));
    FLinhas = texto.isEmpty() ? QStringList() : texto.split(quebra);
}

int TKacTEFParametros::IndexOfName(const QString& nome) const {
    for (qsizetype i = 0; i < FLinhas.size(); ++i) {
        const qsizetype igual = FLinhas[i].indexOf(u'=');
        // Lines without a name never match, and the first of duplicate names wins.
        if (igual > 0 && FLinhas[i].left(igual).compare(nome, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    }
    return -1;
}

QString TKacTEFParametros::Values(const QString& nome) const {
    const int i = IndexOfName(nome);
    // Only the first equals sign separates: a=b=c yields b=c.
    return i < 0 ? QString() : FLinhas[i].mid(FLinhas[i].indexOf(u'=') + 1);
}

void TKacTEFParametros::SetValues(const QString& nome, const QString& valor) {
    const int i = IndexOfName(nome);
    if (valor.isEmpty()) {
        if (i >= 0) FLinhas.removeAt(i);
        return;
    }
    const QString linha = nome + u'=' + valor;
    if (i >= 0)
        FLinhas[i] = linha;
    else
        FLinhas.append(linha);
}

QString TKacTEFParametros::Juntar(const QString& separador) const {
    QStringList partes;
    for (const QString& l : FLinhas)
        partes << l.trimmed();
    return partes.join(separador);
}

} // namespace Kestro::PDV::TEF
