#pragma once
// A sale of the real sale service whose NFC-e the suite's SEFAZ simulator
// authorised (45.00: 20.00 through the manual payment step, cash or a PIX
// through an intermediary, then 30.00 in cash), the reconciliation request's
// stores over a connection of their own, and the NF-e component pointed at
// the simulator that signs, checks and sends the events.
#include <gtest/gtest.h>

#include "econf/CriarPedidoEConfFireDAC.h"
#include "econf/EConfXMLKac.h"
#include "econf/MontadorEConf.h"
#include "econf/journal/EConfFireDAC.h"
#include "payments/PagamentoManual.h"
#include "payments/ProcessarPagamento.h"
#include "testsupport/fiscal/ComponenteEventosTeste.h"
#include "testsupport/fiscal/FixtureVendaSefaz.h"
#include "testsupport/fiscal/VendaComercialAutorizada.h"
#include "testsupport/fiscal/VendaNFCeTeste.h"

namespace Kestro::PDV::Fiscal::Teste {

class FixtureEConf : public Kestro::Teste::FixtureVendaSefaz {
protected:
    void SetUp() override {
        FixtureVendaSefaz::SetUp();
        if (!MundoTomado()) Vender(QStringLiteral("VEC"));
        FConexao = std::make_shared<BancoDados::TConexao>(ParametrosBanco());
        FConexao->Abrir();
        if (!ComponenteDoTerminal(FNFe))
            Kestro::Teste::ConfigurarComponenteRegularizacao(FNFe, Base(), TempoLimiteMs());
    }
    // One more sale the simulator authorised (sale v, payments p + "P1" and p + "P2"); FDocumento, FChave and
    // FContexto become its own.
    void Vender(const QString& v, const QString& p = {}) {
        Vendas::TServicoVendas& s = *FLoja.Servico;
        s.Abrir(v, QStringLiteral("AB-") + v, Vendas::Teste::Terminal, Vendas::Teste::Operador, 3);
        s.AdicionarItem(v, QStringLiteral("IT-") + v, Kestro::Teste::ItemVendaNFCe(QStringLiteral("1"), "9", "5.00"));
        s.IniciarPagamentos(v, QStringLiteral("INI-") + v);
        Pagamentos::TPedidoPagamento pedido = Pagamentos::CriarPedidoPagamentoManual(
            v, p + QStringLiteral("P2"), QStringLiteral("CP-") + p + QStringLiteral("P2"), {}, Currency::Parse(u"20"),
            Intermediador().CNPJ.isEmpty() ? Vendas::TMeioPagamentoVenda::mpDinheiro
                                           : Vendas::TMeioPagamentoVenda::mpPixManual,
            1);
        pedido.Pagamento.Intermediador = Intermediador();
        const auto pago =
            Pagamentos::TProcessarPagamento(FLoja.Servico, std::make_shared<Pagamentos::TGatewayPagamentoManual>())
                .Executar(pedido);
        ASSERT_EQ(pago.Pagamento.Estado, Vendas::TEstadoPagamento::epAprovado);
        PagarDinheiro(s, v, p + QStringLiteral("P1"), "30", 2);
        (void)s.Concluir(v, QStringLiteral("FIM-") + v, false);
        const Kestro::Teste::TNFCeAutorizadaTeste a = Kestro::Teste::EmitirVendaConcluida(
            ParametrosBanco(), v, Base(), FSemente ? FSemente : FSemente = FNumero += 100, pnAutorizada,
            [this](TKacNFe& n) { return ComponenteDoTerminal(n); });
        FDocumento = a.Documento;
        FChave = a.Chave;
        FContexto = {
            Valor(QStringLiteral("select CNPJ from TB_PDV_FISCAL_DOCUMENTO where ID = :D"), {{"D", FDocumento}})
                .ComoTexto(),
            QStringLiteral("SP"), 2, Vendas::Teste::Terminal, Vendas::Teste::Operador};
    }
    // P2's payment intermediary (none: P2 is cash).
    virtual Vendas::TIdentidadeIntermediadorPagamento Intermediador() const { return {}; }
    virtual int TempoLimiteMs() const { return 5000; }
    TCriarPedidoEConfFireDAC Criacao() {
        return TCriarPedidoEConfFireDAC(FConexao, QStringLiteral("Kestro 1.0"), FContexto);
    }
    TRegistroEConfFireDAC Registro() {
        return TRegistroEConfFireDAC(FConexao, std::make_shared<TValidadorPedidoEConf>());
    }
    // The draft with every available candidate chosen.
    TPedidoEConf Pedido() {
        const TRascunhoPedidoEConf r = Criacao().Carregar(FChave);
        TPedidoEConf p = r.Pedido;
        for (const TCandidatoPagamentoEConf& c : r.Pagamentos)
            if (c.Disponivel) p.Pagamentos.append(c.Dados);
        return p;
    }
    // The request reserved and its signed event preserved (PREPARADO).
    TXMLPreparadoEConf Preparado() {
        const TPedidoEConf p = Registro().Solicitar(Pedido());
        TValidadorXMLEConfKac validador(&FNFe);
        return Registro().GravarXML(p.ID, MontarXMLAssinadoEConf(&FNFe, p), &validador);
    }
    // Event requests of a type the simulator received.
    int Eventos(int tipo = 110750) {
        return FSefaz->Comando(QStringLiteral("requisicoes=evento:%1").arg(tipo)).mid(3).toInt();
    }

    QString FDocumento, FChave;
    TContextoOperacaoEConf FContexto;
    std::shared_ptr<BancoDados::TConexao> FConexao;
    TKacNFe FNFe;                     // signs, checks and sends the events
    static inline int FNumero = 3000; // the simulator remembers every number it saw
    int FSemente = 0;                 // this database's first number; later sales continue its counter
};

} // namespace Kestro::PDV::Fiscal::Teste
