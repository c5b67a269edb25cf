/*
 * Turns values and document fields into the fixed-width text a receipt prints, as pure functions
 * that share no state, so call order does not matter. Amounts go through FormatarMascara, which
 * picks a mask section by sign and lets FormatarSecao build the digits. Quebrar measures printed
 * columns and skips printer tags, while Justificar, Centralizar and the Completar pair count
 * characters, tags included. Document numbers are reduced to digits, left-filled to their length
 * and then punctuated.
 */
#include "printing/danfe/FormatacaoDANFE.h"

#include <QStringList>

#include "nfce/document/CodigosUF.h"

namespace Kestro::PDV::Impressao {

namespace {

// Expects a value without sign, since FormatarMascara settles the sign. The pattern runs from the
// first to the last of "0", "#", "," and ".", and what lies outside it is copied as literal text:
// in "R$ ,0.00" the pattern is ",0.00" and "R$ " stays in front.
QString FormatarSecao(const TDecimal& absoluto, const QString& secao) {
    qsizetype inicio = -1, fim = -1;
    for (qsizetype i = 0; i < secao.size(); ++i) {
        const QChar c = secao[i];
        if (c == u'0' || c == u'#' || c == u',' || c == u'.') {
            if (inicio < 0)
                inicio = i;
            fim = i;
        }
    }
    if (inicio < 0)
        return secao;
    const QString padrao = secao.mid(inicio, fim - inicio + 1);
    const bool agrupar = padrao.contains(u',');
    const qsizetype ponto = padrao.indexOf(u'.');
    int decimais = 0;
    int minimosInteiros = 0;
    for (qsizetype i = 0; i < padrao.size(); ++i) {
        // After the point "#" counts as a decimal just like "0"; before it only "0" counts, as the
        // minimum of integer digits.
        if (ponto >= 0 && i > ponto && (padrao[i] == u'0' || padrao[i] == u'#'))
            ++decimais;
        else if ((ponto < 0 || i < ponto) && padrao[i] == u'0')
            ++minimosInteiros;
    }
    QString texto = absoluto.Texto(decimais, u',');
    QString inteiro = texto.section(u',', 0, 0);
    const QString fracao = decimais > 0 ? texto.section(u',', 1, 1) : QString();
    while (inteiro.size() < minimosInteiros)
        inteiro.prepend(u'0');
    // Without a "0" before the point the lone zero is dropped, so "#.00" prints 0,50 as ",50".
    if (minimosInteiros == 0 && inteiro == QLatin1String("0"))
        inteiro.clear();
    // Working from the right keeps the positions still to visit valid: 1234567 becomes 1234.567,
    // then 1.234.567. The filling zeros are already in place and are grouped too.
    if (agrupar)
        for (qsizetype i = inteiro.size() - 3; i > 0; i -= 3)
            inteiro.insert(i, u'.');
    QString numero = inteiro;
    if (decimais > 0)
        numero += u',' + fracao;
    return secao.left(inicio) + numero + secao.mid(fim + 1);
}

} // namespace

QString FormatarMascara(const TDecimal& valor, const QString& mascara) {
    const QStringList secoes = mascara.split(u';');
    // A negative value that is zero at ten decimals takes the positive form, without "-".
    const bool negativo = valor.IsNegative() && !valor.Arredondar(10).IsZero();
    const TDecimal absoluto = valor.IsNegative() ? -valor : valor;
    // The negative section replaces the minus sign: with ",0.00;(,0.00)" the value -5 prints as
    // (5,00).
    if (negativo && secoes.size() > 1)
        return FormatarSecao(absoluto, secoes[1]);
    const QString r = FormatarSecao(absoluto, secoes[0]);
    return negativo ? u'-' + r : r;
}

QString Dinheiro(const TDecimal& valor) { return FormatarMascara(valor, QStringLiteral(",0.00")); }

namespace {

// Where each character that takes a column on paper stands: printer tags
// ("<n>", "</n>") take none.
QList<qsizetype> Visiveis(const QString& t) {
    QList<qsizetype> r;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] == u'<') {
            const qsizetype fim = t.indexOf(u'>', i + 1);
            // A "<" with no ">" after it is ordinary text and takes a column.
            if (fim > 0) {
                i = fim;
                continue;
            }
        }
        r << i;
    }
    return r;
}

qsizetype Colunas(const QString& t) { return Visiveis(t).size(); }

// The index where the word's column n begins (its length when shorter).
qsizetype CorteEmColunas(const QString& t, int n) {
    const QList<qsizetype> v = Visiveis(t);
    // Tags ahead of the cut stay with the left piece: "<n>ABCD</n>" cut at 2 gives "<n>AB" and
    // "CD</n>".
    return n < v.size() ? v[n] : t.size();
}

} // namespace

