/*
 * Decides whether a proposed NFC-e XML differs from the stored one only where the treated
 * rejection allows. Ler parses each text and checks its outer structure, Canonico reduces infNFe
 * to a comparable string without the permitted paths, and the two strings must be equal. What a
 * list of paths cannot express, such as ICMS group transitions, implied totals or the time window
 * of a new date, is checked separately by the validator concerned. Node pointers belong to the
 * document inside TLido, so that object must outlive them. A breached rule leaves through Falhar,
 * which throws.
 */
#include "nfce/corrections/GuardasCorrecaoXML.h"

#include <QStringList>
#include <algorithm>
#include <functional>
#include <libxml/tree.h>

#include "foundation/core/Currency.h"
#include "foundation/core/Excecao.h"
#include "nfce/xml/KacXmlDocument.h"

namespace Kestro::PDV::Fiscal::Correcoes {
namespace {

const char* const NsNFe = "http://www.portalfiscal.inf.br/nfe";
const char* const NsDSig = "http://www.w3.org/2000/09/xmldsig#";

[[noreturn]] void Falhar(const QString& mensagem) { throw EInvalidOpException(mensagem); }

// libxml2 gives null for an absent text; the null QString returned here compares equal to an empty
// one.
QString Texto(const xmlChar* t) { return t ? QString::fromUtf8(reinterpret_cast<const char*>(t)) : QString(); }
QString Local(xmlNode* n) { return Texto(n->name); }
QString Ns(xmlNode* n) { return n->ns ? Texto(n->ns->href) : QString(); }
// The namespace is tested along with the name, so an element called NFe in another namespace, or
// in none, does not match.
bool E(xmlNode* n, const char* nome, const char* ns) {
    return n && n->type == XML_ELEMENT_NODE && Local(n) == QLatin1String(nome) && Ns(n) == QLatin1String(ns);
}

// Text and comment nodes are skipped, and names are matched without their namespace. A null parent
// gives an empty list, which lets lookups be nested without a test at each level.
std::vector<xmlNode*> Filhos(xmlNode* n, const char* nome = nullptr) {
    std::vector<xmlNode*> r;
    for (xmlNode* c = n ? n->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && (!nome || Local(c) == QLatin1String(nome)))
            r.push_back(c);
    return r;
}
xmlNode* Filho(xmlNode* n, const char* nome) {
    auto f = Filhos(n, nome);
    return f.empty() ? nullptr : f.front();
}
QString Conteudo(xmlNode* n) {
    // A missing element reads as empty text, the same as an empty element. Where presence matters,
    // the caller must test the node itself.
    if (!n) return {};
    xmlChar* c = xmlNodeGetContent(n);
    QString r = Texto(c);
    xmlFree(c);
    return r;
}

// Excluded: the path (and the nItem of the det it lies in, 0 outside items).
using TExclusao = std::function<bool(const QString& caminho, int item)>;

// Writes namespace, local name, sorted attributes and children recursively, so a different prefix,
// comments and indentation make no difference. Text and attributes carry their length in front, so
// data that looks like structure cannot imitate it: the text 10 becomes 2:10.
QString Canonico(xmlNode* n, const QString& pai, int item, const TExclusao& excluir) {
    // Paths begin at the node of the first call. From infNFe they look like infNFe/det/prod/CFOP;
    // from an ICMS group they begin with the group's own name.
    const QString caminho = pai.isEmpty() ? Local(n) : pai + QLatin1Char('/') + Local(n);
    if (caminho == QLatin1String("infNFe/det"))
    {
        // The number read here goes down to all descendants of the det, which lets an exclusion
        // pick one item. A missing or unreadable nItem gives 0, which no chosen item can equal
        // because those start at 1.
        xmlChar* v = xmlGetProp(n, BAD_CAST "nItem");
        item = Texto(v).toInt();
        xmlFree(v);
    }
    // The whole subtree disappears, not just its value. An excluded element may therefore also be
    // added or removed, and a rule that forbids this must test presence on its own.
    if (excluir && excluir(caminho, item)) return {};
    QStringList atributos;
    for (xmlAttr* a = n->properties; a; a = a->next) {
        const QString nome = Texto(a->name);
        if (nome == QLatin1String("xmlns") || nome.startsWith(QLatin1String("xmlns:"))) continue;
        xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
        const QString e = (a->ns ? Texto(a->ns->href) : QString()) + QLatin1Char('|') + nome + QLatin1Char('=') + Texto(v);
        xmlFree(v);
        // The length covers namespace, bar, name, equals sign and value: nItem with value 1 and no
        // namespace becomes 8:|nItem=1.
        atributos << QString::number(e.size()) + QLatin1Char(':') + e;
    }
    // Attribute order has no meaning in XML, so both sides are brought into one order before
    // comparing.
    std::sort(atributos.begin(), atributos.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    QString r = QLatin1Char('<') + Ns(n) + QLatin1Char('|') + Local(n);
    for (const QString& a : atributos) r += QLatin1Char(' ') + a;
    r += QLatin1Char('>');
    for (xmlNode* c = n->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) {
            r += Canonico(c, caminho, item, excluir);
        } else if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
            // Blank text is dropped as indentation; other text is kept untrimmed, so 10 and 10
            // followed by a space differ.
            const QString t = Texto(c->content);
            if (!t.trimmed().isEmpty()) r += QString::number(t.size()) + QLatin1Char(':') + t;
        }
    }
    return r + QLatin1String("</") + Local(n) + QLatin1Char('>');
}

enum class TFluxo { Offline, NormalOuOffline };

// InfNFe and Supl point into the tree owned by Doc. Supl stays null when the note has no
// supplement.
struct TLido {
    Xml::TKacXmlDocument Doc;
    xmlNode* InfNFe = nullptr;
    xmlNode* Supl = nullptr;
    QString TpEmis;
};

// Both tables below fill these fields by position. As all are strings, a swapped pair would still
// compile and report the wrong rule.
struct TMensagensLeitura {
    QString Dtd, SemProtocolo, Inesperado, Unica, SemInf, Modalidade;
};

const TMensagensLeitura MensagensCorrecao{
    QStringLiteral("Correcao nao admite DTD ou entidades externas"),
    QStringLiteral("Correcao exige uma NFC-e sem protocolo"),
    QStringLiteral("Conteudo inesperado na NFC-e de correcao"),
    QStringLiteral("Correcao exige uma unica identificacao fiscal"),
    QStringLiteral("Correcao sem identificacao fiscal"),
    QStringLiteral("Comparacao exige NFC-e normal ou offline conforme o fluxo")};

const TMensagensLeitura MensagensData{
    QStringLiteral("XML nao admite DTD ou entidade externa"),
    QStringLiteral("Regularizacao exige NFC-e sem protocolo"),
    QStringLiteral("Conteudo inesperado na NFC-e"),
    QStringLiteral("Exige uma unica NFC-e"),
    QStringLiteral("Exige uma unica NFC-e"),
    QStringLiteral("Regularizacao 704 exige emissao normal")};

// Structure around infNFe checked strictly; tpEmis accepted: the list.
void Ler(TLido& l, const QString& xml, const TMensagensLeitura& m, const QStringList& tiposAceitos) {
    // Checked on the raw text before parsing, so a declared entity never reaches the parser. Upper
    // case catches any spelling; the words inside a comment or CDATA are refused too.
    const QString alto = xml.toUpper();
    if (alto.contains(QLatin1String("<!DOCTYPE")) || alto.contains(QLatin1String("<!ENTITY"))) Falhar(m.Dtd);
    l.Doc.LoadFromXml(xml);
    xmlNode* raiz = l.Doc.Root().NativeHandle();
    // An authorised document is wrapped in another root element, so demanding NFe as the root is
    // what keeps a note with its protocol out.
    if (!E(raiz, "NFe", NsNFe)) Falhar(m.SemProtocolo);
    int infs = 0;
    for (xmlNode* c : Filhos(raiz)) {
        if (E(c, "infNFe", NsNFe)) {
            ++infs;
            l.InfNFe = c;
        } else if (E(c, "infNFeSupl", NsNFe)) {
            l.Supl = c;
        } else if (!E(c, "Signature", NsDSig)) {
            Falhar(m.Inesperado);
        }
    }
    if (infs > 1) Falhar(m.Unica);
    if (!l.InfNFe) Falhar(m.SemInf);
    xmlNode* ide = Filho(l.InfNFe, "ide");
    l.TpEmis = Conteudo(Filho(ide, "tpEmis"));
    // An absent ide, mod or tpEmis reads as empty and fails here as well, so past this line TpEmis
    // is one of the accepted values.
    if (Conteudo(Filho(ide, "mod")) != QLatin1String("65") || !tiposAceitos.contains(l.TpEmis)) Falhar(m.Modalidade);
}

// The offline flow accepts tpEmis 9 alone; the other flow accepts 1 and 9.
void Ler(TLido& l, const QString& xml, TFluxo fluxo) {
    Ler(l, xml, MensagensCorrecao,
        fluxo == TFluxo::Offline ? QStringList{QStringLiteral("9")} : QStringList{QStringLiteral("1"), QStringLiteral("9")});
}

// Paths must match exactly, but Canonico then drops all that lies under them. The item number is
// ignored, so the permission covers that path in all items.
TExclusao Lista(QStringList caminhos) {
    return [caminhos = std::move(caminhos)](const QString& c, int) { return caminhos.contains(c); };
}

// Covers infNFe with its attributes, so the Id that holds the key must also be equal. The
// supplement and the signature lie outside and are not seen here.
bool Iguais(const TLido& a, const TLido& b, const TExclusao& excluir) {
    return Canonico(a.InfNFe, {}, 0, excluir) == Canonico(b.InfNFe, {}, 0, excluir);
}

// A number with a decimal point read as currency; 0 when it is not one.
Currency Valor(xmlNode* n) {
    // An absent element, a comma or unreadable text all give zero, so a caller that needs a real
    // amount must also ask for more than zero.
    const QString t = Conteudo(n).trimmed();
    if (t.contains(QLatin1Char(','))) return {};
    return Currency::FromString(t).value_or(Currency());
}

// The group's element children are exactly these names.
bool Exatamente(xmlNode* grupo, QStringList nomes) {
    // Sorting makes the order of the fields irrelevant, while a repeated field still counts: orig,
    // orig, CSOSN does not equal orig, CSOSN.
    QStringList filhos;
    for (xmlNode* c : Filhos(grupo)) filhos << Local(c);
    filhos.sort();
    nomes.sort();
    return filhos == nomes;
}

bool Grupo(xmlNode* g, const char* nome) { return g && Local(g) == QLatin1String(nome); }
QString Campo(xmlNode* g, const char* nome) { return Conteudo(Filho(g, nome)); }

// The group's name and its code are given apart because they need not share digits: ICMSSN102 is
// asked for with 102 in one rule and with 300 in another.
bool GrupoSN(xmlNode* g, const char* nome, const char* csosn) {
    return Grupo(g, nome) && Exatamente(g, {QStringLiteral("orig"), QStringLiteral("CSOSN")}) &&
           Campo(g, "CSOSN") == QLatin1String(csosn);
}

// ICMS40/60/61 with only orig and the CST of its name, or a complete ICMS00.
bool GrupoCSTSimples(xmlNode* g) {
    if (!g) return false;
    const QString nome = Local(g);
    if (nome == QLatin1String("ICMS00"))
        return Campo(g, "CST") == QLatin1String("00") &&
               Exatamente(g, {QStringLiteral("orig"), QStringLiteral("CST"), QStringLiteral("modBC"), QStringLiteral("vBC"),
                              QStringLiteral("pICMS"), QStringLiteral("vICMS")});
    if (nome != QLatin1String("ICMS40") && nome != QLatin1String("ICMS60") && nome != QLatin1String("ICMS61")) return false;
    // The code comes from the last two characters of the name, so ICMS60 needs CST 60 and an
    // ICMS40 group with CST 41 is refused.
    return Exatamente(g, {QStringLiteral("orig"), QStringLiteral("CST")}) && Campo(g, "CST") == nome.right(2);
}

// The only element child of the item's imposto/ICMS, checked on the way.
xmlNode* GrupoICMS(xmlNode* det) {
    xmlNode* imposto = Filho(det, "imposto");
    if (!imposto) Falhar(QStringLiteral("Regularizacao CRT 180 nao pode remover o grupo de impostos"));
    xmlNode* icms = Filho(imposto, "ICMS");
    if (!icms) Falhar(QStringLiteral("Regularizacao CRT 180 exige ICMS preservado em todos os itens"));
    const auto grupos = Filhos(icms);
    if (grupos.size() > 1) Falhar(QStringLiteral("Regularizacao CRT 180 encontrou mais de um grupo ICMS"));
    if (grupos.empty()) Falhar(QStringLiteral("Regularizacao CRT 180 encontrou grupo ICMS vazio"));
    return grupos.front();
}

// Null when total, ICMSTot or the field is missing, which the CRT rules use to notice a total
// added or removed.
xmlNode* TotalICMS(const TLido& l, const char* campo) { return Filho(Filho(Filho(l.InfNFe, "total"), "ICMSTot"), campo); }

} // namespace

