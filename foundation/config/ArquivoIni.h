#pragma once
// In-memory INI text with the behaviour of the platform's private-profile
// files: case-insensitive sections and keys, the first occurrence wins, values
// trimmed (one pair of surrounding quotes removed), and every line the program
// does not understand (comments, blank lines, text before the first section)
// kept as it was. Bytes are Windows-1252, or UTF-8 when the file starts with a
// byte-order mark; the line ending of the file is kept. A bare CR or a NUL in
// a hand-edited line ends that line too (and is written back as it was), so
// nothing hides behind one. Lookups go through an index: reading every key of
// a large file is linear.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "foundation/config/IniTipado.h"

namespace Kestro::PDV::Configuracao {

class TArquivoIni final : public TIniTipado {
public:
    // Beyond these a text is refused (EArgumentException): no settings file
    // comes near them.
    static constexpr qsizetype TamanhoMaximoArquivo = 4 * 1024 * 1024; // bytes
    static constexpr qsizetype TamanhoMaximoValor = 64 * 1024;          // characters

    TArquivoIni() = default;
    // EArgumentException above TamanhoMaximoArquivo bytes, or with a value
    // above TamanhoMaximoValor characters (its section and key named).
    static TArquivoIni DeBytes(const QByteArray& bytes);
    QByteArray ParaBytes() const;

    QString ReadString(const QString& secao, const QString& chave, const QString& padrao) const override;
    // Refuses (EArgumentException) names or values that would break the line
    // structure or pass TamanhoMaximoValor, and (EEncodingError) text the
    // file's encoding cannot carry.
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
        QString Fim;    // a bare CR or NUL that ended the line; empty: the file's line ending
    };
    // The first occurrence of a section: its lines [Inicio, Fim) and the line
    // of the first occurrence of each key (names case-folded).
    struct TIndiceSecao {
        size_t Inicio = 0, Fim = 0;
        QHash<QString, size_t> Chaves;
    };

    // Index range [inicio, fim) of the lines of the first occurrence of a section.
    bool Faixa(const QString& secao, size_t& inicio, size_t& fim) const;
    const TLinha* Localizar(const QString& secao, const QString& chave) const;
    template <typename F> void ParaCadaPar(F&& f);
    const QHash<QString, TIndiceSecao>& Indice() const;
    void Alterado() { FIndexado = false; }

    std::vector<TLinha> FLinhas;
    mutable QHash<QString, TIndiceSecao> FIndice;
    mutable bool FIndexado = false;
    QString FQuebra = QStringLiteral("\n");
    bool FUtf8 = false;
};

} // namespace Kestro::PDV::Configuracao
