// Write, read, write: the second text must be the first, over the writer's
// reference documents, every ICMS variant, a document that fills every
// group, and its authorised forms.
#include <gtest/gtest.h>

#include <QFile>
#include <functional>

#include "nfce/document/reader/tests/LeituraTeste.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/nfce/DocumentoNFeTeste.h"
#include "testsupport/nfce/EscritaNFeTeste.h"

namespace Kestro::PDV::Fiscal::NFe {
namespace {

using namespace Teste;

using TAjuste = std::function<void(TNFeXmlWriter &)>;

// Reads the text into a fresh document and writes that again.
QString Reescrever(const QString &xml, const TAjuste &ajustar = {}) {
    // The caller must pass the same `ajustar` that shaped the first text. With another model or
    // zone the second text could differ for reasons that have nothing to do with the reader.
    TNFe lido = Ler(xml);
    return Escrever(lido, ajustar).Xml;
}

// `grupos`: elements the first text must hold, so the trip covers them.
void ConferirIdaEVolta(const char *nome, const std::function<void(TNFe &)> &preencher, const TAjuste &ajustar = {},
                       std::initializer_list<const char *> grupos = {}) {
    // One round trip for one case: fill a fresh document, write it, read that text, write again
    // and compare. The trace puts `nome` into the failure messages, which is needed because many
    // cases run through this same code.
    SCOPED_TRACE(nome);
    TNFe nfe;
    preencher(nfe);
    const QString primeiro = Escrever(nfe, ajustar).Xml;
    // An empty text has nothing to compare. ASSERT leaves just this helper, so the calling test
    // goes on with its next case.
    ASSERT_FALSE(primeiro.isEmpty());
    // The comparison below cannot notice a group that the writer left out, since it would be
    // missing from both texts; this check does. It looks for "<" plus the given string, so "II"
    // would also match longer names that begin so, while "II>" pins the exact tag. Adding content,
    // as in "competApur>2026-03<", checks a value too.
    for (const char *g : grupos)
        EXPECT_TRUE(primeiro.contains(u'<' + QString::fromLatin1(g))) << g;
    // Compared as std::string so that a failure prints both texts in readable form.
    EXPECT_EQ(Reescrever(primeiro, ajustar).toStdString(), primeiro.toStdString());
}

// Every field an ICMS group may take, so each variant writes its whole shape.
void PreencherICMSCompleto(TICMS &i) {
    // Sets the fields of many variants at once and leaves it to the writer to pick those that the
    // CST or CSOSN calls for. It does not touch orig, CST, CSOSN or CRT, which ComICMS sets, so
    // calling it after them overwrites nothing.
    i.modBC = dbiValorOperacao;
    i.modBCST = dbisMargemValorAgregado;
    // Each loop gives one value to fields of one kind. Bases hold 10.00 and rates 18.00, so a base
    // read into a rate, or the reverse, changes the second text.
    for (TDecimal *v :
         {&i.vBC, &i.vBCST, &i.vBCSTRet, &i.vBCFCP, &i.vBCFCPST, &i.vBCFCPSTRet, &i.vBCEfet, &i.vBCSTDest})
        *v = D("10.00");
    for (TDecimal *v : {&i.pICMS, &i.pICMSST, &i.pICMSEfet, &i.pST, &i.pMVAST})
        *v = D("18.00");
    for (TDecimal *v :
         {&i.pRedBC, &i.pRedBCST, &i.pRedBCEfet, &i.pDif, &i.pFCP, &i.pFCPST, &i.pFCPSTRet, &i.pFCPDif, &i.pCredSN})
        *v = D("2.00");
    // The amounts agree with the bases and rates above: 18.00% of 10.00 is 1.80.
    for (TDecimal *v :
         {&i.vICMS, &i.vICMSST, &i.vICMSSTRet, &i.vICMSEfet, &i.vICMSSubstituto, &i.vICMSDeson, &i.vICMSOp, &i.vICMSDif,
          &i.vFCP, &i.vFCPST, &i.vFCPSTRet, &i.vFCPDif, &i.vFCPEfet, &i.vCredICMSSN, &i.vICMSSTDest, &i.vICMSSTDeson})
        *v = D("1.80");
    for (TDecimal *v : {&i.qBCMono, &i.qBCMonoReten, &i.qBCMonoRet, &i.qBCMonoDif})
        *v = D("5.0000");
    for (TDecimal *v : {&i.adRemICMS, &i.adRemICMSReten, &i.adRemICMSRet, &i.adRemICMSDif, &i.pRedAdRem})
        *v = D("1.2345");
    // A tax per unit of quantity: 5.0000 units at 1.2345 make 6.1725, written with two decimals as
    // 6.17.
    for (TDecimal *v : {&i.vICMSMono, &i.vICMSMonoReten, &i.vICMSMonoRet, &i.vICMSMonoDif, &i.vICMSMonoOp})
        *v = D("6.17");
    i.motDesICMS = mdiOutros;
    i.motDesICMSST = mdiOutros;
    i.motRedAdRem = motOutros;
    i.indDeduzDeson = tieSim;
    i.cBenefRBC = QStringLiteral("SP123456");
    i.UFST = QStringLiteral("RJ");
    i.pBCOp = D("50.00");
    i.vICMSPrevisto = D("3.21");
}

std::function<void(TNFe &)> ComICMS(TCRT crt, TCSTIcms cst, TCSOSNIcms csosn) {
    // Returns a filler that runs later, inside ConferirIdaEVolta, so the three codes are captured
    // by value; references to the parameters would dangle by then.
    return [=](TNFe &nfe) {
        PreencherVendaTipica(nfe);
        nfe.Emit.CRT = crt;
        for (auto &item : nfe.Det) {
            TICMS &i = item.Imposto.ICMS;
            // Drops the amounts that the typical sale put here, so that the variant is built from
            // the fields set below and from nothing else. The reset has to come before the codes,
            // or it would erase them.
            i = TICMS{};
            i.orig = oeEstrangeiraAdquiridaBrasil;
            i.CST = cst;
            i.CSOSN = csosn;
            PreencherICMSCompleto(i);
        }
    };
}

// A document of model 55 with every group the reader knows filled.
void PreencherDocumentoCompleto(TNFe &nfe) {
    // Starts from the typical sale and adds to it, so the items, the totals and whatever else is
    // not overwritten below come from there. At least one item must exist, because Det[0] is used.
    // ComProtocolo and PreencherGruposRaros build on this document in turn.
    PreencherVendaTipica(nfe);
    TIde &ide = nfe.Ide;
    // The model is set in two places: here in the document and in the writer's ModeloDF, which the
    // tests set to moNFe through their adjustment. Both must say the same.
    ide.modelo = 55;
    ide.tpImp = tiRetrato;
    ide.indFinal = cfNao;
    ide.indPres = pcInternet;
    ide.indIntermed = iiOperacaoComIntermediador;
    // Qt::UTC marks the model's own wall clock, not an instant in UTC: the writer adds its
    // configured offset and does not shift the hour. The last test in this file shows this for
    // dEmi.
    ide.dSaiEnt = QDateTime(QDate(2026, 1, 11), QTime(8, 0), Qt::UTC);
    ide.dPrevEntrega = QDateTime(QDate(2026, 1, 20), QTime(0, 0), Qt::UTC);
    ide.cMunFGIBS = 3550308;
    // Two references of different kinds, one by access key and one by the separate fields of
    // RefNF, so that the reader must tell the entries of one list apart.
    TNFrefCollectionItem &ref = ide.NFref.New();
    ref.refNFe = QStringLiteral("35251211222333000181550010000000011000000017");
    TNFrefCollectionItem &refNF = ide.NFref.New();
    refNF.RefNF.cUF = 35;
    refNF.RefNF.AAMM = QStringLiteral("2512");
    refNF.RefNF.CNPJ = QStringLiteral("11222333000181");
    refNF.RefNF.modelo = 1;
    refNF.RefNF.serie = 2;
    refNF.RefNF.nNF = 3;

    TDest &d = nfe.Dest;
    d.CNPJCPF = QStringLiteral("11222333000181");
    // "&" has to be escaped on writing and decoded on reading. "Ã" and "É" are in Latin-1 but "Ł"
    // is not, so a trip through an 8-bit Latin-1 text would lose it.
    d.xNome = QStringLiteral("JOÃO & FILHOS Ł COMÉRCIO");
    d.indIEDest = inContribuinte;
    d.IE = QStringLiteral("111111111111");
    d.Email = QStringLiteral("compras@cliente.com.br");
    d.EnderDest.xLgr = QStringLiteral("AV PAULISTA");
    d.EnderDest.nro = QStringLiteral("1000");
    d.EnderDest.xCpl = QStringLiteral("SALA 1");
    d.EnderDest.xBairro = QStringLiteral("BELA VISTA");
    d.EnderDest.cMun = 3550308;
    d.EnderDest.xMun = QStringLiteral("SAO PAULO");
    d.EnderDest.UF = QStringLiteral("SP");
    // The model keeps the CEP as a number, so the postal code 01310-100 loses its leading zero
    // here.
    d.EnderDest.CEP = 1310100;
    d.EnderDest.fone = QStringLiteral("1133330000");
    // Retirada and Entrega are separate members with TLocal as a common base. The casts give the
    // braced list a single pointer type, which the loop needs.
    for (TLocal *l : {static_cast<TLocal *>(&nfe.Retirada), static_cast<TLocal *>(&nfe.Entrega)}) {
        l->CNPJCPF = QStringLiteral("11222333000181");
        l->xNome = QStringLiteral("DEPÓSITO");
        l->xLgr = QStringLiteral("RUA DO DEPOSITO");
        l->nro = QStringLiteral("5");
        l->xBairro = QStringLiteral("CENTRO");
        l->cMun = 3550308;
        l->xMun = QStringLiteral("SAO PAULO");
        l->UF = QStringLiteral("SP");
        l->CEP = 1001000;
        l->cPais = 1058;
        l->xPais = QStringLiteral("BRASIL");
    }
    nfe.autXML.New().CNPJCPF = QStringLiteral("12345678909");

    TDetCollectionItem &item = nfe.Det[0];
    item.infAdProd = QStringLiteral("LOTE ESPECIAL");
    item.obsCont.xCampo = QStringLiteral("Pedido");
    item.obsCont.xTexto = QStringLiteral("42");
    item.Prod.CEST = QStringLiteral("1700100");
    item.Prod.indEscala = ieRelevante;
    item.Prod.xPed = QStringLiteral("PED1");
    item.Prod.nItemPed = QStringLiteral("1");
    item.Prod.NVE.New().NVE = QStringLiteral("AA0001");
    TRastroCollectionItem &r = item.Prod.rastro.New();
    r.nLote = QStringLiteral("L01");
    r.qLote = D("1.000");
    r.dFab = QDateTime(QDate(2025, 12, 1), QTime(0, 0), Qt::UTC);
    r.dVal = QDateTime(QDate(2026, 12, 1), QTime(0, 0), Qt::UTC);
    TImposto &imp = item.Imposto;
    imp.vTotTrib = D("3.45");
    imp.IPI.cEnq = QStringLiteral("999");
    // The IPI figures agree with each other: 5.00% of 10.00 is 0.50. PreencherGruposRaros later
    // takes its returned IPI from this amount.
    imp.IPI.CST = ipi50;
    imp.IPI.vBC = D("10.00");
    imp.IPI.pIPI = D("5.00");
    imp.IPI.vIPI = D("0.50");
    imp.IBSCBS.gIBSCBS.gIBSUF.gDif.pDif = D("1.00");
    imp.IBSCBS.gIBSCBS.gIBSUF.gDif.vDif = D("0.01");
    imp.IBSCBS.gIBSCBS.gCBS.gRed.pRedAliq = D("10.00");
    imp.IBSCBS.gIBSCBS.gCBS.gRed.pAliqEfet = D("0.81");
    imp.IBSCBS.gTransfCred.competApur = QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC);
    imp.IBSCBS.gTransfCred.vIBS = D("0.01");
    imp.IBSCBS.gTransfCred.vCBS = D("0.09");

