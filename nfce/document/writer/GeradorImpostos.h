#pragma once
// Writers of the tax groups of an NF-e/NFC-e item, of the document totals
// and of the billing group, used by the document writer TNFeXmlWriter.
//
// Each Gerar_ routine builds one group of the layout from the document and
// returns it detached (or a null node / an empty list when the group is
// absent); the caller appends it where the layout puts it. Fields go
// through the writer engine's AddNode, so data problems become lines of the
// engine's ListaDeAlertas and are never raised.
//
// How the document writer uses it:
//  - owns one TGeradorImpostosNFe built on itself, the document and its
//    options (TNFeXmlWriterOptions derives from TOpcoesImpostosNFe);
//  - at the start of every GerarXml calls IniciarDocumento(), then sets the
//    switches below that its own rules change (FpGerarGrupoICMS, …,
//    ModelosDFe, tpNFDebito, GerargIBSCBS/GerargIBSSN/GerargCBSSN);
//  - `ide`: appends Gerar_gCompraGov() as its last child (it must run before
//    the items: it fixes the reduction the items' IBS/CBS groups use);
//  - `prod`: appends Gerar_gCred(i) right after `cBenef`;
//  - `det`: appends Gerar_imposto(i) after `prod`, Gerar_impostoDevol(i)
//    after `imposto`, Gerar_obsItem(i) after `infAdProd`, and
//    Gerar_DFeReferenciadoLista(i) after `vItem`;
//  - `infNFe`: appends Gerar_total() after the items, Gerar_cobr() after
//    `transp`, Gerar_pgtoVinc() after `infIntermed`.
// Each routine checks its own existence rule (version, values, switches),
// so the caller appends whatever comes back.
//
// One generator belongs to one writer and one thread at a time.
#include <QString>
#include <vector>

#include "nfce/document/ConversaoDFe.h"
#include "nfce/document/ConversaoNFe.h"
#include "nfce/document/Decimal.h"
#include "nfce/document/KacXmlWriter.h"
#include "nfce/document/ValorCampo.h"

namespace Kestro::PDV::Fiscal::NFe {

struct TNFe;

// Options of the document writer read by the tax groups.
struct TOpcoesImpostosNFe {
    // IPI of a non-taxed CST (01–05, 51–55) is written.
    bool GerarTagIPIparaNaoTributado = true;
    // Retained-ST fields of ICMS written even at zero (rejection 938).
    TForcarGeracaoTag ForcarGerarTagRejeicao938 = fgtNunca;
    // Effective-rate fields of ICMS written even at zero for a final consumer (rejection 906).
    TForcarGeracaoTag ForcarGerarTagRejeicao906 = fgtNunca;
    // From layout 4.00 the four fields of `fat` are required.
    bool CamposFatObrigatorios = true;
};

class TGeradorImpostosNFe {
public:
    // The engine the elements are created in and the alerts go to, the
    // document read (and, where the layout says so, completed: IPI `cEnq`
    // "999", the purchaser's declaration of a presumed credit), and the
    // options, read at every call. All three must outlive the generator.
    TGeradorImpostosNFe(TKacXmlWriter& escritor, TNFe& nfe, const TOpcoesImpostosNFe& opcoes);

    // --- State of one generation --------------------------------------------
    // Resets what follows to its start-of-document values: the four group
    // switches on, no IBS/CBS total, no government-purchase reduction.
    void IniciarDocumento();

    bool FpGerarGrupoICMS = true;
    bool FpGerarGrupoICMSUFDest = true;
    bool FpGerarGrupoPIS = true;
    bool FpGerarGrupoCOFINS = true;
    // Document model of the IBS/CBS groups (mdfNFe or mdfNFCe here).
    TModelosDFe ModelosDFe = mdfNFCe;
    // `Ide.tpNFDebito` of the document.
    TtpNFDebito tpNFDebito = tdNenhum;
    // Which IBS/CBS sub-groups an item may carry.
    bool GerargIBSCBS = true;
    bool GerargIBSSN = false;
    bool GerargCBSSN = false;
    // 1 forces the IBSCBSTot sub-group, 0 writes it when a value is above
    // zero, anything else never. Not reset by IniciarDocumento.
    int NrOcorrgIBSTot = 0;
    int NrOcorrgCBSTot = 0;
    int NrOcorrgMonoTot = 0;
    // Set by Gerar_IBSCBS when an item wrote its group; read by the totals.
    bool FpGerarGrupoIBSCBSTot = false;
    // Copied from `Ide.gCompraGov` by Gerar_gCompraGov; read by the items.
    TDecimal FpRedutor;
    TtpEnteGov FtpEnteGov = tcgNenhum;

    // --- Item groups (index: position in the document's Det list) -----------
    // `imposto`: vTotTrib, the classic groups in layout order, IS and IBSCBS.
    TKacXmlNode Gerar_imposto(int indice);
    TKacXmlNode Gerar_ICMS(int indice);
    TKacXmlNode Gerar_IPI(int indice);
    TKacXmlNode Gerar_II(int indice);
    TKacXmlNode Gerar_PIS(int indice);
    TKacXmlNode Gerar_PISST(int indice);
    TKacXmlNode Gerar_COFINS(int indice);
    TKacXmlNode Gerar_COFINSST(int indice);
    TKacXmlNode Gerar_ISSQN(int indice);
    TKacXmlNode Gerar_ICMSUFDest(int indice);
    // Nothing when the item's `pDevol` is not above zero.
    TKacXmlNode Gerar_impostoDevol(int indice);
    TKacXmlNode Gerar_obsItem(int indice);
    // One `gCred` per presumed credit; none before layout 4.00.
    std::vector<TKacXmlNode> Gerar_gCred(int indice);
    // IBS/CBS/IS of the item.
    TKacXmlNode Gerar_IBSCBS(int indice);
    TKacXmlNode Gerar_ISel(int indice);
    // One `DFeReferenciado` per referenced document of the item.
    std::vector<TKacXmlNode> Gerar_DFeReferenciadoLista(int indice);

    // --- Document groups ------------------------------------------------------
    TKacXmlNode Gerar_total();
    TKacXmlNode Gerar_ICMSTot();
    TKacXmlNode Gerar_ISSQNtot();
    TKacXmlNode Gerar_retTrib();
    TKacXmlNode Gerar_ISTot();
    TKacXmlNode Gerar_IBSCBSTot();
    TKacXmlNode Gerar_cobr();
    TKacXmlNode Gerar_fat();
    std::vector<TKacXmlNode> Gerar_dup();
    // `gCompraGov` of `ide`; copies the reduction into FpRedutor/FtpEnteGov first.
    TKacXmlNode Gerar_gCompraGov();
    // `gPgtoVinc` with one `gPgto` per linked payment; nothing without payments.
    TKacXmlNode Gerar_pgtoVinc();

private:
    TKacXmlWriter& FEscritor;
    TNFe& FNFe;
    const TOpcoesImpostosNFe& FOpcoes;
};

} // namespace Kestro::PDV::Fiscal::NFe
