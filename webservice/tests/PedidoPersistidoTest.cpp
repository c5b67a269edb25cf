// The REST repeat check beside a past of stored sales: an order is found by
// its coupon's ticket, reading the order's own rows, never the terminal's
// history.
#include <gtest/gtest.h>

#include "testsupport/database/BancoTeste.h"
#include "testsupport/database/EsquemaTeste.h"
#include "testsupport/database/LeiturasTabela.h"
#include "testsupport/sale/store/AcervoVendas.h"
#include "webservice/VendaIntegrada.h"

using namespace Kestro;
using namespace Kestro::PDV::IntegracaoWS;

namespace {

class PedidoPersistido : public Teste::FixtureBanco {
protected:
    Teste::TModeloBanco Modelo() const override { return Teste::ModeloEsquema(); }
};

TEST_F(PedidoPersistido, AchadoPeloTicketSemLerOHistoricoDoTerminal) {
    constexpr int Terminal = 2;
    BancoDados::TConexao c = Conectar();
    Teste::TAcervoVendas a;
    a.Terminal = Terminal;
    a.Quantidade = 3000;
    const Teste::TAcervoSemeado s = Teste::SemearAcervoVendas(c, a);
    ASSERT_FALSE(s.TicketProprio.isEmpty());
    ASSERT_FALSE(s.TicketOutroTerminal.isEmpty());
    struct TCaso {
        QString Pedido;
        bool Achado;
    };
    // The terminal's own order; another terminal's is not this one's; one never stored.
    for (const TCaso& caso :
         {TCaso{s.TicketProprio, true}, TCaso{s.TicketOutroTerminal, false}, TCaso{QStringLiteral("NUNCA"), false}}) {
        SCOPED_TRACE(caso.Pedido.toStdString());
        const auto lidas = [&] {
            return Teste::LeiturasTabela(c, QStringLiteral("TB_PDV_VENDA")) +
                   Teste::LeiturasTabela(c, QStringLiteral("TB_CUPOM"));
        };
        const int64_t antes = lidas();
        const auto e = LerEstadoPedidoPersistido(c, Terminal, caso.Pedido);
        EXPECT_LE(lidas() - antes, 4) << "a busca leu as vendas do terminal";
        ASSERT_EQ(e.has_value(), caso.Achado);
        if (e) {
            EXPECT_TRUE(e->Venda.startsWith(a.Prefixo));
            EXPECT_EQ(e->EstadoVenda, QStringLiteral("CONCLUIDA"));
        }
    }
}

} // namespace
