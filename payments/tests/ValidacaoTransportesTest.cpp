// The transport validation mode on a synthetic fixture database reached
// through the loopback Firebird server, with its scenario file and log in an
// isolated validation folder, and the NFC-e validation gateway driving the
// real fiscal processing over it (real signing with the test certificate).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/queue/ProcessarNFCe.h"
#include "nfce/emission/validation/GatewayNFCeValidacao.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "payments/ValidacaoTransportes.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/certificates/CertificadosTeste.h"
#include "testsupport/database/EsquemaTeste.h"
#include "testsupport/database/ServidorFirebird.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/fiscal/GatewayNFCeSimulador.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Fiscal;
using namespace Kestro::PDV::Pagamentos;

namespace {

// Sets an environment variable while the object lives and puts the earlier value back at the end
// of its scope, so the tests can nest a short override inside the fixture's own setting. The name
// is kept as a bare pointer and must outlive the object, which the string literals here do.
class TVariavel {
public:
    // FAntes is read in the initialiser list, before the body overwrites the variable; read later,
    // it would hold the new value.
    TVariavel(const char* nome, const QByteArray& valor) : FNome(nome), FAntes(qgetenv(nome)) {
        qputenv(nome, valor);
    }
    ~TVariavel() { qputenv(FNome, FAntes); }

private:
    const char* FNome;
    QByteArray FAntes;
};

// Builds one isolated validation folder and database per test. Cenario writes the scripted
// answers, Resposta consumes them one by one, and LinhasLog shows which ones were used.
class ValidacaoTransportes : public ::testing::Test {
protected:
    // The folder must exist before the database is created in it. FExecutavel is only a path:
    // nothing is written there, and it serves to locate the folder that the database, scenario and
    // log must share.
    void SetUp() override {
        FPasta = Teste::NovaPastaTemporaria() + QStringLiteral("/loja/.codex-build/validation");
        QDir().mkpath(FPasta);
        FExecutavel = FPasta + QStringLiteral("/Kestro_VevUvu");
        FBanco = FPasta + QStringLiteral("/validacao.fdb");
        Teste::TBancoTeste::NovoEm(FBanco, Teste::ModeloEsquema());
        FDados = std::make_unique<Teste::TBancoFiscalTeste>(Teste::ServidorFirebirdTeste().Parametros(FBanco));
        // This id ties the marker row in the database to the scenario file. Cenario writes the
        // same value, and a scenario with another one is refused.
        FExecucao = QUuid::createUuid().toString(QUuid::WithoutBraces);
        FDados->Sql(QStringLiteral("insert into TB_PDV_VALIDACAO (REGISTRO, TIPO, ID_EXECUCAO) values (1, "
                                   "'SINTETICO', :I)"),
                    {{"I", FExecucao}});
        FDados->Sql(QStringLiteral("update or insert into TB_EMPRESA (ID_EMPRESA, CNPJ, UF) values (1, "
                                   "'11222333000181', 'MG') matching (ID_EMPRESA)"));
        // Together with the MG issuer above, environment 'H' completes the state the fixture check
        // accepts. The first test breaks these rows one at a time.
        FDados->Sql(QStringLiteral("insert into TB_ECF_CONFIGURACAO (ID_CONFIGURACAO, NFE_WS_TIPO_AMBIENTE) values "
                                   "(3, 'H')"));
        // A connection apart from the one FDados uses to change rows, so the mode is checked
        // through its own link to the server.
        FConexao = FDados->NovaConexao();
    }