    TTransp &t = nfe.Transp;
    t.modFrete = mfContaDestinatario;
    t.Transporta.CNPJCPF = QStringLiteral("11222333000181");
    t.Transporta.xNome = QStringLiteral("TRANSPORTES & CIA");
    t.Transporta.xEnder = QStringLiteral("RODOVIA 1");
    t.Transporta.xMun = QStringLiteral("SAO PAULO");
    t.Transporta.UF = QStringLiteral("SP");
    // A list inside a list: one volume with two seals. Two entries show that the reader keeps them
    // all and in order, which a single one could not.
    TVolCollectionItem &vol = t.Vol.New();
    vol.qVol = 2;
    vol.esp = QStringLiteral("CAIXA");
    vol.pesoL = D("1.500");
    vol.pesoB = D("1.750");
    vol.Lacres.New().nLacre = QStringLiteral("L1");
    vol.Lacres.New().nLacre = QStringLiteral("L2");

    nfe.Cobr.Fat.nFat = QStringLiteral("123");
    // Taken from the sale's own total, not typed in, so the bill and its one instalment still
    // match if the typical sale changes.
    nfe.Cobr.Fat.vOrig = nfe.Total.ICMSTot.vNF;
    nfe.Cobr.Fat.vLiq = nfe.Total.ICMSTot.vNF;
    TDupCollectionItem &dup = nfe.Cobr.Dup.New();
    dup.nDup = QStringLiteral("001");
    dup.dVenc = QDateTime(QDate(2026, 2, 10), QTime(0, 0), Qt::UTC);
    dup.vDup = nfe.Total.ICMSTot.vNF;

