// Whole documents: the golden texts of the typical sales, and every one of
// them, signed with the test certificate, valid against the published
// schema (xmllint as oracle).
#include <gtest/gtest.h>

#include <QFile>
#include <functional>
#include <initializer_list>
#include <map>

#include "nfce/document/LeituraXml.h"
#include "nfce/document/writer/NFeXmlWriter.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/certificates/CertificadosTeste.h"
#include "testsupport/nfce/AssinaturaNFeTeste.h"
#include "testsupport/nfce/DocumentoNFeTeste.h"
#include "testsupport/nfce/EscritaNFeTeste.h"
#include "testsupport/nfce/XmlFixtures.h"

using namespace Kestro::PDV::Fiscal::NFe;
using namespace Kestro::PDV::Fiscal::NFe::Teste;

namespace {

std::string S(const QString& s) { return s.toStdString(); }

// The contingency time and the justification go together with the offline emission type, so all
// three are set on top of the typical sale.
void VendaOffline(TNFe& nfe) {
    PreencherVendaTipica(nfe);
    nfe.Ide.tpEmis = teOffLine;
    nfe.Ide.dhCont = QDateTime(QDate(2026, 1, 10), QTime(10, 15, 0), Qt::UTC);
    nfe.Ide.xJust = QStringLiteral("SEM COMUNICACAO COM A SEFAZ NO MOMENTO DA VENDA");
}

// A Simples Nacional issuer: CSOSN 102, PIS/COFINS 49 and the IBS/CBS group.
void VendaSimplesNacional(TNFe& nfe) {
    PreencherVendaTipica(nfe);
    nfe.Emit.CRT = crtSimplesNacional;
    // Whole groups are replaced by fresh ones so that no rate or amount of the typical sale
    // lingers beside the new code. Only ICMS, PIS and COFINS are reset; the other taxes of the
    // item stay as PreencherVendaTipica left them.
    for (auto& item : nfe.Det) {
        TImposto& imp = item.Imposto;
        imp.ICMS = TICMS{};
        imp.ICMS.CSOSN = csosn102;
        imp.PIS = TPIS{};
        imp.PIS.CST = pis49;
        imp.COFINS = TCOFINS{};
        imp.COFINS.CST = cof49;
    }
    FecharComDinheiro(nfe, D("4.50"));
}

// Every field an ICMS group may take, set, so each variant writes its
// whole shape (the shared FCP, ST, DESON, RET and EFET blocks included)
// and leaves out what its schema has no place for.
void PreencherICMSCompleto(TICMS& i) {
    i.modBC = dbiValorOperacao;
    i.modBCST = dbisMargemValorAgregado;
    // Looping over pointers gives many fields one value. The schema checks presence, order and
    // format but not arithmetic, so the numbers need only be well formed and nonzero.
    for (TDecimal* v : {&i.vBC, &i.vBCST, &i.vBCSTRet, &i.vBCFCP, &i.vBCFCPST, &i.vBCFCPSTRet, &i.vBCEfet,
                        &i.vBCSTDest})
        *v = D("10.00");
    for (TDecimal* v : {&i.pICMS, &i.pICMSST, &i.pICMSEfet, &i.pST, &i.pMVAST})
        *v = D("18.00");
    for (TDecimal* v : {&i.pRedBC, &i.pRedBCST, &i.pRedBCEfet, &i.pDif, &i.pFCP, &i.pFCPST, &i.pFCPSTRet,
                        &i.pFCPDif, &i.pCredSN})
        *v = D("2.00");
    for (TDecimal* v : {&i.vICMS, &i.vICMSST, &i.vICMSSTRet, &i.vICMSEfet, &i.vICMSSubstituto, &i.vICMSDeson,
                        &i.vICMSOp, &i.vICMSDif, &i.vFCP, &i.vFCPST, &i.vFCPSTRet, &i.vFCPDif, &i.vFCPEfet,
                        &i.vCredICMSSN, &i.vICMSSTDest, &i.vICMSSTDeson})
        *v = D("1.80");
    // The single-phase fields do agree with each other: 5.0000 times 1.2345 is 6.1725, which
    // rounds to 6.17.
    for (TDecimal* v : {&i.qBCMono, &i.qBCMonoReten, &i.qBCMonoRet, &i.qBCMonoDif})
        *v = D("5.0000");
    for (TDecimal* v : {&i.adRemICMS, &i.adRemICMSReten, &i.adRemICMSRet, &i.adRemICMSDif, &i.pRedAdRem})
        *v = D("1.2345");
    for (TDecimal* v : {&i.vICMSMono, &i.vICMSMonoReten, &i.vICMSMonoRet, &i.vICMSMonoDif, &i.vICMSMonoOp})
        *v = D("6.17");
    i.motDesICMS = mdiOutros;
    i.motDesICMSST = mdiOutros;
    i.motRedAdRem = motOutros;
    i.indDeduzDeson = tieSim;
    i.cBenefRBC = QStringLiteral("SP123456");
    // The partilha fields, which only ICMSPart may carry.
    i.UFST = QStringLiteral("RJ");
    i.pBCOp = D("50.00");
}

// Every item with the full ICMS of that variant, then `ajustar` on it.
std::function<void(TNFe&)> ComICMS(TCRT crt, TCSTIcms cst, TCSOSNIcms csosn,
                                   const std::function<void(TICMS&)>& ajustar = {}) {
    // Capturing by value matters because the function returned here runs long after this call. A
    // reference to ajustar would dangle, since the default argument is a temporary.
    return [=](TNFe& nfe) {
        PreencherVendaTipica(nfe);
        nfe.Emit.CRT = crt;
        for (auto& item : nfe.Det) {
            TICMS& i = item.Imposto.ICMS;
            // The origin belongs to the item and not to the variant, so it is saved before the
            // reset would wipe it and put back afterwards.
            const TOrigemMercadoria orig = i.orig;
            i = TICMS{};
            i.orig = orig;
            // Callers give a real code in one of these two and the empty code in the other,
            // matching the tax regime passed as crt.
            i.CST = cst;
            i.CSOSN = csosn;
            PreencherICMSCompleto(i);
            // Calling an empty std::function would throw, and most variants pass no adjustment. It
            // runs last so that it can undo values the full fill has just set.
            if (ajustar)
                ajustar(i);
        }
    };
}

void Zerar(std::initializer_list<TDecimal*> valores) {
    for (TDecimal* v : valores)
        *v = TDecimal();
}

// Own ICMS and ST at zero, with FCP, deferred FCP and FCP-ST still set.
void SemProprioNemST(TICMS& i) { Zerar({&i.vBC, &i.vICMS, &i.vBCST, &i.vICMSST, &i.pICMSST}); }
// FCP and FCP-ST with one field at zero.
void FCPEmParteZero(TICMS& i) { Zerar({&i.vFCP, &i.vBCFCPST}); }

// Nome identifies the case in failure messages and is also the key of the result maps, so it has
// to be unique: a repeated name would overwrite the earlier document and leave it unchecked.
struct TCasoDocumento {
    const char* Nome;
    std::function<void(TNFe&)> Preencher;
};

std::vector<TCasoDocumento> CasosDocumento() {
    // The list holds 35 cases: 3 typical sales, 19 CST variants, 3 variants with some fields at
    // zero and 10 CSOSN variants. Appending to it is enough to bring a new case into both schema
    // tests.
    std::vector<TCasoDocumento> casos{
        {"VendaTipica", PreencherVendaTipica},
        {"VendaOffline", VendaOffline},
        {"VendaSimplesNacional", VendaSimplesNacional},
    };
    struct { const char* nome; TCSTIcms cst; } normais[] = {
        {"ICMS00", cst00}, {"ICMS02", cst02}, {"ICMS10", cst10}, {"ICMS15", cst15}, {"ICMS20", cst20},
        {"ICMS30", cst30}, {"ICMS40", cst40}, {"ICMS41", cst41}, {"ICMS50", cst50}, {"ICMS51", cst51},
        {"ICMS53", cst53}, {"ICMS60", cst60}, {"ICMS61", cst61}, {"ICMS70", cst70}, {"ICMS90", cst90},
        {"ICMSPart10", cstPart10}, {"ICMSPart90", cstPart90}, {"ICMSST41", cstRep41}, {"ICMSST60", cstRep60},
    };
    for (const auto& n : normais)
        casos.push_back({n.nome, ComICMS(crtRegimeNormal, n.cst, csosnVazio)});
    // Zeros matter because the writer must decide whether a block is written at all. CST 90 and
    // its partilha form run here with only part of their blocks filled, and the outcome must still
    // satisfy the schema.
    casos.push_back({"ICMS90SemProprioNemST", ComICMS(crtRegimeNormal, cst90, csosnVazio, SemProprioNemST)});
    casos.push_back({"ICMS90FCPEmParteZero", ComICMS(crtRegimeNormal, cst90, csosnVazio, FCPEmParteZero)});
    casos.push_back({"ICMSPart90SemProprioNemST", ComICMS(crtRegimeNormal, cstPart90, csosnVazio, SemProprioNemST)});
    struct { const char* nome; TCSOSNIcms csosn; } simples[] = {
        {"ICMSSN101", csosn101}, {"ICMSSN102", csosn102}, {"ICMSSN103", csosn103}, {"ICMSSN201", csosn201},
        {"ICMSSN202", csosn202}, {"ICMSSN203", csosn203}, {"ICMSSN300", csosn300}, {"ICMSSN400", csosn400},
        {"ICMSSN500", csosn500}, {"ICMSSN900", csosn900},
    };
    for (const auto& s : simples)
        casos.push_back({s.nome, ComICMS(crtSimplesNacional, cstVazio, s.csosn)});
    return casos;
}

// Points into the source tree and not the build output, so rewritten references show up as changes
// to the sources.
QString CaminhoGolden(const QString& nome) {
    return Kestro::Teste::PastaFontes() + QStringLiteral("/nfce/document/tests/golden/") + nome;
}

// KESTRO_GRAVAR_REFERENCIAS=1 rewrites the reference texts (review the diff).
QString LerGolden(const QString& nome, const QString& atual) {
    // While rewriting, the comparison reads back the text just saved and so passes. In a normal
    // run a missing file gives an empty string, which makes the caller's comparison fail instead
    // of passing unnoticed. The newline added on saving is removed by the trim on reading.
    QFile f(CaminhoGolden(nome));
    if (qEnvironmentVariableIntValue("KESTRO_GRAVAR_REFERENCIAS") == 1 && f.open(QIODevice::WriteOnly))
        f.write(atual.toUtf8() + '\n');
    // The same QFile cannot be opened again while it is open for writing; closing it also flushes
    // the text. It does nothing when the file was not opened.
    f.close();
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

} // namespace

TEST(NFeDocumento, TextosDeReferenciaDasVendas) {
    struct Caso { const char* arquivo; void (*preencher)(TNFe&); };
    for (const auto& c : {Caso{"NFCeVendaTipica.xml", PreencherVendaTipica}, Caso{"NFCeOffline.xml", VendaOffline},
                          Caso{"NFCeSimplesNacional.xml", VendaSimplesNacional}}) {
        TNFe nfe;
        c.preencher(nfe);
        const TEscrita r = Escrever(nfe);
        // Checked apart from the text, because a warning from the writer would not show in the XML
        // itself.
        EXPECT_TRUE(r.Alertas.isEmpty()) << c.arquivo << '\n' << S(r.Alertas.join(u'\n'));
        EXPECT_EQ(S(r.Xml), S(LerGolden(QString::fromLatin1(c.arquivo), r.Xml))) << c.arquivo;
    }
}

TEST(NFeDocumento, MesmoTextoQueODocumentoEscritoAMao) {
    // The SEFAZ tests' hand-written NFC-e, built as a model and written.
    TNFe nfe;
    // Only what the hand-written text contains is set. Fields left at their defaults must produce
    // no element, or the comparison at the end fails.
    nfe.infNFe.Versao = 4.00;
    TIde& ide = nfe.Ide;
    ide.cUF = 35;
    ide.cNF = 1;
    ide.natOp = QStringLiteral("VENDA");
    ide.modelo = 65;
    ide.serie = 1;
    ide.nNF = 7;
    ide.dEmi = QDateTime(QDate(2026, 1, 10), QTime(10, 0), Qt::UTC);
    ide.tpNF = tnSaida;
    ide.cMunFG = 3550308;
    ide.tpImp = tiNFCe;
    ide.tpAmb = taHomologacao;
    ide.indFinal = cfConsumidorFinal;
    ide.indPres = pcPresencial;
    ide.indIntermed = iiSemOperacao;
    ide.verProc = QStringLiteral("Kestro 1.0");
    TEmit& e = nfe.Emit;
    e.CNPJCPF = QStringLiteral("11222333000181");
    e.xNome = QStringLiteral("EMPRESA TESTE LTDA");
    e.EnderEmit.xLgr = QStringLiteral("RUA A");
    e.EnderEmit.nro = QStringLiteral("1");
    e.EnderEmit.xBairro = QStringLiteral("CENTRO");
    e.EnderEmit.cMun = 3550308;
    e.EnderEmit.xMun = QStringLiteral("SAO PAULO");
    e.EnderEmit.UF = QStringLiteral("SP");
    // Held as a number, the postal code loses its leading zero: 1001000 stands for 01001000.
    e.EnderEmit.CEP = 1001000;
    e.IE = QStringLiteral("111111111111");
    e.CRT = crtSimplesNacional;
    TDetCollectionItem& item = nfe.Det.New();
    item.Prod.nItem = 1;
    item.Prod.cProd = QStringLiteral("1");
    item.Prod.xProd = QStringLiteral("PRODUTO");
    item.Prod.NCM = QStringLiteral("21069090");
    item.Prod.CFOP = QStringLiteral("5102");
    item.Prod.uCom = item.Prod.uTrib = QStringLiteral("UN");
    item.Prod.qCom = item.Prod.qTrib = D("1");
    item.Prod.vUnCom = item.Prod.vUnTrib = D("10");
    item.Prod.vProd = D("10");
    item.Imposto.ICMS.CSOSN = csosn102;
    item.Imposto.PIS.CST = pis07;
    item.Imposto.COFINS.CST = cof07;
    nfe.Total.ICMSTot.vProd = nfe.Total.ICMSTot.vNF = D("10");
    nfe.Transp.modFrete = mfSemFrete;
    auto& pag = nfe.pag.New();
    pag.tPag = fpDinheiro;
    pag.vPag = D("10");

    const TEscrita r = Escrever(nfe);
    EXPECT_TRUE(r.Alertas.isEmpty()) << S(r.Alertas.join(u'\n'));
    // The hand-written one uses 10.00 for the unit value (two decimals);
    // the writer uses the layout's ten.
    // The writer puts Id before versao.
    QByteArray esperado = Kestro::PDV::Fiscal::Teste::NFCe(7);
    // The number 7 must equal ide.nNF above, since the access key includes the document number.
    const QByteArray chave = Kestro::PDV::Fiscal::Teste::ChaveNFCe(7);
    // These replacements cover the accepted differences and nothing else. A replace whose pattern
    // is not found changes nothing, so a change in the hand-written text shows up as a mismatch
    // below.
    esperado.replace("<infNFe versao=\"4.00\" Id=\"NFe" + chave + "\">", "<infNFe Id=\"NFe" + chave + "\" versao=\"4.00\">");
    esperado.replace("<vUnCom>10.00</vUnCom>", "<vUnCom>10.0000000000</vUnCom>");
    esperado.replace("<vUnTrib>10.00</vUnTrib>", "<vUnTrib>10.0000000000</vUnTrib>");
    EXPECT_EQ(S(r.Xml), esperado.toStdString());
}

TEST(NFeDocumento, DocumentosAssinadosValidosNoSchema) {
    // The documents are all signed first and then validated in a single call, so xmllint's answers
    // come back keyed by case name.
    std::map<QString, QByteArray> assinados;
    for (const auto& c : CasosDocumento()) {
        TNFe nfe;
        c.Preencher(nfe);
        assinados[QString::fromLatin1(c.Nome)] = Assinar(Escrever(nfe).Xml);
    }
    // An empty error text means the document is valid; otherwise it is printed under the name of
    // its case.
    for (const auto& [nome, erros] : ValidarComXmllint(assinados, "nfe_v4.00.xsd"))
        EXPECT_TRUE(erros.isEmpty()) << S(nome) << '\n' << S(erros);
}

// The writer's own tree signed and validated where it is, its text made
// once at the end: the same bytes as the text road, valid against the
// schema, and a signature xmlsec1 verifies.
TEST(NFeDocumento, ArvoreDoEscritorAssinadaEValidadaNoLugar) {
    std::vector<TCasoDocumento> casos = CasosDocumento();
    casos.push_back({"Venda1Item", [](TNFe& nfe) { PreencherVenda(nfe, 1); }});
    casos.push_back({"Venda20Itens", [](TNFe& nfe) { PreencherVenda(nfe, 20); }});
    // Many items exercise signing and validation on a large tree, beyond the small sales used
    // elsewhere.
    casos.push_back({"Venda500Itens", [](TNFe& nfe) { PreencherVenda(nfe, 500); }});
    std::map<QString, QByteArray> porTamanho; // the last three: checked by the outside tools
    for (std::size_t i = 0; i < casos.size(); ++i) {
        const TCasoDocumento& c = casos[i];
        TNFe nfe;
        c.Preencher(nfe);
        TNFeXmlWriter w(nfe);
        // A fixed offset keeps the written times independent of the time zone of the machine
        // running the test.
        w.TimeZoneConf.ModoDeteccao = tzManual;
        w.TimeZoneConf.TimeZoneStr = QStringLiteral("-03:00");
        w.GerarXml();
        // The text must be taken before the tree is signed in place, because the next step adds
        // the signature to that same tree. Afterwards the unsigned text would no longer be there
        // to sign separately.
        const QByteArray pelaTexto = Assinar(w.Xml());
        SSLTeste().AssinarDocumento(w.Document(), QStringLiteral("NFe"), QStringLiteral("infNFe"));
        QString msg;
        EXPECT_TRUE(SSLTeste().ValidarDocumento(w.Document(), Schema("nfe_v4.00.xsd"), msg)) << c.Nome << ": " << S(msg);
        EXPECT_TRUE(SSLTeste().VerificarAssinaturaDocumento(w.Document(), msg, QStringLiteral("NFe"),
                                                            QStringLiteral("infNFe")))
            << c.Nome << ": " << S(msg);
        // The declaration is left out so that the bytes can be compared directly with those of the
        // text road.
        const QByteArray texto = w.Document().SaveToBytes({.OmitirDeclaracao = true});
        EXPECT_EQ(texto.toStdString(), pelaTexto.toStdString()) << c.Nome;
        // Written as an addition because the index is unsigned and a subtraction could wrap on a
        // short list. With 38 cases it selects indexes 35, 36 and 37, so the size cases must stay
        // at the end.
        if (i + 3 >= casos.size())
            porTamanho[QString::fromLatin1(c.Nome)] = texto;
    }
    for (const auto& [nome, erros] : ValidarComXmllint(porTamanho, "nfe_v4.00.xsd"))
        EXPECT_TRUE(erros.isEmpty()) << S(nome) << '\n' << S(erros);
    for (const auto& [nome, xml] : porTamanho) {
        // The element name tells xmlsec1 which node carries the Id that the signature refers to.
        // Exit code 0 means it verified.
        const auto r = Kestro::Teste::VerificarComXmlsec1(xml, QStringLiteral("infNFe"));
        EXPECT_EQ(r.Codigo, 0) << S(nome) << '\n' << r.Saida.constData();
    }
}

TEST(NFeDocumento, RegeraOAssinadoComAssinaturaEAutorizado) {
    TNFe nfe;
    PreencherVendaTipica(nfe);
    const QString chave = QStringLiteral("35260111222333000181650010000001231123456787");
    nfe.infNFeSupl.qrCode = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/"
                                           "Paginas/ConsultaQRCode.aspx?p=") +
                            chave + QStringLiteral("|2|1|1|0123456789ABCDEF0123456789ABCDEF01234567");
    nfe.infNFeSupl.urlChave = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/consulta");
    // Signed while nfe.signature is still empty, so the writer adds no signature of its own and
    // the text holds just the one from signing.
    const QByteArray assinado = Assinar(Escrever(nfe).Xml);

