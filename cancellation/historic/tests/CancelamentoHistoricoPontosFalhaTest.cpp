// The historic cancellation of a legacy NFC-e coupon (the status query, the
// event prepared, the 110111 sent) killed at every crash point it passes, in
// turn: the authority receives one 110111 at most, and the order ends with
// its proof, by itself or by the screen's processing once the reservations
// ran out.
#include <gtest/gtest.h>

#include "cancellation/historic/tests/FixtureHistorico.h"
#include "testsupport/fiscal/MundoVendaSefaz.h"

namespace Kestro::PDV::Cancelamento::Teste {
namespace {

class TMundoCancelamentoHistorico : public TMundoVendaSefaz<FixtureHistorico> {
public:
    TMundoCancelamentoHistorico() { FPedido = Pedido(Cupom()); }

    TExecucaoArmada Percorrer(const QString& ponto) override {
        return ExecutarAjudante(QStringLiteral("kestro_cancelamento_historico_interrompido"),
                                {Base(), FPedido, QStringLiteral("execucao")}, ponto);
    }

    // A fresh program; the 120 s of the dead one's reservations ran out (aged here).
    void Reiniciar() override {
        Envelhecer(QStringLiteral("TB_PDV_CANCEL_HIST_CONS"));
        Envelhecer(QStringLiteral("TB_PDV_CANCEL_HIST_TENT"));
    }

    // Nothing processes the order by itself: the authority's count and the proof.
    QString Rodada() override { return QStringLiteral("%1|%2").arg(Eventos()).arg(Estado()); }

    QString Estado() override {
        Fiscal::TConfirmacaoCancelamentoNFCe prova;
        return FEnvios->TentarObterConfirmacao(FPedido, prova) ? QString()
                                                               : QStringLiteral("historico.sem_prova_fiscal");
    }

    // The supervisor presses Processar on the order, again while it says it waits.
    void ProcessarNaTela() {
        for (int vez = 0; vez < 3 && Processar(FPedido).Estado != fhFiscalConfirmado; ++vez) {
        }
    }

    QStringList Invariantes() override {
        QStringList f;
        if (const int n = Eventos(); n != 1) f << QStringLiteral("%1 eventos 110111 na SEFAZ").arg(n);
        Fiscal::TConfirmacaoCancelamentoNFCe prova;
        if (!FEnvios->TentarObterConfirmacao(FPedido, prova) || prova.Retorno.CStat != 135)
            f << QStringLiteral("sem prova do cancelamento (cStat %1)").arg(prova.Retorno.CStat);
        return f;
    }

private:
    int Eventos() { return FSefaz->Comando(QStringLiteral("requisicoes=evento:110111")).mid(3).toInt(); }

    QString FPedido;
};

} // namespace

TEST(EstradaPontosFalha, CancelamentoHistorico) {
    const std::vector<TSaidaEstado<TMundoCancelamentoHistorico>> saidas{
        {QStringLiteral("historico.sem_prova_fiscal"),
         QStringLiteral("Cancelamento de NFC-e historica: Processar (supervisor)"),
         QStringLiteral("senha do supervisor"), [](TMundoCancelamentoHistorico& m) { m.ProcessarNaTela(); }},
    };
    ExigirSemFalhas(PercorrerEmCadaPonto<TMundoCancelamentoHistorico>(
        QStringLiteral("cancelamento.historico"), [] { return std::make_unique<TMundoCancelamentoHistorico>(); },
        saidas, false));
}

} // namespace Kestro::PDV::Cancelamento::Teste
