#include "nfce/regularization/kac/tests/ComponenteRegularizacaoTeste.h"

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

namespace {

TOpcoesGatewaySimulador Opcoes(const QString& base, int tempoLimiteMs) {
    TOpcoesGatewaySimulador o;
    o.UrlBase = base;
    o.TempoLimiteMs = tempoLimiteMs;
    return o;
}

std::unique_ptr<TKacNFe> NovoComponente(const QString& base, int tempoLimiteMs) {
    auto nfe = std::make_unique<TKacNFe>();
    ConfigurarComponenteRegularizacao(*nfe, base, tempoLimiteMs);
    return nfe;
}

} // namespace

TGatewayRegularizacaoSimulador::TGatewayRegularizacaoSimulador(const QString& base, int tempoLimiteMs)
    : TGatewayRegularizacaoSimulador(NovoComponente(base, tempoLimiteMs), base, tempoLimiteMs) {}

TGatewayRegularizacaoSimulador::TGatewayRegularizacaoSimulador(std::unique_ptr<TKacNFe> componente,
                                                               const QString& base, int tempoLimiteMs)
    : TRegularizacaoKacNFe(*componente), FComponente(std::move(componente)), FConsulta(Opcoes(base, tempoLimiteMs)) {}

TGatewayRegularizacaoSimulador::~TGatewayRegularizacaoSimulador() = default;

TXMLPreparadoFiscal TGatewayRegularizacaoSimulador::Preparar(const TDocumentoFiscal& d) { return FConsulta.Preparar(d); }
void TGatewayRegularizacaoSimulador::ValidarPreparado(const TDocumentoFiscal& d) { FConsulta.ValidarPreparado(d); }
TRetornoFiscal TGatewayRegularizacaoSimulador::Transmitir(const TDocumentoFiscal& d) { return FConsulta.Transmitir(d); }
TRetornoFiscal TGatewayRegularizacaoSimulador::Consultar(const TDocumentoFiscal& d) { return FConsulta.Consultar(d); }

} // namespace Kestro::Teste
