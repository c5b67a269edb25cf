/*
 * Checks that a sale keeps its content when written as JSON and read back, and that the text
 * itself stays stable. One small reference sale is pinned character by character, and the invalid
 * snapshots are made by editing that same text. Generated sales go through write, read and write
 * again, and their byte form is compared with the text form. The rest covers the older version 1
 * layout, the payment intermediary's own JSON and the names that stand for enum values.
 */
#include <gtest/gtest.h>

#include "sale/JsonCompacto.h"
#include "sale/VendaJSON.h"
#include "testsupport/sale/VendaTesteUtil.h"

using namespace Kestro::PDV::Vendas;
using namespace Kestro::PDV::Vendas::Teste;
using Kestro::EConvertError;

namespace {

// Shared by the reference sale, the generated sales and the identity test, so a change here also
// changes the expected texts. The accented name forces an escape and the slash must stay
// unescaped. The CNPJ and the revision have to be valid, because writing refuses an identity with
// revision 0.
TIdentidadeIntermediadorPagamento Intermediador() {
    TIdentidadeIntermediadorPagamento i;
    i.Codigo = QStringLiteral("MKT");
    i.Nome = QStringLiteral("Mercado Ágil");
    i.CNPJ = QStringLiteral("12345678000199");
    i.IdentificacaoEstabelecimento = QStringLiteral("LOJA/1");
    i.Revisao = 2;
    return i;
}

// A small sale whose exact snapshot text is written out below.
TDadosVenda VendaDeReferencia() {
    TDadosVenda d = VendaVazia();
    d.Revisao = 2;
    d.Estado = TEstadoVenda::evEmPagamento;
    d.Consumidor.Nome = QStringLiteral("Conceição");
    d.Vinculos.DAV = 5;
    TItemVenda i = Item(QStringLiteral("I1"), "1.5", "2");
    // The grid must add up to the item's quantity, here 1.5, or reading the snapshot back is
    // refused.
    i.Grade = {{12, M("1.5")}};
    d.Itens = {i};
    TPagamentoVenda p = Pagamento(QStringLiteral("P1"), TMeioPagamentoVenda::mpPOS, "3");
    p.Intermediador = Intermediador();
    d.Pagamentos = {p};
    return d;
}

const char* const TextoDeReferencia =
    R"({"versao":2,"id":"V1","chave":"K-V1","terminal":3,"operador":7,"crt":1,"revisao":2,"estado":"PAGAMENTO",)"
    R"("criada_ms":3983163330123,"consumidor":{"cliente":0,"nome":"Concei\u00E7\u00E3o","documento":"",)"
    R"("telefone":"","endereco":"","complemento":"","bairro":"","cidade":"","uf":"","cep":""},)"
    R"("vendedor":0,"dav":5,"pre_venda":0,"desconto_global":"0","acrescimo_global":"0",)"
    R"("cancelamento_operador":0,"cancelamento_motivo":"","cancelada_ms":0,)"
    R"("itens":[{"id":"I1","produto":10,"codigo":"78910","descricao":"Produto 10","unidade":"UN",)"
    R"("quantidade":"1.5","unitario":"2","desconto":"0","acrescimo":"0","desconto_rateado":"0",)"
    R"("acrescimo_rateado":"0","cancelado":false,"fiscal":"","aliquota_tipo":"T","aliquota_indice":0,)"
    R"("aliquota_valor":"0","arredondamento":"","producao":"","observacao":"",)"
    R"("grade":[{"id":12,"quantidade":"1.5"}]}],)"
    R"("pagamentos":[{"id":"P1","chave":"CP-P1","finalizadora":1,"meio":"POS","valor":"3","estado":"CRIADO",)"
    R"("externo":"","recuperacao":"","intermediador":{"versao":1,"codigo":"MKT","nome":"Mercado \u00C1gil",)"
    R"("cnpj":"12345678000199","estabelecimento":"LOJA/1","revisao":2}}]})";

// Sales of every shape: states, purposes, grids, cancelled items, links,
// intermediaries, texts beyond ASCII and moments with milliseconds.
TDadosVenda VendaGerada(int n) {
    TDadosVenda d = VendaVazia(QStringLiteral("VENDA-%1").arg(n));
    d.Revisao = n;
    // The remainders of n choose the shape, so consecutive values of n combine states, purposes,
    // links and payments differently while each sale stays reproducible from its number.
    d.Estado = TEstadoVenda(n % 4);
    d.Finalidade = n % 3 == 0 ? TFinalidadeVenda::fvNaoFiscal : TFinalidadeVenda::fvNFCe;
    d.EmissaoRetaguarda = n % 5 == 1;
    d.RegimeTributario = n % 5;
    // Every seventh sale has an invalid creation moment, which must come back invalid. Days stop
    // at 28, and the milliseconds vary with n so that a loss of precision would show.
    d.CriadaEm = n % 7 == 0 ? QDateTime() : Momento(1 + n % 28, n % 24, (n * 37) % 1000);
    // Quotes, a backslash, a line break and a tab need JSON escapes, and the euro sign lies
    // outside Latin-1.
    if (n % 2) d.InformacoesAdicionais = QStringLiteral("Obs \"%1\"\\ linha\nsegunda\ttab €").arg(n);
    d.Consumidor = {n, QStringLiteral("Cliente ç %1").arg(n), QStringLiteral("123.456.789-0%1").arg(n % 10),
                    QStringLiteral("(48) 9999"), QStringLiteral("Rua São João"), QString(), QStringLiteral("Centro"),
                    QStringLiteral("Florianópolis"), QStringLiteral("SC"), QStringLiteral("88000-000")};
    // The emoji takes two UTF-16 units, so it must be written as a pair of escapes.
    if (n % 4 == 1) d.Vinculos.Integracao = QStringLiteral("PED-%1😀").arg(n);
    d.Vinculos.Vendedor = n % 3;
    d.Vinculos.DAV = n % 2 ? 100 + n : 0;
    d.Vinculos.PreVenda = n % 3 == 2 ? 50 : 0;
    // The numbers differ within a sale because the reader refuses a repeated additional DAV.
    for (int k = 0; k < n % 3; ++k) d.Vinculos.DAVsAdicionais.append(1000 + n * 10 + k);
    d.DescontoGlobal = Currency::FromRaw(n * 100);
    d.AcrescimoGlobal = Currency::FromRaw(n * 300);
    if (d.Estado == TEstadoVenda::evCancelada) {
        d.OperadorCancelamento = 9;
        d.MotivoCancelamento = QStringLiteral("Cancelada à pedido");
        d.CanceladaEm = Momento(21, 9, 0);
        d.IDCancelamentoFiscal = n % 2 ? QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E") : QString();
        d.IDCancelamentoNaoFiscal = n % 2 ? QString() : QStringLiteral("1F8FAD5B-D9CB-469F-A165-70867728950E");
    }
    // One to four items per sale, so the one at k == 1, which is cancelled, and the one at k == 2,
    // which has a grid, appear only in the longer lists.
    for (int k = 0; k <= n % 4; ++k) {
        TItemVenda i = Item(QStringLiteral("I%1-%2").arg(n).arg(k), "1.2345", "0.9999", 10 + k);
        i.Descricao = QStringLiteral("Pão de açúcar \u0001 %1").arg(k);
        i.Desconto = Currency::FromRaw(k * 100);
        // The shares deliberately go below a centavo: n = 1 gives 0.0010. For n above zero they
        // also do not add up to the global discount, which TVenda refuses on construction; reading
        // and writing a snapshot must carry such data without that check.
        i.DescontoRateado = Currency::FromRaw(n * 10);
        i.Cancelado = k == 1;
        i.DadosFiscais = QStringLiteral(R"({"ncm":"1905","cfop":5102})");
        i.AliquotaIndice = k;
        i.AliquotaValor = M("18.5");
        i.Arredondamento = QStringLiteral("A");
        i.Producao = QStringLiteral("T");
        i.Observacao = k ? QStringLiteral("sem \"gelo\"") : QString();
        // 0.2345 + 1 equals the quantity 1.2345. The ids are out of order, so a reader or writer
        // that sorted the grid would fail the comparison.
        if (k == 2) i.Grade = {{7, M("0.2345")}, {3, M("1")}};
        d.Itens.append(i);
    }
    // Zero to two payments; the remainders by 10 and 7 walk through the ten means and the seven
    // states.
    for (int k = 0; k < n % 3; ++k) {
        TPagamentoVenda p = Pagamento(QStringLiteral("P%1-%2").arg(n).arg(k), TMeioPagamentoVenda((n + k) % 10),
                                      "12.34");
        p.Estado = TEstadoPagamento((n + k) % 7);
        p.IdentificacaoExterna = k ? QStringLiteral("NSU 000%1").arg(k) : QString();
        p.DadosRecuperacao = QStringLiteral(R"({"versao":1,"origem":"SITEF"})");
        if ((n + k) % 2) p.Intermediador = Intermediador();
        d.Pagamentos.append(p);
    }
    return d;
}

// Tests UTF-16 units, so both halves of a surrogate pair count as non-ASCII. Control characters
// and 0x7F pass.
bool SomenteAscii(const QString& t) {
    for (QChar c : t)
        if (c.unicode() >= 128) return false;
    return true;
}

} // namespace

