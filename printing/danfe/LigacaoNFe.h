#pragma once
// What a DANFE layout reads of the NF-e component: its documents, the QR-code
// and consultation addresses, the line-break character of the free texts,
// the folder of the PDF files, and the event or number voiding loaded for
// printing. The NF-e component implements IKacNFeDANFE; the layout holds it
// weakly (a component that is gone reads as not assigned) and tells it which
// layout is its DANFE.
//
// The event and voiding records carry only what the receipts print; the NF-e
// component fills them from its own event and voiding objects.
//
// Called on the printing thread (the caller's); no member blocks on the network.
#include <QDateTime>
#include <QString>
#include <vector>

#include "nfce/document/ConversaoDFe.h"
#include "nfce/document/model/NFe.h"

namespace Kestro::PDV::Impressao {

namespace NFe = Kestro::PDV::Fiscal::NFe;
class TKacDFeDANFeReport;

struct TInfEventoDANFE {
    QString chNFe;
    NFe::TKacTipoEvento tpEvento = NFe::teNaoMapeado;
    QString TipoEvento;          // the event code ("110111"); empty for a type without code
    QString DescEvento;          // fixed description ("Cancelamento")
    QString DescricaoTipoEvento; // printable description of the type
    int cOrgao = 0;
    QString CNPJ;                // author
    QDateTime dhEvento;
    int nSeqEvento = 0;
    QString versaoEvento;
    QString xJust;               // cancellation justification
    QString xCorrecao;           // correction letter text
};

struct TRetInfEventoDANFE {
    NFe::TKacTipoAmbiente tpAmb = NFe::taProducao;
    int cStat = 0;
    QString xMotivo;
    QString nProt;
    QDateTime dhRegEvento;
    int cOrgao = 0;
    QString verAplic;
};

struct TEventoDANFE {
    TInfEventoDANFE InfEvento;
    TRetInfEventoDANFE RetInfEvento;
};

// The answer to a number voiding.
struct TRetInutDANFE {
    NFe::TKacTipoAmbiente tpAmb = NFe::taProducao;
    int cStat = 0;
    QString xMotivo;
    QString xJust;
    int cUF = 0;
    int ano = 0;
    int Modelo = 0;
    int Serie = 0;
    int nNumIni = 0;
    int nNumFin = 0;
    QDateTime dhRecbto;
    QString nProt;
};

class IKacNFeDANFE {
public:
    virtual ~IKacNFeDANFE() = default;
    // The component's documents (NotasFiscais), in order.
    virtual int QuantidadeNotas() const = 0;
    // Raises for an index outside the list.
    virtual const NFe::TNFe& Nota(int indice) const = 0;
    // The QR-code text of an NFC-e (URL and parameters), for a document that carries none.
    virtual QString GetURLQRCode(const NFe::TNFe& nfe) = 0;
    // The state's consultation address, for a document that carries none.
    virtual QString GetURLConsultaNFCe(int cUF, NFe::TKacTipoAmbiente ambiente, double versao) = 0;
    // Configuracoes.WebServices.QuebradeLinha.
    virtual QString QuebradeLinha() const = 0;
    // The PDF folder built by the component's file settings (Arquivos.GetPath)
    // for a document; used when the layout's UsaSeparadorPathPDF is set.
    virtual QString CaminhoPDF(const QString& pasta, const NFe::TNFe& nfe) = 0;
    // The events loaded for printing (EventoNFe); null when there is no event set.
    virtual const std::vector<TEventoDANFE>* EventoNFe() const = 0;
    // The number voiding loaded (InutNFe); null when none.
    virtual const TRetInutDANFE* InutNFe() const = 0;
    // The back reference: the layout now in use (null clears it).
    virtual void DefinirDANFE(TKacDFeDANFeReport* danfe) = 0;
    virtual TKacDFeDANFeReport* DANFE() const = 0;
};

} // namespace Kestro::PDV::Impressao
