/*
 * Checks that settings survive being written to INI text and read back, and that the INI store
 * keeps its own rules. GravarIni puts a component's settings into a TMemIniDFe and LerIni brings
 * them into another component, some of them landing in its SSL facade. Secrets are written only
 * masked, so SetChaveCryptINI must be called before GravarIni, and with the same key before
 * LerIni; without a key they are left out. Further tests cover older forms of the secrets, values
 * out of range and a component without a section of its own.
 */
#include "nfce/document/DFeException.h"
#include "nfce/sefaz/Configuracoes.h"
#include "nfce/sefaz/IniDFe.h"
#include "nfce/sefaz/KacDFe.h"
#include "testsupport/TesteUtil.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace Kestro::PDV::Fiscal;

namespace {

// Component whose configuration is a TConfiguracoesNFe. The base receives a factory and calls it
// with the component, so the class made there is what makes the cast in Conf() valid. static_cast
// checks nothing at run time: the factory and the cast must change together.
class TComponenteNFe : public TKacDFe {
public:
    TComponenteNFe()
        : TKacDFe(TComConfiguracoes{}, [](TKacDFe* d) -> std::unique_ptr<TConfiguracoes> {
              return std::make_unique<TConfiguracoesNFe>(d);
          }) {}
    TConfiguracoesNFe& Conf() { return static_cast<TConfiguracoesNFe&>(Configuracoes()); }
};

// Every setting away from its default, secrets included.
void Preencher(TConfiguracoesNFe& c) {
    // One choice that sets the separate libraries: the round trip later finds cryWinCrypt and
    // httpWinHttp without either being set here.
    c.Geral().SetSSLLib(TSSLLib::libWinCrypt);
    c.Geral().FormaEmissao = NFe::teOffLine;
    c.Geral().Salvar = false;
    c.Geral().IdentarXML = true;
    c.Geral().SetFormatoAlerta(QStringLiteral("%TAG% %MSG%"));
    c.Geral().SetModeloDF(NFe::moNFCe);
    // Kept padded with zeros to six digits, "000007", as the file shows later.
    c.Geral().SetIdCSC(QStringLiteral("7"));
    c.Geral().SetCSC(QStringLiteral("CSC-SEGREDO-123"));
    c.Geral().ForcarGerarTagRejeicao938 = NFe::fgtSempre;
    c.Geral().GerargIBSCBSEgTribSN = NFe::fggPelasRegrasNT;
    c.WebServices().SetUF(QStringLiteral("RS"));
    c.WebServices().Ambiente = NFe::taProducao;
    c.WebServices().TimeZoneConf = {NFe::tzManual, QStringLiteral("-04:00")};
    c.WebServices().SetProxyHost(QStringLiteral("proxy.loja"));
    c.WebServices().SetProxyPort(QStringLiteral("3128"));
    c.WebServices().SetProxyUser(QStringLiteral("caixa"));
    c.WebServices().SetProxyPass(QStringLiteral("SENHA-DO-PROXY"));
    c.WebServices().SetTimeOut(15000);
    c.WebServices().SetTimeOutPorThread(true);
    c.WebServices().Visualizar = true;
    c.WebServices().SetTentativas(9);
    c.WebServices().SetIntervaloTentativas(2500);
    c.WebServices().AguardarConsultaRet = 700;
    c.WebServices().QuebradeLinha = QStringLiteral(";");
    c.Certificados().SetArquivoPFX(QStringLiteral("/etc/kestro/loja.pfx"));
    c.Certificados().SetSenha("SENHA-DO-CERTIFICADO");
    c.Certificados().VerificarValidade = false;
    // Goes through a setter that adds the final slash, so it is read back as "/var/kestro/docs/".
    // PathNFe below is a plain field and stays as written.
    c.Arquivos().SetPathSalvar(QStringLiteral("/var/kestro/docs"));
    c.Arquivos().SepararPorCNPJ = true;
    // Separating by day brings separation by month with it: SepararPorMes is expected on in the
    // file although it is not set here.
    c.Arquivos().SetSepararPorDia(true);
    c.Arquivos().DownloadDFe = {QStringLiteral("/var/kestro/down"), true};
    c.Arquivos().PathNFe = QStringLiteral("/var/kestro/nfe");
    c.Arquivos().SalvarEvento = true;
    c.RespTec().IdCSRT = 3;
    c.RespTec().SetCSRT(QStringLiteral("TOKEN-CSRT"));
}

TEST(ArquivoIniDFe, LeituraEscritaComoOsArquivosDeAjustes) {
    TMemIniDFe ini;
    ini.DeTexto(QStringLiteral("; comentario\r\n[DFe]\r\nUF=SP\r\nuf=RJ\r\n\r\n[NFe]\r\nSalvarGer=0\r\nTimeout=abc\r\n"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("dfe"), QStringLiteral("Uf"), {}), QStringLiteral("SP")); // first wins, any case
    // The fallback is the opposite of the stored value, so a key that was not found would fail the
    // check.
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("NFe"), QStringLiteral("SalvarGer"), true));
    // "abc" is no number, so the fallback is returned instead of an error.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("NFe"), QStringLiteral("Timeout"), 42), 42);
    EXPECT_EQ(ini.ReadString(QStringLiteral("NFe"), QStringLiteral("Falta"), QStringLiteral("padrao")), QStringLiteral("padrao"));

    // "DFE" finds the existing [DFe]; the section keeps its original spelling and is not
    // duplicated.
    ini.WriteString(QStringLiteral("DFE"), QStringLiteral("Novo"), QStringLiteral("1"));
    ini.WriteBool(QStringLiteral("Proxy"), QStringLiteral("Ativo"), true);
    // Removes both lines, UF=SP and uf=RJ. If only the first went, the second would come into
    // force with the value it had been hiding.
    ini.DeleteKey(QStringLiteral("DFe"), QStringLiteral("UF"));
    EXPECT_EQ(ini.Keys(QStringLiteral("DFe")), QStringList{QStringLiteral("Novo")});
    // Written as it is, this value would spill over into lines of its own and bring in another
    // section and a password key, so a line break is refused.
    EXPECT_THROW(ini.WriteString(QStringLiteral("DFe"), QStringLiteral("X"), QStringLiteral("a\r\n[DFe]\r\nSenha=b")),
                 EKacDFeException);

    const QString arquivo = QDir(Kestro::Teste::NovaPastaTemporaria()).filePath(QStringLiteral("dfe.ini"));
    ini.Gravar(arquivo);
    const TMemIniDFe lido(arquivo);
    // The comment and the order of the sections survive, the new section goes last, and one blank
    // line separates sections with none at the end. The unreadable Timeout is kept as it was:
    // reading with a fallback does not rewrite it.
    EXPECT_EQ(lido.Texto(), QStringLiteral("; comentario\r\n[DFe]\r\nNovo=1\r\n\r\n[NFe]\r\nSalvarGer=0\r\nTimeout=abc\r\n\r\n"
                                           "[Proxy]\r\nAtivo=1\r\n"));
}

