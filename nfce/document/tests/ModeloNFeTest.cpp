/*
 * Checks the in-memory invoice model: its defaults, the independence of copies, the behaviour of
 * its item lists and the text shown for a vehicle's fuel code. DocumentoPreenchido builds a source
 * with nested lists at several depths, and the copy test changes the duplicate at those depths and
 * then looks back at the source. Lists hand out references from New and Add, and the tests rely on
 * those references staying valid as the list grows.
 */
#include <gtest/gtest.h>

#include <memory>

#include "nfce/document/model/NFe.h"

using namespace Kestro::PDV::Fiscal::NFe;

namespace {
TDecimal D(const char* s) { return TDecimal::Parse(QString::fromLatin1(s)); }

// A document with something in every kind of list the copy must separate.
std::unique_ptr<TNFe> DocumentoPreenchido() {
    // Owned through a pointer so that a test can destroy the source while its copy is still in
    // use.
    auto nfe = std::make_unique<TNFe>();
    nfe->Ide.nNF = 42;
    nfe->Ide.NFref.New().refNFe = QStringLiteral("35250112345678000199650010000000011000000010");
    nfe->Ide.gCompraGov.refDFeAnt.New().refDFeChave = QStringLiteral("chave-1");
    // Two entries in one list let the copy test check position as well as presence: index 1 must
    // still be chave-2 afterwards.
    nfe->Ide.gCompraGov.refDFeAnt.New().refDFeChave = QStringLiteral("chave-2");
    nfe->Ide.gCompraGov.pRedutor = D("12.3456");
    nfe->Ide.gPagAntecipado.refNFe.New().refDFEChave = QStringLiteral("antecipado");
    auto& item = nfe->Det.New();
    item.Prod.xProd = QStringLiteral("CAFE");
    item.Prod.vUnCom = D("3.1234567891");
    item.Prod.tpCredPresIBSZFM = tcpBensCapital;
    item.Prod.rastro.New().nLote = QStringLiteral("L1");
    item.Imposto.IBSCBS.gIBSCBS.gCBS.vCBS = D("0.09");
    auto& pag = nfe->pag.New();
    pag.vPag = D("10.00");
    nfe->pag.vTroco = D("0.50");
    nfe->pgtoVinc.pgto.New().idTransacao = QStringLiteral("tx-1");
    nfe->autXML.New().CNPJCPF = QStringLiteral("12345678000199");
    nfe->signature.DigestValue = QStringLiteral("abc=");
    nfe->procNFe.nProt = QStringLiteral("135250000000001");
    return nfe;
}
} // namespace

TEST(ModeloNFe, DocumentoNovoTemGruposVaziosEPadroes) {
    // Being const, the document can only be read, so the defaults below come from construction
    // alone and not from a group created on first access.
    const TNFe nfe;
    EXPECT_EQ(nfe.infNFe.Versao, 0.0);
    EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(nfe.Emit.EnderEmit.xPais, QStringLiteral("BRASIL"));
    EXPECT_EQ(nfe.Dest.EnderDest.cPais, 1058);
    EXPECT_EQ(nfe.Dest.EnderDest.xPais, QStringLiteral("BRASIL"));
    EXPECT_EQ(nfe.Emit.CRT, crtRegimeNormal);
    EXPECT_EQ(nfe.agropecuario.guiaTransito.tpGuia, tpgNenhum);
    EXPECT_EQ(nfe.Det.Count(), 0);
    EXPECT_EQ(nfe.pag.Count(), 0);
    EXPECT_TRUE(nfe.pag.vTroco.IsZero());
    EXPECT_TRUE(nfe.procNFe.Versao().isEmpty());
    EXPECT_TRUE(nfe.procNFe.TagDFe().isEmpty());

    TNFe doc;
    auto& p1 = doc.pag.New();
    // New and Add both append and return the new item. The first reference is used again after the
    // second append, which would be undefined behaviour if growing the list moved its items.
    auto& p2 = doc.pag.Add();
    p1.vPag = D("1");
    p2.vPag = D("2");
    ASSERT_EQ(doc.pag.Count(), 2);
    for (const auto& p : doc.pag) {
        EXPECT_EQ(p.indPag, ipNenhum);
        EXPECT_EQ(p.tBand, bcNenhum);
    }
    // References handed out by New stay valid while the list grows.
    EXPECT_EQ(doc.pag[0].vPag, D("1"));
    EXPECT_EQ(&doc.pag[0], &p1);

    // The "empty" situation codes, not the first codes of their tables.
    const auto& item = doc.Det.New();
    EXPECT_EQ(item.Imposto.ICMS.CST, cstVazio);
    EXPECT_EQ(item.Imposto.ICMS.indDeduzDeson, tieNenhum);
    EXPECT_EQ(item.Imposto.PIS.CST, pisVazio);
    EXPECT_EQ(item.Imposto.COFINS.CST, cofVazio);
    EXPECT_EQ(item.Prod.indEscala, ieNenhum);
    EXPECT_TRUE(item.Imposto.IBSCBS.cClassTrib.isEmpty());
    EXPECT_TRUE(item.Imposto.IBSCBS.gIBSCBS.gIBSUF.gDif.pDif.IsZero());
}

