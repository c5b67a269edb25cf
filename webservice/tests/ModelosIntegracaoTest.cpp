// The JSON models of the local web service: keys, defaults, digit-only
// fields, computed values, the Base64 forms of the XML and the escaped answers.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <typeinfo>

#include "testsupport/TesteUtil.h"
#include "webservice/ModelosCadastro.h"
#include "webservice/ModelosVenda.h"
#include "webservice/RespostasIntegracao.h"

using namespace Kestro;
using namespace Kestro::PDV::IntegracaoWS;

namespace {

// Text that does not parse gives an empty object and no error; ConfereIdaEVolta guards against
// that.
QJsonObject Json(const char* texto) { return QJsonDocument::fromJson(QByteArray(texto)).object(); }

// Every key sent is in the answer with the same value, inside objects and lists too.
void ConfereContido(const QJsonValue& enviado, const QJsonValue& volta, const QString& onde) {
    // Walks only what was sent, so keys that the model adds with their defaults pass. A failed
    // ASSERT leaves one level of the recursion and the sibling keys are still compared.
    if (enviado.isObject()) {
        ASSERT_TRUE(volta.isObject()) << onde.toStdString();
        const QJsonObject e = enviado.toObject(), v = volta.toObject();
        for (auto i = e.begin(); i != e.end(); ++i)
            ConfereContido(i.value(), v.value(i.key()), onde + u'.' + i.key());
    } else if (enviado.isArray()) {
        ASSERT_TRUE(volta.isArray()) << onde.toStdString();
        // The sizes must agree before the loop indexes both lists, and an extra element in the
        // answer is an error, unlike an extra key.
        ASSERT_EQ(enviado.toArray().size(), volta.toArray().size()) << onde.toStdString();
        for (qsizetype i = 0; i < enviado.toArray().size(); ++i)
            ConfereContido(enviado.toArray()[i], volta.toArray()[i], onde + QStringLiteral("[%1]").arg(i));
    } else {
        // QJsonValue compares the type as well: 5 and "5" differ, and a key absent from the answer
        // is undefined and matches no value sent.
        EXPECT_EQ(volta, enviado) << onde.toStdString();
    }
}

template <class T>
void ConfereIdaEVolta(const char* texto) {
    const QJsonObject enviado = Json(texto);
    // Without this a typing error in the sample would leave nothing to compare and the test would
    // pass.
    ASSERT_FALSE(enviado.isEmpty()) << texto;
    // The type's name starts the path, so a failure reads like model, key, index.
    ConfereContido(enviado, T::DeJson(enviado).ParaJson(), QString::fromLatin1(typeid(T).name()));
}

} // namespace

