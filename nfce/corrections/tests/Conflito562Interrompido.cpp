// Helper process of the key-conflict crash-point road: the supervisor's
// link of a sale rejected 562 to the key the authority authorised (query of
// the divergent key, its answer, the link) over the NF-e component, the
// database and the SEFAZ simulator; the test kills it at an armed crash point.
//
//   kestro_nfce_conflito562_interrompido <database> <simulator url> <document folder> <sale>
// The database password comes in KESTRO_TESTE_SENHA_BANCO.
#include <QCoreApplication>
#include <cstdio>

#include "foundation/core/Excecao.h"
#include "nfce/corrections/ConflitoNumeracaoKac.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/database/ServidorFirebird.h"
#include "testsupport/fiscal/ComponenteNFCeTeste.h"
#include "testsupport/fiscal/TerminalFiscalTeste.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 5) return 2;
    auto conexao = Teste::ConexaoDoAjudante(argv[1]);
    Fiscal::TKacNFe componente;
    // The fiscal terminal's row the test saved, else the simulator's address.
    if (!Teste::ConfigurarComponenteDoAjudante(componente, argv[1], Vendas::Teste::Terminal))
        Teste::ConfigurarComponenteNFCeTeste(componente, QString::fromLocal8Bit(argv[2]), 3000, Fiscal::NFe::tzPCN,
                                             Teste::PastaSchemas());
    componente.Configuracoes().Arquivos().PathNFe = QString::fromLocal8Bit(argv[3]);
    std::printf("INICIO\n");
    std::fflush(stdout);
    try {
        Fiscal::Correcoes::ConfirmarVinculo562(conexao, componente, QString::fromLocal8Bit(argv[4]),
                                               QStringLiteral("XML autorizado conferido na SEFAZ"),
                                               Vendas::Teste::Terminal, 7);
    } catch (const Kestro::Exception& e) {
        std::printf("RECUSA %s\n", e.Mensagem().toUtf8().constData());
        return 1;
    }
    std::printf("TERMINOU\n");
    return 0;
}
