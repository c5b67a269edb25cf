// Item groups beside the classic taxes: `ISSQN`, `ICMSUFDest`,
// `impostoDevol`, the item notes `obsItem` and the presumed credits `gCred`.
#include "nfce/document/TextoXml.h"
#include "nfce/document/ValidacoesCampo.h"
#include "nfce/document/model/NFe.h"
#include "nfce/document/writer/GeradorImpostos.h"
#include "nfce/document/writer/GeradorImpostosCampos.h"

namespace Kestro::PDV::Fiscal::NFe {

using namespace Impostos;
using namespace Qt::Literals::StringLiterals;

namespace {

// `obsCont` or `obsFisco` of an item: the field name goes as an attribute,
// checked here since the engine only sees elements.
TKacXmlNode EscreverObservacao(TKacXmlWriter& e, const QString& nome, const TobsItem& obs, const char* idCampo,
                               const char* idTexto) {
    // The length and presence checks look at the trimmed name, so blanks around it do not count
    // towards the 20 characters and a name made only of blanks is reported as missing. The alerts
    // stop nothing: a name of 21 characters is reported and the element is still returned with it.
    TGrupo g(e, nome);
    g.No().SetAttribute(u"xCampo"_s, obs.xCampo);
    const QString campo = Aparar(obs.xCampo);
    const QString id = QString::fromLatin1(idCampo);
    if (campo.size() > 20)
        e.wAlerta(id, u"xCampo"_s, u"Identificação do Campo"_s, u"Tamanho maior que o máximo permitido"_s);
    if (campo.isEmpty())
        e.wAlerta(id, u"xCampo"_s, u"Identificação do Campo"_s, u"Nenhum valor informado"_s);
    g.Campo(tcStr, idTexto, "xTexto", 1, 60, R, obs.xTexto, u"Conteúdo do Campo");
    return g.No();
}

} // namespace

TKacXmlNode TGeradorImpostosNFe::Gerar_obsItem(int indice) {
    const TDetCollectionItem& item = FNFe.Det.Items(indice);
    // The text decides whether an observation exists. One with a name but no text is skipped
    // silently, and with both texts empty the item gets no `obsItem` at all.
    if (item.obsCont.xTexto.isEmpty() && item.obsFisco.xTexto.isEmpty())
        return {};
    TGrupo g(FEscritor, u"obsItem"_s);
    if (!item.obsCont.xTexto.isEmpty())
        g.Anexar(EscreverObservacao(FEscritor, u"obsCont"_s, item.obsCont, "VA03", "VA04"));
    if (!item.obsFisco.xTexto.isEmpty())
        g.Anexar(EscreverObservacao(FEscritor, u"obsFisco"_s, item.obsFisco, "VA06", "VA07"));
    return g.No();
}

TKacXmlNode TGeradorImpostosNFe::Gerar_ISSQN(int indice) {
    const TISSQN& iss = FNFe.Det.Items(indice).Imposto.ISSQN;
    // Any single value is enough to open the group. With only `cMunFG` filled in, the base, the
    // rate and the tax are required fields and go out as zeros. An item without services has all
    // five empty and gets no group.
    if (!Positivo(iss.vBC) && !Positivo(iss.vAliq) && !Positivo(iss.vISSQN) && iss.cMunFG < 1 &&
        iss.cListServ.isEmpty())
        return {};
    const TLeiaute l(FNFe.infNFe.Versao);
    TGrupo g(FEscritor, u"ISSQN"_s);
    g.Campo(tcDe2, "U02", "vBC", 1, 15, R, iss.vBC, u"Valor da Base de Cálculo do ISSQN");
    g.Campo(l.Taxa, "U03", "vAliq", 1, l.MaxTaxa, R, iss.vAliq, u"Alíquota");
    g.Campo(tcDe2, "U04", "vISSQN", 1, 15, R, iss.vISSQN, u"Valor do Imposto sobre Serviço de Qualquer Natureza");
    g.Campo(tcInt, "U05", "cMunFG", 7, 7, R, iss.cMunFG, u"Código do Município FG");
    // The check digit is tested apart from the length given to `Campo`: a code may have its seven
    // digits and still fail here. The alert leaves the field already written in place.
    if (!ConferirDigitoMunicipio(iss.cMunFG))
        FEscritor.wAlerta(u"U05"_s, u"cMunFG"_s, u"Código do Município FG"_s, u"Conteúdo inválido"_s);
    // From 3.10 the service code is written with its point, as in 14.01, which makes exactly five
    // characters. Older layouts take it without the point, as in 1401, hence three or four.
    if (l.De310)
        g.Campo(tcStr, "U06", "cListServ", 5, 5, R, iss.cListServ, u"Lista Prestação de Serviços");
    else
        g.Campo(tcStr, "U06", "cListServ", 3, 4, R, iss.cListServ, u"Lista Prestação de Serviços");
    // Belongs to the 2.x layouts only. From 3.10 the block below takes over, and its `vDeducao`
    // uses the same id, U07; the two conditions cannot both hold.
    if (l.Versao >= 2.00 && l.Versao < 3.00)
        g.Campo(tcStr, "U07", "cSitTrib", 1, 1, R, ISSQNcSitTribToStr(iss.cSitTrib), u"Código de Tributação do ISSQN");
    // The amounts and codes are optional, but `indISS` and `indIncentivo` are required, so every
    // 3.10 group states both.
    if (l.De310) {
        g.Campo(tcDe2, "U07", "vDeducao", 1, 15, O, iss.vDeducao, u"Valor da Dedução");
        g.Campo(tcDe2, "U08", "vOutro", 1, 15, O, iss.vOutro, u"Valor Outras Deduções");
        g.Campo(tcDe2, "U09", "vDescIncond", 1, 15, O, iss.vDescIncond, u"Valor Desconto Incondicionado");
        g.Campo(tcDe2, "U10", "vDescCond", 1, 15, O, iss.vDescCond, u"Valor Desconto Condicionado");
        g.Campo(tcDe2, "U12", "vISSRet", 1, 15, O, iss.vISSRet, u"Valor Retenção ISS");
        g.Campo(tcStr, "U13", "indISS", 1, 1, R, indISSToStr(iss.indISS), u"Indicador da Exigibilidade do ISS");
        g.Campo(tcStr, "U14", "cServico", 1, 20, O, iss.cServico, u"Código do Serviço");
        g.Campo(tcInt, "U15", "cMun", 1, 7, O, iss.cMun, u"Código IBGE do município");
        g.Campo(tcInt, "U16", "cPais", 1, 4, O, iss.cPais, u"Código do País");
        g.Campo(tcStr, "U17", "nProcesso", 1, 30, O, iss.nProcesso, u"Número do Processo");
        g.Campo(tcStr, "U18", "indIncentivo", 1, 1, R, indIncentivoToStr(iss.indIncentivo),
                u"Indicador de Incentivo Fiscal");
    }
    return g.No();
}

TKacXmlNode TGeradorImpostosNFe::Gerar_impostoDevol(int indice) {
    const TDetCollectionItem& item = FNFe.Det.Items(indice);
    // The returned percentage is the switch: a `vIPIDevol` filled in without `pDevol` is not
    // written. Once the group is open the IPI amount is required, so a return without IPI shows a
    // zero.
    if (!Positivo(item.pDevol))
        return {};
    TGrupo g(FEscritor, u"impostoDevol"_s);
    g.Campo(tcDe2, "U51", "pDevol", 1, 5, R, item.pDevol, u"Percentual da Mercadoria Devolvida");
    // The amount sits one level down, in its own `IPI` element, which is attached after the
    // percentage.
    TGrupo ipi(FEscritor, u"IPI"_s);
    ipi.Campo(tcDe2, "U61", "vIPIDevol", 1, 15, R, item.vIPIDevol, u"Valor do IPI Devolvido");
    return g.Anexar(ipi.No()).No();
}

std::vector<TKacXmlNode> TGeradorImpostosNFe::Gerar_gCred(int indice) {
    const TLeiaute l(FNFe.infNFe.Versao);
    std::vector<TKacXmlNode> lista;
    // The group exists only from layout 4.00. Older documents get an empty list, the same result
    // as an item without credits, so the caller needs no layout test.
    if (!l.De400)
        return lista;
    const TCredPresumidoCollection& creditos = FNFe.Det.Items(indice).Prod.CredPresumido;
    lista.reserve(static_cast<std::size_t>(creditos.Count()));
    for (const TCredPresumidoCollectionItem& c : creditos) {
        TGrupo g(FEscritor, u"gCred"_s);
        g.Campo(tcStr, "I05h", "cCredPresumido", 8, 10, R, c.cCredPresumido,
                u"Código de Benefício Fiscal de Crédito Presumido na UF aplicado ao item");
        g.Campo(l.Taxa, "I05i", "pCredPresumido", 1, l.MaxTaxa, R, c.pCredPresumido, u"Percentual do Crédito Presumido");
        g.Campo(tcDe2, "I05j", "vCredPresumido", 1, 15, R, c.vCredPresumido, u"Valor do Crédito Presumido");
        lista.push_back(g.No());
    }
    // The limit of four raises an alert but cuts nothing: with five credits the list holds five
    // nodes and one alert is added.
    if (creditos.Count() > 4)
        AlertaOcorrencias(FEscritor, "I05g", "gCred", u"Quantidade de Documento Fiscal", 4);
    return lista;
}

TKacXmlNode TGeradorImpostosNFe::Gerar_ICMSUFDest(int indice) {
    // The flag alone decides. Once it is on, the group is written even if the item's values are
    // all zero, because each field below is required.
    if (!FpGerarGrupoICMSUFDest)
        return {};
    const TICMSUFDest& d = FNFe.Det.Items(indice).Imposto.ICMSUFDest;
    const TLeiaute l(FNFe.infNFe.Versao);
    TGrupo g(FEscritor, u"ICMSUFDest"_s);
    g.Campo(tcDe2, "NA03", "vBCUFDest", 1, 15, R, d.vBCUFDest, u"Valor da BC do ICMS na UF do destinatário");
    // The FCP base came with layout 4.00; in older ones the rate follows the ICMS base directly.
    if (l.De400)
        g.Campo(tcDe2, "NA04", "vBCFCPUFDest", 1, 15, R, d.vBCFCPUFDest, u"Valor da BC do ICMS na UF do destinatário");
    g.Campo(l.Taxa, "NA05", "pFCPUFDest", 1, l.MaxTaxa, R, d.pFCPUFDest,
            u"Alíquota do ICMS realtivo ao Fundo de Combate à Pobreza");
    g.Campo(l.Taxa, "NA07", "pICMSUFDest", 1, l.MaxTaxa, R, d.pICMSUFDest, u"Alíquota interna da UF do destinatário");
    // Fixed at two decimals and five characters, while the other rates follow the layout. The
    // interstate rates fit: 4.00 and 7.00 take four characters, 12.00 takes five.
    g.Campo(tcDe2, "NA09", "pICMSInter", 1, 5, R, d.pICMSInter, u"Alíquota interestadual das UF envolvidas");
    g.Campo(l.Taxa, "NA11", "pICMSInterPart", 1, l.MaxTaxa, R, d.pICMSInterPart,
            u"Percentual provisório de partilha entre os Estados");
    g.Campo(tcDe2, "NA13", "vFCPUFDest", 1, 15, R, d.vFCPUFDest, u"Valor do ICMS realtivo ao Fundo de Combate à Pobreza");
    g.Campo(tcDe2, "NA15", "vICMSUFDest", 1, 15, R, d.vICMSUFDest,
            u"Valor do ICMS de partilha para a UF do destinatário");
    g.Campo(tcDe2, "NA17", "vICMSUFRemet", 1, 15, R, d.vICMSUFRemet, u"Valor do ICMS de partilha para a UF do remetente");
    return g.No();
}

} // namespace Kestro::PDV::Fiscal::NFe
