// The taxation review and the CRT regularisation over the real NF-e
// component: documents signed with the test certificate, corrected,
// re-signed and checked by schema, local rules, signature and the
// comparison guards.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "foundation/core/Excecao.h"
#include "nfce/corrections/RegularizacaoCRTNFCe.h"
#include "nfce/corrections/RevisaoTributariaNFCe.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/database/BancoTeste.h"
#include "testsupport/database/EsquemaTeste.h"
#include "testsupport/fiscal/ComponenteNFCeTeste.h"
#include "testsupport/sefaz_simulator/PedidosSefaz.h"

namespace Kestro::PDV::Fiscal::Correcoes {
namespace {

using Kestro::Teste::MensagemDaFalha;
using NFe::TDecimal;

// Builds notes in the component, signs them, runs the corrections on the stored XML and reads the
// resulting fields or the refusal message. One component serves both the building and the
// corrections, so tests also check that its note list and emission mode come back as they were.
// Corrections that need review work in two steps: a proposal is examined first, then rebuilt
// during preparation and compared with the reviewed one. The proposal, diagnosis and CST tests
// need no component, and the closing suite checks a note against coupon rows in a database.
TDecimal D(const char* s) { return TDecimal::Parse(QString::fromLatin1(s)); }
// The parse result is dereferenced without a test, so callers must pass a well-formed amount.
Currency Moeda(const char* s) { return *Currency::FromString(QString::fromLatin1(s)); }

// Simples Nacional item without own ICMS (CSOSN 102 or 500).
void SimplesNacional(NFe::TDetCollectionItem& item, NFe::TCSOSNIcms csosn, const char* cfop) {
    item.Prod.CFOP = QString::fromLatin1(cfop);
    NFe::TICMS& icms = item.Imposto.ICMS;
    // CST and CSOSN are alternative codes for the same tax group, so the one left from the normal
    // regime is emptied before the other is set.
    icms.CST = NFe::cstVazio;
    icms.CSOSN = csosn;
    // With these at zero the item adds nothing to the ICMS totals, which is why callers run
    // Totalizar() afterwards.
    icms.vBC = icms.pICMS = icms.vICMS = {};
}

// 13 kg of LPG at 7.00 sold as Simples Nacional CSOSN 500.
void ItemGLP(NFe::TNFe& nfe, const char* pGLP = "100") {
    NFe::TDetCollectionItem& item = nfe.Det.New();
    NFe::TProd& p = item.Prod;
    // The first item serves as the template, so the note must already have one; whatever is not
    // overwritten below keeps that item's value.
    p = nfe.Det[0].Prod;
    // Count() already includes the new item, so in a note that had one item this gives 2.
    p.nItem = nfe.Det.Count();
    p.cProd = QStringLiteral("3003");
    p.xProd = QStringLiteral("GLP P13");
    p.NCM = QStringLiteral("27111910");
    p.uCom = p.uTrib = QStringLiteral("KG");
    p.qCom = p.qTrib = D("13");
    p.vUnCom = p.vUnTrib = D("7.00");
    // Nothing multiplies this here: 13 x 7.00 has to be kept in step by hand. With the 10.00 of
    // the first item the note comes to 101.00, the total the CRT tests pass.
    p.vProd = D("91.00");
    p.comb.cProdANP = 210203001;
    p.comb.descANP = QStringLiteral("GLP");
    p.comb.pGLP = D(pGLP);
    p.comb.UFcons = QStringLiteral("SP");
    item.Imposto = nfe.Det[0].Imposto;
    SimplesNacional(item, NFe::csosn500, "5656");
}

// Rebuilds the totals from the items, so it must run after the last change to them and before
// signing. Only product values enter vNF, and the first payment is set to the same amount, so the
// note needs at least one payment. For items of 10.00 and 91.00 both become 101.00.
void Totalizar(NFe::TNFe& nfe) {
    NFe::TICMSTot& t = nfe.Total.ICMSTot;
    t.vBC = t.vICMS = t.vProd = {};
    for (const auto& item : nfe.Det) {
        t.vBC += item.Imposto.ICMS.vBC;
        t.vICMS += item.Imposto.ICMS.vICMS;
        t.vProd += item.Prod.vProd;
    }
    t.vNF = t.vProd;
    nfe.pag[0].vPag = t.vNF;
}

class RevisaoTributariaNFCe : public ::testing::Test {
protected:
    void SetUp() override {
        Kestro::Teste::ConfigurarComponenteNFCeTeste(FComponente, QStringLiteral("https://127.0.0.1:9/ws/"), 1000,
                                                     NFe::tzPCN);
    }

    // A signed NFC-e of the test company as the rejected document's prepared XML.
    TDocumentoFiscal Documento(int cstat, const std::function<void(NFe::TNFe&)>& ajustar, int tpEmis = 1,
                               const QDateTime& emissao = {}) {
        Kestro::Teste::TNFCeSimulada s;
        // Incremented before use, so the first note of a test is 301 and further notes in that
        // test get different numbers, and with them different keys. GoogleTest creates a new
        // fixture for each test, which restarts the count.
        s.Numero = ++FNumero;
        s.TpEmis = tpEmis;
        s.Emissao = emissao;
        TNotasFiscais& notas = FComponente.NotasFiscais();
        notas.Clear();
        NotaFiscal& nota = notas.Add();
        Kestro::Teste::PreencherNFCe(nota.NFe(), s);
        nota.NFe().Emit.IE = QStringLiteral("110042490114"); // a valid SP registration
        // The adjustment comes before signing, so even a deliberately wrong total is covered by a
        // matching signature and the correction gets past the signature check.
        ajustar(nota.NFe());
        // The component's mode has to match the note's tpEmis while it signs; it goes back to
        // normal below so the next caller does not inherit offline mode.
        FComponente.Configuracoes().Geral().FormaEmissao = tpEmis == 9 ? NFe::teOffLine : NFe::teNormal;
        nota.Assinar();
        TDocumentoFiscal d;
        d.Estado = QStringLiteral("REJEITADO");
        d.CStat = cstat;
        d.CNPJ = QString::fromLatin1(Kestro::Teste::kCnpjTeste);
        d.Ambiente = 2;
        d.TipoEmissao = tpEmis;
        // nota refers to an element of the component's list, so the key and the signed XML are
        // copied out before the list is cleared.
        d.Chave = nota.NumID();
        d.XMLPreparado = nota.XMLAssinado();
        d.DadosMontagem = QStringLiteral("{}");
        notas.Clear();
        FComponente.Configuracoes().Geral().FormaEmissao = NFe::teNormal;
        return d;
    }

