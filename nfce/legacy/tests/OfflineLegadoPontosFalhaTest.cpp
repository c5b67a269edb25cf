// A legacy coupon issued offline by the older design, taken by the
// scheduler's legacy step (reservation, query, send, conclusion, the coupon
// completed) or, once its send's answer was lost, by the maintenance
// screen's manual query, killed at every crash point of its journal in turn:
// the next rounds, once the dead run's lease ran out, settle it by a query
// before any send; the authority receives the coupon once, and the coupon
// holds the authority's protocol in the end.
#include "nfce/legacy/tests/FixtureLegado.h"

#include "nfce/legacy/ExecutorOfflineLegado.h"
#include "testsupport/EstradaPontosFalha.h"
#include "testsupport/database/ServidorFirebird.h"
#include "testsupport/fiscal/GatewayNFCeSimulador.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using Kestro::Teste::TExecucaoArmada;

class TMundoOfflineLegado : public Kestro::Teste::IMundoEstrada, public FixtureLegado {
public:
    explicit TMundoOfflineLegado(bool consulta = false) : FConsulta(consulta) {
        FixtureLegado::SetUp();
        // Shared with the helper through the loopback server: the embedded engine lets go first.
        FJournal.reset();
        FConexao.reset();
        FDados.reset();
        FDados = std::make_unique<Kestro::Teste::TBancoFiscalTeste>(
            Kestro::Teste::ServidorFirebirdTeste().Parametros(FBanco.Caminho()));
        FConexao = FDados->NovaConexao();
        FJournal = std::make_unique<TComunicacaoLegada>(FConexao);
        FUrl = FSefaz.Url(QStringLiteral("X"));
        FUrl.chop(QStringLiteral("X.asmx").size());
        Kestro::Teste::TOpcoesGatewaySimulador opcoes;
        opcoes.UrlBase = FUrl;
        FGatewaySefaz = std::make_shared<Kestro::Teste::TGatewayNFCeSimulador>(opcoes);
        const TDocumentoFiscal d = DocumentoOffline(731);
        const TXMLPreparadoFiscal x = FGatewaySefaz->Preparar(d);
        FChave = x.Chave;
        (void)Cupom({.Emissao = TextoDataEmissaoExata(d.Emissao), .Chave = x.Chave, .XML = x.XML});
        if (FConsulta) {
            // Sent and authorised, its answer lost on the way back; due again.
            FSefaz.Comando(QStringLiteral("programar=autorizacao:fechar"));
            (void)Rodada();
            FSefaz.Comando(QStringLiteral("limpar-programacao"));
            TornarDevida(FChave);
        }
    }
    ~TMundoOfflineLegado() override { FixtureLegado::TearDown(); }
    void TestBody() override {}

    TExecucaoArmada Percorrer(const QString& ponto) override {
        const BancoDados::TParametrosConexao& p = FDados->Parametros();
        QStringList argumentos{p.Banco, FUrl};
        if (FConsulta) argumentos << QStringLiteral("consulta") << FChave;
        return Kestro::Teste::ExecutarComPontoFalha(QStringLiteral("kestro_nfce_legado_interrompido"), argumentos,
                                                    ponto, {Kestro::Teste::SenhaParaAjudante(p)});
    }
    // The program started again: the dead run's lease runs out (300 s, waited out here).
    void Reiniciar() override { ExpirarReserva(FChave); }
    // One scheduler round once the coupon's next run is due.
    QString Rodada() override {
        TornarDevida(FChave);
        TExecutorOfflineLegado passo({[] { return CNPJFiscalTeste; }, [] { return Kestro::Teste::AmbienteFiscalTeste; },
                                      FGatewaySefaz, [](const TDocumentoFiscal&, const TRetornoFiscal&) {},
                                      [](const TDocumentoFiscal&, Currency) {}, [] {}});
        FMotivo = passo.ProcessarLegado(FConexao, Kestro::Teste::TerminalFiscalTeste, {});
        return QStringLiteral("%1|%2|%3|%4")
            .arg(Coluna("DFE_STATUS", "TB_CUPOM", FChave).ComoTexto(), Protocolo(),
                 Coluna("INTERVENCAO", "TB_PDV_FISC_LEG_RES", FChave).ComoTexto())
            .arg(FSefaz.RequisicoesAutorizacao(FChave));
    }
    // The coupon as the maintenance screen shows it.
    QString Estado() override {
        if (!Protocolo().isEmpty()) return {};
        if (Coluna("INTERVENCAO", "TB_PDV_FISC_LEG_RES", FChave).ComoInteiro() == 1)
            return QStringLiteral("legado.intervencao");
        return QStringLiteral("legado.pendente");
    }
    // Against the authority's counts: the coupon sent once at most.
    QStringList Invariantes() override {
        if (const int n = FSefaz.RequisicoesAutorizacao(FChave); n > 1)
            return {QStringLiteral("%1 envios do cupom legado a SEFAZ").arg(n)};
        return {};
    }
    // Against the authority's own record: a coupon authorised here was
    // received there, with the same protocol.
    QStringList FinsErrados() override {
        if (Protocolo().isEmpty()) return {};
        const TRetornoFiscal r = FGatewaySefaz->Consultar(Documento(FChave));
        if (r.Tipo != rfAutorizado || r.Protocolo != Protocolo())
            return {QStringLiteral("o cupom tem o protocolo %1 e a SEFAZ responde %2 (%3)")
                        .arg(Protocolo(), r.Protocolo)
                        .arg(r.CStat)};
        return {};
    }

private:
    QString Protocolo() { return Coluna("DFE_PROTOCOLO", "TB_CUPOM", FChave).ComoTexto().trimmed(); }
    TDocumentoFiscal Documento(const QString& chave) const {
        TDocumentoFiscal d;
        d.Chave = chave;
        d.CNPJ = CNPJFiscalTeste;
        d.Ambiente = Kestro::Teste::AmbienteFiscalTeste;
        d.CompletarIdentidadePelaChave(true, true);
        return d;
    }

    bool FConsulta;
    Kestro::Teste::TSimuladorSefaz FSefaz;
    QString FUrl, FChave, FMotivo;
    std::shared_ptr<Kestro::Teste::TGatewayNFCeSimulador> FGatewaySefaz;
};

} // namespace

TEST(EstradaPontosFalha, OfflineLegado) {
    Kestro::Teste::ExigirSemFalhas(Kestro::Teste::PercorrerEmCadaPonto<TMundoOfflineLegado>(
        QStringLiteral("nfce.legado.offline"), [] { return std::make_unique<TMundoOfflineLegado>(); }, {}, false));
}

TEST(EstradaPontosFalha, ConsultaManualLegado) {
    Kestro::Teste::ExigirSemFalhas(Kestro::Teste::PercorrerEmCadaPonto<TMundoOfflineLegado>(
        QStringLiteral("nfce.legado.consulta_manual"), [] { return std::make_unique<TMundoOfflineLegado>(true); }, {},
        false));
}

} // namespace Kestro::PDV::Fiscal::Teste
