// Helper process of the cancellation crash test: runs one processing step of
// a request against the SEFAZ simulator; the test kills it at an armed crash
// point or by what the simulator received. A request still SOLICITADO is
// prepared first, as the sale cancellation does.
//
//   kestro_nfce_cancelamento_interrompido <database> <simulator url> <request>
#include <QCoreApplication>
#include <cstdio>

#include "foundation/core/Identificador.h"
#include "nfce/regularization/cancelamento/CancelamentoNFCeKac.h"
#include "nfce/regularization/cancelamento/ProcessarCancelamentoNFCe.h"
#include "nfce/regularization/cancelamento/RegistroCancelamentoNFCeFireDAC.h"
#include "testsupport/fiscal/ComponenteEventosTeste.h"

using namespace Kestro;
using namespace Kestro::PDV::Fiscal;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    BancoDados::TParametrosConexao parametros;
    parametros.Banco = QString::fromLocal8Bit(argv[1]);
    auto conexao = std::make_shared<BancoDados::TConexao>(parametros);
    conexao->Abrir();
    TKacNFe nfe;
    Teste::ConfigurarComponenteRegularizacao(nfe, QString::fromLocal8Bit(argv[2]), 60000);
    auto registro =
        std::make_shared<TRegistroCancelamentoNFCeFireDAC>(conexao, std::make_shared<TValidadorPedidoCancelamentoNFCe>());
    auto gateway = std::make_shared<TGatewayCancelamentoNFCeKac>(&nfe);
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
