#pragma once
// "Cancelamento da venda": the cancellation of one NFC-e sale. It requests
// the NFC-e cancellation order with the justification, drives it (SiTef
// reversals before the fiscal step, the manual refunds after it), reprints
// the reversal receipts and shows the fiscal diagnosis. Every action runs in
// one frame (the supervisor asked once per screen, re-entry refused, a
// reload at the end), so the screen always shows what is persisted. It
// reaches the system only through ITelaCancelamentoVenda.
//
// Errors: EArgumentException "Venda e porta do cancelamento"; the rest is
// shown in ResultadoOperacao. Main thread, modal.
#include <QMap>
#include <QString>
#include <memory>

#include "cancellation/native/CancelamentoVenda.h"
#include "cancellation/native/EstornoManual.h"
#include "foundation/forms/TelaBaseBranca.h"
#include "sale/DadosVenda.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace Kestro::PDV::Cancelamento {

class ITelaCancelamentoVenda {
public:
    virtual ~ITelaCancelamentoVenda() = default;
    [[nodiscard]] virtual Vendas::TDadosVenda Venda(const QString& id) = 0;
    // An empty ID when the sale has none.
    [[nodiscard]] virtual TPedidoFiscal Pedido(const QString& venda) = 0;
    virtual TPedidoFiscal Solicitar(const QString& venda, const QString& justificativa) = 0;
    virtual TResultadoCancelamentoVenda Processar(const QString& pedido) = 0;
    [[nodiscard]] virtual QString Diagnostico(const QString& pedido) = 0;
    // The sale as preserved with the fiscal cancellation.
    [[nodiscard]] virtual Vendas::TDadosVenda Origem(const QString& venda) = 0;
    virtual TEstornoManual SolicitarManual(const QString& venda, const QString& pagamento) = 0;
    [[nodiscard]] virtual TEstornoManual CarregarManual(const QString& venda, const QString& pagamento) = 0;
    virtual TEstornoManual ConfirmarManual(const QString& venda, const QString& pagamento,
                                           const QString& comprovante) = 0;
    virtual void EstornarSiTef(const QString& venda, const QString& pagamento, const QString& motivo) = 0;
    // True exactly when the copy ends confirmed.
    virtual bool ReimprimirSiTef(const QString& venda, const QString& pagamento, int via) = 0;
    [[nodiscard]] virtual bool Autorizar() = 0;
};

// The texts of the payment list.
[[nodiscard]] QString TextoMeioCancelamento(Vendas::TMeioPagamentoVenda meio);
[[nodiscard]] QString TextoEstadoPagamentoCancelamento(Vendas::TEstadoPagamento estado);
// The fiscal status line of the sale and its order (an empty ID: none).
[[nodiscard]] QString TextoStatusFiscal(const Vendas::TDadosVenda& venda, const TPedidoFiscal& pedido);

class TFrmCancelamentoVenda : public Apresentacao::TFrmBasicoBranco {
    Q_OBJECT
public:
    TFrmCancelamentoVenda(QWidget* dono, const QString& venda, std::shared_ptr<ITelaCancelamentoVenda> porta,
                          const QString& identificacaoNota);

    void Recarregar();
    void IniciarClick();
    void ProcessarClick();
    void ManualClick();
    void SiTefClick();
    void ViaClick(QPushButton* botao);
    void AtualizarClick();
    void FecharClick();
    [[nodiscard]] bool Processando() const { return FProcessando; }
    [[nodiscard]] bool Valido() const { return FValido; }

    QLabel* FResumo = nullptr;
    QLabel* StatusFiscal = nullptr;
    QPlainTextEdit* Justificativa = nullptr;
    QLabel* ResultadoOperacao = nullptr;
    QLabel* FRotuloComprovante = nullptr;
    QPushButton* Atualizar = nullptr;
    QPushButton* Iniciar = nullptr;
    QPushButton* Processar = nullptr;
    QPushButton* Manual = nullptr;
    QPushButton* SiTef = nullptr;
    QPushButton* ViaCliente = nullptr;
    QPushButton* ViaLoja = nullptr;
    QLineEdit* ComprovanteDevolucao = nullptr;
    QCheckBox* Conferido = nullptr;
    QTreeWidget* Pagamentos = nullptr;
    QPushButton* FFechar = nullptr;

protected:
    bool FormCloseQuery() override;

private:
    void btnCancelarClick() override { FecharClick(); }
    void btnConfirmarClick() override {}
    [[nodiscard]] Vendas::TPagamentoVenda Selecionado() const;
    void AtualizarAcoes();
    void Selecao();
    void EditarProva();
    [[nodiscard]] bool Autorizado();
    // The frame of every action: begin, run, always end with a reload.
    void Operacao(const std::function<void()>& acao);
    void ProcessarPedido();
    void Mostrar(const QString& texto, bool erro);
    [[nodiscard]] QString MotivoSiTef() const;

    std::shared_ptr<ITelaCancelamentoVenda> FPorta;
    QString FVendaID;
    QString FIdentificacaoNota;
    Vendas::TDadosVenda FModelo;
    TPedidoFiscal FPedido;
    bool FProcessando = false;
    bool FCarregando = false;
    bool FAutorizado = false;
    bool FValido = false;
    QMap<QString, QString> FProvas; // payment identity = proof typed for it
    QString FPagamentoEditor;
};

} // namespace Kestro::PDV::Cancelamento
