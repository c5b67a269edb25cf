#pragma once
// TKacTXTClass: the base of every fiscal text-file writer (the fixed-width PAF
// register blocks and the pipe-delimited LFD). It keeps the lines of one file
// in memory, turns typed values into fields and flushes the lines to the file
// in batches, in Windows-1252. It validates nothing by itself: writers call
// Check, which reports through OnError.
//
// Fields and lines never carry a control character: each becomes a blank.
//
// Two things differ from a plain port of the field rules, because a fiscal
// file must not carry a wrong amount or a short line: a number longer than
// its width raises EKacTXTClassErro instead of keeping its left digits, and
// in a fixed-width file (no Delimitador) an empty date fills its width with
// blanks.
//
// Thread: one writer serves one thread at a time. Blocks on the file system.
#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

#include "foundation/core/Currency.h"
#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Fiscal {

KESTRO_DECLARAR_EXCECAO(EKacTXTClassErro, Exception);

using TErrorEvent = std::function<void(const QString& msnError)>;

class TKacTXTClass {
public:
    TKacTXTClass() = default;
    virtual ~TKacTXTClass() = default;
    TKacTXTClass(const TKacTXTClass&) = delete;
    TKacTXTClass& operator=(const TKacTXTClass&) = delete;

    // File that WriteBuffer creates or appends to.
    QString NomeArquivo;
    // Text in front of every field and, by Add, at the end of the line.
    QString Delimitador;
    bool TrimString = false;
    // Default mask of the numeric LFill (empty or "#": implied decimals).
    QString CurMascara;
    // The text LFill drops Delimitador from its values.
    bool ReplaceDelimitador = false;
    TErrorEvent OnError;

    // Lines kept before an automatic flush (0: none); negatives become 0.
    [[nodiscard]] int LinhasBuffer() const { return FLinhasBuffer; }
    void SetLinhasBuffer(int linhas) { FLinhasBuffer = linhas < 0 ? 0 : linhas; }
    QStringList& Conteudo() { return FConteudo; }
    [[nodiscard]] const QStringList& Conteudo() const { return FConteudo; }

    // Adds a line (trimmed with TrimString; Delimitador appended when asked)
    // and returns its index before any automatic flush; an empty line is not
    // added (-1).
    int Add(const QString& linha, bool addDelimiter = true);
    // Appends the lines to NomeArquivo (created when missing), each followed
    // by CR LF, in Windows-1252 (characters it lacks become "?"). With
    // LinhasBuffer > 0 the lines are then cleared. EKacTXTClassErro
    // "\"NomeArquivo\" não especificado"; file errors as EKacTXTClassErro
    // with the system's reason (lines not flushed stay).
    void WriteBuffer();
    void SaveToFile() { WriteBuffer(); }
    // Replaces the lines with those of NomeArquivo ("\"Nome do Arquivo\" não especificado").
    void LoadFromFile();
    // Clears the lines and deletes NomeArquivo when it exists.
    void Reset();

    // Reports `msg` (with each "%s" or "%d" replaced by the next argument)
    // through OnError when the condition is false; nothing without a handler.
    void Check(bool condicao, const QString& msg) const;
    void Check(bool condicao, const QString& msg, const QStringList& argumentos) const;

    // --- fields (each begins with Delimitador) ---
    // Left-aligned, cut to `size` or padded on the right; with "?" every blank
    // of the result becomes "?".
    [[nodiscard]] QString RFill(const QString& value, int size = 0, QChar caracter = u' ') const;
    // Right-aligned text, cut to its first `size` characters or padded on the
    // left; Delimitador alone for an empty value with `nulo`.
    [[nodiscard]] QString LFill(const QString& value, int size = 0, bool nulo = false, QChar caracter = u'0') const;
    // A number with `decimal` implied decimals (rounded half away from zero,
    // the minus sign after the fill), or formatted by the mask (Mascara, else
    // CurMascara, when not empty nor "#"; "," decimals, "." thousands).
    // Delimitador alone for zero with `nulo`. Raises EKacTXTClassErro when the
    // digits do not fit in `size`.
    [[nodiscard]] QString LFill(Currency value, int size, int decimal = 2, bool nulo = false, QChar caracter = u'0',
                                const QString& mascara = {}) const;
    // An integer right-aligned; raises when it does not fit in `size`.
    [[nodiscard]] QString LFill(qint64 value, int size, bool nulo = false, QChar caracter = u'0') const;
    [[nodiscard]] QString LFill(int value, int size, bool nulo = false, QChar caracter = u'0') const {
        return LFill(qint64(value), size, nulo, caracter);
    }
    // A date by a mask of yyyy, yy, mm, dd, hh, nn (minutes), ss, zzz ("mm"
    // right after "hh" is minutes too). A null date is Delimitador alone in a
    // delimited file and blanks of the mask's width in a fixed-width one.
    [[nodiscard]] QString LFill(const QDateTime& value, const QString& mask = QStringLiteral("ddmmyyyy"),
                                bool nulo = true) const;
    [[nodiscard]] QString LFill(const QDate& value, const QString& mask = QStringLiteral("ddmmyyyy"),
                                bool nulo = true) const;
    // The number with a decimal comma, unpadded ("12,50"); Delimitador alone
    // for zero with `nulo`.
    [[nodiscard]] QString DFill(Currency value, int decimal = 2, bool nulo = false) const;
    // As DFill and the numeric LFill for a variant: null or invalid gives
    // Delimitador alone; a value that is not numeric raises EKacTXTClassErro
    // "Parâmetro \"Value\" não possui um valor numérico.".
    [[nodiscard]] QString VDFill(const QVariant& value, int decimal = 2) const;
    [[nodiscard]] QString VLFill(const QVariant& value, int size, int decimal = 2, QChar caracter = u'0',
                                 const QString& mascara = {}) const;

private:
    QString Preencher(const QString& valor, int size, QChar caracter) const;

    int FLinhasBuffer = 0;
    QStringList FConteudo;
};

// The text with every control character (CR, LF, TAB...) as a blank: a stored
// text must not split a line nor move a field. Lengths stay.
[[nodiscard]] QString SemCaracteresControle(const QString& valor);
// The text with `decimal` decimals after a comma, rounded half away from zero.
[[nodiscard]] QString FormatarDecimal(Currency valor, int decimal);
// FormatFloat-like mask ("#,##0.00", "#0.00", "0.##"): "," decimals, "." thousands.
[[nodiscard]] QString FormatarMascara(Currency valor, const QString& mascara);

// Document checks of the writers (true when valid).
[[nodiscard]] bool UFValida(const QString& uf);
// Eight digits (a hyphen allowed) inside the postal ranges of the state.
[[nodiscard]] bool CEPValido(const QString& cep, const QString& uf);
// True when empty; otherwise the check digits.
[[nodiscard]] bool CNPJValido(const QString& cnpj);
[[nodiscard]] bool CPFValido(const QString& cpf);
// The state registration for the state (empty is not valid).
[[nodiscard]] bool IEValida(const QString& ie, const QString& uf);
[[nodiscard]] inline int EscolherInteiro(bool condicao, int seVerdadeiro, int seFalso) {
    return condicao ? seVerdadeiro : seFalso;
}
[[nodiscard]] inline qint64 EscolherInt64(bool condicao, qint64 seVerdadeiro, qint64 seFalso) {
    return condicao ? seVerdadeiro : seFalso;
}

} // namespace Kestro::PDV::Fiscal