TEST(VendaJSON, EscapesDoEscritorCompacto) {
    const QString texto = QStringLiteral("a\"b\\c/d\b\t\n\f\r") + QChar(1) + QChar(0x7F) + QStringLiteral("é€😀");
    EXPECT_EQ(Utf8(TextoJson(texto)), R"("a\"b\\c/d\b\t\n\f\r\u0001)"
                                      "\x7F"
                                      R"(\u00E9\u20AC\uD83D\uDE00")");
    // The reader gives the text back unchanged.
    EXPECT_EQ(TValorJson::Ler(TextoJson(texto)).Texto(), texto);
}

TEST(VendaJSON, TextoExatoDaVersao2) {
    EXPECT_EQ(Utf8(VendaParaJSON(VendaDeReferencia())), std::string(TextoDeReferencia));
    EXPECT_EQ(VendaDeJSON(QString::fromLatin1(TextoDeReferencia)), VendaDeReferencia());
}

TEST(VendaJSON, EscreverLerEscreverIdenticoSobreVendasGeradas) {
    // Forty consecutive numbers pass through every remainder that VendaGerada takes by 2, 3, 4, 5,
    // 7 and 10.
    for (int n = 0; n < 40; ++n) {
        const TDadosVenda d = VendaGerada(n);
        const QString json = VendaParaJSON(d);
        ASSERT_TRUE(SomenteAscii(json)) << n;
        const TDadosVenda lida = VendaDeJSON(json);
        EXPECT_EQ(lida, d) << n;
        // Writing again compares the text itself, which catches a difference that equality of the
        // structures might not consider.
        EXPECT_EQ(VendaParaJSON(lida), json) << n;
    }
}

