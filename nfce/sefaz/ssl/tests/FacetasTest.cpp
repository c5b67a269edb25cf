// The facet checks generated from the shipped schemas against libxml2's own
// verdicts: over every generated automaton with values from real documents
// and their mutations, and over whole mutated documents through the cache.
#include "nfce/sefaz/ssl/internal/Facetas.h"
#include "nfce/sefaz/ssl/internal/ValidacaoSchema.h"

#include "testsupport/TesteUtil.h"
#include "testsupport/nfce/AssinaturaNFeTeste.h"
#include "testsupport/nfce/DocumentoNFeTeste.h"
#include "testsupport/nfce/EscritaNFeTeste.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <cstring>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlregexp.h>
#include <libxml/xmlschemas.h>
#include <map>
#include <memory>
#include <set>

using namespace Kestro::PDV::Fiscal;
namespace F = Kestro::PDV::Fiscal::Facetas;

namespace {

struct TLiberarDoc {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using TDoc = std::unique_ptr<xmlDoc, TLiberarDoc>;

// Entities are expanded into text instead of staying as reference nodes, which the collectors
// below do not read. Text that does not parse gives a null pointer.
TDoc Ler(const QByteArray& texto) {
    return TDoc(xmlReadMemory(texto.constData(), static_cast<int>(texto.size()), nullptr, nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOENT));
}

// Signed NFC-e of the writer, and the NF-e found in the project's fixtures.
std::vector<QByteArray> DocumentosReais() {
    // One, three and twenty items, so that both a lone item and a long run of repeated elements
    // occur.
    std::vector<QByteArray> docs;
    for (int itens : {1, 3, 20}) {
        NFe::TNFe nfe;
        NFe::Teste::PreencherVenda(nfe, itens);
        docs.push_back(NFe::Teste::Assinar(NFe::Teste::Escrever(nfe).Xml));
    }
    NFe::TNFe tipica;
    NFe::Teste::PreencherVendaTipica(tipica);
    docs.push_back(NFe::Teste::Assinar(NFe::Teste::Escrever(tipica).Xml));
    QDirIterator it(Kestro::Teste::PastaFontes(), {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString caminho = it.next();
        if (caminho.contains(QStringLiteral("/build/")))
            continue;
        QFile f(caminho);
        // Files of 4 MiB (4 << 20 bytes) or more are left out.
        if (f.size() < (4 << 20) && f.open(QIODevice::ReadOnly)) {
            const QByteArray b = f.readAll();
            // A plain search in the bytes: a file that merely mentions the namespace is taken too,
            // and one that does not parse drops out later, when Ler gives null.
            if (b.contains("portalfiscal.inf.br/nfe"))
                docs.push_back(b);
        }
    }
    return docs;
}

// Per check of the path table, the values found at its places.
void Colher(const F::TConjuntoGerado& c, const xmlNode* no, int e, std::map<int, std::set<std::string>>& valores) {
    // The tree and the state table are walked together: e is the table's state for this element,
    // and each child known to it leads to its own state. A child the table does not list is
    // skipped with all below it. The tables end at an entry with a null Nome.
    const F::TEstado& est = c.Estados[e];
    // Joins the direct text and CDATA pieces of one element or attribute, without the text of
    // nested elements.
    const auto texto = [](const xmlNode* filhos) {
        std::string s;
        for (const xmlNode* n = filhos; n; n = n->next)
            if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE)
                s += reinterpret_cast<const char*>(n->content);
        return s;
    };
    for (const xmlAttr* a = no->properties; a; a = a->next)
        for (const F::TAtributo* at = est.Atributos; at->Nome; ++at)
            if (std::strcmp(at->Nome, reinterpret_cast<const char*>(a->name)) == 0)
                valores[at->Check].insert(texto(a->children));
    // Done for elements with children as well; their text is then the white space between the
    // children, or empty.
    valores[est.Texto].insert(texto(no->children));
    for (const xmlNode* f = no->children; f; f = f->next) {
        if (f->type != XML_ELEMENT_NODE)
            continue;
        // An element without a namespace compares as "", the same form the table's Ns is matched
        // against.
        const char* ns = f->ns ? reinterpret_cast<const char*>(f->ns->href) : "";
        for (const F::TFilho* fi = est.Filhos; fi->Nome; ++fi)
            if (std::strcmp(fi->Nome, reinterpret_cast<const char*>(f->name)) == 0 && std::strcmp(fi->Ns, ns) == 0)
                Colher(c, f, fi->Estado, valores);
    }
}

// Searches for the places where a table root begins, so a document wrapped in an outer element is
// still used. Below a root that matched, Colher takes over and no further roots are looked for.
void ColherDoDocumento(const F::TConjuntoGerado& c, xmlNode* no, std::map<int, std::set<std::string>>& valores) {
    for (; no; no = no->next) {
        if (no->type != XML_ELEMENT_NODE)
            continue;
        const char* ns = no->ns ? reinterpret_cast<const char*>(no->ns->href) : "";
        bool raiz = false;
        for (const F::TFilho* r = c.Raizes; r->Nome; ++r)
            if (std::strcmp(r->Nome, reinterpret_cast<const char*>(no->name)) == 0 && std::strcmp(r->Ns, ns) == 0) {
                Colher(c, no, r->Estado, valores);
                raiz = true;
            }
        if (!raiz)
            ColherDoDocumento(c, no->children, valores);
    }
}

// Mutations work on code points, not bytes, so that an é is one position and is never cut in half.
std::u32string Pontos(const std::string& utf8) { return QString::fromStdString(utf8).toStdU32String(); }
std::string Utf8(const std::u32string& s) { return QString::fromStdU32String(s).toStdString(); }

// The value mutated at its edges and middle: characters inserted, replaced
// and deleted, the empty value, one longer and one shorter.
std::vector<std::string> Mutacoes(const std::string& valor) {
    // Chosen around the limits a check may get wrong: white space, digits, letters and separators,
    // then U+00FF as the last Latin-1 character and U+0100 as the first beyond it. U+0661 is a
    // digit to Unicode but not to [0-9].
    static const char32_t kChars[] = {U' ', U'\t',     U'\n',     U'\r',     U'.',      U'0',      U'9',
                                      U'a', U'Z',      U'-',      U',',      U'/',      U':',      U'|',
                                      U'&', U'\u00e9', U'\u00ff', U'\u00a0', U'\u0100', U'\u20ac', U'\u0661'};
    const std::u32string v = Pontos(valor);
    // The value itself comes first, so index 0 is the unmutated case. Doubling it goes past most
    // length limits.
    std::vector<std::string> r{valor, std::string(), valor + valor};
    // A set, so short values do not repeat a place: 20 characters give 0, 1, 10, 19 and 20, while
    // "4.00" gives 0 to 4. For "4.00" that makes 200 values: 3 to begin with, 44 at each of its
    // four characters (21 insertions, 21 replacements, a deletion, a doubling) and 21 insertions
    // at the end.
    std::set<std::size_t> posicoes{0, 1, v.size() / 2, v.size() > 0 ? v.size() - 1 : 0, v.size()};
    for (std::size_t p : posicoes) {
        // Needed for the empty value, where place 1 is past the end; insertions at 0 are all that
        // is left for it.
        if (p > v.size())
            continue;
        for (char32_t c : kChars) {
            std::u32string ins = v;
            ins.insert(ins.begin() + static_cast<std::ptrdiff_t>(p), c);
            r.push_back(Utf8(ins));
            if (p < v.size()) {
                std::u32string troca = v;
                troca[p] = c;
                r.push_back(Utf8(troca));
            }
        }
        if (p < v.size()) {
            std::u32string apaga = v;
            apaga.erase(p, 1);
            r.push_back(Utf8(apaga));
            // The character at p written twice: a length or repetition one too long, made of
            // characters the value already has.
            std::u32string dobra = v;
            dobra.insert(dobra.begin() + static_cast<std::ptrdiff_t>(p), v[p]);
            r.push_back(Utf8(dobra));
        }
    }
    return r;
}

// Splits the comparison in two: up to U+00FF the generated check has to answer for itself, and
// from U+0100 on it has to refuse. "é" passes here, "€" does not.
bool SoLatin1(const std::string& utf8) {
    for (char32_t c : Pontos(utf8))
        if (c > 0xFF)
            return false;
    return QString::fromStdString(utf8).toStdString() == utf8;
}

// libxml2's verdict for one automaton's facets: its patterns through
// libxml2's regex engine; an enumeration or length bounds through a schema
// of one string element restricted by them alone.
struct TReferencia {
    // An automaton with patterns fills this list and leaves Ctxt null; one without patterns does
    // the opposite. Aceita picks its route by Ctxt.
    std::vector<xmlRegexpPtr> Padroes;
    xmlSchemaPtr Schema = nullptr;
    xmlSchemaValidCtxtPtr Ctxt = nullptr;

