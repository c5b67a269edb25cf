// The integrator's road over the local REST service of the real program, as
// another system of the shop meets it: the README's calls run as written on
// the demonstration shop made fiscal at the SEFAZ simulator, bad input
// refused before anything is written, a busy service answering cheaply with
// when to retry, and slow clients that never keep the status or a sale out.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <future>
#include <iostream>
#include <thread>
#include <vector>

#include "composition/BancoLocalPDV.h"
#include "composition/tests/ProgramaRESTFiscalTeste.h"
#include "testsupport/ClientesHTTP.h"
#include "webservice/ModelosVenda.h"
#include "webservice/ServidorIntegracao.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::Teste;

namespace {

// `chamada` on a thread of its own while the main thread serves the hand-offs.
template <class F>
auto ComEventos(F chamada) {
    decltype(chamada()) resultado{};
    std::atomic<bool> pronto = false;
    std::thread t([&] {
        resultado = chamada();
        pronto = true;
    });
    while (!pronto)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    t.join();
    return resultado;
}

TCabecalhosHTTP CabecalhosIntegrador() {
    return {{"Authorization", ("Bearer " + TProgramaREST::Token).toUtf8()}, {"Content-Type", "application/json"}};
}


// The README's section `titulo`: its text up to the next heading.
QString SecaoREADME(const QString& titulo) {
    QFile f(PastaFontes() + QStringLiteral("/README.md"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QString texto = QString::fromUtf8(f.readAll());
    const qsizetype inicio = texto.indexOf(QStringLiteral("\n## ") + titulo + u'\n');
    if (inicio < 0) return {};
    const qsizetype fim = texto.indexOf(QStringLiteral("\n## "), inicio + 4);
    return texto.mid(inicio, fim < 0 ? -1 : fim - inicio);
}

// The curl commands of the section's first shell block, each joined across its "\" lines.
QStringList ComandosCurl(const QString& secao) {
    const qsizetype inicio = secao.indexOf(QStringLiteral("```sh\n"));
    const qsizetype fim = secao.indexOf(QStringLiteral("\n```"), inicio + 6);
    QStringList comandos;
    QString atual;
    for (const QString& linha : secao.mid(inicio + 6, fim - inicio - 6).split(u'\n')) {
        atual += linha.trimmed();
        if (atual.endsWith(u'\\')) {
            atual.chop(1);
            continue;
        }
        if (atual.startsWith(QLatin1String("curl "))) comandos << atual;
        atual.clear();
    }
    return comandos;
}

// A shell command with the token in the environment, while the main thread serves the hand-offs.
QByteArray ShellComEventos(const QString& comando) {
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("TOKEN"), TProgramaREST::Token);
    return ProcessoComEventos(QStringLiteral("bash"), {QStringLiteral("-c"), comando}, ambiente, 60000);
}

// One sale of the integrating system with `item` and `raiz` merged into its item and its body.
QByteArray VendaCom(const QString& idvenda, const QJsonObject& item, const QJsonObject& raiz = {}) {
    QJsonObject corpo = QJsonDocument::fromJson(CorpoVendaFiscal(idvenda)).object();
    QJsonArray itens = corpo.value(QStringLiteral("itens")).toArray();
    QJsonObject primeiro = itens.at(0).toObject();
    for (auto i = item.begin(); i != item.end(); ++i)
        primeiro.insert(i.key(), i.value());
    itens.replace(0, primeiro);
    corpo.insert(QStringLiteral("itens"), itens);
    for (auto i = raiz.begin(); i != raiz.end(); ++i)
        corpo.insert(i.key(), i.value());
    return QJsonDocument(corpo).toJson(QJsonDocument::Compact);
}

// A text of `n` characters.
QString Texto(int n) { return QString(n, u'x'); }

// What a refused sale may not leave: a product, a sale, a coupon, a number.
QString Rastros(TProgramaREST& p) {
    return p.Valor(QStringLiteral("select (select count(*) from TB_PRODUTO) || '/' || (select count(*) from "
                                  "TB_PDV_VENDA) || '/' || (select count(*) from TB_CUPOM) || '/' || (select count(*) "
                                  "from TB_PDV_FISCAL_DOCUMENTO) from RDB$DATABASE"));
}

} // namespace

// The README's REST section as written, on the demonstration shop (CRT 1)
// made fiscal at the SEFAZ simulator, its day not yet open and no operator
// identified: the refusals it names, then its calls one by one, the port
// the test's and the access key the sale's.
TEST(IntegradorREST, AVendaDoREADMEComoEscritaNaLojaDeDemonstracaoFiscal) {
    const QString secao = SecaoREADME(QStringLiteral("The local REST service"));
    const QStringList comandos = ComandosCurl(secao);
    ASSERT_EQ(comandos.size(), 4) << secao.toStdString();
    TProgramaRESTFiscal p;
    p.Sql(QStringLiteral("update TB_EMPRESA set CRT = 1 where ID_EMPRESA = 1"));
    ASSERT_TRUE(p.Iniciar()) << p.T.Erros.join(u'\n').toStdString();
    p.ImprimirEm(p.PortaDANFE());
    // The switch and the port the README names are the terminal's settings in its database.
    for (const auto& [chave, valor] : {std::pair{"UTILIZAINTEGRACAOWS", QStringLiteral("1")},
                                       std::pair{"PORTAWS", QString::number(p.Porta)}})
        EXPECT_EQ(p.Valor(QStringLiteral("select VALOR from TB_PDV_CONFIGURACAO where ID_TERMINAL = 1 and GRUPO = "
                                         "'INTEGRACAO' and CHAVE = '%1'")
                              .arg(QLatin1String(chave))),
                  valor);
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(p.Porta);
    const auto executar = [&](QString comando) {
        return ShellComEventos(comando.replace(QStringLiteral("http://127.0.0.1:8080/"), base));
    };

    // What the README says the service answers without the operator.
    for (const auto& [comando, mensagem] :
         {std::pair{comandos[2], "Identifique o operador no PDV antes de iniciar a venda integrada"},
          std::pair{QString(comandos[1]).replace(QStringLiteral("\"operador\":1"), QStringLiteral("\"x\":1")),
                    "Informe operador real ou identifique o operador no PDV"}}) {
        SCOPED_TRACE(mensagem);
        EXPECT_TRUE(secao.simplified().contains(QString::fromUtf8(mensagem)));
        EXPECT_EQ(QJsonDocument::fromJson(executar(comando)).object().value(QStringLiteral("message")).toString(),
                  QString::fromUtf8(mensagem));
    }
    EXPECT_EQ(p.Valor(QStringLiteral("select count(*) from TB_CUPOM")), QStringLiteral("0"));

    EXPECT_EQ(executar(comandos[0]), QByteArray(R"({"statuscode":200,"message":"servidor on-line"})"));
    EXPECT_EQ(executar(comandos[1]), QByteArray(R"({"message":"Abertura do dia confirmada"})"));
    const QJsonObject resposta = QJsonDocument::fromJson(executar(comandos[2])).object();
    const QJsonObject nfce = resposta.value(QStringLiteral("nfce")).toObject();
    EXPECT_EQ(nfce.value(QStringLiteral("cstat")).toInt(), 100) << QJsonDocument(resposta).toJson().constData();
    const QString chave = nfce.value(QStringLiteral("chave")).toString();
    ASSERT_EQ(chave.size(), 44);
    const QByteArray xml = IntegracaoWS::XMLDeBase64(nfce.value(QStringLiteral("xml")).toString());
    EXPECT_TRUE(xml.contains("<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>")) << xml.constData();
    EXPECT_TRUE(xml.contains("<CRT>1</CRT>"));
    EXPECT_EQ(p.Sefaz.RequisicoesAutorizacao(chave), 1);
    EXPECT_EQ(executar(QString(comandos[3]).replace(QStringLiteral("<chave de acesso>"), chave)), xml);
}

// A value longer than the column it goes to is refused, naming the field
// and its limit (the schema's), before anything is written: no product, no
// sale, no coupon, no number.
TEST(IntegradorREST, ValorMaiorQueSuaColunaRecusadoAntesDeGravarQualquerCoisa) {
    TProgramaRESTFiscal p;
    ASSERT_TRUE(p.IniciarComDia()) << p.T.Erros.join(u'\n').toStdString();
    const QString antes = Rastros(p);
    const auto cliente = [](const QJsonObject& c) { return QJsonObject{{QStringLiteral("cliente"), c}}; };
    const struct {
        QJsonObject Item, Raiz;
        const char* Mensagem;
    } Casos[] = {
        {{{"unidade", "CAIXAS"}}, {}, R"("unidade" do item 1 aceita no maximo 3 caracteres (recebidos 6))"},
        {{{"aliquota_tipo", "TTT"}}, {}, R"("aliquota_tipo" do item 1 aceita no maximo 2 caracteres (recebidos 3))"},
        {{{"balanca", "NAO"}}, {}, R"("balanca" do item 1 aceita no maximo 1 caracteres (recebidos 3))"},
        {{{"cclasstrib", "0000010"}}, {}, R"("cclasstrib" do item 1 aceita no maximo 6 caracteres (recebidos 7))"},
        {{{"cest", "01234567890"}}, {}, R"("cest" do item 1 aceita no maximo 9 caracteres (recebidos 11))"},
        {{{"descricao", Texto(121)}}, {}, R"("descricao" do item 1 aceita no maximo 120 caracteres (recebidos 121))"},
        {{{"eans", QJsonArray{QJsonObject{{"ean", "789123456789012"}, {"unidade", "UN"}}}}},
         {},
         R"("ean" 1 do item 1 aceita no maximo 14 caracteres (recebidos 15))"},
        {{}, cliente({{"nome", Texto(101)}}), R"("nome" do cliente aceita no maximo 100 caracteres (recebidos 101))"},
        {{},
         cliente({{"nome", "ANA"}, {"endereco", Texto(90)}, {"numero", "1234567890"}}),
         R"("endereco" do cliente, com o "numero", aceita no maximo 100 caracteres (recebidos 102))"},
    };
    int n = 0;
    for (const auto& c : Casos) {
        SCOPED_TRACE(c.Mensagem);
        const TRespostaREST r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"),
                                         VendaCom(QStringLiteral("PED-LONGO-%1").arg(++n), c.Item, c.Raiz));
        EXPECT_EQ(r.Status, 500) << r.Corpo.constData();
        EXPECT_EQ(r.Mensagem(), QStringLiteral("Dados recusados: o campo ") + QString::fromUtf8(c.Mensagem));
        EXPECT_EQ(Rastros(p), antes);
    }
    // At the limits the sale goes through.
    const TRespostaREST r = p.Chamar(
        QStringLiteral("POST"), QStringLiteral("/api/venda"),
        VendaCom(QStringLiteral("PED-NO-LIMITE"), {{"unidade", "CXA"}, {"descricao", Texto(120)}, {"cest", "0123456"}},
                 cliente({{"nome", Texto(100)}, {"endereco", Texto(88)}, {"numero", "1234567890"}})));
    EXPECT_EQ(r.Status, 200) << r.Corpo.constData();
}

