/*
 * Checks a fiscal book on two levels, collecting every disagreement as text instead of stopping at
 * the first line that fails. LerLinhaLFD splits one line and tests its fields against the layout
 * table through Confere. ConferirArquivoLFD does this for all the lines, then compares the totals
 * the file declares with totals counted from the lines themselves. LinhasArquivoLFD supplies those
 * lines from disk, and it has to be the source for signed files, because an EAD line would be
 * reported as a line without delimiters.
 */
#include "fiscal_files/tests/LeitorLFD.h"

#include <QDate>
#include <QFile>
#include <QMap>
#include <QRegularExpression>

namespace Kestro::PDV::Fiscal::Teste {

namespace {

// Kinds of field of the layout tables: T text, 8 text of 8, I integer, 7
// integer of 7 digits, D date ddmmyyyy or empty, M money "#0.00", m money
// "#0.##", S situation code, =X the constant X.
const QMap<QString, QStringList>& Layouts() {
    // Each list starts at field 2, since field 1 is the code used as the key. C001 therefore has
    // one kind for a line of two fields.
    static const QMap<QString, QStringList> l = {
        {"0000", {"=LFPD", "V", "=0", "F", "D", "D", "=2", "=0", "T", "T", "=", "=0", "T", "T", "7", "T", "T"}},
        {"0001", {"I"}},
        {"0005", {"T", "8", "T", "T", "T", "T", "8", "D", "T", "T", "T"}},
        {"0100", {"T", "T", "T", "T", "T", "8", "T", "T", "T", "T", "8", "T", "T", "T", "T"}},
        {"0125", {"T", "T", "T", "T", "T", "T"}},
        {"0990", {"I"}},
        {"A001", {"I", "7"}},
        {"A990", {"I"}},
        {"B001", {"I", "7"}},
        {"B990", {"I"}},
        {"C001", {"I"}},
        {"C020", {"I", "I", "T", "T", "S", "T", "T", "D", "D", "T", "M", "I",
                  "M", "M", "I", "M", "M", "M", "M", "M", "M", "M", "M", "T"}},
        {"C550", {"T", "T", "T", "S", "T", "T", "T", "D", "M", "M", "M", "M", "M", "T"}},
        {"C600", {"T", "T", "T", "S", "I", "T", "I", "I", "T", "D", "M", "M", "M",
                  "M", "M", "M", "M", "M", "M", "M", "M", "M", "M", "M", "M", "M"}},
        {"C990", {"I"}},
        {"D001", {"I"}},
        {"D990", {"I"}},
        {"E001", {"I"}},
        {"E990", {"I"}},
        {"H001", {"I"}},
        {"H020", {"D", "m"}},
        {"H990", {"I"}},
        {"8001", {"I", "=DF"}},
        {"8990", {"I"}},
        {"9001", {"I"}},
        {"9900", {"T", "I"}},
        {"9990", {"I"}},
        {"9999", {"I"}},
    };
    return l;
}

bool Confere(const QString& tipo, const QString& v) {
    static const QRegularExpression inteiro(QStringLiteral("^-?\\d+$"));
    static const QRegularExpression sete(QStringLiteral("^\\d{7}$"));
    static const QRegularExpression moeda(QStringLiteral("^-?\\d+,\\d{2}$"));
    static const QRegularExpression moedaCurta(QStringLiteral("^-?\\d+(,\\d{1,2})?$"));
    static const QStringList versoes = {"001", "002", "003", "1004", "1005", "2000"};
    static const QStringList finalidades = {"00", "01", "02", "03", "04", "05", "15", "16", "17", "18",
                                            "19", "20", "25", "26", "27", "30", "31", "61", "62", "90"};
    static const QStringList situacoes = {"00", "01", "02", "03", "04", "05", "06", "07", "08",
                                          "50", "51", "52", "53", "54", "55", "56", "58", "59"};
    // Tested first, because what follows the sign is the value itself and not a kind. A bare "="
    // leaves nothing after mid(1), so that field must be empty.
    if (tipo.startsWith(u'=')) return v == tipo.mid(1);
    // Passes an empty text, but not one with blanks at either end.
    if (tipo == u"T") return v == v.trimmed();
    if (tipo == u"8") return v.size() == 8;
    if (tipo == u"I") return inteiro.match(v).hasMatch();
    if (tipo == u"7") return sete.match(v).hasMatch();
    if (tipo == u"D") return v.isEmpty() || QDate::fromString(v, QStringLiteral("ddMMyyyy")).isValid();
    // The decimal sign is a comma. "10,50" passes as M and as m, while "10,5" and "10" pass only
    // as m.
    if (tipo == u"M") return moeda.match(v).hasMatch();
    if (tipo == u"m") return moedaCurta.match(v).hasMatch();
    if (tipo == u"V") return versoes.contains(v);
    if (tipo == u"F") return finalidades.contains(v);
    if (tipo == u"S") return situacoes.contains(v);
    // A kind that is misspelt in the table fails on every value, so the mistake shows.
    return false;
}

} // namespace

TLinhaLFD LerLinhaLFD(const QString& linha) {
    TLinhaLFD r;
    // The size test is for a single "|", which both starts and ends with the delimiter.
    if (!linha.startsWith(u'|') || !linha.endsWith(u'|') || linha.size() < 2) {
        r.Erros << QStringLiteral("linha sem delimitadores: ") + linha;
        return r;
    }
    // "|A|B|" gives "", "A", "B", "": the code is field 1.
    r.Campos = linha.split(u'|');
    r.Campos.removeLast();
    r.Registro = r.Campos.value(1);
    const auto it = Layouts().find(r.Registro);
    if (it == Layouts().end()) {
        r.Erros << QStringLiteral("registro desconhecido: ") + r.Registro;
        return r;
    }
    const QStringList& tipos = it.value();
    // "|0990|5|" leaves "", "0990" and "5" after the last piece is removed: 3 - 2 = 1 field to
    // check, as the table has for 0990. A "|" inside a text adds a field and is reported here. The
    // message counts the code as well, hence 2 fields there.
    if (r.Campos.size() - 2 != tipos.size()) {
        r.Erros << QStringLiteral("%1: %2 campos, esperados %3")
                       .arg(r.Registro)
                       .arg(r.Campos.size() - 1)
                       .arg(tipos.size() + 1);
        return r;
    }
    // With the count right, every field is tested, so one line can give several errors.
    for (qsizetype i = 0; i < tipos.size(); ++i)
        if (!Confere(tipos.at(i), r.Campos.at(i + 2)))
            r.Erros << QStringLiteral("%1 campo %2 (%3): \"%4\"")
                           .arg(r.Registro)
                           .arg(i + 2)
                           .arg(tipos.at(i), r.Campos.at(i + 2));
    return r;
}

// Works in two passes, because a total can cover lines that come after it: 9990 counts the 9999
// that follows. An empty list of lines gives no errors.
QStringList ConferirArquivoLFD(const QStringList& linhas) {
    QStringList erros;
    QMap<QString, int> porCodigo;
    QMap<QChar, int> porBloco;
    QList<TLinhaLFD> lidas;
    for (const QString& l : linhas) {
        TLinhaLFD lida = LerLinhaLFD(l);
        erros << lida.Erros;
        ++porCodigo[lida.Registro];
        // A line without a readable code is counted under a null character, since at(0) needs a
        // text that is not empty.
        ++porBloco[lida.Registro.isEmpty() ? QChar() : lida.Registro.at(0)];
        lidas << lida;
    }
    QMap<QString, int> lista;
    for (const TLinhaLFD& l : lidas) {
        // The first character of the code is the block, and the closing line counts itself: with
        // only 0000, 0001 and 0990 in block 0, 0990 must say 3. Text that is not a number reads as
        // 0 and disagrees.
        if (l.Registro.endsWith(QLatin1String("990")) && l.Registro != u"9990") {
            const int esperado = porBloco.value(l.Registro.at(0));
            if (l.Campo(2).toInt() != esperado)
                erros << QStringLiteral("%1 diz %2, o bloco tem %3 linhas").arg(l.Registro, l.Campo(2)).arg(esperado);
        }
        if (l.Registro == u"9900") {
            if (lista.contains(l.Campo(2))) erros << QStringLiteral("9900 repetido: ") + l.Campo(2);
            lista[l.Campo(2)] = l.Campo(3).toInt();
        }
        if (l.Registro == u"9990" && l.Campo(2).toInt() != porBloco.value(u'9'))
            erros << QStringLiteral("9990 diz %1, o bloco 9 tem %2").arg(l.Campo(2)).arg(porBloco.value(u'9'));
        if (l.Registro == u"9999" && l.Campo(2).toInt() != linhas.size())
            erros << QStringLiteral("9999 diz %1, o arquivo tem %2").arg(l.Campo(2)).arg(linhas.size());
    }
    // The list must also name 9900 itself. A file with one line each of 0000, 0001, 0990, 9001,
    // 9990 and 9999 needs seven 9900 lines, and the one for 9900 says 7; then 9990 says 10 and
    // 9999 says 13. A code missing from the list reads as -1, which no count can equal.
    for (auto it = porCodigo.cbegin(); it != porCodigo.cend(); ++it)
        if (lista.value(it.key(), -1) != it.value())
            erros << QStringLiteral("9900 de %1: %2, o arquivo tem %3")
                         .arg(it.key())
                         .arg(lista.value(it.key(), -1))
                         .arg(it.value());
    // The opposite direction: codes that are listed but have no line in the file.
    for (auto it = lista.cbegin(); it != lista.cend(); ++it)
        if (!porCodigo.contains(it.key())) erros << QStringLiteral("9900 de %1 sem linhas").arg(it.key());
    if (!linhas.isEmpty() && !linhas.last().startsWith(QLatin1String("|9999|")))
        erros << QStringLiteral("o arquivo nao termina em 9999");
    return erros;
}

QStringList LinhasArquivoLFD(const QString& arquivo) {
    QFile f(arquivo);
    // A file that does not open gives an empty list, the same as a file without lines, so the
    // caller has to tell them apart.
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Opened without text mode, so the CR LF pairs arrive unchanged. The piece after the last pair
    // is empty and is dropped below.
    const QStringList todas = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
    QStringList r;
    for (const QString& l : todas)
        if (!l.isEmpty() && !l.startsWith(QLatin1String("EAD"))) r << l;
    return r;
}

} // namespace Kestro::PDV::Fiscal::Teste