// The stored bytes are the text the reader takes, one byte per character:
// what VendaParaJSON gives converted as the column's WIN1252 would keep it.
// Every shape of sale, with no item, one, and 200; from the items' own bytes too.
TEST(VendaJSON, BytesGravadosIguaisAoTextoConvertido) {
    QList<TDadosVenda> vendas{VendaVazia(), VendaDeReferencia()};
    for (int n = 0; n < 40; ++n)
        vendas.append(VendaGerada(n));
    TDadosVenda grande = VendaGerada(13);
    // Each generated sale adds one to four items, so the list can pass 200 and is cut back
    // afterwards. The loop works on copies of the items, and the temporary sale lives until the
    // inner loop ends.
    for (int k = 0; grande.Itens.size() < 200; ++k)
        for (TItemVenda i : VendaGerada(k).Itens) {
            // The position goes in front because k also reaches 13, whose items the sale already
            // holds; without it those ids would repeat.
            i.ID = QStringLiteral("G%1-%2").arg(grande.Itens.size()).arg(i.ID);
            grande.Itens.append(i);
        }
    grande.Itens.resize(200);
    vendas.append(grande);
    for (qsizetype n = 0; n < vendas.size(); ++n) {
        const TDadosVenda& d = vendas[n];
        const QString json = VendaParaJSON(d);
        // Must come before the comparison with toLatin1, which cannot represent characters outside
        // Latin-1 and would lose them.
        ASSERT_TRUE(SomenteAscii(json)) << n;
        const QByteArray bytes = VendaParaBytes(d);
        EXPECT_EQ(bytes, json.toLatin1()) << n;
        EXPECT_EQ(QString::fromLatin1(bytes), json) << n;
        QList<QByteArray> itens;
        for (const TItemVenda& i : d.Itens)
            itens.append(ItemParaBytes(i));
        // The overload that takes items already serialised must give the same bytes as serialising
        // the whole sale, so the two ways are interchangeable.
        EXPECT_EQ(VendaParaBytes(d, itens), bytes) << n;
    }
    EXPECT_EQ(grande.Itens.size(), 200);
    // An empty list does not match 200 items and is refused instead of producing a sale without
    // them.
    EXPECT_THROW((void)VendaParaBytes(grande, {}), Kestro::EArgumentException);
}

