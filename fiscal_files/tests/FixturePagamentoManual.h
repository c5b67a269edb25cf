#pragma once
// A sale of the test terminal paid with one manual payment through the real
// sale service and the manual payment step, so the journal's commands and
// signatures are the service's own; and the commands moved in time.
#include <QDateTime>

#include "payments/PagamentoManual.h"
#include "payments/ProcessarPagamento.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

namespace Kestro::PDV::Fiscal::Teste {

using Vendas::TMeioPagamentoVenda;
using Vendas::Teste::M;

inline QDateTime Hora(const char* texto) { return QDateTime::fromString(QString::fromLatin1(texto), Qt::ISODate); }

class FixturePagamentoManual : public Vendas::Teste::FixtureVenda {
protected:
    // The shop, in SP: the issuing state on whose calendar a payment's day falls.
    void SetUp() override {
        FixtureVenda::SetUp();
        Sql(QStringLiteral("insert into TB_EMPRESA (ID_EMPRESA, CNPJ, UF) values (1, '11222333000181', 'SP')"));
    }
    // A sale of terminal 3 in payment with one manual payment approved
    // through the manual payment step.
    void Pagar(const QString& venda, const QString& pagamento, TMeioPagamentoVenda meio,
               const Vendas::TIdentidadeIntermediadorPagamento& intermediador = {}) {
        Vendas::TServicoVendas& s = *FLoja.Servico;
        s.Abrir(venda, QStringLiteral("AB-") + venda, Vendas::Teste::Terminal, Vendas::Teste::Operador, 1);
        s.AdicionarItem(venda, QStringLiteral("IT-") + venda, Vendas::Teste::Item(QStringLiteral("I1"), "1", "10.50"));
        s.IniciarPagamentos(venda, QStringLiteral("INI-") + venda);
        Pagamentos::TPedidoPagamento pedido = Pagamentos::CriarPedidoPagamentoManual(
            venda, pagamento, QStringLiteral("CP-") + pagamento, {}, M("10.5"), meio, 1);
        pedido.Pagamento.Intermediador = intermediador;
        const auto r =
            Pagamentos::TProcessarPagamento(FLoja.Servico, std::make_shared<Pagamentos::TGatewayPagamentoManual>())
                .Executar(pedido);
        ASSERT_EQ(r.Pagamento.Estado, Vendas::TEstadoPagamento::epAprovado);
    }
    // Moves the three commands of the payment to the given instants.
    void Horarios(const QString& venda, const QString& pagamento, const char* criacao, const char* processamento,
                  const char* confirmacao) {
        Sql(QStringLiteral("update TB_PDV_COMANDO set REGISTRADO_EM = :H where CHAVE = :C"),
            {{"H", Hora(criacao)}, {"C", QStringLiteral("PAG_CRIAR:") + pagamento}});
        Sql(QStringLiteral("update TB_PDV_COMANDO set REGISTRADO_EM = :H where ID_VENDA = :V and CHAVE starting "
                           "with 'PAG_INICIAR:'"),
            {{"H", Hora(processamento)}, {"V", venda}});
        Sql(QStringLiteral("update TB_PDV_COMANDO set REGISTRADO_EM = :H where CHAVE = :C"),
            {{"H", Hora(confirmacao)}, {"C", QStringLiteral("PAG_RESPOSTA_V2:") + pagamento}});
    }
};

} // namespace Kestro::PDV::Fiscal::Teste
