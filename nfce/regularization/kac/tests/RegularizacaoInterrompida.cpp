// Helper process of the regularisation crash test: runs one voiding or one
// cancellation-by-substitution step of an original against the SEFAZ
// simulator and stops at the point named on the command line, announcing it
// on stdout, so that the test can kill it there:
//   registrada  the attempt was journaled (committed), nothing sent
//   enviada     (no stop of its own: the test kills it while the answer is late)
//   respondida  the answer arrived and was not recorded yet
//   tentativa   inside the recording of the answer, before its commit
//
//   kestro_nfce_regularizacao_interrompida <database> <simulator url> <original> inutilizar|cancelar <point>
#include <QCoreApplication>
#include <cstdio>

#include "foundation/database/Transacao.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/regularization/CancelamentoSubstituicaoFireDAC.h"
#include "nfce/regularization/ProcessarCancelamento.h"
#include "nfce/regularization/ProcessarInutilizacao.h"
#include "nfce/regularization/TentativasInutilizacaoFireDAC.h"
#include "nfce/regularization/kac/tests/ComponenteRegularizacaoTeste.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro;
using namespace Kestro::PDV::Fiscal;

namespace {

// Announces the point right after the attempt was journaled.
class TTentativasCancelamentoMarcadas final : public IArmazenamentoTentativasCancelamento {
public:
    TTentativasCancelamentoMarcadas(std::shared_ptr<IArmazenamentoTentativasCancelamento> d, bool marcar)
        : FD(std::move(d)), FMarcar(marcar) {}
    TDadosCancelamentoSubstituicao Carregar(const QString& o) override { return FD->Carregar(o); }
    bool Iniciar(const TReservaFiscal& r, const QString& o, const QString& t, const QString& a) override {
        const bool iniciada = FD->Iniciar(r, o, t, a);
        if (FMarcar)
            Teste::AnunciarEAguardar("MARCO");
        return iniciada;
    }
    void Concluir(const TReservaFiscal& r, const QString& t, const TRetornoCancelamentoSubstituicao& x) override {
        FD->Concluir(r, t, x);
    }
    TReenvioCancelamento Reenvio(const TReservaFiscal& r, const QString& o) override { return FD->Reenvio(r, o); }

private:
    std::shared_ptr<IArmazenamentoTentativasCancelamento> FD;
    bool FMarcar;
};

class TTentativasInutilizacaoMarcadas final : public IArmazenamentoInutilizacaoNFCe {
public:
    TTentativasInutilizacaoMarcadas(std::shared_ptr<IArmazenamentoInutilizacaoNFCe> d, bool marcar)
        : FD(std::move(d)), FMarcar(marcar) {}
    TPedidoInutilizacaoNFCe Carregar(const QString& o) override { return FD->Carregar(o); }
    bool Iniciar(const TReservaFiscal& r, const QString& o, const QString& t, const QString& a,
                 const QString& c) override {
        const bool iniciada = FD->Iniciar(r, o, t, a, c);
        if (FMarcar)
            Teste::AnunciarEAguardar("MARCO");
        return iniciada;
    }
    void Concluir(const TReservaFiscal& r, const QString& t, const TRetornoInutilizacaoNFCe& x) override {
        FD->Concluir(r, t, x);
    }

private:
    std::shared_ptr<IArmazenamentoInutilizacaoNFCe> FD;
    bool FMarcar;
};

// Announces the point right after the answer arrived.
class TGatewayMarcado final : public IGatewayCancelamentoSubstituicao, public IGatewayInutilizacaoNFCe {
public:
    TGatewayMarcado(std::shared_ptr<Teste::TGatewayRegularizacaoSimulador> d, bool marcar)
        : FD(std::move(d)), FMarcar(marcar) {}
    void ValidarCancelamento(const TDadosCancelamentoSubstituicao& x) override { FD->ValidarCancelamento(x); }
    TRetornoCancelamentoSubstituicao TransmitirCancelamento(const TDadosCancelamentoSubstituicao& x) override {
        return Marcar(FD->TransmitirCancelamento(x));
    }
    TRetornoCancelamentoSubstituicao ConsultarCancelamento(const TDadosCancelamentoSubstituicao& x) override {
        return FD->ConsultarCancelamento(x);
    }
    void ValidarInutilizacao(const TPedidoInutilizacaoNFCe& p) override { FD->ValidarInutilizacao(p); }
    TRetornoInutilizacaoNFCe TransmitirInutilizacao(const TPedidoInutilizacaoNFCe& p) override {
        return Marcar(FD->TransmitirInutilizacao(p));
    }

private:
    template <typename T>
    T Marcar(T r) {
        if (FMarcar) {
            std::printf("%s\n", r.XML.left(2000).toUtf8().constData());
            Teste::AnunciarEAguardar("MARCO");
        }
        return r;
    }
    std::shared_ptr<Teste::TGatewayRegularizacaoSimulador> FD;
    bool FMarcar;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 6)
        return 2;
    const QString original = QString::fromLocal8Bit(argv[3]);
    const QString operacao = QString::fromLocal8Bit(argv[4]);
    const QString marco = QString::fromLocal8Bit(argv[5]);
    BancoDados::TParametrosConexao parametros;
    parametros.Banco = QString::fromLocal8Bit(argv[1]);
    auto conexao = std::make_shared<BancoDados::TConexao>(parametros);
    conexao->Abrir();
    QString pendencia;
    {
        BancoDados::TTransacao t = conexao->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        pendencia = t.ConsultarValor(QStringLiteral("select ID_PENDENCIA from TB_PDV_FISCAL_DOCUMENTO where ID = :D"),
                                     {{"D", original}})
                        .ComoTexto();
        t.Confirmar();
    }
    const auto antesDeConfirmar = [marco](QStringView etapa) {
        if (marco == u"tentativa" && etapa == u"Concluir")
            Teste::AnunciarEAguardar("MARCO");
    };
    auto fiscal = std::make_shared<TArmazenamentoFiscalFireDAC>(conexao);
    auto simulador = std::make_shared<Teste::TGatewayRegularizacaoSimulador>(QString::fromLocal8Bit(argv[2]), 60000);
    auto gateway = std::make_shared<TGatewayMarcado>(simulador, marco == u"respondida");
    const QString trabalhador = QStringLiteral("PROCESSO-INTERROMPIDO");
    std::printf("INICIO\n");
    std::fflush(stdout);
    if (operacao == u"cancelar") {
        auto tentativas = std::make_shared<TTentativasCancelamentoMarcadas>(
            std::make_shared<TTentativasCancelamentoFireDAC>(conexao, antesDeConfirmar), marco == u"registrada");
        const auto r = TProcessarCancelamento(fiscal, tentativas, gateway, NovoIdentificadorFiscal)
                           .Executar(pendencia, original, trabalhador, false);
        std::printf("FIM %d %s\n", int(r.Situacao), r.Mensagem.toUtf8().constData());
    } else {
        auto tentativas = std::make_shared<TTentativasInutilizacaoMarcadas>(
            std::make_shared<TTentativasInutilizacaoFireDAC>(conexao, antesDeConfirmar), marco == u"registrada");
        const auto r = TProcessarInutilizacao(fiscal, tentativas, simulador, gateway, NovoIdentificadorFiscal)
                           .Executar(pendencia, original, trabalhador, false);
        std::printf("FIM %d %s\n", int(r.Situacao), r.Mensagem.toUtf8().constData());
    }
    return 0;
}
