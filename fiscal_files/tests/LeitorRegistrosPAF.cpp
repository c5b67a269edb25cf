/*
 * Reads fixed-width register lines back into named fields, driven by one table of widths and
 * kinds. LerLinhaPAF takes the first two characters as the record, walks its layout from left to
 * right and stores each field as written, with the format errors beside them. Valor, Numero and
 * Marcado then interpret a stored field on request, taking away its fill. LerLinhasConferidasPAF
 * does the reading for whole files inside a running test and turns the errors into test failures.
 */
#include "fiscal_files/tests/LeitorRegistrosPAF.h"

#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace Kestro::PDV::Fiscal::Teste {

namespace {

// Kinds of field of the layout tables.
enum class TTipo {
    Zeros,    // right-aligned, "0" on the left
    Brancos,  // left-aligned, blanks on the right
    Marca,    // as Brancos, or "?" filled when the record is marked
    Numero,   // N(w,d): digits only ("-" after the fill for a negative value)
    Data,     // digits of the date, or blanks for none
    Sinal,    // "+" or "-"
    Variavel, // IND_CANC: what is left before the fixed fields after it
};

// No position is stored: a field starts where the widths before it end, so the order in the table
// is part of the layout.
struct TCampo {
    const char* Nome;
    int Largura;
    TTipo Tipo;
};

using TLayout = std::vector<TCampo>;

// The two-character code is not in the lists. IND_CANC has width 0 here because its real width
// depends on the line; a layout can have only one such field, as it takes all the characters that
// the fixed fields leave over.
const QMap<QString, TLayout>& Layouts() {
    using enum TTipo;
    // U1, P1, D1 and the head of E1; Z1 and Z2 without the mark.
    static const TLayout estabelecimento = {
        {"CNPJ", 14, Zeros}, {"IE", 14, Brancos}, {"IM", 14, Brancos}, {"RAZAOSOCIAL", 50, Marca}};
    static const TLayout identificacao = {
        {"CNPJ", 14, Zeros}, {"IE", 14, Brancos}, {"IM", 14, Brancos}, {"RAZAOSOCIAL", 50, Brancos}};
    static const TLayout totais = {{"CNPJ", 14, Zeros}, {"IE", 14, Brancos}, {"TOT_REG", 6, Numero}};
    static const QMap<QString, TLayout> layouts = {
        {"U1", estabelecimento},
        {"A2",
         {{"DT", 8, Data},
          {"MEIO_PGTO", 25, Marca},
          {"TIPO_DOC", 1, Brancos},
          {"VL", 12, Numero},
          {"CNPJ", 14, Brancos},
          {"NUMDOCUMENTO", 10, Zeros}}},
        {"P2",
         {{"CNPJ", 14, Zeros},
          {"COD_MERC_SERV", 14, Brancos},
          {"CEST", 7, Brancos},
          {"NCM", 8, Brancos},
          {"DESC_MERC_SERV", 50, Brancos},
          {"UN_MED", 6, Marca},
          {"IAT", 1, Brancos},
          {"IPPT", 1, Brancos},
          {"ST", 1, Brancos},
          {"ALIQ", 4, Numero},
          {"VL_UNIT", 14, Numero}}},
        {"E2",
         {{"CNPJ", 14, Zeros},
          {"COD_MERC", 14, Brancos},
          {"CEST", 7, Brancos},
          {"NCM", 8, Brancos},
          {"DESC_MERC", 50, Brancos},
          {"UN_MED", 6, Marca},
          {"SINAL", 1, Sinal},
          {"QTDE_EST", 9, Numero},
          {"DATAEMISSAO", 8, Data},
          {"DATAESTOQUE", 8, Data}}},
        {"E3",
         {{"NUM_FAB", 20, Brancos},
          {"MF_ADICIONAL", 1, Brancos},
          {"TIPO_ECF", 7, Brancos},
          {"MARCA_ECF", 20, Brancos},
          {"MODELO_ECF", 20, Marca},
          {"DT_EST", 14, Data}}},
        {"D2",
         {{"CNPJ", 14, Zeros},
          {"NUM_DAV", 13, Brancos},
          {"DT_DAV", 8, Data},
          {"TIT_DAV", 30, Brancos},
          {"VLT_DAV", 8, Numero},
          {"NOME_CLIENTE", 40, Brancos},
          {"CPF_CNPJ", 14, Zeros}}},
        {"D3",
         {{"NUM_DAV", 13, Brancos},
          {"DT_INCLUSAO", 8, Data},
          {"NUM_ITEM", 3, Numero},
          {"COD_ITEM", 14, Brancos},
          {"DESC_ITEM", 100, Marca},
          {"QTDE_ITEM", 7, Numero},
          {"UNI_ITEM", 3, Brancos},
          {"VL_UNIT", 14, Numero},
          {"SIT_TRIB", 1, Brancos},
          {"ALIQ", 4, Numero},
          {"IND_CANC", 0, Variavel},
          {"DEC_QTDE_ITEM", 1, Zeros},
          {"DEC_VL_UNIT", 1, Zeros}}},
        {"D4",
         {{"NUM_DAV", 13, Brancos},
          {"DT_ALT", 14, Data},
          {"COD_ITEM", 14, Brancos},
          {"DESC_ITEM", 100, Marca},
          {"QTDE_ITEM", 7, Numero},
          {"UNI_ITEM", 3, Brancos},
          {"VL_UNIT", 14, Numero},
          {"SIT_TRIB", 1, Brancos},
          {"ALIQ", 4, Numero},
          {"IND_CANC", 0, Variavel},
          {"DEC_QTDE_ITEM", 1, Zeros},
          {"DEC_VL_UNIT", 1, Zeros},
          {"TIP_ALT", 1, Brancos}}},
        {"S2",
         {{"CNPJ", 14, Zeros},
          {"DT_ABER", 14, Data},
          {"NUM_MESA", 13, Marca},
          {"VL_TOT", 13, Numero},
          {"COO_CM", 9, Brancos}}},
        {"S3",
         {{"CNPJ", 14, Zeros},
          {"DT_ABER", 14, Data},
          {"NUM_MESA", 13, Marca},
          {"COD_ITEM", 14, Brancos},
          {"DESC_ITEM", 100, Brancos},
          {"QTDE_ITEM", 7, Numero},
          {"UNI_ITEM", 3, Brancos},
          {"VL_UNIT", 8, Numero},
          {"QTDE_DECIMAL", 1, Zeros},
          {"VL_DECIMAL", 1, Zeros}}},
        {"J1",
         {{"CNPJ", 14, Zeros},
          {"DATA_EMISSAO", 8, Data},
          {"SUBTOTAL", 14, Numero},
          {"DESC_SUBTOTAL", 13, Numero},
          {"INDICADOR_DESC", 1, Brancos},
          {"ACRES_SUBTOTAL", 13, Numero},
          {"INDICADOR_ACRES", 1, Brancos},
          {"VALOR_LIQUIDO", 14, Numero},
          {"TIPOEMISSAO", 1, Brancos},
          {"CHAVE_NF", 44, Zeros},
          {"NUMERO_NOTA", 10, Zeros},
          {"SERIE_NOTA", 3, Marca},
          {"CPFCNPJ_CLIENTE", 14, Zeros}}},
        {"J2",
         {{"CNPJ", 14, Zeros},
          {"DATA_EMISSAO", 8, Data},
          {"NUMERO_ITEM", 3, Zeros},
          {"CODIGO_PRODUTO", 14, Brancos},
          {"DESCRICAO", 100, Brancos},
          {"QUANTIDADE", 7, Numero},
          {"UNIDADE", 3, Brancos},
          {"VALOR_UNITARIO", 8, Numero},
          {"DESCONTO_ITEM", 8, Numero},
          {"ACRESCIMO_ITEM", 8, Numero},
          {"VALOR_LIQUIDO", 14, Numero},
          {"TOTALIZADOR_PARCIAL", 7, Brancos},
          {"CASAS_DECIMAIS_QTDE", 1, Brancos},
          {"CASAS_DECIMAIS_VAL_UNIT", 1, Brancos},
          {"NUMERO_NOTA", 10, Zeros},
          {"SERIE_NOTA", 3, Marca},
          {"CHAVE_NF", 44, Zeros}}},
        {"Z1", identificacao},
        {"Z2", identificacao},
        {"Z3", {{"NOME", 50, Brancos}, {"VERSAO", 10, Brancos}}},
        {"Z4",
         {{"CPF_CNPJ", 14, Zeros},
          {"VL_TOTAL_MENSAL", 14, Numero},
          {"VL_TOTAL_VENDAS", 14, Numero},
          {"VL_TOTAL_OUTRAS_SAIDAS", 14, Numero},
          {"DATA_INI", 8, Data},
          {"DATA_FIM", 8, Data},
          {"DATA_GERACAO", 8, Data},
          {"HORA_GERACAO", 6, Data}}},
        {"Z9", totais},
        {"P1", estabelecimento},
        {"D1", estabelecimento},
        {"E1",
         {{"CNPJ", 14, Zeros},
          {"IE", 14, Brancos},
          {"IM", 14, Brancos},
          {"RAZAOSOCIAL", 50, Marca},
          {"NUM_FAB", 20, Brancos},
          {"MF_ADICIONAL", 1, Brancos},
          {"TIPO_ECF", 7, Brancos},
          {"MARCA_ECF", 20, Brancos},
          {"MODELO_ECF", 20, Marca},
          {"DT_EST", 14, Data}}},
        {"P9", totais},
        {"E9", totais},
        {"D9", {{"CNPJ", 14, Zeros}, {"IE", 14, Brancos}, {"TOT_REG_D2", 6, Numero}, {"TOT_REG_D3", 6, Numero}}},
    };
    return layouts;
}

bool SoDigitos(const QString& t) {
    // The empty test is needed because all_of is true for an empty text.
    return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
}

} // namespace