    // Replaces the whole scenario file: the channels map to answer lists, and execucao and caso
    // are inserted on top of them. The log is left alone, so answers already used in the same case
    // still count.
    void Cenario(const QJsonObject& canais, const QString& caso = QStringLiteral("caso-1")) {
        QJsonObject c = canais;
        c.insert(QStringLiteral("execucao"), FExecucao);
        c.insert(QStringLiteral("caso"), caso);
        QFile f(FPasta + QStringLiteral("/transportes-validacao.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The UTF-8 byte order mark goes in front of the JSON, so the reader has to accept a file
        // that starts with one. The file is closed when f leaves scope, before a later Resposta
        // reads it.
        f.write("\xEF\xBB\xBF" + QJsonDocument(c).toJson());
    }
    // Takes the next answer of the channel for the fixed document "DOC". A successful call also
    // adds a line to the log, so calling it twice is not the same as calling it once.
    QString Resposta(const QString& canal) {
        return RespostaSimulada(*FConexao, FExecutavel, canal, QStringLiteral("DOC"));
    }
    QStringList LinhasLog() const {
        QFile f(FPasta + QStringLiteral("/transportes-validacao.log"));
        // A missing log reads as no lines, which is the normal state before the first answer is
        // used.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    // These two are set while the fixture object is built, before SetUp runs. Being declared
    // first, they are destroyed last, so both switches stay on until the connections below are
    // gone.
    TVariavel FLocal{"PDV_VALIDACAO_LOCAL", "1"};
    TVariavel FTransportes{"PDV_VALIDACAO_TRANSPORTES", "1"};
    QString FPasta, FExecutavel, FBanco, FExecucao;
    std::unique_ptr<Teste::TBancoFiscalTeste> FDados;
    std::shared_ptr<BancoDados::TConexao> FConexao;
};

} // namespace

TEST_F(ValidacaoTransportes, FixtureSinteticaConferidaCondicaoACondicao) {
    EXPECT_TRUE(TransportesSimulados(FConexao.get(), FExecutavel));
    {
        // The override ends with the block, so the checks after it see "1" again.
        TVariavel v("PDV_VALIDACAO_TRANSPORTES", "2");
        EXPECT_RECUSA(TransportesSimulados(FConexao.get(), FExecutavel), EInvalidOpException,
                      "PDV_VALIDACAO_TRANSPORTES deve ser 0 ou 1");
    }
    {
        TVariavel v("PDV_VALIDACAO_TRANSPORTES", "0");
        // A null connection is accepted here because the mode is off; with the mode on, the null
        // case further down throws.
        EXPECT_FALSE(TransportesSimulados(nullptr, FExecutavel)); // no fixture check at all
    }
    {
        TVariavel v("PDV_VALIDACAO_LOCAL", "0");
        // Simulated transports with local validation off is an error and not a quiet false, so the
        // caller cannot slip into the real transports with half the configuration.
        EXPECT_RECUSA(TransportesSimulados(FConexao.get(), FExecutavel), EInvalidOpException,
                      "Transporte simulado exige validacao local explicita");
    }
    EXPECT_RECUSA(ValidarFixtureSimulada(nullptr, FExecutavel), EInvalidOpException,
                  "Transporte simulado exige banco conectado");
    {
        // A database of the folder opened in-process has no remote address.
        BancoDados::TConexao embutida =
            Teste::TBancoTeste::NovoEm(FPasta + QStringLiteral("/embutido.fdb"), Teste::ModeloEsquema()).Conectar();
        EXPECT_RECUSA(ValidarFixtureSimulada(&embutida, FExecutavel), EInvalidOpException,
                      "Transporte simulado exige conexao loopback");
    }
    // A fixture database outside the isolated folder.
    EXPECT_RECUSA(ValidarFixtureSimulada(FConexao.get(), Teste::NovaPastaTemporaria() +
                                                             QStringLiteral("/.codex-build/validation/pdv")),
                  EInvalidOpException, "Validacao local exige banco dentro da pasta do executavel isolado");

    // The changes are not undone between rows, so the damage adds up and the order matters. Each
    // message must come from a check that runs before those broken earlier: the issuer is still
    // reported after the terminal row is gone, and the marker type after the identity is bad. A
    // new row has to fit that order.
    struct {
        const char* Sql;
        const char* Mensagem;
    } casos[] = {
        {"update TB_ECF_CONFIGURACAO set NFE_WS_TIPO_AMBIENTE = 'P'", "Transporte simulado proibido em producao"},
        {"delete from TB_ECF_CONFIGURACAO", "Fixture sem terminal"},
        {"update TB_EMPRESA set UF = 'SP'", "Transportes simulados restritos ao emitente sintetico MG"},
        {"update TB_EMPRESA set CNPJ = '11444777000161'", "Transportes simulados restritos ao emitente sintetico MG"},
        {"update TB_PDV_VALIDACAO set ID_EXECUCAO = '{ABC}'", "Identidade da fixture invalida"},
        {"update TB_PDV_VALIDACAO set TIPO = 'REAL'", "Banco sem marcador sintetico de validacao"},
    };
    for (const auto& c : casos) {
        FDados->Sql(QString::fromLatin1(c.Sql));
        EXPECT_RECUSA(ValidarFixtureSimulada(FConexao.get(), FExecutavel), EInvalidOpException, c.Mensagem);
    }
}

TEST_F(ValidacaoTransportes, RespostasDoCenarioSeguemOLog) {
    Cenario({{QStringLiteral("pagamento_autorizar"), QJsonArray{QStringLiteral("RECUSAR"), QStringLiteral("APROVAR")}},
             {QStringLiteral("fiscal_transmitir"), QJsonArray{QStringLiteral("APROVADO")}}});
    // The position in the list is the number of answers already logged for this case and channel:
    // 0 gives RECUSAR, 1 gives APROVAR, and 2 is past the end, so the last answer is repeated.
    EXPECT_EQ(Resposta(QStringLiteral("pagamento_autorizar")), QStringLiteral("RECUSAR"));
    EXPECT_EQ(Resposta(QStringLiteral("pagamento_autorizar")), QStringLiteral("APROVAR"));
    EXPECT_EQ(Resposta(QStringLiteral("pagamento_autorizar")), QStringLiteral("APROVAR"));
    // Compared as text, so key order counts. QJsonObject keeps its keys sorted, so building the
    // line with it would put "acao" first and fail here.
    EXPECT_EQ(LinhasLog().first(), QStringLiteral(R"({"simulacao":true,"caso":"caso-1","canal":"pagamento_autorizar",)"
                                                  R"("documento":"DOC","acao":"RECUSAR"})"));
    // APROVADO is not a word this channel takes; the later tests use AUTORIZAR. An unknown answer
    // is refused instead of being passed on.
    EXPECT_RECUSA(Resposta(QStringLiteral("fiscal_transmitir")), EInvalidOpException,
                  "Resposta de simulacao nao permitida");
    // A channel absent from the scenario has no default answer.
    EXPECT_RECUSA(Resposta(QStringLiteral("fiscal_consultar")), EInvalidOpException,
                  "Cenario sem resposta para fiscal_consultar");
    // Removing the log starts the case again; another case has its own count.
    QFile::remove(FPasta + QStringLiteral("/transportes-validacao.log"));
    EXPECT_EQ(Resposta(QStringLiteral("pagamento_autorizar")), QStringLiteral("RECUSAR"));
    // The log still holds one line of caso-1. With a count shared between cases the next answer
    // would be APROVAR.
    Cenario({{QStringLiteral("pagamento_autorizar"), QJsonArray{QStringLiteral("RECUSAR"), QStringLiteral("APROVAR")}}},
            QStringLiteral("caso-2"));
    EXPECT_EQ(Resposta(QStringLiteral("pagamento_autorizar")), QStringLiteral("RECUSAR"));

    // A case name of 65 characters is refused with the same message as a missing identification.
    Cenario({{QStringLiteral("pagamento_autorizar"), QJsonArray{QStringLiteral("APROVAR")}}}, QString(65, u'x'));
    EXPECT_RECUSA(Resposta(QStringLiteral("pagamento_autorizar")), EInvalidOpException, "Cenario sem identificacao");
    {
        QFile f(FPasta + QStringLiteral("/transportes-validacao.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Written by hand, because Cenario would insert this fixture's own id.
        f.write(R"({"execucao":"00000000-0000-0000-0000-000000000000","caso":"x"})");
    }
    EXPECT_RECUSA(Resposta(QStringLiteral("pagamento_autorizar")), EInvalidOpException,
                  "Cenario pertence a outra fixture");
    // A valid scenario is put back first, so the next refusal can come only from the damaged log.
    Cenario({{QStringLiteral("pagamento_autorizar"), QJsonArray{QStringLiteral("APROVAR")}}});
    {
        QFile f(FPasta + QStringLiteral("/transportes-validacao.log"));
        ASSERT_TRUE(f.open(QIODevice::Append));
        // The used answers are counted from the log, so one unreadable line stops the simulation
        // rather than being skipped and shifting the count.
        f.write("nao e json\r\n");
    }
    EXPECT_RECUSA(Resposta(QStringLiteral("pagamento_autorizar")), EInvalidOpException, "Log de validacao invalido");
}

TEST_F(ValidacaoTransportes, GatewayDeValidacaoPercorreAEmissaoSemRede) {
    // The certificate must be in the validation folder, under this name, before the gateway is
    // built: the component is checked below to point at this copy.
    QFile::copy(Teste::CertificadosTeste().EmpresaPfx, FPasta + QStringLiteral("/certificado-validacao.pfx"));
    TVariavel senha("PDV_VALIDACAO_SENHA_CERTIFICADO", Teste::CertificadosTeste().Senha);
    // The four transmission answers are used in the order of the calls below. The query has its
    // own count, so calling it between the third and fourth transmissions does not move that list.
    Cenario({{QStringLiteral("fiscal_preparar"), QJsonArray{QStringLiteral("PREPARAR")}},
             {QStringLiteral("fiscal_transmitir"),
              QJsonArray{QStringLiteral("FALHA_COMUNICACAO"), QStringLiteral("REJEITAR_704"),
                         QStringLiteral("SEM_RESPOSTA"), QStringLiteral("AUTORIZAR")}},
             {QStringLiteral("fiscal_consultar"), QJsonArray{QStringLiteral("NAO_LOCALIZADO")}}});
    auto fixture = std::make_shared<TFixtureValidacaoTransportes>(FConexao, FExecutavel);
    // The preparer signs for real; nobody answers at its address.
    Teste::TOpcoesGatewaySimulador g;
    g.UrlBase = QStringLiteral("https://127.0.0.1:1/ws/");
    TKacNFe componente;
    auto gateway = std::make_shared<TGatewayNFCeValidacao>(
        fixture, std::make_shared<Teste::TGatewayNFCeSimulador>(g), &componente);
    EXPECT_EQ(componente.Configuracoes().Certificados().ArquivoPFX(),
              FPasta + QStringLiteral("/certificado-validacao.pfx"));

    TDocumentoFiscal d;
    d.ID = QStringLiteral("DOC-1");
    d.CNPJ = Teste::CNPJFiscalTeste;
    d.Ambiente = 1;
    d.Serie = 1;
    d.Numero = 10;
    d.CNF = 12345678;
    d.TipoEmissao = 1;
    d.Emissao = QDateTime::currentDateTime();
    // Production or another issuer: refused before any scripted answer is used.
    EXPECT_RECUSA(gateway->Preparar(d), EPreparacaoNFCe, "Preparacao fora do contexto sintetico");
    // Each refusal has one cause: first the right issuer with environment 1, now environment 2
    // with the wrong issuer.
    d.Ambiente = 2;
    d.CNPJ = QStringLiteral("11444777000161");
    EXPECT_RECUSA(gateway->Transmitir(d), EPreparacaoNFCe, "Documento fora do emitente/ambiente de validacao");
    // Refused calls log nothing, so the first real transmission still gets the first answer of its
    // list.
    EXPECT_TRUE(LinhasLog().isEmpty());
    d.CNPJ = Teste::CNPJFiscalTeste;

    const TXMLPreparadoFiscal preparado = gateway->Preparar(d);
    // The key and signed XML have to be carried into the document before it is sent; the query
    // further down is checked against this same key.
    d.Chave = preparado.Chave;
    d.XMLPreparado = preparado.XML;
    const TRetornoFiscal falha = gateway->Transmitir(d);
    // A communication failure leaves the outcome unknown, not rejected, since the document may or
    // may not have arrived.
    EXPECT_EQ(falha.Tipo, rfDesconhecido);
    EXPECT_TRUE(falha.FalhaComunicacao);
    EXPECT_EQ(falha.CodigoInterno, 12002);
    const TRetornoFiscal rejeicao = gateway->Transmitir(d);
    EXPECT_EQ(rejeicao.Tipo, rfRejeitado);
    // The number in REJEITAR_704 ends up both in CStat and in the returned XML.
    EXPECT_EQ(rejeicao.CStat, 704);
    EXPECT_TRUE(rejeicao.XML.contains(QStringLiteral("<cStat>704</cStat><xMotivo>Rejeicao simulada</xMotivo>")));
    const TRetornoFiscal aberto = gateway->Transmitir(d);
    EXPECT_EQ(aberto.Tipo, rfDesconhecido);
    // SEM_RESPOSTA gives the same type as the communication failure; only this flag tells the two
    // apart.
    EXPECT_FALSE(aberto.FalhaComunicacao);
    const TRetornoFiscal naoLocalizado = gateway->Consultar(d);
    EXPECT_EQ(naoLocalizado.Tipo, rfNaoLocalizado);
    EXPECT_EQ(naoLocalizado.IdentidadeConsulta.Chave, d.Chave);
    EXPECT_EQ(naoLocalizado.IdentidadeConsulta.Ambiente, QStringLiteral("2"));
    // The state code is the first two digits of the key.
    EXPECT_EQ(naoLocalizado.IdentidadeConsulta.UF, d.Chave.left(2));
    const TRetornoFiscal autorizado = gateway->Transmitir(d);
    EXPECT_EQ(autorizado.Tipo, rfAutorizado);
    EXPECT_EQ(autorizado.Protocolo, QStringLiteral("131000000000001"));
    // The synthetic authorisation loads into the component with the signed document's digest.
    ASSERT_EQ(componente.NotasFiscais().Count(), 1);
    const auto& nfe = componente.NotasFiscais()[0].NFe();
    EXPECT_EQ(nfe.procNFe.nProt, QStringLiteral("131000000000001"));
    EXPECT_EQ(nfe.procNFe.digVal, nfe.signature.DigestValue);
    // Without this, two empty digests would also pass the comparison above.
    EXPECT_FALSE(nfe.procNFe.digVal.isEmpty());
    // One preparation, four transmissions and one query make six; the two refused calls are not
    // among them.
    EXPECT_EQ(LinhasLog().size(), 6);
}

TEST_F(ValidacaoTransportes, ProcessamentoFiscalCompletoNoGatewayDeValidacao) {
    QFile::copy(Teste::CertificadosTeste().EmpresaPfx, FPasta + QStringLiteral("/certificado-validacao.pfx"));
    TVariavel senha("PDV_VALIDACAO_SENHA_CERTIFICADO", Teste::CertificadosTeste().Senha);
    // The transmission list has one answer, which repeats when it runs out. A second transmission
    // would therefore fail again, so the authorisation below can come only from the query.
    Cenario({{QStringLiteral("fiscal_preparar"), QJsonArray{QStringLiteral("PREPARAR")}},
             {QStringLiteral("fiscal_transmitir"), QJsonArray{QStringLiteral("FALHA_COMUNICACAO")}},
             {QStringLiteral("fiscal_consultar"), QJsonArray{QStringLiteral("AUTORIZAR")}}});
    const Teste::TVendaFiscalTeste venda = FDados->VendaConcluida();
    // With 40 as the seeded number, the document takes 41, as the last check confirms.
    FDados->SemearNumeracao(40);
    Teste::TOpcoesGatewaySimulador g;
    g.UrlBase = QStringLiteral("https://127.0.0.1:1/ws/");
    TKacNFe componente;
    auto gateway = std::make_shared<TGatewayNFCeValidacao>(
        std::make_shared<TFixtureValidacaoTransportes>(FConexao, FExecutavel),
        std::make_shared<Teste::TGatewayNFCeSimulador>(g), &componente);
    // The storage works on its own connection, while the fixture check keeps FConexao.
    auto conexao = FDados->NovaConexao();
    TProcessarNFCe processar(std::make_shared<TArmazenamentoFiscalFireDAC>(conexao), gateway, NovoIdentificadorFiscal);
    TPedidoProcessamentoNFCe p;
    p.IDPendencia = venda.Pendencia;
    p.Trabalhador = QStringLiteral("VALIDACAO");
    p.UF = QStringLiteral("MG");
    p.NovoDocumento = Teste::NovoDocumentoTeste();
    p.IntervaloReconsulta = 30;
    const TResultadoProcessamentoNFCe envio = processar.Executar(p);
    // After a failed transmission the document must wait for a query; sending it again could issue
    // it twice.
    EXPECT_EQ(envio.Situacao, pnAguardandoConsulta) << envio.Mensagem.toStdString();
    EXPECT_TRUE(envio.FalhaComunicacao);
    // Makes the pending item due at once, so the second run need not wait for the interval set
    // above.
    FDados->TornarDevida(venda.Pendencia);
    p.SomenteConsulta = true;
    const TResultadoProcessamentoNFCe consulta = processar.Executar(p);
    EXPECT_EQ(consulta.Situacao, pnAutorizada) << consulta.Mensagem.toStdString();
    EXPECT_EQ(consulta.Protocolo, QStringLiteral("131000000000001"));
    EXPECT_EQ(FDados->Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_DOCUMENTO")).ComoTexto(),
              QStringLiteral("AUTORIZADO"));
    // Still 41 after both runs: the query settles the document already numbered and takes no new
    // number. The selects have no filter and rely on there being a single document.
    EXPECT_EQ(FDados->Valor(QStringLiteral("select NUMERO from TB_PDV_FISCAL_DOCUMENTO")).ComoInteiro(), 41);
}
