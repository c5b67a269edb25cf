/*
 * Reads fiscal event XML, both the event as sent and the service's answer to it. LerXml picks the
 * path by the root's name: the sent part goes through LerInfEvento and LerDetEvento into
 * InfEvento, and each returned result through LerRetInfEvento into a new entry of retEvento. The
 * event type has to be known before the detail is read, because it selects the groups to look for.
 * Helpers signal a missing mandatory element by throwing, which LerXml turns into false while
 * keeping what was already read.
 */
#include "nfce/sefaz/nfe/RetEnvEvento.h"

#include "nfce/document/LeituraXml.h"
#include "nfce/document/reader/CamposLeitura.h"
#include "nfce/xml/KacXmlDocument.h"

namespace Kestro::PDV::Fiscal::NFe {

using namespace Leitura;
using Xml::TKacXmlDocument;
using Xml::TKacXmlNode;

namespace {

QString N(const char* s) { return QString::fromLatin1(s); }

// The CPF is consulted only when CNPJ is absent or empty, so both kinds of holder end up in one
// field.
QString CNPJouCPF(const TKacXmlNode& no) {
    const QString cnpj = Texto(no, "CNPJ");
    return cnpj.isEmpty() ? Texto(no, "CPF") : cnpj;
}

// Reads one result into r and also keeps the XML text of infEvento, as UTF-8 bytes, beside the
// fields.
void LerRetInfEvento(const TKacXmlNode& inf, TRetInfEvento& r) {
    r.XML = inf.OuterXmlAutonomo().toUtf8();
    r.Id = Atributo(inf, "Id").trimmed();
    r.tpAmb = StrToTipoAmbiente(Texto(inf, "tpAmb"));
    r.verAplic = Texto(inf, "verAplic");
    r.cOrgao = Inteiro(inf, "cOrgao");
    r.cStat = Inteiro(inf, "cStat");
    r.xMotivo = Texto(inf, "xMotivo");
    r.chNFe = Texto(inf, "chNFe");
    bool ok = false;
    r.tpEvento = StrToTpEventoNFe(ok, Texto(inf, "tpEvento"));
    r.xEvento = Texto(inf, "xEvento");
    r.nSeqEvento = Inteiro(inf, "nSeqEvento");
    r.CNPJDest = Texto(inf, "CNPJDest");
    // The recipient may be a person: the CPF then takes the place of the CNPJ in the same field.
    if (r.CNPJDest.isEmpty()) r.CNPJDest = Texto(inf, "CPFDest");
    r.emailDest = Texto(inf, "emailDest");
    r.cOrgaoAutor = Inteiro(inf, "cOrgaoAutor");
    r.dhRegEvento = DataHora(inf, "dhRegEvento");
    r.nProt = Texto(inf, "nProt");
    for (const TKacXmlNode& p : Filhos(inf, "chNFePend")) r.chNFePend << p.Content().trimmed();
}

// nItem from the attribute, else the element's position in its list.
int NumeroItem(const TKacXmlNode& g, int posicao) {
    bool ok = false;
    // toInt() reports failure for a missing as well as a non-numeric attribute, and both fall back
    // to the position.
    const int n = Atributo(g, "nItem").trimmed().toInt(&ok);
    return ok ? n : posicao;
}

// The tax-reform item groups share one shape: nItem, two values and an
// optional stock-control group with a quantity and a unit.
void LerGrupos(const TKacXmlNode& det, const char* tag, TColecao<TItemReformaEvento>& lista, const char* q,
               const char* u, bool valoresNoEstoque = false, const char* vIBS = "vIBS", const char* vCBS = "vCBS") {
    // The counter advances for every group, numbered or not. Two groups, the first with nItem="5"
    // and the second without one, give items 5 and 2.
    int pos = 0;
    for (const TKacXmlNode& g : Filhos(det, tag)) {
        TItemReformaEvento& item = lista.New();
        item.nItem = NumeroItem(g, ++pos);
        // The names of the two values are parameters because the gCredito group calls them
        // vCredIBS and vCredCBS.
        item.vIBS = Decimal(g, vIBS);
        item.vCBS = Decimal(g, vCBS);
        // A null q marks a group type without stock control; q and u are then never used as
        // element names.
        if (const TKacXmlNode e = Filho(g, "gControleEstoque"); e && q) {
            item.gControleEstoque.quantidade = Decimal(e, q);
            item.gControleEstoque.unidade = Texto(e, u);
            // Only the supplier's loss event asks for this second pair of values, kept in the
            // stock group apart from the item's own vIBS and vCBS.
            if (valoresNoEstoque) {
                item.gControleEstoque.vIBS = Decimal(e, "vIBS");
                item.gControleEstoque.vCBS = Decimal(e, "vCBS");
            }
        }
        if (const TKacXmlNode ref = Filho(g, "DFeReferenciado")) {
            item.DFeReferenciado.chaveAcesso = Texto(ref, "chaveAcesso");
            item.DFeReferenciado.nItem = Inteiro(ref, "nItem");
        }
    }
}

// Fields that do not depend on the event type are read first, whatever the type; the switch at the
// end adds those that do. ev.tpEvento must therefore be set before the call.
void LerDetEvento(const TKacXmlNode& det, TInfEvento& ev) {
    TDetEvento& d = ev.detEvento;
    d.descEvento = Texto(det, "descEvento");
    d.xCorrecao = Texto(det, "xCorrecao");
    d.SetxCondUso(Texto(det, "xCondUso"));
    d.nProt = Texto(det, "nProt");
    d.xJust = Texto(det, "xJust");
    d.cOrgaoAutor = Inteiro(det, "cOrgaoAutor");
    bool ok = false;
    // An absent element leaves the field's initial value, while a code the converter rejects gives
    // the enumeration's zero value. tpAutorizacao, tPag and tBand follow the same pattern.
    if (const QString t = Texto(det, "tpAutor"); !t.isEmpty()) {
        const TTipoAutor a = StrToTipoAutor(ok, t);
        d.tpAutor = ok ? a : TTipoAutor{};
    }
    d.verAplic = Texto(det, "verAplic");
    d.dhEmi = DataHora(det, "dhEmi");
    if (const QString t = Texto(det, "tpNF"); !t.isEmpty()) d.tpNF = StrTotpNF(t);
    d.IE = Texto(det, "IE");
    d.dhEntrega = DataHora(det, "dhEntrega");
    d.nDoc = Texto(det, "nDoc");
    d.xNome = Texto(det, "xNome");
    d.latGPS = Decimal(det, "latGPS");
    d.longGPS = Decimal(det, "longGPS");
    d.hashComprovante = Texto(det, "hashComprovante");
    d.dhHashComprovante = DataHora(det, "dhHashComprovante");
    d.nProtEvento = Texto(det, "nProtEvento");
    d.idPedidoCancelado = Texto(det, "idPedidoCancelado");
    if (const QString t = Texto(det, "tpAutorizacao"); !t.isEmpty()) {
        const TAutorizacao a = StrToAutorizacao(ok, t);
        d.tpAutorizacao = ok ? a : TAutorizacao{};
    }
    d.dhTentativaEntrega = DataHora(det, "dhTentativaEntrega");
    d.nTentativa = Inteiro(det, "nTentativa");
    {
        // Here the conversion runs even for an absent element, and failure has its own value,
        // tmNaoEncontrado, instead of the zero value.
        const TtpMotivo m = StrTotpMotivo(ok, Texto(det, "tpMotivo"));
        d.tpMotivo = ok ? m : tmNaoEncontrado;
    }
    d.xJustMotivo = Texto(det, "xJustMotivo");
    d.hashTentativaEntrega = Texto(det, "hashTentativaEntrega");
    d.dhHashTentativaEntrega = DataHora(det, "dhHashTentativaEntrega");
    if (const TKacXmlNode dest = Filho(det, "dest")) {
        d.dest.UF = Texto(dest, "UF");
        d.dest.CNPJCPF = CNPJouCPF(dest);
        d.dest.idEstrangeiro = Texto(dest, "idEstrangeiro");
        d.dest.IE = Texto(dest, "IE");
    }
    // NF-e prior-issue events carry the totals inside dest, NFC-e ones in detEvento.
    const TKacXmlNode totais = Filho(Filho(det, "dest"), "vNF") ? Filho(det, "dest") : det;
    d.vNF = Decimal(totais, "vNF");
    d.vICMS = Decimal(totais, "vICMS");
    d.vST = Decimal(totais, "vST");
    if (const TKacXmlNode aut = Filho(det, "autXML")) d.autXML.New().CNPJCPF = CNPJouCPF(aut);
    for (const TKacXmlNode& i : Filhos(det, "itemPedido")) {
        TitemPedidoCollectionItem& item = d.itemPedido.New();
        item.numItem = Atributo(i, "numItem").trimmed().toInt(); // an attribute of itemPedido
        item.qtdeItem = Decimal(i, "qtdeItem");
    }
    for (const TKacXmlNode& p : Filhos(det, "detPag")) {
        TdetPagEventoItem& item = d.detPag.New();
        const QString ind = Texto(p, "indPag");
        // An absent indicator becomes ipNenhum, which keeps "not informed" apart from the codes
        // the element can carry.
        item.indPag = ind.isEmpty() ? ipNenhum : StrToIndpag(ind);
        if (const QString t = Texto(p, "tPag"); !t.isEmpty()) {
            const TTipoPagamento f = StrToFormaPagamento(ok, t);
            item.tPag = ok ? f : TTipoPagamento{};
        }
        item.xPag = Texto(p, "xPag");
        item.vPag = Decimal(p, "vPag");
        item.dPag = Data(p, "dPag").date();
        item.CNPJPag = Texto(p, "CNPJPag");
        item.UFPag = Texto(p, "UFPag");
        item.CNPJIF = Texto(p, "CNPJIF");
        if (const QString t = Texto(p, "tBand"); !t.isEmpty()) {
            const TBandeiraCartao b = StrToBandeiraCartao(ok, t);
            item.tBand = ok ? b : TBandeiraCartao{};
        }
        item.cAut = Texto(p, "cAut");
        item.CNPJReceb = Texto(p, "CNPJReceb");
        item.UFReceb = Texto(p, "UFReceb");
    }

    // The same tag can mean different things: gConsumo goes to gConsumoZFM with qtde and unidade
    // for teImporALCZFM, but to gConsumo with qConsumo and uConsumo for teDestItemConsPessoal. A
    // type without a case keeps only the common fields above.
    switch (ev.tpEvento) {
    case teCancSubst: d.chNFeRef = Texto(det, "chNFeRef"); break;
    case teCancGenerico:
        d.tpEventoAut = Texto(det, "tpEventoAut");
        d.nProtEvento = Texto(det, "nProtEvento");
        break;
    case teImporALCZFM: LerGrupos(det, "gConsumo", d.gConsumoZFM, "qtde", "unidade"); break;
    case tePerecPerdaRouboFurtoTranspContratFornec:
        LerGrupos(det, "gPerecimento", d.gPerecimentoForn, "qPerecimento", "uPerecimento", true);
        break;
    case teFornecNaoRealizPagAntec: LerGrupos(det, "gItemNaoFornecido", d.gItemNaoFornecido, "qNaoFornecida", "uNaoFornecida"); break;
    case teSolicApropCredPres: {
        // gCredPres of the published schema (vBC, gIBS and gCBS with the code);
        // the draft's gCredPresOper is read too.
        std::vector<TKacXmlNode> grupos = Filhos(det, "gCredPres");
        // The draft name is tried only when no gCredPres exists at all; groups of the two names
        // are never combined in one list.
        if (grupos.empty()) grupos = Filhos(det, "gCredPresOper");
        int pos = 0;
        for (const TKacXmlNode& g : grupos) {
            TgCredPresCollectionItem& item = d.gCredPres.New();
            item.nItem = NumeroItem(g, ++pos);
            // The presence of vBC, not its value, selects the name, so a vBC of zero is still the
            // one taken.
            item.vBCCredPres = Filho(g, "vBC") ? Decimal(g, "vBC") : Decimal(g, "vBCCredPres");
            QString c = Texto(g, "cCredPres");
            // Published and draft tags point at the same two targets. The published ones come
            // first, so if a group held both, the draft's values would be the ones that remain.
            for (auto [tag, alvo] : {std::pair{"gIBS", &item.gIBSCredPres}, std::pair{"gCBS", &item.gCBSCredPres},
                                     std::pair{"gIBSCredPres", &item.gIBSCredPres},
                                     std::pair{"gCBSCredPres", &item.gCBSCredPres}})
                if (const TKacXmlNode n = Filho(g, tag)) {
                    alvo->pCredPres = Decimal(n, "pCredPres");
                    alvo->vCredPres = Decimal(n, "vCredPres");
                    // A code directly in the group wins; otherwise the first non-empty one found
                    // in the order of the tag list is kept. One item has a single code even though
                    // both taxes may state it.
                    if (c.isEmpty()) c = Texto(n, "cCredPres");
                }
            item.cCredPres = c.isEmpty() ? cpNenhum : StrTocCredPres(c);
        }
        break;
    }
    case teDestItemConsPessoal: LerGrupos(det, "gConsumo", d.gConsumo, "qConsumo", "uConsumo"); break;
    case tePerecPerdaRouboFurtoTranspContratAqu: LerGrupos(det, "gPerecimento", d.gPerecimento, "qPerecimento", "uPerecimento"); break;
    case teImobilizacaoItem: LerGrupos(det, "gImobilizacao", d.gImobilizacao, "qImobilizado", "uImobilizado"); break;
    case teSolicApropCredCombustivel: LerGrupos(det, "gConsumoComb", d.gConsumoComb, "qComb", "uComb"); break;
    // Null names switch the stock group off, and the false is given only to reach the value names
    // that follow it.
    case teSolicApropCredBensServicos: LerGrupos(det, "gCredito", d.gCredito, nullptr, nullptr, false, "vCredIBS", "vCredCBS"); break;
    case teAceiteDebitoApuracaoNotaCredito:
    case teManifPedTransfCredIBSSucessao:
    case teManifPedTransfCredCBSSucessao: d.indAceitacao = StrToIndAceitacao(Texto(det, "indAceitacao")); break;
    case teAtualizacaoDataPrevisaoEntrega: d.dPrevEntrega = Data(det, "dPrevEntrega").date(); break;
    case teVinculoPgto:
        if (const TKacXmlNode g = Filho(det, "gPgto")) {
            d.pgto.tpMeioPgto = Texto(g, "tpMeioPgto");
            d.pgto.CNPJReceb = Texto(g, "CNPJReceb");
            d.pgto.CNPJBasePSP = Texto(g, "CNPJBasePSP");
            // Without attributes idTransacao is not assigned and keeps its previous value.
            if (!g.Attributes().empty()) d.pgto.idTransacao = Atributo(g, "idTransacao").trimmed();
        }
        break;
    default: break;
    }
}

void LerInfEvento(const TKacXmlNode& inf, TInfEvento& ev) {
    // A missing infEvento is tolerated: InfEvento stays as it was, and LerXml does not fail
    // because of it.
    if (!inf) return;
    ev.id = Atributo(inf, "Id").trimmed();
    ev.SetcOrgao(Inteiro(inf, "cOrgao"));
    ev.tpAmb = StrToTipoAmbiente(Texto(inf, "tpAmb"));
    ev.CNPJ = CNPJouCPF(inf);
    ev.chNFe = Texto(inf, "chNFe");
    ev.dhEvento = DataHora(inf, "dhEvento");
    bool ok = false;
    // Must come before LerDetEvento, whose switch works on this value.
    ev.tpEvento = StrToTpEventoNFe(ok, Texto(inf, "tpEvento"));
    ev.nSeqEvento = Inteiro(inf, "nSeqEvento");
    ev.versaoEvento = Texto(inf, "verEvento");
    if (const TKacXmlNode det = Filho(inf, "detEvento")) LerDetEvento(det, ev);
}

// For elements a document cannot do without. The exception carries the tag's name, but LerXml
// catches it and its caller sees only false.
TKacXmlNode Exigir(const TKacXmlNode& pai, const char* tag) {
    const TKacXmlNode n = Filho(pai, tag);
    if (!n) throw std::runtime_error(tag);
    return n;
}

} // namespace

// XmlRetorno must be filled first. True means that nothing threw, not that an event was found: a
// root name outside the branches below fills no event fields and still gives true.
bool TRetEventoNFe::LerXml() {
    if (XmlRetorno.isEmpty()) return false;
    try {
        TKacXmlDocument doc;
        doc.LoadFromXml(XmlRetorno);
        const TKacXmlNode raiz = doc.Root();
        if (!raiz) return false;
        // Shared by every form that can carry results. It appends to retEvento, one entry per
        // retEvento that has an infEvento; one without it adds nothing.
        auto lerCabecalho = [this](const TKacXmlNode& no) {
            versao = Atributo(no, "versao").trimmed();
            idLote = Texto(no, "idLote").toLongLong();
            // An absent environment keeps the value tpAmb already had instead of being converted
            // from an empty text.
            if (const QString t = Texto(no, "tpAmb"); !t.isEmpty()) tpAmb = StrToTipoAmbiente(t);
            verAplic = Texto(no, "verAplic");
            cOrgao = Inteiro(no, "cOrgao");
            cStat = Inteiro(no, "cStat");
            xMotivo = Texto(no, "xMotivo");
            for (const TKacXmlNode& r : Filhos(no, "retEvento"))
                if (const TKacXmlNode inf = Filho(r, "infEvento")) LerRetInfEvento(inf, retEvento.New());
        };
        const QString nome = raiz.LocalName();
        // evento is mandatory in these two forms, so its absence ends the read before the header
        // fields are touched.
        if (nome == N("procEventoNFe") || nome == N("envEvento")) {
            LerInfEvento(Filho(Exigir(raiz, "evento"), "infEvento"), InfEvento);
            lerCabecalho(raiz);
        } else if (nome == N("NFeDFe")) {
            // The query's own file holds procEventoNFe once below NFeDFe; the
            // doubly nested form is read too.
            TKacXmlNode p = Exigir(raiz, "procEventoNFe");
            // When a second procEventoNFe sits inside the first, the inner one replaces it, and
            // evento is then looked for there.
            if (const TKacXmlNode interno = Filho(p, "procEventoNFe")) p = interno;
            LerInfEvento(Filho(Exigir(p, "evento"), "infEvento"), InfEvento);
            lerCabecalho(raiz);
        } else if (nome == N("retEnvEvento")) {
            lerCabecalho(raiz);
        } else if (nome == N("evento")) {
            LerInfEvento(Filho(raiz, "infEvento"), InfEvento);
        }
        // Only a Signature directly below the root is considered, and having none is no error. One
        // that is present must hold SignedInfo with Reference and KeyInfo with X509Data. These are
        // checked before LerSignature, so an incomplete one gives false and leaves signature
        // untouched, while the event fields read above remain.
        if (const TKacXmlNode s = Filho(raiz, "Signature")) {
            const TKacXmlNode si = Exigir(s, "SignedInfo");
            Exigir(si, "Reference");
            Exigir(Exigir(s, "KeyInfo"), "X509Data");
            LerSignature(s, signature);
        }
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace Kestro::PDV::Fiscal::NFe
