#include <gtest/gtest.h>

#include "nfce/document/tests/GruposImpostosTeste.h"

using namespace Kestro::PDV::Fiscal::NFe;
using namespace Kestro::PDV::Fiscal::NFe::Teste;

namespace {

TIPI& Ipi(TCenarioImpostos& c) { return c.Imposto().IPI; }
TPIS& Pis(TCenarioImpostos& c) { return c.Imposto().PIS; }
TCOFINS& Cofins(TCenarioImpostos& c) { return c.Imposto().COFINS; }

void NFe55(TCenarioImpostos& c) {
    c.NFe.Ide.modelo = 55;
    c.Gerador.ModelosDFe = mdfNFe;
}

} // namespace

TEST(GruposIPI, ExistenciaEFormas) {
    ConferirCasos(
        {
            {"NFC-e nunca leva IPI", [](auto& c) { Ipi(c).CST = ipi50; Ipi(c).vIPI = D("1.5"); }, "-", ""},
            {"NF-e impressa como simplificado tipo 2",
             [](auto& c) { NFe55(c); c.NFe.Ide.tpImp = tiSimplificadoTipo2; Ipi(c).vIPI = D("1.5"); }, "-", ""},
            {"CST 00 sem enquadramento nem valores", [](auto& c) { NFe55(c); Ipi(c).CST = ipi00; }, "-", ""},
            {"CST 00 com vIPI: enquadramento 999 e forma por valor",
             [](auto& c) { NFe55(c); Ipi(c).CST = ipi00; Ipi(c).vIPI = D("1.5"); },
             "<IPI><cEnq>999</cEnq><IPITrib><CST>00</CST><vBC>0.00</vBC><pIPI>0.0000</pIPI><vIPI>1.50</vIPI>"
             "</IPITrib></IPI>",
             ""},
            {"não tributado com a opção ligada",
             [](auto& c) { NFe55(c); Ipi(c).CST = ipi53; },
             "<IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>", ""},
            {"não tributado com a opção desligada",
             [](auto& c) { NFe55(c); c.Opcoes().GerarTagIPIparaNaoTributado = false; Ipi(c).CST = ipi53; }, "-", ""},
            {"valor e quantidade juntos: alerta e forma por quantidade",
             [](auto& c) {
                 NFe55(c);
                 auto& i = Ipi(c);
                 i.CST = ipi50; i.cEnq = QStringLiteral("301"); i.vBC = D("100"); i.pIPI = D("10");
                 i.qUnid = D("5"); i.vUnid = D("2"); i.vIPI = D("10");
             },
             "<IPI><cEnq>301</cEnq><IPITrib><CST>50</CST><qUnid>5.0000</qUnid><vUnid>2.0000</vUnid>"
             "<vIPI>10.00</vIPI></IPITrib></IPI>",
             "O07/IPITrib(IPI Tributável) - As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG "
             "<qUnid> e <vUnid>"},
            {"parte comum na 3.10 com classe de enquadramento",
             [](auto& c) {
                 NFe55(c);
                 c.NFe.infNFe.Versao = 3.10;
                 auto& i = Ipi(c);
                 i.CST = ipi99; i.clEnq = QStringLiteral("12345"); i.CNPJProd = QStringLiteral("11222333000181");
                 i.cSelo = QStringLiteral("SELO1"); i.qSelo = 3; i.cEnq = QStringLiteral("301");
                 i.vBC = D("100"); i.pIPI = D("10"); i.vIPI = D("10");
             },
             "<IPI><clEnq>12345</clEnq><CNPJProd>11222333000181</CNPJProd><cSelo>SELO1</cSelo><qSelo>3</qSelo>"
             "<cEnq>301</cEnq><IPITrib><CST>99</CST><vBC>100.00</vBC><pIPI>10.0000</pIPI><vIPI>10.00</vIPI>"
             "</IPITrib></IPI>",
             ""},
            {"antes da 3.10 a alíquota tem 2 casas",
             [](auto& c) {
                 NFe55(c);
                 c.NFe.infNFe.Versao = 3.00;
                 Ipi(c).CST = ipi50; Ipi(c).cEnq = QStringLiteral("301"); Ipi(c).vBC = D("100"); Ipi(c).pIPI = D("10");
             },
             "<IPI><cEnq>301</cEnq><IPITrib><CST>50</CST><vBC>100.00</vBC><pIPI>10.00</pIPI><vIPI>0.00</vIPI>"
             "</IPITrib></IPI>",
             ""},
        },
        [](TCenarioImpostos& c) { return Xml(c.Gerador.Gerar_IPI(0)); });
}

TEST(GruposIPI, EnquadramentoPadraoFicaNoDocumento) {
    TCenarioImpostos c;
    NFe55(c);
    Ipi(c).CST = ipi00;
    Ipi(c).vIPI = D("1.5");
    c.Gerador.Gerar_IPI(0);
    EXPECT_EQ(Ipi(c).cEnq, QStringLiteral("999"));
}