TEST(VendaJSON, LeituraRecusaSnapshotInvalido) {
    const QString base = QString::fromLatin1(TextoDeReferencia);
    // Replaces every occurrence of the fragment. The check that the text changed guards the table:
    // if the reference text were edited and a fragment vanished, the case would otherwise run on a
    // valid snapshot.
    const auto trocar = [&base](const char* de, const char* para) {
        QString t = base;
        t.replace(QString::fromLatin1(de), QString::fromLatin1(para));
        EXPECT_NE(t, base) << de;
        return t;
    };
    struct Caso { QString texto; const char* mensagem; };
    // Problems of form raise EConvertError: unsupported version, unknown name, missing field or
    // wrong JSON type. Names are matched exactly, so "Pagamento" is not "PAGAMENTO", and 3.5 is
    // refused for an integer rather than cut to 3. In the consumer case the leftover fields move
    // into an extra object "x", so the text stays well-formed and only the type is wrong.
    const Caso conversao[] = {
        {trocar(R"("versao":2)", R"("versao":3)"), "Versao de snapshot nao suportada"},
        {trocar(R"("versao":2,)", ""), "Versao de snapshot nao suportada"},
        {trocar(R"("cancelada_ms")", R"("finalidade":"NFC-e","cancelada_ms")"), "Finalidade da venda invalida"},
        {trocar(R"("meio":"POS")", R"("meio":"dinheiro")"), "Meio de pagamento desconhecido: dinheiro"},
        {trocar(R"("estado":"PAGAMENTO")", R"("estado":"Pagamento")"), "Estado de venda desconhecido: Pagamento"},
        {trocar(R"("estado":"CRIADO")", R"("estado":"NOVO")"), "Estado de pagamento desconhecido: NOVO"},
        {trocar(R"("grade":[{"id":12,"quantidade":"1.5"}])", R"("grade":{"id":12})"), "Grade JSON invalida"},
        {trocar(R"("consumidor":{"cliente":0,)", R"("consumidor":"Maria","x":{"cliente":0,)"),
         "Consumidor do snapshot invalido"},
        {trocar(R"("pre_venda":0)", R"("pre_venda":0,"davs_adicionais":7)"), "Lista de DAVs invalida"},
        {QStringLiteral("[]"), "Snapshot de venda invalido"},
        {QStringLiteral("{\"versao\":2"), "Snapshot de venda invalido"},
        {trocar(R"({"versao":2,"id":"V1",)", R"({"versao":2,)"), "Campo obrigatorio ausente: id"},
        {trocar(R"("terminal":3)", R"("terminal":"3")"), "Valor invalido no campo terminal"},
        {trocar(R"("terminal":3)", R"("terminal":3.5)"), "Valor invalido no campo terminal"},
        {trocar(R"("quantidade":"1.5","unitario")", R"("quantidade":"1,5","unitario")"),
         "Valor invalido no campo quantidade"},
        {trocar(R"("pagamentos":[{)", R"("pagamentos":[1,{)"), "Elemento da lista pagamentos nao e um objeto"},
        {trocar(R"("versao":1,"codigo")", R"("versao":2,"codigo")"),
         "Versao da identidade do intermediador nao suportada"},
    };
    for (const Caso& c : conversao) EXPECT_RECUSA((void)VendaDeJSON(c.texto), EConvertError, c.mensagem);

    // These texts are well-formed and every field can be read, but the values break a rule of the
    // sale, so the exception is EVenda. In the first, the grid gives 1.4 for a quantity of 1.5.
    const Caso regras[] = {
        {trocar(R"("grade":[{"id":12,"quantidade":"1.5"}])", R"("grade":[{"id":12,"quantidade":"1.4"}])"),
         "Soma da grade difere da quantidade do item"},
        {trocar(R"("pre_venda":0)", R"("pre_venda":0,"davs_adicionais":[8,8])"), "DAV adicional repetido"},
    };
    for (const Caso& c : regras) EXPECT_RECUSA((void)VendaDeJSON(c.texto), EVenda, c.mensagem);
}