    TKacNFe FComponente;
    int FNumero = 300;
};

// Returns the text of each element with this exact name, in document order, and an empty list when
// there is none. Tags with attributes do not match. A name used both in an item and in the totals,
// such as vICMS, gives the item's value first and the total's after it.
QStringList Valores(const QString& xml, const QString& campo) {
    QStringList r;
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(campo));
    for (auto it = re.globalMatch(xml); it.hasNext();)
        r << it.next().captured(1);
    return r;
}

TEST(PropostaRevisaoFiscal, QuandoUmaPropostaPodeSerAplicada) {
    const auto item = [](const char* cfop, const char* csosn, int venda) {
        TItemRevisaoCFOP i;
        i.Numero = 1;
        i.CFOPOriginal = QString::fromLatin1(cfop);
        i.CSOSNOriginal = QString::fromLatin1(csosn);
        i.CFOPVenda = venda;
        return i;
    };
    const auto cfop = [](QList<TItemRevisaoCFOP> itens, bool regime = true, bool correspondem = true) {
        TRevisaoCFOPLegado r;
        r.Itens = std::move(itens);
        r.RegimeCompativel = regime;
        r.ItensCorrespondem = correspondem;
        return r;
    };
    // Leaves Itens empty, so the classification fields alone decide these cases; an empty list
    // without them is the refused "sem itens" case.
    const auto classificacao = [](const char* campo, const char* original, const char* proposto, int item = 2) {
        TRevisaoCFOPLegado r;
        r.CampoClassificacao = QString::fromLatin1(campo);
        r.ValorClassificacaoOriginal = QString::fromLatin1(original);
        r.ValorClassificacaoProposto = QString::fromLatin1(proposto);
        r.ItemClassificacao = item;
        r.ItensCorrespondem = true;
        return r;
    };
    // A CFOP proposal needs at least one item that differs from the XML, a CSOSN that fits the
    // sale's CFOP (500 with 5405, 102 with 5102) and both flags true. A classification proposal
    // needs an item number, a changed value and exactly 8 digits for NCM or 7 for CEST. "03.0010"
    // has seven characters, so it is the digit check, not the length, that turns it down.
    const struct {
        const char* Caso;
        TRevisaoCFOPLegado Revisao;
        bool Pode;
    } casos[] = {
        {"5405 com CSOSN 500 difere do XML", cfop({item("5102", "500", 5405)}), true},
        {"todos ja iguais ao cupom", cfop({item("5405", "500", 5405), item("5102", "102", 5102)}), false},
        {"CSOSN incompativel", cfop({item("5102", "102", 5405)}), false},
        {"regime nao e Simples", cfop({item("5102", "500", 5405)}, false), false},
        {"itens nao correspondem", cfop({item("5102", "500", 5405)}, true, false), false},
        {"sem itens", cfop({}), false},
        {"CFOP do XML ilegivel conta como 0", cfop({item("x", "102", 5102)}), true},
        {"NCM de 8 digitos", classificacao("NCM", "21069090", "21069010"), true},
        {"NCM de 7 digitos", classificacao("NCM", "21069090", "2106901"), false},
        {"NCM igual ao original", classificacao("NCM", "21069090", "21069090"), false},
        {"CEST de 7 digitos", classificacao("CEST", "", "0300100"), true},
        {"CEST com ponto", classificacao("CEST", "", "03.0010"), false},
        {"sem item", classificacao("NCM", "21069090", "21069010", 0), false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(c.Revisao.PodeCorrigir(), c.Pode) << c.Caso;

    // The comparison also covers fields that do not affect whether this proposal can be applied,
    // here the original NCM and the proposed CRT.
    TRevisaoCFOPLegado a = cfop({item("5102", "500", 5405)});
    TRevisaoCFOPLegado b = a;
    EXPECT_TRUE(a.Corresponde(b));
    b.Itens[0].NCMOriginal = QStringLiteral("1");
    EXPECT_FALSE(a.Corresponde(b));
    // Copied again so that the CRT is the only difference left.
    b = a;
    b.CRTProposto = 3;
    EXPECT_FALSE(a.Corresponde(b));
}

TEST(DiagnosticoItemRejeitado, ItemDaMensagemContraOCadastro) {
    const QString xml =
        QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe1\"><det "
                       "nItem=\"1\"><prod><cProd>1001</cProd>"
                       "<NCM>21069090</NCM></prod></det><det nItem=\"2\"><prod><cProd>1002</cProd><NCM>22021000</NCM>"
                       "<CEST>0300700</CEST></prod></det></infNFe></NFe>");
    QStringList consultas;
    // Logs every lookup and always writes a value, but reports success only for product 1002, so
    // the return value and not the text says whether the product was found.
    const TConsultarCampoProdutoNFCe cadastro = [&](int produto, const QString& campo, QString& valor) {
        consultas << QStringLiteral("%1 %2").arg(produto).arg(campo);
        valor = QStringLiteral("2202.10.00");
        return produto == 1002;
    };
    // The path runs from the message to item 2, from that item to its product code 1002 and its
    // NCM, and then to the register. The marker is accepted in capitals and with spaces around the
    // colon. The register's text is kept with its dots; it is not normalised at this stage.
    const TDiagnosticoItemNFCe ncm =
        DiagnosticarItemRejeitado(778, QStringLiteral("Rejeicao: NCM inexistente [NITEM : 2]"), xml, cadastro);
    EXPECT_EQ(ncm.Situacao, siIdentificado);
    EXPECT_EQ(ncm.NumeroItem, QStringLiteral("2"));
    EXPECT_EQ(ncm.CodigoProduto, QStringLiteral("1002"));
    EXPECT_EQ(ncm.ValorOriginal, QStringLiteral("22021000"));
    EXPECT_TRUE(ncm.CadastroLocalizado);
    EXPECT_EQ(ncm.ValorCadastro, QStringLiteral("2202.10.00"));

    // The rejection code picks the field: 778 reads the NCM and 806 the CEST of the same item.
    const TDiagnosticoItemNFCe cest =
        DiagnosticarItemRejeitado(806, QStringLiteral("CEST invalido [nItem:2]"), xml, cadastro);
    EXPECT_EQ(cest.Campo, QStringLiteral("CEST"));
    EXPECT_EQ(cest.ValorOriginal, QStringLiteral("0300700"));

    const TDiagnosticoItemNFCe semItem =
        DiagnosticarItemRejeitado(778, QStringLiteral("NCM inexistente"), xml, cadastro);
    EXPECT_EQ(semItem.Situacao, siSemItem);
    EXPECT_TRUE(semItem.NumeroItem.isEmpty());
    // Without XML there is nothing to look the item up in, so the result is the same as for a
    // message that names no item. Item 9 is a different case: the message names it, but the XML
    // has only two items.
    EXPECT_EQ(DiagnosticarItemRejeitado(778, QStringLiteral("[nItem:1]"), QString(), cadastro).Situacao, siSemItem);
    EXPECT_EQ(DiagnosticarItemRejeitado(778, QStringLiteral("[nItem:9]"), xml, cadastro).Situacao, siItemNaoConfirmado);
    // Two lookups in total: the three diagnoses that could not settle on an item never asked the
    // register.
    EXPECT_EQ(consultas, (QStringList{QStringLiteral("1002 NCM"), QStringLiteral("1002 CEST")}));
}

TEST(CampoFiscalProduto, NCMECESTDoCadastro) {
    const Kestro::Teste::TBancoTeste banco = Kestro::Teste::TBancoTeste::Novo(Kestro::Teste::ModeloEsquema());
    BancoDados::TConexao conexao = banco.Conectar();
    Kestro::Teste::Executar(conexao,
                            "insert into TB_PRODUTO (ID_PRODUTO, NCM, CEST) values (1002, '2202.10.00', null)");
    QString valor = QStringLiteral("x");
    EXPECT_TRUE(LerCampoFiscalProduto(conexao, 1002, QStringLiteral("NCM"), valor));
    EXPECT_EQ(valor, QStringLiteral("2202.10.00"));
    // A null column still counts as found and clears the text left by the previous read; false is
    // kept for a product that does not exist, as with 1003 below.
    EXPECT_TRUE(LerCampoFiscalProduto(conexao, 1002, QStringLiteral("CEST"), valor));
    EXPECT_TRUE(valor.isEmpty());
    EXPECT_FALSE(LerCampoFiscalProduto(conexao, 1003, QStringLiteral("NCM"), valor));
    // The field name must be one the function accepts. Extra text after a valid name raises an
    // exception instead of returning false.
    EXPECT_THROW((void)LerCampoFiscalProduto(conexao, 1002, QStringLiteral("NCM from TB_PRODUTO --"), valor),
                 EArgumentException);
    // Neither the reads nor the exception leave a transaction open on the caller's connection.
    EXPECT_FALSE(conexao.EmTransacao());
}

TEST_F(RevisaoTributariaNFCe, Rejeicao382PropoeConfirmaEAplicaOCFOPDoCupom) {
    // The note says 5102 while the coupon's history says 5405, and its CSOSN 500 fits the latter,
    // so there is exactly one value to correct.
    const TDocumentoFiscal d = Documento(382, [](NFe::TNFe& n) {
        n.Emit.CRT = NFe::crtSimplesNacional;
        SimplesNacional(n.Det[0], NFe::csosn500, "5102");
        Totalizar(n);
    });
    int conferencias = 0;
    TOperacoesCorrecaoTributaria op;
    // One CFOP per item, in item order.
    op.LerCFOP = [] { return QList<int>{5405}; };
    const auto itens = [&](const NFe::TNFe& n) {
        ++conferencias;
        EXPECT_EQ(n.Det.Count(), 1);
    };
    const Currency total = Moeda("10.00");

    // Set to a mode other than the note's own normal emission, so the checks after each call can
    // tell a restored setting from one that was merely left at normal.
    FComponente.Configuracoes().Geral().FormaEmissao = NFe::teOffLine;
    const TRevisaoCFOPLegado proposta = ExaminarRevisaoTributaria(FComponente, d, itens, total, op);
    ASSERT_EQ(proposta.Itens.size(), 1);
    EXPECT_EQ(proposta.Itens[0].CFOPOriginal, QStringLiteral("5102"));
    EXPECT_EQ(proposta.Itens[0].CSOSNOriginal, QStringLiteral("500"));
    EXPECT_EQ(proposta.Itens[0].CFOPVenda, 5405);
    EXPECT_TRUE(proposta.PodeCorrigir());
    EXPECT_EQ(FComponente.NotasFiscais().Count(), 0);
    EXPECT_EQ(FComponente.Configuracoes().Geral().FormaEmissao, NFe::teOffLine);

    // Preparation builds the proposal again and hands it to this callback. Returning accepts it,
    // and throwing stops the correction before any XML is returned.
    op.ConferirProposta = [&](const TRevisaoCFOPLegado& refeita) {
        if (!refeita.Corresponde(proposta))
            throw EInvalidOpException(
                QStringLiteral("A proposta fiscal mudou. Revise novamente os itens antes de confirmar."));
    };
    const QString xml = PrepararCorrecaoTributaria(FComponente, d, itens, total, op);
    EXPECT_EQ(Valores(xml, QStringLiteral("CFOP")), QStringList{QStringLiteral("5405")});
    // A different digest shows that the note was signed again after the CFOP changed.
    EXPECT_NE(Valores(xml, QStringLiteral("DigestValue")), Valores(d.XMLPreparado, QStringLiteral("DigestValue")));
    // The item check ran once for the examination and once for the preparation; the second does
    // not rely on the first.
    EXPECT_EQ(conferencias, 2);
    EXPECT_EQ(FComponente.NotasFiscais().Count(), 0);
    EXPECT_EQ(FComponente.Configuracoes().Geral().FormaEmissao, NFe::teOffLine);

    // The history now equals the CFOP already in the XML, so there is nothing left to correct and
    // the call is refused.
    op.LerCFOP = [] { return QList<int>{5102}; };
    EXPECT_RECUSA((void)PrepararCorrecaoTributaria(FComponente, d, itens, total, op), EInvalidOpException,
                  "Rejeicao 382 exige CFOP historico e CSOSN compativel em cada item");
    // The supervisor reviewed another proposal: the confirmation refuses the rebuilt one.
    op.LerCFOP = [] { return QList<int>{5405}; };
    TOperacoesCorrecaoTributaria mudou = op;
    mudou.ConferirProposta = [&](const TRevisaoCFOPLegado& refeita) {
        // Only the NCM differs, a field this correction does not touch, and that is enough for the
        // confirmation to fail.
        TRevisaoCFOPLegado outra = proposta;
        outra.Itens[0].NCMOriginal = QStringLiteral("00000000");
        if (!refeita.Corresponde(outra))
            throw EInvalidOpException(
                QStringLiteral("A proposta fiscal mudou. Revise novamente os itens antes de confirmar."));
    };
    EXPECT_RECUSA((void)PrepararCorrecaoTributaria(FComponente, d, itens, total, mudou), EInvalidOpException,
                  "A proposta fiscal mudou. Revise novamente os itens antes de confirmar.");
    // An empty item check is refused for 382, whereas the 778 test passes one and goes through.
    EXPECT_RECUSA((void)PrepararCorrecaoTributaria(FComponente, d, {}, total, op), EArgumentNilException,
                  "Conferencia dos itens da venda obrigatoria para esta rejeicao");
    // The note adds up to 10.00, so 11.00 stands for a sale that no longer matches it.
    EXPECT_RECUSA((void)PrepararCorrecaoTributaria(FComponente, d, itens, Moeda("11.00"), op), EInvalidOpException,
                  "Total fiscal diverge da venda registrada; revise a origem sem alterar pagamentos");
    // This copy collects changes from one case to the next, so the order of the cases matters.
    // Status 532 is refused by the examination although preparation handles it in the next test.
    TDocumentoFiscal outra = d;
    outra.CStat = 532;
    EXPECT_RECUSA((void)ExaminarRevisaoTributaria(FComponente, outra, itens, total, op), EArgumentException,
                  "Revisao exige rejeicao 382, 778 ou 806");
    outra.Ambiente = 1;
    EXPECT_RECUSA((void)PrepararCorrecaoTributaria(FComponente, outra, itens, total, op), EInvalidOpException,
                  "Identidade da NFC-e diverge do registro ou do contexto de reenvio; requer analise");
    // The environment is put back first; otherwise the identity check would answer before the
    // rejection code is looked at.
    outra.Ambiente = 2;
    outra.CStat = 539;
    EXPECT_RECUSA((void)PrepararCorrecaoTributaria(FComponente, outra, itens, total, op), EInvalidOpException,
                  "Rejeicao sem correcao tributaria especifica");
    // Editing the signed text breaks its digest. The status is still 539, yet the message is about
    // the signature, so the XML is checked before the rejection code. The copy detaches when
    // written to, so d keeps the intact XML.
    outra.XMLPreparado.replace(QStringLiteral("<CFOP>5102</CFOP>"), QStringLiteral("<CFOP>5405</CFOP>"));
    EXPECT_RECUSA((void)PrepararCorrecaoTributaria(FComponente, outra, itens, total, op), EInvalidOpException,
                  "Correcao exige XML original assinado, com itens e sem autorizacao");
    // What the component held before is put back afterwards.
    ASSERT_TRUE(FComponente.NotasFiscais().LoadFromString(d.XMLPreparado));
    (void)PrepararCorrecaoTributaria(FComponente, d, itens, total, op);
    ASSERT_EQ(FComponente.NotasFiscais().Count(), 1);
    EXPECT_EQ(FComponente.NotasFiscais()[0].NumID(), d.Chave);
    FComponente.NotasFiscais().Clear();
    // Two documents in one text never reach the component: the identity check reads one document.
    outra.XMLPreparado = d.XMLPreparado + d.XMLPreparado;
    EXPECT_ANY_THROW((void)PrepararCorrecaoTributaria(FComponente, outra, itens, total, op));
    EXPECT_EQ(FComponente.NotasFiscais().Count(), 0);
}

TEST_F(RevisaoTributariaNFCe, Rejeicao532RecalculaOTotalDoICMSSoQuandoDiverge) {
    const auto itens = [](const NFe::TNFe&) {};
    // An unadjusted note has a total that matches its items, and the correction refuses instead of
    // signing the same values again.
    const TDocumentoFiscal certo = Documento(532, [](NFe::TNFe&) {});
    EXPECT_RECUSA((void)PrepararCorrecaoTributaria(FComponente, certo, itens, Moeda("10.00"), {}), EInvalidOpException,
                  "O ICMS total ja corresponde aos itens. Confira a tributacao da venda.");
    // The total is signed as 1.00 while the item carries 1.80. The result shows the item first and
    // then the total, now 1.80 in both. No callbacks are needed, since the new value comes from
    // the note itself.
    const TDocumentoFiscal d = Documento(532, [](NFe::TNFe& n) { n.Total.ICMSTot.vICMS = D("1.00"); });
    const QString xml = PrepararCorrecaoTributaria(FComponente, d, itens, Moeda("10.00"), {});
    EXPECT_EQ(Valores(xml, QStringLiteral("vICMS")), (QStringList{QStringLiteral("1.80"), QStringLiteral("1.80")}));
}

TEST_F(RevisaoTributariaNFCe, Rejeicao778TrocaONCMDoItemPeloCadastroSemPontos) {
    TDocumentoFiscal d = Documento(778, [](NFe::TNFe&) {});
    d.Mensagem = QStringLiteral("778 - Rejeicao: Informado NCM inexistente [nItem:1]");
    TOperacoesCorrecaoTributaria op;
    // The spaces and dots imitate free text in the register. The proposal reduces it to 21069010,
    // whose eight digits make it applicable.
    op.ConsultarCadastro = [](int produto, const QString& campo, QString& valor) {
        valor = QStringLiteral(" 2106.90.10 ");
        return produto == 1001 && campo == u"NCM";
    };
    const TRevisaoCFOPLegado proposta = ExaminarRevisaoTributaria(FComponente, d, {}, Moeda("10.00"), op);
    EXPECT_EQ(proposta.ItemClassificacao, 1);
    EXPECT_EQ(proposta.ValorClassificacaoOriginal, QStringLiteral("21069090"));
    EXPECT_EQ(proposta.ValorClassificacaoProposto, QStringLiteral("21069010"));
    EXPECT_TRUE(proposta.PodeCorrigir());
    // The proposal could be applied, but no review callback is set yet, and a classification
    // change is not made without one.
    EXPECT_RECUSA((void)PrepararCorrecaoTributaria(FComponente, d, {}, Moeda("10.00"), op), EInvalidOpException,
                  "Classificacao exige item identificado, cadastro valido e revisao do supervisor");
    // A callback that does nothing accepts the proposal, because refusing means throwing.
    op.ConferirProposta = [](const TRevisaoCFOPLegado&) {};
    const QString xml = PrepararCorrecaoTributaria(FComponente, d, {}, Moeda("10.00"), op);
    EXPECT_EQ(Valores(xml, QStringLiteral("NCM")), QStringList{QStringLiteral("21069010")});

    // The review callback is still set, so the refusal below comes only from the missing item
    // number, which the proposal reports as item 0.
    d.Mensagem = QStringLiteral("778 - Rejeicao: Informado NCM inexistente");
    const TRevisaoCFOPLegado semItem = ExaminarRevisaoTributaria(FComponente, d, {}, Moeda("10.00"), op);
    EXPECT_EQ(semItem.ItemClassificacao, 0);
    EXPECT_FALSE(semItem.PodeCorrigir());
    EXPECT_RECUSA((void)PrepararCorrecaoTributaria(FComponente, d, {}, Moeda("10.00"), op), EInvalidOpException,
                  "Classificacao exige item identificado, cadastro valido e revisao do supervisor");
}

TEST(CodigosCRT, ComponenteECodigoNosDoisSentidos) {
    // Converting a code to the component's value and back must return the same number for 1 to 4;
    // 5 is the first value past the range.
    for (int codigo = 1; codigo <= 4; ++codigo)
        EXPECT_EQ(CodigoCRTDoXML(CRTDoCodigo(codigo)), codigo);
    EXPECT_RECUSA((void)CRTDoCodigo(5), EPreparacaoNFCe, "CRT atual nao suportado");
    // LPG becomes 61 only when CFOP 5656, the KG unit, the product code and a quantity above zero
    // come together: 13 kg qualifies, while 0 kg or a sale by unit gives 00. CFOP 5405 gives 60
    // for an ordinary item, but 00 when the item carries the LPG code.
    EXPECT_EQ(ClassificarCSTConversaoCRT3("5656", "KG", 210203001, D("13")), "61");
    EXPECT_EQ(ClassificarCSTConversaoCRT3("5656", "KG", 210203001, D("0")), "00");
    EXPECT_EQ(ClassificarCSTConversaoCRT3("5656", "UN", 210203001, D("1")), "00");
    EXPECT_EQ(ClassificarCSTConversaoCRT3("5405", "UN", 0, D("1")), "60");
    EXPECT_EQ(ClassificarCSTConversaoCRT3("5405", "KG", 210203001, D("1")), "00");
}

// Adds a two-item Simples note to the base fixture, with arguments that let a test spoil just the
// LPG share or the first item's CFOP.
class RegularizacaoCRTNFCe : public RevisaoTributariaNFCe {
protected:
    // CRT 1: an item 5405 CSOSN 500 and 13 kg of LPG CSOSN 500.
    TDocumentoFiscal Simples(int tpEmis, const QDateTime& emissao, const char* pGLP = "100",
                             const char* cfop = "5405") {
        return Documento(
            180,
            [&](NFe::TNFe& n) {
                n.Emit.CRT = NFe::crtSimplesNacional;
                SimplesNacional(n.Det[0], NFe::csosn500, cfop);
                // Comes after the first item is set, since it copies that item, and before the
                // totals, which have to include both.
                ItemGLP(n, pGLP);
                Totalizar(n);
            },
            tpEmis, emissao);
    }

    // Product codes other than this one get a zero rate, which the conversion treats as no rate
    // available.
    const TLeitorAdRemGLP FAdRem = [](int anp) { return anp == 210203001 ? Moeda("1.4") : Currency(); };
};

TEST_F(RegularizacaoCRTNFCe, ConversaoDoSimplesParaORegimeNormalComGLP) {
    // Emitted an hour ago: the local rules only complain of 704, which this conversion tolerates.
    const TDocumentoFiscal d = Simples(1, QDateTime::currentDateTime().addSecs(-3600));
    // The arguments after the note are the target CRT, the sale's total and the CRT recorded with
    // the sale. That last one must match the XML; the calls that pass 0 skip the comparison.
    const TXMLPreparadoFiscal r = RegularizarCRTLegado(&FComponente, d, 3, Moeda("101.00"), 1, {}, FAdRem);
    EXPECT_EQ(r.Chave, d.Chave);
    EXPECT_EQ(Valores(r.XML, QStringLiteral("CRT")), QStringList{QStringLiteral("3")});
    // The first item, CFOP 5405 with CSOSN 500, turns into CST 60 and the LPG item into CST 61.
    EXPECT_TRUE(r.XML.contains(u"<ICMS60><orig>0</orig><CST>60</CST></ICMS60>"));
    EXPECT_TRUE(r.XML.contains(u"<ICMS61><orig>0</orig><CST>61</CST><qBCMonoRet>13.0000</qBCMonoRet>"));
    EXPECT_EQ(Valores(r.XML, QStringLiteral("adRemICMSRet")), QStringList{QStringLiteral("1.4000")});
    // 13 kg x 1.4000 gives 18.20, once in the item and once in the totals.
    EXPECT_EQ(Valores(r.XML, QStringLiteral("vICMSMonoRet")),
              (QStringList{QStringLiteral("18.20"), QStringLiteral("18.20")}));
    EXPECT_EQ(FComponente.NotasFiscais().Count(), 0);

    const auto falha = [&](const TDocumentoFiscal& doc, const TLeitorAdRemGLP& adRem, const char* total = "101.00") {
        return MensagemDaFalha([&] { (void)RegularizarCRTLegado(&FComponente, doc, 3, Moeda(total), 1, {}, adRem); });
    };
    // An LPG share of 50 instead of 100 trips rule 855, which stops the conversion: the tolerance
    // for 704 does not extend to it.
    EXPECT_TRUE(falha(Simples(1, QDateTime::currentDateTime().addSecs(-3600), "50"), FAdRem).contains(u"855-"));
    // No reader at all and a reader that returns zero are told apart; the second message names
    // item 2, the LPG one.
    EXPECT_EQ(falha(d, {}), "Informe a aliquota ad rem do GLP para a regularizacao.");
    EXPECT_EQ(falha(d, [](int) { return Currency(); }), "Item 2: aliquota ad rem do GLP indisponivel.");
    EXPECT_EQ(falha(Simples(1, {}, "100", "5102"), FAdRem),
              "Item 1: CFOP 5102 ou tributacao fora da conversao para CRT 3.");
    // The items still add up to 101.00, so a sale of 100.00 makes the comparison guard report the
    // coupon total.
    EXPECT_EQ(falha(d, FAdRem, "100.00"), "A regularizacao alterou dados protegidos da NFC-e: total do cupom; ");
    // The three calls below reach different CRT checks: a recorded CRT 3 against the note's 1, a
    // target equal to the note's own CRT, and a target of 2, which this conversion does not
    // support.
    EXPECT_EQ(MensagemDaFalha([&] { (void)RegularizarCRTLegado(&FComponente, d, 3, Moeda("101.00"), 3, {}, FAdRem); }),
              "O CRT do XML original diverge do snapshot fiscal da venda");
    EXPECT_EQ(MensagemDaFalha([&] { (void)RegularizarCRTLegado(&FComponente, d, 1, Moeda("101.00"), 0, {}, FAdRem); }),
              "O CRT do XML ja corresponde ao cadastro atual; confirme a atualizacao na Receita Federal");
    EXPECT_EQ(MensagemDaFalha([&] { (void)RegularizarCRTLegado(&FComponente, d, 2, Moeda("101.00"), 0, {}, FAdRem); }),
              "A conversao tributaria manual suporta somente CRT normal legado para Simples Nacional");
}

TEST_F(RegularizacaoCRTNFCe, ConversaoOfflineNaoToleraRegraLocal) {
    const TDocumentoFiscal d = Simples(9, {}, "50");
    EXPECT_TRUE(MensagemDaFalha([&] {
                    (void)RegularizarCRTLegado(&FComponente, d, 3, Moeda("101.00"), 0, {}, FAdRem);
                }).contains(u"855-"));
    // With the share back at 100 the same offline note converts and keeps emission type 9.
    const TXMLPreparadoFiscal r = RegularizarCRTLegado(&FComponente, Simples(9, {}), 3, Moeda("101.00"), 0, {}, FAdRem);
    EXPECT_EQ(Valores(r.XML, QStringLiteral("tpEmis")), QStringList{QStringLiteral("9")});
}

TEST_F(RegularizacaoCRTNFCe, RegimeNormalParaSimplesComECadastro) {
    // The base note is in the normal regime. Its item moves to CST 60 with no ICMS values, so the
    // totals have to be rebuilt before signing.
    const TDocumentoFiscal normal = Documento(180, [](NFe::TNFe& n) {
        NFe::TICMS& icms = n.Det[0].Imposto.ICMS;
        icms.CST = NFe::cst60;
        icms.vBC = icms.pICMS = icms.vICMS = {};
        Totalizar(n);
    });
    // Held by the component before: put back afterwards.
    ASSERT_TRUE(FComponente.NotasFiscais().LoadFromString(normal.XMLPreparado));
    // No rate reader is passed because the note has no LPG item; CST 60 maps to CSOSN 500 without
    // consulting the register.
    const TXMLPreparadoFiscal r = RegularizarCRTLegado(&FComponente, normal, 1, Moeda("10.00"), 0, {}, {});
    EXPECT_EQ(Valores(r.XML, QStringLiteral("CRT")), QStringList{QStringLiteral("1")});
    EXPECT_EQ(Valores(r.XML, QStringLiteral("CSOSN")), QStringList{QStringLiteral("500")});
    ASSERT_EQ(FComponente.NotasFiscais().Count(), 1);
    // The note held earlier still has the normal regime's CRT, so the conversion did not change
    // it.
    EXPECT_EQ(FComponente.NotasFiscais()[0].NFe().Emit.CRT, NFe::crtRegimeNormal);

    // A legacy coupon rejected 386: the register's CSOSN per item, proposal rechecked.
    TDocumentoFiscal legado = Documento(386, [](NFe::TNFe& n) {
        n.Emit.CRT = NFe::crtSimplesNacional;
        SimplesNacional(n.Det[0], NFe::csosn300, "5405");
        Totalizar(n);
    });
    const TLeitorCSOSNCadastro cadastro = [](const NFe::TNFe&) { return QStringList{QStringLiteral("500")}; };
    // Building the second note emptied the component's list, so the earlier note is loaded again
    // before testing that it survives.
    ASSERT_TRUE(FComponente.NotasFiscais().LoadFromString(normal.XMLPreparado));
    // Only reads and proposes: CSOSN 300 in the XML against 500 in the register. The target CRT
    // equals the note's own, so the codes are what would change.
    const TRevisaoCFOPLegado revisada = CarregarXMLOriginalParaRevisao(FComponente, legado, 1, cadastro);
    ASSERT_EQ(revisada.Itens.size(), 1);
    EXPECT_EQ(revisada.CRTOriginal, 1);
    EXPECT_EQ(revisada.Itens[0].CSOSNOriginal, QStringLiteral("300"));
    EXPECT_EQ(revisada.Itens[0].CSOSNProposto, QStringLiteral("500"));
    EXPECT_EQ(FComponente.NotasFiscais().Count(), 1);
    // The wrapped reader queries the register again during the conversion and throws if the codes
    // differ from those reviewed.
    const TXMLPreparadoFiscal r386 =
        RegularizarCRTLegado(&FComponente, legado, 1, Moeda("10.00"), 0, LeitorCSOSNConferido(cadastro, revisada), {});
    EXPECT_EQ(Valores(r386.XML, QStringLiteral("CSOSN")), QStringList{QStringLiteral("500")});
    // The register now answers 102 where 500 was reviewed, so the confirmation no longer holds.
    const TLeitorCSOSNCadastro mudou = [](const NFe::TNFe&) { return QStringList{QStringLiteral("102")}; };
    EXPECT_RECUSA((void)RegularizarCRTLegado(&FComponente, legado, 1, Moeda("10.00"), 0,
                                             LeitorCSOSNConferido(mudou, revisada), {}),
                  EPreparacaoNFCe, "O CRT ou os CSOSNs mudaram. Confira a proposta novamente.");
    // A 386 rejection is accepted only with a CSOSN reader; without one it falls under the 180
    // rule and is refused.
    EXPECT_RECUSA((void)RegularizarCRTLegado(&FComponente, legado, 1, Moeda("10.00"), 0, {}, {}), EPreparacaoNFCe,
                  "Regularizacao 180 legada exige NFC-e rejeitada, sem autorizacao ou impressao offline");
    // Only the recorded key changes, and the XML keeps its own. The last check shows that the
    // earlier note is put back after a failure too.
    legado.Chave[0] = u'9';
    EXPECT_RECUSA((void)CarregarXMLOriginalParaRevisao(FComponente, legado, 1, cadastro), EPreparacaoNFCe,
                  "O XML gravado pertence a outra chave.");
    EXPECT_EQ(FComponente.NotasFiscais().Count(), 1);
}

TEST_F(RegularizacaoCRTNFCe, Regularizacao180ConfereOContextoFiscalDaVenda) {
    TDocumentoFiscal d = Documento(180, [](NFe::TNFe& n) {
        NFe::TICMS& icms = n.Det[0].Imposto.ICMS;
        icms.CST = NFe::cst60;
        icms.vBC = icms.pICMS = icms.vICMS = {};
        Totalizar(n);
    });
    d.IDVenda = QStringLiteral("VENDA-1");
    // The sale's id, the issuer's CNPJ and the CRT in both places are filled to agree with the
    // note. Each variant below changes one field of this context or of the document, so a refusal
    // has one cause.
    TDadosEmissaoNFCe dados;
    dados.Emitente.CNPJ = d.CNPJ;
    dados.Emitente.CRT = 3;
    dados.Venda.ID = d.IDVenda;
    dados.Venda.RegimeTributario = 3;
    const auto falha = [&](const TDocumentoFiscal& doc, const TDadosEmissaoNFCe& ctx, int crt) {
        return MensagemDaFalha(
            [&] { (void)PrepararRegularizacao180(&FComponente, doc, ctx, crt, Moeda("10.00"), {}); });
    };
    const QString diverge = QStringLiteral("Snapshot fiscal diverge da venda ou do emitente original");
    TDadosEmissaoNFCe outraVenda = dados;
    outraVenda.Venda.ID = QStringLiteral("VENDA-2");
    TDadosEmissaoNFCe outroRegime = dados;
    outroRegime.Venda.RegimeTributario = 1;
    TDocumentoFiscal autorizado = d;
    autorizado.Protocolo = QStringLiteral("135260000000001");
    // Only the recorded emission type changes; the XML is still a normal note, so the record alone
    // is enough to refuse it.
    TDocumentoFiscal offline = d;
    offline.TipoEmissao = 9;
    EXPECT_EQ(falha(d, outraVenda, 1), diverge);
    EXPECT_EQ(falha(d, outroRegime, 1), diverge);
    EXPECT_EQ(falha(d, dados, 0), "O CRT atual da empresa nao e valido");
    EXPECT_EQ(falha(d, dados, 3),
              "O CRT da nota ja corresponde ao cadastro atual; confirme a atualizacao do regime na Receita Federal");
    const QString inelegivel =
        QStringLiteral("Regularizacao 180 exige NFC-e normal rejeitada, sem autorizacao ou impressao offline");
    EXPECT_EQ(falha(autorizado, dados, 1), inelegivel);
    EXPECT_EQ(falha(offline, dados, 1), inelegivel);
    // A null component raises an exception of its own type, and is therefore checked by type and
    // not by message.
    EXPECT_THROW((void)PrepararRegularizacao180(nullptr, d, dados, 1, Moeda("10.00"), {}), EArgumentNilException);
    // The same note and context that were refused in the variants now convert, which confirms that
    // the changed field caused each refusal.
    const TXMLPreparadoFiscal r = PrepararRegularizacao180(&FComponente, d, dados, 1, Moeda("10.00"), {});
    EXPECT_EQ(Valores(r.XML, QStringLiteral("CRT")), QStringList{QStringLiteral("1")});
    // Over the Simples sublimit (CRT 2) the item keeps its CST 60.
    const TXMLPreparadoFiscal excesso = PrepararRegularizacao180(&FComponente, d, dados, 2, Moeda("10.00"), {});
    EXPECT_EQ(Valores(excesso.XML, QStringLiteral("CRT")), QStringList{QStringLiteral("2")});
    EXPECT_TRUE(excesso.XML.contains(u"<ICMS60><orig>0</orig><CST>60</CST></ICMS60>"));
    EXPECT_TRUE(Valores(excesso.XML, QStringLiteral("CSOSN")).isEmpty());
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Correcoes

#include "nfce/corrections/tests/FixtureRestauracao.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

// The legacy offline step's 532 recalculation over a real coupon: the XML's
// items against the coupon's, then the ICMS total from the items.
class Recalculo532Legado : public FixtureRestauracao {};

TEST_F(Recalculo532Legado, TotalDoICMSRefeitoContraOsItensDoCupom) {
    Kestro::Teste::TNFCeSimulada s;
    s.Numero = 802;
    s.TpEmis = 9;
    s.Emissao = Emissao();
    // The second replacement includes the vICMSDeson tag that follows the value in the totals, so
    // only the total drops to 1.00 and the item keeps 1.80.
    s.AjustarXml = [](QByteArray& xml) {
        xml.replace("<IE>111111111111</IE>", "<IE>110042490114</IE>");
        xml.replace("<vICMS>1.80</vICMS><vICMSDeson>", "<vICMS>1.00</vICMS><vICMSDeson>");
    };
    const Kestro::Teste::TDocumentoAssinado nota = Kestro::Teste::NFCeAssinada(s);
    // A replacement that finds no match changes nothing and raises no error, so this confirms the
    // wrong total is really there.
    ASSERT_TRUE(nota.Xml.contains("<vICMS>1.00</vICMS>"));
    Cupom(QString::fromUtf8(nota.Xml), 532, QStringLiteral("Rejeicao: Total do ICMS difere do somatorio dos itens"),
          QStringLiteral("S"), Exata, nota.Chave);
    // The row repeats what the XML sells: one unit of product 1001 at 10.00. The date is bound as
    // text and converted by the database, using the same value the coupon was stored with.
    FDados->Sql(QStringLiteral("insert into TB_CUPOM_ITEM (ECF, DT_EMISSAO, ID_ITEM, ID_PRODUTO, QUANTIDADE, "
                               "VL_UNITARIO, VL_DESCONTO, CANCELADO, CFOP) values (:T, cast(cast(:E as varchar(30)) as "
                               "timestamp), 1, 1001, 1, 10, 0, 'N', 5102)"),
                {{"T", TerminalFiscalTeste}, {"E", Exata}});
    TDocumentoFiscal d;
    d.Estado = QStringLiteral("REJEITADO");
    d.CStat = 532;
    d.CNPJ = CNPJFiscalTeste;
    d.Ambiente = AmbienteFiscalTeste;
    d.Chave = nota.Chave;
    d.Emissao = Emissao();
    d.XMLPreparado = QString::fromUtf8(nota.Xml);
    // Takes the missing identity fields from the key, so the key must be set first.
    d.CompletarIdentidadePelaChave(true, true);

    TKacNFe componente;
    Kestro::Teste::ConfigurarComponenteNFCeTeste(componente, QStringLiteral("https://127.0.0.1:9/ws/"), 1000,
                                                 NFe::tzPCN);
    // The component is given once and the returned function takes the connection, terminal,
    // document and total on each call.
    const auto recalcular = Correcoes::PreparadorCorrecao532Legada(componente);
    const QString xml = recalcular(*FConexao, TerminalFiscalTeste, d, *Currency::FromString(QStringLiteral("10.00")));
    // The item's value and the recalculated total now agree at 1.80.
    EXPECT_EQ(xml.count(QStringLiteral("<vICMS>1.80</vICMS>")), 2);
    EXPECT_EQ(componente.NotasFiscais().Count(), 0);

    // The coupon now has two units against one in the XML. The total passed is still 10.00, so the
    // refusal comes from comparing the items.
    FDados->Sql(QStringLiteral("update TB_CUPOM_ITEM set QUANTIDADE = 2"));
    EXPECT_EQ(Falha([&] {
                  (void)recalcular(*FConexao, TerminalFiscalTeste, d, *Currency::FromString(QStringLiteral("10.00")));
              }),
              "Os produtos, quantidades ou precos do XML divergem do cupom.");
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