    // New() adds this payment after those the sale may already have, so it does not replace them.
    TpagCollectionItem &cartao = nfe.pag.New();
    cartao.tPag = fpCartaoCredito;
    cartao.vPag = D("1.00");
    cartao.tpIntegra = tiPagIntegrado;
    cartao.CNPJ = QStringLiteral("11222333000181");
    cartao.tBand = bcElo;
    cartao.cAut = QStringLiteral("AUT123");
    nfe.infIntermed.CNPJ = QStringLiteral("11222333000181");
    nfe.infIntermed.idCadIntTran = QStringLiteral("LOJA1");

    nfe.InfAdic.infCpl = QStringLiteral("OBRIGADO PELA PREFERÊNCIA");
    nfe.InfAdic.infAdFisco = QStringLiteral("DOCUMENTO DE TESTE");
    TobsContCollectionItem &obs = nfe.InfAdic.obsCont.New();
    obs.xCampo = QStringLiteral("Vendedor");
    obs.xTexto = QStringLiteral("ANA");
    TprocRefCollectionItem &proc = nfe.InfAdic.procRef.New();
    proc.nProc = QStringLiteral("123456");
    proc.indProc = ipSEFAZ;
    nfe.compra.xPed = QStringLiteral("PC-9");
    nfe.exporta.UFembarq = QStringLiteral("SP");
    nfe.exporta.xLocEmbarq = QStringLiteral("SANTOS");
    nfe.infRespTec.idCSRT = 0;

