// Helper process of the sale cancellation crash test: runs the coordinator
// (and, for "estorno", the request of the cash refund of payment D1) over
// the database and the SEFAZ simulator and stops where it is told,
// announcing it on stdout so that the test kills it there:
//   vinculada  the fiscal cancellation is linked to the sale (committed), the sale not cancelled
//   estorno    the refund was requested (committed), not confirmed
//
//   kestro_cancelamento_venda_interrompido <database> <simulator url> <request> <point>
// The database password comes in KESTRO_TESTE_SENHA_BANCO.
#include <QCoreApplication>
#include <cstdio>

#include "cancellation/native/CancelamentoVenda.h"
#include "cancellation/native/EstornoManual.h"
#include "foundation/core/Identificador.h"
#include "nfce/regularization/cancelamento/CancelamentoNFCeKac.h"
#include "nfce/regularization/cancelamento/RegistroCancelamentoNFCeFireDAC.h"
#include "sale/store/ArmazenamentoVendaFireDAC.h"
#include "sale/store/CancelamentoComercialFireDAC.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/fiscal/ComponenteEventosTeste.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;

namespace {

// The sale store, stopping right after the command whose key starts with the prefix committed.
class TArmazenamentoMarcado final : public Vendas::IArmazenamentoVenda {
public:
    TArmazenamentoMarcado(std::shared_ptr<Vendas::IArmazenamentoVenda> d, QString prefixo)
        : FD(std::move(d)), FPrefixo(std::move(prefixo)) {}
    Vendas::TDadosVenda Criar(const Vendas::TDadosVenda& d) override { return FD->Criar(d); }
    Vendas::TDadosVenda CriarIntegrada(const Vendas::TDadosVenda& d, const QString& a) override {
        return FD->CriarIntegrada(d, a);
    }
    Vendas::TDadosVenda ReabrirAntesEnvio(const Vendas::TPedidoReaberturaVenda& p) override {
        return FD->ReabrirAntesEnvio(p);
    }
    Vendas::TDadosVenda Carregar(const QString& id) override { return FD->Carregar(id); }
    QList<Vendas::TDadosVenda> EmAndamento(int t) override { return FD->EmAndamento(t); }
    Vendas::TDadosVenda Alterar(const QString& id, const QString& chave, const QString& assinatura,
                                const Vendas::TAlteracaoVenda& acao) override {
        const Vendas::TDadosVenda d = FD->Alterar(id, chave, assinatura, acao);
        if (chave.startsWith(FPrefixo)) Teste::AnunciarEAguardar("MARCO");
        return d;
    }

private:
    std::shared_ptr<Vendas::IArmazenamentoVenda> FD;
    QString FPrefixo;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 5) return 2;
    const QString marco = QString::fromLocal8Bit(argv[4]);
    BancoDados::TParametrosConexao parametros;
    parametros.Banco = QString::fromLocal8Bit(argv[1]);
    parametros.Senha = QString::fromLocal8Bit(qgetenv("KESTRO_TESTE_SENHA_BANCO"));
    auto conexao = std::make_shared<BancoDados::TConexao>(parametros);
    conexao->Abrir();
    auto registro = std::make_shared<Fiscal::TRegistroCancelamentoNFCeFireDAC>(
        conexao, std::make_shared<Fiscal::TValidadorPedidoCancelamentoNFCe>());
    auto leitor = std::make_shared<Fiscal::TLeitorRetornoCancelamentoNFCeKac>();
    auto loja = std::make_shared<TArmazenamentoMarcado>(
        std::make_shared<Vendas::TArmazenamentoVendaFireDAC>(
            conexao, Vendas::TValidarNovaVenda{},
            std::make_shared<Vendas::TValidadorCancelamentoComercialFireDAC>(
                std::make_shared<Fiscal::TConfirmacaoCancelamentoVendas>(registro, leitor),
                std::make_shared<Vendas::ILeitorRetornoCancelamentoNFCe>()),
            Vendas::Teste::CadeiaProjecao(true)),
        marco == u"vinculada" ? QStringLiteral("CANC_FISC_VINC:") : QStringLiteral("ESTORNO_MANUAL_SOL:"));
    Vendas::TServicoVendas vendas(loja);
    Fiscal::TKacNFe nfe;
    Teste::ConfigurarComponenteRegularizacao(nfe, QString::fromLocal8Bit(argv[2]), 60000);
    auto gateway = std::make_shared<Fiscal::TGatewayCancelamentoNFCeKac>(&nfe);
    Cancelamento::TCoordenadorCancelamentoVenda coordenador(
        &vendas, registro, gateway, gateway, leitor,
        {Vendas::Teste::Terminal, 2, Teste::CNPJFiscalTeste, QStringLiteral("SP")});
    std::printf("INICIO\n");
    std::fflush(stdout);
    const Cancelamento::TResultadoCancelamentoVenda r =
        coordenador.Processar(QString::fromLocal8Bit(argv[3]), NovoIdentificador());
    if (marco == u"estorno") {
        Cancelamento::TRegistroEstornoManual estornos(
            [&](const QString& v) { return vendas.Recuperar(v); },
            [&](const QString& v, const QString& c, const QString& rec, const Vendas::TPagamentoVenda& antes) {
                return vendas.SolicitarCancelamentoPagamento(v, c, antes, rec);
            },
            [&](const QString& v, const QString& c, const QString& rec, const QString& x, Vendas::TEstadoPagamento e,
                const Vendas::TPagamentoVenda& antes) { return vendas.ConciliarPagamento(v, c, antes, e, x, rec); },
            [&](const QString& v) {
                return Vendas::CarregarOrigemComercial(*conexao, vendas.Recuperar(v).IDCancelamentoFiscal);
            });
        (void)estornos.Solicitar(r.Venda.ID, QStringLiteral("D1"), 8);
    }
    std::printf("FIM %d\n", static_cast<int>(r.Situacao));
    return 0;
}
