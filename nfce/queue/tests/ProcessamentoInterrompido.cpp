// Helper process of the crash test: runs the processing of one queue row
// against the SEFAZ simulator; the test arms the crash point where it dies.
// The mode:
//   normal   the emission's road
//   atraso   the same with a short time limit, for an answer that is late
//   reenvio  the maintenance's audited query of a document refused whole
//
//   kestro_nfce_queue_interrompido <database> <simulator url> <queue row> <mode>
#include <QCoreApplication>
#include <cstdio>

#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/queue/ProcessarNFCe.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/fiscal/GatewayNFCeSimulador.h"

using namespace Kestro;
using namespace Kestro::PDV::Fiscal;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 5)
        return 2;
    const QString modo = QString::fromLocal8Bit(argv[4]);
    BancoDados::TParametrosConexao parametros;
    parametros.Banco = QString::fromLocal8Bit(argv[1]);
    auto conexao = std::make_shared<BancoDados::TConexao>(parametros);
    conexao->Abrir();
    auto armazenamento = std::make_shared<TArmazenamentoFiscalFireDAC>(conexao, TOpcoesArmazenamentoFiscal{});

    Teste::TOpcoesGatewaySimulador g;
    g.UrlBase = QString::fromLocal8Bit(argv[2]);
    g.TempoLimiteMs = modo == u"atraso" ? 2000 : 60000;
    auto gateway = std::make_shared<Teste::TGatewayNFCeSimulador>(g);

    TPedidoProcessamentoNFCe pedido;
    pedido.IDPendencia = QString::fromLocal8Bit(argv[3]);
    pedido.Trabalhador = QStringLiteral("PROCESSO-INTERROMPIDO");
    pedido.UF = QStringLiteral("SP");
    pedido.NovoDocumento = Teste::NovoDocumentoTeste();
    pedido.IntervaloReconsulta = 30;
    if (modo == u"reenvio") {
        pedido.Trabalhador = QStringLiteral("OP9-PROCESSO-INTERROMPIDO");
        pedido.SomenteConsulta = true;
        pedido.RegularizarSelecionada = true;
    }
    const TResultadoProcessamentoNFCe r =
        TProcessarNFCe(armazenamento, gateway, NovoIdentificadorFiscal).Executar(pedido);
    std::printf("FIM %d %s\n", int(r.Situacao), r.Mensagem.toUtf8().constData());
    return 0;
}
