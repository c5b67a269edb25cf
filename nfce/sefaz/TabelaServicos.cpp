/*
 * Parses INI lines into sections and answers look-ups on them. Carregar replaces the whole
 * content; the other methods just read it and report a missing section or key as an empty result.
 * Section names are upper-cased on loading and on look-up, so both sides must keep the same
 * trimming and casing, while keys keep their spelling and are compared without case.
 */
#include "nfce/sefaz/TabelaServicos.h"

namespace Kestro::PDV::Fiscal {

void TTabelaServicos::Carregar(const QStringList& linhas) {
    FSecoes.clear();
    TSecao* atual = nullptr;
    for (const QString& bruta : linhas) {
        const QString l = bruta.trimmed();
        if (l.isEmpty() || l.startsWith(u';') || l.startsWith(u'#')) continue;
        if (l.startsWith(u'[') && l.endsWith(u']')) {
            // The pointer stays good while more sections are added, because std::map does not move
            // its elements.
            atual = &FSecoes[l.mid(1, l.size() - 2).trimmed().toUpper()];
            continue;
        }
        const int igual = l.indexOf(u'=');
        // Drops lines before the first section, without "=" or with nothing before it. The first
        // "=" splits, so "Url=x?a=b" keeps "x?a=b" as its value.
        if (!atual || igual <= 0) continue;
        atual->Valores.emplace_back(l.left(igual).trimmed(), l.mid(igual + 1).trimmed());
    }
}

bool TTabelaServicos::SecaoExiste(const QString& secao) const { return FSecoes.count(secao.trimmed().toUpper()) > 0; }

QString TTabelaServicos::Ler(const QString& secao, const QString& chave) const {
    auto it = FSecoes.find(secao.trimmed().toUpper());
    if (it == FSecoes.end()) return {};
    for (const auto& [k, v] : it->second.Valores)
        if (k.compare(chave, Qt::CaseInsensitive) == 0) return v;
    return {};
}

QStringList TTabelaServicos::Chaves(const QString& secao) const {
    QStringList r;
    auto it = FSecoes.find(secao.trimmed().toUpper());
    if (it != FSecoes.end())
        for (const auto& kv : it->second.Valores) r << kv.first;
    return r;
}

} // namespace Kestro::PDV::Fiscal
