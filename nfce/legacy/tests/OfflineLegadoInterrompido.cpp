// Helper process of the legacy offline crash-point road: one pass of the
// scheduler's legacy offline step over the database and the SEFAZ
// simulator; the test kills it at an armed crash point.
//
//   kestro_nfce_legado_interrompido <database> <simulator base url>
// The database password comes in KESTRO_TESTE_SENHA_BANCO.
#include <QCoreApplication>
#include <cstdio>

#include "nfce/legacy/ExecutorOfflineLegado.h"
#include "testsupport/database/ServidorFirebird.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/fiscal/GatewayNFCeSimulador.h"

using namespace Kestro;
using namespace Kestro::PDV::Fiscal;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) return 2;
    auto conexao = Teste::ConexaoDoAjudante(argv[1]);
    Teste::TOpcoesGatewaySimulador opcoes;
    opcoes.UrlBase = QString::fromLocal8Bit(argv[2]);
    TExecutorOfflineLegado passo({[] { return Teste::CNPJFiscalTeste; }, [] { return Teste::AmbienteFiscalTeste; },
                                  std::make_shared<Teste::TGatewayNFCeSimulador>(opcoes),
                                  [](const TDocumentoFiscal&, const TRetornoFiscal&) {},
                                  [](const TDocumentoFiscal&, Currency) {}, [] {}});
    std::printf("INICIO\n");
    std::fflush(stdout);
    std::printf("%s\n", passo.ProcessarLegado(conexao, Teste::TerminalFiscalTeste, {}).toUtf8().constData());
    return 0;
}
