#pragma once
// What the SiTef tests share: a sale of 100,00 in payment on a migrated
// database, the terminal's session configuration over a simulator folder, a
// request bound to that route and created on the sale, an authorization of
// it, and a real CliSiTef session over the simulator whose operator events
// answer nothing (the scripts need no answer).
#include <QDateTime>
#include <memory>

#include "payments/tef/AutorizacaoSiTef.h"
#include "payments/tef/ComprovantesSiTef.h"
#include "payments/tef/SessaoSiTef.h"
#include "printing/PosPrinter.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/clisitef_simulator/AmbienteCliSiTef.h"
#include "testsupport/printing/PerifericoTeste.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

namespace Kestro::PDV::TEF::Teste {

using Kestro::Teste::TAmbienteCliSiTef;
using Vendas::TEstadoPagamento;
using Vendas::TPagamentoVenda;
using Vendas::Teste::M;

inline constexpr int FinalizadoraSiTef = 4;

// The configuration of terminal 3 of the sale fixture over the folders.
TConfiguracaoSessaoSiTef ConfiguracaoTeste(const QString& pastaBiblioteca, const QString& pastaTrabalho);

// The same over fixed folders, for what touches no file.
TConfiguracaoSessaoSiTef ConfiguracaoFixa();

// A request of the sale, numbered and bound to the configuration's route.
TDadosPedidoSiTef PedidoTeste(const TConfiguracaoSessaoSiTef& config, const char* valor = "100",
                              int operacao = OperacaoSiTefCredito, const QString& pagamento = QStringLiteral("PG-1"));

// The authorization of a request as CliSiTef approved it (credit, NSU 000123).
TDadosAutorizacaoSiTef AutorizacaoTeste(const TDadosPedidoSiTef& pedido);

// A confirmation token of the tests.
inline const QString Token = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
// The authorization moved to a phase with what that phase carries (the token, the confirmation's proof).
TDadosAutorizacaoSiTef NaFase(TDadosAutorizacaoSiTef a, const char* fase);

// The session of the configuration, its operator events bound (answering
// nothing), initialised over the simulator of the environment.
std::unique_ptr<TSiTefComercial> SessaoTeste(const TConfiguracaoSessaoSiTef& config);

// The receipt printer of the checkout on a loopback TCP printer that keeps what it receives.
struct TImpressoraTeste {
    TImpressoraTeste();
    // The bytes received so far, once the line is quiet.
    QByteArray Recebido();
    // Waits (at most 5 s) until what arrived holds the text.
    bool Recebeu(const QByteArray& trecho);
    Impressao::Teste::TImpressoraTcpTeste Periferico;
    std::shared_ptr<Impressao::TKacPosPrinter> PosPrinter;
    std::shared_ptr<Impressao::TImpressoraSiTefKac> Texto;
};

// Confirms a transaction in CliSiTef through the session, as the checkout's
// finaliser does, and counts its calls.
class TFinalizadorSessaoTeste final : public IFinalizarPagamentoSiTef {
public:
    TFinalizadorSessaoTeste(TSiTefComercial& sessao, TConfiguracaoSessaoSiTef config)
        : FSessao(sessao), FConfig(std::move(config)) {}
    TResultadoFinalizacaoSiTef Finalizar(const TDadosAutorizacaoSiTef& autorizacao) override;
    int Chamadas = 0;

private:
    TSiTefComercial& FSessao;
    TConfiguracaoSessaoSiTef FConfig;
};

class FixtureSiTef : public Vendas::Teste::FixtureVenda {
protected:
    void SetUp() override;
    std::shared_ptr<Vendas::TServicoVendas> Servico() const { return FLoja.Servico; }

    // Creates the request's payment on the sale and starts it (epEmProcessamento).
    TPagamentoVenda Criar(const TDadosPedidoSiTef& pedido);
    TPagamentoVenda Pagamento(const QString& id);
    // The commands journaled under keys starting with the prefix.
    int Comandos(const QString& prefixo);
    // The request of a created payment as the checkout reads it.
    Pagamentos::TPedidoPagamento PedidoPersistido(const QString& id);

    // Registers the test authorization of a new payment and creates its copies.
    TDadosAutorizacaoSiTef Autorizar(const TDadosPedidoSiTef& pedido);
    // A print of one copy with a new key by operator 7.
    TSituacaoViaSiTef Imprimir(const QString& pagamento, int via, bool reimpressao = false);

    static inline const QString Venda = QStringLiteral("V1");
    TAmbienteCliSiTef Ambiente;
    TConfiguracaoSessaoSiTef Config;
    std::shared_ptr<TComprovantesSiTefFireDAC> Comprovantes;
    std::shared_ptr<TRegistroAutorizacaoSiTef> Registro;
    TImpressoraTeste Impressora;
    int FChaves = 0;
};

} // namespace Kestro::PDV::TEF::Teste
