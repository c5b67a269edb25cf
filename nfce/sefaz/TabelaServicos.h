#pragma once
// An INI text held in memory with section and key names compared without
// regard to letter case (the service table's convention).
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

namespace Kestro::PDV::Fiscal {

class TTabelaServicos {
public:
    // Lines beginning with ";" or "#" are comments. A section named again
    // goes on with the same section; of a key written twice, the first counts.
    void Carregar(const QStringList& linhas);
    void Clear() { FSecoes.clear(); }
    bool SecaoExiste(const QString& secao) const;
    QString Ler(const QString& secao, const QString& chave) const;
    // Key names of the section, as written.
    QStringList Chaves(const QString& secao) const;

private:
    struct TSecao {
        std::vector<std::pair<QString, QString>> Valores;
    };
    std::map<QString, TSecao> FSecoes; // by upper-case name
};

} // namespace Kestro::PDV::Fiscal
