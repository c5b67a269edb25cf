#pragma once
// A concluded sale of the test terminal whose NFC-e (SP, homologation) was
// authorised by the SEFAZ simulator and recorded through the fiscal store
// as the queue leaves it, with its DANFE print started and not confirmed.
#include <QString>

#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

namespace Kestro::Teste {

struct TVendaCancelavel {
    TVendaFiscalTeste Venda;
    QString Documento, Chave, Protocolo, XMLAutorizado;
};

TVendaCancelavel AutorizarVendaCancelavel(TBancoFiscalTeste& dados, PDV::Fiscal::TArmazenamentoFiscalFireDAC& fiscal,
                                          TSimuladorSefaz& sefaz);

} // namespace Kestro::Teste
