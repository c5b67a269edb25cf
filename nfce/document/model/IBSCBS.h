/*
 * Models the reform's taxes as nested plain structs in three layers: item groups that come
 * together in TIBSCBS and TgIS, document totals under TISTot and TIBSCBSTot, and references to
 * other documents and payments. Smaller groups are declared before the ones that hold them by
 * value, so that order has to stay. A nested group is a member rather than a pointer, so it exists
 * even when unused and only its contents can tell whether it was filled. No field is derived from
 * another: whoever fills a rate, an amount or a total has to keep them consistent.
 */
#pragma once
// Groups of the consumption-tax reform (IBS of the state and of the
// municipality, CBS, and the selective tax IS) of the NF-e/NFC-e, as the
// IBS/CBS technical note for layout 4.00 publishes them. Data only; the
// writer and the reader decide which groups appear in the XML.
//
// Rates and amounts are exact decimals: money never passes through a
// binary double here. Competences and loss dates are QDateTime (invalid:
// not set).
#include <QDateTime>
#include <QString>

#include "nfce/document/ConversaoDFe.h"
#include "nfce/document/Decimal.h"
#include "nfce/document/model/Colecao.h"

namespace Kestro::PDV::Fiscal::NFe {

// --- Item IBS/CBS value groups -------------------------------------------

struct TgDif {
    // Rate and amount are stored side by side with no link between them: setting pDif leaves vDif
    // as it was, so fill both.
    TDecimal pDif;
    TDecimal vDif;
    // The argument is the enclosing struct's own name, here and in the other groups; change it
    // when a struct is copied to start a new one.
    KESTRO_GRUPO_NFE(TgDif);
};

// Shared, like TgDif and TgRed, by the state, municipal and CBS groups below, so a field added to
// one of these shows up under all three taxes.
struct TgDevTrib {
    TDecimal vDevTrib;
    TDecimal pDevTrib;
    KESTRO_GRUPO_NFE(TgDevTrib);
};

// For a nominal rate of 10 and a reduction of 60, with no other reducer, the effective rate is 4.
// The caller supplies that 4 in pAliqEfet; it is not computed from pRedAliq.
struct TgRed {
    TDecimal pRedAliq;
    TDecimal pAliqEfet;
    KESTRO_GRUPO_NFE(TgRed);
};

// Of the three per-tax groups, only TgCBSValores holds this one; the two IBS groups have no
// counterpart.
struct TgALCZFMCBS {
    QString nProcSuframa;
    TDecimal pAliqEfetRegCBS;
    TtpALCZFMCBS tpALCZFMCBS{};
    TDecimal vTribRegCBS;
    KESTRO_GRUPO_NFE(TgALCZFMCBS);
};

// The first of three parallel groups (this one, TgIBSMunValores and TgCBSValores). Rate and amount
// carry the tax in their names, so code written for one does not compile against another, while
// gDif, gDevTrib and gRed can be handled by shared code.
struct TgIBSUFValores {
    TDecimal pIBSUF;
    TgDif gDif;
    TgDevTrib gDevTrib;
    TgRed gRed;
    TDecimal vIBSUF;
    KESTRO_GRUPO_NFE(TgIBSUFValores);
};

struct TgIBSMunValores {
    TDecimal pIBSMun;
    TgDif gDif;
    TgDevTrib gDevTrib;
    TgRed gRed;
    TDecimal vIBSMun;
    KESTRO_GRUPO_NFE(TgIBSMunValores);
};

struct TgCBSValores {
    TDecimal pCBS;
    TgDif gDif;
    TgDevTrib gDevTrib;
    TgRed gRed;
    TDecimal vCBS;
    TgALCZFMCBS gALCZFMCBS;
    // The braces start the field at its type's zero value. For an enumeration, leaving them out
    // would give a newly created group an indeterminate value.
    TIndicadorEx indTransicao408{};
    KESTRO_GRUPO_NFE(TgCBSValores);
};

// Carries a second classification next to the CST and cClassTrib of TIBSCBS, with its own rates
// and amounts. Filling it changes nothing in gIBSUF, gIBSMun or gCBS.
struct TgTribRegular {
    TCSTIBSCBS CSTReg{};
    QString cClassTribReg;
    TDecimal pAliqEfetRegIBSUF;
    TDecimal vTribRegIBSUF;
    TDecimal pAliqEfetRegIBSMun;
    TDecimal vTribRegIBSMun;
    TDecimal pAliqEfetRegCBS;
    TDecimal vTribRegCBS;
    KESTRO_GRUPO_NFE(TgTribRegular);
};

struct TgTribCompraGov {
    TDecimal pAliqIBSUF;
    TDecimal vTribIBSUF;
    TDecimal pAliqIBSMun;
    TDecimal vTribIBSMun;
    TDecimal pAliqCBS;
    TDecimal vTribCBS;
    KESTRO_GRUPO_NFE(TgTribCompraGov);
};

// The reduction is held per tax although TgIBSCBS has a single vBC for all of them.
struct TgRedBC {
    TDecimal vRedBCIBS;
    TDecimal vRedBCCBS;
    KESTRO_GRUPO_NFE(TgRedBC);
};

// vIBS stands beside its state and municipal parts and is not summed from them: with 1.00 in
// gIBSUF.vIBSUF and 0.50 in gIBSMun.vIBSMun the caller stores 1.50 here.
struct TgIBSCBS {
    TDecimal vBC;
    TDecimal vIBS;
    TgIBSUFValores gIBSUF;
    TgIBSMunValores gIBSMun;
    TgCBSValores gCBS;
    TgTribRegular gTribRegular;
    TgTribCompraGov gTribCompraGov;
    TDecimal vOperacIndiv;
    TDecimal vTornaIndiv;
    TDecimal vRedAjusteIndiv;
    TDecimal vRedSocialIndiv;
    TgRedBC gRedBC;
    KESTRO_GRUPO_NFE(TgIBSCBS);
};

// --- Single-phase taxation -------------------------------------------------

struct TgMonoPadraoIBSQtde {
    // Taxed by quantity, not by value: 100 units at an adRemIBS of 0.25 give a vIBSMono of 25.00.
    TDecimal qBCMono;
    TDecimal adRemIBS;
    TDecimal vIBSMono;
    KESTRO_GRUPO_NFE(TgMonoPadraoIBSQtde);
};

// Easily confused with TgMonoRetIBS: vIBSMonoReten and vIBSMonoRet are both decimals, so using the
// wrong one still compiles. The totals in TgMono keep the two apart as well.
struct TgMonoRetenIBSQtde {
    TDecimal qBCMonoReten;
    TDecimal adRemIBSReten;
    TDecimal vIBSMonoReten;
    KESTRO_GRUPO_NFE(TgMonoRetenIBSQtde);
};

struct TgMonoRetIBS {
    TDecimal vIBSMonoRet;
    KESTRO_GRUPO_NFE(TgMonoRetIBS);
};

struct TgpBioDiferencaIBS {
    TDecimal qBCBioComb;
    TDecimal vIBSDiferenca;
    KESTRO_GRUPO_NFE(TgpBioDiferencaIBS);
};

// Percentage counterpart of TgMonoPadraoIBSQtde: the base is an amount of money, and the state and
// municipal parts have their own rates. vIBSMono is a third stored value, not a sum made here.
struct TgMonoPadraoIBSAliq {
    TDecimal vBCMono;
    TDecimal pAliqMonoUF;
    TDecimal vIBSMonoUF;
    TDecimal pAliqMonoMun;
    TDecimal vIBSMonoMun;
    TDecimal vIBSMono;
    KESTRO_GRUPO_NFE(TgMonoPadraoIBSAliq);
};

// Has one rate and one amount, without the state and municipal split of the group above.
struct TgMonoRetenIBSAliq {
    TDecimal vBCMonoReten;
    TDecimal pAliqMonoReten;
    TDecimal vIBSMonoReten;
    KESTRO_GRUPO_NFE(TgMonoRetenIBSAliq);
};

struct TgMonoPadraoCBSQtde {
    TDecimal qBCMono;
    TDecimal adRemCBS;
    TDecimal vCBSMono;
    KESTRO_GRUPO_NFE(TgMonoPadraoCBSQtde);
};

struct TgMonoRetenCBSQtde {
    TDecimal qBCMonoReten;
    TDecimal adRemCBSReten;
    TDecimal vCBSMonoReten;
    KESTRO_GRUPO_NFE(TgMonoRetenCBSQtde);
};

struct TgMonoRetCBS {
    TDecimal vCBSMonoRet;
    KESTRO_GRUPO_NFE(TgMonoRetCBS);
};

struct TgpBioDiferencaCBS {
    TDecimal qBCBioComb;
    TDecimal vCBSDiferenca;
    KESTRO_GRUPO_NFE(TgpBioDiferencaCBS);
};

// CBS is a single federal tax, so one rate and amount do where the IBS group needs a pair for each
// level.
struct TgMonoPadraoCBSAliq {
    TDecimal vBCMono;
    TDecimal pAliqMonoCBS;
    TDecimal vCBSMono;
    KESTRO_GRUPO_NFE(TgMonoPadraoCBSAliq);
};

struct TgMonoRetenCBSAliq {
    TDecimal vBCMonoReten;
    TDecimal pAliqMonoReten;
    TDecimal vCBSMonoReten;
    KESTRO_GRUPO_NFE(TgMonoRetenCBSAliq);
};

struct TgIBSMonoAdRem {
    TgMonoPadraoIBSQtde gMonoPadrao;
    TgMonoRetenIBSQtde gMonoReten;
    TgMonoRetIBS gMonoRet;
    TgpBioDiferencaIBS gpBioDiferenca;
    KESTRO_GRUPO_NFE(TgIBSMonoAdRem);
};

// Uses the same member names as TgIBSMonoAdRem, but gMonoPadrao and gMonoReten have other types
// here. Only gMonoRet and gpBioDiferenca are of the same type in both.
struct TgIBSMonoAdValorem {
    TgMonoPadraoIBSAliq gMonoPadrao;
    TgMonoRetenIBSAliq gMonoReten;
    TgMonoRetIBS gMonoRet;
    TgpBioDiferencaIBS gpBioDiferenca;
    KESTRO_GRUPO_NFE(TgIBSMonoAdValorem);
};

struct TgCBSMonoAdRem {
    TgMonoPadraoCBSQtde gMonoPadrao;
    TgMonoRetenCBSQtde gMonoReten;
    TgMonoRetCBS gMonoRet;
    TgpBioDiferencaCBS gpBioDiferenca;
    KESTRO_GRUPO_NFE(TgCBSMonoAdRem);
};

struct TgCBSMonoAdValorem {
    TgMonoPadraoCBSAliq gMonoPadrao;
    TgMonoRetenCBSAliq gMonoReten;
    TgMonoRetCBS gMonoRet;
    TgpBioDiferencaCBS gpBioDiferenca;
    KESTRO_GRUPO_NFE(TgCBSMonoAdValorem);
};

// No field says whether the per-quantity or the percentage form applies. Both exist at once for
// each tax, so filling one does not empty the other.
struct TgIBSCBSMono {
    TgIBSMonoAdRem gIBSMonoAdRem;
    TgIBSMonoAdValorem gIBSMonoAdValorem;
    TgCBSMonoAdRem gCBSMonoAdRem;
    TgCBSMonoAdValorem gCBSMonoAdValorem;
    TDecimal vTotIBSMonoItem;
    TDecimal vTotCBSMonoItem;
    KESTRO_GRUPO_NFE(TgIBSCBSMono);
};

// --- Credits, adjustments and the Simples Nacional share -------------------

struct TgTransfCred {
    TDecimal vCBS;
    TDecimal vIBS;
    // A competence is a year and a month, so the day and time in this QDateTime carry nothing;
    // compare competences by year and month.
    QDateTime competApur;
    KESTRO_GRUPO_NFE(TgTransfCred);
};

struct TgAjusteCompet {
    QDateTime competApur;
    TDecimal vCBS;
    TDecimal vIBS;
    KESTRO_GRUPO_NFE(TgAjusteCompet);
};

// Used both by the item (TIBSCBS) and by the totals (TIBSCBSTot), so a change meant for one also
// reaches the other.
struct TgEstornoCred {
    TDecimal vIBSEstCred;
    TDecimal vCBSEstCred;
    QDateTime dPerda;
    KESTRO_GRUPO_NFE(TgEstornoCred);
};

// One shape serves IBS and CBS. vCredPres and vCredPresCondSus are separate amounts, and the
// totals in TgIBS and TgCBS also carry both.
struct TgIBSCBSCredPres {
    TDecimal pCredPres;
    TDecimal vCredPres;
    TDecimal vCredPresCondSus;
    KESTRO_GRUPO_NFE(TgIBSCBSCredPres);
};

struct TgCredPresOper {
    TDecimal vBCCredPres;
    TcCredPres cCredPres{};
    TgIBSCBSCredPres gIBSCredPres;
    TgIBSCBSCredPres gCBSCredPres;
    QString xDecPag;
    KESTRO_GRUPO_NFE(TgCredPresOper);
};

struct TCredPresIBSZFM {
    QDateTime competApur;
    TTpCredPresIBSZFM tpCredPresIBSZFM{};
    TDecimal vCredPresIBSZFM;
    KESTRO_GRUPO_NFE(TCredPresIBSZFM);
};

struct TgIBSSN {
    TDecimal pIBSSN;
    TDecimal vIBSSN;
    KESTRO_GRUPO_NFE(TgIBSSN);
};

struct TgCBSSN {
    TDecimal pCBSSN;
    TDecimal vCBSSN;
    KESTRO_GRUPO_NFE(TgCBSSN);
};

struct TTribSN {
    TgIBSSN gIBSSN;
    TgCBSSN gCBSSN;
    KESTRO_GRUPO_NFE(TTribSN);
};

// The item's IBS/CBS group (`TImposto.IBSCBS`).
struct TIBSCBS {
    // CST and cClassTrib classify the item but drive nothing here: changing CST leaves gIBSCBS,
    // gIBSCBSMono and the other groups as they were, so reset the ones that no longer apply.
    TCSTIBSCBS CST{};
    QString cClassTrib;
    TIndicadorEx indDoacao{};
    TgIBSCBS gIBSCBS;
    TgIBSCBSMono gIBSCBSMono;
    TgTransfCred gTransfCred;
    TgAjusteCompet gAjusteCompet;
    TgEstornoCred gEstornoCred;
    TgCredPresOper gCredPresOper;
    TCredPresIBSZFM gCredPresIBSZFM;
    TTribSN gTribSN;
    KESTRO_GRUPO_NFE(TIBSCBS);
};

// The item's selective tax (`TImposto.ISel`).
struct TgIS {
    // Unlike the CST of TIBSCBS this one is text, so a malformed code is stored as it comes. uTrib
    // and qTrib are also separate from the fields of the same name in TProd.
    QString CSTIS;
    QString cClassTribIS;
    TDecimal vBCIS;
    TDecimal pIS;
    TDecimal adRemIS;
    QString uTrib;
    TDecimal qTrib;
    TDecimal vIS;
    KESTRO_GRUPO_NFE(TgIS);
};

// --- Document totals ---------------------------------------------------------

struct TISTot {
    TDecimal vIS;
    KESTRO_GRUPO_NFE(TISTot);
};

// Amounts only, without the TgDif and TgDevTrib groups of the item, because percentages of
// different items cannot be added up.
struct TgIBSUFTot {
    TDecimal vDif;
    TDecimal vDevTrib;
    TDecimal vIBSUF;
    KESTRO_GRUPO_NFE(TgIBSUFTot);
};

struct TgIBSMunTot {
    TDecimal vDif;
    TDecimal vDevTrib;
    TDecimal vIBSMun;
    KESTRO_GRUPO_NFE(TgIBSMunTot);
};

// Presumed credits are held for IBS as a whole, not per state and municipality.
struct TgIBS {
    TgIBSUFTot gIBSUFTot;
    TgIBSMunTot gIBSMunTot;
    TDecimal vIBS;
    TDecimal vCredPres;
    TDecimal vCredPresCondSus;
    KESTRO_GRUPO_NFE(TgIBS);
};

struct TgCBS {
    TDecimal vDif;
    TDecimal vDevTrib;
    TDecimal vCBS;
    TDecimal vCredPres;
    TDecimal vCredPresCondSus;
    KESTRO_GRUPO_NFE(TgCBS);
};

struct TgMono {
    TDecimal vIBSMono;
    TDecimal vCBSMono;
    TDecimal vIBSMonoReten;
    TDecimal vCBSMonoReten;
    TDecimal vIBSMonoRet;
    TDecimal vCBSMonoRet;
    KESTRO_GRUPO_NFE(TgMono);
};

struct TgTribSN {
    TDecimal vIBSSN;
    TDecimal vCBSSN;
    KESTRO_GRUPO_NFE(TgTribSN);
};

// These totals do not follow the items: two items with a vIBS of 1.50 and 2.00 need 3.50 in
// gIBS.vIBS, to be set again whenever an item changes.
struct TIBSCBSTot {
    TDecimal vBCIBSCBS;
    TgIBS gIBS;
    TgCBS gCBS;
    TgEstornoCred gEstornoCred;
    TgMono gMono;
    TgTribSN gTribSN;
    KESTRO_GRUPO_NFE(TIBSCBSTot);
};

// --- Document and item references --------------------------------------------

struct TDFErefCollectionItem {
    // The key is text because its 44 digits do not fit any built-in integer type.
    QString refDFeChave;
    KESTRO_GRUPO_NFE(TDFErefCollectionItem);
};
using TDFErefCollection = TColecao<TDFErefCollectionItem>;

struct TgCompraGov {
    TtpEnteGov tpEnteGov{};
    TDecimal pRedutor;
    TtpOperGov tpOperGov{};
    TDFErefCollection refDFeAnt;
    KESTRO_GRUPO_NFE(TgCompraGov);
};

struct TrefDFePagAntCollectionItem {
    // Spelled with a capital E, unlike refDFeChave in TDFErefCollectionItem.
    QString refDFEChave;
    KESTRO_GRUPO_NFE(TrefDFePagAntCollectionItem);
};
using TrefDFePagAntCollection = TColecao<TrefDFePagAntCollectionItem>;

// Advance payments referenced by the document (`TIde.gPagAntecipado`).
struct TgPagAntecipado {
    TrefDFePagAntCollection refNFe;
    KESTRO_GRUPO_NFE(TgPagAntecipado);
};

struct TgRefNFeCollectionItem {
    QString refNFe;
    KESTRO_GRUPO_NFE(TgRefNFeCollectionItem);
};
using TgRefNFeCollection = TColecao<TgRefNFeCollectionItem>;

// Advance payments referenced by an item (`TDetCollectionItem.gPagAntecipado`).
struct TgPagAntecipadoNFe {
    // At document level refNFe is the list itself; here the list is gRefNFe and refNFe is the key
    // inside each entry.
    TgRefNFeCollection gRefNFe;
    KESTRO_GRUPO_NFE(TgPagAntecipadoNFe);
};

struct TDFeReferenciadoCollectionItem {
    QString chaveAcesso;
    // Item numbers in the layout start at 1, so 0 does not point to an item.
    int nItem = 0;
    TindRefPerda indRefPerda{};
    KESTRO_GRUPO_NFE(TDFeReferenciadoCollectionItem);
};
using TDFeReferenciadoCollection = TColecao<TDFeReferenciadoCollectionItem>;

struct TpgtoCollectionItem {
    // Text here, whereas TpagCollectionItem.tPag is an enumerated type; the two need a conversion.
    QString tpMeioPgto;
    QString CNPJReceb;
    QString CNPJBasePSP;
    int nPag = 0;
    QString idTransacao;
    KESTRO_GRUPO_NFE(TpgtoCollectionItem);
};
using TpgtoCollection = TColecao<TpgtoCollectionItem>;

// Payments linked to the document (`TNFe.pgtoVinc`).
struct TpgtoVinc {
    TpgtoCollection pgto;
    KESTRO_GRUPO_NFE(TpgtoVinc);
};

// --- Groups of the same note that the NF-e document does not hold -----------

struct TrefDFeAntCollectionItem {
    QString refDFeAnt;
    KESTRO_GRUPO_NFE(TrefDFeAntCollectionItem);
};
using TrefDFeAntCollection = TColecao<TrefDFeAntCollectionItem>;

// Same fields as TgCompraGov except for the list, whose entries are of another type with another
// key name, so references have to be copied one by one.
struct TgCompraGovReduzido {
    TtpEnteGov tpEnteGov{};
    TDecimal pRedutor;
    TtpOperGov tpOperGov{};
    TrefDFeAntCollection refDFe;
    KESTRO_GRUPO_NFE(TgCompraGovReduzido);
};

struct TDFeReferenciado {
    QString chaveAcesso;
    int nItem = 0;
    KESTRO_GRUPO_NFE(TDFeReferenciado);
};

struct TgPagAntecipadoProd {
    QString chDFePagAnt;
    int nItemPagAnt = 0;
    KESTRO_GRUPO_NFE(TgPagAntecipadoProd);
};

struct TgIBSCBSSemProcJud {
    TDecimal vBC;
    TDecimal vIBSUF;
    TDecimal vIBSMun;
    TDecimal vCBS;
    KESTRO_GRUPO_NFE(TgIBSCBSSemProcJud);
};

} // namespace Kestro::PDV::Fiscal::NFe