    nfe.infNFeSupl.qrCode = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=X|2|2|1|ABC");
    nfe.infNFeSupl.urlChave = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/consulta");
    nfe.signature.DigestValue = QStringLiteral("ZGlnZXN0ZQ==");
    nfe.signature.SignatureValue = QStringLiteral("YXNzaW5hdHVyYQ==");
    nfe.signature.X509Certificate = QStringLiteral("Y2VydGlmaWNhZG8=");
}

void ComProtocolo(TNFe &nfe) {
    // Adds the authority's protocol to the full document. With procNFe filled, the writer puts the
    // document inside an nfeProc root, which the test of the authorised forms asserts.
    PreencherDocumentoCompleto(nfe);
    TProcDFe &p = nfe.procNFe;
    p.tpAmb = taProducao;
    p.verAplic = QStringLiteral("SP_NFE_PL009_V4");
    p.chDFe = QStringLiteral("35260111222333000181550010000001231123456787");
    p.dhRecbto = QDateTime(QDate(2026, 1, 10), QTime(10, 31, 2), Qt::UTC);
    p.nProt = QStringLiteral("135260000000123");
    // The same text as signature.DigestValue in PreencherDocumentoCompleto, since a protocol
    // repeats the digest of the document it authorises. Change both together.
    p.digVal = QStringLiteral("ZGlnZXN0ZQ==");
    p.cStat = 100;
    p.xMotivo = QStringLiteral("Autorizado o uso da NF-e");
}

// A date for the fillers, as midnight in the model's wall-clock form. An impossible day, such as
// 30 February, gives an invalid QDateTime and no error.
QDateTime Dia(int a, int m, int d) { return QDateTime(QDate(a, m, d), QTime(0, 0), Qt::UTC); }

// Product groups of model 55, the item's other taxes and the rarer document groups.
void PreencherGruposRaros(TNFe &nfe) {
    // Builds on the complete document, so its groups are covered again together with the rare
    // ones. Nearly all item groups go into the first item and the fuel into the second, so the
    // typical sale must have two items or more.
    PreencherDocumentoCompleto(nfe);
    nfe.Ide.gPagAntecipado.refNFe.New().refDFEChave = QStringLiteral("35251211222333000181550010000000021000000012");
    TDetCollectionItem &a = nfe.Det[0];
    TProd &p = a.Prod;
    TDICollectionItem &di = p.DI.New();
    di.nDi = QStringLiteral("2601234567");
    di.dDi = Dia(2026, 1, 2);
    di.xLocDesemb = QStringLiteral("SANTOS");
    di.UFDesemb = QStringLiteral("SP");
    di.dDesemb = Dia(2026, 1, 3);
    di.tpViaTransp = tvRodoviaria;
    di.vAFRMM = D("1.00");
    di.tpIntermedio = tiContaOrdem;
    di.CNPJ = QStringLiteral("11222333000181");
    di.UFTerceiro = QStringLiteral("RJ");
    di.cExportador = QStringLiteral("EXP1");
    TAdiCollectionItem &adi = di.adi.New();
    adi.nAdicao = 1;
    adi.nSeqAdi = 1;
    adi.cFabricante = QStringLiteral("FAB1");
    // Sets just the fields that live inside exportInd; the reader finds them there and not
    // directly under detExport.
    TdetExportCollectionItem &ex = p.detExport.New();
    ex.nRE = QStringLiteral("123456789012");
    ex.chNFe = QStringLiteral("35251211222333000181550010000000011000000017");
    ex.qExport = D("1.0000");
    TMedCollectionItem &med = p.med.New();
    med.cProdANVISA = QStringLiteral("1234567890123");
    med.vPMC = D("12.34");
    TArmaCollectionItem &arma = p.arma.New();
    arma.tpArma = taUsoRestrito;
    arma.nSerie = QStringLiteral("S1");
    arma.nCano = QStringLiteral("C1");
    arma.descr = QStringLiteral("DESCRICAO DA ARMA");
    p.identProd.tpIdentProd = tipNumSerie;
    p.identProd.cIdentProdLista.New().cIdentProd = QStringLiteral("SERIE-1");
    p.identProd.indAutomotor = tieNao;
    // Ler_prod reads gCred from layout 4.00 on, so this entry comes back only if the writer gives
    // the document at least that version.
    TCredPresumidoCollectionItem &cred = p.CredPresumido.New();
    cred.cCredPresumido = QStringLiteral("SP000001");
    cred.pCredPresumido = D("1.5000");
    cred.vCredPresumido = D("0.15");
    a.obsFisco.xCampo = QStringLiteral("Fisco");
    a.obsFisco.xTexto = QStringLiteral("OBS");
    // Half of the item is returned, so the IPI given back is 50.00% of the 0.50 set in
    // PreencherDocumentoCompleto, which is 0.25.
    a.pDevol = D("50.00");
    a.vIPIDevol = D("0.25");
    a.vItem = D("10.00");
    TDFeReferenciadoCollectionItem &dref = a.DFeReferenciado.New();
    dref.chaveAcesso = QStringLiteral("35251211222333000181550010000000011000000017");
    dref.nItem = 1;
    a.gPagAntecipado.gRefNFe.New().refNFe = QStringLiteral("35251211222333000181550010000000021000000012");
    TImposto &imp = a.Imposto;
    imp.II.vBc = D("10.00");
    imp.II.vDespAdu = D("1.00");
    imp.II.vII = D("0.60");
    imp.II.vIOF = D("0.10");
    // The rates apply to a base of 10.00: PIS at 1.65% is 0.165, rounded to 0.17, and COFINS at
    // 7.60% is 0.76. The two indicators take opposite choices, one added to the total and one not,
    // so both meanings make the trip.
    imp.PISST.vBc = D("10.00");
    imp.PISST.pPis = D("1.65");
    imp.PISST.vPIS = D("0.17");
    imp.PISST.indSomaPISST = ispPISSTCompoe;
    imp.COFINSST.vBC = D("10.00");
    imp.COFINSST.pCOFINS = D("7.60");
    imp.COFINSST.vCOFINS = D("0.76");
    imp.COFINSST.indSomaCOFINSST = iscCOFINSSTNaoCompoe;
    // The difference between the internal rate of 18.00% and the interstate rate of 12.00% is
    // 6.00%. On 10.00 that gives 0.60, and the 100.00 share leaves all of it to the destination
    // state.
    TICMSUFDest &uf = imp.ICMSUFDest;
    uf.vBCUFDest = D("10.00");
    uf.pICMSUFDest = D("18.00");
    uf.pICMSInter = D("12.00");
    uf.pICMSInterPart = D("100.00");
    uf.vICMSUFDest = D("0.60");
    imp.ISel.CSTIS = QStringLiteral("000");
    imp.ISel.cClassTribIS = QStringLiteral("000001");
    imp.ISel.vBCIS = D("10.00");
    imp.ISel.pIS = D("1.00");
    imp.ISel.vIS = D("0.10");

    // Fuel goes into the second item, because the first already carries medicine and weapon
    // groups, which the NF-e layout treats as alternatives to fuel. Det[1] must exist.
    TComb &c = nfe.Det[1].Prod.comb;
    c.cProdANP = 320102001;
    c.descANP = QStringLiteral("GASOLINA C COMUM");
    c.CODIF = QStringLiteral("123");
    c.qTemp = D("1.0000");
    c.UFcons = QStringLiteral("SP");
    // 1.0000 unit at 0.1000 makes the 0.10 of vCIDE. The meter readings below also differ by one
    // unit, from 100.000 to 101.000.
    c.CIDE.qBCProd = D("1.0000");
    c.CIDE.vAliqProd = D("0.1000");
    c.CIDE.vCIDE = D("0.10");
    c.encerrante.nBico = 1;
    c.encerrante.nTanque = 2;
    c.encerrante.vEncIni = D("100.000");
    c.encerrante.vEncFin = D("101.000");
    c.pBio = D("12.0000");
    TorigCombCollectionItem &o = c.origComb.New();
    o.indImport = iiImportado;
    o.cUFOrig = 35;
    o.pOrig = D("100.0000");

    nfe.exporta.UFSaidaPais = QStringLiteral("SP");
    nfe.exporta.xLocExporta = QStringLiteral("PORTO DE SANTOS");
    nfe.exporta.xLocDespacho = QStringLiteral("ARMAZEM");
    // One day with 1.5 supplied, so the month's total and the overall total are 1.5 as well. A
    // second day would have to be added to both.
    Tcana &cana = nfe.cana;
    cana.safra = QStringLiteral("2025/2026");
    cana.ref = QStringLiteral("01/2026");
    TForDiaCollectionItem &dia = cana.fordia.New();
    dia.dia = 3;
    dia.qtde = D("1.5000000000");
    cana.qTotMes = D("1.5");
    cana.qTotGer = D("1.5");
    TDeducCollectionItem &deduc = cana.deduc.New();
    deduc.xDed = QStringLiteral("TAXA");
    deduc.vDed = D("1.00");
    nfe.agropecuario.guiaTransito.tpGuia = tpgGTA;
    nfe.agropecuario.guiaTransito.UFGuia = QStringLiteral("SP");
    nfe.agropecuario.guiaTransito.nGuia = QStringLiteral("123");
    TpgtoCollectionItem &vinc = nfe.pgtoVinc.pgto.New();
    vinc.nPag = 1;
    vinc.idTransacao = QStringLiteral("TX1");
    vinc.tpMeioPgto = QStringLiteral("01");
    vinc.CNPJReceb = QStringLiteral("11222333000181");
    vinc.CNPJBasePSP = QStringLiteral("11222333");
}

// The item IBS/CBS group of an NF-e under one CST, with its CST's sub-group filled.
std::function<void(TNFe &)> ComIBSCBS(TCSTIBSCBS cst, const std::function<void(TIBSCBS &)> &preencher) {
    // Both the code and the callback are copied into the returned filler, which outlives this
    // call. Unlike ComICMS it does not reset the group: the IBS/CBS values of the typical sale
    // stay, and `preencher` adds to them or replaces them, for every item.
    return [=](TNFe &nfe) {
        PreencherVendaTipica(nfe);
        nfe.Ide.modelo = 55;
        nfe.Ide.tpImp = tiRetrato;
        for (auto &item : nfe.Det) {
            item.Imposto.IBSCBS.CST = cst;
            preencher(item.Imposto.IBSCBS);
        }
    };
}

TEST(IdaEVolta, RareGroupsOfTheItemsAndTheDocument) {
    // The names prove that the first text really holds the rare groups. "II>" and "IS>" include
    // the closing sign because such short names could also begin a longer tag. A group added to
    // PreencherGruposRaros should get its name in this list.
    ConferirIdaEVolta("grupos raros", PreencherGruposRaros, [](TNFeXmlWriter &w) { w.ModeloDF = moNFe; },
                      {"DI",
                       "adi",
                       "detExport",
                       "exportInd",
                       "med",
                       "arma",
                       "comb",
                       "CIDE",
                       "encerrante",
                       "origComb",
                       "identProd",
                       "gCred",
                       "II>",
                       "PISST",
                       "COFINSST",
                       "ICMSUFDest",
                       "IS>",
                       "impostoDevol",
                       "obsFisco",
                       "DFeReferenciado",
                       "gPagAntecipado",
                       "exporta",
                       "cana",
                       "forDia",
                       "deduc",
                       "agropecuario",
                       "gPgtoVinc"});
}

TEST(IdaEVolta, IBSCBSGroupsByCSTWithTheirCompetenceMonths) {
    // ComIBSCBS makes every document here a model 55, so all cases share this writer setting.
    const TAjuste nfe55 = [](TNFeXmlWriter &w) { w.ModeloDF = moNFe; };
    ConferirIdaEVolta("transferencia de credito",
                      ComIBSCBS(cst800,
                                [](TIBSCBS &g) {
                                    // The text is expected to hold just the year and month,
                                    // "2026-03". Day 1 stands for the whole month, since any other
                                    // day could not come back from it.
                                    g.gTransfCred.competApur = Dia(2026, 3, 1);
                                    g.gTransfCred.vIBS = D("0.01");
                                    g.gTransfCred.vCBS = D("0.09");
                                }),
                      nfe55, {"gTransfCred", "competApur>2026-03<"});
    ConferirIdaEVolta("ajuste de competencia",
                      ComIBSCBS(cst811,
                                [](TIBSCBS &g) {
                                    // A month different from the one in the transfer case, so that
                                    // each expected text belongs to its own group.
                                    g.gAjusteCompet.competApur = Dia(2026, 4, 1);
                                    g.gAjusteCompet.vIBS = D("0.02");
                                    g.gAjusteCompet.vCBS = D("0.08");
                                }),
                      nfe55, {"gAjusteCompet", "competApur>2026-04<"});
    ConferirIdaEVolta("monofasico",
                      ComIBSCBS(cst620,
                                [](TIBSCBS &g) {
                                    // In the standard groups 10.0000 units at 0.1000 give 1.00 of
                                    // IBS, and at 0.2000 give 2.00 of CBS. The item totals repeat
                                    // these two amounts and leave out the withheld ones set in
                                    // between.
                                    TgIBSCBSMono &m = g.gIBSCBSMono;
                                    m.gIBSMonoAdRem.gMonoPadrao.qBCMono = D("10.0000");
                                    m.gIBSMonoAdRem.gMonoPadrao.adRemIBS = D("0.1000");
                                    m.gIBSMonoAdRem.gMonoPadrao.vIBSMono = D("1.00");
                                    m.gCBSMonoAdRem.gMonoPadrao.qBCMono = D("10.0000");
                                    m.gCBSMonoAdRem.gMonoPadrao.adRemCBS = D("0.2000");
                                    m.gCBSMonoAdRem.gMonoPadrao.vCBSMono = D("2.00");
                                    // The remaining sub-groups are filled in part and on one side
                                    // each: gMonoReten for IBS, gMonoRet for CBS. The pair
                                    // therefore also tries groups in which some fields keep their
                                    // defaults.
                                    m.gIBSMonoAdRem.gMonoReten.qBCMonoReten = D("1.0000");
                                    m.gIBSMonoAdRem.gMonoReten.vIBSMonoReten = D("0.10");
                                    m.gCBSMonoAdRem.gMonoRet.vCBSMonoRet = D("0.30");
                                    m.vTotIBSMonoItem = D("1.00");
                                    m.vTotCBSMonoItem = D("2.00");
                                }),
                      nfe55, {"gIBSCBSMono", "gMonoPadrao"});
    ConferirIdaEVolta("credito presumido",
                      ComIBSCBS(cst000,
                                [](TIBSCBS &g) {
                                    // On a base of 10.00, 1.0000% gives 0.10 for IBS and 2.0000%
                                    // gives 0.20 for CBS. Different rates make a mix-up of the two
                                    // taxes visible in the text.
                                    g.gCredPresOper.vBCCredPres = D("10.00");
                                    g.gCredPresOper.cCredPres = cp01;
                                    g.gCredPresOper.gIBSCredPres.pCredPres = D("1.0000");
                                    g.gCredPresOper.gIBSCredPres.vCredPres = D("0.10");
                                    g.gCredPresOper.gCBSCredPres.pCredPres = D("2.0000");
                                    g.gCredPresOper.gCBSCredPres.vCredPres = D("0.20");
                                    g.gEstornoCred.vIBSEstCred = D("0.01");
                                    g.gEstornoCred.vCBSEstCred = D("0.02");
                                    // Unlike the competApur fields, this is set to a day other
                                    // than the first, so reading it as a bare month would change
                                    // it.
                                    g.gEstornoCred.dPerda = Dia(2026, 1, 9);
                                }),
                      nfe55, {"gCredPresOper", "gEstornoCred"});
    ConferirIdaEVolta("zona franca",
                      ComIBSCBS(cst000,
                                [](TIBSCBS &g) {
                                    g.gCredPresIBSZFM.competApur = Dia(2026, 5, 1);
                                    g.gCredPresIBSZFM.tpCredPresIBSZFM = tcpBensConsumoFinal;
                                    g.gCredPresIBSZFM.vCredPresIBSZFM = D("0.05");
                                }),
                      nfe55, {"gCredPresIBSZFM", "competApur>2026-05<"});
    ConferirIdaEVolta("tributacao regular",
                      ComIBSCBS(cst200,
                                [](TIBSCBS &g) {
                                    g.gIBSCBS.gTribRegular.CSTReg = cst000;
                                    g.gIBSCBS.gTribRegular.cClassTribReg = QStringLiteral("000001");
                                    g.gIBSCBS.gTribRegular.pAliqEfetRegIBSUF = D("0.1000");
                                    g.gIBSCBS.gTribRegular.vTribRegIBSUF = D("0.01");
                                    g.gIBSCBS.gTribRegular.pAliqEfetRegCBS = D("0.9000");
                                    g.gIBSCBS.gTribRegular.vTribRegCBS = D("0.09");
                                    // gDif is filled under CBS and gDevTrib under the municipal
                                    // IBS. The list of names shows that they are present; the
                                    // comparison of the texts shows that they come back under the
                                    // right tax.
                                    g.gIBSCBS.gCBS.gDif.pDif = D("5.0000");
                                    g.gIBSCBS.gCBS.gDif.vDif = D("0.01");
                                    g.gIBSCBS.gIBSMun.gDevTrib.vDevTrib = D("0.01");
                                }),
                      nfe55, {"gTribRegular", "gDif", "gDevTrib"});
}

TEST(IdaEVolta, TheWritersReferenceDocumentsReadBackToTheSameText) {
    // Here the first text comes from the source tree and not from the writer, so a change in the
    // writer's output fails this test even when reading and writing still agree with each other.
    const QString pasta = Kestro::Teste::PastaFontes() + QStringLiteral("/nfce/document/tests/golden/");
    for (const char *nome : {"NFCeVendaTipica.xml", "NFCeOffline.xml", "NFCeSimplesNacional.xml"}) {
        SCOPED_TRACE(nome);
        QFile f(pasta + QString::fromLatin1(nome));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The file may end in a line break that the writer does not produce, so the outer blanks
        // are dropped before comparing.
        const QString golden = QString::fromUtf8(f.readAll()).trimmed();
        EXPECT_EQ(Reescrever(golden).toStdString(), golden.toStdString());
    }
}

TEST(IdaEVolta, EveryICMSVariant) {
    // The normal tax regime, where the CST selects the variant. `nome` is just the label for
    // failures; no group name is looked up in the text, so a new row needs a label but no list of
    // elements.
    struct {
        const char *nome;
        TCSTIcms cst;
    } normais[] = {
        {"ICMS00", cst00},         {"ICMS02", cst02},      {"ICMS10", cst10},      {"ICMS15", cst15},
        {"ICMS20", cst20},         {"ICMS30", cst30},      {"ICMS40", cst40},      {"ICMS41", cst41},
        {"ICMS50", cst50},         {"ICMS51", cst51},      {"ICMS53", cst53},      {"ICMS60", cst60},
        {"ICMS61", cst61},         {"ICMS70", cst70},      {"ICMS90", cst90},      {"ICMSPart10", cstPart10},
        {"ICMSPart90", cstPart90}, {"ICMSST41", cstRep41}, {"ICMSST60", cstRep60}, {"Previsto", cstICMSPrevisto},
    };
    // Passing csosnVazio leaves the CST alone to decide. The loop below mirrors this for Simples
    // Nacional, with cstVazio and a CSOSN.
    for (const auto &n : normais)
        ConferirIdaEVolta(n.nome, ComICMS(crtRegimeNormal, n.cst, csosnVazio));
    struct {
        const char *nome;
        TCSOSNIcms csosn;
    } simples[] = {
        {"ICMSSN101", csosn101}, {"ICMSSN102", csosn102}, {"ICMSSN103", csosn103}, {"ICMSSN201", csosn201},
        {"ICMSSN202", csosn202}, {"ICMSSN203", csosn203}, {"ICMSSN300", csosn300}, {"ICMSSN400", csosn400},
        {"ICMSSN500", csosn500}, {"ICMSSN900", csosn900},
    };
    for (const auto &s : simples)
        ConferirIdaEVolta(s.nome, ComICMS(crtSimplesNacional, cstVazio, s.csosn));
}

TEST(IdaEVolta, ADocumentWithEveryGroupAndItsAuthorisedForms) {
    const TAjuste nfe55 = [](TNFeXmlWriter &w) { w.ModeloDF = moNFe; };
    // The same content twice, first bare and then with its protocol, so a failure in the second
    // case alone points to the nfeProc wrapping.
    ConferirIdaEVolta("NF-e completa", PreencherDocumentoCompleto, nfe55);
    ConferirIdaEVolta("nfeProc", ComProtocolo, nfe55);

    // The same authorised document under the older root name reads the same.
    TNFe nfe;
    ComProtocolo(nfe);
    const QString nfeProc = Escrever(nfe, nfe55).Xml;
    // Guards the replacement below: if the root were written otherwise, nothing would be replaced
    // and the check would pass without trying the older name.
    ASSERT_TRUE(nfeProc.startsWith(QStringLiteral("<nfeProc")));
    QString procNFe = nfeProc;
    // The blank after the name matches the opening tag with its attributes. Both tags must change,
    // or the text would no longer be well-formed XML.
    procNFe.replace(QStringLiteral("<nfeProc "), QStringLiteral("<procNFe "))
        .replace(QStringLiteral("</nfeProc>"), QStringLiteral("</procNFe>"));
    // The expected text is the one with nfeProc: the older root is accepted on reading but not
    // kept, and the writer uses its own name for it.
    EXPECT_EQ(Reescrever(procNFe, nfe55).toStdString(), nfeProc.toStdString());

    // Reading the rewritten text gives the same document again.
    const TNFe uma = Ler(nfeProc);
    // Compares the documents and not their texts, so a field that changes between the two readings
    // shows up even where the comparison of texts would not point at it. `outra` has been through
    // one more write and read than `uma`.
    const TNFe outra = Ler(Reescrever(nfeProc, nfe55));
    EXPECT_TRUE(uma == outra);
}

} // namespace
} // namespace Kestro::PDV::Fiscal::NFe

