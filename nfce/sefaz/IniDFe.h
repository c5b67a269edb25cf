#pragma once
// The INI store the component settings are written to and read from
// (GravarIni/LerIni). Section and key names are compared without regard to
// letter case. Integers are decimal text; Booleans are written "1"/"0" and
// read as integers (non-zero is true), as the settings files always had them.
// Used by one thread at a time.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace Kestro::PDV::Fiscal {

class TIniDFe {
public:
    virtual ~TIniDFe() = default;

    virtual QString ReadString(const QString& secao, const QString& chave, const QString& padrao) const = 0;
    // Throws EKacDFeException for a value holding a line break (it would
    // break the line structure of the file).
    virtual void WriteString(const QString& secao, const QString& chave, const QString& valor) = 0;
    virtual bool ValueExists(const QString& secao, const QString& chave) const = 0;
    virtual void DeleteKey(const QString& secao, const QString& chave) = 0;

    // The default when the key is missing or not a decimal integer.
    int ReadInteger(const QString& secao, const QString& chave, int padrao) const;
    void WriteInteger(const QString& secao, const QString& chave, int valor);
    bool ReadBool(const QString& secao, const QString& chave, bool padrao) const;
    void WriteBool(const QString& secao, const QString& chave, bool valor);
};

// An INI text held in memory, written to disk as a whole (temporary file,
// flushed, renamed), so a failed save leaves the old file as it was. The
// first occurrence of a section or key wins; lines it does not understand
// (comments, blank lines) are kept.
class TMemIniDFe final : public TIniDFe {
public:
    TMemIniDFe() = default;
    // Reads the file when it exists (UTF-8); a missing file is an empty INI.
    // Throws EKacDFeException when it exists but cannot be read.
    explicit TMemIniDFe(const QString& arquivo);

    void DeTexto(const QString& texto);
    QString Texto() const;
    // Throws Kestro::EArquivo when the file cannot be written.
    void Gravar(const QString& arquivo) const;

    QString ReadString(const QString& secao, const QString& chave, const QString& padrao) const override;
    void WriteString(const QString& secao, const QString& chave, const QString& valor) override;
    bool ValueExists(const QString& secao, const QString& chave) const override;
    void DeleteKey(const QString& secao, const QString& chave) override;

    bool SectionExists(const QString& secao) const;
    QStringList Keys(const QString& secao) const;

private:
    struct TLinha {
        QString Texto;      // as read or as written
        QString Secao;      // section header: its name; otherwise empty
        QString Chave;      // key line: its key; otherwise empty
        QString Valor;
    };
    // Index of the header of the first occurrence of a section, or -1.
    int Cabecalho(const QString& secao) const;
    // Index of the key line in the first occurrence of the section, or -1.
    int Linha(const QString& secao, const QString& chave) const;

    std::vector<TLinha> FLinhas;
};

} // namespace Kestro::PDV::Fiscal
