// Helper process of the EConf crash-point roads: the reconciliation panel's
// send of a request's event 110750, then of its cancellation 110751, over
// the database and the SEFAZ simulator; the test kills it at an armed crash
// point. With "reenvio" (or "reenvio-cancelamento") the panel first queries
// the event (or the cancellation) whose first send was cut, then sends it
// again, as the operator does.
//
//   kestro_econf_painel_interrompido <database> <simulator url> <request> <CNPJ> [reenvio|reenvio-cancelamento]
// The database password comes in KESTRO_TESTE_SENHA_BANCO; the context is the
// test terminal's (SP, homologation).
#include <QCoreApplication>
#include <cstdio>

#include "econf/PainelEConfFireDAC.h"
#include "testsupport/database/ServidorFirebird.h"
#include "testsupport/fiscal/ComponenteEventosTeste.h"
#include "testsupport/fiscal/TerminalFiscalTeste.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

using namespace Kestro;
using namespace Kestro::PDV::Fiscal;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 5 && argc != 6) return 2;
    auto conexao = Teste::ConexaoDoAjudante(argv[1]);
    TKacNFe nfe;
    // The fiscal terminal's row the test saved, else the simulator's address.
    if (!Teste::ConfigurarComponenteDoAjudante(nfe, argv[1], PDV::Vendas::Teste::Terminal))
        Teste::ConfigurarComponenteRegularizacao(nfe, QString::fromLocal8Bit(argv[2]), 60000);
    const TContextoOperacaoEConf contexto{QString::fromLocal8Bit(argv[4]), QStringLiteral("SP"), 2,
                                          PDV::Vendas::Teste::Terminal, PDV::Vendas::Teste::Operador};
    TOperacoesEnvioPainelEConf envio(conexao, {}, {}, QStringLiteral("Kestro 1.0"), &nfe, contexto);
    TOperacoesConsultaPainelEConf consulta(conexao, &nfe, contexto);
    const QString pedido = QString::fromLocal8Bit(argv[3]);
    const QByteArray modo = argc == 6 ? QByteArray(argv[5]) : QByteArray();
    std::printf("INICIO\n");
    std::fflush(stdout);
    if (modo == "reenvio-cancelamento") {
        std::printf("%s\n", consulta.Consultar(pedido, true).toUtf8().constData());
    } else {
        if (modo == "reenvio") std::printf("%s\n", consulta.Consultar(pedido, false).toUtf8().constData());
        std::printf("%s\n", envio.Enviar(pedido, false).toUtf8().constData());
    }
    std::printf("%s\n", envio.Enviar(pedido, true).toUtf8().constData());
    return 0;
}
