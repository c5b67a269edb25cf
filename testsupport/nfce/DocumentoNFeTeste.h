/*
 * Fills the NFC-e model in three steps that have to run in order: header and company, then the
 * items, then totals and payment. AdicionarItem copies ready values from a TItemTeste instead of
 * computing them, and FecharComDinheiro adds up what the items hold at that moment.
 * PreencherVendaTipica and PreencherVenda run the whole path.
 */
#pragma once
// Builders of NFC-e documents for the writer's tests and benchmark: a cash
// sale of the test company (UF 35, CNPJ 11222333000181) on 10 January 2026,
// items of two kinds with their taxes worked out by hand, and totals that
// add the items up.
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include "nfce/document/model/NFe.h"

namespace Kestro::PDV::Fiscal::NFe::Teste {

// For plain Latin-1 literals such as "7.60", which keeps the decimal values away from binary
// floating point.
inline TDecimal D(const char* s) { return TDecimal::Parse(QString::fromLatin1(s)); }

// One kind of item: values at ICMS 18 %, PIS 1.65 %, COFINS 7.6 %, IBS 0.1 %, CBS 0.9 %.
struct TItemTeste {
    // The numbers are texts so that each case states its scale and its rounding outright;
    // AdicionarItem parses them and does not check that they agree with one another.
    const char* cProd;
    const char* xProd;
    const char* cEAN;
    const char* NCM;
    const char* qCom;
    const char* vUnCom;
    const char* vProd;
    const char* vICMS;
    const char* vPIS;
    const char* vCOFINS;
    const char* vIBS;
    const char* vCBS;
};

// On 10.00: ICMS 1.80, PIS 0.165 rounded to 0.17, COFINS 0.76, IBS 0.01, CBS 0.09.
inline const TItemTeste kCafe{"1001", "CAFE TORRADO 500G", "7891000315507", "09012100", "1.0000", "10.00",
                              "10.00", "1.80", "0.17", "0.76", "0.01", "0.09"};
// On 2 × 2.75 = 5.50: ICMS 0.99, PIS 0.09075 rounded to 0.09, COFINS 0.418 to 0.42, IBS 0.0055 to
// 0.01, CBS 0.0495 to 0.05. A change of price means working all five out again.
inline const TItemTeste kPao{"2002", "PAO FRANCES KG", "", "19059090", "2.0000", "2.75", "5.50", "0.99", "0.09",
                             "0.42", "0.01", "0.05"};

inline void PreencherCabecalho(TNFe& nfe) {
    // Sets neither items, totals, payment nor consumer, so those stay as the caller has them.
    nfe.infNFe.Versao = 4.00;
    TIde& ide = nfe.Ide;
    ide.cUF = 35;
    ide.cNF = 12345678;
    ide.natOp = QStringLiteral("VENDA AO CONSUMIDOR");
    ide.modelo = 65;
    ide.serie = 1;
    ide.nNF = 123;
    // Fixed and in UTC, so the instant does not depend on the clock or time zone of the machine
    // running the tests.
    ide.dEmi = QDateTime(QDate(2026, 1, 10), QTime(10, 30, 0), Qt::UTC);
    ide.tpNF = tnSaida;
    ide.idDest = doInterna;
    ide.cMunFG = 3550308;
    ide.tpImp = tiNFCe;
    ide.tpEmis = teNormal;
    ide.tpAmb = taProducao;
    ide.finNFe = fnNormal;
    ide.indFinal = cfConsumidorFinal;
    ide.indPres = pcPresencial;
    ide.indIntermed = iiOperacaoSemIntermediador;
    ide.procEmi = peAplicativoContribuinte;
    ide.verProc = QStringLiteral("Kestro PDV 1.0");

    TEmit& e = nfe.Emit;
    e.CNPJCPF = QStringLiteral("11222333000181");
    e.xNome = QStringLiteral("EMPRESA TESTE LTDA");
    e.xFant = QStringLiteral("MERCADO TESTE");
    e.EnderEmit.xLgr = QStringLiteral("RUA DAS FLORES");
    e.EnderEmit.nro = QStringLiteral("100");
    e.EnderEmit.xBairro = QStringLiteral("CENTRO");
    e.EnderEmit.cMun = 3550308;
    e.EnderEmit.xMun = QStringLiteral("SAO PAULO");
    e.EnderEmit.UF = QStringLiteral("SP");
    e.EnderEmit.CEP = 1001000;
    e.EnderEmit.fone = QStringLiteral("(11) 3333-4444");
    e.IE = QStringLiteral("111.111.111.111");
    e.CRT = crtRegimeNormal;

    nfe.Transp.modFrete = mfSemFrete;
    nfe.infRespTec.CNPJ = QStringLiteral("11222333000181");
    nfe.infRespTec.xContato = QStringLiteral("SUPORTE KESTRO");
    nfe.infRespTec.email = QStringLiteral("suporte@kestro.com.br");
    nfe.infRespTec.fone = QStringLiteral("1133334444");
}

// An item of the normal regime: ICMS 00, PIS and COFINS 01, IBS/CBS 000.
inline TDetCollectionItem& AdicionarItem(TNFe& nfe, const TItemTeste& k) {
    // The reference goes back to the caller, who can alter the item before FecharComDinheiro adds
    // it up; a change made after that leaves the totals behind.
    TDetCollectionItem& item = nfe.Det.New();
    TProd& p = item.Prod;
    // Read after New, so the count includes this item and the numbering starts at 1.
    p.nItem = nfe.Det.Count();
    p.cProd = QString::fromLatin1(k.cProd);
    p.cEAN = QString::fromLatin1(k.cEAN);
    p.cEANTrib = QString::fromLatin1(k.cEAN);
    p.xProd = QString::fromLatin1(k.xProd);
    p.NCM = QString::fromLatin1(k.NCM);
    p.CFOP = QStringLiteral("5102");
    // Commercial and taxable unit, quantity and price are kept equal, so vProd is the product of
    // either pair.
    p.uCom = p.uTrib = QStringLiteral("UN");
    p.qCom = p.qTrib = D(k.qCom);
    p.vUnCom = p.vUnTrib = D(k.vUnCom);
    p.vProd = D(k.vProd);
    p.IndTot = itSomaTotalNFe;

    TImposto& imp = item.Imposto;
    imp.ICMS.orig = oeNacional;
    imp.ICMS.CST = cst00;
    imp.ICMS.modBC = dbiValorOperacao;
    // ICMS, PIS, COFINS and IBS/CBS all take the full vProd as their base: no discount, freight or
    // reduction enters it.
    imp.ICMS.vBC = p.vProd;
    imp.ICMS.pICMS = D("18.00");
    imp.ICMS.vICMS = D(k.vICMS);
    imp.PIS.CST = pis01;
    imp.PIS.vBC = p.vProd;
    imp.PIS.pPIS = D("1.65");
    imp.PIS.vPIS = D(k.vPIS);
    imp.COFINS.CST = cof01;
    imp.COFINS.vBC = p.vProd;
    imp.COFINS.pCOFINS = D("7.60");
    imp.COFINS.vCOFINS = D(k.vCOFINS);

    TIBSCBS& ibs = imp.IBSCBS;
    ibs.CST = cst000;
    ibs.cClassTrib = QStringLiteral("000001");
    ibs.gIBSCBS.vBC = p.vProd;
    ibs.gIBSCBS.gIBSUF.pIBSUF = D("0.10");
    ibs.gIBSCBS.gIBSUF.vIBSUF = D(k.vIBS);
    // With the municipal rate at zero the whole IBS is the state's part, which is why vIBS and
    // vIBSUF take the same value.
    ibs.gIBSCBS.gIBSMun.pIBSMun = D("0");
    ibs.gIBSCBS.vIBS = D(k.vIBS);
    ibs.gIBSCBS.gCBS.pCBS = D("0.90");
    ibs.gIBSCBS.gCBS.vCBS = D(k.vCBS);
    return item;
}

// ICMSTot and IBSCBSTot as the sums of the items; one cash payment of the
// total plus `troco`, with that change.
inline void FecharComDinheiro(TNFe& nfe, const TDecimal& troco = {}) {
    TICMSTot& t = nfe.Total.ICMSTot;
    TIBSCBSTot& r = nfe.Total.IBSCBSTot;
    // Starting from fresh totals lets a test add an item and close the sale again without counting
    // the earlier ones twice. It also drops whatever the caller had put in the totals, vDesc
    // included.
    t = TICMSTot{};
    r = TIBSCBSTot{};
    for (const auto& item : nfe.Det) {
        const TImposto& imp = item.Imposto;
        t.vBC += imp.ICMS.vBC;
        t.vICMS += imp.ICMS.vICMS;
        t.vProd += item.Prod.vProd;
        t.vPIS += imp.PIS.vPIS;
        t.vCOFINS += imp.COFINS.vCOFINS;
        r.vBCIBSCBS += imp.IBSCBS.gIBSCBS.vBC;
        r.gIBS.gIBSUFTot.vIBSUF += imp.IBSCBS.gIBSCBS.gIBSUF.vIBSUF;
        r.gIBS.vIBS += imp.IBSCBS.gIBSCBS.vIBS;
        r.gCBS.vCBS += imp.IBSCBS.gIBSCBS.gCBS.vCBS;
    }
    t.vNF = t.vProd - t.vDesc;
    // Leaves a single payment however often the sale is closed.
    nfe.pag.Clear();
    TpagCollectionItem& pag = nfe.pag.New();
    pag.tPag = fpDinheiro;
    // For the typical sale: 10.00 + 5.50 gives vNF 15.50, and with a troco of 4.50 the customer
    // hands over 20.00.
    pag.vPag = t.vNF + troco;
    nfe.pag.vTroco = troco;
}

// The typical cash sale: a coffee and bread, a consumer CPF, change of 4.50.
inline void PreencherVendaTipica(TNFe& nfe) {
    PreencherCabecalho(nfe);
    nfe.Dest.CNPJCPF = QStringLiteral("123.456.789-09");
    nfe.Dest.indIEDest = inNaoContribuinte;
    AdicionarItem(nfe, kCafe);
    AdicionarItem(nfe, kPao);
    // Closed last, because the totals see only items already added: vBC 15.50, vICMS 2.79, vPIS
    // 0.26, vCOFINS 1.18.
    FecharComDinheiro(nfe, D("4.50"));
}

// A sale of `itens` items alternating the two kinds.
inline void PreencherVenda(TNFe& nfe, int itens) {
    PreencherCabecalho(nfe);
    // Even positions get the coffee, so 3 items are coffee, bread, coffee and add up to 25.50.
    // Zero items still leaves a header and one payment.
    for (int i = 0; i < itens; ++i)
        AdicionarItem(nfe, i % 2 == 0 ? kCafe : kPao);
    FecharComDinheiro(nfe);
}

} // namespace Kestro::PDV::Fiscal::NFe::Teste
