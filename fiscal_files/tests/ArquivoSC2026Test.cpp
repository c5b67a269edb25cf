// The Santa Catarina file as tables over its edge cases, read back by the
// test's own reader of the layout.
#include <gtest/gtest.h>

#include "fiscal_files/ArquivoSC2026.h"
#include "fiscal_files/tests/LeitorArquivoSC.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

// Values are written as decimal text, so a case such as 12.345 reaches the rounding exactly and
// not as a nearby binary fraction.
Currency M(const char* texto) { return Currency::Parse(QString::fromLatin1(texto)); }
// A day of March 2026, at ten unless another hour is given; the hour matters where movements of
// one day have to fall together.
QDateTime Dia(int d, int h = 10) { return QDateTime(QDate(2026, 3, d), QTime(h, 0)); }

// The least data the generator accepts: the identifications and no movement. The tests add blocks
// to it, and the refusal table breaks one thing in it at a time.
TDadosArquivoSC2026 Basico() {
    TDadosArquivoSC2026 d;
    d.Estabelecimento = {QStringLiteral("11222333000181"), QStringLiteral("255123456"), QString(),
                         QStringLiteral("Padaria Sé Ltda")};
    d.Desenvolvedor = {QStringLiteral("33444555000106"), QString(), QStringLiteral("12345"),
                       QStringLiteral("Kestro Sistemas")};
    d.Aplicativo = QStringLiteral("Kestro PDV");
    d.Versao = QStringLiteral("1.0.0");
    return d;
}

// A complete product, accepted as it stands, so that a case which spoils one field is refused for
// that field alone.
TProdutoArquivoSC Produto(const QString& codigo) {
    TProdutoArquivoSC p;
    p.Codigo = codigo;
    p.NCM = QStringLiteral("19052090");
    p.Descricao = QStringLiteral("Pão francês");
    p.Unidade = QStringLiteral("KG");
    p.IAT = QStringLiteral("A");
    p.IPPT = QStringLiteral("P");
    p.CSTICMS = QStringLiteral("00");
    p.CSTIBSCBS = QStringLiteral("000");
    p.CClassTrib = QStringLiteral("000001");
    p.AliquotaICMS = M("17");
    p.ValorUnitario = M("14.9");
    return p;
}

// The description is built from the code and is therefore never blank; the cases that need a bad
// one replace it afterwards.
TEstoqueArquivoSC Estoque(const QString& codigo, const char* quantidade) {
    return {codigo, QStringLiteral("Item ") + codigo, QStringLiteral("UN"), M(quantidade), Dia(20), Dia(20, 7)};
}

// An offline document has no authorisation time, and an empty CPF stands for a consumer who was
// not identified in the data.
TDocumentoArquivoSC Documento(int numero, const QString& serie, bool offline, const QString& cpf = {}) {
    TDocumentoArquivoSC d;
    d.Emissao = Dia(20);
    d.Autorizacao = offline ? QDateTime() : Dia(20, 11);
    d.ValorLiquido = M("25.5");
    // The prefix has 31 digits and the number is filled with zeros to 13, which gives the 44 of a
    // key: number 7 ends in 0000000000007. Different numbers thus give different keys.
    d.Chave = QStringLiteral("4226031122233300018165001000000%1").arg(numero, 13, 10, QLatin1Char('0')).left(44);
    d.Serie = serie;
    d.CPF = cpf;
    d.Numero = numero;
    d.Offline = offline;
    return d;
}

// Passes the data through the generator and straight into the test's reader, so the checks are
// made on fields cut from the finished text.
QList<TRegistroSC> Ler(const TDadosArquivoSC2026& d) {
    const QString texto = GerarTextoArquivoSC2026(d);
    return LerArquivoSC(texto.toLatin1());
}

