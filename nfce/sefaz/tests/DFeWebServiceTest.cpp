/*
 * Drives the web service base class through whole calls against a local simulator of the tax
 * authority. The fixture configures the component, loads a service table pointing at the simulator
 * and collects log lines; a small status service supplies the address, the message and the reading
 * of the reply. Executar ties these together: it wraps the message in a SOAP envelope, sends it
 * and returns what TratarResposta decides, or reports failure through exceptions and hooks. The
 * tests then compare the envelope, the raw request the simulator stored, the saved files and the
 * log.
 */
#include "testsupport/nfce/SslTeste.h"
#include "testsupport/nfce/XmlFixtures.h"

#include "nfce/document/DFeException.h"
#include "nfce/sefaz/DFeWebService.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace Kestro::PDV::Fiscal;
using namespace Kestro::PDV::Fiscal::Teste;
using Kestro::Teste::CertificadosTeste;
using Kestro::Teste::FimValidadePfx;
using Kestro::Teste::TOpcoesSimulador;
using Kestro::Teste::TSimuladorSefaz;

namespace {

class TComponente : public TKacDFe {
public:
    QString GetNomeModeloDFe() const override { return QStringLiteral("NFCe"); }
    QString GetNameSpaceURI() const override { return QStringLiteral("http://www.portalfiscal.inf.br/nfe"); }
};

// A status call as the NF-e services will write it.
class TStatusTeste : public TDFeWebService {
public:
    // ArqEnv and ArqResp become the endings of the saved files, as in -ped-sta.xml and -sta.xml.
    // With HeaderElement empty the envelope has no soap12:Header, which the exact envelope
    // comparison relies on.
    explicit TStatusTeste(TKacDFe& dono) : TDFeWebService(dono) {
        ArqEnv = QStringLiteral("ped-sta");
        ArqResp = QStringLiteral("sta");
        HeaderElement.clear();
    }
    QByteArray CStat;

protected:
    QString NomeClasse() const override { return QStringLiteral("TStatusTeste"); }
    // The first three arguments lead to the [NFCe_SP_H] section of the table, and name plus
    // version to its entry NfeStatusServico_4.00. The call fills URL, Servico and SoapAction
    // together.
    void DefinirURL() override {
        double versao = 4.00;
        FPDFeOwner.LerServicoDeParams(QStringLiteral("NFCe"), QStringLiteral("SP"), NFe::taHomologacao,
                                      QStringLiteral("NfeStatusServico"), versao, URL, Servico, SoapAction);
    }
    void DefinirServicoEAction() override {}
    void DefinirDadosMsg() override {
        // No XML declaration: this text goes inside the SOAP body, where one would make the
        // document malformed.
        DadosMsg = "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                   "<cUF>35</cUF><xServ>STATUS</xServ></consStatServ>";
    }
    QByteArray GerarVersaoDadosSoap() override { return "<versaoDados>4.00</versaoDados>"; }
    bool TratarResposta() override {
        RetWS = Elemento(RetornoWS, "retConsStatServ");
        CStat = Valor(RetWS, "cStat");
        return CStat == "107";
    }
};

class DFeWebService : public ::testing::Test {
protected:
    QString Requisicoes = Kestro::Teste::NovaPastaTemporaria();
    QString Docs = Kestro::Teste::NovaPastaTemporaria();
    // Requisicoes has to be declared above this member: fields are initialised in order of
    // declaration, and the simulator receives that path at construction.
    TSimuladorSefaz Sefaz{TOpcoesSimulador{Kestro::Teste::TCertificadoServidor::Localhost, {}, Requisicoes, {}}};
    TComponente Comp;
    QStringList Log;