void ValidarCorrecaoOffline(const QString& original, const QString& corrigido) {
    TLido a, b;
    Ler(a, original, TFluxo::Offline);
    Ler(b, corrigido, TFluxo::Offline);
    // infAdic and infRespTec are dropped with all their content; the prod paths apply to all
    // items.
    const QStringList fixos{QStringLiteral("infNFe/infAdic"), QStringLiteral("infNFe/infRespTec"),
                            QStringLiteral("infNFe/ide/verProc"), QStringLiteral("infNFe/det/prod/cEAN"),
                            QStringLiteral("infNFe/det/prod/cEANTrib"), QStringLiteral("infNFe/det/prod/xProd")};
    // ICMSTot itself must be listed, or it would be dropped whole and a change of vNF inside it
    // would go unseen.
    const QStringList totaisProtegidos{QStringLiteral("infNFe/total/ICMSTot"), QStringLiteral("infNFe/total/ICMSTot/vNF"),
                                       QStringLiteral("infNFe/total/vNFTot")};
    // infNFe/total/ICMSTot/vProd has the prefix and is not protected, so it may change.
    // infNFe/total lacks the final slash and stays, which lets the recursion reach the protected
    // fields.
    const TExclusao descritiva = [&](const QString& c, int) {
        return fixos.contains(c) || (c.startsWith(QLatin1String("infNFe/total/")) && !totaisProtegidos.contains(c));
    };
    if (!Iguais(a, b, descritiva))
        Falhar(QStringLiteral("Correcao offline nao pode alterar identidade, datas, participantes, itens, impostos ou pagamentos"));
}