// Starts at 2 for the record code: U1 gives 2 + 14 + 14 + 14 + 50 = 94. It returns 0 when a
// variable field leaves the line without a fixed length, as in D3 and D4. An unknown record has no
// fields and gives 2.
int LarguraRegistroPAF(const QString& registro) {
    int largura = 2;
    for (const TCampo& c : Layouts().value(registro)) {
        if (c.Tipo == TTipo::Variavel) return 0;
        largura += c.Largura;
    }
    return largura;
}

TLinhaPAF LerLinhaPAF(const QString& linha) {
    TLinhaPAF r;
    r.Registro = linha.left(2);
    // Must come before the lookup below, which needs a layout to exist.
    if (!Layouts().contains(r.Registro)) {
        r.Erros << QStringLiteral("registro desconhecido: ") + r.Registro;
        return r;
    }
    const TLayout& layout = Layouts()[r.Registro];
    int fixos = 2;
    for (const TCampo& c : layout)
        fixos += c.Largura;
    // The fixed part of D3 adds up to 171, so a line of 172 characters has an IND_CANC of 1 and a
    // line of 171 has an empty one. For records without a variable field this number is not used.
    const int variavel = int(linha.size()) - fixos;
    int posicao = 2;
    for (const TCampo& c : layout) {
        const int largura = c.Tipo == TTipo::Variavel ? variavel : c.Largura;
        // A negative width means that the line is shorter than its fixed part: a D3 of 170
        // characters gives -1 and stops at IND_CANC. The fields before the stop stay in Campos;
        // the later ones are absent.
        if (largura < 0 || posicao + largura > linha.size()) {
            r.Erros << QStringLiteral("linha curta em %1 (%2 de %3 caracteres)")
                           .arg(QString::fromLatin1(c.Nome))
                           .arg(linha.size())
                           .arg(fixos);
            return r;
        }
        const QString campo = linha.mid(posicao, largura);
        const QString nome = QString::fromLatin1(c.Nome);
        // Stored before the format check, so a field with an error can still be looked at.
        r.Campos.insert(nome, campo);
        posicao += largura;
        switch (c.Tipo) {
        case TTipo::Numero:
            // The minus sign may come only after the zeros of the fill and before at least one
            // digit: "00000-150" passes, "150-" does not.
            if (!QRegularExpression(QStringLiteral("^0*-?[0-9]+$")).match(campo).hasMatch())
                r.Erros << nome + QStringLiteral(" nao numerico: \"") + campo + QLatin1Char('"');
            break;
        case TTipo::Data:
            // Tests digits only, not the calendar, because this kind also covers 14-digit date and
            // time fields and the 6-digit HORA_GERACAO. A field partly blank is an error; one
            // wholly blank is not.
            if (!SoDigitos(campo) && !campo.trimmed().isEmpty())
                r.Erros << nome + QStringLiteral(" nao e data: \"") + campo + QLatin1Char('"');
            break;
        case TTipo::Sinal:
            if (campo != u"+" && campo != u"-") r.Erros << nome + QStringLiteral(" sem sinal");
            break;
        case TTipo::Brancos:
            // A field that is all blanks is an empty value and not a misaligned one.
            if (campo.startsWith(u' ') && !campo.trimmed().isEmpty())
                r.Erros << nome + QStringLiteral(" nao alinhado a esquerda");
            break;
        // Zeros, Marca and Variavel are kept as they stand, with no format check.
        default: break;
        }
    }
    // Finds characters left after the last field. A layout with a variable field cannot get here
    // with a difference, since that field has taken them in.
    if (posicao != linha.size())
        r.Erros << QStringLiteral("linha com %1 caracteres, o leiaute tem %2").arg(linha.size()).arg(posicao);
    return r;
}

