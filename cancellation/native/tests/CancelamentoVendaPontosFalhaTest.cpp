// The cancellation of a cash sale's NFC-e (event 110111, the link, the cash
// refund on its receipt, the sale's cancellation) as the screen processes it,
// killed at every crash point it passes, in turn: the authority receives one
// 110111 at most, and the document ends cancelled, by itself or by the
// screen's processing of the request the pending list shows.
#include <gtest/gtest.h>

#include "cancellation/native/tests/FixtureCancelamentoVenda.h"
#include "testsupport/fiscal/MundoVendaSefaz.h"

namespace Kestro::PDV::Cancelamento::Teste {
namespace {

using Kestro::Teste::TExecucaoArmada;
using Kestro::Teste::TSaidaEstado;

class TMundoCancelamentoVenda : public Kestro::Teste::TMundoVendaSefaz<CancelamentoVendaFiscal> {
public:
    const QString Venda = QStringLiteral("VENDA-CANCELAR");

    TMundoCancelamentoVenda() { FPedido = Autorizada(Venda, {Pagamento("D1", mpDinheiro, "50.00")}); }
    explicit TMundoCancelamentoVenda(const QJsonObject& d) : TMundoVendaSefaz(d), FPedido(Tomada("pedido")) {
        FDocumento = {Tomada("documento"), Tomada("chave"), Tomada("protocolo")};
    }
    void DescreverMundo(QJsonObject& d) override {
        d.insert(QStringLiteral("pedido"), FPedido);
        d.insert(QStringLiteral("documento"), FDocumento.Documento);
        d.insert(QStringLiteral("chave"), FDocumento.Chave);
        d.insert(QStringLiteral("protocolo"), FDocumento.Protocolo);
    }

    TExecucaoArmada Percorrer(const QString& ponto) override {
        return ExecutarAjudante(QStringLiteral("kestro_cancelamento_venda_interrompido"),
                                {Base(), FPedido, QStringLiteral("tela")}, ponto);
    }

    // A fresh program; the dead one's attempt reservation waited out (aged here).
    void Reiniciar() override {
        FRegistro = std::make_shared<Fiscal::TRegistroCancelamentoNFCeFireDAC>(
            NovaLoja().Conexao, std::make_shared<Fiscal::TValidadorPedidoCancelamentoNFCe>());
        Vendas::Teste::TOpcoesLoja opcoes;
        opcoes.Cancelamento = std::make_shared<TValidadorCancelamentoComercialFireDAC>(
            std::make_shared<Fiscal::TConfirmacaoCancelamentoVendas>(FRegistro, FLeitor),
            std::make_shared<Vendas::ILeitorRetornoCancelamentoNFCe>());
        FLoja = NovaLoja(opcoes);
        Sql(QStringLiteral("update TB_PDV_CANCEL_NFCE_TENT set RESERVADA_ATE = dateadd(-1 second to "
                           "current_timestamp) where CONCLUIDA_EM is null"));
    }

