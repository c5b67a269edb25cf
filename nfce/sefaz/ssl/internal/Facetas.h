#pragma once
// Facets (patterns, enumerations, lengths) and uniqueness constraints checked
// by the automata and tables generated from the shipped schemas.
// They only accept: a value they refuse (or a node the path table cannot
// place) sends the document to libxml2 with the full schema.
#include "nfce/sefaz/ssl/internal/FacetasGeradas.h"

#include <QByteArray>
#include <QString>
#include <string_view>
#include <utility>
#include <vector>

struct _xmlDoc;

namespace Kestro::PDV::Fiscal::Facetas {

// Whether the automaton accepts the UTF-8 value; false for invalid UTF-8 and
// for any code point above U+00FF.
bool Aceita(const TAutomato& automato, std::string_view valor);

// The hash the generator gives a set of files, over the given contents
// (file name -> bytes, in name order).
QByteArray HashArquivos(const std::vector<std::pair<QByteArray, QByteArray>>& arquivos);

// The schema files, with the generated facets taken out, of the set
// generated from exactly the files now in the root's folder; empty when no
// set was generated from them (another root, or a file differs).
struct TSemPadroes {
    const TConjuntoGerado* Conjunto = nullptr;
    std::vector<std::pair<QByteArray, QByteArray>> Arquivos; // name -> stripped bytes
};
TSemPadroes SemPadroesDaPasta(const QString& arquivoRaiz);

// One walk of the document: every element and attribute placed by the path
// table, every generated check accepting its value, and the uniqueness
// constraints taken out of the schema holding.
bool Conferir(const TConjuntoGerado& conjunto, _xmlDoc* doc);

} // namespace Kestro::PDV::Fiscal::Facetas