// Control characters, line breaks included, become blanks in every text of
// a sale (its consumer, items, payments, footer) and of an upload; a lone
// surrogate is refused as bad UTF-8, without its text; a body without a
// content type has no reader.
TEST(IntegradorREST, TextosSemControlesSurrogatoIsoladoESemTipoDeConteudo) {
    TProgramaRESTFiscal p;
    ASSERT_TRUE(p.IniciarComDia()) << p.T.Erros.join(u'\n').toStdString();
    const QString quebra = QStringLiteral("\r\n");
    QJsonObject corpo = QJsonDocument::fromJson(
                            VendaCom(QStringLiteral("PED-CONTROLES"),
                                     {{"descricao", QStringLiteral("SUCO") + quebra + QStringLiteral("UVA\t1L")}},
                                     {{"cliente", QJsonObject{{"nome", QStringLiteral("ANA") + quebra + QStringLiteral("MARIA")},
                                                              {"endereco", QStringLiteral("RUA A\nCASA") + QChar(0x2028)},
                                                              {"numero", QStringLiteral("10\r")}}},
                                      {"rodape", QStringLiteral("OBRIGADO\r\nVOLTE")}}))
                            .object();
    TRespostaREST r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"),
                               QJsonDocument(corpo).toJson(QJsonDocument::Compact));
    ASSERT_EQ(r.Status, 200) << r.Corpo.constData();
    EXPECT_EQ(r.Json().value(QStringLiteral("cliente")).toObject().value(QStringLiteral("nome")).toString(),
              QStringLiteral("ANA  MARIA"));
    EXPECT_EQ(p.Valor(QStringLiteral("select NOME || '|' || ENDERECO from TB_CUPOM where CEGID_TICKET = "
                                     "'PED-CONTROLES'")),
              QStringLiteral("ANA  MARIA|RUA A CASA , 10"));
    EXPECT_EQ(p.Valor(QStringLiteral("select DESCRICAO from TB_PRODUTO where REFERENCIA = 'REF-FISCAL-1'")),
              QStringLiteral("SUCO  UVA 1L"));
    // An upload's texts likewise.
    r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/unidade"),
                 R"([{"unidade":"CX","descricao":"CAIXA\r\nCOM 12"}])");
    EXPECT_EQ(r.Status, 200) << r.Corpo.constData();
    EXPECT_EQ(p.Valor(QStringLiteral("select DESCRICAO from TB_UNIDADE where UNIDADE = 'CX'")),
              QStringLiteral("CAIXA  COM 12"));

    // A lone surrogate: the parser's refusal of bad UTF-8, the text not echoed.
    QByteArray surrogato = VendaCom(QStringLiteral("PED-SURROGATO"), {});
    surrogato.replace("PRODUTO FISCAL 1", "PRODUTO \\ud800 FISCAL");
    r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"), surrogato);
    EXPECT_EQ(r.Status, 400) << r.Corpo.constData();
    EXPECT_TRUE(r.Mensagem().startsWith(QStringLiteral("Body is not a valid JSON: invalid UTF8 string (posicao ")))
        << r.Corpo.constData();
    EXPECT_FALSE(r.Corpo.toLower().contains("ud800")) << r.Corpo.constData();

    // No content type: 500 as the engine answers a type it has no reader for.
    const QByteArray saida = CurlComEventos(
        {QStringLiteral("-sS"), QStringLiteral("-H"), QStringLiteral("Authorization: Bearer ") + TProgramaREST::Token,
         QStringLiteral("-H"), QStringLiteral("Content-Type:"), QStringLiteral("--data-binary"),
         QString::fromUtf8(CorpoVendaFiscal(QStringLiteral("PED-SEM-TIPO"))), QStringLiteral("-w"),
         QStringLiteral("\n%{http_code}"), QStringLiteral("http://127.0.0.1:%1/api/venda").arg(p.Porta)});
    EXPECT_EQ(saida, QByteArray(R"({"classname":"","message":"Body ContentType \"\" not supported"})"
                                "\n500"));
    EXPECT_EQ(p.Valor(QStringLiteral("select count(*) from TB_CUPOM where CEGID_TICKET in ('PED-SURROGATO', "
                                     "'PED-SEM-TIPO')")),
              QStringLiteral("0"));
}

