// The fiscal context JSON of an NFC-e: its exact bytes, the round trip and
// the refusals; the consumer-of-zeros test and the operating mode.
#include <gtest/gtest.h>

#include "nfce/emission/context/DadosEmissaoNFCe.h"
#include "sale/JsonCompacto.h"
#include "sale/VendaJSON.h"
#include "testsupport/sale/VendaTesteUtil.h"

namespace Kestro::PDV::Fiscal {
namespace {

using namespace Vendas;
using namespace Qt::Literals::StringLiterals;
using Vendas::Teste::Aprovar;
using Vendas::Teste::Item;
using Vendas::Teste::Pagamento;
using Vendas::Teste::VendaEmPagamento;

// The single approved POS payment equals the item total, 1 x 42.30, and is approved before the
// sale is concluded.
TDadosVenda VendaConcluida() {
    TVenda v = VendaEmPagamento({Item(QStringLiteral("I1"), "1", "42.30")});
    Aprovar(v, Pagamento(QStringLiteral("P1"), TMeioPagamentoVenda::mpPOS, "42.30"));
    v.Concluir(false);
    return v.Dados();
}

// Of the identification only the application version is set, and the address complement stays
// empty, so the byte test also pins how defaults are written: 0, false and empty text. Changing a
// value here means changing the expected text in that test too.
TDadosEmissaoNFCe Contexto() {
    TDadosEmissaoNFCe d;
    d.Venda = VendaConcluida();
    d.InformacoesAdicionais = QStringLiteral("Obrigado pela preferência");
    d.Identificacao.VersaoAplicativo = QStringLiteral("1.0.0.12");
    d.Emitente.CNPJ = QStringLiteral("11222333000181");
    d.Emitente.IE = QStringLiteral("111111111111");
    d.Emitente.RazaoSocial = QStringLiteral("MERCADO SÃO JOÃO LTDA");
    d.Emitente.Fantasia = QStringLiteral("SAO JOAO");
    d.Emitente.Telefone = QStringLiteral("1133334444");
    d.Emitente.CEP = 1001000;
    d.Emitente.CodigoMunicipio = 3550308;
    d.Emitente.CRT = 3;
    // The quotes here and the accents in the other texts exercise the escaping.
    d.Emitente.Logradouro = QStringLiteral("RUA \"A\"");
    d.Emitente.Numero = QStringLiteral("100");
    d.Emitente.Bairro = QStringLiteral("CENTRO");
    d.Emitente.Municipio = QStringLiteral("SAO PAULO");
    d.Emitente.UF = QStringLiteral("SP");
    d.Consumidor = {QStringLiteral("12345678909"), QStringLiteral("José")};
    d.Responsavel = {QStringLiteral("12345678000195"), QStringLiteral("SUPORTE"), QStringLiteral("s@k.com"),
                     QStringLiteral("11")};
    d.Cartoes = {{QStringLiteral("P1"), QStringLiteral("03"), QStringLiteral("01"), QStringLiteral("01425787000104"),
                  QStringLiteral("A1B2"), false}};
    return d;
}

// Pins member order, number format and escapes of version 1. Stored texts depend on these bytes,
// so a different layout would need a new version number.
TEST(ContextoFiscal, EscritoNosBytesDaVersao1) {
    const TDadosEmissaoNFCe d = Contexto();
    // The sale is embedded as a JSON string holding its own JSON, not as a nested object. That is
    // why it passes through TextoJson, which quotes and escapes it.
    const QString esperado =
        QStringLiteral("{\"versao\":1,\"venda\":") + TextoJson(VendaParaJSON(d.Venda)) +
        QStringLiteral(
            ",\"informacoes\":\"Obrigado pela prefer\\u00EAncia\","
            "\"identificacao\":{\"serie\":0,\"numero\":0,\"cnf\":0,\"emissao_ms\":0,\"contingencia_ms\":0,"
            "\"offline\":false,\"justificativa\":\"\",\"aplicativo\":\"1.0.0.12\"},"
            "\"emitente\":{\"cnpj\":\"11222333000181\",\"ie\":\"111111111111\",\"razao\":\"MERCADO S\\u00C3O "
            "JO\\u00C3O LTDA\",\"fantasia\":\"SAO JOAO\",\"telefone\":\"1133334444\",\"cep\":1001000,"
            "\"municipio_codigo\":3550308,\"crt\":3,\"logradouro\":\"RUA \\\"A\\\"\",\"numero\":\"100\","
            "\"complemento\":\"\",\"bairro\":\"CENTRO\",\"municipio\":\"SAO PAULO\",\"uf\":\"SP\"},"
            "\"consumidor\":{\"documento\":\"12345678909\",\"nome\":\"Jos\\u00E9\"},"
            "\"responsavel\":{\"cnpj\":\"12345678000195\",\"contato\":\"SUPORTE\",\"email\":\"s@k.com\","
            "\"telefone\":\"11\"},"
            "\"cartoes\":[{\"pagamento\":\"P1\",\"tipo\":\"03\",\"bandeira\":\"01\",\"adquirente\":"
            "\"01425787000104\",\"autorizacao\":\"A1B2\",\"integrado\":false}]}");
    const QString escrito = DadosEmissaoParaJSON(d);
    EXPECT_EQ(escrito, esperado);
    for (const QChar c : escrito)
        ASSERT_LT(c.unicode(), 128) << "texto guardado deve ser ASCII";
}

TEST(ContextoFiscal, VoltaIgualDoTextoGuardado) {
    TDadosEmissaoNFCe d = Contexto();
    // Values go in by position: series, number, numeric code, emission, start of contingency,
    // offline flag, justification, application version. The 250 ms and the accented justification
    // check that neither is lost on the way.
    d.Identificacao = {1,
                       123,
                       12345678,
                       QDateTime(QDate(2026, 12, 1), QTime(10, 15, 30, 250)),
                       QDateTime(QDate(2026, 12, 1), QTime(10, 0)),
                       true,
                       QStringLiteral("Problemas técnicos na SEFAZ"),
                       QStringLiteral("1.0")};
    // P9 matches no payment of the sale, whose only one is P1. The reader restores the card list
    // as written, including empty brand and acquirer, without checking it against the sale.
    d.Cartoes.append({QStringLiteral("P9"), QStringLiteral("04"), {}, {}, QStringLiteral("X"), true});
    EXPECT_EQ(DadosEmissaoDeJSON(DadosEmissaoParaJSON(d)), d);
    // The count runs from 1899-12-30, not from the Unix epoch. 2026-12-01 is day 46357, and 46357
    // x 86400000 = 4005244800000; 10:15:30.250 adds 36930250, which gives 4005281730250.
    EXPECT_TRUE(DadosEmissaoParaJSON(d).contains(u"\"emissao_ms\":4005281730250"));

    // An empty list is still written as a member, because the reader treats a missing one as an
    // error.
    d.Cartoes.clear();
    const QString semCartoes = DadosEmissaoParaJSON(d);
    EXPECT_TRUE(semCartoes.endsWith(u"\"cartoes\":[]}"));
    EXPECT_EQ(DadosEmissaoDeJSON(semCartoes), d);
}

TEST(ContextoFiscal, TextoRecusado) {
    const QString valido = DadosEmissaoParaJSON(Contexto());
    QString versao2 = valido;
    // The pattern reaches the outer object alone: inside the embedded sale the quotes are escaped
    // and do not match.
    versao2.replace(u"{\"versao\":1,"_s, u"{\"versao\":2,"_s);
    QString semCartoes = valido;
    // Cuts from the last member to the end of the text. The closing brace goes with it and is put
    // back below, so the text stays valid JSON and only the member is missing.
    semCartoes.chop(int(semCartoes.size() - semCartoes.lastIndexOf(u",\"cartoes\"")));
    semCartoes += u'}';
    // A postal code in quotes must be refused, not converted to a number.
    QString cepTexto = valido;
    cepTexto.replace(u"\"cep\":1001000"_s, u"\"cep\":\"1001000\""_s);
    // The outer JSON stays valid; the x lands at the start of the sale text inside the string and
    // spoils only that.
    QString vendaRuim = valido;
    vendaRuim.replace(u"\"venda\":\""_s, u"\"venda\":\"x"_s);

    struct TCaso {
        QString Texto;
        const char* Mensagem;
    };
    // Valid JSON of the wrong kind and truncated JSON give the same message. The other cases get
    // past parsing and fail on version, presence or type, and the last two name the field.
    for (const TCaso& c :
         {TCaso{QStringLiteral("[]"), "Contexto fiscal invalido"},
          TCaso{QStringLiteral("{\"versao\":1"), "Contexto fiscal invalido"},
          TCaso{versao2, "Versao de contexto fiscal nao suportada"},
          TCaso{semCartoes, "Campo obrigatorio ausente: cartoes"}, TCaso{cepTexto, "Valor invalido no campo cep"}})
        EXPECT_RECUSA((void)DadosEmissaoDeJSON(c.Texto), EConvertError, c.Mensagem);
    // The sale snapshot's own reader refuses its text.
    EXPECT_THROW((void)DadosEmissaoDeJSON(vendaRuim), EConvertError);
}

TEST(ContextoFiscal, ContextoDoTerminalEDaVenda) {
    TEmitenteNFCe e;
    e.CNPJ = QStringLiteral("11222333000181");
    // The boolean picks the environment: false gives 2 and true gives 1, as the last call of this
    // group checks. The technical contact is filled although no argument supplies it.
    const TContextoEmissaoVenda c = TContextoEmissaoVenda::ParaPDV(e, QStringLiteral("2.1"), false, 3, 500);
    EXPECT_EQ(c.Ambiente, 2);
    EXPECT_EQ(c.Serie, 3);
    EXPECT_EQ(c.UltimoNumero, 500);
    EXPECT_EQ(c.Dados.Emitente, e);
    EXPECT_EQ(c.Dados.Identificacao.VersaoAplicativo, u"2.1");
    EXPECT_FALSE(c.Dados.Responsavel.CNPJ.isEmpty());
    EXPECT_EQ(TContextoEmissaoVenda::ParaPDV(e, {}, true, 1, 0).Ambiente, 1);

    // One card entry per approved SiTef, POS or other payment, in payment order.
    TVenda v = VendaEmPagamento({Item(QStringLiteral("I1"), "1", "100")});
    Aprovar(v, Pagamento(QStringLiteral("D"), TMeioPagamentoVenda::mpDinheiro, "10"));
    Aprovar(v, Pagamento(QStringLiteral("S"), TMeioPagamentoVenda::mpSiTef, "30"));
    // R is created but never approved, so it must yield no card entry. The approved payments alone
    // cover the total: 10 + 30 + 60 = 100.
    v.CriarPagamento(Pagamento(QStringLiteral("R"), TMeioPagamentoVenda::mpPOS, "20"));
    Aprovar(v, Pagamento(QStringLiteral("O"), TMeioPagamentoVenda::mpOutros, "60"));
    TDadosVenda venda = v.Dados();
    venda.Consumidor.Documento = QStringLiteral("12345678909");
    venda.Consumidor.Nome = QStringLiteral("Ana");
    venda.InformacoesAdicionais = QStringLiteral("Mesa 4");
    QStringList pedidos;
    // The callback records each ID it is asked for, which shows that cash D and unapproved R are
    // filtered out before the call and not dropped afterwards.
    const TDadosEmissaoNFCe d = ComporDadosEmissao(c, venda, [&pedidos](const TPagamentoVenda& p) {
        pedidos << p.ID;
        return TDadosCartaoNFCe{p.ID, QStringLiteral("03"), {}, {}, {}, false};
    });
    EXPECT_EQ(pedidos, (QStringList{u"S"_s, u"O"_s}));
    EXPECT_EQ(d.Cartoes.size(), 2);
    EXPECT_EQ(d.Consumidor, (TConsumidorNFCe{u"12345678909"_s, u"Ana"_s}));
    EXPECT_EQ(d.InformacoesAdicionais, u"Mesa 4");
    EXPECT_EQ(d.Venda, venda);
    EXPECT_EQ(d.Emitente, e);
    // A missing callback is an argument error.
    EXPECT_THROW((void)ComporDadosEmissao(c, venda, {}), EArgumentNilException);
}

TEST(ContextoFiscal, ConsumidorDeZerosEModoDeOperacao) {
    // Punctuation and whitespace, tabs and line ends included, are skipped. At least one zero must
    // remain, so empty text and "---" do not count, and another digit or a letter makes the answer
    // false.
    for (const char* s : {"000.000.000-00", " 0 ", "00.000.000/0000-00", "0\t\r\n"})
        EXPECT_TRUE(SomenteZeros(QString::fromLatin1(s))) << s;
    for (const char* s : {"", "---", "0001", "00a", "   "})
        EXPECT_FALSE(SomenteZeros(QString::fromLatin1(s))) << s;

    // Surrounding blanks are trimmed before the value is matched. The hyphenated "NFC-e" is not an
    // accepted value and raises an error instead of falling back to a mode.
    EXPECT_EQ(LerModoOperacaoPDV(QStringLiteral("  nfce ")), mopNFCe);
    EXPECT_EQ(LerModoOperacaoPDV(QStringLiteral("nao_fiscal")), mopNaoFiscal);
    EXPECT_RECUSA((void)LerModoOperacaoPDV(QStringLiteral("NFC-e")), EArgumentException,
                  "Tipo de aplicativo invalido: configure NFC-e ou nao fiscal.");
}

} // namespace
} // namespace Kestro::PDV::Fiscal