TEST(ModelosIntegracao, ChavesVoltamIguaisEmTodosOsModelos) {
    ConfereIdaEVolta<TCliente>(R"({"id_cliente":5,"situacao":"L","nome":"Ana","vl_limite":150.5,"tipo_pessoa":"F",
        "cpf_cnpj":"12345678909","rg_ie":"123","telefone":"4833334444","endereco":"Rua A","numero":"10",
        "complemento":"ap 1","bairro":"Centro","cidade":"Floripa","uf":"SC","cep":"88000000",
        "dt_alteracao":"2026-01-02T03:04:05.000"})");
    ConfereIdaEVolta<TContador>(R"({"nome":"C","crc":"1","cpf":"2","cnpj":"3","endereco":"4","numero":"5",
        "complemento":"6","bairro":"7","cidade":"8","uf":"SC","cep":"9","fone":"10","email":"c@x"})");
    ConfereIdaEVolta<TEmpresa>(R"({"cnpj":"12345678000195","razao_social":"R","nome_fantasia":"F","perfil_fiscal":"B",
        "tipo_atividade":2,"inscr_estadual":"1","inscr_municipal":"2","suframa":"3","endereco":"E","numero":"N",
        "complemento":"C","bairro":"B","cidade":"Ci","uf":"SC","cep":"88000000","contato":"Co","fone":"F",
        "email":"e@x","programa_credito_df":"S","nire":7,"crt":3})");
    ConfereIdaEVolta<TFinalizadora>(R"({"id_finalizadora":3,"tipo":7,"descricao":"POS","abrir_gaveta":"N",
        "solicitar_supervisor":"N","solicitar_tef":"S","solicitar_cliente":"N","permitir_troco":"N",
        "vl_maximo_troco":10,"id_pgto_nfce":3,"id_pgto_sat":4})");
    ConfereIdaEVolta<TUnidade>(R"({"unidade":"KG","descricao":"Quilo"})");
    ConfereIdaEVolta<TUsuario>(R"({"id_usuario":9,"tipo":"S","nome":"Sup","senha":"x","ativo":"S"})");
    // The values differ from the defaults checked in the next test (unit KG against UN, cfop 5405
    // against 5102), so a key that is never read comes back as its default and fails. The three
    // nested lists are compared element by element.
    ConfereIdaEVolta<TProduto>(R"({"id_produto":7,"ativo":"N","descricao":"D","departamento":3,
        "descricao_departamento":"DEP","secao":4,"descricao_secao":"SEC","unidade":"KG","vl_unitario":2.5,
        "qt_estoque":3,"aliquota_tipo":"T","aliquota_valor":18,"tipo_producao":"P","tipo_arredondamento":"T",
        "balanca":"S","pesado":"S","utiliza_3decimais":"S","produto_composto":"S","cst":"000","ncm":"22030000",
        "localizacao":"L","referencia":"REF","dt_venc_promocao":"2026-02-03","dt_alteracao":"2026-01-02T03:04:05.000",
        "aliq_aprox_impostos":12.5,"imprime_cozinha":"S","imprime_copa":"S","imprime_pizzaria":"S","pis_cst":"01",
        "pis_bc":1,"pis_aliq":1.65,"cofins_cst":"01","cofins_bc":1,"cofins_aliq":7.6,"origem":1,"cfop":5405,
        "csosn":"500","cest":"0300100","cclasstrib":"200001","aliqibsuf":0.2,"aliqibsmun":0.3,"aliqcbs":0.4,
        "eans":[{"ean":"7891234567895","unidade":"UN","multiplicador":1}],
        "grades":[{"id_grade":1,"cor":"AZUL","tamanho":"M","qt_estoque":1,"qt_entradas":2,"qt_saidas":3}],
        "referencias":[{"referencia":"R2"}]})");
    // The registration date carries time and milliseconds while the closing and exclusion dates
    // are plain days. The comparison is of text, so each field must be written back in its own
    // format.
    ConfereIdaEVolta<TDAV>(R"({"id_dav":10,"situacao":"A","impresso":"N","vl_desconto":1,"vl_acrescimo":2,
        "dt_cadastro":"2026-01-02T03:04:05.000","id_cliente":5,"vl_total":30,"dt_fechamento":"2026-01-03",
        "dt_exclusao":"2026-01-04","id_vendedor":2,"id_ecf":1,"coo_gerencial":3,"coo_cupom":4,"ccf_cupom":5,"cro":6,
        "observacoes":"O","itens":[{"id_item":1,"id_produto":7,"dt_inclusao":"2026-01-02","quantidade":2,
        "unidade":"UN","vl_unitario":15,"vl_desconto":0,"vl_acrescimo":0,"aliquota_indice":1,"aliquota_tipo":2,
        "aliquota_valor":18,"cancelado":"N"}]})");
    // Here the closing and exclusion dates do carry a time, unlike those of a DAV.
    ConfereIdaEVolta<TPreVenda>(R"({"id_prevenda":4,"situacao":"L","vl_desconto":1,"vl_acrescimo":2,
        "dt_cadastro":"2026-01-02T03:04:05.000","dt_fechamento":"2026-01-03T00:00:00.000",
        "dt_exclusao":"2026-01-04T00:00:00.000","id_vendedor":2,"id_cliente":5,
        "itens":[{"id_item":1,"id_produto":7,"quantidade":2,"vl_desconto":0,"vl_acrescimo":0,"cancelado":"N"}]})");
    // The item's "vendatotal" is calculated and not copied, so the sample has to be consistent: 2
    // times 3 gives the 6 that is sent. Another number would make the comparison fail.
    ConfereIdaEVolta<TVenda>(R"({"idvenda":"PED-1","cnpjempresa":"12345678000195","cancelado":true,"lojaid":"1",
        "posid":"2","caixaid":"3","operador":"op","valorsubtotal":10,"valoracrescimo":1,"valordesconto":2,
        "valortotal":9,"valorpago":10,"valortroco":1,"rodape":"obrigado",
        "cliente":{"id_cliente":1,"nome":"Ana","cpf_cnpj":"12345678909"},
        "itens":[{"referencia":"R","vendaquantidade":2,"vl_unitario":3,"vendatotal":6}],
        "pagamentos":[{"id_finalizadora":1,"descricao":"DINHEIRO","valorpago":10,"observacao":"troco 1"}],
        "ecf":{"sequencial":7,"numero_serie":"S","numcrz":1,"numcro":2,"marca":"M","modelo":"Mo",
        "numero_proprietarios":1,"mf_adicional":"A","versao_firmware":"V","dthr_instalacao":"2026-01-01T00:00:00.000",
        "cniee":"C","coo_cupom":11,"ccf_cupom":12,"dtfiscal":"2026-01-02T00:00:00.000",
        "dtemissao":"2026-01-02T10:00:00.000","dtfinal":"2026-01-02T10:01:00.000","emitirzautomatico":true},
        "nfce":{"serie":1,"numero":99,"offline":true,"protocolo":"P","dthrprotocolo":"2026-01-02T10:00:01.000",
        "cstat":100,"xmotivo":"Autorizado","xml":"PHg+","numeroseriesat":"","chave":"4226"}})");
}