TEST(ModeloNFe, CopiaEProfundaENaoCompartilhaItens) {
    auto origem = DocumentoPreenchido();
    TNFe copia;
    copia.Assign(*origem);
    // Equality is checked before anything is changed; the asserts after it name single fields so
    // that a failure points at one place.
    EXPECT_TRUE(copia == *origem);
    EXPECT_EQ(copia.Det[0].Prod.tpCredPresIBSZFM, tcpBensCapital);
    EXPECT_EQ(copia.pag.vTroco, D("0.50"));
    EXPECT_EQ(copia.procNFe.nProt, QStringLiteral("135250000000001"));

    // Each change hits a different list, some inside nested groups and one inside an item of
    // another list. If a copy shared its items at any of these depths, the matching check on the
    // source would see the new value.
    copia.pag[0].vPag = D("99");
    copia.Ide.NFref[0].refNFe = QStringLiteral("outra");
    copia.Ide.gCompraGov.refDFeAnt.New();
    copia.Ide.gPagAntecipado.refNFe[0].refDFEChave = QStringLiteral("mudou");
    copia.pgtoVinc.pgto[0].idTransacao = QStringLiteral("tx-2");
    copia.Det[0].Prod.rastro.New().nLote = QStringLiteral("L2");
    EXPECT_EQ(origem->pag[0].vPag, D("10.00"));
    EXPECT_EQ(origem->Ide.NFref[0].refNFe.left(2), QStringLiteral("35"));
    EXPECT_EQ(origem->Ide.gCompraGov.refDFeAnt.Count(), 2);
    EXPECT_EQ(origem->Ide.gPagAntecipado.refNFe[0].refDFEChave, QStringLiteral("antecipado"));
    EXPECT_EQ(origem->pgtoVinc.pgto[0].idTransacao, QStringLiteral("tx-1"));
    EXPECT_EQ(origem->Det[0].Prod.rastro.Count(), 1);

    // The copy outlives its source with keys of its own.
    origem.reset();
    // Two copied entries plus the one appended to the copy make 3, while the source was still at
    // 2.
    ASSERT_EQ(copia.Ide.gCompraGov.refDFeAnt.Count(), 3);
    EXPECT_EQ(copia.Ide.gCompraGov.refDFeAnt[1].refDFeChave, QStringLiteral("chave-2"));

    // Assigning a document to itself changes nothing.
    copia.Assign(copia);
    // A plain clear-then-copy would empty the list before reading from it, leaving 0 where 2 are
    // expected.
    EXPECT_EQ(copia.Det[0].Prod.rastro.Count(), 2);
}

TEST(ModeloNFe, AtribuirListaCopiaOsItens) {
    TNFe nfe;
    {
        // The list is altered after the assignment and then goes out of scope, so the checks below
        // pass only if the document holds items of its own.
        TautXMLCollection lista;
        lista.New().CNPJCPF = QStringLiteral("11111111111");
        lista.New().CNPJCPF = QStringLiteral("22222222000191");
        nfe.autXML = lista;
        lista[0].CNPJCPF = QStringLiteral("alterado");
    }
    ASSERT_EQ(nfe.autXML.Count(), 2);
    EXPECT_EQ(nfe.autXML[0].CNPJCPF, QStringLiteral("11111111111"));

    TDetCollection itens;
    itens.New().Prod.cProd = QStringLiteral("A");
    // This earlier item has to disappear: Assign replaces the content, so the count ends at 1 and
    // not 2.
    nfe.Det.New().Prod.cProd = QStringLiteral("velho");
    nfe.Det.Assign(itens); // clears, then copies
    ASSERT_EQ(nfe.Det.Count(), 1);
    EXPECT_EQ(nfe.Det[0].Prod.cProd, QStringLiteral("A"));
    // Items gives a writable reference, so a whole item can be replaced in place by a default one
    // without changing the count.
    nfe.Det.Items(0) = TDetCollectionItem{};
    EXPECT_TRUE(nfe.Det[0].Prod.cProd.isEmpty());
    nfe.Det.Clear();
    EXPECT_EQ(nfe.Det.Count(), 0);
}

TEST(ModeloNFe, DescricaoDoCombustivelDoVeiculo) {
    struct Caso { const char* tpComb; const char* descricao; };
    // A single digit is padded before the lookup, so 1 finds 01 - ALCOOL. A code with no entry
    // comes back exactly as typed: 0 stays 0 and does not turn into 00.
    const Caso casos[] = {{"02", "02 - GASOLINA"},       {"1", "01 - ALCOOL"},
                          {"18", "18 - GASOLINA/ELETRICO"}, {"99", "99"},
                          {"X", "X"},                       {"", ""}, {"0", "0"}};
    for (const auto& c : casos) {
        TveicProd v;
        v.tpComb = QString::fromLatin1(c.tpComb);
        EXPECT_EQ(v.CombDescricao(), QString::fromLatin1(c.descricao)) << c.tpComb;
    }
}
