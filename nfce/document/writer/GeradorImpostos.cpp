/*
 * Builds the tax element of one item by deciding which groups apply and in which order they are
 * appended. The kind of document selects the classic groups, the item's data choose between goods
 * and services, and the selective tax and IBS/CBS follow independently. IniciarDocumento must run
 * before the items of each document, since the item groups and the totals share its state.
 */
#include "nfce/document/writer/GeradorImpostos.h"

#include "nfce/document/model/NFe.h"
#include "nfce/document/writer/GeradorImpostosCampos.h"

namespace Kestro::PDV::Fiscal::NFe {

using namespace Impostos;
using namespace Qt::Literals::StringLiterals;

TGeradorImpostosNFe::TGeradorImpostosNFe(TKacXmlWriter& escritor, TNFe& nfe, const TOpcoesImpostosNFe& opcoes)
    : FEscritor(escritor), FNFe(nfe), FOpcoes(opcoes) {}

// Clears what the previous document left, or its reduction and total flag would reach the next
// one. ModelosDFe, tpNFDebito and the Gerarg switches keep their values and are the caller's to
// set.
void TGeradorImpostosNFe::IniciarDocumento() {
    FpGerarGrupoICMS = true;
    FpGerarGrupoICMSUFDest = true;
    FpGerarGrupoPIS = true;
    FpGerarGrupoCOFINS = true;
    FpGerarGrupoIBSCBSTot = false;
    FpRedutor = TDecimal();
    FtpEnteGov = tcgNenhum;
}

TKacXmlNode TGeradorImpostosNFe::Gerar_imposto(int indice) {
    const TDetCollectionItem& item = FNFe.Det.Items(indice);
    const TImposto& imposto = item.Imposto;
    const TIde& ide = FNFe.Ide;
    const TLeiaute leiaute(FNFe.infNFe.Versao);

    TGrupo g(FEscritor, u"imposto"_s);
    g.Campo(tcDe2, "M02", "vTotTrib", 1, 15, O, imposto.vTotTrib, u"Valor Aproximado Total de Tributos");

    // Credit and debit notes carry the classic groups only in the cases
    // the layout lists; every other document always does.
    const bool creditoOuDebito = ide.finNFe == fnCredito || ide.finNFe == fnDebito;
    const bool recebimentoGov = ide.gCompraGov.tpOperGov == togRecebimentoPag;
    const bool classicos =
        (!creditoOuDebito && !recebimentoGov) ||
        ide.tpNFCredito == tcRetorno || ide.tpNFCredito == tcReducaoValores ||
        ide.tpNFCredito == tcRetornoRecusaParcial || ide.tpNFDebito == tdPagamentoAntecipado ||
        ide.tpNFDebito == tdPerdaEmEstoque || ide.tpNFDebito == tdRetornoRecusaParcial;
    if (classicos) {
        // An advance payment carries IPI, plus ICMS only on a debit note with this one CST; ISSQN
        // and II are left out.
        if ((creditoOuDebito || recebimentoGov) && ide.tpNFDebito == tdPagamentoAntecipado) {
            if (ide.finNFe == fnDebito && imposto.ICMS.CST == cstICMSPrevisto)
                g.Anexar(Gerar_ICMS(indice));
            g.Anexar(Gerar_IPI(indice));
        } else if (imposto.ISSQN.cSitTrib != ISSQNcSitTribVazio ||
                   (leiaute.Versao > 3.00 && !imposto.ISSQN.cListServ.isEmpty())) {
            if (leiaute.Versao >= 3.00)
                g.Anexar(Gerar_IPI(indice));
            g.Anexar(Gerar_ISSQN(indice));
        } else {
            g.Anexar(Gerar_ICMS(indice));
            g.Anexar(Gerar_IPI(indice));
            g.Anexar(Gerar_II(indice));
        }
        g.Anexar(Gerar_PIS(indice));
        g.Anexar(Gerar_PISST(indice));
        g.Anexar(Gerar_COFINS(indice));
        g.Anexar(Gerar_COFINSST(indice));
        if (Positivo(imposto.ICMSUFDest.pICMSInterPart))
            g.Anexar(Gerar_ICMSUFDest(indice));
    }
    if (!imposto.ISel.CSTIS.isEmpty() && Positivo(imposto.ISel.vBCIS))
        g.Anexar(Gerar_ISel(indice));
    // Outside the classic block, so notes without those groups still get it.
    g.Anexar(Gerar_IBSCBS(indice));
    return g.No();
}

} // namespace Kestro::PDV::Fiscal::NFe
