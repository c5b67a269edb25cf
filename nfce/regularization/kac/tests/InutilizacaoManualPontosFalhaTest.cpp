// The manual voiding of a range, killed at every crash point it passes, in
// turn: the authority holds one voiding of the range, and the request ends
// homologated with its protocol, by itself or by the supervisor resuming it
// from the NFC-e maintenance once the killed attempt's lease ran out.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "nfce/regularization/kac/tests/ComponenteRegularizacaoTeste.h"
#include "nfce/regularization/kac/tests/InutilizacaoManualTeste.h"
#include "testsupport/EstradaPontosFalha.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

namespace Kestro::PDV::Fiscal {
namespace {

using namespace Kestro::Teste;

class TMundoInutilizacaoManual : public IMundoEstrada {
public:
    TMundoInutilizacaoManual()
        : FArquivoSefaz(NovaPastaTemporaria(QStringLiteral("kestro-inut")) + QStringLiteral("/sefaz.json")),
          FSefaz(std::make_unique<TSimuladorSefaz>(OpcoesSefaz(FArquivoSefaz))),
          FBanco(TBancoTeste::Novo(ModeloEsquema())) {
        FUrlBase = FSefaz->Url(QStringLiteral("X"));
        FUrlBase.chop(QStringLiteral("X.asmx").size());
        ConfigurarComponenteRegularizacao(FNFe, FUrlBase);
        FNFe.Configuracoes().WebServices().SetUF(QStringLiteral("SC"));
        FDados = std::make_unique<TBancoFiscalTeste>(FBanco.Parametros());
        FDados->SemearNumeracao(60);
        FPedido = TRegistroInutilizacaoManualFireDAC(FDados->NovaConexao())
                      .Solicitar(PedidoInutilizacaoManualTeste(50, 52))
                      .Pedido.ID;
        // The embedded database is held by one process at a time.
        FDados->Fechar();
    }
    // Another process's world: its database and the authority it talks to.
    explicit TMundoInutilizacaoManual(const QJsonObject& d)
        : FArquivoSefaz(d.value(QStringLiteral("estado_sefaz")).toString()),
          FUrlBase(d.value(QStringLiteral("sefaz")).toString()),
          FBanco(TBancoTeste::Existente(d.value(QStringLiteral("banco")).toString(), ModeloEsquema().ConjuntoCaracteres)),
          FPedido(d.value(QStringLiteral("pedido")).toString()) {
        ConfigurarComponenteRegularizacao(FNFe, FUrlBase);
        FNFe.Configuracoes().WebServices().SetUF(QStringLiteral("SC"));
        FDados = std::make_unique<TBancoFiscalTeste>(FBanco.Parametros());
    }
    QJsonObject Descricao() override {
        return {{QStringLiteral("estado_sefaz"), FArquivoSefaz},
                {QStringLiteral("sefaz"), FUrlBase},
                {QStringLiteral("banco"), FBanco.Caminho()},
                {QStringLiteral("pedido"), FPedido}};
    }
    void SoltarMundo() override { FDados->Fechar(); }

    TExecucaoArmada Percorrer(const QString& ponto) override {
        return ExecutarComPontoFalha(QStringLiteral("kestro_inutilizacao_manual_interrompida"),
                                     {FBanco.Caminho(), FUrlBase, FPedido}, ponto);
    }

    // A fresh program; the killed attempt's lease ran out (aged here).
    void Reiniciar() override {
        FDados->Sql(QStringLiteral("update TB_PDV_INUT_MAN_TENT set INICIADA_EM = dateadd(-200 second to "
                                   "INICIADA_EM), RESERVADA_ATE = dateadd(-200 second to RESERVADA_ATE)"));
    }

    // Nothing resumes a manual voiding by itself: the request and the authority's voidings.
    QString Rodada() override { return Pedido().Estado + u'|' + QString::number(Inutilizacoes().size()); }

    // The request as the maintenance lists it.
    QString Estado() override {
        const QString estado = Pedido().Estado;
        return estado == EstadoInutilizacaoManual::Homologado ? QString()
                                                              : QStringLiteral("inutilizacao_manual.") + estado.toLower();
    }

    void Retomar() { (void)RetomarInutilizacaoManual(FDados->NovaConexao(), FNFe, FPedido); }

    // The supervisor's resumption taken: the request homologated with the
    // protocol of the authority's voiding of its range 50 to 52.
    QStringList ConferirRetomada() {
        QStringList f;
        const TInutilizacaoManual p = Pedido();
        if (p.Estado != EstadoInutilizacaoManual::Homologado)
            f << QStringLiteral("pedido em ") + p.Estado;
        if (!FaixaInutilizadaNaSefaz(p.Protocolo))
            f << QStringLiteral("a SEFAZ nao tem a faixa 50-52 inutilizada");
        return f;
    }

