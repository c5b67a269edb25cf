#pragma once
// The sale snapshot: the serialised TDadosVenda kept with every stored sale
// and read by the fiscal, payment, cash and cancellation code. The writer
// always writes version 2 (compact ASCII, keys in a fixed order); the reader
// takes versions 1 and 2. Reading errors raise Kestro::EConvertError, or
// EVenda from the link and grid checks; nothing partial is returned.
#include <QByteArray>
#include <QString>

#include "foundation/core/Excecao.h"
#include "sale/DadosVenda.h"

namespace Kestro::PDV::Vendas {

using Kestro::EConvertError;

[[nodiscard]] QString VendaParaJSON(const TDadosVenda& dados);
[[nodiscard]] TDadosVenda VendaDeJSON(const QString& texto);
// The same snapshot as the bytes stored: VendaParaJSON's text, which is
// ASCII, one byte per character.
[[nodiscard]] QByteArray VendaParaBytes(const TDadosVenda& dados);
// The same from the items' bytes a caller kept: itens[i] is
// ItemParaBytes(dados.Itens[i]), so an unchanged item is not written again.
// A list of another size raises EArgumentException.
[[nodiscard]] QByteArray ItemParaBytes(const TItemVenda& item);
[[nodiscard]] QByteArray VendaParaBytes(const TDadosVenda& dados, const QList<QByteArray>& itens);

// Intermediary identity document ("versao" 1); empty text for no identity.
[[nodiscard]] QString IntermediadorParaJSON(const TIdentidadeIntermediadorPagamento& identidade);
[[nodiscard]] TIdentidadeIntermediadorPagamento IntermediadorDeJSON(const QString& texto);

// Text names of the stored forms ("EDICAO", "APROVADO", "DINHEIRO", "NFCE", ...).
[[nodiscard]] QString NomeEstadoVenda(TEstadoVenda estado);
[[nodiscard]] QString NomeEstadoPagamento(TEstadoPagamento estado);
[[nodiscard]] QString NomeMeioPagamento(TMeioPagamentoVenda meio);
[[nodiscard]] QString NomeFinalidadeVenda(TFinalidadeVenda finalidade);
// Exact, case-sensitive; an unknown name raises EConvertError.
[[nodiscard]] TEstadoVenda EstadoVendaDeNome(const QString& nome);
[[nodiscard]] TEstadoPagamento EstadoPagamentoDeNome(const QString& nome);
[[nodiscard]] TMeioPagamentoVenda MeioPagamentoDeNome(const QString& nome);

} // namespace Kestro::PDV::Vendas
