/*
 * Puts the whole document together: TNFe owns the header, the parties, the items, totals,
 * transport, payments, signature and protocol by value. Nothing keeps the parts in step, so code
 * that fills the document sets the items first, then the totals that depend on them, and signs
 * last. Integer fields start at 0 and text starts empty unless a default is written out.
 * TpagCollection adds a field to a list, and so declares its own copy and comparison.
 */
#pragma once
// One NF-e or NFC-e document of layout 4.00 as a tree of plain values: one
// struct per group of the published layout, one field per tag, with the
// IBS/CBS/IS groups of the tax reform. Emission fills it, the writer turns
// it into XML, the reader fills it back. Data only: it validates nothing.
//
// Every group and list exists from construction; copying a document (or
// Assign) copies everything deeply. Date-time fields are QDateTime, an
// invalid one meaning "not set". Money and quantities are TDecimal.
// One document belongs to one thread at a time.
#include <QDateTime>
#include <QString>

#include "nfce/document/ConversaoDFe.h"
#include "nfce/document/ConversaoNFe.h"
#include "nfce/document/ConversaoNFeItens.h"
#include "nfce/document/Decimal.h"
#include "nfce/document/Signature.h"
#include "nfce/document/model/Colecao.h"
#include "nfce/document/model/IBSCBS.h"
#include "nfce/document/model/Itens.h"
#include "nfce/document/model/ProcDFe.h"

