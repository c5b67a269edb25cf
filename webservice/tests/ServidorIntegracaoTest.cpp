// The local web service over HTTP on loopback: the token, the nine uploads
// checked with isql, the answer forms, CORS, the body limit, compression,
// the published description, static files, the main-thread hand-off and the
// start and stop of the host.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTcpServer>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <future>
#include <thread>
#include <vector>

#include "testsupport/TesteUtil.h"
#include "webservice/tests/FixtureIntegracao.h"

using namespace Kestro;
using namespace Kestro::Teste;
using namespace Kestro::PDV::IntegracaoWS;

namespace {

// Compared byte for byte in several tests, so the order of the keys and the absence of blanks
// count.
const QByteArray JsonStatus = R"({"statuscode":200,"message":"servidor on-line"})";
const QByteArray Recusa401 = R"({"message":"Token de integracao ausente ou invalido"})";

// Runs the event loop of the calling thread, which here is the Qt main thread, until the condition
// holds or the time is up. Work handed over by the service's routes executes only while such a
// loop runs. Nothing is returned, so a caller must check the condition again afterwards to notice
// a time-out.
void ProcessarAte(const std::function<bool()>& pronto, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!pronto() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

class ServidorIntegracao : public FixtureIntegracao {};

} // namespace

TEST_F(ServidorIntegracao, StatusSemTokenEAsDemaisRotasSoComOToken) {
    Iniciar();
    // The last empty argument removes the Authorization header: the status route has to answer
    // without a token.
    const TRespostaCurl s = Enviar("GET", QStringLiteral("/api/server/status"), {}, {}, {});
    EXPECT_EQ(s.Status, 200);
    EXPECT_EQ(s.Corpo, JsonStatus);
    EXPECT_EQ(s.Cabecalhos.value("content-type"), QByteArray("application/json; charset=utf-8"));

    // The wrong token has the right length and differs only in its last character, and the short
    // one is a true prefix, so neither a comparison by prefix nor one by length would be enough.
    // The right token under another scheme is refused as well.
    const struct {
        const char* Caso;
        QByteArray Autorizacao;
    } Recusas[] = {
        {"sem cabecalho", {}},
        {"token errado", "Bearer token-de-teste-012345678X"},
        {"token mais curto", "Bearer token"},
        {"outro esquema", "Basic " + TokenTeste},
        {"sem token", "Bearer "},
    };
    for (const auto& r : Recusas) {
        // Built by hand because Enviar writes the "Bearer " prefix itself and could not send the
        // other schemes.
        TPedidoCurl p;
        p.Metodo = "POST";
        p.Url = UrlLocal(Porta(), QStringLiteral("/api/unidade"));
        p.Corpo = R"([{"unidade":"KG","descricao":"Quilo"}])";
        p.Cabecalhos << qMakePair(QByteArray("Content-Type"), QByteArray("application/json"));
        // For the first case the header is missing altogether, which is different from being
        // present and empty.
        if (!r.Autorizacao.isEmpty()) p.Cabecalhos << qMakePair(QByteArray("Authorization"), r.Autorizacao);
        const TRespostaCurl resposta = Requisitar(p);
        EXPECT_EQ(resposta.Status, 401) << r.Caso;
        // The body is the same for each cause, so the answer does not tell a caller what was wrong
        // with the credentials.
        EXPECT_EQ(resposta.Corpo, Recusa401) << r.Caso;
    }
    // Reading routes are guarded too, not just the uploads.
    EXPECT_EQ(Enviar("GET", QStringLiteral("/api/pdv/status"), {}, {}, {}).Status, 401);
    // Nothing was written, not even the flag.
    EXPECT_FALSE(Bloqueado());
    EXPECT_EQ(Consultar(QStringLiteral("select count(*) from TB_UNIDADE;")), QStringList({QStringLiteral("0")}));

    // The scheme's case does not matter.
    TPedidoCurl p;
    p.Metodo = "POST";
    p.Url = UrlLocal(Porta(), QStringLiteral("/api/unidade"));
    p.Corpo = R"([{"unidade":"KG","descricao":"Quilo"}])";
    p.Cabecalhos << qMakePair(QByteArray("Authorization"), "bearer " + TokenTeste)
                 << qMakePair(QByteArray("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(Requisitar(p).Status, 200);
    // The flag that was still false after the refusals is raised by the first upload that is let
    // in.
    EXPECT_TRUE(Bloqueado());
    // The log has the requests, never the token.
    std::lock_guard<std::mutex> trava(MutexLog);
    // A refused request is logged with its method, path and status, which gives the support staff
    // a trace of it.
    EXPECT_TRUE(Log.join(u'\n').contains(QStringLiteral("REST POST /api/unidade 401")));
    EXPECT_FALSE(Log.join(u'\n').contains(QString::fromLatin1(TokenTeste)));
}

TEST_F(ServidorIntegracao, UploadsGravamOQueOModeloTrazConferidoComIsql) {
    Iniciar();
    // DESCRICAO_NFCE and ATIVO are columns the uploaded model does not carry. The row exists
    // beforehand so that the case further down can show that an update leaves them alone.
    Sql(QStringLiteral("insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, DESCRICAO_NFCE, ATIVO) "
                       "values (4, 'VELHA', 'Cartao NFC-e', 'N')"));
    // The same for a product: the fuel and tax-unit columns set here must still hold their values
    // after product 20 is uploaded without them.
    Sql(QStringLiteral("insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, CPRODANP, GAS_PGLP, TRIB_GTIN, TRIB_UNID) "
                       "values (20, 'GAS', 210203001, 1.5, '7890000000017', 'KG')"));
    // The cases share one database and run in order, so later rows build on earlier ones. The
    // second company replaces the first, the DAV refers to products 20 and 21, and the "null" list
    // expects the two products left by the cases before it. Moving or removing a row changes what
    // the following ones must find.
    const struct {
        const char* Rota;
        // Some inputs are adjusted: "***" is cleaned to nothing and stored as null, a 29-digit crc
        // is cut to 20 and the unit CAIXA12 to CAIXA1. The id_empresa 9 is ignored and the company
        // stays row 1. Barcode entries with a blank code or a blank unit are dropped. An EAN of 15
        // characters is refused, not cut.
        const char* Corpo;
        int Status;
        // Empty for a success. Null means that the text comes from the database, so only the
        // "erro: " prefix is checked.
        const char* Resposta;
        // Runs after the request. For a refused batch it must find nothing: product 30 is valid,
        // but it shares the list with a product numbered 0 and may not stay behind.
        const char* Consulta;
        // The lines isql must return, in order; columns are joined with | in the SQL so that one
        // line is one row.
        QStringList Linhas;
    } Casos[] = {
        {"/api/empresa",
         R"({"cnpj":"12.345.678/0001-95","razao_social":"Loja d'Ana","crt":1,"uf":"SC"})",
         200,
         "",
         "select ID_EMPRESA || '|' || CNPJ || '|' || RAZAO_SOCIAL || '|' || CRT from TB_EMPRESA;",
         {"1|12345678000195|Loja d Ana|1"}},
        {"/api/empresa",
         R"({"razao_social":"Outra","id_empresa":9})",
         200,
         "",
         "select ID_EMPRESA || '|' || RAZAO_SOCIAL || '|' || coalesce(CNPJ, '<nulo>') from TB_EMPRESA;",
         {"1|Outra|<nulo>"}},
        {"/api/cliente",
         R"([{"id_cliente":5,"nome":"O'Brien & Filhos*","cpf_cnpj":"123.456.789-09","situacao":"***",
             "tipo_pessoa":"F","dt_alteracao":"2026-03-04T05:06:07"}])",
         200,
         "",
         "select ID_CLIENTE || '|' || NOME || '|' || CPF_CNPJ || '|' || coalesce(SITUACAO, '<nulo>') || '|' || "
         "TIPO_PESSOA || '|' || DT_ALTERACAO from TB_CLIENTE;",
         {"5|O Brien   Filhos|12345678909|<nulo>|F|2026-03-04 05:06:07.0000"}},
        // Control characters, line breaks included, become blanks.
        {"/api/cliente",
         R"([{"id_cliente":6,"nome":"Ana\r\nMaria\tSilva\u0001","endereco":"Rua A\nCasa\u2028B"}])",
         200,
         "",
         "select NOME || '|' || ENDERECO from TB_CLIENTE where ID_CLIENTE = 6;",
         {"Ana  Maria Silva|Rua A Casa B"}},
        {"/api/contador", R"({"nome":"Primeiro","uf":"SC"})", 200, "", "select count(*) from TB_CONTADOR;", {"1"}},
        {"/api/contador",
         R"({"nome":"Segundo","uf":"PR","crc":"12345678901234567890123456789"})",
         200,
         "",
         "select ID_CONTADOR || '|' || NOME || '|' || UF || '|' || CRC from TB_CONTADOR;",
         {"1|Segundo|PR|12345678901234567890"}},
        {"/api/finalizadora",
         R"([{"id_finalizadora":4,"tipo":3,"descricao":"CARTAO","id_pgto_nfce":3}])",
         200,
         "",
         "select DESCRICAO || '|' || DESCRICAO_NFCE || '|' || ATIVO || '|' || TIPO from TB_FINALIZADORA "
         "where ID_FINALIZADORA = 4;",
         {"CARTAO|Cartao NFC-e|N|3"}},
        {"/api/unidade", "[]", 200, "", "select count(*) from TB_UNIDADE;", {"0"}},
        {"/api/unidade",
         R"([{"unidade":"CAIXA12","descricao":"Caixa com 12"}])",
         200,
         "",
         "select UNIDADE || '|' || DESCRICAO from TB_UNIDADE;",
         {"CAIXA1|Caixa com 12"}},
        {"/api/produto", "[]", 200, "", "select count(*) from TB_PRODUTO;", {"1"}},
        {"/api/produto",
         R"([{"id_produto":20,"descricao":"GAS P13","vl_unitario":110,"eans":[
               {"ean":"  ","unidade":"UN"},{"ean":"7891234567895","unidade":" "},
               {"ean":" 7890000000024 ","unidade":" CX ","multiplicador":6}]},
             {"id_produto":21,"descricao":"AGUA"}])",
         200,
         "",
         "select p.ID_PRODUTO || '|' || p.DESCRICAO || '|' || p.UNIDADE || '|' || coalesce(p.CPRODANP, '-') || '|' || "
         "coalesce(p.GAS_PGLP, '-') || '|' || coalesce(p.TRIB_GTIN, '-') || '|' || p.ALIQ_IBSUF || '|' || "
         "p.ALIQ_IBSMUN || '|' || p.ALIQ_CBS || '|' || p.DT_VENC_PROMOCAO || '|' || "
         "coalesce(e.EAN || '/' || e.UNIDADE || '/' || e.MULTIPLICADOR, '-') "
         "from TB_PRODUTO p left join TB_PRODUTO_EAN e on e.ID_PRODUTO = p.ID_PRODUTO order by 1;",
         {"20|GAS P13|UN|210203001|1.5000|7890000000017|0.1000|0.0000|0.9000|1899-12-30|7890000000024/CX/6",
          "21|AGUA|UN|-|-|-|0.1000|0.0000|0.9000|1899-12-30|-"}},
        {"/api/produto",
         R"([{"id_produto":30,"descricao":"A"},{"id_produto":0,"descricao":"B"}])",
         500,
         R"({"message":"erro: Produto sem identificacao valida."})",
         "select count(*) from TB_PRODUTO where ID_PRODUTO >= 30;",
         {"0"}},
        {"/api/produto",
         R"([{"id_produto":31,"descricao":"A","eans":[{"ean":"789123456789012","unidade":"UN"}]}])",
         500,
         R"({"message":"erro: EAN excede 14 caracteres."})",
         "select count(*) from TB_PRODUTO where ID_PRODUTO >= 30;",
         {"0"}},
        {"/api/produto",
         "null",
         500,
         R"({"message":"erro: Lista de produtos nao informada."})",
         "select count(*) from TB_PRODUTO;",
         {"2"}},
        {"/api/dav",
         R"({"id_dav":10,"dt_cadastro":"2026-03-04T10:00:00","vl_total":30,"itens":[
               {"id_item":1,"id_produto":20,"quantidade":1,"vl_unitario":10},
               {"id_item":2,"id_produto":20,"quantidade":1,"vl_unitario":10},
               {"id_item":3,"id_produto":21,"quantidade":1,"vl_unitario":10}]})",
         200,
         "",
         "select d.SITUACAO || '|' || d.IMPRESSO || '|' || d.DT_CADASTRO || '|' || count(i.ID_ITEM) from TB_DAV d "
         "join TB_DAV_ITEM i on i.ID_DAV = d.ID_DAV where d.ID_DAV = 10 group by d.SITUACAO, d.IMPRESSO, "
         "d.DT_CADASTRO;",
         {"A|N|2026-03-04 10:00:00.0000|3"}},
        {"/api/dav",
         R"({"id_dav":11,"situacao":"Z","itens":[{"id_item":1,"id_produto":20}]})",
         500,
         nullptr,
         "select count(*) from TB_DAV where ID_DAV = 11;",
         {"0"}},
        {"/api/dav",
         R"({"id_dav":12,"itens":[{"id_item":1,"id_produto":20,"aliquota_tipo":123}]})",
         500,
         nullptr,
         "select count(*) from TB_DAV where ID_DAV = 12;",
         {"0"}},
        {"/api/prevenda",
         R"({"id_prevenda":4,"situacao":"L","dt_cadastro":"2026-03-04T10:00:00","itens":[
               {"id_item":1,"id_produto":20,"quantidade":2},{"id_item":2,"id_produto":21,"quantidade":1,"cancelado":"S"}]})",
         200,
         "",
         "select p.SITUACAO || '|' || i.ID_ITEM || '|' || i.QUANTIDADE || '|' || coalesce(i.CANCELADO, '<nulo>') "
         "from TB_PREVENDA p join TB_PREVENDA_ITEM i on i.ID_PREVENDA = p.ID_PREVENDA order by i.ID_ITEM;",
         {"L|1|2.0000|<nulo>", "L|2|1.0000|S"}},
    };
    for (const auto& c : Casos) {
        SCOPED_TRACE(std::string(c.Rota) + " " + c.Corpo);
        // Lowered before each case, otherwise the flag left by the previous one would satisfy the
        // check at the end.
        Cfg().Integracao().SetBloqueioComandos(false);
        const TRespostaCurl r = Post(QString::fromLatin1(c.Rota), QByteArray(c.Corpo));
        EXPECT_EQ(r.Status, c.Status) << r.Corpo.constData();
        if (c.Status == 200) {
            EXPECT_EQ(r.LinhaStatus, QByteArray("HTTP/1.1 200 OK"));
            // A successful upload answers with an empty body, not with an empty JSON object.
            EXPECT_TRUE(r.Corpo.isEmpty()) << r.Corpo.constData();
        } else {
            EXPECT_EQ(r.Cabecalhos.value("content-type"), QByteArray("application/json; charset=utf-8"));
            if (c.Resposta)
                EXPECT_EQ(r.Corpo, QByteArray(c.Resposta));
            else
                EXPECT_TRUE(
                    ObjetoDe(r.Corpo).value(QStringLiteral("message")).toString().startsWith(QStringLiteral("erro: ")))
                    << r.Corpo.constData();
        }
        // Parsed, so the terminal is marked as driven by the integration, failed or not.
        EXPECT_TRUE(Bloqueado());
        // Reads through isql, outside the service's own database code, so a value both written and
        // read wrongly by that code would still be seen.
        EXPECT_EQ(Consultar(QString::fromUtf8(c.Consulta)), c.Linhas);
    }
}