    explicit TReferencia(const F::TAutomato& a) {
        for (const char* const* p = a.Padroes; *p; ++p) {
            xmlRegexpPtr r = xmlRegexpCompile(reinterpret_cast<const xmlChar*>(*p));
            // EXPECT, because a constructor cannot use ASSERT; a pattern that fails to compile is
            // reported and left out of the list.
            EXPECT_NE(r, nullptr) << *p;
            if (r)
                Padroes.push_back(r);
        }
        if (!Padroes.empty())
            return;
        // Tabs and line breaks go in as character references, since an XML parser turns raw ones
        // inside an attribute into spaces. "a\tb" is written as a&#9;b and reaches the schema
        // unchanged.
        const auto atributo = [](const std::string& v) {
            std::string r;
            for (char ch : v)
                r += ch == '&'    ? "&amp;"
                     : ch == '<'  ? "&lt;"
                     : ch == '"'  ? "&quot;"
                     : ch == '\t' ? "&#9;"
                     : ch == '\n' ? "&#10;"
                     : ch == '\r' ? "&#13;"
                                  : std::string(1, ch);
            return r;
        };
        // xs:string keeps white space as it is, so the facets see the very value under test and
        // not a collapsed one.
        std::string xsd = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"v\">"
                          "<xs:simpleType><xs:restriction base=\"xs:string\">";
        for (const char* const* e = a.Enumeracao; e && *e; ++e)
            xsd += "<xs:enumeration value=\"" + atributo(*e) + "\"/>";
        // A minimum of 0 sets no bound, while a maximum of 0 does: only a negative MaxComp means
        // there is none.
        if (a.MinComp > 0)
            xsd += "<xs:minLength value=\"" + std::to_string(a.MinComp) + "\"/>";
        if (a.MaxComp >= 0)
            xsd += "<xs:maxLength value=\"" + std::to_string(a.MaxComp) + "\"/>";
        xsd += "</xs:restriction></xs:simpleType></xs:element></xs:schema>";
        xmlSchemaParserCtxtPtr p = xmlSchemaNewMemParserCtxt(xsd.c_str(), static_cast<int>(xsd.size()));
        Schema = xmlSchemaParse(p);
        xmlSchemaFreeParserCtxt(p);
        EXPECT_NE(Schema, nullptr) << xsd;
        Ctxt = Schema ? xmlSchemaNewValidCtxt(Schema) : nullptr;
        // Refusals are an expected answer here and come in great numbers, so their messages are
        // swallowed.
        if (Ctxt)
            xmlSchemaSetValidStructuredErrors(
                Ctxt, [](void*, xmlErrorPtr) {}, nullptr);
    }
    // The validation context points into the schema, so it is freed first. Whichever of the two
    // was not made is null, which both calls accept.
    ~TReferencia() {
        for (auto* r : Padroes)
            xmlRegFreeRegexp(r);
        xmlSchemaFreeValidCtxt(Ctxt);
        xmlSchemaFree(Schema);
    }
    // Several patterns are alternatives: one match is enough. xmlRegexpExec matches the whole
    // value and answers 1 on a match, so its error codes count as a refusal.
    bool Aceita(const std::string& v) const {
        if (!Ctxt) {
            for (auto* r : Padroes)
                if (xmlRegexpExec(r, reinterpret_cast<const xmlChar*>(v.c_str())) == 1)
                    return true;
            return false;
        }
        TDoc doc(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
        xmlNode* raiz = xmlNewDocNode(doc.get(), nullptr, reinterpret_cast<const xmlChar*>("v"), nullptr);
        xmlDocSetRootElement(doc.get(), raiz);
        // Takes raw text, unlike a call that parses references, so a mutation with a bare &
        // arrives intact.
        xmlNodeAddContent(raiz, reinterpret_cast<const xmlChar*>(v.c_str()));
        // Both a validity error (above 0) and an internal one (-1) count as a refusal.
        return xmlSchemaValidateDoc(Ctxt, doc.get()) == 0;
    }
    // A copy would free the same patterns and schema twice.
    TReferencia(const TReferencia&) = delete;
    TReferencia& operator=(const TReferencia&) = delete;
};

// For each generated set, collects the values real documents hold at each check, shares them among
// the check's automata and compares every mutation of them with TReferencia. A second part then
// holds each check's combined automaton against its separate ones.
TEST(Facetas, GeradasDaoOVeredictoDoRegexDaLibXml2) {
    const std::vector<QByteArray> docs = DocumentosReais();
    int conjuntos = 0;
    for (const F::TConjuntoGerado* c = F::Conjuntos(); c->Rotulo; ++c, ++conjuntos) {
        SCOPED_TRACE(c->Rotulo);
        // Also stops the test for a set that is almost empty, where the comparisons below would
        // prove little.
        ASSERT_GT(c->NAutomatos, 50);
        std::map<int, std::set<std::string>> porCheck;
        for (const QByteArray& d : docs)
            if (TDoc doc = Ler(d))
                ColherDoDocumento(*c, xmlDocGetRootElement(doc.get()), porCheck);
        // From values per check to values per automaton. A check lists the indexes of its automata
        // up to 0xFFFF, and an automaton used by several checks gathers the values of them all.
        std::vector<std::set<std::string>> porAutomato(static_cast<std::size_t>(c->NAutomatos));
        for (const auto& [check, valores] : porCheck)
            for (const std::uint16_t* a = c->Checks[check]; *a != 0xFFFF; ++a)
                porAutomato[*a].insert(valores.begin(), valores.end());
        std::size_t comparados = 0, aceitos = 0, recusadosForaLatin1 = 0, deDocumentos = 0;
        int porTipo[3] = {}; // patterns, enumerations, lengths
        std::set<std::string> lenientes;
        for (int i = 0; i < c->NAutomatos; ++i) {
            const F::TAutomato& a = c->Automatos[i];
            const TReferencia rx(a);
            const std::string rotulo =
                a.Padroes[0]   ? a.Padroes[0]
                : a.Enumeracao ? "enumeração " + std::string(a.Enumeracao[0] ? a.Enumeracao[0] : "")
                               : "comprimento " + std::to_string(a.MinComp) + ".." + std::to_string(a.MaxComp);
            // Slot 0 for patterns, 1 for an enumeration, 2 for lengths, tested in that order.
            ++porTipo[a.Padroes[0] ? 0 : a.Enumeracao ? 1 : 2];
            std::set<std::string> base(porAutomato[static_cast<std::size_t>(i)]);
            deDocumentos += base.size();
            for (const char* const* e = a.Exemplos; *e; ++e) {
                // The examples that come with an automaton must be accepted by it. They also give
                // something to mutate when no document reaches the automaton.
                EXPECT_TRUE(F::Aceita(a, *e)) << rotulo << " exemplo " << *e;
                base.insert(*e);
            }
            int falhas = 0;
            for (const std::string& b : base) {
                for (const std::string& v : Mutacoes(b)) {
                    const bool gerado = F::Aceita(a, v), libxml2 = rx.Aceita(v);
                    ++comparados;
                    aceitos += gerado;
                    // The one direction that is never tolerated: a value the generated check takes
                    // and libxml2 refuses would let an invalid document through the quick route.
                    // The count rises only on such a failure, and at most five are printed per
                    // automaton.
                    if (gerado && !libxml2 && falhas++ < 5)
                        ADD_FAILURE() << rotulo << " aceita [" << v << "], a libxml2 recusa";
                    if (SoLatin1(v)) {
                        // libxml2 2.9's counted repetitions accept a few values
                        // outside an alternation's language ("[0-9]{2}|[0-9]{8}"
                        // takes nine digits): the generated check refuses them,
                        // so the full schema gives libxml2's verdict. Listed so
                        // that any other difference shows.
                        if (gerado != libxml2)
                            lenientes.insert(rotulo);
                    } else {
                        // Beyond Latin-1 the checks refuse: libxml2 decides.
                        EXPECT_FALSE(gerado) << v;
                        // Values that are valid but left to the full schema: the price of refusing
                        // all beyond Latin-1.
                        recusadosForaLatin1 += libxml2;
                    }
                }
            }
        }
        // The automaton the walk runs per check accepts exactly what all of
        // the check's automata accept.
        std::set<int> checks, vistos;
        // States still to visit. Together with vistos this reaches each state once, so states
        // shared by several parents, or leading back to themselves, do not make the walk repeat or
        // run on.
        std::vector<int> pendentes;
        for (const F::TFilho* r = c->Raizes; r->Nome; ++r)
            pendentes.push_back(r->Estado);
        while (!pendentes.empty()) {
            const int e = pendentes.back();
            pendentes.pop_back();
            if (!vistos.insert(e).second)
                continue;
            checks.insert(c->Estados[e].Texto);
            for (const F::TAtributo* at = c->Estados[e].Atributos; at->Nome; ++at)
                checks.insert(at->Check);
            for (const F::TFilho* f = c->Estados[e].Filhos; f->Nome; ++f)
                pendentes.push_back(f->Estado);
        }
        std::size_t combinados = 0;
        for (const int check : checks) {
            if (c->Checks[check][0] == 0xFFFF)
                continue; // nothing to check: the walk runs nothing
            // operator[] makes an empty set for a check that no document reached; the examples of
            // its automata then stand in.
            std::set<std::string> base(porCheck[check]);
            for (const std::uint16_t* a = c->Checks[check]; *a != 0xFFFF; ++a)
                for (const char* const* e = c->Automatos[*a].Exemplos; *e; ++e)
                    base.insert(*e);
            for (const std::string& b : base)
                for (const std::string& v : Mutacoes(b)) {
                    // All automata of a check must accept. With one for a pattern and one for a
                    // length, a value that fits the pattern but is too long has to be refused by
                    // the combined one too.
                    bool todos = true;
                    for (const std::uint16_t* a = c->Checks[check]; *a != 0xFFFF; ++a)
                        todos = todos && F::Aceita(c->Automatos[*a], v);
                    ++combinados;
                    // ASSERT ends the test at the first difference, since one wrong product would
                    // otherwise fail for a great many values.
                    ASSERT_EQ(F::Aceita(c->Produtos[check], v), todos) << "check " << check << " [" << v << "]";
                }
        }
        EXPECT_GT(checks.size(), 100u);

        // The two patterns whose difference is accepted. In the second, "2409" and "2412" fit a
        // branch each and "2413" fits neither. Any other label in lenientes fails the test, so a
        // new difference has to be understood before it is added here.
        const std::set<std::string> conhecidos{"[0-9]{2}|[0-9]{8}", "[0-9]{2}[0]{1}[1-9]{1}|[0-9]{2}[1]{1}[0-2]{1}"};
        for (const std::string& p : lenientes)
            EXPECT_TRUE(conhecidos.count(p)) << "a libxml2 difere do gerado em " << p;
        // These minimums keep the test from passing on nothing, for instance if the tables stopped
        // matching the documents' elements.
        EXPECT_GT(deDocumentos, 100u);
        EXPECT_GT(aceitos, 1000u);
        EXPECT_GT(porTipo[1], 50);
        EXPECT_GT(porTipo[2], 20);
        std::printf("%s: %d automatos (%d padrões, %d enumerações, %d comprimentos), %zu valores dos documentos, %zu "
                    "comparados, %zu aceitos, %zu deixados à libxml2; %zu checks, %zu valores combinados\n",
                    c->Rotulo, c->NAutomatos, porTipo[0], porTipo[1], porTipo[2], deDocumentos, comparados, aceitos,
                    recusadosForaLatin1, checks.size(), combinados);
    }
    // A set added to or dropped from the generated ones shows here.
    EXPECT_EQ(conjuntos, 2);
}

// The text nodes and attributes of a document that carry generated checks.
void Alvos(const F::TConjuntoGerado& c, xmlNode* no, int e, std::vector<xmlNode*>& alvos) {
    // Walks document and table together as Colher does, but gathers the text nodes themselves, so
    // the caller can change them in place. Children are matched by name alone, without the
    // namespace.
    const F::TEstado& est = c.Estados[e];
    // An attribute's value is held in its text child, so attributes and elements can be mutated in
    // the same way. One without a child, or whose check is empty, is left out.
    for (xmlAttr* a = no->properties; a; a = a->next)
        for (const F::TAtributo* at = est.Atributos; at->Nome; ++at)
            if (std::strcmp(at->Nome, reinterpret_cast<const char*>(a->name)) == 0 &&
                c.Checks[at->Check][0] != 0xFFFF && a->children)
                alvos.push_back(a->children);
    // Only an element that begins with text qualifies; one that begins with another element, or is
    // empty, gives no node to change.
    if (c.Checks[est.Texto][0] != 0xFFFF && no->children && no->children->type == XML_TEXT_NODE)
        alvos.push_back(no->children);
    for (xmlNode* f = no->children; f; f = f->next) {
        if (f->type != XML_ELEMENT_NODE)
            continue;
        for (const F::TFilho* fi = est.Filhos; fi->Nome; ++fi)
            if (std::strcmp(fi->Nome, reinterpret_cast<const char*>(f->name)) == 0)
                Alvos(c, f, fi->Estado, alvos);
    }
}

// Finds a set by the start of its label, so the caller need not know the rest of it. The first
// match wins; null when there is none.
const F::TConjuntoGerado* ConjuntoDe(const char* prefixo) {
    for (const F::TConjuntoGerado* c = F::Conjuntos(); c->Rotulo; ++c)
        if (std::strncmp(c->Rotulo, prefixo, std::strlen(prefixo)) == 0)
            return c;
    return nullptr;
}

// Changes one value of a signed document at a time and asks for both routes' answers: the verdict
// and the message must be the same whichever way the document was judged.
TEST(Facetas, DocumentoMutadoTemOVeredictoEAMensagemDoSchemaCompleto) {
    NFe::TNFe nfe;
    NFe::Teste::PreencherVenda(nfe, 20);
    const QByteArray assinado = NFe::Teste::Assinar(NFe::Teste::Escrever(nfe).Xml);
    for (const char* pl : {"PL_010_V1.30", "PL_009_V4"}) {
        SCOPED_TRACE(pl);
        const QString schema = Kestro::Teste::PastaSchemas(QString::fromLatin1(pl)) + QStringLiteral("/nfe_v4.00.xsd");
        const F::TConjuntoGerado* c = ConjuntoDe(pl);
        ASSERT_NE(c, nullptr);
        TDoc doc = Ler(assinado);
        ASSERT_TRUE(doc);
        std::vector<xmlNode*> alvos;
        // Starts at state 0 with the document's root element; the size check on the next line
        // fails if the two do not belong together.
        Alvos(*c, xmlDocGetRootElement(doc.get()), 0, alvos);
        ASSERT_GT(alvos.size(), 100u);

        QString msgRapido, msgCompleto;
        TRelatorioValidacao rel;
        const bool valido = ValidarArvoreSchema(doc.get(), schema, msgRapido, TRoteiroValidacao::Automatico, &rel);
        ASSERT_TRUE(rel.RapidoDisponivel);
        // For the unchanged document the quick route must accept exactly when the document is
        // valid, so no valid document falls back to the full schema here.
        EXPECT_EQ(rel.RapidoAceitou, valido);
        // The writer's document is required to be valid under this layout only; for the other one
        // the verdict is left open and just has to agree between the routes.
        if (std::strcmp(pl, "PL_010_V1.30") == 0) {
            EXPECT_TRUE(valido) << msgRapido.toStdString();
        }

        std::size_t casos = 0, rapidos = 0, recusados = 0;
        std::size_t k = 0;
        for (xmlNode* alvo : alvos) {
            const std::string original = reinterpret_cast<const char*>(alvo->content);
            // Taken from the original once, so the four mutations of a place do not build on one
            // another.
            const std::vector<std::string> muts = Mutacoes(original);
            // A few mutations per place, varied along the document.
            for (std::size_t j = 0; j < 4; ++j, ++k) {
                // k runs on across places, so neighbouring ones get different kinds of mutation:
                // the first place takes indexes 0, 20, 40 and 60, the next 28, 48, 68 and 88, each
                // wrapped to the list's size. Index 0 is the value unchanged, so some cases stay
                // valid.
                const std::string& v = muts[(k * 7 + j * 13) % muts.size()];
                // The target is a text node, so the value is set literally and a bare & stays an
                // &.
                xmlNodeSetContent(alvo, reinterpret_cast<const xmlChar*>(v.c_str()));
                // Both strings are reused from case to case; cleared, a message left from the
                // previous case cannot pass for this one's.
                msgRapido.clear();
                msgCompleto.clear();
                const bool r = ValidarArvoreSchema(doc.get(), schema, msgRapido, TRoteiroValidacao::Automatico, &rel);
                const bool completo =
                    ValidarArvoreSchema(doc.get(), schema, msgCompleto, TRoteiroValidacao::SoCompleto, nullptr);
                ++casos;
                rapidos += rel.RapidoAceitou;
                recusados += !completo;
                EXPECT_EQ(r, completo) << "[" << v << "] em " << reinterpret_cast<const char*>(alvo->parent->name);
                // Compared for valid documents as well, where neither route may leave a message
                // the other does not.
                EXPECT_EQ(msgRapido, msgCompleto);
            }
            // Puts the value back, so that the next place is the only one changed in the document.
            xmlNodeSetContent(alvo, reinterpret_cast<const xmlChar*>(original.c_str()));
        }
        // Over a quarter of the cases must be refused, or the comparison would say little about
        // error messages.
        EXPECT_GT(recusados, casos / 4);
        // If the unchanged document is already invalid, there is no ground to expect the quick
        // route to accept any of its variants.
        if (valido) {
            EXPECT_GT(rapidos, 0u);
        }
        std::printf("%s: %zu documentos mutados, %zu aceitos pela via rápida, %zu recusados\n", pl, casos, rapidos,
                    recusados);
    }
}

// infNFe's items must carry distinct numbers: that constraint is out of the
// copy libxml2 validates first, so the walk holds it, and a repeated number
// gets the full schema's verdict and message.
TEST(Facetas, NumerosDeItemRepetidosTemOVeredictoDoSchemaCompleto) {
    NFe::TNFe nfe;
    NFe::Teste::PreencherVenda(nfe, 20);
    TDoc doc = Ler(NFe::Teste::Assinar(NFe::Teste::Escrever(nfe).Xml));
    ASSERT_TRUE(doc);
    std::vector<xmlAttr*> nItem;
    // Goes from the root's children to infNFe and then to its children that have an nItem.
    // xmlHasProp gives null for text nodes, so white space between the items does no harm.
    for (xmlNode* n = xmlDocGetRootElement(doc.get())->children; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), "infNFe") == 0)
            for (xmlNode* det = n->children; det; det = det->next)
                if (xmlAttr* a = xmlHasProp(det, reinterpret_cast<const xmlChar*>("nItem")))
                    nItem.push_back(a);
    // One attribute per item, in document order: index i holds the number i + 1 until a case
    // changes it.
    ASSERT_EQ(nItem.size(), 20u);
    const QString schema =
        Kestro::Teste::PastaSchemas(QStringLiteral("PL_010_V1.30")) + QStringLiteral("/nfe_v4.00.xsd");
    // A case lists only the items whose number differs from the normal one.
    struct TCaso {
        std::map<std::size_t, const char*> Numeros; // item (from 0) -> its nItem
        bool Valido;
    };
    // Overrides are laid over 1 to 20: items 0 and 1 set to "2" and "1" give 2, 1, 3 and so on,
    // all distinct, while item 1 set to "1" gives 1, 1, 3 and repeats a number.
    const TCaso casos[] = {
        {{}, true},
        {{{0, "2"}, {1, "1"}}, true}, // out of order, still distinct
        {{{19, "99"}}, true},
        {{{1, "1"}}, false},             // neighbours
        {{{19, "1"}}, false},            // first and last
        {{{5, "7"}, {12, "13"}}, false}, // two repeats
    };
    for (const TCaso& caso : casos) {
        // All twenty numbers are written for each case, which also undoes the changes of the one
        // before.
        for (std::size_t i = 0; i < nItem.size(); ++i) {
            const auto it = caso.Numeros.find(i);
            const std::string n = it != caso.Numeros.end() ? it->second : std::to_string(i + 1);
            // Setting an attribute that exists replaces its value and keeps the xmlAttr, so the
            // pointers in nItem stay good through all the cases.
            xmlSetProp(nItem[i]->parent, reinterpret_cast<const xmlChar*>("nItem"),
                       reinterpret_cast<const xmlChar*>(n.c_str()));
        }
        SCOPED_TRACE(caso.Numeros.empty() ? "original" : caso.Numeros.rbegin()->second);
        QString msgRapido, msgCompleto;
        TRelatorioValidacao rel;
        EXPECT_EQ(ValidarArvoreSchema(doc.get(), schema, msgRapido, TRoteiroValidacao::Automatico, &rel), caso.Valido);
        // Distinct numbers must pass without the full schema even when they are out of order, and
        // a repeat must not be accepted by the quick route.
        EXPECT_EQ(rel.RapidoAceitou, caso.Valido);
        EXPECT_EQ(ValidarArvoreSchema(doc.get(), schema, msgCompleto, TRoteiroValidacao::SoCompleto), caso.Valido);
        EXPECT_EQ(msgRapido, msgCompleto);
        if (!caso.Valido) {
            // The constraint's name in the message shows that the refusal came from the repeated
            // number and from no other error.
            EXPECT_TRUE(msgRapido.contains(QStringLiteral("pk_nItem"))) << msgRapido.toStdString();
        }
    }
}

// A folder whose files differ from the generated ones validates with the full
// schema only; a file put back in place brings the generated checks back.
TEST(Facetas, PastaComArquivoAlteradoUsaSoOSchemaCompleto) {
    const QString pasta = Kestro::Teste::NovaPastaTemporaria(QStringLiteral("facetas"));
    const QDir origem(Kestro::Teste::PastaSchemas());
    // Works on a copy of the schemas, so the edits below do not touch the shipped files.
    for (const QString& nome : origem.entryList({QStringLiteral("*.xsd")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(origem.filePath(nome), pasta + u'/' + nome));
    const QString schema = pasta + QStringLiteral("/nfe_v4.00.xsd");
    NFe::TNFe nfe;
    NFe::Teste::PreencherVenda(nfe, 3);
    TDoc doc = Ler(NFe::Teste::Assinar(NFe::Teste::Escrever(nfe).Xml));
    ASSERT_TRUE(doc);

    QString msg;
    TRelatorioValidacao rel;
    // This first run takes the quick route and reads the folder's files before they are changed,
    // so the later runs show that a change under the same path is noticed.
    EXPECT_TRUE(ValidarArvoreSchema(doc.get(), schema, msg, TRoteiroValidacao::Automatico, &rel)) << msg.toStdString();
    EXPECT_TRUE(rel.RapidoDisponivel);
    EXPECT_TRUE(rel.RapidoAceitou);

    // The layout version's pattern edited in place: the document no longer
    // matches it, and only the full schema can say so.
    const QString tipos = pasta + QStringLiteral("/leiauteNFe_v4.00.xsd");
    QFile f(tipos);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray original = f.readAll();
    f.close();
    QByteArray editado = original;
    const QByteArray de = "<xs:pattern value=\"4\\.00\"/>";
    // Without this, a pattern written differently in the schema would make the replacement do
    // nothing, and the test would fail further down for a less obvious reason.
    ASSERT_TRUE(editado.contains(de));
    editado.replace(de, "<xs:pattern value=\"4\\.01\"/>");
    // Truncated and written again under the same name, so the path stays the same and only the
    // content differs.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(editado);
    // Closing flushes the text to disk; the validation that follows reads the file by its path.
    f.close();
    msg.clear();
    EXPECT_FALSE(ValidarArvoreSchema(doc.get(), schema, msg, TRoteiroValidacao::Automatico, &rel));
    EXPECT_FALSE(rel.RapidoDisponivel);
    // The edited pattern in the message proves that the refusal comes from the new content and not
    // from a schema parsed earlier.
    EXPECT_TRUE(msg.contains(QStringLiteral("4\\.01"))) << msg.toStdString();

    // A change that keeps every pattern still leaves the generated files.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // One more line feed at the end leaves the schema's meaning alone, so the document is valid
    // again, yet the quick route must stay off: the file is no longer the one the checks were
    // generated from.
    f.write(original + "\n");
    f.close();
    msg.clear();
    EXPECT_TRUE(ValidarArvoreSchema(doc.get(), schema, msg, TRoteiroValidacao::Automatico, &rel)) << msg.toStdString();
    EXPECT_FALSE(rel.RapidoDisponivel);

    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // With the original bytes back, the folder counts as the generated one again, although the
    // file was written anew and its times differ.
    f.write(original);
    f.close();
    msg.clear();
    EXPECT_TRUE(ValidarArvoreSchema(doc.get(), schema, msg, TRoteiroValidacao::Automatico, &rel)) << msg.toStdString();
    EXPECT_TRUE(rel.RapidoDisponivel);
    EXPECT_TRUE(rel.RapidoAceitou);
    QDir(pasta).removeRecursively();
}

} // namespace