    // Nothing runs the cancellation by itself: the records as they stand.
    QString Rodada() override {
        return QStringLiteral("%1|%2|%3|%4")
            .arg(Eventos())
            .arg(FRegistro->Carregar(FPedido).Estado)
            .arg(int(FLoja.Servico->Recuperar(Venda).Estado))
            .arg(Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_DOCUMENTO")).ComoTexto());
    }

    // The request on the screen's list of pending cancellations.
    QString Estado() override {
        for (const Fiscal::TPedidoCancelamentoNFCe& p : FRegistro->Listar(Vendas::Teste::Terminal, true, 50))
            if (p.ID == FPedido) return QStringLiteral("cancelamento.pendente");
        return {};
    }

    // The supervisor opens the sale's cancellation and presses Processar,
    // handing the cash back against its receipt, again while the screen says
    // "Cancelamento fiscal pendente" (an attempt that never left is first
    // proven absent by a query, then sent).
    void ProcessarNaTela() {
        TRegistroEstornoManual estornos = Estornos();
        for (int vez = 0; vez < 3; ++vez) {
            const Fiscal::TPedidoCancelamentoNFCe p = FRegistro->Carregar(FPedido);
            const TResultadoCancelamentoVenda r = ProcessarPedidoCancelamento(
                p.Estado, [&] { return FLoja.Servico->Recuperar(Venda); },
                [](const TPagamentoVenda&) { throw EInvalidOpException(QStringLiteral("Venda sem SiTef")); },
                [&] { return Processar(FPedido); },
                [&](const TPagamentoVenda& pg) { (void)estornos.Solicitar(Venda, pg.ID, 8); },
                [&](const TPagamentoVenda& pg) {
                    (void)estornos.Confirmar(Venda, pg.ID, 8, QStringLiteral("Recibo 12"));
                });
            if (r.Situacao != cvFiscalPendente) return;
        }
    }

    // Against the authority's count of 110111 requests and the rows: one
    // event, the document cancelled, each sale command journaled once.
    QStringList Invariantes() override {
        QStringList f;
        if (const int n = Eventos(); n > 1) f << QStringLiteral("%1 eventos 110111 na SEFAZ").arg(n);
        if (const QString d = Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_DOCUMENTO")).ComoTexto().trimmed();
            d != u"CANCELADO")
            f << QStringLiteral("documento em ") + d;
        if (FLoja.Servico->Recuperar(Venda).Estado != TEstadoVenda::evCancelada) f << QStringLiteral("venda nao cancelada");
        for (const char* prefixo : {"CANC_FISC_VINC:", "CANC_FISC_CONCL:", "ESTORNO_MANUAL_SOL:", "ESTORNO_MANUAL_FIM:"})
            if (const int n = Comandos(prefixo); n != 1) f << QStringLiteral("%1 comandos %2").arg(n).arg(prefixo);
        return f;
    }

    // The supervisor's processing taken: the authority holds the NFC-e
    // cancelled by its one 110111, the sale is cancelled and its cash
    // payment handed back.
    QStringList ConferirProcessada() {
        QStringList f;
        if (const QString sefaz = FSefaz->Situacao(FDocumento.Chave); sefaz != u"101 110111")
            f << QStringLiteral("NFC-e na SEFAZ em ") + sefaz;
        const TDadosVenda venda = FLoja.Servico->Recuperar(Venda);
        if (venda.Estado != TEstadoVenda::evCancelada) f << QStringLiteral("venda em %1").arg(int(venda.Estado));
        for (const TPagamentoVenda& pg : venda.Pagamentos)
            if (pg.Estado != TEstadoPagamento::epCancelado)
                f << QStringLiteral("pagamento %1 em %2").arg(pg.ID).arg(int(pg.Estado));
        return f;
    }

    // Against the authority's record of the key: the sale, its document and
    // the cash handed back follow the NFC-e's cancellation there, never ahead of it.
    QStringList FinsErrados() override {
        QStringList f;
        const bool cancelada = FSefaz->Situacao(FDocumento.Chave).startsWith(u"101");
        const QString documento =
            Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_DOCUMENTO")).ComoTexto().trimmed();
        if (!cancelada && FLoja.Servico->Recuperar(Venda).Estado == TEstadoVenda::evCancelada)
            f << QStringLiteral("venda cancelada com a NFC-e autorizada na SEFAZ");
        if (!cancelada && documento == u"CANCELADO")
            f << QStringLiteral("documento cancelado no PDV com a NFC-e autorizada na SEFAZ");
        if (!cancelada && Comandos("ESTORNO_MANUAL_FIM:") > 0)
            f << QStringLiteral("dinheiro devolvido sem o cancelamento na SEFAZ");
        if (cancelada && documento != u"CANCELADO")
            f << QStringLiteral("NFC-e cancelada na SEFAZ, documento do PDV em ") + documento;
        return f;
    }

private:
    int Eventos() { return FSefaz->Comando(QStringLiteral("requisicoes=evento:110111")).mid(3).toInt(); }

    QString FPedido;
};

} // namespace

TEST(EstradaPontosFalha, CancelamentoVendaNFCe) {
    const std::vector<TSaidaEstado<TMundoCancelamentoVenda>> saidas{
        {QStringLiteral("cancelamento.pendente"), QStringLiteral("Cancelamento de venda: Processar (supervisor)"),
         QStringLiteral("senha do supervisor; recibo da devolucao em dinheiro"),
         [](TMundoCancelamentoVenda& m) { m.ProcessarNaTela(); },
         QStringLiteral("venda cancelada: a NFC-e cancelada na SEFAZ, o dinheiro devolvido contra o recibo"),
         [](TMundoCancelamentoVenda& m) { return m.ConferirProcessada(); }},
    };
    Kestro::Teste::ExigirSemFalhas(Kestro::Teste::PercorrerEmCadaPonto<TMundoCancelamentoVenda>(
        QStringLiteral("nfce.cancelamento"), [] { return std::make_unique<TMundoCancelamentoVenda>(); }, saidas, false,
        [](const QJsonObject& d) { return std::make_unique<TMundoCancelamentoVenda>(d); }));
}

} // namespace Kestro::PDV::Cancelamento::Teste
