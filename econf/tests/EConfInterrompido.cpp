// Helper process of the EConf crash tests: sends a prepared event 110750
// (attempt "T1") or queries it (query "C1") over the database and the SEFAZ
// simulator; the road "cancelamento-envio" or "cancelamento-consulta" does the
// same for the signed cancellation named (attempt "TC1", query "CC1"). The
// test kills it at a crash point it arms (KESTRO_PONTO_FALHA), or by what the
// simulator received.
//
//   kestro_econf_interrompido <database> <simulator url> <request or cancellation> <road>
//   road: envio | consulta | cancelamento-envio | cancelamento-consulta
// The database password comes in KESTRO_TESTE_SENHA_BANCO.
#include <QCoreApplication>
#include <cstdio>

#include "econf/MontadorEConf.h"
#include "econf/cancellation/ConsultaCancelamentoEConfKac.h"
#include "econf/cancellation/EnviarCancelamentoEConf.h"
#include "econf/cancellation/GatewayCancelamentoEConfKac.h"
#include "econf/cancellation/RecuperacaoCancelamentoEConfFireDAC.h"
#include "econf/cancellation/RecuperarCancelamentoEConf.h"
#include "econf/journal/ConsultaEConfKac.h"
#include "econf/journal/EnviarEConf.h"
#include "econf/journal/GatewayEConfKac.h"
#include "econf/journal/RecuperacaoEConfFireDAC.h"
#include "econf/journal/RecuperarEConf.h"
#include "testsupport/fiscal/ComponenteEventosTeste.h"

using namespace Kestro;
using namespace Kestro::PDV::Fiscal;

namespace {

int Cancelamento(const std::shared_ptr<BancoDados::TConexao>& conexao, TKacNFe& nfe, const QString& id,
                 const QString& caminho) {
    auto original = std::make_shared<TValidadorPedidoEConf>();
    auto validador = std::make_shared<TValidadorPedidoCancelamentoEConf>();
    if (caminho == u"consulta") {
        auto g = std::make_shared<TGatewayConsultaCancelamentoEConfKac>(&nfe);
        auto fluxo = std::make_shared<TFluxoRecuperacaoCancelamentoEConf>(conexao, original, validador);
        const TResultadoRecuperacaoCancelamentoEConf r =
            TRecuperarCancelamentoEConf(fluxo, g, g, g).Executar(QStringLiteral("TC1"), QStringLiteral("CC1"));
        std::printf("FIM %s\n", r.Situacao.Estado.toUtf8().constData());
        return 0;
    }
    if (caminho != u"envio") return 2;
    auto kac = std::make_shared<TGatewayCancelamentoEConfKac>(&nfe);
    auto registro = std::make_shared<TEnvioCancelamentoEConfFireDAC>(conexao, original, validador);
    const TResultadoCancelamentoEConf r =
        TEnviarCancelamentoEConf(registro, kac, kac, kac).Executar(id, QStringLiteral("TC1"));
    std::printf("FIM %s\n", TipoRetornoEConfParaEstado(r.Retorno.Tipo).toUtf8().constData());
    return 0;
}

} // namespace

namespace {

int Executar(int argc, char** argv) {
    if (argc != 5) return 2;
    const QString caminho = QString::fromLocal8Bit(argv[4]);
    BancoDados::TParametrosConexao parametros;
    parametros.Banco = QString::fromLocal8Bit(argv[1]);
    parametros.Senha = QString::fromLocal8Bit(qgetenv("KESTRO_TESTE_SENHA_BANCO"));
    auto conexao = std::make_shared<BancoDados::TConexao>(parametros);
    conexao->Abrir();
    TKacNFe nfe;
    Teste::ConfigurarComponenteRegularizacao(nfe, QString::fromLocal8Bit(argv[2]), 60000);
    auto validador = std::make_shared<TValidadorPedidoEConf>();
    std::printf("INICIO\n");
    std::fflush(stdout);
    if (caminho.startsWith(u"cancelamento-"))
        return Cancelamento(conexao, nfe, QString::fromLocal8Bit(argv[3]), caminho.mid(13));
    if (caminho == u"consulta") {
        auto g = std::make_shared<TGatewayConsultaEConfKac>(&nfe);
        auto fluxo = std::make_shared<TFluxoRecuperacaoEConfFireDAC>(conexao, validador);
        const TResultadoRecuperacaoEConf r =
            TRecuperarEConf(fluxo, g, g, g).Executar(QStringLiteral("T1"), QStringLiteral("C1"));
        std::printf("FIM %s\n", r.Situacao.Estado.toUtf8().constData());
        return 0;
    }
    if (caminho != u"envio") return 2;
    auto kac = std::make_shared<TGatewayEConfKac>(&nfe);
    const TResultadoEConf r = TEnviarEConf(std::make_shared<TRegistroEnvioEConfFireDAC>(conexao, validador), kac, kac,
                                           std::make_shared<TLeitorRetornoEConfKac>(&nfe))
                                  .Executar(QString::fromLocal8Bit(argv[3]), QStringLiteral("T1"));
    std::printf("FIM %s\n", TipoRetornoEConfParaEstado(r.Retorno.Tipo).toUtf8().constData());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A failure ends the helper with its message, not with an abort.
    try {
        return Executar(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "FALHA %s\n", e.what());
        return 1;
    }
}
