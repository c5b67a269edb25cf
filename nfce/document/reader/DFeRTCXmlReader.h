#pragma once
// Reader of the groups of the IBS/CBS/IS tax reform that several fiscal
// documents share, into the model's tax-reform groups. Each Ler_ operation
// takes the group's element (a null node does nothing) and the object to
// fill, reads the group's own fields into the properties of the same names
// and hands every nested group to its own operation.
//
// Codes marked strict below raise EKacException "Valor string inválido
// para <Tipo>: <texto>" outside their tables; competence months
// (`competApur`, "yyyy-MM") read as the first day of the month and raise
// EConvertError when unreadable; malformed decimals read 0.
#include "nfce/document/model/IBSCBS.h"
#include "nfce/document/reader/KacXmlReader.h"

namespace Kestro::PDV::Fiscal::NFe {

class TDFeRTCXmlReader : public TKacXmlReader {
public:
    using TNo = Xml::TKacXmlNode;

    // Item groups. Strict: CST, CSTReg, indDoacao, indTransicao408,
    // tpALCZFMCBS (only when present), cCredPres, tpCredPresIBSZFM.
    void Ler_IBSCBS(const TNo &no, TIBSCBS &g);
    void Ler_gIBSCBS(const TNo &no, TgIBSCBS &g);
    void Ler_gIBSUF(const TNo &no, TgIBSUFValores &g);
    void Ler_gIBSMun(const TNo &no, TgIBSMunValores &g);
    void Ler_gCBS(const TNo &no, TgCBSValores &g);
    void Ler_gDif(const TNo &no, TgDif &g);
    void Ler_gDevTrib(const TNo &no, TgDevTrib &g);
    void Ler_gRed(const TNo &no, TgRed &g);
    void Ler_gALCZFMCBS(const TNo &no, TgALCZFMCBS &g);
    void Ler_gTribRegular(const TNo &no, TgTribRegular &g);
    void Ler_gTribCompraGov(const TNo &no, TgTribCompraGov &g);
    void Ler_gRedBC(const TNo &no, TgRedBC &g);
    void Ler_gTribSN(const TNo &no, TTribSN &g);
    void Ler_gIBSSN(const TNo &no, TgIBSSN &g);
    void Ler_gCBSSN(const TNo &no, TgCBSSN &g);
    void Ler_gIBSCBSMono(const TNo &no, TgIBSCBSMono &g);
    void Ler_gIBSMonoAdRem(const TNo &no, TgIBSMonoAdRem &g);
    void Ler_gIBSMonoAdValorem(const TNo &no, TgIBSMonoAdValorem &g);
    void Ler_gCBSMonoAdRem(const TNo &no, TgCBSMonoAdRem &g);
    void Ler_gCBSMonoAdValorem(const TNo &no, TgCBSMonoAdValorem &g);
    void Ler_gMonoPadraoIBSQtde(const TNo &no, TgMonoPadraoIBSQtde &g);
    void Ler_gMonoRetenIBSQtde(const TNo &no, TgMonoRetenIBSQtde &g);
    void Ler_gMonoRetIBS(const TNo &no, TgMonoRetIBS &g);
    void Ler_gpBioDiferencaIBS(const TNo &no, TgpBioDiferencaIBS &g);
    void Ler_gMonoPadraoIBSAliq(const TNo &no, TgMonoPadraoIBSAliq &g);
    void Ler_gMonoRetenIBSAliq(const TNo &no, TgMonoRetenIBSAliq &g);
    void Ler_gMonoPadraoCBSQtde(const TNo &no, TgMonoPadraoCBSQtde &g);
    void Ler_gMonoRetenCBSQtde(const TNo &no, TgMonoRetenCBSQtde &g);
    void Ler_gMonoRetCBS(const TNo &no, TgMonoRetCBS &g);
    void Ler_gpBioDiferencaCBS(const TNo &no, TgpBioDiferencaCBS &g);
    void Ler_gMonoPadraoCBSAliq(const TNo &no, TgMonoPadraoCBSAliq &g);
    void Ler_gMonoRetenCBSAliq(const TNo &no, TgMonoRetenCBSAliq &g);
    // competApur optional: absent or empty leaves the date as it was.
    void Ler_gTransfCred(const TNo &no, TgTransfCred &g);
    // competApur required.
    void Ler_gAjusteCompet(const TNo &no, TgAjusteCompet &g);
    void Ler_gEstornoCred(const TNo &no, TgEstornoCred &g);
    void Ler_gCredPresOper(const TNo &no, TgCredPresOper &g);
    void Ler_gIBSCredPres(const TNo &no, TgIBSCBSCredPres &g);
    void Ler_gCBSCredPres(const TNo &no, TgIBSCBSCredPres &g);
    // competApur required.
    void Ler_gCredPresIBSZFM(const TNo &no, TCredPresIBSZFM &g);
    void Ler_ISel(const TNo &no, TgIS &g);

    // Totals.
    void Ler_IBSCBSTot(const TNo &no, TIBSCBSTot &g);
    void Ler_gIBSTot(const TNo &no, TgIBS &g);
    void Ler_gIBSUFTot(const TNo &no, TgIBSUFTot &g);
    void Ler_gIBSMunTot(const TNo &no, TgIBSMunTot &g);
    void Ler_gCBSTot(const TNo &no, TgCBS &g);
    void Ler_gTribSNTot(const TNo &no, TgTribSN &g);
    void Ler_gMonoTot(const TNo &no, TgMono &g);
    void Ler_gEstornoCredTot(const TNo &no, TgEstornoCred &g);
    void Ler_ISTot(const TNo &no, TISTot &g);

    // Document groups. Strict: tpEnteGov, tpOperGov, indRefPerda.
    void Ler_gCompraGov(const TNo &no, TgCompraGov &g);
    void Ler_gCompraGovReduzido(const TNo &no, TgCompraGovReduzido &g);
    // Every `pgto`, or every `gPgto` when there is no `pgto` at all.
    void Ler_pgtoVinc(const TNo &no, TpgtoVinc &g);
    void Ler_pgto(const TNo &no, TpgtoCollection &lista);
    void Ler_DFeReferenciadoLista(const TNo &no, TDFeReferenciadoCollection &lista);
    void Ler_DFeReferenciado(const TNo &no, TDFeReferenciado &g);
    void Ler_gIBSCBSSemProcJur(const TNo &no, TgIBSCBSSemProcJud &g);
    void Ler_gPagAntecipadoIde(const TNo &no, TgPagAntecipado &g);
    void Ler_gPagAntecipadoProd(const TNo &no, TgPagAntecipadoProd &g);
};

} // namespace Kestro::PDV::Fiscal::NFe
