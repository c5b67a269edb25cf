#pragma once
// A TKacNFe set up as the checkout sets it (NFC-e, layout 4.00, SP,
// homologation) with the shop's test certificate, the published schemas and
// a service table whose SP homologation section points at a simulator.
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "testsupport/sefaz_simulator/PedidosSefaz.h"

#include <QDateTime>
#include <QString>

namespace Kestro::Teste {

// The test NFC-e of that number (tpEmis 9: offline, emitted at `emissao`).
inline TNFCeSimulada Nota(int numero, int tpEmis = 1, const QDateTime& emissao = {}) {
    TNFCeSimulada n;
    n.Numero = numero;
    n.TpEmis = tpEmis;
    n.Emissao = emissao;
    return n;
}

// urlBase: "https://localhost:<port>/ws/" of a simulator (empty: addresses nobody answers).
void ConfigurarComponente(PDV::Fiscal::TKacNFe& nfe, const QString& pastaDocs, const QString& urlBase = {});
// The test NFC-e in the component's collection, with `itens` items in all.
PDV::Fiscal::NotaFiscal& AdicionarNFCe(PDV::Fiscal::TKacNFe& nfe, const TNFCeSimulada& nota = {}, int itens = 1);

} // namespace Kestro::Teste
