// The cash count, its input rules and the three cash reports: the count
// report at 40 (label lines) and 48 columns (table), the day summary at 0, 15
// and 40 columns, and the shift summary at 46, each against a golden text.
#include <gtest/gtest.h>

#include "cash/FechamentoTurno.h"
#include "cash/RelatorioResumoTurno.h"
#include "cash/ResumoDia.h"
#include "cash/tests/CaixaTeste.h"

namespace Kestro::PDV::Caixa::Teste {
namespace {

// The code doubles as the description, so an error or report line that names the form shows the
// same text.
TConferenciaFormaTurno Forma(const char* codigo, const char* esperado, const char* conferido) {
    return {QString::fromUtf8(codigo), QString::fromUtf8(codigo), C(esperado), C(conferido)};
}

// Supervisor is left at its default, so a test that needs one sets it afterwards. Shift 12 makes
// this a shift count; setting Turno to 0 turns it into a day count.
TConferenciaTurno Contagem(std::initializer_list<TConferenciaFormaTurno> formas, const char* motivo = "") {
    TConferenciaTurno c;
    c.Turno = 12;
    c.Terminal = 3;
    c.Operador = 7;
    c.Formas = formas;
    c.Motivo = QString::fromUtf8(motivo);
    return c;
}

// Splitting a text that ends in CR LF leaves one empty item at the end, which is checked and
// removed here. The check is an EXPECT because the ASSERT macros cannot be used in a function that
// returns a value.
QStringList Linhas(const QString& texto) {
    QStringList l = texto.split(QStringLiteral("\r\n"));
    EXPECT_EQ(l.takeLast(), QString()) << "every line ends with CR LF";
    return l;
}

TEST(ConferenciaCaixa, DiferencaEMotivo) {
    struct Caso {
        const char* esperado;
        const char* conferido;
        const char* motivo;
        const char* erro; // empty: valid
    };
    // The difference counts once rounded to cents: 10.005 against 10 is 0.005 and becomes a cent,
    // while 10.0049 is 0.0049 and vanishes. The reason is measured without outer spaces, so " abcd
    // " has 4 characters and fails, and "falta" passes with exactly 5.
    const Caso casos[] = {
        {"10", "10.005", "", "Informe o motivo da diferenca do caixa (minimo de 5 caracteres)"},
        {"10", "9.995", " abcd ", "Informe o motivo da diferenca do caixa (minimo de 5 caracteres)"},
        {"10", "10.0049", "", ""},
        {"10", "10.005", "falta", ""},
    };
    for (const Caso& k : casos) {
        const TConferenciaTurno c = Contagem({Forma("DINHEIRO", k.esperado, k.conferido)}, k.motivo);
        // Tests the first character: an empty string starts with the terminator, which is false
        // and selects the valid branch.
        if (*k.erro)
            EXPECT_EQ(Recusa<EArgumentException>([&] { c.Validar(); }), k.erro) << k.conferido << k.motivo;
        else
            EXPECT_NO_THROW(c.Validar()) << k.conferido;
    }
    // Opposite differences that cancel out need no reason.
    EXPECT_FALSE(Contagem({Forma("A", "10", "12"), Forma("B", "5", "3")}).PossuiDiferenca());
    // 501 characters fail even without a difference; the checks keep their order.
    TConferenciaTurno longa = Contagem({Forma("A", "1", "1")});
    longa.Motivo = QString(501, u'x');
    EXPECT_EQ(Recusa<EArgumentException>([&] { longa.Validar(); }),
              "Motivo da diferenca deve ter no maximo 500 caracteres");
    // Three faults at once: operator 0, a blank form code and a difference of 1 without a reason.
    // The operator is reported first; once it is set, the form code is reported ahead of the
    // missing reason.
    TConferenciaTurno semOperador = Contagem({{QStringLiteral(" "), QStringLiteral("X"), C("1"), C("2")}});
    semOperador.Operador = 0;
    EXPECT_EQ(Recusa<EArgumentException>([&] { semOperador.Validar(); }), "Identificacao da conferencia invalida");
    semOperador.Operador = 7;
    EXPECT_EQ(Recusa<EArgumentException>([&] { semOperador.Validar(); }), "Forma de pagamento invalida na conferencia");
    // A shift without movement: no forms, no difference.
    EXPECT_NO_THROW(Contagem({}).Validar());
}

TEST(ConferenciaCaixa, ValoresDigitados) {
    // A value that reads as an amount is trimmed and gets its thousands separator; one that does
    // not read comes back as typed, so the user's text is not lost.
    EXPECT_EQ(FormatarValorConferido(QStringLiteral(" 1234,50 ")), QStringLiteral("1.234,50"));
    EXPECT_EQ(FormatarValorConferido(QStringLiteral("1234.50")), QStringLiteral("1234.50")) << "no full stop";
    EXPECT_EQ(FormatarValorConferido(QStringLiteral(",")), QStringLiteral(","));
    EXPECT_EQ(ValorComMilhar(C("-1234567.891")), QStringLiteral("-1.234.567,89"));

    const TConferenciaTurno base = Contagem({Forma("DINHEIRO", "100", "0"), Forma("POS", "50", "0")});
    QStringList digitado = {QStringLiteral("1234,50"), QStringLiteral(",")};
    // Reads digitado by reference, so the change to digitado[1] further down is seen without a new
    // lambda.
    const auto ler = [&](int i) { return digitado[i]; };
    // While typing a value that does not read counts as nothing (the full shortage shows).
    const TConferenciaTurno parcial = LerConferenciaInformada(base, ler, QStringLiteral(" motivo \n"), false);
    // The difference is counted less expected: the lone comma counts as 0, so POS shows 0 - 50 =
    // -50. With the last argument true the same comma is an error that names the form, and a blank
    // field gets a message of its own.
    EXPECT_EQ(parcial.Formas[0].Conferido, C("1234.5"));
    EXPECT_EQ(parcial.Formas[1].Diferenca(), C("-50"));
    EXPECT_EQ(parcial.Motivo, QStringLiteral("motivo"));
    EXPECT_EQ(Recusa<EArgumentException>([&] { (void)LerConferenciaInformada(base, ler, {}, true); }),
              "Valor conferido invalido para POS");
    digitado[1] = QStringLiteral("  ");
    EXPECT_EQ(Recusa<EArgumentException>([&] { (void)LerConferenciaInformada(base, ler, {}, true); }),
              "Informe o valor conferido para POS");
}

TEST(RelatoriosCaixa, ConferenciaEstreitaEEmTabela) {
    // The differences are -4,50, zero and +1,00, so the total is -3,50 and a reason is required.
    // The reason holds a line break and a mark, and the third form has a long name and large
    // amounts, to strain the layout.
    TConferenciaTurno c = Contagem({Forma("DINHEIRO", "110", "105.5"), Forma("CARTAO CREDITO POS", "20", "20"),
                                    Forma("VALE ALIMENTACAO PJ", "12345678.90", "12345679.90")},
                                   "Troco dado a maior\nconferido <corte>");
    c.Supervisor = 2;
    CompararGolden("conferencia-40.txt", MontarRelatorioConferencia(c, 40));
    const QString tabela = MontarRelatorioConferencia(c, 48);
    CompararGolden("conferencia-48.txt", tabela);
    // 48 columns: the form column is 14 wide, a name of 19 is cut to 13 and ".".
    EXPECT_TRUE(tabela.contains(QStringLiteral("\r\nVALE ALIMENTA.\r\n  ESPERADO:")));
    // A line longer than the column count would wrap on paper and break the table.
    for (const QString& l : Linhas(tabela))
        EXPECT_LE(l.size(), 48) << l.toStdString();

    // A day count without supervisor, with 0 columns.
    TConferenciaTurno dia = Contagem({Forma("1", "10", "10")});
    // Turno 0 is what marks a day count: title and reference then say FECHAMENTO DO DIA where a
    // shift would be named. With 0 columns the rule of underscores is still 32 wide.
    dia.Turno = 0;
    const QStringList linhas = Linhas(MontarRelatorioConferencia(dia, 0));
    EXPECT_EQ(linhas[1], QStringLiteral("FECHAMENTO DO DIA  Operador: 7"));
    EXPECT_TRUE(linhas.contains(QStringLiteral("Diferenca (SEM DIFERENCA): 0,00")));
    EXPECT_TRUE(linhas.contains(QStringLiteral("REFERENCIA: FECHAMENTO DO DIA")));
    EXPECT_TRUE(linhas.contains(QStringLiteral("SUPERVISOR: NAO INFORMADO")));
    EXPECT_TRUE(linhas.contains(QString(32, u'_')));
}

// The figures agree with each other: 1250.56 gross less 16 in discounts is 1234.56 net, and the
// forms give 1100 + 150 received less 15.44 in change, again 1234.56. Changing one figure alone
// breaks the zero difference checked below.
TResumoDia Resumo() {
    TResumoDia r;
    r.Terminal = 3;
    r.Movimento = QDate(2026, 3, 20);
    r.Vendas = 3;
    r.Cancelamentos = 1;
    r.DatasInferidas = 1;
    r.Bruto = C("1250.56");
    r.Descontos = C("16");
    r.Liquido = C("1234.56");
    r.ValorCancelado = C("10");
    TResumoFormaDia dinheiro{1, QStringLiteral("DINHEIRO"), C("1100"), C("15.44"), C("100"), C("40"), C("0")};
    // The marks and the line break in the name are there to be cleaned: < and > disappear, and CR
    // and LF each become a space, giving CREDIARIO, two spaces and LOJA.
    TResumoFormaDia crediario{7, QStringLiteral("CRED<IARIO>\r\nLOJA"), C("150"), {}, {}, {}, C("30")};
    r.Formas = {dinheiro, crediario};
    return r;
}

TEST(RelatoriosCaixa, ResumoDoDiaEmZeroQuinzeEQuarentaColunas) {
    const TResumoDia r = Resumo();
    const QString tela = r.Texto(0, true);
    const QString estreito = r.Texto(15, false);
    const QString largo = r.Texto(40, true);
    CompararGolden("resumo-dia-0.txt", tela);
    CompararGolden("resumo-dia-15.txt", estreito);
    CompararGolden("resumo-dia-40.txt", largo);

    // Label and amount are pushed to the two edges: 13 characters, 20 spaces and 7 characters make
    // 40. Amounts in this summary have no thousands separator.
    EXPECT_TRUE(
        Linhas(largo).contains(QStringLiteral("Venda liquida") + QString(20, u' ') + QStringLiteral("1234,56")));
    // The label has 30 characters and leaves no room in 15 columns, so the amount moves to the
    // next line, aligned right: 10 spaces and 5 characters. With 0 columns there is no alignment,
    // just the label, a colon and the amount.
    EXPECT_TRUE(estreito.contains(QStringLiteral("\r\nTotal recebimentos de clientes\r\n          30,00\r\n")));
    EXPECT_TRUE(tela.startsWith(QStringLiteral("RESUMO DO MOVIMENTO - NAO FISCAL\r\n")));
    EXPECT_TRUE(tela.contains(QStringLiteral("\r\n7 CREDIARIO  LOJA\r\n")));
    // Customer receipts count in the balance, not as received; the
    // difference compares net sales with received less change.
    EXPECT_TRUE(tela.contains(QStringLiteral("Saldo: 180,00")));
    EXPECT_TRUE(tela.contains(QStringLiteral("Diferenca venda x recebimento: 0,00")));

    TResumoDia vazio;
    vazio.Terminal = 3;
    vazio.Movimento = QDate(2026, 3, 20);
    EXPECT_TRUE(vazio.Texto(0, true).endsWith(
        QStringLiteral("Diferenca venda x recebimento: 0,00\r\nPendencia fiscal nao exclui venda concluida.\r\n")));
    // Hour, minute and second are padded to two digits: 7:05:09 becomes 070509.
    EXPECT_EQ(NomeArquivoResumoMovimento(QDateTime(QDate(2026, 12, 21), QTime(7, 5, 9))),
              QStringLiteral("ResumoMovimento_20261221_070509.TXT"));
}

// Stands in for the database behind the shift summary. The callbacks returned by Consultas capture
// this, so the object must outlive them, and a field changed between two reports shows in the next
// one.
struct TDadosRelatorioTurno {
    QList<TCartaoResumoTurno> Debito, Credito;
    Currency DescontoItens, DescontoCupom;
    TConferenciaTurno Conferencia;