TEST(ArquivoSC2026, SemMovimentoSaoSoAsTresIdentificacoes) {
    const QString texto = GerarTextoArquivoSC2026(Basico());
    const QList<TRegistroSC> r = LerArquivoSC(texto.toLatin1());
    ASSERT_EQ(r.size(), 3);
    // Three line ends for three records: the last record is closed by one too.
    EXPECT_EQ(texto.count(QStringLiteral("\r\n")), 3);
    EXPECT_EQ(r[0].Campos["CNPJ"], QStringLiteral("11222333000181"));
    // Text fields are filled with blanks on the right to their full width: nine digits and five
    // blanks here, and fourteen blanks for the absent IM.
    EXPECT_EQ(r[0].Campos["IE"], QStringLiteral("255123456     "));
    EXPECT_EQ(r[0].Campos["IM"], QString(14, u' '));
    // Accents go, and an accented lower-case letter ends upper-case.
    EXPECT_EQ(r[0].Campos["RazaoSocial"].trimmed(), QStringLiteral("PADARIA SE LTDA"));
    EXPECT_EQ(r[1].Tipo, QStringLiteral("U2"));
    EXPECT_EQ(r[2].Campos["Aplicativo"].trimmed(), QStringLiteral("KESTRO PDV"));
    EXPECT_EQ(r[2].Campos["Versao"], QStringLiteral("1.0.0     "));
}

// Every block is filled out of order, and the checks by index then prove both the sorting and the
// format of the values.
TEST(ArquivoSC2026, BlocosOrdenadosPelaChaveDeTexto) {
    TDadosArquivoSC2026 d = Basico();
    // Codes are compared as text, so the result is 10, 45, 450, 9; by number the 9 would come
    // first.
    for (const char* c : {"450", "9", "45", "10"})
        d.Produtos << Produto(QString::fromLatin1(c));
    // This is product 450, which sorting moves to the third place, hence the check on p2[2] below.
    d.Produtos[0].AliquotaICMS = M("12.345");
    // The text order is 10, 3, 9, so the item with 12.3456 is read back in the middle and the zero
    // stock last.
    d.Estoques << Estoque(QStringLiteral("10"), "-2.5") << Estoque(QStringLiteral("9"), "0")
               << Estoque(QStringLiteral("3"), "12.3456");
    // Documents sort by series and then by number: 7 and 12 of series 1, then 3 of series 2,
    // although 3 is the lowest number.
    d.Documentos << Documento(12, QStringLiteral("1"), false, QStringLiteral("12345678909"))
                 << Documento(7, QStringLiteral("1"), true) << Documento(3, QStringLiteral("2"), false);
    // The day comes first, so the payment of the 19th leads; within the 20th, means 01 precedes
    // 03.
    d.Pagamentos << TPagamentoArquivoSC{Dia(20), QStringLiteral("STONE"), QStringLiteral("03"), 1, M("10")}
                 << TPagamentoArquivoSC{Dia(20), QString(), QStringLiteral("01"), 1, M("42.5")}
                 << TPagamentoArquivoSC{Dia(19), QString(), QStringLiteral("20"), 3, M("1")};
    const QList<TRegistroSC> r = Ler(d);

    const QList<TRegistroSC> p2 = RegistrosSC(r, QStringLiteral("P2"));
    ASSERT_EQ(p2.size(), 4);
    QStringList codigos;
    for (const auto& p : p2)
        codigos << p.Campos["Codigo"].trimmed();
    EXPECT_EQ(codigos, QStringList({"10", "45", "450", "9"}));
    EXPECT_EQ(p2[2].Campos["AliquotaICMS"], QStringLiteral("1235")); // 12.345 takes half a cent up
    EXPECT_EQ(p2[0].Campos["AliquotaICMS"], QStringLiteral("1700"));
    EXPECT_EQ(p2[0].Campos["CEST"], QString(7, u' '));
    EXPECT_EQ(p2[0].Campos["Descricao"].trimmed(), QStringLiteral("Pao frances"));
    // Money is written in cents without a separator: 14.90 becomes 1490, filled with zeros on the
    // left.
    EXPECT_EQ(p2[0].Campos["ValorUnitario"], QStringLiteral("00000000001490"));

    const QList<TRegistroSC> e2 = RegistrosSC(r, QStringLiteral("E2"));
    ASSERT_EQ(e2.size(), 3);
    EXPECT_EQ(e2[0].Campos["Codigo"].trimmed(), QStringLiteral("10"));
    EXPECT_EQ(e2[0].Campos["Sinal"], QStringLiteral("-"));
    // Quantities are written in thousandths with the sign in a field of its own: -2.5 gives 2500
    // and a minus. Zero carries a plus, and 12.3456 is rounded up to 12346.
    EXPECT_EQ(e2[0].Campos["Estoque"], QStringLiteral("000000002500"));
    EXPECT_EQ(e2[2].Campos["Sinal"], QStringLiteral("+"));
    EXPECT_EQ(e2[2].Campos["Estoque"], QString(12, u'0'));
    EXPECT_EQ(e2[1].Campos["Estoque"], QStringLiteral("000000012346"));
    EXPECT_EQ(e2[0].Campos["EmissaoArquivo"], QStringLiteral("20260320"));

    const QList<TRegistroSC> j1 = RegistrosSC(r, QStringLiteral("J1"));
    const QList<TRegistroSC> j2 = RegistrosSC(r, QStringLiteral("J2"));
    ASSERT_EQ(j1.size(), 3); // the offline one gives a J1 and a J2
    ASSERT_EQ(j2.size(), 1);
    EXPECT_EQ(j1[0].Campos["Serie"], QStringLiteral("1  "));
    EXPECT_EQ(j1[0].Campos["Numero"], QStringLiteral("0000000007"));
    EXPECT_EQ(j1[0].Campos["CPF"], QString(11, u'0'));
    EXPECT_EQ(j1[1].Campos["CPF"], QStringLiteral("12345678909"));
    EXPECT_EQ(j1[2].Campos["Serie"], QStringLiteral("2  "));
    EXPECT_EQ(j1[0].Campos["ValorLiquido"], QStringLiteral("00000000002550"));
    // The offline document has no authorisation date, and this fixed one fills the field in its
    // place.
    EXPECT_EQ(j2[0].Campos["Autorizacao"], QStringLiteral("19990101"));

    const QList<TRegistroSC> a2 = RegistrosSC(r, QStringLiteral("A2"));
    ASSERT_EQ(a2.size(), 3);
    EXPECT_EQ(a2[0].Campos["Data"], QStringLiteral("20260319"));
    EXPECT_EQ(a2[1].Campos["Meio"], QStringLiteral("01"));
    EXPECT_EQ(a2[1].Campos["Valor"], QStringLiteral("000000004250"));
    EXPECT_EQ(a2[2].Campos["Intermediador"], QStringLiteral("STONE     "));
}

