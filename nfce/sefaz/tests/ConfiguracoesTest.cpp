/*
 * Exercises the configuration tree of a document component: the defaults, the setters that
 * normalise or refuse a value, and the settings that must also reach the SSL facade. Each test
 * builds its own component and changes it through the groups under Conf(). Forwarded settings are
 * read back from SSL() too, because the two copies have to agree. Refused input must raise
 * EKacDFeException.
 */
#include "nfce/sefaz/Configuracoes.h"
#include "nfce/document/DFeException.h"
#include "nfce/sefaz/KacDFe.h"

#include <gtest/gtest.h>

using namespace Kestro::PDV::Fiscal;

namespace {

class TComponenteNFe : public TKacDFe {
public:
    TComponenteNFe()
        : TKacDFe(TComConfiguracoes{}, [](TKacDFe* d) -> std::unique_ptr<TConfiguracoes> {
              return std::make_unique<TConfiguracoesNFe>(d);
          }) {}
    // The cast is unchecked. It holds because the factory above produces a TConfiguracoesNFe;
    // change one and the other must follow.
    TConfiguracoesNFe& Conf() { return static_cast<TConfiguracoesNFe&>(Configuracoes()); }
};

TEST(Configuracoes, ValoresPadrao) {
    TComponenteNFe c;
    auto& conf = c.Conf();
    EXPECT_EQ(conf.WebServices().UF(), QStringLiteral("SP"));
    EXPECT_EQ(conf.WebServices().UFCodigo(), 35);
    EXPECT_EQ(conf.WebServices().AmbienteCodigo(), 2);
    EXPECT_EQ(conf.WebServices().TimeOut(), 5000);
    EXPECT_EQ(conf.WebServices().SSLType(), TSSLType::LT_TLSv1_2);
    EXPECT_EQ(conf.WebServices().QuebradeLinha, QStringLiteral("|"));
    EXPECT_EQ(conf.WebServices().ResourceName, QStringLiteral("KestroNFeServicos"));
    EXPECT_EQ(conf.SessaoIni(), QStringLiteral("NFe"));
    EXPECT_EQ(conf.Geral().ModeloDFCodigo(), 55);
    EXPECT_EQ(conf.Geral().VersaoDF, NFe::ve400);
    EXPECT_EQ(conf.Geral().VersaoQRCode, NFe::veqr200);
    EXPECT_EQ(conf.Geral().FormaEmissaoCodigo(), 1);
    EXPECT_TRUE(conf.Arquivos().PathSalvar().endsWith(QStringLiteral("/Docs/")));
    EXPECT_TRUE(conf.Arquivos().PathSchemas().endsWith(QStringLiteral("/Schemas/")));
    EXPECT_TRUE(conf.Arquivos().IniServicos().endsWith(QStringLiteral("/KestroNFeServicos.ini")));
    EXPECT_TRUE(conf.Certificados().VerificarValidade);
}

TEST(Configuracoes, SettersNormalizamOValor) {
    TComponenteNFe c;
    auto& ws = c.Conf().WebServices();
    ws.SetUF(QStringLiteral("rs"));
    EXPECT_EQ(ws.UF(), QStringLiteral("RS"));
    EXPECT_EQ(ws.UFCodigo(), 43);
    try {
        // Two letters but no Brazilian state, so a check on length alone would let it through.
        // ADD_FAILURE covers the case where nothing is thrown.
        ws.SetUF(QStringLiteral("XX"));
        ADD_FAILURE();
    } catch (const EKacDFeException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("UF inválida: XX"));
    }
    // The refusal must come before anything is stored: name and code still describe RS, the last
    // accepted value.
    EXPECT_EQ(ws.UF(), QStringLiteral("RS"));
    EXPECT_EQ(ws.UFCodigo(), 43);
    // Too low a value is replaced without an error: 0 attempts reads back as 5, and an interval of
    // 200 as 1000.
    ws.SetTentativas(0);
    EXPECT_EQ(ws.Tentativas(), 5);
    ws.SetIntervaloTentativas(200);
    EXPECT_EQ(ws.IntervaloTentativas(), 1000u);

    auto& g = c.Conf().Geral();
    // The identifier is kept as six digits: "12" is padded to "000012", and text that is no number
    // becomes "000000".
    g.SetIdCSC(QStringLiteral("12"));
    EXPECT_EQ(g.IdCSC(), QStringLiteral("000012"));
    g.SetIdCSC(QStringLiteral("abc"));
    EXPECT_EQ(g.IdCSC(), QStringLiteral("000000"));
    g.SetCSC(QStringLiteral("  SEGREDO-CSC  "));
    EXPECT_EQ(g.CSC(), QStringLiteral("SEGREDO-CSC"));
    g.SetModeloDF(NFe::moNFCe);
    EXPECT_EQ(g.ModeloDFCodigo(), 65);
    g.SetFormatoAlerta(QStringLiteral("sem marcas"));
    EXPECT_EQ(g.FormatoAlerta(), kFormatoAlertaPadrao);
    g.SetFormatoAlerta(QStringLiteral("%MSG%"));
    EXPECT_EQ(g.FormatoAlerta(), QStringLiteral("%MSG%"));

