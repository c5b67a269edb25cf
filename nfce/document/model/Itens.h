/*
 * Describes one line of the document: TDetCollectionItem joins the product (TProd) with its taxes
 * (TImposto). Details that can repeat, such as lots or import declarations, are TColecao lists,
 * and an empty list means the product has none. Details that occur once, such as vehicle and fuel,
 * are direct members and exist for every product, so code has to look at their fields to know
 * whether they apply. Apart from the text lookup in TveicProd, no logic is declared here.
 */
#pragma once
// The items of an NF-e/NFC-e (`det`): product data with its details
// (import, export, lots, vehicle, medicine, weapon, fuel, identification)
// and the item's taxes. Data only.
//
// Unit values (`vUnCom`, `vUnTrib`, `vUnComLiq`, up to 10 decimals) and the
// presumed-credit rate and value are exact decimals like every other value.
#include <QDateTime>
#include <QString>

#include "nfce/document/ConversaoDFe.h"
#include "nfce/document/ConversaoNFeItens.h"
#include "nfce/document/Decimal.h"
#include "nfce/document/model/Colecao.h"
#include "nfce/document/model/IBSCBS.h"
#include "nfce/document/model/Impostos.h"

namespace Kestro::PDV::Fiscal::NFe {

// --- Product details -------------------------------------------------------

struct TAdiCollectionItem {
    int nAdicao = 0;
    int nSeqAdi = 0;
    QString cFabricante;
    TDecimal vDescDI;
    QString nDraw;
    KESTRO_GRUPO_NFE(TAdiCollectionItem);
};
using TAdiCollection = TColecao<TAdiCollectionItem>;

// One import declaration, which owns its additions in adi; copying the declaration copies them
// too.
struct TDICollectionItem {
    QString nDi;
    QDateTime dDi;
    QString xLocDesemb;
    QString UFDesemb;
    QDateTime dDesemb;
    TTipoViaTransp tpViaTransp{};
    TDecimal vAFRMM;
    TTipoIntermedio tpIntermedio{};
    QString CNPJ;
    QString UFTerceiro;
    QString cExportador;
    TAdiCollection adi;
    KESTRO_GRUPO_NFE(TDICollectionItem);
};
using TDICollection = TColecao<TDICollectionItem>;

// Drawback and export data of one shipment. The export key chNFe is text, as 44 digits exceed any
// built-in integer type.
struct TdetExportCollectionItem {
    QString nDraw;
    QString nRE;
    QString chNFe;
    TDecimal qExport;
    KESTRO_GRUPO_NFE(TdetExportCollectionItem);
};
using TdetExportCollection = TColecao<TdetExportCollectionItem>;

// qLote is the part of the item that comes from this lot, so an item of 10 units may be split over
// two entries of 6 and 4.
struct TRastroCollectionItem {
    QString nLote;
    TDecimal qLote;
    QDateTime dFab;
    QDateTime dVal;
    QString cAgreg;
    KESTRO_GRUPO_NFE(TRastroCollectionItem);
};
using TRastroCollection = TColecao<TRastroCollectionItem>;

// Most measures are text here, pesoL and pesoB included, while the fields of the same name in
// TVolCollectionItem are decimals.
struct TveicProd {
    TTipoOperacao tpOP{};
    QString chassi;
    QString cCor;
    QString xCor;
    QString pot;
    QString Cilin;
    QString pesoL;
    QString pesoB;
    QString nSerie;
    QString tpComb;
    QString nMotor;
    QString CMT;
    QString dist;
    // Model year and year of manufacture are separate and may differ: a vehicle made in 2024 can
    // be sold as model 2025.
    int anoMod = 0;
    int anoFab = 0;
    QString tpPint;
    int tpVeic = 0;
    int espVeic = 0;
    QString VIN;
    TCondicaoVeiculo condVeic{};
    QString cMod;
    QString cCorDENATRAN;
    int lota = 0;
    int tpRest = 0;