// What the README says of the bodies beyond the sale's calls, as the program
// does it: the day's opening reads its body whatever its content type, an
// upload cuts an over-long text to its column.
TEST(IntegradorREST, OQueOREADMEDizDosCorposComoOProgramaFaz) {
    const QString secao = SecaoREADME(QStringLiteral("The local REST service")).simplified();
    for (const char* frase : {"`/api/pdv/abrirdia` reads its body whatever its `Content-Type`, or with none",
                              "an upload of master data cuts such a text to its column instead (blanks left at the "
                              "cut's end dropped) and writes it"})
        EXPECT_TRUE(secao.contains(QString::fromUtf8(frase))) << frase;
    TProgramaRESTFiscal p;
    ASSERT_TRUE(p.Iniciar()) << p.T.Erros.join(u'\n').toStdString();
    p.Modulos().Conexao->Operador()->SetCodigo(1);
    const QByteArray saida = CurlComEventos(
        {QStringLiteral("-sS"), QStringLiteral("-H"), QStringLiteral("Authorization: Bearer ") + TProgramaREST::Token,
         QStringLiteral("-H"), QStringLiteral("Content-Type: text/plain"), QStringLiteral("--data-binary"),
         QStringLiteral(R"({"valor":0})"), QStringLiteral("-w"), QStringLiteral("\n%{http_code}"),
         QStringLiteral("http://127.0.0.1:%1/api/pdv/abrirdia").arg(p.Porta)});
    EXPECT_EQ(saida, QByteArray(R"({"message":"Abertura do dia confirmada"})"
                                "\n200"));
    const QString longa = Texto(58) + QStringLiteral("  ") + Texto(10);
    const TRespostaREST r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/unidade"),
                                     QStringLiteral(R"([{"unidade":"CX","descricao":"%1"}])").arg(longa).toUtf8());
    EXPECT_EQ(r.Status, 200) << r.Corpo.constData();
    EXPECT_EQ(p.Valor(QStringLiteral("select DESCRICAO from TB_UNIDADE where UNIDADE = 'CX'")), Texto(58));
}

