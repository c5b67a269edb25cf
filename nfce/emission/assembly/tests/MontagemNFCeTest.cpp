// The NFC-e assembly: the refusals and the values it decides, and every
// assembled document that should be valid passing the writer, the local
// rejection rules, the component's signature and schema check and, signed
// with the test certificate, xmllint against the PL_010 schema.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "foundation/database/Conexao.h"
#include "foundation/database/Transacao.h"
#include "nfce/emission/assembly/MontagemNFCe.h"
#include "nfce/emission/assembly/tests/CenarioNFCe.h"
#include "nfce/emission/context/CapturaProdutoFiscal.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "testsupport/database/EsquemaTeste.h"
#include "testsupport/nfce/AssinaturaNFeTeste.h"

namespace Kestro::PDV::Fiscal {
namespace {

using namespace Teste;
using namespace NFe;

// Exempt from ICMS, PIS and COFINS, so nothing is taken off the IBS/CBS base. At the 18 % of
// ProdutoTeste, the ICMS alone would take 18.00 off a 100.00 item.
TProdutoFiscalNFCe SemICMS(int id) {
    TProdutoFiscalNFCe p = ProdutoTeste(id);
    p.CST = u"040"_s;
    p.PISCST = u"07"_s;
    p.COFINSCST = u"07"_s;
    return p;
}

// The smallest sale that assembles, and the starting point of most cases: one item of 42.30 paid
// with 50.00 in cash, so the change is 7.70.
TCenarioNFCe VendaSimples() {
    TCenarioNFCe c;
    c.Item("1", "42.30", ProdutoTeste(10)).Pagamento(TMeioPagamentoVenda::mpDinheiro, "50.00");
    return c;
}

// Googletest builds a new fixture for each test, so the component is shared only by the assemblies
// inside one test.
class MontagemNFCe : public ::testing::Test {
protected:
    void SetUp() override { ConfigurarComponente(FKac); }
    // The reference points into the component's document. The next assembly replaces that
    // document, so read what you need before calling this again.
    TNFe& Montar(const TDadosEmissaoNFCe& d) {
        MontarNFCe(&FKac, d);
        return FKac.NotasFiscais()[0].NFe();
    }
    // Returns the refusal's message, or an empty string when nothing was thrown, which then fails
    // the comparison with the expected text. It catches the base class, so the exception's class
    // is not checked here; EXPECT_RECUSA does that.
    QString Recusa(const TDadosEmissaoNFCe& d) {
        try {
            MontarNFCe(&FKac, d);
        } catch (const Exception& e) {
            EXPECT_EQ(FKac.NotasFiscais().Count(), 0) << "documento deixado apos a recusa";
            return e.Mensagem();
        }
        return {};
    }
    TKacNFe FKac;
};

TEST_F(MontagemNFCe, Recusas) {
    struct TCaso {
        const char* Nome;
        // A function, so each case builds its own context when its turn comes and no change leaks
        // into the next one.
        std::function<TDadosEmissaoNFCe()> Dados;
        const char* Mensagem;
    };
    const TCaso casos[] = {
        {"CRT 5",
         [] {
             TCenarioNFCe c = VendaSimples();
             c.Dados().Emitente.CRT = 5;
             return c.Concluida();
         },
         "CRT nao suportado"},
        {"CRT 0",
         [] {
             TCenarioNFCe c = VendaSimples();
             c.Dados().Emitente.CRT = 0;
             return c.Concluida();
         },
         "CRT nao suportado"},
        {"regime da venda",
         [] {
             TCenarioNFCe c = VendaSimples();
             // The sale keeps its own record of the regime. 1 conflicts with the emitter's CRT 3,
             // while the sales that leave the field at its default are accepted.
             c.Venda().RegimeTributario = 1;
             return c.Concluida();
         },
         "Regime do emitente diverge da venda persistida"},
        {"justificativa de 14 caracteres",
         [] {
             TCenarioNFCe c = VendaSimples();
             TIdentificacaoNFCe& i = c.Dados().Identificacao;
             i.Offline = true;
             i.InicioContingencia = i.Emissao.addSecs(-600);
             // The layout asks for at least 15 characters. With its blanks the text has 18, so a
             // length taken before trimming would let it through.
             i.Justificativa = u"  SEFAZ fora 14c  "_s; // 14 once trimmed
             return c.Concluida();
         },
         "Dados da contingencia incompletos"},
        {"identidade nao reservada",
         [] {
             TCenarioNFCe c = VendaSimples();
             c.Dados().Identificacao.Numero = 0;
             return c.Concluida();
         },
         "Identidade fiscal invalida ou nao reservada"},
        {"cartao com tPag 01",
         [] {
             TCenarioNFCe c;
             // 01 is the cash code, and cash cannot carry the card group, even though the payment
             // itself was made on a POS.
             c.Item("1", "10", ProdutoTeste(10)).Pagamento(TMeioPagamentoVenda::mpPOS, "10").Cartao("01");
             return c.Concluida();
         },
         "Tipo fiscal nao permite grupo de pagamentos eletronicos"},
        {"cartao sem dados",
         [] {
             TCenarioNFCe c;
             // An approved SiTef payment needs its card data. The manual methods do not:
             // mpCreditoManual is assembled without them in ValoresDecididos.
             c.Item("1", "10", ProdutoTeste(10)).Pagamento(TMeioPagamentoVenda::mpSiTef, "10");
             return c.Concluida();
         },
         "Dados fiscais do pagamento ausentes"},
        {"cartao duplicado",
         [] {
             TCenarioNFCe c;
             c.Item("1", "10", ProdutoTeste(10))
                 .Pagamento(TMeioPagamentoVenda::mpOutros, "10")
                 .Cartao("03")
                 .Cartao("04");
             return c.Concluida();
         },
         "Dados fiscais de pagamento duplicados"},
        {"retrato de outro produto",
         [] {
             TCenarioNFCe c = VendaSimples();
             // Changed after Item has stored the snapshot of product 10, so the two disagree. The
             // message takes the ID from the sale's item, 11, and the description it already had.
             c.Venda().Itens[0].IDProduto = 11;
             return c.Concluida();
         },
         "Produto 11 - Produto 10: Retrato fiscal pertence a outro produto"},
        {"MEI com CSOSN 500",
         [] {
             TCenarioNFCe c;
             TProdutoFiscalNFCe p = ProdutoTeste(10);
             // Set before Item, which stores the snapshot. The CRT may be changed after it,
             // because it belongs to the emitter and not to the item.
             p.CSOSN = u"500"_s;
             c.Item("1", "10", p).Pagamento(TMeioPagamentoVenda::mpDinheiro, "10");
             c.Dados().Emitente.CRT = 4;
             return c.Concluida();
         },
         "Produto 10 - Produto 10: MEI: produto 10 (Produto 10) usa CSOSN 500; NFC-e aceita somente 102 ou 300."},
        {"intermediador de outro CNPJ",
         [] {
             TCenarioNFCe c;
             c.Item("1", "10", ProdutoTeste(10)).Pagamento(TMeioPagamentoVenda::mpSiTef, "10").Cartao("03");
             // This CNPJ differs from the one Cartao put in the card data, and the two must agree
             // when the payment has an intermediary.
             c.Venda().Pagamentos[0].Intermediador = {u"MKT"_s, u"Marketplace"_s, u"11222333000181"_s, u"LOJA-1"_s, 1};
             return c.Concluida();
         },
         "CNPJ da operacao de pagamento diverge do intermediador preservado"},
        {"venda nao concluida",
         [] {
             TCenarioNFCe c = VendaSimples();
             TDadosEmissaoNFCe d = c.Concluida();
             // Changed in the returned copy, since Concluida itself sets the state to concluded.
             d.Venda.Estado = Vendas::TEstadoVenda::evEmPagamento;
             return d;
         },
         "Somente venda concluida pode gerar NFC-e"},
    };
    for (const TCaso& c : casos)
        EXPECT_EQ(Recusa(c.Dados()).toStdString(), c.Mensagem) << c.Nome;
    EXPECT_THROW(MontarNFCe(nullptr, VendaSimples().Concluida()), EArgumentNilException);

    // Only cancelled items: a sale of total zero never concludes, so the sale
    // check refuses it first; the items themselves give no NFC-e either.
    TCenarioNFCe cancelados;
    cancelados.Item("1", "10", ProdutoTeste(10), true).Item("2", "5", ProdutoTeste(11), true);
    Vendas::TDadosVenda venda = cancelados.Venda();
    // The state is set by hand instead of through Concluida, which would pass the sale through
    // TVenda.
    venda.Estado = Vendas::TEstadoVenda::evConcluida;
    EXPECT_RECUSA(
        ConferirTotalFiscalDaVenda(cancelados.Dados().Emitente, venda, cancelados.Dados().Identificacao.Emissao),
        EArgumentException, "NFC-e sem itens ativos");
    // A valid context with its sale swapped. MontarNFCe looks at payments and change before the
    // items, so the message differs from that of the total check above, which gets as far as the
    // items.
    TDadosEmissaoNFCe semItens = VendaSimples().Concluida();
    semItens.Venda = venda;
    EXPECT_EQ(Recusa(semItens), u"Valores de pagamento ou troco inconsistentes");
}

// The assembly puts the product in front of the message but rethrows the same class, so callers
// can still tell a sale error from a conversion error. Each case here raises a different one.
TEST_F(MontagemNFCe, ErroDoItemGuardaAClasse) {
    TCenarioNFCe servico = VendaSimples();
    servico.Venda().Itens[0].AliquotaTipo = u"S"_s;
    EXPECT_RECUSA(MontarNFCe(&FKac, servico.Concluida()), Vendas::EVenda,
                  "Produto 10 - Produto 10: Item de servico nao compoe NFC-e");
    TCenarioNFCe retratoRuim = VendaSimples();
    // Valid JSON, but with no snapshot version in it; the error is about the version, not the
    // syntax.
    retratoRuim.Venda().Itens[0].DadosFiscais = u"{}"_s;
    EXPECT_RECUSA(MontarNFCe(&FKac, retratoRuim.Concluida()), EConvertError,
                  "Produto 10 - Produto 10: Versao do retrato fiscal nao suportada");
    TProdutoFiscalNFCe foraDeVigencia = ProdutoTeste(10);
    foraDeVigencia.RegraRTC.ID = u"R1"_s;
    foraDeVigencia.RegraRTC.Origem = u"R"_s;
    foraDeVigencia.RegraRTC.CST = u"000"_s;
    // The rule ended on 31 January 2026 and the emission is a minute ago, so the date falls after
    // it. The end is set together with TemFim.
    foraDeVigencia.RegraRTC.Inicio = QDateTime(QDate(2026, 1, 1), QTime());
    foraDeVigencia.RegraRTC.TemFim = true;
    foraDeVigencia.RegraRTC.Fim = QDateTime(QDate(2026, 1, 31), QTime(23, 0));
    TCenarioNFCe vencida;
    vencida.Item("1", "10", foraDeVigencia).Pagamento(TMeioPagamentoVenda::mpDinheiro, "10");
    EXPECT_RECUSA(MontarNFCe(&FKac, vencida.Concluida()), EArgumentException,
                  "Produto 10 - Produto 10: Regra RTC da venda fora da vigencia na data fiscal.");
}

TEST_F(MontagemNFCe, ValoresDecididos) {
    TCenarioNFCe c;
    TProdutoFiscalNFCe st = ProdutoTeste(11);
    st.CST = u"060"_s;
    st.CEST = u"0300700"_s;
    st.EAN = u"2000000000015"_s; // a prefix for internal use: no GTIN
    // The active items add up to 32.30 + 10.00 = 42.30. The approved payments are 0.30 by card and
    // 50.00 in cash; the cheque of 5.00 was refused.
    c.Item("1", "10", ProdutoTeste(10), true)
        .Item("2", "16.15", ProdutoTeste(10))
        .Item("1", "10", st)
        .Pagamento(TMeioPagamentoVenda::mpCheque, "5", false)
        .Pagamento(TMeioPagamentoVenda::mpPOS, "0.30")
        .Cartao("03", "02", false)
        .Pagamento(TMeioPagamentoVenda::mpDinheiro, "50");
    // A CPF of zeros counts as no identification, and the name is dropped together with it.
    c.Dados().Consumidor = {u"000.000.000-00"_s, u"Fulano"_s};
    const TNFe& n = Montar(c.Concluida());

    EXPECT_EQ(n.Ide.natOp, u"VENDA A CONSUMIDOR FINAL");
    EXPECT_EQ(n.Ide.tpEmis, teNormal);
    EXPECT_EQ(n.Ide.tpAmb, taHomologacao);
    // 35 is the IBGE code of São Paulo, also the first two digits of the emitter's municipality
    // code.
    EXPECT_EQ(n.Ide.cUF, 35);
    EXPECT_FALSE(n.Dest.Identificado());
    EXPECT_TRUE(n.Dest.xNome.isEmpty());
    ASSERT_EQ(n.Det.Count(), 2);
    EXPECT_EQ(n.Det[0].Prod.nItem, 1);
    EXPECT_EQ(n.Det[1].Prod.nItem, 2);                 // after a cancelled first item
    EXPECT_EQ(n.Det[0].Imposto.ICMS.vICMS, D("5.81")); // 18 % of 32.30, 5.814
    // CST 060: no ICMS values; PIS and COFINS stay due on the item's value.
    const TImposto& t = n.Det[1].Imposto;
    EXPECT_TRUE(t.ICMS.vBC.IsZero() && t.ICMS.pICMS.IsZero() && t.ICMS.vICMS.IsZero());
    EXPECT_EQ(t.PIS.vBC, D("10"));
    EXPECT_EQ(t.PIS.vPIS, D("0.16")); // 0.165: the even cent
    EXPECT_EQ(t.COFINS.vCOFINS, D("0.76"));
    EXPECT_EQ(n.Det[1].Prod.cEAN, u"SEM GTIN");
    EXPECT_EQ(n.Det[0].Prod.cEAN, u"7891000315507");
    EXPECT_EQ(n.Det[1].Prod.CEST, u"0300700");

    EXPECT_EQ(n.Total.ICMSTot.vNF, D("42.30"));
    ASSERT_EQ(n.pag.Count(), 2); // the refused cheque is not written
    // Payments keep the order of the sale once the refused one is skipped: card first, then cash.
    EXPECT_EQ(n.pag[1].tPag, fpDinheiro);
    EXPECT_EQ(n.pag[0].tPag, fpCartaoCredito);
    EXPECT_EQ(n.pag[0].tpIntegra, tiPagNaoIntegrado);
    EXPECT_EQ(n.pag[0].tBand, bcMasterCard);
    EXPECT_EQ(n.pag[0].cAut, u"AUT123");
    EXPECT_EQ(n.pag[0].CNPJ, u"01425787000104");
    // 50.30 received less 42.30. Counting the refused cheque would give 13.00.
    EXPECT_EQ(n.pag.vTroco, D("8.00"));

    TCenarioNFCe troco = VendaSimples();
    EXPECT_EQ(Montar(troco.Concluida()).pag.vTroco, D("7.70"));
    TCenarioNFCe credito;
    credito.Item("1", "10", ProdutoTeste(10)).Pagamento(TMeioPagamentoVenda::mpCreditoManual, "10");
    // A manual credit payment has no card record, so it is written as a credit card not integrated
    // with the till.
    const TNFe& cm = Montar(credito.Concluida());
    EXPECT_EQ(cm.pag[0].tPag, fpCartaoCredito);
    EXPECT_EQ(cm.pag[0].tpIntegra, tiPagNaoIntegrado);
}

// The stored instants (the computer's local time) assembled on the issuing
// state's clock: the same document, key month included, whatever zone the
// computer runs in. 31 March 23:30 in São Paulo is already April in UTC and Tokyo.
TEST_F(MontagemNFCe, MesmaNFCeNoRelogioDaUFEmQualquerFusoDoComputador) {
    const QDateTime emissao(QDate(2026, 4, 1), QTime(2, 30, 15), Qt::UTC);
    QStringList textos;
    for (const char* zona : Kestro::Teste::ZonasDoComputador) {
        // Changes the zone of the process while it is in scope. It must come before the
        // toLocalTime calls below, which convert with whatever zone is in force at that moment.
        const Kestro::Teste::TFusoDoProcesso fuso(zona);
        TCenarioNFCe c = VendaSimples();
        TIdentificacaoNFCe& i = c.Dados().Identificacao;
        i.Emissao = emissao.toLocalTime();
        i.Offline = true;
        i.InicioContingencia = emissao.addSecs(-3600).toLocalTime();
        i.Justificativa = u"Problemas tecnicos de comunicacao com a SEFAZ"_s;
        MontarNFCe(&FKac, c.Concluida());
        NotaFiscal& nota = FKac.NotasFiscais()[0];
        textos << nota.GerarXML();
        EXPECT_TRUE(textos.last().contains(u"<dhEmi>2026-03-31T23:30:15-03:00</dhEmi>"_s)) << zona;
        EXPECT_TRUE(textos.last().contains(u"<dhCont>2026-03-31T22:30:15-03:00</dhCont>"_s)) << zona;
        // The ID is "NFe", two digits of the state and then year and month, so the month starts at
        // position 5. Taking it from the UTC date would give 2604.
        EXPECT_EQ(nota.NFe().infNFe.ID.mid(5, 4), u"2603"_s) << zona;
    }
    // value() returns an empty string past the end, so without this check two missing texts would
    // compare as equal.
    EXPECT_EQ(textos.size(), 3);
    EXPECT_EQ(textos.value(0), textos.value(1));
    EXPECT_EQ(textos.value(0), textos.value(2));
}

TEST_F(MontagemNFCe, ContingenciaOfflineEmSantaCatarina) {
    // The component's state and the emitter's UF change together. The IE stays that of São Paulo
    // here, because this test does not run the business rules or the schema.
    ConfigurarComponente(FKac, u"SC"_s);
    TCenarioNFCe c = VendaSimples();
    TDadosEmissaoNFCe& d = c.Dados();
    d.Emitente.UF = u"SC"_s;
    d.Emitente.CodigoMunicipio = 4205407;
    d.Emitente.Municipio = u"FLORIANOPOLIS"_s;
    d.Identificacao.Offline = true;
    // 08:05:09 in Florianópolis, as the computer's clock stored it.
    d.Identificacao.InicioContingencia = QDateTime(QDate(2026, 3, 10), QTime(11, 5, 9), Qt::UTC).toLocalTime();
    d.Identificacao.Justificativa = u"Problemas tecnicos de comunicacao com a SEFAZ"_s;
    const TNFe& n = Montar(c.Concluida());
    EXPECT_EQ(n.Ide.tpEmis, teOffLine);
    // The stored instant goes through unchanged; only the text in infCpl is written on the state's
    // clock, 11:05:09 UTC being 08:05:09 there.
    EXPECT_EQ(n.Ide.dhCont, d.Identificacao.InicioContingencia);
    EXPECT_EQ(n.InfAdic.infCpl, u"Inicio da contingencia: 10/03/2026 08:05:09");

    // Text given by the caller comes first, and the contingency line follows after "; ".
    c.Dados().InformacoesAdicionais = u"Pedido 12"_s;
    EXPECT_EQ(Montar(c.Concluida()).InfAdic.infCpl, u"Pedido 12; Inicio da contingencia: 10/03/2026 08:05:09");
    // Back in São Paulo the document is still offline, but the contingency line is not added: it
    // belongs to Santa Catarina.
    ConfigurarComponente(FKac);
    c.Dados().Emitente.UF = u"SP"_s;
    EXPECT_EQ(Montar(c.Concluida()).InfAdic.infCpl, u"Pedido 12");
}

TEST(TotalFiscal, DiferencaDeUmCentavoRecusada) {
    TNFe nfe;
    nfe.Total.ICMSTot.vNF = D("42.31");
    EXPECT_RECUSA(ConferirTotalNFCe(nfe, M("42.30")), EArgumentException,
                  "Total fiscal (R$ 42.31) diverge do total da venda (R$ 42.30). Confira descontos e acrescimos.");
    // The difference is exactly 0.001, the limit itself, and is accepted; only more than that is
    // refused. One cent, as above, is ten times the limit.
    nfe.Total.ICMSTot.vNF = D("42.301");
    EXPECT_NO_THROW(ConferirTotalNFCe(nfe, M("42.30")));

    // Before concluding: the sale's items checked against its commercial total.
    TCenarioNFCe c = VendaSimples();
    EXPECT_NO_THROW(
        ConferirTotalFiscalDaVenda(c.Dados().Emitente, c.Concluida().Venda, c.Dados().Identificacao.Emissao));
    EXPECT_RECUSA((void)ContagemParaInteiro(int64_t(1) << 40), EArgumentException, "Contagem fora do limite inteiro");
}

// Writer, rules, component signature and schema, and xmllint on the signed text.
class NFCeValida : public MontagemNFCe {
protected:
    // Each document is checked at once by the writer, the rules and the component, then kept under
    // `nome` for xmllint in TearDown. The name is the key of the map, so use a different one for
    // each call in a test: a repeated name replaces the earlier document, which xmllint would then
    // not see.
    void Conferir(const char* nome, const TDadosEmissaoNFCe& d, bool pelaAssinaturaDoComponente = true) {
        SCOPED_TRACE(nome);
        MontarNFCe(&FKac, d);
        NotaFiscal& nota = FKac.NotasFiscais()[0];
        const QString xml = nota.GerarXML();
        EXPECT_TRUE(nota.Alertas().isEmpty()) << nota.Alertas().toStdString();
        EXPECT_TRUE(nota.ValidarRegrasdeNegocios()) << nota.ErroRegrasdeNegocios().toStdString();
        if (pelaAssinaturaDoComponente) {
            // Signing comes before Validar because the NF-e schema requires the Signature element;
            // an unsigned text would fail for that reason alone.
            nota.Assinar();
            EXPECT_NO_THROW(nota.Validar()) << nota.ErroValidacao().toStdString();
            FDocumentos[QString::fromLatin1(nome)] = nota.XMLAssinado().toUtf8();
        } else {
            FDocumentos[QString::fromLatin1(nome)] = NFe::Teste::Assinar(xml);
        }
    }
    // Runs after each test and validates its documents together, so a schema error shows up here,
    // under the document's name, and not at the Conferir call.
    void TearDown() override {
        for (const auto& [nome, erros] : NFe::Teste::ValidarComXmllint(FDocumentos, "nfe_v4.00.xsd"))
            EXPECT_TRUE(erros.isEmpty()) << nome.toStdString() << ": " << erros.toStdString();
    }
    std::map<QString, QByteArray> FDocumentos;
};

TEST_F(NFCeValida, DocumentosDaTabela) {
    Conferir("troco", VendaSimples().Concluida());

    TCenarioNFCe zeros = VendaSimples();
    zeros.Dados().Consumidor = {u"000.000.000-00"_s, u"Fulano"_s};
    Conferir("consumidor de zeros", zeros.Concluida());
    TCenarioNFCe soNome = VendaSimples();
    // A name without a document number: the result still has to pass the rules and the schema.
    soNome.Dados().Consumidor = {QString(), u"Fulano"_s};
    Conferir("consumidor so com nome", soNome.Concluida());
    TCenarioNFCe cpf = VendaSimples();
    // 09 are the right check digits for 123456789, so a check of the CPF passes.
    cpf.Dados().Consumidor = {u"12345678909"_s, u"Fulano de Tal"_s};
    Conferir("consumidor com CPF", cpf.Concluida());

    TCenarioNFCe cartoes;
    TProdutoFiscalNFCe st = ProdutoTeste(11);
    st.CST = u"060"_s;
    st.CEST = u"0300700"_s;
    // The three payments add up to 42.30, the value of the two active items, so there is no
    // change. Only the SiTef payment has card data; the manual PIX and debit go without.
    cartoes.Item("1", "10", ProdutoTeste(10), true)
        .Item("2", "16.15", ProdutoTeste(10))
        .Item("1", "10", st)
        .Pagamento(TMeioPagamentoVenda::mpSiTef, "20")
        .Cartao("03", "01", true)
        .Pagamento(TMeioPagamentoVenda::mpPixManual, "12.30")
        .Pagamento(TMeioPagamentoVenda::mpDebitoManual, "10");
    Conferir("cartoes e pix", cartoes.Concluida());

    // CRT 3 is left out because the other documents already use it. ProdutoTeste sets no CSOSN, so
    // these also show that the assembly gives a valid document for a product without one.
    for (int crt : {1, 2, 4}) {
        TCenarioNFCe simples = VendaSimples();
        simples.Dados().Emitente.CRT = crt;
        Conferir(crt == 1 ? "CRT 1" : crt == 2 ? "CRT 2" : "CRT 4", simples.Concluida());
    }

    TCenarioNFCe offline = VendaSimples();
    TIdentificacaoNFCe& i = offline.Dados().Identificacao;
    i.Offline = true;
    // The contingency starts ten minutes before the emission, so it is already under way when the
    // document is issued.
    i.InicioContingencia = i.Emissao.addSecs(-600);
    i.Justificativa = u"Problemas tecnicos de comunicacao com a SEFAZ"_s;
    Conferir("offline", offline.Concluida());

    ConfigurarComponente(FKac, u"SC"_s);
    // These fields have to change together, since this document also goes through the business
    // rules. State registrations follow a format of their own in each state, and the municipality
    // code begins with that of the state, 42.
    TEmitenteNFCe& sc = offline.Dados().Emitente;
    sc.UF = u"SC"_s;
    sc.IE = u"251040852"_s;
    sc.CodigoMunicipio = 4205407;
    sc.Municipio = u"FLORIANOPOLIS"_s;
    Conferir("offline em SC", offline.Concluida());
    // The component holds only the last document assembled, which is the Santa Catarina one.
    EXPECT_TRUE(FKac.NotasFiscais()[0].XMLAssinado().contains(u"<infCpl>Inicio da contingencia: "_s));
}

TEST_F(NFCeValida, GruposDaReforma) {
    TProdutoFiscalNFCe reducao = SemICMS(20);
    reducao.CClassTrib = u"200001"_s;
    reducao.RegraRTC.ID = u"R-200"_s;
    reducao.RegraRTC.Origem = u"R"_s;
    reducao.RegraRTC.CST = u"200"_s;
    // The assembly refuses a rule that is not in force on the fiscal date. This one started in
    // January 2026 and is given no end.
    reducao.RegraRTC.Inicio = QDateTime(QDate(2026, 1, 1), QTime());
    reducao.RegraRTC.ReducaoUF = reducao.RegraRTC.ReducaoMunicipio = reducao.RegraRTC.ReducaoCBS = M("60");
    reducao.AliquotaIBSMun = M("0.05");
    TCenarioNFCe r;
    r.Item("1", "100", reducao).Pagamento(TMeioPagamentoVenda::mpDinheiro, "100");
    Conferir("CST 200", r.Concluida());
    // 60 % off the 0.9 % CBS leaves 0.36 %, and the base is the full 100.00 because SemICMS brings
    // no other tax to subtract.
    const TgIBSCBS& g = FKac.NotasFiscais()[0].NFe().Det[0].Imposto.IBSCBS.gIBSCBS;
    EXPECT_EQ(g.gCBS.gRed.pAliqEfet, D("0.36"));
    EXPECT_EQ(g.gCBS.vCBS, D("0.36"));
}

} // namespace
} // namespace Kestro::PDV::Fiscal