    // Against the authority's voidings: the request is homologated exactly
    // when the authority holds its range voided, with that protocol.
    QStringList FinsErrados() override {
        const TInutilizacaoManual p = Pedido();
        const bool homologado = p.Estado == EstadoInutilizacaoManual::Homologado;
        const bool inutilizada = FaixaInutilizadaNaSefaz({});
        if (homologado && !FaixaInutilizadaNaSefaz(p.Protocolo))
            return {QStringLiteral("pedido homologado sem a inutilizacao da faixa na SEFAZ")};
        if (inutilizada && !homologado)
            return {QStringLiteral("faixa inutilizada na SEFAZ, pedido em ") + p.Estado};
        return {};
    }

    // Against the authority's own record: one voiding of the range, the request holding its protocol.
    QStringList Invariantes() override {
        QStringList f;
        const QJsonArray inutilizacoes = Inutilizacoes();
        if (inutilizacoes.size() != 1) f << QStringLiteral("%1 inutilizacoes na SEFAZ").arg(inutilizacoes.size());
        const TInutilizacaoManual p = Pedido();
        if (!inutilizacoes.isEmpty() && p.Protocolo != inutilizacoes.first()[QStringLiteral("nProt")].toString())
            f << QStringLiteral("protocolo %1 no pedido, %2 na SEFAZ")
                     .arg(p.Protocolo, inutilizacoes.first()[QStringLiteral("nProt")].toString());
        return f;
    }

private:
    // What the authority records is kept in a file the invariants read.
    static TOpcoesSimulador OpcoesSefaz(const QString& arquivo) {
        TOpcoesSimulador o;
        o.ArquivoEstado = arquivo;
        return o;
    }
    // The authority holds the range 50-52 of series 1 voided (with that protocol, when given).
    bool FaixaInutilizadaNaSefaz(const QString& protocolo) {
        for (const QJsonValue& v : Inutilizacoes()) {
            const QJsonObject i = v.toObject();
            if (i[QStringLiteral("serie")].toInt() == 1 && i[QStringLiteral("ini")].toInt() == 50 &&
                i[QStringLiteral("fim")].toInt() == 52 &&
                (protocolo.isEmpty() || i[QStringLiteral("nProt")].toString() == protocolo))
                return true;
        }
        return false;
    }
    TInutilizacaoManual Pedido() { return TRegistroInutilizacaoManualFireDAC(FDados->NovaConexao()).Carregar(FPedido); }
    QJsonArray Inutilizacoes() {
        QFile f(FArquivoSefaz);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(f.readAll()).object()[QStringLiteral("inutilizacoes")].toArray();
    }

    QString FArquivoSefaz;
    std::unique_ptr<TSimuladorSefaz> FSefaz; // none in another process's world: the parent's authority

    QString FUrlBase;
    TKacNFe FNFe;
    TBancoTeste FBanco;
    std::unique_ptr<TBancoFiscalTeste> FDados;
    QString FPedido;
};

} // namespace

TEST(EstradaPontosFalha, InutilizacaoManual) {
    const auto retomar = [](TMundoInutilizacaoManual& m) { m.Retomar(); };
    const auto conferir = [](TMundoInutilizacaoManual& m) { return m.ConferirRetomada(); };
    const QString acao = QStringLiteral("Manutencao NFC-e: retomar a inutilizacao (supervisor)");
    const QString evidencia = QStringLiteral("senha do supervisor");
    const QString fim = QStringLiteral("faixa inutilizada na SEFAZ, o pedido homologado com o protocolo dela");
    const std::vector<TSaidaEstado<TMundoInutilizacaoManual>> saidas{
        {QStringLiteral("inutilizacao_manual.transmitindo"), acao, evidencia, retomar, fim, conferir},
        {QStringLiteral("inutilizacao_manual.desconhecido"), acao, evidencia, retomar, fim, conferir},
    };
    ExigirSemFalhas(PercorrerEmCadaPonto<TMundoInutilizacaoManual>(
        QStringLiteral("inutilizacao.manual"), [] { return std::make_unique<TMundoInutilizacaoManual>(); }, saidas,
        false, [](const QJsonObject& d) { return std::make_unique<TMundoInutilizacaoManual>(d); }));
}

} // namespace Kestro::PDV::Fiscal