TEST(ConfiguracoesIni, IdaEVoltaComChave) {
    TComponenteNFe origem;
    Preencher(origem.Conf());
    // Set before writing: without a key GravarIni leaves the secrets out, and the comparison at
    // the other end would fail.
    origem.Conf().SetChaveCryptINI("chave-da-loja");
    TMemIniDFe ini;
    origem.Conf().GravarIni(ini);

    // Sections as the settings files have them.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("DFe"), QStringLiteral("SSLCryptLib"), -1), int(TSSLCryptLib::cryWinCrypt));
    // In these reads the fallback differs from the expected value, so a missing key cannot pass
    // for a right one.
    EXPECT_EQ(ini.ReadString(QStringLiteral("DFe"), QStringLiteral("UF"), {}), QStringLiteral("RS"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("DFe"), QStringLiteral("TimeZone.Str"), {}), QStringLiteral("-04:00"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Proxy"), QStringLiteral("Servidor"), {}), QStringLiteral("proxy.loja"));
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("NFe"), QStringLiteral("SalvarGer"), true));
    // Key names do not always follow the field: this one holds ForcarGerarTagRejeicao938. Renaming
    // a key would make existing files lose the setting.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("NFe"), QStringLiteral("TagNT2018005"), -1), int(NFe::fgtSempre));
    EXPECT_EQ(ini.ReadString(QStringLiteral("NFe"), QStringLiteral("IdCSC"), {}), QStringLiteral("000007"));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("NFe"), QStringLiteral("SepararPorMes"), false));
    EXPECT_EQ(ini.ReadString(QStringLiteral("NFe"), QStringLiteral("Download.PathDownload"), {}), QStringLiteral("/var/kestro/down"));
    // Secrets only masked.
    const QString texto = ini.Texto();
    for (const char* segredo : {"SENHA-DO-CERTIFICADO", "SENHA-DO-PROXY", "CSC-SEGREDO-123", "TOKEN-CSRT"})
        EXPECT_FALSE(texto.contains(QLatin1String(segredo))) << segredo;
    // The prefix is how reading tells a masked CSC from one in clear text, which is still
    // accepted.
    EXPECT_TRUE(ini.ReadString(QStringLiteral("NFe"), QStringLiteral("CSC"), {}).startsWith(QStringLiteral("mascarado:")));

    TComponenteNFe destino;
    destino.Conf().SetChaveCryptINI("chave-da-loja");
    // With true, an invalid value raises an exception, so this also proves that what GravarIni
    // writes is accepted back.
    destino.Conf().LerIni(ini, true);
    auto& c = destino.Conf();
    // SSLLib has no key of its own in the file; it is worked out from the separate libraries,
    // which together match libWinCrypt.
    EXPECT_EQ(c.Geral().SSLLib(), TSSLLib::libWinCrypt);
    EXPECT_EQ(destino.SSL().SSLHttpLib(), TSSLHttpLib::httpWinHttp);
    EXPECT_EQ(c.Geral().FormaEmissao, NFe::teOffLine);
    EXPECT_TRUE(c.Geral().IdentarXML);
    EXPECT_EQ(c.Geral().FormatoAlerta(), QStringLiteral("%TAG% %MSG%"));
    // The codes here and below are derived, not stored: moNFCe gives 65, RS gives 43 and
    // taProducao gives 1.
    EXPECT_EQ(c.Geral().ModeloDFCodigo(), 65);
    EXPECT_EQ(c.Geral().CSC(), QStringLiteral("CSC-SEGREDO-123"));
    EXPECT_EQ(c.Geral().GerargIBSCBSEgTribSN, NFe::fggPelasRegrasNT);
    EXPECT_EQ(c.WebServices().UFCodigo(), 43);
    EXPECT_EQ(c.WebServices().AmbienteCodigo(), 1);
    EXPECT_EQ(c.WebServices().TimeZoneConf.ModoDeteccao, NFe::tzManual);
    // Checked on the facade and not on the configuration: the value has to reach the object that
    // makes the connection.
    EXPECT_EQ(destino.SSL().ProxyPass, QByteArray("SENHA-DO-PROXY"));
    EXPECT_EQ(destino.SSL().TimeOut, 15000);
    EXPECT_TRUE(destino.SSL().TimeOutPorThread);
    EXPECT_EQ(c.WebServices().Tentativas(), 9);
    EXPECT_EQ(c.WebServices().IntervaloTentativas(), 2500u);
    EXPECT_EQ(c.WebServices().AguardarConsultaRet, 700u);
    EXPECT_EQ(c.WebServices().QuebradeLinha, QStringLiteral(";"));
    EXPECT_EQ(destino.SSL().ArquivoPFX(), QStringLiteral("/etc/kestro/loja.pfx"));
    EXPECT_EQ(destino.SSL().Senha(), QByteArray("SENHA-DO-CERTIFICADO"));
    EXPECT_FALSE(c.Certificados().VerificarValidade);
    EXPECT_EQ(c.Arquivos().PathSalvar(), QStringLiteral("/var/kestro/docs/"));
    EXPECT_TRUE(c.Arquivos().SepararPorDia());
    EXPECT_TRUE(c.Arquivos().DownloadDFe.SepararPorNome);
    EXPECT_EQ(c.Arquivos().PathNFe, QStringLiteral("/var/kestro/nfe"));
    EXPECT_TRUE(c.Arquivos().SalvarEvento);
    EXPECT_EQ(c.RespTec().IdCSRT, 3);
    EXPECT_EQ(c.RespTec().CSRT(), QStringLiteral("TOKEN-CSRT"));
}

