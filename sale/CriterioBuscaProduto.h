#pragma once
// The line the operator types or scans at the checkout: quantity and code,
// the key filter of the entry field, the scale-label test, the description
// search terms and the classification of the products a code matches. Pure
// functions; `formato` is the screen's number format (its decimal sign).
#include <QList>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <functional>

#include "foundation/core/Currency.h"

namespace Kestro::PDV::Vendas {

using Kestro::Currency;

struct TDecomposicaoQuantidade {
    QString Codigo;
    Currency Quantidade = Currency::FromInt(1);
};

struct TCandidatoCodigoProduto {
    QString ID;          // product ID as text
    bool PorEAN = false;  // found through an EAN
};

struct TProdutoSugestaoDigitacao {
    int32_t IDProduto = 0;
    QString Descricao;
    Currency ValorUnitario;
    bool operator==(const TProdutoSugestaoDigitacao&) const = default;
};

// Prefix of a product search that asks for an exact code match.
inline constexpr char16_t PrefixoCodigoExato[] = u"~CODIGO_EXATO~";

// Trimmed; without "*" the whole line is the code and the quantity 1; with
// "*" the code is what follows the first one (not trimmed again) and the
// quantity what precedes it in the format (1 when it does not convert; more
// than four decimals round half to even, as the sale keeps four).
[[nodiscard]] TDecomposicaoQuantidade DecomporQuantidade(const QString& linha, const QLocale& formato);
// A number in the format: optional sign, digits, at most one decimal sign.
[[nodiscard]] bool LerQuantidadeDigitada(const QString& texto, const QLocale& formato, Currency& quantidade);
// True when a character is outside 0-9 (false for an empty text).
[[nodiscard]] bool ContemNaoDigito(const QString& texto);
// The value of an all-digit text that fits 32 bits; -1 otherwise.
[[nodiscard]] int32_t NumeroSeInteiro(const QString& texto);
// The code part of a line: after the first "*", or all of it.
[[nodiscard]] QString ParteCodigo(const QString& linha);

// Key filter of the entry field. False (key left alone) for + , - . / when
// the code part holds a character other than a digit or the decimal sign (a
// description may contain them).
// Otherwise a second "*" is swallowed (set to QChar(0)) and "." or "," becomes
// the decimal sign, or is swallowed when the line has one; true.
bool FiltrarTeclaDigitacao(const QString& linha, const QLocale& formato, QChar& tecla);

// A 13-character line without "*" or "," starting with the scale prefix that
// is not a registered code. The registration test runs last (it queries).
[[nodiscard]] bool EtiquetaBalancaDigitada(const QString& linha,
                                           const std::function<bool(const QString&)>& codigoCadastrado,
                                           const std::function<QString()>& prefixoBalanca);

// The trimmed code part when it has 3 or more characters and a non-digit;
// empty otherwise (barcodes and short texts never search).
[[nodiscard]] QString TermoBuscaDescricao(const QString& linha, const QLocale& formato);
// Empty while a result is consulted or the search is off.
[[nodiscard]] QString TermoBuscaDescricaoAtivo(const QString& linha, const QLocale& formato, bool buscaAtiva,
                                               bool consultando);
// 0 search off; 1 the result is current (equal ignoring case); 2 stale (another non-empty term).
[[nodiscard]] int SituacaoResultadoBusca(const QString& termoResultado, const QString& termoAtual, bool ativa);
// Selection after Up/Down: -1 for an empty list, no wrapping.
[[nodiscard]] int MoverSelecaoSugestao(int atual, int quantidade, bool paraBaixo);
// With `aplicar` and a valid index: the line up to and including its first
// "*" (nothing without one) followed by the chosen product's ID.
[[nodiscard]] QString LinhaComSugestao(const QString& linha, const QList<TProdutoSugestaoDigitacao>& sugestoes,
                                       int indice, bool aplicar);
// Trimmed, with PrefixoCodigoExato in front when exato and not empty.
[[nodiscard]] QString MarcarCodigoExato(const QString& codigo, bool exato);

// Rows (product ID, found by EAN) matching a code; `id` is NumeroSeInteiro of it.
using TConsultarCandidatosCodigo = std::function<QList<TCandidatoCodigoProduto>(const QString& codigo, int32_t id)>;
// Lets the operator pick one product for an ambiguous code; false when nothing was chosen.
using TEscolherProdutoCodigo = std::function<bool(const QString& codigo, QString& idEscolhido)>;

enum TResultadoCodigo : int { rcNaoEncontrado = 0, rcPorEAN = 1, rcPorID = 2, rcAmbiguo = 3 };

// Exactly one EAN product: rcPorEAN (whatever else matched); more than one EAN
// product or more than one other: rcAmbiguo; one other: rcPorID with its ID.
[[nodiscard]] int ClassificarCandidatos(const QList<TCandidatoCodigoProduto>& candidatos, int32_t& idProduto);
// ClassificarCandidatos over Consultar; an ambiguous code goes to Escolher:
// nothing chosen sets `cancelado` (result 0), an integer choice gives rcPorID.
[[nodiscard]] int ResolverCandidatosCodigo(const QString& codigo, const TConsultarCandidatosCodigo& consultar,
                                           const TEscolherProdutoCodigo& escolher, bool& cancelado,
                                           int32_t& idProduto);

} // namespace Kestro::PDV::Vendas
