// Helper process of the legacy offline crash-point roads: one pass of the
// scheduler's legacy offline step, or with "consulta" the maintenance
// screen's manual query of the coupon, over the database and the SEFAZ
// simulator; the test kills it at an armed crash point.
//
//   kestro_nfce_legado_interrompido <database> <simulator base url> [consulta <key>]
// The database password comes in KESTRO_TESTE_SENHA_BANCO.
#include <QCoreApplication>
#include <cstdio>

#include "foundation/database/Transacao.h"
#include "nfce/legacy/ComunicacaoLegada.h"
#include "nfce/legacy/ExecutorOfflineLegado.h"
#include "testsupport/database/ServidorFirebird.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/fiscal/GatewayNFCeSimulador.h"

using namespace Kestro;
using namespace Kestro::PDV::Fiscal;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3 && argc != 5) return 2;
    auto conexao = Teste::ConexaoDoAjudante(argv[1]);
    Teste::TOpcoesGatewaySimulador opcoes;
    opcoes.UrlBase = QString::fromLocal8Bit(argv[2]);
    const auto gateway = std::make_shared<Teste::TGatewayNFCeSimulador>(opcoes);
    if (argc == 5) {
        TDocumentoFiscal d;
        d.Chave = QString::fromLocal8Bit(argv[4]);
        d.CNPJ = Teste::CNPJFiscalTeste;
        d.Ambiente = Teste::AmbienteFiscalTeste;
        QDateTime emissao;
        {
            BancoDados::TTransacao tx = conexao->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
            const auto c = tx.ConsultarRegistro(
                QStringLiteral("select DFE_XML, DT_EMISSAO from TB_CUPOM where DFE_CHAVE = :K"), {{"K", d.Chave}});
            if (!c) return 3;
            d.XMLPreparado = c->Texto("DFE_XML");
            emissao = c->DataHora("DT_EMISSAO");
        }
        d.CompletarIdentidadePelaChave(true, true);
        std::printf("INICIO\n");
        std::fflush(stdout);
        const TRetornoFiscal r = TComunicacaoLegada(conexao).ConsultarManual(
            d, Teste::TerminalFiscalTeste, emissao, gateway, [](const TRetornoFiscal&) {}, false, {});
        std::printf("%d %s\n", r.CStat, r.Mensagem.toUtf8().constData());
        return 0;
    }
    TExecutorOfflineLegado passo({[] { return Teste::CNPJFiscalTeste; }, [] { return Teste::AmbienteFiscalTeste; },
                                  gateway,
                                  [](const TDocumentoFiscal&, const TRetornoFiscal&) {},
                                  [](const TDocumentoFiscal&, Currency) {}, [] {}});
    std::printf("INICIO\n");
    std::fflush(stdout);
    std::printf("%s\n", passo.ProcessarLegado(conexao, Teste::TerminalFiscalTeste, {}).toUtf8().constData());
    return 0;
}
