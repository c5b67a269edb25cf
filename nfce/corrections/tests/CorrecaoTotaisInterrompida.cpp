// Helper process of the totals-correction crash-point road: the operator's
// correction of a sale the authority rejected for its totals, confirmed in
// the maintenance screen's dialog (the query under the queue row's lease,
// the corrected XML recalculated from the sale's items, its audit row) over
// the NF-e component, the database and the SEFAZ simulator; the test kills
// it at an armed crash point.
//
//   kestro_nfce_correcao_totais_interrompida <database> <simulator url> <document folder> <sale> <document>
// The database password comes in KESTRO_TESTE_SENHA_BANCO.
#include <QCoreApplication>
#include <cstdio>

#include "foundation/core/Excecao.h"
#include "nfce/corrections/tests/CorrecaoTotaisTeste.h"
#include "testsupport/database/ServidorFirebird.h"
#include "testsupport/fiscal/TerminalFiscalTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 6)
        return 2;
    auto conexao = Teste::ConexaoDoAjudante(argv[1]);
    Fiscal::Teste::TCorrecaoTotaisOperador correcao(
        QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
        [&](Fiscal::TKacNFe& n) { return Teste::ConfigurarComponenteDoAjudante(n, argv[1], Vendas::Teste::Terminal); });
    std::printf("INICIO\n");
    std::fflush(stdout);
    try {
        const Fiscal::Correcoes::TResultadoCorrecaoTotaisNFCe r =
            correcao.Corrigir(conexao, QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5]));
        std::printf("RESULTADO %d %s\n", int(r.Situacao), r.Mensagem.toUtf8().constData());
    } catch (const Kestro::Exception& e) {
        std::printf("RECUSA %s\n", e.Mensagem().toUtf8().constData());
        return 1;
    }
    return 0;
}
