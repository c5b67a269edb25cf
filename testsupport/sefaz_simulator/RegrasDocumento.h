#pragma once
// The authority's checks of an NFC-e's content, after its signature and key:
// the QR code and the consultation address of infNFeSupl against the
// state's published addresses, the QR hash against the issuer's CSC
// (version 2) or its offline signature (version 3), the issuer's state
// registration, the first item's text in homologation, the document total
// and the payments. Each answers the first code that fails, 0 when all hold.
#include <QString>
#include <map>

struct _xmlNode;

namespace Kestro::Teste::Simulador {

// The CSCs the authority knows, by issuer CNPJ and CSC id.
using TCSCs = std::map<QString, std::map<int, QString>>;

// 395, 397, 464, 878. `chave` is the document's access key; `tpAmb` its environment.
int ConferirQRCode(_xmlNode* nfe, const QString& chave, int tpAmb, const TCSCs& cscs);
// 209, 373, 610, 865.
int ConferirConteudo(_xmlNode* inf, int tpAmb);

} // namespace Kestro::Teste::Simulador
