#pragma once
// The fields of the web service's JSON models, described once per model: the
// property name (its lower case is the JSON key; compared without regard to
// case it names the table column the upload fills), the value type, the
// published description and how to read and set the value. The JSON reader,
// the JSON writer, the upload's binding and the published service description
// all work from these tables, so a field is declared in one place.
//
// JSON reading: keys are matched exactly (lower case); an absent key or a null
// leaves the field as the model's constructor set it; keys the model lacks are
// ignored. A value that cannot be taken as the field's type raises
// EJsonModelo naming the key. Any thread; nothing is shared.
#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <variant>
#include <vector>

#include "foundation/core/Currency.h"
#include "foundation/core/Excecao.h"

namespace Kestro::PDV::IntegracaoWS {

// A body or value the models cannot read (message in the JSON reader's words).
KESTRO_DECLARAR_EXCECAO(EJsonModelo, Exception);

enum class TTipoCampo { Inteiro, Numero, Texto, Data, DataHora, Logico };

// Numbers are fixed-point (four decimals): money, quantities and rates alike.
using TValorCampo = std::variant<int32_t, Currency, QString, QDate, QDateTime, bool>;

// The zero date-time of the models (30 December 1899), what a date field
// holds until it is set and what the upload stores for it.
[[nodiscard]] QDate DataZero();
[[nodiscard]] QDateTime DataHoraZero();

// Only the characters 0 to 9 of the text.
[[nodiscard]] QString SomenteDigitos(const QString& texto);

// Each control character (below 32, CR and LF included, 127 to 159) and each
// line or paragraph separator becomes a blank: a text field is one line in
// the tables, the receipts, the NFC-e's XML and the fiscal files.
[[nodiscard]] QString SemCaracteresControle(const QString& texto);
// Every text of the JSON value (members and array elements, at any depth) so blanked.
[[nodiscard]] QJsonValue SemCaracteresControle(const QJsonValue& valor);

template <class T>
struct TCampo {
    QString Nome;
    TTipoCampo Tipo = TTipoCampo::Texto;
    // Published description; a described field is marked required there.
    QString Descricao;
    bool Json = true;    // false: neither read from nor written to JSON
    bool Leitura = true; // false: written to JSON only (computed)
    std::function<TValorCampo(const T&)> Obter;
    std::function<void(T&, const TValorCampo&)> Definir;
    // The table column when it is not the field's name.
    QString Coluna;

    [[nodiscard]] QString Chave() const { return Nome.toLower(); }
    [[nodiscard]] const QString& ColunaTabela() const { return Coluna.isEmpty() ? Nome : Coluna; }
};

template <class M>
constexpr TTipoCampo TipoDoMembro() {
    if constexpr (std::is_same_v<M, int32_t>)
        return TTipoCampo::Inteiro;
    else if constexpr (std::is_same_v<M, Currency>)
        return TTipoCampo::Numero;
    else if constexpr (std::is_same_v<M, QString>)
        return TTipoCampo::Texto;
    else if constexpr (std::is_same_v<M, QDate>)
        return TTipoCampo::Data;
    else if constexpr (std::is_same_v<M, QDateTime>)
        return TTipoCampo::DataHora;
    else {
        static_assert(std::is_same_v<M, bool>, "tipo de campo sem correspondente JSON");
        return TTipoCampo::Logico;
    }
}

// A field over a data member of T or of a base of T.
template <class T, class B, class M>
TCampo<T> Campo(const char* nome, M B::*membro, const char* descricao = nullptr) {
    static_assert(std::is_base_of_v<B, T>);
    TCampo<T> c;
    c.Nome = QString::fromLatin1(nome);
    c.Tipo = TipoDoMembro<M>();
    c.Descricao = descricao ? QString::fromUtf8(descricao) : QString();
    c.Obter = [membro](const T& o) { return TValorCampo(o.*membro); };
    c.Definir = [membro](T& o, const TValorCampo& v) { o.*membro = std::get<M>(v); };
    return c;
}

// A text kept as received whose reading (JSON and upload) gives its digits.
template <class T, class B>
TCampo<T> CampoDigitos(const char* nome, QString B::*membro, const char* descricao = nullptr) {
    TCampo<T> c = Campo<T>(nome, membro, descricao);
    c.Obter = [membro](const T& o) { return TValorCampo(SomenteDigitos(o.*membro)); };
    return c;
}

// A value computed from the model: written to JSON, never read from it.
template <class T, class F>
TCampo<T> CampoCalculado(const char* nome, TTipoCampo tipo, F obter, bool json = true) {
    TCampo<T> c;
    c.Nome = QString::fromLatin1(nome);
    c.Tipo = tipo;
    c.Json = json;
    c.Leitura = false;
    c.Obter = [obter](const T& o) { return TValorCampo(obter(o)); };
    return c;
}

template <class T>
TCampo<T> NaColuna(TCampo<T> campo, const char* coluna) {
    campo.Coluna = QString::fromLatin1(coluna);
    return campo;
}

// Reads one JSON value as the field's type; `chave` names it in the message.
[[nodiscard]] TValorCampo ValorDeJson(const QJsonValue& valor, TTipoCampo tipo, const QString& chave);
[[nodiscard]] QJsonValue ValorParaJson(const TValorCampo& valor);
// ISO 8601 texts of the models: "yyyy-MM-dd" and "yyyy-MM-ddTHH:mm:ss.zzz" with the offset.
[[nodiscard]] QString TextoData(const QDate& data);
[[nodiscard]] QString TextoDataHora(const QDateTime& momento);

template <class T>
void LerCampos(T& modelo, const QJsonObject& json, const std::vector<TCampo<T>>& campos) {
    for (const TCampo<T>& c : campos) {
        if (!c.Json || !c.Leitura) continue;
        const auto i = json.constFind(c.Chave());
        if (i == json.constEnd() || i->isNull() || i->isUndefined()) continue;
        c.Definir(modelo, ValorDeJson(*i, c.Tipo, c.Chave()));
    }
}

template <class T>
void EscreverCampos(const T& modelo, QJsonObject& json, const std::vector<TCampo<T>>& campos) {
    for (const TCampo<T>& c : campos)
        if (c.Json) json.insert(c.Chave(), ValorParaJson(c.Obter(modelo)));
}

// The JSON value as an object (EJsonModelo "Valor de "<chave>" deve ser um objeto JSON").
[[nodiscard]] QJsonObject ObjetoJson(const QJsonValue& valor, const QString& chave);
// The JSON value as an array; absent or null gives an empty array.
[[nodiscard]] QJsonArray ListaJson(const QJsonValue& valor, const QString& chave);

// Elements of a list key, each read by `ler` from its object.
template <class E, class F>
std::vector<E> LerLista(const QJsonObject& json, const char* chave, F ler) {
    const QString k = QString::fromLatin1(chave);
    std::vector<E> itens;
    for (const QJsonValue& v : ListaJson(json.value(k), k))
        itens.push_back(ler(ObjetoJson(v, k)));
    return itens;
}

template <class E>
QJsonArray EscreverLista(const std::vector<E>& itens) {
    QJsonArray a;
    for (const E& e : itens)
        a.append(e.ParaJson());
    return a;
}

} // namespace Kestro::PDV::IntegracaoWS