TEST(GruposII, CFOPDeImportacao) {
    ConferirCasos(
        {
            {"importação com tudo zero",
             [](auto& c) { c.Item().Prod.CFOP = QStringLiteral("3102"); },
             "<II><vBC>0.00</vBC><vDespAdu>0.00</vDespAdu><vII>0.00</vII><vIOF>0.00</vIOF></II>", ""},
            {"venda interna com tudo zero", [](auto&) {}, "-", ""},
            {"venda interna com imposto", [](auto& c) { c.Imposto().II.vII = D("10"); },
             "<II><vBC>0.00</vBC><vDespAdu>0.00</vDespAdu><vII>10.00</vII><vIOF>0.00</vIOF></II>", ""},
        },
        [](TCenarioImpostos& c) { return Xml(c.Gerador.Gerar_II(0)); });
}

TEST(GruposPISCOFINS, GrupoPorCSTEOmissoesDaNFCe) {
    ConferirCasos(
        {
            {"NFC-e, CST 01 zerado: omitido", [](auto& c) { Pis(c).CST = pis01; }, "-", ""},
            {"NF-e, CST 01 zerado: escrito", [](auto& c) { NFe55(c); Pis(c).CST = pis01; },
             "<PIS><PISAliq><CST>01</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS><vPIS>0.00</vPIS></PISAliq></PIS>", ""},
            {"CST 01 com valores",
             [](auto& c) { Pis(c).CST = pis01; Pis(c).vBC = D("100"); Pis(c).pPIS = D("0.65"); Pis(c).vPIS = D("0.65"); },
             "<PIS><PISAliq><CST>01</CST><vBC>100.00</vBC><pPIS>0.6500</pPIS><vPIS>0.65</vPIS></PISAliq></PIS>", ""},
            {"CST 03 por quantidade",
             [](auto& c) {
                 Pis(c).CST = pis03; Pis(c).qBCProd = D("10"); Pis(c).vAliqProd = D("0.5"); Pis(c).vPIS = D("5");
             },
             "<PIS><PISQtde><CST>03</CST><qBCProd>10.0000</qBCProd><vAliqProd>0.5000</vAliqProd><vPIS>5.00</vPIS>"
             "</PISQtde></PIS>",
             ""},
            {"NFC-e, CST 07 zerado: não tributado", [](auto& c) { Pis(c).CST = pis07; },
             "<PIS><PISNT><CST>07</CST></PISNT></PIS>", ""},
            {"NFC-e, CST 99 zerado: outras operações com zeros", [](auto& c) { Pis(c).CST = pis99; },
             "<PIS><PISOutr><CST>99</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS><vPIS>0.00</vPIS></PISOutr></PIS>", ""},
            {"CST 49 com as duas formas: alerta e quantidade",
             [](auto& c) {
                 auto& p = Pis(c);
                 p.CST = pis49; p.vBC = D("100"); p.pPIS = D("1"); p.qBCProd = D("10"); p.vAliqProd = D("0.5");
                 p.vPIS = D("5");
             },
             "<PIS><PISOutr><CST>49</CST><qBCProd>10.0000</qBCProd><vAliqProd>0.5000</vAliqProd><vPIS>5.00</vPIS>"
             "</PISOutr></PIS>",
             "Q05/PISOutr(Grupo PIS outras operações) - As TAG <vBC> e <pPIS> não podem ser informadas em conjunto "
             "com as TAG <qBCProd> e <vAliqProd>"},
            {"NFC-e, CST 50 zerado: omitido", [](auto& c) { Pis(c).CST = pis50; }, "-", ""},
            {"sem CST", [](auto& c) { Pis(c).vPIS = D("1"); }, "-", ""},
            {"PIS desligado", [](auto& c) { c.Gerador.FpGerarGrupoPIS = false; Pis(c).CST = pis07; }, "-", ""},
            {"antes da 3.10 a alíquota tem 2 casas",
             [](auto& c) { c.NFe.infNFe.Versao = 3.00; Pis(c).CST = pis02; Pis(c).pPIS = D("0.65"); },
             "<PIS><PISAliq><CST>02</CST><vBC>0.00</vBC><pPIS>0.65</pPIS><vPIS>0.00</vPIS></PISAliq></PIS>", ""},
        },
        [](TCenarioImpostos& c) { return Xml(c.Gerador.Gerar_PIS(0)); });

    ConferirCasos(
        {
            {"NFC-e, CST 01 zerado: omitido", [](auto& c) { Cofins(c).CST = cof01; }, "-", ""},
            {"CST 01 com valores",
             [](auto& c) {
                 Cofins(c).CST = cof01; Cofins(c).vBC = D("100"); Cofins(c).pCOFINS = D("3"); Cofins(c).vCOFINS = D("3");
             },
             "<COFINS><COFINSAliq><CST>01</CST><vBC>100.00</vBC><pCOFINS>3.0000</pCOFINS><vCOFINS>3.00</vCOFINS>"
             "</COFINSAliq></COFINS>",
             ""},
            {"CST 06 não tributado", [](auto& c) { Cofins(c).CST = cof06; },
             "<COFINS><COFINSNT><CST>06</CST></COFINSNT></COFINS>", ""},
            {"CST 99 com as duas formas: alerta e quantidade",
             [](auto& c) {
                 auto& p = Cofins(c);
                 p.CST = cof99; p.vBC = D("100"); p.pCOFINS = D("3"); p.qBCProd = D("10"); p.vAliqProd = D("0.3");
                 p.vCOFINS = D("3");
             },
             "<COFINS><COFINSOutr><CST>99</CST><qBCProd>10.0000</qBCProd><vAliqProd>0.3000</vAliqProd>"
             "<vCOFINS>3.00</vCOFINS></COFINSOutr></COFINS>",
             "S05/COFINSOutr(Grupo PIS outras operações) - As TAG <vBC> e <pCOFINS> não podem ser informadas em "
             "conjunto com as TAG <qBCProd> e <vAliqProd>"},
            {"COFINS desligado", [](auto& c) { c.Gerador.FpGerarGrupoCOFINS = false; Cofins(c).CST = cof06; }, "-", ""},
        },
        [](TCenarioImpostos& c) { return Xml(c.Gerador.Gerar_COFINS(0)); });
}