    // Description of the fuel type `tpComb` ("02 - GASOLINA"); a code
    // outside the table gives `tpComb` unchanged.
    QString CombDescricao() const;
    KESTRO_GRUPO_NFE(TveicProd);
};

// Lot number, quantity and dates repeat fields of TRastroCollectionItem but are stored separately,
// so a corrected lot has to be corrected in both.
struct TMedCollectionItem {
    QString cProdANVISA;
    QString xMotivoIsencao;
    QString nLote;
    TDecimal qLote;
    QDateTime dFab;
    QDateTime dVal;
    TDecimal vPMC;
    KESTRO_GRUPO_NFE(TMedCollectionItem);
};
using TMedCollection = TColecao<TMedCollectionItem>;

struct TArmaCollectionItem {
    TTipoArma tpArma{};
    QString nSerie;
    QString nCano;
    QString descr;
    KESTRO_GRUPO_NFE(TArmaCollectionItem);
};
using TArmaCollection = TColecao<TArmaCollectionItem>;

struct TNVECollectionItem {
    QString NVE;
    KESTRO_GRUPO_NFE(TNVECollectionItem);
};
using TNVECollection = TColecao<TNVECollectionItem>;

struct TCredPresumidoCollectionItem {
    QString cCredPresumido;
    TDecimal pCredPresumido;
    TDecimal vCredPresumido;
    KESTRO_GRUPO_NFE(TCredPresumidoCollectionItem);
};
using TCredPresumidoCollection = TColecao<TCredPresumidoCollectionItem>;

struct TcIdentProdCollectionItem {
    QString cIdentProd;
    KESTRO_GRUPO_NFE(TcIdentProdCollectionItem);
};
using TcIdentProdCollection = TColecao<TcIdentProdCollectionItem>;

struct TidentProd {
    TtpIdentProd tpIdentProd{};
    // Identification codes can be held in this list or in the single cIdentProd below; neither
    // follows the other.
    TcIdentProdCollection cIdentProdLista;
    QString cIdentProd;
    TIndicadorEx indAutomotor{};
    KESTRO_GRUPO_NFE(TidentProd);
};

// --- Fuel --------------------------------------------------------------------

struct TCIDE {
    TDecimal qBCProd;
    TDecimal vAliqProd;
    TDecimal vCIDE;
    KESTRO_GRUPO_NFE(TCIDE);
};

// ICMS amounts of the fuel group, separate from the TICMS in TImposto; filling one leaves the
// other untouched.
struct TICMSComb {
    TDecimal vBCICMS;
    TDecimal vICMS;
    TDecimal vBCICMSST;
    TDecimal vICMSST;
    KESTRO_GRUPO_NFE(TICMSComb);
};

struct TICMSInter {
    TDecimal vBCICMSSTDest;
    TDecimal vICMSSTDest;
    KESTRO_GRUPO_NFE(TICMSInter);
};

struct TICMSCons {
    TDecimal vBCICMSSTCons;
    TDecimal vICMSSTCons;
    QString UFcons;
    KESTRO_GRUPO_NFE(TICMSCons);
};

// Pump meter readings around one sale: with 1000 in vEncIni and 1040 in vEncFin, 40 was dispensed.
struct Tencerrante {
    int nBico = 0;
    int nBomba = 0;
    int nTanque = 0;
    TDecimal vEncIni;
    TDecimal vEncFin;
    KESTRO_GRUPO_NFE(Tencerrante);
};

// One origin of the fuel and its share: 60 from one state and 40 from another are two entries,
// whose sum is not checked here.
struct TorigCombCollectionItem {
    TindImport indImport{};
    int cUFOrig = 0;
    TDecimal pOrig;
    KESTRO_GRUPO_NFE(TorigCombCollectionItem);
};
using TorigCombCollection = TColecao<TorigCombCollectionItem>;

struct TComb {
    // Zero is the starting state, which a product that is not fuel keeps.
    int cProdANP = 0;
    TDecimal pMixGN;
    QString descANP;
    TDecimal pGLP;
    TDecimal pGNn;
    TDecimal pGNi;
    TDecimal vPart;
    QString CODIF;
    TDecimal qTemp;
    QString UFcons;
    TCIDE CIDE;
    TICMSComb ICMS;
    TICMSInter ICMSInter;
    TICMSCons ICMSCons;
    Tencerrante encerrante;
    TDecimal pBio;
    TorigCombCollection origComb;
    KESTRO_GRUPO_NFE(TComb);
};

// --- Product -----------------------------------------------------------------

struct TProd {
    QString cProd;
    // A stored number, not the position in the list; keep it in step when items are inserted,
    // removed or reordered.
    int nItem = 0;
    QString cEAN;
    QString xProd;
    QString NCM;
    QString EXTIPI;
    QString CFOP;
    QString uCom;
    TDecimal qCom;
    TDecimal vUnCom;
    // Not computed from qCom and vUnCom. Rounding matters when checking it: 3 units at 3.3333 make
    // 9.9999, which is stored as 10.00.
    TDecimal vProd;
    QString cEANTrib;
    QString uTrib;
    // The taxable quantity may be in another unit than qCom: 2 boxes of 12 are 2 in qCom and 24
    // here, with vUnTrib adjusted to match.
    TDecimal qTrib;
    TDecimal vUnTrib;
    TDecimal vFrete;
    TDecimal vSeg;
    TDecimal vDesc;
    TDecimal vOutro;
    // Says whether vProd counts towards the note's product total, so summing the items without
    // looking at it can give a wrong total.
    TIndicadorTotal IndTot{};
    TDICollection DI;
    QString xPed;
    QString nItemPed;
    TdetExportCollection detExport;
    TRastroCollection rastro;
    TveicProd veicProd;
    TMedCollection med;
    TArmaCollection arma;
    TComb comb;
    QString nRECOPI;
    QString nFCI;
    TNVECollection NVE;
    QString CEST;
    TIndEscala indEscala = ieNenhum;
    QString CNPJFab;
    QString cBenef;
    QString cBarra;
    QString cBarraTrib;
    TCredPresumidoCollection CredPresumido;
    TindBemMovelUsado indBemMovelUsado{};
    // The same type also appears in TCredPresIBSZFM under the item's taxes; the two copies are set
    // independently.
    TTpCredPresIBSZFM tpCredPresIBSZFM{};
    TDecimal vUnComLiq;
    TDecimal vProdLiq;
    TcAtivSN cAtivSN{};
    QString nDPI;
    TidentProd identProd;
    KESTRO_GRUPO_NFE(TProd);
};

// --- Item ----------------------------------------------------------------------

// A single field-and-text observation of the item.
struct TobsItem {
    QString xCampo;
    QString xTexto;
    KESTRO_GRUPO_NFE(TobsItem);
};

struct TDetCollectionItem {
    // Item number, product and details are in Prod, not here: the number of an item is read as
    // Prod.nItem.
    TProd Prod;
    TImposto Imposto;
    TDecimal pDevol;
    TDecimal vIPIDevol;
    QString infAdProd;
    TobsItem obsCont;
    TobsItem obsFisco;
    // The item's own total, separate from Prod.vProd and set by the caller.
    TDecimal vItem;
    TDFeReferenciadoCollection DFeReferenciado;
    TgPagAntecipadoNFe gPagAntecipado;
    KESTRO_GRUPO_NFE(TDetCollectionItem);
};
using TDetCollection = TColecao<TDetCollectionItem>;

} // namespace Kestro::PDV::Fiscal::NFe