TEST(ConfiguracoesIni, MascaraDaChave) {
    const struct {
        QByteArray Valor, Chave, Esperado;
    } casos[] = {
        {"abc", "12", "PPR"},   // 'a'^'1', 'b'^'2', 'c'^'1'
        {"a1", "11", "P1"},     // a byte equal to its key byte stays
        {"abc", "", "abc"},
        {"", "k", ""},
    };
    // The key repeats over the value: with "12", the third byte meets '1' again, and 0x63 ^ 0x31 =
    // 0x52, 'R'. A result of zero is replaced by the original byte, so the masked text has no NUL
    // in these cases. An empty key changes nothing.
    for (const auto& c : casos) {
        EXPECT_EQ(MascararComChave(c.Valor, c.Chave), c.Esperado) << c.Valor.constData();
        // The same function unmasks. XOR undoes itself, and a byte left alone for being equal to
        // its key byte is equal again the second time. No other nonzero byte can be mistaken for
        // it, as x ^ k gives k only when x is zero.
        EXPECT_EQ(MascararComChave(MascararComChave(c.Valor, c.Chave), c.Chave), c.Valor);
    }
    // The password's form in the file: Base64 of the masked bytes.
    TComponenteNFe comp;
    comp.Conf().Certificados().SetSenha("abc");
    comp.Conf().SetChaveCryptINI("12");
    TMemIniDFe ini;
    comp.Conf().GravarIni(ini);
    // "abc" under "12" becomes "PPR", bytes 50 50 52 in hex, whose Base64 is "UFBS". Unlike the
    // CSC, the password is stored without the "mascarado:" prefix.
    EXPECT_EQ(ini.ReadString(QStringLiteral("DFe"), QStringLiteral("Senha"), {}), QStringLiteral("UFBS"));
}

