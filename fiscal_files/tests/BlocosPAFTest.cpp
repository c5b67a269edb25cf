/*
 * Fills the PAF block writers with records, lets them write fixed-width lines and reads those
 * lines back field by field. In most tests a block's Registro fields are set first, a
 * WriteRegistro call turns them into lines that gather in Conteudo, and Ler parses them so that
 * the checks can name fields instead of columns. The checks cover order, padding, the marks of
 * invalid records and the totals. The last tests cover the other ways out: messages through
 * OnError, exceptions, and WriteBuffer to a shared file.
 */
#include "fiscal_files/BlocosPAF.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "fiscal_files/tests/LeitorRegistrosPAF.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal {
namespace {

using Teste::LerLinhaPAF;
using Teste::TLinhaPAF;

const QString CNPJLoja = QStringLiteral("11222333000181");
const QString IELoja = QStringLiteral("110042490114");

// Amounts are given as text, so 150.75 reaches the Currency without passing through a binary
// floating-point number.
Currency M(const char* texto) { return Currency::Parse(QString::fromLatin1(texto)); }
// Hour, minute and second default to midnight, so a call with three arguments is a plain date.
QDateTime Dia(int a, int m, int d, int h = 0, int mi = 0, int s = 0) { return {QDate(a, m, d), QTime(h, mi, s)}; }

QList<TLinhaPAF> Ler(const QStringList& linhas) { return Teste::LerLinhasConferidasPAF(linhas); }
QStringList Registros(const QList<TLinhaPAF>& linhas) { return Teste::RegistrosPAF(linhas); }

// Covers the two ways a line gets marked: InclusaoExclusao on the U1 header and RegistroValido on
// an A2 entry. In a marked line the blanks of the text fields become question marks.
TEST(BlocosPAFTest, U1EA2NasLargurasComMarcasEOrdem) {
    TPAF_U u;
    u.RegistroU1.CNPJ = CNPJLoja;
    u.RegistroU1.IE = IELoja;
    u.RegistroU1.RAZAOSOCIAL = QStringLiteral("LOJA DE TESTE LTDA");
    u.WriteRegistroU1();
    // The same record is written a second time with only this flag changed. The first line is
    // already in Conteudo and must stay unmarked.
    u.RegistroU1.InclusaoExclusao = true;
    u.WriteRegistroU1();
    const auto lu = Ler(u.Conteudo());
    ASSERT_EQ(lu.size(), 2);
    EXPECT_EQ(lu[0].Valor("CNPJ"), CNPJLoja);
    EXPECT_EQ(lu[0].Valor("RAZAOSOCIAL"), QStringLiteral("LOJA DE TESTE LTDA"));
    EXPECT_FALSE(lu[0].Marcado("RAZAOSOCIAL"));
    EXPECT_TRUE(lu[1].Marcado("RAZAOSOCIAL"));
    // Padding is marked as well as the blanks between words: the name has 18 characters, and 32
    // more question marks fill the field to 50.
    EXPECT_EQ(lu[1].Bruto("RAZAOSOCIAL"), QStringLiteral("LOJA?DE?TESTE?LTDA") + QString(32, u'?'));

    // The three records are added out of order, and the two of 1 March differ in the case of their
    // first letter. A case-sensitive sort would put "Cartao de debito" first, because capitals
    // come before small letters.
    TPAF_A a;
    auto& a1 = a.RegistroA2.New();
    a1.DT = Dia(2024, 3, 2);
    a1.MEIO_PGTO = QStringLiteral("Dinheiro");
    a1.TIPO_DOC = QStringLiteral("1");
    a1.VL = M("150.75");
    auto& a2 = a.RegistroA2.New();
    a2.DT = Dia(2024, 3, 1);
    a2.MEIO_PGTO = QStringLiteral("cartao de credito");
    a2.TIPO_DOC = QStringLiteral("1");
    a2.VL = M("10");
    // Only this entry is invalid, so the question marks must show up in its line alone, wherever
    // the sort puts it.
    a2.RegistroValido = false;
    auto& a3 = a.RegistroA2.New();
    a3.DT = Dia(2024, 3, 1);
    a3.MEIO_PGTO = QStringLiteral("Cartao de debito");
    a3.VL = M("3.5");
    a.WriteRegistroA2();
    const auto la = Ler(a.Conteudo());
    ASSERT_EQ(la.size(), 3);
    // By date, then by the means of payment without regard to case.
    EXPECT_EQ(la[0].Valor("MEIO_PGTO"), QStringLiteral("cartao?de?credito"));
    EXPECT_TRUE(la[0].Marcado("MEIO_PGTO"));
    EXPECT_EQ(la[1].Valor("MEIO_PGTO"), QStringLiteral("Cartao de debito"));
    EXPECT_EQ(la[2].Bruto("DT"), QStringLiteral("20240302"));
    // Numero puts the decimal point back, here with two places; the line itself holds digits only.
    EXPECT_EQ(la[2].Numero("VL", 2), QStringLiteral("150.75"));
    // Neither field was set. The document number is filled with zeros, while the CNPJ is left as
    // 14 blanks.
    EXPECT_EQ(la[2].Bruto("NUMDOCUMENTO"), QStringLiteral("0000000000"));
    EXPECT_EQ(la[2].Bruto("CNPJ"), QString(14, u' '));
}

// Product codes sort as text, character by character, so "10" comes before "9" because '1' is less
// than '9'. Stock quantities are written as a separate sign and nine digits with three implied
// decimals.
TEST(BlocosPAFTest, P2EE2OrdenadosPorCodigoComoTextoETotais) {
    TPAF_P p;
    p.RegistroP1.CNPJ = CNPJLoja;
    p.RegistroP1.IE = IELoja;
    p.RegistroP1.UF = QStringLiteral("SP");
    for (const char* codigo : {"9", "10", "b", "A"}) {
        auto& r = p.RegistroP2.New();
        r.COD_MERC_SERV = QString::fromLatin1(codigo);
        r.DESC_MERC_SERV = QStringLiteral("PRODUTO ") + r.COD_MERC_SERV;
        r.UN_MED = QStringLiteral("UN");
        r.NCM = QStringLiteral("22021000");
        r.CEST = QStringLiteral("0300700");
        r.IAT = QStringLiteral("A");
        r.IPPT = QStringLiteral("T");
        r.ST = QStringLiteral("T");
        r.ALIQ = M("18");
        r.VL_UNIT = M("4.99");
        // Code "b" is the invalid one and sorts last, which is why the mark is looked for at index
        // 3.
        r.RegistroValido = QLatin1String(codigo) != QLatin1String("b");
    }
    p.WriteRegistroP2();
    // P9 is written after P2 because its total counts the P2 lines already written; the invalid
    // one counts too, which gives 4.
    p.WriteRegistroP9();
    const auto lp = Ler(p.Conteudo());
    ASSERT_EQ(Registros(lp), QStringList({"P2", "P2", "P2", "P2", "P9"}));
    QStringList codigos;
    for (int i = 0; i < 4; ++i)
        codigos << lp[i].Valor("COD_MERC_SERV");
    EXPECT_EQ(codigos, QStringList({"10", "9", "A", "b"}));
    EXPECT_TRUE(lp[3].Marcado("UN_MED"));
    EXPECT_EQ(lp[0].Numero("ALIQ", 2), QStringLiteral("18.00"));
    EXPECT_EQ(lp[0].Numero("VL_UNIT", 2), QStringLiteral("4.99"));
    EXPECT_EQ(lp[4].Numero("TOT_REG", 0), QStringLiteral("4"));

    // The quantities cover a negative, a zero and a fractional value. By text order the codes come
    // out as 1, 10, 9, the reverse of the order they were added in only for the first and last.
    TPAF_E e;
    e.RegistroE1.CNPJ = CNPJLoja;
    for (const auto& [codigo, quantidade] :
         {std::pair{"9", "-2.5"}, std::pair{"10", "0"}, std::pair{"1", "1234.567"}}) {
        auto& r = e.RegistroE2.New();
        r.COD_MERC = QString::fromLatin1(codigo);
        r.DESC_MERC = QStringLiteral("MERCADORIA");
        r.UN_MED = QStringLiteral("KG");
        r.QTDE_EST = M(quantidade);
    }
    // The export leaves both dates empty: each line keeps its 127 characters.
    e.RegistroE2.Items(2).DATAEMISSAO = Dia(2024, 5, 31);
    // Items(2) is the record added third, code "1". Sorting moves it to the first line, so the
    // issue date is expected in le[0], while le[2], code "9", keeps eight blanks.
    e.WriteRegistroE2();
    e.RegistroE3.NUM_FAB = QStringLiteral("NFCE");
    e.RegistroE3.DT_EST = Dia(2024, 5, 31, 23, 59, 1);
    e.WriteRegistroE3();
    const auto le = Ler(e.Conteudo());
    ASSERT_EQ(Registros(le), QStringList({"E2", "E2", "E2", "E3"}));
    EXPECT_EQ(le[0].Valor("COD_MERC"), QStringLiteral("1"));
    EXPECT_EQ(le[1].Valor("COD_MERC"), QStringLiteral("10"));
    // Zero takes the plus sign.
    EXPECT_EQ(le[1].Bruto("SINAL") + le[1].Bruto("QTDE_EST"), QStringLiteral("+000000000"));
    // -2.5 with three decimals is 2500 thousandths, so the nine digits are 000002500 and the minus
    // sits in its own field.
    EXPECT_EQ(le[2].Bruto("SINAL") + le[2].Bruto("QTDE_EST"), QStringLiteral("-000002500"));
    EXPECT_EQ(le[0].Numero("QTDE_EST", 3), QStringLiteral("1234.567"));
    EXPECT_EQ(le[0].Bruto("DATAEMISSAO"), QStringLiteral("20240531"));
    EXPECT_EQ(le[2].Bruto("DATAEMISSAO"), QString(8, u' '));
    EXPECT_EQ(le[3].Bruto("DT_EST"), QStringLiteral("20240531235901"));
    // Four lines have been written, but the total stays at 3 because the E3 line is not counted.
    EXPECT_EQ(e.RegistroE9.TOT_REG, 3);

    // Totals live until LimpaRegistros: writing again doubles them.
    e.WriteRegistroE2();
    EXPECT_EQ(e.RegistroE9.TOT_REG, 6);
    // Clearing empties the record list as well as the total, so the same block object can be
    // filled again without leftovers.
    e.LimpaRegistros();
    EXPECT_EQ(e.RegistroE9.TOT_REG, 0);
    EXPECT_EQ(e.RegistroE2.Count(), 0);
}

// Each D2 owns its D3 and D4 lists, yet the lines are grouped by type: all D2, then all D3, then
// all D4. The owners' sorted order carries over to the children. With three DAVs of two items and
// one change each, indexes 0 to 2 are D2, 3 to 8 D3, 9 to 11 D4 and 12 is D9.
TEST(BlocosPAFTest, BlocoDEscreveD2DepoisD3DepoisD4) {
    TPAF_D d;
    d.RegistroD1.CNPJ = CNPJLoja;
    for (const char* numero : {"10", "9", "A"}) {
        auto& d2 = d.RegistroD2.New();
        d2.NUM_DAV = QString::fromLatin1(numero);
        d2.DT_DAV = Dia(2024, 4, 2);
        d2.TIT_DAV = QStringLiteral("ORCAMENTO");
        d2.VLT_DAV = M("25.5");
        d2.NOME_CLIENTE = QStringLiteral("CLIENTE");
        d2.CPF_CNPJ = QStringLiteral("12345678909");
        // Items are added as 2, 1 to show that they are sorted by NUM_ITEM inside their DAV.
        for (int item : {2, 1}) {
            auto& d3 = d2.RegistroD3.New();
            d3.NUM_ITEM = item;
            d3.DT_INCLUSAO = Dia(2024, 4, 2);
            d3.COD_ITEM = QStringLiteral("P%1").arg(item);
            d3.DESC_ITEM = QStringLiteral("ITEM %1").arg(item);
            d3.QTDE_ITEM = M("1.5");
            d3.DEC_QTDE_ITEM = 3;
            d3.VL_UNIT = M("17");
            d3.DEC_VL_UNIT = 2;
            d3.UNI_ITEM = QStringLiteral("UN");
            d3.SIT_TRIB = QStringLiteral("T");
            d3.ALIQ = M("18");
            d3.IND_CANC = QStringLiteral("N");
            // Item 2 is invalid, so after sorting the mark belongs to the second D3 line of each
            // DAV; ld[4] is the first of these.
            d3.RegistroValido = item == 1;
        }
        auto& d4 = d2.RegistroD4.New();
        // D4 gets its DAV number here explicitly. D3 is given none and takes it from the D2 that
        // owns it, as the check on ld[3] shows.
        d4.NUM_DAV = d2.NUM_DAV;
        d4.DT_ALT = Dia(2024, 4, 3, 10, 11, 12);
        d4.COD_ITEM = QStringLiteral("P1");
        d4.DESC_ITEM = QStringLiteral("ITEM 1");
        d4.QTDE_ITEM = M("2");
        d4.IND_CANC = QStringLiteral("S");
        d4.TIP_ALT = QStringLiteral("A");
    }
    d.WriteRegistroD2();
    d.WriteRegistroD9();
    const auto ld = Ler(d.Conteudo());
    ASSERT_EQ(Registros(ld),
              QStringList({"D2", "D2", "D2", "D3", "D3", "D3", "D3", "D3", "D3", "D4", "D4", "D4", "D9"}));
    // NUM_DAV read as a number, 0 when it is not one.
    EXPECT_EQ(ld[0].Valor("NUM_DAV"), QStringLiteral("A"));
    // As numbers the keys are 0 for "A", then 9 and 10. A text sort would have given 10, 9, A.
    EXPECT_EQ(ld[1].Valor("NUM_DAV"), QStringLiteral("9"));
    EXPECT_EQ(ld[2].Valor("NUM_DAV"), QStringLiteral("10"));
    EXPECT_EQ(ld[3].Valor("NUM_DAV"), QStringLiteral("A"));
    EXPECT_EQ(ld[3].Numero("NUM_ITEM", 0), QStringLiteral("1"));
    EXPECT_EQ(ld[4].Numero("NUM_ITEM", 0), QStringLiteral("2"));
    EXPECT_TRUE(ld[4].Marcado("DESC_ITEM"));
    EXPECT_EQ(ld[3].Numero("QTDE_ITEM", 3), QStringLiteral("1.500"));
    EXPECT_EQ(ld[3].Bruto("IND_CANC"), QStringLiteral("N"));
    EXPECT_EQ(ld[3].Bruto("DEC_QTDE_ITEM"), QStringLiteral("3"));
    EXPECT_EQ(ld[3].Campos.size(), 13);
    // Line lengths are checked on the raw text, since a field of the wrong width would shift all
    // the columns after it.
    EXPECT_EQ(d.Conteudo()[3].size(), 172);
    EXPECT_EQ(ld[9].Bruto("DT_ALT"), QStringLiteral("20240403101112"));
    EXPECT_EQ(ld[9].Bruto("TIP_ALT"), QStringLiteral("A"));
    EXPECT_EQ(d.Conteudo()[9].size(), 176);
    EXPECT_EQ(ld[12].Numero("TOT_REG_D2", 0), QStringLiteral("3"));
    EXPECT_EQ(ld[12].Numero("TOT_REG_D3", 0), QStringLiteral("6"));
    // The total is 3 D2 plus 6 D3. The three D4 lines are left out.
    EXPECT_EQ(d.RegistroD9.TOT_REG, 9);
}

// S2 entries come out sorted while J1 entries keep the order of the list. In both blocks the child
// lines follow all the parents, in the parents' order.
TEST(BlocosPAFTest, BlocosSEJNaOrdemDasListas) {
    TPAF_S s;
    // Day 5 is added before day 4. Both the opening time and the table name put MESA 4 first, so
    // its line is expected at index 0.
    for (int dia : {5, 4}) {
        auto& s2 = s.RegistroS2.New();
        s2.CNPJ = QStringLiteral("11.222.333/0001-81");
        s2.DT_ABER = Dia(2024, 6, dia, 12);
        s2.NUM_MESA = QStringLiteral("MESA %1").arg(dia);
        s2.VL_TOT = M("80");
        // Day 4 is the invalid entry, and after the sort it is the first line, where the mark is
        // checked.
        s2.RegistroValido = dia == 5;
        auto& s3 = s2.RegistroS3.New();
        s3.COD_ITEM = QStringLiteral("C");
        s3.DESC_ITEM = QStringLiteral("CAFE");
        s3.QTDE_ITEM = M("2");
        s3.VL_UNIT = M("5");
        s3.NUM_MESA = s2.NUM_MESA;
    }
    s.WriteRegistroS2();
    const auto ls = Ler(s.Conteudo());
    ASSERT_EQ(Registros(ls), QStringList({"S2", "S2", "S3", "S3"}));
    // The CNPJ was given with punctuation and is read back as its 14 digits.
    EXPECT_EQ(ls[0].Valor("CNPJ"), CNPJLoja);
    EXPECT_EQ(ls[0].Bruto("DT_ABER"), QStringLiteral("20240604120000"));
    EXPECT_TRUE(ls[0].Marcado("NUM_MESA"));
    EXPECT_EQ(ls[1].Valor("NUM_MESA"), QStringLiteral("MESA 5"));
    EXPECT_EQ(ls[2].Valor("NUM_MESA"), QStringLiteral("MESA 4"));
    EXPECT_EQ(ls[2].Numero("VL_UNIT", 2), QStringLiteral("5.00"));
    // The test does not set VL_DECIMAL, so the 2 comes from the block itself and agrees with the
    // two decimals of VL_UNIT.
    EXPECT_EQ(ls[2].Bruto("VL_DECIMAL"), QStringLiteral("2"));

    TPAF_J j;
    // Note 2 is added before note 1, so a sort by number would be noticed.
    for (const char* numero : {"2", "1"}) {
        auto& j1 = j.RegistroJ1.New();
        j1.CNPJ = CNPJLoja;
        j1.DATA_EMISSAO = Dia(2024, 7, 1);
        j1.SUBTOTAL = M("10");
        j1.VALOR_LIQUIDO = M("9.5");
        j1.DESC_SUBTOTAL = M("0.5");
        j1.INDICADOR_DESC = QStringLiteral("V");
        j1.TIPOEMISSAO = QStringLiteral("1");
        j1.CHAVE_NF = QStringLiteral("35240711222333000181650010000000021000000020");
        j1.NUMERO_NOTA = QString::fromLatin1(numero);
        j1.SERIE_NOTA = QStringLiteral("1");
        auto& j2 = j1.RegistroJ2.New();
        j2.DATA_EMISSAO = j1.DATA_EMISSAO;
        j2.NUMERO_ITEM = QStringLiteral("1");
        j2.CODIGO_PRODUTO = QStringLiteral("7891000100103");
        j2.DESCRICAO = QStringLiteral("AGUA");
        j2.QUANTIDADE = M("1");
        j2.UNIDADE = QStringLiteral("UN");
        j2.VALOR_UNITARIO = M("10");
        j2.DESCONTO_ITEM = M("0.5");
        j2.VALOR_LIQUIDO = M("9.5");
        j2.NUMERO_NOTA = j1.NUMERO_NOTA;
        j2.SERIE_NOTA = j1.SERIE_NOTA;
        j2.CHAVE_NF = j1.CHAVE_NF;
        // Only the item of note 1 is invalid. It is the second J2 line, lj[3].
        j2.RegistroValido = QLatin1String(numero) == QLatin1String("2");
    }
    j.WriteRegistroJ1();
    const auto lj = Ler(j.Conteudo());
    ASSERT_EQ(Registros(lj), QStringList({"J1", "J1", "J2", "J2"}));
    EXPECT_EQ(lj[0].Bruto("NUMERO_NOTA"), QStringLiteral("0000000002")); // list order, no sorting
    EXPECT_EQ(lj[1].Bruto("NUMERO_NOTA"), QStringLiteral("0000000001"));
    EXPECT_EQ(lj[0].Numero("VALOR_LIQUIDO", 2), QStringLiteral("9.50"));
    // An unset customer document is written as 14 zeros here, unlike the unset CNPJ of A2, which
    // is blank.
    EXPECT_EQ(lj[0].Bruto("CPFCNPJ_CLIENTE"), QString(14, u'0'));
    // The series "1" fills one of three positions. The two padding blanks turn into question marks
    // in the invalid item and stay blanks in the valid one below.
    EXPECT_EQ(lj[3].Bruto("SERIE_NOTA"), QStringLiteral("1??"));
    EXPECT_EQ(lj[2].Bruto("SERIE_NOTA"), QStringLiteral("1  "));
    EXPECT_EQ(lj[2].Numero("DESCONTO_ITEM", 2), QStringLiteral("0.50"));
}

// One call to WriteRegistroZ1 writes the whole block from Z1 to Z9. Names are put in capitals
// without accents, and registrations lose their punctuation.
TEST(BlocosPAFTest, BlocoZContaSoOsZ4ELimpaDocumentos) {
    TPAF_Z z;
    // The clock is replaced by a fixed time, without which the generation date and time in the Z4
    // lines could not be compared with constants.
    z.Agora = [] { return Dia(2024, 8, 1, 7, 8, 9); };
    z.RegistroZ1.CNPJ = QStringLiteral("11.222.333/0001-81");
    z.RegistroZ1.IE = QStringLiteral("110.042.490.114");
    z.RegistroZ1.UF = QStringLiteral("SP");
    z.RegistroZ1.RAZAOSOCIAL = QStringLiteral("Padaria São João Ltda");
    z.RegistroZ2.CNPJ = QStringLiteral("99999999000191");
    z.RegistroZ2.IE = QStringLiteral("ISENTO");
    z.RegistroZ2.UF = QStringLiteral("SP");
    z.RegistroZ2.RAZAOSOCIAL = QStringLiteral("Desenvolvedora");
    z.RegistroZ3.NOME = QStringLiteral("Kestro PDV");
    z.RegistroZ3.VERSAO = QStringLiteral("2024.08.01.123");
    for (const char* documento : {"123.456.789-09", "11.222.333/0001-81"}) {
        auto& z4 = z.RegistroZ4.New();
        z4.CPF_CNPJ = QString::fromLatin1(documento);
        z4.VL_TOTAL_MENSAL = M("100.1");
        z4.DATA_INI = Dia(2024, 7, 1);
        z4.DATA_FIM = Dia(2024, 7, 31);
    }
    QStringList erros;
    // The handler has to be in place before the write. An empty list afterwards shows that
    // punctuated numbers and the registration "ISENTO" pass the checks.
    z.OnError = [&](const QString& m) { erros << m; };
    z.WriteRegistroZ1();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    const auto lz = Ler(z.Conteudo());
    ASSERT_EQ(Registros(lz), QStringList({"Z1", "Z2", "Z3", "Z4", "Z4", "Z9"}));
    EXPECT_EQ(lz[0].Valor("CNPJ"), CNPJLoja);
    EXPECT_EQ(lz[0].Valor("IE"), IELoja);
    EXPECT_EQ(lz[0].Valor("RAZAOSOCIAL"), QStringLiteral("PADARIA SAO JOAO LTDA"));
    EXPECT_EQ(lz[2].Valor("NOME"), QStringLiteral("KESTRO PDV"));
    // A CPF has 11 digits and the field 14, so three zeros are put in front.
    EXPECT_EQ(lz[3].Bruto("CPF_CNPJ"), QStringLiteral("00012345678909"));
    EXPECT_EQ(lz[3].Bruto("DATA_GERACAO") + lz[3].Bruto("HORA_GERACAO"), QStringLiteral("20240801070809"));
    EXPECT_EQ(lz[4].Bruto("HORA_GERACAO"), QStringLiteral("070809"));
    // Six lines were written, but the total counts the two Z4 lines only.
    EXPECT_EQ(lz[5].Numero("TOT_REG", 0), QStringLiteral("2"));
    // The closing record carries the CNPJ of Z2, not the shop's CNPJ of Z1.
    EXPECT_EQ(lz[5].Valor("CNPJ"), QStringLiteral("99999999000191"));

    // Regression lines of this block.
    EXPECT_EQ(z.Conteudo()[3], QStringLiteral("Z40001234567890900000000010010000000000000000000000000000"
                                              "0202407012024073120240801070809"));
    EXPECT_EQ(z.Conteudo()[5], QStringLiteral("Z999999999000191ISENTO        000002"));
}

// A handler that returns lets the writer carry on, so one call can report several problems. All
// blocks add to the same list, which makes the order of the calls below part of what is expected.
TEST(BlocosPAFTest, ConferenciasChegamAoOnErrorComOsTextosDoLeiaute) {
    // The shop's number with its two check digits changed from 81 to 00.
    const QString ruim = QStringLiteral("11222333000100");
    QStringList erros;
    // The handler keeps a reference to erros, so the list must outlive the writers that use it.
    auto coletar = [&](TKacTXTClass& w) { w.OnError = [&](const QString& m) { erros << m; }; };

    TPAF_U u;
    coletar(u);
    u.RegistroU1.CNPJ = ruim;
    u.WriteRegistroU1();
    TPAF_P p;
    coletar(p);
    p.RegistroP2.New().COD_MERC_SERV = QStringLiteral("1");
    // A CNPJ of blanks gives two messages, one for the invalid number and one for the missing one.
    // A wrong number, as in the E block, gives just the first.
    p.RegistroP1.CNPJ = QStringLiteral("  ");
    p.WriteRegistroP2();
    TPAF_E e;
    coletar(e);
    e.RegistroE1.CNPJ = ruim;
    e.RegistroE2.New();
    e.WriteRegistroE2();
    TPAF_D d;
    coletar(d);
    d.RegistroD1.CNPJ = ruim;
    d.RegistroD2.New();
    d.WriteRegistroD2();
    TPAF_J j;
    coletar(j);
    // In this block the CNPJ is checked on the J1 entry itself, while P, E and D take it from
    // their first record.
    j.RegistroJ1.New().CNPJ = ruim;
    j.WriteRegistroJ1();
    TPAF_Z z;
    coletar(z);
    // The values are matched by position: state, CNPJ, state registration. Reordering the fields
    // of the struct would change what this line sets.
    z.RegistroZ1 = {QStringLiteral("SP"), ruim, QStringLiteral("123"), {}, {}, false};
    z.RegistroZ2 = {QStringLiteral("SP"), ruim, QStringLiteral("456"), {}, {}, false};
    // Eleven digits with wrong check digits are reported as a CPF. The empty entry that follows
    // cannot be told apart and is reported as CPF/CNPJ.
    z.RegistroZ4.New().CPF_CNPJ = QStringLiteral("123.456.789-00");
    z.RegistroZ4.New();
    // This call gives eight of the fourteen messages: two each for Z1, Z2, Z4 and Z9. The Z9 pair
    // repeats the data of Z2, as the registration "456" shows.
    z.WriteRegistroZ1();

    const QStringList esperados = {
        "(U1) ESTABELECIMENTO: O CNPJ \"11222333000100\" digitado é inválido!",
        "(P2) ESTOQUE: O CNPJ \"  \" digitado é inválido!",
        "(P1) Não tem CNPJ",
        "(E2) ESTOQUE: O CNPJ \"11222333000100\" digitado é inválido!",
        "(D2) DAV EMITIDOS: O CNPJ \"11222333000100\" digitado é inválido!",
        "(J1) ESTABELECIMENTO: O CNPJ \"11222333000100\" digitado é inválido!",
        "(Z1) IDENTIFICAÇÃO DO USUÁRIO DO VEV-UVU: O CNPJ \"11222333000100\" digitado é inválido!",
        "(Z1) IDENTIFICAÇÃO DO USUÁRIO DO VEV-UVU: A Inscrição Estadual \"123\" digitada é inválida!",
        "(Z2) IDENTIFICAÇÃO DA EMPRESA DESENVOLVEDORA DO VEV-UVU: O CNPJ \"11222333000100\" digitado é inválido!",
        "(Z2) IDENTIFICAÇÃO DA EMPRESA DESENVOLVEDORA DO VEV-UVU: A Inscrição Estadual \"456\" digitada é inválida!",
        "(Z4) Totalização de vendas a CPF/CNPJ: O CPF \"123.456.789-00\" digitado é inválido!",
        "(Z4) Totalização de vendas a CPF/CNPJ: O CPF/CNPJ \"\" digitado é inválido!",
        "(Z9) TOTALIZAÇÃO: O CNPJ \"11222333000100\" digitado é inválido!",
        "(Z9) TOTALIZAÇÃO: A Inscrição Estadual \"456\" digitada é inválida!",
    };
    // The whole list is compared, so a missing, extra, reworded or reordered message fails the
    // test.
    EXPECT_EQ(erros, esperados);

    // The handler decides: the export raises and no line follows.
    TPAF_U parar;
    // An exception thrown by the handler passes through the writer to the caller, and the line
    // being built is not kept.
    parar.OnError = [](const QString& m) { throw EKacTXTClassErro(m); };
    parar.RegistroU1.CNPJ = ruim;
    EXPECT_THROW(parar.WriteRegistroU1(), EKacTXTClassErro);
    EXPECT_TRUE(parar.Conteudo().isEmpty());
}

// An amount too wide for its field raises an error even with no OnError set. Dropping a digit
// would put a different, plausible amount in the file.
TEST(BlocosPAFTest, ValorMaiorQueOCampoNaoViraOutroValor) {
    TPAF_A a;
    // The largest amount that fits is 9999999999.99, so this one is a single cent too large.
    a.RegistroA2.New().VL = M("10000000000"); // 13 digits for N(12,2)
    EXPECT_THROW(a.WriteRegistroA2(), EKacTXTClassErro);
    EXPECT_TRUE(a.Conteudo().isEmpty());
}

// Two blocks share a file name. Each gathers its own lines in memory, and the second WriteBuffer
// must add to the file instead of replacing it.
TEST(BlocosPAFTest, BlocosDeUmArquivoSaoGravadosUmAposOOutro) {
    const QString arquivo =
        QDir(Kestro::Teste::NovaPastaTemporaria(QStringLiteral("paf"))).filePath(QStringLiteral("r.txt"));
    TPAF_U u;
    u.NomeArquivo = arquivo;
    u.RegistroU1.CNPJ = CNPJLoja;
    u.WriteRegistroU1();
    TPAF_A a;
    a.NomeArquivo = arquivo;
    a.RegistroA2.New().DT = Dia(2024, 1, 1);
    a.WriteRegistroA2();
    // The order of these two calls decides the order of the blocks in the file.
    u.WriteBuffer();
    a.WriteBuffer();
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> linhas = f.readAll().split('\n');
    // Two lines that each end in CR LF split into three parts, the last one empty. This also shows
    // that there is no blank line between the blocks.
    ASSERT_EQ(linhas.size(), 3);
    EXPECT_TRUE(linhas[0].startsWith("U1") && linhas[0].endsWith('\r'));
    EXPECT_TRUE(linhas[1].startsWith("A2"));
    // The split removes the LF only, so the 73 bytes are 72 characters of the record and the CR.
    EXPECT_EQ(linhas[1].size(), 73);
    EXPECT_TRUE(linhas[2].isEmpty());
}

} // namespace
} // namespace Kestro::PDV::Fiscal
