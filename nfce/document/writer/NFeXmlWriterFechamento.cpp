// Payment, transport and closing groups of `infNFe`, and the protocol of
// the authorised form.
#include "nfce/document/CodigosUF.h"
#include "nfce/document/TextoXml.h"
#include "nfce/document/ValidacoesCampo.h"
#include "nfce/document/model/NFe.h"
#include "nfce/document/writer/GeradorImpostosCampos.h"
#include "nfce/document/writer/NFeXmlWriter.h"

namespace Kestro::PDV::Fiscal::NFe {

using namespace Impostos;

namespace {

// The checks that raise this text come after the value has been handed to the writer, so a wrong
// state or municipality code is reported in ListaDeAlertas but does not stop the group.
const QString kConteudoInvalido = QStringLiteral("Conteúdo inválido");
const QString kSiglaUF = QStringLiteral("Sigla da UF");

} // namespace

// --- Payment -----------------------------------------------------------------

TKacXmlNode TNFeXmlWriter::Gerar_detPag(int i, bool comIndPag, const QString& tag) {
    // The index is not checked here, so it must lie between 0 and pag.Count() - 1, as the loops of
    // Gerar_pag guarantee.
    const TpagCollectionItem& p = FNFe.pag[i];
    // One body serves two shapes: `detPag` inside a single `pag` from layout 4.00, and a repeated
    // `pag` of its own below that. The caller chooses by tag and leaves indPag out of the older
    // shape.
    TGrupo g(*this, tag);
    if (comIndPag)
        g.Campo(tcStr, "YA01b", "indPag", 1, 1, O, IndpagToStr(p.indPag), u"Indicador da forma de pagamento");
    g.Campo(tcStr, "YA02", "tPag", 2, 2, R, FormaPagamentoToStr(p.tPag), u"Forma de Pagamento");
    g.Campo(tcStr, "YA02a", "xPag", 2, 60, O, p.xPag, u"Descrição da forma de Pagamento");
    g.Campo(tcDe2, "YA03", "vPag", 1, 15, R, p.vPag, u"Valor do Pagamento");
    g.Campo(tcDat, "YA03a", "dPag", 10, 10, O, p.dPag, u"Data de pagamento do Documento de Arrecadação");
    // Either value brings in both fields. With CNPJPag filled and UFPag empty, UFPag is still sent
    // through Campo, so the half-filled pair goes through the field checks instead of being
    // dropped.
    if (!p.CNPJPag.isEmpty() || !p.UFPag.isEmpty()) {
        g.Campo(tcStr, "YA03c", "CNPJPag", 14, 14, R, p.CNPJPag, u"CNPJ Transacional do Pagamento");
        g.Campo(tcStr, "YA03d", "UFPag", 2, 2, R, p.UFPag,
                u"UF do CNPJ do estabelecimento onde o pagamento foi processado/transacionado/recebido");
    }
    // tpIntegra alone decides whether `card` exists; tPag is not consulted. A payment that has
    // cAut or tBand filled but tpIntegra left at tiNaoInformado therefore loses those card values
    // without an alert.
    if (p.tpIntegra != tiNaoInformado) {
        TGrupo card(*this, QStringLiteral("card"));
        card.Campo(tcStr, "YA04a", "tpIntegra", 1, 1, R, tpIntegraToStr(p.tpIntegra),
                   u"Tipo de Integração para pagamento");
        card.Campo(tcStr, "YA05", "CNPJ", 14, 14, O, p.CNPJ, u"CNPJ(MF)");
        card.Campo(tcStr, "YA06", "tBand", 2, 2, O, BandeiraCartaoToStr(p.tBand), u"Bandeira da Operadora de Cartão");
        card.Campo(tcStr, "YA07", "cAut", 1, 128, O, p.cAut, u"Número da Autorização");
        card.Campo(tcStr, "YA07a", "CNPJReceb", 14, 14, O, p.CNPJReceb, u"CNPJ do beneficiário do pagamento");
        card.Campo(tcStr, "YA07b", "idTermPag", 0, 40, O, p.idTermPag, u"Identificador do terminal de pagamento");
        g.Anexar(card.No());
    }
    return g.No();
}

// Returns what `infNFe` must receive, in order: from 4.00 one `pag` holding the payments, below
// that one `pag` per payment. Three payments give a list of one node in 4.00 and of three nodes in
// an older layout, so callers must append the whole list.
std::vector<TKacXmlNode> TNFeXmlWriter::Gerar_pag() {
    // The limit only produces an alert. With 101 payments the loops below still write all 101.
    std::vector<TKacXmlNode> lista;
    const TpagCollection& pag = FNFe.pag;
    if (pag.Count() > 100)
        AlertaOcorrencias("YA01", "pag", {}, 100);
    // This branch does not test for an empty collection: a document without payments still gets a
    // `pag` group, because the group is created before the loop.
    if (FVersao >= 4.00) {
        TGrupo g(*this, QStringLiteral("pag"));
        for (int i = 0; i < pag.Count(); ++i)
            g.Anexar(Gerar_detPag(i, true, QStringLiteral("detPag")));
        // The change belongs to the collection and not to one payment, so it is written once,
        // after the last `detPag`. The older shape has no common parent to hold it and leaves it
        // out.
        g.Campo(tcDe2, "YA09", "vTroco", 1, 15, O, pag.vTroco, u"Valor do Pagamento");
        lista.push_back(g.No());
    } else {
        for (int i = 0; i < pag.Count(); ++i)
            lista.push_back(Gerar_detPag(i, false, QStringLiteral("pag")));
    }
    return lista;
}

// --- Transport -----------------------------------------------------------------

TKacXmlNode TNFeXmlWriter::Gerar_transp() {
    // The group is created unconditionally, so a document with no carrier, vehicle or volume still
    // states its modFrete. The calls below run in the order of the layout, which is a fixed
    // sequence; moving one moves its element in the XML.
    const TTransp& t = FNFe.Transp;
    TGrupo g(*this, QStringLiteral("transp"));
    g.Campo(tcStr, "X02", "modFrete", 1, 1, R, modFreteToStr(t.modFrete), u"Modalidade do Frete");
    // This helper and the next two return an empty node when they have no data, and the result
    // goes to Anexar untested. A new optional helper can follow the same convention.
    g.Anexar(Gerar_transporta());
    g.Anexar(Gerar_retTransp());
    g.Anexar(Gerar_veicTransp());
    for (const auto& no : Gerar_reboque())
        g.Anexar(no);
    // Wagon and ferry are sent whether or not trailers or a vehicle were written; nothing here
    // makes these alternatives exclude each other.
    g.Campo(tcStr, "X25a", "vagao", 1, 20, O, t.vagao, u"Identificação do vagão");
    g.Campo(tcStr, "X25b", "balsa", 1, 20, O, t.balsa, u"Identificação da balsa");
    for (const auto& no : Gerar_vol())
        g.Anexar(no);
    return g.No();
}

// Gives an empty node unless at least one of the carrier's fields has text left after trimming, so
// fields holding only blanks do not create a `transporta`.
TKacXmlNode TNFeXmlWriter::Gerar_transporta() {
    const TTransporta& t = FNFe.Transp.Transporta;
    if (Aparar(t.CNPJCPF).isEmpty() && Aparar(t.xNome).isEmpty() && Aparar(t.IE).isEmpty() &&
        Aparar(t.xEnder).isEmpty() && Aparar(t.xMun).isEmpty() && Aparar(t.UF).isEmpty())
        return {};
    TGrupo g(*this, QStringLiteral("transporta"));
    // A carrier may be known by name or address alone. The guard keeps the CNPJ/CPF writer from
    // being called with nothing to write in that case.
    if (!Aparar(t.CNPJCPF).isEmpty())
        g.Anexar(AddNodeCNPJCPF(QStringLiteral("X04"), QStringLiteral("X05"), t.CNPJCPF, true, true));
    g.Campo(tcStr, "X06", "xNome", 1, 60, O, t.xNome, u"Razão social ou Nome");
    // The word ISENTO is a valid registration without digits and would be lost in the digit
    // filter, so it is let through as it is. Other values are filtered: 123.456-7 becomes 1234567.
    // The comparison uses the trimmed text and is case-sensitive.
    const QString ie = Aparar(t.IE);
    g.Campo(tcStr, "X07", "IE", 2, 14, O, ie == QLatin1String("ISENTO") ? ie : ApenasNumeros(ie),
            u"Inscrição Estadual");
    g.Campo(tcStr, "X08", "xEnder", 1, 60, O, t.xEnder, u"Endereço Completo");
    g.Campo(tcStr, "X09", "xMun", 1, 60, O, t.xMun, u"Nome do município");
    // A state made only of blanks counts as absent: it is neither written nor looked up, so it
    // raises no alert.
    if (!Aparar(t.UF).isEmpty()) {
        g.Campo(tcStr, "X10", "UF", 1, 2, O, t.UF, u"Sigla da UF");
        if (!ConferirSiglaUF(Aparar(t.UF)))
            wAlerta(QStringLiteral("X10"), QStringLiteral("UF"), kSiglaUF, kConteudoInvalido);
    }
    return g.No();
}

// One filled value is enough to open the group, and then all six fields are sent. With vServ at
// 100.00 and nothing else, the other amounts go out as they stand, CFOP as empty text and cMunFG
// as 0.
TKacXmlNode TNFeXmlWriter::Gerar_retTransp() {
    const TretTransp& r = FNFe.Transp.retTransp;
    if (!Positivo(r.vServ) && !Positivo(r.vBCRet) && !Positivo(r.pICMSRet) && !Positivo(r.vICMSRet) &&
        Aparar(r.CFOP).isEmpty() && r.cMunFG < 1)
        return {};
    TGrupo g(*this, QStringLiteral("retTransp"));
    g.Campo(tcDe2, "X12", "vServ", 1, 15, R, r.vServ,
            u"Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do Serviço");
    g.Campo(tcDe2, "X13", "vBCRet", 1, 15, R, r.vBCRet, u"BC da Retenção do ICMS");
    g.Campo(tcDe2, "X14", "pICMSRet", 1, 5, R, r.pICMSRet, u"Alíquota da Retenção");
    g.Campo(tcDe2, "X15", "vICMSRet", 1, 15, R, r.vICMSRet, u"Valor do ICMS Retido");
    g.Campo(tcEsp, "X16", "CFOP", 4, 4, R, ApenasNumeros(r.CFOP), u"CFOP");
    g.Campo(tcStr, "X17", "cMunFG", 7, 7, R, QString::number(r.cMunFG), u"Código do Município FG");
    // Runs for a cMunFG of 0 too, since the group can be opened by an amount alone. The value has
    // already been sent to its field by then.
    if (!ConferirDigitoMunicipio(r.cMunFG))
        wAlerta(QStringLiteral("X17"), QStringLiteral("cMunFG"), QStringLiteral("Código do Município FG"),
                kConteudoInvalido);
    return g.No();
}

// Any one of plate, state or RNTC opens the group. A vehicle with only an RNTC still sends its
// empty plate through the field checks.
TKacXmlNode TNFeXmlWriter::Gerar_veicTransp() {
    const TveicTransp& v = FNFe.Transp.veicTransp;
    if (Aparar(v.placa).isEmpty() && Aparar(v.UF).isEmpty() && Aparar(v.RNTC).isEmpty())
        return {};
    TGrupo g(*this, QStringLiteral("veicTransp"));
    g.Campo(tcStr, "X19", "placa", 6, 7, R, v.placa, u"Placa do Veículo");
    g.Campo(tcStr, "X20", "UF", 2, 2, O, v.UF, u"Sigla da UF");
    // The state is optional for a vehicle, so an empty one skips the lookup and raises no alert
    // about its content.
    if (!v.UF.isEmpty() && !ConferirSiglaUF(v.UF))
        wAlerta(QStringLiteral("X20"), QStringLiteral("UF"), kSiglaUF, kConteudoInvalido);
    g.Campo(tcStr, "X21", "RNTC", 1, 20, O, v.RNTC, u"Registro Nacional de Transportador de Carga (ANTT)");
    return g.No();
}

// Each entry of the collection becomes one `reboque` in collection order, with no test for an
// empty entry: adding a blank trailer to the model adds a group to the XML.
std::vector<TKacXmlNode> TNFeXmlWriter::Gerar_reboque() {
    std::vector<TKacXmlNode> lista;
    const TReboqueCollection& reboques = FNFe.Transp.Reboque;
    for (const auto& r : reboques) {
        TGrupo g(*this, QStringLiteral("reboque"));
        g.Campo(tcStr, "X23", "placa", 6, 7, R, r.placa, u"Placa do Veículo");
        g.Campo(tcStr, "X24", "UF", 2, 2, O, r.UF, u"Sigla da UF");
        if (!r.UF.isEmpty() && !ConferirSiglaUF(r.UF))
            wAlerta(QStringLiteral("X24"), QStringLiteral("UF"), kSiglaUF, kConteudoInvalido);
        g.Campo(tcStr, "X25", "RNTC", 1, 20, O, r.RNTC, u"Registro Nacional de Transportador de Carga (ANTT)");
        lista.push_back(g.No());
    }
    // Counted once after the loop, so seven trailers give one alert about the limit and all seven
    // groups.
    if (reboques.Count() > 5)
        AlertaOcorrencias("X22", "reboque", QStringLiteral("Reboque"), 5);
    return lista;
}

// One `vol` per entry, in collection order and without a limit on their number. The loop runs by
// index because Gerar_lacres finds the seals through the position of their volume.
std::vector<TKacXmlNode> TNFeXmlWriter::Gerar_vol() {
    std::vector<TKacXmlNode> lista;
    const TVolCollection& vols = FNFe.Transp.Vol;
    for (int k = 0; k < vols.Count(); ++k) {
        const TVolCollectionItem& v = vols[k];
        TGrupo g(*this, QStringLiteral("vol"));
        g.Campo(tcInt, "X27", "qVol", 1, 15, R, v.qVol, u"Quantidade de volumes transportados");
        g.Campo(tcStr, "X28", "esp", 1, 60, O, v.esp, u"Espécie dos volumes transportados");
        g.Campo(tcStr, "X29", "marca", 1, 60, O, v.marca, u"Marca dos volumes transportados");
        g.Campo(tcStr, "X30", "nVol", 1, 60, O, v.nVol, u"Numeração dos volumes transportados");
        g.Campo(tcDe3, "X31", "pesoL", 1, 15, O, v.pesoL, u"Peso Líquido (em kg)");
        g.Campo(tcDe3, "X32", "pesoB", 1, 15, O, v.pesoB, u"Peso Bruto (em kg)");
        // Seals are nested in their own volume and come after its weights, the place the layout
        // gives them.
        for (const auto& no : Gerar_lacres(k))
            g.Anexar(no);
        lista.push_back(g.No());
    }
    return lista;
}

// vol is a position in Transp.Vol and must be valid; it is not checked here. A volume without
// seals gives an empty list, and the caller then appends nothing.
std::vector<TKacXmlNode> TNFeXmlWriter::Gerar_lacres(int vol) {
    std::vector<TKacXmlNode> lista;
    for (const auto& l : FNFe.Transp.Vol[vol].Lacres) {
        TGrupo g(*this, QStringLiteral("lacres"));
        g.Campo(tcStr, "X34", "nLacre", 1, 60, R, l.nLacre, u"Número dos Lacres");
        lista.push_back(g.No());
    }
    return lista;
}

// --- Additional information ------------------------------------------------------

namespace {

// `obsCont`/`obsFisco`: the field name travels as an attribute, checked here
// since the engine only checks element contents.
TKacXmlNode Observacao(TKacXmlWriter& w, const QString& tag, const char* idCampo, const char* idTexto,
                       const QString& xCampo, const QString& xTexto) {
    TKacXmlNode no = w.CreateElement(tag);
    // The trimmed copy serves the checks only. A name of 20 characters between blanks passes, one
    // of 21 raises the size alert, and one of blanks alone counts as not informed.
    const QString campo = Aparar(xCampo);
    const QString descCampo = QStringLiteral("Identificação do Campo");
    if (campo.isEmpty())
        w.wAlerta(QString::fromLatin1(idCampo), QStringLiteral("xCampo"), descCampo,
                  QStringLiteral("Nenhum valor informado"));
    else if (campo.size() > 20)
        w.wAlerta(QString::fromLatin1(idCampo), QStringLiteral("xCampo"), descCampo,
                  QStringLiteral("Tamanho maior que o máximo permitido [") + campo + u']');
    // The attribute is set even after an alert, and with the text as given, blanks included. An
    // observation without a name is thus still written, with an empty xCampo.
    no.SetAttribute(QStringLiteral("xCampo"), xCampo);
    no.AppendChild(w.AddNode(tcStr, QString::fromLatin1(idTexto), QStringLiteral("xTexto"), 1, 60, 1, xTexto,
                             QStringLiteral("Conteúdo do Campo")));
    return no;
}

} // namespace

// The group appears when either text has content after trimming or any of the three lists has an
// entry. The lists are tested by entries, not by content, so a single blank observation is enough
// to open it.
TKacXmlNode TNFeXmlWriter::Gerar_infAdic() {
    const TInfAdic& a = FNFe.InfAdic;
    if (Aparar(a.infAdFisco).isEmpty() && Aparar(a.infCpl).isEmpty() && a.obsCont.IsEmpty() &&
        a.obsFisco.IsEmpty() && a.procRef.IsEmpty())
        return {};
    TGrupo g(*this, QStringLiteral("infAdic"));
    g.Campo(tcStr, "Z02", "infAdFisco", 1, 2000, O, a.infAdFisco, u"Informações adicionais de interesse do Fisco");
    g.Campo(tcStr, "Z03", "infCpl", 1, 5000, O, a.infCpl, u"Informações complementares de interesse do Contribuinte");
    // The order obsCont, obsFisco, procRef is that of the layout and must be kept when adding a
    // group here.
    for (const auto& no : Gerar_obsCont())
        g.Anexar(no);
    for (const auto& no : Gerar_obsFisco())
        g.Anexar(no);
    for (const auto& no : Gerar_procRef())
        g.Anexar(no);
    return g.No();
}

// Shares Observacao with Gerar_obsFisco; the two differ in the tag and in the field identifiers
// that appear in the alerts. An eleventh entry is still written and brings one alert for the whole
// list.
std::vector<TKacXmlNode> TNFeXmlWriter::Gerar_obsCont() {
    std::vector<TKacXmlNode> lista;
    const TobsContCollection& obs = FNFe.InfAdic.obsCont;
    for (const auto& o : obs)
        lista.push_back(Observacao(*this, QStringLiteral("obsCont"), "ZO5", "Z06", o.xCampo, o.xTexto));
    if (obs.Count() > 10)
        AlertaOcorrencias("Z04", "obsCont", QStringLiteral("Observações de interesse do Contribuite"), 10);
    return lista;
}

std::vector<TKacXmlNode> TNFeXmlWriter::Gerar_obsFisco() {
    std::vector<TKacXmlNode> lista;
    const TobsFiscoCollection& obs = FNFe.InfAdic.obsFisco;
    for (const auto& o : obs)
        lista.push_back(Observacao(*this, QStringLiteral("obsFisco"), "ZO8", "Z09", o.xCampo, o.xTexto));
    if (obs.Count() > 10)
        AlertaOcorrencias("Z07", "obsFisco", QStringLiteral("Observações de interesse do Fisco"), 10);
    return lista;
}

// Writes one `procRef` per entry and checks the limit of 100 afterwards, so no entry is cut off.
std::vector<TKacXmlNode> TNFeXmlWriter::Gerar_procRef() {
    std::vector<TKacXmlNode> lista;
    const TprocRefCollection& procs = FNFe.InfAdic.procRef;
    for (const auto& p : procs) {
        TGrupo g(*this, QStringLiteral("procRef"));
        g.Campo(tcStr, "Z11", "nProc", 1, 60, R, p.nProc, u"Identificador do processo ou ato concessório");
        g.Campo(tcStr, "Z12", "indProc", 1, 1, R, indProcToStr(p.indProc), u"Indicador da origem do processo");
        // taNenhum means that no act type was given. The element is then omitted, while nProc and
        // indProc are sent for each entry.
        if (p.tpAto != taNenhum)
            g.Campo(tcStr, "Z13", "tpAto", 2, 2, O, tpAtoToStr(p.tpAto), u"Tipo do Ato Concessório");
        lista.push_back(g.No());
    }
    if (procs.Count() > 100)
        AlertaOcorrencias("Z10", "procRef", QStringLiteral("Observações de interesse do Fisco"), 100);
    return lista;
}

// --- Intermediary, export, purchase, sugar cane ------------------------------------

TKacXmlNode TNFeXmlWriter::Gerar_infIntermed() {
    const TinfIntermed& t = FNFe.infIntermed;
    // The joined text is empty only when both trimmed parts are, so either one opens the group and
    // both fields are then sent. Below layout 4.00 the data is ignored without an alert.
    if (FVersao < 4.00 || (Aparar(t.CNPJ) + Aparar(t.idCadIntTran)).isEmpty())
        return {};
    TGrupo g(*this, QStringLiteral("infIntermed"));
    g.Campo(tcStr, "YB02", "CNPJ", 14, 14, R, t.CNPJ, u"CNPJ do Intermediador da Transação");
    g.Campo(tcStr, "YB03", "idCadIntTran", 2, 60, R, t.idCadIntTran,
            u"Nome do usuário ou identificação do perfil do vendedor no site do intermediador");
    return g.No();
}

// The boarding place has two sets of model fields and tags, chosen by layout version, while the
// identifiers ZA02 and ZA03 stay the same for both.
TKacXmlNode TNFeXmlWriter::Gerar_exporta() {
    const TExporta& e = FNFe.exporta;
    const QString descUF = QStringLiteral("Sigla da UF onde ocorrerá o embarque dos produtos");
    // From 3.10 only UFSaidaPais and xLocExporta are looked at, and below it only UFembarq and
    // xLocEmbarq. A 4.00 document with just the older pair filled therefore gets no `exporta`
    // group.
    const bool v310 = FVersao >= 3.10;
    const QString uf = v310 ? e.UFSaidaPais : e.UFembarq;
    const QString local = v310 ? e.xLocExporta : e.xLocEmbarq;
    if ((Aparar(uf) + Aparar(local)).isEmpty())
        return {};
    TGrupo g(*this, QStringLiteral("exporta"));
    const char* tagUF = v310 ? "UFSaidaPais" : "UFEmbarq";
    g.Campo(tcStr, "ZA02", tagUF, 2, 2, R, uf, descUF);
    // There is no guard for an empty state, unlike in the transport groups: the place alone can
    // open this group, and the state is sent and looked up all the same.
    if (!ConferirSiglaUF(Aparar(uf)))
        wAlerta(QStringLiteral("ZA02"), QString::fromLatin1(tagUF), descUF, kConteudoInvalido);
    g.Campo(tcStr, "ZA03", v310 ? "xLocExporta" : "xLocEmbarq", 1, 60, R, local,
            u"Local onde ocorrerá o embarque dos produtos");
    if (v310)
        g.Campo(tcStr, "ZA04", "xLocDespacho", 1, 60, O, e.xLocDespacho, u"Local de Despacho");
    return g.No();
}

TKacXmlNode TNFeXmlWriter::Gerar_compra() {
    const TCompra& c = FNFe.compra;
    // Any of the three references opens the group; the joined text is empty only when all of them
    // are blank.
    if ((Aparar(c.xNEmp) + Aparar(c.xPed) + Aparar(c.xCont)).isEmpty())
        return {};
    TGrupo g(*this, QStringLiteral("compra"));
    g.Campo(tcStr, "ZB02", "xNEmp", 1, 22, O, c.xNEmp, u"Nota de Empenho");
    g.Campo(tcStr, "ZB03", "xPed", 1, 60, O, c.xPed, u"Pedido");
    g.Campo(tcStr, "ZB04", "xCont", 1, 60, O, c.xCont, u"Contrato");
    return g.No();
}

// Only the harvest, the reference month and the two lists decide whether the group exists. Totals
// such as qTotMes or vFor filled on their own do not open it, and so are not written.
TKacXmlNode TNFeXmlWriter::Gerar_cana() {
    const Tcana& c = FNFe.cana;
    if (Aparar(c.safra).isEmpty() && Aparar(c.ref).isEmpty() && c.fordia.IsEmpty() && c.deduc.IsEmpty())
        return {};
    TGrupo g(*this, QStringLiteral("cana"));
    g.Campo(tcStr, "ZC02", "safra", 4, 9, O, c.safra, u"Identificação da safra");
    g.Campo(tcStr, "ZC03", "ref", 4, 9, O, c.ref, u"Mês e ano de referência");
    // Daily supplies stand between the reference month and the quantity totals, and deductions
    // between those totals and the values. The two loops cannot be merged or moved without
    // breaking the layout's sequence.
    for (const auto& no : Gerar_forDia())
        g.Anexar(no);
    // The totals are taken from the model as they stand. Nothing here adds up the daily quantities
    // or the deductions, so the caller must fill in figures that agree with the lists.
    g.Campo(tcDe10, "ZC07", "qTotMes", 1, 21, R, c.qTotMes, u"Quantidade Total do Mês");
    g.Campo(tcDe10, "ZC08", "qTotAnt", 1, 21, R, c.qTotAnt, u"Quantidade Total Anterior");
    g.Campo(tcDe10, "ZC09", "qTotGer", 1, 21, R, c.qTotGer, u"Quantidade Total Geral");
    for (const auto& no : Gerar_deduc())
        g.Anexar(no);
    g.Campo(tcDe2, "ZC13", "vFor", 1, 15, R, c.vFor, u"Valor dos Fornecimentos");
    g.Campo(tcDe2, "ZC14", "vTotDed", 1, 15, R, c.vTotDed, u"Valor Total da Dedução");
    g.Campo(tcDe2, "ZC15", "vLiqFor", 1, 15, R, c.vLiqFor, u"Valor Líquido dos Fornecimentos");
    return g.No();
}

std::vector<TKacXmlNode> TNFeXmlWriter::Gerar_forDia() {
    std::vector<TKacXmlNode> lista;
    const TForDiaCollection& dias = FNFe.cana.fordia;
    for (const auto& d : dias) {
        TGrupo g(*this, QStringLiteral("forDia"));
        // The day travels as an attribute and not as a child element, so Campo does not check it.
        // It is written without padding: day 5 gives dia="5".
        g.No().SetAttribute(QStringLiteral("dia"), QString::number(d.dia));
        g.Campo(tcDe10, "ZC06", "qtde", 11, 21, R, d.qtde, u"Quantidade");
        lista.push_back(g.No());
    }
    // Only the number of entries is compared with 31. A repeated day, or a day number beyond the
    // month, raises no alert here.
    if (dias.Count() > 31)
        AlertaOcorrencias("ZC04", "forDia", QStringLiteral("Grupo de Fornecimento diário de cana"), 31);
    return lista;
}

// Keeps the order of the model. The eleventh deduction is still written and brings the alert; the
// sum in vTotDed is not compared with these entries.
std::vector<TKacXmlNode> TNFeXmlWriter::Gerar_deduc() {
    std::vector<TKacXmlNode> lista;
    const TDeducCollection& deducs = FNFe.cana.deduc;
    for (const auto& d : deducs) {
        TGrupo g(*this, QStringLiteral("deduc"));
        g.Campo(tcStr, "ZC11", "xDed", 1, 60, R, d.xDed, u"Descrição da Dedução");
        g.Campo(tcDe2, "ZC12", "vDed", 1, 15, R, d.vDed, u"Valor da Dedução");
        lista.push_back(g.No());
    }
    if (deducs.Count() > 10)
        AlertaOcorrencias("ZC10", "deduc", QStringLiteral("Grupo de Deduções – Taxas e Contribuições"), 10);
    return lista;
}

// --- Technical responsible and protocol ------------------------------------------------

TKacXmlNode TNFeXmlWriter::Gerar_infRespTec() {
    // The CNPJ alone decides whether the group exists. A contact name, e-mail or telephone without
    // it is left out, with no alert.
    const TinfRespTec& r = FNFe.infRespTec;
    if (r.CNPJ.isEmpty())
        return {};
    TGrupo g(*this, QStringLiteral("infRespTec"));
    g.Anexar(AddNodeCNPJ(QStringLiteral("#82"), r.CNPJ, 1058, true));
    g.Campo(tcStr, "#083", "xContato", 2, 60, R, r.xContato, u"Nome da pessoa a ser contatada");
    g.Campo(tcStr, "#084", "email", 6, 60, R, r.email, u"Endereço de E-mail");
    g.Campo(tcStr, "#085", "fone", 7, 12, R, r.fone, u"Telefone");
    // The settings decide, never the document's own fields; the token
    // itself is never written, only its digest.
    if (IdCSRT != 0 && !CSRT.isEmpty()) {
        // Identifier and hash go together: with IdCSRT set and CSRT empty, neither is written and
        // the contact fields remain. The hash is calculated over the token and FpChaveNFe, so the
        // key of this document must be in place before this method runs; a key left from the
        // previous generation would give a hash that does not match the document.
        g.Campo(tcInt, "#086", "idCSRT", 2, 2, R, IdCSRT,
                u"Identificador do código de segurança do responsável técnico");
        g.Campo(tcStr, "#087", "hashCSRT", 28, 28, R, CalcularHashCSRT(CSRT, FpChaveNFe),
                u"Hash do token do código de segurança do responsável técnico");
    }
    return g.No();
}

// Builds `protNFe` from procNFe without testing whether a protocol is there, so that decision
// belongs to the caller.
TKacXmlNode TNFeXmlWriter::Gerar_protNFe() {
    const TProcDFe& p = FNFe.procNFe;
    // These children bypass Campo and its checks: an empty value still gives its element, and no
    // alert is raised for a wrong length. The parent is passed by value yet receives the child,
    // because a node is a handle to the tree.
    auto filho = [this](TKacXmlNode pai, const char* tag, const QString& texto) {
        TKacXmlNode no = CreateElement(QString::fromLatin1(tag));
        no.SetContent(texto);
        pai.AppendChild(no);
    };
    TKacXmlNode prot = CreateElement(QStringLiteral("protNFe"));
    // The fixed two decimals matter: 4.0 must come out as 4.00 and 3.1 as 3.10, while the default
    // number format would give 4 and 3.1.
    prot.SetAttribute(QStringLiteral("versao"), QString::number(FVersao, 'f', 2));
    TKacXmlNode inf = CreateElement(QStringLiteral("infProt"));
    // Stays empty when the receipt time is not valid, and dhRecbto is then written as an empty
    // element. From 3.10 the text carries a UTC offset found through the issuer's state code in
    // Ide.cUF; older layouts have the local time without an offset.
    QString dh;
    // The authority's receipt time is written as it was read.
    if (p.dhRecbto.isValid())
        dh = FVersao >= 3.10 ? DataHoraComFusoUF(TimeZoneConf, CUFtoUF(FNFe.Ide.cUF), p.dhRecbto)
                             : p.dhRecbto.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss"));
    // The calls follow the sequence of `infProt` in the layout, since each one appends at the end.
    filho(inf, "tpAmb", TipoAmbienteToStr(p.tpAmb));
    filho(inf, "verAplic", p.verAplic);
    filho(inf, "chNFe", p.chDFe);
    filho(inf, "dhRecbto", dh);
    filho(inf, "nProt", p.nProt);
    filho(inf, "digVal", p.digVal);
    filho(inf, "cStat", QString::number(p.cStat));
    filho(inf, "xMotivo", p.xMotivo);
    prot.AppendChild(inf);
    return prot;
}

} // namespace Kestro::PDV::Fiscal::NFe