TEST_F(ServidorIntegracao, CorpoQueNaoSeLeNaoMarcaOTerminal) {
    Iniciar();
    // Each body fails before a model exists: by its content type, by its syntax, by its outer
    // shape or by the type of one field. The outer shape is fixed by the route, a list for
    // customers and a single object for the company.
    const struct {
        const char* Rota;
        QByteArray Tipo;
        QByteArray Corpo;
        const char* Mensagem;
    } Casos[] = {
        {"/api/cliente", "text/plain", "[]", R"(erro: Body ContentType "text/plain" not supported)"},
        {"/api/cliente", "application/json", "", "erro: Body is not a valid JSON (the body is empty)"},
        {"/api/cliente", "application/json", R"({"id_cliente":1})",
         "erro: Body is not a valid JSON Array - Expected array got object"},
        {"/api/empresa", "application/json", "[]", "erro: Body is not a valid JSON Object - Expected object got array"},
        {"/api/produto", "application/json", R"([{"id_produto":"sete"}])",
         "erro: Valor de \"id_produto\" deve ser um numero inteiro"},
        // No type, no reader.
        {"/api/unidade", "", "[]", R"(erro: Body ContentType "" not supported)"},
        // A lone surrogate names no character: refused as bad UTF-8 is, and not echoed.
        {"/api/cliente", "application/json", R"([{"id_cliente":3,"nome":"A\ud800"}])",
         "erro: Body is not a valid JSON: invalid UTF8 string (posicao 26)"},
        {"/api/cliente", "application/json", R"([{"id_cliente":3,"nome":"\\ud800\udc00\ud800"}])",
         "erro: Body is not a valid JSON: invalid UTF8 string (posicao 32)"},
        {"/api/cliente", "application/json", "[{\"id_cliente\":3,\"nome\":\"A\xed\xa0\x80\"}]",
         "erro: Body is not a valid JSON: invalid UTF8 string (posicao 26)"},
    };
    for (const auto& c : Casos) {
        SCOPED_TRACE(c.Mensagem);
        // An empty type leaves the Content-Type header out, and the message then shows an empty
        // name between the quotes.
        const TRespostaCurl r = Enviar("POST", QString::fromLatin1(c.Rota), c.Corpo, c.Tipo);
        EXPECT_EQ(r.Status, 500);
        EXPECT_EQ(ObjetoDe(r.Corpo).value(QStringLiteral("message")).toString(), QString::fromUtf8(c.Mensagem));
        // The terminal is marked only after the body has been read into its model. Here that never
        // happens, in contrast to the refusals of the previous test, which failed later.
        EXPECT_FALSE(Bloqueado());
    }
    // The end of this message is the parser's own wording, so only the fixed beginning is
    // compared.
    const TRespostaCurl r = Enviar("POST", QStringLiteral("/api/cliente"), "[", "application/json");
    EXPECT_TRUE(ObjetoDe(r.Corpo)
                    .value(QStringLiteral("message"))
                    .toString()
                    .startsWith(QStringLiteral("erro: Body is not a valid JSON: ")));
    // A pair of surrogates is one character (not one WIN1252 holds).
    EXPECT_FALSE(ObjetoDe(Post(QStringLiteral("/api/cliente"), R"([{"id_cliente":3,"nome":"\ud83d\ude00"}])").Corpo)
                     .value(QStringLiteral("message"))
                     .toString()
                     .contains(QStringLiteral("invalid UTF8")));
}

