/*
 * Builds the Swagger 2.0 description of the local web service as a JSON object. DocumentoSwagger
 * joins two parts: Caminhos, with one operation per route, and Definicoes, with the body and
 * answer schemas those operations point to through "$ref". Model schemas are generated by Esquema
 * from each model's own field table, and the master-data routes come from RotasCadastro, so both
 * follow the code that serves them; the remaining routes are written out by hand. The small
 * helpers only return JSON fragments, and no state is kept between calls.
 */
#include "webservice/DocumentacaoAPI.h"

#include <QJsonArray>
#include <QStringList>

#include "webservice/ControladoresCadastro.h"
#include "webservice/ModelosCadastro.h"
#include "webservice/ModelosVenda.h"

namespace Kestro::PDV::IntegracaoWS {

namespace {

// The literals hold UTF-8 text with accents, such as "Atualização", and have to be decoded as
// such.
QString U(const char* t) { return QString::fromUtf8(t); }

// Points to a definition by name. Nothing checks the name, so it must match a key inserted in
// Definicoes exactly, or the reference leads nowhere.
QJsonObject Ref(const char* modelo) { return {{QStringLiteral("$ref"), U("#/definitions/") + U(modelo)}}; }

QJsonObject ListaDe(const QJsonObject& item) {
    return {{QStringLiteral("type"), QStringLiteral("array")}, {QStringLiteral("items"), item}};
}

// Maps a model field type to the Swagger type and format pair. Dates travel as strings and differ
// only in the format: "date" for a day, "date-time" for a moment.
QJsonObject Tipo(TTipoCampo tipo) {
    switch (tipo) {
    case TTipoCampo::Inteiro: return {{"type", "integer"}, {"format", "int32"}};
    case TTipoCampo::Numero: return {{"type", "number"}, {"format", "double"}};
    case TTipoCampo::Texto: return {{"type", "string"}};
    case TTipoCampo::Data: return {{"type", "string"}, {"format", "date"}};
    case TTipoCampo::DataHora: return {{"type", "string"}, {"format", "date-time"}};
    case TTipoCampo::Logico: return {{"type", "boolean"}};
    }
    // Reached only by a value outside the enumerators; an empty schema puts no limit on the field.
    return {};
}

// The schema of the {"message": "..."} body that many answers share, written inline where it is
// used rather than as a named definition.
QJsonObject Mensagem() {
    return {{"type", "object"},
            {"properties", QJsonObject{{"message", QJsonObject{{"type", "string"}}}}},
            {"required", QJsonArray{"message"}}};
}

// The model's JSON fields; a described field is required (the integrators' contract).
template <class T>
QJsonObject Esquema(const QStringList& obrigatorios = {}, const QJsonObject& extras = {}) {
    // `obrigatorios` adds required keys beyond the described fields, and `extras` adds properties
    // the field table does not supply here, such as nested lists and objects.
    QJsonObject propriedades;
    QJsonArray requeridos;
    for (const TCampo<T>& c : T::Campos()) {
        // Fields the model keeps out of its JSON are not published either.
        if (!c.Json) continue;
        QJsonObject p = Tipo(c.Tipo);
        if (!c.Descricao.isEmpty()) p.insert(QStringLiteral("description"), c.Descricao);
        // A field that is not read from a request is shown as read-only: integrators receive it
        // but do not send it.
        if (!c.Leitura) p.insert(QStringLiteral("readOnly"), true);
        propriedades.insert(c.Chave(), p);
        if (!c.Descricao.isEmpty() || obrigatorios.contains(c.Chave())) requeridos.append(c.Chave());
    }
    // Extras come after the fields, so an extra with the key of a field replaces that field's
    // schema. An extra is required only when `obrigatorios` names it: TVenda gets "itens" and
    // "pagamentos" that way, while "cliente", "ecf" and "nfce" stay optional.
    for (auto i = extras.begin(); i != extras.end(); ++i) {
        propriedades.insert(i.key(), i.value());
        if (obrigatorios.contains(i.key())) requeridos.append(i.key());
    }
    QJsonObject e{{"type", "object"}, {"properties", propriedades}};
    // The key is left out when there is nothing to require, since Swagger 2.0 does not accept an
    // empty "required" array.
    if (!requeridos.isEmpty()) e.insert(QStringLiteral("required"), requeridos);
    return e;
}

// Shared by TProduto and TVendaItem, so a product has the same three nested lists in the master
// data and in a sale.
QJsonObject ListasProduto() {
    return {{"eans", ListaDe(Ref("TProdutoEan"))},
            {"grades", ListaDe(Ref("TProdutoGrade"))},
            {"referencias", ListaDe(Ref("TProdutoReferencia"))}};
}

// The card data of a payment, written by hand. Of its ten properties, "tipo_fiscal" and
// "integrado" are the two an integrator may omit.
QJsonObject Cartao() {
    QJsonObject p{
        {"tipo_fiscal", QJsonObject{{"type", "integer"},
                                    {"enum", QJsonArray{3, 4}},
                                    {"description", "3 credito, 4 debito; padrao: o codigo fiscal da forma"}}},
        {"data_hora", QJsonObject{{"type", "string"}, {"format", "date-time"}}},
        {"nsu", QJsonObject{{"type", "string"}}},
        {"autorizacao", QJsonObject{{"type", "string"}}},
        {"id_bandeira", QJsonObject{{"type", "integer"}}},
        {"bandeira", QJsonObject{{"type", "string"}}},
        {"id_adquirente", QJsonObject{{"type", "integer"}}},
        {"adquirente", QJsonObject{{"type", "string"}}},
        {"cnpj_adquirente", QJsonObject{{"type", "string"}}},
        {"integrado", QJsonObject{{"type", "boolean"}}}};
    return {{"type", "object"},
            {"properties", p},
            {"required", QJsonArray{"data_hora", "nsu", "autorizacao", "id_bandeira", "bandeira", "id_adquirente",
                                    "adquirente", "cnpj_adquirente"}}};
}

// Every name used with Ref, and every Modelo in RotasCadastro, needs an entry here. The order of
// the inserts does not matter, because QJsonObject keeps its keys sorted.
QJsonObject Definicoes() {
    QJsonObject d;
    d.insert("TStatus", QJsonObject{{"type", "object"},
                                    {"properties", QJsonObject{{"statuscode", Tipo(TTipoCampo::Inteiro)},
                                                               {"message", Tipo(TTipoCampo::Texto)}}}});
    d.insert("TCliente", Esquema<TCliente>());
    d.insert("TContador", Esquema<TContador>());
    d.insert("TEmpresa", Esquema<TEmpresa>());
    d.insert("TFinalizadora", Esquema<TFinalizadora>());
    d.insert("TUnidade", Esquema<TUnidade>());
    d.insert("TUsuario", Esquema<TUsuario>());
    d.insert("TProdutoEan", Esquema<TProdutoEan>());
    d.insert("TProdutoGrade", Esquema<TProdutoGrade>());
    d.insert("TProdutoReferencia", Esquema<TProdutoReferencia>());
    // No extra is named as required, so the three lists are published as optional; the same holds
    // for "itens" in TDAV and TPreVenda below.
    d.insert("TProduto", Esquema<TProduto>({}, ListasProduto()));
    d.insert("TDAVItem", Esquema<TDAVItem>());
    d.insert("TDAV", Esquema<TDAV>({}, {{"itens", ListaDe(Ref("TDAVItem"))}}));
    d.insert("TPreVendaItem", Esquema<TPreVendaItem>());
    d.insert("TPreVenda", Esquema<TPreVenda>({}, {{"itens", ListaDe(Ref("TPreVendaItem"))}}));

    // The sale body and answer.
    d.insert("TVendaItem", Esquema<TVendaItem>({"vendaquantidade", "referencia", "descricao", "unidade", "vl_unitario"},
                                               ListasProduto()));
    // The item schema is written inline, so the instalments have no definition name of their own.
    // Both the amount and the due date are required in each one.
    const QJsonObject parcelas = ListaDe(
        {{"type", "object"},
         {"properties", QJsonObject{{"valor", Tipo(TTipoCampo::Numero)}, {"vencimento", Tipo(TTipoCampo::Data)}}},
         {"required", QJsonArray{"valor", "vencimento"}}});
    // Only "valorpago" is named as required, on top of the fields that carry a description; the
    // card, the instalments and the intermediary data are optional.
    d.insert("TVendaPagamento",
             Esquema<TVendaPagamento>({"valorpago"}, {{"cartao", Cartao()},
                                                      {"parcelas", parcelas},
                                                      {"intermediador_codigo", Tipo(TTipoCampo::Texto)},
                                                      {"intermediador_nome", Tipo(TTipoCampo::Texto)},
                                                      {"intermediador_cnpj", Tipo(TTipoCampo::Texto)},
                                                      {"intermediador_estabelecimento", Tipo(TTipoCampo::Texto)}}));
    d.insert("TVendaECF", Esquema<TVendaECF>());
    // The published name differs from the class name here, as it does for TVenda below, which
    // becomes "TVendaSwagger". References have to use the published name.
    d.insert("TNFCeSwagger", Esquema<TVendaNFCe>());
    QJsonObject itens = ListaDe(Ref("TVendaItem"));
    // A sale needs at least one item and, below, at least one payment; an empty array does not
    // satisfy "required" on its own account but would pass it, hence the separate minimum.
    itens.insert("minItems", 1);
    QJsonObject pagamentos = ListaDe(Ref("TVendaPagamento"));
    pagamentos.insert("minItems", 1);
    QJsonObject venda = Esquema<TVenda>({"idvenda", "itens", "pagamentos"}, {{"cliente", Ref("TCliente")},
                                                                             {"itens", itens},
                                                                             {"pagamentos", pagamentos},
                                                                             {"ecf", Ref("TVendaECF")},
                                                                             {"nfce", Ref("TNFCeSwagger")}});
    // value() and toObject() return copies, so the length limits set on "idvenda" reach the schema
    // only because each level is inserted back: first into the properties, then into the sale.
    QJsonObject propriedades = venda.value("properties").toObject();
    QJsonObject idvenda = propriedades.value("idvenda").toObject();
    idvenda.insert("minLength", 1);
    idvenda.insert("maxLength", 50);
    propriedades.insert("idvenda", idvenda);
    venda.insert("properties", propriedades);
    d.insert("TVendaSwagger", venda);

    // The properties are the three keys LerPedidoDiaIntegrado reads. The limits quoted for "chave"
    // repeat its checks in words, so a change to the 60 characters there has to be made here too.
    d.insert(
        "TEntradaAberturaDiaAPI",
        QJsonObject{
            {"type", "object"},
            {"properties",
             QJsonObject{{"valor", Tipo(TTipoCampo::Numero)},
                         {"operador", QJsonObject{{"type", "integer"},
                                                  {"description", "Operador cadastrado; omitir para usar a sessao "
                                                                  "identificada do PDV"}}},
                         {"chave", QJsonObject{{"type", "string"},
                                               {"description", "Chave opcional de repeticao: 1 a 60 caracteres ASCII "
                                                               "sem espacos"}}}}}});
    // The answer of POST /api/venda for its 409, 422 and 502 statuses, with all four texts
    // required.
    d.insert("TResultadoFechamento", QJsonObject{{"type", "object"},
                                                 {"properties", QJsonObject{{"venda", Tipo(TTipoCampo::Texto)},
                                                                            {"documento", Tipo(TTipoCampo::Texto)},
                                                                            {"estado", Tipo(TTipoCampo::Texto)},
                                                                            {"mensagem", Tipo(TTipoCampo::Texto)}}},
                                                 {"required", QJsonArray{"venda", "documento", "estado", "mensagem"}}});
    // Used for the 400 of POST /api/venda, whose body carries a class name next to the message.
    d.insert("TErroMotor", QJsonObject{{"type", "object"},
                                       {"properties", QJsonObject{{"classname", Tipo(TTipoCampo::Texto)},
                                                                  {"message", Tipo(TTipoCampo::Texto)}}},
                                       {"required", QJsonArray{"message", "classname"}}});
    QJsonObject nulo{{"x-nullable", true}};
    // "movimento" is required and nullable at once: the key is part of every described answer,
    // while its value may be null. Swagger 2.0 has no null type, so the "x-nullable" extension
    // states this.
    QJsonObject dia{
        {"type", "object"},
        {"properties",
         QJsonObject{{"existe", Tipo(TTipoCampo::Logico)},
                     {"aberto", Tipo(TTipoCampo::Logico)},
                     {"movimento", QJsonObject{{"type", "string"}, {"format", "date"}, {"x-nullable", true}}}}},
        {"required", QJsonArray{"existe", "aberto", "movimento"}}};
    // Here the whole object may be null, for a terminal with no sale selected; when it is present,
    // its five properties are required.
    QJsonObject vendaStatus{
        {"type", "object"},
        {"x-nullable", true},
        {"properties",
         QJsonObject{{"id", Tipo(TTipoCampo::Texto)},
                     {"estado", QJsonObject{{"type", "string"},
                                            {"enum", QJsonArray{"EDICAO", "PAGAMENTO", "CONCLUIDA", "CANCELADA"}}}},
                     {"operador", Tipo(TTipoCampo::Inteiro)},
                     {"revisao", Tipo(TTipoCampo::Inteiro)},
                     {"pagamentosAConciliar", Tipo(TTipoCampo::Inteiro)}}},
        {"required", QJsonArray{"id", "estado", "operador", "revisao", "pagamentosAConciliar"}}};
    // All five keys are required, and absence is shown by a null "operador" or "venda" rather than
    // by a missing key.
    d.insert(
        "TStatusPDV",
        QJsonObject{{"type", "object"},
                    {"properties", QJsonObject{{"versao", Tipo(TTipoCampo::Inteiro)},
                                               {"terminal", Tipo(TTipoCampo::Inteiro)},
                                               {"operador", QJsonObject{{"type", "integer"}, {"x-nullable", true}}},
                                               {"dia", dia},
                                               {"venda", vendaStatus}}},
                    {"required", QJsonArray{"versao", "terminal", "operador", "dia", "venda"}}});
    return d;
}

// Without a schema the answer is described as having no body. The 200 of the master-data routes
// uses this, matching the empty answer AtualizarCadastro gives.
QJsonObject Resposta(const char* descricao, const QJsonObject& esquema = {}) {
    QJsonObject r{{"description", U(descricao)}};
    if (!esquema.isEmpty()) r.insert("schema", esquema);
    return r;
}

// `nome` must equal the text between braces in the path, since that is how Swagger ties the two
// together. Path parameters have to be marked as required.
QJsonObject ParametroCaminho(const char* nome, const char* tipo, const char* descricao) {
    return {{"in", "path"}, {"name", nome}, {"type", tipo}, {"required", true}, {"description", U(descricao)}};
}

// Starts each operation with JSON as the produced type. The consumed type is not set here, so
// routes with a body insert "consumes" afterwards.
QJsonObject Operacao(const char* tag, const char* resumo, const QJsonArray& parametros, const QJsonObject& respostas,
                     bool token = true) {
    QJsonObject o{{"tags", QJsonArray{U(tag)}},
                  {"summary", U(resumo)},
                  {"responses", respostas},
                  {"produces", QJsonArray{"application/json"}}};
    if (!parametros.isEmpty()) o.insert("parameters", parametros);
    // The name "Bearer" must match the entry under "securityDefinitions". The inner array stays
    // empty because scopes apply only to OAuth2. There is no document-wide rule, so an operation
    // without this key is published as open.
    if (token) o.insert("security", QJsonArray{QJsonObject{{"Bearer", QJsonArray{}}}});
    return o;
}

// Reads the path's entry, adds the method and writes it back, because value() returns a copy. A
// second method on one path therefore joins the first, while the same method given twice replaces
// it.
void Incluir(QJsonObject& caminhos, const char* caminho, const char* metodo, const QJsonObject& operacao) {
    QJsonObject c = caminhos.value(U(caminho)).toObject();
    c.insert(U(metodo), operacao);
    caminhos.insert(U(caminho), c);
}

// Paths are stored by their full text, with "/api" included, because the document's base path is
// "/".
QJsonObject Caminhos() {
    QJsonObject p;
    // The one operation published without the token requirement, through the final false.
    Incluir(p, "/api/server/status", "get",
            Operacao("Servidor", "retornar se o servidor está ativo", {},
                     {{"200", Resposta("servidor on-line", Ref("TStatus"))}}, false));

    // One POST per row of the table. The Cliente row becomes "/api/cliente" with an array of
    // TCliente, the Contador row "/api/contador" with a single TContador.
    for (const TDescricaoRotaCadastro& r : RotasCadastro()) {
        const QJsonObject esquema = r.Lista ? ListaDe(Ref(r.Modelo)) : Ref(r.Modelo);
        QJsonObject o = Operacao(r.Tag, r.Resumo,
                                 QJsonArray{QJsonObject{{"in", "body"},
                                                        {"name", U(r.NomeCorpo)},
                                                        {"description", U(r.DescricaoCorpo)},
                                                        {"required", true},
                                                        {"schema", esquema}}},
                                 {{"200", Resposta(r.Resposta200)}, {"500", Resposta(r.Resposta500, Mensagem())}});
        o.insert("consumes", QJsonArray{"application/json"});
        // The joined path is a temporary that lives until the end of this statement, which is long
        // enough because Incluir copies the text.
        Incluir(p, (QByteArray("/api") + r.Caminho).constData(), "post", o);
    }

    const QJsonObject fechamento = Ref("TResultadoFechamento");
    // Three failures share the closing result, so the integrator gets the sale, document and state
    // along with the message; the 400 and 500 answers have shapes of their own.
    QJsonObject venda = Operacao(
        "Venda", "Registra pagamentos externos e emite NFC-e somente online",
        QJsonArray{
            QJsonObject{{"in", "body"},
                        {"name", "venda"},
                        {"description", "Informe os pagamentos ja processados. O integrador controla os estornos."},
                        {"required", true},
                        {"schema", Ref("TVendaSwagger")}}},
        {{"200", Resposta("NFC-e autorizada ou resultado recuperado para o mesmo idvenda. nfce.xml em Base64",
                          Ref("TVendaSwagger"))},
         {"400", Resposta("Corpo JSON invalido", Ref("TErroMotor"))},
         {"409", Resposta("Pedido cancelado ou ja registrado e aguardando consulta", fechamento)},
         {"422", Resposta("Emissao recusada ou exige tratamento fiscal", fechamento)},
         {"502",
          Resposta("Falha fiscal ou de entrega. Use o idvenda na rota de cancelamento para retomar", fechamento)},
         {"500", Resposta("Dados recusados, conflito comercial ou falha ao registrar", Mensagem())}});
    venda.insert("consumes", QJsonArray{"application/json"});
    Incluir(p, "/api/venda", "post", venda);

    // Shared by both cancel routes, which differ only in how the sale is identified.
    const QJsonObject cancelamento{
        {"200", Resposta("Venda cancelada. Repetir para venda REST encerrada tambem retorna 200", Mensagem())},
        {"500", Resposta("Falha ou resultado fiscal ainda inconclusivo. Retome pelo mesmo identificador", Mensagem())}};
    // Two segments after "cancelar" identify the sale by terminal and coupon number; the single
    // segment of the next route is the order's own identifier. The number of segments is what
    // tells them apart.
    Incluir(
        p, "/api/venda/cancelar/{numeroecf}/{numeroccf}", "post",
        Operacao("Venda", "Cancela documento por terminal e CCF (rota de compatibilidade)",
                 QJsonArray{ParametroCaminho("numeroecf", "integer", "Numero do terminal. Use 0 para o terminal atual"),
                            ParametroCaminho("numeroccf", "integer", "CCF positivo gravado no cupom")},
                 cancelamento));
    Incluir(p, "/api/venda/cancelar/{AIdIntegracao}", "post",
            Operacao("Venda", "Cancela ou retoma o cancelamento do pedido REST pelo idvenda",
                     QJsonArray{ParametroCaminho("AIdIntegracao", "string", "idvenda enviado no POST /api/venda")},
                     cancelamento));

    // Shared by the two sale queries. Both describe a list, even the one that asks for a single
    // order.
    const QJsonObject consulta{
        {"200", Resposta("Lista de vendas. nfce.xml em Base64 quando disponivel", ListaDe(Ref("TVendaSwagger")))},
        {"404", Resposta("Venda não encontrada", Mensagem())},
        {"500", Resposta("Erros internos de busca", Mensagem())}};
    Incluir(p, "/api/venda/{IdPreVenda}", "get",
            Operacao("Venda", "Consulta a venda pelo idvenda enviado na emissao",
                     QJsonArray{ParametroCaminho("IdPreVenda", "string", "idvenda enviado no POST /api/venda")},
                     consulta));
    // Dates are declared as plain strings, not with the "date" format, because the path takes day,
    // month and year as eight characters without separators, while "date" means the ISO form.
    Incluir(
        p, "/api/venda/{DataInicial}/{DataFinal}", "get",
        Operacao("Venda", "Retornar dados de uma venda em um periodo",
                 QJsonArray{ParametroCaminho("DataInicial", "string", "Data inicial do período no formato ddmmyyyy"),
                            ParametroCaminho("DataFinal", "string", "Data final do período no formato ddmmyyyy")},
                 consulta));

    // The 200 answer is the XML text itself, so its schema is a string instead of a JSON object.
    QJsonObject xml = Operacao("Venda", "Consulta o XML fiscal gravado pela chave de acesso",
                               QJsonArray{ParametroCaminho("Chave", "string", "Chave de acesso do documento fiscal")},
                               {{"200", Resposta("Corpo XML com Content-Type application/xml", {{"type", "string"}})},
                                {"404", Resposta("XML nao encontrado", Mensagem())},
                                {"500", Resposta("Falha na consulta do XML", Mensagem())}});
    // Replaces the JSON-only list set by Operacao. JSON stays second because the 404 and 500
    // answers still carry a message object.
    xml.insert("produces", QJsonArray{"application/xml", "application/json"});
    Incluir(p, "/api/xml/{Chave}", "get", xml);

    // The body schema is the definition that mirrors LerPedidoDiaIntegrado; success and failure
    // both answer with a message object.
    QJsonObject abrir =
        Operacao("PDV", "efetua a abertura do dia no pdv",
                 QJsonArray{QJsonObject{{"in", "body"},
                                        {"name", "abertura"},
                                        {"description", "valor em reais, operador opcional e chave de repeticao"},
                                        {"required", true},
                                        {"schema", Ref("TEntradaAberturaDiaAPI")}}},
                 {{"200", Resposta("abertura efetuada", Mensagem())}, {"500", Resposta("Erros internos", Mensagem())}});
    abrir.insert("consumes", QJsonArray{"application/json"});
    Incluir(p, "/api/pdv/abrirdia", "post", abrir);
    // Takes no body: the empty parameter list leaves out "parameters", and no "consumes" is added.
    Incluir(p, "/api/pdv/fechardia", "post",
            Operacao("PDV", "Fecha o movimento financeiro do dia respeitando turnos e pendencias", {},
                     {{"200", Resposta("Fechamento efetuado", Mensagem())},
                      {"500", Resposta("Erros internos", Mensagem())}}));
    // The success text tells integrators that absent values come as null, which agrees with the
    // nullable properties of TStatusPDV.
    Incluir(
        p, "/api/pdv/status", "get",
        Operacao("PDV", "Retorna status atual do PDV", {},
                 {{"200", Resposta("Estado do dia, operador e venda selecionada. Ausencias sao representadas por null",
                                   Ref("TStatusPDV"))},
                  {"500", Resposta("Erros internos", Mensagem())}}));
    return p;
}

} // namespace

// Builds the whole document again on each call, so a caller that needs it often may want to keep
// the result. The "Bearer" scheme is declared as an API key in the Authorization header because
// Swagger 2.0 has no bearer type; the description therefore spells out the "Bearer <token>" form.
QJsonObject DocumentoSwagger() {
    return {
        {"swagger", "2.0"},
        {"info",
         QJsonObject{{"title", U("Integração PDV")},
                     {"version", "v1"},
                     {"description", U("Serviço local do PDV Kestro: cadastros, vendas integradas com NFC-e, dia e "
                                       "status do terminal. Toda rota, menos /api/server/status, exige o cabeçalho "
                                       "Authorization: Bearer <token de integração>.")}}},
        {"schemes", QJsonArray{"http", "https"}},
        {"basePath", "/"},
        {"securityDefinitions",
         QJsonObject{{"Bearer", QJsonObject{{"type", "apiKey"}, {"name", "Authorization"}, {"in", "header"}}}}},
        {"paths", Caminhos()},
        {"definitions", Definicoes()},
    };
}

} // namespace Kestro::PDV::IntegracaoWS