// The first answer of a sale says what the sale keeps, as a repeat of the
// order and the order query answer it: the consumer as stored, and none of
// the request's keys that no column holds (the customer's telephone, state
// registration, district, the integrating system's shop, terminal, till and
// operator).
TEST(IntegradorREST, PrimeiraRespostaDaVendaSoTrazOQueAVendaGuarda) {
    TProgramaRESTFiscal p;
    ASSERT_TRUE(p.IniciarComDia()) << p.T.Erros.join(u'\n').toStdString();
    const QJsonObject cliente{{"nome", "MARIA DA SILVA"},
                              {"cpf_cnpj", "529.982.247-25"},
                              {"endereco", "RUA DAS FLORES"},
                              {"numero", "100"},
                              {"bairro", "CENTRO"},
                              {"cidade", "SAO PAULO"},
                              {"uf", "SP"},
                              {"cep", "01001000"},
                              {"telefone", "11999990000"},
                              {"rg_ie", "1234567"},
                              {"tipo_pessoa", "F"},
                              {"situacao", "A"}};
    const QByteArray corpo = VendaCom(
        QStringLiteral("PED-GUARDA"), {},
        {{"cliente", cliente}, {"lojaid", "LOJA-9"}, {"posid", "POS-9"}, {"caixaid", "CX-9"}, {"operador", "FULANO"}});
    const TRespostaREST primeira = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"), corpo);
    ASSERT_EQ(primeira.Status, 200) << primeira.Corpo.constData();
    const QJsonObject resposta = primeira.Json();
    const QJsonObject respondido = resposta.value(QStringLiteral("cliente")).toObject();
    EXPECT_EQ(respondido.value(QStringLiteral("nome")).toString(), QStringLiteral("MARIA DA SILVA"));
    EXPECT_EQ(respondido.value(QStringLiteral("cpf_cnpj")).toString(), QStringLiteral("52998224725"));
    EXPECT_EQ(respondido.value(QStringLiteral("endereco")).toString(), QStringLiteral("RUA DAS FLORES, 100"));
    for (const char* chave :
         {"numero", "bairro", "cidade", "uf", "cep", "telefone", "rg_ie", "tipo_pessoa", "situacao"})
        EXPECT_EQ(respondido.value(QLatin1String(chave)).toString(), QString()) << chave;
    for (const char* chave : {"lojaid", "posid", "caixaid", "operador"})
        EXPECT_EQ(resposta.value(QLatin1String(chave)).toString(), QString()) << chave;
    EXPECT_EQ(resposta.value(QStringLiteral("nfce")).toObject().value(QStringLiteral("cstat")).toInt(), 100);

    // As the order query reads the stored coupon, and as a repeat answers.
    const QJsonObject consultado =
        QJsonDocument::fromJson(p.Chamar(QStringLiteral("GET"), QStringLiteral("/api/venda/PED-GUARDA")).Corpo)
            .array()
            .at(0)
            .toObject();
    for (const char* chave : {"nome", "cpf_cnpj", "endereco", "complemento", "bairro", "cidade", "uf", "cep"})
        EXPECT_EQ(respondido.value(QLatin1String(chave)),
                  consultado.value(QStringLiteral("cliente")).toObject().value(QLatin1String(chave)))
            << chave;
    const QJsonObject repetida = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"), corpo).Json();
    for (const char* chave : {"nome", "cpf_cnpj", "endereco", "numero", "bairro", "telefone"})
        EXPECT_EQ(respondido.value(QLatin1String(chave)),
                  repetida.value(QStringLiteral("cliente")).toObject().value(QLatin1String(chave)))
            << chave;
}

