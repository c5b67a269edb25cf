#pragma once
// Reading and writing the payment recovery records: required members with
// the reader's own error (EConvertError naming the key), money in the
// invariant form, due dates as day numbers from 30 December 1899.
#include <QDate>
#include <QString>
#include <optional>

#include "foundation/core/Currency.h"
#include "sale/JsonCompacto.h"

namespace Kestro::PDV::Pagamentos::Interno {

using Vendas::TValorJson;

// The parsed object, or nothing when the text is no JSON object.
[[nodiscard]] std::optional<TValorJson> LerObjeto(const QString& texto);

// Required members: absent or of another JSON type raises EConvertError
// "Registro de pagamento sem campo valido: <nome>".
[[nodiscard]] const TValorJson& Membro(const TValorJson& objeto, QStringView nome);
[[nodiscard]] QString Texto(const TValorJson& objeto, QStringView nome);
[[nodiscard]] int64_t Inteiro(const TValorJson& objeto, QStringView nome);
[[nodiscard]] int32_t Inteiro32(const TValorJson& objeto, QStringView nome);
[[nodiscard]] bool Logico(const TValorJson& objeto, QStringView nome);
// A string member holding money in the invariant form ("24.9").
[[nodiscard]] Currency Valor(const TValorJson& objeto, QStringView nome);
// Absent gives the default; present with another type raises as above.
[[nodiscard]] QString TextoOpcional(const TValorJson& objeto, QStringView nome);
[[nodiscard]] bool LogicoOpcional(const TValorJson& objeto, QStringView nome);

// "origem" is the text and "versao" the number 1 (false when absent or otherwise).
[[nodiscard]] bool OrigemVersao1(const TValorJson& objeto, QStringView origem);

// Whole days since 30 December 1899 (0 for an invalid date) and back.
[[nodiscard]] int64_t DiaSerial(const QDate& data);
[[nodiscard]] QDate DataDoDiaSerial(int64_t dia);

// Opens a record's object with "origem" and "versao" 1.
void IniciarRegistro(Vendas::TEscritorJson& e, const QString& origem);
// One member of the open object.
void Escrever(Vendas::TEscritorJson& e, QStringView nome, const QString& texto);
void Escrever(Vendas::TEscritorJson& e, QStringView nome, int64_t numero);
void EscreverLogico(Vendas::TEscritorJson& e, QStringView nome, bool valor);

// The value written again in the compact form.
[[nodiscard]] QString Compacto(const TValorJson& valor);

} // namespace Kestro::PDV::Pagamentos::Interno
