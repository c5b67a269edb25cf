// Helper process of the manual voiding crash test: resumes one registered
// request against the SEFAZ simulator and stops at the point named on the
// command line, announcing it on stdout, so that the test can kill it there:
//   registrada  the attempt was journaled (committed), nothing sent
//   enviada     (no stop of its own: the test kills it while the answer is late)
//   respondida  the answer arrived and was not recorded yet
//
//   kestro_inutilizacao_manual_interrompida <database> <simulator url> <request> <point>
#include <QCoreApplication>
#include <cstdio>

#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/regularization/InutilizacaoManualFireDAC.h"
#include "nfce/regularization/kac/InutilizacaoKac.h"
#include "nfce/regularization/kac/tests/ComponenteRegularizacaoTeste.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro;
using namespace Kestro::PDV::Fiscal;

namespace {

// Announces the point right after the attempt was journaled.
class TRegistroMarcado final : public IRegistroInutilizacaoManual {
public:
    TRegistroMarcado(std::shared_ptr<IRegistroInutilizacaoManual> d, bool marcar) : FD(std::move(d)), FMarcar(marcar) {}
    TInutilizacaoManual Solicitar(const TPedidoInutilizacaoManual& p) override { return FD->Solicitar(p); }
    TInutilizacaoManual Carregar(const QString& id) override { return FD->Carregar(id); }
    TInutilizacaoManual Preparar(const QString& id, const QString& xml, IValidadorInutilizacaoManual& v) override {
        return FD->Preparar(id, xml, v);
    }
    bool IniciarEnvio(const QString& id, const QString& t, int s) override {
        const bool iniciada = FD->IniciarEnvio(id, t, s);
        if (FMarcar)
            Teste::AnunciarEAguardar("MARCO");
        return iniciada;
    }
    TInutilizacaoManual RecuperarEnvio(const QString& id, const QString& t) override {
        return FD->RecuperarEnvio(id, t);
    }
    TInutilizacaoManual ReconciliarRetornoTardio(const QString& id, const QString& t,
                                                 ILeitorRetornoInutilizacaoManual& l) override {
        return FD->ReconciliarRetornoTardio(id, t, l);
    }
    TInutilizacaoManual ArquivarSolicitacao(const QString& id, int t, int o, const QString& m) override {
        return FD->ArquivarSolicitacao(id, t, o, m);
    }
    QList<TTentativaInutilizacaoManual> ListarTentativas(const QString& id) override {
        return FD->ListarTentativas(id);
    }
    QList<TInutilizacaoManual> Listar(int t, bool p, int l) override { return FD->Listar(t, p, l); }
    TInutilizacaoManual ConcluirEnvio(const QString& id, const QString& t, const TRetornoInutilizacaoNFCe& r) override {
        return FD->ConcluirEnvio(id, t, r);
    }

private:
    std::shared_ptr<IRegistroInutilizacaoManual> FD;
    bool FMarcar;
};

// Announces the point right after the answer arrived.
class TGatewayMarcado final : public IGatewayInutilizacaoManual {
public:
    TGatewayMarcado(std::shared_ptr<IGatewayInutilizacaoManual> d, bool marcar) : FD(std::move(d)), FMarcar(marcar) {}
    void Validar(const TInutilizacaoManual& p) override { FD->Validar(p); }
    TRetornoInutilizacaoNFCe Transmitir(const TInutilizacaoManual& p) override {
        TRetornoInutilizacaoNFCe r = FD->Transmitir(p);
        if (FMarcar) {
            std::printf("CSTAT %d\n", r.CStat);
            Teste::AnunciarEAguardar("MARCO");
        }
        return r;
    }

private:
    std::shared_ptr<IGatewayInutilizacaoManual> FD;
    bool FMarcar;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 5)
        return 2;
    const QString id = QString::fromLocal8Bit(argv[3]);
    const QString marco = QString::fromLocal8Bit(argv[4]);
    BancoDados::TParametrosConexao parametros;
    parametros.Banco = QString::fromLocal8Bit(argv[1]);
    auto conexao = std::make_shared<BancoDados::TConexao>(parametros);
    conexao->Abrir();
    TKacNFe nfe;
    Teste::ConfigurarComponenteRegularizacao(nfe, QString::fromLocal8Bit(argv[2]));
    nfe.Configuracoes().WebServices().SetUF(QStringLiteral("SC"));
    auto kac = std::make_shared<TGatewayInutilizacaoManualKac>(nfe);
    auto validador = std::make_shared<TValidadorInutilizacaoManualKac>(nfe);
    auto registro = std::make_shared<TRegistroMarcado>(std::make_shared<TRegistroInutilizacaoManualFireDAC>(conexao),
                                                       marco == u"registrada");
    auto gateway = std::make_shared<TGatewayMarcado>(kac, marco == u"respondida");
    std::printf("INICIO\n");
    std::fflush(stdout);
    const TInutilizacaoManual r =
        TCoordenadorInutilizacaoManual(registro, gateway, kac, validador, validador,
                                       {3, 2, QStringLiteral("11222333000181"), QStringLiteral("SC")},
                                       NovoIdentificadorFiscal)
            .Retomar(id);
    std::printf("FIM %s\n", r.Estado.toUtf8().constData());
    return 0;
}
