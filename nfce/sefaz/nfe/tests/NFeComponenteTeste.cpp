/*
 * Brings a component to a state in which it can sign, validate and address its services, then
 * fills its collection with notes whose totals add up. ConfigurarComponente comes first, since
 * signing needs the certificate, the CSC and the service table it sets. AdicionarNFCe neither
 * signs nor saves: the caller may still change the note through the returned reference before
 * calling Assinar.
 */
#include "NFeComponenteTeste.h"

#include "nfce/document/model/NFe.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/certificates/CertificadosTeste.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

namespace Kestro::Teste {

using namespace PDV::Fiscal;
using namespace PDV::Fiscal::NFe;

void ConfigurarComponente(TKacNFe& nfe, const QString& pastaDocs, const QString& urlBase) {
    TConfiguracoesNFe& c = nfe.Configuracoes();
    c.Geral().SetSSLLib(TSSLLib::libWinCrypt);
    c.Geral().SetModeloDF(moNFCe);
    c.Geral().VersaoDF = ve400;
    c.Geral().SetIdCSC(QStringLiteral("000001"));
    c.Geral().SetCSC(QString::fromLatin1(kCSCTeste));
    c.WebServices().SetUF(QStringLiteral("SP"));
    c.WebServices().Ambiente = taHomologacao;
    c.WebServices().TimeZoneConf.ModoDeteccao = tzPCN;
    c.Certificados().SetArquivoPFX(CertificadosTeste().EmpresaPfx);
    c.Certificados().SetSenha(CertificadosTeste().Senha);
    nfe.SSL().ArquivoCA = CertificadosTeste().AcPem;
    c.Arquivos().SetPathSalvar(pastaDocs);
    c.Arquivos().SetPathSchemas(PastaSchemas(QStringLiteral("PL_009_V4")));
    // The service names are appended directly, so a base passed in must end with a slash.
    const QString base = urlBase.isEmpty() ? QStringLiteral("https://127.0.0.1:1/ws/") : urlBase;
    // Keys are service name, underscore and version. The event service is listed under 1.00, the
    // others under 4.00.
    c.WebServices().Params = TabelaServicosCom({
        QStringLiteral("[NFCe_SP_H]"),
        QStringLiteral("NfeStatusServico_4.00=") + base + QStringLiteral("NFeStatusServico4.asmx"),
        QStringLiteral("NfeAutorizacao_4.00=") + base + QStringLiteral("NFeAutorizacao4.asmx"),
        QStringLiteral("NfeRetAutorizacao_4.00=") + base + QStringLiteral("NFeRetAutorizacao4.asmx"),
        QStringLiteral("NfeConsultaProtocolo_4.00=") + base + QStringLiteral("NFeConsultaProtocolo4.asmx"),
        QStringLiteral("NfeInutilizacao_4.00=") + base + QStringLiteral("NFeInutilizacao4.asmx"),
        QStringLiteral("RecepcaoEvento_1.00=") + base + QStringLiteral("NFeRecepcaoEvento4.asmx"),
    });
    // Comes after Params is assigned, as the lines are taken in here; tests that change Params
    // later call it again.
    nfe.LerParamsIni(false);
}

NotaFiscal& AdicionarNFCe(TKacNFe& nfe, const TNFCeSimulada& nota, int itens) {
    NotaFiscal& n = nfe.NotasFiscais().Add();
    PreencherNFCe(n.NFe(), nota);
    TNFe& d = n.NFe();
    // Starts at 1 because the filled note already has its first item. The copy brings that item's
    // number and code along, so both are set anew: with itens = 3 the added items are 2 and 3,
    // with codes 2001 and 2002.
    for (int i = 1; i < itens; ++i) {
        TDetCollectionItem& item = d.Det.New();
        item = d.Det[0];
        item.Prod.nItem = i + 1;
        item.Prod.cProd = QStringLiteral("%1").arg(2000 + i);
        d.Total.ICMSTot.vBC += item.Imposto.ICMS.vBC;
        d.Total.ICMSTot.vICMS += item.Imposto.ICMS.vICMS;
        d.Total.ICMSTot.vProd += item.Prod.vProd;
    }
    // The note's total is the sum of the products alone, and the first payment follows it so that
    // the amount paid and the total agree.
    d.Total.ICMSTot.vNF = d.Total.ICMSTot.vProd;
    d.pag[0].vPag = d.Total.ICMSTot.vNF;
    return n;
}

} // namespace Kestro::Teste
