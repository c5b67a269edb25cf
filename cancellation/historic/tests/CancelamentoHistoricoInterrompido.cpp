// Helper process of the historic cancellation crash test: runs one run of
// the orchestrator over the database and the SEFAZ simulator and stops at the
// journaled call named on the command line, announcing it on stdout so that
// the test kills it there:
//   consulta    the status query was reserved (committed), not made
//   evento      the event's content and time were reserved, not signed
//   envio       the send attempt was reserved, nothing sent
//   resposta    the send's answer arrived and was not recorded
//   conclusao   the answer was written, its transaction not committed
//   nenhum      no mark: the test kills it by what the simulator received
//   comercial   the commercial conclusion of the order instead of a run:
//               every effect written, its transaction not committed
//
//   kestro_cancelamento_historico_interrompido <database> <simulator url> <order> <point>
// The database password comes in KESTRO_TESTE_SENHA_BANCO.
#include <QCoreApplication>
#include <QUuid>
#include <cstdio>

#include "cancellation/historic/ConclusaoHistoricaFireDAC.h"
#include "cancellation/historic/ProcessarCancelamentoHistorico.h"
#include "nfce/regularization/cancelamento/CancelamentoNFCeKac.h"
#include "nfce/regularization/cancelamento/ConsultaHistoricaKac.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/fiscal/ComponenteEventosTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Cancelamento;

namespace {

class TConsultasMarcadas final : public IRegistroConsultaHistorica {
public:
    explicit TConsultasMarcadas(std::shared_ptr<TConsultasHistoricasFireDAC> d) : FD(std::move(d)) {}
    TPedidoCancelamentoHistorico Pedido(const QString& id) override { return FD->Pedido(id); }
    TConsultaHistorica Carregar(const QString& id) override { return FD->Carregar(id); }
    TRetornoConsultaHistorica ObterRetorno(const QString& id, ILeitorConsultaHistorica* l) override {
        return FD->ObterRetorno(id, l);
    }
    TConsultaHistorica Reservar(const QString& p, const QString& t, int s) override {
        const TConsultaHistorica r = FD->Reservar(p, t, s);
        if (r.Nova) Teste::AnunciarEAguardar("MARCO");
        return r;
    }
    TConsultaHistorica Concluir(const QString& id, const QString& x, ILeitorConsultaHistorica* l,
                                const QString& e) override {
        return FD->Concluir(id, x, l, e);
    }

private:
    std::shared_ptr<TConsultasHistoricasFireDAC> FD;
};

class TPreparacoesMarcadas final : public IPreparacoesCancelamentoHistorico {
public:
    explicit TPreparacoesMarcadas(std::shared_ptr<TPreparacoesCancelamentoHistoricoFireDAC> d) : FD(std::move(d)) {}
    TPreparacaoCancelamentoHistorico Reservar(const QString& p) override {
        (void)FD->Reservar(p);
        Teste::AnunciarEAguardar("MARCO");
    }
    TPreparacaoCancelamentoHistorico Preparar(const QString& p, const QString& x,
                                              Fiscal::IGatewayCancelamentoNFCe* v) override {
        return FD->Preparar(p, x, v);
    }

private:
    std::shared_ptr<TPreparacoesCancelamentoHistoricoFireDAC> FD;
};

class TEnviosMarcados final : public IEnvioCancelamentoHistorico {
public:
    explicit TEnviosMarcados(std::shared_ptr<TEnviosCancelamentoHistoricoFireDAC> d) : FD(std::move(d)) {}
    Fiscal::TPedidoCancelamentoNFCe Pedido(const QString& id) override { return FD->Pedido(id); }
    TTentativaEventoHistorico Reservar(const QString& id, const QString& t, int s) override {
        const TTentativaEventoHistorico r = FD->Reservar(id, t, s);
        if (r.Nova) Teste::AnunciarEAguardar("MARCO");
        return r;
    }
    TTentativaEventoHistorico Concluir(const QString& id, const QString& x, const QString& e) override {
        return FD->Concluir(id, x, e);
    }
    TTentativaEventoHistorico Carregar(const QString& id) override { return FD->Carregar(id); }
    TConfirmacaoCancelamentoNFCe ObterConfirmacao(const QString& p) override { return FD->ObterConfirmacao(p); }
    bool TentarObterConfirmacao(const QString& p, TConfirmacaoCancelamentoNFCe& prova) override {
        return FD->TentarObterConfirmacao(p, prova);
    }
    TTentativaEventoHistorico Ultima(const QString& p) override { return FD->Ultima(p); }

private:
    std::shared_ptr<TEnviosCancelamentoHistoricoFireDAC> FD;
};

class TGatewayMarcado final : public Fiscal::IGatewayCancelamentoNFCe, public Fiscal::IPrepararCancelamentoNFCe {
public:
    explicit TGatewayMarcado(std::shared_ptr<Fiscal::TGatewayCancelamentoNFCeKac> d) : FD(std::move(d)) {}
    QString Preparar(const Fiscal::TPedidoCancelamentoNFCe& p) override { return FD->Preparar(p); }
    void Validar(const Fiscal::TPedidoCancelamentoNFCe& p) override { FD->Validar(p); }
    TRetornoCancelamentoSubstituicao Transmitir(const Fiscal::TPedidoCancelamentoNFCe& p) override {
        (void)FD->Transmitir(p);
        Teste::AnunciarEAguardar("MARCO");
    }
    TRetornoCancelamentoSubstituicao Consultar(const Fiscal::TPedidoCancelamentoNFCe& p) override {
        return FD->Consultar(p);
    }

private:
    std::shared_ptr<Fiscal::TGatewayCancelamentoNFCeKac> FD;
};

// The send journal's reader: its second reading of an answer is the one
// inside the transaction that records it, after the write.
class TLeitorMarcado final : public Fiscal::ILeitorRetornoCancelamentoNFCe {
public:
    TRetornoCancelamentoSubstituicao Interpretar(const Fiscal::TPedidoCancelamentoNFCe& p, const QString& xml,
                                                 bool consulta) override {
        if (!xml.isEmpty() && ++FLeituras == 2) Teste::AnunciarEAguardar("MARCO");
        return Fiscal::TLeitorRetornoCancelamentoNFCeKac().Interpretar(p, xml, consulta);
    }

private:
    int FLeituras = 0;
};

// The payments of the NFC-e, read once before the conclusion's effects and
// once more in its final check, after every write and before the commit.
class TPagamentosMarcados final : public ILeitorPagamentosHistoricos {
public:
    TPagamentosHistoricos Ler(const QString& xml, const QString& chave) override {
        if (++FLeituras == 2) Teste::AnunciarEAguardar("MARCO");
        return TLeitorPagamentosHistoricosKac().Ler(xml, chave);
    }

private:
    int FLeituras = 0;
};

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
    Fiscal::TKacNFe nfe;
    Teste::ConfigurarComponenteRegularizacao(nfe, QString::fromLocal8Bit(argv[2]), 60000);

