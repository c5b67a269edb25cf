#pragma once
// Which service authorises a state's documents and what its clock shows:
// the state's own service, or the shared one (SVRS, SVAN) for the states
// it serves, as the project's service table says. Receipt times carry the
// offset of that service's clock (the state time rules of nfce/document),
// and verAplic starts with the service's letters, so a reader can tell
// them apart ("SP…", "SVRS…").
#include <QString>

namespace Kestro::Teste::Simulador {

struct TAutorizador {
    QString Sigla;     // "SP", "MT", "SVRS", "SVAN"
    QString UFRelogio; // state whose civil time the service keeps ("RS" for SVRS)
    QString VerAplic;  // "SP_SIM_4.00", "SVRS_SIM_4.00"
};

// cUF: IBGE code of the document's state (an unknown code is taken as 35);
// modelo 55 or 65; tpAmb 1 or 2.
TAutorizador AutorizadorDe(int cUF, int modelo, int tpAmb);
// The address the state publishes for an NFC-e of that environment, as the
// project's service table holds it: `chave` "URL-QRCode_2.00",
// "URL-QRCode_3.00" or "URL-ConsultaNFCe"; empty when it holds none.
QString EnderecoPublicado(int cUF, int tpAmb, const QString& chave);
// The instant (ms since the epoch) as the authoriser's clock writes it:
// "2026-01-10T10:00:00-03:00".
QString DataHoraAutorizador(const TAutorizador& a, qint64 instanteMs);

} // namespace Kestro::Teste::Simulador
