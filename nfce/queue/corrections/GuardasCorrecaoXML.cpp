/*
 * Compares an original NFC-e with its corrected XML and throws when something differs outside the
 * fields that the correction at hand may touch. Each check loads the XML through Ler, which also
 * verifies the structure around infNFe, and then compares canonical texts built by Canonico
 * without the excluded paths. The signature's content is not compared, and the supplement is
 * compared just when the issue date is regularised. ConferirCFOPDaProposta differs in that it
 * takes one XML and checks it against a list of codes. Differences are raised through Falhar;
 * nothing is kept between calls.
 */
#include "nfce/queue/corrections/GuardasCorrecaoXML.h"

#include <QStringList>
#include <algorithm>
#include <functional>
#include <libxml/tree.h>

#include "foundation/core/Excecao.h"
#include "nfce/xml/KacXmlDocument.h"

namespace Kestro::PDV::Fiscal::Correcoes {
namespace {

const char* const NsNFe = "http://www.portalfiscal.inf.br/nfe";
const char* const NsDSig = "http://www.w3.org/2000/09/xmldsig#";

[[noreturn]] void Falhar(const QString& mensagem) { throw EInvalidOpException(mensagem); }

// Null gives an empty string, so callers need no test for absent names, attributes or contents.
QString Texto(const xmlChar* t) { return t ? QString::fromUtf8(reinterpret_cast<const char*>(t)) : QString(); }
QString Local(xmlNode* n) { return Texto(n->name); }
QString Ns(xmlNode* n) { return n->ns ? Texto(n->ns->href) : QString(); }
// Matches the namespace URI and not the prefix, so a prefixed and an unprefixed element are the
// same here.
bool E(xmlNode* n, const char* nome, const char* ns) {
    return n && n->type == XML_ELEMENT_NODE && Local(n) == QLatin1String(nome) && Ns(n) == QLatin1String(ns);
}

// Direct element children in document order, matched by local name without the namespace. A null
// node gives an empty list, so calls of Filho can be nested over absent elements.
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
    if (!n) return {};
    // libxml2 hands over an allocated copy, which has to be freed here.
    xmlChar* c = xmlNodeGetContent(n);
    QString r = Texto(c);
    xmlFree(c);
    return r;
}

// Excluded: the path (and the nItem of the det it lies in, 0 outside items).
using TExclusao = std::function<bool(const QString& caminho, int item)>;

// Turns a subtree into text that is equal for equal content. An excluded element yields nothing,
// children included, so it may be changed, added or removed. Without a namespace, an element a
// with attribute b="1" and text x becomes <|a 4:|b=1>1:x</a>. Comments and processing instructions
// do not count.
QString Canonico(xmlNode* n, const QString& pai, int item, const TExclusao& excluir) {
    const QString caminho = pai.isEmpty() ? Local(n) : pai + QLatin1Char('/') + Local(n);
    // item is passed by value: the number read here reaches the elements below this det and not
    // its siblings. A missing nItem gives 0.
    if (caminho == QLatin1String("infNFe/det"))
    {
        xmlChar* v = xmlGetProp(n, BAD_CAST "nItem");
        item = Texto(v).toInt();
        xmlFree(v);
    }
    if (excluir && excluir(caminho, item)) return {};
    QStringList atributos;
    for (xmlAttr* a = n->properties; a; a = a->next) {
        const QString nome = Texto(a->name);
        // Namespaces enter the text as URIs, so their declarations must not count as differences.
        if (nome == QLatin1String("xmlns") || nome.startsWith(QLatin1String("xmlns:"))) continue;
        xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
        const QString e = (a->ns ? Texto(a->ns->href) : QString()) + QLatin1Char('|') + nome + QLatin1Char('=') + Texto(v);
        xmlFree(v);
        // The length in front keeps a value that contains separators from passing for several
        // attributes.
        atributos << QString::number(e.size()) + QLatin1Char(':') + e;
    }
    // Attribute order has no meaning in XML, so a mere reordering must not count as a change.
    std::sort(atributos.begin(), atributos.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    QString r = QLatin1Char('<') + Ns(n) + QLatin1Char('|') + Local(n);
    for (const QString& a : atributos) r += QLatin1Char(' ') + a;
    r += QLatin1Char('>');
    for (xmlNode* c = n->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) {
            r += Canonico(c, caminho, item, excluir);
        } else if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
            const QString t = Texto(c->content);
            // Indentation between elements is dropped, but any other text counts whole, with its
            // outer spaces: "A " differs from "A".
            if (!t.trimmed().isEmpty()) r += QString::number(t.size()) + QLatin1Char(':') + t;
        }
    }
    return r + QLatin1String("</") + Local(n) + QLatin1Char('>');
}