    auto documento = std::make_shared<Fiscal::TLeitorDocumentoHistoricoKac>();
    auto leitorConsulta = std::make_shared<Fiscal::TLeitorConsultaHistoricaKac>();
    auto validador = std::make_shared<Fiscal::TValidadorPedidoCancelamentoNFCe>();
    std::shared_ptr<Fiscal::ILeitorRetornoCancelamentoNFCe> leitorRetorno =
        marco == u"conclusao"
            ? std::shared_ptr<Fiscal::ILeitorRetornoCancelamentoNFCe>(std::make_shared<TLeitorMarcado>())
            : std::make_shared<Fiscal::TLeitorRetornoCancelamentoNFCeKac>();
    if (marco == u"comercial") {
        TConclusoesHistoricasFireDAC conclusoes(conexao, documento, leitorConsulta, validador, leitorRetorno,
                                                std::make_shared<TPagamentosMarcados>());
        std::printf("INICIO\n");
        std::fflush(stdout);
        (void)conclusoes.Concluir(QString::fromLocal8Bit(argv[3]), Teste::OperadorFiscalTeste);
        std::printf("FIM\n");
        return 0;
    }
    auto consultas = std::make_shared<TConsultasHistoricasFireDAC>(conexao, documento);
    auto preparacoes =
        std::make_shared<TPreparacoesCancelamentoHistoricoFireDAC>(conexao, documento, leitorConsulta, validador);
    auto envios = std::make_shared<TEnviosCancelamentoHistoricoFireDAC>(conexao, documento, leitorConsulta, validador,
                                                                        leitorRetorno);
    auto gateway = std::make_shared<Fiscal::TGatewayCancelamentoNFCeKac>(&nfe);
    std::shared_ptr<IRegistroConsultaHistorica> portaConsultas = consultas;
    std::shared_ptr<IPreparacoesCancelamentoHistorico> portaPreparacoes = preparacoes;
    std::shared_ptr<IEnvioCancelamentoHistorico> portaEnvios = envios;
    std::shared_ptr<Fiscal::IGatewayCancelamentoNFCe> portaGateway = gateway;
    std::shared_ptr<Fiscal::IPrepararCancelamentoNFCe> assinador = gateway;
    if (marco == u"consulta")
        portaConsultas = std::make_shared<TConsultasMarcadas>(consultas);
    else if (marco == u"evento")
        portaPreparacoes = std::make_shared<TPreparacoesMarcadas>(preparacoes);
    else if (marco == u"envio")
        portaEnvios = std::make_shared<TEnviosMarcados>(envios);
    else if (marco == u"resposta")
        portaGateway = std::make_shared<TGatewayMarcado>(gateway);
    TProcessarCancelamentoHistorico processar(
        Teste::TerminalFiscalTeste, Teste::AmbienteFiscalTeste, Teste::CNPJFiscalTeste,
        std::make_shared<TOrigensFinanceirasHistoricasFireDAC>(conexao, documento), portaConsultas,
        std::make_shared<Fiscal::TGatewayConsultaHistoricaKac>(&nfe), leitorConsulta, portaPreparacoes, assinador,
        portaGateway, portaEnvios);
    std::printf("INICIO\n");
    std::fflush(stdout);
    const TResultadoCancelamentoHistorico r =
        processar.Executar(QString::fromLocal8Bit(argv[3]), QUuid::createUuid().toString(QUuid::WithoutBraces),
                           QUuid::createUuid().toString(QUuid::WithoutBraces));
    std::printf("FIM %d %s\n", int(r.Estado), r.Mensagem.toUtf8().constData());
    return 0;
}
