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
    TMundoCancelamentoHistorico() {
        const TCupomHistorico cupom = Cupom();
        FChave = cupom.Chave;
        FPedido = Pedido(cupom);
    }
    explicit TMundoCancelamentoHistorico(const QJsonObject& d)
        : TMundoVendaSefaz(d), FPedido(Tomada("pedido")), FChave(Tomada("chave")) {}
    void DescreverMundo(QJsonObject& d) override {
        d.insert(QStringLiteral("pedido"), FPedido);
        d.insert(QStringLiteral("chave"), FChave);
    }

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

    // The supervisor's processing taken: the authority holds the coupon's
    // NFC-e cancelled by its 110111, and the order its proof.
    QStringList ConferirProcessada() {
        QStringList f;
        if (const QString sefaz = FSefaz->Situacao(FChave); sefaz != u"101 110111")
            f << QStringLiteral("NFC-e na SEFAZ em ") + sefaz;
        if (!Estado().isEmpty()) f << QStringLiteral("pedido sem prova fiscal");
        return f;
    }

    // Against the authority's record of the key: the order holds a proof of
    // the cancellation exactly when the authority holds it cancelled, and the
    // coupon is never marked cancelled ahead of it.
    QStringList FinsErrados() override {
        QStringList f;
        const bool cancelada = FSefaz->Situacao(FChave).startsWith(u"101");
        Fiscal::TConfirmacaoCancelamentoNFCe prova;
        const bool provada = FEnvios->TentarObterConfirmacao(FPedido, prova);
        if (provada && !cancelada) f << QStringLiteral("prova do cancelamento sem o cancelamento na SEFAZ");
        if (cancelada && !provada) f << QStringLiteral("NFC-e cancelada na SEFAZ sem a prova no pedido");
        if (!cancelada && Texto(QStringLiteral("select count(*) from TB_CUPOM where DFE_CHAVE = :K and SITUACAO = "
                                               "'C'"),
                                {{"K", FChave}})
                                  .trimmed() != u"0")
            f << QStringLiteral("cupom cancelado no PDV com a NFC-e autorizada na SEFAZ");
        return f;
    }

private:
    int Eventos() { return FSefaz->Comando(QStringLiteral("requisicoes=evento:110111")).mid(3).toInt(); }

    QString FPedido, FChave;
};

} // namespace

TEST(EstradaPontosFalha, CancelamentoHistorico) {
    const std::vector<TSaidaEstado<TMundoCancelamentoHistorico>> saidas{
        {QStringLiteral("historico.sem_prova_fiscal"),
         QStringLiteral("Cancelamento de NFC-e historica: Processar (supervisor)"),
         QStringLiteral("senha do supervisor"), [](TMundoCancelamentoHistorico& m) { m.ProcessarNaTela(); },
         QStringLiteral("NFC-e historica cancelada na SEFAZ, a prova guardada no pedido"),
         [](TMundoCancelamentoHistorico& m) { return m.ConferirProcessada(); }},
    };
    ExigirSemFalhas(PercorrerEmCadaPonto<TMundoCancelamentoHistorico>(
        QStringLiteral("cancelamento.historico"), [] { return std::make_unique<TMundoCancelamentoHistorico>(); },
        saidas, false, [](const QJsonObject& d) { return std::make_unique<TMundoCancelamentoHistorico>(d); }));
}

} // namespace Kestro::PDV::Cancelamento::Teste