enum class TFluxo { Offline, NormalOuOffline };

struct TLido {
    Xml::TKacXmlDocument Doc;
    // InfNFe and Supl point into the tree of Doc and are valid only as long as it is.
    xmlNode* InfNFe = nullptr;
    xmlNode* Supl = nullptr;
    QString TpEmis;
};

// One text for each check in Ler, so that both flows share the checks and keep their own wording.
struct TMensagensLeitura {
    QString Dtd, SemProtocolo, Inesperado, Unica, SemInf, Modalidade;
};

// Filled by position in the order of the fields. All are QString, so a swapped pair would still
// compile.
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
    // Searched in the raw text before the parser runs, so a document with a DTD or entity
    // declarations is refused without being parsed.
    const QString alto = xml.toUpper();
    if (alto.contains(QLatin1String("<!DOCTYPE")) || alto.contains(QLatin1String("<!ENTITY"))) Falhar(m.Dtd);
    l.Doc.LoadFromXml(xml);
    xmlNode* raiz = l.Doc.Root().NativeHandle();
    // An authorised note comes wrapped in nfeProc together with its protocol, so it fails here.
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
    // An absent ide, mod or tpEmis reads as empty text and is refused here too.
    if (Conteudo(Filho(ide, "mod")) != QLatin1String("65") || !tiposAceitos.contains(l.TpEmis)) Falhar(m.Modalidade);
}

// The offline flow takes tpEmis 9 alone; the other takes 1 (normal) and 9.
void Ler(TLido& l, const QString& xml, TFluxo fluxo) {
    Ler(l, xml, MensagensCorrecao,
        fluxo == TFluxo::Offline ? QStringList{QStringLiteral("9")} : QStringList{QStringLiteral("1"), QStringLiteral("9")});
}

// Matches whole paths, in every item. Excluding an element also excludes what lies below it.
TExclusao Lista(QStringList caminhos) {
    return [caminhos = std::move(caminhos)](const QString& c, int) { return caminhos.contains(c); };
}

bool Iguais(const TLido& a, const TLido& b, const TExclusao& excluir) {
    return Canonico(a.InfNFe, {}, 0, excluir) == Canonico(b.InfNFe, {}, 0, excluir);
}

} // namespace

// Both notes must be offline. Besides the descriptive fields listed, the totals may change, except
// vNF and vNFTot.
void ValidarCorrecaoOffline(const QString& original, const QString& corrigido) {
    TLido a, b;
    Ler(a, original, TFluxo::Offline);
    Ler(b, corrigido, TFluxo::Offline);
    const QStringList fixos{QStringLiteral("infNFe/infAdic"), QStringLiteral("infNFe/infRespTec"),
                            QStringLiteral("infNFe/ide/verProc"), QStringLiteral("infNFe/det/prod/cEAN"),
                            QStringLiteral("infNFe/det/prod/cEANTrib"), QStringLiteral("infNFe/det/prod/xProd")};
    // ICMSTot itself has to be listed: it also starts with "infNFe/total/", and excluding it would
    // drop vNF along with it. So ICMSTot/vBC may change, while ICMSTot/vNF is compared.
    const QStringList totaisProtegidos{QStringLiteral("infNFe/total/ICMSTot"), QStringLiteral("infNFe/total/ICMSTot/vNF"),
                                       QStringLiteral("infNFe/total/vNFTot")};
    const TExclusao descritiva = [&](const QString& c, int) {
        return fixos.contains(c) || (c.startsWith(QLatin1String("infNFe/total/")) && !totaisProtegidos.contains(c));
    };
    if (!Iguais(a, b, descritiva))
        Falhar(QStringLiteral("Correcao offline nao pode alterar identidade, datas, participantes, itens, impostos ou pagamentos"));
}

