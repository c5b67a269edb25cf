/*
 * Holds the taxes of one item as flat structs, one per tax, gathered in TImposto. A situation code
 * such as CST tells which fields of a tax count, and the others simply stay in memory. Bases,
 * rates and amounts are independent fields that the caller computes. The reform's taxes come in
 * through TgIS and TIBSCBS.
 */
#pragma once
// Tax groups of one item of the NF-e/NFC-e (`imposto`). Data only.
#include <QString>

#include "nfce/document/ConversaoDFe.h"
#include "nfce/document/ConversaoNFeItens.h"
#include "nfce/document/Decimal.h"
#include "nfce/document/model/Colecao.h"
#include "nfce/document/model/IBSCBS.h"

namespace Kestro::PDV::Fiscal::NFe {

// One object for every ICMS situation: `CST` (normal regime) or `CSOSN`
// (Simples Nacional) says which fields the writer uses.
struct TICMS {
    TOrigemMercadoria orig{};
    // Started by name because empty braces would give the value zero, which need not be cstVazio.
    TCSTIcms CST = cstVazio;
    TCSOSNIcms CSOSN{};
    TDeterminacaoBaseIcms modBC{};
    TDecimal pRedBC;
    TDecimal vBC;
    TDecimal pICMS;
    TDecimal vICMS;
    // From here on the names with ST repeat the plain ones for tax substitution: vBC, pICMS and
    // vICMS become vBCST, pICMSST and vICMSST.
    TDeterminacaoBaseIcmsST modBCST{};
    TDecimal pMVAST;
    TDecimal pRedBCST;
    TDecimal vBCST;
    TDecimal pICMSST;
    TDecimal vICMSST;
    QString UFST;
    TDecimal pBCOp;
    TDecimal vBCSTRet;
    TDecimal vICMSSTRet;
    TMotivoDesoneracaoICMS motDesICMS{};
    TDecimal pCredSN;
    TDecimal vCredICMSSN;
    TDecimal vBCSTDest;
    TDecimal vICMSSTDest;
    TDecimal vICMSDeson;
    TDecimal vICMSOp;
    TDecimal pDif;
    TDecimal vICMSDif;
    TDecimal vBCFCP;
    TDecimal pFCP;
    TDecimal vFCP;
    TDecimal vBCFCPST;
    TDecimal pFCPST;
    TDecimal vFCPST;
    TDecimal vBCFCPSTRet;
    TDecimal pFCPSTRet;
    TDecimal vFCPSTRet;
    TDecimal pST;
    TDecimal pRedBCEfet;
    TDecimal vBCEfet;
    TDecimal pICMSEfet;
    TDecimal vICMSEfet;
    TDecimal vICMSSubstituto;
    TDecimal vICMSSTDeson;
    TMotivoDesoneracaoICMS motDesICMSST{};
    TDecimal vFCPDif;
    TDecimal vFCPEfet;
    TDecimal pFCPDif;
    // The matching quantity is declared further down: 50 units in qBCMono at an adRemICMS of 1.20
    // give a vICMSMono of 60.00.
    TDecimal adRemICMS;
    TDecimal vICMSMono;
    TDecimal adRemICMSReten;
    TDecimal vICMSMonoReten;
    TDecimal vICMSMonoDif;
    TDecimal qBCMonoDif;
    TDecimal adRemICMSDif;
    TDecimal adRemICMSRet;
    TDecimal vICMSMonoRet;
    TDecimal qBCMono;
    TDecimal qBCMonoReten;
    TDecimal pRedAdRem;
    TmotRedAdRem motRedAdRem{};
    TDecimal vICMSMonoOp;
    TDecimal qBCMonoRet;
    // Starts at an explicit "none", for the same reason as CST above.
    TIndicadorEx indDeduzDeson = tieNenhum;
    QString cBenefRBC;
    TDecimal vICMSPrevisto;
    KESTRO_GRUPO_NFE(TICMS);
};

struct TIPI {
    QString clEnq;
    QString CNPJProd;
    QString cSelo;
    int qSelo = 0;
    QString cEnq;
    TCstIpi CST{};
    TDecimal vBC;
    TDecimal qUnid;
    TDecimal vUnid;
    TDecimal pIPI;
    TDecimal vIPI;
    KESTRO_GRUPO_NFE(TIPI);
};

struct TII {
    // Spelled vBc here and in TPISST, but vBC in the other tax groups.
    TDecimal vBc;
    TDecimal vDespAdu;
    TDecimal vII;
    TDecimal vIOF;
    KESTRO_GRUPO_NFE(TII);
};

struct TPIS {
    // Holds both ways of charging, with the CST deciding between them. By value, a vBC of 200.00
    // at a pPIS of 1.65 gives 3.30; by quantity, 10 units in qBCProd at a vAliqProd of 0.50 give
    // 5.00. Either result goes in vPIS.
    TCSTPis CST = pisVazio;
    TDecimal vBC;
    TDecimal pPIS;
    TDecimal vPIS;
    TDecimal qBCProd;
    TDecimal vAliqProd;
    KESTRO_GRUPO_NFE(TPIS);
};

struct TPISST {
    TDecimal vBc;
    TDecimal pPis;
    TDecimal qBCProd;
    TDecimal vAliqProd;
    TDecimal vPIS;
    // Tells whether this amount is part of the note's total, so the code that adds up the document
    // has to look at it.
    TIndSomaPISST indSomaPISST{};
    KESTRO_GRUPO_NFE(TPISST);
};

struct TCOFINS {
    TCSTCofins CST = cofVazio;
    TDecimal vBC;
    TDecimal pCOFINS;
    TDecimal vCOFINS;
    // A different field from qBCProd below, which holds the quantity taxed per unit.
    TDecimal vBCProd;
    TDecimal vAliqProd;
    TDecimal qBCProd;
    KESTRO_GRUPO_NFE(TCOFINS);
};

struct TCOFINSST {
    TDecimal vBC;
    TDecimal pCOFINS;
    TDecimal qBCProd;
    TDecimal vAliqProd;
    TDecimal vCOFINS;
    TIndSomaCOFINSST indSomaCOFINSST{};
    KESTRO_GRUPO_NFE(TCOFINSST);
};

struct TISSQN {
    TDecimal vBC;
    TDecimal vAliq;
    TDecimal vISSQN;
    int cMunFG = 0;
    QString cListServ;
    TISSQNcSitTrib cSitTrib{};
    TDecimal vDeducao;
    TDecimal vOutro;
    TDecimal vDescIncond;
    TDecimal vDescCond;
    TindISSRet indISSRet{};
    TDecimal vISSRet;
    TindISS indISS{};
    QString cServico;
    int cMun = 0;
    int cPais = 0;
    QString nProcesso;
    TindIncentivo indIncentivo{};
    KESTRO_GRUPO_NFE(TISSQN);
};

// Splits the rate difference of an interstate sale to a final consumer. On a base of 100.00 with
// an internal rate of 18 and an interstate rate of 12, the difference is 6.00; with pICMSInterPart
// at 100 it all goes to vICMSUFDest and vICMSUFRemet is zero.
struct TICMSUFDest {
    TDecimal vBCUFDest;
    TDecimal vBCFCPUFDest;
    TDecimal pFCPUFDest;
    TDecimal pICMSUFDest;
    TDecimal pICMSInter;
    TDecimal pICMSInterPart;
    TDecimal vFCPUFDest;
    TDecimal vICMSUFDest;
    TDecimal vICMSUFRemet;
    KESTRO_GRUPO_NFE(TICMSUFDest);
};

// Every tax of one item.
struct TImposto {
    // An approximate tax burden shown to the consumer, not a tax due, so it is not a sum to be
    // collected.
    TDecimal vTotTrib;
    TICMS ICMS;
    TIPI IPI;
    TII II;
    TPIS PIS;
    TPISST PISST;
    TCOFINS COFINS;
    TCOFINSST COFINSST;
    TISSQN ISSQN;
    TICMSUFDest ICMSUFDest;
    TgIS ISel;
    TIBSCBS IBSCBS;
    KESTRO_GRUPO_NFE(TImposto);
};

} // namespace Kestro::PDV::Fiscal::NFe