TEST_F(ServidorIntegracao, FormasDasRespostasCORSLimiteECompressao) {
    Iniciar();
    // A route that does not exist gets the host's form of error, with "classname", and not the
    // "erro: " form of the uploads.
    const TRespostaCurl nada = Get(QStringLiteral("/api/nada"));
    EXPECT_EQ(nada.Status, 404);
    EXPECT_EQ(nada.LinhaStatus, QByteArray("HTTP/1.1 404 Not Found"));
    EXPECT_EQ(nada.Corpo, QByteArray(R"({"classname":"","message":"Not Found"})"));
    // The CORS header is present on errors as well; without it a browser would hide the 404 from
    // the page's script.
    EXPECT_EQ(nada.Cabecalhos.value("access-control-allow-origin"), QByteArray("*"));

    // A preflight from any page, no token needed.
    TPedidoCurl preflight;
    // Browsers send the preflight without the Authorization header, so asking for a token here
    // would block each upload made from a page.
    preflight.Metodo = "OPTIONS";
    preflight.Url = UrlLocal(Porta(), QStringLiteral("/api/produto"));
    preflight.Cabecalhos << qMakePair(QByteArray("Origin"), QByteArray("http://outra.pagina"))
                         << qMakePair(QByteArray("Access-Control-Request-Method"), QByteArray("POST"));
    const TRespostaCurl p = Requisitar(preflight);
    EXPECT_EQ(p.Status, 200);
    EXPECT_EQ(p.Cabecalhos.value("access-control-allow-origin"), QByteArray("*"));
    EXPECT_EQ(p.Cabecalhos.value("access-control-allow-methods"), QByteArray("POST,GET,OPTIONS,PUT,DELETE,PATCH"));
    // The list has to contain "authorization", or a browser would not let a page send the token.
    EXPECT_EQ(p.Cabecalhos.value("access-control-allow-headers"),
              QByteArray("Content-Type, Accept, jwtusername, jwtpassword, authentication, authorization, x-socket-id"));
    EXPECT_EQ(p.Cabecalhos.value("access-control-max-age"), QByteArray("60"));
    EXPECT_EQ(p.Cabecalhos.value("access-control-allow-credentials"), QByteArray("true"));

    // 5 MiB is the limit.
    QByteArray grande = "[" + QByteArray(5242880 - 2, ' ') + "]";
    EXPECT_EQ(Post(QStringLiteral("/api/unidade"), grande).Status, 200);
    // One more blank inside the brackets gives 5242881 bytes of still valid JSON, so the 413 can
    // only come from the limit.
    grande.insert(1, ' ');
    const TRespostaCurl excesso = Post(QStringLiteral("/api/unidade"), grande);
    EXPECT_EQ(excesso.Status, 413);
    EXPECT_EQ(excesso.Corpo, QByteArray(R"({"classname":"","message":"Payload Too Large"})"));

    // Over 1024 bytes an answer is compressed for a client that accepts it.
    TPedidoCurl doc;
    // Asked without a token: the description is public, like the status route.
    doc.Url = UrlLocal(Porta(), QStringLiteral("/api/swagger.json"));
    const TRespostaCurl plano = Requisitar(doc);
    // If the description were shorter than the threshold, the compression checks below would prove
    // nothing, so the test stops here.
    ASSERT_GT(plano.Corpo.size(), 1024);
    EXPECT_FALSE(plano.Cabecalhos.contains("content-encoding"));
    doc.Cabecalhos << qMakePair(QByteArray("Accept-Encoding"), QByteArray("gzip, deflate"));
    const TRespostaCurl comprimido = Requisitar(doc);
    EXPECT_EQ(comprimido.Cabecalhos.value("content-encoding"), QByteArray("gzip"));
    EXPECT_LT(comprimido.Corpo.size(), plano.Corpo.size());
    EXPECT_EQ(Descomprimir(comprimido.Corpo), plano.Corpo);
    // A quality of 0 means that the client refuses gzip; looking for the word alone in the header
    // would compress by mistake.
    doc.Cabecalhos = {qMakePair(QByteArray("Accept-Encoding"), QByteArray("gzip;q=0"))};
    EXPECT_FALSE(Requisitar(doc).Cabecalhos.contains("content-encoding"));
    TPedidoCurl status;
    status.Url = UrlLocal(Porta(), QStringLiteral("/api/server/status"));
    status.Cabecalhos << qMakePair(QByteArray("Accept-Encoding"), QByteArray("gzip"));
    const TRespostaCurl pequeno = Requisitar(status);
    // The client accepts gzip, but the answer is below the threshold and goes out plain.
    EXPECT_FALSE(pequeno.Cabecalhos.contains("content-encoding"));
    EXPECT_EQ(pequeno.Corpo, JsonStatus);
}

