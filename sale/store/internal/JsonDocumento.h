#pragma once
// Reading the evidence documents (payment recovery data, refund proofs) the
// cancellation checks compare: absent or mistyped members read as empty / 0,
// so a check on them simply fails.
#include <QString>
#include <initializer_list>
#include <optional>

#include "sale/JsonCompacto.h"

namespace Kestro::PDV::Vendas::Interno {

// The document when it is a JSON object; nothing otherwise.
std::optional<TValorJson> LerObjetoJson(const QString& texto);
// A string member, or a number member's literal text; empty otherwise.
QString TextoMembro(const TValorJson& objeto, QStringView nome);
// An integer member; 0 otherwise.
int64_t InteiroMembro(const TValorJson& objeto, QStringView nome);
// A member holding an object, either directly or as JSON text.
std::optional<TValorJson> ObjetoEmbutido(const TValorJson& objeto, QStringView nome);
// The object written compactly without the named members.
QString EscreverSem(const TValorJson& objeto, std::initializer_list<QStringView> excluir);

} // namespace Kestro::PDV::Vendas::Interno