TEST(VendaJSON, Versao1EPadroesDosCamposOpcionais) {
    // Holds only the fields this test needs; the assertions below show what the absent ones
    // become. In version 1 the consumer is a string, which version 2 refuses.
    const QString minima = QStringLiteral(
        R"({"versao":1,"id":"V9","chave":"K9","terminal":1,"operador":2,"revisao":0,"estado":"EDICAO",)"
        R"("criada_ms":3983163330123,"consumidor":"%1","itens":[],"pagamentos":[]})");
    const TDadosVenda nome = VendaDeJSON(minima.arg(QStringLiteral("Maria")));
    EXPECT_EQ(nome.Consumidor.Nome, QStringLiteral("Maria"));
    EXPECT_EQ(nome.Consumidor.IDCliente, 0);
    EXPECT_EQ(nome.Finalidade, TFinalidadeVenda::fvNFCe);
    EXPECT_EQ(nome.RegimeTributario, 0);
    EXPECT_TRUE(nome.DescontoGlobal.IsZero());
    EXPECT_FALSE(nome.CanceladaEm.isValid());
    EXPECT_EQ(nome.CriadaEm, Momento());

    // The same string field may instead hold a whole JSON object. The backslashes survive the raw
    // literal, so the quotes are escaped inside the outer JSON and the consumer is parsed a second
    // time.
    const TDadosVenda objeto =
        VendaDeJSON(minima.arg(QStringLiteral(R"({\"cliente\":4,\"nome\":\"Ana\",\"uf\":\"SC\"})")));
    EXPECT_EQ(objeto.Consumidor.IDCliente, 4);
    EXPECT_EQ(objeto.Consumidor.Nome, QStringLiteral("Ana"));
    EXPECT_EQ(objeto.Consumidor.UF, QStringLiteral("SC"));
}

TEST(VendaJSON, IdentidadeDoIntermediador) {
    // No intermediary is written as an empty string and read back as a default identity. An object
    // with all its fields empty is refused further down, so absence has just one written form.
    EXPECT_EQ(IntermediadorParaJSON({}), QString());
    EXPECT_EQ(IntermediadorDeJSON(QString()), TIdentidadeIntermediadorPagamento());
    const QString json = IntermediadorParaJSON(Intermediador());
    EXPECT_EQ(Utf8(json), R"({"versao":1,"codigo":"MKT","nome":"Mercado \u00C1gil","cnpj":"12345678000199",)"
                          R"("estabelecimento":"LOJA/1","revisao":2})");
    EXPECT_EQ(IntermediadorDeJSON(json), Intermediador());

    EXPECT_RECUSA((void)IntermediadorDeJSON(QStringLiteral("[1]")), EConvertError,
                  "Identidade do intermediador invalida");
    EXPECT_RECUSA((void)IntermediadorDeJSON(QStringLiteral("x")), EConvertError,
                  "Identidade do intermediador invalida");
    EXPECT_RECUSA((void)IntermediadorDeJSON(QStringLiteral(
                      R"({"versao":1,"codigo":"","nome":"","cnpj":"","estabelecimento":"","revisao":0})")),
                  EConvertError, "Identidade do intermediador vazia");
    EXPECT_RECUSA((void)IntermediadorDeJSON(QStringLiteral(
                      R"({"versao":1,"codigo":"M","nome":"N","cnpj":"1","estabelecimento":"E","revisao":1})")),
                  EVenda, "Identidade do intermediador: CNPJ ou revisao invalida");
    TIdentidadeIntermediadorPagamento ruim = Intermediador();
    // Writing applies the same rule as reading, so an invalid identity cannot get into a stored
    // snapshot this way.
    ruim.Revisao = 0;
    EXPECT_RECUSA((void)IntermediadorParaJSON(ruim), EVenda, "Identidade do intermediador: CNPJ ou revisao invalida");
}

TEST(VendaJSON, NomesDosEstados) {
    // The position in each list is the enum's numeric value. Reordering the enumerators or
    // renaming a state breaks the match with snapshots already written.
    const QStringList vendas{"EDICAO", "PAGAMENTO", "CONCLUIDA", "CANCELADA"};
    for (int i = 0; i < vendas.size(); ++i) {
        EXPECT_EQ(NomeEstadoVenda(TEstadoVenda(i)), vendas[i]);
        EXPECT_EQ(EstadoVendaDeNome(vendas[i]), TEstadoVenda(i));
    }
    const QStringList pagamentos{"CRIADO",   "PROCESSANDO",           "DESCONHECIDO", "APROVADO",
                                 "RECUSADO", "CANCELAMENTO_PENDENTE", "CANCELADO"};
    for (int i = 0; i < pagamentos.size(); ++i) EXPECT_EQ(EstadoPagamentoDeNome(pagamentos[i]), TEstadoPagamento(i));
    const QStringList meios{"DINHEIRO", "PIX_MANUAL", "SITEF",     "POS",            "OUTROS",
                            "CHEQUE",   "ALIMENTACAO", "CREDIARIO", "CREDITO_MANUAL", "DEBITO_MANUAL"};
    for (int i = 0; i < meios.size(); ++i) EXPECT_EQ(NomeMeioPagamento(TMeioPagamentoVenda(i)), meios[i]);
}
