// Helper process of the regularisation crash test: runs one voiding or one
// cancellation-by-substitution step of an original against the SEFAZ
// simulator; the test kills it at an armed crash point or while the answer
// is late.
//
//   kestro_nfce_regularizacao_interrompida <database> <simulator url> <original> inutilizar|cancelar
#include <QCoreApplication>
#include <cstdio>

#include "foundation/database/Transacao.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/regularization/CancelamentoSubstituicaoFireDAC.h"
#include "nfce/regularization/ProcessarCancelamento.h"
#include "nfce/regularization/ProcessarInutilizacao.h"
#include "nfce/regularization/TentativasInutilizacaoFireDAC.h"
#include "nfce/regularization/kac/tests/ComponenteRegularizacaoTeste.h"

using namespace Kestro;
using namespace Kestro::PDV::Fiscal;

// Finds the original's pending item, then runs one cancellation or voiding processor on the same
// connection, with the simulator's gateway answering for the authority. INICIO is printed before
// the processor starts and FIM with its result after it returns, so a run killed in between leaves
// INICIO without FIM.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 5)
        return 2;
    const QString original = QString::fromLocal8Bit(argv[3]);
    const QString operacao = QString::fromLocal8Bit(argv[4]);
    BancoDados::TParametrosConexao parametros;
    parametros.Banco = QString::fromLocal8Bit(argv[1]);
    auto conexao = std::make_shared<BancoDados::TConexao>(parametros);
    conexao->Abrir();
    QString pendencia;
    {
        // The read transaction is confirmed and closed within this block, so it is no longer open
        // when the processor starts its own work on the connection.
        BancoDados::TTransacao t = conexao->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        pendencia = t.ConsultarValor(QStringLiteral("select ID_PENDENCIA from TB_PDV_FISCAL_DOCUMENTO where ID = :D"),
                                     {{"D", original}})
                        .ComoTexto();
        t.Confirmar();
    }
    auto fiscal = std::make_shared<TArmazenamentoFiscalFireDAC>(conexao);
    auto simulador = std::make_shared<Teste::TGatewayRegularizacaoSimulador>(QString::fromLocal8Bit(argv[2]), 60000);
    const QString trabalhador = QStringLiteral("PROCESSO-INTERROMPIDO");
    std::printf("INICIO\n");
    // Output to a pipe is buffered, and a killed process never flushes it; without this the INICIO
    // line would be lost.
    std::fflush(stdout);
    // Any word other than "cancelar" runs the voiding.
    if (operacao == u"cancelar") {
        auto tentativas = std::make_shared<TTentativasCancelamentoFireDAC>(conexao);
        const auto r = TProcessarCancelamento(fiscal, tentativas, simulador, NovoIdentificadorFiscal)
                           .Executar(pendencia, original, trabalhador, false);
        std::printf("FIM %d %s\n", int(r.Situacao), r.Mensagem.toUtf8().constData());
    } else {
        auto tentativas = std::make_shared<TTentativasInutilizacaoFireDAC>(conexao);
        // The same simulator gateway fills two of the processor's roles.
        const auto r = TProcessarInutilizacao(fiscal, tentativas, simulador, simulador, NovoIdentificadorFiscal)
                           .Executar(pendencia, original, trabalhador, false);
        std::printf("FIM %d %s\n", int(r.Situacao), r.Mensagem.toUtf8().constData());
    }
    // The exit code is 0 whatever the situation returned; the outcome is told only by the FIM
    // line.
    return 0;
}
