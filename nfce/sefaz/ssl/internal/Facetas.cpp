/*
 * Checks a parsed document against generated facet tables, and produces the schema files with
 * those facets cut out. SemPadroesDaPasta picks the table set whose hash matches the files on
 * disk. Conferir then walks a document against such a set, with No recursing from element to
 * element and one TBusca carrying the namespace cache and scratch buffers through the walk. A
 * false result means only that the tables could not accept the document, so doubtful content ends
 * the walk instead of being interpreted.
 */
#include "nfce/sefaz/ssl/internal/Facetas.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <libxml/tree.h>
#include <string_view>
#include <vector>

namespace Kestro::PDV::Fiscal::Facetas {

namespace {

constexpr const char* kNsXsi = "http://www.w3.org/2001/XMLSchema-instance";

const char* Texto(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

// Runs the automaton over a NUL-terminated UTF-8 value.
template <typename Fim>
bool Executar(const TAutomato& automato, const unsigned char* p, Fim fim) {
    // State 0 is the start. An empty value never enters the loop, so it passes only if state 0
    // accepts and MinComp is 0.
    int s = 0;
    int comp = 0;
    for (; !fim(p); ++comp) {
        unsigned cp = *p++;
        if (cp >= 0x80) {
            // Only the two-byte forms of U+0080..U+00FF.
            if ((cp != 0xC2 && cp != 0xC3) || fim(p) || (*p & 0xC0) != 0x80)
                return false;
            // Both bytes become one code point and count once in comp. For C3 A9, (0xC3 & 0x1F) <<
            // 6 gives 0xC0, and 0x29 from the second byte makes 0xE9.
            cp = ((cp & 0x1F) << 6) | (*p++ & 0x3F);
        }
        // Trans is stored row by row: with 5 classes, state 2 and column 3 read entry 13. cp is at
        // most 0xFF here, which bounds the index into Classe.
        s = automato.Trans[s * automato.NClasses + automato.Classe[cp]];
        // The dead state is negative and must return before s is used as an index again.
        if (s < 0)
            return false;
    }
    return automato.Aceita[s] != 0 && comp >= automato.MinComp && (automato.MaxComp < 0 || comp <= automato.MaxComp);
}

bool Passa(const TConjuntoGerado& c, int check, const char* valor) {
    return Executar(c.Produtos[check], reinterpret_cast<const unsigned char*>(valor),
                    [](const unsigned char* p) { return *p == 0; });
}

// A list that starts with its terminator has no automata, so callers can skip extracting the
// value.
bool SemChecks(const TConjuntoGerado& c, int check) { return c.Checks[check][0] == 0xFFFF; }

// The value libxml2 validates: the text and CDATA children joined. Anything
// else among them is left to libxml2.
const char* Valor(const xmlNode* filhos, std::string& junto) {
    if (!filhos)
        return "";
    // The usual single node is returned in place, without a copy; the pointer belongs to the tree.
    if (!filhos->next && (filhos->type == XML_TEXT_NODE || filhos->type == XML_CDATA_SECTION_NODE))
        return Texto(filhos->content);
    // The buffer is reused, so a joined value lasts only until the next call with the same buffer.
    // No tests each value before it asks for another.
    junto.clear();
    for (const xmlNode* n = filhos; n; n = n->next) {
        if (n->type != XML_TEXT_NODE && n->type != XML_CDATA_SECTION_NODE)
            return nullptr;
        junto += Texto(n->content);
    }
    return junto.c_str();
}

// Lives for one Conferir call. Ns and the views in Vistos point into the document, which must stay
// unchanged meanwhile.
struct TBusca {
    // The last namespace found equal to a table's, to skip comparing it again.
    const xmlNs* Ns = nullptr;
    const char* NsTabela = nullptr;
    std::string Junto;
    std::vector<std::string_view> Vistos;

    bool MesmoNs(const xmlNs* ns, const char* tabela) {
        // A node without a namespace goes on to the strcmp, where it matches only an empty table
        // namespace.
        if (ns == Ns && tabela == NsTabela && ns)
            return true;
        if (std::strcmp(tabela, ns ? Texto(ns->href) : "") != 0)
            return false;
        Ns = ns;
        NsTabela = tabela;
        return true;
    }

    // Children come in the schema's order: the search starts where the last
    // one was found.
    template <typename T>
    const T* Achar(const T* lista, const T*& dica, const xmlNs* ns, const xmlChar* nome) {
        const char* n = Texto(nome);
        const auto igual = [&](const T* p) {
            // The first character is compared before the whole name, and the namespace last, to
            // reject most entries cheaply.
            return p->Nome[0] == n[0] && std::strcmp(p->Nome, n) == 0 && MesmoNs(ns, p->Ns);
        };
        // Starting at the last match itself makes a repeated element hit at once.
        if (dica)
            for (const T* p = dica; p->Nome; ++p)
                if (igual(p))
                    return dica = p;
        // Wraps round to the entries before the hint: with A, B, C, D and the hint at C, the order
        // is C, D, A, B. A null hint scans the whole list. An earlier name is still found, so
        // element order is not judged here.
        for (const T* p = lista; p->Nome && p != dica; ++p)
            if (igual(p))
                return dica = p;
        return nullptr;
    }
};

// Every listed attribute (no namespace) has a different text on each child
// element that carries it. A text not held in one node is left to libxml2.
bool Distintos(const char* const* nomes, const xmlNode* no, std::vector<std::string_view>& vistos) {
    for (; *nomes; ++nomes) {
        // Cleared for each name, so texts of different attributes are never compared with each
        // other.
        vistos.clear();
        for (const xmlNode* f = no->children; f; f = f->next) {
            if (f->type != XML_ELEMENT_NODE)
                continue;
            for (const xmlAttr* a = f->properties; a; a = a->next) {
                if (a->ns || std::strcmp(Texto(a->name), *nomes) != 0)
                    continue;
                if (a->children && (a->children->next || a->children->type != XML_TEXT_NODE))
                    return false;
                // An attribute without a text node counts as empty, so two such attributes on
                // sibling elements are duplicates.
                vistos.emplace_back(a->children ? Texto(a->children->content) : "");
            }
        }
        // Sorting brings equal texts together: 1, 2, 1 becomes 1, 1, 2, and the adjacent pair is
        // found.
        std::sort(vistos.begin(), vistos.end());
        if (std::adjacent_find(vistos.begin(), vistos.end()) != vistos.end())
            return false;
    }
    return true;
}

bool No(const TConjuntoGerado& c, const xmlNode* no, int e, TBusca& busca) {
    const TEstado& est = c.Estados[e];
    if (est.Livre)
        return false;
    const TAtributo* dicaAtributo = nullptr;
    for (const xmlAttr* a = no->properties; a; a = a->next) {
        // Attributes such as xsi:type and xsi:nil can change which rules apply to the element,
        // which the tables do not follow.
        if (a->ns && std::strcmp(Texto(a->ns->href), kNsXsi) == 0)
            return false;
        const TAtributo* at = busca.Achar(est.Atributos, dicaAtributo, a->ns, a->name);
        if (!at)
            return false;
        if (SemChecks(c, at->Check))
            continue;
        const char* valor = Valor(a->children, busca.Junto);
        if (!valor || !Passa(c, at->Check, valor))
            return false;
    }
    // An element with a check on its own value ends here. A child element makes Valor return null,
    // which refuses the document.
    if (!SemChecks(c, est.Texto)) {
        const char* valor = Valor(no->children, busca.Junto);
        return valor && Passa(c, est.Texto, valor);
    }
    const TFilho* dica = nullptr;
    for (const xmlNode* f = no->children; f; f = f->next) {
        // An unexpanded entity may stand for elements this loop would not see.
        if (f->type == XML_ENTITY_REF_NODE)
            return false;
        if (f->type != XML_ELEMENT_NODE)
            continue;
        const TFilho* filho = busca.Achar(est.Filhos, dica, f->ns, f->name);
        // The hint is local to each level while busca is shared, so searching inside a child does
        // not move its parent's position.
        if (!filho || !No(c, f, filho->Estado, busca))
            return false;
    }
    return !est.Unicos || Distintos(est.Unicos, no, busca.Vistos);
}

} // namespace

bool Aceita(const TAutomato& automato, std::string_view valor) {
    // The end comes from the length, not from a zero byte, so a zero inside the value goes through
    // the automaton as a character.
    const auto* fim = reinterpret_cast<const unsigned char*>(valor.data() + valor.size());
    return Executar(automato, reinterpret_cast<const unsigned char*>(valor.data()),
                    [fim](const unsigned char* p) { return p == fim; });
}

QByteArray HashArquivos(const std::vector<std::pair<QByteArray, QByteArray>>& arquivos) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const auto& [nome, bytes] : arquivos) {
        // The zero bytes and the size mark where each part ends: name a with bytes bc and name ab
        // with byte c would otherwise feed the same data. The order of the files changes the hash
        // too.
        h.addData(nome);
        h.addData(QByteArrayView("\0", 1));
        h.addData(QByteArray::number(bytes.size()));
        h.addData(QByteArrayView("\0", 1));
        h.addData(bytes);
    }
    return h.result().toHex();
}