TEST_F(ServidorIntegracao, DescricaoPublicadaTemAsRotasComSuasRespostas) {
    Iniciar();
    const TRespostaCurl r = Get(QStringLiteral("/api/swagger.json"));
    ASSERT_EQ(r.Status, 200);
    const QJsonObject doc = ObjetoDe(r.Corpo);
    EXPECT_EQ(doc.value(QStringLiteral("swagger")).toString(), QStringLiteral("2.0"));
    EXPECT_EQ(doc.value(QStringLiteral("info")).toObject().value(QStringLiteral("title")).toString(),
              QStringLiteral("Integração PDV"));
    EXPECT_EQ(doc.value(QStringLiteral("info")).toObject().value(QStringLiteral("version")).toString(),
              QStringLiteral("v1"));
    // This table is the expected contract, written out in full: a route added to the service, or a
    // text changed in its description, needs the same change here.
    const struct {
        const char* Caminho;
        const char* Metodo;
        const char* Tag;
        const char* Resumo;
        // Kept in any order, since both sides are sorted before the comparison.
        QStringList Respostas; // "code=description"
    } Rotas[] = {
        {"/api/server/status", "get", "Servidor", "retornar se o servidor está ativo", {"200=servidor on-line"}},
        {"/api/cliente",
         "post",
         "Clientes",
         "Atualização de Clientes",
         {"200=Clientes atualizados", "500=Erros ao atualizar clientes"}},
        {"/api/contador",
         "post",
         "Contador",
         "Atualização do Contador",
         {"200=Contador atualizado", "500=Erros ao atualizar contador"}},
        {"/api/empresa",
         "post",
         "Empresa",
         "Atualização da Empresa",
         {"200=Empresa cadastrada ou atualizada", "500=Erros durante a gravação das informações"}},
        {"/api/finalizadora",
         "post",
         "Finalizadoras",
         "Atualização de Finalizadoras",
         {"200=Finalizadoras atualizadas", "500=Erros ao atualizar Finalizadoras"}},
        {"/api/unidade",
         "post",
         "Unidades",
         "Atualização de Unidades",
         {"200=Unidades atualizadas", "500=Erros ao atualizar Unidades"}},
        {"/api/usuario",
         "post",
         "Usuarios",
         "Atualização de Usuarios",
         {"200=Usuarios atualizados", "500=Erros ao atualizar Usuarios"}},
        {"/api/produto",
         "post",
         "Produtos",
         "Atualização de Produtos",
         {"200=Produtos atualizadas", "500=Erros ao atualizar Produtos"}},
        {"/api/dav",
         "post",
         "DAV",
         "Cadastro de Pedidos ou Orçamentos",
         {"200=DAV Cadastrado", "500=Erros ao cadastrar DAV"}},
        {"/api/prevenda",
         "post",
         "Pre-Venda",
         "Cadastrar nova pre-venda",
         {"200=Pre-Venda cadastrada", "500=Erros ao cadastrar a pre-venda"}},
        {"/api/venda",
         "post",
         "Venda",
         "Registra pagamentos externos e emite NFC-e somente online",
         {"200=NFC-e autorizada ou resultado recuperado para o mesmo idvenda. nfce.xml em Base64",
          "400=Corpo JSON invalido", "409=Pedido cancelado ou ja registrado e aguardando consulta",
          "422=Emissao recusada ou exige tratamento fiscal",
          "502=Falha fiscal ou de entrega. Use o idvenda na rota de cancelamento para retomar",
          "500=Dados recusados, conflito comercial ou falha ao registrar"}},
        {"/api/venda/cancelar/{numeroecf}/{numeroccf}",
         "post",
         "Venda",
         "Cancela documento por terminal e CCF (rota de compatibilidade)",
         {"200=Venda cancelada. Repetir para venda REST encerrada tambem retorna 200",
          "500=Falha ou resultado fiscal ainda inconclusivo. Retome pelo mesmo identificador"}},
        {"/api/venda/cancelar/{AIdIntegracao}",
         "post",
         "Venda",
         "Cancela ou retoma o cancelamento do pedido REST pelo idvenda",
         {"200=Venda cancelada. Repetir para venda REST encerrada tambem retorna 200",
          "500=Falha ou resultado fiscal ainda inconclusivo. Retome pelo mesmo identificador"}},
        {"/api/venda/{IdPreVenda}",
         "get",
         "Venda",
         "Consulta a venda pelo idvenda enviado na emissao",
         {"200=Lista de vendas. nfce.xml em Base64 quando disponivel", "404=Venda não encontrada",
          "500=Erros internos de busca"}},
        {"/api/venda/{DataInicial}/{DataFinal}",
         "get",
         "Venda",
         "Retornar dados de uma venda em um periodo",
         {"200=Lista de vendas. nfce.xml em Base64 quando disponivel", "404=Venda não encontrada",
          "500=Erros internos de busca"}},
        {"/api/xml/{Chave}",
         "get",
         "Venda",
         "Consulta o XML fiscal gravado pela chave de acesso",
         {"200=Corpo XML com Content-Type application/xml", "404=XML nao encontrado", "500=Falha na consulta do XML"}},
        {"/api/pdv/abrirdia",
         "post",
         "PDV",
         "efetua a abertura do dia no pdv",
         {"200=abertura efetuada", "500=Erros internos"}},
        {"/api/pdv/fechardia",
         "post",
         "PDV",
         "Fecha o movimento financeiro do dia respeitando turnos e pendencias",
         {"200=Fechamento efetuado", "500=Erros internos"}},
        {"/api/pdv/status",
         "get",
         "PDV",
         "Retorna status atual do PDV",
         {"200=Estado do dia, operador e venda selecionada. Ausencias sao representadas por null",
          "500=Erros internos"}},
    };
    const QJsonObject caminhos = doc.value(QStringLiteral("paths")).toObject();
    // The loop below finds missing routes; this count finds published ones that the table does not
    // know.
    EXPECT_EQ(caminhos.size(), int(std::size(Rotas)));
    for (const auto& rota : Rotas) {
        SCOPED_TRACE(rota.Caminho);
        const QJsonObject op =
            caminhos.value(QString::fromUtf8(rota.Caminho)).toObject().value(QLatin1String(rota.Metodo)).toObject();
        // Stops when the path or the method is absent, because the remaining checks would only
        // report empty values.
        ASSERT_FALSE(op.isEmpty());
        EXPECT_EQ(op.value(QStringLiteral("tags")).toArray(), QJsonArray({QString::fromUtf8(rota.Tag)}));
        EXPECT_EQ(op.value(QStringLiteral("summary")).toString(), QString::fromUtf8(rota.Resumo));
        QStringList respostas;
        const QJsonObject rs = op.value(QStringLiteral("responses")).toObject();
        // Rebuilds the table's "code=description" form from the JSON, so one comparison covers
        // missing codes, surplus codes and changed texts together.
        for (auto i = rs.begin(); i != rs.end(); ++i)
            respostas << i.key() + u'=' + i.value().toObject().value(QStringLiteral("description")).toString();
        QStringList esperadas = rota.Respostas;
        // The JSON object iterates by key, while the table may list 502 before 500, as it does for
        // /api/venda.
        esperadas.sort();
        respostas.sort();
        EXPECT_EQ(respostas, esperadas);
    }
    // The upload's body parameter and its error schema.
    const QJsonObject produto =
        caminhos.value(QStringLiteral("/api/produto")).toObject().value(QStringLiteral("post")).toObject();
    // An upload takes its data from the first parameter; for products its schema must be a list.
    const QJsonObject corpo = produto.value(QStringLiteral("parameters")).toArray().first().toObject();
    EXPECT_EQ(corpo.value(QStringLiteral("name")).toString(), QStringLiteral("Produtos"));
    EXPECT_EQ(corpo.value(QStringLiteral("description")).toString(),
              QStringLiteral("Lista de Produtos para atualizar ou cadastrar"));
    EXPECT_EQ(corpo.value(QStringLiteral("schema")).toObject().value(QStringLiteral("type")).toString(),
              QStringLiteral("array"));
    // QJsonObject keeps its keys in alphabetical order, so the compact text is stable and the
    // whole schema can be compared as one string.
    EXPECT_EQ(QJsonDocument(produto.value(QStringLiteral("responses"))
                                .toObject()
                                .value(QStringLiteral("500"))
                                .toObject()
                                .value(QStringLiteral("schema"))
                                .toObject())
                  .toJson(QJsonDocument::Compact),
              QByteArray(R"({"properties":{"message":{"type":"string"}},"required":["message"],"type":"object"})"));
    // The model's field descriptions are published as well; one field with an accented text stands
    // for the rest.
    const QJsonObject modelo =
        doc.value(QStringLiteral("definitions")).toObject().value(QStringLiteral("TProduto")).toObject();
    EXPECT_EQ(modelo.value(QStringLiteral("properties"))
                  .toObject()
                  .value(QStringLiteral("balanca"))
                  .toObject()
                  .value(QStringLiteral("description"))
                  .toString(),
              QStringLiteral("Produto de Balança? (S Sim ou N Não)"));
}

