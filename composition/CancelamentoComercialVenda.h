#pragma once
// The checkout's cancellation screens over the central module and the
// connection module: the ports of the NFC-e sale cancellation window and of
// the edit cancellation screen, and the two routines the main window opens
// them through (one sale, or the sales history of the terminal).
//
// Main thread only; the operations behind the ports run the module's
// interface and busy-flag guards.
#include <QString>
#include <QWidget>

#include "cancellation/screens/TelaCancelamentoEdicao.h"
#include "cancellation/screens/TelaCancelamentoVenda.h"
#include "composition/ModuloPDV.h"

namespace Kestro::PDV::Infraestrutura {
class TDtmConexao;
}

namespace Kestro::PDV::Composicao {

class TPortaCancelamento {
public:
    TPortaCancelamento(TDtmPDV& pdv, Infraestrutura::TDtmConexao& conexao) : FPDV(&pdv), FConexao(&conexao) {}

protected:
    [[nodiscard]] int Operador() const;
    [[nodiscard]] bool Supervisor() const;
    // A reversal copy printed again; true when it ends confirmed.
    [[nodiscard]] bool ReimprimirViaEstorno(const QString& venda, const QString& pagamento, int via) const;
    TDtmPDV* FPDV;
    Infraestrutura::TDtmConexao* FConexao;
};

class TPortaCancelamentoPDV : public TPortaCancelamento, public Cancelamento::ITelaCancelamentoVenda {
public:
    using TPortaCancelamento::TPortaCancelamento;
    Vendas::TDadosVenda Venda(const QString& id) override;
    Cancelamento::TPedidoFiscal Pedido(const QString& venda) override;
    Cancelamento::TPedidoFiscal Solicitar(const QString& venda, const QString& justificativa) override;
    Cancelamento::TResultadoCancelamentoVenda Processar(const QString& pedido) override;
    QString Diagnostico(const QString& pedido) override;
    Vendas::TDadosVenda Origem(const QString& venda) override;
    Cancelamento::TEstornoManual SolicitarManual(const QString& venda, const QString& pagamento) override;
    Cancelamento::TEstornoManual CarregarManual(const QString& venda, const QString& pagamento) override;
    Cancelamento::TEstornoManual ConfirmarManual(const QString& venda, const QString& pagamento,
                                                 const QString& comprovante) override;
    // EVenda "Estorno SiTef ainda pendente; confira o resultado antes de repetir".
    void EstornarSiTef(const QString& venda, const QString& pagamento, const QString& motivo) override;
    bool ReimprimirSiTef(const QString& venda, const QString& pagamento, int via) override {
        return ReimprimirViaEstorno(venda, pagamento, via);
    }
    bool Autorizar() override { return Supervisor(); }
};

class TPortaCancelamentoEdicao : public TPortaCancelamento,
                                 public Cancelamento::ICancelamentoEdicao,
                                 public Cancelamento::IPrepararCancelamentoNaoFiscal,
                                 public Cancelamento::IReimprimirEstornoEdicao {
public:
    using TPortaCancelamento::TPortaCancelamento;
    Vendas::TDadosVenda Carregar(const QString& id) override;
    bool Autorizar() override { return Supervisor(); }
    // EVenda "Pedido exige venda nao fiscal concluida", "Retome o pedido com o operador e motivo originais".
    void Preparar(const Vendas::TDadosVenda& venda, const QString& motivo) override;
    void Desfazer(const Vendas::TDadosVenda& venda, const Vendas::TPagamentoVenda& pagamento, Currency troco,
                  const QString& prova) override;
    // EVenda "Estorno SiTef pendente; concilie antes de continuar".
    void Estornar(const Vendas::TDadosVenda& venda, const QString& pagamento, const QString& motivo) override;
    void Cancelar(const Vendas::TDadosVenda& venda, const QString& motivo) override;
    bool ReimprimirEstorno(const QString& venda, const QString& pagamento, int via) override {
        return ReimprimirViaEstorno(venda, pagamento, via);
    }
};

// The sale's cancellation: the edit screen for a sale being edited or paid
// or a concluded non-fiscal one, the NFC-e window otherwise; true when the
// sale ends cancelled. EVenda "Identifique o operador antes de cancelar a venda".
bool AbrirCancelamentoVenda(TDtmPDV& pdv, Infraestrutura::TDtmConexao& conexao, const QString& venda,
                            QWidget* dono = nullptr);
// The terminal's sales history over a connection of its own; true when a
// sale was cancelled from it. EVenda "Identifique o operador antes de consultar vendas".
bool AbrirHistoricoCancelamento(TDtmPDV& pdv, Infraestrutura::TDtmConexao& conexao, QWidget* dono = nullptr);

} // namespace Kestro::PDV::Composicao
