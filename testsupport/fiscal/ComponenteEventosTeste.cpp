#include "testsupport/fiscal/ComponenteEventosTeste.h"

#include "testsupport/TesteUtil.h"
#include "testsupport/certificates/CertificadosTeste.h"

namespace Kestro::Teste {

using namespace PDV::Fiscal;

void ConfigurarComponenteRegularizacao(TKacNFe& nfe, const QString& base, int tempoLimiteMs) {
    TConfiguracoesNFe& c = nfe.Configuracoes();
    c.Geral().SetSSLLib(TSSLLib::libWinCrypt);
    c.Geral().SetModeloDF(NFe::moNFCe);
    c.Geral().VersaoDF = NFe::ve400;
    c.Geral().Salvar = false;
    c.Arquivos().Salvar = false;
    c.Arquivos().SalvarEvento = false;
    c.WebServices().SetUF(QStringLiteral("SP"));
    c.WebServices().Ambiente = NFe::taHomologacao;
    c.WebServices().SetTimeOut(tempoLimiteMs);
    c.WebServices().TimeZoneConf.ModoDeteccao = NFe::tzPCN;
    c.Certificados().SetArquivoPFX(CertificadosTeste().EmpresaPfx);
    c.Certificados().SetSenha(CertificadosTeste().Senha);
    nfe.SSL().ArquivoCA = CertificadosTeste().AcPem;
    c.Arquivos().SetPathSalvar(NovaPastaTemporaria());
    c.Arquivos().SetPathSchemas(PastaSchemas(QStringLiteral("PL_009_V4")));
    QStringList params;
    for (const char* secao : {"[NFCe_SP_H]", "[NFCe_SC_H]", "[NFCe_SVRS_H]"})
        params << QString::fromLatin1(secao)
               << QStringLiteral("NfeConsultaProtocolo_4.00=") + base + QStringLiteral("NFeConsultaProtocolo4.asmx")
               << QStringLiteral("NfeInutilizacao_4.00=") + base + QStringLiteral("NFeInutilizacao4.asmx")
               << QStringLiteral("RecepcaoEvento_1.00=") + base + QStringLiteral("NFeRecepcaoEvento4.asmx");
    c.WebServices().Params = params;
    nfe.LerParamsIni(false);
}

} // namespace Kestro::Teste
