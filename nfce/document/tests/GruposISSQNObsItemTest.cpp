// Item groups beside the classic taxes: ISSQN, ICMSUFDest, impostoDevol,
// obsItem and gCred.
#include <gtest/gtest.h>

#include "nfce/document/tests/GruposImpostosTeste.h"

using namespace Kestro::PDV::Fiscal::NFe;
using namespace Kestro::PDV::Fiscal::NFe::Teste;

namespace {

void Servico(TISSQN& s) {
    s.vBC = D("100");
    s.vAliq = D("5");
    s.vISSQN = D("5");
    s.cMunFG = 3550308;
    s.cListServ = QStringLiteral("01.01");
    s.indIncentivo = iiNao;
}

} // namespace

TEST(GruposISSQN, ExistenciaEVersoes) {
    ConferirCasos(
        {
            {"sem valores, município nem serviço", [](auto&) {}, "-", ""},
            {"4.00",
             [](auto& c) { Servico(c.Imposto().ISSQN); },
             "<ISSQN><vBC>100.00</vBC><vAliq>5.0000</vAliq><vISSQN>5.00</vISSQN><cMunFG>3550308</cMunFG>"
             "<cListServ>01.01</cListServ><indISS>1</indISS><indIncentivo>2</indIncentivo></ISSQN>",
             ""},
            {"4.00 com deduções, retenção e local da prestação",
             [](auto& c) {
                 auto& s = c.Imposto().ISSQN;
                 Servico(s);
                 s.vDeducao = D("1"); s.vOutro = D("2"); s.vDescIncond = D("3"); s.vDescCond = D("4");
                 s.vISSRet = D("5"); s.indISS = iiExportacao; s.cServico = QStringLiteral("1234");
                 s.cMun = 3550308; s.cPais = 1058; s.nProcesso = QStringLiteral("P-1");
             },
             "<ISSQN><vBC>100.00</vBC><vAliq>5.0000</vAliq><vISSQN>5.00</vISSQN><cMunFG>3550308</cMunFG>"
             "<cListServ>01.01</cListServ><vDeducao>1.00</vDeducao><vOutro>2.00</vOutro>"
             "<vDescIncond>3.00</vDescIncond><vDescCond>4.00</vDescCond><vISSRet>5.00</vISSRet><indISS>4</indISS>"
             "<cServico>1234</cServico><cMun>3550308</cMun><cPais>1058</cPais><nProcesso>P-1</nProcesso>"
             "<indIncentivo>2</indIncentivo></ISSQN>",
             ""},
            {"só o município, inválido",
             [](auto& c) { c.Imposto().ISSQN.cMunFG = 3550309; },
             "<ISSQN><vBC>0.00</vBC><vAliq>0.0000</vAliq><vISSQN>0.00</vISSQN><cMunFG>3550309</cMunFG>"
             "<cListServ></cListServ><indISS>1</indISS><indIncentivo>1</indIncentivo></ISSQN>",
             "U05/cMunFG(Código do Município FG) - Conteúdo inválido\n"
             "U06/cListServ(Lista Prestação de Serviços) - Nenhum valor informado"},
            {"2.00: situação tributária, lista de 4 e alíquota de 2 casas",
             [](auto& c) {
                 c.NFe.infNFe.Versao = 2.00;
                 auto& s = c.Imposto().ISSQN;
                 Servico(s);
                 s.cListServ = QStringLiteral("0101"); s.cSitTrib = ISSQNcSitTribNORMAL;
             },
             "<ISSQN><vBC>100.00</vBC><vAliq>5.00</vAliq><vISSQN>5.00</vISSQN><cMunFG>3550308</cMunFG>"
             "<cListServ>0101</cListServ><cSitTrib>N</cSitTrib></ISSQN>",
             ""},
        },
        [](TCenarioImpostos& c) { return Xml(c.Gerador.Gerar_ISSQN(0)); });
}

