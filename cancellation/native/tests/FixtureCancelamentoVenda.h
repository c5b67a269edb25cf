/*
 * Sets up, for each test, what a fiscal cancellation needs and gives short ways to run one. SetUp
 * builds the register, reader and gateway first, then opens a shop whose commercial cancellation
 * asks them for the fiscal proof. Autorizada takes a sale from opening to an authorised NFC-e and
 * returns the ID of its cancellation request, which a test hands to Processar. Estornos covers the
 * manual refunds of the same sale, while Eventos and Comandos count what reached the simulator and
 * the command table. All of it works on the shared FLoja, so SetUp must have run before any helper
 * is called.
 */
#pragma once
// A concluded NFC-e sale ready to be cancelled: the sale service over the
// real store (with the commercial cancellation's check of the fiscal proof),
// its NFC-e authorised by the SEFAZ simulator through the emission step, the
// request in the real register, the event component at the simulator.
#include <gtest/gtest.h>

#include <QUuid>

#include "cancellation/native/CancelamentoVenda.h"
#include "cancellation/native/EstornoManual.h"
#include "nfce/regularization/cancelamento/CancelamentoNFCeKac.h"
#include "nfce/regularization/cancelamento/RegistroCancelamentoNFCeFireDAC.h"
#include "sale/store/CancelamentoComercialFireDAC.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/fiscal/ComponenteEventosTeste.h"
#include "testsupport/fiscal/FixtureVendaSefaz.h"
#include "testsupport/fiscal/VendaComercialAutorizada.h"
#include "testsupport/fiscal/VendaNFCeTeste.h"

namespace Kestro::PDV::Cancelamento::Teste {

using namespace Vendas;
using enum TMeioPagamentoVenda;

// Reason sent with each request made here. It has 35 characters, inside the 15 to 255 that the
// NF-e layout accepts for a cancellation justification, so a shorter text would change what is
// tested.
inline const QString Justificativa = QStringLiteral("Cliente desistiu da compra no caixa");

class CancelamentoVendaFiscal : public Kestro::Teste::FixtureVendaSefaz {
protected:
    void SetUp() override {
        FixtureVendaSefaz::SetUp();
        // Concluded now: the NFC-e is emitted now.
        FAgora = QDateTime::currentDateTime().addSecs(-60);
        // The component is configured by hand only when ComponenteDoTerminal reports that it did
        // not do so itself.
        if (!ComponenteDoTerminal(FNFe)) Kestro::Teste::ConfigurarComponenteRegularizacao(FNFe, Base(), 3000);
        // The register takes its connection from a separate NovaLoja() call, because FLoja can
        // only be built once the register exists: its options carry the validator that uses it.
        FRegistro = std::make_shared<Fiscal::TRegistroCancelamentoNFCeFireDAC>(
            NovaLoja().Conexao, std::make_shared<Fiscal::TValidadorPedidoCancelamentoNFCe>());
        FLeitor = std::make_shared<Fiscal::TLeitorRetornoCancelamentoNFCeKac>();
        FGateway = std::make_shared<Fiscal::TGatewayCancelamentoNFCeKac>(&FNFe);
        Vendas::Teste::TOpcoesLoja opcoes;
        // The confirmation takes the same register and reader that Coordenador uses, so the sale
        // service checks the proof against the requests the coordinator works on.
        opcoes.Cancelamento = std::make_shared<TValidadorCancelamentoComercialFireDAC>(
            std::make_shared<Fiscal::TConfirmacaoCancelamentoVendas>(FRegistro, FLeitor),
            std::make_shared<Vendas::ILeitorRetornoCancelamentoNFCe>());
        FLoja = NovaLoja(opcoes);
    }