TEST(GruposPISCOFINS, SubstituicaoTributaria) {
    ConferirCasos(
        {
            {"sem valores", [](auto&) {}, "-", ""},
            {"só o valor do PIS: nenhuma forma", [](auto& c) { c.Imposto().PISST.vPIS = D("1"); }, "-", ""},
            {"por valor, compondo o total",
             [](auto& c) {
                 auto& s = c.Imposto().PISST;
                 s.vBc = D("100"); s.pPis = D("1"); s.vPIS = D("1"); s.indSomaPISST = ispPISSTCompoe;
             },
             "<PISST><vBC>100.00</vBC><pPIS>1.0000</pPIS><vPIS>1.00</vPIS><indSomaPISST>1</indSomaPISST></PISST>", ""},
            {"na 3.10 sem indicador",
             [](auto& c) {
                 c.NFe.infNFe.Versao = 3.10;
                 auto& s = c.Imposto().PISST;
                 s.vBc = D("100"); s.pPis = D("1"); s.vPIS = D("1"); s.indSomaPISST = ispPISSTCompoe;
             },
             "<PISST><vBC>100.00</vBC><pPIS>1.0000</pPIS><vPIS>1.00</vPIS></PISST>", ""},
            {"as duas formas: alerta e só a quantidade",
             [](auto& c) {
                 auto& s = c.Imposto().PISST;
                 s.vBc = D("100"); s.pPis = D("1"); s.qBCProd = D("10"); s.vAliqProd = D("0.5"); s.vPIS = D("5");
             },
             "<PISST><qBCProd>10.0000</qBCProd><vAliqProd>0.5000</vAliqProd><vPIS>5.00</vPIS></PISST>",
             "R01/PISST(Grupo PIS outras operações) - As TAG <vBC> e <pPIS> não podem ser informadas em conjunto "
             "com as TAG <qBCProd> e <vAliqProd>"},
        },
        [](TCenarioImpostos& c) { return Xml(c.Gerador.Gerar_PISST(0)); });

    ConferirCasos(
        {
            {"por valor, sem compor o total",
             [](auto& c) {
                 auto& s = c.Imposto().COFINSST;
                 s.vBC = D("100"); s.pCOFINS = D("3"); s.vCOFINS = D("3"); s.indSomaCOFINSST = iscCOFINSSTNaoCompoe;
             },
             "<COFINSST><vBC>100.00</vBC><pCOFINS>3.0000</pCOFINS><vCOFINS>3.00</vCOFINS>"
             "<indSomaCOFINSST>0</indSomaCOFINSST></COFINSST>",
             ""},
            {"as duas formas: alerta T01",
             [](auto& c) {
                 auto& s = c.Imposto().COFINSST;
                 s.vBC = D("100"); s.pCOFINS = D("3"); s.qBCProd = D("10"); s.vAliqProd = D("0.3"); s.vCOFINS = D("3");
             },
             "<COFINSST><qBCProd>10.0000</qBCProd><vAliqProd>0.3000</vAliqProd><vCOFINS>3.00</vCOFINS></COFINSST>",
             "T01/COFINSST(Grupo de COFINS Substituição Tributária) - As TAG <vBC> e <pCOFINS> não podem ser "
             "informadas em conjunto com as TAG <qBCProd> e <vAliqProd>"},
        },
        [](TCenarioImpostos& c) { return Xml(c.Gerador.Gerar_COFINSST(0)); });
}