    TConsultasRelatorioResumoTurno Consultas() const {
        TConsultasRelatorioResumoTurno c;
        // The return type is written out because the branches return braced lists, from which a
        // lambda cannot deduce one.
        c.ListarVendas = [](int, TTipoLancamento tipo) -> QList<TMovimentoResumoTurno> {
            if (tipo == TTipoLancamento::TVenda)
                return {{QStringLiteral("CARTAO CREDITO POS"), C("20")},
                        {QStringLiteral("DINHEIRO"), C("60")},
                        {QStringLiteral("UMA FORMA DE NOME BEM MAIS LONGO QUE O CAMPO"), C("1234.5")}};
            if (tipo == TTipoLancamento::TSangria) return {{QStringLiteral("DINHEIRO <corte>"), C("40")}};
            return {};
        };
        c.TotalTipo = [](int, TTipoLancamento tipo) {
            switch (tipo) {
            // Must be kept in step with the sales listed above: 20 + 60 + 1234.5 = 1314.5.
            case TTipoLancamento::TVenda: return C("1314.5");
            case TTipoLancamento::TSangria: return C("40");
            case TTipoLancamento::TSuprimento: return C("100");
            case TTipoLancamento::TTroco: return C("10");
            default: return Currency();
            }
        };
        c.ListarCartoes = [this](const TTurnoInfo&, const QString& tipo) { return tipo == u"D" ? Debito : Credito; };
        const auto soma = [](const QList<TCartaoResumoTurno>& l) {
            Currency v;
            for (const auto& k : l)
                v += k.Valor;
            return v;
        };
        c.GetTotalCartoes = [this, soma](const TTurnoInfo&, const QString& tipo) {
            return soma(tipo == u"D" ? Debito : Credito);
        };
        c.GetTotalTicketCartoes = [this](const TTurnoInfo&, const QString& tipo) {
            int n = 0;
            // The quantity is text; toInt gives 0 for text that is not a number, so such a card
            // would add nothing to the count.
            for (const auto& k : tipo == u"D" ? Debito : Credito)
                n += k.Quantidade.toInt();
            return n;
        };
        c.GetTotalDescontosItens = [this](const TTurnoInfo&) { return DescontoItens; };
        c.GetTotalDescontosCupom = [this](const TTurnoInfo&) { return DescontoCupom; };
        c.ConsultarConferencia = [this](int) { return Conferencia; };
        return c;
    }
};

TTurnoInfo TurnoFechado() {
    TTurnoInfo t;
    t.Numero = 12;
    t.Estacao = QStringLiteral("CAIXA-01");
    t.DT_Abertura = QDateTime(QDate(2026, 3, 20), QTime(8, 0, 0));
    t.DT_Fechamento = QDateTime(QDate(2026, 3, 20), QTime(18, 30, 5));
    t.SuperVisor = QStringLiteral("ANA SUPERVISORA");
    t.Operador = QStringLiteral("JOAO OPERADOR");
    t.SuperVisor_Fech = QStringLiteral("ANA SUPERVISORA");
    return t;
}

TEST(RelatoriosCaixa, ResumoDoTurnoEmQuarentaESeisColunas) {
    TDadosRelatorioTurno d;
    d.Debito = {{QStringLiteral("REDE"), QStringLiteral("D"), QStringLiteral("2"), C("45.9")}};
    d.Credito = {{QStringLiteral("CIELO"), QStringLiteral("C"), QStringLiteral("1"), C("20")}};
    d.DescontoItens = C("3.5");
    // The expected cash follows from the movements above: 60 in sales plus 100 of suprimento, less
    // 40 of sangria and 10 of change, is 110.
    d.Conferencia = Contagem({Forma("DINHEIRO", "110", "110")});
    QStringList linhas;
    MontarRelatorioResumoTurno(TurnoFechado(), d.Consultas(), linhas);
    // The report comes as lines without ends, so they are joined and closed with CR LF before the
    // comparison.
    CompararGolden("resumo-turno-46.txt", linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    for (const QString& l : linhas)
        EXPECT_LE(l.size(), 46) << l.toStdString();

    // Only credit cards: their lines and totals without the title; an open
    // shift without count, discounts or a closing supervisor line.
    d.Debito.clear();
    d.DescontoItens = {};
    d.Conferencia = {};
    TTurnoInfo aberto = TurnoFechado();
    // A null closing time alone makes the shift open. SuperVisor_Fech is still filled in, so the
    // missing FECHAMENTO lines show that the date decides, not the name.
    aberto.DT_Fechamento = {};
    // The list is reused as output; clearing it keeps lines of the previous report from matching
    // the checks that follow.
    linhas.clear();
    MontarRelatorioResumoTurno(aberto, d.Consultas(), linhas);
    EXPECT_TRUE(linhas.contains(QStringLiteral("SITUACAO...........: TURNO ABERTO")));
    EXPECT_FALSE(linhas.join(u'\n').contains(QStringLiteral("FECHAMENTO")));
    EXPECT_FALSE(linhas.contains(QStringLiteral("TOTALIZAÇÃO DOS CARTÕES")));
    EXPECT_TRUE(linhas.contains(QStringLiteral("TOTAL CARTÃO CRÉDITO           1       20,00")));
    EXPECT_FALSE(linhas.contains(QStringLiteral("DESCONTOS")));
    EXPECT_FALSE(linhas.contains(QStringLiteral("CONFERENCIA DO OPERADOR")));
    d.Credito.clear();
    linhas.clear();
    MontarRelatorioResumoTurno(aberto, d.Consultas(), linhas);
    // The shortened text matches the totals of debit and credit cards alike: without cards,
    // neither may appear.
    EXPECT_FALSE(linhas.join(u'\n').contains(QStringLiteral("TOTAL CART")));
}

} // namespace
} // namespace Kestro::PDV::Caixa::Teste