TEST(GruposICMSUFDest, VersoesEChave) {
    auto partilha = [](TICMSUFDest& d) {
        d.vBCUFDest = D("100"); d.vBCFCPUFDest = D("100"); d.pFCPUFDest = D("2"); d.pICMSUFDest = D("18");
        d.pICMSInter = D("12"); d.pICMSInterPart = D("100"); d.vFCPUFDest = D("2"); d.vICMSUFDest = D("6");
    };
    ConferirCasos(
        {
            {"4.00",
             [&](auto& c) { partilha(c.Imposto().ICMSUFDest); },
             "<ICMSUFDest><vBCUFDest>100.00</vBCUFDest><vBCFCPUFDest>100.00</vBCFCPUFDest>"
             "<pFCPUFDest>2.0000</pFCPUFDest><pICMSUFDest>18.0000</pICMSUFDest><pICMSInter>12.00</pICMSInter>"
             "<pICMSInterPart>100.0000</pICMSInterPart><vFCPUFDest>2.00</vFCPUFDest><vICMSUFDest>6.00</vICMSUFDest>"
             "<vICMSUFRemet>0.00</vICMSUFRemet></ICMSUFDest>",
             ""},
            {"3.10 sem base do FCP",
             [&](auto& c) { c.NFe.infNFe.Versao = 3.10; partilha(c.Imposto().ICMSUFDest); },
             "<ICMSUFDest><vBCUFDest>100.00</vBCUFDest><pFCPUFDest>2.0000</pFCPUFDest>"
             "<pICMSUFDest>18.0000</pICMSUFDest><pICMSInter>12.00</pICMSInter>"
             "<pICMSInterPart>100.0000</pICMSInterPart><vFCPUFDest>2.00</vFCPUFDest><vICMSUFDest>6.00</vICMSUFDest>"
             "<vICMSUFRemet>0.00</vICMSUFRemet></ICMSUFDest>",
             ""},
            {"grupo desligado",
             [&](auto& c) { c.Gerador.FpGerarGrupoICMSUFDest = false; partilha(c.Imposto().ICMSUFDest); }, "-", ""},
        },
        [](TCenarioImpostos& c) { return Xml(c.Gerador.Gerar_ICMSUFDest(0)); });
}

TEST(GruposImpostoDevol, SoComPercentualDevolvido) {
    ConferirCasos(
        {
            {"sem devolução", [](auto& c) { c.Item().vIPIDevol = D("5"); }, "-", ""},
            {"devolução total", [](auto& c) { c.Item().pDevol = D("100"); },
             "<impostoDevol><pDevol>100.00</pDevol><IPI><vIPIDevol>0.00</vIPIDevol></IPI></impostoDevol>", ""},
        },
        [](TCenarioImpostos& c) { return Xml(c.Gerador.Gerar_impostoDevol(0)); });
}

TEST(GruposObsItem, CamposEAlertasDoAtributo) {
    ConferirCasos(
        {
            {"sem textos", [](auto& c) { c.Item().obsCont.xCampo = QStringLiteral("CAMPO"); }, "-", ""},
            {"só do fisco",
             [](auto& c) { c.Item().obsFisco = {QStringLiteral("LOTE"), QStringLiteral("L-12")}; },
             "<obsItem><obsFisco xCampo=\"LOTE\"><xTexto>L-12</xTexto></obsFisco></obsItem>", ""},
            {"as duas, nome vazio e nome longo",
             [](auto& c) {
                 c.Item().obsCont = {QString(), QStringLiteral("texto")};
                 c.Item().obsFisco = {QStringLiteral("CAMPO-COM-21-LETRAS-X"), QStringLiteral("outro")};
             },
             "<obsItem><obsCont xCampo=\"\"><xTexto>texto</xTexto></obsCont>"
             "<obsFisco xCampo=\"CAMPO-COM-21-LETRAS-X\"><xTexto>outro</xTexto></obsFisco></obsItem>",
             "VA03/xCampo(Identificação do Campo) - Nenhum valor informado\n"
             "VA06/xCampo(Identificação do Campo) - Tamanho maior que o máximo permitido"},
        },
        [](TCenarioImpostos& c) { return Xml(c.Gerador.Gerar_obsItem(0)); });
}

TEST(GruposGCred, UmPorCreditoComLimiteDeQuatro) {
    auto creditos = [](TCenarioImpostos& c, int n) {
        for (int i = 0; i < n; ++i) {
            auto& cr = c.Item().Prod.CredPresumido.New();
            cr.cCredPresumido = QStringLiteral("SP12345%1").arg(i);
            cr.pCredPresumido = D("18");
            cr.vCredPresumido = D("1.8");
        }
    };
    auto um = [](int i) {
        return "<gCred><cCredPresumido>SP12345" + std::to_string(i) +
               "</cCredPresumido><pCredPresumido>18.0000</pCredPresumido><vCredPresumido>1.80</vCredPresumido></gCred>";
    };
    ConferirCasos(
        {
            {"quatro créditos", [&](auto& c) { creditos(c, 4); }, um(0) + um(1) + um(2) + um(3), ""},
            {"cinco créditos: todos escritos e um alerta", [&](auto& c) { creditos(c, 5); },
             um(0) + um(1) + um(2) + um(3) + um(4),
             "I05g/gCred(Quantidade de Documento Fiscal) - Número de ocorrências maior que o máximo permitido - "
             "Máximo 4"},
            {"antes da 4.00 nenhum", [&](auto& c) { c.NFe.infNFe.Versao = 3.10; creditos(c, 1); }, "-", ""},
        },
        [](TCenarioImpostos& c) { return Xml(c.Gerador.Gerar_gCred(0)); });
}