// Two program folders set to one port: the second program does not start
// (the service never shares the port), the first answers every call, and an
// order sent again and again gets one NFC-e.
TEST(IntegradorREST, DuasPastasDoProgramaNaMesmaPortaUmaSoAtende) {
    TProgramaRESTFiscal primeira;
    primeira.InstanciaUnica = true;
    ASSERT_TRUE(primeira.IniciarComDia()) << primeira.T.Erros.join(u'\n').toStdString();
    TProgramaRESTFiscal segunda(1, &primeira.Sefaz, primeira.UF, primeira.Porta);
    segunda.InstanciaUnica = true;
    ASSERT_NE(segunda.T.Config.Pasta, primeira.T.Config.Pasta);
    QString recusa;
    bool iniciou = false;
    try {
        iniciou = segunda.Iniciar();
    } catch (const IntegracaoWS::EServidorIntegracao& e) {
        recusa = e.Mensagem();
    }
    EXPECT_FALSE(iniciou);
    EXPECT_EQ(recusa, QStringLiteral("Nao foi possivel abrir o servico de integracao em 127.0.0.1:%1 (porta em uso "
                                     "ou endereco invalido)")
                          .arg(primeira.Porta));
    segunda.Programa.reset();
    // The second start redefined the process's master-data connection: the first program's again.
    PDV::Infraestrutura::DefinirConexaoServidorDMCDoLocal(*primeira.T.Config.Config);

    for (int i = 0; i < 20; ++i) {
        const TRespostaREST r = primeira.Chamar(QStringLiteral("GET"), QStringLiteral("/api/pdv/status"));
        ASSERT_EQ(r.Status, 200) << r.Corpo.constData();
        EXPECT_EQ(r.Json().value(QStringLiteral("dia")).toObject().value(QStringLiteral("aberto")).toBool(), true)
            << r.Corpo.constData();
    }
    QStringList chaves;
    for (int i = 0; i < 10; ++i) {
        const TRespostaREST r = primeira.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"),
                                                CorpoVendaFiscal(QStringLiteral("PED-UMA-PORTA")));
        ASSERT_EQ(r.Status, 200) << r.Corpo.constData();
        chaves << r.Json().value(QStringLiteral("nfce")).toObject().value(QStringLiteral("chave")).toString();
    }
    chaves.removeDuplicates();
    ASSERT_EQ(chaves.size(), 1);
    EXPECT_EQ(chaves[0].size(), 44);
    EXPECT_EQ(primeira.Sefaz.RequisicoesAutorizacao(chaves[0]), 1);
    EXPECT_EQ(primeira.Valor(QStringLiteral("select count(*) from TB_CUPOM where CEGID_TICKET = 'PED-UMA-PORTA'")),
              QStringLiteral("1"));
    EXPECT_EQ(segunda.Valor(QStringLiteral("select count(*) from TB_CUPOM")), QStringLiteral("0"));
}