TEST(ModelosIntegracao, ChaveAusenteDeixaOPadraoEMaiusculasNaoSaoReconhecidas) {
    // Taken before the reading, because the default of DT_ALTERACAO is the current moment and can
    // only be checked against a window.
    const QDateTime antes = QDateTime::currentDateTime();
    // The keys differ from the model's only in case, so they are unknown keys: the number stays 0,
    // the unit UN and the cfop 5102, although 7, KG and 6102 were sent.
    const TProduto p = TProduto::DeJson(Json(R"({"ID_PRODUTO":7,"UNIDADE":"KG","Cfop":6102})"));
    const struct {
        const char* Chave;
        QJsonValue Valor;
    } Padroes[] = {
        {"id_produto", 0},
        {"ativo", "S"},
        {"departamento", 1},
        {"descricao_departamento", "GERAL"},
        {"secao", 1},
        {"descricao_secao", "GERAL"},
        {"unidade", "UN"},
        {"aliquota_tipo", "I"},
        {"tipo_producao", "T"},
        {"tipo_arredondamento", "A"},
        {"balanca", "N"},
        {"pesado", "N"},
        {"utiliza_3decimais", "N"},
        {"produto_composto", "N"},
        {"cst", "040"},
        {"imprime_cozinha", "N"},
        {"imprime_copa", "N"},
        {"imprime_pizzaria", "N"},
        {"pis_cst", "07"},
        {"cofins_cst", "07"},
        {"cfop", 5102},
        {"csosn", "101"},
        {"cclasstrib", "000001"},
        {"aliqibsuf", 0.1},
        {"aliqibsmun", 0},
        {"aliqcbs", 0.9},
        {"dt_venc_promocao", "1899-12-30"},
        {"eans", QJsonArray()},
    };
    const QJsonObject j = p.ParaJson();
    for (const auto& c : Padroes)
        EXPECT_EQ(j.value(QLatin1String(c.Chave)), c.Valor) << c.Chave;
    // One millisecond of slack at the lower end; the upper end is the clock read after the fact.
    EXPECT_GE(p.DT_ALTERACAO, antes.addMSecs(-1));
    EXPECT_LE(p.DT_ALTERACAO, QDateTime::currentDateTime());
    // Unknown keys are dropped and not carried through to the answer.
    EXPECT_FALSE(j.contains(QStringLiteral("ID_PRODUTO")));

    const TCliente c = TCliente::DeJson(Json(R"({"ID_CLIENTE":5,"NOME":"Ana"})"));
    EXPECT_EQ(c.ID_CLIENTE, 0);
    EXPECT_TRUE(c.NOME.isEmpty());
    // An empty object is valid input and yields a company made of defaults.
    const TEmpresa e = TEmpresa::DeJson({});
    EXPECT_EQ(e.PERFIL_FISCAL, QStringLiteral("A"));
    EXPECT_EQ(e.PROGRAMA_CREDITO_DF, QStringLiteral("N"));
    // A DAV's unset dates are the zero date; its registration moment is a date-time.
    const TDAV d = TDAV::DeJson(Json(R"({"dt_cadastro":"2026-05-06T07:08:09"})"));
    EXPECT_EQ(d.DT_CADASTRO, QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9)));
    EXPECT_EQ(d.DT_FECHAMENTO, QDate(1899, 12, 30));
}