namespace Kestro::PDV::Fiscal {
namespace {

using namespace Kestro::PDV::Fiscal::Teste;

// A document prepared again is rebuilt from its stored context alone: the
// product register, the terminal's settings and the live sale may have
// changed since the sale concluded.
TEST(RepreparoNFCe, SomenteDoContextoGuardado) {
    Kestro::Teste::TBancoTeste banco = Kestro::Teste::TBancoTeste::Novo(Kestro::Teste::ModeloEsquema());
    BancoDados::TConexao conexao = banco.Conectar();
    // Each statement is committed in its own transaction, so the capture that follows reads the
    // changed register.
    const auto sql = [&conexao](const QString& texto) {
        BancoDados::TTransacao tx = conexao.IniciarTransacao();
        tx.Executar(texto);
        tx.Confirmar();
    };
    sql(u"insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, CST, NCM, CFOP, ALIQUOTA_VALOR, PIS_CST, COFINS_CST) "
        "values (10, 'CAFE', '000', '09012100', 5102, 18, '07', '07')"_s);
    TConsultasCadastroFiscal consultas;
    // Accepts whatever NCM it is asked about, so the test does not need an NCM table.
    consultas.NCMExiste = [](const QString&) { return true; };
    // Reads the register anew at each call. The first result goes into the sale; the later one
    // only shows that the register has changed.
    const auto capturar = [&] {
        return CapturarProdutoFiscal(conexao, 10, u"7891000315507"_s, u"SP"_s, {}, consultas, false,
                                     EmissaoHaUmMinuto());
    };

    TCenarioNFCe c;
    c.Item("1", "42.30", capturar()).Pagamento(TMeioPagamentoVenda::mpDinheiro, "50");
    TEmitenteNFCe emitente = c.Dados().Emitente;
    // Holds the emitter by reference, but is called only once, before the company name changes
    // below.
    TCapturarContextoEmissao terminal = [&emitente] {
        return TContextoEmissaoVenda::ParaPDV(emitente, u"Kestro PDV 1.0"_s, false, 1, 122);
    };
    Vendas::TDadosVenda venda = c.Concluida().Venda;
    // From here on the context is text, so later changes to the emitter, the sale or the register
    // cannot reach it.
    const QString guardado = DadosEmissaoParaJSON(ComporDadosEmissao(terminal(), venda, {}));

    const auto preparar = [&guardado, &c] {
        TDadosEmissaoNFCe d = DadosEmissaoDeJSON(guardado);
        // Both calls use the same identity, emission instant and numeric code included; with a new
        // one the two texts would differ for that reason alone.
        d.Identificacao = c.Dados().Identificacao; // the reserved identity, as the gateway copies it
        // A new component for each call, so nothing left from the first document can help the
        // second.
        TKacNFe kac;
        ConfigurarComponente(kac);
        MontarNFCe(&kac, d);
        return kac.NotasFiscais()[0].GerarXML();
    };
    const QString antes = preparar();

    // Changes each source the context was built from: the product's NCM and rate, the emitter's
    // name, the consumer and the price.
    sql(u"update TB_PRODUTO set NCM = '21011110', ALIQUOTA_VALOR = 7"_s);
    emitente.RazaoSocial = u"OUTRA RAZAO SOCIAL LTDA"_s;
    venda.Consumidor.Nome = u"Outro"_s;
    venda.Itens[0].Unitario = M("99");
    // Confirms that the update took effect; otherwise the equality below would prove nothing.
    ASSERT_EQ(capturar().NCM, u"21011110");

    EXPECT_EQ(preparar(), antes);
    EXPECT_TRUE(antes.contains(u"<NCM>09012100</NCM>"));
    EXPECT_TRUE(antes.contains(u"<xNome>EMPRESA TESTE LTDA</xNome>"));
    // 18 % of 42.30 is 7.614, rounded to 7.61. The new rate of 7 % would give 2.96.
    EXPECT_TRUE(antes.contains(u"<vICMS>7.61</vICMS>"));
}

} // namespace
} // namespace Kestro::PDV::Fiscal
