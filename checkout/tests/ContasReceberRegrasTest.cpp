// A receivable's interest, discount and total for a day, the selection text
// and the receipt proof's layout.
#include <gtest/gtest.h>

#include "checkout/ContasReceberCliente.h"

namespace Kestro::PDV::Pagamentos {
namespace {

// Day counts are measured from this fixed date and not from the clock, so the expected amounts
// hold on whichever day the tests run.
const QDate Hoje(2026, 3, 10);

// Builds an open title whose due date is relative to Hoje: 5 falls due on 15/03/2026, and a
// negative number makes it overdue. Fields not set here keep the struct's defaults.
TTituloReceber Titulo(const char* valor, int venceEm) {
    TTituloReceber t;
    t.ID = 1;
    t.Situacao = QStringLiteral("A");
    t.Valor = Currency::Parse(QString::fromLatin1(valor));
    t.Vencimento = Hoje.addDays(venceEm);
    return t;
}

// The rows fix the arithmetic on a value of 100. One day late already counts as a whole monthly
// period, yet 65 days count as two and not three: 100 x 1.02 x 1.02 = 104.04. A discount still
// holds on its own last day, but is void once that day has passed or if it lies after the due
// date. The settled title takes its stored interest and discount as amounts: 100 + 3 - 1 - 20 =
// 82.
TEST(ContasReceberRegras, JurosDescontosETotalDoDia) {
    struct Caso {
        const char* nome;
        // Runs on a new title of 100 due in five days, so a row sets only what its rule depends
        // on; one that leaves Vencimento alone is not overdue.
        std::function<void(TTituloReceber&)> ajustar;
        const char* juros;
        const char* descontos;
        const char* total;
    };
    const Caso casos[] = {
        {"a vencer: sem juros", [](TTituloReceber& t) { t.TipoJuro = "P"; t.ValorJuro = Currency::FromInt(1); t.Vencimento = Hoje; },
         "0", "0", "100"},
        {"venceu ontem, 1% ao mes composto: um periodo",
         [](TTituloReceber& t) { t.TipoJuro = "P"; t.TipoTaxaJuro = "M"; t.ValorJuro = Currency::FromInt(1); t.Vencimento = Hoje.addDays(-1); },
         "1", "0", "101"},
        {"65 dias a 2% ao mes: dois periodos compostos",
         [](TTituloReceber& t) { t.TipoJuro = "P"; t.TipoTaxaJuro = "M"; t.ValorJuro = Currency::FromInt(2); t.Vencimento = Hoje.addDays(-65); },
         "4.04", "0", "104.04"},
        {"valor por dia, quitacao antes de hoje limita os dias",
         [](TTituloReceber& t) {
             // Ten days late, but settled six days ago: only four days count, and 4 x 0.5 = 2.
             t.TipoJuro = "V"; t.ValorJuro = Currency::Parse(u"0.5"); t.Vencimento = Hoje.addDays(-10);
             t.Quitacao = Hoje.addDays(-6);
         },
         "2", "0", "102"},
        {"amortizado e restante saem do total; juros sobre o aberto",
         [](TTituloReceber& t) {
             // Interest is 10% of 100 - 40 = 60, which gives 6; Restante does not lower that base.
             // It does leave the total: 100 + 6 - 40 - 5 = 61.
             t.TipoJuro = "P"; t.ValorJuro = Currency::FromInt(10); t.Vencimento = Hoje.addDays(-1);
             t.Amortizado = Currency::FromInt(40); t.Restante = Currency::FromInt(5);
         },
         "6", "0", "61"},
        {"desconto em valor ate a data",
         [](TTituloReceber& t) { t.ValorDesconto = Currency::FromInt(5); t.VencimentoDesconto = Hoje; t.Vencimento = Hoje.addDays(3); },
         "0", "5", "95"},
        {"desconto vencido ontem nao vale",
         [](TTituloReceber& t) { t.ValorDesconto = Currency::FromInt(5); t.VencimentoDesconto = Hoje.addDays(-1); },
         "0", "0", "100"},
        {"desconto percentual",
         [](TTituloReceber& t) { t.TipoDesconto = "P"; t.ValorDesconto = Currency::Parse(u"12.5"); t.VencimentoDesconto = Hoje.addDays(1); t.Vencimento = Hoje.addDays(2); },
         "0", "12.5", "87.5"},
        {"data de desconto depois do vencimento nao vale",
         [](TTituloReceber& t) { t.ValorDesconto = Currency::FromInt(5); t.VencimentoDesconto = Hoje.addDays(4); t.Vencimento = Hoje.addDays(2); },
         "0", "0", "100"},
        {"titulo liquidado usa os valores gravados",
         [](TTituloReceber& t) { t.Situacao = "L"; t.ValorJuro = Currency::FromInt(3); t.ValorDesconto = Currency::FromInt(1); t.Amortizado = Currency::FromInt(20); },
         "3", "1", "82"},
    };
    for (const Caso& c : casos) {
        TTituloReceber t = Titulo("100", 5);
        c.ajustar(t);
        CalcularCamposTitulo(t, Hoje);
        EXPECT_EQ(t.Juros, Currency::Parse(QString::fromLatin1(c.juros))) << c.nome;
        EXPECT_EQ(t.Descontos, Currency::Parse(QString::fromLatin1(c.descontos))) << c.nome;
        EXPECT_EQ(t.Total, Currency::Parse(QString::fromLatin1(c.total))) << c.nome;
    }

    // Compound interest beyond the money range is refused, never wrapped.
    TTituloReceber t = Titulo("900000000", -3650);
    // At 50% the value is multiplied by 1.5 for each period, so ten years of delay push 900
    // million past what the money type holds.
    t.TipoJuro = QStringLiteral("P");
    t.ValorJuro = Currency::FromInt(50);
    try {
        CalcularCamposTitulo(t, Hoje);
        // Reached only when nothing was thrown. The explicit try block is needed because the
        // message is checked as well as the exception type.
        ADD_FAILURE() << "juros fora do limite aceitos";
    } catch (const EEstouroMonetario& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("O valor calculado dos juros excede o limite monetário suportado."));
    }
}

TEST(ContasReceberRegras, TextoDaSelecaoEComprovante) {
    EXPECT_EQ(TextoTitulosSelecionados(0), QStringLiteral("Nenhum título selecionado..."));
    EXPECT_EQ(TextoTitulosSelecionados(1), QStringLiteral("1 título selecionado."));
    EXPECT_EQ(TextoTitulosSelecionados(3), QStringLiteral("3 títulos selecionados."));

    TDadosComprovanteRecebimento d;
    d.Colunas = 40;
    d.Cliente = 7;
    d.Nome = QStringLiteral("MARIA");
    TTituloReceber t = Titulo("1234.5", -1);
    t.ID = 1001;
    t.Emissao = QDate(2026, 2, 1);
    t.Documento = QStringLiteral("NF-10");
    // Interest and total are set by hand, so the layout is tested apart from CalcularCamposTitulo:
    // 1234.50 + 12.35 = 1246.85.
    t.Juros = Currency::Parse(u"12.35");
    t.Total = Currency::Parse(u"1246.85");
    d.Titulos = {t};
    d.Total = t.Total;
    d.DataPagamento = QDateTime(Hoje, QTime(9, 5, 7));
    d.Operador = QStringLiteral("7 - ANA");
    d.FormaPagamento = QStringLiteral("DINHEIRO");
    d.ValorPago = Currency::FromInt(1300);
    d.Troco = Currency::Parse(u"53.15");
    d.Operacao = QStringLiteral("OP-1");
    // value() yields an empty string for an index out of range, so a receipt that is too short
    // fails its comparison instead of stopping the run.
    const QStringList l = MontarComprovanteRecebimento(d).split(u'\n');
    EXPECT_EQ(l.value(0), QStringLiteral("       RECEBIMENTO CLIENTE NO PDV"));
    EXPECT_EQ(l.value(2), QStringLiteral("Cliente:                               7"));
    EXPECT_EQ(l.value(5), QStringLiteral("Lancam.   Emissao    Documento   V.Total"));
    EXPECT_EQ(l.value(7), QStringLiteral("     1001 01/02/2026 NF-10      1.246,85"));
    EXPECT_TRUE(l.contains(QStringLiteral("Valor Original:                 1.234,50")));
    EXPECT_TRUE(l.contains(QStringLiteral("Valor Juros:                       12,35")));
    // A zero discount prints no line. The lines are joined first because contains() on the list
    // matches whole lines only, and would miss a label followed by an amount.
    EXPECT_FALSE(l.join(u'\n').contains(QStringLiteral("Valor Descontos:")));
    EXPECT_TRUE(l.contains(QStringLiteral("Data Pagamento:      10/03/2026 09:05:07")));
    EXPECT_TRUE(l.contains(QStringLiteral("Valor Troco:                       53,15")));
    // Counting from the end also shows that the text has no final line break, which would make the
    // last element empty.
    EXPECT_EQ(l.value(l.size() - 2), QStringLiteral("               assinatura"));
    EXPECT_EQ(l.last(), QStringLiteral("Operacao: OP-1"));
    for (const QString& linha : l) EXPECT_LE(linha.size(), 40) << linha.toStdString();
}

} // namespace
} // namespace Kestro::PDV::Pagamentos