// Each row changes one valid set of data and gives the exact message expected, so a refusal for
// another reason fails the case as well.
TEST(ArquivoSC2026, RecusasDoGerador) {
    const struct {
        const char* Caso;
        std::function<void(TDadosArquivoSC2026&)> Alterar;
        QString Mensagem;
    } casos[] = {
        {"aliquota de 99.995 nao cabe",
         [](auto& d) {
             d.Produtos << Produto(QStringLiteral("1"));
             // Half a cent goes up, so 99.995 becomes 100.00, or 10000 without the separator: five
             // digits for a field of four.
             d.Produtos[0].AliquotaICMS = M("99.995");
         },
         QStringLiteral("Produto 1: Aliquota ICMS: tamanho excedido")},
        {"A2 repetido sem consolidar",
         [](auto& d) {
             // The generator does not add up equal keys; it refuses them. Movements have to pass
             // through ConsolidarMovimentosA2 first.
             const TPagamentoArquivoSC p{Dia(20), QString(), QStringLiteral("01"), 1, M("1")};
             d.Pagamentos << p << p;
         },
         QStringLiteral("Registro repetido: A2")},
        {"ordinal masculino", [](auto& d) { d.Estabelecimento.RazaoSocial = QStringLiteral("Loja N\u00BA 1"); },
         QStringLiteral("Razao social: caractere nao representavel no arquivo ASCII")},
        {"razao social de 51", [](auto& d) { d.Estabelecimento.RazaoSocial = QString(51, u'A'); },
         QStringLiteral("Razao social: tamanho excedido")},
        {"sem CNPJ", [](auto& d) { d.Desenvolvedor.CNPJ.clear(); },
         QStringLiteral("U2: CNPJ e razao social obrigatorios")},
        {"IE com letras", [](auto& d) { d.Estabelecimento.IE = QStringLiteral("ISENTO"); },
         QStringLiteral("IE: informe somente digitos")},
        {"sem versao", [](auto& d) { d.Versao = QStringLiteral("  "); },
         QStringLiteral("Nome e versao do aplicativo obrigatorios")},
        {"meio de tres",
         [](auto& d) {
             d.Pagamentos << TPagamentoArquivoSC{Dia(20), {}, "011", 1, M("1")};
         },
         QStringLiteral("Meio ou tipo de documento invalido")},
        {"tipo 4",
         [](auto& d) {
             d.Pagamentos << TPagamentoArquivoSC{Dia(20), {}, "01", 4, M("1")};
         },
         QStringLiteral("Meio ou tipo de documento invalido")},
        {"data ausente",
         [](auto& d) {
             d.Pagamentos << TPagamentoArquivoSC{{}, {}, "01", 1, M("1")};
         },
         QStringLiteral("Data obrigatoria ou invalida")},
        {"valor negativo",
         [](auto& d) {
             d.Pagamentos << TPagamentoArquivoSC{Dia(20), {}, "01", 1, M("-1")};
         },
         QStringLiteral("Total do meio: valor negativo nao permitido")},
        {"NCM curto",
         [](auto& d) {
             // Starts from a complete product and shortens only the NCM. Errors in a product or
             // stock record begin with its code, which tells the operator which item to correct.
             d.Produtos << Produto(QStringLiteral("1"));
             d.Produtos[0].NCM = QStringLiteral("1905");
         },
         QStringLiteral("Produto 1: Cadastro fiscal do produto incompleto")},
        {"codigo com letra", [](auto& d) { d.Produtos << Produto(QStringLiteral("1A")); },
         QStringLiteral("Produto 1A: Codigo: informe somente digitos")},
        {"estoque sem descricao",
         [](auto& d) {
             d.Estoques << Estoque(QStringLiteral("1"), "1");
             d.Estoques[0].Descricao = QStringLiteral(" ");
         },
         QStringLiteral("Produto 1: Estoque sem identificacao")},
        {"estoque repetido",
         [](auto& d) { d.Estoques << Estoque(QStringLiteral("1"), "1") << Estoque(QStringLiteral("1"), "2"); },
         QStringLiteral("Produto 1: Registro repetido: E2")},
        // Other control characters in a description are still refused, naming the product.
        {"descricao com tabulacao",
         [](auto& d) {
             // The tab stands between two words, so trimming the ends does not remove it, and it
             // is not turned into a blank as a line break is.
             d.Produtos << Produto(QStringLiteral("18"));
             d.Produtos[0].Descricao = QStringLiteral("PAO\tDOCE");
         },
         QStringLiteral("Produto 18: Descricao: caractere nao representavel no arquivo ASCII")},
        {"descricao de 101",
         [](auto& d) {
             d.Estoques << Estoque(QStringLiteral("7"), "1");
             d.Estoques[0].Descricao = QString(101, u'A');
         },
         QStringLiteral("Produto 7: Descricao: tamanho excedido")},
        {"chave curta",
         [](auto& d) {
             d.Documentos << Documento(1, QStringLiteral("1"), false);
             // Leaves 43 digits of the 44.
             d.Documentos[0].Chave.chop(1);
         },
         QStringLiteral("Identidade do documento invalida")},
        {"CPF de dez",
         [](auto& d) { d.Documentos << Documento(1, QStringLiteral("1"), false, QStringLiteral("1234567890")); },
         QStringLiteral("Identidade do documento invalida")},
        {"serie com letra", [](auto& d) { d.Documentos << Documento(1, QStringLiteral("A"), false); },
         QStringLiteral("Serie: informe somente digitos")},
        {"nota repetida",
         [](auto& d) { d.Documentos << Documento(1, QStringLiteral("1"), false) << Documento(1, "1", false); },
         QStringLiteral("Registro repetido: J1")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Caso);
        // A fresh set for each case, so that no change carries over to the next.
        TDadosArquivoSC2026 d = Basico();
        c.Alterar(d);
        EXPECT_EQ(Kestro::Teste::MensagemDaFalha([&] { (void)GerarTextoArquivoSC2026(d); }), c.Mensagem);
    }
}

