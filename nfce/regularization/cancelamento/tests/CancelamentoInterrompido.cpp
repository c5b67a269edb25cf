// Helper process of the cancellation crash test: runs one processing step of
// a request against the SEFAZ simulator and stops at the point named on the
// command line, announcing it on stdout so that the test kills it there:
//   registrada  the attempt was journaled (committed), nothing sent
//   respondida  the answer arrived and was not recorded yet
//   nenhum      no mark: the test kills it by what the simulator received
// A request still SOLICITADO is prepared first, as the sale cancellation does.
//
//   kestro_nfce_cancelamento_interrompido <database> <simulator url> <request> <point>
#include <QCoreApplication>
#include <cstdio>

#include "foundation/core/Identificador.h"
#include "nfce/regularization/cancelamento/CancelamentoNFCeKac.h"
#include "nfce/regularization/cancelamento/ProcessarCancelamentoNFCe.h"
#include "nfce/regularization/cancelamento/RegistroCancelamentoNFCeFireDAC.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/ComponenteEventosTeste.h"

using namespace Kestro;
using namespace Kestro::PDV::Fiscal;

namespace {

class TRegistroMarcado final : public IRegistroCancelamentoNFCe {
public:
    TRegistroMarcado(std::shared_ptr<IRegistroCancelamentoNFCe> d, bool marcar) : FD(std::move(d)), FMarcar(marcar) {}
    TPedidoCancelamentoNFCe Solicitar(const TSolicitacaoCancelamentoNFCe& s) override { return FD->Solicitar(s); }
    TPedidoCancelamentoNFCe PorVenda(const QString& v, int t) override { return FD->PorVenda(v, t); }
    TPedidoCancelamentoNFCe SolicitarPorVenda(const QString& v, const TSolicitacaoCancelamentoNFCe& s) override {
        return FD->SolicitarPorVenda(v, s);
    }
    QList<TPedidoCancelamentoNFCe> Listar(int t, bool s, int l) override { return FD->Listar(t, s, l); }
    TPedidoCancelamentoNFCe Carregar(const QString& id) override { return FD->Carregar(id); }
    TPedidoCancelamentoNFCe Preparar(const QString& id, const QString& x, IGatewayCancelamentoNFCe* v) override {
        return FD->Preparar(id, x, v);
    }
    bool IniciarTentativa(const QString& id, const QString& t, const QString& a, int s) override {
        const bool iniciada = FD->IniciarTentativa(id, t, a, s);
        if (FMarcar)
            Teste::AnunciarEAguardar("MARCO");
        return iniciada;
    }
    TPedidoCancelamentoNFCe ConcluirTentativa(const QString& id, const QString& t, const QString& x,
                                              ILeitorRetornoCancelamentoNFCe* l) override {
        return FD->ConcluirTentativa(id, t, x, l);
    }
    TPedidoCancelamentoNFCe RecuperarTentativa(const QString& id, const QString& t) override {
        return FD->RecuperarTentativa(id, t);
    }
    TPedidoCancelamentoNFCe ReconciliarRetornoTardio(const QString& id, const QString& t,
                                                     ILeitorRetornoCancelamentoNFCe* l) override {
        return FD->ReconciliarRetornoTardio(id, t, l);
    }
    QList<TTentativaCancelamentoNFCe> ListarTentativas(const QString& id, int l) override {
        return FD->ListarTentativas(id, l);
    }
    TPedidoCancelamentoNFCe PublicarConfirmacao(const QString& id, ILeitorRetornoCancelamentoNFCe* l) override {
        return FD->PublicarConfirmacao(id, l);
    }
    TConfirmacaoCancelamentoNFCe ObterConfirmacao(const QString& id, ILeitorRetornoCancelamentoNFCe* l) override {
        return FD->ObterConfirmacao(id, l);
    }

private:
    std::shared_ptr<IRegistroCancelamentoNFCe> FD;
    bool FMarcar;
};

class TGatewayMarcado final : public IGatewayCancelamentoNFCe, public IPrepararCancelamentoNFCe {
public:
    TGatewayMarcado(std::shared_ptr<TGatewayCancelamentoNFCeKac> d, bool marcar) : FD(std::move(d)), FMarcar(marcar) {}
    QString Preparar(const TPedidoCancelamentoNFCe& p) override { return FD->Preparar(p); }
    void Validar(const TPedidoCancelamentoNFCe& p) override { FD->Validar(p); }
    TRetornoCancelamentoSubstituicao Transmitir(const TPedidoCancelamentoNFCe& p) override {
        const TRetornoCancelamentoSubstituicao r = FD->Transmitir(p);
        if (FMarcar)
            Teste::AnunciarEAguardar("MARCO");
        return r;
    }
    TRetornoCancelamentoSubstituicao Consultar(const TPedidoCancelamentoNFCe& p) override { return FD->Consultar(p); }

private:
    std::shared_ptr<TGatewayCancelamentoNFCeKac> FD;
    bool FMarcar;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 5)
        return 2;
    const QString marco = QString::fromLocal8Bit(argv[4]);
    BancoDados::TParametrosConexao parametros;
    parametros.Banco = QString::fromLocal8Bit(argv[1]);
    auto conexao = std::make_shared<BancoDados::TConexao>(parametros);
    conexao->Abrir();
    TKacNFe nfe;
    Teste::ConfigurarComponenteRegularizacao(nfe, QString::fromLocal8Bit(argv[2]), 60000);
    auto registro = std::make_shared<TRegistroMarcado>(
        std::make_shared<TRegistroCancelamentoNFCeFireDAC>(conexao, std::make_shared<TValidadorPedidoCancelamentoNFCe>()),
        marco == u"registrada");
    auto gateway =
        std::make_shared<TGatewayMarcado>(std::make_shared<TGatewayCancelamentoNFCeKac>(&nfe), marco == u"respondida");
    const QString id = QString::fromLocal8Bit(argv[3]);
    if (const TPedidoCancelamentoNFCe s = registro->Carregar(id); s.Estado == EstadoCancelamentoNFCe::Solicitado)
        (void)registro->Preparar(id, gateway->Preparar(s), gateway.get());
    std::printf("INICIO\n");
    std::fflush(stdout);
    const TPedidoCancelamentoNFCe p =
        TProcessadorCancelamentoNFCe(registro, gateway, std::make_shared<TLeitorRetornoCancelamentoNFCeKac>())
            .Processar(id, NovoIdentificador());
    std::printf("FIM %s\n", p.Estado.toUtf8().constData());
    return 0;
}
