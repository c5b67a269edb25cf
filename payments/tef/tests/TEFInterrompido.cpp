// Helper process of the interruption test: initialises a CliSiTef TEF
// component on the folders it is given and pays by credit card; the test
// arms the crash point it dies at (KESTRO_PONTO_FALHA; KESTRO_CLISITEF_CENARIO
// comes from the test's environment too).
//   kestro_tef_interrompido <library folder> <working folder> <log file>
#include <QCoreApplication>
#include <cstdio>

#include "payments/tef/ComponenteTEF.h"

using namespace Kestro::PDV::TEF;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) return 2;
    TKacTEFAPI tef;
    tef.SetModelo(TKacTEFAPITipo::tefApiCliSiTEF);
    tef.SetPathDLL(args[1]);
    tef.SetDiretorioTrabalho(args[2]);
    tef.ArqLOG = args[3];
    tef.DadosTerminal.Ambiente = TKacTEFAPIAmbiente::ambHomologacao;
    tef.QuandoFinalizarOperacao = [](TKacTEFResp&) {};
    tef.QuandoExibirMensagem = [](const QString&, TKacTEFAPITela, int) {};
    tef.QuandoPerguntarMenu = [](const QString&, const QStringList&, int& item) { item = 0; };
    tef.QuandoPerguntarCampo = [](const TKacTEFAPIDefinicaoCampo&, QString&, bool&, bool&) {};
    try {
        tef.Inicializar();
        std::printf("INICIALIZADO\n");
        std::fflush(stdout);
        tef.EfetuarPagamento(QStringLiteral("000000000123"), Kestro::Currency::FromInt(150),
                             TKacTEFModalidadePagamento::tefmpCartao, {TKacTEFTipoCartao::teftcCredito});
    } catch (const Kestro::Exception& e) {
        std::printf("ERRO %s\n", e.what());
        return 1;
    }
    std::printf("TERMINOU\n");
    return 0;
}