// Every place for the main thread taken (its loop held): a sale and a status
// call beyond them wait, blocked, for a place, and are then refused with when
// to retry, writing nothing (not even the integration flag); the ones
// admitted are answered once the main thread runs again.
TEST(IntegradorREST, OcupadoRecusaSemGravarNadaEDizQuandoRepetir) {
    TProgramaRESTFiscal p;
    ASSERT_TRUE(p.IniciarComDia()) << p.T.Erros.join(u'\n').toStdString();
    IntegracaoWS::TWebserviceIntegracao& ws = *p.Modulos().Webservice;
    std::vector<std::future<TRespostaREST>> admitidas;
    for (int i = 0; i < IntegracaoWS::LimiteEsperaThreadPrincipal; ++i)
        admitidas.push_back(std::async(std::launch::async, [&p] {
            return ChamarDeOutraThread(p.Porta, "GET", QStringLiteral("/api/pdv/status"));
        }));
    QElapsedTimer relogio;
    relogio.start();
    while (ws.Passagem().Aguardando() < IntegracaoWS::LimiteEsperaThreadPrincipal && relogio.elapsed() < 10000)
        QThread::msleep(5);
    ASSERT_EQ(ws.Passagem().Aguardando(), IntegracaoWS::LimiteEsperaThreadPrincipal);
    // As the settings centre's saving leaves it.
    p.T.Config.Config->Integracao().SetBloqueioComandos(false);

    const auto recusada = [&p](QByteArray metodo, QByteArray caminho, QByteArray corpo) {
        return std::async(std::launch::async, [=, &p] {
            TConexaoKeepAlive c(p.Porta);
            return c.Enviar(metodo, caminho, corpo, CabecalhosIntegrador(), 20000);
        });
    };
    relogio.restart();
    auto venda = recusada("POST", "/api/venda", CorpoVendaFiscal(QStringLiteral("PED-OCUPADO")));
    auto status = recusada("GET", "/api/pdv/status", {});
    for (auto* f : {&venda, &status}) {
        const TRespostaHTTPBruta r = f->get();
        EXPECT_EQ(r.Status, 503) << r.Corpo.constData();
        EXPECT_EQ(QJsonDocument::fromJson(r.Corpo).object().value(QStringLiteral("message")).toString(),
                  QStringLiteral("Servico de integracao ocupado: aguarde a conclusao das requisicoes em andamento"));
        EXPECT_EQ(r.Cabecalhos.value("retry-after"), QByteArray("1"));
    }
    EXPECT_GE(relogio.elapsed(), IntegracaoWS::EsperaVagaThreadPrincipal * 1000 - 100);
    EXPECT_FALSE(p.T.Config.Config->Integracao().BloqueioComandos());
    EXPECT_EQ(p.Valor(QStringLiteral("select count(*) from TB_CUPOM where CEGID_TICKET = 'PED-OCUPADO'")),
              QStringLiteral("0"));

    for (auto& f : admitidas) {
        while (f.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_EQ(f.get().Status, 200);
    }
}

// Six hundred slow clients, half idle and half dribbling a header a byte at
// a time, each connecting again as soon as the service ends it: the status
// route answers every probe within a second and a sale goes through.
TEST(IntegradorREST, SeiscentosClientesLentosNaoSeguramOStatusNemAVenda) {
    TProgramaRESTFiscal p;
    ASSERT_TRUE(p.IniciarComDia()) << p.T.Erros.join(u'\n').toStdString();
    TClientesLentos ociosos(p.Porta, 300, TModoClienteLento::Ocioso);
    TClientesLentos gotejando(p.Porta, 300, TModoClienteLento::Gotejando, std::chrono::milliseconds(100));
    QElapsedTimer relogio;
    relogio.start();
    // Beyond the service's threads, each new connection displacing another (which connects again).
    const auto cheio = [&] {
        return ociosos.Conectadas() + gotejando.Conectadas() > IntegracaoWS::LimiteConexoesIntegracao &&
               ociosos.Encerradas() + gotejando.Encerradas() > 100;
    };
    while (!cheio() && relogio.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(cheio());

    std::atomic<bool> fim = false;
    std::vector<qint64> tempos;
    std::vector<long> status;
    std::thread sonda([&] {
        while (!fim) {
            QElapsedTimer t;
            t.start();
            const TRespostaREST r = ChamarDeOutraThread(p.Porta, "GET", QStringLiteral("/api/server/status"));
            tempos.push_back(t.elapsed());
            status.push_back(r.Status);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    // Through the crowd's churn for a while, then a sale among it.
    relogio.restart();
    while (relogio.elapsed() < 4000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QElapsedTimer tempoVenda;
    tempoVenda.start();
    const TRespostaREST venda = ComEventos([&] {
        return ChamarDeOutraThread(p.Porta, "POST", QStringLiteral("/api/venda"),
                                   CorpoVendaFiscal(QStringLiteral("PED-LENTOS")));
    });
    const qint64 msVenda = tempoVenda.elapsed();
    relogio.restart();
    while (relogio.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    fim = true;
    sonda.join();

    EXPECT_EQ(venda.Status, 200) << venda.Corpo.constData();
    EXPECT_EQ(venda.Json().value(QStringLiteral("nfce")).toObject().value(QStringLiteral("cstat")).toInt(), 100);
    ASSERT_GT(tempos.size(), 10u);
    EXPECT_EQ(std::count(status.begin(), status.end(), 200), qsizetype(status.size()));
    const qint64 pior = *std::max_element(tempos.begin(), tempos.end());
    EXPECT_LT(pior, 1000);
    std::vector<qint64> ordenados = tempos;
    std::sort(ordenados.begin(), ordenados.end());
    std::cout << "sondas: " << tempos.size() << ", mediana " << ordenados[ordenados.size() / 2] << " ms, pior " << pior
              << " ms; venda em " << msVenda << " ms; conexoes lentas encerradas pelo servico: "
              << ociosos.Encerradas() + gotejando.Encerradas() << std::endl;
}