TEST_F(ServidorIntegracao, ArquivosEstaticosDaPastaWwwSemSairDela) {
    // The files are put in place before the service starts.
    QDir(Config.Pasta).mkpath(QStringLiteral("www/css"));
    GravarTexto(Config.Pasta + QStringLiteral("/www/index.html"), QStringLiteral("<html>PDV</html>"));
    GravarTexto(Config.Pasta + QStringLiteral("/www/css/grande.css"), QString(4000, u'a'));
    // Lies in the application folder, one level above www, where a path with a single step upwards
    // would reach it.
    GravarTexto(Config.Pasta + QStringLiteral("/segredo.txt"), QStringLiteral("nao pode sair"));
    Iniciar();
    // Both prefixes lead to the same folder, and a path that ends in a slash is answered with
    // index.html.
    for (const char* caminho : {"/static/", "/doc/", "/doc/index.html"}) {
        const TRespostaCurl r = Get(QString::fromLatin1(caminho));
        EXPECT_EQ(r.Status, 200) << caminho;
        EXPECT_EQ(r.Corpo, QByteArray("<html>PDV</html>")) << caminho;
    }
    // The step upwards is tried plain, with encoded dots, from inside a subfolder and with an
    // encoded slash. The last two matter because a check made before decoding, or one that looks
    // only at the start of the path, would miss them.
    for (const char* caminho :
         {"/doc/../segredo.txt", "/doc/%2e%2e/segredo.txt", "/static/css/../../segredo.txt", "/doc/..%2fsegredo.txt"}) {
        const TRespostaCurl r = Get(QString::fromLatin1(caminho));
        // The answer is 404 and not a refusal, so it does not reveal that the file exists.
        EXPECT_EQ(r.Status, 404) << caminho;
        EXPECT_FALSE(r.Corpo.contains("nao pode sair")) << caminho;
    }
    TPedidoCurl css;
    css.Url = UrlLocal(Porta(), QStringLiteral("/static/css/grande.css"));
    css.Cabecalhos << qMakePair(QByteArray("Accept-Encoding"), QByteArray("gzip"));
    const TRespostaCurl r = Requisitar(css);
    // Static files follow the same compression rule as the API: 4000 bytes are over the threshold
    // of 1024.
    EXPECT_EQ(r.Cabecalhos.value("content-encoding"), QByteArray("gzip"));
    EXPECT_EQ(Descomprimir(r.Corpo), QByteArray(4000, 'a'));
}

TEST_F(ServidorIntegracao, RotasDeVendaSemAcaoRespondem501EComAcaoMarcamOTerminal) {
    Iniciar();
    // The base fixture leaves the sale actions of the dependencies unset. The routes still exist
    // and are published, but answer 501 instead of calling an empty function.
    const TRespostaCurl venda = Post(QStringLiteral("/api/venda"), "{}");
    EXPECT_EQ(venda.Status, 501);
    EXPECT_EQ(venda.Corpo, QByteArray(R"({"message":"Venda integrada indisponivel nesta versao"})"));
    EXPECT_EQ(Post(QStringLiteral("/api/venda/cancelar/1/2"), {}).Status, 501);
    EXPECT_EQ(Get(QStringLiteral("/api/xml/4226")).Status, 501);
    // A route without an action does nothing to the terminal, so it must not mark it either.
    EXPECT_FALSE(Bloqueado());
}

namespace {

// A status route that waits for the main thread, as the program's does.
class ServidorIntegracaoThread : public FixtureIntegracao {
protected:
    // Counts the hand-offs that really ran, so a test can tell a request that was admitted from
    // one whose work was executed.
    std::atomic<int> Executadas{0};
    TDependenciasWebservice Dependencias() override {
        // Starts from the base dependencies and adds a single action. Iniciar calls the virtual
        // function, so the service gets this version without any other change.
        TDependenciasWebservice d = FixtureIntegracao::Dependencias();
        d.Venda.GetStatusPDV = [this](const TRequisicaoHTTP&, TPassagemThreadPrincipal& passagem) {
            bool principal = false;
            // Blocks the service's thread until the work has run on the main thread, which is why
            // the lambda may write to the local variable by reference and the answer below can
            // read it.
            passagem.Executar([&] {
                principal = QThread::currentThread() == QCoreApplication::instance()->thread();
                ++Executadas;
            });
            return TRespostaHTTP::Json(200, QJsonObject{{QStringLiteral("principal"), principal}});
        };
        return d;
    }
    std::future<TRespostaCurl> Assincrono(const QString& caminho) {
        // Read here and copied, so that the new thread never touches Servico, which the test may
        // be stopping at that moment.
        const int porta = Porta();
        // The explicit policy forces a thread of its own. A deferred call would start only at
        // get(), on the main thread, and wait there for the very thread it occupies.
        return std::async(std::launch::async, [porta, caminho] {
            TPedidoCurl p;
            p.Url = UrlLocal(porta, caminho);
            p.Cabecalhos << qMakePair(QByteArray("Authorization"), "Bearer " + TokenTeste);
            return Requisitar(p);
        });
    }
    // Every place for the main thread (this one, busy) taken by a status call.
    std::vector<std::future<TRespostaCurl>> OcuparVagas() {
        std::vector<std::future<TRespostaCurl>> esperando;
        // One request for each place of the limit; with the main thread busy, none of them can
        // finish and give its place back.
        for (int i = 0; i < LimiteEsperaThreadPrincipal; ++i)
            esperando.push_back(Assincrono(QStringLiteral("/api/pdv/status")));
        QElapsedTimer t;
        t.start();
        // Sleeps without processing events on purpose: an event loop here would run the hand-offs
        // and empty the places again.
        while (Servico->Passagem().Aguardando() < LimiteEsperaThreadPrincipal && t.elapsed() < 10000)
            QThread::msleep(5);
        // The futures must be kept by the caller. The destructor of a future from std::async waits
        // for its thread, so dropping them here would block the main thread that those requests
        // need.
        return esperando;
    }
};

} // namespace

