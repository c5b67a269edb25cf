// Helper process of the crash test: runs the processing of one queue row
// against the SEFAZ simulator and stops at the point named on the command
// line, announcing it on stdout, so that the test can kill it there:
//   registrada  the transmission attempt was journaled (committed), nothing sent
//   enviada     (no stop of its own: the test kills it while the answer is late)
//   respondida  the answer arrived and was not recorded yet
//   tentativa   inside the recording of the answer, before its commit
//   pendencia   inside the completion of the queue row, before its commit
//
//   kestro_nfce_queue_interrompido <database> <simulator url> <queue row> <point>
#include <QCoreApplication>
#include <QThread>
#include <cstdio>

#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/queue/ProcessarNFCe.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/fiscal/GatewayNFCeSimulador.h"

using namespace Kestro;
using namespace Kestro::PDV::Fiscal;

namespace {

[[noreturn]] void Aguardar(const char* marco) {
    std::printf("%s\n", marco);
    std::fflush(stdout);
    for (;;) QThread::sleep(60);
}

// Stops right after a transmission attempt was journaled.
class TArmazenamentoInterrompido final : public IArmazenamentoFiscal, public IHistoricoContingenciaFiscal {
public:
    explicit TArmazenamentoInterrompido(std::shared_ptr<TArmazenamentoFiscalFireDAC> interno)
        : FInterno(std::move(interno)) {}
    void InicializarNumeracao(const QString& c, int a, int s, int u) override { FInterno->InicializarNumeracao(c, a, s, u); }
    bool TentarReservar(const QString& p, const QString& t, int s, TReservaFiscal& r) override {
        return FInterno->TentarReservar(p, t, s, r);
    }
    TDocumentoFiscal ObterOuCriarDocumento(const TReservaFiscal& r, const TNovoDocumentoFiscal& n) override {
        return FInterno->ObterOuCriarDocumento(r, n);
    }
    TDocumentoFiscal CarregarDocumento(const QString& id) override { return FInterno->CarregarDocumento(id); }
    TDocumentoFiscal DocumentoPrincipal(const TReservaFiscal& r) override { return FInterno->DocumentoPrincipal(r); }
    void IniciarImpressaoOffline(const TReservaFiscal& r, const QString& d) override {
        FInterno->IniciarImpressaoOffline(r, d);
    }
    void GravarXMLPreparado(const TReservaFiscal& r, const QString& d, const QString& c, const QString& x) override {
        FInterno->GravarXMLPreparado(r, d, c, x);
    }
    bool IniciarTentativa(const TReservaFiscal& r, const QString& d, const QString& t, const QString& a) override {
        const bool iniciada = FInterno->IniciarTentativa(r, d, t, a);
        if (iniciada && a == AcaoEnviar) Aguardar("MARCO");
        return iniciada;
    }
    void ConcluirTentativa(const TReservaFiscal& r, const QString& t, const TRetornoFiscal& ret) override {
        FInterno->ConcluirTentativa(r, t, ret);
    }
    void Liberar(const TReservaFiscal& r, const QString& m, int i, bool iv, bool b) override {
        FInterno->Liberar(r, m, i, iv, b);
    }
    void ConcluirPendencia(const TReservaFiscal& r) override { FInterno->ConcluirPendencia(r); }
    bool TemDuplicidade(const QString& d) override { return FInterno->TemDuplicidade(d); }

private:
    std::shared_ptr<TArmazenamentoFiscalFireDAC> FInterno;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 5) return 2;
    const QString marco = QString::fromLocal8Bit(argv[4]);
    BancoDados::TParametrosConexao parametros;
    parametros.Banco = QString::fromLocal8Bit(argv[1]);
    auto conexao = std::make_shared<BancoDados::TConexao>(parametros);
    conexao->Abrir();

    TOpcoesArmazenamentoFiscal opcoes;
    opcoes.AntesDeConfirmar = [marco](QStringView operacao) {
        if ((marco == u"tentativa" && operacao == u"ConcluirTentativa") ||
            (marco == u"pendencia" && operacao == u"ConcluirPendencia"))
            Aguardar("MARCO");
    };
    auto real = std::make_shared<TArmazenamentoFiscalFireDAC>(conexao, opcoes);
    std::shared_ptr<IArmazenamentoFiscal> armazenamento = real;
    if (marco == u"registrada") armazenamento = std::make_shared<TArmazenamentoInterrompido>(real);

    Teste::TOpcoesGatewaySimulador g;
    g.UrlBase = QString::fromLocal8Bit(argv[2]);
    g.TempoLimiteMs = 60000;
    if (marco == u"respondida") g.AposResposta = [](const QString&) { Aguardar("MARCO"); };
    auto gateway = std::make_shared<Teste::TGatewayNFCeSimulador>(g);

    TPedidoProcessamentoNFCe pedido;
    pedido.IDPendencia = QString::fromLocal8Bit(argv[3]);
    pedido.Trabalhador = QStringLiteral("PROCESSO-INTERROMPIDO");
    pedido.UF = QStringLiteral("SP");
    pedido.NovoDocumento = Teste::NovoDocumentoTeste();
    pedido.IntervaloReconsulta = 30;
    std::printf("INICIO\n");
    std::fflush(stdout);
    const TResultadoProcessamentoNFCe r = TProcessarNFCe(armazenamento, gateway, NovoIdentificadorFiscal).Executar(pedido);
    std::printf("FIM %d %s\n", int(r.Situacao), r.Mensagem.toUtf8().constData());
    return 0;
}