TEST(ModelosIntegracao, CamposDeDigitosEValoresCalculados) {
    // Punctuation is removed from documents, telephone and postal code when the model is read, so
    // a formatted and a plain number end up identical in the answer.
    const TCliente c = TCliente::DeJson(
        Json(R"({"cpf_cnpj":"123.456.789-09","rg_ie":"12.345-6","telefone":"(48) 3333-4444","cep":"88.000-000",
                 "endereco":"Rua A","numero":"10"})"));
    const QJsonObject j = c.ParaJson();
    EXPECT_EQ(j.value(QStringLiteral("cpf_cnpj")).toString(), QStringLiteral("12345678909"));
    EXPECT_EQ(j.value(QStringLiteral("rg_ie")).toString(), QStringLiteral("123456"));
    EXPECT_EQ(j.value(QStringLiteral("telefone")).toString(), QStringLiteral("4833334444"));
    EXPECT_EQ(j.value(QStringLiteral("cep")).toString(), QStringLiteral("88000000"));
    EXPECT_EQ(c.EnderecoCompleto(), QStringLiteral("Rua A, 10"));
    // The full address is derived by a method and never becomes a key of the JSON.
    EXPECT_FALSE(j.contains(QStringLiteral("enderecocompleto")));
    const TEmpresa e = TEmpresa::DeJson(Json(R"({"cnpj":"12.345.678/0001-95","cep":"88.000-000"})"));
    EXPECT_EQ(e.ParaJson().value(QStringLiteral("cnpj")).toString(), QStringLiteral("12345678000195"));

    // "vendatotal" is computed in answers and ignored in requests.
    const TVendaItem i = TVendaItem::DeJson(Json(
        R"({"vendaquantidade":3,"vl_unitario":2.5,"vendadesconto":1,"vendaacrescimo":0.5,"vendatotal":999,"referencia":"R"})"));
    // 3 times 2.5, less the discount of 1, plus the addition of 0.5, gives 7. The 999 sent in the
    // request has no influence.
    EXPECT_DOUBLE_EQ(i.ParaJson().value(QStringLiteral("vendatotal")).toDouble(), 7.0);
    // Fixed point: no binary residue in the text, cents rounded half to even.
    const struct {
        // Half of 0.25 is 0.125, a tie between 0.12 and 0.13, and goes to the even 0.12. Twice
        // "1,005" is 2.01, which needs the third decimal of the price to survive until after the
        // multiplication; the comma is accepted as decimal separator in text.
        const char* Item;
        const char* Total;
    } Totais[] = {
        {R"({"vendaquantidade":3,"vl_unitario":0.1})", R"("vendatotal":0.3)"},
        {R"({"vendaquantidade":0.5,"vl_unitario":0.25})", R"("vendatotal":0.12)"},
        {R"({"vendaquantidade":1,"vl_unitario":7.45,"vendadesconto":0.1,"vendaacrescimo":0.2})",
         R"("vendatotal":7.55)"},
        {R"({"vendaquantidade":"2","vl_unitario":"1,005"})", R"("vendatotal":2.01)"},
    };
    for (const auto& t : Totais)
        EXPECT_TRUE(
            QJsonDocument(TVendaItem::DeJson(Json(t.Item)).ParaJson()).toJson(QJsonDocument::Compact).contains(t.Total))
            << t.Item;
    // Too large for the fixed-point type, so it is refused as a bad value instead of overflowing.
    EXPECT_THROW((void)TVendaItem::DeJson(Json(R"({"vl_unitario":1.5e300})")), EJsonModelo);
    EXPECT_EQ(i.ParaJson().value(QStringLiteral("cfop")).toInt(), 5102);

    // A DAV item's tax kind is a JSON integer, a product's a text.
    EXPECT_TRUE(
        TDAVItem::DeJson(Json(R"({"aliquota_tipo":2})")).ParaJson().value(QStringLiteral("aliquota_tipo")).isDouble());
    // The messages name the key as the sender wrote it, so the caller can find the field without
    // knowing the model.
    EXPECT_RECUSA((void)TDAVItem::DeJson(Json(R"({"aliquota_tipo":"T"})")), EJsonModelo,
                  "Valor de \"aliquota_tipo\" deve ser um numero inteiro");
    EXPECT_RECUSA((void)TProduto::DeJson(Json(R"({"vl_unitario":"caro"})")), EJsonModelo,
                  "Valor de \"vl_unitario\" deve ser um numero");
    // A single object is not taken as a list of one.
    EXPECT_RECUSA((void)TProduto::DeJson(Json(R"({"eans":{"ean":"1"}})")), EJsonModelo,
                  "Valor de \"eans\" deve ser uma lista JSON");
    EXPECT_RECUSA((void)TDAV::DeJson(Json(R"({"dt_cadastro":"ontem"})")), EJsonModelo,
                  "Valor de \"dt_cadastro\" deve ser uma data ISO 8601");
    // Numbers sent as text, and codes sent as numbers, are taken.
    const TProduto p = TProduto::DeJson(Json(R"({"id_produto":"12","vl_unitario":"3.75","ncm":22030000})"));
    EXPECT_EQ(p.ID_PRODUTO, 12);
    // Compared as Currency, so no binary fraction enters the check.
    EXPECT_EQ(p.VL_UNITARIO, Currency::Parse(u"3.75"));
    // The number becomes plain digits, with neither exponent nor decimal part.
    EXPECT_EQ(p.NCM, QStringLiteral("22030000"));
}

