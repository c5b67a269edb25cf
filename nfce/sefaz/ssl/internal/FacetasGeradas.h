#pragma once
// The tables gerar_facetas.py writes at build time from the shipped schemas:
// the facets it translated into automata (patterns, enumerations, length
// bounds), and per root schema the path table that says which of them apply
// to each element and attribute.
#include <cstdint>

namespace Kestro::PDV::Fiscal::Facetas {

// A DFA over the Latin-1 code points, with bounds on the count of code
// points; code points above U+00FF are refused. Each one checks one kind of
// facet of one restriction step.
struct TAutomato {
    const std::uint8_t* Classe = nullptr; // code point -> column
    const std::int16_t* Trans = nullptr;  // state * NClasses + column -> state, -1 dead
    const std::uint8_t* Aceita = nullptr; // per state
    int NClasses = 0;
    const char* const* Exemplos = nullptr;   // accepted values, for the tests
    const char* const* Padroes = nullptr;    // the step's patterns, any of which holds; empty if none
    const char* const* Enumeracao = nullptr; // the step's enumeration, when this is its check
    int MinComp = 0;                         // length bounds, in code points
    int MaxComp = -1;                        // -1: none
};

// Lists end at a null name.
struct TFilho {
    const char* Ns;
    const char* Nome;
    int Estado;
};
struct TAtributo {
    const char* Ns;
    const char* Nome;
    int Check;
};
struct TEstado {
    const TFilho* Filhos;
    const TAtributo* Atributos;
    int Texto;  // check of the element's own value
    bool Livre; // content not described: nothing under it can be placed
    // Attributes whose texts must differ among the child elements that carry
    // them (a uniqueness constraint); null when none.
    const char* const* Unicos;
};
// Byte range of a pattern element taken out of the file libxml2 parses.
struct TCorte {
    unsigned Inicio, Fim;
};
struct TArquivoGerado {
    const char* Nome = nullptr;
    const TCorte* Cortes = nullptr; // ends at {0, 0}
};
struct TConjuntoGerado {
    const char* Rotulo = nullptr; // ends the list when null
    const char* Raiz = nullptr;
    const char* Hash = nullptr; // SHA-256 of the files, as HashArquivos makes it
    const TArquivoGerado* Arquivos = nullptr;
    const TAutomato* Automatos = nullptr;
    int NAutomatos = 0;
    const std::uint16_t* const* Checks = nullptr; // automata that must all accept, ending at 0xFFFF
    const TEstado* Estados = nullptr;
    const TFilho* Raizes = nullptr;
    // Per check, one automaton accepting what all of its automata accept: the
    // walk runs that one.
    const TAutomato* Produtos = nullptr;
};

const TConjuntoGerado* Conjuntos();

} // namespace Kestro::PDV::Fiscal::Facetas
