// The local rejection-rule check over hand-built documents: one valid NFC-e
// (and one valid NF-e for the model-55 rules), each case applying one change
// and expecting the exact rejection text.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QStringList>
#include <QTimeZone>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <utility>
#include <vector>

#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/model/NFe.h"
#include "nfce/document/rules/NFeValidarRegras.h"
#include "testsupport/TesteUtil.h"

namespace {

using namespace Kestro::PDV::Fiscal::NFe;

// Amounts are built from text so that they stay exact decimals. The cases sit on limits such as
// 0.01 and 10.001, where a binary floating value could fall on the wrong side.
TDecimal D(const char* s) {
    return TDecimal::Parse(QString::fromLatin1(s));
}

// Wall clock of the issuing state; the zone of the value plays no part.
const QDateTime kEmissao(QDate(2026, 3, 10), QTime(10, 30), Qt::UTC);
// The check digits are correct. The cases that need an invalid CNPJ change only the last digit, 81
// to 82, so the digit check is the one that fails.
const QString kCNPJ = QStringLiteral("11222333000181");
// A CPF with correct check digits; 11144477734, one lower in the last digit, is the invalid
// partner used by the cases.
const QString kCPF = QStringLiteral("11144477735");
// The final 7 is the right check digit: the weighted sum of the first twelve digits is 73, and 80
// - 73 = 7. The invalid GTIN in the cases ends in 8.
const QString kGTIN = QStringLiteral("7891000315507");
// The product code that brings an item under the GLP rules, 854 and 855. An item with another code
// may not carry the percentages at all, which is what case 461 shows.
constexpr int kGLP = 210203001;

// The result has the "NFe" prefix, as the document's ID does; callers that need the bare 44
// characters take mid(3). State 35, number 123 and cNF 20240611 repeat the values that NFCeValida
// puts in Ide, so change them together.
QString Chave(int modelo) {
    return QStringLiteral("NFe") + GerarChaveAcesso(35, kCNPJ, 1, kEmissao, 123, 1, 20240611, modelo);
}

// A grocery item of 10.00 at ICMS 18 %, with the document's totals and its
// single payment raised to match.
TDetCollectionItem& AdicionarItem(TNFe& nfe) {
    // The caller must have added a payment first, because pag[0] is raised at the end. The
    // returned item is already counted in the totals: what a case changes in it afterwards does
    // not reach them, and that gap is how several total rules are provoked.
    TDetCollectionItem& det = nfe.Det.New();
    TProd& p = det.Prod;
    // Count is read after New, so numbering starts at 1, the same number the messages show as
    // "[nItem: 1]".
    p.nItem = nfe.Det.Count();
    p.cProd = QStringLiteral("1001");
    // The literal text states that the product has no GTIN. Leaving the field empty is a different
    // situation and fails rule 889.
    p.cEAN = QStringLiteral("SEM GTIN");
    p.xProd = QStringLiteral("CAFE TORRADO 500G");
    p.NCM = QStringLiteral("09012100");
    p.CFOP = QStringLiteral("5102");
    p.uCom = p.uTrib = QStringLiteral("UN");
    p.qCom = p.qTrib = D("1");
    p.vUnCom = p.vUnTrib = p.vProd = D("10.00");
    p.cEANTrib = QStringLiteral("SEM GTIN");
    // The item takes part in the document total. Case 774 switches this off and sees four total
    // rules fail along with 774.
    p.IndTot = itSomaTotalNFe;
    TImposto& imp = det.Imposto;
    imp.vTotTrib = D("2.50");
    // The tax has to agree with its base and rate: 10.00 x 18 % = 1.80. Rule 528 allows a
    // difference of 0.01, so 1.81 passes and 1.82 does not.
    imp.ICMS.CST = cst00;
    imp.ICMS.vBC = D("10.00");
    imp.ICMS.pICMS = D("18.00");
    imp.ICMS.vICMS = D("1.80");
    imp.PIS.CST = pis01;
    imp.PIS.vPIS = D("0.17");
    imp.COFINS.CST = cof01;
    imp.COFINS.vCOFINS = D("0.76");

    TICMSTot& t = nfe.Total.ICMSTot;
    // The totals accumulate, so the function can be called again on the same document: two items
    // leave a base of 20.00, a tax of 3.60 and a payment of 20.00, and the document is still
    // valid.
    t.vBC += imp.ICMS.vBC;
    t.vICMS += imp.ICMS.vICMS;
    t.vProd += p.vProd;
    t.vPIS += imp.PIS.vPIS;
    t.vCOFINS += imp.COFINS.vCOFINS;
    t.vTotTrib += imp.vTotTrib;
    t.vNF += p.vProd;
    nfe.pag[0].vPag += p.vProd;
    return det;
}

// A cash sale at the counter of the test company in São Paulo.
TNFe NFCeValida() {
    // Every case starts from this document or from the NF-e derived from it, and it must raise no
    // rule at all. A value changed here can therefore add texts to cases that have nothing to do
    // with it; the "valida" case shows that first.
    TNFe nfe;
    nfe.infNFe.Versao = 4.00;
    // The key must belong to the model, so NFeValida replaces it when it turns the document into a
    // 55.
    nfe.infNFe.ID = Chave(65);
    TIde& ide = nfe.Ide;
    ide.cUF = 35;
    // It must differ from nNF and must not be a plain sequence; 123 and 12345678 are the two
    // values refused by the 897 cases.
    ide.cNF = 20240611;
    ide.natOp = QStringLiteral("VENDA");
    ide.modelo = 65;
    ide.serie = 1;
    ide.nNF = 123;
    ide.dEmi = kEmissao;
    ide.tpNF = tnSaida;
    ide.idDest = doInterna;
    // The city has a valid check digit and belongs to the issuer's state. Cases 270 and 271 break
    // one condition at a time, with 3550309 and 4106902, and the issuer's address repeats the code
    // for 272 and 273.
    ide.cMunFG = 3550308;
    ide.tpImp = tiNFCe;
    ide.tpEmis = teNormal;
    ide.tpAmb = taHomologacao;
    ide.finNFe = fnNormal;
    ide.indFinal = cfConsumidorFinal;
    ide.indPres = pcPresencial;
    ide.procEmi = peAplicativoContribuinte;

    TEmit& e = nfe.Emit;
    e.CNPJCPF = kCNPJ;
    e.xNome = QStringLiteral("EMPRESA TESTE LTDA");
    e.EnderEmit.xLgr = QStringLiteral("RUA DAS FLORES");
    e.EnderEmit.cMun = 3550308;
    e.EnderEmit.xMun = QStringLiteral("SAO PAULO");
    e.EnderEmit.UF = QStringLiteral("SP");
    // A state registration that passes the check for SP. Case 785 moves the issuer to another UF
    // and so also collects 209.
    e.IE = QStringLiteral("110042490114");
    // A fresh recipient is marked as a contributor, so the indicator has to be set; otherwise any
    // case that adds a buyer's document would also fail 789.
    nfe.Dest.indIEDest = inNaoContribuinte;
    nfe.Transp.modFrete = mfSemFrete;

    // The payment entry comes before the item because AdicionarItem adds the item's value to
    // pag[0].
    nfe.pag.New().tPag = fpDinheiro;
    AdicionarItem(nfe);
    return nfe;
}

// The same sale as an NF-e to a named consumer.
TNFe NFeValida() {
    // Starting from the NFC-e keeps both documents equal in items, totals and payment. What
    // follows is what model 55 treats differently: a print layout that 710 accepts, and a
    // recipient with name and street, required by 724 and 726.
    TNFe nfe = NFCeValida();
    nfe.infNFe.ID = Chave(55);
    nfe.Ide.modelo = 55;
    nfe.Ide.tpImp = tiRetrato;
    TDest& d = nfe.Dest;
    d.CNPJCPF = kCPF;
    d.xNome = QStringLiteral("CONSUMIDOR TESTE");
    d.EnderDest.xLgr = QStringLiteral("RUA DO CLIENTE");
    // City and UF agree with the issuer's, which suits an internal operation. Cases for other
    // states or abroad have to change both, or they would collect further texts.
    d.EnderDest.cMun = 3550308;
    d.EnderDest.xMun = QStringLiteral("SAO PAULO");
    d.EnderDest.UF = QStringLiteral("SP");
    return nfe;
}

// One run of the validator: the document together with the settings the terminal would give. The
// defaults approve both base documents, so a case states only what it changes.
struct TCaso {
    TNFe nfe;
    // One minute after the emission lies inside the time limits: the emission is not ahead of the
    // clock and is well below the ten minutes of rule 704.
    QDateTime agora = kEmissao.addSecs(60);
    TKacTipoAmbiente ambiente = taHomologacao;
    // This is the validator's emission type and is separate from the one in the document. Cases
    // 570 and 713 depend on the two disagreeing, while Offline sets both so that they match.
    int tpEmis = 1;
    // The authorising state, compared with the issuer's by rule 226; 41 is used to provoke it.
    int codigoUF = 35;
};

// Each call builds its own validator, so nothing is carried over between cases. The approval comes
// back through the reference parameter and the text as the result, because the test checks that
// the two agree. No CSC or address is configured here; the QR code has its own test.
QString Executar(const TCaso& c, bool& aprovada) {
    TNFeValidarRegras regras(c.nfe);
    regras.Ambiente = c.ambiente;
    regras.tpEmis = c.tpEmis;
    regras.CodigoUF = c.codigoUF;
    regras.UF = QStringLiteral("SP");
    aprovada = regras.Validar(c.agora);
    return regras.Erros();
}

// Rebuilds the exact text of a failed validation: a heading with the document's number, then one
// rule per line, each closed by CRLF. An approved document has no heading either, so an empty list
// must give an empty string.
QString TextoEsperado(const std::vector<const char*>& linhas) {
    if (linhas.empty())
        return {};
    // The 123 is nNF of the base document; a case that changed the number would need another
    // heading.
    QString r = QStringLiteral("Erro(s) nas Regras de negócios da NF-e: 123\r\n");
    for (const char* l : linhas)
        r += QString::fromUtf8(l) + QStringLiteral("\r\n");
    return r;
}

// Contingency offline with its justification.
void Offline(TCaso& c) {
    // The document and the validator change together, and contingency also needs its reason (557)
    // and its start. kEmissao as the start is not after the default clock, so 558 stays quiet. A
    // case that moves the clock by 30 days moves dhCont as well, to keep 569 out.
    c.nfe.Ide.tpEmis = teOffLine;
    c.nfe.Ide.xJust = QStringLiteral("SEM COMUNICACAO COM A SEFAZ");
    c.nfe.Ide.dhCont = kEmissao;
    c.tpEmis = 9;
}

// Home delivery with the recipient's address and the carrier.
void EntregaDomicilio(TCaso& c) {
    // Fills exactly what a delivery sale needs: a street for 787, and the carrier's document and
    // name for 786. Cases then remove or spoil one of them to get a single text.
    c.nfe.Ide.indPres = pcEntregaDomicilio;
    c.nfe.Dest.EnderDest.xLgr = QStringLiteral("RUA DO CLIENTE");
    c.nfe.Transp.Transporta.CNPJCPF = kCNPJ;
    c.nfe.Transp.Transporta.xNome = QStringLiteral("TRANSPORTES TESTE");
}

// Returns a reference into the case's document, so assigning through it changes the case. The
// index starts at 0 while the messages count from 1: Prod(c) is the item reported as "[nItem: 1]".
TProd& Prod(TCaso& c, int i = 0) {
    return c.nfe.Det[i].Prod;
}
// The tax group of the same item, with the same index as Prod. Changing a tax here leaves the
// document totals as they were, so Tot has to follow when only the item rule should fail.
TImposto& Imp(TCaso& c, int i = 0) {
    return c.nfe.Det[i].Imposto;
}
// The document's ICMS totals, for cases that move a total away from its items or bring it back
// into line with them.
TICMSTot& Tot(TCaso& c) {
    return c.nfe.Total.ICMSTot;
}

// Sets vNF and the payment together, so only the total rule speaks.
void TotalNF(TCaso& c, const char* valor) {
    // A payment that stayed at 10.00 would add 865 when the total goes up, or 866 when it goes
    // down without change being given.
    Tot(c).vNF = D(valor);
    c.nfe.pag[0].vPag = D(valor);
}

// A consistent invoice for the NF-e: original and net of 10.00 with no discount, and one numbered
// instalment of 10.00 due in 30 days. It satisfies the invoice rules as it stands, so each case
// can break one relation. On an NFC-e it would itself be refused by 760.
void Fatura(TCaso& c) {
    c.nfe.Cobr.Fat.nFat = QStringLiteral("123");
    c.nfe.Cobr.Fat.vOrig = c.nfe.Cobr.Fat.vLiq = D("10.00");
    TDupCollectionItem& d = c.nfe.Cobr.Dup.New();
    d.nDup = QStringLiteral("001");
    d.dVenc = kEmissao.addDays(30);
    d.vDup = D("10.00");
}

// Picks the base document a case starts from, and with it which set of model rules is exercised.
enum TBase { NFCe, NFe55 };

// One row of the table. The name only labels a failure; mudar changes the fresh case before
// validation; esperado lists whole messages in the order the validator emits them, and an empty
// list means the document must be approved.
struct TLinha {
    const char* nome;
    TBase base;
    std::function<void(TCaso&)> mudar;
    std::vector<const char*> esperado;
};

// clang-format off
const std::vector<TLinha> kCasos = {
    {"valida", NFCe, [](TCaso&) {}, {}},
    {"nfe valida", NFe55, [](TCaso&) {}, {}},

    // Opening rules.
    {"226 uf autorizadora", NFCe, [](TCaso& c) { c.codigoUF = 41; },
     {"226-Rejeição: Código da UF do Emitente diverge da UF autorizadora"}},
    {"228 30 dias exatos", NFCe, [](TCaso& c) { Offline(c); c.agora = kEmissao.addDays(30); c.nfe.Ide.dhCont = c.agora; }, {}},
    {"228 30 dias e 1 minuto", NFCe,
     [](TCaso& c) { Offline(c); c.agora = kEmissao.addDays(30).addSecs(60); c.nfe.Ide.dhCont = c.agora; },
     {"228-Rejeição: Data de Emissão muito atrasada"}},
    {"701 versao 3.10", NFCe, [](TCaso& c) { c.nfe.infNFe.Versao = 3.10; }, {}},
    {"701 versao 3.00", NFCe, [](TCaso& c) { c.nfe.infNFe.Versao = 3.00; }, {"701-Rejeição: Versão inválida"}},
    {"703 5 minutos adiante", NFCe, [](TCaso& c) { c.agora = kEmissao.addSecs(-5 * 60); }, {}},
    {"703 5 minutos e 1 segundo adiante", NFCe, [](TCaso& c) { c.agora = kEmissao.addSecs(-5 * 60 - 1); },
     {"703-Rejeição: Data-Hora de Emissão posterior ao horário de recebimento"}},
    {"897 cNF igual a nNF", NFCe, [](TCaso& c) { c.nfe.Ide.cNF = 123; },
     {"897-Rejeição: Código numérico em formato inválido "}},
    {"897 cNF sequencia recusada", NFCe, [](TCaso& c) { c.nfe.Ide.cNF = 12345678; },
     {"897-Rejeição: Código numérico em formato inválido "}},

    // NFC-e rules.
    {"789 comprador contribuinte", NFCe,
     [](TCaso& c) { c.nfe.Dest.CNPJCPF = QStringLiteral("12345678909"); c.nfe.Dest.indIEDest = inContribuinte; },
     {"789-Rejeição: NFC-e para destinatário contribuinte de ICMS"}},
    {"789 comprador nao contribuinte", NFCe, [](TCaso& c) { c.nfe.Dest.CNPJCPF = QStringLiteral("12345678909"); }, {}},
    // No buyer: a new model's indicator (contributor) is about no one.
    {"789 sem comprador", NFCe, [](TCaso& c) { c.nfe.Dest = TDest{}; }, {}},
    {"704 10 minutos", NFCe, [](TCaso& c) { c.agora = kEmissao.addSecs(10 * 60); }, {}},
    {"704 11 minutos", NFCe, [](TCaso& c) { c.agora = kEmissao.addSecs(11 * 60); },
     {"704-Rejeição: NFC-e com Data-Hora de emissão atrasada"}},
    {"704 11 minutos offline", NFCe, [](TCaso& c) { Offline(c); c.agora = kEmissao.addSecs(11 * 60); }, {}},
    {"704 offline sem justificativa", NFCe,
     [](TCaso& c) { Offline(c); c.nfe.Ide.xJust.clear(); c.agora = kEmissao.addSecs(11 * 60); },
     {"557-A Justificativa de entrada em contingência deve ser informada"}},
    {"705 data de saida", NFCe, [](TCaso& c) { c.nfe.Ide.dSaiEnt = kEmissao; },
     {"705-Rejeição: NFC-e com data de entrada/saída"}},
    {"706 entrada", NFCe, [](TCaso& c) { c.nfe.Ide.tpNF = tnEntrada; },
     {"706-Rejeição: NFC-e para operação de entrada"}},
    {"707 interestadual", NFCe, [](TCaso& c) { c.nfe.Ide.idDest = doInterestadual; },
     {"707-NFC-e para operação interestadual ou com o exterior"}},
    {"709 danfe retrato", NFCe, [](TCaso& c) { c.nfe.Ide.tpImp = tiRetrato; },
     {"709-Rejeição: NFC-e com formato de DANFE inválido"}},
    {"782 e 570 scan", NFCe, [](TCaso& c) { c.nfe.Ide.tpEmis = teSCAN; },
     {"782-Rejeição: NFC-e não é autorizada pelo SCAN",
      "570-Rejeição: Tipo de Emissão 3, 6 ou 7 só é válido nas contingências SCAN/SVC"}},
    {"783 svc", NFCe, [](TCaso& c) { c.nfe.Ide.tpEmis = teSVCAN; c.tpEmis = 6; },
     {"783-Rejeição: NFC-e não é autorizada pela SVC"}},
    {"715 finalidade ajuste", NFCe, [](TCaso& c) { c.nfe.Ide.finNFe = fnAjuste; },
     {"715-Rejeição: Rejeição: NFC-e com finalidade inválida"}},
    {"716 nao consumidor final", NFCe, [](TCaso& c) { c.nfe.Ide.indFinal = cfNao; },
     {"716-Rejeição: NFC-e em operação não destinada a consumidor final"}},
    {"717 internet", NFCe, [](TCaso& c) { c.nfe.Ide.indPres = pcInternet; },
     {"717-Rejeição: NFC-e em operação não presencial"}},
    {"entrega a domicilio completa", NFCe, EntregaDomicilio, {}},
    {"785 uf XX", NFCe, [](TCaso& c) { EntregaDomicilio(c); c.nfe.Emit.EnderEmit.UF = QStringLiteral("XX"); },
     {"785-Rejeição: NFC-e com entrega a domicílio não permitida pela UF",
      "271-Rejeição: Código Município do Fato Gerador: difere da UF do emitente",
      "273-Rejeição: Código Município do Emitente: difere da UF do emitente",
      "209-Rejeição: IE do emitente inválida "}},
    {"708 referencia", NFCe, [](TCaso& c) { c.nfe.Ide.NFref.New().refNFe = Chave(65).mid(3); },
     {"708-Rejeição: NFC-e não pode referenciar documento fiscal"}},
    {"718 iest", NFCe, [](TCaso& c) { c.nfe.Emit.IEST = QStringLiteral("123"); },
     {"718-Rejeição: NFC-e não deve informar IE de Substituto Tributário"}},
    {"787 entrega sem endereco", NFCe, [](TCaso& c) { EntregaDomicilio(c); c.nfe.Dest.EnderDest.xLgr = QStringLiteral("  "); },
     {"787-Rejeição: NFC-e de entrega a domicílio sem a identificação do destinatário"}},
    {"787 entrega no local de entrega", NFCe,
     [](TCaso& c) { EntregaDomicilio(c); c.nfe.Dest.EnderDest.xLgr.clear(); c.nfe.Entrega.xLgr = QStringLiteral("RUA B"); }, {}},
    {"729 ie destinatario", NFCe, [](TCaso& c) { c.nfe.Dest.IE = QStringLiteral("ISENTO"); },
     {"729-Rejeição: NFC-e com informação da IE do destinatário"}},
    {"730 suframa", NFCe, [](TCaso& c) { c.nfe.Dest.ISUF = QStringLiteral("123"); },
     {"730-Rejeição: NFC-e com Inscrição Suframa"}},
    {"753 frete", NFCe, [](TCaso& c) { c.nfe.Transp.modFrete = mfContaEmitente; }, {"753-Rejeição: NFC-e com Frete"}},
    {"754 transportador", NFCe, [](TCaso& c) { c.nfe.Transp.Transporta.xMun = QStringLiteral("SAO PAULO"); },
     {"754-Rejeição: NFC-e com dados do Transportador"}},
    {"786 entrega sem transportador", NFCe, [](TCaso& c) { EntregaDomicilio(c); c.nfe.Transp.Transporta.xNome.clear(); },
     {"786-Rejeição: NFC-e de entrega a domicílio sem dados do Transportador"}},
    {"755 retencao", NFCe, [](TCaso& c) { c.nfe.Transp.retTransp.cMunFG = 3550308; },
     {"755-Rejeição: NFC-e com dados de Retenção do ICMS no Transporte"}},
    {"756 veiculo", NFCe, [](TCaso& c) { c.nfe.Transp.veicTransp.RNTC = QStringLiteral("123"); },
     {"756-Rejeição: NFC-e com dados do veículo de Transporte"}},
    {"757 reboque", NFCe, [](TCaso& c) { c.nfe.Transp.Reboque.New(); },
     {"757-Rejeição: NFC-e com dados de Reboque do veículo de Transporte"}},
    {"758 vagao", NFCe, [](TCaso& c) { c.nfe.Transp.vagao = QStringLiteral("V1"); },
     {"758-Rejeição: NFC-e com dados do Vagão de Transporte"}},
    {"759 balsa", NFCe, [](TCaso& c) { c.nfe.Transp.balsa = QStringLiteral("B1"); },
     {"759-Rejeição: NFC-e com dados da Balsa de Transporte"}},
    {"760 cobranca", NFCe, [](TCaso& c) { c.nfe.Cobr.Fat.vLiq = D("0.01"); },
     {"760-Rejeição: NFC-e com dados de cobrança (Fatura, Duplicata)"}},
    {"769 sem pagamento", NFCe, [](TCaso& c) { c.nfe.pag.Clear(); },
     {"769-Rejeição: NFC-e deve possuir o grupo de Formas de Pagamento",
      "865-Rejeição: Total dos pagamentos menor que o total da nota"}},
    {"769 sem pagamento na versao 3.10", NFCe, [](TCaso& c) { c.nfe.pag.Clear(); c.nfe.infNFe.Versao = 3.10; },
     {"769-Rejeição: NFC-e deve possuir o grupo de Formas de Pagamento",
      "767-Rejeição: NFC-e com somatório dos pagamentos diferente do total da Nota Fiscal"}},
    {"762 compra", NFCe, [](TCaso& c) { c.nfe.compra.xPed = QStringLiteral("P1"); },
     {"762-Rejeição: NFC-e com dados de compras (Empenho, Pedido, Contrato)"}},
    {"763 cana", NFCe, [](TCaso& c) { c.nfe.cana.deduc.New(); },
     {"763-Rejeição: NFC-e com dados de aquisição de Cana"}},

    // Document rules.
    {"253 chave", NFCe, [](TCaso& c) { auto& id = c.nfe.infNFe.ID; id[id.size() - 1] = id.back() == u'0' ? u'1' : u'0'; },
     {"253-Rejeição: Digito Verificador da chave de acesso composta inválida"}},
    {"270 municipio fg", NFCe, [](TCaso& c) { c.nfe.Ide.cMunFG = 3550309; },
     {"270-Rejeição: Código Município do Fato Gerador: dígito inválido"}},
    {"271 municipio fg de outra uf", NFCe, [](TCaso& c) { c.nfe.Ide.cMunFG = 4106902; },
     {"271-Rejeição: Código Município do Fato Gerador: difere da UF do emitente"}},
    {"713 svc com emissao normal", NFCe, [](TCaso& c) { c.tpEmis = 7; },
     {"713-Rejeição: Tipo de Emissão diferente de 6 ou 7 para contingência da SVC acessada"}},
    {"252 ambiente", NFCe, [](TCaso& c) { c.ambiente = taProducao; },
     {"252-Rejeição: Ambiente informado diverge do Ambiente de recebimento (Tipo do ambiente da NF-e difere do "
      "ambiente do Web Service)"}},
    {"370 avulsa", NFCe, [](TCaso& c) { Offline(c); c.nfe.Ide.procEmi = peAvulsaFisco; },
     {"370-Rejeição: Nota Fiscal Avulsa com tipo de emissão inválido"}},
    {"556 justificativa em emissao normal", NFCe, [](TCaso& c) { c.nfe.Ide.xJust = QStringLiteral("X"); },
     {"556-Justificativa de entrada em contingência não deve ser informada para tipo de emissão normal"}},
    {"558 contingencia 1 ms adiante", NFCe, [](TCaso& c) { Offline(c); c.nfe.Ide.dhCont = c.agora.addMSecs(1); },
     {"558-Rejeição: Data de entrada em contingência posterior a data de recebimento"}},
    {"558 contingencia no instante", NFCe, [](TCaso& c) { Offline(c); c.nfe.Ide.dhCont = c.agora; }, {}},
    {"569 contingencia antiga", NFCe, [](TCaso& c) { Offline(c); c.nfe.Ide.dhCont = c.agora.addDays(-30).addSecs(-60); },
     {"569-Rejeição: Data de entrada em contingência muito atrasada"}},
    {"207 cnpj emitente", NFCe, [](TCaso& c) { c.nfe.Emit.CNPJCPF = QStringLiteral("11222333000182"); },
     {"207-Rejeição: CNPJ do emitente inválido"}},
    {"272 municipio emitente", NFCe, [](TCaso& c) { c.nfe.Emit.EnderEmit.cMun = 3550309; },
     {"272-Rejeição: Código Município do Emitente: dígito inválido"}},
    {"273 municipio emitente de outra uf", NFCe, [](TCaso& c) { c.nfe.Emit.EnderEmit.cMun = 4106902; },
     {"226-Rejeição: Código da UF do Emitente diverge da UF autorizadora",
      "273-Rejeição: Código Município do Emitente: difere da UF do emitente"}},
    {"229 e 209 sem ie", NFCe, [](TCaso& c) { c.nfe.Emit.IE.clear(); },
     {"229-Rejeição: IE do emitente não informada", "209-Rejeição: IE do emitente inválida "}},
    {"209 ie invalida", NFCe, [](TCaso& c) { c.nfe.Emit.IE = QStringLiteral("111111111111"); },
     {"209-Rejeição: IE do emitente inválida "}},
    {"208 cnpj destinatario", NFCe, [](TCaso& c) { c.nfe.Dest.CNPJCPF = QStringLiteral("11.222.333/0001-82"); },
     {"208-Rejeição: CNPJ do destinatário inválido"}},
    {"513 retirada ex minusculo", NFCe,
     [](TCaso& c) { c.nfe.Retirada.UF = QStringLiteral("ex"); c.nfe.Retirada.cMun = 9900001; c.nfe.Retirada.xMun = QStringLiteral("X"); },
     {"513-Rejeição: Código Município do Local de Retirada deve ser 9999999 para UF retirada = \"EX\""}},
    {"276 retirada digito", NFCe,
     [](TCaso& c) { c.nfe.Retirada.UF = QStringLiteral("SP"); c.nfe.Retirada.cMun = 3550309; c.nfe.Retirada.xMun = QStringLiteral("X"); },
     {"276-Rejeição: Código Município do Local de Retirada: dígito inválido"}},
    {"277 retirada de outra uf", NFCe, [](TCaso& c) { c.nfe.Retirada.UF = QStringLiteral("SP"); c.nfe.Retirada.cMun = 4106902; },
     {"277-Rejeição: Código Município do Local de Retirada: difere da UF do Local de Retirada"}},
    {"515 entrega EX", NFCe, [](TCaso& c) { c.nfe.Entrega.UF = QStringLiteral("EX"); c.nfe.Entrega.cMun = 9900001; },
     {"515-Rejeição: Código Município do Local de Entrega deve ser 9999999 para UF entrega = \"EX\""}},
    {"515 entrega ex minusculo", NFCe,
     [](TCaso& c) { c.nfe.Entrega.UF = QStringLiteral("ex"); c.nfe.Entrega.cMun = 9900001; c.nfe.Entrega.xMun = QStringLiteral("X"); }, {}},
    {"278 entrega digito", NFCe,
     [](TCaso& c) { c.nfe.Entrega.UF = QStringLiteral("SP"); c.nfe.Entrega.cMun = 3550309; c.nfe.Entrega.xMun = QStringLiteral("X"); },
     {"278-Rejeição: Código Município do Local de Entrega: dígito inválido"}},
    {"279 entrega de outra uf", NFCe, [](TCaso& c) { c.nfe.Entrega.UF = QStringLiteral("SP"); c.nfe.Entrega.cMun = 4106902; },
     {"279-Rejeição: Código Município do Local de Entrega: difere da UF do Local de Entrega"}},
    {"542 cnpj transportador", NFCe, [](TCaso& c) { EntregaDomicilio(c); c.nfe.Transp.Transporta.CNPJCPF = QStringLiteral("11222333000182"); },
     {"542-Rejeição: CNPJ do Transportador inválido"}},
    {"543 cpf transportador", NFCe, [](TCaso& c) { EntregaDomicilio(c); c.nfe.Transp.Transporta.CNPJCPF = QStringLiteral("11144477734"); },
     {"543-Rejeição: CPF do Transportador inválido"}},
    {"559 ie transportador sem uf", NFCe, [](TCaso& c) { EntregaDomicilio(c); c.nfe.Transp.Transporta.IE = QStringLiteral("ISENTO"); },
     {"559-Rejeição: UF do Transportador não informada"}},
    {"544 ie transportador", NFCe,
     [](TCaso& c) { EntregaDomicilio(c); c.nfe.Transp.Transporta.IE = QStringLiteral("123"); c.nfe.Transp.Transporta.UF = QStringLiteral("SP"); },
     {"544-Rejeição: IE do Transportador inválida"}},
    {"325 e 323 por autorizado", NFCe,
     [](TCaso& c) {
         // Five documents, one text for each of the first three: the invalid CPF and the empty one
         // both give 325, since an empty document is treated as a CPF, and the invalid CNPJ gives
         // 323. The last two are valid and show that a good entry adds nothing.
         for (const char* doc : {"11144477734", "", "11222333000182", "11144477735", "11222333000181"})
             c.nfe.autXML.New().CNPJCPF = QString::fromLatin1(doc);
     },
     {"325-Rejeição: CPF autorizado para download inválido", "325-Rejeição: CPF autorizado para download inválido",
      "323-Rejeição: CNPJ autorizado para download inválido"}},

    // Item rules.
    {"777 ncm incompleto no terceiro item", NFCe,
     [](TCaso& c) { AdicionarItem(c.nfe); AdicionarItem(c.nfe).Prod.NCM = QStringLiteral("0901"); },
     {"777-Rejeição: Obrigatória a informação do NCM completo [nItem: 3]"}},
    {"servico escapa do 777 e soma no ISSQN", NFCe,
     [](TCaso& c) {
         // An item taxed by ISSQN requires the issuer's municipal registration. Without it rule
         // 530 would speak, as its own case shows.
         c.nfe.Emit.IM = QStringLiteral("12345");
         // At this point the document holds two goods items and totals of 20.00; the lines below
         // turn the second into a service and move its amounts.
         TDetCollectionItem& s = AdicionarItem(c.nfe);
         // Two digits would be an incomplete NCM for goods and fail 777; for a service they are
         // accepted.
         s.Prod.NCM = QStringLiteral("00");
         s.Prod.CFOP = QStringLiteral("5933");
         // The whole ICMS group is replaced by a new one, because the 10.00 base and the 1.80 of
         // tax set by AdicionarItem do not belong to a service.
         s.Imposto.ICMS = TICMS();
         s.Imposto.ISSQN.cListServ = QStringLiteral("01.01");
         s.Imposto.ISSQN.cMunFG = 3550308;
         // Base, tax, products, PIS and COFINS go back to the first item alone. vNF and the
         // payment stay at 20.00, because the document total still covers both: 10.00 of goods and
         // 10.00 of service.
         TICMSTot& t = Tot(c);
         t.vBC = D("10.00");
         t.vICMS = D("1.80");
         t.vProd = D("10.00");
         t.vPIS = D("0.17");
         t.vCOFINS = D("0.76");
         // The second item's amounts reappear here, in the totals kept for services. Rules 608 and
         // 609 compare this PIS and COFINS with the ISSQN items only.
         c.nfe.Total.ISSQNtot.vServ = D("10.00");
         c.nfe.Total.ISSQNtot.vPIS = D("0.17");
         c.nfe.Total.ISSQNtot.vCOFINS = D("0.76");
     },
     {}},
    {"383 csosn", NFCe, [](TCaso& c) { Imp(c).ICMS.CSOSN = csosn101; },
     {"383-Rejeição: NFC-e Item com CSOSN indevido [nItem: 1]"}},
    {"766 cst 10", NFCe, [](TCaso& c) { Imp(c).ICMS.CST = cst10; },
     {"766-Rejeição: NFC-e Item com CST indevido [nItem: 1]"}},
    {"725 cfop 6102", NFCe, [](TCaso& c) { Prod(c).CFOP = QStringLiteral("6102"); },
     {"725-Rejeição: NFC-e com CFOP inválido [nItem: 1]"}},
    {"725 cfop parcial 51", NFCe, [](TCaso& c) { Prod(c).CFOP = QStringLiteral("51"); },
     {"725-Rejeição: NFC-e com CFOP inválido [nItem: 1]"}},
    {"725 cfop vazio", NFCe, [](TCaso& c) { Prod(c).CFOP.clear(); },
     {"725-Rejeição: NFC-e com CFOP inválido [nItem: 1]"}},
    {"725 cfop pontuado", NFCe, [](TCaso& c) { Prod(c).CFOP = QStringLiteral("5.102"); }, {}},
    {"774 fora do total", NFCe, [](TCaso& c) { Prod(c).IndTot = itNaoSomaTotalNFe; },
     {"774-Rejeição: NFC-e com indicador de item não participante do total [nItem: 1]",
      "531-Rejeição: Total da BC ICMS difere do somatório dos itens",
      "532-Rejeição: Total do ICMS difere do somatório dos itens",
      "564-Rejeição: Total do Produto / Serviço difere do somatório dos itens",
      "610-Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF."}},
    {"736 chassi", NFCe, [](TCaso& c) { Prod(c).veicProd.chassi = QStringLiteral("9BW"); },
     {"736-Rejeição: NFC-e com grupo de Veículos novos [nItem: 1]"}},
    {"738 arma", NFCe, [](TCaso& c) { Prod(c).arma.New(); },
     {"738-Rejeição: NFC-e com grupo de Armamentos [nItem: 1]"}},
    {"348 recopi", NFCe, [](TCaso& c) { Prod(c).nRECOPI = QStringLiteral("1"); },
     {"348-Rejeição: NFC-e com grupo RECOPI [nItem: 1]"}},
    {"740 cst 51", NFCe, [](TCaso& c) { Imp(c).ICMS.CST = cst51; },
     {"766-Rejeição: NFC-e Item com CST indevido [nItem: 1]",
      "740-Rejeição: NFC-e com CST 51-Diferimento [nItem: 1]"}},
    {"741 partilha", NFCe, [](TCaso& c) { Imp(c).ICMS.CST = cstPart90; },
     {"741-Rejeição: NFC-e com Partilha de ICMS entre UF [nItem: 1]"}},
    {"742 enquadramento ipi sem valores", NFCe, [](TCaso& c) { Imp(c).IPI.cEnq = QStringLiteral("999"); },
     {"742-Rejeição: NFC-e com grupo do IPI [nItem: 1]"}},
    {"743 ii", NFCe, [](TCaso& c) { Imp(c).II.vIOF = D("0.01"); },
     {"743-Rejeição: NFC-e com grupo do II [nItem: 1]"}},
    {"743 cfop de importacao desliga 610", NFCe, [](TCaso& c) { Prod(c).CFOP = QStringLiteral("3102"); TotalNF(c, "99.00"); },
     {"725-Rejeição: NFC-e com CFOP inválido [nItem: 1]", "743-Rejeição: NFC-e com grupo do II [nItem: 1]"}},
    {"746 pis st", NFCe, [](TCaso& c) { Imp(c).PISST.qBCProd = D("1"); },
     {"746-Rejeição: NFC-e com grupo do PIS-ST [nItem: 1]"}},
    {"749 cofins st", NFCe, [](TCaso& c) { Imp(c).COFINSST.pCOFINS = D("1"); },
     {"749-Rejeição: NFC-e com grupo da COFINS-ST [nItem: 1]"}},
    {"528 diferenca de 0.01", NFCe, [](TCaso& c) { Imp(c).ICMS.vICMS = D("1.81"); Tot(c).vICMS = D("1.81"); }, {}},
    {"528 diferenca de 0.02", NFCe, [](TCaso& c) { Imp(c).ICMS.vICMS = D("1.82"); Tot(c).vICMS = D("1.82"); },
     {"528-Rejeição: Valor do ICMS difere do produto BC e Alíquota [nItem: 1]"}},
    {"528 aliquota com quatro casas", NFCe,
     [](TCaso& c) { Imp(c).ICMS.vBC = D("33.33"); Imp(c).ICMS.pICMS = D("17.5000"); Imp(c).ICMS.vICMS = D("5.83");
                    // The exact product is 33.33 x 17.5 % = 5.83275, and 5.83 is within the
                    // tolerance of 528. The totals follow the item so that 531 and 532 stay
                    // silent.
                    Tot(c).vBC = D("33.33"); Tot(c).vICMS = D("5.83"); }, {}},
    {"625 suframa", NFCe, [](TCaso& c) { Imp(c).ICMS.motDesICMS = mdiSuframa; },
     {"625-Rejeição: Inscrição SUFRAMA deve ser informada na venda com isenção para ZFM [nItem: 1]"}},
    {"530 issqn sem im", NFCe, [](TCaso& c) { Imp(c).ISSQN.vAliq = D("2"); },
     {"530-Rejeição: Operação com tributação de ISSQN sem informar a Inscrição Municipal [nItem: 1]"}},
    {"287 municipio issqn", NFCe, [](TCaso& c) { c.nfe.Emit.IM = QStringLiteral("1"); Imp(c).ISSQN.cMunFG = 3550309; },
     {"287-Rejeição: Código Município do FG - ISSQN: dígito inválido [nItem: 1]"}},
    {"gtin valido nas duas unidades", NFCe, [](TCaso& c) { Prod(c).cEAN = Prod(c).cEANTrib = kGTIN; }, {}},
    {"611 gtin", NFCe, [](TCaso& c) { Prod(c).cEAN = QStringLiteral("7891000315508"); Prod(c).cEANTrib = kGTIN; },
     {"611-Rejeição: GTIN (cEAN) inválido [nItem: 1]"}},
    {"882 prefixo", NFCe, [](TCaso& c) { Prod(c).cEAN = QStringLiteral("2000000000008"); Prod(c).cEANTrib = kGTIN; },
     {"882-Rejeição: GTIN (cEAN) com prefixo inválido [nItem: 1]"}},
    {"885 sem gtin tributavel", NFCe, [](TCaso& c) { Prod(c).cEAN = kGTIN; },
     {"885-Rejeição: GTIN informado, mas não informado o GTIN da unidade tributável [nItem: 1]"}},
    {"612 gtin tributavel", NFCe, [](TCaso& c) { Prod(c).cEAN = kGTIN; Prod(c).cEANTrib = QStringLiteral("7891000315508"); },
     {"612-Rejeição: GTIN da unidade tributável (cEANTrib) inválido [nItem: 1]"}},
    {"884 prefixo tributavel", NFCe, [](TCaso& c) { Prod(c).cEAN = kGTIN; Prod(c).cEANTrib = QStringLiteral("2000000000008"); },
     {"884-Rejeição: GTIN da unidade tributável (cEANTrib) com prefixo inválido [nItem: 1]"}},
    {"886 e 889 so gtin tributavel", NFCe, [](TCaso& c) { Prod(c).cEAN.clear(); Prod(c).cEANTrib = kGTIN; },
     {"886-Rejeição: GTIN da unidade tributável informado, mas não informado o GTIN [nItem: 1]",
      "889-Rejeição: Obrigatória a informação do GTIN para o produto [nItem: 1]"}},
    {"889 sem gtin", NFCe, [](TCaso& c) { Prod(c).cEAN.clear(); },
     {"889-Rejeição: Obrigatória a informação do GTIN para o produto [nItem: 1]"}},
    {"879 escala nao relevante", NFCe, [](TCaso& c) { Prod(c).indEscala = ieNaoRelevante; },
     {"879-Rejeição: Informado item Produzido em Escala NÃO Relevante e não informado CNPJ do Fabricante [nItem: 1]"}},
    {"489 cnpj fabricante", NFCe, [](TCaso& c) { Prod(c).CNPJFab = QStringLiteral("11222333000182"); },
     {"489-Rejeição: CNPJFab informado inválido (DV ou zeros) [nItem: 1]"}},
    {"glp 60 30 10", NFCe,
     [](TCaso& c) { TComb& g = Prod(c).comb; g.cProdANP = kGLP; g.pGLP = D("60"); g.pGNn = D("30"); g.pGNi = D("10");
                    // The three percentages add up to 100 and the unit is the one GLP requires.
                    // The next case keeps "UN" and adds up to 99.9999, which fails both
                    // conditions.
                    Prod(c).uTrib = QStringLiteral("kg"); }, {}},
    {"854 e 855 glp", NFCe,
     [](TCaso& c) { TComb& g = Prod(c).comb; g.cProdANP = kGLP; g.pGLP = D("60"); g.pGNn = D("30"); g.pGNi = D("9.9999"); },
     {"854-Rejeição: Unidade Tributável (tag:uTrib) incompatível com produto informado [nItem: 1]",
      "855-Rejeição: Somatório percentuais de GLP derivado do petróleo, GLGNn e GLGNi diferente de 100 [nItem: 1]"}},
    {"461 percentual glp em outro produto", NFCe, [](TCaso& c) { Prod(c).comb.pGNi = D("0.0001"); },
     {"461-Rejeição: Informado campos de percentual de GLP e/ou GLGNn e/ou GLGNi para produto diferente de GLP [nItem: 1]"}},
    {"877 e 870 por lote", NFCe,
     [](TCaso& c) {
         // The first lot was made tomorrow relative to the emission, so it fails 877. Its expiry
         // is later than its manufacture, which keeps 870 away from it.
         TRastroCollectionItem& a = Prod(c).rastro.New();
         a.dFab = kEmissao.addDays(1);
         a.dVal = kEmissao.addDays(60);
         // The second lot is the reverse: made ten days ago, which is fine, but expiring one day
         // before it was made. Both messages name item 1, because a lot has no number of its own
         // in the text.
         TRastroCollectionItem& b = Prod(c).rastro.New();
         b.dFab = kEmissao.addDays(-10);
         b.dVal = kEmissao.addDays(-11);
     },
     {"877-Rejeição: Data de fabricação maior que a data de processamento [nItem: 1]",
      "870-Rejeição: Data de validade incompatível com data de fabricação [nItem: 1]"}},
    {"873 medicamento sem rastro", NFCe, [](TCaso& c) { Prod(c).med.New().cProdANVISA = QStringLiteral("1234567890123"); },
     {"873-Rejeição: Operação com medicamentos e não informado os campos de rastreabilidade [nItem: 1]"}},
    {"873 medicamento com rastro", NFCe,
     [](TCaso& c) { Prod(c).med.New().cProdANVISA = QStringLiteral("1234567890123");
                    // The dates are plausible, made 30 days ago and valid for 300 more, so the lot
                    // passes its own rules and its mere presence is what removes 873.
                    TRastroCollectionItem& r = Prod(c).rastro.New(); r.dFab = kEmissao.addDays(-30); r.dVal = kEmissao.addDays(300); }, {}},

    // Totals.
    {"531 bc", NFCe, [](TCaso& c) { Tot(c).vBC = D("10.01"); }, {"531-Rejeição: Total da BC ICMS difere do somatório dos itens"}},
    {"531 dentro da tolerancia", NFCe, [](TCaso& c) { Tot(c).vBC = D("10.001"); }, {}},
    {"795 desonerado", NFCe, [](TCaso& c) { Tot(c).vICMSDeson = D("1"); },
     {"795-Rejeição: Total do ICMS desonerado difere do somatório dos itens"}},
    {"533 bc st", NFCe, [](TCaso& c) { Tot(c).vBCST = D("1"); }, {"533-Rejeição: Total da BC ICMS-ST difere do somatório dos itens"}},
    {"534 st", NFCe, [](TCaso& c) { Imp(c).ICMS.vICMSST = D("1"); TotalNF(c, "11.00"); },
     {"534-Rejeição: Total do ICMS-ST difere do somatório dos itens"}},
    {"535 frete", NFCe, [](TCaso& c) { Prod(c).vFrete = D("1"); TotalNF(c, "11.00"); },
     {"535-Rejeição: Total do Frete difere do somatório dos itens"}},
    {"536 seguro", NFCe, [](TCaso& c) { Tot(c).vSeg = D("1"); }, {"536-Rejeição: Total do Seguro difere do somatório dos itens"}},
    {"537 desconto", NFCe, [](TCaso& c) { Prod(c).vDesc = D("1"); TotalNF(c, "9.00"); },
     {"537-Rejeição: Total do Desconto difere do somatório dos itens"}},
    {"601 ii", NFCe, [](TCaso& c) { Tot(c).vII = D("1"); }, {"601-Rejeição: Total do II difere do somatório dos itens"}},
    {"538 ipi", NFCe, [](TCaso& c) { Tot(c).vIPI = D("1"); }, {"538-Rejeição: Total do IPI difere do somatório dos itens"}},
    {"602 pis", NFCe, [](TCaso& c) { Tot(c).vPIS = D("0.18"); },
     {"602-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS"}},
    {"603 cofins", NFCe, [](TCaso& c) { Tot(c).vCOFINS = D("0.75"); },
     {"603-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ICMS"}},
    {"604 outros", NFCe, [](TCaso& c) { Tot(c).vOutro = D("1"); }, {"604-Rejeição: Total do vOutro difere do somatório dos itens"}},
    {"608 pis issqn", NFCe, [](TCaso& c) { c.nfe.Total.ISSQNtot.vPIS = D("0.01"); },
     {"608-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ISSQN"}},
    {"609 cofins issqn", NFCe, [](TCaso& c) { c.nfe.Total.ISSQNtot.vCOFINS = D("0.01"); },
     {"609-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ISSQN"}},
    {"861 fcp", NFCe, [](TCaso& c) { Imp(c).ICMS.vFCP = D("0.20"); }, {"861-Rejeição: Total do FCP difere do somatório dos itens"}},
    {"862 859 863 nao valem na nfce", NFCe,
     [](TCaso& c) { Tot(c).vFCPST = D("1"); Tot(c).vFCPSTRet = D("1"); Tot(c).vIPIDevol = D("1"); }, {}},
    {"610 diferenca de 0.009", NFCe, [](TCaso& c) { TotalNF(c, "10.009"); }, {}},
    {"610 diferenca de 0.01", NFCe, [](TCaso& c) { TotalNF(c, "10.01"); },
     {"610-Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF."}},
    {"610 total sem abater o desonerado", NFCe,
     [](TCaso& c) { Imp(c).ICMS.vICMSDeson = D("1.00"); Tot(c).vICMSDeson = D("1.00"); }, {}},
    {"610 total abatendo o desonerado", NFCe,
     [](TCaso& c) { Imp(c).ICMS.vICMSDeson = D("1.00"); Tot(c).vICMSDeson = D("1.00"); TotalNF(c, "9.00"); }, {}},
    {"685 tributos aproximados", NFCe, [](TCaso& c) { Tot(c).vTotTrib = D("2.49"); },
     {"685-Rejeição: Total do Valor Aproximado dos Tributos difere do somatório dos itens"}},

    // Payments.
    {"767 versao 3.10", NFCe, [](TCaso& c) { c.nfe.infNFe.Versao = 3.10; c.nfe.pag[0].vPag = D("9.99"); },
     {"767-Rejeição: NFC-e com somatório dos pagamentos diferente do total da Nota Fiscal"}},
    {"899 e 904 sem pagamento", NFCe, [](TCaso& c) { c.nfe.pag[0].tPag = fpSemPagamento; },
     {"899-Rejeição: Informado incorretamente o campo meio de pagamento",
      "904-Rejeição: Informado indevidamente campo valor de pagamento"}},
    {"865 pago a menor", NFCe, [](TCaso& c) { c.nfe.pag[0].vPag = D("9.99"); },
     {"865-Rejeição: Total dos pagamentos menor que o total da nota"}},
    {"865 pago a menor com pagamento posterior", NFCe,
     [](TCaso& c) { c.nfe.pag[0].vPag = D("5.00"); c.nfe.pag.New().tPag = fpPagamentoPosterior; }, {}},
    {"866 pago a mais dentro da tolerancia", NFCe, [](TCaso& c) { c.nfe.pag[0].vPag = D("10.001"); }, {}},
    {"866 pago a mais sem troco", NFCe, [](TCaso& c) { c.nfe.pag[0].vPag = D("10.01"); },
     {"866-Rejeição: Ausência de troco quando o valor dos pagamentos informados for maior que o total da nota"}},
    {"866 e 869 com troco de 0.01", NFCe, [](TCaso& c) { c.nfe.pag[0].vPag = D("10.01"); c.nfe.pag.vTroco = D("0.01"); }, {}},
    {"869 troco errado", NFCe, [](TCaso& c) { c.nfe.pag[0].vPag = D("50.00"); c.nfe.pag.vTroco = D("40.01"); },
     {"869-Rejeição: Valor do troco incorreto"}},
    {"871 devolucao com dois pagamentos", NFCe,
     [](TCaso& c) { c.nfe.Ide.finNFe = fnDevolucao; c.nfe.pag.New().tPag = fpCartaoDebito; },
     {"715-Rejeição: Rejeição: NFC-e com finalidade inválida",
      "871-Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento",
      "871-Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento"}},
    {"904 pagamento posterior com valor", NFCe, [](TCaso& c) { c.nfe.pag[0].tPag = fpPagamentoPosterior; },
     {"904-Rejeição: Informado indevidamente campo valor de pagamento"}},

    // NF-e (model 55) rules.
    {"nfe aceita cfop interestadual e contribuinte", NFe55, [](TCaso& c) { Prod(c).CFOP = QStringLiteral("6102"); c.nfe.Dest.indIEDest = inContribuinte; }, {}},
    {"321 devolucao sem referencia", NFe55,
     [](TCaso& c) { c.nfe.Ide.finNFe = fnDevolucao; c.nfe.pag[0].tPag = fpSemPagamento; c.nfe.pag[0].vPag = TDecimal(); },
     {"321-Rejeição: NF-e devolução não possui NF referenciada"}},
    {"321 devolucao com documento referenciado no item", NFe55,
     [](TCaso& c) { c.nfe.Ide.finNFe = fnDevolucao; c.nfe.pag[0].tPag = fpSemPagamento; c.nfe.pag[0].vPag = TDecimal();
                    // NFref stays empty, so the key on the item is the only thing that removes
                    // 321. The payment is set to "no payment" with a zero amount because a return
                    // needs that under 871 and 904.
                    c.nfe.Det[0].DFeReferenciado.New().chaveAcesso = Chave(55).mid(3); }, {}},
    {"504 saida adiante", NFe55, [](TCaso& c) { c.nfe.Ide.dSaiEnt = c.agora.addDays(30).addSecs(1); },
     {"504-Rejeição: Data de Entrada/Saída posterior ao permitido"}},
    {"505 saida antiga", NFe55, [](TCaso& c) { c.nfe.Ide.dSaiEnt = c.agora.addDays(-30).addSecs(-1); },
     {"505-Rejeição: Data de Entrada/Saída anterior ao permitido",
      "506-Rejeição: Data de Saída menor que a Data de Emissão"}},
    {"506 saida antes da emissao", NFe55, [](TCaso& c) { c.nfe.Ide.dSaiEnt = kEmissao.addSecs(-1); },
     {"506-Rejeição: Data de Saída menor que a Data de Emissão"}},
    {"710 danfe nfce", NFe55, [](TCaso& c) { c.nfe.Ide.tpImp = tiMsgEletronica; },
     {"710-Rejeição: NF-e com formato de DANFE inválido"}},
    {"711 offline", NFe55, [](TCaso& c) { Offline(c); },
     {"711-Rejeição: NF-e com contingência off-line em operação não permitida"}},
    {"254 complementar sem referencia", NFe55, [](TCaso& c) { c.nfe.Ide.finNFe = fnComplementar; },
     {"254-Rejeição: NF-e complementar não possui NF referenciada"}},
    {"255 complementar com duas referencias", NFe55,
     [](TCaso& c) { c.nfe.Ide.finNFe = fnComplementar; c.nfe.Ide.NFref.New(); c.nfe.Ide.NFref.New(); },
     {"255-Rejeição: NF-e complementar possui mais de uma NF referenciada"}},
    {"269 complementar de outro emitente", NFe55,
     [](TCaso& c) { c.nfe.Ide.finNFe = fnComplementar; c.nfe.Ide.NFref.New().RefNFP.CNPJCPF = kCPF; },
     {"269-Rejeição: CNPJ Emitente da NF Complementar difere do CNPJ da NF Referenciada"}},
    {"678 complementar de outra uf", NFe55,
     [](TCaso& c) { c.nfe.Ide.finNFe = fnComplementar; TRefNF& r = c.nfe.Ide.NFref.New().RefNF;
                    // The issuer's own CNPJ keeps 269 quiet. A number above zero switches the
                    // state comparison on, and 41 differs from the issuer's 35.
                    r.CNPJ = kCNPJ; r.nNF = 1; r.cUF = 41; },
     {"678-Rejeição: NF referenciada com UF diferente da NF-e complementar"}},
    {"794 entrega a domicilio", NFe55, [](TCaso& c) { c.nfe.Ide.indPres = pcEntregaDomicilio; },
     {"794-Rejeição: NF-e com indicativo de NFC-e com entrega a domicílio"}},
    {"237 cpf destinatario", NFe55, [](TCaso& c) { c.nfe.Dest.CNPJCPF = QStringLiteral("111.444.777-34"); },
     {"237-Rejeição: CPF do destinatário inválido"}},
    {"721 interestadual sem documento", NFe55,
     [](TCaso& c) { c.nfe.Ide.idDest = doInterestadual; c.nfe.Dest.CNPJCPF = QStringLiteral(" "); c.nfe.Dest.EnderDest.UF = QStringLiteral("RJ"); c.nfe.Dest.EnderDest.cMun = 3304557; },
     {"721-Rejeição: Operação interestadual deve informar CNPJ ou CPF"}},
    {"723 estrangeiro nao consumidor final", NFe55,
     [](TCaso& c) { c.nfe.Dest.idEstrangeiro = QStringLiteral("X1"); c.nfe.Ide.indFinal = cfNao; },
     {"723-Rejeição: Operação interna com idEstrangeiro informado deve ser para consumidor final"}},
    {"724 sem nome", NFe55, [](TCaso& c) { c.nfe.Dest.xNome = QStringLiteral(" "); },
     {"724-Rejeição: NF-e sem o nome do destinatário"}},
    {"726 sem endereco", NFe55, [](TCaso& c) { c.nfe.Dest.EnderDest.xLgr.clear(); },
     {"726-Rejeição: NF-e sem a informação de endereço do destinatário"}},
    {"509 exterior com municipio", NFe55, [](TCaso& c) { c.nfe.Dest.EnderDest.UF = QStringLiteral("ex"); c.nfe.Ide.idDest = doExterior; },
     {"509-Rejeição: Informado código de município diferente de \"9999999\" para operação com o exterior"}},
    {"727 exterior sem EX", NFe55, [](TCaso& c) { c.nfe.Ide.idDest = doExterior; },
     {"727-Rejeição: Operação com Exterior e UF diferente de EX"}},
    {"771 interestadual com EX", NFe55,
     [](TCaso& c) { c.nfe.Ide.idDest = doInterestadual; c.nfe.Dest.EnderDest.UF = QStringLiteral("EX"); c.nfe.Dest.EnderDest.cMun = 9999999; },
     {"771-Rejeição: Operação Interestadual e UF de destino com EX"}},
    {"773 interna para outra uf nao presencial", NFe55,
     [](TCaso& c) { c.nfe.Dest.EnderDest.UF = QStringLiteral("RJ"); c.nfe.Ide.indPres = pcInternet; },
     {"773-Rejeição: Operação Interna e UF de destino difere da UF do emitente - não presencial"}},
    {"790 exterior contribuinte", NFe55,
     [](TCaso& c) { c.nfe.Ide.idDest = doExterior; c.nfe.Dest.EnderDest.UF = QStringLiteral("EX");
                    // UF "EX" and city 9999999 satisfy 727 and 509, leaving only the indicator. It
                    // uses inIsento to show that an exempt recipient is refused as well, not just
                    // a contributor.
                    c.nfe.Dest.EnderDest.cMun = 9999999; c.nfe.Dest.indIEDest = inIsento; },
     {"790-Rejeição: Operação com Exterior para destinatário Contribuinte de ICMS"}},
    {"768 versao 3.10 com pagamento e nada depois de 769", NFe55,
     [](TCaso& c) { c.nfe.infNFe.Versao = 3.10; c.nfe.Ide.indPres = pcPresencialForaEstabelecimento; },
     {"768-Rejeição: NF-e não deve possuir o grupo de Formas de Pagamento"}},
    {"769 sem pagamento", NFe55, [](TCaso& c) { c.nfe.pag.Clear(); },
     {"769-Rejeição: NF-e deve possuir o grupo de Formas de Pagamento"}},
    {"864 fora do estabelecimento", NFe55, [](TCaso& c) { c.nfe.Ide.indPres = pcPresencialForaEstabelecimento; },
     {"864-Rejeição: NF-e com indicativo de Operação presencial, fora do estabelecimento e não informada NF referenciada"}},
    {"868 interestadual com reboque", NFe55,
     [](TCaso& c) { c.nfe.Ide.idDest = doInterestadual; c.nfe.Dest.EnderDest.UF = QStringLiteral("RJ");
                    // The recipient's UF and city move together so that the address agrees with an
                    // interstate operation. The trailer is an empty entry, and its presence alone
                    // is enough for 868.
                    c.nfe.Dest.EnderDest.cMun = 3304557; c.nfe.Transp.Reboque.New(); },
     {"868-Rejeição: Grupos Veiculo Transporte e Reboque não devem ser informados"}},
    {"fatura valida", NFe55, Fatura, {}},
    {"895 desconto maior que o original", NFe55,
     [](TCaso& c) { Fatura(c); c.nfe.Cobr.Fat.vDesc = D("10.01"); c.nfe.Cobr.Fat.vLiq = D("-0.01"); },
     {"895-Rejeição: Valor do Desconto da Fatura maior que Valor Original da Fatura"}},
    {"902 liquido", NFe55, [](TCaso& c) { Fatura(c); c.nfe.Cobr.Fat.vLiq = D("9.99"); c.nfe.Cobr.Dup[0].vDup = D("9.99"); },
     {"902-Rejeição: Valor Liquido da Fatura difere do Valor Original menos o Valor do Desconto",
      "851-Rejeição: Soma do valor das parcelas difere do Valor Líquido da Fatura"}},
    {"857 894 867 por parcela", NFe55,
     [](TCaso& c) {
         // Fatura supplies the first instalment: number 001, 10.00, due in 30 days.
         Fatura(c);
         // Lowered to 4.00 so that 4.00 + 3.00 + 3.00 gives the net of 10.00. Otherwise the sum
         // would exceed it, and the case is meant to be about numbers and dates.
         c.nfe.Cobr.Dup[0].vDup = D("4.00");
         // The second instalment has no number, which gives 857, and falls due at +20 days, before
         // the first one at +30, which gives 867. It is still after the emission, so 894 does not
         // apply.
         TDupCollectionItem& d = c.nfe.Cobr.Dup.New();
         d.dVenc = kEmissao.addDays(20);
         d.vDup = D("3.00");
         // The third has a number but falls due the day before the emission: 894 for the emission
         // day and 867 for the previous instalment. The expected list shows that the rules run
         // instalment by instalment and not rule by rule.
         TDupCollectionItem& e = c.nfe.Cobr.Dup.New();
         e.nDup = QStringLiteral("003");
         e.dVenc = QDateTime(kEmissao.date().addDays(-1), QTime(0, 0), Qt::UTC);
         e.vDup = D("3.00");
     },
     {"857-Rejeição: Número da parcela inválido ou não informado",
      "867-Rejeição: Data de vencimento da parcela não informada ou menor que a Data de vencimento da parcela anterior",
      "894-Rejeição: Data de vencimento da parcela não informada ou menor que Data de Emissão",
      "867-Rejeição: Data de vencimento da parcela não informada ou menor que a Data de vencimento da parcela anterior"}},
    {"894 vencimento no dia da emissao", NFe55,
     [](TCaso& c) { Fatura(c); c.nfe.Cobr.Dup[0].dVenc = QDateTime(kEmissao.date(), QTime(0, 0), Qt::UTC); }, {}},
    {"851 parcelas abaixo do liquido", NFe55, [](TCaso& c) { Fatura(c); c.nfe.Cobr.Dup[0].vDup = D("9.99"); },
     {"851-Rejeição: Soma do valor das parcelas difere do Valor Líquido da Fatura"}},
    {"862 859 863 na nfe", NFe55,
     [](TCaso& c) { Tot(c).vFCPST = D("1"); Tot(c).vFCPSTRet = D("1"); Tot(c).vIPIDevol = D("1"); },
     {"862-Rejeição: Total do FCP ST difere do somatório dos itens",
      "859-Rejeição: Total do FCP retido anteriormente por Substituição Tributária difere do somatório dos itens",
      "863-Rejeição: Total do IPI devolvido difere do somatório dos itens"}},
    {"772 interestadual para a propria uf", NFe55,
     [](TCaso& c) { c.nfe.Ide.idDest = doInterestadual; c.nfe.Entrega.UF = QStringLiteral("sp"); },
     {"772-Rejeição: Operação Interestadual e UF de destino igual à UF do emitente"}},
    {"772 desligado pela uf de consumo do combustivel", NFe55,
     [](TCaso& c) { c.nfe.Ide.idDest = doInterestadual; c.nfe.Entrega.UF = QStringLiteral("SP");
                    // Delivery is in the issuer's own state, which would give 772. For fuel, the
                    // state of consumption decides instead, and RJ makes the operation interstate.
                    Prod(c).comb.UFcons = QStringLiteral("RJ"); }, {}},
    {"faturamento direto tira o st do total", NFe55,
     [](TCaso& c) { Prod(c).veicProd.tpOP = toFaturamentoDireto; Imp(c).ICMS.vICMSST = D("1.00"); Tot(c).vST = D("1.00"); }, {}},
    {"sem faturamento direto o st compoe o total", NFe55,
     [](TCaso& c) { Imp(c).ICMS.vICMSST = D("1.00"); Tot(c).vST = D("1.00"); },
     {"610-Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF."}},
};
// clang-format on

TEST(NFeValidarRegras, CadaRegraComSeuTextoExato) {
    // The whole table runs even after a failure, since the EXPECT macros do not stop the test, so
    // one run shows every case affected by a change.
    for (const TLinha& linha : kCasos) {
        // Adds the case name to any failure message in this pass; all rows share the same two
        // assertions and would otherwise look alike.
        SCOPED_TRACE(linha.nome);
        TCaso caso;
        // The document is built anew for each row, so no change made by one case can reach the
        // next.
        caso.nfe = linha.base == NFCe ? NFCeValida() : NFeValida();
        linha.mudar(caso);
        bool aprovada = false;
        const QString erros = Executar(caso, aprovada);
        // The complete text is compared, so an extra rule, a different order or one changed letter
        // fails the case. Converting to std::string lets the test library print both sides.
        EXPECT_EQ(erros.toStdString(), TextoEsperado(linha.esperado).toStdString());
        // The returned flag must tell the same story as the text: approved exactly when there is
        // nothing to report.
        EXPECT_EQ(aprovada, linha.esperado.empty());
    }
}

// Runs one validator twice over the same document. Errors from the first run must not survive into
// the second, and the second must see what was changed in the document meanwhile.
TEST(NFeValidarRegras, ReexecucaoComecaDoZero) {
    TNFe nfe = NFCeValida();
    nfe.Ide.dSaiEnt = kEmissao;
    // The validator keeps working on this nfe rather than on a copy: the field cleared below
    // changes the second result. The document must therefore outlive the validator.
    TNFeValidarRegras regras(nfe);
    regras.Ambiente = taHomologacao;
    regras.tpEmis = 1;
    regras.CodigoUF = 35;
    // Eleven minutes after the emission gives 704, and the exit date set above gives 705, so the
    // first run leaves two texts to be cleared.
    EXPECT_FALSE(regras.Validar(kEmissao.addSecs(11 * 60)));
    EXPECT_EQ(regras.Erros().toStdString(), "Erro(s) nas Regras de negócios da NF-e: 123\r\n"
                                            "704-Rejeição: NFC-e com Data-Hora de emissão atrasada\r\n"
                                            "705-Rejeição: NFC-e com data de entrada/saída\r\n");
    // A null date removes the cause of 705, while the new clock below removes 704.
    nfe.Ide.dSaiEnt = QDateTime();
    // The clock equals the emission instant, which is neither ahead of it nor late.
    EXPECT_TRUE(regras.Validar(kEmissao));
    EXPECT_TRUE(regras.Erros().isEmpty());
}

// The current time is the state's, whatever zone the computer runs in.
TEST(NFeValidarRegras, HoraAtualDaUFSemDependerDoFusoDoProcesso) {
    // The process environment is shared with the other tests, so the previous value is kept and
    // put back at the end.
    const QByteArray tzAnterior = qgetenv("TZ");
    // Tokyo is twelve hours ahead of São Paulo, so a validator that used the computer's own clock
    // would be far outside the ten-minute limit.
    qputenv("TZ", "Asia/Tokyo");
    // The C library reads TZ when told to; without this call the new value might not reach the
    // local time functions.
    tzset();

    TNFe nfe = NFCeValida();
    const QDateTime agoraSP = DataHoraAtualUF({tzPCN, {}}, QStringLiteral("SP"));
    // Carries the state's date and time under Qt::UTC, the form in which these tests write a wall
    // clock of the state, as in kEmissao. It is not meant as that instant in UTC.
    nfe.Ide.dEmi = QDateTime(agoraSP.date(), agoraSP.time(), Qt::UTC);
    TNFeValidarRegras regras(nfe);
    regras.Ambiente = taHomologacao;
    regras.tpEmis = 1;
    regras.CodigoUF = 35;
    regras.UF = QStringLiteral("SP");
    // Without an argument the validator takes the current time itself, which is the part under
    // test. The other tests in this file mostly pass the clock in.
    const bool aprovada = regras.Validar();
    // Copied before the second run, which replaces the validator's errors; the failure message
    // below needs the first text.
    const QString erros = regras.Erros();

    // A fixed offset three hours ahead puts the same sale in the past.
    regras.TimeZoneConf = {tzManual, QStringLiteral("+00:00")};
    // The document has not changed, only the configured zone. The state's clock now reads three
    // hours later than the emission, far beyond the ten minutes of rule 704.
    const bool aprovadaMaisTarde = regras.Validar();

    // isNull tells a variable that did not exist from one that was empty: the first must be
    // removed again, the second set back to empty. This happens before the assertions, so the
    // process zone is already restored when they run.
    if (tzAnterior.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", tzAnterior);
    // The restored value needs the same refresh as the changed one.
    tzset();

    EXPECT_TRUE(aprovada) << erros.toStdString();
    EXPECT_FALSE(aprovadaMaisTarde);
    EXPECT_TRUE(regras.Erros().contains(QStringLiteral("704-Rejeição: NFC-e com Data-Hora de emissão atrasada")));
}

// The time rules compare instants: a document written with any offset (a
// state's own, UTC, or a computer's zone that leaked into it) is as late or as
// early as its instant, on a computer in any zone. The same instants in the
// computer's local time (how a database column comes back) count the same.
TEST(NFeValidarRegras, RegrasDeHorarioComparamInstantes) {
    // One distance from the current time and the rule it should trigger. Negative seconds lie in
    // the past, and a null esperado means approval.
    struct TDesvio {
        const char* nome;
        qint64 segundos; // emission (or contingency start) relative to now
        bool offline;
        const char* esperado;
    };
    // The values stand on both sides of each limit: 9 and 11 minutes around the ten of 704, and 4
    // and 6 around the five of 703. Two hours offline shows that 704 does not reach contingency.
    const TDesvio desvios[] = {
        {"assinada ha 20 s", -20, false, nullptr},
        {"emitida ha 9 min", -9 * 60, false, nullptr},
        {"emitida ha 11 min", -11 * 60, false, "704-Rejeição: NFC-e com Data-Hora de emissão atrasada"},
        {"emitida daqui a 4 min", 4 * 60, false, nullptr},
        {"emitida daqui a 6 min", 6 * 60, false,
         "703-Rejeição: Data-Hora de Emissão posterior ao horário de recebimento"},
        {"offline de 2 h", -2 * 3600, true, nullptr},
        {"contingencia daqui a 1 min", 60, true,
         "558-Rejeição: Data de entrada em contingência posterior a data de recebimento"},
    };
    // How the instant is written: the offsets -05:00 ... +09:00 (+00:00 marked
    // as a zone, as the reader gives it), or the computer's local time.
    const std::vector<std::pair<const char*, std::function<QDateTime(const QDateTime&)>>> escritas = {
        {"-05:00", [](const QDateTime& i) { return i.toOffsetFromUtc(-5 * 3600); }},
        {"-04:00", [](const QDateTime& i) { return i.toOffsetFromUtc(-4 * 3600); }},
        {"-03:00", [](const QDateTime& i) { return i.toOffsetFromUtc(-3 * 3600); }},
        {"+00:00", [](const QDateTime& i) { return i.toTimeZone(QTimeZone::utc()); }},
        {"+09:00", [](const QDateTime& i) { return i.toOffsetFromUtc(9 * 3600); }},
        {"hora local", [](const QDateTime& i) { return i.toLocalTime(); }},
    };
    // With seven distances and six ways of writing them, each zone runs 42 documents, and the
    // outcome may depend on the distance alone.
    for (const char* zona : Kestro::Teste::ZonasDoComputador) {
        // Stays in scope for one pass of the loop, because the local-time writing below calls
        // toLocalTime and must be produced in this zone.
        const Kestro::Teste::TFusoDoProcesso fuso(zona);
        for (const TDesvio& d : desvios) {
            for (const auto& [nomeEscrita, escrever] : escritas) {
                // A failure is located by three things, the computer's zone, the distance and the
                // way the instant was written, so the trace joins them.
                SCOPED_TRACE(std::string(zona) + ", " + d.nome + ", " + nomeEscrita);
                // Read just before the document is built, because Validar() below reads the clock
                // again. The distances keep a minute from the 703 and 704 limits, so the time
                // spent between the two readings does not change the result.
                const QDateTime agora = QDateTime::currentDateTimeUtc();
                // Only the offset the value carries changes, never the instant. The +00:00 form
                // goes through toTimeZone and not toUTC, because a plain Qt::UTC value stands for
                // the state's wall clock in these tests.
                const QDateTime escrito = escrever(agora.addSecs(d.segundos));
                TNFe nfe = NFCeValida();
                nfe.Ide.dEmi = escrito;
                // Emission and start of contingency share the same instant, as in a sale made when
                // the connection fell.
                if (d.offline) {
                    nfe.Ide.tpEmis = teOffLine;
                    nfe.Ide.xJust = QStringLiteral("SEM COMUNICACAO COM A SEFAZ");
                    nfe.Ide.dhCont = escrito;
                    // For a contingency that starts in the future the emission goes back to the
                    // present, so the start is the only date ahead and 558 is the only text
                    // expected.
                    if (d.segundos > 0)
                        nfe.Ide.dEmi = escrever(agora);
                }
                TNFeValidarRegras regras(nfe);
                regras.Ambiente = taHomologacao;
                // Must match the document's emission type, or the mismatch would add a text of its
                // own.
                regras.tpEmis = d.offline ? 9 : 1;
                regras.CodigoUF = 35;
                regras.UF = QStringLiteral("SP");
                const bool aprovada = regras.Validar();
                // The full text is compared, with an empty string for approval, so a second time
                // rule firing by mistake is noticed as well.
                EXPECT_EQ(regras.Erros().toStdString(),
                          TextoEsperado(d.esperado ? std::vector<const char*>{d.esperado} : std::vector<const char*>{})
                              .toStdString());
                EXPECT_EQ(aprovada, d.esperado == nullptr);
            }
        }
    }
}

// The QR code of an NFC-e against the terminal's CSC and the addresses of the
// issuer's state, as the authority checks it.
TEST(NFeValidarRegras, QRCodeContraOCSCEOsEnderecosDaUF) {
    // The address before the "?" as configured for the state. The codes below are built on it, and
    // the cases that replace it or change its case test rule 395.
    const QString base = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode");
    const QString consulta = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/consulta");
    const QString csc = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    // The key without its "NFe" prefix, the form the QR code carries.
    const QString chave = Chave(65).mid(3);
    // Builds an online version 2 code the way an issuer does. The key and the secret are
    // parameters so that a case can use another key with a correct hash, or the right key with a
    // hash made from another CSC.
    const auto versao2 = [&](const QString& chaveQR, const QString& segredo) {
        // Key, version 2, environment 2 and CSC id 1. With the hash appended that makes five
        // fields, the online count that the validator accepts.
        const QString texto = chaveQR + QStringLiteral("|2|2|1");
        return base + QStringLiteral("?p=") + texto + u'|' +
               QString::fromLatin1(
                   QCryptographicHash::hash((texto + segredo).toUtf8(), QCryptographicHash::Sha1).toHex().toUpper());
    };
    // Differs from the document's key in one character. Choosing 8 when the character is already 9
    // guarantees the difference. The check digit is not recomputed, which does not matter because
    // rule 397 only compares the two texts.
    QString outraChave = chave;
    outraChave[30] = outraChave[30] == u'9' ? u'8' : u'9';
    // Local to this test, where it hides the TCaso of the table above. Codigos holds just the rule
    // numbers, in the order the validator reports them.
    struct TCaso {
        const char* Nome;
        QString QRCode, UrlChave, CSC;
        QStringList Codigos;
    };
    // Each code breaks one thing. The one with another key is hashed over that key, so its hash is
    // right and only 397 fires. Three fields in version 2 fail 464 by their count, while the same
    // count in version 3 is accepted. The hash is written in upper case and still matches, since
    // the comparison ignores case.
    const QList<TCaso> casos = {
        {"valido", versao2(chave, csc), consulta, csc, {}},
        {"letras do endereco em outra caixa",
         versao2(chave, csc).replace(QStringLiteral("https://www"), QStringLiteral("HTTPS://WWW")),
         consulta.toUpper(),
         csc,
         {}},
        {"outro endereco",
         versao2(chave, csc).replace(base, QStringLiteral("http://homologacao.sefaz.mt.gov.br/nfce/consultanfce")),
         consulta,
         csc,
         {QStringLiteral("395")}},
        {"outra chave", versao2(outraChave, csc), consulta, csc, {QStringLiteral("397")}},
        {"hash de outro CSC", versao2(chave, QStringLiteral("X") + csc.mid(1)), consulta, csc, {QStringLiteral("464")}},
        {"sem CSC no terminal o hash nao e conferido", versao2(chave, QStringLiteral("X")), consulta, QString(), {}},
        {"campos de menos",
         base + QStringLiteral("?p=") + chave + QStringLiteral("|2|2"),
         consulta,
         csc,
         {QStringLiteral("464")}},
        {"consulta de outra UF",
         versao2(chave, csc),
         QStringLiteral("www.sefaz.mt.gov.br/nfce/consulta"),
         csc,
         {QStringLiteral("878")}},
        {"versao 3 sem hash", base + QStringLiteral("?p=") + chave + QStringLiteral("|3|2"), consulta, csc, {}},
        {"versao 1 de outra chave",
         base + QStringLiteral("?chNFe=") + outraChave + QStringLiteral("&nVersao=100&tpAmb=2"),
         QString(),
         csc,
         {QStringLiteral("397")}},
        {"sem QR-Code", QString(), QString(), csc, {}},
    };
    // Document and validator are new in each pass, so the CSC and the addresses of one case do not
    // reach another.
    for (const TCaso& c : casos) {
        TNFe nfe = NFCeValida();
        nfe.infNFeSupl.qrCode = c.QRCode;
        nfe.infNFeSupl.urlChave = c.UrlChave;
        TNFeValidarRegras regras(nfe);
        regras.Ambiente = taHomologacao;
        regras.tpEmis = 1;
        regras.CodigoUF = 35;
        // Empty in the case that simulates a terminal without a CSC; the wrong hash then goes
        // unreported.
        regras.CSC = c.CSC;
        // Version 1 has no entry, so rule 395 does not judge the address of the version 1 case,
        // and only its key is at fault.
        regras.URLQRCode = {{2, base}, {3, base}};
        regras.URLConsulta = consulta;
        (void)regras.Validar(kEmissao);
        QStringList codigos;
        // The first line is the heading, which mid(1) drops. An approved document gives an empty
        // text, hence no lines and an empty list, which is what the valid cases expect.
        for (const QString& linha : regras.Erros().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).mid(1))
            codigos << linha.section(u'-', 0, 0);
        // On a failure the complete text is printed, because the list of numbers alone does not
        // show what the validator said.
        EXPECT_EQ(codigos, c.Codigos) << c.Nome << ": " << regras.Erros().toStdString();
    }
    // The texts, as the authority words them.
    TNFe nfe = NFCeValida();
    // Address, key and hash are all wrong at once, and so is the consultation address below. There
    // are still five fields, so 464 comes from the hash itself and not from the count. The offline
    // comparisons stay out, as they need eight.
    nfe.infNFeSupl.qrCode = QStringLiteral("https://outra.uf/qr?p=") + outraChave + QStringLiteral("|2|2|1|00");
    nfe.infNFeSupl.urlChave = QStringLiteral("outra.uf/consulta");
    TNFeValidarRegras regras(nfe);
    regras.Ambiente = taHomologacao;
    regras.tpEmis = 1;
    regras.CodigoUF = 35;
    regras.CSC = csc;
    // Only the version this code uses is needed. Without an entry for version 2 the first expected
    // text would disappear.
    regras.URLQRCode = {{2, base}};
    regras.URLConsulta = consulta;
    // The clock is the emission instant, so no time rule mixes with the QR code texts.
    EXPECT_FALSE(regras.Validar(kEmissao));
    // Four independent rules speak in a set order: address, key, hash and consultation address. A
    // wrong key does not stop the hash from being checked.
    EXPECT_EQ(regras.Erros().toStdString(),
              "Erro(s) nas Regras de negócios da NF-e: 123\r\n"
              "395-Rejeição: Endereço do site da UF da Consulta via QR-Code diverge do previsto\r\n"
              "397-Rejeição: Parâmetro do QR-Code divergente da Nota Fiscal (chAcesso)\r\n"
              "464-Rejeição: Código de Hash no QR-Code difere do calculado\r\n"
              "878-Rejeição: Endereço do site da UF da Consulta por chave de acesso diverge do previsto\r\n");
}

} // namespace
