// Helper process of the crash test: runs the processing of one queue row
// against the SEFAZ simulator and stops at the point named on the command
// line, announcing it on stdout, so that the test can kill it there:
//   registrada  the transmission attempt was journaled (committed), nothing sent
//   enviada     (no stop of its own: the test kills it while the answer is late)
//   respondida  the answer arrived and was not recorded yet
//   tentativa   inside the recording of the answer, before its commit
//   pendencia   inside the completion of the queue row, before its commit
//   reenvio     the maintenance's audited query of a document refused whole:
//               the re-send preparation committed, the row not released yet
//
//   kestro_nfce_queue_interrompido <database> <simulator url> <queue row> <point>
#include <QCoreApplication>
#include <cstdio>

#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/queue/ProcessarNFCe.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/ArmazenamentoFiscalObservado.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/fiscal/GatewayNFCeSimulador.h"

using namespace Kestro;
using namespace Kestro::PDV::Fiscal;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 5)
        return 2;
    const QString marco = QString::fromLocal8Bit(argv[4]);
    BancoDados::TParametrosConexao parametros;
    parametros.Banco = QString::fromLocal8Bit(argv[1]);
    auto conexao = std::make_shared<BancoDados::TConexao>(parametros);
    conexao->Abrir();

    TOpcoesArmazenamentoFiscal opcoes;
    bool reenvioPreparado = false;
    opcoes.AntesDeConfirmar = [marco, &reenvioPreparado](QStringView operacao) {
        if ((marco == u"tentativa" && operacao == u"ConcluirTentativa") ||
            (marco == u"pendencia" && operacao == u"ConcluirPendencia") || (marco == u"reenvio" && reenvioPreparado))
            Kestro::Teste::AnunciarEAguardar("MARCO");
        if (operacao == u"PrepararReenvio")
            reenvioPreparado = true; // committed right after this call
    };
    auto fireDAC = std::make_shared<TArmazenamentoFiscalFireDAC>(conexao, opcoes);
    auto observado = std::make_shared<Teste::TArmazenamentoFiscalObservado>(fireDAC);
    if (marco == u"registrada")
        observado->AposOperacao = [](QStringView operacao, const QString& acao) {
            if (operacao == u"IniciarTentativa" && acao == AcaoEnviar)
                Kestro::Teste::AnunciarEAguardar("MARCO");
        };
    // The audited re-send asks the store itself for its preparation.
    const std::shared_ptr<IArmazenamentoFiscal> armazenamento =
        marco == u"reenvio" ? std::shared_ptr<IArmazenamentoFiscal>(fireDAC) : observado;

    Teste::TOpcoesGatewaySimulador g;
    g.UrlBase = QString::fromLocal8Bit(argv[2]);
    g.TempoLimiteMs = 60000;
    if (marco == u"respondida")
        g.AposResposta = [](const QString&, const QByteArray& resposta) {
            std::printf("%s\n", resposta.left(2000).constData());
            Kestro::Teste::AnunciarEAguardar("MARCO");
        };
    auto gateway = std::make_shared<Teste::TGatewayNFCeSimulador>(g);

    TPedidoProcessamentoNFCe pedido;
    pedido.IDPendencia = QString::fromLocal8Bit(argv[3]);
    pedido.Trabalhador = QStringLiteral("PROCESSO-INTERROMPIDO");
    pedido.UF = QStringLiteral("SP");
    pedido.NovoDocumento = Teste::NovoDocumentoTeste();
    pedido.IntervaloReconsulta = 30;
    if (marco == u"reenvio") {
        pedido.Trabalhador = QStringLiteral("OP9-PROCESSO-INTERROMPIDO");
        pedido.SomenteConsulta = true;
        pedido.RegularizarSelecionada = true;
    }
    std::printf("INICIO\n");
    std::fflush(stdout);
    const TResultadoProcessamentoNFCe r =
        TProcessarNFCe(armazenamento, gateway, NovoIdentificadorFiscal).Executar(pedido);
    std::printf("FIM %d %s\n", int(r.Situacao), r.Mensagem.toUtf8().constData());
    return 0;
}
