/*
 * Points an NF-e component at a simulator by writing its settings in place and then loading a
 * service table built from the given base address. Nothing is sent here, so a base that nobody
 * answers shows up when a service is called.
 */
#include "testsupport/fiscal/ComponenteNFCeTeste.h"

#include "testsupport/TesteUtil.h"
#include "testsupport/certificates/CertificadosTeste.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

namespace Kestro::Teste {

using namespace PDV::Fiscal;

void ConfigurarComponenteNFCeTeste(TKacNFe& nfe, const QString& base, int tempoLimiteMs,
                                   NFe::TTimeZoneModoDeteccao fuso, const QString& pastaSchemas) {
    // A reference, so each setting below changes the component itself.
    TConfiguracoesNFe& c = nfe.Configuracoes();
    c.Geral().SetSSLLib(TSSLLib::libWinCrypt);
    c.Geral().SetModeloDF(NFe::moNFCe);
    c.Geral().SetIdCSC(QStringLiteral("000001"));
    c.Geral().SetCSC(QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
    c.Geral().Salvar = false;
    c.Arquivos().Salvar = false;
    c.WebServices().SetUF(QStringLiteral("SP"));
    c.WebServices().Ambiente = NFe::taHomologacao;
    c.WebServices().SetTimeOut(tempoLimiteMs);
    c.WebServices().TimeZoneConf.ModoDeteccao = fuso;
    c.Certificados().SetArquivoPFX(CertificadosTeste().EmpresaPfx);
    c.Certificados().SetSenha(CertificadosTeste().Senha);
    nfe.SSL().ArquivoCA = CertificadosTeste().AcPem;
    c.Arquivos().SetPathSalvar(NovaPastaTemporaria());
    // An empty folder selects the PL_009_V4 schemas; a test of another schema set passes its own
    // path.
    c.Arquivos().SetPathSchemas(pastaSchemas.isEmpty() ? PastaSchemas(QStringLiteral("PL_009_V4")) : pastaSchemas);
    // Addresses are joined by plain concatenation, so `base` must end in a slash: one ending in
    // "/ws/" gives "/ws/NFeAutorizacao4.asmx".
    c.WebServices().Params = TabelaServicosCom({
        QStringLiteral("[NFCe_SP_H]"),
        QStringLiteral("NfeAutorizacao_4.00=") + base + QStringLiteral("NFeAutorizacao4.asmx"),
        QStringLiteral("NfeRetAutorizacao_4.00=") + base + QStringLiteral("NFeRetAutorizacao4.asmx"),
        QStringLiteral("NfeConsultaProtocolo_4.00=") + base + QStringLiteral("NFeConsultaProtocolo4.asmx"),
        QStringLiteral("NfeInutilizacao_4.00=") + base + QStringLiteral("NFeInutilizacao4.asmx"),
        QStringLiteral("RecepcaoEvento_1.00=") + base + QStringLiteral("NFeRecepcaoEvento4.asmx"),
    });
    // Comes last because it reads the table assigned just above.
    nfe.LerParamsIni(false);
}

} // namespace Kestro::Teste