TEST(ModelosIntegracao, XMLEmBase64EmLinhasDe76OuNumaLinha) {
    // Forty elements make the text long enough for several lines of Base64, and the accented
    // letters make bytes and characters differ in number, which a conversion through the wrong
    // encoding would show.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc>";
    for (int i = 0; i < 40; ++i)
        xml += "<det nItem=\"" + QByteArray::number(i) + "\">ação</det>";
    xml += "</nfeProc>";
    const QString linhas = XMLEmBase64(xml, TFormaBase64::Linhas76);
    const QString uma = XMLEmBase64(xml, TFormaBase64::UmaLinha);
    EXPECT_EQ(uma, QString::fromLatin1(xml.toBase64()));
    EXPECT_FALSE(uma.contains(u'\n'));
    const QStringList partes = linhas.split(QStringLiteral("\r\n"));
    // More than two parts guarantee that the loop checks at least two full lines; with a single
    // line it would check nothing.
    ASSERT_GT(partes.size(), 2);
    // Stops before the last part, the only one allowed to be shorter than 76.
    for (int i = 0; i + 1 < partes.size(); ++i)
        EXPECT_EQ(partes[i].size(), 76) << i;
    EXPECT_LE(partes.back().size(), 76);
    EXPECT_EQ(QString(linhas).remove(QStringLiteral("\r\n")), uma);
    // The decoder has to skip the line breaks, since both forms must give back the same bytes.
    EXPECT_EQ(XMLDeBase64(linhas), xml);
    EXPECT_EQ(XMLDeBase64(uma), xml);

    // The NFC-e part of a sale without an authorised document.
    const QJsonObject nfce = TVenda().ParaJson().value(QStringLiteral("nfce")).toObject();
    // The fallback of -1 tells a missing number from a real 0. The "?" below does the same for the
    // empty XML: both keys must be present even without a document.
    EXPECT_EQ(nfce.value(QStringLiteral("numero")).toInt(-1), 0);
    EXPECT_EQ(nfce.value(QStringLiteral("xml")).toString(QStringLiteral("?")), QString());
    EXPECT_EQ(nfce.value(QStringLiteral("dthrprotocolo")).toString(), QStringLiteral("1899-12-30T00:00:00.000"));
}

TEST(ModelosIntegracao, RespostasEscapamControleENaoASCII) {
    // Mixes a control character, quotes and letters outside ASCII, each of which needs its own
    // escape.
    const TRespostaHTTP r = TRespostaHTTP::Mensagem(500, QStringLiteral("não\tfoi \"possível\" €"));
    EXPECT_EQ(r.TipoConteudo, QByteArray("application/json; charset=utf-8"));
    EXPECT_EQ(r.Corpo, QByteArray(R"({"message":"n\u00E3o\tfoi \"poss\u00EDvel\" \u20AC"})")) << r.Corpo.constData();
    const QJsonDocument volta = QJsonDocument::fromJson(r.Corpo);
    EXPECT_EQ(volta.object().value(QStringLiteral("message")).toString(), QStringLiteral("não\tfoi \"possível\" €"));
    // Failed uploads carry the prefix "erro: " in front of the message.
    EXPECT_EQ(TRespostaHTTP::ErroCadastro(QStringLiteral("x")).Corpo, QByteArray(R"({"message":"erro: x"})"));
    // The host's own errors, such as an unknown route, use a second shape with an empty
    // "classname" and no prefix. Clients may rely on either, so the two must not be merged.
    EXPECT_EQ(TRespostaHTTP::ErroMotor(404, QStringLiteral("Not Found")).Corpo,
              QByteArray(R"({"classname":"","message":"Not Found"})"));
}
