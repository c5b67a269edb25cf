/*
 * Extends the basic NFC-e test component with query, voiding and event addresses for more than one
 * state, by running the basic set-up first and then replacing its service table.
 */
#include "testsupport/fiscal/ComponenteEventosTeste.h"

#include "testsupport/fiscal/ComponenteNFCeTeste.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

namespace Kestro::Teste {

using namespace PDV::Fiscal;

void ConfigurarComponenteRegularizacao(TKacNFe& nfe, const QString& base, int tempoLimiteMs) {
    ConfigurarComponenteNFCeTeste(nfe, base, tempoLimiteMs, NFe::tzPCN);
    TConfiguracoesNFe& c = nfe.Configuracoes();
    c.Geral().VersaoDF = NFe::ve400;
    c.Arquivos().SalvarEvento = false;
    QStringList params;
    // Each section contributes its heading and three addresses, so the list has 12 entries. A
    // heading must come before its own addresses.
    for (const char* secao : {"[NFCe_SP_H]", "[NFCe_SC_H]", "[NFCe_SVRS_H]"})
        params << QString::fromLatin1(secao)
               << QStringLiteral("NfeConsultaProtocolo_4.00=") + base + QStringLiteral("NFeConsultaProtocolo4.asmx")
               << QStringLiteral("NfeInutilizacao_4.00=") + base + QStringLiteral("NFeInutilizacao4.asmx")
               << QStringLiteral("RecepcaoEvento_1.00=") + base + QStringLiteral("NFeRecepcaoEvento4.asmx");
    // This assignment replaces the table from the basic set-up, whose list also had the
    // authorisation services. The parameters are read again afterwards so that the component takes
    // up the new table.
    c.WebServices().Params = TabelaServicosCom(params);
    nfe.LerParamsIni(false);
}

} // namespace Kestro::Teste
