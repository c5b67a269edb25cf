/*
 * Tests how the component finds a web service address, a schema file and the place to save XML.
 * Service lookups read an INI-style table, either the text below set as Params or the built-in
 * resource, and follow redirections between sections. Versions are passed by reference: the caller
 * asks for one and gets back the one found, which is the highest not above the request. Failures
 * arrive as EKacDFeException and are compared by their exact text.
 */
#include "testsupport/nfce/SslTeste.h"

#include "nfce/document/DFeException.h"
#include "nfce/sefaz/KacDFe.h"
#include "testsupport/TesteUtil.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace Kestro::PDV::Fiscal;
using namespace Kestro::PDV::Fiscal::Teste;

namespace {

// NomeServicoToNomeSchema ignores the service name and returns whatever the Schema field holds, so
// a test can decide the answer.
class TComponente : public TKacDFe {
public:
    QString Schema;
    QString GetNomeModeloDFe() const override { return QStringLiteral("NFCe"); }
    QString NomeServicoToNomeSchema(const QString&) const override { return Schema; }
};

// Section names join model, state and environment, as in NFCe_SP_H for SP under taHomologacao.
// WSDL and SoapAction name further sections where the same service key gives the namespace and the
// action. Usar sends the lookup to another section; the entries here include a good redirection, a
// self-reference written in another letter case, a two-step loop and a missing target.
const char* kTabela = R"(; tabela de teste
[NFCe_SP_H]
WSDL=WSDL_T
SoapAction=SOAP_T
NfeStatusServico_3.10=https://sp/status310
NfeStatusServico_4.00=https://sp/status400
[NFCe_BA_H]
Usar=NFCe_SP_H
[nfce_laco_h]
Usar=NFCe_LACO_H
[NFCe_A_H]
Usar=NFCe_B_H
[NFCe_B_H]
Usar=NFCe_A_H
[NFCe_VAZIA_H]
Outra=1
[NFCe_PERDIDA_H]
Usar=NFCe_NAOEXISTE_H
[WSDL_T]
NfeStatusServico_3.10=urn:wsdl310
NfeStatusServico_4.00=urn:wsdl400
NfeStatusServico=urn:wsdl
[SOAP_T]
NfeStatusServico_3.10=urn:wsdl310/acao
NfeStatusServico_4.00=urn:wsdl400/acao
NfeStatusServico=urn:wsdl/acao
)";

// Turns an expected exception into its message so it can be compared in one line. An empty result
// means nothing was thrown; exceptions of other types pass through and fail the test.
QString Falha(const std::function<void()>& f) {
    try {
        f();
    } catch (const EKacDFeException& e) {
        return e.Mensagem();
    }
    return {};
}

TEST(TabelaServicos, ChaveVersionada) {
    TComponente c;
    c.Configuracoes().WebServices().Params = QString::fromUtf8(kTabela).split(u'\n');
    // The table has versions 3.10 and 4.00. Asking for 3.50 falls back to 3.10 and 4.50 to 4.00,
    // while 3.00 is below both and gives an empty URL with version 0.
    const struct {
        double Pedida;
        const char* Url;
        double Achada;
    } casos[] = {{4.00, "https://sp/status400", 4.00}, {3.50, "https://sp/status310", 3.10}, {3.00, "", 0}, {4.50, "https://sp/status400", 4.00}};
    for (const auto& caso : casos) {
        double v = caso.Pedida;
        // Section and key are given in lower case although the table writes them in mixed case, so
        // the lookup must ignore case.
        EXPECT_EQ(c.LerServicoChaveDeParams(QStringLiteral("nfce_sp_h"), QStringLiteral("nfestatusservico"), v),
                  QString::fromUtf8(caso.Url));
        EXPECT_DOUBLE_EQ(v, caso.Achada);
    }
}