// A description stored with line breaks keeps its words with a blank for
// each; DEL and U+0085 around a text are trimmed as control characters.
TEST(ArquivoSC2026, QuebraDeLinhaNaDescricaoViraBrancoEControlesDasPontasSaem) {
    TDadosArquivoSC2026 d = Basico();
    d.Produtos << Produto(QStringLiteral("18"));
    // The pair \r\n counts as one break and gives one blank, not two; the lone \n gives another.
    // The two control characters at the end disappear without leaving a blank.
    d.Produtos[0].Descricao = QStringLiteral("PAO DE QUEIJO\r\nCONGELADO\nKG\u007F\u0085");
    // Control characters go from both ends here, and the remaining KG is filled with blanks to six
    // positions.
    d.Produtos[0].Unidade = QStringLiteral("\u0085KG\u007F");
    d.Estoques << Estoque(QStringLiteral("18"), "2");
    // The stock record has its own description, so the same treatment is checked there separately.
    d.Estoques[0].Descricao = QStringLiteral("PAO DE QUEIJO\r\nCONGELADO");
    const QList<TRegistroSC> r = Ler(d);
    QList<TRegistroSC> p2, e2;
    for (const TRegistroSC& x : r) {
        if (x.Tipo == u"P2") p2 << x;
        if (x.Tipo == u"E2") e2 << x;
    }
    ASSERT_EQ(p2.size(), 1);
    ASSERT_EQ(e2.size(), 1);
    EXPECT_EQ(p2[0].Campos["Descricao"].trimmed(), QStringLiteral("PAO DE QUEIJO CONGELADO KG"));
    EXPECT_EQ(p2[0].Campos["Unidade"], QStringLiteral("KG    "));
    EXPECT_EQ(e2[0].Campos["Descricao"].trimmed(), QStringLiteral("PAO DE QUEIJO CONGELADO"));
}

