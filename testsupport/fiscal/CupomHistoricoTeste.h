#pragma once
// A legacy NFC-e coupon of the test company: the TB_CUPOM row with its item
// and payment form and the signed NFC-e XML in DFE_XML, authorised by the
// SEFAZ simulator (the nfeProc with the simulator's protNFe), or only signed,
// or carrying a protocol of the test's own. No native sale points at it,
// and its DT_EMISSAO carries a fraction finer than a millisecond, as the
// legacy writers left it.
#include <QDateTime>
#include <QString>

#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/sefaz_simulator/PedidosSefaz.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

namespace Kestro::Teste {

struct TOpcoesCupomHistorico {
    int Terminal = TerminalFiscalTeste;
    int Numero = 1;        // nNF and COO
    TNFCeSimulada Nota{};  // Numero, Serie and Emissao are set from here
    bool Autorizar = true; // sent to the simulator (which must be given)
    QString Protocolo{};   // without the simulator: a protNFe of this nProt (empty: signed only)
    int CStatProtocolo = 100;
};

struct TCupomHistorico {
    int Terminal = 0;
    QDateTime Emissao; // to the millisecond (DT_EMISSAO has one more digit)
    QString Chave;
    QString Protocolo;
    QString XML;
    int COO = 0;
};

// The XML of the authorised form: the signed NFe and its protNFe in an nfeProc.
QString NFeProcTeste(const QByteArray& nfe, const QByteArray& protNFe);
// A protNFe of the key (environment 2) with that protocol and status.
QByteArray ProtNFeTeste(const QString& chave, const QString& protocolo, int cstat = 100);

TCupomHistorico InserirCupomHistorico(TBancoFiscalTeste& dados, TSimuladorSefaz* sefaz,
                                      const TOpcoesCupomHistorico& opcoes = {});

} // namespace Kestro::Teste
