// The items (`det`): the product group with all its details; the taxes of
// each item come from the tax-group writers.
#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/TextoXml.h"
#include "nfce/document/ValidacoesCampo.h"
#include "nfce/document/ValidadorDocumentos.h"
#include "nfce/document/model/NFe.h"
#include "nfce/document/writer/GeradorImpostosCampos.h"
#include "nfce/document/writer/NFeXmlWriter.h"

namespace Kestro::PDV::Fiscal::NFe {

using namespace Impostos;

namespace {

const QString kConteudoInvalido = QStringLiteral("Conteúdo inválido");
const QString kSemGTIN = QStringLiteral("SEM GTIN");
const QString kNumeroItem = QStringLiteral("Numero do item");

bool TemDigito(const QString& s) { return !ApenasNumeros(s).isEmpty(); }

} // namespace

TKacXmlNode TNFeXmlWriter::Gerar_det(int i) {
    TDetCollectionItem& item = FNFe.Det[i];
    TKacXmlNode det = CreateElement(QStringLiteral("det"));
    det.SetAttribute(QStringLiteral("nItem"), QString::number(item.Prod.nItem));
    det.AppendChild(Gerar_prod(i));
    det.AppendChild(FImpostos->Gerar_imposto(i));
    det.AppendChild(FImpostos->Gerar_impostoDevol(i));
    det.AppendChild(AddNode(tcStr, QStringLiteral("V01"), QStringLiteral("infAdProd"), 1, 500, 0, item.infAdProd,
                            QStringLiteral("Informações adicionais do Produto")));
    det.AppendChild(FImpostos->Gerar_obsItem(i));
    det.AppendChild(AddNode(tcDe2, QStringLiteral("V01"), QStringLiteral("vItem"), 1, 15, 0, item.vItem,
                            QStringLiteral("Valor total do Item")));
    for (const auto& no : FImpostos->Gerar_DFeReferenciadoLista(i))
        det.AppendChild(no);
    det.AppendChild(Gerar_detgPagAntecipado(i));
    return det;
}

TKacXmlNode TNFeXmlWriter::Gerar_prod(int i) {
    TProd& p = FNFe.Det[i].Prod;
    const double v = FVersao;

    // Since December 2018 an item without barcode says so.
    const bool semGtinObrigatorio = v >= 4.00 && FNFe.Ide.dEmi.isValid() && FNFe.Ide.dEmi.date() > QDate(2018, 12, 1);
    if (semGtinObrigatorio && Aparar(p.cEAN).isEmpty())
        p.cEAN = kSemGTIN;
    if (semGtinObrigatorio && Aparar(p.cEANTrib).isEmpty())
        p.cEANTrib = kSemGTIN;
    if (p.nItem == 1 && FNFe.Ide.tpAmb == taHomologacao &&
        (FNFe.Ide.modelo == 65 || (FNFe.Ide.modelo == 55 && FNFe.Ide.tpImp == tiSimplificadoTipo2)))
        p.xProd = QStringLiteral("NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");

    auto conferirGTIN = [this](const QString& gtin, const char* id, const char* tag, const QString& desc) {
        const QString g = Aparar(gtin);
        if (!g.isEmpty() && g != kSemGTIN)
            wAlerta(QString::fromLatin1(id), QString::fromLatin1(tag), desc, ValidarGTINMensagem(g));
    };

    TGrupo g(*this, QStringLiteral("prod"));
    g.Campo(tcStr, "I02", "cProd", 1, 60, R, p.cProd, u"Código do produto ou serviço");
    g.Campo(tcStr, "I03", "cEAN", 0, 14, R, p.cEAN, u"Código de Barra do Item");
    conferirGTIN(p.cEAN, "I03", "cEAN", QStringLiteral("Código de Barra do Item"));
    g.Campo(tcStr, "I03a", "cBarra", 3, 30, O, p.cBarra, u"Código de Barras próprio ou de terceiros");
    g.Campo(tcStr, "I04", "xProd", 1, 120, R, p.xProd, u"Descrição do Produto ou Serviço");
    g.Campo(tcStr, "I05", "NCM", 2, 8, v >= 2.00 ? R : O, p.NCM, u"Código NCM");
    for (const auto& no : Gerar_NVE(i))
        g.Anexar(no);
    if (v >= 4.00) {
        if (TemDigito(p.CEST)) {
            g.Campo(tcStr, "I05c", "CEST", 7, 7, R, ApenasNumeros(p.CEST),
                    u"Código Identificador da Substitução Tributária");
            g.Campo(tcStr, "I05d", "indEscala", 1, 1, O, indEscalaToStr(p.indEscala),
                    u"Indicador de Escala de Produção");
            g.Campo(tcStr, "I05e", "CNPJFab", 14, 14, O, p.CNPJFab, u"CNPJ do Fabricante da Mercadoria");
        }
        g.Campo(tcStr, "I05f", "cBenef", 8, 10, O, p.cBenef, u"Código de Benefício Fiscal na UF aplicado ao item");
        for (const auto& no : FImpostos->Gerar_gCred(i))
            g.Anexar(no);
    } else {
        g.Campo(tcStr, "I05w", "CEST", 7, 7, O, ApenasNumeros(p.CEST),
                u"Código Identificador da Substitução Tributária");
    }
    g.Campo(tcStr, "I06", "tpCredPresIBSZFM", 1, 1, O, tpCredPresIBSZFMToStr(p.tpCredPresIBSZFM),
            u"Classificação de acordo com o art. 450, § 1º, da LC 214/25 para o cálculo do crédito presumido na ZFM");
    g.Campo(tcStr, "I06", "EXTIPI", 2, 3, O, p.EXTIPI, u"EX_TIPI");
    g.Campo(tcStr, "I07", "nDPI", 15, 15, O, p.nDPI, u"Número do DPI - Demonstrativo de Produto Internado");
    g.Campo(tcEsp, "I08", "CFOP", 4, 4, R, ApenasNumeros(p.CFOP), u"CFOP");
    g.Campo(tcStr, "I09", "uCom", 1, 6, R, p.uCom, u"Unidade Comercial");
    g.Campo(tcDe4, "I10", "qCom", 0, 15, R, p.qCom, u"Quantidade Comercial");
    g.Campo(FormatoValor10ou4, "I10a", "vUnCom", 0, 21, R, p.vUnCom, u"Valor Unitário de Comercialização");
    g.Campo(tcDe2, "I11", "vProd", 0, 15, R, p.vProd, u"Valor Total Bruto dos Produtos ou Serviços");
    g.Campo(tcDe10, "I11", "vUnComLiq", 0, 15, O, p.vUnComLiq,
            u"Valor Líquido Unitário do Produto ou Serviço (sem tributos)");
    g.Campo(tcDe2, "I11", "vProdLiq", 0, 15, O, p.vProdLiq, u"Valor Líquido do Produto ou Serviço (sem tributos)");
    g.Campo(tcStr, "I12", "cEANTrib", 0, 14, R, p.cEANTrib, u"Código de Barra do Item Tributação");
    conferirGTIN(p.cEANTrib, "I12", "cEANTrib", QStringLiteral("Código de Barra do Item Tributação"));
    g.Campo(tcStr, "I12a", "cBarraTrib", 3, 30, O, p.cBarraTrib,
            u"Código de Barras próprio ou de terceiros (Tributação)");
    g.Campo(tcStr, "I13", "uTrib", 1, 6, R, p.uTrib, u"Unidade Tributável");
    g.Campo(tcDe4, "I14", "qTrib", 0, 15, R, p.qTrib, u"Quantidade Tributável");
    g.Campo(FormatoValor10ou4, "I14a", "vUnTrib", 0, 21, R, p.vUnTrib, u"Valor unitário de Tributação");
    g.Campo(tcDe2, "I15", "vFrete", 0, 15, O, p.vFrete, u"Valor Total do Frete");
    g.Campo(tcDe2, "I16", "vSeg", 0, 15, O, p.vSeg, u"Valor Total do Seguro");
    g.Campo(tcDe2, "I17", "vDesc", 0, 15, O, p.vDesc, u"Valor do desconto");
    g.Campo(tcDe2, "I17a", "vOutro", 0, 15, O, p.vOutro, u"Outras Despesas Acessórias");
    if (v >= 2.00)
        g.Campo(tcStr, "I17b", "indTot", 1, 1, R, indTotToStr(p.IndTot), u"Indicador de soma no total da NFe");
    if (v >= 4.00 && p.indBemMovelUsado != ibmuNenhum)
        g.Campo(tcStr, "I17c", "indBemMovelUsado", 1, 1, R, indBemMovelUsadoToStr(p.indBemMovelUsado),
                u"Indicador de fornecimento de bem móvel usado");
    g.Campo(tcStr, "I17d", "cAtivSN", 2, 2, O, cAtivSNToStr(p.cAtivSN), u"Código de atividade do Simples Nacional");
    for (const auto& no : Gerar_DI(i))
        g.Anexar(no);
    for (const auto& no : Gerar_detExport(i))
        g.Anexar(no);
    g.Campo(tcStr, "I30", "xPed", 1, 15, O, p.xPed, u"Pedido");
    g.Campo(tcStr, "I31", "nItemPed", 1, 6, O, ApenasNumeros(p.nItemPed), u"Item do Pedido de Compra da DI – adição");
    g.Campo(tcStr, "I70", "nFCI", 36, 36, O, p.nFCI, u"Número de Controle da FCI");
    if (v >= 4.00)
        for (const auto& no : Gerar_rastro(i))
            g.Anexar(no);
    if (!Aparar(p.veicProd.chassi).isEmpty())
        g.Anexar(Gerar_veicProd(i));
    for (const auto& no : Gerar_med(i))
        g.Anexar(no);
    for (const auto& no : Gerar_arma(i))
        g.Anexar(no);
    if (p.comb.cProdANP >= 1)
        g.Anexar(Gerar_comb(i));
    g.Campo(tcStr, "L109", "nRECOPI", 20, 20, O, p.nRECOPI, u"Número do RECOPI");
    if (!Aparar(p.nRECOPI).isEmpty() && !ValidarRECOPI(p.nRECOPI))
        wAlerta(QStringLiteral("L109"), QStringLiteral("nRECOPI"), QStringLiteral("Número do RECOPI"),
                kConteudoInvalido);
    g.Anexar(Gerar_identProd(i));
    return g.No();
}

std::vector<TKacXmlNode> TNFeXmlWriter::Gerar_NVE(int i) {
    std::vector<TKacXmlNode> lista;
    const TNVECollection& nves = FNFe.Det[i].Prod.NVE;
    const QString desc = QStringLiteral("Nomenclatura de Valor Aduaneiro e Estatística");
    for (const auto& n : nves) {
        TKacXmlNode no = AddNode(tcStr, QStringLiteral("I05a"), QStringLiteral("NVE"), 6, 6, 0, n.NVE, desc);
        if (no)
            lista.push_back(no);
        if (!ValidarNVE(n.NVE))
            wAlerta(QStringLiteral("I05a"), QStringLiteral("NVE"), desc, kConteudoInvalido);
    }
    if (nves.Count() > 8)
        AlertaOcorrencias("I05a", "NVE", kNumeroItem, 8);
    return lista;
}

std::vector<TKacXmlNode> TNFeXmlWriter::Gerar_DI(int i) {
    std::vector<TKacXmlNode> lista;
    const TDICollection& dis = FNFe.Det[i].Prod.DI;
    const double v = FVersao;
    for (int k = 0; k < dis.Count(); ++k) {
        const TDICollectionItem& d = dis[k];
        TGrupo g(*this, QStringLiteral("DI"));
        g.Campo(tcStr, "I19", "nDI", 1, 15, R, d.nDi, u"Numero do Documento de Importação DI/DSI/DA");
        g.Campo(tcDat, "I20", "dDI", 10, 10, R, d.dDi, u"Data de registro da DI/DSI/DA");
        g.Campo(tcStr, "I21", "xLocDesemb", 1, 60, R, d.xLocDesemb, u"Local de Desembaraço");
        g.Campo(tcStr, "I22", "UFDesemb", 2, 2, R, d.UFDesemb, u"Sigla da UF onde ocorreu o Desembaraço Aduaneiro");
        if (!ValidarUF(d.UFDesemb))
            wAlerta(QStringLiteral("I22"), QStringLiteral("UFDesemb"),
                    QStringLiteral("Sigla da UF onde ocorreu o Desembaraço Aduaneiro"), kConteudoInvalido);
        g.Campo(tcDat, "I23", "dDesemb", 10, 10, R, d.dDesemb, u"Data do Desembaraço Aduaneiro");
        if (v >= 3.00) {
            g.Campo(tcStr, "I23a", "tpViaTransp", 2, 2, R, tpViaTranspToStr(d.tpViaTransp),
                    u"Via de Transporte Internacional");
            g.Campo(tcDe2, "I23b", "vAFRMM", 0, 15, d.tpViaTransp == tvMaritima ? R : O, d.vAFRMM,
                    u"Valor da AFRMM");
            g.Campo(tcStr, "I23c", "tpIntermedio", 1, 1, R, tpIntermedioToStr(d.tpIntermedio),
                    u"Forma de Importação");
            g.Anexar(AddNodeCNPJCPF(QStringLiteral("I23d"), QStringLiteral("I23d1"), d.CNPJ, false, true));
            g.Campo(tcStr, "I23e", "UFTerceiro", 2, 2, O, d.UFTerceiro, u"Sigla da UF");
            if (!d.UFTerceiro.isEmpty() && !ValidarUF(d.UFTerceiro))
                wAlerta(QStringLiteral("I23e"), QStringLiteral("UFTerceiro"), QStringLiteral("Sigla da UF"),
                        kConteudoInvalido);
        }
        g.Campo(tcStr, "I24", "cExportador", 1, 60, R, d.cExportador, u"Código do exportador");
        for (const auto& no : Gerar_adi(i, k))
            g.Anexar(no);
        lista.push_back(g.No());
    }
    if (dis.Count() > 100)
        AlertaOcorrencias("I18", "DI", kNumeroItem, 100);
    return lista;
}

std::vector<TKacXmlNode> TNFeXmlWriter::Gerar_adi(int i, int di) {
    std::vector<TKacXmlNode> lista;
    const TAdiCollection& adis = FNFe.Det[i].Prod.DI[di].adi;
    for (const auto& a : adis) {
        TGrupo g(*this, QStringLiteral("adi"));
        g.Campo(tcInt, "I26", "nAdicao", 1, 3, O, a.nAdicao, u"Numero da Adição");
        g.Campo(tcInt, "I27", "nSeqAdic", 1, 3, R, a.nSeqAdi, u"Numero seqüencial do item dentro da adição");
        g.Campo(tcStr, "I28", "cFabricante", 1, 60, R, a.cFabricante, u"Fabricante");
        g.Campo(tcDe2, "I29", "vDescDI", 0, 15, O, a.vDescDI, u"Valor do desconto do item da DI – adição");
        g.Campo(tcStr, "I29a", "nDraw", 9, 20, O, a.nDraw, u"Número do Drawback");
        if (!Aparar(a.nDraw).isEmpty() && !ValidarDrawback(a.nDraw))
            wAlerta(QStringLiteral("I29a"), QStringLiteral("nDraw"), QStringLiteral("Número do Drawback"),
                    kConteudoInvalido);
        lista.push_back(g.No());
    }
    if (adis.Count() > 999)
        AlertaOcorrencias("I25", "adi", kNumeroItem, 999);
    return lista;
}

std::vector<TKacXmlNode> TNFeXmlWriter::Gerar_detExport(int i) {
    std::vector<TKacXmlNode> lista;
    const TdetExportCollection& exps = FNFe.Det[i].Prod.detExport;
    for (const auto& e : exps) {
        TGrupo g(*this, QStringLiteral("detExport"));
        g.Campo(tcStr, "I51", "nDraw", 9, 20, O, e.nDraw, u"Número do Drawback");
        if (!Aparar(e.nDraw).isEmpty() && !ValidarDrawback(e.nDraw))
            wAlerta(QStringLiteral("I51"), QStringLiteral("nDraw"), QStringLiteral("Número do Drawback"),
                    kConteudoInvalido);
        if (!e.nRE.isEmpty() || !e.chNFe.isEmpty()) {
            TGrupo ind(*this, QStringLiteral("exportInd"));
            ind.Campo(tcStr, "I53", "nRE", 0, 12, R, e.nRE, u"Número do Registro de Exportação");
            if (!ValidarNRE(e.nRE))
                wAlerta(QStringLiteral("I53"), QStringLiteral("nRE"), QStringLiteral("Número do Registro de Exportação"),
                        kConteudoInvalido);
            const QString chave = RemoverPrefixoChave(e.chNFe);
            ind.Campo(tcStr, "I54", "chNFe", 44, 44, R, chave, u"Chave de acesso das NF-e referenciadas");
            if (!ValidarChave(chave))
                wAlerta(QStringLiteral("I54"), QStringLiteral("chNFe"),
                        QStringLiteral("Chave de acesso das NF-e referenciadas"), kConteudoInvalido);
            ind.Campo(tcDe4, "I55", "qExport", 0, 15, R, e.qExport, u"Qtde Exportada");
            g.Anexar(ind.No());
        }
        lista.push_back(g.No());
    }
    if (exps.Count() > 500)
        AlertaOcorrencias("I50", "detExport", kNumeroItem, 500);
    return lista;
}

std::vector<TKacXmlNode> TNFeXmlWriter::Gerar_rastro(int i) {
    std::vector<TKacXmlNode> lista;
    const TRastroCollection& lotes = FNFe.Det[i].Prod.rastro;
    for (const auto& r : lotes) {
        TGrupo g(*this, QStringLiteral("rastro"));
        g.Campo(tcStr, "I81", "nLote", 1, 20, R, r.nLote, u"Número do Lote do medicamento");
        g.Campo(tcDe3, "I82", "qLote", 0, 11, R, r.qLote, u"Quantidade de produto no Lote do medicamento");
        g.Campo(tcDat, "I83", "dFab", 10, 10, R, r.dFab, u"Data de fabricação");
        g.Campo(tcDat, "I84", "dVal", 10, 10, R, r.dVal, u"Data de validade");
        g.Campo(tcStr, "I85", "cAgreg", 1, 20, O, r.cAgreg, u"Código de Agregação");
        lista.push_back(g.No());
    }
    if (lotes.Count() > 500)
        AlertaOcorrencias("I80", "rastro", kNumeroItem, 500);
    return lista;
}

TKacXmlNode TNFeXmlWriter::Gerar_veicProd(int i) {
    const TveicProd& ve = FNFe.Det[i].Prod.veicProd;
    const double v = FVersao;
    TGrupo g(*this, QStringLiteral("veicProd"));
    g.Campo(tcStr, "J02", "tpOp", 1, 1, R, tpOPToStr(ve.tpOP), u"Tipo da operação");
    g.Campo(tcStr, "J03", "chassi", 17, 17, R, ve.chassi, u"Número do chassi");
    g.Campo(tcStr, "J04", "cCor", 1, 4, R, ve.cCor, u"Cor do Veículo");
    g.Campo(tcStr, "J05", "xCor", 1, 40, R, ve.xCor, u"Descrição da Cor");
    g.Campo(tcStr, "J06", "pot", 1, 4, R, ve.pot, u"Potência Motor");
    g.Campo(tcStr, "J07", v >= 2.00 ? "cilin" : "CM3", 4, 4, R, ve.Cilin, u"Cilindradas");
    g.Campo(tcStr, "J08", "pesoL", 0, 9, R, ve.pesoL, u"Peso Líquido (em toneladas)");
    g.Campo(tcStr, "J09", "pesoB", 0, 9, R, ve.pesoB, u"Peso Bruto (em toneladas)");
    g.Campo(tcStr, "J10", "nSerie", 0, 9, R, ve.nSerie, u"Número de série");
    g.Campo(tcStr, "J11", "tpComb", 1, 2, R, ve.tpComb, u"Tipo de combustível");
    g.Campo(tcStr, "J12", "nMotor", 0, 21, R, ve.nMotor, u"Número de Motor");
    g.Campo(tcStr, "J13", v >= 2.00 ? "CMT" : "CMKG", 9, 9, R, ve.CMT, u"Capacidade Máxima de Tração");
    g.Campo(tcStr, "J14", "dist", 0, 4, R, ve.dist, u"Distância entre os eixos");
    g.Campo(tcInt, "J16", "anoMod", 0, 4, R, ve.anoMod, u"Ano do Modelo de Fabricação");
    g.Campo(tcInt, "J17", "anoFab", 0, 4, R, ve.anoFab, u"Ano de Fabricação");
    g.Campo(tcStr, "J18", "tpPint", 0, 1, R, ve.tpPint, u"Tipo de Pintura");
    g.Campo(tcInt, "J19", "tpVeic", 0, 2, R, ve.tpVeic, u"Tipo de Veículo");
    g.Campo(tcInt, "J20", "espVeic", 0, 1, R, ve.espVeic, u"Espécie de veículo");
    g.Campo(tcStr, "J21", "VIN", 0, 1, R, ve.VIN, u"Condição do VIN");
    g.Campo(tcStr, "J22", "condVeic", 0, 1, R, condVeicToStr(ve.condVeic), u"Condições do Veículo");
    g.Campo(tcStr, "J23", "cMod", 0, 6, R, ve.cMod, u"Modelo do Veículo");
    if (v >= 2.00) {
        g.Campo(tcStr, "J24", "cCorDENATRAN", 0, 2, R, ve.cCorDENATRAN, u"Código da Cor DENATRAN");
        g.Campo(tcInt, "J25", "lota", 1, 3, R, ve.lota, u"Indicador de lotação");
        g.Campo(tcInt, "J26", "tpRest", 1, 1, R, ve.tpRest, u"Restrição");
    }
    return g.No();
}

std::vector<TKacXmlNode> TNFeXmlWriter::Gerar_med(int i) {
    std::vector<TKacXmlNode> lista;
    const TMedCollection& meds = FNFe.Det[i].Prod.med;
    const bool v400 = FVersao >= 4.00;
    for (const auto& m : meds) {
        TGrupo g(*this, QStringLiteral("med"));
        if (v400) {
            g.Campo(tcStr, "K01a", "cProdANVISA", 6, 13, R, m.cProdANVISA, u"Código de Produto da ANVISA");
            g.Campo(tcStr, "K01b", "xMotivoIsencao", 1, 255, O, m.xMotivoIsencao, u"Código de Produto da ANVISA");
        } else {
            g.Campo(tcStr, "K02", "nLote", 1, 20, R, m.nLote, u"Número do Lote do medicamento");
            g.Campo(tcDe3, "K03", "qLote", 0, 11, R, m.qLote, u"Quantidade de produto no Lote do medicamento");
            g.Campo(tcDat, "K04", "dFab", 10, 10, R, m.dFab, u"Data de fabricação");
            g.Campo(tcDat, "K05", "dVal", 10, 10, R, m.dVal, u"Data de validade");
        }
        g.Campo(tcDe2, "K06", "vPMC", 0, 15, R, m.vPMC, u"Preço Máximo ao Consumidor");
        lista.push_back(g.No());
    }
    const int limite = v400 ? 1 : 500;
    if (meds.Count() > limite)
        AlertaOcorrencias("K01", "med", kNumeroItem, limite);
    return lista;
}

std::vector<TKacXmlNode> TNFeXmlWriter::Gerar_arma(int i) {
    std::vector<TKacXmlNode> lista;
    const TArmaCollection& armas = FNFe.Det[i].Prod.arma;
    for (const auto& a : armas) {
        TGrupo g(*this, QStringLiteral("arma"));
        g.Campo(tcStr, "L02", "tpArma", 1, 1, R, tpArmaToStr(a.tpArma), u"Indicador do tipo de arma de fogo");
        g.Campo(tcStr, "L03", "nSerie", 1, 15, R, a.nSerie, u"Número de série");
        g.Campo(tcStr, "L04", "nCano", 1, 15, R, a.nCano, u"Numero de série do cano");
        g.Campo(tcStr, "L05", "descr", 1, 256, R, a.descr, u"Descrição completa");
        lista.push_back(g.No());
    }
    if (armas.Count() > 500)
        AlertaOcorrencias("L01", "arma", kNumeroItem, 500);
    return lista;
}

TKacXmlNode TNFeXmlWriter::Gerar_comb(int i) {
    const TComb& c = FNFe.Det[i].Prod.comb;
    const double v = FVersao;
    TGrupo g(*this, QStringLiteral("comb"));
    g.Campo(tcInt, "L102", "cProdANP", 9, 9, R, c.cProdANP, u"Código do produto ANP");
    if (v < 4.00)
        g.Campo(tcDe4, "L102a", "pMixGN", 0, 6, O, c.pMixGN, u"Percentual de Gás Natural");
    if (v >= 4.00) {
        g.Campo(tcStr, "LA03", "descANP", 2, 95, R, c.descANP, u"Descrição do produto conforme ANP");
        if (c.cProdANP == 210203001) {
            // A share of exactly 100 % travels with two decimals.
            auto percentual = [&](const char* id, const char* tag, const TDecimal& valor, QStringView desc) {
                if (valor == TDecimal::FromInt(100))
                    g.Campo(tcDe2, id, tag, 1, 7, O, valor, desc);
                else
                    g.Campo(tcDe4, id, tag, 1, 7, R, valor, desc);
            };
            percentual("LA03a", "pGLP", c.pGLP, u"Percentual do GLP derivado do petróleo no produto GLP");
            percentual("LA03b", "pGNn", c.pGNn, u"Percentual de Gás Natural Nacional – GLGNn para o produto GLP");
            percentual("LA03c", "pGNi", c.pGNi, u"Percentual de Gás Natural Importado – GLGNi para o produto GLP");
            g.Campo(tcDe2, "LA03d", "vPart", 1, 15, O, c.vPart, u"Valor de partida");
        }
    }
    if (!Aparar(c.CODIF).isEmpty())
        g.Campo(tcEsp, "L103", "CODIF", 0, 21, R, c.CODIF, u"Código de autorização / registro do CODIF");
    if (!c.qTemp.IsZero())
        g.Campo(tcDe4, "L104", "qTemp", 1, 16, R, c.qTemp,
                u"Quantidade de combustível faturada à temperatura ambiente.");

    const bool icmsZerado = c.ICMS.vBCICMS.IsZero() && c.ICMS.vICMS.IsZero() && c.ICMS.vBCICMSST.IsZero() &&
                            c.ICMS.vICMSST.IsZero() && c.ICMSInter.vBCICMSSTDest.IsZero() &&
                            c.ICMSInter.vICMSSTDest.IsZero() && c.ICMSCons.vBCICMSSTCons.IsZero() &&
                            c.ICMSCons.vICMSSTCons.IsZero();
    if (v >= 2.00 || icmsZerado) {
        g.Campo(tcStr, "L120", "UFCons", 2, 2, R, c.UFcons, u"Sigla da UF de consumo");
        if (!ValidarUF(c.UFcons))
            wAlerta(QStringLiteral("L120"), QStringLiteral("UFcons"), QStringLiteral("Sigla da UF de consumo"),
                    kConteudoInvalido);
        g.Anexar(Gerar_CIDE(i));
        if (c.encerrante.nBico > 0)
            g.Anexar(Gerar_encerrante(i));
        g.Campo(tcDe4, "LA17", "pBio", 1, 7, O, c.pBio, u"Percentual do índice de mistura do Biodiesel");
        for (const auto& no : Gerar_origComb(i))
            g.Anexar(no);
    } else {
        g.Anexar(Gerar_CIDE(i));
        g.Anexar(Gerar_ICMSComb(i));
        g.Anexar(Gerar_ICMSInter(i));
        g.Anexar(Gerar_ICMSCons(i));
    }
    return g.No();
}

TKacXmlNode TNFeXmlWriter::Gerar_CIDE(int i) {
    const TCIDE& c = FNFe.Det[i].Prod.comb.CIDE;
    if (!Positivo(c.qBCProd) && !Positivo(c.vAliqProd) && !Positivo(c.vCIDE))
        return {};
    TGrupo g(*this, QStringLiteral("CIDE"));
    g.Campo(tcDe4, "L106", "qBCProd", 1, 16, R, c.qBCProd, u"BC da CIDE");
    g.Campo(tcDe4, "L107", "vAliqProd", 1, 15, R, c.vAliqProd, u"Valor da alíquota (em reais)");
    g.Campo(tcDe2, "L108", "vCIDE", 1, 15, R, c.vCIDE, u"Valor da CIDE");
    return g.No();
}

TKacXmlNode TNFeXmlWriter::Gerar_encerrante(int i) {
    const Tencerrante& e = FNFe.Det[i].Prod.comb.encerrante;
    TGrupo g(*this, QStringLiteral("encerrante"));
    g.Campo(tcInt, "LA12", "nBico", 1, 3, R, e.nBico, u"Número de identificação do bico");
    g.Campo(tcInt, "LA13", "nBomba", 1, 3, O, e.nBomba, u"Número de identificação da bomba");
    g.Campo(tcInt, "LA14", "nTanque", 1, 3, R, e.nTanque, u"Número de identificação do tanque");
    g.Campo(tcDe3, "LA15", "vEncIni", 1, 15, R, e.vEncIni, u"Valor do Encerrante no início do abastecimento");
    g.Campo(tcDe3, "LA16", "vEncFin", 1, 15, R, e.vEncFin, u"Valor do Encerrante no final do abastecimento");
    return g.No();
}

std::vector<TKacXmlNode> TNFeXmlWriter::Gerar_origComb(int i) {
    std::vector<TKacXmlNode> lista;
    const TorigCombCollection& origens = FNFe.Det[i].Prod.comb.origComb;
    for (const auto& o : origens) {
        TGrupo g(*this, QStringLiteral("origComb"));
        g.Campo(tcStr, "LA19", "indImport", 1, 1, R, indImportToStr(o.indImport));
        g.Campo(tcInt, "LA20", "cUFOrig", 2, 2, R, o.cUFOrig);
        g.Campo(tcDe4, "LA21", "pOrig", 1, 7, R, o.pOrig);
        lista.push_back(g.No());
    }
    if (origens.Count() > 30)
        AlertaOcorrencias("LA18", "origComb", {}, 30);
    return lista;
}

TKacXmlNode TNFeXmlWriter::Gerar_ICMSComb(int i) {
    const TICMSComb& c = FNFe.Det[i].Prod.comb.ICMS;
    TGrupo g(*this, QStringLiteral("ICMSComb"));
    g.Campo(tcDe2, "L110", "vBCICMS", 1, 15, R, c.vBCICMS, u"BC do ICMS");
    g.Campo(tcDe2, "L111", "vICMS", 1, 15, R, c.vICMS, u"Valor do ICMS");
    g.Campo(tcDe2, "L112", "vBCICMSST", 1, 15, R, c.vBCICMSST, u"BC do ICMS ST retido");
    g.Campo(tcDe2, "L113", "vICMSST", 1, 15, R, c.vICMSST, u"Valor do ICMS Substituição Tributaria");
    return g.No();
}

TKacXmlNode TNFeXmlWriter::Gerar_ICMSInter(int i) {
    const TICMSInter& c = FNFe.Det[i].Prod.comb.ICMSInter;
    if (!Positivo(c.vBCICMSSTDest) && !Positivo(c.vICMSSTDest))
        return {};
    TGrupo g(*this, QStringLiteral("ICMSInter"));
    g.Campo(tcDe2, "L115", "vBCICMSSTDest", 1, 15, R, c.vBCICMSSTDest, u"BC do ICMS ST da UF de destino");
    g.Campo(tcDe2, "L116", "vICMSSTDest", 1, 15, R, c.vICMSSTDest,
            u"Valor do ICMS Substituição Tributaria da UF de Destino");
    return g.No();
}

TKacXmlNode TNFeXmlWriter::Gerar_ICMSCons(int i) {
    const TICMSCons& c = FNFe.Det[i].Prod.comb.ICMSCons;
    if (!Positivo(c.vBCICMSSTCons) && !Positivo(c.vICMSSTCons) && Aparar(c.UFcons).isEmpty())
        return {};
    TGrupo g(*this, QStringLiteral("ICMSCons"));
    g.Campo(tcDe2, "L118", "vBCICMSSTCons", 1, 15, R, c.vBCICMSSTCons, u"Valor do ICMS ST da UF de consumo");
    g.Campo(tcDe2, "L119", "vICMSSTCons", 1, 15, R, c.vICMSSTCons,
            u"Valor do ICMS Substituição Tributaria da UF de Consumo");
    g.Campo(tcStr, "L120", "UFCons", 2, 2, R, c.UFcons, u"Sigla da UF de consumo");
    if (!ValidarUF(c.UFcons))
        wAlerta(QStringLiteral("L120"), QStringLiteral("UFcons"), QStringLiteral("Sigla da UF de consumo"),
                kConteudoInvalido);
    return g.No();
}

TKacXmlNode TNFeXmlWriter::Gerar_identProd(int i) {
    const TidentProd& id = FNFe.Det[i].Prod.identProd;
    if (id.tpIdentProd == tipNenhum && id.cIdentProdLista.IsEmpty() && id.indAutomotor == tieNenhum)
        return {};
    TGrupo g(*this, QStringLiteral("identProd"));
    g.Campo(tcStr, "LC02", "tpIdentProd", 2, 2, O, tpIdentProdToStr(id.tpIdentProd),
            u"Tipo da Identificação do Produto");
    for (const auto& c : id.cIdentProdLista)
        g.Campo(tcStr, "LC03", "cIdentProd", 2, 50, O, c.cIdentProd, u"Código de Identificação do Produto");
    g.Campo(tcStr, "LC04", "indAutomotor", 1, 1, O, IndicadorExToStr(id.indAutomotor),
            u"Identificador de Veículo Automotor");
    return g.No();
}

TKacXmlNode TNFeXmlWriter::Gerar_detgPagAntecipado(int i) {
    const TgRefNFeCollection& refs = FNFe.Det[i].gPagAntecipado.gRefNFe;
    if (refs.IsEmpty())
        return {};
    TKacXmlNode no = CreateElement(QStringLiteral("gPagAntecipado"));
    for (const auto& r : refs) {
        TGrupo g(*this, QStringLiteral("gRefNFe"));
        g.Campo(tcStr, "VD03", "refNFe", 44, 44, R, r.refNFe);
        no.AppendChild(g.No());
    }
    if (refs.Count() >= 100)
        AlertaOcorrencias("VD02", "gRefNFe", {}, 99);
    return no;
}

} // namespace Kestro::PDV::Fiscal::NFe