// Shows that the sum is by day, means, document type and intermediary, then that the result suits
// the generator, and last where the limits lie.
TEST(ArquivoSC2026, ConsolidacaoSomaPorDiaMeioTipoEIntermediador) {
    // Five movements give four totals. The two of CIELO fall together despite the hours and the
    // surrounding blanks, 10.00 plus 2.50 being 12.50. Document type 3 stays apart from type 1,
    // and the zero movement of the 21st still gets its line.
    const QList<TPagamentoArquivoSC> m = {
        {Dia(20, 9), QStringLiteral("  CIELO  "), QStringLiteral("03"), 1, M("10")},
        {Dia(20, 8), QString(), QStringLiteral("01"), 1, M("5.25")},
        {Dia(20, 18), QStringLiteral("CIELO"), QStringLiteral("03"), 1, M("2.5")},
        {Dia(20, 18), QString(), QStringLiteral("01"), 3, M("1")},
        {Dia(21, 1), QString(), QStringLiteral("01"), 1, M("0")},
    };
    const QList<TPagamentoArquivoSC> t = ConsolidarMovimentosA2(m);
    ASSERT_EQ(t.size(), 4);
    // The totals come in the order in which each key first appeared, so means 03 is ahead of 01
    // here; the generator does the sorting.
    EXPECT_EQ(t[0].Intermediador, QStringLiteral("CIELO"));
    EXPECT_EQ(t[0].Valor, M("12.5"));
    EXPECT_EQ(t[0].Data, QDateTime(QDate(2026, 3, 20), QTime(0, 0)));
    EXPECT_EQ(t[1].Valor, M("5.25"));
    EXPECT_EQ(t[2].TipoDocumento, 3);
    EXPECT_EQ(t[3].Data.date(), QDate(2026, 3, 21));
    // The totals are what the generator takes.
    TDadosArquivoSC2026 d = Basico();
    d.Pagamentos = t;
    EXPECT_EQ(RegistrosSC(Ler(d), QStringLiteral("A2")).size(), 4);

    // A movement with a fraction of a cent is refused, not rounded, so no difference can build up
    // in the sum.
    EXPECT_EQ(Kestro::Teste::MensagemDaFalha([&] {
                  (void)ConsolidarMovimentosA2({{Dia(20), {}, QStringLiteral("01"), 1, M("10.005")}});
              }),
              QStringLiteral("Movimento A2 exige valor em centavos dentro do limite"));
    // The largest value for the field: 999999999999 in cents, twelve digits. Alone it is accepted;
    // with one more cent on the same day, at another hour, the total would need thirteen.
    const TPagamentoArquivoSC grande{Dia(20), {}, QStringLiteral("01"), 1, M("9999999999.99")};
    EXPECT_EQ(ConsolidarMovimentosA2({grande}).size(), 1);
    EXPECT_EQ(Kestro::Teste::MensagemDaFalha([&] {
                  (void)ConsolidarMovimentosA2({grande, {Dia(20, 11), {}, QStringLiteral("01"), 1, M("0.01")}});
              }),
              QStringLiteral("Total diario A2 excede o limite"));
    // The name has 13 characters and the field holds 10. It is refused rather than cut, since
    // cutting could make two names the same.
    EXPECT_EQ(Kestro::Teste::MensagemDaFalha([&] {
                  (void)ConsolidarMovimentosA2({{Dia(20), QStringLiteral("INTERMEDIADOR"), "03", 1, M("1")}});
              }),
              QStringLiteral("Intermediador: tamanho excedido"));
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
