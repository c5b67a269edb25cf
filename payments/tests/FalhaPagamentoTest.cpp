// The payment-failure record: what counts as one, unwrapping, no nesting,
// the error cut.
#include <gtest/gtest.h>

#include "payments/FalhaPagamento.h"
#include "sale/JsonCompacto.h"

namespace Kestro::PDV::Pagamentos {
namespace {

TEST(FalhaPagamento, ReconheceSoORegistroVersao1ComTextos) {
    struct TCaso {
        const char* Texto;
        bool Falha;
    };
    // Key order is free and an empty answer is accepted, but the version must be the integer 1:
    // 1.0, "1" and 2 all fail. The three texts must be present as JSON strings, so an object as
    // the request or a missing answer makes the text an ordinary one.
    const TCaso casos[] = {
        {R"({"versao_falha_pagamento":1,"pedido_original":"a","resposta_original":"","erro":"e"})", true},
        {R"({"erro":"e","resposta_original":"r","pedido_original":"a","versao_falha_pagamento":1})", true},
        {R"({"versao_falha_pagamento":1.0,"pedido_original":"a","resposta_original":"","erro":"e"})", false},
        {R"({"versao_falha_pagamento":"1","pedido_original":"a","resposta_original":"","erro":"e"})", false},
        {R"({"versao_falha_pagamento":2,"pedido_original":"a","resposta_original":"","erro":"e"})", false},
        {R"({"versao_falha_pagamento":1,"pedido_original":{},"resposta_original":"","erro":"e"})", false},
        {R"({"versao_falha_pagamento":1,"pedido_original":"a","erro":"e"})", false},
        {R"([{"versao_falha_pagamento":1}])", false},
        {R"({"origem":"PAGAMENTO_MANUAL","versao":1})", false},
        {"nao e json", false},
        {"", false},
    };
    for (const TCaso& c : casos) {
        const QString texto = QString::fromUtf8(c.Texto);
        EXPECT_EQ(EhFalhaPagamento(texto), c.Falha) << c.Texto;
        // Text that is not a failure record comes back unchanged, even when it is empty or not
        // JSON, so a caller may pass either kind. A record yields its inner request, "a".
        EXPECT_EQ(ExtrairPedidoOriginal(texto), c.Falha ? QStringLiteral("a") : texto) << c.Texto;
    }
}

TEST(FalhaPagamento, NuncaAninhaEGuardaARespostaAnterior) {
    const QString pedido = QStringLiteral(R"({"origem":"POS_MANUAL","nsu":"çã"})");
    // The error holds a real line break, while the raw string expected below holds a backslash and
    // an n: the record must escape it.
    const QString primeira = RegistrarFalhaPagamento(pedido, QStringLiteral("resp"), QStringLiteral("E1: a\nb"));
    // Compact and pure ASCII, the request kept as text.
    EXPECT_EQ(primeira, QStringLiteral(R"({"versao_falha_pagamento":1,"pedido_original":)") +
                            Vendas::TextoJson(pedido) + QStringLiteral(R"(,"resposta_original":"resp","erro":"E1: a\nb"})"));
    EXPECT_EQ(ExtrairPedidoOriginal(primeira), pedido);

    // The input is already a record, so its inner request is taken out instead of being wrapped
    // again. With an empty new answer the earlier "resp" is kept; the error is replaced.
    const QString segunda = RegistrarFalhaPagamento(primeira, QString(), QStringLiteral("E2: c"));
    EXPECT_EQ(segunda, RegistrarFalhaPagamento(pedido, QStringLiteral("resp"), QStringLiteral("E2: c")));
    // A new answer that is not empty replaces the kept one.
    const QString terceira = RegistrarFalhaPagamento(segunda, QStringLiteral("nova"), QStringLiteral("E3"));
    EXPECT_EQ(terceira, RegistrarFalhaPagamento(pedido, QStringLiteral("nova"), QStringLiteral("E3")));
}

TEST(FalhaPagamento, ErroCortadoEm2000Caracteres) {
    // Reads the error back through the JSON parser, so lengths are measured on the decoded text
    // and not on its escaped form.
    const auto erro = [](const QString& registro) {
        return Vendas::TValorJson::Ler(registro).Membro(u"erro")->Texto();
    };
    EXPECT_EQ(erro(RegistrarFalhaPagamento({}, {}, QString(2000, u'a'))).size(), 2000);
    EXPECT_EQ(erro(RegistrarFalhaPagamento({}, {}, QString(2001, u'a'))), QString(2000, u'a'));
    // A character outside the basic plane is never split in half.
    const QString grinning = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The emoji takes two UTF-16 units, the 2000th and the 2001st. A plain cut at 2000 would keep
    // only its first half, so the whole character goes and 1999 remain.
    const QString texto = QString(1999, u'a') + grinning + QStringLiteral("fim");
    EXPECT_EQ(erro(RegistrarFalhaPagamento({}, {}, texto)), QString(1999, u'a'));
}

TEST(FalhaPagamento, TextoDaExcecaoComNomeDaClasse) {
    EXPECT_EQ(TextoFalhaExcecao(EInvalidOpException(QStringLiteral("Sem rede"))), "EInvalidOpException: Sem rede");
    // The standard exception's name appears without its std namespace.
    EXPECT_EQ(TextoFalhaExcecao(std::runtime_error("x")), "runtime_error: x");
}

} // namespace
} // namespace Kestro::PDV::Pagamentos
