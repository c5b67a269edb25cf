// The reconciliation panel's send of event 110750 and then of its
// cancellation 110751, killed at every crash point it passes, in turn: the
// authority receives each event once at most, and an attempt committed but
// never sent ends by the panel's query and send (its reservation waited out),
// with both events registered.
#include <gtest/gtest.h>

#include "econf/PainelEConfFireDAC.h"
#include "econf/tests/FixtureEConf.h"
#include "foundation/core/Excecao.h"
#include "testsupport/fiscal/MundoVendaSefaz.h"

namespace Kestro::PDV::Fiscal {
namespace {

using Kestro::Teste::TExecucaoArmada;
using Kestro::Teste::TSaidaEstado;

class TMundoPainelEConf : public Kestro::Teste::TMundoVendaSefaz<Teste::FixtureEConf> {
public:
    TMundoPainelEConf() { FPedido = Registro().Solicitar(Pedido()).ID; }

    TExecucaoArmada Percorrer(const QString& ponto) override {
        return ExecutarAjudante(QStringLiteral("kestro_econf_painel_interrompido"), {Base(), FPedido, FContexto.CNPJ},
                                ponto);
    }

    // The panel opened again; the dead process's reservations waited out (aged here).
    void Reiniciar() override {
        for (const char* tabela : {"TB_PDV_ECONF_TENTATIVA", "TB_PDV_ECONF_CONSULTA", "TB_PDV_ECONF_CAN_TENTATIVA",
                                   "TB_PDV_ECONF_CAN_CONSULTA"})
            Sql(QStringLiteral("update %1 set INICIADA_EM = dateadd(-200 second to INICIADA_EM)")
                    .arg(QLatin1String(tabela)));
    }

    // Nothing sends by itself: the panel's row and the authority's counts.
    QString Rodada() override {
        const TResumoPainelEConf l = Linha();
        return QStringLiteral("%1|%2|%3|%4").arg(l.Estado, l.EstadoCancelamento).arg(Eventos()).arg(Eventos(110751));
    }

    // The panel's row as the operator reads it.
    QString Estado() override {
        const TResumoPainelEConf l = Linha();
        if (!l.Integro) return QStringLiteral("econf.nao_confere");
        if (l.Estado == u"REGISTRADO" && l.EstadoCancelamento == u"REGISTRADO") return {};
        QString e = QStringLiteral("econf.") + l.Estado.toLower();
        if (!l.EstadoCancelamento.isEmpty()) e += QStringLiteral(".cancelamento.") + l.EstadoCancelamento.toLower();
        return e;
    }

    // The operator at the panel, the registration first, then its
    // cancellation: Enviar classifies an answer captured and never read;
    // where a send started, Consultar (the event found registered, or proven
    // absent: "A consulta nao comprovou um novo resultado"), then Enviar,
    // which goes out again only on that proof.
    void Conciliar() {
        TOperacoesEnvioPainelEConf envio(FConexao, {}, {}, QStringLiteral("Kestro 1.0"), &FNFe, FContexto);
        TOperacoesConsultaPainelEConf consulta(FConexao, &FNFe, FContexto);
        const auto situacao = [this](bool cancelamento) {
            const TResumoPainelEConf l = Linha();
            return std::pair{cancelamento ? l.EstadoCancelamento : l.Estado,
                             cancelamento ? l.RespostaCancelamentoPendente : l.RespostaEnvioPendente};
        };
        for (int vez = 0; vez < 4 && !Estado().isEmpty(); ++vez) {
            const bool cancelamento = Linha().Estado == u"REGISTRADO";
            const auto [estado, pendente] = situacao(cancelamento);
            if (!pendente && (estado == u"TRANSMITINDO" || estado == u"DESCONHECIDO")) {
                (void)consulta.Consultar(FPedido, cancelamento);
                if (situacao(cancelamento).first == u"REGISTRADO") continue;
            }
            (void)envio.Enviar(FPedido, cancelamento);
        }
    }

    // Against the authority's counts: each event received once at most, both registered in the end.
    QStringList Invariantes() override {
        QStringList f;
        for (int tipo : {110750, 110751})
            if (const int n = Eventos(tipo); n != 1) f << QStringLiteral("%1 eventos %2 na SEFAZ").arg(n).arg(tipo);
        return f;
    }

private:
    TResumoPainelEConf Linha() {
        const QList<TResumoPainelEConf> l = TPainelEConfFireDAC(FConexao, FContexto).Listar();
        if (l.size() != 1) throw EInvalidOpException(QStringLiteral("%1 linhas no painel EConf").arg(l.size()));
        return l.front();
    }

    QString FPedido;
};

} // namespace

TEST(EstradaPontosFalha, PainelEConf) {
    const auto conciliar = [](TMundoPainelEConf& m) { m.Conciliar(); };
    const QString acao = QStringLiteral("Painel EConf: Consultar, depois Enviar");
    const QString evidencia = QStringLiteral("nenhuma");
    const std::vector<TSaidaEstado<TMundoPainelEConf>> saidas{
        {QStringLiteral("econf.transmitindo"), acao, evidencia, conciliar},
        {QStringLiteral("econf.desconhecido"), acao, evidencia, conciliar},
        {QStringLiteral("econf.registrado.cancelamento.transmitindo"), acao, evidencia, conciliar},
        {QStringLiteral("econf.registrado.cancelamento.desconhecido"), acao, evidencia, conciliar},
    };
    Kestro::Teste::ExigirSemFalhas(Kestro::Teste::PercorrerEmCadaPonto<TMundoPainelEConf>(
        QStringLiteral("econf.painel"), [] { return std::make_unique<TMundoPainelEConf>(); }, saidas, false));
}

} // namespace Kestro::PDV::Fiscal