TSemPadroes SemPadroesDaPasta(const QString& arquivoRaiz) {
    const QFileInfo raiz(arquivoRaiz);
    const QByteArray nomeRaiz = raiz.fileName().toUtf8();
    const QDir pasta = raiz.absoluteDir();
    for (const TConjuntoGerado* c = Conjuntos(); c->Rotulo; ++c) {
        if (nomeRaiz != c->Raiz)
            continue;
        std::vector<std::pair<QByteArray, QByteArray>> arquivos;
        bool lidos = true;
        for (const TArquivoGerado* a = c->Arquivos; a->Nome && lidos; ++a) {
            QFile f(pasta.filePath(QString::fromUtf8(a->Nome)));
            lidos = f.open(QIODevice::ReadOnly);
            if (lidos)
                arquivos.emplace_back(a->Nome, f.readAll());
        }
        // The cut offsets hold only for exactly the bytes that were hashed, so nothing is cut
        // before this match.
        if (!lidos || HashArquivos(arquivos) != c->Hash)
            continue;
        TSemPadroes r{c, {}};
        std::size_t i = 0;
        for (const TArquivoGerado* a = c->Arquivos; a->Nome; ++a, ++i) {
            // arquivos was filled in the order of c->Arquivos with none skipped, so i names the
            // same file in both.
            const QByteArray& bytes = arquivos[i].second;
            QByteArray saida;
            saida.reserve(bytes.size());
            unsigned pos = 0;
            // Copies what lies between the cuts: for {10, 25} and {40, 50} in a 60-byte file,
            // bytes 0-9, 25-39 and 50-59 remain. The subtraction is unsigned, so cuts must be in
            // ascending order and must not overlap.
            for (const TCorte* k = a->Cortes; k->Fim; ++k) {
                saida.append(bytes.constData() + pos, k->Inicio - pos);
                pos = k->Fim;
            }
            saida.append(bytes.constData() + pos, bytes.size() - pos);
            r.Arquivos.emplace_back(arquivos[i].first, std::move(saida));
        }
        return r;
    }
    return {};
}

bool Conferir(const TConjuntoGerado& conjunto, _xmlDoc* doc) {
    const xmlNode* raiz = xmlDocGetRootElement(doc);
    if (!raiz)
        return false;
    TBusca busca;
    const TFilho* dica = nullptr;
    const TFilho* r = busca.Achar(conjunto.Raizes, dica, raiz->ns, raiz->name);
    return r && No(conjunto, raiz, r->Estado, busca);
}

} // namespace Kestro::PDV::Fiscal::Facetas
