#pragma once
// Compact JSON as the stored documents and command signatures demand it:
// keys in the order written, no blanks, and pure ASCII output (every
// character below 32 other than \b \t \n \f \r, and every one from 128 up,
// written as \uXXXX with upper-case hex of its UTF-16 unit; "/" unescaped).
// The reader keeps numbers as their text, so nothing passes through double.
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Vendas {

// The quoted, escaped form of a text.
[[nodiscard]] QString TextoJson(QStringView texto);

// Writes into a QString, or, as TEscritorJsonBytes, straight into the ASCII
// bytes that are stored (one byte per character of the same text).
template <typename TSaida>
class TEscritorJsonEm {
public:
    void IniciarObjeto();
    void FimObjeto();
    void IniciarLista();
    void FimLista();
    // Key of the next member of the open object.
    void Chave(QStringView nome);
    void Texto(QStringView valor);
    void Numero(int64_t valor);
    void Logico(bool valor);
    void Nulo();
    // A value already written as JSON text (a nested document).
    void Bruto(const TSaida& json);
    // Key and value of a member of the open object in one call.
    void Membro(QStringView nome, QStringView texto) {
        Chave(nome);
        Texto(texto);
    }
    void Membro(QStringView nome, int64_t numero) {
        Chave(nome);
        Numero(numero);
    }

    [[nodiscard]] const TSaida& Resultado() const { return FTexto; }
    // Room for a text of about this many characters.
    void Reservar(qsizetype tamanho) { FTexto.reserve(tamanho); }

private:
    void AntesDoValor();
    TSaida FTexto;
    QList<bool> FPrimeiro;  // one per open container: nothing written in it yet
    bool FAposChave = false;
};

extern template class TEscritorJsonEm<QString>;
extern template class TEscritorJsonEm<QByteArray>;
using TEscritorJson = TEscritorJsonEm<QString>;
using TEscritorJsonBytes = TEscritorJsonEm<QByteArray>;

// A parsed JSON value. Objects keep their members in document order.
class TValorJson {
public:
    enum class TTipo { Nulo, Logico, Numero, Texto, Lista, Objeto };

    [[nodiscard]] TTipo Tipo() const { return FTipo; }
    [[nodiscard]] bool EhObjeto() const { return FTipo == TTipo::Objeto; }
    [[nodiscard]] bool EhLista() const { return FTipo == TTipo::Lista; }
    [[nodiscard]] bool EhTexto() const { return FTipo == TTipo::Texto; }
    [[nodiscard]] bool EhNumero() const { return FTipo == TTipo::Numero; }
    [[nodiscard]] bool EhLogico() const { return FTipo == TTipo::Logico; }

    // Text of a string, or the literal text of a number.
    [[nodiscard]] const QString& Texto() const { return FTexto; }
    [[nodiscard]] bool Logico() const { return FLogico; }
    [[nodiscard]] const std::vector<TValorJson>& Elementos() const { return FElementos; }
    [[nodiscard]] const std::vector<std::pair<QString, TValorJson>>& Membros() const { return FMembros; }
    // The first member with the name, or null when absent (objects only).
    [[nodiscard]] const TValorJson* Membro(QStringView nome) const;
    // An integer number without fraction or exponent, within int64.
    [[nodiscard]] bool Inteiro(int64_t& valor) const;

    // Writes the value back in the compact form.
    void Escrever(TEscritorJson& escritor) const;

    // Parses a whole document; raises EConvertError on malformed text.
    static TValorJson Ler(const QString& json);

private:
    friend class TLeitorJson;
    TTipo FTipo = TTipo::Nulo;
    QString FTexto;
    bool FLogico = false;
    std::vector<TValorJson> FElementos;
    std::vector<std::pair<QString, TValorJson>> FMembros;
};

} // namespace Kestro::PDV::Vendas