TEST(TabelaServicos, ResolucaoComRedirecionamentoEFalhas) {
    TComponente c;
    c.Configuracoes().WebServices().Params = QString::fromUtf8(kTabela).split(u'\n');
    double v = 4.00;
    QString url, servico, acao;
    // BA has no address of its own and is redirected to NFCe_SP_H. The namespace and action then
    // come from the WSDL_T and SOAP_T sections named there, using the same 4.00 key.
    c.LerServicoDeParams(QStringLiteral("NFCe"), QStringLiteral("BA"), NFe::taHomologacao, QStringLiteral("NfeStatusServico"), v,
                         url, servico, acao);
    EXPECT_EQ(url, QStringLiteral("https://sp/status400"));
    EXPECT_EQ(servico, QStringLiteral("urn:wsdl400"));
    EXPECT_EQ(acao, QStringLiteral("urn:wsdl400/acao"));
    EXPECT_EQ(c.LerVersaoDeParams(QStringLiteral("NFCe"), QStringLiteral("SP"), NFe::taHomologacao, QStringLiteral("NfeStatusServico"), 3.50), 3.10);

    // Runs a lookup that should fail for one state and returns the message. The output variables
    // are local, so no case sees values left by another.
    auto resolver = [&](const char* uf) {
        return Falha([&] {
            double ver = 4.00;
            QString u, s, a;
            c.LerServicoDeParams(QStringLiteral("NFCe"), QString::fromLatin1(uf), NFe::taHomologacao, QStringLiteral("NfeStatusServico"),
                                 ver, u, s, a);
        });
    };
    // The section is written nfce_laco_h but points to NFCe_LACO_H; the loop is noticed only if
    // the names are compared without regard to case.
    EXPECT_EQ(resolver("LACO"), QStringLiteral("Redirecionamento circular detectado: Sessão \"NFCe_LACO_H\" no arquivo \"KestroServicos\""));
    // A leads to B and B back to A, and the message names A, the section reached for the second
    // time.
    EXPECT_EQ(resolver("A"), QStringLiteral("Redirecionamento circular detectado: Sessão \"NFCe_A_H\" no arquivo \"KestroServicos\""));
    EXPECT_EQ(resolver("VAZIA"), QStringLiteral("URL para o serviço \"NfeStatusServico\" não encontrada na sessão \"NFCe_VAZIA_H\" no arquivo \"KestroServicos\""));
    // The message names the missing target of the redirection, not the section that points to it.
    EXPECT_EQ(resolver("PERDIDA"), QStringLiteral("Sessão \"NFCe_NAOEXISTE_H\", não encontrada no arquivo \"KestroServicos\""));
    EXPECT_EQ(resolver(""), QStringLiteral("UF não pode ser vazia"));
}

TEST(TabelaServicos, ArquivoDeSchemaPorVersao) {
    TComponente c;
    const QString pasta = Kestro::Teste::NovaPastaTemporaria();
    c.Configuracoes().Arquivos().SetPathSchemas(pasta);
    double v = 4.00;
    QString arquivo;
    // A folder with no schema at all raises an exception, unlike a folder whose versions do not
    // fit, which returns false further down.
    EXPECT_EQ(Falha([&] { c.AchaArquivoSchema(QStringLiteral("consStatServ"), v, arquivo); }),
              QStringLiteral("Nenhum arquivo de Schema encontrado na pasta: \r\n") + pasta + u'/');
    // The content is a single letter because the search goes by file name and version and does not
    // parse the schema.
    GravarArquivo(pasta + QStringLiteral("/consStatServ_v3.10.xsd"), "x");
    GravarArquivo(pasta + QStringLiteral("/consStatServ_v4.00.xsd"), "x");
    c.Configuracoes().Arquivos().SetPathSchemas(pasta + u'/'); // another spelling re-reads the folder
    v = 4.50;
    EXPECT_TRUE(c.AchaArquivoSchema(QStringLiteral("consStatServ"), v, arquivo));
    // v is both request and result: 4.50 becomes 4.00 here, and 3.50 becomes 3.10 below.
    EXPECT_DOUBLE_EQ(v, 4.00);
    EXPECT_TRUE(arquivo.endsWith(QStringLiteral("/consStatServ_v4.00.xsd")));
    v = 3.50;
    EXPECT_TRUE(c.AchaArquivoSchema(QStringLiteral("consStatServ"), v, arquivo));
    EXPECT_DOUBLE_EQ(v, 3.10);
    // Both files are newer than 2.00, so there is nothing to fall back to.
    v = 2.00;
    EXPECT_FALSE(c.AchaArquivoSchema(QStringLiteral("consStatServ"), v, arquivo));
}

