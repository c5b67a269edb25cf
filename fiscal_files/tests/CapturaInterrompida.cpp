// Helper process of the stock-capture crash test: sends the queue row's
// document of Santa Catarina through the fiscal store with the stock capture,
// the test kills it inside the attempt's transaction, after the capture and
// before the commit. Without a capture it ends with code 4 there instead.
//
//   kestro_fiscal_files_captura_interrompida <database> <queue row>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#include "fiscal_files/PosicaoEstoqueSC.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "sale/store/UnidadeTrabalho.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/fiscal/GatewayRoteiro.h"

using namespace Kestro;
using namespace Kestro::PDV::Fiscal;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) return 2;
    BancoDados::TParametrosConexao parametros;
    parametros.Banco = QString::fromLocal8Bit(argv[1]);
    auto conexao = std::make_shared<BancoDados::TConexao>(parametros);
    conexao->Abrir();

    TOpcoesArmazenamentoFiscal opcoes;
    opcoes.CapturarEstoqueSC = [&](PDV::Vendas::TUnidadeTrabalho& u, const QString& tentativa) {
        if (TPosicaoEstoqueSCFireDAC(&u.Conexao()).CapturarTentativaNoSnapshot(u.Transacao(), tentativa, false).Vazia()) {
            std::printf("FIM sem captura\n");
            std::fflush(stdout);
            std::_Exit(4);
        }
    };
    TArmazenamentoFiscalFireDAC armazenamento(conexao, opcoes);
    PDV::Fiscal::Teste::TGatewayRoteiro gateway;
    gateway.CodigoUF = 42;
    TReservaFiscal reserva;
    if (!armazenamento.TentarReservar(QString::fromLocal8Bit(argv[2]), QStringLiteral("CAPTURA"), 300, reserva))
        return 3;
    const TDocumentoFiscal d = armazenamento.ObterOuCriarDocumento(reserva, Kestro::Teste::NovoDocumentoTeste());
    const TXMLPreparadoFiscal x = gateway.Preparar(d);
    armazenamento.GravarXMLPreparado(reserva, d.ID, x.Chave, x.XML);
    std::printf("INICIO\n");
    std::fflush(stdout);
    (void)armazenamento.IniciarTentativa(reserva, d.ID, NovoIdentificadorFiscal(), AcaoEnviar);
    std::printf("FIM sem captura\n");
    return 4;
}