QString TLinhaPAF::Valor(const QString& campo) const {
    QString v = Campos.value(campo);
    // A marked field keeps the "?" that stand for its inner blanks.
    const QChar preenchimento = Marcado(campo) ? u'?' : u' ';
    while (v.endsWith(preenchimento))
        v.chop(1);
    return v;
}

// Works on the text, without floating point, so the decimals come out exactly as many as asked.
// With 2 decimals "000000001050" gives "10.50" and "00000000-150" gives "-1.50". A field absent
// from Campos reads as zero, so Erros should be looked at first.
QString TLinhaPAF::Numero(const QString& campo, int decimais) const {
    QString v = Campos.value(campo);
    const bool negativo = v.contains(u'-');
    // The sign goes before the zeros do, because in a negative value it stands between the fill
    // and the digits.
    v.remove(u'-');
    v.remove(QRegularExpression(QStringLiteral("^0+")));
    if (decimais > 0) {
        // Leaves at least one digit before the point: "5" with 2 decimals becomes "005" and then
        // "0.05", and a zero, by now empty, becomes "000" and then "0.00".
        if (v.size() <= decimais) v = QString(decimais - v.size() + 1, u'0') + v;
        v.insert(v.size() - decimais, u'.');
    } else if (v.isEmpty()) {
        v = QStringLiteral("0");
    }
    return negativo ? QStringLiteral("-") + v : v;
}