TEST(TabelaServicos, TabelaEmbutidaPublicada) {
    TComponente c;
    c.Configuracoes().WebServices().ResourceName = QStringLiteral("KestroNFeServicos");
    // Params stays unset and this file does not exist, which leaves the resource named above as
    // the source of the table.
    c.Configuracoes().Arquivos().SetIniServicos(QStringLiteral("/nao/existe.ini"));
    const struct {
        const char* Uf;
        NFe::TKacTipoAmbiente Amb;
        const char* Servico;
        double Versao;
        const char* Url;
        const char* Acao;
    } casos[] = {
        {"SP", NFe::taHomologacao, "NfeStatusServico", 4.00, "https://homologacao.nfce.fazenda.sp.gov.br/ws/NFeStatusServico4.asmx",
         "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF"},
        {"BA", NFe::taProducao, "NfeAutorizacao", 4.00, "https://nfce.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx",
         "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLote"},
        {"RS", NFe::taProducao, "RecepcaoEvento", 1.00, "https://nfce.sefazrs.rs.gov.br/ws/recepcaoevento/recepcaoevento4.asmx",
         "http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4/nfeRecepcaoEvento"},
    };
    for (const auto& k : casos) {
        double v = k.Versao;
        QString url, servico, acao;
        c.LerServicoDeParams(QStringLiteral("NFCe"), QString::fromLatin1(k.Uf), k.Amb, QString::fromLatin1(k.Servico), v, url,
                             servico, acao);
        EXPECT_EQ(url, QString::fromLatin1(k.Url)) << k.Uf;
        EXPECT_EQ(acao, QString::fromLatin1(k.Acao)) << k.Uf;
        // The action is the service namespace, a slash and the operation name, so the two values
        // returned by one lookup must agree.
        EXPECT_TRUE(acao.startsWith(servico + u'/')) << servico.toStdString();
    }
}

TEST(TabelaServicos, GravarComDeclaracaoUtf8) {
    TComponente c;
    const QString pasta = Kestro::Teste::NovaPastaTemporaria();
    c.Configuracoes().Arquivos().SetPathSalvar(pasta);
    // A relative name is saved under PathSalvar, and text without an XML declaration gets one in
    // front.
    EXPECT_TRUE(c.Gravar(QStringLiteral("a.xml"), "<a>ção</a>"));
    EXPECT_EQ(LerArquivo(pasta + QStringLiteral("/a.xml")), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>ção</a>"));
    // An existing declaration is kept as it is, lower-case "utf-8" included, and no second one is
    // added.
    EXPECT_TRUE(c.Gravar(QStringLiteral("b.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\"?><b/>"));
    EXPECT_EQ(LerArquivo(pasta + QStringLiteral("/b.xml")), QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><b/>"));
    // The final false marks the bytes as not being UTF-8: the single byte E7 is read as Latin-1
    // and written as the two-byte UTF-8 form of the same letter.
    EXPECT_TRUE(c.Gravar(QStringLiteral("c.xml"), QByteArray("<c>\xe7</c>"), {}, false)); // Latin-1 in, UTF-8 out
    EXPECT_EQ(LerArquivo(pasta + QStringLiteral("/c.xml")), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><c>ç</c>"));
    QStringList log;
    c.OnGerarLog = [&](const QString& l, bool& tratado) {
        log << l;
        tratado = true; // a handler cannot turn a failure into silence
    };
    // An empty file name is both logged, with the "ERRO: " prefix, and thrown, even though the
    // handler has set tratado to true.
    EXPECT_EQ(Falha([&] { c.Gravar(QString(), "<a/>"); }), QStringLiteral("Nome de arquivo não informado"));
    // Comparing the whole list also shows that the failure was logged once.
    EXPECT_EQ(log, QStringList{QStringLiteral("ERRO: Nome de arquivo não informado")});
}

} // namespace