TEST_F(ServidorIntegracaoThread, StatusRespondeComAThreadPrincipalOcupadaEOPararNaoTrava) {
    Iniciar();
    // The main thread (this one) is busy: the waiting routes reach their bound.
    std::vector<std::future<TRespostaCurl>> esperando = OcuparVagas();
    // OcuparVagas gives up after ten seconds without an error, so the state is confirmed before
    // anything relies on it.
    ASSERT_EQ(Servico->Passagem().Aguardando(), LimiteEsperaThreadPrincipal);
    QElapsedTimer t;
    // One more waits for a place, blocked, then is refused with when to retry;
    // the routes that never touch the main thread still answer.
    t.restart();
    const TRespostaCurl ocupado = Get(QStringLiteral("/api/pdv/status"));
    EXPECT_EQ(ocupado.Status, 503);
    EXPECT_EQ(ObjetoDe(ocupado.Corpo).value(QStringLiteral("message")).toString(),
              QStringLiteral("Servico de integracao ocupado: aguarde a conclusao das requisicoes em andamento"));
    // The refusal tells the client in seconds when to try again; the next test obeys that number.
    EXPECT_EQ(ocupado.Cabecalhos.value("retry-after"), QByteArray::number(SegundosNovaTentativa));
    // The request must first have waited for a place. The 100 ms are slack for the difference
    // between the two clocks.
    EXPECT_GE(t.elapsed(), EsperaVagaThreadPrincipal * 1000 - 100);
    // A burst of refusals leaves one log line.
    std::vector<std::future<TRespostaCurl>> recusadas;
    for (int i = 0; i < 3; ++i)
        recusadas.push_back(Assincrono(QStringLiteral("/api/pdv/status")));
    for (auto& f : recusadas)
        EXPECT_EQ(f.get().Status, 503);
    {
        std::lock_guard<std::mutex> trava(MutexLog);
        // With the refusal above, four requests have been answered 503, and the log still holds a
        // single line for them.
        EXPECT_EQ(Log.filter(QStringLiteral(" 503")).size(), 1) << Log.join(u'\n').toStdString();
    }
    EXPECT_EQ(Enviar("GET", QStringLiteral("/api/server/status"), {}, {}, {}).Corpo, JsonStatus);
    // An upload does not need the main thread, so it completes while that thread is blocked in
    // this very call.
    EXPECT_EQ(Post(QStringLiteral("/api/unidade"), R"([{"unidade":"UN"}])").Status, 200);
    // No event loop has run since the requests were sent, so none of the waiting work can have
    // started.
    EXPECT_EQ(Executadas, 0);

    // The main thread free again: each runs there.
    ProcessarAte([&] { return Executadas == LimiteEsperaThreadPrincipal; });
    for (auto& f : esperando) {
        const TRespostaCurl r = f.get();
        EXPECT_EQ(r.Status, 200);
        EXPECT_EQ(r.Corpo, QByteArray(R"({"principal":true})"));
    }
    EXPECT_TRUE(Bloqueado());

    // Stopping while requests wait for the main thread: they are released, nothing runs, no deadlock.
    std::vector<std::future<TRespostaCurl>> soltos;
    for (int i = 0; i < 3; ++i)
        soltos.push_back(Assincrono(QStringLiteral("/api/pdv/status")));
    t.restart();
    // Sleeps without events again, so that the three requests are still waiting when the stop
    // begins.
    while (Servico->Passagem().Aguardando() < 3 && t.elapsed() < 10000)
        QThread::msleep(5);
    ASSERT_EQ(Servico->Passagem().Aguardando(), 3);
    t.restart();
    // Called on the main thread, the one the three requests are waiting for. Parar therefore has
    // to release them itself; waiting for them to finish normally would never end.
    Servico->Parar();
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_FALSE(Servico->Ativo());
    for (auto& f : soltos) {
        const TRespostaCurl r = f.get();
        EXPECT_EQ(r.Status, 503);
        // The message differs from that of a busy service, so a client can tell a shutdown from a
        // queue.
        EXPECT_EQ(ObjetoDe(r.Corpo).value(QStringLiteral("message")).toString(),
                  QStringLiteral("Servico de integracao em encerramento"));
    }
    // Gives any hand-off left in the event queue a chance to run. The count must not move: the
    // callers have already been answered, and their local variables no longer exist.
    QCoreApplication::processEvents();
    EXPECT_EQ(Executadas, LimiteEsperaThreadPrincipal);
    // Nothing listens any more.
    EXPECT_FALSE(Get(QStringLiteral("/api/server/status")).Erro.isEmpty());
}