    // A sale of 40.00 (8 x 5.00) paid as given, concluded and authorised; its request.
    QString Autorizada(const QString& venda, const QList<TPagamentoVenda>& pagamentos) {
        TServicoVendas& s = *FLoja.Servico;
        // Each step gets a command key made of a fixed prefix and the sale or payment ID, so sale
        // IDs and payment IDs must be distinct within a test.
        s.Abrir(venda, QStringLiteral("AB-") + venda, Vendas::Teste::Terminal, Vendas::Teste::Operador, 3);
        s.AdicionarItem(venda, QStringLiteral("IT-") + venda,
                        Kestro::Teste::ItemVendaNFCe(QStringLiteral("1"), "8", "5.00"));
        s.IniciarPagamentos(venda, QStringLiteral("INI-") + venda);
        for (const TPagamentoVenda& p : pagamentos) {
            TPagamentoVenda novo = p;
            // The state given by the test is the one to reach, not the one to start from: the
            // payment is created as epCriado, put in processing, and then moved to p.Estado by
            // AtualizarPagamento. Only SiTef payments get an NSU.
            novo.Estado = TEstadoPagamento::epCriado;
            s.CriarPagamento(venda, QStringLiteral("CRIAR-") + p.ID, novo);
            s.IniciarProcessamentoPagamento(venda, QStringLiteral("PROC-") + p.ID, p.ID);
            s.AtualizarPagamento(venda, QStringLiteral("RESP-") + p.ID, p.ID, p.Estado,
                                 p.Meio == mpSiTef ? QStringLiteral("NSU-") + p.ID : QString(), QString());
        }
        (void)s.Concluir(venda, QStringLiteral("FIM-") + venda, false);
        // Moves the document number on before each emission, so two sales in one run do not share
        // it: the first call emits with 100, the second with 200.
        FNumero += 100;
        FDocumento =
            Kestro::Teste::EmitirVendaConcluida(ParametrosBanco(), venda, Base(), FNumero, Fiscal::pnAutorizada,
                                                [this](Fiscal::TKacNFe& n) { return ComponenteDoTerminal(n); });
        // The request carries a fresh UUID on each call, and only its ID goes back to the test.
        return FRegistro
            ->SolicitarPorVenda(
                venda, Fiscal::TSolicitacaoCancelamentoNFCe::ParaVenda(QUuid::createUuid(), Vendas::Teste::Terminal,
                                                                       Vendas::Teste::Operador, Justificativa))
            .ID;
    }
    static TPagamentoVenda Pagamento(const char* id, TMeioPagamentoVenda meio, const char* valor,
                                     TEstadoPagamento estado = TEstadoPagamento::epAprovado) {
        // The state is set after the helper has built the payment, so it replaces whatever state
        // the helper chose. Autorizada later reads it as the target state.
        TPagamentoVenda p = Vendas::Teste::Pagamento(QString::fromLatin1(id), meio, valor, meio == mpSiTef ? 2 : 1);
        p.Estado = estado;
        return p;
    }
    // Returns a new coordinator on each call, over the fixture's own service, register and
    // gateway. It gets the service as a raw pointer, so it must not be used after FLoja is
    // replaced or destroyed.
    TCoordenadorCancelamentoVenda Coordenador() {
        return TCoordenadorCancelamentoVenda(
            FLoja.Servico.get(), FRegistro, FGateway, FGateway, FLeitor,
            {Vendas::Teste::Terminal, 2, Kestro::Teste::CNPJFiscalTeste, QStringLiteral("SP")});
    }
    // Each call uses a new coordinator and a new identifier. Two calls for one request therefore
    // share only what the fixture's objects and the database hold, which lets a test repeat or
    // resume a cancellation.
    TResultadoCancelamentoVenda Processar(const QString& pedido) {
        return Coordenador().Processar(pedido, QUuid::createUuid().toString(QUuid::WithoutBraces));
    }
    // Wires the manual refund register to the sale service through callbacks. The callbacks
    // receive their arguments in another order than the service takes them, so a change on either
    // side must be matched here.
    TRegistroEstornoManual Estornos() {
        TServicoVendas* s = FLoja.Servico.get();
        return TRegistroEstornoManual(
            [s](const QString& v) { return s->Recuperar(v); },
            [s](const QString& v, const QString& c, const QString& r, const TPagamentoVenda& antes) {
                return s->SolicitarCancelamentoPagamento(v, c, antes, r);
            },
            [s](const QString& v, const QString& c, const QString& r, const QString& x, TEstadoPagamento e,
                const TPagamentoVenda& antes) { return s->ConciliarPagamento(v, c, antes, e, x, r); },
            [this, s](const QString& v) {
                // The sale is read again at each call, so the fiscal cancellation ID is the
                // current one and not the one from when the register was built.
                return CarregarOrigemComercial(*FLoja.Conexao, s->Recuperar(v).IDCancelamentoFiscal);
            });
    }
    // Drops the first three characters of the simulator's reply and reads the rest as the count. A
    // remainder that is not a number gives 0.
    int Eventos() { return FSefaz->Comando(QStringLiteral("requisicoes=evento")).mid(3).toInt(); }
    // Counts by the start of the key, so a prefix such as CRIAR- takes in all payments, and one
    // ending in P1 also matches P10.
    int Comandos(const char* prefixo) {
        return Contar(QStringLiteral("TB_PDV_COMANDO"), QStringLiteral("CHAVE starting with :P"),
                      {{"P", QString::fromLatin1(prefixo)}});
    }

    // The gateway keeps the address of this component. Members are destroyed in reverse order, so
    // declaring it first makes it outlive the fixture's hold on the gateway.
    Fiscal::TKacNFe FNFe;
    std::shared_ptr<Fiscal::TRegistroCancelamentoNFCeFireDAC> FRegistro;
    std::shared_ptr<Fiscal::TLeitorRetornoCancelamentoNFCeKac> FLeitor;
    std::shared_ptr<Fiscal::TGatewayCancelamentoNFCeKac> FGateway;
    Kestro::Teste::TNFCeAutorizadaTeste FDocumento;
    // Static because googletest builds a new fixture object for each test; a plain member would
    // start the numbering again every time.
    static inline int FNumero = 0;
};

} // namespace Kestro::PDV::Cancelamento::Teste