TEST(ConfiguracoesIni, SemChaveOsSegredosNaoVaoParaOArquivo) {
    TComponenteNFe comp;
    Preencher(comp.Conf());
    TMemIniDFe ini;
    // A file written before in the clear loses those values.
    ini.DeTexto(QStringLiteral("[DFe]\r\nSenha=U0VOSEEtQU5USUdB\r\n[NFe]\r\nCSC=CSC-ANTIGO\r\n"));
    // No key was set, so writing has to delete the secrets already in the file, not merely skip
    // them; otherwise the old clear values would remain.
    comp.Conf().GravarIni(ini);
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("DFe"), QStringLiteral("Senha")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Proxy"), QStringLiteral("Senha")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("NFe"), QStringLiteral("CSC")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("NFe"), QStringLiteral("CSRT")));
    // The user name is not treated as a secret; its presence shows that the Proxy section was
    // written and only the password held back.
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("Proxy"), QStringLiteral("Usuario")));

    // Reading a file without secrets keeps the ones in memory.
    TComponenteNFe outro;
    outro.Conf().Certificados().SetSenha("ATUAL");
    outro.Conf().LerIni(ini);
    EXPECT_EQ(outro.SSL().Senha(), QByteArray("ATUAL"));
    // Proves that the file really was read: the path came from it while the password in memory
    // stayed.
    EXPECT_EQ(outro.SSL().ArquivoPFX(), QStringLiteral("/etc/kestro/loja.pfx"));
}

TEST(ConfiguracoesIni, FormasAntigasDosSegredosAindaSaoLidas) {
    // In this older form the proxy host itself is the key, so the password can be recovered only
    // together with the Servidor of the same file.
    const QByteArray senhaProxy = MascararComChave("px-123", "proxy.loja");
    TMemIniDFe ini;
    // Three forms in one file: the certificate's password in plain Base64, the proxy's masked and
    // then in Base64, and CSC and CSRT in clear text. Both arguments go into a single arg call,
    // which fills %1 and %2 in one pass.
    ini.DeTexto(QStringLiteral("[DFe]\r\nSenha=%1\r\n[Proxy]\r\nServidor=proxy.loja\r\nSenha=%2\r\n[NFe]\r\nCSC=CSC-CLARO\r\n"
                               "CSRT=CSRT-CLARO\r\n")
                    .arg(QString::fromLatin1(QByteArray("senha-pfx").toBase64()), QString::fromLatin1(senhaProxy.toBase64())));
    TComponenteNFe comp;
    // No key has been set on this component, and the older forms must be readable without one.
    comp.Conf().LerIni(ini);
    EXPECT_EQ(comp.SSL().Senha(), QByteArray("senha-pfx"));
    EXPECT_EQ(comp.SSL().ProxyPass, QByteArray("px-123")); // masked with the proxy host
    EXPECT_EQ(comp.Conf().Geral().CSC(), QStringLiteral("CSC-CLARO"));
    EXPECT_EQ(comp.Conf().RespTec().CSRT(), QStringLiteral("CSRT-CLARO"));

    // A masked value without the key to unmask it leaves the current one.
    TMemIniDFe mascarado;
    mascarado.DeTexto(QStringLiteral("[NFe]\r\nCSC=mascarado:UFBS\r\n"));
    comp.Conf().LerIni(mascarado);
    // Taking the masked text as the CSC itself would replace a good value with an unusable one.
    EXPECT_EQ(comp.Conf().Geral().CSC(), QStringLiteral("CSC-CLARO"));
}