// Items are paired with the list by their order in the document, not by nItem.
void ConferirCFOPDaProposta(const QString& xml, const std::vector<int>& cfops) {
    TLido l;
    Ler(l, xml, TFluxo::NormalOuOffline);
    const QString mudou = QStringLiteral("CFOP do item mudou desde a proposta de correcao");
    const auto itens = Filhos(l.InfNFe, "det");
    // Two items against three CFOPs stop here; three items against two pass this test and stop in
    // the loop at the third, with the other message. An empty list therefore cannot approve a note
    // that has items.
    if (itens.empty() || itens.size() < cfops.size())
        Falhar(QStringLiteral("Itens do cupom mudaram desde a proposta de correcao"));
    for (std::size_t i = 0; i < itens.size(); ++i) {
        if (i >= cfops.size()) Falhar(mudou);
        xmlNode* prod = Filho(itens[i], "prod");
        // The comparison is between texts, so 5102 matches the number 5102, but a leading zero or
        // a surrounding space does not.
        if (!E(prod, "prod", NsNFe) || Conteudo(Filho(prod, "CFOP")) != QString::number(cfops[i])) Falhar(mudou);
    }
}

// Each treated rejection opens a single field and the rest of infNFe must stay equal, tpEmis
// included.
void ValidarCorrecaoTributaria(const QString& original, const QString& corrigido, int rejeicao, int itemEscolhido) {
    TExclusao excluir;
    switch (rejeicao) {
    case 382: excluir = Lista({QStringLiteral("infNFe/det/prod/CFOP")}); break;
    case 532: excluir = Lista({QStringLiteral("infNFe/total/ICMSTot/vICMS")}); break;
    case 778:
    case 806:
        if (itemEscolhido >= 1) {
            const QString campo = rejeicao == 778 ? QStringLiteral("infNFe/det/prod/NCM") : QStringLiteral("infNFe/det/prod/CEST");
            // Captured by value, because the predicate is called after campo has gone out of
            // scope.
            excluir = [campo, itemEscolhido](const QString& c, int item) { return c == campo && item == itemEscolhido; };
        }
        break;
    default: break;
    }
    // To Canonico an empty predicate means that nothing is excluded. Here it marks a rejection
    // without a rule, or 778 and 806 without a chosen item, and must stop before the comparison.
    if (!excluir) Falhar(QStringLiteral("Rejeicao sem correcao tributaria especifica"));
    TLido a, b;
    Ler(a, original, TFluxo::NormalOuOffline);
    Ler(b, corrigido, TFluxo::NormalOuOffline);
    if (!Iguais(a, b, excluir)) Falhar(QStringLiteral("Correcao tributaria alterou informacoes fora da rejeicao tratada"));
}

