/*
 * Builds sales, items and payments from fixed values, so that a test states only what matters to
 * it. VendaEmPagamento starts from VendaVazia and adds the items before opening the payment stage;
 * Aprovar then takes a payment through its states.
 */
#pragma once
// Builders of sale test data and the refusal check shared by the sale tests.
#include <gtest/gtest.h>

#include <QDateTime>
#include <string>

#include "sale/DadosVenda.h"
#include "sale/Venda.h"
#include "sale/VendaJSON.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Vendas::Teste {

inline Currency M(const char* texto) { return Currency::Parse(QString::fromLatin1(texto)); }

inline std::string Utf8(const QString& t) { return t.toUtf8().toStdString(); }

// The default is 20 March 2026, 10:15:30.123 local time. With non-zero milliseconds, a round trip
// that drops them gives a different moment.
inline QDateTime Momento(int dia = 20, int hora = 10, int ms = 123) {
    return QDateTime(QDate(2026, 3, dia), QTime(hora, 15, 30, ms));
}

// Amounts are decimal text, parsed without passing through a floating-point value. Product 10 gets
// code 78910, so two items of one product differ by ID.
inline TItemVenda Item(const QString& id, const char* quantidade, const char* unitario, int32_t produto = 10) {
    TItemVenda i;
    i.ID = id;
    i.IDProduto = produto;
    i.Codigo = QStringLiteral("789%1").arg(produto);
    i.Descricao = QStringLiteral("Produto %1").arg(produto);
    i.Unidade = QStringLiteral("UN");
    i.Quantidade = M(quantidade);
    i.Unitario = M(unitario);
    i.AliquotaTipo = QStringLiteral("T");
    return i;
}

// The opening key follows the ID (V1 gives K-V1), so sales with different IDs do not share a key.
inline TDadosVenda VendaVazia(const QString& id = QStringLiteral("V1")) {
    TDadosVenda d;
    d.ID = id;
    d.ChaveAbertura = QStringLiteral("K-") + id;
    d.Terminal = 3;
    d.Operador = 7;
    d.RegimeTributario = 1;
    d.CriadaEm = Momento();
    return d;
}

inline TPagamentoVenda Pagamento(const QString& id, TMeioPagamentoVenda meio, const char* valor,
                                 int32_t finalizadora = 1) {
    TPagamentoVenda p;
    p.ID = id;
    p.ChaveComando = QStringLiteral("CP-") + id;
    p.IDFinalizadora = finalizadora;
    p.Meio = meio;
    p.Valor = M(valor);
    return p;
}

// A sale in payment with the items given and one approved payment per entry.
inline TVenda VendaEmPagamento(const QList<TItemVenda>& itens) {
    TVenda v(VendaVazia());
    for (const auto& i : itens) v.AdicionarItem(i);
    v.IniciarPagamentos();
    return v;
}

// The payment must exist and be in processing before the approval is recorded.
inline void Aprovar(TVenda& v, const TPagamentoVenda& p) {
    v.CriarPagamento(p);
    v.IniciarProcessamentoPagamento(p.ID);
    v.AtualizarPagamento(p.ID, TEstadoPagamento::epAprovado, QStringLiteral("NSU-") + p.ID, QString());
}

} // namespace Kestro::PDV::Vendas::Teste