// cfops[i] belongs to the i-th det in document order, whatever its nItem. The number of items must
// match exactly and may not be zero.
void ConferirCFOPDaProposta(const QString& xml, const std::vector<int>& cfops) {
    TLido l;
    Ler(l, xml, TFluxo::NormalOuOffline);
    const QString mudou = QStringLiteral("CFOP do item mudou desde a proposta de correcao");
    const auto itens = Filhos(l.InfNFe, "det");
    if (itens.empty() || itens.size() < cfops.size())
        Falhar(QStringLiteral("Itens do cupom mudaram desde a proposta de correcao"));
    for (std::size_t i = 0; i < itens.size(); ++i) {
        if (i >= cfops.size()) Falhar(mudou);
        xmlNode* prod = Filho(itens[i], "prod");
        if (!E(prod, "prod", NsNFe) || Conteudo(Filho(prod, "CFOP")) != QString::number(cfops[i])) Falhar(mudou);
    }
}

// Each supported rejection frees one field. 778 and 806 free it in the chosen item alone, and so
// need itemEscolhido of at least 1.
void ValidarCorrecaoTributaria(const QString& original, const QString& corrigido, int rejeicao, int itemEscolhido) {
    TExclusao excluir;
    switch (rejeicao) {
    case 382: excluir = Lista({QStringLiteral("infNFe/det/prod/CFOP")}); break;
    case 532: excluir = Lista({QStringLiteral("infNFe/total/ICMSTot/vICMS")}); break;
    case 778:
    case 806:
        if (itemEscolhido >= 1) {
            const QString campo = rejeicao == 778 ? QStringLiteral("infNFe/det/prod/NCM") : QStringLiteral("infNFe/det/prod/CEST");
            // The item is matched by its nItem, not by position: with 806 and item 2, just the
            // CEST in the det with nItem="2" may differ.
            excluir = [campo, itemEscolhido](const QString& c, int item) { return c == campo && item == itemEscolhido; };
        }
        break;
    default: break;
    }
    // Still empty for another rejection or a missing item. Without this test, two identical notes
    // would pass for a rejection that has no correction here.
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
    // Testing the original is enough: tpEmis is not excluded, so Iguais demands the same value in
    // the corrected note.
    if (a.TpEmis != QLatin1String("1") || !Iguais(a, b, cartao))
        Falhar(QStringLiteral("Correcao 392 permite apenas credenciadora e autorizacao na NFC-e normal."));
}

// Returns the issue date of the corrected note once it is accepted; dhEmi is the one field of
// infNFe that may differ. agora is the reference time given by the caller.
QDateTime ConferirRegularizacaoData(const QString& original, const QString& corrigido, const QDateTime& agora) {
    TLido a, b;
    Ler(a, original, MensagensData, {QStringLiteral("1")});
    Ler(b, corrigido, MensagensData, {QStringLiteral("1")});
    if (!Iguais(a, b, Lista({QStringLiteral("infNFe/ide/dhEmi")})))
        Falhar(QStringLiteral("Regularizacao nao pode alterar chave, itens, impostos, totais ou pagamentos"));
    // The supplement must be absent from both or equal in both. The first test also keeps Canonico
    // from receiving a null node.
    if ((a.Supl == nullptr) != (b.Supl == nullptr) ||
        (a.Supl && Canonico(a.Supl, {}, 0, {}) != Canonico(b.Supl, {}, 0, {})))
        Falhar(QStringLiteral("Regularizacao nao pode alterar o suplemento da NFC-e"));
    auto data = [](const TLido& l) {
        const QDateTime d = QDateTime::fromString(Conteudo(Filho(Filho(l.InfNFe, "ide"), "dhEmi")).trimmed(), Qt::ISODate);
        if (!d.isValid()) Falhar(QStringLiteral("Data fiscal invalida"));
        return d;
    };
    const QDateTime antes = data(a);
    const QDateTime nova = data(b);
    // The key carries yymm of the original: the new date stays in it.
    const bool mesmoMes = nova.date().year() == antes.date().year() && nova.date().month() == antes.date().month();
    // With agora at 10:00:00, dates from 09:56:00 to 10:01:00 pass, both ends included, unless
    // they precede the original date. A note issued on 31 January cannot be moved to 1 February,
    // even minutes later.
    if (!mesmoMes || nova < antes || nova < agora.addSecs(-240) || nova > agora.addSecs(60))
        Falhar(QStringLiteral("Data fiscal exige horario atual no mesmo mes da chave; mudanca de mes requer tratamento especifico"));
    return nova;
}

} // namespace Kestro::PDV::Fiscal::Correcoes
