#pragma once
// In-memory INI text with the behaviour of the platform's private-profile
// files: case-insensitive sections and keys, the first occurrence wins, values
// trimmed (one pair of surrounding quotes removed), and every line the program
// does not understand (comments, blank lines, text before the first section)
// kept as it was. Bytes are Windows-1252, or UTF-8 when the file starts with a
// byte-order mark; the line ending of the file is kept.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "foundation/config/IniTipado.h"

namespace Kestro::PDV::Configuracao {

class TArquivoIni final : public TIniTipado {
public:
    TArquivoIni() = default;
    static TArquivoIni DeBytes(const QByteArray& bytes);
    QByteArray ParaBytes() const;

    QString ReadString(const QString& secao, const QString& chave, const QString& padrao) const override;
    // Refuses (EArgumentException) names or values that would break the line
    // structure, and (EEncodingError) text the file's encoding cannot carry.
    void WriteString(const QString& secao, const QString& chave, const QString& valor) override;
    bool ValueExists(const QString& secao, const QString& chave) const override;

    bool SectionExists(const QString& secao) const;
    QStringList Sections() const;
    QStringList Keys(const QString& secao) const;

    // Each returns whether anything changed. Erase and rename act on every occurrence.
    bool EraseKey(const QString& secao, const QString& chave);
    bool EraseSection(const QString& secao);
    bool RenameSection(const QString& de, const QString& para);
    bool RenameKey(const QString& secao, const QString& de, const QString& para);
    // Removes every key line for which the predicate holds; returns how many.
    int RemoveKeysIf(const std::function<bool(const QString& secao, const QString& chave)>& predicado);

private:
    enum class TTipoLinha { Outra, Secao, Par };
    struct TLinha {
        TTipoLinha Tipo = TTipoLinha::Outra;
        QString Texto;  // as read, or as rebuilt after a change
        QString Nome;   // section name or key
        QString Valor;  // value as read (trimmed, unquoted)
    };

    // Index range [inicio, fim) of the lines of the first occurrence of a section.
    bool Faixa(const QString& secao, size_t& inicio, size_t& fim) const;
    const TLinha* Localizar(const QString& secao, const QString& chave) const;
    template <typename F> void ParaCadaPar(F&& f);

    std::vector<TLinha> FLinhas;
    QString FQuebra = QStringLiteral("\n");
    bool FUtf8 = false;
};

} // namespace Kestro::PDV::Configuracao
