// Helper process of the EConf crash test: sends a prepared event 110750
// (attempt "T1"), or queries it (query "C1"), over the database and the
// SEFAZ simulator and stops at the point named on the command line,
// announcing it on stdout so that the test kills it there. A point with the
// prefix "cancelamento-" does the same for the signed cancellation named
// (attempt "TC1", query "CC1"):
//   tentativa           the attempt is committed, nothing sent
//   respondida          the answer arrived, nothing captured
//   capturada           the answer is captured, not classified
//   consulta-iniciada   the query is committed, nothing asked
//   consulta-capturada  the query's answer is captured, not classified
//   nenhum              no mark: the test kills it by what the simulator received
//
//   kestro_econf_interrompido <database> <simulator url> <request or cancellation> <point>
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
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/ComponenteEventosTeste.h"

using namespace Kestro;
using namespace Kestro::PDV::Fiscal;

namespace {

class TRegistroMarcado final : public IRegistroEnvioEConf {
public:
    TRegistroMarcado(std::shared_ptr<IRegistroEnvioEConf> d, QString marco)
        : FD(std::move(d)), FMarco(std::move(marco)) {}
    TTentativaEConf IniciarTentativa(const QString& p, const QString& t, IValidadorXMLEConf* v) override {
        const TTentativaEConf r = FD->IniciarTentativa(p, t, v);
        if (FMarco == u"tentativa") Teste::AnunciarEAguardar("MARCO");
        return r;
    }
    TTentativaEConf CapturarRetorno(const QString& id, const QString& x, const QString& e) override {
        const TTentativaEConf r = FD->CapturarRetorno(id, x, e);
        if (FMarco == u"capturada") Teste::AnunciarEAguardar("MARCO");
        return r;
    }
    TResultadoEConf ClassificarRetorno(const QString& id, ILeitorRetornoEConf* l) override {
        return FD->ClassificarRetorno(id, l);
    }

private:
    std::shared_ptr<IRegistroEnvioEConf> FD;
    QString FMarco;
};

class TGatewayMarcado final : public IGatewayEConf {
public:
    TGatewayMarcado(std::shared_ptr<IGatewayEConf> d, QString marco) : FD(std::move(d)), FMarco(std::move(marco)) {}
    TRespostaBrutaEConf Transmitir(const TTentativaEConf& t) override {
        const TRespostaBrutaEConf r = FD->Transmitir(t);
        if (FMarco == u"respondida") Teste::AnunciarEAguardar("MARCO");
        return r;
    }

private:
    std::shared_ptr<IGatewayEConf> FD;
    QString FMarco;
};

class TFluxoMarcado final : public IFluxoRecuperacaoEConf {
public:
    TFluxoMarcado(std::shared_ptr<IFluxoRecuperacaoEConf> d, QString marco)
        : FD(std::move(d)), FMarco(std::move(marco)) {}
    TConsultaEConf Iniciar(const QString& t, const QString& c, IValidadorXMLEConf* v) override {
        const TConsultaEConf r = FD->Iniciar(t, c, v);
        if (FMarco == u"consulta-iniciada") Teste::AnunciarEAguardar("MARCO");
        return r;
    }
    TConsultaEConf Carregar(const QString& id) override { return FD->Carregar(id); }
    TConsultaEConf Capturar(const QString& id, const QString& x, const QString& e) override {
        const TConsultaEConf r = FD->Capturar(id, x, e);
        if (FMarco == u"consulta-capturada") Teste::AnunciarEAguardar("MARCO");
        return r;
    }
    TConsultaEConf Classificar(const QString& id, ILeitorConsultaEConf* l) override { return FD->Classificar(id, l); }
    TRecuperacaoEConf Aplicar(const QString& id) override { return FD->Aplicar(id); }
    TSituacaoEConf Situacao(const QString& id) override { return FD->Situacao(id); }

private:
    std::shared_ptr<IFluxoRecuperacaoEConf> FD;
    QString FMarco;
};

class TEnvioCancelamentoMarcado final : public IRegistroEnvioCancelamentoEConf {
public:
    TEnvioCancelamentoMarcado(std::shared_ptr<IRegistroEnvioCancelamentoEConf> d, QString marco)
        : FD(std::move(d)), FMarco(std::move(marco)) {}
    TTentativaCancelamentoEConf Iniciar(const QString& c, const QString& t,
                                        IValidadorXMLCancelamentoEConf* v) override {
        const TTentativaCancelamentoEConf r = FD->Iniciar(c, t, v);
        if (FMarco == u"tentativa") Teste::AnunciarEAguardar("MARCO");
        return r;
    }
    TTentativaCancelamentoEConf Capturar(const QString& id, const QString& x, const QString& e) override {
        const TTentativaCancelamentoEConf r = FD->Capturar(id, x, e);
        if (FMarco == u"capturada") Teste::AnunciarEAguardar("MARCO");
        return r;
    }
    TResultadoCancelamentoEConf Classificar(const QString& id, ILeitorRetornoCancelamentoEConf* l) override {
        return FD->Classificar(id, l);
    }

private:
    std::shared_ptr<IRegistroEnvioCancelamentoEConf> FD;
    QString FMarco;
};

class TGatewayCancelamentoMarcado final : public IGatewayCancelamentoEConf {
public:
    TGatewayCancelamentoMarcado(std::shared_ptr<IGatewayCancelamentoEConf> d, QString marco)
        : FD(std::move(d)), FMarco(std::move(marco)) {}
    TRespostaBrutaEConf Transmitir(const TTentativaCancelamentoEConf& t) override {
        const TRespostaBrutaEConf r = FD->Transmitir(t);
        if (FMarco == u"respondida") Teste::AnunciarEAguardar("MARCO");
        return r;
    }

private:
    std::shared_ptr<IGatewayCancelamentoEConf> FD;
    QString FMarco;
};

class TFluxoCancelamentoMarcado final : public IFluxoRecuperacaoCancelamentoEConf {
public:
    TFluxoCancelamentoMarcado(std::shared_ptr<IFluxoRecuperacaoCancelamentoEConf> d, QString marco)
        : FD(std::move(d)), FMarco(std::move(marco)) {}
    TConsultaCancelamentoEConf Iniciar(const QString& t, const QString& c, IValidadorXMLCancelamentoEConf* v) override {
        const TConsultaCancelamentoEConf r = FD->Iniciar(t, c, v);
        if (FMarco == u"consulta-iniciada") Teste::AnunciarEAguardar("MARCO");
        return r;
    }
    TConsultaCancelamentoEConf Carregar(const QString& id) override { return FD->Carregar(id); }
    TConsultaCancelamentoEConf Capturar(const QString& id, const QString& x, const QString& e) override {
        const TConsultaCancelamentoEConf r = FD->Capturar(id, x, e);
        if (FMarco == u"consulta-capturada") Teste::AnunciarEAguardar("MARCO");
        return r;
    }
    TConsultaCancelamentoEConf Classificar(const QString& id, ILeitorConsultaCancelamentoEConf* l) override {
        return FD->Classificar(id, l);
    }
    TRecuperacaoCancelamentoEConf Aplicar(const QString& id) override { return FD->Aplicar(id); }
    TSituacaoCancelamentoEConf Situacao(const QString& id) override { return FD->Situacao(id); }

private:
    std::shared_ptr<IFluxoRecuperacaoCancelamentoEConf> FD;
    QString FMarco;
};

int Cancelamento(const std::shared_ptr<BancoDados::TConexao>& conexao, TKacNFe& nfe, const QString& id,
                 const QString& marco) {
    auto original = std::make_shared<TValidadorPedidoEConf>();
    auto validador = std::make_shared<TValidadorPedidoCancelamentoEConf>();
    if (marco.startsWith(u"consulta")) {
        auto g = std::make_shared<TGatewayConsultaCancelamentoEConfKac>(&nfe);
        auto fluxo = std::make_shared<TFluxoCancelamentoMarcado>(
            std::make_shared<TFluxoRecuperacaoCancelamentoEConf>(conexao, original, validador), marco);
        const TResultadoRecuperacaoCancelamentoEConf r =
            TRecuperarCancelamentoEConf(fluxo, g, g, g).Executar(QStringLiteral("TC1"), QStringLiteral("CC1"));
        std::printf("FIM %s\n", r.Situacao.Estado.toUtf8().constData());
        return 0;
    }
    auto kac = std::make_shared<TGatewayCancelamentoEConfKac>(&nfe);
    auto registro = std::make_shared<TEnvioCancelamentoMarcado>(
        std::make_shared<TEnvioCancelamentoEConfFireDAC>(conexao, original, validador), marco);
    const TResultadoCancelamentoEConf r =
        TEnviarCancelamentoEConf(registro, std::make_shared<TGatewayCancelamentoMarcado>(kac, marco), kac, kac)
            .Executar(id, QStringLiteral("TC1"));
    std::printf("FIM %s\n", TipoRetornoEConfParaEstado(r.Retorno.Tipo).toUtf8().constData());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 5) return 2;
    const QString marco = QString::fromLocal8Bit(argv[4]);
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
    if (marco.startsWith(u"cancelamento-"))
        return Cancelamento(conexao, nfe, QString::fromLocal8Bit(argv[3]), marco.mid(13));
    if (marco.startsWith(u"consulta")) {
        auto g = std::make_shared<TGatewayConsultaEConfKac>(&nfe);
        auto fluxo =
            std::make_shared<TFluxoMarcado>(std::make_shared<TFluxoRecuperacaoEConfFireDAC>(conexao, validador), marco);
        const TResultadoRecuperacaoEConf r =
            TRecuperarEConf(fluxo, g, g, g).Executar(QStringLiteral("T1"), QStringLiteral("C1"));
        std::printf("FIM %s\n", r.Situacao.Estado.toUtf8().constData());
    } else {
        auto kac = std::make_shared<TGatewayEConfKac>(&nfe);
        auto registro =
            std::make_shared<TRegistroMarcado>(std::make_shared<TRegistroEnvioEConfFireDAC>(conexao, validador), marco);
        const TResultadoEConf r = TEnviarEConf(registro, std::make_shared<TGatewayMarcado>(kac, marco), kac,
                                               std::make_shared<TLeitorRetornoEConfKac>(&nfe))
                                      .Executar(QString::fromLocal8Bit(argv[3]), QStringLiteral("T1"));
        std::printf("FIM %s\n", TipoRetornoEConfParaEstado(r.Retorno.Tipo).toUtf8().constData());
    }
    return 0;
}