QString Quebrar(const QString& texto, int n) {
    if (n <= 0)
        return texto;
    QStringList saida;
    for (const QString& linha : texto.split(u'\n')) {
        QString atual;
        // Tells a line not yet begun from one whose first word is empty, which is how a leading
        // blank survives the split.
        bool comecou = false;
        for (QString palavra : linha.split(u' ')) {
            const QString candidato = comecou ? atual + u' ' + palavra : palavra;
            if (Colunas(candidato) <= n) {
                atual = candidato;
                comecou = true;
                continue;
            }
            if (comecou && Colunas(atual) > 0)
                saida << atual;
            // Each pass removes n columns, so the loop ends, and the rest opens the next line.
            // With n = 4, "ab cdefghij" gives "ab", "cdef" and "ghij".
            while (Colunas(palavra) > n) {
                const qsizetype corte = CorteEmColunas(palavra, n);
                saida << palavra.left(corte);
                palavra = palavra.mid(corte);
            }
            atual = palavra;
            comecou = true;
        }
        // Runs for an empty source line as well, which keeps blank lines in the text.
        saida << atual;
    }
    return saida.join(u'\n');
}

QString Justificar(const QString& textoOriginal, int n) {
    const QString texto = textoOriginal.left(n).trimmed();
    const QStringList partes = texto.split(u'|');
    // Also keeps the divisions by the number of seams below from dividing by zero.
    if (partes.size() == 1)
        return CompletarDireita(texto, n);
    qsizetype semSeams = 0;
    for (const QString& p : partes)
        semSeams += p.size();
    const qsizetype faltam = std::max<qsizetype>(0, n - semSeams);
    const qsizetype seams = partes.size() - 1;
    const qsizetype cota = faltam / seams;
    const qsizetype resto = faltam % seams;
    QString r = partes[0];
    for (qsizetype i = 1; i < partes.size(); ++i) {
        // "A|B|C" in 8 columns lacks 5 blanks for 2 seams: 2 each and 1 left over, giving 2 and
        // then 3.
        const qsizetype brancos = cota + (i - 1 >= seams - resto ? 1 : 0);
        r += QString(brancos, u' ') + partes[i];
    }
    return r;
}

QString CompletarDireita(const QString& texto, int n, QChar c) {
    if (texto.size() >= n)
        return texto.left(n);
    return texto + QString(n - texto.size(), c);
}

QString CompletarEsquerda(const QString& texto, int n, QChar c) {
    if (texto.size() >= n)
        return texto.left(n);
    return QString(n - texto.size(), c) + texto;
}

QString Centralizar(const QString& texto, int n, QChar c) {
    if (texto.size() >= n)
        return texto.left(n);
    const qsizetype antes = (n - texto.size()) / 2;
    // The right side takes the odd character: "AB" centred in 7 with "-" gives "--AB---".
    return CompletarDireita(QString(antes, c) + texto, n, c);
}

QString JuntarEndereco(const QString& xLgr, const QString& nro, const QString& xCpl, const QString& xBairro,
                       const QString& xMun, const QString& uf) {
    QStringList partes{xLgr};
    if (!xLgr.trimmed().isEmpty())
        partes << nro;
    partes << xCpl << xBairro << xMun << uf;
    // The trim removes the blank an empty street or state leaves at the ends.
    return partes.join(u' ').trimmed();
}

// The width is a minimum: 42 in 5 digits gives 00042, and a longer number is not cut.
QString Zeros(qint64 n, int d) { return QStringLiteral("%1").arg(n, d, 10, QChar(u'0')); }

QString SoDigitos(const QString& texto) {
    QString r;
    for (QChar c : texto)
        if (c.isDigit())
            r += c;
    return r;
}

QString FormatarCNPJ(const QString& cnpj) {
    const QString d = CompletarEsquerda(SoDigitos(cnpj), 14, u'0');
    return QStringLiteral("%1.%2.%3/%4-%5").arg(d.mid(0, 2), d.mid(2, 3), d.mid(5, 3), d.mid(8, 4), d.mid(12, 2));
}

QString FormatarCPF(const QString& cpf) {
    const QString d = CompletarEsquerda(SoDigitos(cpf), 11, u'0');
    return QStringLiteral("%1.%2.%3-%4").arg(d.mid(0, 3), d.mid(3, 3), d.mid(6, 3), d.mid(9, 2));
}

QString FormatarCNPJouCPF(const QString& documento) {
    // From 12 digits on the CNPJ form is used; shorter input, even empty, is filled as a CPF, so
    // "" gives 000.000.000-00.
    return SoDigitos(documento).size() > 11 ? FormatarCNPJ(documento) : FormatarCPF(documento);
}

QString FormatarCEP(int cep) {
    const QString d = Zeros(cep, 8);
    return d.left(5) + u'-' + d.mid(5);
}

QString FormatarFone(const QString& fone) {
    const QString d = SoDigitos(fone);
    switch (d.size()) {
    case 8: return d.left(4) + u'-' + d.mid(4);
    case 9: return d.left(5) + u'-' + d.mid(5);
    case 10: return QStringLiteral("(%1)%2-%3").arg(d.left(2), d.mid(2, 4), d.mid(6));
    case 11: return QStringLiteral("(%1)%2-%3").arg(d.left(2), d.mid(2, 5), d.mid(7));
    default: return fone.trimmed();
    }
}

QString DataHora(const QDateTime& dt) {
    return dt.isValid() ? dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) : QString();
}

QString UFDoCodigo(int cUF) {
    if (cUF == 90 || cUF == 91)
        return QStringLiteral("DF");
    return Kestro::PDV::Fiscal::NFe::CUFtoUF(cUF);
}

} // namespace Kestro::PDV::Impressao
