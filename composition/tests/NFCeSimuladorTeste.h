#pragma once
// The terminal's NF-e components at the SEFAZ simulator for the issuer's state.
#include <QString>
#include <QStringList>

#include "nfce/sefaz/nfe/KacNFe.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/ComponenteNFCeTeste.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

namespace Kestro::Teste {

// An NF-e component of the terminal at the simulator (`base`: its URL up to
// the service) for the issuer's state `uf`: that state's homologation
// services point at the simulator too.
inline void ConfigurarNFCeNoSimulador(PDV::Fiscal::TKacNFe& nfe, const QString& base, int tempoLimiteMs,
                                      const QString& uf) {
    ConfigurarComponenteNFCeTeste(nfe, base, tempoLimiteMs, PDV::Fiscal::NFe::tzPCN, PastaSchemas());
    if (uf == u"SP") return;
    nfe.Configuracoes().WebServices().SetUF(uf);
    QStringList servicos;
    for (const QString& secao : {QStringLiteral("[NFCe_%1_H]").arg(uf), QStringLiteral("[NFCe_SVRS_H]")})
        servicos << secao << QStringLiteral("NfeAutorizacao_4.00=") + base + QStringLiteral("NFeAutorizacao4.asmx")
                 << QStringLiteral("NfeRetAutorizacao_4.00=") + base + QStringLiteral("NFeRetAutorizacao4.asmx")
                 << QStringLiteral("NfeConsultaProtocolo_4.00=") + base + QStringLiteral("NFeConsultaProtocolo4.asmx")
                 << QStringLiteral("NfeInutilizacao_4.00=") + base + QStringLiteral("NFeInutilizacao4.asmx")
                 << QStringLiteral("RecepcaoEvento_1.00=") + base + QStringLiteral("NFeRecepcaoEvento4.asmx");
    nfe.Configuracoes().WebServices().Params = TabelaServicosCom(servicos);
    nfe.LerParamsIni(false);
}

} // namespace Kestro::Teste