namespace Kestro::PDV::Fiscal::NFe {
namespace {

using namespace Teste;

// Rewriting an authorised document keeps the authority's receipt time and
// the emission time as they were read, whatever zone the writer is set to:
// a date-time read with an offset keeps its instant.
TEST(IdaEVolta, DateTimesReadWithAnOffsetKeepTheirInstant) {
    // The protocol is fixed for all cases, with a receipt time at -03:00. The access key goes in
    // through arg(), so the rest of the text must not contain another %1.
    const QString infProt = QStringLiteral("<tpAmb>2</tpAmb><verAplic>SP_NFCE_1</verAplic><chNFe>%1</chNFe>"
                                           "<dhRecbto>2019-11-20T18:21:24-03:00</dhRecbto><nProt>135190000000001</nProt>"
                                           "<digVal>abc=</digVal><cStat>100</cStat><xMotivo>Autorizado</xMotivo>")
                                .arg(kChave);
    // Each row pairs the time as read with the time expected in the new text. The offset comes
    // back as it was, and "Z" is written in its numeric form "+00:00" for the same instant.
    const struct {
        const char *dhEmiLido, *dhEmiEscrito;
    } emissoes[] = {
        {"2019-11-20T18:20:00-02:00", "2019-11-20T18:20:00-02:00"},
        {"2019-11-20T21:20:00Z", "2019-11-20T21:20:00+00:00"},
        // As a computer in UTC writes it: still an instant, never a wall clock without a zone.
        {"2019-11-20T21:20:00+00:00", "2019-11-20T21:20:00+00:00"},
    };
    // Two fixed offsets and the tzPCN setting. None of them equals the -02:00 of the first row by
    // a manual offset, so a writer that applied its own zone would be noticed there.
    const TTimeZoneConf configuracoes[] = {
        {tzManual, QStringLiteral("-03:00")}, {tzManual, QStringLiteral("+01:00")}, {tzPCN, QString()}};
    for (const auto &e : emissoes) {
        const QString nfe =
            Trocar(NFCeLeitura(), QStringLiteral("2026-01-10T10:15:30-03:00"), QString::fromLatin1(e.dhEmiLido));
        // Read once and written under each setting, so the differences between the passes come
        // from the writer's zone alone.
        TNFe lido = Ler(Processado(QStringLiteral("nfeProc"), nfe, infProt));
        for (const TTimeZoneConf &conf : configuracoes) {
            SCOPED_TRACE(e.dhEmiLido + (" " + conf.TimeZoneStr.toStdString()));
            const QString xml = Escrever(lido, [&](TNFeXmlWriter &w) { w.TimeZoneConf = conf; }).Xml;
            // Must come out the same in every pass. Converted to +01:00, for example, it would
            // read 22:21:24, the same instant but another text.
            EXPECT_EQ(Fragmento(xml, QStringLiteral("dhRecbto")),
                      QStringLiteral("<dhRecbto>2019-11-20T18:21:24-03:00</dhRecbto>"));
            EXPECT_EQ(Fragmento(xml, QStringLiteral("dhEmi")),
                      QStringLiteral("<dhEmi>%1</dhEmi>").arg(QString::fromLatin1(e.dhEmiEscrito)));

        }
    }

    // A wall clock without a zone (the model's own) takes the writer's offset.
    TNFe nfe = Ler(NFCeLeitura());
    // Replaces the time that was read with one in the model's own form. The clock must stay at
    // 10:15:30 and receive -05:00; treating it as an instant in UTC would give 05:15:30-05:00.
    nfe.Ide.dEmi = QDateTime(QDate(2026, 1, 10), QTime(10, 15, 30), Qt::UTC);
    const QString xml = Escrever(nfe, [](TNFeXmlWriter &w) { w.TimeZoneConf = {tzManual, QStringLiteral("-05:00")}; }).Xml;
    EXPECT_EQ(Fragmento(xml, QStringLiteral("dhEmi")), QStringLiteral("<dhEmi>2026-01-10T10:15:30-05:00</dhEmi>"));
}

} // namespace
} // namespace Kestro::PDV::Fiscal::NFe