bool TLinhaPAF::Marcado(const QString& campo) const {
    const QString v = Campos.value(campo);
    // The mark replaces the blanks inside the text as well, so a single blank shows that the field
    // is not marked. A text that fills the width and does not end in "?" reads as unmarked too.
    return v.endsWith(u'?') && !v.contains(u' ');
}

// Uses expectations that do not stop the test, so every bad line is reported and the result has
// one entry per input line, in the same order.
QList<TLinhaPAF> LerLinhasConferidasPAF(const QStringList& linhas) {
    QList<TLinhaPAF> r;
    for (const QString& l : linhas) {
        TLinhaPAF lida = LerLinhaPAF(l);
        EXPECT_TRUE(lida.Erros.isEmpty()) << l.toStdString() << "\n" << lida.Erros.join(u'\n').toStdString();
        const int largura = LarguraRegistroPAF(lida.Registro);
        // Records with a variable field give 0 and have no length to compare.
        if (largura > 0) {
            EXPECT_EQ(l.size(), largura) << l.toStdString();
        }
        r << lida;
    }
    return r;
}

// Keeps order and repeats, so the result shows the sequence of records in the file.
QStringList RegistrosPAF(const QList<TLinhaPAF>& linhas) {
    QStringList r;
    for (const TLinhaPAF& l : linhas)
        r << l.Registro;
    return r;
}

} // namespace Kestro::PDV::Fiscal::Teste
