// Helper process of the manual voiding crash test: resumes one registered
// request against the SEFAZ simulator; the test kills it at an armed crash
// point or while the answer is late.
//
//   kestro_inutilizacao_manual_interrompida <database> <simulator url> <request>
#include <QCoreApplication>
#include <cstdio>

#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/regularization/InutilizacaoManualFireDAC.h"
#include "nfce/regularization/kac/InutilizacaoKac.h"
#include "nfce/regularization/kac/tests/ComponenteRegularizacaoTeste.h"

using namespace Kestro;
using namespace Kestro::PDV::Fiscal;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const QString id = QString::fromLocal8Bit(argv[3]);
    BancoDados::TParametrosConexao parametros;
    parametros.Banco = QString::fromLocal8Bit(argv[1]);
    auto conexao = std::make_shared<BancoDados::TConexao>(parametros);
    conexao->Abrir();
    TKacNFe nfe;
    Teste::ConfigurarComponenteRegularizacao(nfe, QString::fromLocal8Bit(argv[2]));
    nfe.Configuracoes().WebServices().SetUF(QStringLiteral("SC"));
    auto kac = std::make_shared<TGatewayInutilizacaoManualKac>(nfe);
    auto validador = std::make_shared<TValidadorInutilizacaoManualKac>(nfe);
    auto registro = std::make_shared<TRegistroInutilizacaoManualFireDAC>(conexao);
    std::printf("INICIO\n");
    std::fflush(stdout);
    const TInutilizacaoManual r =
        TCoordenadorInutilizacaoManual(registro, kac, kac, validador, validador,
                                       {3, 2, QStringLiteral("11222333000181"), QStringLiteral("SC")},
                                       NovoIdentificadorFiscal)
            .Retomar(id);
    std::printf("FIM %s\n", r.Estado.toUtf8().constData());
    return 0;
}