    auto& a = c.Conf().Arquivos();
    // Separation by day implies separation by month. Turning day on turns month on, and turning
    // month off takes day with it, so neither call leaves day on without month.
    a.SetSepararPorDia(true);
    EXPECT_TRUE(a.SepararPorMes());
    a.SetSepararPorMes(false);
    EXPECT_FALSE(a.SepararPorDia());

    auto& cert = c.Conf().Certificados();
    // Inner blanks go as well as outer ones and letters become capitals. The facade receives the
    // cleaned form, not the text as typed.
    cert.SetNumeroSerie(QStringLiteral("  ab 12 cd "));
    EXPECT_EQ(cert.NumeroSerie(), QStringLiteral("AB12CD"));
    EXPECT_EQ(c.SSL().NumeroSerie(), QStringLiteral("AB12CD"));
}

TEST(Configuracoes, BibliotecasEncaminhadasAoSSL) {
    TComponenteNFe c;
    auto& g = c.Conf().Geral();
    g.SetSSLLib(TSSLLib::libWinCrypt);
    EXPECT_EQ(g.SSLCryptLib(), TSSLCryptLib::cryWinCrypt);
    EXPECT_EQ(g.SSLHttpLib(), TSSLHttpLib::httpWinHttp);
    EXPECT_EQ(g.SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
    EXPECT_EQ(c.SSL().SSLCryptLib(), TSSLCryptLib::cryWinCrypt);
    EXPECT_EQ(c.SSL().SSLXmlSignClass().NomeClasse(), QStringLiteral("TDFeSSLXmlSignLibXml2"));
    // The single choice above set crypto, HTTP and XML signing at once. Replacing one of them
    // breaks that set, so the summary value turns into libCustom.
    g.SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
    EXPECT_EQ(g.SSLLib(), TSSLLib::libCustom);
    // A back end the facade refuses leaves everything as it was.
    EXPECT_THROW(g.SetSSLCryptLib(TSSLCryptLib::cryCapicom), EKacDFeException);
    // Both sides are checked, since a setter that stored the value before the facade refused it
    // would leave them disagreeing.
    EXPECT_EQ(g.SSLCryptLib(), TSSLCryptLib::cryWinCrypt);
    EXPECT_EQ(c.SSL().SSLCryptLib(), TSSLCryptLib::cryWinCrypt);

    auto& ws = c.Conf().WebServices();
    ws.SetProxyHost(QStringLiteral("proxy.loja"));
    ws.SetProxyPass(QStringLiteral("segredo"));
    ws.SetTimeOut(1234);
    EXPECT_EQ(c.SSL().ProxyHost, QStringLiteral("proxy.loja"));
    EXPECT_EQ(c.SSL().ProxyPass, QByteArray("segredo"));
    EXPECT_EQ(c.SSL().TimeOut, 1234);
}

TEST(Configuracoes, AssignCopiaMenosIdentarXML) {
    TComponenteNFe origem, destino;
    origem.Conf().Geral().IdentarXML = true;
    origem.Conf().Geral().SetCSC(QStringLiteral("CSC1"));
    origem.Conf().Geral().SetModeloDF(NFe::moNFCe);
    origem.Conf().WebServices().SetUF(QStringLiteral("MG"));
    origem.Conf().Certificados().SetSenha("senha");
    origem.Conf().Arquivos().PathNFe = QStringLiteral("/tmp/nfe");
    origem.Conf().RespTec().SetCSRT(QStringLiteral("token"));
    destino.Conf().Assign(origem.Conf());
    EXPECT_FALSE(destino.Conf().Geral().IdentarXML);
    EXPECT_EQ(destino.Conf().Geral().CSC(), QStringLiteral("CSC1"));
    EXPECT_EQ(destino.Conf().Geral().ModeloDFCodigo(), 65);
    EXPECT_EQ(destino.Conf().WebServices().UFCodigo(), 31);
    // Copying the configuration fields alone would not do: the password must arrive in the
    // destination's own SSL facade.
    EXPECT_EQ(destino.SSL().Senha(), QByteArray("senha"));
    EXPECT_EQ(destino.Conf().Arquivos().PathNFe, QStringLiteral("/tmp/nfe"));
    EXPECT_EQ(destino.Conf().RespTec().CSRT(), QStringLiteral("token"));
}

TEST(Configuracoes, LerParamsDeArquivoInexistente) {
    TComponenteNFe c;
    try {
        c.Conf().LerParams(QStringLiteral("/nao/existe.ini"));
        ADD_FAILURE();
    } catch (const EKacDFeException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Arquivo de Parâmetro não encontrado: /nao/existe.ini"));
    }
}

} // namespace
