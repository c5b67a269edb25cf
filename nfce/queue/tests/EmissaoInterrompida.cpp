// Helper process of the emission crash test: one batch of the terminal's
// queue, as its fiscal scheduler runs it (the rows it admits, each through
// the emission of its sale), against the SEFAZ simulator. The test arms a
// crash point (KESTRO_PONTO_FALHA) for the run it kills.
//   kestro_nfce_emissao_interrompida <database> <simulator url> <terminal>
// The database password comes in KESTRO_TESTE_SENHA_BANCO.
#include <QCoreApplication>
#include <cstdio>

#include "nfce/queue/LoteFiscal.h"
#include "nfce/queue/tests/EmissaoSoak.h"

using namespace Kestro;
using namespace Kestro::PDV::Fiscal;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    BancoDados::TParametrosConexao parametros;
    parametros.Banco = QString::fromLocal8Bit(argv[1]);
    parametros.Senha = qEnvironmentVariable("KESTRO_TESTE_SENHA_BANCO");
    auto conexao = std::make_shared<BancoDados::TConexao>(parametros);
    conexao->Abrir();
    const auto executor = PDV::Fiscal::Teste::ExecutorEmissao(QString::fromLocal8Bit(argv[2]));
    try {
        const TResultadoLoteFiscal r =
            TFilaFiscalFireDAC::Processar(conexao, QString::fromLocal8Bit(argv[3]).toInt(), NovoIdentificadorFiscal(),
                                          executor, {});
        std::printf("FIM %d %d %s\n", r.Processadas, r.Erros, r.UltimoErro.toUtf8().constData());
    } catch (const std::exception& e) {
        std::printf("FALHA %s\n", MensagemExcecao(e).toUtf8().constData());
    }
    return 0;
}
