// Which groups the item's `imposto` holds, and in which order.
#include <gtest/gtest.h>

#include "nfce/document/tests/GruposImpostosTeste.h"

using namespace Kestro::PDV::Fiscal::NFe;
using namespace Kestro::PDV::Fiscal::NFe::Teste;

namespace {

// The child element names, comma separated.
std::string Filhos(const TKacXmlNode& no) {
    // Lists direct children only, in document order, so a comparison catches a misplaced group as
    // well as a missing or extra one. Nested elements don't show.
    std::string s;
    for (const TKacXmlNode& f : no.Childrens())
        s += (s.empty() ? "" : ",") + f.Name().toStdString();
    return s;
}

// An item with data for every group of `imposto`.
void ItemCompleto(TCenarioImpostos& c) {
    // Each group gets just enough data to be written, so whatever a case leaves out is due to the
    // kind of note or item, not to empty fields. A new group needs its trigger value here too.
    auto& imp = c.Imposto();
    imp.vTotTrib = D("31.45");
    imp.ICMS.CST = cst00;
    imp.IPI.CST = ipi50;
    imp.IPI.vIPI = D("1");
    imp.II.vII = D("1");
    imp.PIS.CST = pis01;
    imp.PIS.vPIS = D("0.65");
    imp.PISST.vBc = D("10");
    imp.COFINS.CST = cof01;
    imp.COFINS.vCOFINS = D("3");
    imp.COFINSST.vBC = D("10");
    imp.ICMSUFDest.pICMSInterPart = D("100");
    imp.ISel.CSTIS = QStringLiteral("000");
    imp.ISel.cClassTribIS = QStringLiteral("000001");
    imp.ISel.vBCIS = D("100");
    imp.IBSCBS.CST = cst000;
    imp.IBSCBS.cClassTrib = QStringLiteral("000001");
}

// The model is held both by the note and by the generator, and the two are set together so that
// they agree. Cases that skip this call run as NFC-e.
void NFe55(TCenarioImpostos& c) {
    c.NFe.Ide.modelo = 55;
    c.Gerador.ModelosDFe = mdfNFe;
}

} // namespace

TEST(GrupoImposto, GruposPorTipoDeItemEDeNota) {
    ConferirCasos(
        {
            {"NFC-e de mercadoria: sem IPI",
             ItemCompleto,
             "vTotTrib,ICMS,II,PIS,PISST,COFINS,COFINSST,ICMSUFDest,IS,IBSCBS", ""},
            {"NF-e de mercadoria: todos na ordem do leiaute",
             [](auto& c) { NFe55(c); ItemCompleto(c); },
             "vTotTrib,ICMS,IPI,II,PIS,PISST,COFINS,COFINSST,ICMSUFDest,IS,IBSCBS", ""},
            {"NF-e de serviço: IPI e ISSQN no lugar de ICMS, IPI e II",
             [](auto& c) {
                 NFe55(c);
                 ItemCompleto(c);
                 // ICMS and II stay filled in, yet the service data makes ISSQN take their place;
                 // IPI remains.
                 c.Imposto().ISSQN.cListServ = QStringLiteral("01.01");
                 c.Imposto().ISSQN.cMunFG = 3550308;
             },
             "vTotTrib,IPI,ISSQN,PIS,PISST,COFINS,COFINSST,ICMSUFDest,IS,IBSCBS", ""},
            {"sem partilha interestadual nem base do seletivo",
             [](auto& c) {
                 ItemCompleto(c);
                 // Zeroing one value per group is enough to drop it: the share percentage for
                 // ICMSUFDest, the base for IS, the amount for vTotTrib.
                 c.Imposto().ICMSUFDest.pICMSInterPart = TDecimal();
                 c.Imposto().ISel.vBCIS = TDecimal();
                 c.Imposto().vTotTrib = TDecimal();
             },
             "ICMS,II,PIS,PISST,COFINS,COFINSST,IBSCBS", ""},
            {"nota de crédito de multa e juros: só IS e IBSCBS",
             [](auto& c) {
                 NFe55(c);
                 ItemCompleto(c);
                 c.NFe.Ide.finNFe = fnCredito;
                 // vTotTrib survives along with IS and IBSCBS. The next case keeps fnCredito and
                 // changes just this type, which brings the full list back.
                 c.NFe.Ide.tpNFCredito = tcMultaJuros;
             },
             "vTotTrib,IS,IBSCBS", ""},
            {"nota de crédito de retorno: grupos clássicos",
             [](auto& c) {
                 NFe55(c);
                 ItemCompleto(c);
                 c.NFe.Ide.finNFe = fnCredito;
                 c.NFe.Ide.tpNFCredito = tcRetorno;
             },
             "vTotTrib,ICMS,IPI,II,PIS,PISST,COFINS,COFINSST,ICMSUFDest,IS,IBSCBS", ""},
            {"nota de débito de pagamento antecipado com ICMS previsto",
             [](auto& c) {
                 NFe55(c);
                 ItemCompleto(c);
                 c.NFe.Ide.finNFe = fnDebito;
                 c.NFe.Ide.tpNFDebito = tdPagamentoAntecipado;
                 // Must come after ItemCompleto, which sets cst00. With this CST the ICMS group
                 // stays; the next case leaves cst00 and loses it. II is absent in both.
                 c.Imposto().ICMS.CST = cstICMSPrevisto;
             },
             "vTotTrib,ICMS,IPI,PIS,PISST,COFINS,COFINSST,ICMSUFDest,IS,IBSCBS", ""},
            {"nota de débito de pagamento antecipado sem ICMS previsto",
             [](auto& c) {
                 NFe55(c);
                 ItemCompleto(c);
                 c.NFe.Ide.finNFe = fnDebito;
                 c.NFe.Ide.tpNFDebito = tdPagamentoAntecipado;
             },
             "vTotTrib,IPI,PIS,PISST,COFINS,COFINSST,ICMSUFDest,IS,IBSCBS", ""},
            {"recebimento de pagamento do governo: sem grupos clássicos",
             [](auto& c) {
                 ItemCompleto(c);
                 // Set on an NFC-e, this field alone removes the classic groups, ICMSUFDest
                 // included.
                 c.NFe.Ide.gCompraGov.tpOperGov = togRecebimentoPag;
             },
             "vTotTrib,IS,IBSCBS", ""},
        },
        [](TCenarioImpostos& c) { return Filhos(c.Gerador.Gerar_imposto(0)); });
}