namespace Kestro::PDV::Fiscal::NFe {

// --- Header --------------------------------------------------------------------

struct TinfNFe {
    // "NFe" followed by the 44-digit access key; set by the writer.
    QString ID;
    // Layout version (4.00); 0 until set. A version number, never money.
    double Versao = 0;
    KESTRO_GRUPO_NFE(TinfNFe);
};

struct TRefNF {
    // Identifies a paper or older note by its parts, for documents that have no access key to
    // refer to.
    int cUF = 0;
    // Year and month as four digits of text, which keeps a leading zero: May 2009 is 0905.
    QString AAMM;
    QString CNPJ;
    int modelo = 0;
    int serie = 0;
    int nNF = 0;
    KESTRO_GRUPO_NFE(TRefNF);
};

struct TRefNFP {
    int cUF = 0;
    QString AAMM;
    QString CNPJCPF;
    QString IE;
    // Text here but an integer in TRefNF, so a model code has to be converted between the two.
    QString modelo;
    int serie = 0;
    int nNF = 0;
    KESTRO_GRUPO_NFE(TRefNFP);
};

struct TRefECF {
    TECFModRef modelo{};
    QString nECF;
    QString nCOO;
    KESTRO_GRUPO_NFE(TRefECF);
};

struct TNFrefCollectionItem {
    // One entry has room for every kind of reference and no field that says which is used; fill
    // one kind per entry.
    QString refNFe;
    QString refNFeSig;
    QString refCTe;
    TRefNF RefNF;
    TRefECF RefECF;
    TRefNFP RefNFP;
    KESTRO_GRUPO_NFE(TNFrefCollectionItem);
};
using TNFrefCollection = TColecao<TNFrefCollectionItem>;

struct TIde {
    int cUF = 0;
    // The layout writes this code with eight digits and an integer drops leading zeros: 00012345
    // is held as 12345 and needs padding on output.
    int cNF = 0;
    QString natOp;
    TIndicadorPagamento indPag{};
    // 55 for an NF-e and 65 for an NFC-e; 0 means not chosen yet.
    int modelo = 0;
    int serie = 0;
    // Note numbers have at most nine digits, so 999999999 still fits a 32-bit int.
    int nNF = 0;
    QDateTime dEmi;    // emission moment, the issuer state's wall clock
    QDateTime dSaiEnt; // exit date and time
    // A second QDateTime for the exit beside dSaiEnt; setting one does not change the other.
    QDateTime hSaiEnt;
    TTipoNFe tpNF{};
    TDestinoOperacao idDest{};
    int cMunFG = 0;
    TNFrefCollection NFref;
    TKacTipoImpressao tpImp{};
    TKacTipoEmissao tpEmis{};
    // Zero is also a real check digit, so it cannot be read as "not set".
    int cDV = 0;
    TKacTipoAmbiente tpAmb{};
    TFinalidadeNFe finNFe{};
    TConsumidorFinal indFinal{};
    TPresencaComprador indPres{};
    TindIntermed indIntermed{};
    TKacProcessoEmissao procEmi{};
    QString verProc;
    // Start of contingency, which goes with the reason in xJust; a contingency issue needs both.
    QDateTime dhCont;
    QString xJust;
    // Separate from cMunFG above: one is the municipality for IBS, the other for the older taxes.
    int cMunFGIBS = 0;
    TtpNFDebito tpNFDebito{};
    TtpNFCredito tpNFCredito{};
    TgCompraGov gCompraGov;
    TgPagAntecipado gPagAntecipado;
    QDateTime dPrevEntrega;
    QString cIndOp;
    KESTRO_GRUPO_NFE(TIde);
};

// --- Issuer, recipient and places ---------------------------------------------

struct TenderEmit {
    QString xLgr;
    QString nro;
    QString xCpl;
    QString xBairro;
    int cMun = 0;
    QString xMun;
    QString UF;
    // The number loses leading zeros: 01310-100 is held as 1310100, so pad it to eight digits when
    // showing or writing it.
    int CEP = 0;
    // Code and name of the country are defaulted together; replace both or they will contradict
    // each other.
    int cPais = 1058;
    QString xPais = QStringLiteral("BRASIL");
    QString fone;
    KESTRO_GRUPO_NFE(TenderEmit);
};

struct TgIdentificacaoAdicional {
    QString CPFAdicional;
    QString CNPJAdicional;
    KESTRO_GRUPO_NFE(TgIdentificacaoAdicional);
};

struct TgContranotaPR {
    TcIndOpCN cIndOpCN{};
    KESTRO_GRUPO_NFE(TgContranotaPR);
};

struct TEmit {
    QString CNPJCPF; // a CNPJ or a CPF, told apart by length
    QString xNome;
    QString xFant;
    TenderEmit EnderEmit;
    QString IE;
    QString IEST;
    QString IM;
    QString CNAE;
    // Starts at the normal regime, so an issuer under Simples Nacional has to be set explicitly.
    // The regime also decides whether an item's TICMS is read by CST or by CSOSN.
    TCRT CRT = crtRegimeNormal;
    QString ISUFEmit;
    TtpRegimeIBSCBS tpRegimeIBSCBS{};
    TgIdentificacaoAdicional gIdentificacaoAdicional;
    TgContranotaPR gContranotaPR;
    KESTRO_GRUPO_NFE(TEmit);
};

struct TAvulsa {
    QString CNPJ;
    QString xOrgao;
    QString matr;
    QString xAgente;
    QString fone;
    QString UF;
    QString nDAR;
    QDateTime dEmi;
    TDecimal vDAR;
    QString repEmi;
    QDateTime dPag;
    KESTRO_GRUPO_NFE(TAvulsa);
};

// Same fields and defaults as TenderEmit but an unrelated type, so an address is copied field by
// field.
struct TEnderDest {
    QString xLgr;
    QString nro;
    QString xCpl;
    QString xBairro;
    int cMun = 0;
    QString xMun;
    QString UF;
    int CEP = 0;
    int cPais = 1058;
    QString xPais = QStringLiteral("BRASIL");
    QString fone;
    KESTRO_GRUPO_NFE(TEnderDest);
};

struct TDest {
    // Identificado() below needs just one of its three tests to hold. With CNPJCPF and
    // idEstrangeiro empty, a state of EX gives true and SP gives false. A name alone does not
    // count, so a buyer with only xNome filled is treated as not identified.
    QString CNPJCPF;
    QString idEstrangeiro;
    QString xNome;
    TEnderDest EnderDest;
    TindIEDest indIEDest{};
    QString IE;
    QString ISUF;
    QString IM;
    QString Email;
    QString cCIBObra;
    TgIdentificacaoAdicional gIdentificacaoAdicional;
    // A buyer is identified: a document number, a foreign id or an address
    // abroad. An NFC-e without one has no recipient group.
    bool Identificado() const { return !CNPJCPF.isEmpty() || !idEstrangeiro.isEmpty() || EnderDest.UF == u"EX"; }
    KESTRO_GRUPO_NFE(TDest);
};

// Pick-up (`retirada`) and delivery (`entrega`) places share one shape.
struct TLocal {
    // Unlike the issuer and recipient addresses, the country starts at 0 and empty here rather
    // than at Brazil.
    QString CNPJCPF;
    QString xNome;
    QString xLgr;
    QString nro;
    QString xCpl;
    QString xBairro;
    int cMun = 0;
    QString xMun;
    QString UF;
    int CEP = 0;
    int cPais = 0;
    QString xPais;
    QString fone;
    QString Email;
    QString IE;
    KESTRO_GRUPO_NFE(TLocal);
};
// Adds no fields; it makes pick-up and delivery distinct types, so one is not passed for the other
// by mistake.
struct TRetirada : TLocal {
    KESTRO_GRUPO_NFE(TRetirada);
};
struct TEntrega : TLocal {
    KESTRO_GRUPO_NFE(TEntrega);
};

struct TautXMLCollectionItem {
    QString CNPJCPF;
    KESTRO_GRUPO_NFE(TautXMLCollectionItem);
};
using TautXMLCollection = TColecao<TautXMLCollectionItem>;

// --- Totals ----------------------------------------------------------------------

struct TICMSTot {
    // Sums over the items for most fields, but not updated by them; recalculate after the last
    // change to an item.
    TDecimal vBC;
    TDecimal vICMS;
    TDecimal vICMSDeson;
    TDecimal vFCPUFDest;
    TDecimal vICMSUFDest;
    TDecimal vICMSUFRemet;
    TDecimal vFCP;
    TDecimal vBCST;
    TDecimal vST;
    TDecimal vFCPST;
    TDecimal vFCPSTRet;
    TDecimal vProd;
    TDecimal vFrete;
    TDecimal vSeg;
    TDecimal vDesc;
    TDecimal vII;
    TDecimal vIPI;
    TDecimal vIPIDevol;
    TDecimal vPIS;
    TDecimal vCOFINS;
    TDecimal vOutro;
    // The value of the note, not the plain sum of vProd: products of 100.00 with freight of 10.00
    // and a discount of 5.00 give 105.00 when nothing else applies.
    TDecimal vNF;
    TDecimal vTotTrib;
    TDecimal vICMSMono;
    TDecimal vICMSMonoReten;
    TDecimal vICMSMonoRet;
    TDecimal qBCMono;
    TDecimal qBCMonoReten;
    TDecimal qBCMonoRet;
    KESTRO_GRUPO_NFE(TICMSTot);
};

struct TISSQNtot {
    // Totals of the services. vPIS and vCOFINS here are separate from those in TICMSTot, which
    // belong to the goods.
    TDecimal vServ;
    TDecimal vBC;
    TDecimal vISS;
    TDecimal vPIS;
    TDecimal vCOFINS;
    QDateTime dCompet;
    TDecimal vDeducao;
    TDecimal vOutro;
    TDecimal vDescIncond;
    TDecimal vDescCond;
    TDecimal vISSRet;
    TRegTribISSQN cRegTrib{};
    KESTRO_GRUPO_NFE(TISSQNtot);
};

struct TretTrib {
    TDecimal vRetPIS;
    TDecimal vRetCOFINS;
    TDecimal vRetCSLL;
    TDecimal vBCIRRF;
    TDecimal vIRRF;
    TDecimal vBCRetPrev;
    TDecimal vRetPrev;
    KESTRO_GRUPO_NFE(TretTrib);
};

struct TTotal {
    TICMSTot ICMSTot;
    TISSQNtot ISSQNtot;
    TretTrib retTrib;
    TISTot ISTot;
    TIBSCBSTot IBSCBSTot;
    // Not the same as ICMSTot.vNF; both are stored and each has to be set.
    TDecimal vNFTot;
    TDecimal vProdLiqTot;
    KESTRO_GRUPO_NFE(TTotal);
};

// --- Transport -------------------------------------------------------------------

struct TTransporta {
    QString CNPJCPF;
    QString xNome;
    QString IE;
    QString xEnder;
    QString xMun;
    QString UF;
    KESTRO_GRUPO_NFE(TTransporta);
};

struct TretTransp {
    TDecimal vServ;
    TDecimal vBCRet;
    TDecimal pICMSRet;
    TDecimal vICMSRet;
    QString CFOP;
    int cMunFG = 0;
    KESTRO_GRUPO_NFE(TretTransp);
};

struct TveicTransp {
    QString placa;
    QString UF;
    QString RNTC;
    KESTRO_GRUPO_NFE(TveicTransp);
};

struct TLacresCollectionItem {
    QString nLacre;
    KESTRO_GRUPO_NFE(TLacresCollectionItem);
};
using TLacresCollection = TColecao<TLacresCollectionItem>;

// One group of equal volumes: 5 boxes are a single entry with qVol at 5, not five entries. Seals
// belong to the group that holds them.
struct TVolCollectionItem {
    int qVol = 0;
    QString esp;
    QString marca;
    QString nVol;
    TDecimal pesoL;
    TDecimal pesoB;
    TLacresCollection Lacres;
    KESTRO_GRUPO_NFE(TVolCollectionItem);
};
using TVolCollection = TColecao<TVolCollectionItem>;

struct TReboqueCollectionItem {
    QString placa;
    QString UF;
    QString RNTC;
    KESTRO_GRUPO_NFE(TReboqueCollectionItem);
};
using TReboqueCollection = TColecao<TReboqueCollectionItem>;

struct TTransp {
    // The braces give the value zero, so set the freight mode explicitly when another one applies.
    TModalidadeFrete modFrete{};
    TTransporta Transporta;
    TretTransp retTransp;
    TveicTransp veicTransp;
    TVolCollection Vol;
    TReboqueCollection Reboque;
    QString vagao;
    QString balsa;
    KESTRO_GRUPO_NFE(TTransp);
};

// --- Billing and payment ---------------------------------------------------------

struct TFat {
    // The invoice of a sale on credit: a vOrig of 100.00 less a vDesc of 10.00 leaves a vLiq of
    // 90.00, which the instalments in Dup should add up to.
    QString nFat;
    TDecimal vOrig;
    TDecimal vDesc;
    TDecimal vLiq;
    KESTRO_GRUPO_NFE(TFat);
};

struct TDupCollectionItem {
    QString nDup;
    QDateTime dVenc;
    TDecimal vDup;
    KESTRO_GRUPO_NFE(TDupCollectionItem);
};
using TDupCollection = TColecao<TDupCollectionItem>;

struct TCobr {
    TFat Fat;
    TDupCollection Dup;
    KESTRO_GRUPO_NFE(TCobr);
};

// One payment (`detPag`).
struct TpagCollectionItem {
    TTipoPagamento tPag{};
    QString xPag;
    // The amount handed over, before change. A note of 50.00 paid with 60.00 in cash has 60.00
    // here and 10.00 in vTroco of the collection.
    TDecimal vPag;
    TtpIntegra tpIntegra{};
    QString CNPJ;
    TBandeiraCartao tBand = bcNenhum; // bcNenhum: no card brand
    QString cAut;
    // Named explicitly, since empty braces would give the value zero, which need not be ipNenhum.
    TIndicadorPagamento indPag = ipNenhum;
    QDateTime dPag;
    QString CNPJPag;
    QString UFPag;
    QString CNPJReceb;
    QString idTermPag;
    KESTRO_GRUPO_NFE(TpagCollectionItem);
};

// The payment group `pag`: the payments and the change given (`vTroco`).
// Copying it copies the change too.
class TpagCollection : public TColecao<TpagCollectionItem> {
public:
    // Belongs to the whole group and not to a payment, so it survives the removal of a single
    // entry and has to be recalculated then.
    TDecimal vTroco;
    // Takes the full type so that vTroco comes along; assigning through a reference to the
    // TColecao base would copy the payments alone. Assigning an object to itself does nothing.
    void Assign(const TpagCollection& origem) {
        if (this != &origem)
            *this = origem;
    }
    // Compares the list first and then vTroco, so equal payments with change of 10.00 and of 0.00
    // are not equal.
    bool operator==(const TpagCollection&) const = default;
};

struct TinfIntermed {
    QString CNPJ;
    QString idCadIntTran;
    KESTRO_GRUPO_NFE(TinfIntermed);
};

// --- Additional information and other groups -------------------------------------

struct TobsContCollectionItem {
    QString xCampo;
    QString xTexto;
    KESTRO_GRUPO_NFE(TobsContCollectionItem);
};
using TobsContCollection = TColecao<TobsContCollectionItem>;

struct TobsFiscoCollectionItem {
    QString xCampo;
    QString xTexto;
    KESTRO_GRUPO_NFE(TobsFiscoCollectionItem);
};
using TobsFiscoCollection = TColecao<TobsFiscoCollectionItem>;

struct TprocRefCollectionItem {
    QString nProc;
    TIndicadorProcesso indProc{};
    TtpAto tpAto{};
    KESTRO_GRUPO_NFE(TprocRefCollectionItem);
};
using TprocRefCollection = TColecao<TprocRefCollectionItem>;

struct TInfAdic {
    // Meant for the tax authority, while infCpl is for the taxpayer's own remarks; keep texts in
    // the right one.
    QString infAdFisco;
    QString infCpl;
    TobsContCollection obsCont;
    TobsFiscoCollection obsFisco;
    TprocRefCollection procRef;
    KESTRO_GRUPO_NFE(TInfAdic);
};

struct TExporta {
    QString UFembarq;
    QString xLocEmbarq;
    QString UFSaidaPais;
    QString xLocExporta;
    QString xLocDespacho;
    KESTRO_GRUPO_NFE(TExporta);
};

struct TCompra {
    QString xNEmp;
    QString xPed;
    QString xCont;
    KESTRO_GRUPO_NFE(TCompra);
};

// One day's delivery of sugar cane. The month total is stored apart in Tcana: 10 on one day and 15
// on another need 25 in qTotMes.
struct TForDiaCollectionItem {
    int dia = 0;
    TDecimal qtde;
    KESTRO_GRUPO_NFE(TForDiaCollectionItem);
};
using TForDiaCollection = TColecao<TForDiaCollectionItem>;

struct TDeducCollectionItem {
    QString xDed;
    TDecimal vDed;
    KESTRO_GRUPO_NFE(TDeducCollectionItem);
};
using TDeducCollection = TColecao<TDeducCollectionItem>;

struct Tcana {
    QString safra;
    QString ref;
    TForDiaCollection fordia;
    TDecimal qTotMes;
    TDecimal qTotAnt;
    TDecimal qTotGer;
    TDeducCollection deduc;
    TDecimal vFor;
    TDecimal vTotDed;
    TDecimal vLiqFor;
    KESTRO_GRUPO_NFE(Tcana);
};

struct TinfNFeSupl {
    // The text depends on the signed document, so it has to be made again after any change to the
    // note.
    QString qrCode;   // NFC-e QR-code text, filled when signing
    QString urlChave; // consultation address
    KESTRO_GRUPO_NFE(TinfNFeSupl);
};

// Technical responsible of the issuing software.
struct TinfRespTec {
    QString CNPJ;
    QString xContato;
    QString email;
    QString fone;
    int idCSRT = 0;
    QString hashCSRT;
    KESTRO_GRUPO_NFE(TinfRespTec);
};

struct TdefensivoCollectionItem {
    QString nReceituario;
    QString CPFRespTec;
    KESTRO_GRUPO_NFE(TdefensivoCollectionItem);
};
using TdefensivoCollection = TColecao<TdefensivoCollectionItem>;

struct TguiaTransito {
    QString UFGuia;
    // Starts at an explicit "none" so that an unused guide is not mistaken for one of the zero
    // type.
    TtpGuia tpGuia = tpgNenhum;
    QString serieGuia;
    QString nGuia;
    KESTRO_GRUPO_NFE(TguiaTransito);
};

struct Tagropecuario {
    TdefensivoCollection defensivo;
    TguiaTransito guiaTransito;
    KESTRO_GRUPO_NFE(Tagropecuario);
};

struct TinfPAA {
    QString CNPJPAA;
    QString SignatureValue;
    // Modulus and Exponent are the numbers of an RSA public key kept as text, being far too large
    // for an integer type.
    QString Modulus;
    QString Exponent;
    KESTRO_GRUPO_NFE(TinfPAA);
};

// --- The document ------------------------------------------------------------------

struct TNFe {
    TinfNFe infNFe;
    TIde Ide;
    TEmit Emit;
    TAvulsa Avulsa;
    TDest Dest;
    TRetirada Retirada;
    TEntrega Entrega;
    // Goods and services share this one list; which totals an item feeds depends on its taxes.
    TDetCollection Det;
    TTotal Total;
    TTransp Transp;
    TCobr Cobr;
    TpagCollection pag;
    TinfIntermed infIntermed;
    TpgtoVinc pgtoVinc;
    TInfAdic InfAdic;
    TExporta exporta;
    TCompra compra;
    Tcana cana;
    // Covers infNFe as it was when signed: editing a signed field afterwards makes this signature
    // stale and the document has to be signed again.
    TSignature signature;
    // Holds the authority's answer, which only makes sense for the signed document it was given
    // for.
    TProcDFe procNFe;
    TautXMLCollection autXML;
    TinfNFeSupl infNFeSupl;
    TinfRespTec infRespTec;
    Tagropecuario agropecuario;
    TinfPAA infPAA;
    KESTRO_GRUPO_NFE(TNFe);
};

} // namespace Kestro::PDV::Fiscal::NFe
