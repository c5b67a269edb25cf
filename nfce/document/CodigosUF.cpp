/*
 * Translates between state abbreviations and numeric codes by scanning one constant table, from
 * which the list of abbreviations is also built, so all three functions stay in step.
 */
#include "nfce/document/CodigosUF.h"

#include <array>

namespace Kestro::PDV::Fiscal::NFe {

namespace {
struct TUF {
    const char* Sigla;
    int Codigo;
};
// Kept in order of abbreviation, because SiglasUF copies this order and promises it to be
// alphabetical.
constexpr std::array<TUF, 27> kUFs{{
    {"AC", 12}, {"AL", 27}, {"AM", 13}, {"AP", 16}, {"BA", 29}, {"CE", 23}, {"DF", 53}, {"ES", 32}, {"GO", 52},
    {"MA", 21}, {"MG", 31}, {"MS", 50}, {"MT", 51}, {"PA", 15}, {"PB", 25}, {"PE", 26}, {"PI", 22}, {"PR", 41},
    {"RJ", 33}, {"RN", 24}, {"RO", 11}, {"RR", 14}, {"RS", 43}, {"SC", 42}, {"SE", 28}, {"SP", 35}, {"TO", 17},
}};
} // namespace

int UFtoCUF(const QString& uf) {
    const QString s = uf.trimmed().toUpper();
    for (const auto& u : kUFs)
        if (s == QLatin1String(u.Sigla))
            return u.Codigo;
    return 0;
}

QString CUFtoUF(int cUF) {
    for (const auto& u : kUFs)
        if (u.Codigo == cUF)
            return QString::fromLatin1(u.Sigla);
    return {};
}

const QStringList& SiglasUF() {
    // Built once on first use, with initialisation the language makes thread-safe; the returned
    // reference stays valid between calls.
    static const QStringList siglas = [] {
        QStringList l;
        for (const auto& u : kUFs)
            l << QString::fromLatin1(u.Sigla);
        return l;
    }();
    return siglas;
}

} // namespace Kestro::PDV::Fiscal::NFe
