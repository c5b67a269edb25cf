/*
 * Packs a provider failure and the request text behind it into one JSON record, and takes such
 * records apart again. LerFalha is the single recogniser: testing, extracting and registering go
 * through it, so they agree on what counts as a record. Text it rejects is handled as a plain
 * request, not as an error.
 */
#include "payments/FalhaPagamento.h"

#include "foundation/core/Excecao.h"
#include "payments/internal/JsonPagamento.h"

namespace Kestro::PDV::Pagamentos {

namespace {

constexpr qsizetype LimiteErro = 2000;

struct TFalhaLida {
    QString Pedido;
    QString Resposta;
};

std::optional<TFalhaLida> LerFalha(const QString& texto) {
    const std::optional<Interno::TValorJson> o = Interno::LerObjeto(texto);
    if (!o) return std::nullopt;
    const auto* versao = o->Membro(u"versao_falha_pagamento");
    const auto* pedido = o->Membro(u"pedido_original");
    const auto* resposta = o->Membro(u"resposta_original");
    const auto* erro = o->Membro(u"erro");
    if (!versao || !versao->EhNumero() || versao->Texto() != u"1" || !pedido || !pedido->EhTexto() || !resposta ||
        !resposta->EhTexto() || !erro || !erro->EhTexto())
        return std::nullopt;
    return TFalhaLida{pedido->Texto(), resposta->Texto()};
}

// At most LimiteErro UTF-16 units, never half of a surrogate pair.
QString CortarErro(const QString& erro) {
    if (erro.size() <= LimiteErro) return erro;
    qsizetype n = LimiteErro;
    // With a high surrogate at index 1999, its low half would sit at index 2000, outside the cut,
    // so the text ends after 1999 units.
    if (erro.at(n - 1).isHighSurrogate()) --n;
    return erro.left(n);
}

} // namespace

bool EhFalhaPagamento(const QString& Texto) { return LerFalha(Texto).has_value(); }

QString ExtrairPedidoOriginal(const QString& Texto) {
    const std::optional<TFalhaLida> falha = LerFalha(Texto);
    return falha ? falha->Pedido : Texto;
}

QString RegistrarFalhaPagamento(const QString& Pedido, const QString& Resposta, const QString& Erro) {
    QString pedido = Pedido;
    QString resposta = Resposta;
    // A second failure E2 with an empty answer, over a record holding request R, answer A and
    // error E1, yields R, A and E2. A non-empty new answer replaces A.
    if (const std::optional<TFalhaLida> anterior = LerFalha(Pedido)) {
        pedido = anterior->Pedido;
        if (resposta.isEmpty()) resposta = anterior->Resposta;
    }
    Vendas::TEscritorJson e;
    e.IniciarObjeto();
    Interno::Escrever(e, u"versao_falha_pagamento", 1);
    Interno::Escrever(e, u"pedido_original", pedido);
    Interno::Escrever(e, u"resposta_original", resposta);
    Interno::Escrever(e, u"erro", CortarErro(Erro));
    e.FimObjeto();
    return e.Resultado();
}

QString TextoFalhaExcecao(const std::exception& e) {
    return NomeClasseExcecao(e) + QStringLiteral(": ") + MensagemExcecao(e);
}

} // namespace Kestro::PDV::Pagamentos