// A client that obeys the busy refusal: it waits Retry-After and sends the
// same request again on the same client; the refusal closed its connection
// (the host would have let it go idle meanwhile), so the request goes on a
// new one and is served.
TEST_F(ServidorIntegracaoThread, RecusaPorOcupacaoFechaAConexaoEORepetidoNoPrazoEhAtendido) {
    Iniciar();
    std::vector<std::future<TRespostaCurl>> esperando = OcuparVagas();
    ASSERT_EQ(Servico->Passagem().Aguardando(), LimiteEsperaThreadPrincipal);
    const TCabecalhosHTTP token{{"Authorization", "Bearer " + TokenTeste}};
    // A raw connection instead of curl, because the test needs to see what happens to this one
    // connection across two requests.
    TConexaoKeepAlive cliente(Porta());
    const TRespostaHTTPBruta ocupado = cliente.Enviar("GET", "/api/pdv/status", {}, token);
    ASSERT_EQ(ocupado.Status, 503);
    EXPECT_EQ(ocupado.Cabecalhos.value("connection"), QByteArray("close"));
    // A missing or unreadable header converts to 0, which the next line rejects.
    const int espera = ocupado.Cabecalhos.value("retry-after").toInt();
    ASSERT_GT(espera, 0);
    // Runs the waiting work and so frees the places before the retry; otherwise the second attempt
    // would be refused like the first.
    ProcessarAte([&] { return Executadas == LimiteEsperaThreadPrincipal; });
    for (auto& f : esperando)
        EXPECT_EQ(f.get().Status, 200);

    // Waits the announced seconds in full, plus 50 ms, as an obedient client would.
    QThread::msleep(espera * 1000 + 50);
    // Sent from another thread because the route needs the main thread. Calling it directly here
    // would block the loop that has to serve it.
    auto repetido = std::async(std::launch::async, [&] { return cliente.Enviar("GET", "/api/pdv/status", {}, token); });
    // A wait of zero only asks for the state, which leaves this thread free to process events
    // between the questions.
    while (repetido.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const TRespostaHTTPBruta r = repetido.get();
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(r.Corpo, QByteArray(R"({"principal":true})"));
}

// A kept-alive connection answers request after request at once: the
// answer's header and body leave without waiting for the client's delayed
// acknowledgement (40 ms a request before); left idle, it is let go soon.
TEST_F(ServidorIntegracao, ConexaoMantidaRespondeSemEsperaEOciosaEFechada) {
    Iniciar();
    TConexaoKeepAlive c(Porta());
    ASSERT_TRUE(c.Conectada());
    QElapsedTimer t;
    t.start();
    // All hundred requests use the same connection, so a delay that occurs once per answer adds up
    // and becomes visible.
    for (int i = 0; i < 100; ++i) {
        QByteArray corpo;
        ASSERT_EQ(c.Get("/api/server/status", &corpo), 200) << i;
        ASSERT_EQ(corpo, JsonStatus) << i;
    }
    EXPECT_LT(t.elapsed(), 2000); // a stall per request would take 4 s
    // The polled probe leaves no line per poll in the log; other requests do.
    EXPECT_EQ(c.Get("/api/nada"), 404);
    // The service's callback appends to Log while the test reads it, so counting needs the same
    // mutex.
    const auto linhas = [&](const QString& texto) {
        std::lock_guard<std::mutex> trava(MutexLog);
        return Log.filter(texto).size();
    };
    ProcessarAte([&] { return linhas(QStringLiteral("REST GET /api/nada 404")) > 0; }); // logged after the answer
    EXPECT_EQ(linhas(QStringLiteral("REST GET /api/nada 404")), 1);
    EXPECT_EQ(linhas(QStringLiteral("/api/server/status")), 0);
    t.restart();
    // The wait allows five seconds beyond the service's own limit, and the line below makes sure
    // that the connection was not dropped early either.
    EXPECT_TRUE(c.FechadaPeloServidor(EsperaKeepAliveIntegracao * 1000 + 5000));
    EXPECT_GE(t.elapsed(), EsperaKeepAliveIntegracao * 1000 - 100);
}

// Two hundred clients each sending a byte a second hold no thread anyone
// else needs: the status route answers within a second all along, and each
// slow request is cut at its deadline (the time-out of a single read never
// fires for them).
TEST_F(ServidorIntegracao, DuzentosClientesLentosNaoSeguramOServico) {
    Iniciar();
    // These 75 bytes lack the blank line that ends the header. At one byte a second they last over
    // a minute, longer than the 30 seconds the test allows, so the closing must come from the
    // service and never from a finished request.
    const QByteArray pedido = "POST /api/venda HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
    std::vector<std::unique_ptr<TConexaoKeepAlive>> lentos;
    // The list is filled by the thread and read here only once conectados is true; after that
    // neither side changes it.
    std::atomic<bool> conectados = false, parar = false;
    // All at once, while the status route is asked.
    std::thread gotejar([&] {
        for (int i = 0; i < 200; ++i)
            lentos.push_back(std::make_unique<TConexaoKeepAlive>(Porta()));
        conectados = true;
        for (qsizetype b = 0; !parar && b < pedido.size(); ++b) {
            // The result is dropped because the service closes these connections while bytes are
            // still being sent.
            for (auto& c : lentos)
                (void)c->EnviarBruto(pedido.mid(b, 1));
            // Splits the second into ten naps, so that the thread notices the stop within about
            // 100 ms.
            for (int i = 0; i < 10 && !parar; ++i)
                QThread::msleep(100);
        }
    });
    QElapsedTimer desde;
    desde.start();
    // Four seconds of questions, sent while the slow clients are connecting and sending. A service
    // that gave a thread to each connection would run out of them here and leave these requests
    // waiting.
    while (desde.elapsed() < 4000) {
        QElapsedTimer t;
        t.start();
        const TRespostaCurl r = Get(QStringLiteral("/api/server/status"));
        EXPECT_EQ(r.Status, 200) << r.Erro.toStdString();
        EXPECT_LT(t.elapsed(), 1000);
        QThread::msleep(200);
    }
    // The connections may take longer than the four seconds above; the list must not be read
    // before it is complete.
    while (!conectados && desde.elapsed() < 30000)
        QThread::msleep(10);
    ASSERT_TRUE(conectados.load());
    int fechadas = 0;
    for (auto& c : lentos) {
        EXPECT_TRUE(c->Conectada());
        // The 200 clients share one budget of 30 seconds counted from the start, and do not get 30
        // seconds each. The minimum of 1 ms keeps the argument positive when the budget is spent.
        fechadas += c->FechadaPeloServidor(int(std::max<qint64>(1, 30000 - desde.elapsed()))) ? 1 : 0;
    }
    parar = true;
    // The thread uses the connections, so it must have ended before the list is destroyed.
    gotejar.join();
    // Each cut at its deadline: a byte a second never trips the time-out of a single read.
    EXPECT_EQ(fechadas, 200);
    EXPECT_EQ(Get(QStringLiteral("/api/server/status")).Status, 200);
}

// A request admitted by its first hand-off is never refused as busy in a later
// one, even when new requests fill the limit meanwhile; only new requests are.
TEST(PassagemThreadPrincipal, RequisicaoAdmitidaNaoEhRecusadaNoMeioENovasSim) {
    const QString ocupado =
        QStringLiteral("Servico de integracao ocupado: aguarde a conclusao das requisicoes em andamento");
    // Two places in all, so that one admitted request and one new one fill the limit.
    TPassagemThreadPrincipal passagem(2);
    std::mutex mutex;
    QStringList resultados; // guarded by mutex
    // Starts a thread that behaves like one request. With a function in entre it makes two
    // hand-offs and runs that function between them; without one, a single hand-off. Name and
    // function are captured by value because the thread outlives this call.
    const auto requisicao = [&](const QString& nome, std::function<void()> entre = {}) {
        return std::thread([&, nome, entre] {
            // The place taken by the first Executar belongs to the scope and not to the single
            // hand-off, so it is held until the thread's function ends.
            TPassagemThreadPrincipal::TEscopo escopo(passagem);
            QString r = nome;
            try {
                passagem.Executar([] {});
                if (entre) {
                    entre();
                    passagem.Executar([] {});
                }
                r += QStringLiteral(": executada");
            } catch (const EPassagemOcupada& e) {
                r += QStringLiteral(": ") + e.Mensagem();
            }
            std::lock_guard<std::mutex> trava(mutex);
            resultados << r;
        });
    };
    const auto contar = [&] {
        std::lock_guard<std::mutex> trava(mutex);
        return resultados.size();
    };
    std::atomic<bool> entre = false, liberar = false;
    std::thread pedido = requisicao(QStringLiteral("pedido"), [&] {
        // Tells the test that the first hand-off is over, then holds the request in the middle
        // until it is released.
        entre = true;
        while (!liberar)
            QThread::msleep(2);
    });
    // The first hand-off needs this thread's event loop; from here until the release no events are
    // processed.
    ProcessarAte([&] { return entre.load(); });
    ASSERT_TRUE(entre.load());
    // Between its hand-offs the order keeps its place: of two new requests one fits, one is refused.
    std::thread a = requisicao(QStringLiteral("nova"));
    std::thread b = requisicao(QStringLiteral("nova"));
    QElapsedTimer t;
    t.start();
    // Sleeps without events, so the new request that got the second place stays in it. The one
    // result that arrives can then only be the refusal of the other.
    while (contar() < 1 && t.elapsed() < 10000)
        QThread::msleep(2);
    ASSERT_EQ(contar(), 1);
    // The order now makes its second hand-off while the limit is full. Were places counted for
    // each hand-off, it would be refused here in the middle of its work.
    liberar = true;
    ProcessarAte([&] { return contar() == 3; });
    pedido.join();
    a.join();
    b.join();
    // The threads finish in no fixed order, and either of the two new requests may be the refused
    // one. That is why both carry the same name and the results are sorted.
    resultados.sort();
    EXPECT_EQ(resultados, (QStringList{QStringLiteral("nova: ") + ocupado, QStringLiteral("nova: executada"),
                                       QStringLiteral("pedido: executada")}));
    // Every scope ended: both places are free again.
    resultados.clear();
    // Two requests at once need both places. A scope that failed to return its place would leave
    // one of them refused.
    std::thread c = requisicao(QStringLiteral("c")), d = requisicao(QStringLiteral("d"));
    ProcessarAte([&] { return contar() == 2; });
    c.join();
    d.join();
    resultados.sort();
    EXPECT_EQ(resultados, (QStringList{QStringLiteral("c: executada"), QStringLiteral("d: executada")}));
}

// With every place taken a request waits in line for one (blocked) and gets
// it when one frees; one that finds the line full is refused at once.
TEST(PassagemThreadPrincipal, ForaDoLimiteEsperaNaFilaEComAFilaCheiaEhRecusada) {
    // One place, a wait of up to five seconds for it, and a line that holds one request.
    TPassagemThreadPrincipal passagem(1, nullptr, std::chrono::seconds(5), 1);
    std::atomic<bool> dentro = false, liberar = false;
    std::thread ocupante([&] {
        TPassagemThreadPrincipal::TEscopo escopo(passagem);
        passagem.Executar([] {});
        dentro = true;
        // The hand-off is done, but the scope is still alive, so the only place stays taken.
        while (!liberar)
            QThread::msleep(2);
    });
    ProcessarAte([&] { return dentro.load(); });
    ASSERT_TRUE(dentro.load());
    std::atomic<bool> executada = false;
    std::thread naFila([&] {
        TPassagemThreadPrincipal::TEscopo escopo(passagem);
        // Waits in line without reaching the main thread; it runs only after the occupant's scope
        // has ended.
        passagem.Executar([&] { executada = true; });
    });
    QThread::msleep(100); // in line by now
    QElapsedTimer t;
    t.start();
    // Run in a thread of its own, as a request would be. Waiting here blocks the main thread,
    // which does no harm: the refusal comes before any hand-off.
    const QString recusa = std::async(std::launch::async, [&] {
                               try {
                                   TPassagemThreadPrincipal::TEscopo escopo(passagem);
                                   passagem.Executar([] {});
                               } catch (const EPassagemOcupada& e) {
                                   return e.Mensagem();
                               }
                               // An empty text means that it was not refused, which the comparison
                               // below reports as a failure.
                               return QString();
                           }).get();
    EXPECT_EQ(recusa, QStringLiteral("Servico de integracao ocupado: aguarde a conclusao das requisicoes em andamento"));
    // Well under the five seconds of the wait: with the line full, the refusal must not wait at
    // all.
    EXPECT_LT(t.elapsed(), 1000);
    liberar = true;
    // Once the place is free, the request in line gets it, and its work still needs this event
    // loop to run.
    ProcessarAte([&] { return executada.load(); });
    EXPECT_TRUE(executada.load());
    ocupante.join();
    naFila.join();
}

TEST_F(ServidorIntegracao, PartidaDesligadaSemTokenPortaEmUsoEModoValidacao) {
    {
        TWebserviceIntegracao ws(Dependencias());
        ws.Configurar(false, [] { return 0; });
        EXPECT_FALSE(ws.Ativo());
        ws.Iniciar(); // not enabled: nothing
        EXPECT_FALSE(ws.Ativo());
    }
    {
        // An enabled service without a token does not start, and raises no exception either: the
        // log is the only sign.
        Cfg().Integracao().SetTokenIntegracaoWS(QString());
        TWebserviceIntegracao ws(Dependencias());
        ws.Configurar(true, [] { return 0; });
        // Repeated so that the count below shows that the same notice is written once and not at
        // each attempt.
        ws.Configurar(true, [] { return 0; });
        EXPECT_FALSE(ws.Ativo());
        std::lock_guard<std::mutex> trava(MutexLog);
        EXPECT_EQ(Log.filter(QStringLiteral("nao iniciado")).size(), 1);
        // The configuration is shared by the blocks of this test, so the token goes back before
        // the next service starts.
        Cfg().Integracao().SetTokenIntegracaoWS(QString::fromLatin1(TokenTeste));
    }
    {
        // Another copy of the service on the port: refused, the log naming the
        // address and the port; the first answers every call.
        TWebserviceIntegracao primeiro(Dependencias());
        primeiro.Configurar(true, [] { return 0; });
        const int porta = primeiro.Porta();
        TWebserviceIntegracao segundo(Dependencias());
        const QString recusa = QStringLiteral("Nao foi possivel abrir o servico de integracao em 127.0.0.1:%1 (porta "
                                              "em uso ou endereco invalido)")
                                   .arg(porta);
        // A port already taken raises an exception, unlike the missing token, and the same text
        // goes to the log.
        EXPECT_RECUSA(segundo.Configurar(true, [porta] { return porta; }), EServidorIntegracao, recusa.toStdString());
        EXPECT_FALSE(segundo.Ativo());
        {
            std::lock_guard<std::mutex> trava(MutexLog);
            EXPECT_EQ(Log.filter(recusa).size(), 1) << Log.join(u'\n').toStdString();
        }
        primeiro.Parar();
        // Stopped, the port is free again at once.
        segundo.Iniciar();
        // Iniciar takes no arguments: the refused Configurar had already stored the switch and the
        // port function, so the second service can start later without being configured again.
        EXPECT_EQ(segundo.Porta(), porta);
    }
    {
        // The same refusal when the port belongs to a plain listener and not to another copy of
        // the service.
        QTcpServer ocupante;
        ASSERT_TRUE(ocupante.listen(QHostAddress::LocalHost, 0));
        const int porta = ocupante.serverPort();
        TWebserviceIntegracao ws(Dependencias());
        EXPECT_RECUSA(ws.Configurar(true, [porta] { return porta; }), EServidorIntegracao,
                      QStringLiteral("Nao foi possivel abrir o servico de integracao em 127.0.0.1:%1 (porta em uso ou "
                                     "endereco invalido)")
                          .arg(porta)
                          .toStdString());
        EXPECT_FALSE(ws.Ativo());
    }
    {
        // Another address of the setting; the port read at each start.
        Cfg().Integracao().SetEnderecoWS(QStringLiteral("127.0.0.2"));
        int escolhida = 0;
        TWebserviceIntegracao ws(Dependencias());
        // Captured by reference, so that the change made further down is seen at the next start.
        ws.Configurar(true, [&escolhida] { return escolhida; });
        const int primeira = ws.Porta();
        TPedidoCurl p;
        p.Url = QStringLiteral("http://127.0.0.2:%1/api/server/status").arg(primeira);
        EXPECT_EQ(Requisitar(p).Status, 200);
        TPedidoCurl local;
        local.Url = UrlLocal(primeira, QStringLiteral("/api/server/status"));
        // The service listens on the configured address alone, so the same port on the usual
        // loopback address refuses the connection.
        EXPECT_FALSE(Requisitar(local).Erro.isEmpty());
        QTcpServer livre;
        // Opened and closed at once, just to learn a port number that is free on that address.
        ASSERT_TRUE(livre.listen(QHostAddress(QStringLiteral("127.0.0.2")), 0));
        escolhida = livre.serverPort();
        livre.close();
        // Called while the service is running: it has to move to the port that the function
        // returns now.
        ws.Iniciar();
        EXPECT_EQ(ws.Porta(), escolhida);
        Cfg().Integracao().SetEnderecoWS(QString());
    }
    // The variable is read when the service is configured, and a value other than 0 or 1 stops the
    // start instead of being taken as one of them.
    qputenv("PDV_VALIDACAO_LOCAL", "2");
    {
        TWebserviceIntegracao ws(Dependencias());
        EXPECT_RECUSA(ws.Configurar(true, [] { return 0; }), EArgumentException, "PDV_VALIDACAO_LOCAL deve ser 0 ou 1");
        EXPECT_FALSE(ws.Ativo());
    }
    // The environment belongs to the whole process, so later tests would inherit the bad value.
    qunsetenv("PDV_VALIDACAO_LOCAL");
    // Without the key the port is 8080.
    EXPECT_EQ(Cfg().Integracao().PortaWs(), 8080);
}

// The service killed (SIGKILL) in a process of its own while clients keep
// their connections open: started again at once on the same port, it
// listens (the killed one's connections still linger in the kernel).
TEST_F(ServidorIntegracao, ReiniciadoLogoAposSerMortoComConexoesMantidas) {
    // The same test plays both parts. The variable is set only for the child; when it is missing
    // the conversion gives 0 and the code goes on as the parent.
    if (const int porta = qEnvironmentVariableIntValue("KESTRO_WS_FILHO_PORTA"); porta > 0) {
        // The child: the service on that port until killed.
        TWebserviceIntegracao ws(Dependencias());
        ws.Configurar(true, [porta] { return porta; });
        std::printf("PRONTO %d\n", ws.Porta());
        // Standard output to a pipe is buffered, and without the flush the parent would wait for a
        // line that never arrives.
        std::fflush(stdout);
        // An upper limit, so that a child whose parent has failed ends by itself.
        QThread::sleep(60);
        return;
    }
    // Chosen by the parent and not by the system at start, because the service has to come back on
    // the very same port.
    const int porta = PortaLivreLoopback();
    QProcess filho;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("KESTRO_WS_FILHO_PORTA"), QString::number(porta));
    filho.setProcessEnvironment(ambiente);
    // Runs this same executable, filtered down to this one test; renaming the test means changing
    // the filter as well.
    filho.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ServidorIntegracao.ReiniciadoLogoAposSerMortoComConexoesMantidas")});
    QByteArray saida;
    QElapsedTimer t;
    t.start();
    // Also ends when the child has exited, so a failed start is reported at once and not after 30
    // seconds.
    while (!saida.contains("PRONTO") && t.elapsed() < 30000 && filho.state() != QProcess::NotRunning) {
        filho.waitForReadyRead(100);
        saida += filho.readAllStandardOutput();
    }
    // The port is part of the expected line, so a child that came up on another one does not pass.
    ASSERT_TRUE(saida.contains(QByteArray("PRONTO ") + QByteArray::number(porta))) << saida.toStdString();
    std::vector<std::unique_ptr<TConexaoKeepAlive>> mantidas;
    for (int i = 0; i < 20; ++i) {
        mantidas.push_back(std::make_unique<TConexaoKeepAlive>(porta));
        // A completed request on each connection proves that it was accepted by the child and not
        // merely queued.
        ASSERT_EQ(mantidas.back()->Get("/api/server/status"), 200);
    }
    // The process gets no chance to close its sockets in order, which is the state the restart has
    // to cope with.
    filho.kill();
    ASSERT_TRUE(filho.waitForFinished(10000));
    EXPECT_EQ(filho.exitStatus(), QProcess::CrashExit);

    // Stored in the fixture's member, so that TearDown stops it even when a check below fails.
    Servico = std::make_unique<TWebserviceIntegracao>(Dependencias());
    // There is no pause and no second attempt: the very first try to listen has to succeed.
    Servico->Configurar(true, [porta] { return porta; });
    ASSERT_TRUE(Servico->Ativo());
    EXPECT_EQ(Porta(), porta);
    QByteArray corpo;
    // A new connection, since the twenty old ones belonged to the killed process.
    TConexaoKeepAlive nova(porta);
    EXPECT_EQ(nova.Get("/api/server/status", &corpo), 200);
    EXPECT_EQ(corpo, JsonStatus);
    // The old connections end with the killed process, none reaches the new one.
    for (auto& c : mantidas)
        EXPECT_TRUE(c->FechadaPeloServidor(1000));
}