    void SetUp() override {
        auto& c = Comp.Configuracoes();
        c.Geral().SetSSLLib(TSSLLib::libWinCrypt);
        c.Certificados().SetArquivoPFX(CertificadosTeste().EmpresaPfx);
        c.Certificados().SetSenha(CertificadosTeste().Senha);
        Comp.SSL().ArquivoCA = CertificadosTeste().AcPem;
        c.Arquivos().SetPathSalvar(Docs);
        Tabela(QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF"));
        Comp.OnGerarLog = [this](const QString& l, bool&) { Log << l; };
    }

    // Loads a small in-memory table. The [NFCe_SP_H] section holds the address and names two
    // further sections, WSDL_V4 and SOAP_V4, where the namespace and the action are looked up by
    // the same key. LerParamsIni must run after Params is assigned, so that it reads the new
    // lines.
    void Tabela(const QString& acao) {
        Comp.Configuracoes().WebServices().Params =
            QStringList{QStringLiteral("[NFCe_SP_H]"), QStringLiteral("WSDL=WSDL_V4"), QStringLiteral("SoapAction=SOAP_V4"),
                        QStringLiteral("NfeStatusServico_4.00=") + Sefaz.Url(), QStringLiteral("[WSDL_V4]"),
                        QStringLiteral("NfeStatusServico_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4"),
                        QStringLiteral("[SOAP_V4]"), QStringLiteral("NfeStatusServico_4.00=") + acao};
        Comp.LerParamsIni(false);
    }

    QByteArray UltimaRequisicao() {
        const QStringList a = QDir(Requisicoes).entryList(QDir::Files, QDir::Name);
        return a.isEmpty() ? QByteArray() : LerArquivo(QDir(Requisicoes).filePath(a.last()));
    }
    int Enviadas() { return Sefaz.Comando(QStringLiteral("requisicoes")).mid(3).toInt(); }
};

TEST_F(DFeWebService, StatusComEnvelopeExatoEArquivosSalvos) {
    // This switch adds the two -soap.xml envelopes to the two plain files; the next test leaves it
    // unset and finds 2 files instead of 4.
    Comp.Configuracoes().WebServices().Salvar = true;
    TStatusTeste s(Comp);
    EXPECT_TRUE(s.Executar());
    EXPECT_EQ(s.CStat, "107");
    const QByteArray esperado =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
        "<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\"><consStatServ "
        "xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ>"
        "</consStatServ></nfeDadosMsg></soap12:Body></soap12:Envelope>";
    EXPECT_EQ(s.EnvelopeSoap, esperado);
    const QByteArray bruta = UltimaRequisicao();
    // The blank line ends the HTTP headers. Matching it together with the envelope shows that the
    // body is these exact bytes, with nothing before or after.
    EXPECT_TRUE(bruta.endsWith("\r\n\r\n" + esperado));
    EXPECT_TRUE(bruta.contains("\r\nSOAPAction: \"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF\"\r\n"));

    QStringList arquivos = QDir(Docs).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(arquivos.size(), 4) << arquivos.join(u' ').toStdString();
    QStringList sufixos;
    // Drops the 14 characters ahead of the suffix. The list is sorted again because the directory
    // order still depended on them.
    for (const QString& a : arquivos) sufixos << a.mid(14);
    sufixos.sort();
    EXPECT_EQ(sufixos, (QStringList{QStringLiteral("-ped-sta-soap.xml"), QStringLiteral("-ped-sta.xml"),
                                    QStringLiteral("-sta-soap.xml"), QStringLiteral("-sta.xml")}));
    for (const QString& a : arquivos) {
        const QByteArray conteudo = LerArquivo(QDir(Docs).filePath(a));
        EXPECT_TRUE(conteudo.startsWith("<?xml")) << a.toStdString();
        EXPECT_FALSE(conteudo.contains(CertificadosTeste().Senha)) << "the password never reaches a file";
    }
    EXPECT_TRUE(Log.contains(QStringLiteral("Inicio TStatusTeste")));
}

TEST_F(DFeWebService, SalvarSoDoGeralNaoGravaEnvelopes) {
    TStatusTeste s(Comp);
    EXPECT_TRUE(s.Executar());
    for (const QString& a : QDir(Docs).entryList(QDir::Files)) EXPECT_FALSE(a.endsWith(QStringLiteral("-soap.xml")));
    EXPECT_EQ(QDir(Docs).entryList(QDir::Files).size(), 2);
}

TEST_F(DFeWebService, CertificadoExpiradoRecusadoAntesDeEnviar) {
    Comp.Configuracoes().Certificados().SetArquivoPFX(CertificadosTeste().ExpiradoPfx);
    TStatusTeste s(Comp);
    const QString ontem = FimValidadePfx(CertificadosTeste().ExpiradoPfx, CertificadosTeste().Senha)
                              .toString(QStringLiteral("dd/MM/yyyy"));
    try {
        s.Executar();
        ADD_FAILURE();
    } catch (const EKacDFeException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Data de Validade do Certificado já expirou: ") + ontem);
    }
    EXPECT_EQ(Enviadas(), 0);
    EXPECT_TRUE(Log.contains(QStringLiteral("ERRO: Data de Validade do Certificado já expirou: ") + ontem));
    // Without the check the call goes out (and the authority's side refuses the certificate).
    Comp.Configuracoes().Certificados().VerificarValidade = false;
    try {
        s.Executar();
        ADD_FAILURE();
    } catch (const EKacDFeException& e) {
        EXPECT_TRUE(e.Mensagem().startsWith(QStringLiteral("Erro Interno: "))) << e.Mensagem().toStdString();
    }
}

TEST_F(DFeWebService, TempoEsgotado) {
    Sefaz.Comando(QStringLiteral("atraso-ms=3000"));
    Comp.Configuracoes().WebServices().SetTimeOut(500);
    // The same unknown outcome whether the send runs on its own thread or not.
    for (bool porThread : {false, true}) {
        Comp.Configuracoes().WebServices().SetTimeOutPorThread(porThread);
        // Cleared per pass, or the second one would be satisfied by the line the first one logged.
        Log.clear();
        TStatusTeste s(Comp);
        try {
            s.Executar();
            ADD_FAILURE();
        } catch (const EKacDFeExceptionTimeOut& e) {
            EXPECT_EQ(e.Mensagem(), QStringLiteral("Connection Time Out"));
        }
        EXPECT_TRUE(Log.contains(QStringLiteral("ERRO: Connection Time Out"))) << porThread;
    }
}

// A status call that reports its outcome to the operator.
class TStatusComMensagem : public TStatusTeste {
public:
    using TStatusTeste::TStatusTeste;

protected:
    QString GerarMsgLog() override { return QStringLiteral("Status do serviço: ") + QString::fromUtf8(CStat); }
};

TEST_F(DFeWebService, VisualizarMostraOQueNenhumLogTratou) {
    // An outcome is shown when Visualizar is on and no log handler has claimed it. A missing
    // handler counts as not claimed (first row), as does one that sets the flag to false (second
    // row). The third row is claimed, and the fourth has Visualizar off.
    const struct {
        bool Visualizar, HandlerTrata, SemHandler;
        bool Mostrado;
    } casos[] = {
        {true, false, true, true},
        {true, false, false, true},
        {true, true, false, false},
        {false, false, true, false},
    };
    for (const auto& c : casos) {
        QStringList mostradas;
        // The hook writes to this round's list by reference, so it is replaced each round and
        // removed after the loop, when the list no longer exists.
        Comp.OnVisualizar = [&](const QString& m) { mostradas << m; };
        Comp.Configuracoes().WebServices().Visualizar = c.Visualizar;
        if (c.SemHandler) Comp.OnGerarLog = nullptr;
        else Comp.OnGerarLog = [&](const QString&, bool& tratado) { tratado = c.HandlerTrata; };
        TStatusComMensagem s(Comp);
        EXPECT_TRUE(s.Executar());
        // Only the outcome is shown, never the "Inicio" line.
        EXPECT_EQ(mostradas, c.Mostrado ? QStringList{QStringLiteral("Status do serviço: 107")} : QStringList{})
            << c.Visualizar << c.HandlerTrata << c.SemHandler;
    }
    // Without a hook nothing is shown and nothing fails.
    Comp.OnVisualizar = nullptr;
    Comp.Configuracoes().WebServices().Visualizar = true;
    TStatusComMensagem s(Comp);
    EXPECT_TRUE(s.Executar());
}

TEST_F(DFeWebService, OnTransmitErrorPedeNovaTentativaOuTrata) {
    Sefaz.Comando(QStringLiteral("fechar-apos-receber=1"));
    int falhas = 0;
    Comp.OnTransmitError = [&](int, int interno, const QString&, const QByteArray&, const QString&, bool& retentar, bool&) {
        ++falhas;
        EXPECT_EQ(interno, 12030);
        // Normal behaviour is restored before the retry is requested; otherwise the second attempt
        // would fail too and bring the hook back. Hence one failure but two requests received.
        Sefaz.Comando(QStringLiteral("normal"));
        retentar = true;
    };
    TStatusTeste s(Comp);
    EXPECT_TRUE(s.Executar());
    EXPECT_EQ(falhas, 1);
    EXPECT_EQ(Enviadas(), 2);

    Sefaz.Comando(QStringLiteral("fechar-apos-receber=1"));
    // Here the failure is marked as handled and no retry is asked for: Executar returns false
    // without throwing, and RetornoWS no longer holds the reply of the previous call.
    Comp.OnTransmitError = [&](int, int, const QString&, const QByteArray&, const QString&, bool&, bool& tratado) { tratado = true; };
    EXPECT_FALSE(s.Executar());
    EXPECT_TRUE(s.RetornoWS.isEmpty());
}

TEST_F(DFeWebService, AcaoAsteriscoECabecalhoSoap) {
    // An asterisk in the table stands for no action: SoapAction ends up empty and the SOAPAction
    // header is left out of the request.
    Tabela(QStringLiteral("*"));
    TStatusTeste s(Comp);
    EXPECT_TRUE(s.Executar());
    EXPECT_TRUE(s.SoapAction.isEmpty());
    EXPECT_FALSE(UltimaRequisicao().contains("SOAPAction"));

    // Naming the element is enough to bring the header in. Its cUF is the code of the configured
    // state, and versaoDados comes from GerarVersaoDadosSoap.
    s.HeaderElement = QStringLiteral("nfeCabecMsg");
    (void)s.Executar();
    EXPECT_TRUE(s.EnvelopeSoap.contains("<soap12:Header><nfeCabecMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">"
                                        "<cUF>35</cUF><versaoDados>4.00</versaoDados></nfeCabecMsg></soap12:Header><soap12:Body>"))
        << s.EnvelopeSoap.constData();
}

TEST_F(DFeWebService, OnTransmitSubstituiOTransporte) {
    // The hook takes the place of the network, so it has to fill in the reply, the HTTP status and
    // the internal code itself. This reply has no envelope or namespace, and TratarResposta still
    // finds cStat in it.
    Comp.OnTransmit = [](const QByteArray& dados, const QString&, const QString&, const QString&, QByteArray& resposta, int& http,
                         int& interno) {
        EXPECT_TRUE(dados.contains("<consStatServ"));
        resposta = "<retConsStatServ><cStat>107</cStat></retConsStatServ>";
        http = 200;
        interno = 0;
    };
    TStatusTeste s(Comp);
    EXPECT_TRUE(s.Executar());
    EXPECT_EQ(Enviadas(), 0);
}

} // namespace