TEST(ConfiguracoesIni, LeituraPassaPelosSetters) {
    TMemIniDFe ini;
    ini.DeTexto(QStringLiteral("[DFe]\r\nUF=mg\r\nNumeroSerie= ab 12 cd \r\nSSLHttpLib=3\r\n"
                               "[NFe]\r\nIdCSC=12\r\nTentativas=0\r\nIntervaloTentativas=200\r\nSepararPorDia=1\r\n"
                               "VersaoDF=9\r\nFormaEmissao=-1\r\nAguardarConsultaRet=-5\r\nFormatoAlerta=sem marcas\r\n"));
    TComponenteNFe comp;
    // Different from what the file brings, so the check below can tell "kept the current value"
    // from "stored -5".
    comp.Conf().WebServices().AguardarConsultaRet = 40;
    comp.Conf().LerIni(ini);
    auto& c = comp.Conf();
    EXPECT_EQ(c.WebServices().UF(), QStringLiteral("MG"));
    EXPECT_EQ(c.WebServices().UFCodigo(), 31);
    // Inner and outer spaces go and the letters become upper case, as when the serial is set
    // directly on the facade.
    EXPECT_EQ(comp.SSL().NumeroSerie(), QStringLiteral("AB12CD"));
    EXPECT_EQ(comp.SSL().SSLHttpLib(), TSSLHttpLib::httpOpenSSL);
    // Changing just the HTTP library leaves a combination that fits no preset, so the set is
    // reported as libCustom.
    EXPECT_EQ(c.Geral().SSLLib(), TSSLLib::libCustom);
    EXPECT_EQ(c.Geral().IdCSC(), QStringLiteral("000012"));
    // 0 attempts becomes 5 and an interval of 200 becomes 1000, while the 9 and 2500 of the round
    // trip are kept. Assigning the fields directly when reading would let the raw values in.
    EXPECT_EQ(c.WebServices().Tentativas(), 5);
    EXPECT_EQ(c.WebServices().IntervaloTentativas(), 1000u);
    // The file mentions only SepararPorDia; the month comes with it through the setter.
    EXPECT_TRUE(c.Arquivos().SepararPorMes());
    EXPECT_EQ(c.Geral().VersaoDF, NFe::ve400);        // out of the enumeration: ignored
    // -1 lies below the enumeration and is ignored as well, so both ends are checked before the
    // conversion.
    EXPECT_EQ(c.Geral().FormaEmissao, NFe::teNormal);
    EXPECT_EQ(c.WebServices().AguardarConsultaRet, 40u);
    // "sem marcas" has neither %TAG% nor %MSG%, so the default format takes its place.
    EXPECT_EQ(c.Geral().FormatoAlerta(), kFormatoAlertaPadrao);
    EXPECT_EQ(c.WebServices().TimeOut(), 5000); // missing: current value

    TMemIniDFe ruim;
    ruim.DeTexto(QStringLiteral("[NFe]\r\nAmbiente=5\r\n"));
    try {
        // Strict reading stops at the invalid value, and the message gives the value and the type
        // so that it can be found in the file.
        comp.Conf().LerIni(ruim, true);
        ADD_FAILURE();
    } catch (const EKacDFeException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("5 não é valor válido para TKacTipoAmbiente"));
    }
    // The same text read leniently raises nothing, and the environment stays at homologation
    // instead of taking an invalid number.
    comp.Conf().LerIni(ruim, false);
    EXPECT_EQ(comp.Conf().WebServices().Ambiente, NFe::taHomologacao);
}

TEST(ConfiguracoesIni, SemSessaoSoAsSecoesComuns) {
    // The base component is built without a factory, so its configuration has no section name and
    // just the shared sections are written.
    TKacDFe base;
    base.Configuracoes().WebServices().SetUF(QStringLiteral("BA"));
    TMemIniDFe ini;
    base.Configuracoes().GravarIni(ini);
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("DFe")));
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("Proxy")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("NFe")));
    // Compares names and order. Sources never filled in still get their key, whereas Senha is
    // absent because no masking key was set.
    EXPECT_EQ(ini.Keys(QStringLiteral("DFe")),
              (QStringList{QStringLiteral("SSLCryptLib"), QStringLiteral("SSLHttpLib"), QStringLiteral("SSLXmlSignLib"),
                           QStringLiteral("UF"), QStringLiteral("TimeZone.Modo"), QStringLiteral("TimeZone.Str"),
                           QStringLiteral("URLPFX"), QStringLiteral("ArquivoPFX"), QStringLiteral("DadosPFX"),
                           QStringLiteral("NumeroSerie"), QStringLiteral("VerificarValidade"), QStringLiteral("PastaPFX"),
                           QStringLiteral("EmissorCertificado")}));
}

} // namespace