void ValidarCorrecao392(const QString& original, const QString& corrigido) {
    TLido a, b;
    Ler(a, original, TFluxo::NormalOuOffline);
    Ler(b, corrigido, TFluxo::NormalOuOffline);
    const auto cartao = Lista({QStringLiteral("infNFe/pag/detPag/card/CNPJ"), QStringLiteral("infNFe/pag/detPag/card/cAut")});
    // Testing tpEmis in the original is enough: its path is not excluded, so Iguais demands the
    // same value in the corrected text.
    if (a.TpEmis != QLatin1String("1") || !Iguais(a, b, cartao))
        Falhar(QStringLiteral("Correcao 392 permite apenas credenciadora e autorizacao na NFC-e normal."));
}

// Works in two passes. The ICMS groups are judged pair by pair, each against the transitions its
// case permits; then the rest of infNFe is compared with those groups left out. The cases are the
// CRT 1 to 3 conversion, rejection 386 and the remaining regularisations.
void ValidarRegularizacaoCRT180(const QString& original, const QString& corrigido, int rejeicao) {
    TLido a, b;
    Ler(a, original, TFluxo::NormalOuOffline);
    Ler(b, corrigido, TFluxo::NormalOuOffline);
    if (a.TpEmis != b.TpEmis) Falhar(QStringLiteral("Regularizacao CRT 180 nao pode alterar a modalidade de emissao"));
    const bool conversao = rejeicao == 180 && Campo(Filho(a.InfNFe, "emit"), "CRT") == QLatin1String("1") &&
                           Campo(Filho(b.InfNFe, "emit"), "CRT") == QLatin1String("3");
    const auto itensA = Filhos(a.InfNFe, "det");
    const auto itensB = Filhos(b.InfNFe, "det");
    // The loop pairs items by index, so the counts must be equal before it starts. The det
    // attributes are compared later by Iguais, which keeps nItem unchanged.
    if (itensA.size() != itensB.size()) Falhar(QStringLiteral("Regularizacao CRT 180 nao pode alterar a quantidade de itens"));
    Currency somaBase, somaValor;
    bool tinhaICMS00 = false;
    for (std::size_t i = 0; i < itensA.size(); ++i) {
        if (!itensA[i] || !itensB[i]) Falhar(QStringLiteral("Regularizacao CRT 180 perdeu item durante comparacao"));
        xmlNode* ga = GrupoICMS(itensA[i]);
        xmlNode* gb = GrupoICMS(itensB[i]);
        // Remembered for the totals further down: an original ICMS00 is the one reason for which
        // vBC and vICMS may become zero.
        tinhaICMS00 = tinhaICMS00 || Grupo(ga, "ICMS00");
        // Outside a conversion an untouched group needs no permission. In a conversion it gets no
        // such pass, since each item must leave CSOSN 500.
        if (!conversao && Canonico(ga, {}, 0, {}) == Canonico(gb, {}, 0, {})) continue;
        const bool mesmaOrigem = Campo(ga, "orig") == Campo(gb, "orig");
        if (conversao) {
            if (!GrupoSN(ga, "ICMSSN500", "500") || !mesmaOrigem)
                Falhar(QStringLiteral("CRT 3 exige CSOSN 500 original e preservacao da origem."));
            xmlNode* prod = Filho(itensA[i], "prod");
            const QString cfop = Campo(prod, "CFOP");
            // This path adds nothing to the sums: a plain ICMS60 has just orig and CST.
            if (cfop == QLatin1String("5405") && Grupo(gb, "ICMS60") && GrupoCSTSimples(gb)) continue;
            if (cfop == QLatin1String("5656") && Campo(Filho(prod, "comb"), "cProdANP") == QLatin1String("210203001") &&
                Campo(prod, "uTrib") == QLatin1String("KG") && Grupo(gb, "ICMS61") && Campo(gb, "CST") == QLatin1String("61")) {
                const QStringList permitidos{QStringLiteral("orig"), QStringLiteral("CST"), QStringLiteral("qBCMonoRet"),
                                             QStringLiteral("adRemICMSRet"), QStringLiteral("vICMSMonoRet")};
                // Refuses unknown fields only. A missing quantity, rate or value reads as zero and
                // fails the greater-than-zero tests below.
                for (xmlNode* c : Filhos(gb))
                    if (!permitidos.contains(Local(c))) Falhar(QStringLiteral("Grupo monofasico contem campo fora da revisao."));
                const Currency base = Valor(Filho(gb, "qBCMonoRet"));
                const Currency aliquota = Valor(Filho(gb, "adRemICMSRet"));
                const Currency valor = Valor(Filho(gb, "vICMSMonoRet"));
                // base x rate in 1e-8 units against the value: within half a cent.
                const __int128 produto = static_cast<__int128>(base.Raw()) * aliquota.Raw();
                // The product carries the scale twice, so the value is multiplied by it once more
                // before subtracting. In 1e-8 units half a cent is 500000: 13 x 1.4139 = 18.3807
                // against 18.38 leaves -70000, which passes. The 128 bits keep these products from
                // overflowing.
                const __int128 diferenca = static_cast<__int128>(valor.Raw()) * Currency::Escala - produto;
                const __int128 meioCentavo = static_cast<__int128>(Currency::Escala) * Currency::Escala / 200;
                // The taxed quantity must also be the product's own qTrib; otherwise base and
                // value could agree with each other and not with the item sold.
                const bool confere = base > Currency() && base == Valor(Filho(prod, "qTrib")) && aliquota > Currency() &&
                                     valor > Currency() && diferenca <= meioCentavo && -diferenca <= meioCentavo;
                if (!confere) Falhar(QStringLiteral("Base ou valor monofasico diverge do produto."));
                // Summed from the corrected items, to be held against the corrected totals after
                // the loop.
                somaBase += base;
                somaValor += valor;
                continue;
            }
            // Also reached by a CFOP 5405 item whose new group is not a plain ICMS60, although the
            // message speaks of the single-phase case.
            Falhar(QStringLiteral("A conversao monofasica exige GLP, CFOP 5656 e CST 61."));
        } else if (rejeicao == 386) {
            if (!GrupoSN(ga, "ICMSSN102", "300")) Falhar(QStringLiteral("A rejeicao 386 exige revisao do CSOSN original."));
            if (!GrupoSN(gb, "ICMSSN500", "500") || !mesmaOrigem)
                Falhar(QStringLiteral("A rejeicao 386 exige ICMS anterior comprovado para o CSOSN 500."));
        } else {
            // For example, ICMS60 may become CSOSN 500 in either emission type, while ICMS00 may
            // become CSOSN 102 only in an offline note.
            const bool paraSN500 = (Grupo(ga, "ICMS60") || Grupo(ga, "ICMS61")) && GrupoSN(gb, "ICMSSN500", "500");
            const bool paraSN102 = a.TpEmis == QLatin1String("9") && (Grupo(ga, "ICMS00") || Grupo(ga, "ICMS40")) &&
                                   GrupoSN(gb, "ICMSSN102", "102");
            // The old group must itself be of a simple form. An ICMS61 that carries more than orig
            // and CST is therefore refused, even though its name is accepted above.
            if (!GrupoCSTSimples(ga) || !(paraSN500 || paraSN102) || !mesmaOrigem) {
                xmlChar* n = xmlGetProp(itensA[i], BAD_CAST "nItem");
                const int item = Texto(n).toInt();
                xmlFree(n);
                Falhar(QStringLiteral("Regularizacao CRT 180 encontrou alteracao tributaria nao permitida no item %1").arg(item));
            }
        }
    }
    if (conversao) {
        // Without single-phase items both sums are zero, and absent totals also read as zero, so
        // the equality still holds.
        const bool totais = Valor(TotalICMS(b, "qBCMonoRet")) == somaBase && Valor(TotalICMS(b, "vICMSMonoRet")) == somaValor;
        if (!totais || !Iguais(a, b, Lista({QStringLiteral("infNFe/emit/CRT"), QStringLiteral("infNFe/det/imposto/ICMS"),
                                           QStringLiteral("infNFe/total/ICMSTot/qBCMonoRet"),
                                           QStringLiteral("infNFe/total/ICMSTot/vICMSMonoRet")})))
            Falhar(QStringLiteral("Conversao para CRT 3 alterou campos protegidos ou totais monofasicos."));
        // Leaves before the looser rules for vBC and vICMS below: in a conversion those totals
        // must stay equal.
        return;
    }
    // The ICMS groups can be left out because the loop has already judged each pair.
    QStringList excluidos{QStringLiteral("infNFe/det/imposto/ICMS")};
    // For rejection 386 nothing is added to the list, so CRT and the totals must remain as they
    // were.
    if (rejeicao == 180) {
        for (const char* campo : {"vBC", "vICMS"}) {
            xmlNode* ta = TotalICMS(a, campo);
            xmlNode* tb = TotalICMS(b, campo);
            // Both paths are excluded from the final comparison, which would hide an added or
            // removed total, so presence is tested here.
            if ((ta == nullptr) != (tb == nullptr))
                Falhar(QStringLiteral("A conversao de CRT removeu ou incluiu totais do ICMS."));
            // A vICMS of 1.80 may become 0.00 when the original had an ICMS00 item. It may not
            // become 1.50, nor may it change without such an item.
            if (ta && Conteudo(ta) != Conteudo(tb) && !(tinhaICMS00 && Valor(tb).IsZero()))
                Falhar(QStringLiteral("A conversao de CRT alterou indevidamente os totais do ICMS."));
        }
        excluidos << QStringLiteral("infNFe/emit/CRT") << QStringLiteral("infNFe/total/ICMSTot/vBC")
                  << QStringLiteral("infNFe/total/ICMSTot/vICMS");
    }
    if (!Iguais(a, b, Lista(excluidos)))
        Falhar(QStringLiteral("Regularizacao CRT 180 encontrou alteracao fora do CRT e dos grupos ICMS permitidos"));
}