    // The signed values read back make the writer give the signed text again.
    Kestro::PDV::Fiscal::Xml::TKacXmlDocument doc;
    doc.LoadFromXml(assinado);
    // Only the signature is read back into the model; the rest of nfe is still what produced the
    // signed text. From here on Escrever also writes the Signature block.
    LerSignature(doc.Root().FindAnyNs(QStringLiteral("Signature")), nfe.signature);
    const QString regerado = Escrever(nfe).Xml;
    QString semDeclaracao = QString::fromUtf8(assinado);
    // The regenerated text has no XML declaration, so one at the start of the signed text is cut
    // off; the 2 covers the closing ?> itself.
    if (semDeclaracao.startsWith(QStringLiteral("<?xml")))
        semDeclaracao.remove(0, semDeclaracao.indexOf(QStringLiteral("?>")) + 2);
    EXPECT_EQ(S(regerado), S(semDeclaracao));

    // With its protocol the document becomes a valid authorised form.
    nfe.procNFe.tpAmb = taProducao;
    nfe.procNFe.verAplic = QStringLiteral("SP_NFCE_PL_009_V400");
    nfe.procNFe.chDFe = chave;
    nfe.procNFe.dhRecbto = QDateTime(QDate(2026, 1, 10), QTime(10, 30, 2), Qt::UTC);
    nfe.procNFe.nProt = QStringLiteral("135260000000123");
    // Taken from the signature read back, so the protocol quotes the digest of this very document.
    nfe.procNFe.digVal = nfe.signature.DigestValue;
    nfe.procNFe.cStat = 100;
    nfe.procNFe.xMotivo = QStringLiteral("Autorizado o uso da NF-e");
    const QString autorizado = Escrever(nfe).Xml;
    EXPECT_TRUE(autorizado.startsWith(QStringLiteral("<nfeProc ")));
    // The wrapped form has a root of its own and is therefore validated against the schema for
    // authorised documents, not the one used for a bare NFe.
    for (const auto& [nome, erros] : ValidarComXmllint({{QStringLiteral("nfeProc"), autorizado.toUtf8()}},
                                                       "procNFe_v4.00.xsd"))
        EXPECT_TRUE(erros.isEmpty()) << S(nome) << '\n' << S(erros);
}