// Both notes must be normal emission, and dhEmi is the one path left out of the comparison. The
// new date is then checked against the original date, its month and the clock passed in.
QDateTime ConferirRegularizacaoData(const QString& original, const QString& corrigido, const QDateTime& agora) {
    TLido a, b;
    Ler(a, original, MensagensData, {QStringLiteral("1")});
    Ler(b, corrigido, MensagensData, {QStringLiteral("1")});
    if (!Iguais(a, b, Lista({QStringLiteral("infNFe/ide/dhEmi")})))
        Falhar(QStringLiteral("Regularizacao nao pode alterar chave, itens, impostos, totais ou pagamentos"));
    // The supplement lies outside infNFe, so Iguais cannot see it. It must be present in both or
    // in neither, with equal content.
    if ((a.Supl == nullptr) != (b.Supl == nullptr) ||
        (a.Supl && Canonico(a.Supl, {}, 0, {}) != Canonico(b.Supl, {}, 0, {})))
        Falhar(QStringLiteral("Regularizacao nao pode alterar o suplemento da NFC-e"));
    auto data = [](const TLido& l) {
        // The text is read with its UTC offset when it has one, so the comparisons below are
        // between instants even if the offsets differ.
        const QDateTime d = QDateTime::fromString(Conteudo(Filho(Filho(l.InfNFe, "ide"), "dhEmi")).trimmed(), Qt::ISODate);
        if (!d.isValid()) Falhar(QStringLiteral("Data fiscal invalida"));
        return d;
    };
    const QDateTime antes = data(a);
    const QDateTime nova = data(b);
    // The key carries yymm of the original: the new date stays in it.
    const bool mesmoMes = nova.date().year() == antes.date().year() && nova.date().month() == antes.date().month();
    // Both limits are inclusive: with agora at 10:00:00, dates from 09:56:00 to 10:01:00 pass. An
    // original of 31 January refuses 1 February even when that is the current time.
    if (!mesmoMes || nova < antes || nova < agora.addSecs(-240) || nova > agora.addSecs(60))
        Falhar(QStringLiteral("Data fiscal exige horario atual no mesmo mes da chave; mudanca de mes requer tratamento especifico"));
    return nova;
}

} // namespace Kestro::PDV::Fiscal::Correcoes
